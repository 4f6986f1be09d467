// One rectangle of the zoomed copy of an image, computed exactly as the whole
// copy would hold it (the shared library resamples whole images only). A
// display whose copy is much larger than its screen keeps just the part it
// shows plus a margin.
#pragma once

#include <cstdint>

#include "settings/ControlTypes.h"

class CImage;

// Whether a region can be sampled for this image and smoothing method
// (8-bit and 16-bit pixels, nearest neighbour or bilinear).
bool CanSampleZoomRegion(const CImage& image, int antiAliasingMethod);

// Fills out (region width x region height values, rows top-down) with the
// values that the copy of copyWidth x copyHeight has inside region (copy
// coordinates, clipped by the caller to the copy).
void SampleZoomRegion(const CImage& image, int antiAliasingMethod, int copyWidth, int copyHeight, const TRect& region,
                      std::uint16_t* out);
