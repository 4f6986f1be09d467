/*
 * Checks how CQueuedMainThreadInvoker carries calls from worker threads to the test's own thread.
 * Post leaves a call for a later ProcessPending, while Invoke holds the worker until its call has
 * run or Shutdown releases it. Results that a worker wrote without an atomic are read after its
 * join.
 */
#include "settings/MainThreadInvoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MainThreadInvoker, PostedCallsRunWhenDrained)
{
    CQueuedMainThreadInvoker invoker;
    std::vector<int> order;
    std::thread worker([&] {
        invoker.Post([&] { order.push_back(1); });
        invoker.Post([&] { order.push_back(2); });
    });
    worker.join();
    // The calls were posted but not drained, so an empty list proves that Post does not run them
    // on the worker.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(invoker.ProcessPending(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainThreadInvoker, InvokeOnMainThreadRunsAtOnce)
{
    CQueuedMainThreadInvoker invoker;
    bool ran = false;
    EXPECT_TRUE(invoker.IsMainThread());
    // No ProcessPending follows: queueing here and waiting would block the very thread that has to
    // serve the queue.
    EXPECT_TRUE(invoker.Invoke([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(MainThreadInvoker, WaitingForAWorkerServesItsCalls)
{
    CQueuedMainThreadInvoker invoker;
    std::atomic<bool> finished{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        // Blocks until the main thread runs the call; the main thread is
        // waiting for this worker meanwhile.
        invoker.Invoke([&] { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    // A plain join here would deadlock, because the worker stays inside Invoke until this thread
    // runs its call.
    invoker.WaitServing([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadInvoker, ShutdownReleasesWaitingWorkers)
{
    auto invoker = std::make_unique<CQueuedMainThreadInvoker>();
    std::atomic<int> result{-1};
    std::thread worker([&] { result = invoker->Invoke([] {}) ? 1 : 0; });
    // Shutdown may come before or after the worker enters Invoke, so it is repeated until the
    // result leaves -1.
    while (result.load() == -1) {
        invoker->Shutdown();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(invoker->Post([] {}));
}

TEST(MainThreadInvoker, ThrowingCallDoesNotStopTheQueue)
{
    CQueuedMainThreadInvoker invoker;
    bool second = false;
    std::thread worker([&] {
        invoker.Post([] { throw std::runtime_error("x"); });
        invoker.Post([&] { second = true; });
    });
    worker.join();
    // The call that threw is counted too.
    EXPECT_EQ(invoker.ProcessPending(), 2);
    EXPECT_TRUE(second);
}

TEST(MainThreadInvoker, QueuedNotification)
{
    CQueuedMainThreadInvoker invoker;
    std::atomic<int> wakeups{0};
    invoker.OnCallQueued = [&] { ++wakeups; };
    std::thread worker([&] { invoker.Post([] {}); });
    worker.join();
    EXPECT_EQ(wakeups.load(), 1);
}

}  // namespace
