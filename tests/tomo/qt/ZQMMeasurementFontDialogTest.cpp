/*
 * Checks the conversion between a Qt font and the measurement label font, and the dialog that
 * edits such a style. The dialog runner takes a callback that sees the dialog before it runs; the
 * test reads the start state there and queues the answer that ends the dialog, so no user is
 * needed.
 */
#include "tomo/qt/ZQMMeasurementFontDialog.h"

#include <QApplication>
#include <QFontDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

TEST(ZQMMeasurementFontDialog, AnUnderlinedArialBecomesAPlainTwelvePointArial)
{
    qttest::EnsureQtApplication();
    QFont arial("Arial");
    arial.setPointSize(12);
    arial.setUnderline(true);
    TZQM3DMeasurementFont font;
    const TZQMFontStyle style = ZQMFontStyleOfQFont(arial);
    ZQMAssignFromFont(font, &style);
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Size, 12);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.Italic);
    // And back: the label font as Qt draws it.
    const QFont back = ZQMQFontOf(ZQMFontStyleOf(font));
    EXPECT_EQ(back.family(), "Arial");
    EXPECT_EQ(back.pointSize(), 12);
    EXPECT_FALSE(back.underline());
}

TEST(ZQMMeasurementFontDialog, TheDialogStartsOnTheLabelFontAndGivesTheChosenOne)
{
    qttest::EnsureQtApplication();
    TZQMFontStyle style{"Tahoma", 8, false, true, false, false};
    QWidget owner;
    bool scalableOnly = false;
    QFont started;
    QFont selected;
    // Accepted at 15 points (the styles the machine's fonts offer vary).
    const bool accepted = ZQMRunMeasurementFontDialog(&owner, style, [&](QFontDialog& dialog) {
        scalableOnly = dialog.testOption(QFontDialog::ScalableFonts);
        started = dialog.currentFont();
        // The zero timer fires once the dialog's event loop runs, when accepting can end it.
        // selectedFont() is read after accept(), which is what sets it.
        QTimer::singleShot(0, &dialog, [&dialog, &selected] {
            QFont chosen = dialog.currentFont();
            chosen.setPointSize(15);
            dialog.setCurrentFont(chosen);
            dialog.accept();
            selected = dialog.selectedFont();
        });
    });
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(scalableOnly);
    EXPECT_EQ(started.pointSize(), 8);
    EXPECT_TRUE(started.italic());
    EXPECT_EQ(style.Size, 15);
    // Compared with the font the dialog returned and not with "Tahoma", since the machine may lack
    // that family.
    EXPECT_EQ(style.Name, selected.family().toStdString());
    EXPECT_EQ(style.Bold, selected.bold());
    EXPECT_EQ(style.Italic, selected.italic());
    // Cancelled: the style stays.
    const TZQMFontStyle before = style;
    EXPECT_FALSE(ZQMRunMeasurementFontDialog(&owner, style, [](QFontDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    }));
    EXPECT_EQ(style.Size, before.Size);
    EXPECT_EQ(style.Name, before.Name);
}
