/*
 * Chooses where tool windows open and where they go when their size changes. Positions come in and
 * go out without the window frame, but fitting and overlap are worked out on the outer frame, so
 * each calculation adds the frame allowance first and takes it off at the end. ToolWindowPlaceFor
 * replaces only a stored place that still equals the built-in one.
 */
#include "controls/ToolWindowPlaces.h"

#include <algorithm>

namespace {

// Space between the area's edges and the frames, and between two frames.
constexpr int kToolPlaceMargin = 8;
constexpr int kToolPlaceGap = 8;

const TRQSizeInfo kBuiltInImageControl(813, 489, 203, 207, false);

const TRQSizeInfo kBuiltInNavigatorSlots[8] = {
    TRQSizeInfo(576, 489, 236, 213, false),  // empty
    TRQSizeInfo(710, 510, 238, 174, false),  // navigator, any other image
    TRQSizeInfo(573, 489, 238, 174, false),  // panorama
    TRQSizeInfo(710, 510, 180, 180, false),  // cephalo
    TRQSizeInfo(710, 510, 180, 180, false),  // intraoral
    TRQSizeInfo(710, 510, 180, 180, false),  // photograph
    TRQSizeInfo(335, 390, 305, 265, false),  // projections
    TRQSizeInfo(335, 390, 272, 308, false),  // slices
};

// Moves the frame into the area: back from the right and bottom edges first,
// then off the left and top edges (so the top left corner wins).
TRQSizedRect KeepFrameInArea(TRQSizedRect f, const TRQSizedRect& area)
{
    if (f.Right() > area.Right()) {
        f.Left = area.Right() - f.Width;
    }
    if (f.Bottom() > area.Bottom()) {
        f.Top = area.Bottom() - f.Height;
    }
    // A frame 1200 wide in an area from 0 to 1000 is first moved to -200 and then back to 0, so it
    // sticks out on the right.
    f.Left = std::max(f.Left, area.Left);
    f.Top = std::max(f.Top, area.Top);
    return f;
}

}  // namespace

TRQSizeInfo BuiltInImageControlPlace() { return kBuiltInImageControl; }

TRQSizeInfo BuiltInNavigatorPlace(int slot)
{
    // An unknown slot gets the place of the empty navigator.
    if (slot < 0 || slot >= 8) {
        slot = 0;
    }
    return kBuiltInNavigatorSlots[slot];
}

bool IsBuiltInPlace(const TRQSizeInfo& stored, const TRQSizeInfo& builtIn)
{
    // A maximized window never counts as built-in, whatever its coordinates.
    return !stored.Maximized && stored.Left == builtIn.Left && stored.Top == builtIn.Top &&
           stored.Width == builtIn.Width && stored.Height == builtIn.Height;
}

TRQSizedRect FirstToolWindowPlace(TRQToolWindowLane lane, int width, int height, const TRQSizedRect& workArea,
                                  const TRQFrameAllowance& frame)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int frameWidth = width + frame.Left + frame.Right;
    const int frameHeight = height + frame.Top + frame.Bottom;
    // The corner lane: the Image control window's, as large as its built-in size.
    const int cornerWidth = kBuiltInImageControl.Width + frame.Left + frame.Right;
    const int cornerHeight = kBuiltInImageControl.Height + frame.Top + frame.Bottom;
    const int right = workArea.Right() - kToolPlaceMargin;
    const int bottom = workArea.Bottom() - kToolPlaceMargin;

    // Both lanes start in the bottom right corner. In an area of 1920 x 1040 at 0, 0 without
    // frames, a window of 203 x 207 lands at 1912 - 203 = 1709 and 1032 - 207 = 825.
    TRQSizedRect f{right - frameWidth, bottom - frameHeight, frameWidth, frameHeight};
    if (lane == TRQToolWindowLane::Navigator) {
        // In the same area a navigator of 238 x 174 ends at 1912 - 203 - 8 = 1701 and starts at
        // 1463. The corner lane is reserved at its built-in size, whether or not a window is
        // there.
        const int besideRight = right - std::max(cornerWidth, 0) - kToolPlaceGap;
        if (besideRight - frameWidth >= workArea.Left + kToolPlaceMargin) {
            // Beside the corner lane, on the same bottom line.
            f.Left = besideRight - frameWidth;
        } else {
            // Too narrow: above the corner lane.
            f.Top = bottom - cornerHeight - kToolPlaceGap - frameHeight;
        }
    }
    f = KeepFrameInArea(f, workArea);
    return TRQSizedRect{f.Left + frame.Left, f.Top + frame.Top, width, height};
}

TRQSizeInfo ToolWindowPlaceFor(TRQToolWindowLane lane, const TRQSizeInfo& stored, const TRQSizeInfo& builtIn,
                               const TRQSizedRect& workArea, const TRQFrameAllowance& frame)
{
    // A place that differs from the built-in one is kept, and without a usable work area there is
    // nothing to compute from.
    if (!IsBuiltInPlace(stored, builtIn) || workArea.Width <= 0 || workArea.Height <= 0) {
        return stored;
    }
    const TRQSizedRect place = FirstToolWindowPlace(lane, stored.Width, stored.Height, workArea, frame);
    return TRQSizeInfo(place.Left, place.Top, place.Width, place.Height, false);
}

TRQSizedRect ResizedToolWindowPlace(const TRQSizedRect& before, int width, int height, const TRQSizedRect& screenArea,
                                    const std::vector<TRQSizedRect>& others, const TRQFrameAllowance& frame)
{
    const auto frameOf = [&](int left, int top) {
        return TRQSizedRect{left - frame.Left, top - frame.Top, width + frame.Left + frame.Right,
                            height + frame.Top + frame.Bottom};
    };
    // Sums the overlap with each of the others; a spot under two of them counts twice.
    const auto covered = [&](const TRQSizedRect& f) {
        long long area = 0;
        for (const TRQSizedRect& o : others) {
            if (!f.Intersects(o))
                continue;
            const long long w = std::min(f.Right(), o.Right()) - std::max(f.Left, o.Left);
            const long long h = std::min(f.Bottom(), o.Bottom()) - std::max(f.Top, o.Top);
            area += w * h;
        }
        return area;
    };
    const bool hasArea = screenArea.Width > 0 && screenArea.Height > 0;
    // Grown from the top left, top right, bottom left and bottom right corners.
    const TRQSizedRect candidates[] = {
        frameOf(before.Left, before.Top),
        frameOf(before.Right() - width, before.Top),
        frameOf(before.Left, before.Bottom() - height),
        frameOf(before.Right() - width, before.Bottom() - height),
    };
    // The fallback is the first candidate pushed into the area, so there is a result even when no
    // candidate fits.
    TRQSizedRect best = hasArea ? KeepFrameInArea(candidates[0], screenArea) : candidates[0];
    long long bestCovered = covered(best);
    for (const TRQSizedRect& c : candidates) {
        if (hasArea && !screenArea.Contains(c))
            continue;
        const long long n = covered(c);
        // The first uncovered candidate wins, so their order is the order of preference. It also
        // beats a fallback that covers nothing but had to be moved.
        if (n == 0)
            return TRQSizedRect{c.Left + frame.Left, c.Top + frame.Top, width, height};
        // A tie keeps the earlier choice.
        if (n < bestCovered) {
            best = c;
            bestCovered = n;
        }
    }
    return TRQSizedRect{best.Left + frame.Left, best.Top + frame.Top, width, height};
}
