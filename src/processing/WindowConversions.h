// Conversions between contrast/brightness percentages and the grey-value
// window (offset and width). The LUT generator, the histogram view and the
// image view all go through these functions so that a slider position and a
// window always translate the same way.
#pragma once

#include "processing/Currency.h"

// Splits x into whole and fraction; the whole part grows by 1 when the
// fraction is at least 0.5 and shrinks by 1 when it is at most -0.5.
double RoundHalfAwayFromZero(double x);

// Contrast percent of a window of the given width over the range min .. max:
// a window as wide as the range gives 0, a window of width 0 gives 100.
int WindowToContrastPercent(double min, double max, double width);

// Brightness percent of a window over min .. max: centred on min gives 100,
// centred on max gives 0.
int WindowToBrightnessPercent(double min, double max, double offset, double width);

// Sets the window width from a contrast percent (clamped to -100 .. 100) over
// the range lo .. hi, keeping the centre of the current window. The width is
// at least 1; an offset above 65535 becomes 65536.
void ContrastToWindow(int lo, int hi, int contrast, Currency& windowOffset, Currency& windowWidth);

// Moves the window so that its centre sits where the brightness percent
// (clamped to 0 .. 200) puts it in lo .. hi; the width stays.
void BrightnessToWindowOffset(int lo, int hi, int brightness, Currency& windowOffset, Currency windowWidth);
