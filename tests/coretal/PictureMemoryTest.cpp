// The allocator settings of the program: a thread's heap readied for a tree
// of small blocks takes them without fresh pages of their own.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "coretal/PictureMemory.h"
#include "support/Sanitizers.h"

namespace {

// Minor page faults of the calling thread so far.
long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Whether the system makes pages present on request.
bool CanPopulatePages()
{
#if defined(MADV_POPULATE_WRITE)
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        return false;
    }
    const bool ok = madvise(page, 4096, MADV_POPULATE_WRITE) == 0;
    munmap(page, 4096);
    return ok;
#else
    return false;
#endif
}

TEST(PictureMemory, ReadiedThreadHeapTakesSmallBlocksWithoutFreshPages)
{
    if (testsupport::kAllocatorReplaced) {
        GTEST_SKIP() << "the sanitizer's allocator takes the place of the heap that is readied";
    }
    if (!CanPopulatePages()) {
        GTEST_SKIP() << "pages cannot be made present on request here";
    }
    KeepFreedPictureMemory();
    constexpr std::size_t kBlocks = 60000;
    constexpr std::size_t kBlockSize = 100;  // about 7 MB with the heap's own words
    long readiedFaults = -1;
    long freshFaults = -1;
    bool filled = true;
    std::thread([&] {
        // Freed blocks that earlier work left present go back to the system
        // first (their room would fill without faults). A thread's first
        // blocks may come from a heap another thread left: use up what it
        // holds, so that what follows starts from fresh pages.
        ReleaseFreedHeapMemory();
        std::vector<void*> blocks;
        blocks.reserve(5 * kBlocks + 300000);
        for (int i = 0; i < 300000; ++i) {
            blocks.push_back(std::malloc(kBlockSize));
        }
        auto fill = [&] {
            const long start = ThreadPageFaults();
            for (std::size_t i = 0; i < kBlocks; ++i) {
                void* block = std::malloc(kBlockSize);
                std::memset(block, 0x5a, kBlockSize);
                blocks.push_back(block);
            }
            return ThreadPageFaults() - start;
        };
        std::thread pages = PrepareThreadHeap(8u << 20);
        ASSERT_TRUE(pages.joinable());
        pages.join();
        // The readied room takes the first seven megabytes; the next seven
        // lie mostly beyond it.
        readiedFaults = fill();
        freshFaults = fill();
        for (std::size_t i = 300000; i < blocks.size(); ++i) {
            filled = filled && static_cast<unsigned char*>(blocks[i])[kBlockSize - 1] == 0x5a;
        }
        for (void* block : blocks) {
            std::free(block);
        }
    }).join();
    EXPECT_TRUE(filled);
    // Six fresh megabytes are some 1,500 pages; the readied room leaves a
    // few pages at the ends of its blocks.
    EXPECT_GT(freshFaults, 1000);
    EXPECT_LT(readiedFaults * 8, freshFaults);
}

// The readied room's pages are made present while the thread already
// allocates from it and writes its blocks: what it wrote stays as written.
TEST(PictureMemory, ReadiedRoomInUseWhileItsPagesAreMadePresentKeepsWhatIsWritten)
{
    if (testsupport::kAllocatorReplaced) {
        GTEST_SKIP() << "the sanitizer's allocator takes the place of the heap that is readied";
    }
    if (!CanPopulatePages()) {
        GTEST_SKIP() << "pages cannot be made present on request here";
    }
    KeepFreedPictureMemory();
    constexpr std::size_t kBlocks = 200000;
    constexpr std::size_t kBlockSize = 150;
    std::size_t wrong = 0;
    std::thread([&] {
        ReleaseFreedHeapMemory();
        std::vector<unsigned char*> blocks;
        blocks.reserve(kBlocks);
        std::thread pages = PrepareThreadHeap(64u << 20);
        // Written at once, as the tree's records are, each block with a
        // pattern of its own.
        for (std::size_t i = 0; i < kBlocks; ++i) {
            auto* block = static_cast<unsigned char*>(std::malloc(kBlockSize));
            for (std::size_t b = 0; b < kBlockSize; ++b)
                block[b] = static_cast<unsigned char>(i * 31 + b);
            blocks.push_back(block);
        }
        if (pages.joinable())
            pages.join();
        for (std::size_t i = 0; i < kBlocks; ++i) {
            for (std::size_t b = 0; b < kBlockSize; ++b)
                wrong += blocks[i][b] != static_cast<unsigned char>(i * 31 + b) ? 1 : 0;
            std::free(blocks[i]);
        }
    }).join();
    EXPECT_EQ(wrong, 0u);
}

// A block made present on one or several threads is written afterwards
// without faults and keeps what it held; every page of it counts as
// resident, the first and last ones of an unaligned block aside.
TEST(PictureMemory, BlockMadePresentTakesItsPagesAtOnce)
{
    if (!CanPopulatePages()) {
        GTEST_SKIP() << "pages cannot be made present on request here";
    }
    constexpr std::size_t kPage = 4096;
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        constexpr std::size_t kBytes = 24u << 20;
        void* mapping = mmap(nullptr, kBytes + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapping, MAP_FAILED);
        // Not page aligned, as a heap block: it starts in its first page
        // and its first byte holds a value already.
        unsigned char* block = static_cast<unsigned char*>(mapping) + 100;
        block[0] = 0x77;
        MakePagesPresent(block, kBytes, threads);
        std::vector<unsigned char> resident((kBytes + kPage) / kPage + 1);
        ASSERT_EQ(mincore(mapping, kBytes + kPage, resident.data()), 0);
        std::size_t present = 0;
        for (std::size_t i = 1; i + 1 < kBytes / kPage; ++i) {
            present += resident[i] & 1;
        }
        EXPECT_EQ(present, kBytes / kPage - 2);
        const long start = ThreadPageFaults();
        for (std::size_t i = kPage; i + kPage < kBytes; i += kPage) {
            block[i] = 1;
        }
        // (A sanitizer's shadow memory takes faults of its own on these writes.)
        if (!testsupport::kUnderAddressSanitizer && !testsupport::kUnderThreadSanitizer) {
            EXPECT_LT(ThreadPageFaults() - start, 16);
        }
        EXPECT_EQ(block[0], 0x77);
        munmap(mapping, kBytes + kPage);
    }
}

}  // namespace
