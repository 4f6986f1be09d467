#pragma once
// Hands work from worker threads to the main thread.
//
// Post queues a call; Invoke queues it and waits until the main thread has run
// it (a call made on the main thread runs at once). The main thread runs the
// queued calls in ProcessPending, which the GUI drives from its event loop and
// tests call by hand. A main thread that waits for a worker uses WaitServing,
// which keeps running queued calls while it waits, so a worker blocked in
// Invoke never deadlocks the wait. After Shutdown, calls are dropped and
// waiting Invoke calls return false.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class IRQMainThreadInvoker {
public:
    virtual ~IRQMainThreadInvoker() = default;

    // Queues the call for the main thread; false after shutdown.
    virtual bool Post(std::function<void()> call) = 0;
    // Runs the call on the main thread and waits for it; false when it was not
    // run (shut down).
    virtual bool Invoke(std::function<void()> call) = 0;
    virtual bool IsMainThread() const = 0;
    // Runs the queued calls (main thread only); returns how many ran.
    virtual int ProcessPending() = 0;
    // Serves queued calls on the main thread until done() is true. Called on
    // another thread it only waits.
    virtual void WaitServing(const std::function<bool()>& done) = 0;
    // Wakes a WaitServing call to test its condition again.
    virtual void Notify() = 0;
};

// The queue implementation. The main thread is the thread that created it
// (or the one given to SetMainThread).
class CQueuedMainThreadInvoker : public IRQMainThreadInvoker {
public:
    CQueuedMainThreadInvoker();
    ~CQueuedMainThreadInvoker() override;

    bool Post(std::function<void()> call) override;
    bool Invoke(std::function<void()> call) override;
    bool IsMainThread() const override;
    int ProcessPending() override;
    void WaitServing(const std::function<bool()>& done) override;
    void Notify() override;

    void SetMainThread(std::thread::id id);
    // Drops queued calls and releases waiting Invoke calls.
    void Shutdown();
    // Called (from any thread) after a call was queued; the GUI uses it to wake
    // its event loop.
    std::function<void()> OnCallQueued;

private:
    struct Pending {
        std::function<void()> call;
        std::shared_ptr<int> state;  // for Invoke: 0 waiting, 1 done, 2 dropped
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> queue_;
    std::thread::id mainThread_;
    bool shutdown_ = false;
};

// The program-wide invoker; a CQueuedMainThreadInvoker of the first caller's
// thread until another one is set.
IRQMainThreadInvoker& GetMainThreadInvoker();
std::shared_ptr<IRQMainThreadInvoker> GetMainThreadInvokerPtr();
void SetMainThreadInvoker(std::shared_ptr<IRQMainThreadInvoker> invoker);
