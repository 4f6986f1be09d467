/*
 * Runs a job on its own thread and lets the caller wait for it, by a supplied wait function or by
 * polling. Thread and task share a reference-counted state with the flags, the result and the
 * condition that signals the end. When the wait is cancelled, Execute moves the thread and its
 * state to a process-wide list, where EndCancelledJobs or the list's destructor joins it. Each
 * access to that list takes its lock, except in the destructor.
 */
#include "dicomnet/DcmNetTask.h"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex g_WaitLock;
TDcmWaitFunction g_Wait;
}  // namespace

namespace dcmnetwait {
void SetWaitFunction(TDcmWaitFunction function)
{
    std::lock_guard<std::mutex> lock(g_WaitLock);
    g_Wait = std::move(function);
}

TDcmWaitFunction GetWaitFunction()
{
    std::lock_guard<std::mutex> lock(g_WaitLock);
    // Returns a copy made under the lock, so the caller can run a long wait without holding it and
    // a concurrent SetWaitFunction cannot change the function in use.
    return g_Wait;
}
}  // namespace dcmnetwait

// The jobs whose wait was cancelled, each with its thread. Made at the first
// cancel, long after the network library's statics, and so gone before them:
// its destructor waits for every job still inside the library.
struct TDcmNetTask::TCancelledJobs {
    // Inside this struct the name hides TDcmNetTask::TJob, the job function. The state is kept
    // beside the thread so that Done can be tested without joining.
    struct TJob {
        std::thread Thread;
        std::shared_ptr<TState> State;
    };
    std::mutex Lock;
    std::vector<TJob> Jobs;

    ~TCancelledJobs()
    {
        for (TJob& job : Jobs)
            job.Thread.join();
    }
};

TDcmNetTask::TCancelledJobs& TDcmNetTask::CancelledJobs()
{
    static TCancelledJobs jobs;
    return jobs;
}

bool TDcmNetTask::EndCancelledJobs(std::chrono::milliseconds limit)
{
    // One deadline serves all jobs: with a limit of 1000 ms, three stuck jobs cost about 1000 ms
    // together, not 3000. Once it has passed, wait_until still tests Done, so finished jobs are
    // collected all the same.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    TCancelledJobs& cancelled = CancelledJobs();
    std::vector<TCancelledJobs::TJob> jobs;
    {
        std::lock_guard<std::mutex> lock(cancelled.Lock);
        // The list is emptied into a local one so its lock is free during the waits; otherwise a
        // cancel in Execute would block until they ended.
        jobs.swap(cancelled.Jobs);
    }
    std::vector<TCancelledJobs::TJob> running;
    for (TCancelledJobs::TJob& job : jobs) {
        std::unique_lock<std::mutex> lock(job.State->Lock);
        if (job.State->Ended.wait_until(lock, deadline, [&job] { return job.State->Done.load(); })) {
            lock.unlock();
            job.Thread.join();
        } else {
            lock.unlock();
            running.push_back(std::move(job));
        }
    }
    // Jobs may have been cancelled during the waits, so the unfinished ones are appended rather
    // than swapped back, and the answer covers the newcomers too.
    std::lock_guard<std::mutex> lock(cancelled.Lock);
    for (TCancelledJobs::TJob& job : running)
        cancelled.Jobs.push_back(std::move(job));
    return cancelled.Jobs.empty();
}

std::size_t TDcmNetTask::CancelledJobsRunning()
{
    TCancelledJobs& cancelled = CancelledJobs();
    std::lock_guard<std::mutex> lock(cancelled.Lock);
    std::size_t count = 0;
    // Finished jobs stay listed until they are joined, so the list's size would be too high: three
    // entries with one done count as 2.
    for (const TCancelledJobs::TJob& job : cancelled.Jobs)
        count += job.State->Done.load() ? 0 : 1;
    return count;
}

bool TDcmNetTask::WaitUntilDone(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(State->Lock);
    return State->Ended.wait_for(lock, limit, [this] { return State->Done.load(); });
}

TDcmNetTask::~TDcmNetTask()
{
    // The flag goes up before the join, so a job that checks it can leave early. After a cancelled
    // Execute the thread has been moved away and there is nothing to join.
    State->Cancelled = true;
    if (Thread.joinable())
        Thread.join();
}

void TDcmNetTask::Start(TJob job)
{
    if (Thread.joinable()) {
        State->Cancelled = true;
        Thread.join();
    }
    // A restart gets a fresh state, so no flag or result of the previous job carries over. The
    // thread holds its own reference, which keeps the state alive if the task goes first.
    State = std::make_shared<TState>();
    Thread = std::thread([state = State, job = std::move(job)] {
        bool result = false;
        // An exception leaving a thread function would terminate the program; here it counts as a
        // failed job.
        try {
            result = job(state->Cancelled);
        } catch (...) {
            result = false;
        }
        {
            // Done is set under the lock so that a waiter cannot miss the notification between
            // testing it and going to sleep. Result comes first: whoever sees Done finds the final
            // result.
            std::lock_guard<std::mutex> lock(state->Lock);
            state->Result = result;
            state->Done = true;
        }
        state->Ended.notify_all();
    });
}

TDcmNetTask::eOutcome TDcmNetTask::Execute(const std::string& caption, TJob job, const TDcmWaitFunction& wait)
{
    TDcmNetTask task;
    task.Start(std::move(job));
    TDcmWaitFunction waitFunction = wait ? wait : dcmnetwait::GetWaitFunction();
    bool waited = true;
    if (waitFunction) {
        // The test refers to the local task, so the wait function must not keep it after
        // returning. If it throws, the task's destructor cancels the job and joins the thread.
        waited = waitFunction(caption, [&task] { return task.IsDone(); });
    } else {
        while (!task.IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only a wait function can lead here, as polling has no cancel. Its answer decides: a job that
    // finished just as the user cancelled is still reported as Cancelled.
    if (!waited) {
        // The job keeps only shared state: it ends at its next check or
        // network time-out without holding the caller up, and the program's
        // exit waits for it.
        task.Cancel();
        TCancelledJobs& cancelled = CancelledJobs();
        std::lock_guard<std::mutex> lock(cancelled.Lock);
        cancelled.Jobs.push_back({std::move(task.Thread), task.State});
        return eOutcome::Cancelled;
    }
    return task.GetResult() ? eOutcome::Succeeded : eOutcome::Failed;
}
