#pragma once
// Network work off the calling thread. A task runs one job on its own thread;
// the caller waits through a wait function that the user interface supplies
// (a progress form with Cancel that keeps the event loop running); without
// one the caller polls. Cancel sets the job's cancel flag; the wait ends at
// once and the job leaves at its next check or network time-out (a job must
// therefore own what it uses). A task's destructor waits for its thread; a
// job whose wait was cancelled is kept among the cancelled jobs, which the
// program's exit waits for before the network library's own statics go.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Waits until isDone answers true; false when the user cancelled. The caption
// names the work for the progress form.
using TDcmWaitFunction = std::function<bool(const std::string& caption, const std::function<bool()>& isDone)>;

namespace dcmnetwait {
// The application-wide wait function (the widgets set it); empty: poll.
void SetWaitFunction(TDcmWaitFunction function);
TDcmWaitFunction GetWaitFunction();
}  // namespace dcmnetwait

class TDcmNetTask {
public:
    using TJob = std::function<bool(const std::atomic<bool>& cancelled)>;

    TDcmNetTask() = default;
    ~TDcmNetTask();
    TDcmNetTask(const TDcmNetTask&) = delete;
    TDcmNetTask& operator=(const TDcmNetTask&) = delete;

    void Start(TJob job);
    bool IsDone() const { return State->Done.load(); }
    // Waits until the job has ended, at most `limit`; whether it has.
    bool WaitUntilDone(std::chrono::milliseconds limit) const;
    bool GetResult() const { return State->Result.load(); }
    void Cancel() { State->Cancelled = true; }
    bool IsCancelled() const { return State->Cancelled.load(); }
    enum class eOutcome { Succeeded, Failed, Cancelled };
    // Runs the job and waits for it with the wait function (the application's
    // when empty). A cancelled job is left to end on its own: what it writes
    // may be read only when the outcome is not Cancelled.
    static eOutcome Execute(const std::string& caption, TJob job, const TDcmWaitFunction& wait = TDcmWaitFunction());
    // The same; false when the job failed or the wait was cancelled.
    static bool Run(const std::string& caption, TJob job, const TDcmWaitFunction& wait = TDcmWaitFunction())
    {
        return Execute(caption, std::move(job), wait) == eOutcome::Succeeded;
    }
    // Waits, at most `limit` in all, until every cancelled job has ended;
    // whether none is left running. The program's exit waits for them too
    // (each ends at its next check or network time-out).
    static bool EndCancelledJobs(std::chrono::milliseconds limit);
    static std::size_t CancelledJobsRunning();

private:
    struct TState {
        std::atomic<bool> Done{false};
        std::atomic<bool> Result{false};
        std::atomic<bool> Cancelled{false};
        std::mutex Lock;
        std::condition_variable Ended;
    };
    struct TCancelledJobs;
    static TCancelledJobs& CancelledJobs();
    std::shared_ptr<TState> State = std::make_shared<TState>();
    std::thread Thread;
};
