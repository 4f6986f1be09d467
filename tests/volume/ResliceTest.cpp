// Reslicing of a series: the volume image, slice planes, trilinear sampling
// of 8- and 16-bit volumes and the batch form with slice thickness.

#include "volume/Reslice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "VolumeFixtures.h"

using namespace volume_test;

namespace {

CSafePtr<CImage> Volume(int n, unsigned bytes = 2)
{
    CSafePtr<CImage> volume;
    const auto pattern = bytes == 2 ? std::function<unsigned(int, int, int)>(Pattern)
                                    : [](int x, int y, int z) { return static_cast<unsigned>(x + 3 * y + 24 * z); };
    EXPECT_TRUE(BuildVolumeImage(MakeSeries(n, n, n, bytes, pattern), volume));
    return volume;
}

// The volume's value at (x, y, z): frame z is image z with its rows reversed.
unsigned VolumeValue(int n, int x, int y, int z) { return Pattern(x, n - 1 - y, z); }

CSafePtr<CImage> Reslice(const CSafePtr<CImage>& volume, double cx, double cy, double cz, double ayDegrees)
{
    CSafePtr<CImage> out;
    const double position[3] = {cx, cy, cz};
    const double angles[3] = {0, ayDegrees * 0.017453292519943295, 0};
    CBaseMatrix<float> origin, cu, cv;
    EXPECT_TRUE(ResliceImage(volume, out, position, angles, origin, cu, cv));
    return out;
}

}  // namespace

TEST(Reslice, VolumeImageReversesRowsAndLeavesTheSeriesAlone)
{
    auto series = MakeSeries(4, 3, 2, 2, Pattern);
    CSafePtr<CImage> image0 = series->GetImage(0);
    image0->SetModified(false);
    const unsigned orientation = image0->orientation;
    CSafePtr<CImage> volume;
    ASSERT_TRUE(BuildVolumeImage(series, volume));
    EXPECT_EQ(volume->frameCount, 2u);
    EXPECT_EQ(volume->orientation, orientation);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Pixel(volume, x, y, z), Pattern(x, 2 - y, z));
    EXPECT_FALSE(image0->IsModified());
    EXPECT_EQ(image0->orientation, orientation);
    EXPECT_EQ(Pixel(image0, 0, 0), 0u);
}

TEST(Reslice, NonUniformOrEmptySeriesBuildsNothing)
{
    auto series = MakeSeries(4, 4, 2, 2, Pattern);
    series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, CImage::TypeGrey)));
    CSafePtr<CImage> volume;
    EXPECT_FALSE(IsSeriesUniform(series));
    EXPECT_FALSE(BuildVolumeImage(series, volume));
    EXPECT_EQ(volume.Get(), nullptr);
    EXPECT_FALSE(BuildVolumeImage(CSafePtr<CImageSeries>(new CImageSeries(CGuid(0))), volume));
    EXPECT_TRUE(IsSeriesUniform(MakeSeries(2, 2, 1, 1, Pattern)));
}

TEST(Reslice, IdentityAndHalfFrame)
{
    for (int n : {8, 16}) {
        SCOPED_TRACE(n);
        const CSafePtr<CImage> volume = Volume(n);
        for (int k : {0, n / 2, n - 1}) {
            const CSafePtr<CImage> same = Reslice(volume, n / 2.0, n / 2.0, k, 0);
            ASSERT_EQ(std::memcmp(same->GetFrameBuffer(0), volume->GetFrameBuffer(k), volume->frameSize), 0) << k;
        }
        // Half way between frames k and k + 1: their mean.
        const int k = n / 2;
        const CSafePtr<CImage> half = Reslice(volume, n / 2.0, n / 2.0, k + 0.5, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(Pixel(half, x, y), VolumeValue(n, x, y, k) + 50) << x << "," << y;
        // Past the last frame only one layer counts: half of it.
        const CSafePtr<CImage> last = Reslice(volume, n / 2.0, n / 2.0, n - 1 + 0.5, 0);
        EXPECT_EQ(Pixel(last, 3, 2), VolumeValue(n, 3, 2, n - 1) / 2);
    }
}

TEST(Reslice, QuarterTurnAboutY)
{
    const int n = 16;
    const CSafePtr<CImage> volume = Volume(n);
    // u = (0, 0, -1): along a row z falls by one from the centre's z + n / 2.
    const CSafePtr<CImage> turned = Reslice(volume, 5.5, n / 2.0, n / 2.0, 90);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Pixel(turned, 0, i), 0u) << "z = 16 lies outside";
        for (int j = 1; j < n; ++j)
            ASSERT_EQ(Pixel(turned, j, i), VolumeValue(n, 5, i, n - j)) << j << "," << i;
    }
}

TEST(Reslice, LastColumnDoesNotBlendWithTheNextRow)
{
    const int n = 8;
    const CSafePtr<CImage> volume = Volume(n);
    // Shift by half a pixel in x: the last column has no right neighbour.
    const CSafePtr<CImage> shifted = Reslice(volume, n / 2.0 + 0.5, n / 2.0, 2, 0);
    // Interior: mean of x and x + 1.
    EXPECT_EQ(Pixel(shifted, 3, 4), VolumeValue(n, 3, 4, 2) + 0);
    // Last column: only its own half weight, nothing from the next row's first pixel.
    EXPECT_EQ(Pixel(shifted, n - 1, 4), VolumeValue(n, n - 1, 4, 2) / 2);
}

TEST(Reslice, EightBitVolumesAndWrongInputs)
{
    const CSafePtr<CImage> volume = Volume(8, 1);
    const CSafePtr<CImage> same = Reslice(volume, 4, 4, 3, 0);
    EXPECT_EQ(same->bytesPerPixel, 1u);
    EXPECT_EQ(std::memcmp(same->GetFrameBuffer(0), volume->GetFrameBuffer(3), volume->frameSize), 0);

    const double position[3] = {4, 4, 3};
    const double angles[3] = {0, 0, 0};
    CBaseMatrix<float> origin, cu, cv;
    // An output image of another pixel size is refused, not overrun.
    CSafePtr<CImage> wide(new CImage(8, 8, 16, 2, CImage::TypeGrey));
    EXPECT_FALSE(ResliceImage(volume, wide, position, angles, origin, cu, cv));
    // Colour and float volumes are not resliced.
    CSafePtr<CImage> colour(new CImage(4, 4, 24, 3, 2, CImage::TypeColour));
    CSafePtr<CImage> none;
    EXPECT_FALSE(ResliceImage(colour, none, position, angles, origin, cu, cv));
    EXPECT_EQ(none.Get(), nullptr);
    CSafePtr<CImage> floats(new CImage(4, 4, 32, 4, 2, CImage::TypeFloat));
    std::vector<CBaseMatrix<float>> o, u, v;
    EXPECT_FALSE(CalculateSlicePlanes(floats, std::vector<ZQM::Slice>(2), o, u, v));
    EXPECT_TRUE(o.empty());
    CBaseMatrix<float> du, dv;
    EXPECT_TRUE(CalculateSlicePlane(floats, ZQM::Slice(), origin, cu, cv, du, dv));
}

TEST(Reslice, PlaneCorners)
{
    const CSafePtr<CImage> volume = Volume(8);
    ZQM::Slice slice;
    slice.centre = ZQM::CPoint<float>(4, 4, 2);
    std::vector<CBaseMatrix<float>> origins, cu, cv;
    ASSERT_TRUE(CalculateSlicePlanes(volume, {slice, slice}, origins, cu, cv));
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_FLOAT_EQ(origins[0].Get(0, 0), 0);
    EXPECT_FLOAT_EQ(origins[0].Get(2, 0), 2);
    EXPECT_FLOAT_EQ(cu[0].Get(0, 0), 8);
    EXPECT_FLOAT_EQ(cv[0].Get(1, 0), 8);
}

TEST(Reslice, BatchWithThickness)
{
    const int n = 6;
    // Frames of constant values, so that the thickness mean is not the middle value.
    const unsigned levels[n] = {0, 30, 90, 300, 600, 660};
    auto series = MakeSeries(4, 4, n, 2, [&](int, int, int z) { return levels[z]; });
    CSafePtr<CImage> volume;
    ASSERT_TRUE(BuildVolumeImage(series, volume));
    std::vector<ZQM::Slice> slices(n);
    for (int k = 0; k < n; ++k)
        slices[k].centre = ZQM::CPoint<float>(2, 2, static_cast<float>(k));

    std::vector<CSafePtr<CImage>> images;
    ASSERT_TRUE(ResliceSeries(volume, slices, {2}, 1, images));
    ASSERT_EQ(images.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(images[1].Get(), nullptr);
    EXPECT_EQ(Pixel(images[2], 1, 1), 90u);

    // T = 3 (and 2): the mean of the slice and its two neighbours; a
    // selection entry twice delivers the same pixels; one outside is ignored.
    for (unsigned thickness : {2u, 3u}) {
        SCOPED_TRACE(thickness);
        ASSERT_TRUE(ResliceSeries(volume, slices, {3, 2, 3, 9, -1}, thickness, images));
        EXPECT_NEAR(Pixel(images[3], 1, 1), (90.0 + 300.0 + 600.0) / 3, 1.0);
        EXPECT_NEAR(Pixel(images[2], 2, 3), (30.0 + 90.0 + 300.0) / 3, 1.0);
        EXPECT_EQ(images[4].Get(), nullptr);
    }
    // The stack ends repeat the end slice.
    ASSERT_TRUE(ResliceSeries(volume, slices, {0, 5}, 3, images));
    EXPECT_NEAR(Pixel(images[0], 1, 1), (0.0 + 0.0 + 30.0) / 3, 1.0);
    EXPECT_NEAR(Pixel(images[5], 1, 1), (600.0 + 660.0 + 660.0) / 3, 1.0);
    // An empty selection: nothing resliced, n null entries.
    ASSERT_TRUE(ResliceSeries(volume, slices, {}, 3, images));
    ASSERT_EQ(images.size(), static_cast<std::size_t>(n));
    for (const auto& image : images)
        EXPECT_EQ(image.Get(), nullptr);
    EXPECT_TRUE(IsSliceNeeded(0, {1}, 3));
    EXPECT_FALSE(IsSliceNeeded(3, {1}, 3));
}
