// The shared processing runtime: counted users, termination, array calls.

#include "volume/MatlabManager.h"

#include <gtest/gtest.h>

namespace {

// Counts starts and ends through pointers into the test's own variables, because the manager gets
// the runtime as a unique_ptr and the test keeps no handle to it. The counters must outlive the
// manager, so the tests declare them before it.
class CountingRuntime : public TZQMInProcessRuntime
{
public:
    CountingRuntime(int* starts, int* ends, bool endResult) : starts(starts), ends(ends), endResult(endResult) {}
    bool InitializeApplication(const std::vector<std::string>& options) override
    {
        ++*starts;
        // Checked on each start: anything but the single option "-nojvm" fails the test, though
        // the start still reports success.
        EXPECT_EQ(options, std::vector<std::string>{"-nojvm"});
        return true;
    }
    bool TerminateApplication() override
    {
        ++*ends;
        return endResult;
    }

private:
    int* starts;
    int* ends;
    bool endResult;
};

}  // namespace

TEST(MatlabManager, TwoUsersShareOneRuntime)
{
    int starts = 0, ends = 0;
    TZQMMatlabManager manager([&] { return std::make_unique<CountingRuntime>(&starts, &ends, true); });
    EXPECT_EQ(manager.CreateString("x"), nullptr);  // not loaded
    ASSERT_TRUE(manager.Acquire());
    ASSERT_TRUE(manager.Acquire());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(manager.GetUserCount(), 2);
    // With two users the first release only lowers the count from 2 to 1, so ends stays 0; the
    // second takes it to 0 and terminates the runtime.
    EXPECT_TRUE(manager.Release());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_TRUE(manager.Release());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_TRUE(manager.Release());  // no user: nothing changes
    EXPECT_EQ(manager.GetUserCount(), 0);
}

TEST(MatlabManager, FailedTerminationKeepsTheUse)
{
    int starts = 0, ends = 0;
    TZQMMatlabManager manager([&] { return std::make_unique<CountingRuntime>(&starts, &ends, false); });
    ASSERT_TRUE(manager.Acquire());
    // The runtime refuses to end, so the count must stay 1 rather than drop to 0 with the runtime
    // still loaded.
    EXPECT_FALSE(manager.Release());
    EXPECT_EQ(manager.GetUserCount(), 1);
    EXPECT_TRUE(manager.IsLoaded());
}

TEST(MatlabManager, ArraysOfTheInProcessRuntime)
{
    TZQMMatlabManager manager;
    ASSERT_TRUE(manager.Acquire());
    mxArray* empty = manager.CreateString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(manager.GetLogicals(empty), nullptr);  // a text has no logicals
    // Only the array made by CreateString is given back here; answer below lives on the stack and
    // must not be passed to DestroyArray.
    manager.DestroyArray(empty);
    mxArray answer;
    answer.logicals = {1};
    ASSERT_NE(manager.GetLogicals(&answer), nullptr);
    EXPECT_EQ(manager.GetLogicals(&answer)[0], 1);
    EXPECT_EQ(manager.GetLogicals(nullptr), nullptr);
    EXPECT_TRUE(manager.Release());
}
