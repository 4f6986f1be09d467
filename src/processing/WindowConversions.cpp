/*
 * Translates between percentages and a grey-value window in both directions. Going to percent, the
 * result is rounded and then limited to the int range; going to a window, the percent is clamped
 * first and the offset limited last.
 */
#include "processing/WindowConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Casting a double outside the int range is undefined behaviour, so the limits are applied before
// the cast and NaN becomes 0.
int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

double RoundHalfAwayFromZero(double x)
{
    double whole = 0.0;
    const double fraction = std::modf(x, &whole);
    if (fraction >= 0.5)
        whole += 1.0;
    else if (fraction <= -0.5)
        whole -= 1.0;
    return whole;
}

// The divisor is negative, so wider windows give less contrast: over 0 .. 4000 a width of 1000
// gives -25 + 100 = 75. An empty range divides by 1 instead of 0.
int WindowToContrastPercent(double min, double max, double width)
{
    double d = min - max;
    if (min == max)
        d = 1.0;
    return TruncToInt(RoundHalfAwayFromZero(100.0 * width / d + 100.0));
}

// Over 0 .. 4000, offset 1000 and width 2000 have their centre at 2000, giving -50 + 100 = 50.
int WindowToBrightnessPercent(double min, double max, double offset, double width)
{
    double d = max - min;
    if (min == max)
        d = 1.0;
    return TruncToInt(RoundHalfAwayFromZero((min - (offset + width * 0.5)) / d * 100.0 + 100.0));
}

void ContrastToWindow(int lo, int hi, int contrast, Currency& windowOffset, Currency& windowWidth)
{
    const double range = static_cast<double>(hi) - static_cast<double>(lo);
    const int c = std::clamp(contrast, -100, 100);
    // Half the width in currency: raw x 10000 / 20000, truncated toward zero.
    const Currency half = windowWidth / 2;
    // The centre must be taken before either reference is overwritten. With range 0 .. 4000,
    // offset 1000, width 2000 and contrast 75, the centre is 2000, the new width 1000 and the new
    // offset 1500.
    const double centre = CurrencyToDouble(windowOffset + half);
    double width = (1.0 - 0.01 * c) * range;
    double offset = centre - 0.5 * width;
    // Reached at contrast 100, where the width is 0, and also when hi is not above lo.
    if (!(width >= 1.0))
        width = 1.0;
    if (offset > 65535.0)
        offset = 65536.0;
    windowOffset = CurrencyFromDouble(offset);
    windowWidth = CurrencyFromDouble(width);
}

void BrightnessToWindowOffset(int lo, int hi, int brightness, Currency& windowOffset, Currency windowWidth)
{
    const double range = static_cast<double>(hi) - static_cast<double>(lo);
    const int b = std::clamp(brightness, 0, 200);
    // Brightness 0 centres on hi, 100 on lo, and 200 a full range below lo. Over 0 .. 4000,
    // brightness 50 and width 1000 give centre 2000 and offset 1500.
    const double centre = (1.0 - 0.01 * b) * range + lo;
    double offset = centre - 0.5 * CurrencyToDouble(windowWidth);
    if (offset > 65535.0)
        offset = 65536.0;
    windowOffset = CurrencyFromDouble(offset);
}
