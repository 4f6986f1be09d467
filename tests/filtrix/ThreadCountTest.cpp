// The library's row workers follow the processors the process may run on
// (its affinity mask), not the number the machine has.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "filtrix/Filtrix.h"

namespace {

std::size_t ThreadsNow()
{
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// Keeps this process to two processors, filters an image large enough for
// the row workers and prints how many threads the filter added to the
// process (its own threads before it, a sanitizer's among them, left out):
// the calling thread and one worker serve two processors.
[[noreturn]] void FilterOnTwoProcessors(int first, int second)
{
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(first, &two);
    CPU_SET(second, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0)
        std::exit(2);
    // A thread made and joined first, so that a sanitizer runtime that
    // starts a thread of its own with the first one has done so.
    std::thread([] {}).join();
    const std::size_t before = ThreadsNow();
    const int w = 2048, h = 1024;
    std::vector<uint16_t> image(static_cast<std::size_t>(w) * h, 1000), out(image.size());
    const std::vector<double> kernel{0, 0, 0, 0, 1, 0, 0, 0, 0};
    ApplyFilter16Bit(image.data(), out.data(), w, h, kernel.data(), 3, 3, 0, 65535, nullptr);
    std::fprintf(stderr, "threads added %zu value %u\n", ThreadsNow() - before,
                 static_cast<unsigned>(out[w * 10 + 10]));
    std::exit(0);
}

TEST(ThreadCount, RowWorkersFollowTheAffinityMask)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    if (processors.size() < 3)
        GTEST_SKIP() << "needs three processors to keep the process to two of them";

    // A fresh process (the library's pool is made once) kept to two processors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("FILTRIX_THREADS");
    EXPECT_EXIT(FilterOnTwoProcessors(processors[0], processors[1]), testing::ExitedWithCode(0),
                "threads added 1 value 1000");
}

}  // namespace
