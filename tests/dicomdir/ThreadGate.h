/*
 * One mutex and one condition variable serve both directions: arriving threads announce themselves
 * to the test, and opening the gate wakes them for good.
 */
#pragma once
// A gate a worker thread waits at until the test opens it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dcmdirtest {

struct TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Open = false;
    // Counts arrivals and is never lowered, so threads already let through still count.
    int Waiting = 0;
    void Wait()
    {
        std::unique_lock<std::mutex> lock(Mutex);
        ++Waiting;
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open; });
    }
    void WaitUntilWaiting(int n)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        ASSERT_TRUE(Changed.wait_for(lock, std::chrono::minutes(3), [this, n] { return Waiting >= n; }));
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Open = true;
        Changed.notify_all();
    }
};

}  // namespace dcmdirtest
