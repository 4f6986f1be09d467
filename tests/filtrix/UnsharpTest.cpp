// Unsharp masking, both variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"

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

// The first variant on 16-bit pixels, step by step and one pixel at a time:
// the source's 90 % window, the blur along
// the rows and then down the columns (the left and top edges mirrored
// without repeat, the right and bottom ones with it; each pass truncated to
// the low 16 bits), the differences source - amount x mask spread over
// minimum .. maximum (differences beyond 32 bits taken as their low 32
// bits), and the result's 90 % window
// matched onto the source's. Refused calls leave the output as it was.
struct ReferenceWindow
{
    int64_t width = 0;
    int64_t start = 0;
};

ReferenceWindow WindowOf(const std::vector<uint16_t>& pixels, int32_t width, int32_t height, uint32_t top)
{
    CLut histogram;
    double scale = 1.0;
    if (top <= 4096)
        histogram.BuildHistogram2DWord(pixels.data(), width, height, false, 0);
    else
    {
        scale = top * (1.0 / 4096.0);
        histogram.BuildScaledHistogram2DWord(pixels.data(), width, height, false, 0, scale);
    }
    ReferenceWindow window;
    window.width = histogram.GetWidthForPercent(90);
    window.start = histogram.FindDensestWindow(static_cast<int32_t>(window.width));
    if (scale != 1.0)
    {
        window.width = static_cast<int64_t>(window.width * scale);
        window.start = static_cast<int64_t>(window.start * scale);
    }
    return window;
}

int64_t Mirrored(int64_t i, int64_t n)
{
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * n - 1 - i;
    return i;
}

uint16_t LowWord(double value)
{
    return static_cast<uint16_t>(static_cast<int64_t>(value));
}

void ReferenceUnsharp16(const std::vector<uint16_t>& source, std::vector<uint16_t>& out, int32_t width, int32_t height,
                        const std::vector<double>& kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                        uint16_t minimum, uint16_t maximum)
{
    const int32_t n = kernelWidth >= 2 ? kernelWidth : kernelHeight;
    if (!((kernelHeight == 1 && kernelWidth >= 1) || (kernelWidth == 1 && kernelHeight >= 1)) || width < n ||
        height < n || minimum > maximum)
        return;
    const ReferenceWindow sourceWindow = WindowOf(source, width, height, maximum);
    const int32_t half = n / 2;
    const auto at = [&](int64_t x, int64_t y) { return static_cast<size_t>(y) * width + static_cast<size_t>(x); };
    std::vector<uint16_t> across(source.size()), mask(source.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            double sum = 0.0;
            for (int32_t k = 0; k < n; ++k)
                sum = sum + static_cast<double>(source[at(Mirrored(x + k - half, width), y)]) * kernel[k];
            across[at(x, y)] = LowWord(sum);
        }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            double sum = 0.0;
            for (int32_t k = 0; k < n; ++k)
                sum = sum + static_cast<double>(across[at(x, Mirrored(y + k - half, height))]) * kernel[k];
            mask[at(x, y)] = LowWord(sum);
        }
    std::vector<int32_t> differences(source.size());
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (size_t i = 0; i < source.size(); ++i)
    {
        differences[i] = static_cast<int32_t>(static_cast<int64_t>(static_cast<double>(source[i]) - amount * mask[i]));
        lo = std::min<int64_t>(lo, differences[i]);
        hi = std::max<int64_t>(hi, differences[i]);
    }
    const double scale = lo < hi ? (static_cast<double>(maximum) - minimum) / static_cast<double>(hi - lo) : 0.0;
    std::vector<uint16_t> spread(source.size());
    uint32_t largest = 0;
    for (size_t i = 0; i < source.size(); ++i)
    {
        spread[i] = static_cast<uint16_t>(static_cast<int64_t>(static_cast<double>(int64_t{differences[i]} - lo) * scale) +
                                          minimum);
        largest = std::max<uint32_t>(largest, spread[i]);
    }
    const ReferenceWindow resultWindow = WindowOf(spread, width, height, largest);
    out = spread;
    if (resultWindow.width <= 0)
        return;
    const double ratio = static_cast<double>(sourceWindow.width) / static_cast<double>(resultWindow.width);
    for (size_t i = 0; i < source.size(); ++i)
    {
        const double r = (static_cast<double>(spread[i]) - static_cast<double>(resultWindow.start)) * ratio +
                         static_cast<double>(sourceWindow.start);
        out[i] = r < minimum ? minimum : r > maximum ? maximum : static_cast<uint16_t>(static_cast<int64_t>(r));
    }
}

// A test picture of the given kind: noise up to top, or smooth ramps with a
// little noise (narrow histograms, as X-ray images have).
std::vector<uint16_t> Picture(int32_t width, int32_t height, uint32_t top, bool ramps, uint32_t seed)
{
    auto pixels = filtrix_test::Noise<uint16_t>(static_cast<size_t>(width) * height, ramps ? 63 : top, seed);
    if (ramps)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                auto& p = pixels[static_cast<size_t>(y) * width + x];
                p = static_cast<uint16_t>((p + (static_cast<uint32_t>(x) * 7 + static_cast<uint32_t>(y) * 3)) % (top + 1));
            }
    return pixels;
}

struct UnsharpCase
{
    const char* name;
    int32_t width, height;
    uint32_t top;  // largest source value
    bool ramps;
    std::vector<double> kernel;
    int32_t kernelWidth, kernelHeight;
    double amount;
    uint16_t minimum, maximum;
};

const double kBinomial[] = {0.0625, 0.25, 0.375, 0.25, 0.0625};

std::vector<UnsharpCase> UnsharpCases()
{
    const std::vector<double> binomial(std::begin(kBinomial), std::end(kBinomial));
    return {
        {"binomial along rows, 12 bit", 97, 61, 4095, true, binomial, 5, 1, 0.6, 0, 4095},
        {"binomial down columns, 12 bit noise", 61, 97, 4095, false, binomial, 1, 5, 1.7, 0, 4095},
        {"three taps, 16-bit range, scaled windows", 83, 47, 65535, false, {0.25, 0.5, 0.25}, 3, 1, 0.6, 0, 65535},
        {"negative amount within a band", 64, 64, 4095, true, binomial, 5, 1, -3.5, 100, 60000},
        {"sharpening weights beyond the word range", 40, 33, 65535, false, {-0.5, 2.5, -0.5}, 3, 1, 0.9, 0, 16384},
        {"even kernel", 35, 29, 4095, true, {0.3, 0.3, 0.2, 0.2}, 4, 1, 0.5, 0, 4095},
        {"large amount", 31, 31, 1023, false, binomial, 5, 1, 250.0, 0, 4095},
        {"differences beyond 32 bits", 45, 38, 65535, false, binomial, 5, 1, 1e7, 0, 65535},
        {"amount zero", 30, 20, 4095, true, binomial, 1, 5, 0.0, 0, 4095},
        {"kernel as wide as the image", 5, 9, 4095, false, binomial, 5, 1, 0.6, 0, 4095},
        {"flat window minimum = maximum", 20, 20, 4095, false, binomial, 5, 1, 0.6, 300, 300},
        {"one column, one tap", 1, 50, 4095, false, {1.0}, 1, 1, 0.6, 0, 4095},
        {"one row, one tap", 50, 1, 4095, true, {0.8}, 1, 1, 0.4, 0, 4095},
        {"one column, five taps: refused", 1, 50, 4095, false, binomial, 1, 5, 0.6, 0, 4095},
        {"one row, five taps: refused", 50, 1, 4095, false, binomial, 5, 1, 0.6, 0, 4095},
        {"two-dimensional kernel: refused", 20, 20, 4095, false, std::vector<double>(9, 1.0 / 9), 3, 3, 0.6, 0, 4095},
        // Enough work for the row workers (when the machine has several
        // processors) and bands of rows.
        {"large, binomial along rows", 900, 410, 4095, true, binomial, 5, 1, 0.6, 0, 4095},
        {"large, seven taps down columns, 16 bit", 410, 900, 65535, false,
         {0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05}, 1, 7, 1.2, 0, 65535},
    };
}

// Every case against the reference; an empty string when all agree, else
// the first case that differs and where.
std::string CompareUnsharpCases()
{
    uint32_t seed = 17;
    for (const UnsharpCase& c : UnsharpCases())
    {
        const auto source = Picture(c.width, c.height, c.top, c.ramps, ++seed);
        std::vector<uint16_t> expected(source.size(), 7), got(source.size(), 7);
        ReferenceUnsharp16(source, expected, c.width, c.height, c.kernel, c.kernelWidth, c.kernelHeight, c.amount,
                           c.minimum, c.maximum);
        ApplyUnsharpMasking16Bit(source.data(), got.data(), c.width, c.height, c.kernel.data(), c.kernelWidth,
                                 c.kernelHeight, c.amount, c.minimum, c.maximum, nullptr);
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                return std::string(c.name) + ": pixel " + std::to_string(i) + " is " + std::to_string(got[i]) +
                       ", expected " + std::to_string(expected[i]);
    }
    return {};
}

TEST(UnsharpMasking, SixteenBitFirstVariantMatchesAPlainReference)
{
    EXPECT_EQ(CompareUnsharpCases(), "");
}

// The same cases with the row workers held to one thread: a fresh process
// (the workers are made once), FILTRIX_THREADS=1.
[[noreturn]] void CompareOnOneThread()
{
    const std::string outcome = CompareUnsharpCases();
    std::fprintf(stderr, "%s\n", outcome.empty() ? "all agree" : outcome.c_str());
    std::exit(0);
}

TEST(UnsharpMasking, SixteenBitFirstVariantMatchesAPlainReferenceOnOneThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* before = std::getenv("FILTRIX_THREADS");
    const std::string kept = before ? before : "";
    setenv("FILTRIX_THREADS", "1", 1);
    EXPECT_EXIT(CompareOnOneThread(), testing::ExitedWithCode(0), "all agree");
    if (before)
        setenv("FILTRIX_THREADS", kept.c_str(), 1);
    else
        unsetenv("FILTRIX_THREADS");
}

}  // namespace
