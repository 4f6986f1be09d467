/*
 * Checks window placement arithmetic on plain numbers, with no window created: tiling and
 * cascading, placement by open mode, fitting into a client area, and frame sizes per border style.
 * The tiling functions work from a count and an area alone, while PlaceByOpenMode carries its
 * position from call to call in its arguments, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include "controls/MDILayout.h"
#include "controls/SystemMetrics.h"

TEST(MDILayout, TileGridTable)
{
    // Three windows get a 2 by 2 grid of 450 x 300 cells, filled row by row, so the last cell
    // stays empty.
    const std::vector<TRect> three = TileRects(3, 900, 600);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (TRect{0, 0, 450, 300}));
    EXPECT_EQ(three[1], (TRect{450, 0, 900, 300}));
    EXPECT_EQ(three[2], (TRect{0, 300, 450, 600}));
    const std::vector<TRect> one = TileRects(1, 800, 600);
    EXPECT_EQ(one, (std::vector<TRect>{{0, 0, 800, 600}}));
    const std::vector<TRect> five = TileRects(5, 1000, 400);  // rows ceil(sqrt(2)) = 2, columns 3
    EXPECT_EQ(five[3], (TRect{0, 200, 333, 400}));
    EXPECT_EQ(five[4], (TRect{333, 200, 666, 400}));
    EXPECT_TRUE(TileRects(3, 0, 600).empty());
    EXPECT_TRUE(TileRects(3, 900, 0).empty());
    EXPECT_TRUE(TileRects(0, 900, 600).empty());
}

TEST(MDILayout, CascadeKeepsMinimumSizes)
{
    // Each window gives up the three steps by which the last one is shifted: 800 - 3 * 24 = 728
    // and 600 - 3 * 24 = 528, so the last ends exactly at (800, 600).
    const std::vector<TRect> four = CascadeRects(4, 800, 600, 24, 24);
    ASSERT_EQ(four.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[static_cast<std::size_t>(i)], (TRect{24 * i, 24 * i, 24 * i + 728, 24 * i + 528}));
    // Many windows in a small area: never below a window's minimum.
    const std::vector<TRect> crowded = CascadeRects(10, 200, 150, 24, 24, std::vector<TPoint>(10, TPoint{120, 80}));
    for (const TRect& r : crowded) {
        EXPECT_GE(r.Width(), 120);
        EXPECT_GE(r.Height(), 80);
    }
}

TEST(MDILayout, BandsAcrossAndDown)
{
    // The last band takes the remainder: 601 / 3 = 200, so the heights are 200, 200 and 201.
    const auto across = TileHorizontallyRects(3, 900, 601);
    EXPECT_EQ(across, (std::vector<TRect>{{0, 0, 900, 200}, {0, 200, 900, 400}, {0, 400, 900, 601}}));
    const auto down = TileVerticallyRects(2, 901, 600);
    EXPECT_EQ(down, (std::vector<TRect>{{0, 0, 450, 600}, {450, 0, 901, 600}}));
    // The result can hold fewer rectangles than the windows asked for, so check its size before
    // indexing by window.
    EXPECT_EQ(TileVerticallyRects(300, 2560, 100).size(), 256u);
    EXPECT_TRUE(TileHorizontallyRects(2, 0, 0).empty());
}

TEST(MDILayout, OpenModesPlaceWindows)
{
    const TRQWindowOpenMode unset = ResolveOpenMode(TRQWindowOpenMode{});
    EXPECT_EQ(unset.PositionMode, 1);
    EXPECT_EQ(unset.SizeMode, 1);
    EXPECT_EQ(unset.Width, 100);
    EXPECT_EQ(unset.Height, 100);

    TPoint next{0, 0}, at;
    TRQWindowOpenMode cascade{2, 1, 0, 0, 300, 200, 0};
    ASSERT_TRUE(PlaceByOpenMode(cascade, 300, 200, 350, 250, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 0}));
    ASSERT_TRUE(PlaceByOpenMode(cascade, 300, 200, 350, 250, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{24, 24}));
    // This one still fits, as 48 + 300 = 348 and 48 + 200 = 248; a further step gives 72 + 300 =
    // 372, beyond 350.
    ASSERT_TRUE(PlaceByOpenMode(cascade, 300, 200, 350, 250, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{48, 48}));
    // The next one would not fit: back to (0, 0), and the cascade follows from there.
    ASSERT_TRUE(PlaceByOpenMode(cascade, 300, 200, 350, 250, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 0}));
    EXPECT_EQ(next, (TPoint{24, 24}));

    // Row placement keeps its position in the mode record, so each call needs the same object:
    // Left is 300 after the first window, and 300 + 300 exceeds 500.
    TRQWindowOpenMode rows{3, 1, 0, 0, 300, 200, 0};
    ASSERT_TRUE(PlaceByOpenMode(rows, 300, 200, 500, 600, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 0}));
    EXPECT_EQ(rows.Left, 300);
    ASSERT_TRUE(PlaceByOpenMode(rows, 300, 200, 500, 600, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 200}));  // a second window of width 300 starts a new row
    ASSERT_TRUE(PlaceByOpenMode(rows, 300, 200, 500, 600, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 400}));
    ASSERT_TRUE(PlaceByOpenMode(rows, 300, 200, 500, 600, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{0, 0}));  // the area is full: from the top again

    TRQWindowOpenMode unknown{9, 1, 5, 5, 1, 1, 0};
    at = TPoint{7, 7};
    EXPECT_FALSE(PlaceByOpenMode(unknown, 1, 1, 100, 100, next, 24, 24, at));
    EXPECT_EQ(at, (TPoint{7, 7}));

    EXPECT_EQ(PercentClientSize(50, 801, 601), (TPoint{400, 300}));
}

TEST(MDILayout, ForceToClientAndAspectFit)
{
    EXPECT_EQ(ForceRectToClient(TRect{350, 10, 450, 110}, 400, 300), (TRect{300, 10, 400, 110}));
    EXPECT_EQ(ForceRectToClient(TRect{0, 0, 500, 100}, 400, 300), (TRect{0, 0, 400, 100}));
    EXPECT_EQ(ForceRectToClient(TRect{-20, -5, 80, 95}, 400, 300), (TRect{-20, -5, 80, 95}));
    EXPECT_EQ(AspectFitClientSize(400, 400, 4, 3), (TPoint{400, 300}));
    // The full width of 301 would need a height of about 451, so the height limits the size: 400 *
    // 2 / 3 = 266.67, returned as 267.
    EXPECT_EQ(AspectFitClientSize(301, 400, 2, 3), (TPoint{267, 400}));
    EXPECT_EQ(AspectFitClientSize(300, 200, 0, 3), (TPoint{300, 200}));
}

TEST(FormFrame, FrameByBorderStyle)
{
    const TRQFixedSystemMetrics m;
    // The rectangle holds the thickness of each edge, not a position.
    EXPECT_EQ(GetFormFrameRect(bsSizeable, m), (TRect{4, 23, 4, 4}));
    EXPECT_EQ(GetFormFrameRect(bsDialog, m), (TRect{3, 22, 3, 3}));
    EXPECT_EQ(GetFormFrameRect(bsToolWindow, m), (TRect{3, 18, 3, 3}));
    EXPECT_EQ(GetFormFrameRect(bsSizeToolWin, m), (TRect{4, 19, 4, 4}));
    EXPECT_EQ(GetFormFrameRect(bsNone, m), (TRect{}));
    EXPECT_EQ(GetFormFrameRect(static_cast<TFormBorderStyle>(42), m), (TRect{}));
}
