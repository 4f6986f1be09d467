/*
 * Holds the value, range and sizes of a track bar and works out where its parts are drawn, without
 * drawing anything itself. Mouse and key input is turned into a position, snapped to the value
 * spacing and then reported through OnChange. Layout maps the position to pixels and
 * RepositionMarker maps pixels back, so a change to the scale's ends in one must be matched in the
 * other and in the limits MouseMove applies. The range setters keep the minimum below the maximum,
 * which the divisions by the range rely on.
 */
#include "controls/TrackBarModel.h"

#include "controls/NumberOperations.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Takes 100 off each channel and stops at 0, so 64, 128, 255 becomes 0, 28, 155. Bits above the
// third byte are dropped.
TColor DarkenTrackBarColor(TColor color)
{
    const int r = std::clamp(static_cast<int>(color & 0xFF) - 100, 0, 255);
    const int g = std::clamp(static_cast<int>((color >> 8) & 0xFF) - 100, 0, 255);
    const int b = std::clamp(static_cast<int>((color >> 16) & 0xFF) - 100, 0, 255);
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

TRQTrackBarModel::TRQTrackBarModel() = default;

void TRQTrackBarModel::Changed() const
{
    if (OnChange) {
        OnChange();
    }
}

void TRQTrackBarModel::SetValueSpacing(int spacing)
{
    // Zero must not get in, because ValidatePosition takes a remainder by the spacing. The current
    // position is not snapped again here.
    if (spacing > 0) {
        valueSpacing_ = spacing;
    }
}

int TRQTrackBarModel::ValidatePosition(double x) const
{
    double rounded = RoundToMultiple(1, x);
    // Limits the value before the integer conversion, which is undefined for a double out of
    // range.
    rounded = std::clamp(rounded, -2147483000.0, 2147483000.0);
    long long a = static_cast<long long>(rounded);
    const long long r = a % valueSpacing_;
    if (r > 0) {
        // A remainder of exactly half goes down: with spacing 10, 5 becomes 0 and 6 becomes 10.
        if (r > valueSpacing_ / 2) {
            a += valueSpacing_ - r;
        } else {
            a -= r;
        }
    }
    // Snapping can overshoot an end that is no multiple of the spacing: with maximum 45 and
    // spacing 10, 47 snaps to 50 and steps back to 40. Only one step is taken, so a value far
    // outside the range stays outside; SetPosition deals with that.
    if (a > maxValue_) {
        a -= valueSpacing_;
    }
    if (a < minValue_) {
        a += valueSpacing_;
    }
    return static_cast<int>(a);
}

// Sets the position without calling OnChange; the input handlers report the change themselves. A
// value still outside after snapping is replaced by the snapped end: with maximum 45 and spacing
// 10, 100 ends at 40.
void TRQTrackBarModel::SetPosition(double value)
{
    position_ = ValidatePosition(value);
    if (position_ < minValue_) {
        position_ = ValidatePosition(minValue_);
    }
    if (maxValue_ < position_) {
        position_ = ValidatePosition(maxValue_);
    }
}

// Limits to the range without snapping, so after a range change the position may lie off the
// spacing. std::clamp needs the minimum not to exceed the maximum, so both ends must be set before
// this call.
void TRQTrackBarModel::ClampPosition()
{
    position_ = std::clamp(position_, minValue_, maxValue_);
}

void TRQTrackBarModel::SetMinValue(int value)
{
    // A minimum at or above the maximum pushes the maximum up: with maximum 100, setting 120 gives
    // the range 120 to 121. The limit one below the largest int keeps value + 1 from overflowing.
    if (value >= maxValue_) {
        value = std::min(value, std::numeric_limits<int>::max() - 1);
        maxValue_ = value + 1;
    }
    minValue_ = value;
    ClampPosition();
    Changed();
}

void TRQTrackBarModel::SetMaxValue(int value)
{
    // Mirror of SetMinValue: the minimum is pushed down to one below the new maximum, and the
    // smallest int is avoided so that value - 1 cannot overflow.
    if (value <= minValue_) {
        value = std::max(value, std::numeric_limits<int>::min() + 1);
        minValue_ = value - 1;
    }
    maxValue_ = value;
    ClampPosition();
    Changed();
}

void TRQTrackBarModel::SetValueWidth(int width)
{
    valueWidth_ = std::max(width, 0);
}

void TRQTrackBarModel::SetCaptionHeight(int height)
{
    // A negative height is ignored and the old one kept, whereas the width, line and padding
    // setters raise it to their lowest allowed value.
    if (height >= 0) {
        captionHeight_ = height;
    }
}

void TRQTrackBarModel::SetMarkerWidth(int width)
{
    markerWidth_ = std::max(width, 1);
}

void TRQTrackBarModel::SetMarkerHeight(int height)
{
    markerHeight_ = std::max(height, 1);
}

void TRQTrackBarModel::SetLineHeight(int height)
{
    lineHeight_ = std::max(height, 0);
}

void TRQTrackBarModel::SetPadding(int padding)
{
    padding_ = std::max(padding, 0);
}

float TRQTrackBarModel::Fraction() const
{
    return static_cast<float>(position_ - minValue_) / static_cast<float>(maxValue_ - minValue_);
}

std::vector<int> TRQTrackBarModel::TickPositions(int width) const
{
    std::vector<int> ticks;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // frequencies.
    if (!(TickMarkFrequency > 0.0)) {
        return ticks;
    }
    const double span = static_cast<double>(maxValue_) - minValue_;
    // For a span of 100 and a frequency of 30 this is 2.83, rounded to 3, plus 1: four ticks. They
    // are spread evenly from end to end, so on a width of 212 with padding 6 they stand at 6, 72,
    // 139 and 206.
    const double count = RoundToMultiple(1, span / TickMarkFrequency - 0.5) + 1.0;
    if (!(count >= 1.0)) {
        return ticks;
    }
    const int P = padding_;
    const int length = std::max(width - 2 * P, 0);
    // At most one tick per pixel of the scale.
    const double most = static_cast<double>(length) + 1.0;
    // The cap is applied while the count is still a double, so a tiny frequency can neither
    // overflow the conversion nor fill the vector with huge numbers of ticks.
    const long long n = static_cast<long long>(count > most ? most : count);
    // A single tick is handled apart because the spacing below divides by n - 1.
    if (n <= 1) {
        ticks.push_back(P);
        return ticks;
    }
    const double spacing = static_cast<double>(length) / static_cast<double>(n - 1);
    for (long long i = 0; i < n; ++i) {
        ticks.push_back(static_cast<int>(std::trunc(static_cast<double>(i) * spacing + P)));
    }
    return ticks;
}

TRQTrackBarLayout TRQTrackBarModel::Layout(int W, int H, const std::string& caption,
                                           const TRQTextMetrics& metrics) const
{
    TRQTrackBarLayout layout;
    const int P = padding_;
    const int CH = captionHeight_;
    const int VW = valueWidth_;
    const int LH = lineHeight_;
    const int MW = markerWidth_;
    const int MH = markerHeight_;
    const int yc = CH + (H - CH) / 2;
    const float f = Fraction();
    const std::string value = std::to_string(position_);
    layout.CaptionText = TPoint{0, 0};
    if (ValueStyle == tbvsOriginal && Orientation == rqtbHorizontal) {
        layout.Line = TRect{P, yc - LH / 2, W - VW, yc + LH / 2};
        // With W 240, value column 40, padding 10 and a fraction of 0.5, the centre is 190 * 0.5 +
        // 10 = 105.
        int c = static_cast<int>(std::trunc(static_cast<float>(W - VW - P) * f + static_cast<float>(P)));
        c = std::clamp(c, 0, std::max(W - VW - 1, 0));
        layout.Marker = TRect{c - MW / 2, yc - MH / 2, c + MW / 2, yc + MH / 2};
        // The value stands 10 pixels into its column, moved left only as far as
        // a wide value ("100") needs to end inside the bar instead of being cut.
        const int valueX = std::min(W - VW + 10, W - metrics.Width(value) - 1);
        // Never starts left of the value column, so a value wider than the column runs off the
        // right side instead of over the track.
        layout.ValueText = TPoint{std::max(valueX, W - VW), yc - metrics.Height / 2};
    } else if (ValueStyle == tbvsOriginal) {
        layout.Line = TRect{W / 2 - LH / 2, CH + P, W / 2 + LH / 2, H - VW};
        // The vertical scale grows upwards: fraction 0 lies at H - VW, fraction 1 at CH + P. The
        // marker's width and height swap axes below.
        int b = static_cast<int>(
            std::trunc(static_cast<float>(H - VW) - static_cast<float>(H - VW - CH - P) * f));
        b = std::clamp(b, CH + P, std::max(H - VW - 1, CH + P));
        layout.Marker = TRect{W / 2 - MH / 2, b - MW / 2, W / 2 + MH / 2, b + MW / 2};
        layout.ValueText = TPoint{W / 2 - metrics.Width(value) / 2, H - VW + 4};
        layout.CaptionText = TPoint{W / 2 - metrics.Width(caption) / 2, 4};
    } else if (Orientation == rqtbHorizontal) {
        layout.Line = TRect{P, yc - LH / 2, W - P, yc + LH / 2};
        layout.Ticks = TickPositions(W);
        layout.TickLineLeft = P;
        layout.TickLineRight = W - P;
        layout.SmallFontLabels = true;
        const std::string maxText = std::to_string(maxValue_);
        const int labelY = yc - metrics.SmallHeight - 3;
        layout.MaxText = TPoint{W - metrics.SmallWidth(maxText) - P, labelY};
        layout.MinText = TPoint{P, labelY};
        int e = static_cast<int>(std::trunc(static_cast<float>(W - 2 * P) * f + static_cast<float>(P)));
        // The inner max keeps the upper limit from falling below 0 in a very narrow bar, as
        // std::clamp requires ordered limits.
        e = std::clamp(e, 0, std::max(W - P - 1, 0));
        layout.Marker = TRect{e - MW / 2, yc - MH / 2, e + MW / 2, yc + MH / 2};
        layout.PointedMarker = true;
        layout.MarkerApexX = static_cast<int>(
            std::trunc(RoundToMultiple(1, (layout.Marker.Right - layout.Marker.Left) * 0.5) + layout.Marker.Left));
        layout.ValueText = TPoint{e - metrics.SmallWidth(value) / 2, yc + MH / 2};
    } else {
        // The vertical form of this style has no track, and RepositionMarker leaves the position
        // alone for it.
        layout.DrawTrack = false;
    }
    return layout;
}

void TRQTrackBarModel::RepositionMarker(int p, int W, int H)
{
    const int P = padding_;
    const int CH = captionHeight_;
    const int VW = valueWidth_;
    const long double range = static_cast<long double>(maxValue_) - minValue_;
    long double value = minValue_;
    long double length = 0;
    if (ValueStyle == tbvsOriginal && Orientation == rqtbHorizontal) {
        // The extra 1 makes the last pixel MouseMove allows give the maximum: with W 240, column
        // 40 and padding 10 the length is 189, and p = 199 gives 189 / 189. Without room for a
        // scale the value stays at the minimum.
        length = W - VW - P - 1;
        if (length > 0) {
            value = (p - P) / length * range + minValue_;
        }
    } else if (ValueStyle == tbvsOriginal) {
        length = H - VW - CH - P - 1;
        if (length > 0) {
            // Measured from the bottom, so that a smaller y gives a larger value, as Layout draws
            // it.
            value = (H - VW - 1 - p) / length * range + minValue_;
        }
    } else if (Orientation == rqtbHorizontal) {
        length = W - 2 * P - 1;
        if (length > 0) {
            value = (p - P) / length * range + minValue_;
        }
    } else {
        return;
    }
    position_ = ValidatePosition(static_cast<double>(value));
}

void TRQTrackBarModel::MouseDown(bool leftButton, int x, int y, int width, int height)
{
    if (!EnableTrackBar) {
        if (OnDisabledClick) {
            OnDisabledClick();
        }
        return;
    }
    MouseMove(leftButton, x, y, width, height);
}

void TRQTrackBarModel::MouseMove(bool leftButton, int x, int y, int W, int H)
{
    if (!EnableTrackBar) {
        // Returns silently; OnDisabledClick is left to presses and keys, so moving over a disabled
        // bar does not trigger it.
        return;
    }
    const int P = padding_;
    const int R = ValueStyle == tbvsBothEndsOnTop ? W - P : W - valueWidth_;
    // The padding is the outer limit, so it wins when the bar is too small for the range to exist.
    x = std::max(P, std::min(x, R - 1));
    y = std::max(captionHeight_ + P, std::min(y, H - valueWidth_ - 1));
    if (!leftButton) {
        return;
    }
    RepositionMarker(Orientation == rqtbHorizontal ? x : y, W, H);
    // Reported for each move with the button held, even if the snapped position is the same as
    // before.
    Changed();
}

bool TRQTrackBarModel::KeyDown(TKey key)
{
    if (!EnableTrackBar) {
        if (OnDisabledClick) {
            OnDisabledClick();
        }
        return false;
    }
    int step = 0;
    if (Orientation == rqtbHorizontal) {
        step = key == keyLeft ? -1 : (key == keyRight ? 1 : 0);
    } else {
        // Up raises the value on a vertical bar, in line with its upward scale.
        step = key == keyUp ? 1 : (key == keyDown ? -1 : 0);
    }
    if (step == 0) {
        return false;
    }
    // A step past the end is taken back: with spacing 5 and maximum 100, Right at 100 tries 105
    // and stays at 100. The key still counts as handled and OnChange is still called.
    SetPosition(ValidatePosition(static_cast<double>(position_) + static_cast<double>(step) * valueSpacing_));
    Changed();
    return true;
}
