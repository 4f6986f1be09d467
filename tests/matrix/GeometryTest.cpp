// Panel layout, scrolling and cell geometry of the slice matrix.
#include <gtest/gtest.h>

#include <vector>

#include "matrix/CellGeometry.h"
#include "matrix/MatrixPanelModel.h"

namespace
{

// Builds a list of equal image sizes. The square 512 x 512 default lets tests that don't depend on
// the aspect ratio leave the size out.
std::vector<TZQMPoint> Images(int count, int w = 512, int h = 512)
{
    return std::vector<TZQMPoint>(std::size_t(count), TZQMPoint{w, h});
}

// Attach puts a lambda that captures this into the model's event, so a log must keep its address
// and outlive every event the model can still raise. Attaching after the set-up keeps the set-up's
// own events out of Calls.
struct VisibleLog
{
    std::vector<std::pair<int, int>> Calls;
    void Attach(TZQMMatrixPanelModel& m)
    {
        m.OnVisibleCellsChange = [this](int f, int l) { Calls.emplace_back(f, l); };
    }
};

} // namespace

// Without SetScrollMode the position is the index of the first shown cell. The highest one is
// images minus page size, here 10 - 3 x 2 = 4, and at 4 the window covers cells 4 to 9.
TEST(MatrixPanelModel, TenImagesInThreeByTwo)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(300, 200);
    m.SetMatrixSize(3, 2);
    m.SetCells(Images(10));
    EXPECT_EQ(m.CellWidth(), 100);
    EXPECT_EQ(m.CellHeight(), 100);
    EXPECT_EQ(m.GetColumnCount(), 3);
    EXPECT_EQ(m.GetRowCount(), 2);
    EXPECT_DOUBLE_EQ(m.GetMaxPosition(), 4.0);
    EXPECT_TRUE(m.SetPosition(4));
    EXPECT_EQ(m.FirstVisible(), 4);
    EXPECT_EQ(m.LastVisible(), 9);
    // A position beyond the maximum is refused, not clamped: the call returns false and the old
    // position stays.
    EXPECT_FALSE(m.SetPosition(5));
    EXPECT_DOUBLE_EQ(m.GetPosition(), 4.0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m.Cell(i).Visible, i >= 4) << i;
    // Cell 4 is the first of the window: top-left corner.
    EXPECT_EQ(m.Cell(4).Bounds, (TZQMRect{0, 0, 100, 100}));
    // Bounds are relative to the window, not to the whole list. Cell 9 is 5 places after the first
    // shown cell, which is column 2, row 1, so with 100-pixel cells it starts at (200, 100).
    EXPECT_EQ(m.Cell(9).Bounds, (TZQMRect{200, 100, 300, 200}));
}

// With less than one page the maximum goes negative: 4 - 6 = -2. Callers must therefore not read
// it as a valid position. Even 0 is refused, because the window already starts there.
TEST(MatrixPanelModel, FewerImagesThanOnePage)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(300, 200);
    m.SetMatrixSize(3, 2);
    m.SetCells(Images(4));
    EXPECT_DOUBLE_EQ(m.GetMaxPosition(), -2.0);
    EXPECT_EQ(m.FirstVisible(), 0);
    EXPECT_EQ(m.LastVisible(), 3);
    EXPECT_FALSE(m.SetPosition(0));
    EXPECT_FALSE(m.SetPosition(-1));
}

TEST(MatrixPanelModel, CellSizeWithSpacing)
{
    struct Case
    {
        int Width, Spacing, ExpectedCell;
    };
    // Three columns have four gaps, counting both outer edges, and the width is (Width - 4 x
    // Spacing) / 3 without the fraction. So 7 with spacing 1 gives 3 / 3 = 1, and 310 with spacing
    // 2 gives 302 / 3 = 100. For 7 with spacing 3 the gaps need 12 pixels, more than the panel
    // has, and the width stops at 0 instead of going negative.
    for (const Case c : {Case{7, 1, 1}, Case{7, 3, 0}, Case{300, 0, 100}, Case{310, 2, 100}})
    {
        TZQMMatrixPanelModel m;
        m.SetSpacing(c.Spacing);
        m.SetPanelSize(c.Width, 100);
        m.SetMatrixSize(3, 1);
        m.SetCells(Images(3));
        EXPECT_EQ(m.CellWidth(), c.ExpectedCell) << c.Width << " " << c.Spacing;
    }
}

TEST(MatrixPanelModel, LayoutModes)
{
    struct Case
    {
        TZQMMatrixLayoutMode Mode;
        int PanelW, PanelH, ImageW, ImageH, PrefW, PrefH;
        // Cols and Rows are the matrix expected after layout, which only the fixed-matrix mode
        // takes straight from the requested size.
        int Cols, Rows, CellW, CellH;
    };
    // The requested matrix is left at its 3 x 3 default throughout, so differences come from the
    // mode and the sizes alone. In the fixed cell size row, 600 / 128 gives 4 columns and 300 /
    // 128 gives 2 rows, and the remaining pixels stay unused.
    const Case cases[] = {
        // Requested 3 x 3: cells follow the panel.
        {zqmlmFixedMatrix, 600, 300, 512, 512, 256, 256, 3, 3, 200, 100},
        // Preferred cell size: as many as fit (partial ones dropped).
        {zqmlmFixedCellSize, 600, 300, 512, 512, 128, 128, 4, 2, 128, 128},
        // Square images on a 2:1 panel: from 3 x 3 via 3 x 2 to the exact
        // fit 4 x 2 (an error of 0 is taken, not skipped).
        {zqmlmFitAspect, 600, 300, 512, 512, 256, 256, 4, 2, 150, 150},
        // 2:1 images: 3 x 3 cells of 200 x 100 already fit the aspect.
        {zqmlmFitAspect, 600, 300, 512, 256, 256, 256, 3, 3, 200, 100},
        // Closest to 150 x 150 on 600 x 300: 4 x 2.
        {zqmlmFitCellSize, 600, 300, 512, 512, 150, 150, 4, 2, 150, 150},
    };
    for (const Case& c : cases)
    {
        TZQMMatrixPanelModel m;
        m.SetPanelSize(c.PanelW, c.PanelH);
        m.SetPreferredCellSize(c.PrefW, c.PrefH);
        m.SetLayoutMode(c.Mode);
        m.SetCells(Images(40, c.ImageW, c.ImageH));
        EXPECT_EQ(m.GetColumnCount(), c.Cols) << int(c.Mode);
        EXPECT_EQ(m.GetRowCount(), c.Rows) << int(c.Mode);
        EXPECT_EQ(m.CellWidth(), c.CellW) << int(c.Mode);
        EXPECT_EQ(m.CellHeight(), c.CellH) << int(c.Mode);
        // Forty images are more than any matrix in the table can show, so the visible range has to
        // be exactly one full page, for example 4 x 2 = 8 cells.
        EXPECT_EQ(m.LastVisible() - m.FirstVisible() + 1, std::min(40, c.Cols * c.Rows)) << int(c.Mode);
    }
}

TEST(MatrixPanelModel, MatrixSizeChangeEventOnlyWhenActualSizeChanges)
{
    TZQMMatrixPanelModel m;
    int changes = 0;
    // The handler is attached before the first layout, so that layout is counted as the first
    // change. The later resize to 330 x 330 enlarges the cells but keeps 3 x 3, and so must not
    // raise the event.
    m.OnMatrixSizeChange = [&] { ++changes; };
    m.SetPanelSize(300, 300);
    m.SetCells(Images(20));
    EXPECT_EQ(changes, 1);
    m.SetPanelSize(330, 330);
    EXPECT_EQ(changes, 1);
    m.SetMatrixSize(2, 0); // zero rows keeps the rows
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(m.GetColumnCount(), 2);
    EXPECT_EQ(m.GetRowCount(), 3);
}

// In rows mode the position counts rows and may be fractional, while FirstVisible and LastVisible
// still report cell indices. Ten images in 3 columns make 4 rows, so the last position is 4 - 2 =
// 2.
TEST(MatrixPanelModel, RowsModeScrolling)
{
    TZQMMatrixPanelModel m;
    m.SetScrollMode(zqmsmRows);
    m.SetPanelSize(300, 200);
    m.SetMatrixSize(3, 2);
    m.SetCells(Images(10));
    // 4 rows of 3, 2 on screen.
    EXPECT_DOUBLE_EQ(m.GetMaxPosition(), 2.0);
    EXPECT_EQ(m.FirstVisible(), 0);
    EXPECT_EQ(m.LastVisible(), 5);
    // Half a row down: the partly shown third row counts.
    EXPECT_TRUE(m.SetPosition(0.5));
    EXPECT_EQ(m.FirstVisible(), 0);
    EXPECT_EQ(m.LastVisible(), 8);
    // At the end the last row holds one image: the window stops at the last cell.
    EXPECT_TRUE(m.SetPosition(2));
    // Row 2 starts at cell 2 x 3 = 6. Two full rows would run to cell 11, but the range is cut off
    // at the last image, 9.
    EXPECT_EQ(m.FirstVisible(), 6);
    EXPECT_EQ(m.LastVisible(), 9);
    EXPECT_TRUE(m.Cell(9).Visible);
    EXPECT_FALSE(m.SetPosition(2.5));
}

TEST(MatrixPanelModel, ZeroHeightPanelShowsNothingAndDoesNotDivide)
{
    // Both scroll modes are run because each derives its range in its own way, and a cell height
    // of 0 must not be used as a divisor in either.
    for (TZQMMatrixScrollMode mode : {zqmsmRows, zqmsmIndex})
    {
        TZQMMatrixPanelModel m;
        m.SetScrollMode(mode);
        m.SetPanelSize(300, 0);
        m.SetCells(Images(10));
        EXPECT_EQ(m.CellHeight(), 0);
        if (mode == zqmsmRows)
        {
            // In rows mode an empty range is expressed as last below first, so a loop from first
            // to last runs zero times.
            EXPECT_LT(m.LastVisible(), m.FirstVisible());
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_LE(m.LastVisible(), 9);
        m.ScrollIntoView(9, true, false); // must return
    }
}

TEST(MatrixPanelModel, ScrollIntoViewTable)
{
    struct Case
    {
        int Index;
        bool ToFirst;
        int First, Last;
    };
    // Twelve images on a 2 x 2 page allow first positions 0 to 8. With ToFirst the target becomes
    // the first cell; without it the window moves just far enough to show the target. Going to
    // cell 9 from the start therefore ends at 9 - 3 = 6.
    const Case cases[] = {
        {6, true, 6, 9},
        {9, false, 6, 9},
        {2, false, 0, 3},   // already visible: nothing moves
        {11, false, 8, 11}, // the end
        {11, true, 8, 11},  // unreachable as first: stops at the last position
        {50, false, 8, 11}, // beyond the list: stops at the last position
    };
    for (const Case& c : cases)
    {
        TZQMMatrixPanelModel m;
        m.SetPanelSize(200, 200);
        m.SetMatrixSize(2, 2);
        m.SetCells(Images(12));
        // Attached only now, so the range changes caused by SetCells and the layout don't count
        // towards the single event expected below.
        VisibleLog log;
        log.Attach(m);
        m.ScrollIntoView(c.Index, true, c.ToFirst);
        EXPECT_EQ(m.FirstVisible(), c.First) << c.Index << c.ToFirst;
        EXPECT_EQ(m.LastVisible(), c.Last) << c.Index << c.ToFirst;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(m.Cell(i).Visible, i >= c.First && i <= c.Last) << c.Index << " cell " << i;
        // One event at the end of the stepping, none while it steps.
        if (c.First == 0)
        {
            // A first cell of 0 means the window never moved, and then no event at all may be
            // raised.
            EXPECT_TRUE(log.Calls.empty());
        }
        else
        {
            ASSERT_EQ(log.Calls.size(), 1u) << c.Index;
            EXPECT_EQ(log.Calls[0], std::make_pair(c.First, c.Last));
        }
    }
}

TEST(MatrixPanelModel, ScrollIntoViewBackwardsAndRowsMode)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(200, 200);
    m.SetMatrixSize(2, 2);
    m.SetCells(Images(12));
    ASSERT_TRUE(m.SetPosition(8));
    // Scrolling back from 8 also stops as soon as the target is on screen. Moving towards lower
    // indices, cell 1 enters as the first cell, so the window ends at 1 and not at 0.
    m.ScrollIntoView(1, true, false);
    EXPECT_EQ(m.FirstVisible(), 1);

    TZQMMatrixPanelModel r;
    r.SetScrollMode(zqmsmRows);
    r.SetPanelSize(200, 200);
    r.SetMatrixSize(2, 2);
    r.SetCells(Images(11)); // 6 rows, the last one half full
    // Six rows with two on screen give a last position of 4, which starts at cell 4 x 2 = 8. The
    // range ends at 10 because the last row has just one image.
    r.ScrollIntoView(10, true, false);
    EXPECT_EQ(r.LastVisible(), 10);
    EXPECT_EQ(r.FirstVisible(), 8);
    r.ScrollIntoView(40, true, true); // unreachable: stops at the end
    EXPECT_DOUBLE_EQ(r.GetPosition(), r.GetMaxPosition());
}

// A new column count would shift the cells under the user, so the window is anchored again: on the
// last selected cell if there is one, otherwise on the previous first cell. Both anchors, 7 and 5,
// are within the new maximum of 30 - 6 = 24, so they can really become first.
TEST(MatrixPanelModel, ColumnChangeKeepsLastSelectedCellFirst)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(300, 300);
    m.SetMatrixSize(3, 3);
    m.SetCells(Images(30));
    m.SetSelected(7, true);
    m.SetMatrixSize(2, 3);
    EXPECT_EQ(m.FirstVisible(), 7);

    TZQMMatrixPanelModel n;
    n.SetPanelSize(300, 300);
    n.SetMatrixSize(3, 3);
    n.SetCells(Images(30));
    ASSERT_TRUE(n.SetPosition(5));
    n.SetMatrixSize(2, 3);
    EXPECT_EQ(n.FirstVisible(), 5);
}

TEST(MatrixPanelModel, ColumnChangeInRowsModeUsesActualMatrix)
{
    // Fixed cell size: the requested 3 x 3 is not what is laid out. Keeping
    // the row position must measure with the actual 2 columns x 1 row.
    TZQMMatrixPanelModel m;
    m.SetScrollMode(zqmsmRows);
    m.SetLayoutMode(zqmlmFixedCellSize);
    m.SetPreferredCellSize(100, 100);
    m.SetPanelSize(400, 100);
    m.SetCells(Images(8));
    ASSERT_EQ(m.GetColumnCount(), 4);
    ASSERT_TRUE(m.SetPosition(1));
    EXPECT_EQ(m.FirstVisible(), 4);
    // Cell 4 is in row 4 / 2 = 2 of the new layout. Dividing by the 3 requested columns would give
    // row 1, and the window would start at cell 2 instead.
    m.SetPanelSize(200, 100); // 2 columns: cell 4 starts row 2
    EXPECT_EQ(m.GetColumnCount(), 2);
    EXPECT_EQ(m.FirstVisible(), 4);
    EXPECT_EQ(m.LastVisible(), 5);
}

TEST(MatrixPanelModel, SelectionAndSingleSelect)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(200, 200);
    m.SetMatrixSize(2, 2);
    m.SetCells(Images(12));
    m.SetSelected(1, true);
    m.SetSelected(3, true);
    EXPECT_EQ(m.GetSelectedCount(), 2);
    EXPECT_EQ(m.LastSelectedCell(), 3);
    EXPECT_FALSE(m.GetSelected(99));
    m.SetSelected(99, true); // ignored
    EXPECT_EQ(m.GetSelectedCount(), 2);

    // In single selection, choosing cell 10 drops cells 1 and 3 and brings cell 10 on screen; the
    // window had been showing cells 0 to 3.
    m.SetMultiSelect(false);
    m.SetSelected(10, true);
    EXPECT_EQ(m.GetSelectedCount(), 1);
    EXPECT_TRUE(m.GetSelected(10));
    EXPECT_GE(10, m.FirstVisible());
    EXPECT_LE(10, m.LastVisible());

    // SelectAll is not limited by the single-selection mode that is still on here: all 12 cells
    // end up selected.
    m.SelectAll();
    EXPECT_EQ(m.GetSelectedCount(), 12);
    m.UnselectAll();
    EXPECT_EQ(m.GetSelectedCount(), 0);
}

// Two columns and three gaps of 4 in 212 pixels give cells of 100, starting at 4 and 108. So 150
// falls in the second column or row, while 2 is still in the outer gap and hits no cell.
TEST(MatrixPanelModel, PressAndHitTest)
{
    TZQMMatrixPanelModel m;
    m.SetSpacing(4);
    m.SetPanelSize(212, 212);
    m.SetMatrixSize(2, 2);
    m.SetCells(Images(6));
    EXPECT_EQ(m.CellAt(10, 10), 0);
    EXPECT_EQ(m.CellAt(150, 150), 3);
    EXPECT_EQ(m.CellAt(2, 2), -1); // spacing
    m.SetSelected(2, true);
    // A press replaces the selection instead of adding to it: cell 2 is dropped and cell 1 is the
    // only one left. With SelectOnClick off, the next press must leave that selection alone.
    m.CellPressed(m.CellAt(150, 10));
    EXPECT_EQ(m.GetSelectedCount(), 1);
    EXPECT_TRUE(m.GetSelected(1));
    m.SetSelectOnClick(false);
    m.CellPressed(0);
    EXPECT_TRUE(m.GetSelected(1));
    EXPECT_FALSE(m.GetSelected(0));
}

TEST(MatrixPanelModel, VisibleCellResizeReportsImageRects)
{
    TZQMMatrixPanelModel m;
    m.SetCellBorderWidth(4);
    m.SetPanelSize(200, 60);
    m.SetMatrixSize(2, 1);
    std::vector<std::pair<int, TZQMRect>> rects;
    m.OnVisibleCellResize = [&](int i, const TZQMRect& r) { rects.emplace_back(i, r); };
    m.SetCells(Images(3));
    ASSERT_EQ(rects.size(), 2u);
    // The cell is 100 x 60, and the border of 4 leaves 92 x 52. A square image is then 52 high,
    // and its width of 52 is made odd, 53. Its left edge is 4 + (92 - 52) / 2 = 24. The second
    // cell has the same rectangle moved right by 100, and the third image is not visible, so it
    // reports nothing.
    EXPECT_EQ(rects[0], std::make_pair(0, TZQMRect{24, 4, 77, 56}));
    EXPECT_EQ(rects[1], std::make_pair(1, TZQMRect{124, 4, 177, 56}));
}

TEST(MatrixPanelModel, ActiveLocationGoesToItsSlice)
{
    TZQMMatrixPanelModel m;
    m.SetPanelSize(200, 200);
    m.SetCells(Images(4));
    // The third coordinate of the point picks the cell, here 2. The other cells must hold the
    // unset value, or the location would be marked on several slices.
    m.SetActiveLocation(TRangePoint3D({5, 6, 2}, {0, 0, 10}, {0, 0, 10}));
    EXPECT_EQ(m.Cell(2).Location.Point[0], 5);
    EXPECT_EQ(m.Cell(1).Location, TRangePoint3D::Unset());
}

TEST(CellGeometry, ImageRectTable)
{
    struct Case
    {
        int CellW, CellH, Border, ImageW, ImageH;
        TZQMRect Expected;
    };
    // The image touches the border on its tighter side, and the other side follows the aspect
    // ratio and is made odd. In the second row, 60 x 100 leaves 52 x 92, so the width stays 52 and
    // the height becomes 53.
    const Case cases[] = {
        {100, 60, 4, 512, 512, {24, 4, 24 + 53, 4 + 52}},
        {60, 100, 4, 512, 512, {4, 24, 4 + 52, 24 + 53}},
        {100, 100, 0, 512, 256, {0, 25, 100, 25 + 51}}, // 50 made odd
        {0, 0, 2, 512, 512, {2, 2, 2, 2}},              // nothing left: empty, never negative
    };
    for (const Case& c : cases)
    {
        TZQMCellGeometry g;
        g.SetBorderWidth(c.Border);
        g.SetImageSize(c.ImageW, c.ImageH);
        g.SetSize(c.CellW, c.CellH);
        EXPECT_EQ(g.ImageRect().Left, c.Expected.Left) << c.CellW << "x" << c.CellH;
        EXPECT_EQ(g.ImageRect().Top, c.Expected.Top) << c.CellW << "x" << c.CellH;
        EXPECT_EQ(g.ImageRectWidth(), c.Expected.Width()) << c.CellW << "x" << c.CellH;
        EXPECT_EQ(g.ImageRectHeight(), c.Expected.Height()) << c.CellW << "x" << c.CellH;
    }
}

TEST(CellGeometry, SelectionFrame)
{
    TZQMCellGeometry g;
    g.SetBorderWidth(4);
    g.SetImageSize(512, 512);
    g.SetSize(100, 60);
    EXPECT_EQ(g.SelectionFrame(), (TZQMFrame{{22, 2, 79, 58}, 4}));
    g.SetBorderWidth(0);
    // Border 0: a 2-pixel frame just inside the image rectangle.
    const TZQMRect r = g.ImageRect();
    EXPECT_EQ(g.SelectionFrame(), (TZQMFrame{{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, 2}));
}

TEST(CellGeometry, TextSize)
{
    TZQMCellGeometry g;
    g.SetBorderWidth(0);
    g.SetImageSize(512, 512);
    g.SetSize(257, 257);
    EXPECT_EQ(g.TextPointSize(true), 11); // 20 x 257/512 = 10.04, rounded up
    g.SetSize(255, 255);
    EXPECT_EQ(g.TextPointSize(true), 10);
    g.SetSize(127, 127);
    // Scaling alone would give 20 x 127 / 512 = 4.96, so the lower limit of 8 applies. With false
    // the size is 10 regardless, even in this small cell.
    EXPECT_EQ(g.TextPointSize(true), 8);
    EXPECT_EQ(g.TextPointSize(false), 10);
}

TEST(CellGeometry, TargetMarker)
{
    TZQMCellGeometry g;
    g.SetBorderWidth(0);
    g.SetImageSize(100, 100);
    g.SetSize(201, 201); // image rect 201 wide: zoom 201 %
    TZQMTargetMarker marker;
    EXPECT_FALSE(g.TargetMarker(TRangePoint3D::Unset(), 100, 100, 100, 0, 0, marker));
    // Coordinates run from 0 to size - 1, so x = 100 in a 100-pixel image is already outside and
    // gives no marker. The next check does the same for y.
    EXPECT_FALSE(g.TargetMarker(TRangePoint3D({100, 5, 0}, {0, 0, 0}, {0, 0, 0}), 100, 100, 100, 0, 0, marker));
    EXPECT_FALSE(g.TargetMarker(TRangePoint3D({5, 100, 0}, {0, 0, 0}, {0, 0, 0}), 100, 100, 100, 0, 0, marker));
    // At 200 % all positions double. The second vector holds the x values of the line and the
    // third the y values, start in element 0 and end in element 2: (0, 5) becomes (0, 10) and (50,
    // 60) becomes (100, 120).
    ASSERT_TRUE(g.TargetMarker(TRangePoint3D({10, 20, 0}, {0, 0, 50}, {5, 0, 60}), 100, 100, 200, 0, 0, marker));
    EXPECT_EQ(marker.Center, (TZQMPoint{20, 40}));
    EXPECT_EQ(marker.LineFrom, (TZQMPoint{0, 10}));
    EXPECT_EQ(marker.LineTo, (TZQMPoint{100, 120}));
    // Right and bottom are exclusive, so a circle of radius 1 around (20, 40) runs from 19 to 22,
    // and one of radius 5 from 15 to 26.
    EXPECT_EQ(marker.Circles[0], (TZQMRect{19, 39, 22, 42}));
    EXPECT_EQ(marker.Circles[2], (TZQMRect{15, 35, 26, 46}));
    // Halves go away from zero, offsets shift.
    EXPECT_EQ(g.MapImagePoint(1, 3, 150, 0, 2), (TZQMPoint{2, 2}));
    EXPECT_EQ(g.MapImagePoint(0, 0, 150, 1, 3), (TZQMPoint{-2, -5}));
}

TEST(CellGeometry, PannedSource)
{
    // The offset and the view size are in screen pixels and are both divided by the zoom. At 200 %
    // the offset (10, 20) becomes (5, 10), and 50 x 40 covers only 25 x 20 image pixels.
    EXPECT_EQ(ZQMPannedSource(10, 20, 100, 50, 40), (TZQMRect{10, 20, 60, 60}));
    EXPECT_EQ(ZQMPannedSource(10, 20, 200, 50, 40), (TZQMRect{5, 10, 30, 30}));
    EXPECT_TRUE(ZQMSourceInsideImage({0, 0, 100, 100}, 100, 100));
    // The right edge may equal the image width but not exceed it. Empty and negative rectangles
    // are refused as well.
    EXPECT_FALSE(ZQMSourceInsideImage({0, 0, 101, 100}, 100, 100));
    EXPECT_FALSE(ZQMSourceInsideImage({5, 5, 5, 10}, 100, 100));
    EXPECT_FALSE(ZQMSourceInsideImage({-1, 0, 10, 10}, 100, 100));
}
