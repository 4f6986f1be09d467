#pragma once
// The arithmetic of the document area: open modes (where and how large a
// document window opens), caption colours per group, cascade and tile
// arrangements, and pulling a window back into the area. Rectangles are
// outer window rectangles in the area's client coordinates.

#include "settings/ControlTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRQWindowOpenMode {
    // 0 not set (as 1 at 0, 0), 1 fixed position, 2 cascade, 3 row by row.
    std::uint8_t PositionMode = 0;
    // 0 not set (as 1 with 100 x 100), 1 fixed outer size, 2 percentage of the
    // document's full size, 3 fill to the area's bottom-right corner, 4 maximized.
    std::uint8_t SizeMode = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Percent = 0;
    friend bool operator==(const TRQWindowOpenMode&, const TRQWindowOpenMode&) = default;
};

struct TRQCaptionColor {
    bool Enabled = false;  // false: the system caption colours apply
    TColor ActiveColor = clBlack;
    TColor InactiveColor = clBlack;
    friend bool operator==(const TRQCaptionColor&, const TRQCaptionColor&) = default;
};

// The defaults of an unset mode: position 1 at (0, 0), size 1 of 100 x 100.
TRQWindowOpenMode ResolveOpenMode(TRQWindowOpenMode mode);

// Where a window of the given outer size goes by the mode's position mode:
// false for an unknown mode (the window stays). Cascade uses and advances
// nextCascade (dx, dy: caption + frame); row by row advances the mode's
// Left and Top to the next free slot.
bool PlaceByOpenMode(TRQWindowOpenMode& mode, int width, int height, int clientWidth, int clientHeight,
                     TPoint& nextCascade, int dx, int dy, TPoint& position);

// Client size of a window opened at a percentage of the full size
// (products divided by 100, truncated).
TPoint PercentClientSize(int percent, int fullWidth, int fullHeight);

// Pulls the rectangle into the area: narrower than the client width and not
// beyond its right edge, likewise vertically (negative positions stay).
TRect ForceRectToClient(const TRect& rect, int clientWidth, int clientHeight);

// Cascade of n windows: each as large as the client less (n - 1) steps, at
// i * (dx, dy); a window never gets smaller than its minimum size
// (minSizes[i], when given).
std::vector<TRect> CascadeRects(int count, int clientWidth, int clientHeight, int dx, int dy,
                                const std::vector<TPoint>& minSizes = {});

// Grid of n windows: rows = ceil(sqrt(h * n / w)), columns = ceil(n / rows),
// cells w / columns x h / rows; a last partly filled row stays left-aligned.
// Nothing for an area without width or height.
std::vector<TRect> TileRects(int count, int clientWidth, int clientHeight);

// Equal bands of the client's full width, one above the other (horizontally),
// or columns of its full height side by side (vertically), for at most 256
// windows; the last band takes the remaining pixels.
inline constexpr int kMaxTiledWindows = 256;
std::vector<TRect> TileHorizontallyRects(int count, int clientWidth, int clientHeight);
std::vector<TRect> TileVerticallyRects(int count, int clientWidth, int clientHeight);

// The largest client size of the full size's proportions inside the given
// client size (ForceOwnerToAspectRatio); unchanged without a full size.
TPoint AspectFitClientSize(int clientWidth, int clientHeight, int fullWidth, int fullHeight);
