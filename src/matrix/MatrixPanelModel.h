// The grid of the slice matrix viewer without its painting: how many columns
// and rows of cells fit and how large they are (four layout modes), the
// scroll position (two scroll modes), the visible cell range, the cell
// rectangles and the per-cell selection, text and target location. The panel
// widget owns one of these and paints what it says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "matrix/CellGeometry.h"
#include "view/RangePoint3D.h"

enum TZQMMatrixLayoutMode : std::uint8_t
{
    zqmlmFixedMatrix = 0,
    zqmlmFixedCellSize = 1,
    zqmlmFitAspect = 2,
    zqmlmFitCellSize = 3,
};

enum TZQMMatrixScrollMode : std::uint8_t
{
    zqmsmRows = 0,
    zqmsmIndex = 1,
};

// State of one cell that the layout and the selection need.
struct TZQMCellState
{
    TZQMCellGeometry Geometry;
    // Position of the cell inside the panel (panel coordinates).
    TZQMRect Bounds{0, 0, 50, 50};
    bool Selected = false;
    bool Visible = false;
    bool HasImage = false;
    std::string Text;
    TRangePoint3D Location = TRangePoint3D::Unset();
};

class TZQMMatrixPanelModel
{
public:
    // Reported for a visible index outside the cell list.
    static constexpr TZQMRect OffscreenRect{10000, 10000, 10100, 10100};

    std::function<void(int first, int last)> OnVisibleCellsChange;
    std::function<void(int index, const TZQMRect& imageRect)> OnVisibleCellResize;
    std::function<void()> OnMatrixSizeChange;

    TZQMMatrixPanelModel() = default;

    // ---- Cells ----
    // Replaces all cells: one per entry, each entry the size of that slice
    // (0 x 0 for a missing image). Runs the layout.
    void SetCells(const std::vector<TZQMPoint>& imageSizes);
    void ClearCells();
    int GetCellCount() const { return int(FCells.size()); }
    const TZQMCellState& Cell(int index) const { return FCells.at(std::size_t(index)); }
    void SetCellImageSize(int index, int width, int height);

    // ---- Panel size and layout ----
    void SetPanelSize(int width, int height);
    int PanelWidth() const { return FWidth; }
    int PanelHeight() const { return FHeight; }
    void SetMatrixSize(int columns, int rows);
    int RequestedColumns() const { return FColumns; }
    int RequestedRows() const { return FRows; }
    void SetLayoutMode(TZQMMatrixLayoutMode mode);
    TZQMMatrixLayoutMode LayoutMode() const { return FLayoutMode; }
    void SetScrollMode(TZQMMatrixScrollMode mode);
    TZQMMatrixScrollMode ScrollMode() const { return FScrollMode; }
    void SetSpacing(int spacing);
    int Spacing() const { return FSpacing; }
    void SetPreferredCellSize(int width, int height);
    int GetColumnCount() const { return FActualColumns; }
    int GetRowCount() const { return FActualRows; }
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }
    int GetExpectedHeight(int cellHeight) const;
    void UpdateLayout();

    // ---- Scrolling ----
    bool SetPosition(double value);
    double GetPosition() const;
    double GetMinPosition() const { return 0.0; }
    double GetMaxPosition() const;
    void ScrollIntoView(int index, bool relayout, bool toFirst);
    int FirstVisible() const { return FFirstVisible; }
    int LastVisible() const { return FLastVisible; }

    // ---- Selection ----
    bool GetSelected(int index) const;
    void SetSelected(int index, bool selected);
    void SelectAll();
    void UnselectAll();
    int GetSelectedCount() const;
    int LastSelectedCell() const { return FLastSelectedCell; }
    void SetMultiSelect(bool multi) { FMultiSelect = multi; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetSelectOnClick(bool select) { FSelectOnClick = select; }
    bool SelectOnClick() const { return FSelectOnClick; }
    // A press on a cell: selects only that cell when select-on-click is on.
    void CellPressed(int index);
    // The cell under a panel point, or -1.
    int CellAt(int x, int y) const;

    // ---- Per-cell values ----
    void SetCellBorderWidth(int width);
    int CellBorderWidth() const { return FCellBorderWidth; }
    std::string GetCellText(int index) const;
    void SetCellText(int index, const std::string& text);
    // The cell whose index equals the location's Z gets it, the others none.
    void SetActiveLocation(const TRangePoint3D& location);
    const TRangePoint3D& ActiveLocation() const { return FActiveLocation; }

private:
    static int CellSizeFor(int total, int n, int spacing);
    static double CellCountFor(int total, int cellSize, int spacing);
    void FitToAspect(int& cols, int& rows, int& cw, int& ch, double aspect) const;
    void FitToCellSize(int& cols, int& rows, int& cw, int& ch) const;
    void KeepScrollPosition();
    void UpdateVisibleRange();
    void PositionCells();
    void StepPosition(double delta);
    bool ValidIndex(int index) const { return index >= 0 && index < GetCellCount(); }

    std::vector<TZQMCellState> FCells;
    TZQMMatrixLayoutMode FLayoutMode = zqmlmFixedMatrix;
    TZQMMatrixScrollMode FScrollMode = zqmsmIndex;
    int FLastSelectedCell = -1;
    int FSpacing = 0;
    int FPreferredCellWidth = 256;
    int FPreferredCellHeight = 256;
    int FCellHeight = 0;
    int FCellWidth = 0;
    int FColumns = 3;
    int FRows = 3;
    int FActualColumns = 0;
    int FActualRows = 0;
    int FFirstVisible = 0;
    int FLastVisible = 0;
    double FIndexPosition = 0;
    double FRowPosition = 0;
    bool FSelectOnClick = true;
    int FCellBorderWidth = 0;
    bool FMultiSelect = true;
    bool FNotifyVisibleChange = true;
    TRangePoint3D FActiveLocation = TRangePoint3D::Unset();
    int FWidth = 0;
    int FHeight = 0;
};
