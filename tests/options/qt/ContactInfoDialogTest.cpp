// The contact information window: the text with its line breaks, the
// caption, the Close button kept centred at the bottom.

#include "options/qt/ContactInfoDialog.h"

#include "support/qt/QtTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Execute hands the live form to OnFormShown and returns once the handler has closed it, so the
// form checks sit inside the lambda and ran proves that they took place.
TEST(ContactInfoDialog, ShowsTheTextLineByLineAndKeepsCloseCentred)
{
    qttest::EnsureQtApplication();
    TRQContactInfoDialog dialog;
    // One break is a bare \n and the other \r\n. Each must count once, giving three blocks; a \r
    // taken as a break of its own would give four.
    dialog.Info = "Quentar Support\nPhone 555-0100\r\nMail support@example.invalid";
    dialog.Caption = "Contact info";
    bool ran = false;
    dialog.OnFormShown = [&](TFormContactInfo& form) {
        ran = true;
        EXPECT_EQ(form.windowTitle(), "Contact info");
        EXPECT_EQ(form.MemoInfo->document()->blockCount(), 3);
        EXPECT_TRUE(form.MemoInfo->isReadOnly());
        for (QSize size : {QSize(340, 300), QSize(600, 420)}) {
            form.resize(size);
            const QRect button = form.ButtonClose->geometry();
            EXPECT_LE(std::abs(button.center().x() - form.width() / 2), 1);
            EXPECT_EQ(form.height() - (button.y() + button.height()), 8);
        }
        qttest::SaveScreenshot(&form, "contact_info");
        form.ButtonClose->click();
    };
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(ran);
    // Abort called from inside the handler also ends Execute, which still answers true here.
    dialog.OnFormShown = [&](TFormContactInfo&) { EXPECT_TRUE(dialog.Abort()); };
    EXPECT_TRUE(dialog.Execute());
}
