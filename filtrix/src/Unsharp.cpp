// Unsharp masking: the source minus a blurred copy, spread over the pixel
// range and matched back to the grey-level window of the source.
#include <memory>
#include <mutex>
#include <new>

#include "PixelKinds.h"
#include "Vectors.h"
#include "filtrix/Lut.h"

using namespace filtrix;

namespace {

// The 90 % window of an image's histogram: the narrowest odd run of values
// whose densest placement holds 90 % of the pixels, and where it starts.
// 16-bit data above 4096 are counted on a scaled histogram and the window
// brought back to pixel values.
struct Window
{
    int32_t width = 0;
    int32_t start = 0;
};

template <class K>
Window NinetyPercentWindow(const typename K::Pixel* pixels, int32_t width, int32_t height, uint32_t topValue)
{
    CLut histogram;
    double scale = 1.0;
    if constexpr (std::is_same_v<K, Kind8>)
        histogram.BuildHistogram2DByte(pixels, width, height, false, 0);
    else if constexpr (std::is_same_v<K, Kind24>)
        histogram.BuildHistogram2DByt3(pixels, width, height, false, 0);
    else if (topValue <= 4096)
        histogram.BuildHistogram2DWord(pixels, width, height, false, 0);
    else
    {
        scale = topValue * (1.0 / 4096.0);
        histogram.BuildScaledHistogram2DWord(pixels, width, height, false, 0, scale);
    }
    Window window;
    window.width = histogram.GetWidthForPercent(90);
    window.start = histogram.FindDensestWindow(window.width);
    if (scale != 1.0)
    {
        window.width = static_cast<int32_t>(Trunc(window.width * scale));
        window.start = static_cast<int32_t>(Trunc(window.start * scale));
    }
    return window;
}

// Differences are 16-bit signed for 8- and 24-bit data, 32-bit for 16-bit data.
template <class K>
using Difference = std::conditional_t<std::is_same_v<K, Kind16>, int32_t, int16_t>;

// Steps shared by both variants once the differences are known: spread them
// over minimum .. maximum, then map the result's 90 % window onto the
// source's.
// Smallest and largest difference, gathered band by band.
struct Extremes
{
    std::mutex lock;
    int64_t lo = INT64_MAX;
    int64_t hi = INT64_MIN;
    void Merge(int64_t bandLo, int64_t bandHi)
    {
        std::lock_guard<std::mutex> guard(lock);
        lo = std::min(lo, bandLo);
        hi = std::max(hi, bandHi);
    }
};

// Steps shared by both variants. differenceRows(y0, y1, emit) computes the
// differences of rows y0 .. y1 - 1 and hands each to emit(pixel index,
// difference). The first pass finds their smallest and largest value and
// keeps them, the second spreads them over minimum .. maximum (computing
// them again when there was no memory to keep them). Then the result's 90 %
// window is mapped onto the source's.
// firstPercent and secondPercent give the progress after each row of the
// two passes (null: none).
template <class K, class DifferenceRows>
void SpreadAndMatch(DifferenceRows differenceRows, size_t workPerRow, const Window& source,
                    typename K::Pixel* destination, int32_t width, int32_t height, double minimum, double maximum,
                    Progress& progress, int64_t (*firstPercent)(int64_t, int64_t),
                    int64_t (*secondPercent)(int64_t, int64_t))
{
    // The differences are kept from the first pass for the second where
    // there is memory for them; without it they are computed again.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<Difference<K>[]> kept(new (std::nothrow) Difference<K>[pixels]);
    Difference<K>* store = kept.get();
    Extremes extremes;
    // Keeps differences and their range: one at a time, or a run written
    // straight into the store (at Row(first pixel)) and then taken in.
    struct Keep
    {
        Difference<K>* store;
        int64_t& lo;
        int64_t& hi;
        void operator()(size_t i, int64_t d) const
        {
            store[i] = static_cast<Difference<K>>(d);
            lo = d < lo ? d : lo;
            hi = d > hi ? d : hi;
        }
        Difference<K>* Row(size_t i) const { return store + i; }
        void Kept(const int32_t* d, int32_t count) const { WidenRange(d, static_cast<size_t>(count), lo, hi); }
    };
    ForRows(
        height, workPerRow,
        [&](int y0, int y1) {
            int64_t lo = INT64_MAX, hi = INT64_MIN;
            if (store)
                differenceRows(y0, y1, Keep{store, lo, hi});
            else
                differenceRows(y0, y1, [&](size_t, int64_t d) {
                    lo = d < lo ? d : lo;
                    hi = d > hi ? d : hi;
                });
            extremes.Merge(lo, hi);
        },
        [&](int y) {
            if (firstPercent)
                progress.Report(firstPercent(y, height));
        });

    const int64_t lo = extremes.lo, hi = extremes.hi;
    const double scale = lo < hi ? (maximum - minimum) / static_cast<double>(hi - lo) : 0.0;
    const auto base = static_cast<int64_t>(minimum);
    Extremes largestValue;
    ForRows(
        height, store ? static_cast<size_t>(width) : workPerRow,
        [&](int y0, int y1) {
            int64_t largest = 0;
            auto spread = [&](size_t i, int64_t d) {
                K::Write(destination, i, Trunc(static_cast<double>(d - lo) * scale) + base);
                largest = std::max<int64_t>(largest, K::Read(destination, i));
            };
            const size_t first = static_cast<size_t>(y0) * width, end = static_cast<size_t>(y1) * width;
            if constexpr (std::is_same_v<K, Kind16>)
            {
                if (store && lo >= INT32_MIN && lo <= INT32_MAX)
                {
                    largest = SpreadDifferences(store + first, end - first, static_cast<int32_t>(lo), scale,
                                                static_cast<int32_t>(base), destination + first);
                    largestValue.Merge(0, largest);
                    return;
                }
            }
            if (store)
                for (size_t i = first; i < end; ++i)
                    spread(i, store[i]);
            else
                differenceRows(y0, y1, spread);
            largestValue.Merge(0, largest);
        },
        [&](int y) {
            if (secondPercent)
                progress.Report(secondPercent(y, height));
        });
    kept.reset();
    if (progress.Last() < 95)
        progress.Report(95);

    const auto largest = static_cast<uint32_t>(std::max<int64_t>(largestValue.hi, 0));
    const Window result = NinetyPercentWindow<K>(destination, width, height, largest);
    if (result.width <= 0)
        return;  // no histogram (fewer than four pixels): the spread result stays
    const double ratio = static_cast<double>(source.width) / result.width;
    ForRows(
        height, static_cast<size_t>(width),
        [&](int y0, int y1) {
            if constexpr (std::is_same_v<K, Kind16>)
            {
                const size_t first = static_cast<size_t>(y0) * width;
                MapWords(destination + first, static_cast<size_t>(y1 - y0) * width, result.start, ratio, source.start,
                         minimum, maximum);
                return;
            }
            for (size_t i = static_cast<size_t>(y0) * width; i < static_cast<size_t>(y1) * width; ++i)
            {
                const double r = (static_cast<double>(K::Read(destination, i)) - result.start) * ratio + source.start;
                K::Write(destination, i,
                         r < minimum   ? static_cast<int64_t>(minimum)
                         : r > maximum ? static_cast<int64_t>(maximum)
                                       : Trunc(r));
            }
        },
        nullptr);
}

template <class K>
bool Valid(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
           const double* kernel, typename K::Value minimum, typename K::Value maximum)
{
    return source && destination && kernel && width >= 1 && height >= 1 && minimum <= maximum;
}

// Adds weights[k] x in[k][x] over the taps into sums (cleared first), tap by tap.
template <class T>
void WeightRows(const T* const* in, const double* weights, int32_t taps, int32_t width, std::vector<double>& sums)
{
    WeightedSums(in, weights, taps, width, sums.data());
}

template <class K>
using Mask = std::conditional_t<std::is_same_v<K, Kind16>, uint16_t, uint8_t>;

// First variant: separable blur (mirror without edge repeat), differences
// source - amount x mask.
template <class K>
void UnsharpSeparable(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
                      const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                      typename K::Value minimum, typename K::Value maximum, FiltrixProgressCallback callback)
{
    if (!Valid<K>(source, destination, width, height, kernel, minimum, maximum))
        return;
    if (!((kernelHeight == 1 && kernelWidth >= 1) || (kernelWidth == 1 && kernelHeight >= 1)))
        return;
    const int32_t n = kernelWidth >= 2 ? kernelWidth : kernelHeight;
    if (width < n || height < n)
        return;
    std::atomic<int> last{-1};
    Progress progress(callback, last);
    const Window sourceWindow = NinetyPercentWindow<K>(source, width, height, maximum);
    const int32_t half = n / 2;
    const std::vector<int> columns = BorderMap(width, half, n - 1 - half, MirrorNoRepeatIndex);

    // Rows y0 .. y1 - 1: the horizontal pass over the source rows they need
    // (work rows, each one mask-sized value per pixel), then the vertical
    // pass down the work rows, each mask pixel straight into its difference.
    auto differenceRows = [&](int32_t y0, int32_t y1, auto emit) {
        const int32_t r0 = y0 - half, r1 = y1 + (n - 1 - half);
        std::vector<Mask<K>> work(static_cast<size_t>(r1 - r0) * width);
        std::vector<double> row(static_cast<size_t>(width) + n - 1);
        std::vector<double> sums(static_cast<size_t>(width));
        std::vector<const double*> taps(static_cast<size_t>(n));
        for (int32_t r = r0; r < r1; ++r)
        {
            const size_t base = static_cast<size_t>(MirrorNoRepeatIndex(r, height)) * width;
            if constexpr (std::is_same_v<K, Kind16>)
            {
                // Inside the row the columns are the source row itself.
                for (int32_t j = 0; j < half; ++j)
                    row[j] = K::Read(source, base + columns[j]);
                WidenWords(source + base, static_cast<size_t>(width), 0.0, row.data() + half);
                for (size_t j = static_cast<size_t>(half) + width; j < row.size(); ++j)
                    row[j] = K::Read(source, base + columns[j]);
            }
            else
            {
                for (size_t j = 0; j < row.size(); ++j)
                    row[j] = K::Read(source, base + columns[j]);
            }
            for (int32_t k = 0; k < n; ++k)
                taps[k] = row.data() + k;
            WeightRows(taps.data(), kernel, n, width, sums);
            Mask<K>* out = work.data() + static_cast<size_t>(r - r0) * width;
            if constexpr (std::is_same_v<K, Kind16>)
                TruncateToWords(sums.data(), width, out);
            else
                for (int32_t x = 0; x < width; ++x)
                    out[x] = static_cast<Mask<K>>(Trunc(sums[x]));
        }
        std::vector<const Mask<K>*> rows(static_cast<size_t>(n));
        std::vector<int32_t> differences(std::is_same_v<K, Kind16> ? static_cast<size_t>(width) : 0);
        for (int32_t y = y0; y < y1; ++y)
        {
            // Position y + k - half of the band holds work row R(y + k - half).
            for (int32_t k = 0; k < n; ++k)
                rows[k] = work.data() + static_cast<size_t>(y + k - half - r0) * width;
            WeightRows(rows.data(), kernel, n, width, sums);
            const size_t base = static_cast<size_t>(y) * width;
            if constexpr (std::is_same_v<K, Kind16>)
            {
                // Into the store itself where the differences are kept (a
                // row that does not fit 32 bits is written again below).
                constexpr bool direct = requires { emit.Row(base); };
                int32_t* to = differences.data();
                if constexpr (direct)
                    to = emit.Row(base);
                if (WordDifferences(sums.data(), source + base, width, amount, to))
                {
                    if constexpr (direct)
                        emit.Kept(to, width);
                    else
                        for (int32_t x = 0; x < width; ++x)
                            emit(base + x, to[x]);
                    continue;
                }
            }
            for (int32_t x = 0; x < width; ++x)
            {
                const auto mask = static_cast<Mask<K>>(Trunc(sums[x]));
                emit(base + x, static_cast<Difference<K>>(Trunc(K::Read(source, base + x) - amount * mask)));
            }
        }
    };
    SpreadAndMatch<K>(
        differenceRows, static_cast<size_t>(width) * n * 2, sourceWindow, destination, width, height, minimum, maximum,
        progress, [](int64_t y, int64_t h) { return y * 45 / h; }, [](int64_t y, int64_t h) { return y * 45 / h + 45; });
}

// Second variant: full two-dimensional blur with edge borders; negative
// differences become 0.
template <class K>
void UnsharpFull(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
                 const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                 typename K::Value minimum, typename K::Value maximum, FiltrixProgressCallback callback)
{
    if (!Valid<K>(source, destination, width, height, kernel, minimum, maximum) || kernelWidth < 1 || kernelHeight < 1)
        return;
    if (kernelWidth > width || kernelHeight > height)
        return;
    std::atomic<int> last{-1};
    Progress progress(callback, last);
    const Window sourceWindow = NinetyPercentWindow<K>(source, width, height, maximum);
    const int32_t hw = kernelWidth / 2, hh = kernelHeight / 2;
    const std::vector<int> columns = BorderMap(width, hw, kernelWidth - 1 - hw, EdgeIndex);

    // Blur, and each mask pixel straight into its difference
    // (source - mask) x amount + source x (1 - amount), negative ones 0.
    auto differenceRows = [&](int32_t y0, int32_t y1, auto emit) {
        std::vector<double> row(static_cast<size_t>(width) + kernelWidth - 1);
        std::vector<double> sums(static_cast<size_t>(width));
        for (int32_t y = y0; y < y1; ++y)
        {
            std::fill(sums.begin(), sums.end(), 0.0);
            for (int32_t ky = 0; ky < kernelHeight; ++ky)
            {
                const size_t base = static_cast<size_t>(EdgeIndex(int64_t{y} + ky - hh, height)) * width;
                for (size_t j = 0; j < row.size(); ++j)
                    row[j] = K::Read(source, base + columns[j]);
                const double* weights = kernel + static_cast<size_t>(ky) * kernelWidth;
                double* __restrict out = sums.data();
                for (int32_t kx = 0; kx < kernelWidth; ++kx)
                {
                    const double w = weights[kx];
                    const double* __restrict in = row.data() + kx;
                    for (int32_t x = 0; x < width; ++x)
                        out[x] += in[x] * w;
                }
            }
            const size_t base = static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x)
            {
                const auto mask = static_cast<Mask<K>>(Trunc(sums[x]));
                const double s = K::Read(source, base + x);
                const double value = (s - mask) * amount + s * (1.0 - amount);
                int64_t v = value < 0.0 ? 0 : Trunc(value);
                if constexpr (std::is_same_v<K, Kind16>)
                    v &= 0xFFFF;
                emit(base + x, static_cast<Difference<K>>(v));
            }
        }
    };
    SpreadAndMatch<K>(differenceRows, static_cast<size_t>(width) * kernelWidth * kernelHeight, sourceWindow,
                      destination, width, height, minimum, maximum, progress,
                      [](int64_t y, int64_t h) { return y * 90 / h; }, nullptr);
}

}  // namespace

extern "C" {

FILTRIX_API void ApplyUnsharpMasking8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                         const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                         uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress)
{
    UnsharpSeparable<Kind8>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum,
                            maximum, progress);
}

FILTRIX_API void ApplyUnsharpMasking16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                          const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                          uint16_t minimum, uint16_t maximum, FiltrixProgressCallback progress)
{
    UnsharpSeparable<Kind16>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum,
                             maximum, progress);
}

FILTRIX_API void ApplyUnsharpMasking24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                          const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                          uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress)
{
    UnsharpSeparable<Kind24>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum,
                             maximum, progress);
}

FILTRIX_API void ApplyUnsharpMasking2_8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                           const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                           uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress)
{
    UnsharpFull<Kind8>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum, maximum,
                       progress);
}

FILTRIX_API void ApplyUnsharpMasking2_16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                            const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                            uint16_t minimum, uint16_t maximum, FiltrixProgressCallback progress)
{
    UnsharpFull<Kind16>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum, maximum,
                        progress);
}

FILTRIX_API void ApplyUnsharpMasking2_24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                            const double* kernel, int32_t kernelWidth, int32_t kernelHeight, double amount,
                                            uint8_t minimum, uint8_t maximum, FiltrixProgressCallback progress)
{
    UnsharpFull<Kind24>(source, destination, width, height, kernel, kernelWidth, kernelHeight, amount, minimum, maximum,
                        progress);
}

}  // extern "C"
