/*
 * Resamples one rectangle of a zoomed copy directly from the source pixels. SampleZoomRegion
 * checks the sizes, takes frame 0 and picks the pixel type; Sample picks the method and splits the
 * rows into bands for Bilinear or Nearest. Source positions are derived from whole-copy
 * coordinates and the whole copy's size, so overlapping regions agree pixel for pixel. The bands
 * share the source read-only and write separate rows of out, so they need no lock.
 */
#include "view/ZoomRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "coretal/ProcessorCount.h"
#include "image/Image.h"

namespace {

// Threads of one sampling at most: as many as the pixel library's workers
// (FILTRIX_THREADS when set, else the processor's threads up to eight).
int WorkerLimit()
{
    // Worked out once, at the first call, so a later change of the variable has no effect. Text
    // without a number gives 0 from atoi and falls through to the processor count; 100 is cut to
    // 64.
    static const int limit = [] {
        if (const char* text = std::getenv("FILTRIX_THREADS")) {
            const int wanted = std::atoi(text);
            if (wanted >= 1)
                return std::min(wanted, 64);
        }
        return static_cast<int>(std::clamp(UsableProcessorCount(), 1u, 8u));
    }();
    return limit;
}

std::int64_t TruncD(double value)
{
    // Only NaN differs from itself. It and values beyond 64 bits are caught because converting
    // them to an integer is undefined.
    if (!(value == value)) return 0;
    if (value >= 9.2233720368547758e18) return INT64_MAX;
    if (value <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// Fills rows y0 to y1 - 1. Column positions are the same for each row and are computed once. With
// sw 4 and dw 8, copy column 3 lies at 3 * 0.125 * 4 = 1.5: source columns 1 and 2, half each.
template <class P>
void Bilinear(const P* src, int sw, int sh, int dw, int dh, const TRect& region, std::uint16_t* out, double top, int y0,
              int y1)
{
    const int rw = region.Width();
    std::vector<std::int32_t> ix(static_cast<std::size_t>(rw));
    std::vector<double> tx(static_cast<std::size_t>(rw));
    // Columns multiply by a reciprocal while rows divide first. Reordering either can change the
    // last bit of a position and, after truncation, a pixel by one.
    const double inverseWidth = 1.0 / dw;
    for (int i = 0; i < rw; ++i) {
        const int x = region.Left + i;
        const double fx = x * inverseWidth * sw;
        const double fl = std::floor(fx);
        ix[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(fl);
        tx[static_cast<std::size_t>(i)] = fx - fl;
    }
    // Clamping keeps the conversion in range; the cast then drops the fraction, so 15.5 becomes
    // 15.
    const auto clampOut = [top](double v) { return static_cast<std::uint16_t>(v < 0.0 ? 0.0 : (v > top ? top : v)); };
    for (int y = y0; y < y1; ++y) {
        const double fy = (static_cast<double>(y) / dh) * sh;
        const double fl = std::floor(fy);
        const std::int32_t iy = static_cast<std::int32_t>(fl);
        const double ty = fy - fl;
        const double uy = 1.0 - ty;
        const std::size_t r0 = static_cast<std::size_t>(iy) * sw;
        const bool lastRow = iy >= sh - 1;
        std::uint16_t* o = out + static_cast<std::size_t>(y - region.Top) * rw;
        for (int i = 0; i < rw; ++i) {
            const std::int32_t cx = ix[static_cast<std::size_t>(i)];
            const double t = tx[static_cast<std::size_t>(i)];
            const std::size_t c = r0 + cx;
            // In the last column src[c + 1] would already be the next row's first pixel.
            const bool interpolates = cx < sw - 1;
            // No row below is read here: in the last source row it would lie past the image, and
            // at ty 0 it has no weight. Pixels of the last row are copied unblended.
            if (lastRow || ty == 0.0) {
                if (!lastRow && interpolates && t != 0.0)
                    o[i] = clampOut(static_cast<double>(src[c]) * (1.0 - t) + static_cast<double>(src[c + 1]) * t);
                else
                    o[i] = static_cast<std::uint16_t>(src[c]);
                continue;
            }
            if (!interpolates) {
                o[i] = static_cast<std::uint16_t>(src[c]);
            } else if (t == 0.0) {
                o[i] = clampOut(static_cast<double>(src[c]) * uy + static_cast<double>(src[c + sw]) * ty);
            } else {
                const double u = 1.0 - t;
                o[i] = clampOut(static_cast<double>(src[c]) * u * uy + static_cast<double>(src[c + 1]) * t * uy +
                                static_cast<double>(src[c + sw]) * u * ty + static_cast<double>(src[c + sw + 1]) * t * ty);
            }
        }
    }
}

template <class P>
void Nearest(const P* src, int sw, int sh, int dw, int dh, const TRect& region, std::uint16_t* out, int y0, int y1)
{
    const int rw = region.Width();
    // Source pixels per copy pixel: sh 4 and dh 8 give 0.5, so copy rows 0 to 7 read source rows
    // 0, 0, 1, 1, 2, 2, 3, 3. The min below stops a rounded-up product from reaching one past the
    // end.
    const double rowStep = 1.0 / (static_cast<double>(dh) / sh);
    const double columnStep = 1.0 / (static_cast<double>(dw) / sw);
    std::vector<std::int32_t> sx(static_cast<std::size_t>(rw));
    for (int i = 0; i < rw; ++i)
        sx[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::min<std::int64_t>(TruncD((region.Left + i) * columnStep), sw - 1));
    for (int y = y0; y < y1; ++y) {
        const std::int32_t sy = static_cast<std::int32_t>(std::min<std::int64_t>(TruncD(y * rowStep), sh - 1));
        const P* row = src + static_cast<std::size_t>(sy) * sw;
        std::uint16_t* o = out + static_cast<std::size_t>(y - region.Top) * rw;
        for (int i = 0; i < rw; ++i) o[i] = static_cast<std::uint16_t>(row[sx[static_cast<std::size_t>(i)]]);
    }
}

template <class P>
void Sample(const P* src, int sw, int sh, int method, int dw, int dh, const TRect& region, std::uint16_t* out,
            double top)
{
    const auto band = [&](int y0, int y1) {
        if (method == 1)
            Bilinear(src, sw, sh, dw, dh, region, out, top, y0, y1);
        else
            Nearest(src, sw, sh, dw, dh, region, out, y0, y1);
    };
    const long long work = static_cast<long long>(region.Width()) * region.Height();
    // One thread per full 65536 output pixels, up to the limit: 512 x 512 allows 4. Smaller
    // regions run on the calling thread.
    const int threads = static_cast<int>(std::min<long long>(WorkerLimit(), std::max(1LL, work / 65536)));
    if (threads <= 1) {
        band(region.Top, region.Bottom);
        return;
    }
    std::vector<std::thread> pool;
    const int rows = region.Height();
    for (int k = 0; k < threads; ++k) {
        // Each band starts where the previous one ends, so no row is lost or done twice: 10 rows
        // on 4 threads give 2, 3, 2 and 3.
        const int a = region.Top + rows * k / threads;
        const int b = region.Top + rows * (k + 1) / threads;
        pool.emplace_back(band, a, b);
    }
    // The bands refer to this call's parameters, so it must not return before they end.
    for (std::thread& t : pool) t.join();
}

} // namespace

bool CanSampleZoomRegion(const CImage& image, int antiAliasingMethod)
{
    return (image.bytesPerPixel == 1 || image.bytesPerPixel == 2) && (antiAliasingMethod == 0 || antiAliasingMethod == 1);
}

void SampleZoomRegion(const CImage& image, int antiAliasingMethod, int copyWidth, int copyHeight, const TRect& region,
                      std::uint16_t* out)
{
    // On these inputs, and without pixels, out stays untouched.
    if (region.IsEmpty() || copyWidth < 1 || copyHeight < 1 || image.width == 0 || image.height == 0) return;
    auto& mutableImage = const_cast<CImage&>(image);
    const unsigned char* pixels = mutableImage.GetFrameBuffer(0);
    if (!pixels) return;
    const int sw = static_cast<int>(image.width);
    const int sh = static_cast<int>(image.height);
    // 8-bit values are widened, not scaled: the result stays within 0 to 255.
    if (image.bytesPerPixel == 1)
        Sample(pixels, sw, sh, antiAliasingMethod, copyWidth, copyHeight, region, out, 255.0);
    else
        Sample(reinterpret_cast<const std::uint16_t*>(pixels), sw, sh, antiAliasingMethod, copyWidth, copyHeight,
               region, out, 65535.0);
}
