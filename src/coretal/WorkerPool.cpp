#include "coretal/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One call's share for the helpers. A helper that comes to it once the call
// has ended (it waited while the calling thread did the work) takes no part;
// the call waits for those that began before it ended.
struct TBlockRun {
    std::mutex Lock;
    std::condition_variable Ended;
    unsigned Active = 0;
    bool Closed = false;
    const std::function<void()>* Take = nullptr;
};

// Threads kept waiting for the helpers' shares of RunInBlocks: a call wakes
// waiting ones instead of starting threads of its own (a start lists, sorts
// and prepares its folder's list in a dozen such calls, and a thread took a
// tenth of a millisecond to start before its share began). Started as the
// calls need them, at most kMost, and kept for the process's life.
class CBlockHelpers {
public:
    static CBlockHelpers& Get()
    {
        static std::once_flag made;
        std::call_once(made, [] {
            Instance = new CBlockHelpers();  // never ends: its threads wait forever
            // A child process has none of the threads: its calls start
            // helpers of their own (and never meet a lock that a helper held
            // when the process forked). The parent's are kept, unused.
            pthread_atfork(nullptr, nullptr, [] {
                Forked = Instance;
                Instance = new CBlockHelpers();
            });
        });
        return *Instance;
    }

    // Hands the run to `count` helpers: waiting ones are woken, and threads
    // are started for the rest while there is room for them; what no thread
    // takes in time is left to the calling thread.
    void Offer(const std::shared_ptr<TBlockRun>& run, unsigned count)
    {
        std::lock_guard<std::mutex> guard(Lock);
        for (unsigned i = 0; i < count; ++i) {
            Waiting.push_back(run);
        }
        while (Idle + Starting < Waiting.size() && Threads < kMost) {
            std::thread(&CBlockHelpers::Serve, this).detach();
            ++Threads;
            ++Starting;
        }
        for (std::size_t woken = 0; woken < std::min<std::size_t>(Idle, count); ++woken) {
            Wake.notify_one();
        }
    }

    // Takes back what no helper has come to take of the run (once the
    // calling thread has done the work): threads are started for the runs
    // still waiting only.
    void Withdraw(const std::shared_ptr<TBlockRun>& run)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Waiting.erase(std::remove(Waiting.begin(), Waiting.end(), run), Waiting.end());
    }

private:
    static constexpr std::size_t kMost = 64;
    static inline CBlockHelpers* Instance = nullptr;
    static inline CBlockHelpers* Forked = nullptr;

    void Serve()
    {
        std::unique_lock<std::mutex> lock(Lock);
        --Starting;
        for (;;) {
            ++Idle;
            Wake.wait(lock, [this] { return !Waiting.empty(); });
            --Idle;
            std::shared_ptr<TBlockRun> run = std::move(Waiting.front());
            Waiting.pop_front();
            lock.unlock();
            Help(*run);
            run.reset();
            lock.lock();
        }
    }

    static void Help(TBlockRun& run)
    {
        {
            std::lock_guard<std::mutex> guard(run.Lock);
            if (run.Closed) {
                return;
            }
            ++run.Active;
        }
        (*run.Take)();  // catches what the work throws
        std::lock_guard<std::mutex> guard(run.Lock);
        if (--run.Active == 0 && run.Closed) {
            run.Ended.notify_all();
        }
    }

    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::shared_ptr<TBlockRun>> Waiting;
    std::size_t Idle = 0;
    std::size_t Starting = 0;
    std::size_t Threads = 0;
};

}  // namespace

void RunInBlocks(std::size_t count, std::size_t block, unsigned threads,
                 const std::function<void(std::size_t first, std::size_t end)>& work,
                 const std::function<bool()>& stop)
{
    block = std::max<std::size_t>(block, 1);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const std::function<void()> take = [&] {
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
    // No more helpers than blocks beside the calling thread's first.
    const std::size_t blocks = count / block + (count % block != 0 ? 1 : 0);
    const std::size_t wanted = threads > 0 ? threads - 1 : 0;
    const auto helpers = static_cast<unsigned>(std::min<std::size_t>(wanted, blocks > 0 ? blocks - 1 : 0));
    std::shared_ptr<TBlockRun> run;
    if (helpers > 0) {
        try {
            run = std::make_shared<TBlockRun>();
            run->Take = &take;
            CBlockHelpers::Get().Offer(run, helpers);
        } catch (...) {
            // A helper that could not be had leaves its share to the
            // others (those offered before the failure still come).
        }
    }
    take();
    if (run) {
        CBlockHelpers::Get().Withdraw(run);
        std::unique_lock<std::mutex> lock(run->Lock);
        run->Closed = true;
        run->Ended.wait(lock, [&run] { return run->Active == 0; });
    }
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

void TWorkerPool::Submit(std::function<void()> job, TJobPlace place)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (place == TJobPlace::Urgent)
            Jobs.push_front(std::move(job));
        else if (place == TJobPlace::Queued)
            Jobs.push_back(std::move(job));
        else
            IdleJobs.push_back(std::move(job));
        if (Workers < Limit && Workers < Jobs.size() + IdleJobs.size() + Busy) {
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
    if (Ended == seen && (Busy > 0 || !Jobs.empty() || !IdleJobs.empty())) {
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
        Wake.wait(lock, [this] { return !Jobs.empty() || !IdleJobs.empty() || Ending; });
        if (Jobs.empty() && IdleJobs.empty()) {
            --Running;
            Idle.notify_all();
            return;
        }
        std::deque<std::function<void()>>& from = Jobs.empty() ? IdleJobs : Jobs;
        std::function<void()> job = std::move(from.front());
        from.pop_front();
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
