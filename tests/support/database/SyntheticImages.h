#pragma once
// Synthetic 12-bit grey pictures that look like dental X-rays: soft
// gradients, tooth-like shapes with enamel, dentine and canals, and noise.
// Every picture is a function of its size and seed.

#include "coretal/SafePtr.h"
#include "image/Image.h"

namespace dbsample {

// An intraoral picture with two or three teeth.
CSafePtr<CImage> MakeIntraoralImage(unsigned width, unsigned height, unsigned seed);
// A panoramic picture with a curved row of teeth along both jaws.
CSafePtr<CImage> MakePanoramicImage(unsigned width, unsigned height, unsigned seed);
// Slice `index` of `count` through a small volume of a jaw (a tooth's
// cross-section that changes along the slices).
CSafePtr<CImage> MakeVolumeSlice(unsigned width, unsigned height, unsigned index, unsigned count, unsigned seed);
// A reconstructed volume as one multi-frame image: frame i is slice i of count.
CSafePtr<CImage> MakeVolume(unsigned width, unsigned height, unsigned count, unsigned seed);

}  // namespace dbsample
