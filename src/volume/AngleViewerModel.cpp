/*
 * Converts between slice-angle data and pixel positions in a strip of given width and height.
 * Values parsed from text become curve points through the angle-to-row mapping, while band,
 * highlight and lock marks are placed by column alone. Hit testing reuses the lock mark placement,
 * so clicks match the computed marks.
 */
#include "volume/AngleViewerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "settings/ValueConversions.h"

namespace {

int RoundHalfAway(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

void TZQMAngleViewerModel::SetSliceAngles(std::vector<double>& values, const std::vector<std::string>* list)
{
    if (!list) {
        return;
    }
    values.clear();
    // A text that fails to parse still adds an entry, so value i stays paired with text i.
    for (const std::string& text : *list) {
        double value = 0.0;
        if (!TryStrToFloatAnySeparator(text, value, 0.0)) {
            value = 0.0;
        }
        values.push_back(value);
    }
}

int TZQMAngleViewerModel::AngleToRow(double angle, int h) const
{
    // Written negated so that NaN limits also land here; it also keeps the division below from
    // dividing by zero.
    if (!(MaxAngle > MinAngle)) {
        return h / 2;
    }
    return h - RoundHalfAway(h * (angle - MinAngle) / (MaxAngle - MinAngle));
}

int TZQMAngleViewerModel::FractionToColumn(double fraction, int w) { return RoundHalfAway(fraction * (w - 1)); }

std::vector<TPoint> TZQMAngleViewerModel::CurvePoints(const std::vector<double>& values, int w, int h) const
{
    std::vector<TPoint> points;
    if (values.empty() || w <= 0) {
        return points;
    }
    const double n = static_cast<double>(values.size());
    points.reserve(static_cast<std::size_t>(w));
    for (int c = 0; c < w; ++c) {
        // With 5 values over 8 columns, column 3 gives 4 * 3 / 8 = 1.5, so index 2.
        const std::size_t index = static_cast<std::size_t>(RoundHalfAway((n - 1.0) * c / w));
        double value = values[index < values.size() ? index : values.size() - 1];
        // NaN fails both comparisons, so without its own test it would reach the integer
        // conversion in AngleToRow.
        if (std::isnan(value) || value < MinAngle) {
            value = MinAngle;
        } else if (value > MaxAngle) {
            value = MaxAngle;
        }
        points.push_back(TPoint{c, AngleToRow(value, h)});
    }
    return points;
}

bool TZQMAngleViewerModel::VisibleBand(int w, int& x1, int& x2) const
{
    double begin = VisibleAreaBeginIndicator;
    double end = VisibleAreaEndIndicator;
    // A band partly outside 0..1 is clipped, not dropped: -0.2 to 0.5 at width 101 gives columns 0
    // to 50.
    if (begin > end || (begin < 0 && end < 0) || (begin > 1 && end > 1)) {
        return false;
    }
    begin = std::min(std::max(begin, 0.0), 1.0);
    end = std::min(std::max(end, 0.0), 1.0);
    x1 = RoundHalfAway((w - 1) * begin);
    x2 = RoundHalfAway((w - 1) * end);
    return true;
}

bool TZQMAngleViewerModel::HighLightColumn(int w, int& x) const
{
    if (!(HighLightPosition >= 0.0 && HighLightPosition <= 1.0)) {
        return false;
    }
    x = FractionToColumn(HighLightPosition, w);
    return true;
}

int TZQMAngleViewerModel::LockPosInView(int slice, int w) const
{
    const std::size_t n = Locks.size();
    // A single slice would make the divisor n - 1 zero.
    if (n <= 1) {
        return 0;
    }
    return RoundHalfAway(double(w - 1) * slice / double(n - 1));
}

int TZQMAngleViewerModel::LockAt(int x, int y, int w, int h) const
{
    // Where marks overlap, the lowest slice index wins.
    for (std::size_t i = 0; i < Locks.size(); ++i) {
        if (!Locks[i]) {
            continue;
        }
        const int mark = LockPosInView(static_cast<int>(i), w);
        if (std::abs(x - mark) < 5 && y > h - 10) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
