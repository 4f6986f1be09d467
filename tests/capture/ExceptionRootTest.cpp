// What the exception roots carry when they are made and copied: the copy
// keeps the source's time, thread, clock ticks and reported state, and the
// description stack in order.

#include <gtest/gtest.h>

#include <thread>

#include "coretal/Exceptions.h"
#include "coretal/TraceSink.h"

namespace {

// The stamps are taken when the exception is made. A copy that took its own would carry this
// thread's id and a later time.
TEST(ExceptionRoot, CopyOfAnExceptionMadeOnAnotherThreadKeepsItsStamps)
{
    std::unique_ptr<eTwainControl> made;
    std::thread worker([&] {
        made = std::make_unique<eTwainControl>(0x200007, kTwainControlModuleDesc.Id, kTwainControlModuleDesc,
                                               "Xfer failure", "");
    });
    // The join must come before made is read: it guarantees that the worker has finished writing
    // the pointer.
    worker.join();
    // Later, on this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    eExcptAnyWithDescStack copy(*made);
    EXPECT_EQ(copy.ThreadId, made->ThreadId);
    EXPECT_EQ(copy.Time, made->Time);
    EXPECT_EQ(copy.ExceptionId, made->ExceptionId);  // the clock ticks at creation
    EXPECT_EQ(copy.ErrorNumber, 0x200007u);
    EXPECT_EQ(copy.ModuleId, kTwainControlModuleDesc.Id);
    EXPECT_EQ(copy.GetMessage(), "Xfer failure");
}

TEST(ExceptionRoot, CopyOfAReportedExceptionDoesNotReportAgain)
{
    int reports = 0;
    // Counts the reports that reach the trace sink. The observer refers to a local variable, so it
    // must be removed before the test returns.
    SetTraceSinkOpenObserver([&](std::int32_t, const std::string&) { ++reports; });
    eExcptAnyWithDescStack original(0x1, 0x2, kTwainControlModuleDesc, "Text %1%", "one");
    original.Log();
    EXPECT_EQ(reports, 1);
    // The copy takes over the Logged flag, so its Log call is as silent as a second one on the
    // original.
    eExcptAnyWithDescStack copy(original);
    copy.Log();
    original.Log();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(copy.Logged);
    SetTraceSinkOpenObserver(nullptr);
}

TEST(ExceptionRoot, CopyKeepsTheDescriptionsInOrderAndTheSourceItsOwn)
{
    eExcptAnyWithDescStack original(0x10, 0x20, kTwainControlModuleDesc, "first", "");
    original.AddDescription(0x11, 0x20, kTwainControlModuleDesc, "second", "");
    original.AddDescription(0x12, 0x20, kTwainControlModuleDesc, "third", "");
    // The constructor already puts "first" on the stack, so two added descriptions make three.
    eExcptAnyWithDescStack copy(original);
    ASSERT_EQ(copy.Descriptions.size(), 3u);
    auto it = copy.Descriptions.begin();
    EXPECT_EQ((it++)->ErrorNumber, 0x10u);
    EXPECT_EQ((it++)->ErrorNumber, 0x11u);
    EXPECT_EQ(it->ErrorNumber, 0x12u);
    // The stacks are separate: a fourth entry on the copy leaves the original at three.
    copy.AddDescription(0x13, 0x20, kTwainControlModuleDesc, "fourth", "");
    EXPECT_EQ(original.Descriptions.size(), 3u);
    EXPECT_EQ(copy.Descriptions.size(), 4u);
}

// The same rule for eExcptAnyWithMDesc, copied at once and on the same thread.
TEST(ExceptionRoot, MadeAndCopiedInOneTickHaveEqualTicks)
{
    eExcptAnyWithMDesc original(1, 2, kTwainControlModuleDesc, "m");
    eExcptAnyWithMDesc copy(original);
    EXPECT_EQ(copy.ExceptionId, original.ExceptionId);
}

}  // namespace
