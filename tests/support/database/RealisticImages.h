#pragma once
// Pictures the size and depth of real devices' images, with smooth
// anatomy-like content (bone, teeth with enamel, dentine, pulp and canals,
// sinuses, soft tissue) instead of noise, so that windowing and filters show
// visible changes. Every picture is a function of its parameters.

#include "coretal/SafePtr.h"
#include "image/Image.h"

namespace dbsample {

// A 12-bit panoramic picture (about 2900 x 1400) of both jaws. `focus` 0
// is sharp; larger values soften the edges as a layer outside the focal
// trough would (the layers of a multilayer panorama differ in it).
CSafePtr<CImage> MakeRealisticPanorama(unsigned width, unsigned height, unsigned seed, double focus = 0.0);
// A 12-bit intraoral picture (about 1600 x 1200): `region` 0 to 9 chooses the
// teeth (incisors, canine, premolars, molars of the upper or lower jaw) and
// `bitewing` shows the crowns of both jaws instead of one jaw's whole teeth.
CSafePtr<CImage> MakeRealisticIntraoral(unsigned width, unsigned height, unsigned seed, int region, bool bitewing);
// A 12-bit lateral cephalometric picture (about 2400 x 1900) of a skull.
CSafePtr<CImage> MakeRealisticCephalometric(unsigned width, unsigned height, unsigned seed);
// An 8-bit RGB photograph (about 2048 x 1536) of a smile: lips, gums, teeth.
CSafePtr<CImage> MakeRealisticPhoto(unsigned width, unsigned height, unsigned seed);

}  // namespace dbsample
