// How the process's allocator treats the large blocks pictures live in.
//
// The viewer allocates and frees pictures of several megabytes all the time
// (every opened image, thumbnail, view and slot). By default the C library
// moves its thresholds with whatever size was freed last: one opening then
// takes its pictures fresh from the system, page by page, and hands them
// back at the end, while the next reuses the heap, and a worker thread's
// heap is shrunk and grown again around every picture. Fresh pages cost a
// fault each, which on a virtual machine can make the same work several
// times slower. With fixed thresholds, blocks up to 32 MB come from the heap
// and freed memory stays there for the next picture, up to 1 GB at the top
// of a heap; larger blocks (volumes) still come from and go back to the
// system directly.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "coretal/WorkerPool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace picturememory {
// Set once the settings below are in force.
inline std::atomic<bool> gKept{false};
}  // namespace picturememory

inline void KeepFreedPictureMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // A worker thread's heap is made usable whole (64 MB of address room,
    // its pages still taken on first use) instead of a page at a time, one
    // system call per page, and a heap whose blocks are all freed stays for
    // the next ones instead of going back to the system.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    picturememory::gKept = true;
#endif
}

// Gives the pages of freed small blocks back to the system (every heap),
// keeping the heaps themselves: a large tree's build leaves the room of its
// passing blocks (read texts, parsed descriptions) free behind it, which the
// settings above would otherwise keep resident for good. Takes milliseconds
// for a tree of hundreds of megabytes.
inline void ReleaseFreedHeapMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Makes the pages of a block just allocated present at once, with one system
// call per thread, instead of one fault per page on first use (a list of
// hundreds of thousands of entries spans thousands of pages); up to
// `threads` threads (the calling one among them) take a part each, as the
// system clears the pages one by one. Does nothing for a block of less than
// a few pages or where the system cannot do it; a part that no helper
// takes (RunInBlocks) is made present by the calling thread.
inline void MakePagesPresent(void* block, std::size_t bytes, unsigned threads = 1)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    if (!block || bytes < 16 * kPage) {
        return;
    }
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end <= begin) {
        return;
    }
    auto populate = [](std::uintptr_t from, std::uintptr_t to) {
        if (to > from) {
            madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        }
    };
    // Parts of at least 1 MB, in whole pages.
    const std::uintptr_t pages = (end - begin) / kPage;
    const std::uintptr_t parts = std::max<std::uintptr_t>(
        1, std::min<std::uintptr_t>(threads, pages / (std::uintptr_t(1 << 20) / kPage)));
    const std::uintptr_t part = (pages + parts - 1) / parts * kPage;
    RunInBlocks(static_cast<std::size_t>(parts), 1, static_cast<unsigned>(parts), [&](std::size_t first, std::size_t) {
        const std::uintptr_t from = begin + first * part;
        populate(from, std::min(end, from + part));
    });
#else
    (void)block;
    (void)bytes;
    (void)threads;
#endif
}

// Readies the calling thread's heap for about `bytes` of small blocks that
// the thread is about to allocate (a large tree of records), under the
// settings above; does nothing without them. A worker thread's heap is
// otherwise widened a page at a time (one system call per page) and every
// page faulted in on its first use; here the room is taken from the system
// in a few large blocks and handed back to the heap at once, where it stays
// for the small blocks to come, and the pages of that room are made present
// by the thread returned (not joinable when there is nothing to do), in the
// order the heap hands the room out, while the calling thread goes on
// allocating from it: making hundreds of megabytes present takes a tenth of
// a second, which the caller would otherwise wait for. Making a page present
// leaves what the page holds as it is, so the heap's blocks can be in use
// meanwhile. The caller joins the thread before the heap's room could go
// (at the latest before the thread's end). A heap that already has the room
// (one used before) only keeps it.
inline std::thread PrepareThreadHeap(std::size_t bytes)
{
#if defined(__GLIBC__)
    if (!picturememory::gKept.load(std::memory_order_relaxed) || bytes == 0) {
        return std::thread();
    }
    // Blocks well below the threshold above, so that they come from the
    // heap, and small enough to be found in the room that blocks freed
    // before left.
    // A worker thread's heap holds 64 MB at most, and the allocator adds
    // heaps as they fill; with the settings above it keeps them all, so a
    // tree larger than one heap is readied across several. At most 1 GB.
    constexpr std::size_t kBlock = 256u << 10;
    constexpr std::size_t kMaxBlocks = 4096;
    const std::size_t wanted = std::min(kMaxBlocks, (bytes + kBlock - 1) / kBlock);
    std::vector<void*> blocks;
    try {
        blocks.reserve(wanted);
    } catch (...) {
        return std::thread();
    }
    while (blocks.size() < wanted) {
        void* block = std::malloc(kBlock);
        if (!block) {
            break;
        }
        blocks.push_back(block);
    }
    // The whole pages of each block, lowest first (the heap hands its free
    // room out from there).
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pages;
    try {
        pages.reserve(blocks.size());
    } catch (...) {
    }
    constexpr std::uintptr_t kPage = 4096;
    for (void* block : blocks) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + kBlock) & ~(kPage - 1);
        if (pages.size() < pages.capacity()) {
            pages.emplace_back(begin, end);
        }
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        std::free(*block);
    }
#if defined(MADV_POPULATE_WRITE)
    std::sort(pages.begin(), pages.end());
    auto populate = [pages = std::move(pages)] {
        // Fails harmlessly on systems without it: the pages then come on
        // first use.
        for (const auto& [begin, end] : pages) {
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        }
    };
    try {
        return std::thread(std::move(populate));
    } catch (...) {
        // No thread to spare: the pages come on first use.
    }
#endif
    return std::thread();
#else
    (void)bytes;
    return std::thread();
#endif
}
