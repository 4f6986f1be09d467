// Convolution, 3D convolution, weighted median and emboss.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"

namespace {

using filtrix_test::FirstBytes;
using filtrix_test::Grey24;
using filtrix_test::RecordProgress;
using filtrix_test::Reports;

// Runs the library's convolution, 3D convolution, weighted median and emboss on small images whose
// results can be worked out by hand, and on large ones checked against plain loops written here.
// The calls share a pattern: source, destination, width, height, kernel with its size, two limits
// and an optional progress callback. Reads beyond a border are mirrored with the edge pixel
// repeated, and most expected values rest on that rule. Progress tests clear the shared report
// list before the call they check.
TEST(ApplyFilter, OneByOneKernelCopiesAndClampsToTheMinimum)
{
    const std::vector<uint8_t> image{3, 50, 200, 12};
    const double one[] = {1.0};
    std::vector<uint8_t> out(4);
    ApplyFilter8Bit(image.data(), out.data(), 2, 2, one, 1, 1, 0, 255, nullptr);
    EXPECT_EQ(out, image);
    // With the limits 10 and 100, 3 is raised to 10 and 200 lowered to 100, while 50 and 12 pass
    // unchanged.
    ApplyFilter8Bit(image.data(), out.data(), 2, 2, one, 1, 1, 10, 100, nullptr);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 50, 100, 12}));
}

TEST(ApplyFilter, FlatImageTruncatesOrClamps)
{
    const std::vector<uint8_t> flat(16, 1);
    std::vector<double> big(9, 28.4), half(9, 0.5);
    std::vector<uint8_t> out(16);
    ApplyFilter8Bit(flat.data(), out.data(), 4, 4, big.data(), 3, 3, 0, 255, nullptr);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 255));  // 255.6 clamped
    ApplyFilter8Bit(flat.data(), out.data(), 4, 4, half.data(), 3, 3, 0, 255, nullptr);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 4));  // 4.5 truncated
}

TEST(ApplyFilter, MirrorsAtTheBorders)
{
    // Kernel 1, 10, 100 along a row of 1, 2, 4: column -1 reads 0, column 3 reads 2.
    const double kernel[] = {1.0, 10.0, 100.0};
    const std::vector<uint16_t> words{1, 2, 4};
    std::vector<uint16_t> out(3);
    ApplyFilter16Bit(words.data(), out.data(), 3, 1, kernel, 3, 1, 0, 65535, nullptr);
    // The first element belongs to the left neighbour; the kernel is not flipped. The sums are 1 +
    // 10 + 200 = 211, 1 + 20 + 400 = 421 and 2 + 40 + 400 = 442.
    EXPECT_EQ(out, (std::vector<uint16_t>{211, 421, 442}));
    const std::vector<uint8_t> bytes{1, 2, 4};
    std::vector<uint8_t> out8(3);
    ApplyFilter8Bit(bytes.data(), out8.data(), 3, 1, kernel, 3, 1, 0, 255, nullptr);
    // The same sums as above, with 421 and 442 cut to the upper limit 255.
    EXPECT_EQ(out8, (std::vector<uint8_t>{211, 255, 255}));
    // Vertically: the same kernel down a column.
    ApplyFilter16Bit(words.data(), out.data(), 1, 3, kernel, 1, 3, 0, 65535, nullptr);
    EXPECT_EQ(out, (std::vector<uint16_t>{211, 421, 442}));
}

TEST(ApplyFilter, OnePixelWideImageReadsItselfLeftAndRight)
{
    const std::vector<uint8_t> column{9, 18, 27};
    // Element 3 is the left neighbour in the middle row and element 5 below is the right one. In
    // an image one pixel wide, columns -1 and 1 both mirror to column 0, so either kernel returns
    // the image itself.
    const double leftOnly[] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    const double rightOnly[] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> out(3);
    ApplyFilter8Bit(column.data(), out.data(), 1, 3, leftOnly, 3, 3, 0, 255, nullptr);
    EXPECT_EQ(out, column);
    ApplyFilter8Bit(column.data(), out.data(), 1, 3, rightOnly, 3, 3, 0, 255, nullptr);
    EXPECT_EQ(out, column);
}

TEST(ApplyFilter, TwentyFourBitReadsTheFirstByteAndWritesAllThree)
{
    const std::vector<uint8_t> image{5, 200, 100, 7, 0, 0};
    const double kernel[] = {0.0, 2.0};  // the centre of a 2-wide kernel is element 1: the pixel, doubled
    std::vector<uint8_t> out(6);
    ApplyFilter24Bit(image.data(), out.data(), 2, 1, kernel, 2, 1, 0, 255, nullptr);
    // The first bytes 5 and 7 are doubled and written to all three channels; the 200 and 100
    // beside them leave no trace.
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 10, 14, 14, 14}));
}

TEST(ApplyFilter, KernelLargerThanTheImageStaysInside)
{
    // A 9 x 9 kernel of ones over a 2 x 2 image: every neighbourhood reflects
    // several times; each pixel sums 81 reads of the image's values.
    const std::vector<uint16_t> image{1, 1, 1, 1};
    const std::vector<double> ones(81, 1.0);
    std::vector<uint16_t> out(4);
    // One reflection is not enough here: column -4 goes to 3, which is still outside a width of 2,
    // and then to 0. As all pixels are 1, the sum counts the 81 reads.
    ApplyFilter16Bit(image.data(), out.data(), 2, 2, ones.data(), 9, 9, 0, 65535, nullptr);
    EXPECT_EQ(out, std::vector<uint16_t>(4, 81));
}

TEST(ApplyFilter, ProgressOncePerRowBelowOneHundredAndResetAfterTheCall)
{
    const std::vector<uint8_t> image(3 * 3, 5);
    const double one[] = {1.0};
    std::vector<uint8_t> out(9);
    Reports().clear();
    ApplyFilter8Bit(image.data(), out.data(), 3, 3, one, 1, 1, 0, 255, RecordProgress);
    // The report is the row times 100 over the height: 0, 33 and 66 for three rows. 100 is not
    // reported.
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 33, 66}));
    Reports().clear();
    ApplyFilter8Bit(image.data(), out.data(), 3, 3, one, 1, 1, 0, 255, RecordProgress);
    // The second call must start again at 0; a last percentage remembered from the first call
    // would swallow reports.
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 33, 66}));
}

// Straightforward convolution with the mirror rule, as the oracle for large
// images that the library spreads over threads.
std::vector<uint16_t> ReferenceFilter(const std::vector<uint16_t>& src, int w, int h, const std::vector<double>& k, int kw,
                                      int kh, double lo, double hi)
{
    // Maps -1 to 0 and n to n - 1. It reflects once, so half the kernel must not exceed the image
    // in either direction.
    auto mirror = [](int i, int n) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); };
    std::vector<uint16_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double acc = 0.0;
            for (int ky = 0; ky < kh; ++ky)
                for (int kx = 0; kx < kw; ++kx)
                    acc += src[static_cast<size_t>(mirror(y + ky - kh / 2, h)) * w + mirror(x + kx - kw / 2, w)] *
                           k[static_cast<size_t>(ky) * kw + kx];
            // The limits are compared with the unrounded sum, and what lies between them is
            // truncated: with limits 17 and 4000, 17.9 gives 17 and 4000.5 gives 4000.
            out[static_cast<size_t>(y) * w + x] =
                static_cast<uint16_t>(acc < lo ? lo : acc > hi ? hi : static_cast<double>(static_cast<int64_t>(acc)));
        }
    return out;
}

TEST(ApplyFilter, LargeImageMatchesTheDirectSumAndReportsEveryPercent)
{
    const int w = 1201, h = 900;
    const auto image = filtrix_test::Noise<uint16_t>(static_cast<size_t>(w) * h, 4095);
    std::vector<double> kernel(25);
    // Weights run from -2.5 / 9 to 3.5 / 9, so the sums mix signs and have fractions, which brings
    // the lower limit and the truncation into play.
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = (static_cast<double>(i % 7) - 2.5) / 9.0;
    std::vector<uint16_t> out(image.size());
    Reports().clear();
    ApplyFilter16Bit(image.data(), out.data(), w, h, kernel.data(), 5, 5, 17, 4000, RecordProgress);
    EXPECT_EQ(out, ReferenceFilter(image, w, h, kernel, 5, 5, 17, 4000));
    // With 900 rows there are nine rows to a percent, yet each value from 0 to 99 may be reported
    // once only and in rising order, even when the rows are spread over threads.
    std::vector<int32_t> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(Reports(), expected);
}

// Row work of several callers at once shares the library's workers: each
// call's bands, its own only, all done before it returns.
TEST(ApplyFilter, CallsFromSeveralThreadsAtOnceGiveTheSingleCallResults)
{
    const int w = 1201, h = 900;
    const auto image = filtrix_test::Noise<uint16_t>(static_cast<size_t>(w) * h, 4095);
    std::vector<double> kernel(9);
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = (static_cast<double>(i % 4) + 0.5) / 12.0;
    const std::vector<double> ones(9, 1.0);
    std::vector<uint16_t> filtered(image.size()), median(image.size());
    // The expected results come from single calls made before any other thread starts.
    ApplyFilter16Bit(image.data(), filtered.data(), w, h, kernel.data(), 3, 3, 0, 4095, nullptr);
    ApplyMedianFilter16Bit(image.data(), median.data(), w, h, ones.data(), 3, 3, 0, 0, nullptr);
    // One counter per thread: no two threads write the same element, so no lock is needed, and the
    // counters are read only after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> callers;
    // t is captured by value because the loop changes it while earlier threads are still running.
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            // Each thread writes into its own buffer and shares just the read-only inputs. Filter
            // and median take turns in it, so rows left unwritten when a call returns would still
            // hold the other result and count as wrong.
            std::vector<uint16_t> out(image.size());
            for (int round = 0; round < 3; ++round)
            {
                ApplyFilter16Bit(image.data(), out.data(), w, h, kernel.data(), 3, 3, 0, 4095, nullptr);
                wrong[t] += out != filtered;
                ApplyMedianFilter16Bit(image.data(), out.data(), w, h, ones.data(), 3, 3, 0, 0, nullptr);
                wrong[t] += out != median;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Apply3DFilter, MirrorsAcrossFrames)
{
    const std::vector<uint16_t> f0{10}, f1{20}, f2{30};
    const uint16_t* frames[] = {f0.data(), f1.data(), f2.data()};
    const double p0[] = {1.0}, p1[] = {10.0}, p2[] = {100.0};
    const double* planes[] = {p0, p1, p2};
    uint16_t out = 0;
    // The arguments after width and height are the number of frames, 3, and the frame to compute,
    // 0. The planes stand for the frame before, the frame itself and the one after.
    Apply3DFilter16Bit(frames, &out, 1, 1, 3, 0, planes, 1, 1, 3, 0, 65535, nullptr);
    // Frame -1 mirrors to frame 0, so 10 is read twice: 10 * 1 + 10 * 10 + 20 * 100 = 2110.
    EXPECT_EQ(out, 10 + 100 + 2000);  // frames 0, 0, 1
    Apply3DFilter16Bit(frames, &out, 1, 1, 3, 1, planes, 1, 1, 3, 0, 65535, nullptr);
    EXPECT_EQ(out, 10 + 200 + 3000);
    Apply3DFilter16Bit(frames, &out, 1, 1, 3, 2, planes, 1, 1, 3, 0, 65535, nullptr);
    EXPECT_EQ(out, 20 + 300 + 3000);  // frames 1, 2, 2

    const std::vector<uint8_t> b0{1, 2}, b1{3, 4};
    const uint8_t* bytes[] = {b0.data(), b1.data()};
    const double q0[] = {1.0}, q1[] = {2.0}, q2[] = {4.0};
    const double* small[] = {q0, q1, q2};
    std::vector<uint8_t> out8(2);
    // Frame 1 of two: frames 0, 1, 1; the second pixel's 26 is clamped to 20.
    Apply3DFilter8Bit(bytes, out8.data(), 2, 1, 2, 1, small, 1, 1, 3, 0, 20, nullptr);
    // The first pixel is 1 * 1 + 3 * 2 + 3 * 4 = 19, just below the limit of 20.
    EXPECT_EQ(out8, (std::vector<uint8_t>{1 + 6 + 12, 20}));
}

TEST(Apply3DFilter, ShortStackStaysInside)
{
    const std::vector<uint16_t> only{7};
    const uint16_t* frames[] = {only.data()};
    const double one[] = {1.0};
    const double* planes[] = {one, one, one, one, one};
    uint16_t out = 0;
    Apply3DFilter16Bit(frames, &out, 1, 1, 1, 0, planes, 1, 1, 5, 0, 65535, nullptr);
    // Five planes over a single frame: each one reflects back to frame 0, giving 5 * 7 = 35.
    EXPECT_EQ(out, 35);
}

TEST(ApplyMedianFilter, UnweightedAndWeighted)
{
    // 3 x 3 image whose centre window holds 1 .. 9 with 9 in the middle.
    const std::vector<uint8_t> image{1, 2, 3, 4, 9, 5, 6, 7, 8};
    const std::vector<double> ones(9, 1.0);
    const std::vector<double> centreTwice{1, 1, 1, 1, 2, 1, 1, 1, 1};
    std::vector<uint8_t> out(9);
    ApplyMedianFilter8Bit(image.data(), out.data(), 3, 3, ones.data(), 3, 3, 0, 0, nullptr);
    // Nine samples of weight 1 give a total of 9; the sample at index 9 / 2 = 4 of 1 .. 9 is 5.
    EXPECT_EQ(out[4], 5);
    // Total 10: the sample at index 5 of 1, 2, 3, 4, 5, 6, 7, 8, 9, 9.
    ApplyMedianFilter8Bit(image.data(), out.data(), 3, 3, centreTwice.data(), 3, 3, 0, 0, nullptr);
    EXPECT_EQ(out[4], 6);
}

TEST(ApplyMedianFilter, BordersAndKinds)
{
    // Row 5, 1, 9 with a 3 x 1 window: (5, 5, 1) -> 5, (5, 1, 9) -> 5, (1, 9, 9) -> 9.
    const std::vector<uint16_t> words{5, 1, 9};
    const std::vector<double> ones(3, 1.0);
    std::vector<uint16_t> out(3);
    ApplyMedianFilter16Bit(words.data(), out.data(), 3, 1, ones.data(), 3, 1, 0, 0, nullptr);
    EXPECT_EQ(out, (std::vector<uint16_t>{5, 5, 9}));

    const std::vector<uint8_t> triples{5, 0, 0, 1, 2, 2, 9, 9, 0};
    std::vector<uint8_t> out24(9);
    ApplyMedianFilter24Bit(triples.data(), out24.data(), 3, 1, ones.data(), 3, 1, 0, 0, nullptr);
    // The medians are taken over the first bytes 5, 1 and 9, so the result equals that of the
    // 16-bit row above.
    EXPECT_EQ(FirstBytes(out24), (std::vector<uint8_t>{5, 5, 9}));
}

TEST(ApplyMedianFilter, WindowLargerThanTheImageStaysInside)
{
    // 7 x 7 window over a 2 x 1 image of 10, 20: the window keeps reflecting
    // across the row. Around x = 0 the columns -3 .. 3 read 1 1 0 0 1 1 0
    // (20 four times of seven), around x = 1 the columns -2 .. 4 read
    // 1 0 0 1 1 0 0 (10 four times).
    const std::vector<uint8_t> row{10, 20};
    const std::vector<double> ones(49, 1.0);
    std::vector<uint8_t> out(2);
    ApplyMedianFilter8Bit(row.data(), out.data(), 2, 1, ones.data(), 7, 7, 0, 0, nullptr);
    // The image has one row, so all seven window rows read the same: around x = 0 there are 21
    // tens and 28 twenties, and index 24 of 49 is a twenty. Around x = 1 the counts are swapped.
    EXPECT_EQ(out, (std::vector<uint8_t>{20, 10}));
}

TEST(ApplyMedianFilter, WeightZeroLeavesAnElementOut)
{
    const std::vector<uint8_t> row{1, 50, 100};
    const std::vector<double> weights{0.0, 1.0, 1.0};  // even total 2: the upper middle sample
    std::vector<uint8_t> out(3);
    ApplyMedianFilter8Bit(row.data(), out.data(), 3, 1, weights.data(), 3, 1, 0, 0, nullptr);
    // At x = 0 the window reads 1, 1, 50; the first element is left out, and index 1 of 1, 50 is
    // 50. At x = 1 the choice is between 50 and 100, and at x = 2 both samples are 100.
    EXPECT_EQ(out, (std::vector<uint8_t>{50, 100, 100}));
}

TEST(ApplyMedianFilter, AllWeightsZeroKeepsThePixels)
{
    const std::vector<uint8_t> row{1, 50, 100};
    const std::vector<double> weights(3, 0.0);
    std::vector<uint8_t> out(3);
    ApplyMedianFilter8Bit(row.data(), out.data(), 3, 1, weights.data(), 3, 1, 0, 0, nullptr);
    // With a total weight of zero there is no sample to choose, so the source pixel is passed
    // through.
    EXPECT_EQ(out, row);
}

TEST(ApplyMedianFilter, ProgressOncePerRow)
{
    const std::vector<uint8_t> image(4 * 4, 1);
    const std::vector<double> ones(9, 1.0);
    std::vector<uint8_t> out(16);
    Reports().clear();
    ApplyMedianFilter8Bit(image.data(), out.data(), 4, 4, ones.data(), 3, 3, 0, 0, RecordProgress);
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 25, 50, 75}));
}

// The median of a large image at its corners, edges and inside, against a
// sorted list of the weighted window built here.
template <class T>
void CheckLargeMedian(int size, const std::vector<double>& weights, int expectedIndex)
{
    const int w = 701, h = 400;
    // The noise covers the full range of the sample type, 255 for bytes and 65535 for words.
    const auto image = filtrix_test::Noise<T>(static_cast<size_t>(w) * h, sizeof(T) == 1 ? 255 : 65535, 99);
    std::vector<T> out(image.size());
    if constexpr (sizeof(T) == 1)
        ApplyMedianFilter8Bit(image.data(), out.data(), w, h, weights.data(), size, size, 0, 0, nullptr);
    else
        ApplyMedianFilter16Bit(image.data(), out.data(), w, h, weights.data(), size, size, 0, 0, nullptr);
    auto mirror = [](int i, int n) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); };
    const int half = size / 2;
    // Building and sorting a window per pixel is slow, so the check takes corners, edges and some
    // inner positions instead of the whole image.
    for (int y : {0, 1, 2, 200, h - 2, h - 1})
        for (int x : {0, 1, 2, 3, 350, 351, w - 9, w - 3, w - 2, w - 1})
        {
            std::vector<T> list;
            for (int ky = 0; ky < size; ++ky)
                for (int kx = 0; kx < size; ++kx)
                    for (int c = 0; c < weights[ky * size + kx]; ++c)
                        list.push_back(image[static_cast<size_t>(mirror(y + ky - half, h)) * w + mirror(x + kx - half, w)]);
            std::sort(list.begin(), list.end());
            // The index handed in is half the total weight, rounded down: 9 gives 4, 25 gives 12,
            // 15 gives 7. A caller that changes the weights must change it too.
            ASSERT_EQ(out[static_cast<size_t>(y) * w + x], list[expectedIndex]) << size << "x" << size << " at " << x << "," << y;
        }
}

TEST(ApplyMedianFilter, LargeImagesMatchASortedWindow)
{
    const std::vector<double> ones9(9, 1.0), ones25(25, 1.0);
    const std::vector<double> weighted{1, 2, 1, 2, 3, 2, 1, 2, 1};  // total 15: index 7
    std::vector<double> many(25, 3.0);                            // total 75: a list too long for a network
    many[12] = 4.0;                                               // total 76: index 38
    CheckLargeMedian<uint16_t>(3, ones9, 4);
    CheckLargeMedian<uint8_t>(3, ones9, 4);
    CheckLargeMedian<uint16_t>(5, ones25, 12);
    CheckLargeMedian<uint8_t>(5, ones25, 12);
    CheckLargeMedian<uint16_t>(3, weighted, 7);
    CheckLargeMedian<uint8_t>(3, weighted, 7);
    CheckLargeMedian<uint16_t>(5, many, 38);
}

// Every pixel of the plain 3 x 3 median against its sorted window, on widths
// around the vector sizes (so that rows end inside, at and past a full
// vector, and around the runs of columns the rows are taken in) and on
// value ranges from many ties to the full range.
TEST(ApplyMedianFilter, ThreeByThreeMatchesTheSortedWindowAtEveryPixel)
{
    // top is the largest noise value: 1 and 3 give windows full of ties, 65535 hardly any.
    struct Case
    {
        int width, height, top;
    };
    const Case cases[] = {{17, 5, 65535}, {18, 4, 3}, {33, 6, 65535}, {35, 7, 1}, {50, 9, 40}, {129, 5, 65535},
                          {513, 3, 65535}, {514, 4, 40}, {530, 3, 65535}, {1043, 3, 255}};
    const std::vector<double> ones(9, 1.0);
    auto mirror = [](int i, int n) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); };
    // The first argument only carries the sample type into the lambda; its value is not used.
    auto check = [&](auto sample, const Case& c) {
        using T = decltype(sample);
        const int w = c.width, h = c.height;
        // For bytes the largest value is cut to 255, so 65535 becomes 255 while 40 stays 40.
        const auto image = filtrix_test::Noise<T>(static_cast<size_t>(w) * h, std::min<int>(c.top, sizeof(T) == 1 ? 255 : 65535),
                                                  w * 31 + h);
        std::vector<T> out(image.size());
        if constexpr (sizeof(T) == 1)
            ApplyMedianFilter8Bit(image.data(), out.data(), w, h, ones.data(), 3, 3, 0, 0, nullptr);
        else
            ApplyMedianFilter16Bit(image.data(), out.data(), w, h, ones.data(), 3, 3, 0, 0, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                std::vector<T> list;
                for (int ky = -1; ky <= 1; ++ky)
                    for (int kx = -1; kx <= 1; ++kx)
                        list.push_back(image[static_cast<size_t>(mirror(y + ky, h)) * w + mirror(x + kx, w)]);
                // Puts the fifth smallest of the nine samples at index 4, which is all the
                // comparison needs; the rest stays unsorted.
                std::nth_element(list.begin(), list.begin() + 4, list.end());
                ASSERT_EQ(out[static_cast<size_t>(y) * w + x], list[4])
                    << sizeof(T) * 8 << "-bit " << w << "x" << h << " at " << x << "," << y;
            }
    };
    for (const Case& c : cases)
    {
        check(uint16_t{}, c);
        check(uint8_t{}, c);
    }
}

TEST(ApplyEmboss, FlatImageGivesZero)
{
    const std::vector<uint8_t> flat(16, 77);
    // Takes the lower right neighbour minus the upper left one, which is 77 - 77 = 0 everywhere on
    // a flat image. The responses then have no range to be spread over, and the output must still
    // be defined.
    const double kernel[] = {-1, 0, 0, 0, 0, 0, 0, 0, 1};
    // Prefilled with 5, so that a pixel the call leaves unwritten is not taken for a zero.
    std::vector<uint8_t> out(16, 5);
    ApplyEmboss8Bit(flat.data(), out.data(), 4, 4, kernel, 3, 3, 0, 0, nullptr);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));
    const std::vector<uint16_t> flatWords(16, 3000);
    std::vector<uint16_t> out16(16, 5);
    ApplyEmboss16Bit(flatWords.data(), out16.data(), 4, 4, kernel, 3, 3, 0, 1000, nullptr);
    EXPECT_EQ(out16, std::vector<uint16_t>(16, 0));
}

TEST(ApplyEmboss, SpreadsTheResponseOverTheDensestWindow)
{
    // Row 0, 10, 20, 30, 40 with kernel -1, 0, 1: responses 10, 20, 20, 20, 10
    // spread to 0, 255, 255, 255, 0; the window found is 1 .. 256, so 255
    // maps to 257 * 254 * 255 / 65535 = 254.
    const std::vector<uint8_t> row{0, 10, 20, 30, 40};
    // At the ends the mirrored neighbour is the pixel itself: 10 - 0 = 10 on the left and 40 - 30
    // = 10 on the right, half the inner response of 20.
    const double kernel[] = {-1, 0, 1};
    std::vector<uint8_t> out(5);
    Reports().clear();
    ApplyEmboss8Bit(row.data(), out.data(), 5, 1, kernel, 3, 1, 0, 0, RecordProgress);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 254, 254, 254, 0}));
    // A single row yields two reports, 0 and 90; a final 100 is not sent.
    EXPECT_EQ(Reports(), (std::vector<int32_t>{0, 90}));

    std::vector<uint8_t> out24(15);
    // The temporary from Grey24 lives until the end of this statement, so its data stays valid
    // during the call.
    ApplyEmboss24Bit(Grey24(row).data(), out24.data(), 5, 1, kernel, 3, 1, 0, 0, nullptr);
    EXPECT_EQ(FirstBytes(out24), (std::vector<uint8_t>{0, 254, 254, 254, 0}));
}

TEST(ApplyEmboss, SixteenBitSubtractsTheMinimumAndScalesToTheOutputTop)
{
    // Responses 10, 20, 20, 20, 10 over 1000 + the row: spread to 0 .. 4095,
    // then the densest 98 % window ramps to the output top.
    const std::vector<uint16_t> row{1000, 1010, 1020, 1030, 1040};
    const double kernel[] = {-1, 0, 1};
    std::vector<uint16_t> out(5);
    // The offset of 1000 cancels in the differences, so the responses are those of the 8-bit row.
    // Their minimum, 10, is subtracted, which takes both ends to 0.
    ApplyEmboss16Bit(row.data(), out.data(), 5, 1, kernel, 3, 1, 0, 4095, nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[1], out[2]);
    EXPECT_EQ(out[2], out[3]);
    // The top is given as a range, not an exact value: the ramp over the densest window may end
    // slightly below 4095.
    EXPECT_GT(out[1], 4000);
    EXPECT_LE(out[1], 4095);
}

}  // namespace
