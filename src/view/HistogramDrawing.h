// Drawing routines of the histogram view: re-binning a histogram to the
// view's columns, logarithmic heights, capping of peaks and end values, and
// sampling the column heights. They work in place on a histogram (a CLut
// used as an array of counts) that the caller owns.
#pragma once

#include <cstdint>
#include <vector>

#include "filtrix/Lut.h"

enum THistogramType
{
    htOriginalHistogram = 0,
    htHistogramAfterBaseOperation = 1,
};

// Re-bins the counts into `columns` bins over [first, last]; every value of a
// bin then holds the bin's sum, and the histogram's maximum becomes the
// largest sum.
void BinHistogramToColumns(CLut& histogram, int columns, std::uint16_t first, std::uint16_t last);

// Replaces every count c by trunc(P / log(P) * log(c)) with P the maximum
// (base 1: decimal logarithm, otherwise natural). A histogram whose maximum is
// 0 or 1 has no logarithmic scale and keeps its counts.
void ApplyLogarithmicHistogramScale(CLut& histogram, int base);

// Caps every count at the rank-th largest count (rank 1: the largest); a rank
// not below the number of entries caps at 0. A rank below 1 does nothing.
void LimitHistogramPeakValues(CLut& histogram, int rank);

// Caps the lowest left + 1 and the highest right + 1 entries at the largest
// count between the two bands.
void LimitHistogramEndValues(CLut& histogram, int left, int right);

// Fills `columns` heights from the counts, optionally smoothed so that the
// smoothed peak equals the original peak. Column i reads the count of value
// trunc((last - first) / columns * i + first). False when columns < 1 or the
// histogram holds nothing. The buffer is resized to the column count.
bool SampleHistogramColumns(const CLut& histogram, std::vector<std::uint16_t>& heights, int columns,
                            std::uint16_t first, std::uint16_t last, bool smooth);
