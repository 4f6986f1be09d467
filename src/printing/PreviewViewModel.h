#pragma once
// The geometry of the preview view: millimetres to screen pixels and back at
// the shared screen resolution, the zoom list and its steps, and the
// clamping of a mouse move or resize to the page's movable area.

#include <array>
#include <string>

#include "printing/PrintCanvas.h"

namespace preview {

constexpr std::array<double, 13> ZoomList = {0.25, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 2.0};

// Screen pixels of a length in millimetres (truncated).
int MmToPixels(double mm);
// Millimetres of a pixel length (write-back after a mouse edit).
double PixelsToMm(int pixels);

// The zoom-list position after one step from the selected position
// (selected -1: derived from the last entered zoom value). Ends stay.
int ZoomStep(int selected, double lastZoom, bool up, bool* moved = nullptr);

// The zoom box's text read as a factor: commas as points, the decimal
// number at its start (after blanks) times 0.01; 0 without a number.
double ZoomBoxFactor(const std::string& text);
// The zoom-list position the box shows for a zoom factor: the one before
// the first entry above it; -1 below the first entry; current when no entry
// lies above it.
int ZoomBoxPosition(double zoom, int current);
// A zoom factor as the box writes it: percent in the shortest decimal form
// (up to 15 significant digits) followed by "%".
std::string ZoomBoxText(double zoom);

// What a mouse edit does: 0 left edge, 1 right, 2 top, 3 top-left, 4 top-right,
// 5 bottom, 6 bottom-right, 7 bottom-left, 8 move, 9 none.
enum TSizeCommand { scLeft = 0, scRight, scTop, scTopLeft, scTopRight, scBottom, scBottomRight, scBottomLeft, scMove, scNone };

// The command for a press at (x, y) inside a control of w x h pixels with
// the given border width.
TSizeCommand CommandAt(int x, int y, int w, int h, int border = 5);

struct TBoundaries {
    int MinLeft = 0;
    int RightInset = 0;
    int MinTop = 0;
    int BottomInset = 0;
};

// The requested bounds (left, top, right, bottom as TPrintRect) clamped for
// the command, given the current bounds and the view's client size.
TPrintRect ClampBounds(TSizeCommand command, const TPrintRect& current, TPrintRect requested, const TBoundaries& limits,
                       int viewWidth, int viewHeight);

// The bounds after dragging by (dx, dy) with the command, keeping at least
// minSize pixels, before clamping.
TPrintRect DragBounds(TSizeCommand command, const TPrintRect& start, int dx, int dy, int minSize = 20);

}  // namespace preview
