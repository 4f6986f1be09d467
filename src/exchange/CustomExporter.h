#pragma once
// The frame every export job runs in: the exporter on the main thread asks
// what it needs (Prepare), shows a modal progress window with a Cancel
// button, lets a worker thread do the work and reports when the window has
// closed (Finish). Subclasses supply the questions, the work and the report.
//
// The worker reaches the main thread only through the main-thread invoker
// (Synchronize waits until the main thread has run the call); the exporter
// waits for the worker while serving that invoker, so a worker blocked in a
// synchronised call never deadlocks the wait.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class IRQMainThreadInvoker;

// The outcome of one file of an export.
struct TRQExportFileResult {
    std::string FileName;
    bool Succeeded = false;
    // Why it failed; empty for a success.
    std::string Reason;
};
using TRQExportFileResultVector = std::vector<TRQExportFileResult>;

// The progress window as the frame drives it. OnStart fires once, some time
// after the window was shown; OnCancel when Cancel is pressed or the user
// tries to close the window, both only while Cancel is enabled. StartTimer
// arms the close timer; when it runs out the window closes and ShowModal
// returns. Until then the window refuses to close.
class IRQExportProgressWindow {
public:
    virtual ~IRQExportProgressWindow() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // 0 .. 100.
    virtual void SetProgress(int value) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void StartTimer() = 0;
    virtual void ShowModal() = 0;

    std::function<void()> OnStart;
    std::function<void()> OnCancel;
};

// The worker. Made suspended by the exporter's CreateExportThread; Resume
// starts it. Its destructor waits for it to end.
class TRQCustomExporterThread {
public:
    TRQCustomExporterThread();
    virtual ~TRQCustomExporterThread();
    TRQCustomExporterThread(const TRQCustomExporterThread&) = delete;
    TRQCustomExporterThread& operator=(const TRQCustomExporterThread&) = delete;

    // Starts the suspended thread (once; later calls do nothing).
    void Resume();
    // The terminate request (main thread); a second call does nothing.
    void Cancel();
    // Whether Execute has ended (true also for a thread never started once it
    // was given up with Abandon).
    bool IsFinished() const { return FFinished.load(); }
    bool IsStarted() const { return FStarted; }
    // Waits until the thread has ended, serving the invoker meanwhile (main
    // thread). A thread never started is not waited for.
    void WaitFor();

    bool GetSucceeded() const { return FSucceeded; }
    const TRQExportFileResultVector& GetResults() const { return FResults; }
    bool IsCancelled() const { return FCancelled.load(); }

    // Delivered on the main thread.
    std::function<void(TRQCustomExporterThread* sender, int progress)> OnProgress;
    std::function<void(TRQCustomExporterThread* sender)> OnFinished;

    // The invoker that runs the synchronised calls (the program's one unless
    // set before Resume).
    void SetInvoker(std::shared_ptr<IRQMainThreadInvoker> invoker);

protected:
    // Worker side.
    virtual bool Prepare() { return true; }
    virtual bool DoExport() = 0;
    void SetProgress(int value);
    void AddSucceededFile(const std::string& fileName);
    void AddFailedFile(const std::string& fileName, const std::string& reason);
    bool Terminated() const { return FTerminated.load(); }
    // Runs the call on the main thread and waits for it; false when it could
    // not be run (the program is shutting down).
    bool Synchronize(const std::function<void()>& call);

private:
    void Execute();

    std::shared_ptr<IRQMainThreadInvoker> FInvoker;
    std::thread FThread;
    bool FStarted = false;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FCancelled{false};
    std::atomic<bool> FTerminated{false};
    int FProgress = 0;
    bool FSucceeded = false;
    TRQExportFileResultVector FResults;
};

// The main-thread side. A caller fills a subclass, calls Run once per job and
// frees it.
class TRQCustomExporter {
public:
    TRQCustomExporter();
    virtual ~TRQCustomExporter();
    TRQCustomExporter(const TRQCustomExporter&) = delete;
    TRQCustomExporter& operator=(const TRQCustomExporter&) = delete;

    // One job; the thread's outcome, or false when the job did not start.
    bool Run();
    void Cancel();
    int GetResultCount() const { return static_cast<int>(FResults.size()); }
    // Results whose reason equals the text exactly.
    int GetResultCountByReason(const std::string& reason) const;
    TRQExportFileResultVector GetResultsByReason(const std::string& reason) const;
    const TRQExportFileResultVector& GetResults() const { return FResults; }
    bool IsBusy() const { return FBusy; }

    // Makes the progress window of a run (bound by the GUI; tests give a fake).
    std::function<std::unique_ptr<IRQExportProgressWindow>()> CreateProgressWindow;
    // The invoker handed to the worker (the program's one when unset).
    std::shared_ptr<IRQMainThreadInvoker> Invoker;

protected:
    virtual bool Prepare() { return true; }
    // A new, configured, suspended worker; null when it could not be made.
    virtual std::unique_ptr<TRQCustomExporterThread> CreateExportThread() = 0;
    // After the window has closed.
    virtual void Finish(bool succeeded) { (void)succeeded; }
    // The ended worker, just before it is freed: a subclass takes what it
    // reports beyond the results.
    virtual void CollectThreadResults(TRQCustomExporterThread& thread) { (void)thread; }

    void CancelIfRunning();
    IRQExportProgressWindow* GetProgressWindow() const { return FProgressForm.get(); }
    // The user cancelled the current (or last) run.
    bool WasCancelled() const { return FCancelled; }

private:
    void ProgressFormStart();
    void ProgressFormCancel();
    void ThreadProgress(int progress);
    void ThreadFinished();
    void WaitForThread();

    std::unique_ptr<IRQExportProgressWindow> FProgressForm;
    std::unique_ptr<TRQCustomExporterThread> FThread;
    bool FBusy = false;
    bool FCancelled = false;
    bool FSucceededOfLastThread = false;
    TRQExportFileResultVector FResults;
};
