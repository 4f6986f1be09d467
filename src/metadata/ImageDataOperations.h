#pragma once

// Operations on the pixel data of images together with their information XML.

#include "coretal/SafePtr.h"

class CImage;
class CImageSeries;

// Brings a single-frame image into the orientation its XML stores (7 when none
// is stored); true when the XML held an orientation number.
bool ApplyStoredImageOrientation(const CSafePtr<CImage>& image);
// Counts the pixel values first..last of every frame into binCount bins.
bool ComputeImageHistogram(int first, int last, int binCount, int& binWidth, int* bins,
                           const CSafePtr<CImage>& image);
// Puts a grey ramp placeholder into every slot of a grey series that has no
// image or whose image cannot be loaded.
void FillMissingSeriesImages(const CSafePtr<CImageSeries>& series);

// Smallest and largest pixel value of a frame (-1: all frames), optionally
// leaving out a border; both -1 for an empty image or a missing frame.
void GetImageMinMax(int& minimum, int& maximum, bool ignoreBorder, int frame, int borderWidth,
                    const CSafePtr<CImage>& image);
