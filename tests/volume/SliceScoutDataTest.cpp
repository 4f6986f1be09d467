// The navigator image's rays ("geometry_data"), the slice lookups along a
// ray and the slice location map, and the calculator that keeps them.

#include "volume/SliceScoutData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "controls/StringOperations.h"
#include "coretal/XmlTreeNode.h"
#include "settings/VersionText.h"
#include "volume/ProcessingErrorLog.h"

namespace slice_scout_data_test {

namespace {

// Slice s is the plane z = s spanning the volume's x and y.
TFloatArrayInfo FlatPlanes(int n)
{
    // Count is in floats and not in slices: nine per slice, as three corner points of three
    // coordinates.
    TFloatArrayInfo planes;
    planes.Count = n * 9;
    planes.Data = TFloatPtr(static_cast<std::size_t>(planes.Count));
    for (int s = 0; s < n; ++s) {
        float* p = planes.Data.Get() + s * 9;
        // For n = 4 and s = 2 the corners are (0, 0, 2), (4, 0, 2) and (0, 4, 2).
        const float values[9] = {0, 0, float(s), float(n), 0, float(s), 0, float(n), float(s)};
        std::copy(values, values + 9, p);
    }
    return planes;
}

// Pixel (x, y): A = (x, y, x) / 256 and B two slices deeper, in units of N;
// so the ray's first point lies on slice round(N x / 256). Row noRayRow has no rays.
std::vector<float> Rays(int n, int noRayRow = -1)
{
    // Six floats per pixel, row by row: point A, then point B. That makes 256 * 256 * 6 * 4 =
    // 1572864 bytes, the payload size the decoder expects.
    std::vector<float> rays(256 * 256 * 6);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float* r = rays.data() + (y * 256 + x) * 6;
            // A pixel without a ray is marked by -1 in all six values.
            if (y == noRayRow) {
                std::fill(r, r + 6, -1.0f);
                continue;
            }
            r[0] = x / 256.0f;
            r[1] = y / 256.0f;
            r[2] = x / 256.0f;
            r[3] = r[0];
            r[4] = r[1];
            r[5] = r[2] + 2.0f / n;
        }
    return rays;
}

std::string CompressedHex(const void* bytes, std::size_t length)
{
    void* compressed = nullptr;
    std::size_t compressedLength = 0;
    EXPECT_TRUE(CompressBuffer(bytes, length, compressed, 9, compressedLength));
    std::string text;
    BytesToHexString(static_cast<unsigned char*>(compressed), static_cast<int>(compressedLength), text);
    // CompressBuffer hands the buffer over to the caller, who releases it with free and not with
    // delete.
    std::free(compressed);
    return text;
}

CSafePtr<CImage> NavigatorImage(const std::string& geometry, unsigned size = 256)
{
    // The geometry node is created only for a non-empty text, so that an image without any node
    // can be tested as well.
    CSafePtr<CImage> image(new CImage(size, size, 8, 1, CImage::TypeGrey));
    if (!geometry.empty())
        image->info->GetOrAddChild("geometry_data", 0)->SetText(geometry);
    return image;
}

// The handlers capture this, so a recorder must stay at its address, and alive, for as long as the
// calculator may call them. Errors are copied, so they can be examined after the call.
struct Recorder {
    int changes = 0;
    std::vector<TRQError> errors;
    void Attach(TZQMSliceScoutCalculator& calculator)
    {
        calculator.OnChange = [this](void*) { ++changes; };
        calculator.OnError = [this](void*, TRQError& e) { errors.push_back(e); };
    }
};

}  // namespace

TEST(SliceScoutData, GeometryDataRoundTrip)
{
    const int n = 64;
    const std::vector<float> rays = Rays(n);
    std::string text;
    // The length is given in rays, one per pixel, and not in floats or bytes.
    ASSERT_TRUE(EncodeGeometryData(rays.data(), 256 * 256, text));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);  // upper case

    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower);
        std::string data = text;
        if (lower)
            std::transform(data.begin(), data.end(), data.begin(), [](unsigned char c) { return std::tolower(c); });
        TZQMSliceScoutCalculator calculator;
        Recorder recorder;
        recorder.Attach(calculator);
        // While locked, the setters only store their input. Unlocking computes the rays and the
        // map once and gives a single change, whatever the number of setters called.
        calculator.SetUpdatesLocked(true);
        calculator.SetSliceCount(n);
        calculator.SetScoutImage(NavigatorImage(data));
        calculator.SetSlicePlanes(FlatPlanes(n));
        EXPECT_EQ(recorder.changes, 0);  // nothing while locked
        calculator.SetUpdatesLocked(false);
        EXPECT_EQ(recorder.changes, 1);
        EXPECT_TRUE(recorder.errors.empty());
        const TZQMSliceScoutInfo info = calculator.GetScoutInfo();
        ASSERT_NE(info.RayGrid.Get(), nullptr);
        ASSERT_NE(info.SliceMap.Get(), nullptr);
        // Compared byte by byte: the packing is lossless, so no tolerance is needed.
        EXPECT_EQ(std::memcmp(info.RayGrid.Get(), rays.data(), rays.size() * sizeof(float)), 0);
        EXPECT_EQ(info.SliceCount, n);
    }
}

TEST(SliceScoutData, GeometryDataFailures)
{
    // One byte less than the 1572864 of a full ray grid. It inflates without trouble and is caught
    // by the size check alone.
    const std::vector<unsigned char> shortPayload(1572863, 7);
    const std::vector<float> rays128(128 * 128 * 6, 0.5f);
    // Far more than a navigator needs: must be refused without inflating it all.
    const std::vector<unsigned char> bomb(std::size_t(64) * 1024 * 1024, 0);
    struct Case {
        const char* name;
        std::string text;
        unsigned size;
        std::string details;
    };
    // Each row stops at a different stage: reading the digits, inflating, the size of the payload,
    // the size of the image. The 128 x 128 payload matches its own image, but only 256 x 256
    // navigators are accepted.
    const Case cases[] = {
        {"odd number of digits", "ABC", 256, "Ray information could not be decoded."},
        {"one byte short", CompressedHex(shortPayload.data(), shortPayload.size()), 256,
         "Invalid data size: 1572863"},
        {"not a zlib stream", "00112233445566778899", 256, "Decompression failed."},
        {"a bomb", CompressedHex(bomb.data(), bomb.size()), 256, "Decompression failed."},
        {"a 128 x 128 navigator", CompressedHex(rays128.data(), rays128.size() * 4), 128,
         "Invalid image size: 128 x 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZQMSliceScoutCalculator calculator;
        Recorder recorder;
        recorder.Attach(calculator);
        calculator.SetSliceCount(4);
        calculator.SetSlicePlanes(FlatPlanes(4));
        // Drops whatever the two setters above reported, so that the one error counted below
        // belongs to the image.
        recorder.errors.clear();
        calculator.SetScoutImage(NavigatorImage(c.text, c.size));
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].ErrorMessage.Message, "Slice scout geometry could not be calculated.");
        EXPECT_EQ(recorder.errors[0].ErrorMessage.Component, "TZQMSliceScoutCalculator");
        EXPECT_EQ(recorder.errors[0].ErrorMessage.Function, "CalculateRays");
        EXPECT_EQ(recorder.errors[0].ErrorMessage.Details, c.details);
        EXPECT_EQ(calculator.GetScoutInfo().RayGrid.Get(), nullptr);
        EXPECT_EQ(calculator.GetScoutInfo().SliceMap.Get(), nullptr);
    }
}

TEST(SliceScoutData, ErrorsWithoutHandlerAreLoggedSilently)
{
    // The silent log is shared by the whole process, so entries left by earlier tests have to go
    // before the count is checked.
    ClearSilentErrorLog();
    TZQMSliceScoutCalculator calculator;
    calculator.SetScoutImage(NavigatorImage("ABC"));
    const auto log = GetSilentErrorLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ErrorMessage.Silent);
    EXPECT_EQ(log[0].ErrorMessage.Details, "Ray information could not be decoded.");
}

TEST(SliceScoutData, MissingGeometryIsNoErrorAndAddsNoNode)
{
    TZQMSliceScoutCalculator calculator;
    Recorder recorder;
    recorder.Attach(calculator);
    // Images without rays are normal input. The change is still reported, and the lookup must not
    // create the node it looks for, or merely showing an image would alter it.
    const CSafePtr<CImage> image = NavigatorImage("");
    calculator.SetScoutImage(image);
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(image->info->GetChild("geometry_data", 0).Get(), nullptr);
    // False because there are no rays to compute from, yet the handler is still told.
    EXPECT_FALSE(calculator.Recalculate());
    EXPECT_EQ(recorder.changes, 2);
}

TEST(SliceScoutData, SettersCompareAndDropOnlyWhatDepends)
{
    const int n = 16;
    std::string text;
    // The temporary ray vector lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    ASSERT_TRUE(EncodeGeometryData(Rays(n).data(), 256 * 256, text));
    TZQMSliceScoutCalculator calculator;
    Recorder recorder;
    recorder.Attach(calculator);
    const CSafePtr<CImage> image = NavigatorImage(text);
    calculator.SetUpdatesLocked(true);
    calculator.SetScoutImage(image);
    calculator.SetSliceCount(n);
    calculator.SetSlicePlanes(FlatPlanes(n));
    calculator.SetUpdatesLocked(false);
    const TZQMSliceScoutInfo before = calculator.GetScoutInfo();
    ASSERT_NE(before.SliceMap.Get(), nullptr);
    const int changes = recorder.changes;
    calculator.SetScoutImage(image);
    calculator.SetSliceCount(n);
    // A new buffer with the same values. Comparing pointers would report a change here.
    calculator.SetSlicePlanes(FlatPlanes(n));  // equal by value
    EXPECT_EQ(recorder.changes, changes);
    TFloatArrayInfo moved = FlatPlanes(n);
    // Float 5 is the z of the second corner of slice 0, so that plane is tilted. Only the map
    // depends on the planes; the rays keep the very same buffer.
    moved.Data.Get()[5] += 0.25f;
    calculator.SetSlicePlanes(moved);
    EXPECT_EQ(recorder.changes, changes + 1);
    const TZQMSliceScoutInfo after = calculator.GetScoutInfo();
    EXPECT_EQ(after.RayGrid.Get(), before.RayGrid.Get());  // the rays stay
    EXPECT_NE(after.SliceMap.Get(), nullptr);

    // Too few plane floats for the slice count: no map, an error.
    TFloatArrayInfo shortPlanes = FlatPlanes(n);
    // Only the count shrinks, to 143 where 16 slices need 144; the buffer keeps its size. The
    // check therefore has to go by Count.
    shortPlanes.Count = n * 9 - 1;
    calculator.SetSlicePlanes(shortPlanes);
    EXPECT_EQ(calculator.GetScoutInfo().SliceMap.Get(), nullptr);
    ASSERT_FALSE(recorder.errors.empty());
    EXPECT_EQ(recorder.errors.back().ErrorMessage.Function, "CalculateMap");

    calculator.Reset();
    EXPECT_TRUE(calculator.GetScoutInfo().IsEmpty());
}

TEST(SliceScoutData, SliceLocationAlongTheRay)
{
    const int n = 64;
    const std::vector<float> rays = Rays(n, 7);
    const TFloatArrayInfo planes = FlatPlanes(n);
    int results[9];
    // First point N * A = (32, 16, 32), second two slices deeper, third mirrored.
    EXPECT_EQ(CalculateSliceLocation(n, planes.Data.Get(), rays.data(), 128, 64, results), 32);
    // The first six entries are the in-plane position (32, 16) of each of the three points, and
    // the last three are their slices 32, 34 and 30.
    const int expected[9] = {32, 16, 32, 16, 32, 16, 32, 34, 30};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(results[i], expected[i]) << i;
    // One pixel past the right edge, one above the top and one in the row without rays. All nine
    // results are set to -1, so nothing from the previous lookup survives.
    for (auto [x, y] : {std::pair{256, 3}, std::pair{3, -1}, std::pair{10, 7}}) {
        EXPECT_EQ(CalculateSliceLocation(n, planes.Data.Get(), rays.data(), x, y, results), -1);
        for (int r : results)
            EXPECT_EQ(r, -1);
    }
    // Equal distance to slices 1 and 2: the lower wins.
    const float between[3] = {0, 0, 1.5f};
    // Slices 1 and 2 are both 0.5 away. With no slices at all the result is -1.
    EXPECT_EQ(FindNearestSlice(between, planes.Data.Get(), n, nullptr), 1);
    EXPECT_EQ(FindNearestSlice(between, planes.Data.Get(), 0, nullptr), -1);
}

TEST(SliceScoutData, SliceLocationMaps)
{
    struct Case {
        int n;
        std::function<int(int s)> column;
    };
    // A slice maps to the middle, rounded down, of the columns whose rays start on it. With 64
    // slices, slice 1 owns columns 3 to 6, as 6 / 4 = 1.5 goes to the lower slice, and gets 4.
    // Slice 0 has only columns 0 to 2 and gets 1. The last slice also takes everything beyond it,
    // 251 to 255, and gets 253. A single slice owns 0 to 255 and gets 127.
    const Case cases[] = {
        // Four columns per slice, the ties going to the lower slice.
        {64, [](int s) { return s == 0 ? 1 : s == 63 ? 253 : 4 * s; }},
        // Below 32 slices every row is sampled (the step would be 0).
        {16, [](int s) { return s == 0 ? 4 : s == 15 ? 244 : 16 * s; }},
        {1, [](int) { return 127; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Row 100 has no rays: it is completed from the rows around it.
        const std::vector<float> rays = Rays(c.n, 100);
        const TFloatArrayInfo planes = FlatPlanes(c.n);
        // The map holds n entries for each of the 256 rows, indexed by y * n + s. Row 100 is
        // checked like the others, so a gap left in it would fail.
        const TIntPtr map = CalculateSliceLocationMapEx(c.n, planes.Data.Get(), rays.data());
        ASSERT_NE(map.Get(), nullptr);
        for (int y = 0; y < 256; ++y)
            for (int s = 0; s < c.n; ++s)
                ASSERT_EQ(map.Get()[y * c.n + s], c.column(s)) << "row " << y << " slice " << s;
    }
}

}  // namespace slice_scout_data_test
