#pragma once
// The histogram count limits the image controller takes from the active
// document: percentages of the image's value range read from the program's
// machine-wide registry values per image type.

#include "coretal/SafePtr.h"

class CImage;

struct TRQHistogramPercentages {
    double Peak = -1.0;
    double LeftEnd = -1.0;
    double RightEnd = -1.0;
};

// The registry values for the image type (3 intra, 1 panorama, 2 cephalo);
// false for any other type.
bool ReadHistogramPercentages(int imageType, TRQHistogramPercentages& values);

// The limits for a value range (2^bits - 1): range x value x 0.01 for a value of
// 0 or more; for a missing value (negative, not a number or infinite) the peak
// limit is range x 0.01 and the end limits 0. Each limit is truncated toward
// zero and clamped into int.
void HistogramLimitsFromPercentages(int range, const TRQHistogramPercentages& values, int& peak, int& leftEnd,
                                    int& rightEnd);

// The limits for the image (its first frame's maximum gives the effective bit
// depth) and type; all 0 and false without image or for other types.
bool GetImageHistogramLimits(const CSafePtr<CImage>& image, int imageType, int& peak, int& leftEnd, int& rightEnd);
