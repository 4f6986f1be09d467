/*
 * Computes the cell grid from the panel size, the requested matrix and the preferred cell size,
 * and keeps scrolling and selection in step with it. Setters store a value and run UpdateLayout,
 * which picks the column and row counts, adjusts the scroll position, derives the visible range
 * and then places the cells, in that order because each step reads the result of the one before.
 * Two scroll positions are kept, one in rows and one in cell indices, and the scroll mode decides
 * which is used. Callbacks run synchronously from inside these steps.
 */
#include "matrix/MatrixPanelModel.h"

#include <algorithm>
#include <cmath>

void TZQMMatrixPanelModel::SetCells(const std::vector<TZQMPoint>& imageSizes)
{
    FCells.clear();
    FCells.reserve(imageSizes.size());
    for (const TZQMPoint& size : imageSizes)
    {
        TZQMCellState cell;
        cell.Geometry.SetBorderWidth(FCellBorderWidth);
        cell.HasImage = size.X > 0 && size.Y > 0;
        if (cell.HasImage)
            cell.Geometry.SetImageSize(size.X, size.Y);
        FCells.push_back(cell);
    }
    UpdateLayout();
}

void TZQMMatrixPanelModel::ClearCells()
{
    FCells.clear();
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetCellImageSize(int index, int width, int height)
{
    if (!ValidIndex(index))
        return;
    TZQMCellState& cell = FCells[std::size_t(index)];
    cell.HasImage = width > 0 && height > 0;
    if (cell.HasImage)
        cell.Geometry.SetImageSize(width, height);
}

void TZQMMatrixPanelModel::SetPanelSize(int width, int height)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetMatrixSize(int columns, int rows)
{
    // A count of 0 or less keeps the earlier request, so one dimension can be changed alone by
    // passing 0 for the other.
    if (columns > 0)
        FColumns = columns;
    if (rows > 0)
        FRows = rows;
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetLayoutMode(TZQMMatrixLayoutMode mode)
{
    // Zeroed counts differ from what the next layout yields once a column fits, so that layout
    // derives the scroll position again and reports a matrix size change even if the counts come
    // out as before.
    if (mode == zqmlmFixedCellSize || mode == zqmlmFitCellSize)
        FActualColumns = FActualRows = 0;
    else
        FCellWidth = FCellHeight = 0;
    FLayoutMode = mode;
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetScrollMode(TZQMMatrixScrollMode mode)
{
    FScrollMode = mode;
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetSpacing(int spacing)
{
    FSpacing = std::max(0, spacing);
    UpdateLayout();
}

void TZQMMatrixPanelModel::SetPreferredCellSize(int width, int height)
{
    FPreferredCellWidth = width;
    FPreferredCellHeight = height;
    UpdateLayout();
}

int TZQMMatrixPanelModel::GetExpectedHeight(int cellHeight) const
{
    // Spacing lies between the rows and also above the first and below the last: 3 rows of 100
    // with spacing 4 need 300 + 4 * 4 = 316.
    return cellHeight * FActualRows + (FActualRows + 1) * FSpacing;
}

int TZQMMatrixPanelModel::CellSizeFor(int total, int n, int spacing)
{
    if (n == 0)
        return 0;
    // n cells have n + 1 gaps around them: a total of 500 with 3 cells and spacing 5 leaves 480,
    // so 160 per cell. Fractions are cut, so the cells never overrun the total, and no room gives
    // 0.
    const double x = double(total) - double(spacing) * (n + 1);
    return x > 0 ? int(std::trunc(x / n)) : 0;
}

double TZQMMatrixPanelModel::CellCountFor(int total, int cellSize, int spacing)
{
    // Solves total = n * (cellSize + spacing) + spacing for n: (500 - 5) / (160 + 5) = 3. The
    // result may have a fraction, which the caller cuts off.
    const double a = double(total) - spacing;
    const double d = double(cellSize) + spacing;
    if (a < 1 || d < 1)
        return 1.0;
    return a / d;
}

void TZQMMatrixPanelModel::FitToAspect(int& cols, int& rows, int& cw, int& ch, double aspect) const
{
    auto err = [&](int c, int r) -> double {
        const int w = CellSizeFor(FWidth, c, FSpacing);
        const int h = CellSizeFor(FHeight, r, FSpacing);
        if (w < 1 || h < 1)
            return -1.0;
        return std::fabs(double(w) / double(h) - aspect);
    };
    double best = err(cols, rows);
    // Walks from the requested matrix to the best neighbour, one column or row at a time. The
    // error must fall strictly in each round, so no matrix comes back and the loop ends. For a 600
    // x 300 panel, aspect 1 and no spacing, 3 x 3 (error 1) goes to 3 x 2 (0.33) and then to 4 x 2
    // (0), with cells of 150 x 150.
    for (;;)
    {
        const int candidates[4][2] = {{cols + 1, rows}, {cols - 1, rows}, {cols, rows + 1}, {cols, rows - 1}};
        int bestCols = cols, bestRows = rows;
        bool found = false;
        for (const auto& c : candidates)
        {
            const double e = err(c[0], c[1]);
            // -1 marks a matrix without room for a cell; an exact fit (0)
            // is the best there is and is taken.
            if (e >= 0 && e < best)
            {
                best = e;
                bestCols = c[0];
                bestRows = c[1];
                found = true;
            }
        }
        if (!found)
            break;
        cols = bestCols;
        rows = bestRows;
    }
    cw = CellSizeFor(FWidth, cols, FSpacing);
    ch = CellSizeFor(FHeight, rows, FSpacing);
}

void TZQMMatrixPanelModel::FitToCellSize(int& cols, int& rows, int& cw, int& ch) const
{
    // cw and ch bring in the preferred size and take out the fitted one, so the preference is
    // copied before they are overwritten.
    const int prefW = cw;
    const int prefH = ch;
    auto err = [&](int c, int r) -> double {
        const double dw = CellSizeFor(FWidth, c, FSpacing) - prefW;
        const double dh = CellSizeFor(FHeight, r, FSpacing) - prefH;
        // The error is the distance between the fitted and the preferred size as points in the
        // plane, so width and height weigh the same.
        return std::sqrt(dw * dw + dh * dh);
    };
    double best = err(cols, rows);
    for (;;)
    {
        int bestCols = cols, bestRows = rows;
        bool found = false;
        auto tryOne = [&](int c, int r) {
            const double e = err(c, r);
            if (e < best)
            {
                best = e;
                bestCols = c;
                bestRows = r;
                found = true;
            }
        };
        tryOne(cols + 1, rows);
        // Zero columns would give a cell width of 0 and still a finite error, which could win for
        // a small preferred size. The guard keeps at least one column, and the one below at least
        // one row.
        if (cols > 1)
            tryOne(cols - 1, rows);
        tryOne(cols, rows + 1);
        if (rows > 1)
            tryOne(cols, rows - 1);
        if (!found)
            break;
        cols = bestCols;
        rows = bestRows;
    }
    cw = CellSizeFor(FWidth, cols, FSpacing);
    ch = CellSizeFor(FHeight, rows, FSpacing);
}

void TZQMMatrixPanelModel::UpdateLayout()
{
    if (FCells.empty())
        return;
    int cols = FColumns;
    int rows = FRows;
    int cw = FPreferredCellWidth;
    int ch = FPreferredCellHeight;
    const TZQMCellState& first = FCells.front();
    // The first cell stands for the whole series: a 512 x 256 image asks for cells with an aspect
    // of 2. Without an image the aspect is 0.
    const double aspect = first.HasImage && first.Geometry.ImageHeight() > 0
                              ? double(first.Geometry.ImageWidth()) / double(first.Geometry.ImageHeight())
                              : 0.0;

    for (TZQMCellState& cell : FCells)
        cell.Visible = false;

    switch (FLayoutMode)
    {
    case zqmlmFixedMatrix:
        cw = CellSizeFor(FWidth, cols, FSpacing);
        ch = CellSizeFor(FHeight, rows, FSpacing);
        break;
    case zqmlmFixedCellSize:
        // Only whole cells count: a width of 1000 with cells of 256 and spacing 4 gives 996 / 260
        // = 3.83, so 3 columns. A panel narrower than one cell can give 0 columns, which the
        // scrolling and placing code checks for.
        cols = int(std::trunc(CellCountFor(FWidth, cw, FSpacing)));
        rows = int(std::trunc(CellCountFor(FHeight, ch, FSpacing)));
        break;
    case zqmlmFitAspect:
        FitToAspect(cols, rows, cw, ch, aspect);
        break;
    case zqmlmFitCellSize:
        FitToCellSize(cols, rows, cw, ch);
        break;
    }

    // After the swaps cols and rows hold the previous counts, which the two comparisons below
    // need.
    std::swap(cols, FActualColumns);
    std::swap(rows, FActualRows);
    FCellWidth = cw;
    FCellHeight = ch;

    // A change of rows alone keeps the scroll position, since each cell stays in its column.
    if (cols != FActualColumns)
        KeepScrollPosition();

    UpdateVisibleRange();
    PositionCells();

    const int from = std::max(0, FFirstVisible);
    const int to = std::min(FLastVisible, GetCellCount() - 1);
    for (int i = from; i <= to; ++i)
        FCells[std::size_t(i)].Visible = true;

    // Reported last, so a handler that reads the model finds the new counts, range and rectangles
    // in place.
    if ((cols != FActualColumns || rows != FActualRows) && OnMatrixSizeChange)
        OnMatrixSizeChange();
}

void TZQMMatrixPanelModel::KeepScrollPosition()
{
    if (FActualColumns == 0)
    {
        FRowPosition = GetMinPosition();
        FIndexPosition = 0;
        return;
    }
    // Rounds to the row nearest the old first visible cell: cell 9 with 4 columns gives 2.25, so
    // row 2, which starts at cell 8.
    FRowPosition = std::floor(double(FFirstVisible) / FActualColumns + 0.5);
    // The window must not start beyond the last full page: measured with the
    // matrix actually laid out, not the requested one.
    while (std::trunc((FActualRows + FRowPosition - 1) * FActualColumns) > GetCellCount() && FRowPosition > 0)
        FRowPosition -= 1;
    // Index scrolling follows the last selected cell if there is one. UpdateVisibleRange pulls the
    // position back when the page would run past the end.
    FIndexPosition = FLastSelectedCell >= 0 ? FLastSelectedCell : FFirstVisible;
}

void TZQMMatrixPanelModel::UpdateVisibleRange()
{
    const int oldFirst = FFirstVisible;
    const int oldLast = FLastVisible;
    const int count = GetCellCount();
    if (FScrollMode == zqmsmRows)
    {
        FFirstVisible = int(std::floor(FRowPosition)) * FActualColumns;
        const int rowPitch = FCellHeight + FSpacing;
        // A zero pitch (no room for a row) shows no row instead of dividing by 0.
        const double rowsOnScreen = (rowPitch > 0 ? double(FHeight) / rowPitch : 0.0) + FRowPosition;
        // On a whole row only complete rows count; between rows the partly shown bottom row counts
        // too, except with fixed cell sizes. With height 300, pitch 100 and 4 columns, position 1
        // shows cells 4 to 15, and position 1.5 shows 4 to 19.
        const double fraction = FRowPosition - std::trunc(FRowPosition);
        if (fraction < 0.00001 || FLayoutMode == zqmlmFixedCellSize)
            FLastVisible = int(std::floor(rowsOnScreen)) * FActualColumns - 1;
        else
            FLastVisible = int(std::ceil(rowsOnScreen)) * FActualColumns - 1;
        FLastVisible = std::min(FLastVisible, count - 1);
    }
    else
    {
        FFirstVisible = int(std::trunc(FIndexPosition));
        const int page = FActualColumns * FActualRows;
        FLastVisible = FFirstVisible + page - 1;
        if (FLastVisible >= count)
        {
            // Moves the page back so that it ends at the last cell. With 10 cells, a page of 9 and
            // first cell 4, the last would be 12, so the overshoot is 3 and cells 1 to 9 are
            // shown. The position is rewritten too, so it agrees with the range.
            const int overshoot = FLastVisible - (count - 1);
            FLastVisible = count - 1;
            if (overshoot > 0 && overshoot < page)
            {
                FFirstVisible = std::max(0, FFirstVisible - overshoot);
                FIndexPosition = FFirstVisible;
            }
        }
    }
    if ((FFirstVisible != oldFirst || FLastVisible != oldLast) && FNotifyVisibleChange && OnVisibleCellsChange)
        OnVisibleCellsChange(FFirstVisible, FLastVisible);
}

void TZQMMatrixPanelModel::PositionCells()
{
    if (FActualColumns <= 0 || FActualRows <= 0 || FFirstVisible > FLastVisible)
        return;
    int c = 0;
    for (int index = FFirstVisible; index <= FLastVisible; ++index)
    {
        const int left = FSpacing + (FCellWidth + FSpacing) * c;
        // Rows are counted from the first visible cell, which always sits at the top left: with 3
        // columns, the cell 5 places after it lands in row 1, column 2.
        const int top = FSpacing + ((index - FFirstVisible) / FActualColumns) * (FCellHeight + FSpacing);
        if (ValidIndex(index))
        {
            TZQMCellState& cell = FCells[std::size_t(index)];
            const TZQMRect bounds{left, top, left + FCellWidth, top + FCellHeight};
            if (!(cell.Bounds == bounds))
            {
                cell.Bounds = bounds;
                cell.Geometry.SetSize(FCellWidth, FCellHeight);
            }
            if (OnVisibleCellResize)
            {
                TZQMRect r = cell.Geometry.ImageRect();
                // The image rectangle is relative to its cell; adding left and top turns it into
                // panel coordinates for the listener.
                r = {r.Left + left, r.Top + top, r.Right + left, r.Bottom + top};
                OnVisibleCellResize(index, r);
            }
        }
        else if (OnVisibleCellResize)
        {
            OnVisibleCellResize(index, OffscreenRect);
        }
        if (++c == FActualColumns)
            c = 0;
    }
}

bool TZQMMatrixPanelModel::SetPosition(double value)
{
    // A value out of range is refused and changes nothing; it is not clamped.
    if (value < GetMinPosition() || value > GetMaxPosition())
        return false;
    if (FScrollMode == zqmsmRows)
        FRowPosition = value;
    else
        FIndexPosition = value;
    UpdateLayout();
    return true;
}

double TZQMMatrixPanelModel::GetPosition() const
{
    return FScrollMode == zqmsmRows ? FRowPosition : FIndexPosition;
}

double TZQMMatrixPanelModel::GetMaxPosition() const
{
    const int count = GetCellCount();
    if (FScrollMode == zqmsmRows)
    {
        // The last start that still fills the screen: 10 cells in 3 columns give (10 + 2) / 3 = 4
        // rows, so with 2 rows shown the maximum is 2. It is 0 when all rows fit.
        if (FActualColumns > 0 && FActualRows > 0 && count > 0)
            return std::max(0.0, double(count + FActualColumns - 1) / FActualColumns - FActualRows);
        return 0.0;
    }
    // Negative when the cells do not fill a page, so callers must not take it for a valid upper
    // bound.
    return double(count - FActualColumns * FActualRows);
}

void TZQMMatrixPanelModel::StepPosition(double delta)
{
    double& position = FScrollMode == zqmsmRows ? FRowPosition : FIndexPosition;
    position = std::floor(position + delta + 0.5);
    // std::clamp needs an upper bound not below the lower one, and the maximum can be negative,
    // hence the inner max.
    position = std::clamp(position, GetMinPosition(), std::max(GetMinPosition(), GetMaxPosition()));
}

void TZQMMatrixPanelModel::ScrollIntoView(int index, bool relayout, bool toFirst)
{
    // Stepping updates the range many times. With the notification off, listeners get one report
    // at the end, comparing the range with the one saved here.
    FNotifyVisibleChange = false;
    const int first = FFirstVisible;
    const int last = FLastVisible;
    const double startPosition = GetPosition();
    UpdateVisibleRange();

    // Each step is bounded by the position range, so an index that no
    // position can bring into view ends the stepping instead of looping.
    while (index < FFirstVisible && GetPosition() > GetMinPosition())
    {
        StepPosition(-1);
        UpdateVisibleRange();
    }
    // With toFirst the stepping goes on until the first visible cell reaches the index; otherwise
    // it stops as soon as the last visible cell does, which moves the view as little as possible.
    int target = toFirst ? FFirstVisible : FLastVisible;
    if (target >= 0)
    {
        while (target < index && GetPosition() < GetMaxPosition())
        {
            StepPosition(+1);
            UpdateVisibleRange();
            target = toFirst ? FFirstVisible : FLastVisible;
        }
        if (GetPosition() != startPosition && relayout)
            UpdateLayout();
        if ((FFirstVisible != first || FLastVisible != last) && OnVisibleCellsChange)
            OnVisibleCellsChange(FFirstVisible, FLastVisible);
    }
    FNotifyVisibleChange = true;
}

bool TZQMMatrixPanelModel::GetSelected(int index) const
{
    return ValidIndex(index) && FCells[std::size_t(index)].Selected;
}

void TZQMMatrixPanelModel::SetSelected(int index, bool selected)
{
    // With single selection the cell is scrolled into view even when it is being deselected, and
    // the others are cleared only for a new selection.
    if (!FMultiSelect)
    {
        ScrollIntoView(index, true, false);
        if (selected)
            UnselectAll();
    }
    if (!ValidIndex(index))
        return;
    FCells[std::size_t(index)].Selected = selected;
    // Deselecting leaves this value alone, so it can name a cell that is no longer selected.
    if (selected)
        FLastSelectedCell = index;
}

void TZQMMatrixPanelModel::SelectAll()
{
    for (TZQMCellState& cell : FCells)
        cell.Selected = true;
    UpdateLayout();
}

void TZQMMatrixPanelModel::UnselectAll()
{
    for (TZQMCellState& cell : FCells)
        cell.Selected = false;
    UpdateLayout();
}

int TZQMMatrixPanelModel::GetSelectedCount() const
{
    return int(std::count_if(FCells.begin(), FCells.end(), [](const TZQMCellState& c) { return c.Selected; }));
}

void TZQMMatrixPanelModel::CellPressed(int index)
{
    if (!ValidIndex(index))
        return;
    if (FSelectOnClick)
    {
        UnselectAll();
        SetSelected(index, true);
    }
}

int TZQMMatrixPanelModel::CellAt(int x, int y) const
{
    for (int i = std::max(0, FFirstVisible); i <= FLastVisible && i < GetCellCount(); ++i)
    {
        const TZQMRect& b = FCells[std::size_t(i)].Bounds;
        // Right and bottom edges are exclusive, so adjoining cells never both match, and a point
        // in the spacing gives -1.
        if (FCells[std::size_t(i)].Visible && x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom)
            return i;
    }
    return -1;
}

void TZQMMatrixPanelModel::SetCellBorderWidth(int width)
{
    if (width == FCellBorderWidth)
        return;
    FCellBorderWidth = width;
    for (TZQMCellState& cell : FCells)
        cell.Geometry.SetBorderWidth(width);
}

std::string TZQMMatrixPanelModel::GetCellText(int index) const
{
    return ValidIndex(index) ? FCells[std::size_t(index)].Text : std::string();
}

void TZQMMatrixPanelModel::SetCellText(int index, const std::string& text)
{
    if (ValidIndex(index))
        FCells[std::size_t(index)].Text = text;
}

void TZQMMatrixPanelModel::SetActiveLocation(const TRangePoint3D& location)
{
    FActiveLocation = location;
    for (int i = 0; i < GetCellCount(); ++i)
        FCells[std::size_t(i)].Location = i == location.Point[2] ? location : TRangePoint3D::Unset();
}
