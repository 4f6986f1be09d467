// The document windows' message boxes (the save question and its kind) stay
// on top while a tool window shows, so that the tool window cannot hide the
// box's buttons; without one they are plain dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "documents/DocumentMessages.h"
#include "documents/qt/QtDocumentMessages.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Shows the save question and answers No; tells whether the box stayed on top.
bool SaveQuestionStaysOnTop()
{
    bool onTop = false;
    qttest::ModalDialogDriver driver([&onTop](QWidget* modal) {
        onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(docmsg::Show("Do you want to save the changes?", docmsg::Warning,
                           docmsg::Yes | docmsg::No | docmsg::Cancel),
              docmsg::ResultNo);
    EXPECT_TRUE(driver.Ran());
    return onTop;
}

}  // namespace

TEST(BoxAboveToolWindows, TheSaveQuestionStaysOnTopWhileAToolWindowShows)
{
    qttest::EnsureQtApplication();
    InstallQtDocumentMessages();
    QWidget main;
    main.resize(300, 200);
    main.show();
    EXPECT_FALSE(SaveQuestionStaysOnTop()) << "no tool window shows";

    // A tool window like the navigator (a tool window of the main window).
    QWidget navigator(&main, Qt::Tool);
    navigator.resize(120, 80);
    navigator.show();
    QApplication::processEvents();
    EXPECT_TRUE(SaveQuestionStaysOnTop()) << "the navigator would hide the box";
    navigator.hide();

    // One that stays on top itself, like the image control.
    QWidget control(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    control.resize(120, 80);
    control.show();
    QApplication::processEvents();
    EXPECT_TRUE(SaveQuestionStaysOnTop()) << "the image control would hide the box";
}
