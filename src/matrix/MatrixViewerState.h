// Selection and scrolling of the slice matrix viewer without its widgets:
// the active cell and the selected cells with their click rules (plain,
// ctrl and shift), the selection by index with its scroll-into-view modes,
// and the scrolling state: views hidden while the matrix scrolls, shown again
// when the scroll ends (button release, or 200 ms after the last key step).
#pragma once

#include <functional>

#include "matrix/MatrixPanelModel.h"
#include "view/UberImageTypes.h"

enum TZQMScrollIntoViewMode : std::uint8_t
{
    zqmsivNone = 0,
    zqmsivScrollAndEnd = 1,
    zqmsivScroll = 2,
};

// A restartable single-shot timer; the viewer gives a QTimer, tests a fake.
class IZQMSingleShotTimer
{
public:
    virtual ~IZQMSingleShotTimer() = default;
    virtual void Start(int milliseconds) = 0; // (re)starts
    virtual void Stop() = 0;
};

// Tools that act on one image only: drawings and ROIs.
bool ZQMIsViewBoundTool(TRQActiveTool tool);
// Tools whose click is for the tool, not for the selection.
bool ZQMIsSelectionBlockingTool(TRQActiveTool tool);

class TZQMMatrixViewerState
{
public:
    static constexpr int EndScrollDelayMs = 200;

    TZQMMatrixViewerState(TZQMMatrixPanelModel& panel, IZQMSingleShotTimer& endScrollTimer);

    // ---- Events ----
    std::function<void()> OnLastSelectedImageChange;
    std::function<void()> OnViewChange;
    std::function<void()> OnUnselectGraphics;
    // The active cell's frame colour goes to this cell (-1: none).
    std::function<void(int index)> OnHighlightActiveCell;
    // Scrolling starts: the views write their state to the image XML and hide.
    std::function<void()> OnScrollStart;
    // Scrolling ends: the views get the images of the visible cells and show.
    std::function<void(bool showViews)> OnScrollEnd;

    // ---- Selection ----
    int LastSelectedIndex() const { return FLastSelectedIndex; }
    // A left click on a cell with a tool; the result tells the view whether
    // to start its own tool action (false for ctrl and shift clicks).
    bool Click(int cell, bool ctrl, bool shift, TRQActiveTool tool);
    bool FindNearestSelectedCell(int index, int& found) const;
    void SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex, bool force);
    void SelectAllImages();
    void UnSelectAllImages();
    // Set by a subclass that forbids click selection.
    bool SelectionForbidden = false;
    // Stack mode: the scroll position is the active image.
    bool StackMode = false;

    // ---- Scrolling ----
    bool Scrolling() const { return FScrolling; }
    void StartScrolling();
    void EndScrolling(bool showViews);
    // The scroll bar moved to a new position.
    void ScrollBarPositionChanged(int position);
    // A key step of the scroll bar (PgUp/PgDn/arrows): the scroll ends after
    // a pause.
    void ScrollBarKeyStep();
    // The thumb or a button was released.
    void ScrollBarReleased();
    // The end-scroll timer fired.
    void EndScrollTimerFired();
    // Scroll bar range: 0 .. max(0, trunc(max position)).
    int ScrollBarMaximum() const;

private:
    void SelectOnly(int index);
    void Highlight();

    TZQMMatrixPanelModel& FPanel;
    IZQMSingleShotTimer& FTimer;
    int FLastSelectedIndex = -1;
    bool FScrolling = false;
};
