#pragma once
// The slice-scout record the reconstruction windows, the slice navigators and
// the 3D measurement objects pass by value: the slice count, the navigator
// image, the slice-plane array (nine floats per slice: corners S0, S1, S2 in
// volume coordinates), the ray grid (six floats per navigator pixel, points
// A and B in units of the slice count) and the slice location map (256 x N
// navigator columns). Copies share the arrays and the image; no array is
// ever duplicated.

#include "coretal/SafePtr.h"
#include "image/Image.h"

using TFloatPtr = CASafePtr<float>;
using TIntPtr = CASafePtr<int>;

struct TFloatArrayInfo {
    TFloatPtr Data;
    // Number of floats in Data.
    int Count = 0;

    float* Item(int i) const { return Data.Get() ? Data.Get() + i : nullptr; }
};

struct TZQMSliceScoutInfo {
    // Slices of the reconstruction series; 0: no scout.
    int SliceCount = 0;
    CSafePtr<CImage> ScoutImage;
    TFloatArrayInfo SlicePlanes;
    TFloatPtr RayGrid;
    TIntPtr SliceMap;

    // The empty record the windows without 3D data answer.
    bool IsEmpty() const
    {
        return SliceCount == 0 && !ScoutImage.Get() && !SlicePlanes.Data.Get() && SlicePlanes.Count == 0 &&
               !RayGrid.Get() && !SliceMap.Get();
    }
};
