/*
 * Carries calls from worker threads to the main thread through a queue. Post leaves a call and
 * returns; Invoke sleeps until ProcessPending has run its call or Shutdown has dropped it. One
 * mutex guards the queue, the shutdown flag, the main thread's id and the state of each waiting
 * call, and one condition variable announces changes.
 */
#include "settings/MainThreadInvoker.h"

#include <chrono>

CQueuedMainThreadInvoker::CQueuedMainThreadInvoker() : mainThread_(std::this_thread::get_id()) {}

CQueuedMainThreadInvoker::~CQueuedMainThreadInvoker()
{
    Shutdown();
}

void CQueuedMainThreadInvoker::SetMainThread(std::thread::id id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = id;
}

bool CQueuedMainThreadInvoker::IsMainThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::this_thread::get_id() == mainThread_;
}

bool CQueuedMainThreadInvoker::Post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutdown_) {
            return false;
        }
        queue_.push_back({std::move(call), nullptr});
    }
    changed_.notify_all();
    // Raised after the lock is released, so the handler may call back into this object.
    if (OnCallQueued) {
        OnCallQueued();
    }
    return true;
}

bool CQueuedMainThreadInvoker::Invoke(std::function<void()> call)
{
    // Queuing here would make the main thread wait for itself. A direct call also lets its
    // exceptions reach the caller, whereas ProcessPending swallows them.
    if (IsMainThread()) {
        call();
        return true;
    }
    // 0 means waiting, 1 run and 2 dropped by Shutdown; only 1 makes Invoke return true.
    auto state = std::make_shared<int>(0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutdown_) {
            return false;
        }
        queue_.push_back({std::move(call), state});
    }
    changed_.notify_all();
    if (OnCallQueued) {
        OnCallQueued();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return *state != 0; });
    return *state == 1;
}

int CQueuedMainThreadInvoker::ProcessPending()
{
    int count = 0;
    while (true) {
        Pending pending;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) {
                break;
            }
            // Taken out under the lock but run without it, so a call may queue further calls; this
            // loop serves those too.
            pending = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            pending.call();
        } catch (...) {
            // A failing call must not break the caller's loop; the worker
            // learns nothing more than that the call ran.
        }
        ++count;
        if (pending.state) {
            {
                // Changing the state under the mutex keeps the waiter from missing the wake-up
                // between its test and its sleep.
                std::lock_guard<std::mutex> lock(mutex_);
                *pending.state = 1;
            }
            changed_.notify_all();
        }
    }
    return count;
}

void CQueuedMainThreadInvoker::WaitServing(const std::function<bool()>& done)
{
    bool serve = IsMainThread();
    while (true) {
        if (serve) {
            ProcessPending();
        }
        if (done()) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // A call queued since ProcessPending returned is served at once instead of after the wait.
        if (serve && !queue_.empty()) {
            continue;
        }
        // Short waits: the condition may change without a notification.
        changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
}

void CQueuedMainThreadInvoker::Notify()
{
    changed_.notify_all();
}

void CQueuedMainThreadInvoker::Shutdown()
{
    // Declared outside the locked block, so the dropped calls are destroyed after the mutex is
    // free.
    std::deque<Pending> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
        dropped.swap(queue_);
        for (Pending& pending : dropped) {
            if (pending.state) {
                *pending.state = 2;
            }
        }
    }
    changed_.notify_all();
}

namespace {
std::mutex g_invokerMutex;
std::shared_ptr<IRQMainThreadInvoker> g_invoker;
}  // namespace

std::shared_ptr<IRQMainThreadInvoker> GetMainThreadInvokerPtr()
{
    std::lock_guard<std::mutex> lock(g_invokerMutex);
    if (!g_invoker) {
        // The thread that gets here first becomes the main thread until SetMainThread changes it.
        g_invoker = std::make_shared<CQueuedMainThreadInvoker>();
    }
    return g_invoker;
}

IRQMainThreadInvoker& GetMainThreadInvoker()
{
    return *GetMainThreadInvokerPtr();
}

void SetMainThreadInvoker(std::shared_ptr<IRQMainThreadInvoker> invoker)
{
    std::lock_guard<std::mutex> lock(g_invokerMutex);
    g_invoker = std::move(invoker);
}
