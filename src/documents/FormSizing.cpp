/*
 * Keeps a form's sizing limits and turns window rectangles into ones that respect them. A setter
 * stores a limit and reports a change, after which the form runs ApplyConstraints; a drag goes
 * through HandleSizing instead. Both count the aspect margins as frame and leave the arithmetic to
 * the controls' sizing functions, converting between the two rectangle types on the way. The
 * client variant builds on the work-area variant, which falls back to the plain one when no ratio
 * is kept. The update lock count is independent of all this.
 */
#include "documents/FormSizing.h"

#include "controls/WindowSizing.h"

#include <algorithm>

namespace {

TRect ToTRect(const TRQFormRect& r) { return TRect{r.Left, r.Top, r.Right, r.Bottom}; }
TRQFormRect FromTRect(const TRect& r) { return TRQFormRect{r.Left, r.Top, r.Right, r.Bottom}; }
TPoint ToTPoint(const TRQFormPoint& p) { return TPoint{p.x, p.y}; }

}  // namespace

bool TRQFormSizing::SetKeepAspectRatio(bool on)
{
    if (on == KeepAspectRatio)
        return false;
    KeepAspectRatio = on;
    return true;
}

bool TRQFormSizing::SetAspectRatio(int x, int y)
{
    // Both parts are checked before anything is stored, so a pair such as 4 by 0 leaves the old
    // ratio whole.
    if (x < 1 || y < 1 || (x == AspectRatio.x && y == AspectRatio.y))
        return false;
    AspectRatio = {x, y};
    return true;
}

bool TRQFormSizing::SetAspectMargins(int left, int top, int right, int bottom)
{
    const TRQFormRect margins{left, top, right, bottom};
    if (margins == AspectMargins)
        return false;
    AspectMargins = margins;
    return true;
}

bool TRQFormSizing::SetMinimumSize(int width, int height)
{
    // Zero is accepted here, while the maximum starts at 1.
    if (width < 0 || height < 0 || (width == MinimumSize.x && height == MinimumSize.y))
        return false;
    MinimumSize = {width, height};
    return true;
}

bool TRQFormSizing::SetMaximumSize(int width, int height)
{
    if (width < 1 || height < 1 || (width == MaximumSize.x && height == MaximumSize.y))
        return false;
    MaximumSize = {width, height};
    return true;
}

// Adds the margins to the window's frame side by side: a left frame of 8 and a left margin of 10
// give 18.
TRQFormRect TRQFormSizing::Frame(const TRQFormRect& frame) const
{
    return {frame.Left + AspectMargins.Left, frame.Top + AspectMargins.Top, frame.Right + AspectMargins.Right,
            frame.Bottom + AspectMargins.Bottom};
}

void TRQFormSizing::HandleSizing(int edge, TRQWindowRect& rect, const TRQFormRect& frame, bool hasBounds,
                                 const TRQWindowRect& bounds) const
{
    // The sizing functions correct a rectangle of the controls' type in place, so a converted copy
    // is worked on and written back at the end.
    TRect r = ToTRect(rect);
    const TRect f = ToTRect(Frame(frame));
    if (KeepAspectRatio) {
        const int options = hasBounds ? kSizingKeepTop : 0;
        HandleAspectSizing(WM_SIZING, edge, r, options, f, ToTPoint(AspectRatio), ToTPoint(MinimumSize),
                           ToTPoint(MaximumSize), ToTRect(bounds));
    } else {
        HandleMinMaxSizing(WM_SIZING, edge, r, f, ToTPoint(MinimumSize), ToTPoint(MaximumSize));
    }
    rect = FromTRect(r);
}

TRQWindowRect TRQFormSizing::ApplyConstraints(const TRQWindowRect& window, const TRQFormRect& frame,
                                              int clientWidth, int clientHeight) const
{
    const TRect f = ToTRect(Frame(frame));
    if (KeepAspectRatio) {
        // The longer inner side spans the square the aspect is fitted into. A client of 800 by 500
        // without margins gives 800; with a frame of 8, 30, 8, 8 and the window at 100, 50 the
        // bounds become 100, 50, 916, 888.
        const int side = std::max(clientWidth - AspectMargins.Left - AspectMargins.Right,
                                  clientHeight - AspectMargins.Top - AspectMargins.Bottom);
        // f contains the margins that were taken off the side, so they come back exactly once.
        const TRect bounds{window.Left, window.Top, window.Left + f.Left + f.Right + side,
                           window.Top + f.Top + f.Bottom + side};
        return FromTRect(
            CalcAspectBoundsRect(bounds, f, ToTPoint(AspectRatio), ToTPoint(MinimumSize), ToTPoint(MaximumSize)));
    }
    return FromTRect(CalcClampedBoundsRect(ToTRect(window), f, ToTPoint(MinimumSize), ToTPoint(MaximumSize)));
}

TRQWindowRect TRQFormSizing::ApplyConstraints(const TRQWindowRect& window, const TRQFormRect& frame,
                                              int clientWidth, int clientHeight,
                                              const TRQWindowRect& workArea) const
{
    // Without a kept ratio the window is not pulled into the area; an empty area is ignored, as it
    // would cut the size to nothing.
    if (!KeepAspectRatio || workArea.Width() <= 0 || workArea.Height() <= 0)
        return ApplyConstraints(window, frame, clientWidth, clientHeight);
    const TRect f = ToTRect(Frame(frame));
    const int side = std::max(clientWidth - AspectMargins.Left - AspectMargins.Right,
                              clientHeight - AspectMargins.Top - AspectMargins.Bottom);
    // The square the aspect is fitted into, cut to the area's size.
    const int width = std::min(f.Left + f.Right + side, workArea.Width());
    const int height = std::min(f.Top + f.Bottom + side, workArea.Height());
    const TRect bounds{window.Left, window.Top, window.Left + width, window.Top + height};
    const TRQWindowRect fitted = FromTRect(
        CalcAspectBoundsRect(bounds, f, ToTPoint(AspectRatio), ToTPoint(MinimumSize), ToTPoint(MaximumSize)));
    // The zero minimums add no lower bound here, so the area has the last word on the size.
    return FitToWorkArea(fitted, workArea, 0, 0);
}

TRQWindowRect TRQFormSizing::ApplyClientConstraints(const TRQWindowRect& client, const TRQFormRect& frame,
                                                    const TRQWindowRect& workArea) const
{
    // The constraints work on outer rectangles, so the frame is put on first and taken off the
    // result: a client left of 100 with a frame of 8 goes in as 92.
    const TRQWindowRect outer{client.Left - frame.Left, client.Top - frame.Top, client.Right + frame.Right,
                              client.Bottom + frame.Bottom};
    const TRQWindowRect next = ApplyConstraints(outer, frame, client.Width(), client.Height(), workArea);
    return {next.Left + frame.Left, next.Top + frame.Top, next.Right - frame.Right, next.Bottom - frame.Bottom};
}

// Nested calls just raise the count and answer false.
bool TRQFormSizing::BeginUpdate() { return ++UpdateLockCount == 1; }

bool TRQFormSizing::EndUpdate()
{
    // A negative count would make the next BeginUpdate miss the step to 1. A call without a
    // matching begin stays at zero and answers true.
    if (UpdateLockCount > 0)
        --UpdateLockCount;
    return UpdateLockCount == 0;
}

TRQWindowRect TRQFormSizing::FitToWorkArea(const TRQWindowRect& window, const TRQWindowRect& workArea, int minWidth,
                                           int minHeight)
{
    // The area wins over the minimum: a minimum of 500 in an area 400 wide gives 400.
    const int width = std::min(workArea.Width(), std::max(window.Width(), minWidth));
    const int height = std::min(workArea.Height(), std::max(window.Height(), minHeight));
    // The right edge is brought in first, then the left. In an area from 0 to 1920 a window 400
    // wide at 1800 moves to 1520, and one at -50 moves to 0.
    const int left = std::max(workArea.Left, std::min(workArea.Right - width, window.Left));
    const int top = std::max(workArea.Top, std::min(workArea.Bottom - height, window.Top));
    return {left, top, left + width, top + height};
}
