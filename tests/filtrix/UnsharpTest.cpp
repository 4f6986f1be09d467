// Unsharp masking, both variants.
#include <gtest/gtest.h>

#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"

namespace {

using filtrix_test::FirstBytes;
using filtrix_test::Grey24;
using filtrix_test::RecordProgress;
using filtrix_test::Reports;

TEST(UnsharpMasking, FirstVariantNeedsAOneDimensionalKernelThatFits)
{
    const std::vector<uint8_t> image(8 * 8, 40);
    const std::vector<double> square(9, 1.0 / 9.0);
    std::vector<uint8_t> out(64, 3);
    ApplyUnsharpMasking8Bit(image.data(), out.data(), 8, 8, square.data(), 3, 3, 1.0, 0, 255, nullptr);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 3));  // refused
    ApplyUnsharpMasking2_8Bit(image.data(), out.data(), 8, 8, square.data(), 3, 3, 1.0, 0, 255, nullptr);
    EXPECT_NE(out, std::vector<uint8_t>(64, 3));  // accepted

    const std::vector<uint8_t> narrow(4 * 6, 40);
    const std::vector<double> five(5, 0.2);
    std::vector<uint8_t> out2(24, 3);
    ApplyUnsharpMasking8Bit(narrow.data(), out2.data(), 4, 6, five.data(), 5, 1, 1.0, 0, 255, nullptr);
    EXPECT_EQ(out2, std::vector<uint8_t>(24, 3));
    ApplyUnsharpMasking2_8Bit(narrow.data(), out2.data(), 4, 6, five.data(), 5, 1, 1.0, 0, 255, nullptr);
    EXPECT_EQ(out2, std::vector<uint8_t>(24, 3));
    // Minimum above maximum is refused too.
    ApplyUnsharpMasking2_8Bit(narrow.data(), out2.data(), 4, 6, five.data(), 1, 1, 1.0, 9, 8, nullptr);
    EXPECT_EQ(out2, std::vector<uint8_t>(24, 3));
}

TEST(UnsharpMasking, FirstVariantProgress)
{
    const auto image = filtrix_test::Noise<uint8_t>(10 * 10, 255);
    const double kernel[] = {0.25, 0.5, 0.25};
    std::vector<uint8_t> out(100);
    Reports().clear();
    ApplyUnsharpMasking8Bit(image.data(), out.data(), 10, 10, kernel, 3, 1, 1.0, 0, 255, RecordProgress);
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 4, 9, 13, 18, 22, 27, 31, 36, 40, 45, 49, 54, 58, 63, 67, 72, 76, 81, 85, 95}));
}

TEST(UnsharpMasking, SecondVariantProgress)
{
    const auto image = filtrix_test::Noise<uint8_t>(10 * 4, 255);
    const double kernel[] = {1.0};
    std::vector<uint8_t> out(40);
    Reports().clear();
    ApplyUnsharpMasking2_8Bit(image.data(), out.data(), 10, 4, kernel, 1, 1, 1.0, 0, 255, RecordProgress);
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 22, 45, 67, 95}));
}

TEST(UnsharpMasking, FlatImageComesBackUnchanged)
{
    // Every difference equal: all pixels become the minimum, and the match
    // maps the minimum onto the source window, which starts at the value.
    const double kernel[] = {0.25, 0.5, 0.25};
    for (double amount : {0.0, 0.7})
    {
        const std::vector<uint8_t> flat(6 * 6, 77);
        std::vector<uint8_t> out(36);
        ApplyUnsharpMasking8Bit(flat.data(), out.data(), 6, 6, kernel, 1, 3, amount, 0, 255, nullptr);
        EXPECT_EQ(out, flat);
        ApplyUnsharpMasking2_8Bit(flat.data(), out.data(), 6, 6, kernel, 3, 1, amount, 0, 255, nullptr);
        EXPECT_EQ(out, flat);
    }
}

// 90 pixels of 50 and 10 of 60, with a one-element kernel of 1 (the mask is
// the image) and amount 2: the first variant keeps the negative differences
// -50 and -60, the second clamps both to 0.
std::vector<uint8_t> TwoLevels()
{
    std::vector<uint8_t> image(100, 50);
    for (int i = 0; i < 10; ++i)
        image[i * 10 + 3] = 60;
    return image;
}

TEST(UnsharpMasking, NegativeDifferencesAreKeptByTheFirstVariant)
{
    const auto image = TwoLevels();
    const double one[] = {1.0};
    std::vector<uint8_t> out(100);
    ApplyUnsharpMasking8Bit(image.data(), out.data(), 10, 10, one, 1, 1, 2.0, 0, 255, nullptr);
    // Spread: -50 -> 255, -60 -> 0; matched: 255 -> 50, 0 -> 50 - 255 clamped to 0.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[i], image[i] == 60 ? 0 : 50) << i;
}

TEST(UnsharpMasking, NegativeDifferencesBecomeZeroInTheSecondVariant)
{
    const auto image = TwoLevels();
    const double one[] = {1.0};
    std::vector<uint8_t> out(100);
    ApplyUnsharpMasking2_8Bit(image.data(), out.data(), 10, 10, one, 1, 1, 2.0, 0, 255, nullptr);
    EXPECT_EQ(out, std::vector<uint8_t>(100, 50));

    std::vector<uint8_t> out24(300);
    ApplyUnsharpMasking2_24Bit(Grey24(image).data(), out24.data(), 10, 10, one, 1, 1, 2.0, 0, 255, nullptr);
    EXPECT_EQ(FirstBytes(out24), std::vector<uint8_t>(100, 50));
    ApplyUnsharpMasking24Bit(Grey24(image).data(), out24.data(), 10, 10, one, 1, 1, 2.0, 0, 255, nullptr);
    const auto first = FirstBytes(out24);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first[3], 0);
    EXPECT_EQ(first[4], 50);
}

TEST(UnsharpMasking, SixteenBitWindowsOfScaledHistogramsComeBackInPixelValues)
{
    // 95 pixels of 8000 and 5 of 12000, maximum 16384: both histograms are
    // scaled by 4. The differences spread to 0 and 16384, and the output's
    // window (0, width 4) maps onto the input's (8000, width 4).
    std::vector<uint16_t> image(100, 8000);
    for (int i = 0; i < 5; ++i)
        image[i * 20] = 12000;
    const double one[] = {1.0};
    std::vector<uint16_t> out(100);
    ApplyUnsharpMasking16Bit(image.data(), out.data(), 10, 10, one, 1, 1, 0.0, 0, 16384, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[i], image[i] == 12000 ? 16384 : 8000) << i;
}

TEST(UnsharpMasking, SixteenBitPlainHistogramUpTo4096)
{
    std::vector<uint16_t> image(100, 3000);
    for (int i = 0; i < 5; ++i)
        image[i * 20] = 3500;
    const double one[] = {1.0};
    std::vector<uint16_t> out(100);
    ApplyUnsharpMasking2_16Bit(image.data(), out.data(), 10, 10, one, 1, 1, 0.0, 0, 4095, nullptr);
    // d = source; spread: 3000 -> 0, 3500 -> 4095; matched by 1/1 onto 3000.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[i], image[i] == 3500 ? 4095 : 3000) << i;
}

TEST(UnsharpMasking, FirstVariantMirrorsWithoutRepeatingTheEdge)
{
    // Kernel 1, 0, 0 reads the left neighbour: at column 0 that is column 1
    // (20), not column 0 itself. Differences per row: -10, 10, 5, 15, spread
    // to 0, 204, 153, 255 and matched back onto the source window. Repeating
    // the edge would give differences 0, 10, 5, 15 and a row 10, 29, 19, 39.
    std::vector<uint8_t> image;
    for (int y = 0; y < 4; ++y)
        image.insert(image.end(), {10, 20, 25, 40});
    const double kernel[] = {1.0, 0.0, 0.0};
    std::vector<uint8_t> out(16);
    ApplyUnsharpMasking8Bit(image.data(), out.data(), 4, 4, kernel, 3, 1, 1.0, 0, 255, nullptr);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + y * 4, out.begin() + y * 4 + 4), (std::vector<uint8_t>{10, 33, 27, 39}));
}

TEST(UnsharpMasking, SharpensAnEdge)
{
    // A step from 40 to 200: the blurred copy subtracted steepens the edge,
    // so the pixels next to it move apart.
    std::vector<uint8_t> image(12 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            image[y * 12 + x] = x < 6 ? 40 : 200;
    const double kernel[] = {0.25, 0.5, 0.25};
    std::vector<uint8_t> out(144);
    ApplyUnsharpMasking8Bit(image.data(), out.data(), 12, 12, kernel, 3, 1, 0.5, 0, 255, nullptr);
    const int row = 6 * 12;
    EXPECT_LT(out[row + 5], out[row + 2]);   // dark side dips at the edge
    EXPECT_GT(out[row + 6], out[row + 9]);   // bright side overshoots
}

TEST(UnsharpMasking, TinyImagesDoNotDivideByZero)
{
    // Fewer than four 8-bit pixels: no histogram, the spread result stays.
    const std::vector<uint8_t> image{10, 20};
    const double one[] = {1.0};
    std::vector<uint8_t> out(2, 99);
    ApplyUnsharpMasking2_8Bit(image.data(), out.data(), 2, 1, one, 1, 1, 0.0, 5, 250, nullptr);
    EXPECT_EQ(out, (std::vector<uint8_t>{5, 250}));
}

}  // namespace
