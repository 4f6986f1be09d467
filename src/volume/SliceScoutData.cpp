/*
 * Turns the rays stored with a 256 x 256 navigator image and the planes of a slice stack into a
 * map from (row, slice) to navigator column. The free functions hold the geometry and keep no
 * state; the calculator caches their two results, the ray grid and the map. A setter that sees a
 * change drops the caches that depend on it and calls Recalculate, which decodes the rays first,
 * builds the map from them and then fires OnChange. A plane is nine floats, the points S0, S1 and
 * S2, and the differences S1 - S0 and S2 - S0 span the slice.
 */
#include "volume/SliceScoutData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "controls/StringOperations.h"
#include "coretal/XmlTreeNode.h"
#include "settings/VersionText.h"
#include "volume/ProcessingErrorLog.h"

namespace {

// Nine floats per slice: slice 2 starts at float 18. The index is not checked here.
const float* PlaneOf(const float* planes, int slice) { return planes + static_cast<std::size_t>(slice) * 9; }

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A pixel without a ray is stored as six floats of exactly -1; one differing value makes it a ray.
bool IsNoRay(const float* record)
{
    for (int i = 0; i < 6; ++i)
        if (record[i] != -1.0f)
            return false;
    return true;
}

}  // namespace

bool MakeScoutRays(const std::vector<std::uint8_t>& blob, unsigned width, unsigned height, TFloatPtr& rays)
{
    // Cleared first, so after a failure the caller holds an empty pointer and not the rays of an
    // earlier call.
    rays = TFloatPtr();
    if (width == 0 || height == 0)
        return false;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    // Divides instead of multiplying, so the test itself cannot wrap: two 32-bit sides can give
    // almost 2^64 pixels.
    if (pixels > std::numeric_limits<std::uint64_t>::max() / kRayRecordBytes)
        return false;
    const std::uint64_t expected = pixels * kRayRecordBytes;
    if (blob.size() != expected || expected / sizeof(float) > std::numeric_limits<std::size_t>::max())
        return false;
    const std::size_t count = static_cast<std::size_t>(expected / sizeof(float));
    TFloatPtr data(count);
    static_assert(sizeof(float) == 4, "rays are 4-byte floats");
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* p = blob.data() + k * 4;
        // Putting the value together from bytes makes the result independent of the host's byte
        // order: 00 00 80 3F gives 0x3F800000, which is 1.0f. The memcpy then moves the bit
        // pattern without breaking the aliasing rules.
        const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        data.Get()[k] = value;
    }
    rays = data;
    return true;
}

bool EncodeGeometryData(const float* rays, std::size_t recordCount, std::string& text)
{
    text.clear();
    if (!rays || recordCount == 0)
        return false;
    std::vector<std::uint8_t> bytes(recordCount * kRayRecordBytes);
    // Mirrors the byte loop of MakeScoutRays, low byte first, so that what is written here decodes
    // to the same bit patterns.
    for (std::size_t k = 0; k < recordCount * 6; ++k) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, rays + k, 4);
        for (int b = 0; b < 4; ++b)
            bytes[k * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    void* compressed = nullptr;
    std::size_t compressedLength = 0;
    if (!CompressBuffer(bytes.data(), bytes.size(), compressed, 9, compressedLength))
        return false;
    // The length is passed on as int and each byte becomes two digits; half of the int maximum
    // keeps the length of the text within int as well.
    const bool ok = compressedLength <= static_cast<std::size_t>(std::numeric_limits<int>::max() / 2) &&
                    BytesToHexString(static_cast<const unsigned char*>(compressed),
                                     static_cast<int>(compressedLength), text);
    std::free(compressed);
    return ok;
}

TSliceNormals CalculateSliceNormals(int sliceCount, const float* planes)
{
    TSliceNormals normals;
    for (int s = 0; s < sliceCount; ++s) {
        const float* p = PlaneOf(planes, s);
        const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
        const float w[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        float n[3];
        // The length of this normal is the area of the parallelogram spanned by the slice, so the
        // values compared in FindNearestSlice are distances times that area. They rank slices by
        // true distance as long as the slices have the same extent.
        Cross(u, w, n);
        normals.x.push_back(n[0]);
        normals.y.push_back(n[1]);
        normals.z.push_back(n[2]);
    }
    return normals;
}

bool SlicePlanesEqual(const TFloatArrayInfo& a, const TFloatArrayInfo& b)
{
    if (a.Count != b.Count)
        return false;
    if (a.Count <= 0)
        return true;
    // The counts agree but a buffer is missing: equal when both are missing, different when one
    // is.
    if (!a.Data.Get() || !b.Data.Get())
        return a.Data.Get() == b.Data.Get();
    // Exact comparison without tolerance. A NaN is unequal even to itself, so an array holding one
    // counts as changed when it is set again.
    for (int i = 0; i < a.Count; ++i)
        if (!(a.Data.Get()[i] == b.Data.Get()[i]))
            return false;
    return true;
}

int FindNearestSlice(const float point[3], const float* planes, int sliceCount, const TSliceNormals* normals)
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int s = 0; s < sliceCount; ++s) {
        const float* p = PlaneOf(planes, s);
        float n[3];
        if (normals) {
            n[0] = normals->x[static_cast<std::size_t>(s)];
            n[1] = normals->y[static_cast<std::size_t>(s)];
            n[2] = normals->z[static_cast<std::size_t>(s)];
        } else {
            const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
            const float w[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
            Cross(u, w, n);
        }
        const float d = std::fabs((point[0] - p[0]) * n[0] + (point[1] - p[1]) * n[1] + (point[2] - p[2]) * n[2]);
        // The first slice is taken unconditionally. After that the strict comparison keeps the
        // lower index on a tie: a point midway between slices 3 and 4 gives 3.
        if (best < 0 || d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

int CalculateSliceLocationEx(int sliceCount, const float* planes, const float* rays, int x, int y, int* first,
                             int* second, int slices[3], const TSliceNormals* normals)
{
    const float* record = nullptr;
    if (x >= 0 && x < kScoutGridSize && y >= 0 && y < kScoutGridSize && rays && planes && sliceCount > 0)
        record = rays + (static_cast<std::size_t>(y) * kScoutGridSize + static_cast<std::size_t>(x)) * 6;
    // A pixel off the grid, missing input and a pixel without ray end the same way, with -1 in the
    // outputs that were asked for, so callers need no separate test before reading them.
    if (!record || IsNoRay(record)) {
        for (int k = 0; k < 3; ++k) {
            slices[k] = -1;
            if (first)
                first[k] = -1;
            if (second)
                second[k] = -1;
        }
        return -1;
    }
    // Ray coordinates are stored relative to the slice count and scaled back here: with 50 slices
    // a stored 0.5 becomes 25. The third point is the second one mirrored through the first, so it
    // lies on the same line: 10 and 14 give 6.
    const float n = static_cast<float>(sliceCount);
    float points[3][3];
    for (int i = 0; i < 3; ++i) {
        points[0][i] = n * record[i];
        points[1][i] = n * record[3 + i];
        points[2][i] = 2.0f * points[0][i] - points[1][i];
    }
    for (int k = 0; k < 3; ++k) {
        slices[k] = FindNearestSlice(points[k], planes, sliceCount, normals);
        if ((first || second) && slices[k] >= 0) {
            const float* p = PlaneOf(planes, slices[k]);
            const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
            const float w[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
            const float d[3] = {points[k][0] - p[0], points[k][1] - p[1], points[k][2] - p[2]};
            const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            const float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            // Projects the offset from S0 onto the edge, which gives the distance along it, cut
            // toward zero. With edge (3, 4, 0) and offset (6, 8, 0) this is 50 / 5 = 10. An edge
            // without length gives 0 instead of a division by zero.
            if (first)
                first[k] = lu > 0.0f ? static_cast<int>((d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / lu) : 0;
            if (second)
                second[k] = lw > 0.0f ? static_cast<int>((d[0] * w[0] + d[1] * w[1] + d[2] * w[2]) / lw) : 0;
        }
    }
    return slices[0];
}

int CalculateSliceLocation(int sliceCount, const float* planes, const float* rays, int x, int y, int results[9])
{
    int first[3], second[3], slices[3];
    const int s = CalculateSliceLocationEx(sliceCount, planes, rays, x, y, first, second, slices, nullptr);
    for (int k = 0; k < 3; ++k) {
        // Point k takes two neighbouring entries for its coordinates and one from index 6 on for
        // its slice: k = 1 fills 2, 3 and 7.
        results[2 * k] = first[k];
        results[2 * k + 1] = second[k];
        results[6 + k] = slices[k];
    }
    return s;
}

// Works in two passes. The first goes through the sampled rows, averages the columns that hit each
// slice, drops outliers and interpolates across the slices. The second goes down the rows of each
// slice and fills what the sampling left out. The order matters, as the second pass uses the
// finished rows as its supports.
TIntPtr CalculateSliceLocationMapEx(int sliceCount, const float* planes, const float* rays)
{
    const int n = sliceCount;
    if (n < 1 || !planes || !rays)
        return TIntPtr();
    // The second pass takes 0 for an empty entry, so it relies on rows skipped by the sampling
    // reading as 0.
    TIntPtr map(static_cast<std::size_t>(kScoutGridSize) * static_cast<std::size_t>(n));
    int* m = map.Get();
    auto entry = [&](int row, int s) -> int& { return m[static_cast<std::size_t>(row) * n + s]; };
    std::vector<int> hits(static_cast<std::size_t>(n), 0);
    // Computed once here, because the loop below looks up the nearest slice for 256 pixels in each
    // sampled row.
    const TSliceNormals normals = CalculateSliceNormals(n, planes);
    // At least every row: below 32 slices trunc(N / 32) would be 0.
    const int step = std::max(1, n * 8 / kScoutGridSize);
    // With 100 slices the step is 800 / 256 = 3, and rows 0, 3, 6 up to 255 are sampled.
    for (int r = 0; r < kScoutGridSize; r += step) {
        for (int s = 0; s < n; ++s) {
            entry(r, s) = 0;
            hits[static_cast<std::size_t>(s)] = 0;
        }
        for (int x = 0; x < kScoutGridSize; ++x) {
            int slices[3];
            const int s = CalculateSliceLocationEx(n, planes, rays, x, r, nullptr, nullptr, slices, &normals);
            if (s >= 0 && s < n) {
                entry(r, s) += x;
                ++hits[static_cast<std::size_t>(s)];
            }
        }
        for (int s = 0; s < n; ++s)
            if (hits[static_cast<std::size_t>(s)] > 1) {
                // The mean column, cut to an integer: hits at 100, 101 and 103 give 304 / 3 = 101.
                // From here on the hit count serves as a valid flag, hence the reset to 1.
                entry(r, s) /= hits[static_cast<std::size_t>(s)];
                hits[static_cast<std::size_t>(s)] = 1;
            }
        auto nextValid = [&](int from) {
            for (int t = from + 1; t < n; ++t)
                if (hits[static_cast<std::size_t>(t)] > 0)
                    return t;
            return -1;
        };
        // Bumps: a slice whose column lies above or below both valid neighbours.
        int prev = -1;
        // Compares with the last slice that was kept, not with one just dropped. Columns 40, 90,
        // 44: 90 lies above both and is cleared, then 44 is measured against 40. The first and
        // last valid slices have one neighbour and stay, and so does a column equal to a
        // neighbour's.
        for (int s = 0; s < n; ++s) {
            if (hits[static_cast<std::size_t>(s)] == 0)
                continue;
            const int next = nextValid(s);
            if (prev >= 0 && next >= 0) {
                const int e = entry(r, s);
                if ((e > entry(r, prev) && e > entry(r, next)) || (e < entry(r, prev) && e < entry(r, next))) {
                    hits[static_cast<std::size_t>(s)] = 0;
                    entry(r, s) = 0;
                }
            }
            if (hits[static_cast<std::size_t>(s)] > 0)
                prev = s;
        }
        // Fill the slices not hit in this row from their valid neighbours.
        prev = -1;
        // Filled slices do not get their flag set, so the supports remain measured columns. Slices
        // 2 and 5 at columns 40 and 70 put slice 3 at 40 + 1 * 30 / 3 = 50. Before the first and
        // after the last support the column is copied; a row without hits stays 0.
        for (int s = 0; s < n; ++s) {
            if (hits[static_cast<std::size_t>(s)] > 0) {
                prev = s;
                continue;
            }
            const int next = nextValid(s);
            if (prev >= 0 && next >= 0) {
                const float ep = static_cast<float>(entry(r, prev));
                const float en = static_cast<float>(entry(r, next));
                entry(r, s) = static_cast<int>(ep + static_cast<float>(s - prev) * (en - ep) /
                                                        static_cast<float>(next - prev));
            } else if (prev >= 0) {
                entry(r, s) = entry(r, prev);
            } else if (next >= 0) {
                entry(r, s) = entry(r, next);
            }
        }
    }
    // Rows between the sampled ones, per slice, from the nearest filled rows.
    for (int s = 0; s < n; ++s) {
        int prev = -1;
        // The first later non-empty row, searched once per gap (rows after k
        // are not changed before k reaches them); -2: not searched yet.
        int next = -2;
        for (int k = 0; k < kScoutGridSize; ++k) {
            // In this pass 0 means empty, whether the row was not sampled or its column came out
            // as 0.
            if (entry(k, s) == 0) {
                if (next == -2 || (next >= 0 && next <= k)) {
                    next = -1;
                    for (int j = k + 1; j < kScoutGridSize; ++j)
                        if (entry(j, s) != 0) {
                            next = j;
                            break;
                        }
                }
                // The row before k may itself have been filled a moment ago; the line stays the
                // same apart from truncation. Rows 0 and 3 at 30 and 60: row 1 becomes 40, then
                // row 2 starts from row 1 and becomes 40 + 1 * 20 / 2 = 50.
                if (prev >= 0 && next >= 0) {
                    const float ep = static_cast<float>(entry(prev, s));
                    const float en = static_cast<float>(entry(next, s));
                    entry(k, s) = static_cast<int>(ep + static_cast<float>(k - prev) * (en - ep) /
                                                            static_cast<float>(next - prev));
                } else if (prev >= 0) {
                    entry(k, s) = entry(prev, s);
                } else if (next >= 0) {
                    entry(k, s) = entry(next, s);
                }
            }
            if (entry(k, s) != 0)
                prev = k;
        }
    }
    return map;
}

// ---- Calculator ----

void TZQMSliceScoutCalculator::SetSliceCount(int count)
{
    if (count == sliceCount)
        return;
    sliceCount = count;
    // The rays do not depend on the slice count, so only the map is dropped and the decoded grid
    // is reused.
    sliceMap = TIntPtr();
    Recalculate();
}

void TZQMSliceScoutCalculator::SetScoutImage(const CSafePtr<CImage>& image)
{
    // Compares the image object, not its content: a change made inside the same image is not
    // noticed here.
    if (image.Get() == scoutImage.Get())
        return;
    scoutImage = image;
    // The map is derived from the rays, so both go with the old image.
    rayGrid = TFloatPtr();
    sliceMap = TIntPtr();
    Recalculate();
}

void TZQMSliceScoutCalculator::SetSlicePlanes(const TFloatArrayInfo& planes)
{
    // Compares the values, so an equal array in another buffer keeps the map and fires no
    // OnChange.
    if (SlicePlanesEqual(planes, slicePlanes))
        return;
    slicePlanes = planes;
    sliceMap = TIntPtr();
    Recalculate();
}

// While locked, the setters still store their values and drop stale caches, but nothing is
// computed or announced. Unlocking catches up once, so three changes under the lock lead to one
// OnChange.
void TZQMSliceScoutCalculator::SetUpdatesLocked(bool locked)
{
    if (locked == updatesLocked)
        return;
    updatesLocked = locked;
    if (!locked)
        Recalculate();
}

// Hands out the present state without computing. Under the lock or after a failure the ray grid or
// the map can be empty, so readers have to test them.
TZQMSliceScoutInfo TZQMSliceScoutCalculator::GetScoutInfo() const
{
    TZQMSliceScoutInfo info;
    info.SliceCount = sliceCount;
    info.ScoutImage = scoutImage;
    info.SlicePlanes = slicePlanes;
    info.RayGrid = rayGrid;
    info.SliceMap = sliceMap;
    return info;
}

bool TZQMSliceScoutCalculator::Recalculate()
{
    if (updatesLocked)
        return false;
    bool result = CalculateRays();
    if (result)
        result = CalculateMap();
    // Fired on failure too, because the setters have already changed the inputs and dropped old
    // results by then.
    if (OnChange)
        OnChange(this);
    return result;
}

void TZQMSliceScoutCalculator::ReportError(const std::string& function, const std::string& details)
{
    TRQError error("Slice scout geometry could not be calculated.", 2, "TZQMSliceScoutCalculator", function, details,
                   false);
    ReportOrLog(OnError, this, error);
}

bool TZQMSliceScoutCalculator::CalculateRays()
{
    // Rays already decoded are kept until the image changes or Reset is called.
    if (rayGrid.Get())
        return true;
    if (!scoutImage.Get() || !scoutImage->info.Get())
        return false;
    // Only read: a missing element is no reason to change the image's XML.
    const CSafePtr<CXmlTreeNode> node = scoutImage->info->GetChild("geometry_data", 0);
    const std::string text = node.Get() ? node->GetValue() : std::string();
    // An image without geometry is an ordinary state and gives false silently; from here on, bad
    // data is reported.
    if (text.empty())
        return false;
    if (scoutImage->width != kScoutGridSize || scoutImage->height != kScoutGridSize) {
        ReportError("CalculateRays", "Invalid image size: " + std::to_string(scoutImage->width) + " x " +
                                         std::to_string(scoutImage->height));
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!HexStringToBytes(text, bytes) || bytes.empty()) {
        ReportError("CalculateRays", "Ray information could not be decoded.");
        return false;
    }
    // For the 256 x 256 grid this is 65536 * 24 = 1572864 bytes.
    const std::size_t expected = static_cast<std::size_t>(scoutImage->width) * scoutImage->height * kRayRecordBytes;
    void* buffer = nullptr;
    std::size_t length = 0;
    // One byte more than a valid payload is enough to tell a wrong size; a
    // stream that would inflate further is refused like damaged data.
    if (!DecompressBuffer(bytes.data(), bytes.size(), buffer, static_cast<long long>(expected) + 1, length,
                          expected + 1)) {
        ReportError("CalculateRays", "Decompression failed.");
        return false;
    }
    if (length != expected) {
        std::free(buffer);
        ReportError("CalculateRays", "Invalid data size: " + std::to_string(length));
        return false;
    }
    std::vector<std::uint8_t> blob(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    std::free(buffer);
    MakeScoutRays(blob, scoutImage->width, scoutImage->height, rayGrid);
    return rayGrid.Get() != nullptr;
}

bool TZQMSliceScoutCalculator::CalculateMap()
{
    if (sliceMap.Get())
        return true;
    if (sliceCount < 1 || slicePlanes.Count < 1 || !slicePlanes.Data.Get() || !rayGrid.Get())
        return false;
    // Computed in long long, since nine times the count can exceed int. A longer array is accepted
    // and its surplus ignored; a shorter one would be read past its end.
    if (static_cast<long long>(slicePlanes.Count) < static_cast<long long>(sliceCount) * 9) {
        ReportError("CalculateMap", "Slice plane array holds " + std::to_string(slicePlanes.Count) +
                                        " floats; " + std::to_string(static_cast<long long>(sliceCount) * 9) +
                                        " needed.");
        return false;
    }
    try {
        sliceMap = CalculateSliceLocationMapEx(sliceCount, slicePlanes.Data.Get(), rayGrid.Get());
    } catch (...) {
        sliceMap = TIntPtr();
        ReportError("CalculateMap", "Unknown exception from CalculateSliceLocationMapEx.");
    }
    return sliceMap.Get() != nullptr;
}

// Drops inputs and results but keeps the handlers and the lock, and fires no OnChange.
void TZQMSliceScoutCalculator::Reset()
{
    sliceCount = 0;
    scoutImage = CSafePtr<CImage>();
    slicePlanes = TFloatArrayInfo();
    rayGrid = TFloatPtr();
    sliceMap = TIntPtr();
}
