// Plain parts of the bitmap and image-data helpers: the mean pixel value of
// an image, the 8-bit grey bitmap information block, and the planning and
// rows of drawing a grey image through an 8-bit look-up table.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"

class CImage;
class CLut;

// The mean pixel value of frame 0 (a pixel of 3 or more bytes counts as the
// mean of its first three); false, value untouched, for no image or on failure.
bool GetImagePixelAverage(double& value, const CSafePtr<CImage>& image);

// A 1064-byte block: a 40-byte bitmap information header (width, height, 1
// plane, 8 bits, no compression, 256 colours used and important) and 256 grey
// palette entries (blue, green, red = i, reserved 0); size receives 1064.
std::vector<std::uint8_t> CreateGrayscaleBitmapInfo(int& size, int width, int height);

// Where DrawImageWithLut puts a picture of sw x sh source pixels in a
// destination of dw x dh at (left, top), keeping the aspect ratio when asked.
TRect ImageWithLutTarget(int left, int top, int sw, int sh, int dw, int dh, bool keepAspect);

// The 8-bit rows (top-down, width x height bytes) that DrawImageWithLut draws:
// the source rectangle of a 1- or 2-byte grey image through the LUT, reduced
// to the target size when that is smaller, else at the source size. The
// source rectangle is clipped to the image first; an empty result gives
// width = height = 0.
std::vector<std::uint8_t> ImageWithLutRows(const CImage& image, const CLut& lut, TRect source, bool invert,
                                           const TRect& target, int& width, int& height);

// The same rows written into rows, which is resized to width x height and
// keeps its memory between calls (a caller that draws many slices of one
// size allocates once). False, rows untouched and width = height = 0, for an
// empty result.
bool ImageWithLutRowsInto(const CImage& image, const CLut& lut, TRect source, bool invert, const TRect& target,
                          std::vector<std::uint8_t>& rows, int& width, int& height);
