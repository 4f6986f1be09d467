// The modal progress window: its button by position, how it is left, the
// deferred OnShow inside the modal loop and the placement shared by every
// progress window of the process.

#include "options/ProgressDialogModel.h"
#include "options/qt/ProgressDialog.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the modal progress window from inside its own OnShow handler, because ShowModal blocks
// until the window is left. A handler therefore has to end the window itself, by a click on the
// button or through ClickOk, ClickCancel or TriggerError. Record turns the owner's callbacks into
// words in Events, which the tests compare with the result of ShowModal. The fixture forgets the
// placement shared by the process before a test starts, so that no window position leaks in from
// an earlier one.
struct ProgressDialogTest : ::testing::Test {
    ProgressDialogTest()
    {
        qttest::EnsureQtApplication();
        ForgetProgressPlacement();
    }
    std::vector<std::string> Events;
    // The handlers capture the fixture, so it must outlive the dialog. The dialogs are locals of
    // the test bodies and are gone before it.
    void Record(TRQProgressDialog& dialog)
    {
        dialog.OnCancelClick = [this](TRQProgressDialog*) { Events.push_back("cancel"); };
        dialog.OnOkClick = [this](TRQProgressDialog*) { Events.push_back("ok"); };
        dialog.OnAbortOnError = [this](TRQProgressDialog*) { Events.push_back("error"); };
    }
};


TEST(ProgressDialogModel, ButtonCaptionAtAndAroundTheMaximum)
{
    struct Case {
        int position, maximum;
        const char* caption;
    } cases[] = {{0, 100, "Cancel"}, {99, 100, "Cancel"}, {100, 100, "OK"}, {5, 5, "OK"}, {0, 0, "OK"}};
    // The caption turns to OK as soon as the position reaches the maximum: 99 of 100 is still
    // Cancel, 100 of 100 is OK, and so is the empty range 0 of 0.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressButtonCaption(c.position, c.maximum), c.caption) << c.position << "/" << c.maximum;
}

TEST_F(ProgressDialogTest, ButtonFollowsPositionAndMaximum)
{
    TRQProgressDialog dialog;
    EXPECT_EQ(dialog.GetCaption(), "Creating DICOMDIR...");
    EXPECT_EQ(dialog.GetMinProgress(), 0);
    EXPECT_EQ(dialog.GetMaxProgress(), 100);
    QPushButton* button = dialog.Form()->Button;
    EXPECT_EQ(button->text(), "Cancel");
    dialog.SetProgress(60);
    EXPECT_EQ(button->text(), "Cancel");
    dialog.SetMaxProgress(50);  // below the position: the end
    EXPECT_EQ(button->text(), "OK");
    // OK is not final: position 60 is below the new maximum of 200, so the button offers Cancel
    // again.
    dialog.SetMaxProgress(200);
    EXPECT_EQ(button->text(), "Cancel");
    dialog.SetProgress(200);
    EXPECT_EQ(button->text(), "OK");
    dialog.SetMinProgress(10);  // the minimum leaves the button alone
    EXPECT_EQ(button->text(), "OK");
}

TEST_F(ProgressDialogTest, OnShowRunsOnceInsideTheModalLoopAndOkEndsWithOk)
{
    TRQProgressDialog dialog;
    Record(dialog);
    int shown = 0;
    bool modalAtShow = false;
    dialog.OnShow = [&](TRQProgressDialog* sender) {
        ++shown;
        // Taken here because the window is the active modal one only while ShowModal runs. The
        // value is checked after it returns.
        modalAtShow = QApplication::activeModalWidget() == sender->Form() && sender->Form()->isVisible();
        // The work: text and position, up to the end.
        for (int step = 0; step <= 100; step += 25) {
            // The steps are 0, 25, 50, 75 and 100, so the last pass reaches the default maximum
            // and turns the button to OK.
            sender->SetText("step " + std::to_string(step));
            sender->SetProgress(step);
            sender->ForceUpdate();
            sender->ProcessMessages();
        }
        qttest::SaveScreenshot(sender->Form(), "progress_dialog_end");
        // At 100 of 100 this click counts as OK, and Events gets "ok" instead of "cancel".
        QTest::mouseClick(sender->Form()->Button, Qt::LeftButton);
    };
    EXPECT_EQ(dialog.ShowModal(), kProgressResultOk);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(modalAtShow);
    EXPECT_EQ(Events, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(dialog.GetText(), "step 100");
}

TEST_F(ProgressDialogTest, CancelBeforeTheEndSignalsTheOwner)
{
    TRQProgressDialog dialog;
    Record(dialog);
    dialog.OnShow = [](TRQProgressDialog* sender) {
        // 30 of 100 leaves the caption at Cancel, so the same button now reports a cancel.
        sender->SetProgress(30);
        QTest::mouseClick(sender->Form()->Button, Qt::LeftButton);
    };
    EXPECT_EQ(dialog.ShowModal(), kProgressResultCancel);
    EXPECT_EQ(Events, (std::vector<std::string>{"cancel"}));
    // Escape does nothing: the window has no close box.
    dialog.OnShow = [](TRQProgressDialog* sender) {
        QTest::keyClick(sender->Form(), Qt::Key_Escape);
        EXPECT_TRUE(sender->Form()->isVisible());
        // Ends the second run, which Escape could not. It gives the cancel result but calls
        // OnAbortOnError in place of OnCancelClick.
        sender->TriggerError();
    };
    EXPECT_EQ(dialog.ShowModal(), kProgressResultCancel);
    // Events is not cleared between the two runs, so "cancel" is still the one from the first.
    EXPECT_EQ(Events, (std::vector<std::string>{"cancel", "error"}));
}

TEST_F(ProgressDialogTest, ClickCancelWhileHiddenSetsTheResultAndShowsNothing)
{
    TRQProgressDialog dialog;
    Record(dialog);
    dialog.ClickCancel();
    EXPECT_FALSE(dialog.Form()->isVisible());
    // No modal loop ran that could return a result, so it is read from the form.
    EXPECT_EQ(dialog.Form()->GetModalResult(), kProgressResultCancel);
    EXPECT_EQ(Events, (std::vector<std::string>{"cancel"}));
}

TEST_F(ProgressDialogTest, ShowModalOnAVisibleWindowOnlyFiresOnShow)
{
    TRQProgressDialog dialog;
    int shown = 0;
    int inner = -1;
    dialog.OnShow = [&](TRQProgressDialog* sender) {
        ++shown;
        // The inner ShowModal fires OnShow again, and without this check the handler would call
        // itself without end. The first call counts 1, the inner one raises it to 2 and returns 0
        // at once, then ClickOk ends the outer loop.
        if (shown == 1) {
            inner = sender->ShowModal();
            sender->ClickOk();
        }
    };
    EXPECT_EQ(dialog.ShowModal(), kProgressResultOk);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(shown, 2);
}

TEST_F(ProgressDialogTest, TheSecondWindowOpensWhereTheFirstWasLeft)
{
    QRect first;
    {
        // This dialog is destroyed before the second one is built, so the position can only travel
        // through the shared placement.
        TRQProgressDialog dialog;
        dialog.OnShow = [&](TRQProgressDialog* sender) {
            sender->Form()->setGeometry(150, 120, 420, 160);
            // Read back instead of reusing the numbers above, since the window system may adjust a
            // requested geometry.
            first = sender->Form()->geometry();
            sender->ClickCancel();
        };
        dialog.ShowModal();
    }
    TRQProgressDialog second;
    QRect opened;
    second.OnShow = [&](TRQProgressDialog* sender) {
        opened = sender->Form()->geometry();
        sender->ClickCancel();
    };
    second.ShowModal();
    EXPECT_EQ(opened, first);
}

// A DICOMDIR run as its model drives the window: every operation of its
// progress port, in the order a run uses them.
TEST_F(ProgressDialogTest, AFakeDicomdirRunThroughEveryProgressOperation)
{
    TRQProgressDialog dialog;
    Record(dialog);
    const std::vector<std::string> items{"patient 1", "study 1", "series 1"};
    dialog.SetMinProgress(0);
    // One more than the number of items: three items give a maximum of 4. Positions 1 to 3 keep
    // Cancel, and the step to 4 after the loop turns the button to OK.
    dialog.SetMaxProgress(static_cast<int>(items.size()) + 1);
    dialog.SetProgress(0);
    dialog.OnShow = [&](TRQProgressDialog* sender) {
        for (const std::string& item : items) {
            sender->SetText("Writing " + item);
            sender->SetProgress(sender->GetProgress() + 1);
            sender->ForceUpdate();
            sender->ProcessMessages();
        }
        sender->SetProgress(sender->GetMaxProgress());
        EXPECT_EQ(sender->Form()->Button->text(), "OK");
        sender->ClickOk();
    };
    EXPECT_EQ(dialog.ShowModal(), kProgressResultOk);
    // The handler refers to items, which is destroyed before dialog because it was declared after
    // it, so the handler is dropped first.
    dialog.OnShow = nullptr;
    EXPECT_EQ(Events, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(dialog.GetProgress(), 4);
}

}  // namespace
