// The export job frame over a fake worker and a fake progress window that
// serves the main-thread invoker the way the modal window's event loop does.

#include "exchange/CustomExporter.h"

#include "settings/MainThreadInvoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands in for the export window on the main thread. It records what the exporter asks of it in
// plain vectors and flags, with no lock, so its setters have to arrive on the thread that sits in
// ShowModal, served through the invoker.
class CFakeWindow : public IRQExportProgressWindow {
public:
    explicit CFakeWindow(CQueuedMainThreadInvoker& invoker) : Invoker(invoker) {}
    void SetStatusText(const std::string& text) override { Statuses.push_back(text); }
    void SetProgress(int value) override { Progress.push_back(value); }
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
    void StartTimer() override { TimerStarted = true; }
    // The order gives tests two places to step in. BeforeStart runs before OnStart, so a cancel
    // there comes before the job's start. WhileRunning runs after it, and during that hook nobody
    // serves the invoker unless the hook does so itself. An exception from either hook skips the
    // serving loop below.
    void ShowModal() override
    {
        ++Shown;
        if (BeforeStart) {
            BeforeStart(*this);
        }
        if (OnStart) {
            OnStart();
        }
        if (WhileRunning) {
            WhileRunning(*this);
        }
        // The modal loop: the window closes once the close timer was armed.
        Invoker.WaitServing([this] { return TimerStarted; });
    }
    // The Cancel button, or the close box (a close is refused either way).
    void PressCancel()
    {
        // A press counts only while the button is enabled and a handler is set. CancelEvents
        // therefore tells how many presses reached the exporter, not how many were made.
        if (CancelEnabled && OnCancel) {
            ++CancelEvents;
            OnCancel();
        }
    }

    CQueuedMainThreadInvoker& Invoker;
    std::vector<std::string> Statuses;
    std::vector<int> Progress;
    bool CancelEnabled = true;
    bool TimerStarted = false;
    int Shown = 0;
    int CancelEvents = 0;
    std::function<void(CFakeWindow&)> BeforeStart;
    std::function<void(CFakeWindow&)> WhileRunning;
};

// The script is shared by the test and the worker thread. The plain fields are read by the worker
// without a lock, so they have to be set before Run. The atomic ones may change or be read while
// the worker runs.
struct CThreadScript {
    int Steps = 4;
    bool PrepareAnswer = true;
    bool Throw = false;
    std::string Name = "f";
    // Steps wait while the gate is closed.
    std::atomic<bool> Gate{true};
    // Set when DoExport is left, whichever way it is left, so a false value after a run means the
    // worker body was never entered or has not come back.
    std::atomic<bool> Ended{false};
    std::atomic<int> StepsDone{0};
};

class CFakeThread : public TRQCustomExporterThread {
public:
    explicit CFakeThread(CThreadScript& script) : Script(script) {}
    // The wait belongs in this destructor, not in a base one: DoExport is a virtual of this class
    // and uses Script, so the thread has to be finished before this part of the object goes.
    // Cancel comes first because a worker held at a closed gate leaves its loop only on
    // Terminated.
    ~CFakeThread() override
    {
        Cancel();
        WaitFor();
    }

protected:
    bool Prepare() override { return Script.PrepareAnswer; }
    bool DoExport() override
    {
        // A local guard sets the flag from its destructor, which covers the normal return, the
        // cancelled return and the thrown exception alike.
        struct EndMark {
            std::atomic<bool>& ended;
            ~EndMark() { ended = true; }
        } mark{Script.Ended};
        for (int i = 0; i < Script.Steps; ++i) {
            // The gate is polled together with Terminated; without the second test a cancel could
            // not release a worker whose gate stays closed.
            while (!Script.Gate && !Terminated()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Checked before each step, so a cancelled job records exactly one failed file, named
            // after the step that was not done. A cancel before the first step gives "f0" with the
            // reason "cancelled" and leaves StepsDone at 0.
            if (Terminated()) {
                AddFailedFile(Script.Name + std::to_string(i), "cancelled");
                return false;
            }
            // Fails on the second step, so one succeeded file is already recorded when the
            // exception leaves DoExport. With Steps set to 1 it would not be reached.
            if (Script.Throw && i == 1) {
                throw std::runtime_error("disk gone");
            }
            AddSucceededFile(Script.Name + std::to_string(i));
            // Counted before SetProgress, which may block until the main thread serves it. A test
            // can thus see the step as done while the worker is still held in the hand-off.
            ++Script.StepsDone;
            // Integer division cuts the fraction off: three steps give 33, 66 and 100. The last
            // step gives 100 for any positive count.
            SetProgress((i + 1) * 100 / Script.Steps);
        }
        return true;
    }
    CThreadScript& Script;
};

class CFakeExporter : public TRQCustomExporter {
public:
    explicit CFakeExporter(std::shared_ptr<CQueuedMainThreadInvoker> invoker) : MainInvoker(std::move(invoker))
    {
        Invoker = MainInvoker;
        // The hooks are copied when the window is made, not when the exporter is built, so a test
        // can set them at any point before Run. Ownership of the window goes to the caller and
        // LastWindow only observes it.
        CreateProgressWindow = [this]() -> std::unique_ptr<IRQExportProgressWindow> {
            ++WindowsMade;
            auto window = std::make_unique<CFakeWindow>(*MainInvoker);
            window->BeforeStart = BeforeStart;
            window->WhileRunning = WhileRunning;
            LastWindow = window.get();
            return window;
        };
    }
    ~CFakeExporter() override = default;

    std::shared_ptr<CQueuedMainThreadInvoker> MainInvoker;
    CThreadScript* Script = nullptr;
    bool PrepareAnswer = true;
    bool MakeThread = true;
    int WindowsMade = 0;
    std::vector<bool> Finishes;
    CFakeWindow* LastWindow = nullptr;
    // Copies of what the window saw, taken when the job finished.
    std::vector<std::string> Statuses;
    std::vector<int> Progress;
    int CancelEvents = 0;
    bool TimerStarted = false;
    std::function<void(CFakeWindow&)> BeforeStart;
    std::function<void(CFakeWindow&)> WhileRunning;

protected:
    bool Prepare() override { return PrepareAnswer; }
    // The worker keeps a reference to *Script, so Script has to be set before Run and outlive the
    // worker. A null result plays the case of a worker that could not be made.
    std::unique_ptr<TRQCustomExporterThread> CreateExportThread() override
    {
        if (!MakeThread) {
            return nullptr;
        }
        return std::make_unique<CFakeThread>(*Script);
    }
    void Finish(bool succeeded) override
    {
        Finishes.push_back(succeeded);
    }
    // The window belongs to the exporter, so tests look at these copies after Run and not at
    // LastWindow. The tests expect a true TimerStarted here, which means this call has to come
    // after the close timer was armed.
    void CollectThreadResults(TRQCustomExporterThread&) override
    {
        if (LastWindow) {
            Statuses = LastWindow->Statuses;
            Progress = LastWindow->Progress;
            CancelEvents = LastWindow->CancelEvents;
            TimerStarted = LastWindow->TimerStarted;
        }
    }
};

// Member order matters. The exporter is built from the invoker, and as the last member it is
// destroyed first, so a worker it still owns ends while script is alive.
struct CustomExporterFixture {
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    CThreadScript script;
    CFakeExporter exporter{invoker};
    CustomExporterFixture() { exporter.Script = &script; }
};

}  // namespace

TEST(CustomExporter, AJobReportsProgressOncePerValueAndHandsOverItsResults)
{
    CustomExporterFixture f;
    f.script.Steps = 8;  // 12, 25, 37, 50, 62, 75, 87, 100
    EXPECT_TRUE(f.exporter.Run());
    EXPECT_EQ(f.exporter.Finishes, std::vector<bool>{true});
    EXPECT_EQ(f.exporter.Statuses, std::vector<std::string>{"Exporting..."});
    EXPECT_EQ(f.exporter.Progress, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_TRUE(f.exporter.TimerStarted);
    // A fatal check, because front() on an empty result list is undefined.
    ASSERT_EQ(f.exporter.GetResultCount(), 8);
    EXPECT_EQ(f.exporter.GetResults().front().FileName, "f0");
    EXPECT_TRUE(f.exporter.GetResults().front().Succeeded);
    EXPECT_FALSE(f.exporter.IsBusy());
}

// The press comes before OnStart, yet the worker body is still entered. Its first look at
// Terminated ends it, which leaves Ended true, no step done and the one cancelled entry for "f0".
TEST(CustomExporter, ACancelBeforeTheStartStillRunsTheWorkerWhichStopsAtOnce)
{
    CustomExporterFixture f;
    f.exporter.BeforeStart = [](CFakeWindow& window) { window.PressCancel(); };
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.Finishes, std::vector<bool>{false});
    EXPECT_EQ(f.script.StepsDone, 0);
    EXPECT_TRUE(f.script.Ended);
    EXPECT_EQ(f.exporter.Statuses, (std::vector<std::string>{"Exporting...", "Canceling..."}));
    EXPECT_EQ(f.exporter.GetResultCountByReason("cancelled"), 1);
}

TEST(CustomExporter, TheCloseBoxWhileWorkingCancelsAndTheWindowWaitsForTheWorker)
{
    CustomExporterFixture f;
    f.script.Gate = false;
    f.exporter.WhileRunning = [&f](CFakeWindow& window) {
        // The first pass opens the gate, and a pass that sees the first step done closes it again.
        // Pending calls are served meanwhile because the worker may be waiting to hand over its
        // progress. Looking at Ended keeps the loop from spinning forever if the worker stops
        // without finishing a step.
        while (f.script.StepsDone == 0 && !f.script.Ended) {
            f.invoker->ProcessPending();
            f.script.Gate = f.script.StepsDone == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        f.script.Gate = false;
        window.PressCancel();  // the close box: refused, asks for cancellation
        EXPECT_FALSE(window.TimerStarted);  // still open while the worker works
    };
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.Finishes, std::vector<bool>{false});
    EXPECT_TRUE(f.exporter.TimerStarted);
    // The results gathered before the cancel are kept.
    EXPECT_EQ(f.exporter.GetResults().front().FileName, "f0");
    EXPECT_TRUE(f.exporter.GetResults().front().Succeeded);
}

// The gate is never opened, so the worker idles until the cancel. Nothing is served between the
// two presses, so the exporter has to disable the button within the first OnCancel call for the
// second press to be ignored.
TEST(CustomExporter, ASecondCancelFindsTheButtonDisabled)
{
    CustomExporterFixture f;
    f.script.Gate = false;
    f.exporter.WhileRunning = [](CFakeWindow& window) {
        window.PressCancel();
        window.PressCancel();
    };
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.CancelEvents, 1);
    EXPECT_EQ(f.exporter.Statuses, (std::vector<std::string>{"Exporting...", "Canceling..."}));
}

// A refusal in Prepare ends Run before a window is made, and Finish is not called. This differs
// from a cancelled job, which does report Finish(false).
TEST(CustomExporter, ADeclinedPrepareShowsNothingAndReportsNothing)
{
    CustomExporterFixture f;
    f.exporter.PrepareAnswer = false;
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_EQ(f.exporter.WindowsMade, 0);
    EXPECT_TRUE(f.exporter.Finishes.empty());
    EXPECT_FALSE(f.exporter.IsBusy());
}

TEST(CustomExporter, AWorkerThatCannotBeMadeEndsTheRunWithoutReport)
{
    CustomExporterFixture f;
    f.exporter.MakeThread = false;
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_TRUE(f.exporter.Finishes.empty());
    EXPECT_FALSE(f.exporter.IsBusy());
}

// The same exporter is used twice with a new name prefix, so "second0" as the sole result shows
// that nothing of the first run stayed. Finishes belongs to the fake and is not cleared, hence two
// entries.
TEST(CustomExporter, ASecondRunStartsWithEmptyResults)
{
    CustomExporterFixture f;
    f.script.Steps = 3;
    EXPECT_TRUE(f.exporter.Run());
    EXPECT_EQ(f.exporter.GetResultCount(), 3);
    f.script.Steps = 1;
    f.script.Name = "second";
    EXPECT_TRUE(f.exporter.Run());
    ASSERT_EQ(f.exporter.GetResultCount(), 1);
    EXPECT_EQ(f.exporter.GetResults()[0].FileName, "second0");
    EXPECT_EQ(f.exporter.Finishes, (std::vector<bool>{true, true}));
}

// Run turns the worker's exception into a false result instead of passing it to the caller, and
// the file from step 0 stays in the results.
TEST(CustomExporter, AnEscapedExceptionFailsTheJobAndStillClosesTheWindow)
{
    CustomExporterFixture f;
    f.script.Throw = true;
    EXPECT_FALSE(f.exporter.Run());
    EXPECT_TRUE(f.exporter.TimerStarted);
    EXPECT_EQ(f.exporter.Finishes, std::vector<bool>{false});
    EXPECT_EQ(f.exporter.GetResultCount(), 1);  // the file written before the failure
}

TEST(CustomExporter, DestroyingTheExporterWhileTheWorkerWaitsOnTheMainThreadDoesNotHang)
{
    // The invoker and the script are declared outside the inner block because the worker uses both
    // until the exporter's destructor has ended it.
    auto invoker = std::make_shared<CQueuedMainThreadInvoker>();
    CThreadScript script;
    // Far more steps than can be done while nobody serves the invoker, so a count below 1000 at
    // the end shows that the worker was stopped early.
    script.Steps = 1000;
    {
        CFakeExporter exporter(invoker);
        exporter.Script = &script;
        // The window's loop leaves abnormally while the worker works and is
        // blocked handing progress to the main thread.
        exporter.WhileRunning = [&script](CFakeWindow&) {
            while (script.StepsDone < 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Nobody serves the invoker now: the worker waits in its
            // progress hand-off.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("window gone");
        };
        EXPECT_THROW(exporter.Run(), std::runtime_error);
        // The exception passed through Run before the job was finished, so the exporter still
        // holds its worker. Leaving the block then has to cancel and join it.
        EXPECT_TRUE(exporter.IsBusy());
    }
    EXPECT_TRUE(script.Ended);
    EXPECT_LT(script.StepsDone, 1000);
}

TEST(CustomExporter, ReasonsCompareAsWholeCaseSensitiveTexts)
{
    CustomExporterFixture f;
    struct CReasonThread : public TRQCustomExporterThread {
        // Waiting is enough here, since DoExport has no loop or gate that would need a cancel to
        // end.
        ~CReasonThread() override { WaitFor(); }
        bool DoExport() override
        {
            // Four reasons that differ by case or by a trailing space only, with "A" used twice,
            // so trimming or case folding would change the counts below.
            AddFailedFile("a", "A");
            AddFailedFile("b", "A ");
            AddFailedFile("c", "a");
            AddFailedFile("d", "A");
            AddSucceededFile("e");
            return false;
        }
    };
    struct CReasonExporter : public CFakeExporter {
        using CFakeExporter::CFakeExporter;
        std::unique_ptr<TRQCustomExporterThread> CreateExportThread() override
        {
            return std::make_unique<CReasonThread>();
        }
    } exporter(f.invoker);
    EXPECT_FALSE(exporter.Run());
    EXPECT_EQ(exporter.GetResultCountByReason("A"), 2);
    EXPECT_EQ(exporter.GetResultCountByReason("A "), 1);
    EXPECT_EQ(exporter.GetResultCountByReason("a"), 1);
    // The succeeded file "e" carries an empty reason and is the one counted here.
    EXPECT_EQ(exporter.GetResultCountByReason(""), 1);
    const TRQExportFileResultVector a = exporter.GetResultsByReason("A");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].FileName, "a");
    EXPECT_EQ(a[1].FileName, "d");
}
