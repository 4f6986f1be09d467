// Filtrix beside OpenCV on a 3000 x 1500 16-bit image, one pair of benchmarks
// per operation, and a table of the ratios of their medians at the end. Both
// sides run on the same number of threads: first one, then all.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/BenchReport.h"
#include "../support/PlainLookup.h"
#include "Rows.h"
#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;

// A 12-bit X-ray-like test image: smooth gradients with noise.
const std::vector<uint16_t>& Source()
{
    static const std::vector<uint16_t> image = [] {
        std::vector<uint16_t> v(static_cast<size_t>(kWidth) * kHeight);
        uint32_t s = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                s = s * 1664525u + 1013904223u;
                v[static_cast<size_t>(y) * kWidth + x] = static_cast<uint16_t>((x + 2 * y) % 3000 + ((s >> 20) & 255));
            }
        return v;
    }();
    return image;
}

cv::Mat SourceMat()
{
    return cv::Mat(kHeight, kWidth, CV_16UC1, const_cast<uint16_t*>(Source().data()));
}

std::vector<double> Box(int size)
{
    return std::vector<double>(static_cast<size_t>(size) * size, 1.0 / (size * size));
}

void Convolution(benchmark::State& state, int size)
{
    const auto kernel = Box(size);
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyFilter16Bit(Source().data(), out.data(), kWidth, kHeight, kernel.data(), size, size, 0, 65535, nullptr);
}

// OpenCV's filter2D, medianBlur and sepFilter2D run on one thread for these
// sizes whatever cv::setNumThreads says: on more threads the rows are split
// into as many stripes, each filtered as a part of the whole image (a part
// reads its neighbour rows from the whole image, so the seams are exact),
// the way the fastest all-thread use of OpenCV does it.
template <class F>
void InRowStripes(int rows, F&& filterRows)
{
    const int stripes = std::max(1, cv::getNumThreads());
    if (stripes == 1) {
        filterRows(0, rows);
        return;
    }
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i)
            filterRows(rows * i / stripes, rows * (i + 1) / stripes);
    }, stripes);
}

void ConvolutionCv(benchmark::State& state, int size)
{
    const cv::Mat kernel(size, size, CV_32F, cv::Scalar(1.0 / (size * size)));
    const cv::Mat source = SourceMat();
    cv::Mat out(source.size(), CV_16U);
    for (auto _ : state)
        InRowStripes(source.rows, [&](int y0, int y1) {
            cv::Mat part = out.rowRange(y0, y1);
            cv::filter2D(source.rowRange(y0, y1), part, CV_16U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
        });
}

// Whether a baseline gave the library's picture; the benchmark is skipped,
// naming the pixels that differ, when it did not.
bool SameAsLibrary(benchmark::State& state, const std::vector<uint16_t>& out, const std::vector<uint16_t>& library,
                   const char* baseline)
{
    if (out == library)
        return true;
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
        differing += out[i] != library[i];
    state.SkipWithError(
        ("the plain " + std::string(baseline) + " differs from the library's at " + std::to_string(differing) + " pixels")
            .c_str());
    return false;
}

// The library's convolution as plain loops, so that it gives the library's
// picture bit for bit: every source row widened to doubles once and mirrored
// at both ends (-1 reads 0, n reads n - 1), the terms of each pixel added
// tap by tap, row by row, column by column, into +0, then clamped and
// truncated. The rows are split into the same stripes as OpenCV's side.
int MirroredRepeat(int i, int n)
{
    return i < 0 ? -1 - i : i >= n ? 2 * n - 1 - i : i;
}

__attribute__((target("avx2"))) void WidenMirrored(const uint16_t* row, int w, int half, int padded, double* out)
{
    for (int j = 0; j < half; ++j)
        out[j] = static_cast<double>(row[MirroredRepeat(j - half, w)]);
    for (int x = 0; x < w; ++x)
        out[half + x] = static_cast<double>(row[x]);
    for (int j = half + w; j < padded; ++j)
        out[j] = static_cast<double>(row[MirroredRepeat(j - half, w)]);
}

// The sums of sixteen columns at a time stay in four vector registers over
// all the taps (each lane adds its pixel's terms in the same order).
typedef double PlainDouble4 __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline PlainDouble4 LoadFour(const double* p)
{
    PlainDouble4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("avx2"))) void SumTaps(const double* const* rows, const double* kernel, int size, int w,
                                             double* sums)
{
    int x0 = 0;
    for (; x0 + 16 <= w; x0 += 16)
    {
        PlainDouble4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int ky = 0; ky < size; ++ky)
            for (int kx = 0; kx < size; ++kx)
            {
                const double weight = kernel[ky * size + kx];
                const PlainDouble4 k = {weight, weight, weight, weight};
                const double* in = rows[ky] + kx + x0;
                a0 += LoadFour(in) * k;
                a1 += LoadFour(in + 4) * k;
                a2 += LoadFour(in + 8) * k;
                a3 += LoadFour(in + 12) * k;
            }
        std::memcpy(sums + x0, &a0, sizeof a0);
        std::memcpy(sums + x0 + 4, &a1, sizeof a1);
        std::memcpy(sums + x0 + 8, &a2, sizeof a2);
        std::memcpy(sums + x0 + 12, &a3, sizeof a3);
    }
    for (int x = x0; x < w; ++x)
    {
        double acc = 0.0;
        for (int ky = 0; ky < size; ++ky)
            for (int kx = 0; kx < size; ++kx)
                acc += rows[ky][kx + x] * kernel[ky * size + kx];
        sums[x] = acc;
    }
}

__attribute__((target("avx2"))) void ClampToWords(const double* sums, int w, double lo, double hi, uint16_t* out)
{
    for (int x = 0; x < w; ++x)
    {
        const double a = sums[x];
        out[x] = static_cast<uint16_t>(static_cast<int32_t>(a < lo ? lo : a > hi ? hi : a));
    }
}

void ConvolutionPlainOnce(const std::vector<double>& kernel, int size, std::vector<uint16_t>& out)
{
    const uint16_t* source = Source().data();
    const int half = size / 2, padded = kWidth + size - 1;
    InRowStripes(kHeight, [&](int y0, int y1) {
        // A ring of widened rows, one slot a kernel row, keyed by source row.
        std::vector<double> ring(static_cast<size_t>(size) * padded), sums(kWidth);
        std::vector<int> held(static_cast<size_t>(size), -1);
        std::vector<const double*> rows(static_cast<size_t>(size));
        for (int y = y0; y < y1; ++y)
        {
            for (int ky = 0; ky < size; ++ky)
            {
                const int sr = MirroredRepeat(y + ky - half, kHeight);
                const int slot = sr % size;
                double* row = ring.data() + static_cast<size_t>(slot) * padded;
                if (held[slot] != sr)
                {
                    WidenMirrored(source + static_cast<size_t>(sr) * kWidth, kWidth, half, padded, row);
                    held[slot] = sr;
                }
                rows[ky] = row;
            }
            SumTaps(rows.data(), kernel.data(), size, kWidth, sums.data());
            ClampToWords(sums.data(), kWidth, 0.0, 65535.0, out.data() + static_cast<size_t>(y) * kWidth);
        }
    });
}

void ConvolutionPlain(benchmark::State& state, int size)
{
    const auto kernel = Box(size);
    std::vector<uint16_t> out(Source().size()), library(Source().size());
    ConvolutionPlainOnce(kernel, size, out);
    ApplyFilter16Bit(Source().data(), library.data(), kWidth, kHeight, kernel.data(), size, size, 0, 65535, nullptr);
    if (!SameAsLibrary(state, out, library, "convolution"))
        return;
    for (auto _ : state)
    {
        ConvolutionPlainOnce(kernel, size, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void Median(benchmark::State& state, int size)
{
    const std::vector<double> weights(static_cast<size_t>(size) * size, 1.0);
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyMedianFilter16Bit(Source().data(), out.data(), kWidth, kHeight, weights.data(), size, size, 0, 0, nullptr);
}

void MedianCv(benchmark::State& state, int size)
{
    const cv::Mat source = SourceMat();
    cv::Mat out(source.size(), CV_16U);
    for (auto _ : state)
        InRowStripes(source.rows, [&](int y0, int y1) {
            cv::Mat part = out.rowRange(y0, y1);
            cv::medianBlur(source.rowRange(y0, y1), part, size);
        });
}

const double kUnsharpKernel[] = {0.0625, 0.25, 0.375, 0.25, 0.0625};
constexpr double kUnsharpAmount = 0.6;
constexpr uint16_t kUnsharpTop = 4095;

void Unsharp(benchmark::State& state)
{
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
        ApplyUnsharpMasking16Bit(Source().data(), out.data(), kWidth, kHeight, kUnsharpKernel, 5, 1, kUnsharpAmount, 0,
                                 kUnsharpTop, nullptr);
}

// The window that holds 90 % of the pixels, found the plain way: the
// histogram by a plain count (two tables, neighbours alternating, as in
// PlainCount below: the counts cv::calcHist gives, in half its time), the
// narrowest width by growing a window over the cumulated counts, its densest
// start by sliding it once.
struct CvWindow
{
    int width = 0;
    int start = 0;
};

CvWindow NinetyPercent(const cv::Mat& image, int bins)
{
    // Values from bins up are not counted (calcHist's range ends there).
    std::vector<uint32_t> even(65536, 0u), odd(65536, 0u);
    for (int y = 0; y < image.rows; ++y)
    {
        const uint16_t* row = image.ptr<uint16_t>(y);
        int x = 0;
        for (; x + 1 < image.cols; x += 2)
        {
            ++even[row[x]];
            ++odd[row[x + 1]];
        }
        for (; x < image.cols; ++x)
            ++even[row[x]];
    }
    std::vector<double> sum(static_cast<size_t>(bins) + 1, 0.0);
    for (int i = 0; i < bins; ++i)
        sum[i + 1] = sum[i] + (even[i] + odd[i]);
    const double wanted = 0.9 * sum[bins];
    // For each start the shortest run that holds the share (both ends only
    // move forward), the narrowest of them made odd.
    CvWindow window;
    int best = bins + 1;
    int end = 0;
    for (int start = 0; start < bins; ++start)
    {
        while (end < bins && sum[end] - sum[start] < wanted)
            ++end;
        if (sum[end] - sum[start] < wanted)
            break;
        const int width = (end - start) | 1;
        if (width < best)
        {
            best = width;
            window.start = start;
        }
    }
    window.width = best <= bins ? best : 0;
    return window;
}

// The same steps as the library's unsharp masking, composed of OpenCV calls:
// the source's window, the blur, the differences spread over the output
// range, and the result's window matched back onto the source's. Its picture
// is not the library's (OpenCV rounds where the library truncates, mirrors
// both edges alike and finds another window): UnsharpPlain below gives the
// library's picture.
void UnsharpCv(benchmark::State& state)
{
    const cv::Mat kernel(5, 1, CV_64F, const_cast<double*>(kUnsharpKernel));
    cv::Mat out;
    for (auto _ : state)
    {
        const cv::Mat source = SourceMat();
        const CvWindow sourceWindow = NinetyPercent(source, 4096);
        cv::Mat blurred(source.size(), CV_16U), differences(source.size(), CV_32S);
        InRowStripes(source.rows, [&](int y0, int y1) {
            cv::Mat blurredPart = blurred.rowRange(y0, y1), differencesPart = differences.rowRange(y0, y1);
            cv::sepFilter2D(source.rowRange(y0, y1), blurredPart, CV_16U, kernel, kernel, cv::Point(-1, -1), 0,
                            cv::BORDER_REFLECT_101);
            cv::addWeighted(source.rowRange(y0, y1), 1.0, blurredPart, -kUnsharpAmount, 0, differencesPart, CV_32S);
        });
        double lo = 0, hi = 0;
        cv::minMaxLoc(differences, &lo, &hi);
        const double scale = lo < hi ? kUnsharpTop / (hi - lo) : 0.0;
        differences.convertTo(out, CV_16U, scale, -lo * scale);
        const CvWindow resultWindow = NinetyPercent(out, kUnsharpTop + 1);
        if (resultWindow.width > 0)
        {
            const double ratio = static_cast<double>(sourceWindow.width) / resultWindow.width;
            out.convertTo(out, CV_16U, ratio, sourceWindow.start - resultWindow.start * ratio);
            out = cv::min(out, kUnsharpTop);
        }
        benchmark::DoNotOptimize(out.data);
    }
}

// The library's unsharp masking the plainest exact way, the floor of its
// row: the composite's steps as plain loops with the library's rules (each
// blur pass truncated to a word, the left and top edges mirrored without
// repeat and the right and bottom ones with it, the differences truncated),
// so that the output is the library's picture (checked before timing; the
// OpenCV composite rounds and mirrors both edges alike). The histograms are
// plain two-table counts, their 90 % windows the library's own search over
// those counts. The loops are compiled for AVX2 with a plain fallback, as
// the library's and OpenCV's kernels are chosen for the processor; on more
// threads the rows go in stripes. The values of this picture (at most 3254,
// a kernel of sum 1, amount 0.6) keep every sum, difference and spread value
// within 32 bits, which the check confirms.
CvWindow WindowOfCounts(const uint32_t* even, const uint32_t* odd, int size)
{
    int lo = 0, hi = size - 1;
    while (lo < hi && even[lo] + odd[lo] == 0)
        ++lo;
    while (hi > lo && even[hi] + odd[hi] == 0)
        --hi;
    CLut histogram;
    histogram.IsHistogram = true;
    histogram.First = lo;
    histogram.Last = hi;
    histogram.EnsureCapacity();
    for (int v = lo; v <= hi; ++v)
    {
        histogram.Table[v - lo] = even[v] + odd[v];
        histogram.MaxValue = std::max(histogram.MaxValue, histogram.Table[v - lo]);
    }
    CvWindow window;
    window.width = histogram.GetWidthForPercent(90);
    window.start = histogram.FindDensestWindow(window.width);
    return window;
}

// Counts n words into the two tables, neighbours alternating.
void CountWords(const uint16_t* values, size_t n, uint32_t* __restrict even, uint32_t* __restrict odd)
{
    size_t i = 0;
    for (; i + 1 < n; i += 2)
    {
        ++even[values[i]];
        ++odd[values[i + 1]];
    }
    if (i < n)
        ++even[values[i]];
}

int MirroredNoRepeat(int i, int n)
{
    return i < 0 ? -i : i >= n ? 2 * n - 1 - i : i;
}

// One row blurred along: five taps added in order into +0, truncated.
__attribute__((target("avx2"))) void BlurAlong(const uint16_t* row, int w, uint16_t* out)
{
    const double* k = kUnsharpKernel;
    auto at = [&](int x) {
        double sum = 0.0;
        for (int t = 0; t < 5; ++t)
            sum += static_cast<double>(row[MirroredNoRepeat(x + t - 2, w)]) * k[t];
        return static_cast<uint16_t>(static_cast<int32_t>(sum));
    };
    out[0] = at(0);
    out[1] = at(1);
    for (int x = 2; x < w - 2; ++x)
    {
        double sum = 0.0;
        sum += static_cast<double>(row[x - 2]) * k[0];
        sum += static_cast<double>(row[x - 1]) * k[1];
        sum += static_cast<double>(row[x]) * k[2];
        sum += static_cast<double>(row[x + 1]) * k[3];
        sum += static_cast<double>(row[x + 2]) * k[4];
        out[x] = static_cast<uint16_t>(static_cast<int32_t>(sum));
    }
    out[w - 2] = at(w - 2);
    out[w - 1] = at(w - 1);
}

// One row blurred down the five rows along and turned into differences; their
// range gathered.
__attribute__((target("avx2"))) void DifferencesDown(const uint16_t* const* rows, const uint16_t* source, int w,
                                                     int32_t* out, int32_t& lo, int32_t& hi)
{
    const double* k = kUnsharpKernel;
    const uint16_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4];
    int32_t low = lo, high = hi;
    for (int x = 0; x < w; ++x)
    {
        double sum = 0.0;
        sum += static_cast<double>(r0[x]) * k[0];
        sum += static_cast<double>(r1[x]) * k[1];
        sum += static_cast<double>(r2[x]) * k[2];
        sum += static_cast<double>(r3[x]) * k[3];
        sum += static_cast<double>(r4[x]) * k[4];
        const auto mask = static_cast<uint16_t>(static_cast<int32_t>(sum));
        const auto d = static_cast<int32_t>(static_cast<double>(source[x]) - kUnsharpAmount * mask);
        out[x] = d;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    lo = low;
    hi = high;
}

__attribute__((target("avx2"))) void Spread(const int32_t* d, size_t n, int32_t lo, double scale, uint16_t* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint16_t>(static_cast<int32_t>(static_cast<double>(d[i] - lo) * scale));
}

__attribute__((target("avx2"))) void Match(uint16_t* data, size_t n, double from, double ratio, double to)
{
    for (size_t i = 0; i < n; ++i)
    {
        const double r = (static_cast<double>(data[i]) - from) * ratio + to;
        const double top = kUnsharpTop;
        data[i] = static_cast<uint16_t>(static_cast<int32_t>(r < 0.0 ? 0.0 : r > top ? top : r));
    }
}

void UnsharpPlainOnce(std::vector<uint16_t>& out)
{
    const uint16_t* source = Source().data();
    const size_t n = Source().size();
    const int stripes = std::max(1, cv::getNumThreads());
    // The stripe InRowStripes starts at row y0.
    auto stripeOf = [&](int y0) {
        int s = 0;
        while (s + 1 < stripes && kHeight * (s + 1) / stripes <= y0)
            ++s;
        return s;
    };
    // The source's histogram and window.
    std::vector<uint32_t> even(65536), odd(65536);
    CountWords(source, n, even.data(), odd.data());
    const CvWindow sourceWindow = WindowOfCounts(even.data(), odd.data(), 65536);
    // The blur and the differences, row by row, the rows along in a ring.
    const std::unique_ptr<int32_t[]> differences(new int32_t[n]);
    std::vector<int32_t> los(static_cast<size_t>(stripes), INT32_MAX), his(static_cast<size_t>(stripes), INT32_MIN);
    InRowStripes(kHeight, [&](int y0, int y1) {
        const int s = stripeOf(y0);
        std::vector<uint16_t> ring(static_cast<size_t>(8) * kWidth);
        int next = std::max(0, y0 - 2);
        for (int y = y0; y < y1; ++y)
        {
            for (; next <= std::min(y + 2, kHeight - 1); ++next)
                BlurAlong(source + static_cast<size_t>(next) * kWidth, kWidth, ring.data() + (next % 8) * kWidth);
            const uint16_t* rows[5];
            for (int t = 0; t < 5; ++t)
                rows[t] = ring.data() + (MirroredNoRepeat(y + t - 2, kHeight) % 8) * kWidth;
            DifferencesDown(rows, source + static_cast<size_t>(y) * kWidth, kWidth,
                            differences.get() + static_cast<size_t>(y) * kWidth, los[s], his[s]);
        }
    });
    const int32_t lo = *std::min_element(los.begin(), los.end()), hi = *std::max_element(his.begin(), his.end());
    const double scale = lo < hi ? kUnsharpTop / static_cast<double>(hi - lo) : 0.0;
    // Spread, counted on the way, stripe by stripe.
    std::vector<std::vector<uint32_t>> tables(static_cast<size_t>(stripes) * 2,
                                              std::vector<uint32_t>(kUnsharpTop + 1u));
    InRowStripes(kHeight, [&](int y0, int y1) {
        const int s = stripeOf(y0);
        const size_t first = static_cast<size_t>(y0) * kWidth, count = static_cast<size_t>(y1 - y0) * kWidth;
        Spread(differences.get() + first, count, lo, scale, out.data() + first);
        CountWords(out.data() + first, count, tables[2 * s].data(), tables[2 * s + 1].data());
    });
    for (size_t t = 2; t < tables.size(); ++t)
        for (size_t v = 0; v <= kUnsharpTop; ++v)
            tables[t % 2][v] += tables[t][v];
    const CvWindow resultWindow = WindowOfCounts(tables[0].data(), tables[1].data(), kUnsharpTop + 1);
    if (resultWindow.width <= 0)
        return;
    const double ratio = static_cast<double>(sourceWindow.width) / resultWindow.width;
    InRowStripes(kHeight, [&](int y0, int y1) {
        const size_t first = static_cast<size_t>(y0) * kWidth;
        Match(out.data() + first, static_cast<size_t>(y1 - y0) * kWidth, resultWindow.start, ratio,
              sourceWindow.start);
    });
}

void UnsharpPlain(benchmark::State& state)
{
    std::vector<uint16_t> out(Source().size()), library(Source().size());
    UnsharpPlainOnce(out);
    ApplyUnsharpMasking16Bit(Source().data(), library.data(), kWidth, kHeight, kUnsharpKernel, 5, 1, kUnsharpAmount, 0,
                             kUnsharpTop, nullptr);
    if (!SameAsLibrary(state, out, library, "unsharp masking"))
        return;
    for (auto _ : state)
    {
        UnsharpPlainOnce(out);
        benchmark::DoNotOptimize(out.data());
    }
}

void Zoom(benchmark::State& state, double factor, int kernelWidth)
{
    const int w = static_cast<int>(kWidth * factor), h = static_cast<int>(kHeight * factor);
    std::vector<uint16_t> out(static_cast<size_t>(w) * h);
    for (auto _ : state)
        Zoom16BitTo16Bit(Source().data(), kWidth, kHeight, out.data(), w, h, nullptr, kernelWidth, 0);
}

void ZoomCv(benchmark::State& state, double factor, int interpolation)
{
    cv::Mat out;
    const cv::Size size(static_cast<int>(kWidth * factor), static_cast<int>(kHeight * factor));
    for (auto _ : state)
        cv::resize(SourceMat(), out, size, 0, 0, interpolation);
}

// The plain loops of the library's zooms, on its own sampling grid (output
// column x reads source column floor(x / dw * sw), weighted by what that
// leaves over; nearest neighbour truncates x / (dw / sw)), so that each
// gives the library's picture bit for bit: a bilinear pixel is the sum of
// its four weighted neighbours in the library's order, truncated; a row on
// a source row and a column on a source column drop the terms that are
// exactly zero. On more threads the rows go to the library's own kind of
// pooled row workers, as in the other plain baselines.
struct PlainZoomGrid
{
    int dw = 0, dh = 0;
    std::vector<int32_t> column;   // source column of each output column
    std::vector<double> right;     // weight of the column to its right (bilinear)
    int32_t interpolateEnd = 0;    // columns from here copy (their column is the last)
};

PlainZoomGrid BilinearGrid(int dw, int dh)
{
    PlainZoomGrid g;
    g.dw = dw;
    g.dh = dh;
    g.column.resize(static_cast<size_t>(dw));
    g.right.resize(static_cast<size_t>(dw));
    const double inverseWidth = 1.0 / dw;
    for (int x = 0; x < dw; ++x)
    {
        const double fx = x * inverseWidth * kWidth;
        const double fl = std::floor(fx);
        g.column[x] = static_cast<int32_t>(fl);
        g.right[x] = fx - fl;
    }
    while (g.interpolateEnd < dw && g.column[g.interpolateEnd] < kWidth - 1)
        ++g.interpolateEnd;
    return g;
}

void BilinearRows(const PlainZoomGrid& g, const uint16_t* source, uint16_t* out, int y0, int y1)
{
    const int sw = kWidth, sh = kHeight;
    for (int y = y0; y < y1; ++y)
    {
        const double fy = (static_cast<double>(y) / g.dh) * sh;
        const double fl = std::floor(fy);
        const int iy = static_cast<int>(fl);
        const double ty = fy - fl, uy = 1.0 - ty;
        const uint16_t* a = source + static_cast<size_t>(iy) * sw;
        uint16_t* o = out + static_cast<size_t>(y) * g.dw;
        if (iy >= sh - 1)
        {
            for (int x = 0; x < g.dw; ++x)
                o[x] = a[g.column[x]];
            continue;
        }
        const uint16_t* c = a + sw;
        for (int x = 0; x < g.interpolateEnd; ++x)
        {
            const int32_t k = g.column[x];
            const double t = g.right[x], u = 1.0 - t;
            double v;
            if (ty == 0.0)
                v = t == 0.0 ? a[k] : a[k] * u + a[k + 1] * t;
            else if (t == 0.0)
                v = a[k] * uy + c[k] * ty;
            else
                v = a[k] * u * uy + a[k + 1] * t * uy + c[k] * u * ty + c[k + 1] * t * ty;
            o[x] = static_cast<uint16_t>(v < 0.0 ? 0.0 : (v > 65535.0 ? 65535.0 : v));
        }
        for (int x = g.interpolateEnd; x < g.dw; ++x)
            o[x] = a[g.column[x]];
    }
}

void NearestRows(const std::vector<int32_t>& columns, int dw, int dh, const uint16_t* source, uint16_t* out, int y0,
                 int y1)
{
    const double rowStep = 1.0 / (static_cast<double>(dh) / kHeight);
    // An exact doubling repeats each source pixel and each output row; an
    // exact halving takes every second pixel: the loops for those need no
    // column table.
    bool doubling = dw == 2 * kWidth, halving = 2 * dw == kWidth;
    for (int x = 0; x < dw && (doubling || halving); ++x)
    {
        doubling = doubling && columns[x] == x / 2;
        halving = halving && columns[x] == 2 * x;
    }
    int previous = -1;
    for (int y = y0; y < y1; ++y)
    {
        const int sy = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y * rowStep), kHeight - 1));
        uint16_t* o = out + static_cast<size_t>(y) * dw;
        if (sy == previous)
        {
            std::memcpy(o, o - dw, static_cast<size_t>(dw) * sizeof(uint16_t));
            continue;
        }
        previous = sy;
        const uint16_t* row = source + static_cast<size_t>(sy) * kWidth;
        if (doubling)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint32_t pair = row[x] * 0x10001u;
                std::memcpy(o + 2 * x, &pair, sizeof pair);
            }
        else if (halving)
            for (int x = 0; x < dw; ++x)
                o[x] = row[2 * x];
        else
            for (int x = 0; x < dw; ++x)
                o[x] = row[columns[x]];
    }
}

std::vector<int32_t> NearestColumns(int dw)
{
    const double columnStep = 1.0 / (static_cast<double>(dw) / kWidth);
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x)
        columns[x] = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(x * columnStep), kWidth - 1));
    return columns;
}

// Output rows [y0, y1) of the plain zoom.
using ZoomRows = std::function<void(uint16_t* out, int y0, int y1)>;

ZoomRows PlainZoomRows(double factor, bool bilinear)
{
    const int dw = static_cast<int>(kWidth * factor), dh = static_cast<int>(kHeight * factor);
    if (bilinear)
    {
        auto grid = std::make_shared<PlainZoomGrid>(BilinearGrid(dw, dh));
        return [grid](uint16_t* out, int y0, int y1) { BilinearRows(*grid, Source().data(), out, y0, y1); };
    }
    auto columns = std::make_shared<std::vector<int32_t>>(NearestColumns(dw));
    return [columns, dw, dh](uint16_t* out, int y0, int y1) {
        NearestRows(*columns, dw, dh, Source().data(), out, y0, y1);
    };
}

void RunZoomRows(const ZoomRows& rows, uint16_t* out, int dh, int dw, int threads)
{
    if (threads <= 1)
    {
        rows(out, 0, dh);
        return;
    }
    filtrix::ForRowsPooled(dh, static_cast<size_t>(dw), [&](int y0, int y1) { rows(out, y0, y1); }, true);
}

void ZoomPlain(benchmark::State& state, double factor, int kernelWidth)
{
    const int w = static_cast<int>(kWidth * factor), h = static_cast<int>(kHeight * factor);
    const ZoomRows rows = PlainZoomRows(factor, kernelWidth < 0);
    const int threads = qlbench::ThreadCountOfThisRun();
    std::vector<uint16_t> out(static_cast<size_t>(w) * h), library(out.size());
    RunZoomRows(rows, out.data(), h, w, threads);
    Zoom16BitTo16Bit(Source().data(), kWidth, kHeight, library.data(), w, h, nullptr, kernelWidth, 0);
    if (out != library)
    {
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); ++i)
            differing += out[i] != library[i];
        state.SkipWithError(("the plain zoom differs from the library's at " + std::to_string(differing) + " pixels").c_str());
        return;
    }
    for (auto _ : state)
    {
        RunZoomRows(rows, out.data(), h, w, threads);
        benchmark::ClobberMemory();
    }
}

void Histogram(benchmark::State& state)
{
    std::vector<uint32_t> entries(65536);
    for (auto _ : state)
    {
        std::fill(entries.begin(), entries.end(), 0u);
        uint32_t maximum = 0;
        ConstructHistogramArray2DWord(entries.data(), 0, Source().data(), kWidth, 0, kWidth - 1, 0, kHeight - 1, &maximum);
        benchmark::DoNotOptimize(maximum);
    }
}

// The plain counting loop at its fastest: the values of a box of frames,
// four pixels a 64-bit load taken apart in registers, counted alternately
// into two tables of every value (neighbours of equal value then do not
// wait on each other's increment); then the second added into the first,
// with the largest count. The same counts and maximum as the library's.
uint32_t PlainCount(const uint16_t* const* frames, int frameCount, int width, int left, int right, int top,
                    int bottom, std::vector<uint32_t>& entries, std::vector<uint32_t>& odd)
{
    std::fill(entries.begin(), entries.end(), 0u);
    std::fill(odd.begin(), odd.end(), 0u);
    uint32_t* __restrict even = entries.data();
    uint32_t* __restrict other = odd.data();
    for (int f = 0; f < frameCount; ++f)
        for (int y = top; y <= bottom; ++y)
        {
            const uint16_t* row = frames[f] + static_cast<size_t>(y) * width;
            int x = left;
            for (; x + 3 <= right; x += 4)
            {
                uint64_t four;
                std::memcpy(&four, row + x, sizeof four);
                ++even[four & 0xFFFFu];
                ++other[(four >> 16) & 0xFFFFu];
                ++even[(four >> 32) & 0xFFFFu];
                ++other[four >> 48];
            }
            for (; x <= right; ++x)
                ++even[row[x]];
        }
    uint32_t maximum = 0;
    for (size_t v = 0; v < entries.size(); ++v)
    {
        entries[v] += odd[v];
        maximum = std::max(maximum, entries[v]);
    }
    return maximum;
}

void HistogramLoop(benchmark::State& state)
{
    std::vector<uint32_t> entries(65536), odd(65536);
    const uint16_t* frame = Source().data();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PlainCount(&frame, 1, kWidth, 0, kWidth - 1, 0, kHeight - 1, entries, odd));
        benchmark::DoNotOptimize(entries.data());
    }
}

// The histogram the display and the LUT generator build of a frame, its
// border of 3 pixels left out (the range found from the values counted),
// and the plain loop over the same box.
constexpr int kBorder = 3;

void HistogramOfFrame(benchmark::State& state)
{
    CLut lut;
    for (auto _ : state)
    {
        lut.BuildHistogram2DWord(Source().data(), kWidth, kHeight, true, kBorder);
        benchmark::DoNotOptimize(lut.MaxValue);
    }
}

void HistogramOfFrameLoop(benchmark::State& state)
{
    std::vector<uint32_t> entries(65536), odd(65536);
    const uint16_t* frame = Source().data();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PlainCount(&frame, 1, kWidth, kBorder, kWidth - 1 - kBorder, kBorder,
                                            kHeight - 1 - kBorder, entries, odd));
        benchmark::DoNotOptimize(entries.data());
    }
}

// The display's two histograms of a frame in one pass (every pixel, and the
// pixels inside the border), against the plain loop over every pixel.
void HistogramAndInner(benchmark::State& state)
{
    CLut whole, inner;
    for (auto _ : state)
    {
        whole.BuildHistogramAndInner2DWord(Source().data(), kWidth, kHeight, kBorder, inner);
        benchmark::DoNotOptimize(whole.MaxValue);
        benchmark::DoNotOptimize(inner.MaxValue);
    }
}

// The LUT generator's histogram of a series of four frames, and the plain
// loop over the same frames.
constexpr int kFrames = 4;

void HistogramOfFrames(benchmark::State& state)
{
    const uint16_t* frames[kFrames];
    std::fill(frames, frames + kFrames, Source().data());
    CLut lut;
    for (auto _ : state)
    {
        lut.BuildHistogram3DWord(frames, kFrames, kWidth, kHeight, false, 0);
        benchmark::DoNotOptimize(lut.MaxValue);
    }
}

void HistogramOfFramesLoop(benchmark::State& state)
{
    const uint16_t* frames[kFrames];
    std::fill(frames, frames + kFrames, Source().data());
    std::vector<uint32_t> entries(65536), odd(65536);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PlainCount(frames, kFrames, kWidth, 0, kWidth - 1, 0, kHeight - 1, entries, odd));
        benchmark::DoNotOptimize(entries.data());
    }
}

// Checked once before the rows are timed: each of the library's forms gives
// the plain loop's counts.
bool HistogramsAgree()
{
    std::vector<uint32_t> entries(65536), odd(65536), library(65536, 0u);
    const uint16_t* frame = Source().data();
    const uint32_t top = PlainCount(&frame, 1, kWidth, 0, kWidth - 1, 0, kHeight - 1, entries, odd);
    uint32_t maximum = 0;
    ConstructHistogramArray2DWord(library.data(), 0, frame, kWidth, 0, kWidth - 1, 0, kHeight - 1, &maximum);
    if (library != entries || maximum != top)
        return false;
    auto same = [&](const CLut& lut) {
        for (int v = 0; v < 65536; ++v)
        {
            const uint32_t counted = v >= lut.First && v <= lut.Last ? lut.Table[v - lut.First] : 0u;
            if (counted != entries[v])
                return false;
        }
        return lut.MaxValue == *std::max_element(entries.begin(), entries.end());
    };
    CLut whole, inner, one, four;
    whole.BuildHistogramAndInner2DWord(frame, kWidth, kHeight, kBorder, inner);
    if (!same(whole))
        return false;
    PlainCount(&frame, 1, kWidth, kBorder, kWidth - 1 - kBorder, kBorder, kHeight - 1 - kBorder, entries, odd);
    one.BuildHistogram2DWord(frame, kWidth, kHeight, true, kBorder);
    if (!same(inner) || !same(one))
        return false;
    const uint16_t* frames[kFrames];
    std::fill(frames, frames + kFrames, frame);
    PlainCount(frames, kFrames, kWidth, 0, kWidth - 1, 0, kHeight - 1, entries, odd);
    four.BuildHistogram3DWord(frames, kFrames, kWidth, kHeight, false, 0);
    return same(four);
}

void LutTo8Bit(benchmark::State& state)
{
    std::vector<uint32_t> lut(4096);
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<uint32_t>(i / 16);
    std::vector<uint8_t> out(Source().size());
    for (auto _ : state)
        Apply8BitLutTo16BitData(Source().data(), out.data(), static_cast<int32_t>(Source().size()), lut.data(), 0, 4095, 255, 0);
}

// The plain lookup of the same work, for comparison (the same table of
// every input and the same threads); checked once to give the library's
// output byte for byte.
void LutTo8BitScalar(benchmark::State& state)
{
    std::vector<uint32_t> lut(4096);
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<uint32_t>(i / 16);
    const size_t n = Source().size();
    std::vector<uint8_t> out(n), library(n);
    const int threads = qlbench::ThreadCountOfThisRun();
    qlbench::PlainLookup16To8(Source().data(), out.data(), n, lut.data(), 0, 4095, 255, threads);
    Apply8BitLutTo16BitData(Source().data(), library.data(), static_cast<int32_t>(n), lut.data(), 0, 4095, 255, 0);
    if (out != library)
    {
        state.SkipWithError("the plain lookup differs from the library's output");
        return;
    }
    for (auto _ : state)
    {
        qlbench::PlainLookup16To8(Source().data(), out.data(), n, lut.data(), 0, 4095, 255, threads);
        benchmark::ClobberMemory();
    }
}

void CopyBuffer(benchmark::State& state)
{
    std::vector<uint16_t> out(Source().size());
    for (auto _ : state)
    {
        qlbench::CopyOnThreads(out.data(), Source().data(), Source().size() * sizeof(uint16_t),
                               qlbench::ThreadCountOfThisRun());
        benchmark::ClobberMemory();
    }
}

}  // namespace

#define QL_MS ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_CAPTURE(Convolution, 3x3, 3) QL_MS;
BENCHMARK_CAPTURE(ConvolutionCv, 3x3, 3) QL_MS;
BENCHMARK_CAPTURE(Convolution, 7x7, 7) QL_MS;
BENCHMARK_CAPTURE(ConvolutionCv, 7x7, 7) QL_MS;
BENCHMARK_CAPTURE(ConvolutionPlain, 3x3, 3) QL_MS;
BENCHMARK_CAPTURE(ConvolutionPlain, 7x7, 7) QL_MS;
BENCHMARK_CAPTURE(Median, 3x3, 3) QL_MS;
BENCHMARK_CAPTURE(MedianCv, 3x3, 3) QL_MS;
BENCHMARK_CAPTURE(Median, 5x5, 5) QL_MS;
BENCHMARK_CAPTURE(MedianCv, 5x5, 5) QL_MS;
BENCHMARK(Unsharp) QL_MS;
BENCHMARK(UnsharpCv) QL_MS;
BENCHMARK(UnsharpPlain) QL_MS;
BENCHMARK_CAPTURE(Zoom, half_bilinear, 0.5, -1) QL_MS;
BENCHMARK_CAPTURE(ZoomCv, half_bilinear, 0.5, cv::INTER_LINEAR) QL_MS;
BENCHMARK_CAPTURE(Zoom, double_bilinear, 2.0, -1) QL_MS;
BENCHMARK_CAPTURE(ZoomCv, double_bilinear, 2.0, cv::INTER_LINEAR) QL_MS;
BENCHMARK_CAPTURE(Zoom, half_nearest, 0.5, 0) QL_MS;
BENCHMARK_CAPTURE(ZoomCv, half_nearest, 0.5, cv::INTER_NEAREST) QL_MS;
BENCHMARK_CAPTURE(Zoom, double_nearest, 2.0, 0) QL_MS;
BENCHMARK_CAPTURE(ZoomCv, double_nearest, 2.0, cv::INTER_NEAREST) QL_MS;
BENCHMARK_CAPTURE(ZoomPlain, half_bilinear, 0.5, -1) QL_MS;
BENCHMARK_CAPTURE(ZoomPlain, double_bilinear, 2.0, -1) QL_MS;
BENCHMARK_CAPTURE(ZoomPlain, half_nearest, 0.5, 0) QL_MS;
BENCHMARK_CAPTURE(ZoomPlain, double_nearest, 2.0, 0) QL_MS;
BENCHMARK(Histogram) QL_MS;
BENCHMARK(HistogramLoop) QL_MS;
BENCHMARK(HistogramOfFrame) QL_MS;
BENCHMARK(HistogramOfFrameLoop) QL_MS;
BENCHMARK(HistogramAndInner) QL_MS;
BENCHMARK(HistogramOfFrames) QL_MS;
BENCHMARK(HistogramOfFramesLoop) QL_MS;
BENCHMARK(LutTo8Bit) QL_MS;
BENCHMARK(LutTo8BitScalar) QL_MS;
BENCHMARK(CopyBuffer) QL_MS;

namespace {

}  // namespace

int main(int argc, char** argv)
{
    // Both sides on the same number of threads: one against one (where the
    // targets apply), then all against all. Without FILTRIX_THREADS the
    // program runs itself once for each.
    const int threads = qlbench::ThreadCountOfThisRun();
    if (threads < 1)
        return qlbench::RunOnceForEachThreadCount(argv);
    cv::setNumThreads(threads);
    // OpenCV's own line naming its parallel back end (TBB, OpenMP, pthreads;
    // "none" would leave its side on one thread whatever the count says).
    const std::string build = cv::getBuildInformation();
    const std::size_t framework = build.find("Parallel framework:");
    std::string backEnd = "unknown";
    if (framework != std::string::npos) {
        const std::size_t from = build.find_first_not_of(' ', framework + 19), to = build.find('\n', framework);
        if (from != std::string::npos && (to == std::string::npos || from < to))
            backEnd = build.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
    std::printf("Filtrix and OpenCV on %d thread%s (OpenCV: %d threads, parallel framework %s)\n", threads,
                threads == 1 ? "" : "s", cv::getNumThreads(), backEnd.c_str());
    if (!HistogramsAgree())
    {
        std::fprintf(stderr, "the library's histograms differ from the plain counting loop's\n");
        return 1;
    }
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Pair
    {
        const char* label;
        const char* filtrix;
        const char* other;
        double target;
    };
    const Pair pairs[] = {
        // OpenCV's 16-bit filter2D rounds where the library truncates and
        // is slower than the plain loops that give the library's picture.
        {"convolution 3x3 vs the plain loops giving its picture", "Convolution/3x3", "ConvolutionPlain/3x3", 1.15},
        {"convolution 7x7 vs the plain loops giving its picture", "Convolution/7x7", "ConvolutionPlain/7x7", 1.15},
        {"convolution 3x3 vs cv::filter2D (information: another rounding)", "Convolution/3x3", "ConvolutionCv/3x3", 0},
        {"convolution 7x7 vs cv::filter2D (information: another rounding)", "Convolution/7x7", "ConvolutionCv/7x7", 0},
        {"median 3x3", "Median/3x3", "MedianCv/3x3", 1.5},
        {"median 5x5", "Median/5x5", "MedianCv/5x5", 1.5},
        {"unsharp masking vs the OpenCV composite of its steps (information: another picture, which rounds, mirrors "
         "both edges and finds other windows)",
         "Unsharp", "UnsharpCv", 0},
        {"unsharp masking vs the plain loops giving its picture", "Unsharp", "UnsharpPlain", 1.5},
        // The zooms against their plain loops on the library's grid (checked
        // to give its picture); OpenCV's resize samples another grid
        // (bilinear) or is slower than the plain loop (nearest): information.
        {"zoom half, bilinear vs the plain loop on its grid", "Zoom/half_bilinear", "ZoomPlain/half_bilinear", 1.5},
        {"zoom double, bilinear vs the plain loop on its grid", "Zoom/double_bilinear", "ZoomPlain/double_bilinear", 1.5},
        {"zoom half, nearest vs the plain loop", "Zoom/half_nearest", "ZoomPlain/half_nearest", 1.5},
        {"zoom double, nearest vs the plain loop", "Zoom/double_nearest", "ZoomPlain/double_nearest", 1.5},
        {"zoom half, bilinear vs cv::resize (information: another grid)", "Zoom/half_bilinear", "ZoomCv/half_bilinear", 0},
        {"zoom double, bilinear vs cv::resize (information: another grid)", "Zoom/double_bilinear", "ZoomCv/double_bilinear", 0},
        {"zoom half, nearest vs cv::resize (information)", "Zoom/half_nearest", "ZoomCv/half_nearest", 0},
        {"zoom double, nearest vs cv::resize (information)", "Zoom/double_nearest", "ZoomCv/double_nearest", 0},
        {"histogram vs counting loop", "Histogram", "HistogramLoop", 1.15},
        {"histogram of a frame less its border vs counting loop", "HistogramOfFrame", "HistogramOfFrameLoop", 1.15},
        {"histogram and inner histogram of a frame vs counting loop", "HistogramAndInner", "HistogramLoop", 1.15},
        {"histogram of four frames vs counting loop", "HistogramOfFrames", "HistogramOfFramesLoop", 1.15},
        // A lookup through a table of every 16-bit input takes two loads a
        // pixel from a 64 KiB table, twice the first-level cache: a copy is
        // below its reach, and the plain lookup's row is its floor.
        {"8-bit LUT on 16-bit data vs memcpy (information: below the lookup's floor)", "LutTo8Bit", "CopyBuffer", 0},
        {"8-bit LUT on 16-bit data vs the best plain lookup", "LutTo8Bit", "LutTo8BitScalar", 1.15},
    };
    const std::string suffix = threads == 1 ? ", 1 thread" : ", " + std::to_string(threads) + " threads";
    std::vector<qlbench::Row> rows;
    for (const auto& p : pairs)
        rows.push_back({std::string("Filtrix ") + p.label + suffix, reporter.Median(p.filtrix),
                        reporter.Median(p.other), threads == 1 ? p.target : 0});
    // The plain lookup's own distance from a copy, for information.
    rows.push_back({"best plain 8-bit lookup on 16-bit data vs memcpy (info)" + suffix,
                    reporter.Median("LutTo8BitScalar"), reporter.Median("CopyBuffer"), 0});
    qlbench::Summarize(rows);
    benchmark::Shutdown();
    return 0;
}
