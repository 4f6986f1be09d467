#pragma once
// The arithmetic of the grid selector: the pop-up's room on the screen, its
// bounds and cells, the selection a drag gives, and the button's clamped
// settings.

#include "settings/ControlTypes.h"

#include <string>

struct TGridSelectorPlacement {
    bool GrowRight = true;
    bool GrowDown = true;
    TRect Anchor;  // the button in screen coordinates
    // The corner the grid grows from.
    TPoint Origin() const;
    friend bool operator==(const TGridSelectorPlacement&, const TGridSelectorPlacement&) = default;
};

// The pop-up's state (columns and rows shown, selection, placement).
class TRQGridPopupModel {
public:
    int GetCellSize() const { return cellSize_; }
    void SetCellSize(int size);  // 1 … 100
    bool GetShowSizeInfo() const { return showSizeInfo_; }
    void SetShowSizeInfo(bool show);
    int MinCellSelectCount = 0;
    int MaxCellSelectCount = 0;
    int GetGridWidth() const { return gridWidth_; }
    int GetGridHeight() const { return gridHeight_; }
    int GetSelectedWidth() const { return selectedWidth_; }
    int GetSelectedHeight() const { return selectedHeight_; }
    const TGridSelectorPlacement& GetPlacement() const { return placement_; }
    // The desktop's work area; empty stands for a failed query (0, 0, 1920, 1080 then).
    TRect WorkArea;

    void GetMaxGridSize(const TGridSelectorPlacement& placement, int& columns, int& rows) const;
    void FixPlacement(TGridSelectorPlacement& placement) const;
    // Stores a placement that leaves room for one cell at least; false otherwise.
    bool SetPlacement(const TGridSelectorPlacement& placement);
    void SetGridDimensions(int columns, int rows);
    // Clamped to the grid; true when it changed.
    bool SetSelection(int columns, int rows);
    // Outer rectangle of the pop-up in screen coordinates.
    TRect GetBounds() const;
    bool IsCellAllowed(int column, int row) const;
    // A cell in the pop-up's client coordinates.
    TRect CellRect(int column, int row) const;
    // The size box in client coordinates (empty without size information).
    TRect SizeBoxRect() const;
    // "3x2", or empty while a count is 0.
    std::string SizeText() const;

private:
    TRect EffectiveWorkArea() const;
    int SizeInfoExtra() const { return showSizeInfo_ ? 22 : 2; }

    int cellSize_ = 20;
    bool showSizeInfo_ = true;
    int gridWidth_ = 3;
    int gridHeight_ = 3;
    int selectedWidth_ = 0;
    int selectedHeight_ = 0;
    TGridSelectorPlacement placement_;
};

// The button's settings with their clamping rules, and the open / drag steps.
class TRQGridSelectorModel {
public:
    int GetGridSize() const { return gridSize_; }
    void SetGridSize(int size);
    int GetDefaultWidth() const { return defaultWidth_; }
    void SetDefaultWidth(int value);
    int GetDefaultHeight() const { return defaultHeight_; }
    void SetDefaultHeight(int value);
    int GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    int GetMaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int value);
    int GetMinCellSelectCount() const { return minCells_; }
    void SetMinCellSelectCount(int value);
    int GetMaxCellSelectCount() const { return maxCells_; }
    void SetMaxCellSelectCount(int value);
    bool ShowSizeInfo = true;

    // Prepares the pop-up for a press on the button at its screen rectangle.
    void Open(TRQGridPopupModel& popup, const TRect& buttonOnScreen) const;
    // One pointer move at (x, y) relative to the button of the given size.
    void Drag(TRQGridPopupModel& popup, const TRect& buttonOnScreen, int x, int y) const;

private:
    int gridSize_ = 20;
    int defaultWidth_ = 3;
    int defaultHeight_ = 3;
    int maxWidth_ = 255;
    int maxHeight_ = 255;
    int minCells_ = 0;
    int maxCells_ = 0;
};
