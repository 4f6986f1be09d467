#pragma once
// The first places of the viewer's floating tool windows. The settings
// document carries fixed places for them (made for a 1024 x 768 screen);
// while a window still has that built-in place, it is placed instead in the
// lower right corner of the main window's document area, each in a lane of
// its own, so that the windows neither cover each other nor the status bar
// and stay inside what the screen shows. A place the user chose (anything
// other than the built-in one) is kept as it is.

#include "settings/SizeInfo.h"

#include <vector>


// The window manager's decoration around a tool window's client area (title
// bar and borders); the places below keep the whole frame in the area.
struct TRQFrameAllowance {
    int Left = 4;
    int Top = 28;
    int Right = 4;
    int Bottom = 4;
};

// The tool windows that take a lane: the "Image control" window in the
// corner, the navigator beside it (above it where the area is too narrow).
enum class TRQToolWindowLane { ImageControl, Navigator };

// The built-in places of the settings document.
TRQSizeInfo BuiltInImageControlPlace();
// The navigator's slots: 0 the empty window, 1..5 the navigator by image kind
// (any other, panorama, cephalo, intraoral, photograph), 6 projections,
// 7 slices. Any other slot answers the empty window's.
TRQSizeInfo BuiltInNavigatorPlace(int slot);

// Whether a stored place is still the built-in one (the user has not chosen
// one): position and size equal, not maximised.
bool IsBuiltInPlace(const TRQSizeInfo& stored, const TRQSizeInfo& builtIn);

// The client rectangle of a window of the given client size in its lane of
// the work area (screen coordinates of the document area the windows float
// over). The frame of every lane stays inside the area with a small margin
// where the area is large enough; a window larger than the area keeps its
// top left corner inside it.
TRQSizedRect FirstToolWindowPlace(TRQToolWindowLane lane, int width, int height, const TRQSizedRect& workArea,
                                  const TRQFrameAllowance& frame = {});

// The place to use for a window whose stored place is given: the stored one
// when the user chose it; the lane's first place (the stored size kept) while
// it is the built-in one.
TRQSizeInfo ToolWindowPlaceFor(TRQToolWindowLane lane, const TRQSizeInfo& stored, const TRQSizeInfo& builtIn,
                               const TRQSizedRect& workArea, const TRQFrameAllowance& frame = {});

// The client rectangle of a tool window whose content gives it a new size
// (width x height) while it stands at `before` (client rectangle): it grows
// from the corner of `before` that keeps its frame inside the screen area
// and clear of the other windows' frames (`others`), trying the top left,
// top right, bottom left and bottom right corners in turn. Where none does,
// the corner whose place covers the least of the others, moved inside the
// area.
TRQSizedRect ResizedToolWindowPlace(const TRQSizedRect& before, int width, int height, const TRQSizedRect& screenArea,
                                    const std::vector<TRQSizedRect>& others, const TRQFrameAllowance& frame = {});
