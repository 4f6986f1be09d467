#include "settings/SizeInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SizeInfoFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two monitors side by side; the primary has a task bar at the bottom.
        IRQScreenInfo::Monitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
        IRQScreenInfo::Monitor second{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}};
        SetRQScreenInfo(std::make_shared<CFixedScreenInfo>(std::vector<IRQScreenInfo::Monitor>{primary, second}));
    }
    void TearDown() override { SetRQScreenInfo(nullptr); }
};

TEST_F(SizeInfoFit, MonitorOfPlacement)
{
    EXPECT_EQ(MonitorOfSizeInfo({100, 100, 400, 300, false}), 0);
    EXPECT_EQ(MonitorOfSizeInfo({1800, 100, 400, 300, false}), 1);  // more on the second
    EXPECT_EQ(MonitorOfSizeInfo({-5000, 100, 400, 300, false}), -1);
}

// Values near the ends of int (a crafted settings file) neither overflow
// (UBSan) nor land off screen.
TEST_F(SizeInfoFit, ExtremePlacementsAreClampedAndFitted)
{
    const int big = 2147483600;
    EXPECT_EQ(MonitorOfSizeInfo({big, big, big, big, false}), -1);
    EXPECT_EQ(MonitorOfSizeInfo({-big, -big, 2147483647, 2147483647, false}), 0);  // ends just inside the first
    const TRQSizeInfo extremes[] = {{big, big, big, big, false}, {-big - 40, -big - 40, big, big, false},
                                    {big, 0, -big, 300, false},  {100, 100, 2147483647, 2147483647, true}};
    for (TRQSizeInfo info : extremes) {
        ClampSizeInfo(info);
        EXPECT_LE(std::abs(info.Left), kMaxPlacement);
        EXPECT_LE(std::abs(info.Width), kMaxPlacement);
        FitSizeInfoToScreen(info);
        const int monitor = MonitorOfSizeInfo(info);
        ASSERT_GE(monitor, 0) << info.Left << "," << info.Top;
        EXPECT_GT(info.Width, 0);
        EXPECT_LE(info.Left + info.Width, 3200);
    }
    TRQToolbarSizeInfo bar;
    bar.FloatLeft = big;
    bar.FloatTop = -big - 47;
    bar.FloatWidth = big;
    bar.FloatHeight = -big;
    ClampToolbarSizeInfo(bar);
    EXPECT_EQ(bar.FloatLeft, kMaxPlacement);
    EXPECT_EQ(bar.FloatTop, -kMaxPlacement);
    EXPECT_EQ(bar.FloatWidth, kMaxPlacement);
    EXPECT_EQ(bar.FloatHeight, -kMaxPlacement);
}

TEST_F(SizeInfoFit, FitTable)
{
    struct Case {
        TRQSizeInfo in;
        TRQSizeInfo out;
    };
    const Case cases[] = {
        {{100, 100, 400, 300, true}, {100, 100, 400, 300, true}},       // fits, Maximized kept
        {{100, 900, 400, 300, false}, {100, 740, 400, 300, false}},     // bottom inside the work area
        {{100, 100, 5, 3, false}, {100, 100, 136, 39, false}},          // below the minimum
        {{10, 10, 3000, 3000, false}, {0, 0, 1920, 1040, false}},       // larger than the work area
        {{3000, 10, 400, 300, false}, {2800, 10, 400, 300, false}},     // second monitor's right edge
        {{-5000, -20, 400, 300, false}, {0, 0, 400, 300, false}},       // on no monitor: onto the primary
        {{-5000, 5000, 9000, 9000, false}, {0, 0, 1932, 1092, false}},  // clamped to the tracking size
    };
    for (const Case& c : cases) {
        TRQSizeInfo info = c.in;
        FitSizeInfoToScreen(info);
        EXPECT_EQ(info, c.out) << c.in.Left << "," << c.in.Top << " " << c.in.Width << "x" << c.in.Height;
    }
}

TEST_F(SizeInfoFit, ResizeRecordsPlacementBelowMaximized)
{
    TRQSizeInfo info{1, 2, 3, 4, true};
    UpdateSizeInfoOnResize(info, {10, 20, 800, 600, false}, 800, 600);
    EXPECT_EQ(info, (TRQSizeInfo{10, 20, 800, 600, false}));
    UpdateSizeInfoOnResize(info, {0, 0, 1920, 1080, false}, 1920, 1080);
    EXPECT_EQ(info, (TRQSizeInfo{10, 20, 800, 600, true}));
}

TEST(SizeInfo, ToolbarConstructorTakesLeftFirst)
{
    TRQToolbarSizeInfo info(11, 22, 300, 40, 2, 5, 1, true);
    EXPECT_EQ(info.FloatLeft, 11);
    EXPECT_EQ(info.FloatTop, 22);
    EXPECT_EQ(info.FloatWidth, 300);
    EXPECT_EQ(info.FloatHeight, 40);
    EXPECT_EQ(info.Docking, 2);
    EXPECT_EQ(info.DockPos, 5);
    EXPECT_EQ(info.DockRow, 1);
    EXPECT_TRUE(info.Visible);
}

}  // namespace
