#pragma once
// Reads image files of the folder database on worker threads ahead of their
// use: each image node gets the pending read, which its LoadImage takes.

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Image.h"

class TRQLiteDBImage;

class TRQLiteReadAhead {
public:
    // Starts reading the files of the images, in list order, on at most
    // `threads` workers (at least one).
    TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads);
    // Stops the workers after the files they are reading and waits for them;
    // reads not taken are dropped from their nodes (call on the thread that
    // loads the images).
    ~TRQLiteReadAhead();
    TRQLiteReadAhead(const TRQLiteReadAhead&) = delete;
    TRQLiteReadAhead& operator=(const TRQLiteReadAhead&) = delete;

private:
    void Work();

    std::vector<TRQLiteDBImage*> Images;
    std::vector<std::promise<CSafePtr<CImage>>> Results;
    std::atomic<std::size_t> Next{0};
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Workers;
};
