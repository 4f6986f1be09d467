#pragma once
// Where the slots of a capture template lie in pixels: the edit-mode mapping
// of relative units about the centre (with grid snap when the grid shows),
// the normal-mode fit of all slots to the control, the drawn size that keeps
// a slot's requested aspect ratio, its minimum size and the orientation code
// after a rotation or flip.

#include <cstdint>
#include <vector>

#include "fullmouth/RelativeRect.h"

struct TRQPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRQPixelRect&) const = default;
};

// Edit mode: the relative rectangle in a parent of width x height pixels.
TRQPixelRect RelativeToAbsolute(const TRQRelativeRect& rect, int width, int height);
// Edit mode: pixels back to relative units; with the grid shown the top-left
// corner snaps to the grid step 2 / gridSize (sizes do not snap).
TRQRelativeRect AbsoluteToRelative(const TRQPixelRect& rect, int width, int height, bool snapToGrid, int gridSize);
// v rounded to a multiple of step; halves away from zero.
double RoundToStep(double value, double step);

// The box of all slots, started at (1, 1, -1, -1) so that it always reaches
// the centred square's edges it starts from.
TRQRelativeRect GetMinViewArea(const std::vector<TRQRelativeRect>& slots);
// Normal mode: the slot placed by the fit of the view area to a control of
// width x height pixels (proportions kept, centred on the free axis). The
// micro-unit arithmetic is carried in 64 bits.
TRQPixelRect NormalModeRect(const TRQRelativeRect& slot, const TRQRelativeRect& viewArea, int width, int height);

// The drawn area of a slot: its size, or with keepAspect the requested size
// scaled to fit it.
void GetDrawSize(int width, int height, bool keepAspect, int requestedWidth, int requestedHeight, int& drawWidth,
                 int& drawHeight);
// Minimum width and height of a slot: two grid cells of the template's
// shorter side when restricted, along the shorter requested side.
void SlotSizeConstraints(bool restrict, int templateWidth, int templateHeight, int gridSize, int requestedWidth,
                         int requestedHeight, int& minWidth, int& minHeight);

// Orientation codes after a 90-degree turn or a flip (codes outside 0..7
// count as 5, as the image container stores them).
unsigned RotateOrientationRight(unsigned long code);
unsigned RotateOrientationLeft(unsigned long code);
unsigned FlipOrientationHorizontal(unsigned long code);
unsigned FlipOrientationVertical(unsigned long code);
