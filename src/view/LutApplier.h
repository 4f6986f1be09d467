// Pixel data that shows an image as it is displayed: every frame of an image
// through its own LUT, one frame (or all) through a LUT in place, and the
// burned-in copy of an image in which its stored view settings, filters and
// inversion are applied to the pixels (through a hidden grey display that
// computes the same LUT as the one on screen).
#pragma once

#include <vector>

#include "coretal/SafePtr.h"
#include "filtrix/Lut.h"

class CImage;

// Frame i of the destination from frame i of the source through LUT i. False
// (nothing changed) without images or list, for differing sizes or frame
// counts, a LUT count other than the frame count, or a pair of pixel sizes
// that cannot be mapped; stops at the first empty LUT.
bool ApplyLutsToImageData(CSafePtr<CImage> destination, std::vector<CSafePtr<CLut>>* luts, bool invert,
                          CSafePtr<CImage> source);
// Frame destinationFrame of the destination from frame sourceFrame of the
// source through the LUT, under the same rules for sizes and pixel pairs.
bool ApplyLutToFrameData(CImage& destination, unsigned destinationFrame, const CLut& lut, bool invert,
                         const CImage& source, unsigned sourceFrame);
// False when the destination does not hold one byte per pixel.
bool ApplyLutsToImage(CSafePtr<CImage> destination, std::vector<CSafePtr<CLut>>* luts, bool invert,
                      CSafePtr<CImage> source);
// Maps frame k (all frames when k is outside the image) through the LUT
// rescaled to the image's value range, in place.
void ApplyLutToImageInPlace(bool invert, int frame, CSafePtr<CLut> lut, CSafePtr<CImage> image);
// The burned-in copy; false (out unchanged) for colour images with more than
// one byte per sample, float images and grey images wider than 2 bytes.
bool CreateBurnedImage(CSafePtr<CImage>& out, CSafePtr<CImage> source);
