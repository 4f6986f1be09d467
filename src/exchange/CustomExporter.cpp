/*
 * Runs one export at a time. The main thread shows a modal window, the window's start event
 * launches the worker, and the worker's progress and end come back as synchronised calls that move
 * the window and arm its close timer. Once the window has closed, the exporter waits for the
 * worker, copies the outcome and results out of it and frees it before Finish is called.
 * Cancelling a worker only raises flags, so it stops when its own code looks at them.
 */
#include "exchange/CustomExporter.h"

#include "settings/MainThreadInvoker.h"
#include "settings/Translator.h"

// ---- worker ----

TRQCustomExporterThread::TRQCustomExporterThread() = default;

TRQCustomExporterThread::~TRQCustomExporterThread()
{
    // The exporter waits before it frees the thread; this only guards a
    // thread freed some other way.
    Cancel();
    WaitFor();
}

void TRQCustomExporterThread::SetInvoker(std::shared_ptr<IRQMainThreadInvoker> invoker) { FInvoker = std::move(invoker); }

void TRQCustomExporterThread::Resume()
{
    if (FStarted) {
        return;
    }
    if (!FInvoker) {
        FInvoker = GetMainThreadInvokerPtr();
    }
    FStarted = true;
    FThread = std::thread([this] { Execute(); });
}

void TRQCustomExporterThread::Cancel()
{
    if (FCancelled.exchange(true)) {
        return;
    }
    FTerminated = true;
}

void TRQCustomExporterThread::WaitFor()
{
    if (!FThread.joinable()) {
        return;
    }
    if (FInvoker) {
        FInvoker->WaitServing([this] { return FFinished.load(); });
    }
    FThread.join();
}

void TRQCustomExporterThread::Execute()
{
    FRunning = true;
    bool succeeded = false;
    try {
        succeeded = Prepare() && DoExport();
    } catch (...) {
        // A failure the subclass did not catch ends the job as failed; the
        // window still has to learn that the job is over.
        succeeded = false;
    }
    // Written before the finish callback, so that a handler on the main thread can already read
    // the outcome.
    FSucceeded = succeeded;
    FRunning = false;
    if (OnFinished) {
        Synchronize([this] { OnFinished(this); });
    }
    // Set only after OnFinished has returned, because WaitFor stops serving the invoker on this
    // flag. Set earlier, it could leave the worker stuck in Synchronize while the main thread sits
    // in join.
    FFinished = true;
    if (FInvoker) {
        FInvoker->Notify();
    }
}

bool TRQCustomExporterThread::Synchronize(const std::function<void()>& call)
{
    IRQMainThreadInvoker& invoker = FInvoker ? *FInvoker : GetMainThreadInvoker();
    return invoker.Invoke(call);
}

void TRQCustomExporterThread::SetProgress(int value)
{
    // FProgress starts at 0, so a first report of 0 is dropped just like a repeated value. Each
    // dropped value saves a blocking trip to the main thread.
    if (value == FProgress) {
        return;
    }
    FProgress = value;
    if (OnProgress) {
        Synchronize([this, value] { OnProgress(this, value); });
    }
}

void TRQCustomExporterThread::AddSucceededFile(const std::string& fileName) { FResults.push_back({fileName, true, ""}); }

void TRQCustomExporterThread::AddFailedFile(const std::string& fileName, const std::string& reason)
{
    FResults.push_back({fileName, false, reason});
}

// ---- exporter ----

TRQCustomExporter::TRQCustomExporter() = default;

TRQCustomExporter::~TRQCustomExporter()
{
    CancelIfRunning();
    // The window goes before the wait: calls the worker still makes are served during it, and
    // ThreadProgress and ThreadFinished then find no window and do nothing.
    FProgressForm.reset();
    WaitForThread();
    FResults.clear();
}

bool TRQCustomExporter::Run()
{
    // A worker still held means that a run is in progress, for example when Run is called again
    // from an event handled inside ShowModal.
    if (FThread) {
        return false;
    }
    FBusy = true;
    FCancelled = false;
    FResults.clear();
    if (!Prepare()) {
        FBusy = false;
        return false;
    }
    FProgressForm = CreateProgressWindow ? CreateProgressWindow() : nullptr;
    if (!FProgressForm) {
        FBusy = false;
        return false;
    }
    FProgressForm->SetStatusText(Translate("Exporting..."));
    FProgressForm->OnStart = [this] { ProgressFormStart(); };
    FProgressForm->OnCancel = [this] { ProgressFormCancel(); };
    FThread = CreateExportThread();
    if (!FThread) {
        FBusy = false;
        return false;
    }
    if (Invoker) {
        FThread->SetInvoker(Invoker);
    }
    FThread->OnProgress = [this](TRQCustomExporterThread*, int progress) { ThreadProgress(progress); };
    FThread->OnFinished = [this](TRQCustomExporterThread*) { ThreadFinished(); };
    FProgressForm->ShowModal();
    // A window closed before its start event still lets the worker run, so
    // that the job ends as it would after a cancel.
    if (!FThread->IsStarted()) {
        // Cancelled before it is started, so the terminate request is already up when the worker's
        // Prepare and DoExport run.
        FThread->Cancel();
        FThread->Resume();
    }
    // The window has to outlive this wait, since a worker started just above still reports to it.
    WaitForThread();
    // This is what the worker's Prepare and DoExport gave; a cancelled run still counts as
    // succeeded if both returned true.
    const bool result = FSucceededOfLastThread;
    FProgressForm.reset();
    Finish(result);
    FBusy = false;
    return result;
}

void TRQCustomExporter::WaitForThread()
{
    if (!FThread) {
        return;
    }
    FThread->WaitFor();
    FSucceededOfLastThread = FThread->IsStarted() && FThread->GetSucceeded();
    FResults = FThread->GetResults();
    CollectThreadResults(*FThread);
    // Freeing the worker is also what lets Run accept another job.
    FThread.reset();
}

void TRQCustomExporter::Cancel()
{
    FCancelled = true;
    if (FProgressForm) {
        FProgressForm->SetCancelEnabled(false);
        FProgressForm->SetStatusText(Translate("Canceling..."));
    }
    if (FThread) {
        FThread->Cancel();
    }
}

void TRQCustomExporter::CancelIfRunning()
{
    if (FBusy && !FCancelled) {
        Cancel();
    }
}

int TRQCustomExporter::GetResultCountByReason(const std::string& reason) const
{
    return static_cast<int>(GetResultsByReason(reason).size());
}

// An empty reason picks out the successes, plus failures that were recorded without a reason.
TRQExportFileResultVector TRQCustomExporter::GetResultsByReason(const std::string& reason) const
{
    TRQExportFileResultVector results;
    for (const TRQExportFileResult& result : FResults) {
        if (result.Reason == reason) {
            results.push_back(result);
        }
    }
    return results;
}

void TRQCustomExporter::ProgressFormStart()
{
    if (FThread) {
        FThread->Resume();
    }
}

void TRQCustomExporter::ProgressFormCancel() { Cancel(); }

void TRQCustomExporter::ThreadProgress(int progress)
{
    if (FProgressForm) {
        FProgressForm->SetProgress(progress);
    }
}

void TRQCustomExporter::ThreadFinished()
{
    if (FProgressForm) {
        FProgressForm->SetCancelEnabled(false);
        FProgressForm->StartTimer();
    }
}
