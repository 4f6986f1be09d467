/*
 * Builds what is drawn over the visible cells and relays the progress of a long operation. The
 * first displayed index comes from the scroll bar or the panel, and from there each displayed
 * index is translated to a series index before the states are read. The progress part stands
 * alone: a start opens a run, steps add up, and an end closes it.
 */
#include "matrix/MatrixOverlays.h"

#include <algorithm>

#include "matrix/MatrixPanelModel.h"

int ZQMOverlayFirstIndex(bool scrolling, int scrollMode, int scrollPosition, int columns, int panelFirst)
{
    if (!scrolling)
        return panelFirst;
    // Position 2 with 4 columns gives displayed index 8.
    if (scrollMode == zqmsmRows)
        return scrollPosition * columns;
    if (scrollMode == zqmsmIndex)
        return scrollPosition;
    return panelFirst;
}

TZQMOverlayContent ZQMOverlayContentFor(const TZQMImageStates& states, int displayedIndex)
{
    TZQMOverlayContent content;
    const int p = states.DisplayedToSeries(displayedIndex);
    // The default content has an empty text, which clears the overlay.
    if (p < 0)
        return content;
    content.Text = std::to_string(p + 1);
    content.Cross = states.GetImageIgnored(p);
    content.Bookmark = states.GetImageBookmarked(p);
    content.HourGlass = states.GetDisplayOverlayHourGlass(p);
    return content;
}

std::vector<TZQMOverlayContent> ZQMInfoOverlayContents(const TZQMImageStates& states, int first, int count,
                                                       int displayedCount)
{
    std::vector<TZQMOverlayContent> result(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
    {
        const int d = first + i;
        if (d >= 0 && d < displayedCount)
        {
            result[std::size_t(i)] = ZQMOverlayContentFor(states, d);
            // The stand-in overlays show no hour glass; the views do.
            result[std::size_t(i)].HourGlass = false;
        }
    }
    return result;
}

void TZQMProgress::Start(int maximum)
{
    FMaximum = maximum;
    FPosition = 0;
    FRunning = true;
    if (OnProgressStart)
        OnProgressStart(0, maximum);
}

void TZQMProgress::Advance(int step)
{
    // Outside a run steps are dropped, so listeners get no position before a start.
    if (!FRunning)
        return;
    FPosition += step;
    if (OnProgress)
        OnProgress(FPosition);
}

void TZQMProgress::End()
{
    if (!FRunning)
        return;
    FRunning = false;
    if (OnProgressEnd)
        OnProgressEnd();
}
