#pragma once
// Reads image files of the folder database on the program's workers
// (TWorkerPool::Shared) ahead of their use: each image node gets the pending
// read, which its LoadImage takes.

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Image.h"

class TRQLiteDBImage;
class TWorkerPool;

class TRQLiteReadAhead {
public:
    // Starts reading the files of the images, in list order, at most
    // `threads` at a time (at least one) on the shared workers.
    TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads);
    // The same on the given workers.
    TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads, TWorkerPool& pool);
    // Stops the reads after the files being read and waits for those; reads
    // not taken are dropped from their nodes (call on the thread that loads
    // the images).
    ~TRQLiteReadAhead();
    TRQLiteReadAhead(const TRQLiteReadAhead&) = delete;
    // Whether it reads these images, in this order, and no load has taken
    // or dropped the read of any of them yet.
    bool IsUntakenFor(const std::vector<TRQLiteDBImage*>& images) const;
    TRQLiteReadAhead& operator=(const TRQLiteReadAhead&) = delete;

private:
    // What the reads share with the jobs on the workers, which may outlive
    // this object in the pool's queue (they then do nothing).
    struct TState {
        std::vector<TRQLiteDBImage*> Images;
        std::vector<std::promise<CSafePtr<CImage>>> Results;
        std::atomic<std::size_t> Next{0};
        std::mutex Lock;
        std::condition_variable Done;
        bool Stop = false;
        std::size_t Reading = 0;  // jobs reading a file now
    };
    // Reads the next file, then hands the rest of the work on to a job queued
    // behind the others, so that urgent work of the pool comes in between.
    static void ReadNext(const std::shared_ptr<TState>& state, TWorkerPool& pool);

    std::shared_ptr<TState> State;
};
