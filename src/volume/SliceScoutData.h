#pragma once
// The geometry of a slice navigator image: its rays ("geometry_data", a
// hexadecimal zlib stream of six little-endian floats per navigator pixel),
// the nearest slice of a point, the slices along the ray of one navigator
// pixel, and the slice location map (the navigator column where each slice
// crosses each navigator row). The calculator turns a navigator image, the
// slice planes and the slice count into one TZQMSliceScoutInfo record.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/RQError.h"
#include "metadata/SliceScoutInfo.h"

// A navigator image is 256 x 256 pixels; every lookup addresses that grid.
constexpr int kScoutGridSize = 256;
constexpr std::size_t kRayRecordBytes = 24;

// The ray array from the decompressed bytes: six little-endian floats per
// pixel of a width x height image. The bytes must be exactly width x height
// x 24; anything else gives false and allocates nothing.
bool MakeScoutRays(const std::vector<std::uint8_t>& blob, unsigned width, unsigned height, TFloatPtr& rays);
// The "geometry_data" text of the rays of recordCount pixels: the
// little-endian bytes compressed at level 9, as upper-case hexadecimal.
bool EncodeGeometryData(const float* rays, std::size_t recordCount, std::string& text);

// Normals (S1 - S0) x (S2 - S0) of every slice, not normalised.
struct TSliceNormals {
    std::vector<float> x, y, z;
};
TSliceNormals CalculateSliceNormals(int sliceCount, const float* planes);

bool SlicePlanesEqual(const TFloatArrayInfo& a, const TFloatArrayInfo& b);
// The first slice with the smallest |(P - S0) . n|; -1 without slices.
int FindNearestSlice(const float point[3], const float* planes, int sliceCount, const TSliceNormals* normals);
// The slices (and, when asked, the in-slice coordinates) of the points N*A,
// N*B and 2*N*A - N*B of the ray of navigator pixel (x, y); -1 everywhere
// outside the grid or for a pixel without ray. Answers the first slice.
int CalculateSliceLocationEx(int sliceCount, const float* planes, const float* rays, int x, int y, int* first,
                             int* second, int slices[3], const TSliceNormals* normals);
// results: x0, y0, x1, y1, x2, y2, s0, s1, s2.
int CalculateSliceLocation(int sliceCount, const float* planes, const float* rays, int x, int y, int results[9]);
// 256 x N entries, row-major by navigator row. Every row is sampled for
// fewer than 32 slices, every trunc(N / 32)-th row otherwise.
TIntPtr CalculateSliceLocationMapEx(int sliceCount, const float* planes, const float* rays);

class TZQMSliceScoutCalculator
{
public:
    std::function<void(void* sender)> OnChange;
    // Without a handler the error becomes a silent log record.
    std::function<void(void* sender, TRQError& error)> OnError;

    void SetSliceCount(int count);
    void SetScoutImage(const CSafePtr<CImage>& image);
    void SetSlicePlanes(const TFloatArrayInfo& planes);
    void SetUpdatesLocked(bool locked);
    int GetSliceCount() const { return sliceCount; }
    bool GetUpdatesLocked() const { return updatesLocked; }

    TZQMSliceScoutInfo GetScoutInfo() const;
    bool Recalculate();
    bool CalculateRays();
    bool CalculateMap();
    void Reset();

private:
    void ReportError(const std::string& function, const std::string& details);

    int sliceCount = 0;
    CSafePtr<CImage> scoutImage;
    TFloatArrayInfo slicePlanes;
    TFloatPtr rayGrid;
    TIntPtr sliceMap;
    bool updatesLocked = false;
};
