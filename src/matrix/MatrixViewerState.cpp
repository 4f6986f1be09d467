/*
 * Turns clicks, scroll bar events and index changes into selection and scrolling of the panel
 * model, and tells the viewer through optional callbacks. The panel holds which cells are
 * selected; this class adds the one active index, -1 for none, from which shift ranges start.
 * Scrolling is a state with a start and an end: the first movement opens it, and a release, the
 * timer or a direct call closes it. Methods that may move the active index save the old one first,
 * so that a change is reported once, after the work is done.
 */
#include "matrix/MatrixViewerState.h"

#include <algorithm>
#include <cmath>

bool ZQMIsViewBoundTool(TRQActiveTool tool)
{
    // A range test on enum values: a tool added between these two joins the set.
    return (tool >= rqatLine && tool <= rqatCalibrate) || IsRoiTool(tool);
}

bool ZQMIsSelectionBlockingTool(TRQActiveTool tool)
{
    return tool == rqatZoom || tool == rqatPan || tool == rqatColorPick || tool == rqatCB || ZQMIsViewBoundTool(tool);
}

TZQMMatrixViewerState::TZQMMatrixViewerState(TZQMMatrixPanelModel& panel, IZQMSingleShotTimer& endScrollTimer)
    : FPanel(panel), FTimer(endScrollTimer)
{
}

void TZQMMatrixViewerState::Highlight()
{
    if (OnHighlightActiveCell)
        OnHighlightActiveCell(FLastSelectedIndex);
}

void TZQMMatrixViewerState::SelectOnly(int index)
{
    FPanel.UnselectAll();
    FPanel.SetSelected(index, true);
    FLastSelectedIndex = index;
    Highlight();
}

bool TZQMMatrixViewerState::Click(int cell, bool ctrl, bool shift, TRQActiveTool tool)
{
    bool carryOn = true;
    const int old = FLastSelectedIndex;
    // A blocked tool or a click outside the cells changes nothing and returns true, as a plain
    // click does; false is returned only for ctrl and shift clicks.
    if (ZQMIsSelectionBlockingTool(tool) || SelectionForbidden || cell < 0 || cell >= FPanel.GetCellCount())
        return carryOn;
    if (ctrl)
    {
        carryOn = false;
        if (cell == FLastSelectedIndex && FPanel.GetSelected(cell))
        {
            int nearest = -1;
            // The active cell is deselected only if another selected cell can take over, so
            // ctrl-clicking the last one leaves it selected.
            if (FindNearestSelectedCell(cell, nearest))
            {
                FPanel.SetSelected(cell, false);
                FLastSelectedIndex = nearest;
                Highlight();
            }
        }
        else
        {
            const bool selected = !FPanel.GetSelected(cell);
            FPanel.SetSelected(cell, selected);
            if (selected)
            {
                FLastSelectedIndex = cell;
                Highlight();
            }
        }
    }
    else if (shift)
    {
        carryOn = false;
        FPanel.UnselectAll();
        if (FLastSelectedIndex < 0)
        {
            FLastSelectedIndex = cell;
            Highlight();
        }
        else
        {
            // The active index stays put, so further shift clicks span from the same cell, in
            // either direction.
            const int from = std::min(FLastSelectedIndex, cell);
            const int to = std::max(FLastSelectedIndex, cell);
            for (int i = from; i <= to; ++i)
                FPanel.SetSelected(i, true);
            Highlight();
        }
    }
    else
    {
        SelectOnly(cell);
    }
    if (FLastSelectedIndex != old)
    {
        if (OnUnselectGraphics)
            OnUnselectGraphics();
        if (OnLastSelectedImageChange)
            OnLastSelectedImageChange();
    }
    return carryOn;
}

bool TZQMMatrixViewerState::FindNearestSelectedCell(int index, int& found) const
{
    const int n = FPanel.GetCellCount();
    for (int d = 1; d <= std::max(index, n - index); ++d)
    {
        // Searches outwards, lower side first, so on a tie the lower index wins: from 5 with 3 and
        // 7 selected, 3 is found. Clamping to the ends only repeats an edge cell.
        const int lower = std::max(index - d, 0);
        const int upper = std::min(index + d, n - 1);
        for (int candidate : {lower, upper})
            if (candidate != index && FPanel.GetSelected(candidate))
            {
                found = candidate;
                return true;
            }
    }
    return false;
}

void TZQMMatrixViewerState::SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex,
                                                      bool force)
{
    const int old = FLastSelectedIndex;
    if (index < 0 || index >= FPanel.GetCellCount())
    {
        UnSelectAllImages();
    }
    else if (index != FLastSelectedIndex || force)
    {
        auto selectAndShow = [&] {
            SelectOnly(index);
            // Without a first index the view moves just far enough to show the cell; with one,
            // that index is brought to the top of the page instead.
            if (firstIndex < 0)
                FPanel.ScrollIntoView(index, true, false);
            else
                FPanel.ScrollIntoView(firstIndex, true, true);
        };
        switch (mode)
        {
        case zqmsivNone:
            SelectOnly(index);
            break;
        case zqmsivScrollAndEnd:
            // The selection and the move happen inside a scrolling phase, so listeners see the
            // start before them and the end after.
            StartScrolling();
            selectAndShow();
            EndScrolling(true);
            break;
        case zqmsivScroll:
            selectAndShow();
            break;
        }
        if (OnViewChange)
            OnViewChange();
    }
    if (FLastSelectedIndex != old && OnLastSelectedImageChange)
        OnLastSelectedImageChange();
}

void TZQMMatrixViewerState::SelectAllImages()
{
    const int old = FLastSelectedIndex;
    FPanel.SelectAll();
    if (FLastSelectedIndex < 0 && FPanel.GetCellCount() > 0)
    {
        FLastSelectedIndex = 0;
        Highlight();
    }
    if (FLastSelectedIndex != old && OnLastSelectedImageChange)
        OnLastSelectedImageChange();
}

void TZQMMatrixViewerState::UnSelectAllImages()
{
    FPanel.UnselectAll();
    FLastSelectedIndex = -1;
    if (OnUnselectGraphics)
        OnUnselectGraphics();
}

void TZQMMatrixViewerState::StartScrolling()
{
    const bool wasScrolling = FScrolling;
    FScrolling = true;
    // Repeated calls during one scroll are silent, so a drag with many positions reports a single
    // start.
    if (!wasScrolling)
    {
        if (OnUnselectGraphics)
            OnUnselectGraphics();
        if (OnScrollStart)
            OnScrollStart();
    }
}

void TZQMMatrixViewerState::EndScrolling(bool showViews)
{
    // Cleared before the callback, so a handler already sees scrolling as over.
    FScrolling = false;
    if (OnScrollEnd)
        OnScrollEnd(showViews);
    FPanel.UpdateLayout();
}

void TZQMMatrixViewerState::ScrollBarPositionChanged(int position)
{
    const int old = FLastSelectedIndex;
    StartScrolling();
    // In stack mode the scroll position is itself a cell index, and that cell becomes the active
    // one.
    if (StackMode && position >= 0 && position < FPanel.GetCellCount())
        SelectOnly(position);
    FPanel.SetPosition(position);
    if (OnViewChange)
        OnViewChange();
    if (FLastSelectedIndex != old && OnLastSelectedImageChange)
        OnLastSelectedImageChange();
}

void TZQMMatrixViewerState::ScrollBarKeyStep()
{
    // Key steps restart the delay, so scrolling ends once, after the last key, not between two
    // steps.
    FTimer.Stop();
    FTimer.Start(EndScrollDelayMs);
}

void TZQMMatrixViewerState::ScrollBarReleased()
{
    if (FScrolling)
        EndScrolling(true);
}

void TZQMMatrixViewerState::EndScrollTimerFired()
{
    // If a release has already ended the scrolling, the check below keeps the end from being
    // reported twice.
    FTimer.Stop();
    if (FScrolling)
        EndScrolling(true);
}

int TZQMMatrixViewerState::ScrollBarMaximum() const
{
    // The scroll bar needs a whole number from 0 up: 2.33 becomes 2, and a negative maximum
    // becomes 0.
    return std::max(0, int(std::trunc(FPanel.GetMaxPosition())));
}
