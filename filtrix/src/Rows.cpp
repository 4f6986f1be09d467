// Spreading of image rows over threads.
#include <cstdlib>
#include <memory>
#include <thread>

#include "PixelKinds.h"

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
        const unsigned hardware = std::thread::hardware_concurrency();
        return static_cast<int>(std::clamp(hardware, 1u, 8u));
    }();
    return count;
}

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

    const int band = std::max(1, rows / (threads * 8));
    const int bands = (rows + band - 1) / band;
    std::atomic<int> next{0};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[bands]);
    for (int b = 0; b < bands; ++b)
        done[b].store(false, std::memory_order_relaxed);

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
    // Takes bands until none is left; the calling thread reports after each.
    auto work_loop = [&](bool reporting) {
        for (;;)
        {
            const int b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= bands)
                return;
            body(b * band, std::min(rows, (b + 1) * band));
            done[b].store(true, std::memory_order_release);
            if (reporting)
                report_done();
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work_loop, false);
    work_loop(true);
    for (auto& worker : workers)
        worker.join();
    report_done();
}

}  // namespace filtrix
