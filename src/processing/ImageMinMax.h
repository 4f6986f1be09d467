// Pixel-value range of images and the bit depth their values really need.
#pragma once

#include <list>

#include "coretal/SafePtr.h"

class CImage;

// Smallest and largest pixel value over the given frame (-1 for all frames)
// of every image of the list, leaving out a border of borderWidth pixels on an
// axis when ignoreBorders is set and twice the border is smaller than that
// axis. 8-bit and 16-bit pixels by value, wider pixels by their first byte.
// Both results are -1 when no image takes part.
void GetImageListMinMax(int& minimum, int& maximum, bool ignoreBorders, int frame, int borderWidth,
                        const std::list<CSafePtr<CImage>>& images);
void GetImageMinMax(int& minimum, int& maximum, bool ignoreBorders, const CSafePtr<CImage>& image,
                    int borderWidth, int frame);
// Both ranges of one image at once, equal to GetImageMinMax with the border
// left out (inner*) and with it (whole*), the pixels read once: the border
// strips only widen the inner range.
void GetImageMinMaxInnerAndWhole(int& innerMinimum, int& innerMaximum, int& wholeMinimum, int& wholeMaximum,
                                 const CSafePtr<CImage>& image, int borderWidth, int frame);

// 8 when the maximum is at most 255 and depth > 8; 12 when the maximum lies in
// 256 .. 4095 and depth > 12; otherwise depth.
int GetEffectiveBitDepth(int maximum, int depth);
