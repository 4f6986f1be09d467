// Spreading of image rows over threads.
#include <cstdlib>
#include <exception>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PixelKinds.h"
#include "ProcessorCount.h"
#include "Rows.h"

namespace filtrix {

int ThreadCount()
{
    static const int count = [] {
        if (const char* text = std::getenv("FILTRIX_THREADS"))
        {
            const int wanted = std::atoi(text);
            if (wanted >= 1)
                return std::min(wanted, 64);
        }
        return static_cast<int>(std::clamp(UsableProcessorCount(), 1u, 8u));
    }();
    return count;
}

namespace {

// One call of ForRowsPooled: bands are claimed through next; finished counts
// the bands done. Workers hold the job by shared pointer, so one that wakes
// after the call has returned only finds no band left.
struct PooledJob
{
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int band = 1;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};

    // Runs bands until none is left.
    void Work()
    {
        for (;;)
        {
            const int b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= bands)
                return;
            (*body)(b * band, std::min(rows, (b + 1) * band));
            finished.fetch_add(1, std::memory_order_release);
            finished.notify_all();
        }
    }
};

class WorkerPool
{
public:
    explicit WorkerPool(int workers)
    {
        for (int t = 0; t < workers; ++t)
            std::thread([this] { Run(); }).detach();
    }

    // Offers the job to the workers. Never blocks: when the lock is busy the
    // calling thread simply does all the bands itself.
    void Post(const std::shared_ptr<PooledJob>& job)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
            if (!lock.owns_lock())
                return;
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
    }

    void Withdraw(const std::shared_ptr<PooledJob>& job)
    {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock() && m_job == job)
            m_job.reset();
    }

private:
    void Run()
    {
        uint64_t seen = 0;
        for (;;)
        {
            std::shared_ptr<PooledJob> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                job = m_job;
            }
            if (job)
                job->Work();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<PooledJob> m_job;
    uint64_t m_generation = 0;
};

// Started on first use and kept for the life of the process (never joined,
// so exit and fork never wait on a worker).
WorkerPool& Pool()
{
    static WorkerPool* pool = new WorkerPool(ThreadCount() - 1);
    return *pool;
}

}  // namespace

void ForRows(int rows, size_t workPerRow, const std::function<void(int, int)>& body,
             const std::function<void(int)>& afterRow)
{
    if (rows <= 0)
        return;
    // Below about a million element operations, threads cost more than they save.
    const size_t work = static_cast<size_t>(rows) * std::max<size_t>(workPerRow, 1);
    const int threads = work < (size_t{1} << 20) ? 1 : std::min(ThreadCount(), rows);
    if (threads <= 1)
    {
        // Bands of rows, so that per-band set-up (row buffers, border
        // tables) is not repeated for every row; progress still goes out
        // for every row, in order.
        const int band = std::max(1, rows / 128);
        for (int y = 0; y < rows; y += band)
        {
            const int end = std::min(rows, y + band);
            body(y, end);
            if (afterRow)
                for (int r = y; r < end; ++r)
                    afterRow(r);
        }
        return;
    }

    // The bands go to the pool's long-lived workers (starting threads for
    // every call costs more than a small image's work); the calling thread
    // takes bands too and reports progress, in row order, for the bands
    // finished before each of its own ends.
    const int band = std::max(1, rows / (threads * 8));
    const int bands = (rows + band - 1) / band;
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[bands]);
    for (int b = 0; b < bands; ++b)
        done[b].store(false, std::memory_order_relaxed);
    const std::function<void(int, int)> marked = [&](int y0, int y1) {
        body(y0, y1);
        done[y0 / band].store(true, std::memory_order_release);
    };

    int reported = 0;  // rows handed to afterRow so far
    int finishedBands = 0;
    auto report_done = [&] {
        while (finishedBands < bands && done[finishedBands].load(std::memory_order_acquire))
            ++finishedBands;
        const int upTo = std::min(rows, finishedBands * band);
        for (; reported < upTo; ++reported)
            if (afterRow)
                afterRow(reported);
    };

    auto job = std::make_shared<PooledJob>();
    job->body = &marked;
    job->rows = rows;
    job->band = band;
    job->bands = bands;
    Pool().Post(job);
    // A band or a progress report that throws on this thread stops the work
    // here, but the bands already claimed must end before the stack they
    // refer to goes: the rest are claimed and skipped, the workers' waited
    // for, and the exception passed on.
    std::exception_ptr failure;
    for (;;)
    {
        const int b = job->next.fetch_add(1, std::memory_order_relaxed);
        if (b >= bands)
            break;
        if (!failure)
        {
            try
            {
                marked(b * band, std::min(rows, (b + 1) * band));
                report_done();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        }
        job->finished.fetch_add(1, std::memory_order_release);
    }
    for (int f = job->finished.load(std::memory_order_acquire); f < bands;
         f = job->finished.load(std::memory_order_acquire))
        job->finished.wait(f, std::memory_order_acquire);
    Pool().Withdraw(job);
    if (failure)
        std::rethrow_exception(failure);
    report_done();
}

void ForRowsPooled(int rows, size_t workPerRow, const std::function<void(int, int)>& body, bool anySize)
{
    // Work ForRows keeps on one thread stays there, with its banding.
    const int threads = std::min(ThreadCount(), rows);
    if (threads <= 1 || (!anySize && static_cast<size_t>(rows) * workPerRow < (size_t{1} << 20)))
    {
        ForRows(rows, workPerRow, body, nullptr);
        return;
    }

    auto job = std::make_shared<PooledJob>();
    job->body = &body;
    job->rows = rows;
    // Small bands: a worker that loses its processor in the middle of one
    // holds up the calling thread only for the rest of that band.
    job->band = std::max(1, rows / (threads * 32));
    job->bands = (rows + job->band - 1) / job->band;

    Pool().Post(job);
    job->Work();
    // Bands still running on workers: wait for each to finish.
    for (int f = job->finished.load(std::memory_order_acquire); f < job->bands;
         f = job->finished.load(std::memory_order_acquire))
        job->finished.wait(f, std::memory_order_acquire);
    Pool().Withdraw(job);
}

}  // namespace filtrix
