#include "coretal/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>


void RunInBlocks(std::size_t count, std::size_t block, unsigned threads,
                 const std::function<void(std::size_t first, std::size_t end)>& work,
                 const std::function<bool()>& stop)
{
    block = std::max<std::size_t>(block, 1);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto take = [&] {
        try {
            for (std::size_t first; (first = next.fetch_add(block)) < count && !(stop && stop());)
                work(first, std::min(count, first + block));
        } catch (...) {
            std::lock_guard<std::mutex> guard(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take);
        } catch (...) {
            break;  // its share goes to the others
        }
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

TWorkerPool::TWorkerPool(unsigned threads) : Limit(std::max(1u, threads)) {}

TWorkerPool::~TWorkerPool()
{
    std::unique_lock<std::mutex> lock(Lock);
    Ending = true;
    Wake.notify_all();
    Idle.wait(lock, [this] { return Running == 0; });
}

TWorkerPool& TWorkerPool::Shared()
{
    static TWorkerPool* pool = new TWorkerPool(UsableProcessorCount());  // never ends: its threads wait forever
    return *pool;
}

void TWorkerPool::Submit(std::function<void()> job, bool urgent)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (urgent)
            Jobs.push_front(std::move(job));
        else
            Jobs.push_back(std::move(job));
        if (Workers < Limit && Workers < Jobs.size() + Busy) {
            ++Workers;
            ++Running;
            std::thread([this] { Serve(); }).detach();
        }
    }
    Wake.notify_one();
}

std::size_t TWorkerPool::Started() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Workers;
}

std::uint64_t TWorkerPool::JobsEnded() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Ended;
}

bool TWorkerPool::WaitForJobEnd(std::uint64_t seen, std::chrono::microseconds limit)
{
    std::unique_lock<std::mutex> lock(Lock);
    if (Ended == seen && (Busy > 0 || !Jobs.empty())) {
        ++EndWaiters;
        JobEnded.wait_for(lock, limit, [&] { return Ended != seen; });
        --EndWaiters;
    }
    return Ended != seen;
}

void TWorkerPool::Serve()
{
    std::unique_lock<std::mutex> lock(Lock);
    while (true) {
        Wake.wait(lock, [this] { return !Jobs.empty() || Ending; });
        if (Jobs.empty()) {
            --Running;
            Idle.notify_all();
            return;
        }
        std::function<void()> job = std::move(Jobs.front());
        Jobs.pop_front();
        ++Busy;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; the worker goes on.
        }
        job = nullptr;  // what it holds goes here, not under the lock
        lock.lock();
        --Busy;
        ++Ended;
        if (EndWaiters > 0)
            JobEnded.notify_all();
    }
}
