#pragma once
// The program's pool of worker threads for work that runs beside the GUI
// thread (reading files ahead, preparing images for their views): started
// as jobs come, up to as many threads as processors the process may use,
// and kept for the program's life (waiting, they cost nothing), so that no
// window starts threads of its own whenever it opens.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "coretal/ProcessorCount.h"


// Runs work(first, end) over the items [0, count) in blocks of `block`
// items, taken one after another by up to `threads` threads, the calling
// thread among them: the others are helpers kept waiting between calls
// (started when no waiting one is free, and kept), and one that cannot be
// had leaves its share to the others. No block is begun once `stop` (when
// given) says so, nor after a block has thrown: the first exception is
// thrown again here once every thread has ended.
void RunInBlocks(std::size_t count, std::size_t block, unsigned threads,
                 const std::function<void(std::size_t first, std::size_t end)>& work,
                 const std::function<bool()>& stop = nullptr);

// How many threads are worth starting for `count` items taken in blocks of
// `block`: one more pays for itself past two blocks of its own; at most
// `most` (at least one).
inline unsigned UsefulThreadCount(std::size_t count, std::size_t block, unsigned most)
{
    const std::size_t useful = block > 0 ? count / (2 * block) : 1;
    return static_cast<unsigned>(std::min<std::size_t>(most > 0 ? most : 1, useful > 0 ? useful : 1));
}

// Sorts [begin, end) by `less` on up to `threads` threads, the calling
// thread among them: parts of at least `leastPart` items sorted side by
// side, then merged in pairs, the merges of one width side by side. With
// `stable`, items that compare equal keep their order (as std::stable_sort);
// else the parts are sorted as std::sort sorts.
template <class TIterator, class TLess>
void SortInParts(TIterator begin, TIterator end, unsigned threads, TLess less, std::size_t leastPart, bool stable)
{
    const std::size_t count = static_cast<std::size_t>(end - begin);
    const std::size_t parts =
        std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(count / std::max<std::size_t>(leastPart, 1), 1));
    auto sortPart = [&](TIterator first, TIterator last) {
        if (stable)
            std::stable_sort(first, last, less);
        else
            std::sort(first, last, less);
    };
    if (parts <= 1) {
        sortPart(begin, end);
        return;
    }
    const std::size_t part = (count + parts - 1) / parts;
    RunInBlocks(count, part, static_cast<unsigned>(parts), [&](std::size_t first, std::size_t last) {
        sortPart(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(last));
    });
    for (std::size_t width = part; width < count; width *= 2) {
        const std::size_t merges = (count + width - 1) / (2 * width);
        RunInBlocks(merges, 1, static_cast<unsigned>(std::min(merges, parts)), [&](std::size_t merge, std::size_t) {
            const std::size_t first = merge * 2 * width;
            if (first + width >= count)
                return;  // a last part alone: already in order
            const TIterator from = begin + static_cast<std::ptrdiff_t>(first);
            std::inplace_merge(from, from + static_cast<std::ptrdiff_t>(width),
                               begin + static_cast<std::ptrdiff_t>(std::min(count, first + 2 * width)), less);
        });
    }
}

// Where a job goes among those waiting for a worker: behind them (Queued),
// before them (Urgent), or behind every other job, those submitted after it
// too (WhenIdle): short work that fills the time the long jobs leave, so
// that a long job queued later does not wait behind it.
enum class TJobPlace { Queued, Urgent, WhenIdle };

class TWorkerPool {
public:
    // At most `threads` workers (at least one).
    explicit TWorkerPool(unsigned threads);
    // Waits for the jobs given to it and for its workers to end (the shared
    // pool never ends).
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The program's pool, sized by the processors it may use when first asked.
    static TWorkerPool& Shared();

    // Runs the job on a worker, in the place it is given among those
    // waiting. A job must not wait for a job submitted after it.
    void Submit(std::function<void()> job, TJobPlace place = TJobPlace::Queued);
    unsigned Size() const { return Limit; }
    // Workers started so far.
    std::size_t Started() const;
    // The jobs ended so far. WaitForJobEnd waits until more than `seen`
    // have ended, for at most `limit`, and answers whether they have; it
    // answers at once when no job is queued or running, so that nothing
    // could end. A thread that waits for work of its own given to the
    // workers (a read, a preparation) takes the count before it looks at
    // that work, and waits when it finds none done.
    std::uint64_t JobsEnded() const;
    bool WaitForJobEnd(std::uint64_t seen, std::chrono::microseconds limit);

private:
    void Serve();

    const unsigned Limit;
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Idle;
    std::deque<std::function<void()>> Jobs;
    // The WhenIdle jobs, taken once no other job waits.
    std::deque<std::function<void()>> IdleJobs;
    std::size_t Busy = 0;
    std::size_t Workers = 0;
    std::size_t Running = 0;  // workers not yet ended
    std::uint64_t Ended = 0;  // jobs ended
    std::size_t EndWaiters = 0;
    std::condition_variable JobEnded;
    bool Ending = false;
};
