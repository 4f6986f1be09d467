// The processing progress dialog offscreen: its start 100 ms after showing,
// the refused close, Esc and Enter acting only while Cancel is enabled, and
// a processing step run under it.

#include "volume/qt/ProcessingProgressDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "../ProcessingFixtures.h"
#include "../ProcessingTestStep.h"
#include "support/qt/QtTestSupport.h"

using namespace volume_test;

namespace {

// Polls the condition while Qt events keep being handled, which the dialog's delayed start depends
// on. A timeout is not reported: the function simply returns, so callers check the outcome
// themselves.
void WaitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first wait, so one that already holds costs no delay.
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(10);
}

}  // namespace

TEST(ProcessingProgressDialog, StartCancelAndClose)
{
    qttest::EnsureQtApplication();
    TZQMProcessingProgressDialog dialog;
    dialog.SetTexts("Starting", "Running");
    int cancels = 0, starts = 0;
    TZQMProgressDialogEvents events;
    // The outcome goes back through the reference: true lets the start follow.
    events.OnInitialize = [](bool& ok) { ok = true; };
    events.OnStart = [&] { ++starts; };
    events.OnCancel = [&] {
        ++cancels;
        // The handler itself puts the dialog into its cancelled state; the later checks rely on
        // this when they expect a second Esc or close to raise nothing.
        dialog.SetCancelled();
    };
    // The events are handed over before the dialog is shown, because showing it sets the delayed
    // start going.
    dialog.Start(events, 20);
    dialog.show();
    EXPECT_EQ(dialog.MessageLabel()->text(), "Starting");
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    // Before the start: closing is refused and does nothing else; Esc and Enter do nothing.
    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancels, 0);

    WaitFor([&] { return starts == 1; });
    // WaitFor may have timed out, and the checks below hold only after the start.
    ASSERT_EQ(starts, 1);
    EXPECT_EQ(dialog.MessageLabel()->text(), "Running");
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    // Enter presses the enabled Cancel button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    // Cancelled: Esc and a close attempt ask nothing more, and the dialog stays.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible());
    // The bar still takes values after a cancel, while the step is winding down.
    dialog.SetProgress(42);
    EXPECT_EQ(dialog.Progress()->value(), 42);
    // Finish is what takes the dialog off the screen; the close attempts above were refused.
    dialog.Finish();
    EXPECT_FALSE(dialog.isVisible());
}

// While a run is active, closing the window raises OnCancel once and leaves the dialog open until
// Finish. The handler here does not call SetCancelled.
TEST(ProcessingProgressDialog, CloseDuringTheRunActsAsCancel)
{
    qttest::EnsureQtApplication();
    TZQMProcessingProgressDialog dialog;
    int cancels = 0;
    TZQMProgressDialogEvents events;
    events.OnInitialize = [](bool& ok) { ok = true; };
    events.OnCancel = [&] { ++cancels; };
    dialog.Start(events, 20);
    dialog.show();
    // No OnStart handler is set, so the dialog's own flag tells when the start has happened.
    WaitFor([&] { return dialog.IsInitialized(); });
    dialog.close();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.Finish();
}

TEST(ProcessingProgressDialog, ClosesByItselfWithoutAStart)
{
    qttest::EnsureQtApplication();
    TZQMProcessingProgressDialog dialog;
    QElapsedTimer timer;
    timer.start();
    // Blocks in its own event loop. With no handlers given nothing confirms an initialisation, and
    // the dialog ends by itself.
    dialog.ShowModal(TZQMProgressDialogEvents(), 20);  // returns when it has closed
    // The start is due after 100 ms; 90 leaves room for a timer that fires slightly early.
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_FALSE(dialog.IsInitialized());
}

TEST(ProcessingProgressDialog, StepRunsUnderTheDialog)
{
    qttest::EnsureQtApplication();
    StandInFolder folder;
    TZQMMatlabManager manager;
    TestStep step(&manager);
    step.SetExecutableName(folder.program);
    step.OutputDirectory = folder.Dir();
    step.PollInterval = 20;
    step.ShowProgressWindow = true;
    // Borrowed from the dialog the factory hands over. It is read inside OnProgress, while the
    // step is running, and not after DoExecute.
    TZQMProcessingProgressDialog* shown = nullptr;
    // No percentage is negative, so -1 left at the end would mean that OnProgress never ran.
    int lastShown = -1;
    step.ProgressDialogFactory = [&]() -> std::unique_ptr<IZQMProgressDialog> {
        auto dialog = std::make_unique<TZQMProcessingProgressDialog>();
        shown = dialog.get();
        return dialog;
    };
    // Reads the bar and not the callback's argument, which proves the dialog was updated before
    // the callback was raised.
    step.OnProgress = [&](TZQMMatlabDllWrapper*, int) { lastShown = shown->Progress()->value(); };
    // Writes 70 into the progress file, then keeps the entry point busy so that polling can pick
    // the value up before the call ends.
    folder.Script("mlfRQMarkerDetector write " + folder.Path("TestProgress.msg") + " 70\n"
                  "mlfRQMarkerDetector sleep 300\n");
    ASSERT_TRUE(step.DoExecute());
    EXPECT_EQ(step.GetExecutionResult(), merSuccess);
    EXPECT_EQ(lastShown, 70);

    // A start entry that fails closes the dialog; the entry point is never called.
    folder.Script("RQMarkerDetectorInitializeWithHandlers exit 1\n"
                  "mlfRQMarkerDetector touch " + folder.Path("called") + "\n");
    // A second step on the same manager, so a failed start is also tried after a successful run.
    // It uses the dialog's ready-made factory.
    TestStep other(&manager);
    other.SetExecutableName(folder.program);
    other.OutputDirectory = folder.Dir();
    other.ShowProgressWindow = true;
    other.ProgressDialogFactory = TZQMProcessingProgressDialog::Factory();
    EXPECT_FALSE(other.DoExecute());
    EXPECT_EQ(other.GetExecutionResult(), merInitError);
    // The script would have created this file had the entry point run.
    EXPECT_FALSE(folder.Exists("called"));
}
