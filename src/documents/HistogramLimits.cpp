/*
 * Turns percentages kept per image type into absolute histogram count limits. The path runs from
 * the image's maximum over its effective bit depth to a value range, and from there to one limit
 * per percentage. Missing percentages are replaced inside the calculation, while an absent image
 * or another type ends it early with zeros.
 */
#include "documents/HistogramLimits.h"

#include "image/Image.h"
#include "processing/ImageMinMax.h"
#include "settings/RQRegistry.h"

#include <cmath>
#include <limits>

namespace {

int TruncateToInt(double value)
{
    // Casting a double that does not fit into int is undefined, so such values are settled before
    // the cast.
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Positive infinity would pass the sign test alone, hence the test for a finite value.
bool IsPresent(double value) { return std::isfinite(value) && value >= 0.0; }

}  // namespace

bool ReadHistogramPercentages(int imageType, TRQHistogramPercentages& values)
{
    const TRQRegistry& registry = GetRQRegistry();
    switch (imageType) {
    case 3:
        values = {registry.GetHistogramPeakCountPercentageLimitIntra(),
                  registry.GetHistogramLeftEndCountPercentageLimitIntra(),
                  registry.GetHistogramRightEndCountPercentageLimitIntra()};
        return true;
    case 1:
        values = {registry.GetHistogramPeakCountPercentageLimitPanorama(),
                  registry.GetHistogramLeftEndCountPercentageLimitPanorama(),
                  registry.GetHistogramRightEndCountPercentageLimitPanorama()};
        return true;
    case 2:
        values = {registry.GetHistogramPeakCountPercentageLimitCephalo(),
                  registry.GetHistogramLeftEndCountPercentageLimitCephalo(),
                  registry.GetHistogramRightEndCountPercentageLimitCephalo()};
        return true;
    default:
        // Puts back the -1 defaults, so nothing from an earlier read survives.
        values = {};
        return false;
    }
}

void HistogramLimitsFromPercentages(int range, const TRQHistogramPercentages& values, int& peak, int& leftEnd,
                                    int& rightEnd)
{
    const double r = range;
    // With a range of 4095 a peak of 2.5 gives 102.375, cut to 102; a missing one counts as 1 per
    // cent and gives 40.
    peak = TruncateToInt(IsPresent(values.Peak) ? r * values.Peak * 0.01 : r * 0.01);
    leftEnd = IsPresent(values.LeftEnd) ? TruncateToInt(r * values.LeftEnd * 0.01) : 0;
    rightEnd = IsPresent(values.RightEnd) ? TruncateToInt(r * values.RightEnd * 0.01) : 0;
}

bool GetImageHistogramLimits(const CSafePtr<CImage>& image, int imageType, int& peak, int& leftEnd, int& rightEnd)
{
    peak = leftEnd = rightEnd = 0;
    if (!image.Get())
        return false;
    TRQHistogramPercentages values;
    if (!ReadHistogramPercentages(imageType, values))
        return false;
    int minimum = 0, maximum = 0;
    GetImageMinMax(minimum, maximum, false, image, 0, 0);
    // The cap at 31 keeps the shift defined and the range within int. 12 bits give 4095; a depth
    // of 0 gives limits of 0 with a true answer.
    const int bits = std::min(GetEffectiveBitDepth(maximum, static_cast<int>(image->bits)), 31);
    const int range = bits <= 0 ? 0 : static_cast<int>((1u << bits) - 1u);
    HistogramLimitsFromPercentages(range, values, peak, leftEnd, rightEnd);
    return true;
}
