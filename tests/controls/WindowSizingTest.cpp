#include <gtest/gtest.h>

#include "controls/WindowSizing.h"

namespace {

const TRect kFrame{4, 26, 4, 4};  // 8 wide, 30 high
const TPoint kAspect{4, 3};
const TPoint kNoMin{0, 0};
const TPoint kNoMax{100000, 100000};

}  // namespace

TEST(WindowSizing, AspectDragsTable)
{
    struct Case {
        int edge;
        TRect dragged;
        TPoint maxSize;
        TRect expected;
    } cases[] = {
        // Right edge to a window 408 wide: client 400 x 300, window height 330, top stays.
        {2, {10, 20, 418, 100}, kNoMax, {10, 20, 418, 350}},
        // The same with a maximum client width of 320.
        {2, {10, 20, 418, 100}, {320, 100000}, {10, 20, 338, 290}},
        // Bottom-right corner to client 400 x 400: the height asks for more, width follows.
        {8, {0, 0, 408, 430}, kNoMax, {0, 0, 541, 430}},
        // Bottom-right corner to client 400 x 200: the width asks for more.
        {8, {0, 0, 408, 230}, kNoMax, {0, 0, 408, 330}},
        // Left edge: right stays, bottom follows.
        {1, {10, 20, 418, 100}, kNoMax, {10, 20, 418, 350}},
        // Top edge: bottom stays, right follows (client height 300 -> width 400).
        {3, {0, 50, 100, 380}, kNoMax, {0, 50, 408, 380}},
        // Top-left corner: right and bottom stay.
        {4, {0, 0, 408, 230}, kNoMax, {0, -100, 408, 230}},
    };
    for (const auto& c : cases) {
        TRect rect = c.dragged;
        EXPECT_TRUE(HandleAspectSizing(WM_SIZING, c.edge, rect, 0, kFrame, kAspect, kNoMin, c.maxSize, TRect{}));
        EXPECT_EQ(rect, c.expected) << "edge " << c.edge << " -> " << rect.Left << "," << rect.Top << "," << rect.Right
                                    << "," << rect.Bottom;
    }
}

TEST(WindowSizing, AspectMinimumWinsAndOptionsKeepTheLimit)
{
    TRect rect{0, 0, 58, 60};  // client 50 x 30
    ASSERT_TRUE(HandleAspectSizing(WM_SIZING, 2, rect, 0, kFrame, kAspect, {200, 0}, {100, 100}, TRect{}));
    EXPECT_EQ(rect.Width() - 8, 200);
    EXPECT_EQ(rect.Height() - 30, 150);

    TRect top{0, 80, 408, 410};  // dragged to top 80 with a limit top of 100
    ASSERT_TRUE(
        HandleAspectSizing(WM_SIZING, 3, top, kSizingKeepTop, kFrame, kAspect, kNoMin, kNoMax, TRect{0, 100, 0, 0}));
    EXPECT_EQ(top.Top, 100);
    EXPECT_EQ(top.Height(), 330);

    TRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(HandleAspectSizing(WM_SIZING + 1, 2, untouched, 0, kFrame, kAspect, kNoMin, kNoMax, TRect{}));
    EXPECT_EQ(untouched, (TRect{1, 2, 3, 4}));
    // An aspect of zero height gives no ratio: nothing changes.
    EXPECT_FALSE(HandleAspectSizing(WM_SIZING, 2, untouched, 0, kFrame, TPoint{4, 0}, kNoMin, kNoMax, TRect{}));
    EXPECT_EQ(untouched, (TRect{1, 2, 3, 4}));
}

TEST(WindowSizing, MinMaxSizing)
{
    TRect rect{0, 0, 1000, 20};
    EXPECT_TRUE(HandleMinMaxSizing(WM_SIZING, 8, rect, kFrame, {100, 50}, {300, 200}));
    EXPECT_EQ(rect, (TRect{0, 0, 308, 80}));
    rect = TRect{500, 500, 520, 520};
    EXPECT_TRUE(HandleMinMaxSizing(WM_SIZING, 4, rect, kFrame, {100, 50}, {300, 200}));
    EXPECT_EQ(rect, (TRect{412, 440, 520, 520}));
    EXPECT_FALSE(HandleMinMaxSizing(0, 4, rect, kFrame, {100, 50}, {300, 200}));
}

TEST(WindowSizing, BoundsRectangles)
{
    const TRect bounds{10, 20, 10 + 808, 20 + 330};  // client room 800 x 300
    EXPECT_EQ(CalcAspectBoundsRect(bounds, kFrame, kAspect, kNoMin, kNoMax), (TRect{10, 20, 418, 350}));
    EXPECT_EQ(CalcAspectBoundsRectByHeight(TRect{10, 20, 18, 350}, kFrame, kAspect, kNoMin, kNoMax),
              (TRect{10, 20, 418, 350}));
    EXPECT_EQ(CalcClampedBoundsRect(bounds, kFrame, {0, 0}, {500, 100}), (TRect{10, 20, 518, 150}));
    EXPECT_EQ(CalcAspectBoundsRect(bounds, kFrame, TPoint{0, 3}, kNoMin, kNoMax), bounds);

    TRect r{100, 0, 200, 10};
    CenterRectOnWidthChange(r, 101, 100);
    EXPECT_EQ(r.Left, 100);
    CenterRectOnWidthChange(r, 110, 100);
    EXPECT_EQ(r, (TRect{95, 0, 195, 10}));
    CenterRectOnWidthChange(r, 95, 100);
    EXPECT_EQ(r.Left, 97);
}

TEST(WindowSizing, MouseMessagesAreTranslatedBetweenControls)
{
    TPoint p{-5, 10};
    EXPECT_TRUE(TranslateMouseMessage(512, p, {100, 100}, {50, 80}));
    EXPECT_EQ(p, (TPoint{45, 30}));
    p = TPoint{1, 1};
    EXPECT_TRUE(TranslateMouseMessage(522, p, {0, 0}, {10, 10}));
    EXPECT_EQ(p, (TPoint{-9, -9}));
    EXPECT_FALSE(TranslateMouseMessage(523, p, {0, 0}, {10, 10}));
    EXPECT_FALSE(TranslateMouseMessage(0x84, p, {0, 0}, {10, 10}));
    EXPECT_EQ(p, (TPoint{-9, -9}));
}
