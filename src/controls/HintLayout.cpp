/*
 * Computes a hint window's size and position and the state of its progress bar, without drawing or
 * keeping anything. On a timer tick, NextAutoProgress gives a fractional position, which
 * RoundedProgress makes whole for ProgressFillWidth to turn into pixels.
 */
#include "controls/HintLayout.h"

#include "controls/NumberOperations.h"

#include <algorithm>

TRect CalcHintRect(const std::vector<int>& lineWidths, int lineHeight, int horizontalMargin, int verticalMargin)
{
    // Without lines only the margins remain.
    int widest = 0;
    for (int width : lineWidths)
        widest = std::max(widest, width);
    const int lines = static_cast<int>(lineWidths.size());
    return TRect{0, 0, widest + 2 * horizontalMargin, lines * lineHeight + 2 * verticalMargin};
}

TPoint HintTopLeft(TRQHintPositionType type, int x, int y, int width, int height)
{
    switch (type) {
    case hptTopLeft:
        return TPoint{x, y};
    case hptBottomLeft:
        return TPoint{x, y - height};
    case hptTopRight:
        return TPoint{x - width, y};
    case hptBottomRight:
        return TPoint{x - width, y - height};
    case hptCenter:
        return TPoint{x - width / 2, y - height / 2};
    default:
        return TPoint{0, 0};
    }
}

double NextAutoProgress(TRQHintAutoProgressStyle style, double position, int step, int maximum)
{
    // The decelerating style covers step percent of the remaining distance: with step 10 and
    // maximum 100, 50 becomes 55 and then 59.5. The position has to stay fractional between ticks,
    // or small steps would be lost.
    const double next = style == apsDeccelerating ? position + (maximum - position) * 0.01 * step : position + step;
    return std::clamp(next, 0.0, static_cast<double>(std::max(0, maximum)));
}

int RoundedProgress(double position, int maximum)
{
    const double rounded = RoundToMultiple(1, position);
    return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(std::max(0, maximum))));
}

int ProgressFillWidth(int innerWidth, int position, int maximum)
{
    if (maximum < 1 || innerWidth <= 0)
        return 0;
    // The product is formed in 64 bits before dividing; 1 of 3 in a width of 200 gives 66.
    return static_cast<int>(static_cast<long long>(innerWidth) * std::clamp(position, 0, maximum) / maximum);
}
