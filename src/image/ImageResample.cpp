#include "image/ImageResample.h"

#include "image/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sample readers for the source layouts: Sample(frame, index, channel).
struct Grey8 {
    static constexpr unsigned channels = 1;
    static constexpr unsigned pixelBytes = 1;
    static unsigned Read(const unsigned char* f, std::size_t i, unsigned) { return f[i]; }
};
struct Grey16 {
    static constexpr unsigned channels = 1;
    static constexpr unsigned pixelBytes = 2;
    static unsigned Read(const unsigned char* f, std::size_t i, unsigned)
    {
        return static_cast<unsigned>(f[i * 2]) | static_cast<unsigned>(f[i * 2 + 1]) << 8;
    }
};
struct Colour24 {
    static constexpr unsigned pixelBytes = 3;
    static unsigned Read(const unsigned char* f, std::size_t i, unsigned c) { return f[i * 3 + c]; }
};
struct Colour48 {
    static constexpr unsigned pixelBytes = 6;
    static unsigned Read(const unsigned char* f, std::size_t i, unsigned c)
    {
        return static_cast<unsigned>(f[i * 6 + c * 2]) | static_cast<unsigned>(f[i * 6 + c * 2 + 1]) << 8;
    }
};

// Mean of `channels` samples over the box [x0, x1) x [y0, y1), every stride-th
// pixel; falls back to the previous value when the box holds no sample.
template <typename Layout, unsigned Channels>
void BoxMean(const unsigned char* frame, unsigned srcWidth, unsigned srcHeight, bool reversed, unsigned x0,
             unsigned y0, unsigned x1, unsigned y1, unsigned stride, unsigned (&value)[3])
{
    std::uint32_t sum[Channels] = {};
    std::uint32_t n = 0;
    for (unsigned y = y0; y < y1; y += stride) {
        const unsigned stored = reversed ? srcHeight - 1 - y : y;
        for (unsigned x = x0; x < x1; x += stride) {
            const std::size_t index = x + static_cast<std::size_t>(stored) * srcWidth;
            for (unsigned c = 0; c < Channels; ++c) sum[c] += Layout::Read(frame, index, c);
            ++n;
        }
    }
    if (n == 0) return;
    for (unsigned c = 0; c < Channels; ++c) value[c] = sum[c] / n;
}

enum class Output { Grey, ColourFromGrey, Colour };

// Division of a box's sum by its sample count as a multiplication: a sum of
// n samples of 16 bits (at most 65535 n) times ceil(2^48 / n), shifted down
// by 48, is the quotient itself for every n up to 65535. The product's
// excess over sum / n is below sum / 2^48 <= 65535 n / 2^48 <= 1 / n, which
// never reaches the next integer from a fraction k / n; the product stays
// below 65535 * 2^48 + sum < 2^64. 0 marks a count that divides plainly.
constexpr std::uint32_t kReciprocalMaxCount = 65535;

std::uint64_t CountReciprocal(std::uint32_t n)
{
    if (n == 0 || n > kReciprocalMaxCount) return 0;
    return ((std::uint64_t{1} << 48) + n - 1) / n;
}

std::uint32_t DivideByCount(std::uint32_t sum, std::uint32_t n, std::uint64_t reciprocal)
{
    return reciprocal ? static_cast<std::uint32_t>((std::uint64_t{sum} * reciprocal) >> 48) : sum / n;
}

// The common frame routine; Channels is 1 for grey and first-sample sources,
// 3 for colour-to-colour. mask limits the mean before the table (0xFFF for
// 16-bit grey into colour).
template <typename Layout, unsigned Channels>
unsigned ResampleFrame(const unsigned char* src, unsigned srcWidth, unsigned srcHeight, unsigned shift,
                       const unsigned char* lut, unsigned centreX, unsigned centreY, double stepX, double stepY,
                       unsigned stride, CImage* target, unsigned frameIndex, Output output, unsigned mask,
                       bool reversed)
{
    if (!src || !target) return 0;
    unsigned char* dst = target->GetFrameBuffer(frameIndex);
    if (!dst) return 0;
    const unsigned W = target->width;
    const unsigned H = target->height;
    const unsigned targetBpp = target->bytesPerPixel;
    const std::size_t frameSize = target->frameSize;

    const double startX =
        std::min(static_cast<double>(srcWidth) - stepX, std::max(0.0, centreX - W * stepX * 0.5));
    const long long xStart = static_cast<long long>(startX);
    unsigned rows = static_cast<unsigned>(srcHeight / stepY);
    unsigned offset = 0;
    if (rows > H) rows = H;
    else offset = (H - rows) / 2;
    const unsigned cols = std::min(static_cast<unsigned>(srcWidth / stepX), W);
    const unsigned skip = W - cols;
    double sy = std::min(static_cast<double>(srcHeight) - stepY, std::max(0.0, centreY - H * stepY * 0.5));

    unsigned value[3] = {0, 0, 0};
    unsigned count = 0;
    std::size_t pos = static_cast<std::size_t>(offset) * W; // in target pixels
    // A grey mean written as the target takes it.
    const auto writeGrey = [&](unsigned char* out, unsigned mean) {
        const unsigned m = mean & mask;
        const auto v = static_cast<unsigned char>(lut ? lut[m] : (m >> shift));
        if (output == Output::Grey) out[0] = v;
        else out[0] = out[1] = out[2] = v;
    };
    // 16-bit grey (the thumbnails of radiographs) takes the same boxes and
    // means, summed row by row through the source instead of box by box:
    // the columns' bounds are the same in every row, and each target row
    // first adds up its sampled source rows in the columns the boxes read.
    constexpr bool byRows = std::is_same_v<Layout, Grey16> && Channels == 1;
    struct Column {
        unsigned x0, x1, samples;
        bool skipped;
    };
    std::vector<Column> columns;
    std::vector<std::uint32_t> rowSums;
    // Each column's box count divides as a multiplication (DivideByCount):
    // the reciprocals of the few counts a row's boxes take, made again when
    // the row's count of sampled source rows changes.
    std::vector<std::uint64_t> reciprocals, bySamples;
    unsigned reciprocalRows = 0, maxSamples = 0;
    bool anySkipped = false;
    unsigned from = srcWidth, to = 0;
    if constexpr (byRows) {
        columns.resize(cols);
        double sx = static_cast<double>(xStart);
        for (unsigned c = 0; c < cols; ++c, sx += stepX) {
            Column& column = columns[c];
            column.skipped = sx < 0;
            column.x0 = column.x1 = column.samples = 0;
            if (column.skipped) continue;
            column.x0 = static_cast<unsigned>(sx);
            unsigned x1 = static_cast<unsigned>(sx + stepX + 0.5);
            if (x1 == column.x0) x1 = column.x0 + 1;
            column.x1 = std::min(x1, srcWidth);
            column.samples = column.x1 > column.x0 ? (column.x1 - column.x0 + stride - 1) / stride : 0;
            if (column.x1 > column.x0) {
                from = std::min(from, column.x0);
                to = std::max(to, column.x1);
            }
            maxSamples = std::max(maxSamples, column.samples);
            anySkipped = anySkipped || column.skipped;
        }
        // Room for the four-sample boxes below to read past the last column.
        rowSums.resize(static_cast<std::size_t>(srcWidth) + 3 * static_cast<std::size_t>(stride));
        reciprocals.resize(cols);
        bySamples.resize(static_cast<std::size_t>(maxSamples) + 1);
    }
    for (unsigned done = 0; done < rows && pos * targetBpp < frameSize; ++done) {
        if (sy >= 0) {
            const unsigned y0 = static_cast<unsigned>(sy);
            unsigned y1 = static_cast<unsigned>(sy + stepY + 0.5);
            if (y1 == y0) y1 = y0 + 1;
            y1 = std::min(y1, srcHeight);
            if constexpr (byRows) {
                std::uint32_t* acc = rowSums.data();
                for (unsigned x = from; x < to; ++x) acc[x] = 0;
                unsigned sampledRows = 0;
                for (unsigned y = y0; y < y1; y += stride, ++sampledRows) {
                    const unsigned stored = reversed ? srcHeight - 1 - y : y;
                    const unsigned char* row = src + static_cast<std::size_t>(stored) * srcWidth * 2;
                    for (unsigned x = from; x < to; ++x) {
                        std::uint16_t sample;
                        std::memcpy(&sample, row + 2 * static_cast<std::size_t>(x), 2);
                        acc[x] += sample;
                    }
                }
                if (sampledRows != reciprocalRows) {
                    reciprocalRows = sampledRows;
                    for (unsigned k = 0; k <= maxSamples; ++k) bySamples[k] = CountReciprocal(k * sampledRows);
                    for (unsigned c = 0; c < cols; ++c) reciprocals[c] = bySamples[columns[c].samples];
                }
                // Boxes of up to four samples (every reduction's, the stride
                // growing with the step) add four entries, those past the
                // box's count taken as 0: no loop whose count changes from
                // box to box.
                const auto boxSum = [&](const Column& column) {
                    const std::uint32_t* at = acc + column.x0;
                    const unsigned k = column.samples;
                    return at[0] + (k > 1 ? at[stride] : 0u) + (k > 2 ? at[2 * stride] : 0u) +
                           (k > 3 ? at[3 * stride] : 0u);
                };
                if (output == Output::Grey && targetBpp == 1 && !anySkipped && maxSamples <= 4 &&
                    pos + cols <= frameSize) {
                    // A whole row of grey bytes inside the frame: the loop
                    // below without its checks, the last mean in a register.
                    unsigned last = value[0];
                    unsigned char* out = dst + pos;
                    for (unsigned c = 0; c < cols; ++c) {
                        const Column& column = columns[c];
                        const std::uint32_t n = column.samples * sampledRows;
                        if (n != 0) last = DivideByCount(boxSum(column), n, reciprocals[c]);
                        const unsigned m = last & mask;
                        out[c] = static_cast<unsigned char>(lut ? lut[m] : (m >> shift));
                    }
                    value[0] = last;
                    pos += cols;
                    count += cols;
                } else {
                    for (unsigned c = 0; c < cols; ++c, ++pos) {
                        ++count;
                        const Column& column = columns[c];
                        if (column.skipped) continue;
                        const std::uint32_t n = column.samples * sampledRows;
                        if (n != 0) {
                            std::uint32_t sum = 0;
                            if (maxSamples <= 4) {
                                sum = boxSum(column);
                            } else {
                                for (unsigned x = column.x0; x < column.x1; x += stride) sum += acc[x];
                            }
                            value[0] = DivideByCount(sum, n, reciprocals[c]);
                        }
                        if ((pos + 1) * targetBpp > frameSize) continue;
                        writeGrey(dst + pos * targetBpp, value[0]);
                    }
                }
            } else {
                double sx = static_cast<double>(xStart);
                for (unsigned c = 0; c < cols; ++c, ++pos, sx += stepX) {
                    ++count;
                    if (sx < 0) continue;
                    const unsigned x0 = static_cast<unsigned>(sx);
                    unsigned x1 = static_cast<unsigned>(sx + stepX + 0.5);
                    if (x1 == x0) x1 = x0 + 1;
                    x1 = std::min(x1, srcWidth);
                    BoxMean<Layout, Channels>(src, srcWidth, srcHeight, reversed, x0, y0, x1, y1, stride, value);
                    if ((pos + 1) * targetBpp > frameSize) continue;
                    unsigned char* out = dst + pos * targetBpp;
                    if (output == Output::Colour) {
                        for (unsigned k = 0; k < 3; ++k) out[k] = static_cast<unsigned char>(value[k] >> shift);
                    } else {
                        writeGrey(out, value[0]);
                    }
                }
            }
        } else {
            pos += cols;
        }
        pos += skip;
        sy += stepY;
    }
    return count;
}

} // namespace

void ResampleFrames(CImage* source, int frame, const unsigned char* lut, double zoom, unsigned centreX,
                    unsigned centreY, CImage* target, unsigned& drawnWidth, unsigned& drawnHeight,
                    bool rowsReversed)
{
    if (!source || !target || zoom == 0.0) return;
    const unsigned frameTotal = source->frameCount;
    unsigned first = 0, last = 0; // half-open range
    if (frame >= 0) {
        if (frameTotal == 0) return;
        first = std::min(static_cast<unsigned>(frame), frameTotal - 1);
        last = first + 1;
    } else {
        last = frameTotal;
    }
    const unsigned W = target->width;
    const unsigned H = target->height;
    drawnWidth = W;
    drawnHeight = H;
    if (W == 0 || H == 0 || first >= last) return;
    const double stepX = static_cast<double>(source->width) / W / zoom;
    const double stepY = static_cast<double>(source->height) / H / zoom;
    const double step = std::max(stepX, stepY);
    if (!(step > 0)) return;
    const unsigned stride = static_cast<unsigned>(step * 0.2857142857142857 + 1);
    drawnWidth = std::min(static_cast<unsigned>(source->width / step), W);
    drawnHeight = std::min(static_cast<unsigned>(source->height / step), H);
    const unsigned shift = source->bits > 8 ? source->bits - 8 : 0;

    const bool greyTarget = target->type == CImage::TypeGrey && target->bytesPerPixel == 1;
    const bool colourTarget = target->type == CImage::TypeColour && target->bytesPerPixel == 3;
    if (!greyTarget && !colourTarget) return;
    const unsigned sw = source->width, sh = source->height;
    // A frame must hold every pixel the routines may read.
    const std::uint64_t needed = static_cast<std::uint64_t>(sw) * sh * source->bytesPerPixel;
    if (needed > source->frameSize) return;

    for (unsigned i = first; i < last; ++i) {
        const unsigned char* src = source->GetFrameBuffer(i);
        if (!src) continue;
        if (source->type == CImage::TypeGrey && source->bytesPerPixel == 1) {
            ResampleFrame<Grey8, 1>(src, sw, sh, shift, lut, centreX, centreY, step, step, stride, target, i,
                                    greyTarget ? Output::Grey : Output::ColourFromGrey, 0xFFFFFFFFu, rowsReversed);
        } else if (source->type == CImage::TypeGrey && source->bytesPerPixel == 2) {
            ResampleFrame<Grey16, 1>(src, sw, sh, shift, lut, centreX, centreY, step, step, stride, target, i,
                                     greyTarget ? Output::Grey : Output::ColourFromGrey,
                                     greyTarget ? 0xFFFFFFFFu : 0xFFFu, rowsReversed);
        } else if (source->type == CImage::TypeColour && source->bytesPerPixel == 3) {
            if (greyTarget)
                ResampleFrame<Colour24, 1>(src, sw, sh, shift, lut, centreX, centreY, step, step, stride, target,
                                           i, Output::Grey, 0xFFFFFFFFu, rowsReversed);
            else
                ResampleFrame<Colour24, 3>(src, sw, sh, shift, nullptr, centreX, centreY, step, step, stride,
                                           target, i, Output::Colour, 0xFFFFFFFFu, rowsReversed);
        } else if (source->type == CImage::TypeColour && source->bytesPerPixel == 6) {
            if (greyTarget)
                ResampleFrame<Colour48, 1>(src, sw, sh, shift, lut, centreX, centreY, step, step, stride, target,
                                           i, Output::Grey, 0xFFFFFFFFu, rowsReversed);
            else
                ResampleFrame<Colour48, 3>(src, sw, sh, shift, nullptr, centreX, centreY, step, step, stride,
                                           target, i, Output::Colour, 0xFFFFFFFFu, rowsReversed);
        }
    }
}

void ResampleImageToFit(CImage* source, const unsigned char* lut, CImage* target, bool rowsReversed)
{
    if (!source || !target) return;
    unsigned w = 0, h = 0;
    ResampleFrames(source, -1, lut, 1.0, source->width / 2, source->height / 2, target, w, h, rowsReversed);
}

namespace {

// acc[x] = row[x] (first) or acc[x] += row[x], for x < width: plain loops
// the compiler puts on vectors, built for the widest vector unit the
// processor has (chosen at load time; not under the thread sanitizer, whose
// run-time is not ready that early): eight values a step with AVX2, where
// SSE2 widens them in two halves.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddWidened(const std::uint16_t* __restrict row, std::size_t width, bool first, std::uint32_t* __restrict acc)
{
    if (first) {
        for (std::size_t x = 0; x < width; ++x) acc[x] = row[x];
    } else {
        for (std::size_t x = 0; x < width; ++x) acc[x] += row[x];
    }
}

} // namespace

CGrey16FitResampler::CGrey16FitResampler(unsigned sourceWidth, unsigned sourceHeight, unsigned targetWidth,
                                         unsigned targetHeight)
    : SourceWidth(sourceWidth), SourceHeight(sourceHeight), TargetWidth(targetWidth), TargetHeight(targetHeight)
{
    const unsigned W = targetWidth, H = targetHeight, sw = sourceWidth, sh = sourceHeight;
    if (W == 0 || H == 0 || sw == 0 || sh == 0) return;
    // As ResampleFrames at zoom 1 about the source's centre.
    const double stepX = static_cast<double>(sw) / W;
    const double stepY = static_cast<double>(sh) / H;
    const double step = std::max(stepX, stepY);
    if (!(step > 0)) return;
    Stride = static_cast<unsigned>(step * 0.2857142857142857 + 1);
    const unsigned centreX = sw / 2, centreY = sh / 2;
    // As ResampleFrame.
    const double startX = std::min(static_cast<double>(sw) - step, std::max(0.0, centreX - W * step * 0.5));
    const long long xStart = static_cast<long long>(startX);
    unsigned rows = static_cast<unsigned>(sh / step);
    if (rows > H) rows = H;
    else Offset = (H - rows) / 2;
    const unsigned cols = std::min(static_cast<unsigned>(sw / step), W);
    double sy = std::min(static_cast<double>(sh) - step, std::max(0.0, centreY - H * step * 0.5));
    Columns.resize(cols);
    double sx = static_cast<double>(xStart);
    for (unsigned c = 0; c < cols; ++c, sx += step) {
        Column& column = Columns[c];
        column.Skipped = sx < 0;
        if (column.Skipped) continue;
        column.X0 = static_cast<unsigned>(sx);
        unsigned x1 = static_cast<unsigned>(sx + step + 0.5);
        if (x1 == column.X0) x1 = column.X0 + 1;
        column.X1 = std::min(x1, sw);
        column.Samples = column.X1 > column.X0 ? (column.X1 - column.X0 + Stride - 1) / Stride : 0;
    }
    // The columns each box samples, as many places for every box as the
    // box that samples the most has; the places left over name the zero
    // kept behind each row of column sums.
    for (const Column& column : Columns) BoxPlaces = std::max(BoxPlaces, column.Samples);
    SampledX.assign(static_cast<std::size_t>(cols) * BoxPlaces, sw);
    for (unsigned c = 0; c < cols; ++c) {
        const Column& column = Columns[c];
        unsigned* places = SampledX.data() + static_cast<std::size_t>(c) * BoxPlaces;
        for (unsigned x = column.X0; x < column.X1; x += Stride) *places++ = x;
    }
    // The rows the frame routine draws (it stops at the end of the target).
    const std::size_t frameSize = static_cast<std::size_t>(W) * H;
    std::size_t pos = static_cast<std::size_t>(Offset) * W;
    std::vector<std::pair<unsigned, unsigned>> pairs;  // (source row, target row)
    for (unsigned done = 0; done < rows && pos < frameSize; ++done, sy += step, pos += W) {
        Rows.emplace_back();
        if (sy < 0) continue;
        const unsigned y0 = static_cast<unsigned>(sy);
        unsigned y1 = static_cast<unsigned>(sy + step + 0.5);
        if (y1 == y0) y1 = y0 + 1;
        y1 = std::min(y1, sh);
        TargetRow& row = Rows.back();
        row.Drawn = true;
        for (unsigned y = y0; y < y1; y += Stride, ++row.SampledRows) pairs.emplace_back(y, done);
    }
    std::sort(pairs.begin(), pairs.end());
    RowStart.assign(static_cast<std::size_t>(sh) + 1, 0);
    for (const auto& p : pairs) ++RowStart[p.first + 1];
    for (unsigned y = 0; y < sh; ++y) RowStart[y + 1] += RowStart[y];
    RowTargets.reserve(pairs.size());
    for (const auto& p : pairs) RowTargets.push_back(p.second);
    Sums.assign(Rows.size() * cols, 0u);
    Seen.assign(sh, 0);
    Valid = true;
}

namespace {

// sums[c] = the sum of acc at the places of box c (places a box).
template <unsigned Places>
void SumBoxes(const std::uint32_t* acc, const unsigned* xs, std::size_t cols, unsigned places, std::uint32_t* sums)
{
    const unsigned n = Places != 0 ? Places : places;
    for (std::size_t c = 0; c < cols; ++c, xs += n) {
        std::uint32_t sum = 0;
        for (unsigned k = 0; k < n; ++k) sum += acc[xs[k]];
        sums[c] = sum;
    }
}

}  // namespace

void CGrey16FitResampler::AddRow(const std::uint16_t* row, unsigned y)
{
    if (!Valid) return;
    if (!row || y >= SourceHeight || Seen[y]) {
        Valid = false;
        return;
    }
    Seen[y] = 1;
    const std::size_t cols = Columns.size();
    const std::size_t width = SourceWidth;
    for (unsigned k = RowStart[y]; k < RowStart[y + 1]; ++k) {
        const unsigned t = RowTargets[k];
        TargetRow& target = Rows[t];
        // As the plain drawing does: the sampled rows of a box added up
        // column by column first (a run the compiler puts on vectors), then
        // the box's sampled columns of that sum.
        const bool first = target.Buffer < 0;
        if (first) {
            // Each row of sums ends in a zero that is never added to.
            if (FreeBuffers.empty()) {
                FreeBuffers.push_back(static_cast<int>(Buffers.size() / (width + 1)));
                Buffers.resize(Buffers.size() + width + 1, 0u);
            }
            target.Buffer = FreeBuffers.back();
            FreeBuffers.pop_back();
        }
        std::uint32_t* __restrict acc = Buffers.data() + static_cast<std::size_t>(target.Buffer) * (width + 1);
        AddWidened(row, width, first, acc);
        if (++target.Added < target.SampledRows) continue;
        std::uint32_t* sums = Sums.data() + static_cast<std::size_t>(t) * cols;
        // Boxes of a fixed count of places, unrolled, for the counts the
        // reductions make.
        const unsigned* xs = SampledX.data();
        switch (BoxPlaces) {
        case 2: SumBoxes<2>(acc, xs, cols, BoxPlaces, sums); break;
        case 3: SumBoxes<3>(acc, xs, cols, BoxPlaces, sums); break;
        case 4: SumBoxes<4>(acc, xs, cols, BoxPlaces, sums); break;
        default: SumBoxes<0>(acc, xs, cols, BoxPlaces, sums); break;
        }
        FreeBuffers.push_back(target.Buffer);
        target.Buffer = -1;
    }
}

bool CGrey16FitResampler::Finish(const unsigned char* lut, CImage* target) const
{
    if (!Valid || !lut || !target || target->width != TargetWidth || target->height != TargetHeight ||
        target->type != CImage::TypeGrey || target->bytesPerPixel != 1)
        return false;
    for (unsigned y = 0; y < SourceHeight; ++y)
        if (RowStart[y + 1] > RowStart[y] && !Seen[y]) return false;
    unsigned char* dst = target->GetFrameBuffer(0);
    if (!dst) return false;
    const std::size_t frameSize = target->frameSize;
    const std::size_t W = TargetWidth;
    const std::size_t cols = Columns.size();
    std::size_t pos = static_cast<std::size_t>(Offset) * W;
    // A mean divides a sum of n samples by n, for each of the target's
    // pixels: by multiplying with 2^40 / n rounded up and shifting instead.
    // That gives the quotient exactly for every sum of n 16-bit samples
    // while n * n * 65535 stays below 2^40 (n below 4096); larger boxes
    // divide.
    unsigned mostSamples = 0, mostRows = 0;
    for (const Column& column : Columns) mostSamples = std::max(mostSamples, column.Samples);
    for (const TargetRow& row : Rows) mostRows = std::max(mostRows, row.SampledRows);
    constexpr unsigned kShift = 40;
    const std::uint64_t most = std::uint64_t{mostSamples} * mostRows;
    std::vector<std::uint64_t> reciprocal;
    if (most < 4096) {
        reciprocal.assign(static_cast<std::size_t>(most) + 1, 0);
        for (std::uint64_t n = 1; n <= most; ++n) reciprocal[n] = (std::uint64_t{1} << kShift) / n + 1;
    }
    const bool multiply = !reciprocal.empty();
    // Rows whose every column samples (none skipped, none empty) and that
    // lie wholly in the target take each column's factor for their count of
    // sampled rows, made once for each such count.
    bool everyColumn = cols > 0;
    for (const Column& column : Columns) everyColumn = everyColumn && !column.Skipped && column.Samples != 0;
    std::vector<std::uint64_t> columnFactor(cols);
    unsigned factorRows = 0;
    unsigned value = 0;
    for (std::size_t t = 0; t < Rows.size() && pos < frameSize; ++t) {
        const unsigned sampledRows = Rows[t].SampledRows;
        if (Rows[t].Drawn && multiply && everyColumn && sampledRows != 0 && pos + cols <= frameSize) {
            if (factorRows != sampledRows) {
                for (std::size_t c = 0; c < cols; ++c) columnFactor[c] = reciprocal[Columns[c].Samples * sampledRows];
                factorRows = sampledRows;
            }
            const std::uint32_t* sums = Sums.data() + t * cols;
            const std::uint64_t* factor = columnFactor.data();
            unsigned char* line = dst + pos;
            for (std::size_t c = 0; c < cols; ++c) {
                value = static_cast<unsigned>((sums[c] * factor[c]) >> kShift);
                line[c] = lut[value];
            }
            pos += W;
            continue;
        }
        if (Rows[t].Drawn) {
            const std::uint32_t* sums = Sums.data() + t * cols;
            for (std::size_t c = 0; c < cols; ++c, ++pos) {
                const Column& column = Columns[c];
                if (column.Skipped) continue;
                const std::uint32_t n = column.Samples * Rows[t].SampledRows;
                if (n != 0)
                    value = multiply ? static_cast<unsigned>((sums[c] * reciprocal[n]) >> kShift) : sums[c] / n;
                if (pos + 1 > frameSize) continue;
                dst[pos] = lut[value];
            }
        } else {
            pos += cols;
        }
        pos += W - cols;
    }
    return true;
}
