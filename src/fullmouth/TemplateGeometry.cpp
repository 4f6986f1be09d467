/*
 * Converts slot rectangles between relative template units and pixels, and works out sizes and
 * orientation codes around them. Edit mode uses RelativeToAbsolute and AbsoluteToRelative, which
 * share a scale of half the shorter side about the centre. Normal mode first takes the box of the
 * slots from GetMinViewArea and then passes it to NormalModeRect for each slot. The functions hold
 * no state, and the conversions to integers go through one saturating truncation.
 */
#include "fullmouth/TemplateGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fullmouth/TemplateRecord.h"

namespace {

// Truncation to the integer type, saturated at its ends (NaN gives 0): edges
// far outside the template square must not overflow the conversion.
template <typename T> T SaturatedTrunc(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // The largest double below the type's maximum + 1 (exact for int).
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    // Both limits are powers of two and so exact as doubles. For int, high is 2^30 * 2 = 2^31;
    // halving first keeps the + 1 from overflowing. What passes both tests fits the cast.
    if (value <= low) return std::numeric_limits<T>::min();
    if (value >= high) return std::numeric_limits<T>::max();
    return static_cast<T>(std::trunc(value));
}

int Trunc(double value) { return SaturatedTrunc<int>(value); }

std::int64_t Trunc64(double value) { return SaturatedTrunc<std::int64_t>(value); }

// Relative edges to micro-units, shifted so that every practical value is
// positive.
double Micro(double edge) { return (edge + 100.0) * 1000000.0; }

}  // namespace

TRQPixelRect RelativeToAbsolute(const TRQRelativeRect& rect, int width, int height)
{
    const double s = std::min(width, height);
    TRQPixelRect result;
    // In an 800 x 600 parent one unit is 300 pixels, so a corner at (-1, -1) lands on left 400 -
    // 300 = 100 and top 0. Bottom and Right start from the truncated corner, so the fraction cut
    // there does not carry into the size.
    result.Top = Trunc(height / 2.0 + rect.GetTop() * s / 2.0);
    result.Left = Trunc(width / 2.0 + rect.GetLeft() * s / 2.0);
    result.Bottom = Trunc(rect.GetHeight() * s / 2.0 + result.Top);
    result.Right = Trunc(rect.GetWidth() * s / 2.0 + result.Left);
    return result;
}

double RoundToStep(double value, double step)
{
    if (step == 0.0) {
        return value;
    }
    const double q = std::trunc(value / step);
    const double nearValue = q * step;
    const double farValue = value > 0 ? (q + 1) * step : (q - 1) * step;
    // The strict comparison sends ties to the far value: 0.375 with step 0.25 lies between 0.25
    // and 0.5 and gives 0.5, and -0.375 gives -0.5.
    return std::fabs(value - nearValue) < std::fabs(value - farValue) ? nearValue : farValue;
}

TRQRelativeRect AbsoluteToRelative(const TRQPixelRect& rect, int width, int height, bool snapToGrid, int gridSize)
{
    // At least one pixel is assumed, so an empty parent does not divide by zero.
    const double half = std::max(1, std::min(width, height)) / 2.0;
    double top = (rect.Top - height / 2.0) / half;
    double left = (rect.Left - width / 2.0) / half;
    const double h = (rect.Bottom - rect.Top) / half;
    const double w = (rect.Right - rect.Left) / half;
    if (snapToGrid && gridSize > 0) {
        // With gridSize 8 the step is 0.25, and a left of -0.7 becomes -0.75. The size is added
        // after the snap, so moving a slot does not resize it.
        const double step = 2.0 / gridSize;
        left = RoundToStep(left, step);
        top = RoundToStep(top, step);
    }
    return TRQRelativeRect(left, top, left + w, top + h);
}

TRQRelativeRect GetMinViewArea(const std::vector<TRQRelativeRect>& slots)
{
    // The start values show through only when no slot reaches them: a single slot from 2 to 3
    // gives a box from 1 to 3.
    TRQRelativeRect area(1, 1, -1, -1);
    for (const TRQRelativeRect& r : slots) {
        area.SetLeft(std::min(area.GetLeft(), r.GetLeft()));
        area.SetTop(std::min(area.GetTop(), r.GetTop()));
        area.SetRight(std::max(area.GetRight(), r.GetRight()));
        area.SetBottom(std::max(area.GetBottom(), r.GetBottom()));
    }
    return area;
}

TRQPixelRect NormalModeRect(const TRQRelativeRect& slot, const TRQRelativeRect& viewArea, int width, int height)
{
    const double W = width;
    const double H = height;
    const double vLeft = Micro(viewArea.GetLeft());
    const double vTop = Micro(viewArea.GetTop());
    const double vWidth = Micro(viewArea.GetRight()) - vLeft;
    const double vHeight = Micro(viewArea.GetBottom()) - vTop;
    const double w = vWidth > 0 ? static_cast<double>(Trunc64(vWidth)) : 1.0;
    const double h = vHeight > 0 ? static_cast<double>(Trunc64(vHeight)) : 1.0;
    const double sx = W / w;
    const double sy = H / h;
    double m = 0;
    std::int64_t ox = 0;
    std::int64_t oy = 0;
    // The smaller scale, in pixels per micro-unit, fits both axes. On the other axis the origin
    // moves back by half the free space. For a view of -1..1 in 800 x 600, m is 0.0003 and ox is
    // 98666666, so a slot edge at -1 (99000000) lands on pixel 100. The tiny fallback scale keeps
    // a control of zero size from dividing by zero.
    if (sx < sy) {
        m = sx > 0 ? sx : 1e-8;
        ox = Trunc64(vLeft);
        oy = Trunc64(vTop - ((H - h * m) / m) * 0.5);
    } else {
        m = sy > 0 ? sy : 1e-8;
        oy = Trunc64(vTop);
        ox = Trunc64(vLeft - ((W - w * m) / m) * 0.5);
    }
    const std::int64_t l = Trunc64(Micro(slot.GetLeft()));
    const std::int64_t t = Trunc64(Micro(slot.GetTop()));
    const std::int64_t r = Trunc64(Micro(slot.GetRight()));
    const std::int64_t b = Trunc64(Micro(slot.GetBottom()));
    TRQPixelRect result;
    // Each edge is scaled from the common origin and truncated alone, so slots that share an edge
    // value meet at the same pixel.
    result.Left = Trunc(static_cast<double>(l - ox) * m);
    result.Right = Trunc(static_cast<double>(r - ox) * m);
    result.Top = Trunc(static_cast<double>(t - oy) * m);
    result.Bottom = Trunc(static_cast<double>(b - oy) * m);
    return result;
}

void GetDrawSize(int width, int height, bool keepAspect, int requestedWidth, int requestedHeight, int& drawWidth,
                 int& drawHeight)
{
    if (!keepAspect) {
        drawWidth = width;
        drawHeight = height;
        return;
    }
    const double ow = requestedWidth;
    const double oh = requestedHeight;
    // The tighter axis decides: a 2 x 1 request in 300 x 200 gives min(150, 200) = 150 and draws
    // 300 x 150.
    const double s = std::min(width / (ow > 0 ? ow : 1.0), height / (oh > 0 ? oh : 1.0));
    drawWidth = Trunc(ow * s);
    drawHeight = Trunc(s * oh);
}

void SlotSizeConstraints(bool restrict, int templateWidth, int templateHeight, int gridSize, int requestedWidth,
                         int requestedHeight, int& minWidth, int& minHeight)
{
    int m = 0;
    if (restrict) {
        // The cell is a whole number of pixels: 605 / 20 gives 30, so the minimum is 60.
        m = 2 * (std::min(templateWidth, templateHeight) / std::max(gridSize, 1));
    }
    if (requestedWidth <= 0 || requestedHeight <= 0) {
        minWidth = 0;
        minHeight = 0;
        return;
    }
    const double r = static_cast<double>(requestedHeight) / requestedWidth;
    if (requestedWidth < requestedHeight) {
        minWidth = m;
        minHeight = Trunc(m * r);
    } else {
        minHeight = m;
        minWidth = m;
    }
}

namespace {

// Columns: right, left, horizontal flip, vertical flip.
const unsigned kTurns[8][4] = {{5, 6, 1, 2}, {7, 4, 0, 3}, {4, 7, 3, 0}, {6, 5, 2, 1},
                               {1, 2, 5, 6}, {3, 0, 4, 7}, {0, 3, 7, 4}, {2, 1, 6, 5}};

unsigned TurnedFrom(unsigned long code) { return code <= 7 ? static_cast<unsigned>(code) : 5u; }

}  // namespace

// The code picks the row of kTurns. A left turn must undo a right turn (7 to 2 and back to 7), and
// a flip done twice must return the first code; keep this when changing a row.
unsigned RotateOrientationRight(unsigned long code) { return kTurns[TurnedFrom(code)][0]; }
unsigned RotateOrientationLeft(unsigned long code) { return kTurns[TurnedFrom(code)][1]; }
unsigned FlipOrientationHorizontal(unsigned long code) { return kTurns[TurnedFrom(code)][2]; }
unsigned FlipOrientationVertical(unsigned long code) { return kTurns[TurnedFrom(code)][3]; }
