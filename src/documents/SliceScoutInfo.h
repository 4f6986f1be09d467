#pragma once
// The slice-scout records the image windows and the tomography tools pass
// by value: a shared float array with its length, and the geometry of a
// slice scout (the scout image, nine floats per slice for the slice planes,
// six floats of ray information per scout pixel, and 256 integers per slice
// locating it on the scout). Copies share the arrays and the image; no array
// is ever duplicated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Image.h"

using TFloatPtr = CASafePtr<float>;
using TIntPtr = CASafePtr<int>;

struct TFloatArrayInfo {
    TFloatPtr Data;
    // Number of floats in Data.
    int Count = 0;
};

struct TZQMSliceScoutInfo {
    // Slices of the reconstruction series; 0: no scout.
    int SliceCount = 0;
    CSafePtr<CImage> ScoutImage;
    // Nine floats per slice: three points of the slice plane, x, y, z each.
    TFloatArrayInfo SliceGeometry;
    // Six floats per scout pixel.
    TFloatPtr Rays;
    // 256 integers per slice.
    TIntPtr SliceLocationMap;

    // The empty record the windows without 3D data answer.
    bool IsEmpty() const
    {
        return SliceCount == 0 && !ScoutImage.Get() && !SliceGeometry.Data.Get() && SliceGeometry.Count == 0 &&
               !Rays.Get() && !SliceLocationMap.Get();
    }
};

// The scout's ray array from the decompressed "geometry_data" bytes: six
// little-endian floats per pixel of a width x height scout. The blob must be
// exactly width x height x 24 bytes; anything else (or a size that does not
// fit) gives false and allocates nothing.
bool MakeScoutRays(const std::vector<std::uint8_t>& blob, unsigned width, unsigned height, TFloatPtr& rays);
