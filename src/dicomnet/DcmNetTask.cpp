#include "dicomnet/DcmNetTask.h"

#include <chrono>
#include <mutex>
#include <utility>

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
    return g_Wait;
}
}  // namespace dcmnetwait

TDcmNetTask::~TDcmNetTask()
{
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
    State = std::make_shared<TState>();
    Thread = std::thread([state = State, job = std::move(job)] {
        bool result = false;
        try {
            result = job(state->Cancelled);
        } catch (...) {
            result = false;
        }
        state->Result = result;
        state->Done = true;
    });
}

TDcmNetTask::eOutcome TDcmNetTask::Execute(const std::string& caption, TJob job, const TDcmWaitFunction& wait)
{
    TDcmNetTask task;
    task.Start(std::move(job));
    TDcmWaitFunction waitFunction = wait ? wait : dcmnetwait::GetWaitFunction();
    bool waited = true;
    if (waitFunction) {
        waited = waitFunction(caption, [&task] { return task.IsDone(); });
    } else {
        while (!task.IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!waited) {
        // The job keeps only shared state: it ends at its next check or
        // network time-out without holding the caller up.
        task.Cancel();
        task.Thread.detach();
        return eOutcome::Cancelled;
    }
    return task.GetResult() ? eOutcome::Succeeded : eOutcome::Failed;
}
