// Neighbourhood filters: convolution (2D and across frames), weighted median
// and emboss. Borders are mirrored; each export keeps one process-wide last
// reported percentage.
#include <memory>

#include "Median.h"
#include "PixelKinds.h"
#include "Vectors.h"
#include "filtrix/Lut.h"

using namespace filtrix;

namespace {

// Last reported percentage of each filter export: -1 at load and after each call.
std::atomic<int> g_filter8{-1}, g_filter16{-1}, g_filter24{-1};
// Separate values for the stacked exports, so a 3D call and a 2D call running at once do not
// overwrite each other's percentage. They are atomic because overlapping calls of one export share
// a single value.
std::atomic<int> g_filter3D8{-1}, g_filter3D16{-1};
std::atomic<int> g_median8{-1}, g_median16{-1}, g_median24{-1};
std::atomic<int> g_emboss8{-1}, g_emboss16{-1}, g_emboss24{-1};

// Sets the export's percentage back to -1 when the call returns.
struct ProgressReset
{
    // A reference to one of the process-wide values above, so the reset outlives the call. The
    // relaxed store is enough because no other data is handed over through this number.
    std::atomic<int>& last;
    ~ProgressReset() { last.store(-1, std::memory_order_relaxed); }
};

// The frames, kernel planes and sizes of one convolution.
template <class K>
struct Convolution
{
    // Borrowed pointers: the struct owns nothing and must not outlive the caller's arrays. The 2D
    // filters point this at their own source parameter, as a stack of one frame.
    const typename K::Pixel* const* frames;
    int32_t frameCount;
    int32_t frameIndex;
    int32_t width, height;
    // One plane per kernel depth step, each holding kernelWidth * kernelHeight weights row by row;
    // the weight for (kx, ky) is at ky * kernelWidth + kx.
    const double* const* planes;
    int32_t kernelWidth, kernelHeight, kernelDepth;
    double offset;  // subtracted from every pixel before weighting
};

// Computes the weighted sums of rows y0 .. y1 - 1 into rows of doubles:
// for each pixel the terms are added plane by plane, row by row, column by
// column, in that order. emit(y, sums) receives each row. The sums run along
// the row over copies of the source rows widened to doubles and mirrored at
// both ends, one tap (a kernel element) after the other.
template <class K, class Emit>
void ConvolveRows(const Convolution<K>& c, int y0, int y1, Emit emit)
{
    const int32_t W = c.width, H = c.height;
    // The kernel element at index size / 2 lies on the output pixel. An even size therefore
    // reaches one further back than forward: width 4 gives hw = 2 and covers columns x - 2 to x +
    // 1.
    const int32_t hw = c.kernelWidth / 2, hh = c.kernelHeight / 2, hd = c.kernelDepth / 2;
    // Room for a source row plus the columns the kernel reaches past its ends. Width 100 with
    // kernel width 5 gives 104 entries, and source column 0 sits at index hw = 2.
    const size_t padded = static_cast<size_t>(W) + c.kernelWidth - 1;
    const std::vector<int> columns = BorderMap(W, hw, c.kernelWidth - 1 - hw, MirrorIndex);
    // A cache of widened source rows, kernelHeight of them for each kernel plane. Moving down one
    // output row then normally widens just one new source row per plane instead of kernelHeight.
    // All of it is local to the call, so calls for separate row ranges share no scratch memory.
    const size_t slots = static_cast<size_t>(c.kernelHeight) * c.kernelDepth;
    std::vector<double> rows(slots * padded);
    std::vector<const void*> slotFrame(slots, nullptr);
    // No source row has the number -1, so the first use of a slot always fills it.
    std::vector<int32_t> slotRow(slots, -1);
    std::vector<double> sums(static_cast<size_t>(W));
    const size_t taps = slots * static_cast<size_t>(c.kernelWidth);
    std::vector<const double*> tapInputs(taps);
    std::vector<double> tapWeights(taps);

    for (int32_t y = y0; y < y1; ++y)
    {
        size_t tap = 0;
        for (int32_t kz = 0; kz < c.kernelDepth; ++kz)
        {
            // The frame index is mirrored at the ends of the stack as rows and columns are at
            // theirs. The same frame can serve several planes; each plane still keeps its own
            // slots.
            const auto* frame = c.frames[MirrorIndex(int64_t{c.frameIndex} + kz - hd, c.frameCount)];
            const double* plane = c.planes[kz];
            for (int32_t ky = 0; ky < c.kernelHeight; ++ky)
            {
                const int32_t sr = MirrorIndex(int64_t{y} + ky - hh, H);
                // The row number modulo kernelHeight picks the slot, so rows less than
                // kernelHeight apart never share one. This matters because tapInputs keeps
                // pointing into the slots until the sums are taken. With height 3, output row 10
                // uses rows 9, 10, 11 in slots 0, 1, 2; output row 11 needs row 12, which replaces
                // row 9 in slot 0.
                const size_t slot = static_cast<size_t>(kz) * c.kernelHeight + static_cast<size_t>(sr) % c.kernelHeight;
                double* row = rows.data() + slot * padded;
                if (slotFrame[slot] != frame || slotRow[slot] != sr)
                {
                    const size_t base = static_cast<size_t>(sr) * W;
                    size_t j = 0;
                    if constexpr (std::is_same_v<K, Kind16>)
                    {
                        // The columns inside the row are the source row itself.
                        for (; j < static_cast<size_t>(hw); ++j)
                            row[j] = static_cast<double>(K::Read(frame, base + columns[j])) - c.offset;
                        WidenWords(frame + base, static_cast<size_t>(W), c.offset, row + hw);
                        j += static_cast<size_t>(W);
                    }
                    // Finishes the right border for 16-bit data, where j already stands at hw + W.
                    // For the other kinds j is still 0, so this loop fills the whole padded row.
                    for (; j < padded; ++j)
                        row[j] = static_cast<double>(K::Read(frame, base + columns[j])) - c.offset;
                    slotFrame[slot] = frame;
                    slotRow[slot] = sr;
                }
                const double* weights = plane + static_cast<size_t>(ky) * c.kernelWidth;
                for (int32_t kx = 0; kx < c.kernelWidth; ++kx, ++tap)
                {
                    // Shifting the start by kx lines the tap up with the output: entry x of this
                    // input is source column x + kx - hw. The last entry read, kx + W - 1, stays
                    // within the padded row for every kx.
                    tapInputs[tap] = row + kx;
                    tapWeights[tap] = weights[kx];
                }
            }
        }
        WeightedSums(tapInputs.data(), tapWeights.data(), static_cast<int>(taps), W, sums.data());
        // The sums buffer is used again for the next row, so emit has to consume or copy the
        // values before it returns.
        emit(y, sums.data());
    }
}

template <class K>
bool FramesValid(const typename K::Pixel* const* frames, int32_t frameCount, int32_t frameIndex, int32_t depth)
{
    // The count is tested before any index is mirrored, since an empty stack has no frame to
    // mirror into.
    if (!frames || frameCount < 1)
        return false;
    // Looks only at the frames the kernel reaches, using the same index formula as ConvolveRows;
    // the two must change together. With 10 frames, index 5 and depth 3, frames 4, 5 and 6 are
    // tested, and a null frame 0 does no harm.
    for (int32_t kz = 0; kz < depth; ++kz)
        if (!frames[MirrorIndex(int64_t{frameIndex} + kz - depth / 2, frameCount)])
            return false;
    return true;
}

template <class K>
void Filter(const Convolution<K>& c, typename K::Pixel* destination, double minimum, double maximum,
            Progress& progress)
{
    // Source and destination must be separate buffers when the kernel is taller than one row: a
    // row range starting below the top reads source rows above it, which another range may already
    // have replaced by results.
    const int32_t W = c.width, H = c.height;
    // The second argument is the number of weighted terms in one output row: 512 pixels under a 3
    // x 3 x 1 kernel make 4608.
    ForRows(
        H, static_cast<size_t>(W) * c.kernelWidth * c.kernelHeight * c.kernelDepth,
        [&](int y0, int y1) {
            ConvolveRows(c, y0, y1, [&](int32_t y, const double* sums) {
                const size_t base = static_cast<size_t>(y) * W;
                if constexpr (std::is_same_v<K, Kind16>)
                {
                    // The 16-bit kind handles the whole row in one call; the return leaves only
                    // this lambda, and the next row follows.
                    ClampTruncateToWords(sums, W, minimum, maximum, destination + base);
                    return;
                }
                for (int32_t x = 0; x < W; ++x)
                {
                    const double a = sums[x];
                    // The bounds are compared as doubles before the conversion, because converting
                    // a double too large for the integer type is undefined. Fractions are cut, not
                    // rounded: with bounds 0 and 255, -3.2 gives 0, 254.9 gives 254 and 300.5
                    // gives 255.
                    const int64_t v = a < minimum ? static_cast<int64_t>(minimum)
                                      : a > maximum ? static_cast<int64_t>(maximum)
                                                    : Trunc(a);
                    K::Write(destination, base + x, v);
                }
            });
        },
        [&](int y) { progress.Report(int64_t{y} * 100 / H); });
}

template <class K>
void Filter2D(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
              const double* kernel, int32_t kernelWidth, int32_t kernelHeight, typename K::Value minimum,
              typename K::Value maximum, FiltrixProgressCallback callback, std::atomic<int>& last)
{
    // Declared before the argument checks, so a refused call resets the value too, and before the
    // Progress object, so it is destroyed last and its -1 is the value that remains.
    ProgressReset reset{last};
    if (!source || !destination || !kernel || width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1)
        return;
    Progress progress(callback, last);
    // A 2D filter is the 3D one with one frame, index 0 and one plane. The addresses of the two
    // parameters serve as arrays of length one, valid only during this call.
    const Convolution<K> c{&source, 1, 0, width, height, &kernel, kernelWidth, kernelHeight, 1, 0.0};
    Filter(c, destination, minimum, maximum, progress);
}

template <class K>
void Filter3D(const typename K::Pixel* const* frames, typename K::Pixel* destination, int32_t width, int32_t height,
              int32_t frameCount, int32_t frameIndex, const double* const* planes, int32_t kernelWidth,
              int32_t kernelHeight, int32_t kernelDepth, typename K::Value minimum, typename K::Value maximum,
              FiltrixProgressCallback callback, std::atomic<int>& last)
{
    ProgressReset reset{last};
    // Every size and pointer is checked before the first pixel is written, so a refused call
    // leaves the destination as it was.
    if (!destination || !planes || width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1 || kernelDepth < 1 ||
        !FramesValid<K>(frames, frameCount, frameIndex, kernelDepth))
        return;
    for (int32_t kz = 0; kz < kernelDepth; ++kz)
        if (!planes[kz])
            return;
    Progress progress(callback, last);
    const Convolution<K> c{frames, frameCount, frameIndex, width, height, planes, kernelWidth, kernelHeight, kernelDepth, 0.0};
    Filter(c, destination, minimum, maximum, progress);
}

template <class K>
void Emboss(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
            const double* kernel, int32_t kernelWidth, int32_t kernelHeight, uint16_t outputTop,
            FiltrixProgressCallback callback, std::atomic<int>& last)
{
    ProgressReset reset{last};
    if (!source || !destination || !kernel || width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1)
        return;
    Progress progress(callback, last);
    constexpr bool wide = std::is_same_v<K, Kind16>;
    const size_t n = static_cast<size_t>(width) * height;

    // 1. The smallest pixel value is subtracted from 16-bit data.
    double smallest = 0.0;
    // Subtracting a constant from every pixel shifts all responses by the same amount, which step
    // 3 removes again with lo. Apart from rounding, the final picture does not depend on it.
    if constexpr (wide)
    {
        uint16_t lo = 0, hi = 0;
        FindMinimumAndMaximumValuesWithBorder2DWord(source, width, height, 0, width - 1, 0, height - 1, &lo, &hi);
        smallest = lo;
    }

    // 2. The filter response of every pixel.
    std::vector<double> response(n);
    const Convolution<K> c{&source, 1, 0, width, height, &kernel, kernelWidth, kernelHeight, 1, smallest};
    ForRows(
        height, static_cast<size_t>(width) * kernelWidth * kernelHeight,
        [&](int y0, int y1) {
            ConvolveRows(c, y0, y1, [&](int32_t y, const double* sums) {
                std::copy(sums, sums + width, response.begin() + static_cast<ptrdiff_t>(y) * width);
            });
        },
        [&](int y) { progress.Report(int64_t{y} * 90 / height); });
    double lo = response[0], hi = response[0];
    for (double a : response)
    {
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
    }

    // 3. The response spread over 0 .. K.
    double range = hi - lo;
    // A flat response would divide by zero, and a nearly flat one would have its rounding noise
    // stretched to full scale. With the range held at 1, a flat image becomes 0 everywhere.
    if (range <= 1.0)
        range = 1.0;
    // For 8-bit data with responses from -100 to 410 the factor is 255 / 510 = 0.5, so a response
    // of 155 becomes 0.5 * 255 = 127.5, stored as 127. 16-bit data is spread over 0 .. 4095.
    const double spread = (wide ? 4095.0 : 255.0) / range;
    // The source is not read from here on; the remaining steps work on the destination alone.
    for (size_t i = 0; i < n; ++i)
        K::Write(destination, i, Trunc(spread * (response[i] - lo)));

    // 4.-6. A ramp over the densest 99 % (98 % for 16-bit data) of the result.
    CLut lut;
    if constexpr (std::is_same_v<K, Kind8>)
        lut.BuildHistogram2DByte(destination, width, height, false, 0);
    else if constexpr (wide)
        lut.BuildHistogram2DWord(destination, width, height, false, 0);
    else
        lut.BuildHistogram2DByt3(destination, width, height, false, 0);
    // The histogram must still be in the LUT for this call and the next, as FillLinear replaces it
    // with the ramp.
    const int32_t windowWidth = lut.GetWidthForPercent(wide ? 98 : 99);
    const int32_t start = lut.FindDensestWindow(windowWidth);
    // Values below start map to 0 and values above start + windowWidth to the clamp value. With
    // start 40 and width 100, an input of 90 lands about halfway up the ramp.
    lut.FillLinear(start, windowWidth);
    // FillLinear leaves a ramp up to 65535; this brings the entries and the clamp value down to
    // the output top, so it has to come second.
    lut.ScaleToRange(wide ? outputTop : 255);

    // 7. Every pixel through the ramp.
    for (int32_t y = 0; y < height; ++y)
    {
        const size_t base = static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x)
            K::Write(destination, base + x, lut.GetValue(K::Read(destination, base + x)));
        // Runs from 90 to at most 99, since y stays below height: row 99 of 100 gives 99.9, cut to
        // 99.
        progress.Report(Trunc(static_cast<double>(y) * 10.0 / height + 90.0));
    }
}

template <class K>
void Median(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
            const double* weights, int32_t kernelWidth, int32_t kernelHeight, FiltrixProgressCallback callback,
            std::atomic<int>& last)
{
    ProgressReset reset{last};
    if (!source || !destination || !weights || width < 1 || height < 1 || kernelWidth < 1 || kernelHeight < 1)
        return;
    Progress progress(callback, last);
    // Built once from the weights and then shared by all row ranges, which only call it as a const
    // object.
    const WeightedMedian median(weights, kernelWidth, kernelHeight);
    ForRows(
        height, static_cast<size_t>(width) * kernelWidth * kernelHeight * 4,
        [&](int y0, int y1) { median.Rows<K>(source, destination, width, height, y0, y1); },
        [&](int y) { progress.Report(int64_t{y} * 100 / height); });
}

}  // namespace

extern "C" {

FILTRIX_API void ApplyFilter8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight, uint8_t minimum, uint8_t maximum,
                                 FiltrixProgressCallback progress)
{
    Filter2D<Kind8>(source, destination, width, height, kernel, kernelWidth, kernelHeight, minimum, maximum, progress,
                    g_filter8);
}

FILTRIX_API void ApplyFilter16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint16_t minimum, uint16_t maximum,
                                  FiltrixProgressCallback progress)
{
    Filter2D<Kind16>(source, destination, width, height, kernel, kernelWidth, kernelHeight, minimum, maximum, progress,
                     g_filter16);
}

FILTRIX_API void ApplyFilter24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint8_t minimum, uint8_t maximum,
                                  FiltrixProgressCallback progress)
{
    Filter2D<Kind24>(source, destination, width, height, kernel, kernelWidth, kernelHeight, minimum, maximum, progress,
                     g_filter24);
}

FILTRIX_API void Apply3DFilter8Bit(const uint8_t* const* frames, uint8_t* destination, int32_t width, int32_t height,
                                   int32_t frameCount, int32_t frameIndex, const double* const* kernelPlanes,
                                   int32_t kernelWidth, int32_t kernelHeight, int32_t kernelDepth, uint8_t minimum,
                                   uint8_t maximum, FiltrixProgressCallback progress)
{
    Filter3D<Kind8>(frames, destination, width, height, frameCount, frameIndex, kernelPlanes, kernelWidth, kernelHeight,
                    kernelDepth, minimum, maximum, progress, g_filter3D8);
}

FILTRIX_API void Apply3DFilter16Bit(const uint16_t* const* frames, uint16_t* destination, int32_t width, int32_t height,
                                    int32_t frameCount, int32_t frameIndex, const double* const* kernelPlanes,
                                    int32_t kernelWidth, int32_t kernelHeight, int32_t kernelDepth, uint16_t minimum,
                                    uint16_t maximum, FiltrixProgressCallback progress)
{
    Filter3D<Kind16>(frames, destination, width, height, frameCount, frameIndex, kernelPlanes, kernelWidth, kernelHeight,
                     kernelDepth, minimum, maximum, progress, g_filter3D16);
}

// The two unnamed parameters stand where ApplyFilter8Bit takes its minimum and maximum. They are
// ignored here, as in the other two median exports.
FILTRIX_API void ApplyMedianFilter8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                       const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint8_t,
                                       uint8_t, FiltrixProgressCallback progress)
{
    Median<Kind8>(source, destination, width, height, weights, kernelWidth, kernelHeight, progress, g_median8);
}

FILTRIX_API void ApplyMedianFilter16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height,
                                        const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint16_t,
                                        uint16_t, FiltrixProgressCallback progress)
{
    Median<Kind16>(source, destination, width, height, weights, kernelWidth, kernelHeight, progress, g_median16);
}

FILTRIX_API void ApplyMedianFilter24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                        const double* weights, int32_t kernelWidth, int32_t kernelHeight, uint8_t,
                                        uint8_t, FiltrixProgressCallback progress)
{
    Median<Kind24>(source, destination, width, height, weights, kernelWidth, kernelHeight, progress, g_median24);
}

FILTRIX_API void ApplyEmboss8Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                 int32_t kernelWidth, int32_t kernelHeight, uint8_t, uint8_t, FiltrixProgressCallback progress)
{
    Emboss<Kind8>(source, destination, width, height, kernel, kernelWidth, kernelHeight, 255, progress, g_emboss8);
}

// Only the second of the two bounds counts: it becomes the top of the output ramp. The 8- and
// 24-bit versions ignore both and use 255.
FILTRIX_API void ApplyEmboss16Bit(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint16_t, uint16_t outputTop,
                                  FiltrixProgressCallback progress)
{
    Emboss<Kind16>(source, destination, width, height, kernel, kernelWidth, kernelHeight, outputTop, progress, g_emboss16);
}

FILTRIX_API void ApplyEmboss24Bit(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const double* kernel,
                                  int32_t kernelWidth, int32_t kernelHeight, uint8_t, uint8_t, FiltrixProgressCallback progress)
{
    Emboss<Kind24>(source, destination, width, height, kernel, kernelWidth, kernelHeight, 255, progress, g_emboss24);
}

}  // extern "C"
