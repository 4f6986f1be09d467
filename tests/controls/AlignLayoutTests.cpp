#include "controls/AlignLayout.h"

#include <gtest/gtest.h>

TEST(AlignLayout, ControlsTakeTheirStripsInOrder)
{
    std::vector<TRQAlignItem> items = {
        {alClient, {0, 0, 1, 1}},     {alTop, {5, 5, 50, 25}},   {alLeft, {0, 0, 30, 10}},
        {alBottom, {0, 0, 10, 15}},   {alRight, {0, 0, 40, 5}},  {alNone, {7, 8, 17, 28}},
        {alTop, {0, 0, 10, 10}},
    };
    ArrangeAligned(TRect{0, 0, 300, 200}, items);
    EXPECT_EQ(items[1].Bounds, (TRect{0, 0, 300, 20}));
    EXPECT_EQ(items[6].Bounds, (TRect{0, 20, 300, 30}));
    EXPECT_EQ(items[3].Bounds, (TRect{0, 185, 300, 200}));
    EXPECT_EQ(items[2].Bounds, (TRect{0, 30, 30, 185}));
    EXPECT_EQ(items[4].Bounds, (TRect{260, 30, 300, 185}));
    EXPECT_EQ(items[0].Bounds, (TRect{30, 30, 260, 185}));
    EXPECT_EQ(items[5].Bounds, (TRect{7, 8, 17, 28}));
}

TEST(AlignLayout, ColumnWidths)
{
    // The filter selector: 380 wide, bevel 1; left column free, middle 10 %.
    std::vector<int> widths;
    ASSERT_TRUE(ColumnWidths(380, 0, 1, {{true, 0}, {true, 10}}, widths));
    EXPECT_EQ(widths, (std::vector<int>{170, 37}));
    // Only free columns still leave one share empty.
    ASSERT_TRUE(ColumnWidths(300, 0, 0, {{true, 0}, {false, 0}}, widths));
    EXPECT_EQ(widths, (std::vector<int>{100, 100}));
    // Over 100 % or nothing to share: unchanged.
    widths = {1, 2};
    EXPECT_FALSE(ColumnWidths(300, 0, 0, {{true, 60}, {true, 50}}, widths));
    EXPECT_EQ(widths, (std::vector<int>{1, 2}));
    EXPECT_FALSE(ColumnWidths(300, 0, 0, {}, widths));
    EXPECT_EQ(ClampWidthPercentage(-5), 0);
    EXPECT_EQ(ClampWidthPercentage(150), 100);
    EXPECT_EQ(ClampWidthPercentage(40), 40);
}

TEST(AlignLayout, AdjustedHeight)
{
    EXPECT_EQ(AdjustedPanelHeight(50, {80, 120}, 2, 1, 0), 126);
    // A minimum height at or above the content height keeps the requested height.
    EXPECT_EQ(AdjustedPanelHeight(50, {80, 120}, 2, 1, 126), 50);
    EXPECT_EQ(AdjustedPanelHeight(50, {}, 0, 0, 0), 50);  // no content: a minimum of 0 is not below 0
}
