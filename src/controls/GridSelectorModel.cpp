/*
 * Works out where a grid pop-up opens beside its button, how many cells it shows and how many a
 * drag selects. TRQGridSelectorModel holds the settings and drives a TRQGridPopupModel, which
 * keeps the placement, grid size and selection. Open passes the settings on and picks the
 * directions with more room when the default grid does not fit; Drag then handles each pointer
 * move. In both, placement is stored before the grid size and the grid size before the selection,
 * because each step is limited by the one before.
 */
#include "controls/GridSelectorModel.h"

#include <algorithm>
#include <cmath>
#include <string>

TPoint TGridSelectorPlacement::Origin() const
{
    // The grid lines up with the button's far edge on the side it grows away from: growing right
    // starts at the button's left edge, growing down at its bottom.
    return TPoint{GrowRight ? Anchor.Left : Anchor.Right, GrowDown ? Anchor.Bottom : Anchor.Top};
}

void TRQGridPopupModel::SetCellSize(int size)
{
    cellSize_ = std::clamp(size, 1, 100);
}

void TRQGridPopupModel::SetShowSizeInfo(bool show)
{
    showSizeInfo_ = show;
}

TRect TRQGridPopupModel::EffectiveWorkArea() const
{
    return WorkArea.IsEmpty() ? TRect{0, 0, 1920, 1080} : WorkArea;
}

void TRQGridPopupModel::GetMaxGridSize(const TGridSelectorPlacement& placement, int& columns, int& rows) const
{
    const TRect area = EffectiveWorkArea();
    const TPoint o = placement.Origin();
    const int c = cellSize_;
    // The 2 pixels are the border. In a work area of 0, 0, 1920, 1080 with 20-pixel cells, an
    // origin at X = 100 leaves 1818 / 20 = 90 columns to the right.
    columns = placement.GrowRight ? (area.Right - area.Left - o.X - 2) / c : (o.X - 2) / c;
    rows = placement.GrowDown ? (area.Bottom - area.Top - o.Y - SizeInfoExtra()) / c : (o.Y - SizeInfoExtra()) / c;
}

void TRQGridPopupModel::FixPlacement(TGridSelectorPlacement& placement) const
{
    int columns = 0, rows = 0;
    GetMaxGridSize(placement, columns, rows);
    // Each axis is turned on its own and the new direction is not measured again, so SetPlacement
    // can still refuse the result.
    if (columns < 1) {
        placement.GrowRight = !placement.GrowRight;
    }
    if (rows < 1) {
        placement.GrowDown = !placement.GrowDown;
    }
}

bool TRQGridPopupModel::SetPlacement(const TGridSelectorPlacement& placement)
{
    // False also means that the placement is already stored, so it does not by itself signal a
    // lack of room.
    if (placement == placement_) {
        return false;
    }
    int columns = 0, rows = 0;
    GetMaxGridSize(placement, columns, rows);
    // This check also protects the clamps below, since std::clamp requires an upper bound that is
    // not less than 1. A refused placement leaves the old one and its grid untouched.
    if (columns < 1 || rows < 1) {
        return false;
    }
    placement_ = placement;
    gridWidth_ = std::clamp(gridWidth_, 1, columns);
    gridHeight_ = std::clamp(gridHeight_, 1, rows);
    return true;
}

void TRQGridPopupModel::SetGridDimensions(int columns, int rows)
{
    int maxColumns = 0, maxRows = 0;
    GetMaxGridSize(placement_, maxColumns, maxRows);
    // The available room has the last word: when it is below 1, the result is too. std::clamp
    // would be undefined with such bounds, and SetSelection guards its own upper bounds with 0 for
    // the same reason.
    columns = std::min(std::max(columns, 1), maxColumns);
    rows = std::min(std::max(rows, 1), maxRows);
    gridWidth_ = columns;
    gridHeight_ = rows;
}

bool TRQGridPopupModel::SetSelection(int columns, int rows)
{
    columns = std::clamp(columns, 0, std::max(gridWidth_, 0));
    rows = std::clamp(rows, 0, std::max(gridHeight_, 0));
    if (columns == selectedWidth_ && rows == selectedHeight_) {
        return false;
    }
    selectedWidth_ = columns;
    selectedHeight_ = rows;
    return true;
}

TRect TRQGridPopupModel::GetBounds() const
{
    // A 3 by 3 grid of 20-pixel cells is 62 wide and, with the size box, 82 high.
    const int width = gridWidth_ * cellSize_ + 2;
    const int height = gridHeight_ * cellSize_ + SizeInfoExtra();
    const TPoint o = placement_.Origin();
    const int left = placement_.GrowRight ? o.X : o.X - width;
    const int top = placement_.GrowDown ? o.Y : o.Y - height;
    return TRect{left, top, left + width, top + height};
}

bool TRQGridPopupModel::IsCellAllowed(int column, int row) const
{
    // The zero-based cell stands for the whole block from the origin to it. With a limit of 6,
    // column 2 and row 1 give 3 x 2 = 6 and pass, while column 2 and row 2 give 9 and fail; a
    // limit of 0 allows all.
    return MaxCellSelectCount <= 0 || static_cast<long long>(column + 1) * (row + 1) <= MaxCellSelectCount;
}

TRect TRQGridPopupModel::CellRect(int column, int row) const
{
    const TRect bounds = GetBounds();
    const int c = cellSize_;
    // Column 0 and row 0 lie next to the button, so they count from the right or bottom edge when
    // the grid grows left or up.
    const int left = placement_.GrowRight ? column * c + 1 : bounds.Width() - (column + 1) * c;
    const int top = placement_.GrowDown ? row * c + 1 : bounds.Height() - (row + 1) * c;
    return TRect{left, top, left + c, top + c};
}

TRect TRQGridPopupModel::SizeBoxRect() const
{
    if (!showSizeInfo_) {
        return {};
    }
    const TRect bounds = GetBounds();
    // The box takes the end away from the button: below the last row when growing down, above the
    // grid when growing up.
    if (placement_.GrowDown) {
        return TRect{1, gridHeight_ * cellSize_ + 1, bounds.Width() - 1, bounds.Height() - 1};
    }
    return TRect{1, 1, bounds.Width() - 1, 21};
}

std::string TRQGridPopupModel::SizeText() const
{
    if (selectedWidth_ == 0 || selectedHeight_ == 0) {
        return {};
    }
    return std::to_string(selectedWidth_) + "x" + std::to_string(selectedHeight_);
}

void TRQGridSelectorModel::SetGridSize(int size)
{
    gridSize_ = std::clamp(size, 1, 100);
}

void TRQGridSelectorModel::SetDefaultWidth(int value)
{
    // The current maximum limits the value, so a larger maximum has to be set before a default
    // that needs it.
    defaultWidth_ = std::clamp(value, 1, maxWidth_);
}

void TRQGridSelectorModel::SetDefaultHeight(int value)
{
    defaultHeight_ = std::clamp(value, 1, maxHeight_);
}

void TRQGridSelectorModel::SetMaxWidth(int value)
{
    maxWidth_ = std::clamp(value, 1, 255);
    defaultWidth_ = std::min(defaultWidth_, maxWidth_);
}

void TRQGridSelectorModel::SetMaxHeight(int value)
{
    maxHeight_ = std::clamp(value, 1, 255);
    defaultHeight_ = std::min(defaultHeight_, maxHeight_);
}

void TRQGridSelectorModel::SetMinCellSelectCount(int value)
{
    minCells_ = std::clamp(value, 0, 65536);
    // A maximum of 0 means no limit and stays so. Otherwise the latest call wins: a minimum of 6
    // raises a maximum of 4 to 6, and a maximum of 4 set afterwards lowers the minimum to 4.
    if (maxCells_ > 0 && maxCells_ < minCells_) {
        maxCells_ = minCells_;
    }
}

void TRQGridSelectorModel::SetMaxCellSelectCount(int value)
{
    maxCells_ = std::clamp(value, 0, 65536);
    if (minCells_ > 0 && minCells_ > maxCells_) {
        minCells_ = maxCells_;
    }
}

void TRQGridSelectorModel::Open(TRQGridPopupModel& popup, const TRect& buttonOnScreen) const
{
    // Cell size and size box must be passed on before any GetMaxGridSize call, which computes the
    // room from them.
    popup.SetCellSize(gridSize_);
    popup.SetShowSizeInfo(ShowSizeInfo);
    popup.MinCellSelectCount = minCells_;
    popup.MaxCellSelectCount = maxCells_;
    TGridSelectorPlacement placement{true, true, buttonOnScreen};
    int columns = 0, rows = 0, otherColumns = 0, otherRows = 0;
    popup.GetMaxGridSize(placement, columns, rows);
    TGridSelectorPlacement left = placement;
    left.GrowRight = false;
    popup.GetMaxGridSize(left, otherColumns, otherRows);
    // The side changes only if the default does not fit and the other side has more room. With
    // room for 1 column to the right, 95 to the left and a default of 3, the grid grows left.
    if (columns < defaultWidth_ && otherColumns > columns) {
        placement.GrowRight = false;
    }
    popup.GetMaxGridSize(placement, columns, rows);
    TGridSelectorPlacement up = placement;
    up.GrowDown = false;
    popup.GetMaxGridSize(up, otherColumns, otherRows);
    if (rows < defaultHeight_ && otherRows > rows) {
        placement.GrowDown = false;
    }
    popup.SetPlacement(placement);
    popup.SetGridDimensions(defaultWidth_, defaultHeight_);
}

void TRQGridSelectorModel::Drag(TRQGridPopupModel& popup, const TRect& buttonOnScreen, int x, int y) const
{
    const int width = buttonOnScreen.Width();
    const int height = buttonOnScreen.Height();
    TGridSelectorPlacement placement = popup.GetPlacement();
    placement.Anchor = buttonOnScreen;
    // The direction is sticky while the pointer is over the button: growth to the right ends only
    // at x < 0, and returns only at x > width. The vertical axis works alike.
    if (placement.GrowRight) {
        placement.GrowRight = x >= 0;
    } else {
        placement.GrowRight = x > width;
    }
    if (placement.GrowDown) {
        placement.GrowDown = y >= 0;
    } else {
        placement.GrowDown = y > height;
    }
    popup.FixPlacement(placement);

    // Distances are measured from the grid's origin in its growing direction, so they are negative
    // while the pointer is on the wrong side of it.
    const int dx = placement.GrowRight ? x : width - x;
    const int dy = placement.GrowDown ? y - height : -y;
    const double c = popup.GetCellSize();
    double fx = dx;
    double fy = dy;
    const double length = std::sqrt(fx * fx + fy * fy);
    double stepX = 0.0;
    double stepY = 0.0;
    if (length > 0.0) {
        stepX = fx / length * c * 0.5;
        stepY = fy / length * c * 0.5;
    }
    // Counts the cell under the pointer as taken: with 20-pixel cells a distance of 0 gives 1 and
    // 45 gives 3, while any negative distance gives 0 or less.
    auto count = [c](double d) { return static_cast<long long>(std::trunc(d / c + 1.0)); };
    long long columns = count(fx);
    long long rows = count(fy);
    // The search only runs in the grid's quadrant with a direction to follow;
    // over the button (no rows or columns) nothing is selected.
    const bool searchable = length > 0.0 && columns > 0 && rows > 0;
    // Moves outwards along the pointer's direction in half-cell steps until the minimum is met.
    // With 20-pixel cells, a minimum of 6 and distances of 30 and 30, 2 x 2 grows to 3 x 3.
    // Without a direction both steps would be 0 and the loop would not end.
    if (searchable && minCells_ > 0) {
        while (columns * rows < minCells_ && columns > 0 && rows > 0) {
            fx += stepX;
            fy += stepY;
            columns = count(fx);
            rows = count(fy);
        }
    }
    // Moves back towards the origin. Running after the growth, it lets the maximum win over the
    // minimum.
    if (searchable) {
        while ((columns > maxWidth_ || rows > maxHeight_ || (maxCells_ > 0 && columns * rows > maxCells_)) &&
               columns > 0 && rows > 0) {
            fx -= stepX;
            fy -= stepY;
            columns = count(fx);
            rows = count(fy);
        }
    }
    if (columns <= 0 || rows <= 0) {
        columns = 0;
        rows = 0;
    }
    // Starting from the present size lets the grid grow with the pointer without shrinking when it
    // returns; only a lack of room makes it smaller.
    const int shownColumns =
        std::max(popup.GetGridWidth(), std::min(dx / static_cast<int>(c) + 1, maxWidth_));
    const int shownRows = std::max(popup.GetGridHeight(), std::min(dy / static_cast<int>(c) + 1, maxHeight_));
    popup.SetPlacement(placement);
    popup.SetGridDimensions(shownColumns, shownRows);
    popup.SetSelection(static_cast<int>(std::min<long long>(columns, 65535)),
                       static_cast<int>(std::min<long long>(rows, 65535)));
}
