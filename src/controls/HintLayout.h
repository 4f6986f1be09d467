#pragma once
// The arithmetic of the hint window: its size from the measured text, the
// anchor of its position, and the steps of its self-advancing progress bar.

#include "settings/ControlTypes.h"

#include <vector>

enum TRQHintPositionType : int { hptTopLeft = 0, hptBottomLeft, hptTopRight, hptBottomRight, hptCenter };
enum TRQHintAutoProgressStyle : int { apsFixed = 0, apsDeccelerating = 1 };

// (0, 0, widest line + 2 x horizontal margin, lines x tallest line + 2 x vertical margin).
TRect CalcHintRect(const std::vector<int>& lineWidths, int lineHeight, int horizontalMargin, int verticalMargin);

// The top-left point of a hint of size w x h whose anchor point is (x, y).
TPoint HintTopLeft(TRQHintPositionType type, int x, int y, int width, int height);

// One tick of the progress timer: the new fractional position (clamped to 0 ... max).
double NextAutoProgress(TRQHintAutoProgressStyle style, double position, int step, int maximum);
// The whole position shown for a fractional one (halves away from zero, 0 ... max).
int RoundedProgress(double position, int maximum);

// Width of the filled part of a progress bar of innerWidth for position of
// maximum (integer arithmetic); 0 for a maximum below 1.
int ProgressFillWidth(int innerWidth, int position, int maximum);
