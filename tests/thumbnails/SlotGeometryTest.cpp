// The arithmetic of the thumbnail controls: slot layout, text size bounds,
// slot groups, strip placement and the list view's row heights.

#include <gtest/gtest.h>

#include "thumbnails/SlotGeometry.h"

struct LayoutCase {
    const char* Name;
    int Height, Border, ImageWidth, ImageHeight;
    double Ratio;
    TRQInfoLocation Location;
    int InfoWidth;
    int Left, Top, Width, ImageH, SlotWidth;
};

class SlotLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SlotLayoutTest, PlacesTheImageAndSizesTheSlot)
{
    const LayoutCase& c = GetParam();
    const TRQSlotLayout l =
        ComputeSlotLayout(c.Height, c.Border, c.ImageWidth, c.ImageHeight, c.Ratio, c.Location, c.InfoWidth);
    EXPECT_EQ(l.ImageLeft, c.Left) << c.Name;
    EXPECT_EQ(l.ImageTop, c.Top) << c.Name;
    EXPECT_EQ(l.ImageWidth, c.Width) << c.Name;
    EXPECT_EQ(l.ImageHeight, c.ImageH) << c.Name;
    EXPECT_EQ(l.SlotWidth, c.SlotWidth) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlotLayoutTest,
    ::testing::Values(LayoutCase{"square", 54, 2, 100, 100, 1.33, rqilOnTop, 0, 2, 2, 50, 50, 54},
                      LayoutCase{"wide capped", 54, 2, 200, 50, 1.33, rqilOnTop, 0, 2, 19, 66, 16, 70},
                      LayoutCase{"tiny ratio", 54, 2, 100, 100, 0.1, rqilOnTop, 0, 2, 24, 5, 5, 9},
                      LayoutCase{"no border", 54, 0, 100, 100, 1.33, rqilOnTop, 0, 0, 0, 54, 54, 54},
                      LayoutCase{"text right", 54, 2, 100, 100, 1.33, rqilRight, 30, 2, 2, 50, 50, 86},
                      // Zero or negative image sizes count as 1 instead of dividing by zero.
                      LayoutCase{"zero sizes", 54, 2, 0, 0, 1.33, rqilOnTop, 0, 2, 2, 50, 50, 54},
                      LayoutCase{"negative width", 54, 2, -5, 10, 1.33, rqilOnTop, 0, 2, 2, 5, 50, 9}));

TEST(SlotTextSizes, ClampAndKeepOrder)
{
    int minSize = 3, maxSize = 14;
    SetTextMinSizeBounded(minSize, maxSize, 0);
    EXPECT_EQ(minSize, 1);
    SetTextMaxSizeBounded(minSize, maxSize, 80);
    EXPECT_EQ(maxSize, 50);
    SetTextMinSizeBounded(minSize, maxSize, 8);
    SetTextMaxSizeBounded(minSize, maxSize, 5);
    EXPECT_EQ(minSize, 5);
    EXPECT_EQ(maxSize, 5);
    SetTextMinSizeBounded(minSize, maxSize, 20);
    EXPECT_EQ(maxSize, 20);
    EXPECT_EQ(ClampMaxWHRatio(0.01), 0.1);
}

TEST(SlotGroups, BeginEndAndDeleteAdjustment)
{
    TRQSlotGroups groups;
    EXPECT_EQ(groups.Begin(0), 0);
    EXPECT_EQ(groups.Begin(0), -1);  // one is open
    EXPECT_EQ(groups.End(3), 2);
    EXPECT_EQ(groups.End(3), -1);
    EXPECT_EQ(groups.Begin(3), 3);
    EXPECT_EQ(groups.End(6), 5);
    groups.AdjustForDelete(1);  // inside (0, 2)
    EXPECT_EQ(groups.Items(), (std::vector<std::pair<int, int>>{{0, 1}, {2, 4}}));
    TRQSlotGroups single;
    single.Begin(2);
    single.End(3);
    single.AdjustForDelete(2);
    EXPECT_TRUE(single.Items().empty());
    TRQSlotGroups later;
    later.Begin(3);
    later.End(6);
    later.AdjustForDelete(0);
    EXPECT_EQ(later.Items(), (std::vector<std::pair<int, int>>{{2, 4}}));
    TRQSlotGroups empty;
    empty.Begin(0);
    EXPECT_EQ(empty.End(0), -1);  // no slot: stays open
    empty.Clear();
    EXPECT_EQ(empty.Begin(0), 0);
}

TEST(SlotStrip, GroupMarginsAndContentWidth)
{
    TRQSlotGroups groups;
    groups.Begin(1);
    groups.End(4);
    std::vector<TRQSlotPlace> places;
    const int width = LayoutSlotStrip(
        4, groups, true, true, 13, 100, 2, true, 5, 0, [](int, int h) { return h; }, nullptr, places);
    // Ungrouped slot: below the title line; grouped ones 8 pixels shorter.
    EXPECT_EQ(places[0].Top, 15);
    EXPECT_EQ(places[0].Height, 85);
    EXPECT_EQ(places[1].Top, 19);
    EXPECT_EQ(places[1].Height, 77);
    EXPECT_EQ(places[1].Left, 85 + 2 + 4);  // first of a group moves 4 right
    EXPECT_EQ(places[2].Left, 85 + 2 + 77 + 2);
    EXPECT_EQ(width, 85 + 2 + 3 * (77 + 2) + 4);
    EXPECT_EQ(
        LayoutSlotStrip(
            0, TRQSlotGroups(), true, false, 13, 100, 2, true, 0, 0, [](int, int h) { return h; }, nullptr, places),
        10);
}

TEST(RowHeights, FractionsMinimumAndExcess)
{
    EXPECT_EQ(RowHeightsFromFractions(300, {1.0 / 3, 2.0 / 3}, 3), (std::vector<int>{100, 97, 97}));
    // Rows above 50 give pixels first, one per pass.
    EXPECT_EQ(RowHeightsFromFractions(200, {0.1, 0.5}, 3), (std::vector<int>{50, 62, 82}));
    // Below three rows of 50 (the view never lets its panel get there) every
    // row gives one pixel per pass.
    EXPECT_EQ(RowHeightsFromFractions(100, {1.0 / 3, 2.0 / 3}, 3), (std::vector<int>{31, 31, 32}));
    EXPECT_EQ(RowHeightsFromFractions(120, {}, 1), (std::vector<int>{120}));
    EXPECT_EQ(EqualRowHeight(400, 5), 77);
    EXPECT_EQ(ListViewMinimumHeight(2, 3), 4 * 2 + 150);  // edge x (2 x 3 - 2) + 50 x 3
}
