/*
 * Works out window rectangles by taking the frame off, correcting the client size and putting the
 * frame back on. The drag handlers edit the caller's rectangle in place and report whether they
 * dealt with the message, while the bounds calculations return a new rectangle. The aspect
 * variants of both groups share one clamping step, so a dragged window and a computed one obey the
 * same limits. No state is kept between calls.
 */
#include "controls/WindowSizing.h"

#include "controls/NumberOperations.h"

#include <algorithm>

namespace {

int Round(double value)
{
    std::int32_t result = 0;
    RoundToIntClamped(result, 1, value);
    return result;
}

// Guards the divisions: Y = 0 would break Ratio, and X = 0 would give a ratio of 0, by which
// widths are later divided.
bool HasArea(const TPoint& aspect) { return aspect.X > 0 && aspect.Y > 0; }

double Ratio(const TPoint& aspect) { return static_cast<double>(aspect.X) / aspect.Y; }

// Clamps (w, h) to the width limits the ratio gives; the minimum wins when
// the limits cross.
void ClampToAspectLimits(int& w, int& h, double ratio, const TPoint& minSize, const TPoint& maxSize)
{
    // Height limits are turned into width limits so that one comparison covers both. With ratio
    // 1.5, a minimum of 200 x 200 gives max(200, 300) = 300 and a maximum of 900 x 500 gives
    // min(900, 750) = 750.
    const int minWidth = std::max(minSize.X, Round(minSize.Y * ratio));
    const int maxWidth = std::min(maxSize.X, Round(maxSize.Y * ratio));
    if (w >= maxWidth) {
        w = maxWidth;
        h = Round(w / ratio);
    }
    if (minWidth >= w) {
        w = minWidth;
        h = Round(w / ratio);
    }
}

// Each edge from 1 to 8 moves one of left/right and one of top/bottom; the opposite sides are the
// anchors. A plain top drag (3) also moves the right side, since a ratio correction changes both
// sizes. Another edge value leaves the rectangle as it is.
void ApplySize(TRect& rect, int edge, int width, int height)
{
    switch (edge) {
    case 1:
    case 4:
    case 7:
        rect.Left = rect.Right - width;
        break;
    default:
        break;
    }
    switch (edge) {
    case 3:
    case 4:
    case 5:
        rect.Top = rect.Bottom - height;
        break;
    default:
        break;
    }
    switch (edge) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
        rect.Right = rect.Left + width;
        break;
    default:
        break;
    }
    switch (edge) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
        rect.Bottom = rect.Top + height;
        break;
    default:
        break;
    }
}

int FrameWidth(const TRect& frame) { return frame.Left + frame.Right; }
int FrameHeight(const TRect& frame) { return frame.Top + frame.Bottom; }

TRect WindowRect(const TRect& bounds, const TRect& frame, int w, int h)
{
    return TRect{bounds.Left, bounds.Top, bounds.Left + w + FrameWidth(frame), bounds.Top + h + FrameHeight(frame)};
}

}  // namespace

bool HandleAspectSizing(unsigned message, int edge, TRect& rect, int options, const TRect& frame, const TPoint& aspect,
                        const TPoint& minSize, const TPoint& maxSize, const TRect& limit)
{
    if (message != WM_SIZING || !HasArea(aspect))
        return false;
    const double ratio = Ratio(aspect);
    int w = rect.Width() - FrameWidth(frame);
    int h = rect.Height() - FrameHeight(frame);
    switch (edge) {
    case 3:
    case 6:
        w = Round(h * ratio);
        break;
    case 4:
    case 5:
    case 7:
    // A corner drag follows whichever dimension asks for the larger window. With ratio 2, 400 x
    // 150 becomes 400 x 200, while 400 x 250 becomes 500 x 250.
    case 8: {
        const int f = Round(w / ratio);
        if (f > h)
            h = f;
        else
            w = Round(h * ratio);
        break;
    }
    default:
        h = Round(w / ratio);
        break;
    }
    ClampToAspectLimits(w, h, ratio, minSize, maxSize);
    ApplySize(rect, edge, w + FrameWidth(frame), h + FrameHeight(frame));
    // The whole rectangle is shifted, so the size just computed survives. Right is moved first
    // because the distance is read from the old Left.
    if ((options & kSizingKeepLeft) && limit.Left > rect.Left) {
        rect.Right += limit.Left - rect.Left;
        rect.Left = limit.Left;
    }
    if ((options & kSizingKeepTop) && limit.Top > rect.Top) {
        rect.Bottom += limit.Top - rect.Top;
        rect.Top = limit.Top;
    }
    return true;
}

bool HandleMinMaxSizing(unsigned message, int edge, TRect& rect, const TRect& frame, const TPoint& minSize,
                        const TPoint& maxSize)
{
    if (message != WM_SIZING)
        return false;
    // The maximum is applied last and so wins over a larger minimum, the reverse of
    // ClampToAspectLimits. A maximum of 0 does not mean "no limit"; it gives a client size of 0.
    const int w = std::min(std::max(rect.Width() - FrameWidth(frame), minSize.X), maxSize.X);
    const int h = std::min(std::max(rect.Height() - FrameHeight(frame), minSize.Y), maxSize.Y);
    ApplySize(rect, edge, w + FrameWidth(frame), h + FrameHeight(frame));
    return true;
}

TRect CalcAspectBoundsRect(const TRect& bounds, const TRect& frame, const TPoint& aspect, const TPoint& minSize,
                           const TPoint& maxSize)
{
    if (!HasArea(aspect))
        return bounds;
    const double availableW = bounds.Width() - FrameWidth(frame);
    const double availableH = bounds.Height() - FrameHeight(frame);
    // The tighter direction sets the scale: 800 x 500 with aspect 4 x 3 gives min(200, 166.67), so
    // about 667 x 500.
    const double s = std::min(availableW / aspect.X, availableH / aspect.Y);
    int w = Round(aspect.X * s);
    int h = Round(aspect.Y * s);
    ClampToAspectLimits(w, h, Ratio(aspect), minSize, maxSize);
    return WindowRect(bounds, frame, w, h);
}

TRect CalcAspectBoundsRectByHeight(const TRect& bounds, const TRect& frame, const TPoint& aspect, const TPoint& minSize,
                                   const TPoint& maxSize)
{
    if (!HasArea(aspect))
        return bounds;
    // Only the height counts, so the result may be wider than the bounds. The cast keeps the
    // fraction that an integer division would drop.
    const double s = static_cast<double>(bounds.Height() - FrameHeight(frame)) / aspect.Y;
    int w = Round(aspect.X * s);
    int h = Round(aspect.Y * s);
    ClampToAspectLimits(w, h, Ratio(aspect), minSize, maxSize);
    return WindowRect(bounds, frame, w, h);
}

TRect CalcClampedBoundsRect(const TRect& bounds, const TRect& frame, const TPoint& minSize, const TPoint& maxSize)
{
    const int w = std::min(std::max(bounds.Width() - FrameWidth(frame), minSize.X), maxSize.X);
    const int h = std::min(std::max(bounds.Height() - FrameHeight(frame), minSize.Y), maxSize.Y);
    return WindowRect(bounds, frame, w, h);
}

void CenterRectOnWidthChange(TRect& rect, int newWidth, int oldWidth)
{
    if (newWidth == oldWidth)
        return;
    const int d = (newWidth - oldWidth) / 2;
    rect.Left -= d;
    rect.Right -= d;
}

bool TranslateMouseMessage(unsigned message, TPoint& point, const TPoint& sourceOrigin, const TPoint& targetOrigin)
{
    if (message < WM_MOUSEFIRST || message > WM_MOUSEWHEEL)
        return false;
    // The message carries both coordinates as signed 16-bit values.
    const int x = point.X + sourceOrigin.X - targetOrigin.X;
    const int y = point.Y + sourceOrigin.Y - targetOrigin.Y;
    point.X = static_cast<std::int16_t>(x);
    point.Y = static_cast<std::int16_t>(y);
    return true;
}
