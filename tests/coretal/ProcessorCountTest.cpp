// The processors a CPU quota allows, read from a control-group tree laid out
// as the kernel shows it (cgroup v2's cpu.max, cgroup v1's cfs files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "coretal/ProcessorCount.h"
#include "TempFolder.h"

namespace {

// One control-group layout and the count it must give. A null groups means that no list file is
// written, and an expected count of 0 means that no quota applies.
struct QuotaCase {
    const char* name;
    const char* groups;                                    // /proc/self/cgroup
    std::vector<std::pair<const char*, const char*>> files;  // below /sys/fs/cgroup
    unsigned expected;
};

// Creates the missing folders on the way to the file. The stream is a temporary, so the text is
// flushed and the file closed when the statement ends, before the code under test reads it.
void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(ProcessorCountTest, TheQuotaOfTheProcessGroupAndTheGroupsAboveIt)
{
    // The count is quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2, 20000
    // / 100000 is 0.2 and gives 1. Where several quotas apply the smallest wins, so a parent with
    // 3 processors limits a child with 8.
    const std::vector<QuotaCase> cases = {
        {"v2 without quota", "0::/app\n", {{"app/cpu.max", "max 100000\n"}}, 0},
        {"v2 two processors", "0::/app\n", {{"app/cpu.max", "200000 100000\n"}}, 2},
        {"v2 a part of a processor rounds up", "0::/app\n", {{"app/cpu.max", "150000 100000\n"}}, 2},
        {"v2 below one processor is one", "0::/app\n", {{"app/cpu.max", "20000 100000\n"}}, 1},
        {"v2 the parent's smaller quota holds", "0::/a/b\n",
         {{"a/cpu.max", "300000 100000\n"}, {"a/b/cpu.max", "800000 100000\n"}}, 3},
        {"v2 a container sees its group as the root", "0::/\n", {{"cpu.max", "400000 100000\n"}}, 4},
        {"v1 no quota", "3:cpu,cpuacct:/job\n2:memory:/job\n",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}}, 0},
        {"v1 joint mount", "3:cpu,cpuacct:/job\n",
         {{"cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"}, {"cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}}, 3},
        {"v1 mounted as cpu alone", "4:cpuacct,cpu:/job\n",
         {{"cpu/job/cpu.cfs_quota_us", "50000\n"}, {"cpu/job/cpu.cfs_period_us", "50000\n"}}, 1},
        {"v1 a controller that is not cpu is not read", "4:cpuset:/job\n",
         {{"cpuset/job/cpu.cfs_quota_us", "100000\n"}, {"cpuset/job/cpu.cfs_period_us", "100000\n"}}, 0},
        {"hybrid: the smaller of v1 and v2", "0::/u\n1:cpu:/j\n",
         {{"u/cpu.max", "600000 100000\n"}, {"cpu/j/cpu.cfs_quota_us", "200000\n"}, {"cpu/j/cpu.cfs_period_us", "100000\n"}},
         2},
        {"damaged files set no quota", "0::/app\nnonsense\n", {{"app/cpu.max", "lots\n"}}, 0},
        {"no control-group list at all", nullptr, {}, 0},
    };
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case keeps the files of one layout from being read in the next.
        CTempFolder root;
        if (c.groups)
            Write(root / "proc/self/cgroup", c.groups);
        for (const auto& [file, text] : c.files)
            Write(root / (std::string("sys/fs/cgroup/") + file), text);
        EXPECT_EQ(CpuQuotaProcessors(root.Path()), c.expected);
        // A root that ends in a slash must lead to the same files.
        EXPECT_EQ(CpuQuotaProcessors(root.Path() + "/"), c.expected);
    }
}

// Reads the real system, so no exact number can be expected. The usable count may be below the
// quota, for example on a machine with fewer processors, but it is at least 1; a quota of 0 sets
// no upper limit.
TEST(ProcessorCountTest, TheCountNeverExceedsTheQuotaOfThisMachine)
{
    const unsigned quota = CpuQuotaProcessors();
    const unsigned usable = UsableProcessorCount();
    EXPECT_GE(usable, 1u);
    if (quota > 0) {
        EXPECT_LE(usable, quota);
    }
}

}  // namespace
