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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

// Readies the calling thread's heap for about `bytes` of small blocks that
// the thread is about to allocate (a large tree of records), under the
// settings above; does nothing without them. A worker thread's heap is
// otherwise widened a page at a time (one system call per page) and every
// page faulted in on its first use; here the room is taken from the system
// in a few large blocks, their pages made present at once, and the blocks
// handed back to the heap, where they stay for the small blocks to come. A
// heap that already has the room (one used before) only keeps it.
inline void PrepareThreadHeap(std::size_t bytes)
{
#if defined(__GLIBC__)
    if (!picturememory::gKept.load(std::memory_order_relaxed) || bytes == 0) {
        return;
    }
    // Blocks well below the threshold above, so that they come from the
    // heap, and small enough to be found in the room that blocks freed
    // before left.
    constexpr std::size_t kBlock = 256u << 10;
    constexpr std::size_t kMaxBlocks = 256;
    void* blocks[kMaxBlocks];
    std::size_t count = 0;
    for (std::size_t total = 0; total < bytes && count < kMaxBlocks; total += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block) {
            break;
        }
        blocks[count++] = block;
#if defined(MADV_POPULATE_WRITE)
        const std::uintptr_t page = 4096;
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + kBlock) & ~(page - 1);
        // Fails harmlessly on systems without it: the pages then come on
        // first use.
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    }
    while (count > 0) {
        std::free(blocks[--count]);
    }
#else
    (void)bytes;
#endif
}
