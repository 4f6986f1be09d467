#pragma once
// Sizing arithmetic of windows: the corrections a form applies to the
// rectangle the user drags (the window-sizing message), the window rectangles
// for a given area, and the translation of mouse-message coordinates from one
// control to another.
//
// Sizes are TPoint values (X = width, Y = height). A frame rectangle holds the
// thickness of the window's frame on each side (frame width = Left + Right,
// frame height = Top + Bottom). Edges of a drag: 1 left, 2 right, 3 top,
// 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right.

#include "settings/ControlTypes.h"

// The window-sizing message and the mouse-message range of the window system.
inline constexpr unsigned WM_SIZING = 532;
inline constexpr unsigned WM_MOUSEFIRST = 512;
inline constexpr unsigned WM_MOUSEWHEEL = 522;

// Options of HandleAspectSizing.
inline constexpr int kSizingKeepLeft = 1;
inline constexpr int kSizingKeepTop = 2;

// Keeps the client area of the dragged rectangle at the aspect's proportions
// within the minimum and maximum client sizes, moving only the dragged edges;
// with the options the rectangle is pushed right of / below the limit's left /
// top. False (nothing changed) for another message or an aspect without area.
bool HandleAspectSizing(unsigned message, int edge, TRect& rect, int options, const TRect& frame, const TPoint& aspect,
                        const TPoint& minSize, const TPoint& maxSize, const TRect& limit);
// Keeps the dragged client area within the minimum and maximum sizes.
bool HandleMinMaxSizing(unsigned message, int edge, TRect& rect, const TRect& frame, const TPoint& minSize,
                        const TPoint& maxSize);

// The window rectangle at the bounds' top-left whose client area is the
// largest of the aspect's proportions that fits the bounds (ByHeight: that
// fills the bounds' height), within the limits. An aspect without area
// gives the bounds unchanged.
TRect CalcAspectBoundsRect(const TRect& bounds, const TRect& frame, const TPoint& aspect, const TPoint& minSize,
                           const TPoint& maxSize);
TRect CalcAspectBoundsRectByHeight(const TRect& bounds, const TRect& frame, const TPoint& aspect, const TPoint& minSize,
                                   const TPoint& maxSize);
// The window rectangle whose client area is the bounds' clamped to the limits.
TRect CalcClampedBoundsRect(const TRect& bounds, const TRect& frame, const TPoint& minSize, const TPoint& maxSize);

// Moves the rectangle left by half the width change (towards zero), so that a
// window resized to newWidth keeps its horizontal centre.
void CenterRectOnWidthChange(TRect& rect, int newWidth, int oldWidth);

// For the mouse messages (512 to 522) the point, a client point of the source
// whose client origin lies at sourceOrigin on the screen, becomes a client
// point of the target (origin targetOrigin); true. Other messages: false.
bool TranslateMouseMessage(unsigned message, TPoint& point, const TPoint& sourceOrigin, const TPoint& targetOrigin);
