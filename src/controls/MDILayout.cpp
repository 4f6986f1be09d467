/*
 * Works out rectangles and sizes for document windows from plain integers; no function here
 * touches a window. An open mode first goes through ResolveOpenMode, then PlaceByOpenMode picks
 * the position, while the other functions answer arrangement and sizing questions on their own.
 * Nothing is stored between calls. The running cascade position and the next free slot live in the
 * caller's nextCascade and mode, so the same objects have to be passed for successive windows.
 */
#include "controls/MDILayout.h"

#include "controls/NumberOperations.h"

#include <algorithm>
#include <cmath>

// Position and size are defaulted independently: with PositionMode 0, SizeMode 2 and Left 40, the
// result is position 1 at (0, 0), the 40 is dropped and the size part stays as given. Resolve
// before calling PlaceByOpenMode, which answers false for position mode 0.
TRQWindowOpenMode ResolveOpenMode(TRQWindowOpenMode mode)
{
    if (mode.PositionMode == 0) {
        mode.PositionMode = 1;
        mode.Left = 0;
        mode.Top = 0;
    }
    if (mode.SizeMode == 0) {
        mode.SizeMode = 1;
        mode.Width = 100;
        mode.Height = 100;
    }
    return mode;
}

bool PlaceByOpenMode(TRQWindowOpenMode& mode, int width, int height, int clientWidth, int clientHeight,
                     TPoint& nextCascade, int dx, int dy, TPoint& position)
{
    switch (mode.PositionMode) {
    case 1:
        position = TPoint{mode.Left, mode.Top};
        return true;
    case 2:
        // An exact fit counts: a 300 x 200 window at (500, 400) still fits an 800 x 600 area,
        // while at (501, 400) it goes back to (0, 0). The next step starts from the position
        // chosen, so the cascade restarts from the corner too.
        if (clientWidth >= nextCascade.X + width && clientHeight >= nextCascade.Y + height)
            position = nextCascade;
        else
            position = TPoint{0, 0};
        nextCascade = TPoint{position.X + dx, position.Y + dy};
        return true;
    case 3: {
        int x = mode.Left;
        int y = mode.Top;
        // In an area 800 wide, windows of 300 x 200 land at x = 0 and 300, and the third at (0,
        // 200). The x > 0 test keeps a window wider than the area in its row when it already
        // starts at the left edge.
        if (x > 0 && clientWidth < x + width) {
            x = 0;
            y += height;
        }
        if (clientHeight < y + height) {
            x = 0;
            y = 0;
        }
        position = TPoint{x, y};
        mode.Left = x + width;
        mode.Top = y;
        return true;
    }
    default:
        return false;
    }
}

TPoint PercentClientSize(int percent, int fullWidth, int fullHeight)
{
    // The cast widens percent before the multiplication, so the product is formed in 64 bits and
    // cannot overflow int. 33 percent of 1001 gives 330.
    return TPoint{static_cast<int>(static_cast<long long>(percent) * fullWidth / 100),
                  static_cast<int>(static_cast<long long>(percent) * fullHeight / 100)};
}

TRect ForceRectToClient(const TRect& rect, int clientWidth, int clientHeight)
{
    int left = rect.Left, top = rect.Top, width = rect.Width(), height = rect.Height();
    // The size is cut before the position moves, so the subtraction below cannot push the left
    // edge under 0. In an area 800 wide, 700 to 1000 becomes 500 to 800.
    if (clientWidth < width)
        width = clientWidth;
    if (left + width > clientWidth)
        left = clientWidth - width;
    if (clientHeight < height)
        height = clientHeight;
    if (top + height > clientHeight)
        top = clientHeight - height;
    return TRect{left, top, left + width, top + height};
}

std::vector<TRect> CascadeRects(int count, int clientWidth, int clientHeight, int dx, int dy,
                                const std::vector<TPoint>& minSizes)
{
    std::vector<TRect> rects;
    if (count <= 0)
        return rects;
    // Leaves room for the offsets: 4 windows with dx = 20 in a width of 800 are 740 wide, and the
    // last spans 60 to 800.
    const int width = clientWidth - (count - 1) * dx;
    const int height = clientHeight - (count - 1) * dy;
    for (int i = 0; i < count; ++i) {
        int w = width, h = height;
        if (static_cast<std::size_t>(i) < minSizes.size()) {
            w = std::max(w, minSizes[static_cast<std::size_t>(i)].X);
            h = std::max(h, minSizes[static_cast<std::size_t>(i)].Y);
        }
        rects.push_back(TRect{i * dx, i * dy, i * dx + w, i * dy + h});
    }
    return rects;
}

namespace {

struct Grid {
    int cellWidth = 0;
    int cellHeight = 0;
};

bool TileGrid(int count, int w, int h, Grid& grid)
{
    if (count <= 0 || w <= 0 || h <= 0)
        return false;
    // Five windows in 1000 x 600: sqrt(3) rounds up to 2 rows, 5 / 2 up to 3 columns, and the
    // cells become 333 x 300. Keeping rows as a double makes count / rows a real division.
    const double rows = std::ceil(std::sqrt(static_cast<double>(h) * count / w));
    const double columns = std::ceil(count / rows);
    grid.cellWidth = static_cast<int>(w / columns);
    grid.cellHeight = static_cast<int>(h / rows);
    return true;
}

}  // namespace

std::vector<TRect> TileRects(int count, int clientWidth, int clientHeight)
{
    std::vector<TRect> rects;
    Grid grid;
    if (!TileGrid(count, clientWidth, clientHeight, grid))
        return rects;
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        rects.push_back(TRect{x, y, x + grid.cellWidth, y + grid.cellHeight});
        x += grid.cellWidth;
        // Wraps as soon as another whole cell would cross the right edge.
        if (clientWidth < x + grid.cellWidth) {
            x = 0;
            y += grid.cellHeight;
        }
    }
    return rects;
}

namespace {

std::vector<TRect> Bands(int count, int length, bool horizontal, int across)
{
    std::vector<TRect> rects;
    // Beyond the limit the result holds fewer rectangles than windows asked for, so callers must
    // go by its size.
    count = std::min(count, kMaxTiledWindows);
    if (count <= 0 || length <= 0 || across <= 0)
        return rects;
    const int size = length / count;
    for (int i = 0; i < count; ++i) {
        const int from = i * size;
        // Three bands over 1000 pixels are 333, 333 and 334 long.
        const int to = i == count - 1 ? length : from + size;
        rects.push_back(horizontal ? TRect{0, from, across, to} : TRect{from, 0, to, across});
    }
    return rects;
}

}  // namespace

std::vector<TRect> TileHorizontallyRects(int count, int clientWidth, int clientHeight)
{
    return Bands(count, clientHeight, true, clientWidth);
}

std::vector<TRect> TileVerticallyRects(int count, int clientWidth, int clientHeight)
{
    return Bands(count, clientWidth, false, clientHeight);
}

TPoint AspectFitClientSize(int clientWidth, int clientHeight, int fullWidth, int fullHeight)
{
    if (fullWidth <= 0 || fullHeight <= 0)
        return TPoint{clientWidth, clientHeight};
    // The smaller ratio limits both sides: 2000 x 1000 inside 800 x 600 gives min(0.4, 0.6) = 0.4,
    // hence 800 x 400.
    const double s =
        std::min(static_cast<double>(clientWidth) / fullWidth, static_cast<double>(clientHeight) / fullHeight);
    std::int32_t w = 0, h = 0;
    RoundToIntClamped(w, 1, fullWidth * s);
    RoundToIntClamped(h, 1, fullHeight * s);
    return TPoint{w, h};
}
