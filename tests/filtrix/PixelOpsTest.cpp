// Pixel averages, zoom into 16 bits, rotation and region copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"

namespace {

using filtrix_test::Grey24;

// The averages come back through a double, so a fractional part survives: 10 / 4 = 2.5 and 10001 /
// 4 = 2500.25. For 24-bit data the two pixels of three bytes share one mean, 12 / 6 = 2.
TEST(PixelAverage, AllKinds)
{
    const std::vector<uint8_t> bytes{1, 2, 3, 4};
    const std::vector<uint16_t> words{1000, 2000, 3000, 4001};
    const std::vector<uint8_t> triples{0, 0, 3, 3, 3, 3};  // the average of all bytes
    double result = -1.0;
    CalculatePixelAverage8Bit(bytes.data(), 2, 2, &result);
    EXPECT_DOUBLE_EQ(result, 2.5);
    CalculatePixelAverage16Bit(words.data(), 4, 1, &result);
    EXPECT_DOUBLE_EQ(result, 2500.25);
    CalculatePixelAverage24Bit(triples.data(), 1, 2, &result);
    EXPECT_DOUBLE_EQ(result, 2.0);
}

// Bilinear zoom of (0, 255 / 255, 0) to 4 x 4: (1, 1) samples the middle;
// pixels whose floor coordinate is the last source row or column copy it.
const std::vector<uint16_t> kBilinear4x4{0, 127, 255, 255, 127, 127, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0};

TEST(Zoom, BilinearForEveryPixelKind)
{
    const std::vector<uint8_t> bytes{0, 255, 255, 0};
    // Starts at 1, a value absent from the expected picture, so a pixel that is never written
    // shows up as a difference.
    std::vector<uint16_t> out(16, 1);
    // A -1 in either kernel dimension selects bilinear zoom, whatever the other one holds; the
    // three calls of this test pass -1 as the first, the second and both.
    Zoom8BitTo16Bit(bytes.data(), 2, 2, out.data(), 4, 4, nullptr, -1, 0);
    EXPECT_EQ(out, kBilinear4x4);

    const auto triples = Grey24(bytes);
    // Wipes the 8-bit result, which equals the picture expected next and would otherwise let a
    // call that writes nothing pass.
    std::fill(out.begin(), out.end(), 1);
    Zoom24BitTo16Bit(triples.data(), 2, 2, out.data(), 4, 4, nullptr, 3, -1);
    EXPECT_EQ(out, kBilinear4x4);

    const std::vector<uint16_t> words{0, 65535, 65535, 0};
    Zoom16BitTo16Bit(words.data(), 2, 2, out.data(), 4, 4, nullptr, -1, -1);
    // Pixel (1, 1) samples source (0.5, 0.5): two of the four neighbours are 65535, so the mean
    // 32767.5 is truncated to 32767.
    EXPECT_EQ(out[5], 32767);
    EXPECT_EQ(out[1], 32767);
    // Pixel (2, 0) falls on the last source column and copies 65535; pixel (2, 2) in the next
    // check copies source (1, 1), which is 0.
    EXPECT_EQ(out[2], 65535);
    EXPECT_EQ(out[10], 0);
}

TEST(Zoom, BilinearTwentyFourBitUsesTheByteMean)
{
    // Pixels (0, 0, 1) and (3, 3, 3) in one row, two rows: means 1/3 and 3.
    const std::vector<uint8_t> triples{0, 0, 1, 3, 3, 3, 0, 0, 1, 3, 3, 3};
    // One output row from two equal source rows: with a single source row, row 0 would also be the
    // last one and its pixels would be copied instead of blended.
    std::vector<uint16_t> out(4);
    Zoom24BitTo16Bit(triples.data(), 2, 2, out.data(), 4, 1, nullptr, -1, -1);
    // x = 0: trunc(1/3) = 0; x = 1: (1/3) * 0.5 + 3 * 0.5 = 1.67 -> 1; x = 2, 3 copy 3.
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 3, 3}));
}

TEST(Zoom, NearestNeighbourRepeatsPixels)
{
    const std::vector<uint8_t> row{10, 20, 30};
    std::vector<uint16_t> out(9);
    Zoom8BitTo16Bit(row.data(), 3, 1, out.data(), 9, 1, nullptr, 0, 0);
    EXPECT_EQ(out, (std::vector<uint16_t>{10, 10, 10, 20, 20, 20, 30, 30, 30}));

    const std::vector<uint16_t> words{1, 2, 3, 4};
    std::vector<uint16_t> half(1);
    // The null pointer wins over the size 3 x 3, so this is plain nearest neighbour: the one pixel
    // takes source (0, 0) and not the average 2.5.
    Zoom16BitTo16Bit(words.data(), 2, 2, half.data(), 1, 1, nullptr, 3, 3);  // kernel pointer null
    EXPECT_EQ(half[0], 1);
}

TEST(Zoom, NearestNeighbourTwentyFourBitTruncatesTheMean)
{
    const std::vector<uint8_t> pixels{255, 255, 255, 1, 1, 0};
    std::vector<uint16_t> out(2);
    Zoom24BitTo16Bit(pixels.data(), 2, 1, out.data(), 2, 1, nullptr, 0, 0);
    EXPECT_EQ(out, (std::vector<uint16_t>{255, 0}));
}

TEST(Zoom, NearestNeighbourWithKernelMirrorsAndClamps)
{
    const std::vector<uint8_t> row{10, 20, 30};
    const double kernel[] = {0.5, 0.25, 0.25};
    std::vector<uint16_t> out(3);
    Zoom8BitTo16Bit(row.data(), 3, 1, out.data(), 3, 1, kernel, 3, 1);
    EXPECT_EQ(out, (std::vector<uint16_t>{12, 17, 25}));

    const double twice[] = {2.0};
    const std::vector<uint8_t> bright{200, 100};
    Zoom8BitTo16Bit(bright.data(), 2, 1, out.data(), 2, 1, twice, 1, 1);
    EXPECT_EQ(out[0], 255);  // 400 clamped to the 8-bit top
    EXPECT_EQ(out[1], 200);
    const std::vector<uint16_t> words{40000, 100};
    const double negative[] = {-1.0};
    // The limit follows the source's pixel kind: 80000 stops at 65535 here, while 8-bit sources
    // stop at 255 although the output has 16 bits. A negative sum, -40000 below, becomes 0.
    Zoom16BitTo16Bit(words.data(), 2, 1, out.data(), 2, 1, twice, 1, 1);
    EXPECT_EQ(out[0], 65535);
    Zoom16BitTo16Bit(words.data(), 2, 1, out.data(), 2, 1, negative, 1, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(Zoom, LargeBilinearZoomMatchesTheFormulaEverywhere)
{
    // Large enough to be spread over threads; every pixel is checked.
    const int sw = 1000, sh = 700, dw = 1500, dh = 1050;
    const auto image = filtrix_test::Noise<uint16_t>(static_cast<size_t>(sw) * sh, 65535, 7);
    std::vector<uint16_t> out(static_cast<size_t>(dw) * dh);
    Zoom16BitTo16Bit(image.data(), sw, sh, out.data(), dw, dh, nullptr, -1, -1);
    // Mismatches are counted and checked once, since an expectation for each of the 1,575,000
    // pixels could flood the log.
    size_t wrong = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            // The comparison is exact, so the order of these operations matters. Row and column
            // are scaled by different expressions that can round differently: x = 3 should land on
            // source column 2, but a product slightly below 2 would floor to 1 and could change
            // the truncated result.
            const double fy = (static_cast<double>(y) / dh) * sh, fx = x * (1.0 / dw) * sw;
            const int iy = static_cast<int>(std::floor(fy)), ix = static_cast<int>(std::floor(fx));
            const double ty = fy - iy, tx = fx - ix;
            auto p = [&](int cx, int cy) { return static_cast<double>(image[static_cast<size_t>(cy) * sw + cx]); };
            uint16_t expected;
            // Blending needs a right and a lower neighbour. Column 1499 maps to 999.33, whose
            // floor is the last source column, so it is copied; this also keeps ix + 1 and iy + 1
            // inside the image.
            if (ix < sw - 1 && iy < sh - 1)
            {
                double v = p(ix, iy) * (1 - tx) * (1 - ty) + p(ix + 1, iy) * tx * (1 - ty) + p(ix, iy + 1) * (1 - tx) * ty +
                           p(ix + 1, iy + 1) * tx * ty;
                expected = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
            }
            else
                expected = static_cast<uint16_t>(p(ix, iy));
            wrong += out[static_cast<size_t>(y) * dw + x] != expected;
        }
    EXPECT_EQ(wrong, 0u);
}

// Every one of the 25 taps is folded back onto the single pixel, however far outside it lies, so
// each output is 25 x 9 = 225, still below the 8-bit limit.
TEST(Zoom, KernelLargerThanTheImageStaysInside)
{
    const std::vector<uint8_t> pixel{9};
    const std::vector<double> ones(25, 1.0);
    std::vector<uint16_t> out(4);
    Zoom8BitTo16Bit(pixel.data(), 1, 1, out.data(), 2, 2, ones.data(), 5, 5);
    EXPECT_EQ(out, std::vector<uint16_t>(4, 225));
}

// Mode 1 turns left, so the right pixel B comes out on top; mode 3 turns right and puts A on top.
// A mode outside 0 to 3, here 7, leaves the output as it was.
TEST(Rotate, TwoByOne)
{
    const std::vector<uint8_t> ab{'A', 'B'};
    std::vector<uint8_t> out(2, 0);
    Rotate8BitImage(ab.data(), out.data(), 2, 1, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{'B', 'A'}));
    Rotate8BitImage(ab.data(), out.data(), 2, 1, 3);
    EXPECT_EQ(out, (std::vector<uint8_t>{'A', 'B'}));
    std::vector<uint8_t> untouched(2, 7);
    Rotate8BitImage(ab.data(), untouched.data(), 2, 1, 7);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{7, 7}));
}

TEST(Rotate, AllModesOfAThreeByTwoImage)
{
    // 1 2 3
    // 4 5 6
    const std::vector<uint16_t> image{1, 2, 3, 4, 5, 6};
    // The position in this list is the mode number passed to the call.
    const std::vector<std::vector<uint16_t>> expected{
        {1, 2, 3, 4, 5, 6},  // copy
        {3, 6, 2, 5, 1, 4},  // left: 2 wide, 3 high
        {6, 5, 4, 3, 2, 1},  // half turn
        {4, 1, 5, 2, 6, 3},  // right
    };
    for (int mode = 0; mode < 4; ++mode)
    {
        std::vector<uint16_t> out(6);
        // Width and height are those of the source in every mode, even where the result is 2 wide
        // and 3 high.
        Rotate16BitImage(image.data(), out.data(), 3, 2, mode);
        EXPECT_EQ(out, expected[mode]) << "mode " << mode;
    }
}

// Pixels change places but the bytes inside each keep their order: 4, 5, 6 and not 6, 5, 4. For a
// single row, a half turn and a left turn give the same byte sequence, one as a row and the other
// as a column.
TEST(Rotate, TwentyFourBitPixelsMoveAsThreeBytes)
{
    const std::vector<uint8_t> image{1, 2, 3, 4, 5, 6};  // two pixels in a row
    std::vector<uint8_t> out(6);
    Rotate24BitImage(image.data(), out.data(), 2, 1, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    Rotate24BitImage(image.data(), out.data(), 2, 1, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
}

TEST(CopyRegion, ScalesTheRegionToTheDestination)
{
    // 4 x 4 image of 0 .. 15; the 2 x 2 region at (1, 1) is 5 6 / 9 10.
    std::vector<uint8_t> image(16);
    for (int i = 0; i < 16; ++i)
        image[i] = static_cast<uint8_t>(i);
    std::vector<uint16_t> out(16);
    CopyRegion8BitTo16Bit(image.data(), 4, 4, 2, 2, 1, 1, out.data(), 4, 4);
    EXPECT_EQ(out, (std::vector<uint16_t>{5, 5, 6, 6, 5, 5, 6, 6, 9, 9, 10, 10, 9, 9, 10, 10}));

    std::vector<uint16_t> words(image.begin(), image.end());
    std::vector<uint16_t> small(1);
    // The region at (2, 2) holds 10 11 / 14 15; shrinking it to one pixel picks its top left value
    // without averaging.
    CopyRegion16BitTo16Bit(words.data(), 4, 4, 2, 2, 2, 2, small.data(), 1, 1);
    EXPECT_EQ(small[0], 10);
}

// The means are 2 / 3 and 10 / 3, cut to 0 and 3.
TEST(CopyRegion, TwentyFourBitTruncatesTheMean)
{
    const std::vector<uint8_t> pixels{1, 1, 0, 3, 3, 4};
    std::vector<uint16_t> out(2);
    CopyRegion24BitTo16Bit(pixels.data(), 2, 1, 2, 1, 0, 0, out.data(), 2, 1);
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 3}));
}

// First the region's width is zero, then its height; either alone must leave the marker 77 in
// place, even though the destination has a size.
TEST(CopyRegion, EmptyRegionWritesNothing)
{
    const std::vector<uint8_t> image{1, 2, 3, 4};
    std::vector<uint16_t> out(4, 77);
    CopyRegion8BitTo16Bit(image.data(), 2, 2, 0, 2, 0, 0, out.data(), 2, 2);
    CopyRegion8BitTo16Bit(image.data(), 2, 2, 2, 0, 0, 0, out.data(), 2, 2);
    EXPECT_EQ(out, (std::vector<uint16_t>{77, 77, 77, 77}));
}

// Only source pixel (1, 1) lies inside this region; column 2 and row 2 are held to the last column
// and row, so all four outputs are 4.
TEST(CopyRegion, RegionReachingOutsideTheSourceReadsItsEdge)
{
    const std::vector<uint8_t> image{1, 2, 3, 4};
    std::vector<uint16_t> out(4);
    CopyRegion8BitTo16Bit(image.data(), 2, 2, 2, 2, 1, 1, out.data(), 2, 2);
    EXPECT_EQ(out, (std::vector<uint16_t>{4, 4, 4, 4}));
}

}  // namespace
