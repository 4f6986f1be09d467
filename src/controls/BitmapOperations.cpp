/*
 * Reads frame 0 of an image, either for its mean or to turn grey pixels into 8-bit rows through a
 * look-up table; it also builds a grey bitmap header and fits a picture into a destination.
 * ImageWithLutRows only wraps ImageWithLutRowsInto, which clips the source, picks the output size
 * and feeds the table functions. Nothing is kept between calls; the caller's vector is the only
 * memory reused.
 */
#include "controls/BitmapOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"
#include "image/Image.h"

namespace {

// Writes the low byte first whatever the machine's byte order, because bitmap headers are
// little-endian. The block must already reach at + 4 bytes.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

int RoundWhole(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

bool GetImagePixelAverage(double& value, const CSafePtr<CImage>& image)
{
    if (!image.IsValid()) return false;
    try {
        // The const is cast away for the GetFrameBuffer call; the pixels are held through a const
        // pointer and only read.
        CImage& i = const_cast<CImage&>(*image);
        const unsigned char* pixels = i.GetFrameBuffer(0);
        if (!pixels || i.width == 0 || i.height == 0) return false;
        double result = 0.0;
        const int w = static_cast<int>(i.width);
        const int h = static_cast<int>(i.height);
        switch (i.bytesPerPixel) {
        case 1: CalculatePixelAverage8Bit(pixels, w, h, &result); break;
        case 2: CalculatePixelAverage16Bit(reinterpret_cast<const std::uint16_t*>(pixels), w, h, &result); break;
        case 3: CalculatePixelAverage24Bit(pixels, w, h, &result); break;
        default: return false;
        }
        // Assigned only once the calculation has returned, so an exception or an unsupported pixel
        // size leaves the caller's value as it was.
        value = result;
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<std::uint8_t> CreateGrayscaleBitmapInfo(int& size, int width, int height)
{
    std::vector<std::uint8_t> block(1064, 0);
    Put32(block, 0, 40);
    Put32(block, 4, static_cast<std::uint32_t>(width));
    Put32(block, 8, static_cast<std::uint32_t>(height));
    Put16(block, 12, 1);
    Put16(block, 14, 8);
    // Offsets 16 to 31 keep the zeros from the constructor: compression, image size and
    // resolution.
    Put32(block, 32, 256);
    Put32(block, 36, 256);
    for (int i = 0; i < 256; ++i) {
        // Entry i starts at 40 + 4 * i and its fourth byte stays 0. The last entry starts at 1060,
        // so the table ends exactly at 1064.
        block[40 + 4 * i] = static_cast<std::uint8_t>(i);
        block[41 + 4 * i] = static_cast<std::uint8_t>(i);
        block[42 + 4 * i] = static_cast<std::uint8_t>(i);
    }
    size = 1064;
    return block;
}

TRect ImageWithLutTarget(int left, int top, int sw, int sh, int dw, int dh, bool keepAspect)
{
    if (dw > 0 && dh > 0 && dw == sw && dh == sh) return TRect{left, top, left + dw, top + dh};
    int w = dw;
    int h = dh;
    int x = left;
    int y = top;
    if (keepAspect && sh > 0) {
        const double r = static_cast<double>(sw) / sh;
        // The destination is filled completely when its width is within 3 pixels of the
        // proportional one; a distortion that small is accepted.
        if (std::fabs(dw - dh * r) > 3) {
            // The width is the limit here, so the height shrinks and the picture is centred
            // vertically. A 200 x 100 source in 100 x 100 has r = 2 and gets h = 50, with y moved
            // down by 25.
            if (dh * r + 0.4 >= dw) {
                h = RoundWhole(dw / r + 0.4);
                y += (dh - h) / 2;
            } else {
                // The height is the limit. A 100 x 200 source in 100 x 100 has r = 0.5 and gets w
                // = 50, with x moved right by 25.
                w = RoundWhole(dh * r + 0.4);
                x += (dw - w) / 2;
            }
        }
    }
    return TRect{x, y, x + w, y + h};
}

std::vector<std::uint8_t> ImageWithLutRows(const CImage& image, const CLut& lut, TRect source, bool invert,
                                           const TRect& target, int& width, int& height)
{
    std::vector<std::uint8_t> rows;
    if (!ImageWithLutRowsInto(image, lut, source, invert, target, rows, width, height)) return {};
    return rows;
}

bool ImageWithLutRowsInto(const CImage& image, const CLut& lut, TRect source, bool invert, const TRect& target,
                          std::vector<std::uint8_t>& rows, int& width, int& height)
{
    // Zeroed first so that every early return below reports an empty result.
    width = height = 0;
    // The source rectangle stays inside the image.
    source = IntersectRect(source, TRect{0, 0, static_cast<int>(image.width), static_cast<int>(image.height)});
    const int sw = source.Width();
    const int sh = source.Height();
    if (sw <= 0 || sh <= 0 || target.Width() <= 0 || target.Height() <= 0) return false;
    if (image.bytesPerPixel != 1 && image.bytesPerPixel != 2) return false;
    const unsigned char* pixels = const_cast<CImage&>(image).GetFrameBuffer(0);
    if (!pixels || !lut.Table) return false;
    const double fx = static_cast<double>(target.Width()) / sw;
    const double fy = static_cast<double>(target.Height()) / sh;
    // The width alone decides. A 400 x 400 source for a 200 x 200 target gives 200 x 200 rows; for
    // an 800 x 800 target the rows stay 400 x 400 and enlarging is left to the caller.
    const bool reduce = fx < 1;
    width = reduce ? target.Width() : sw;
    height = reduce ? target.Height() : sh;
    // Every byte is written below: the old contents need no clearing.
    rows.resize(static_cast<std::size_t>(width) * height);
    const int iw = static_cast<int>(image.width);
    const std::int32_t flip = invert ? 1 : 0;
    // Output row i counted from the bottom takes source row bottom - 1 - i,
    // so unreduced output rows are the source rows top .. bottom - 1 in
    // order: the LUT reads them where they lie, whole rows as one run.
    auto applyRun = [&](std::size_t at, std::uint8_t* out, std::int32_t count) {
        if (image.bytesPerPixel == 1)
            Apply8BitLutTo8BitData(pixels + at, out, count, lut.Table, lut.First, lut.Last,
                                   static_cast<std::uint8_t>(lut.ClampValue), flip);
        else
            Apply8BitLutTo16BitData(reinterpret_cast<const std::uint16_t*>(pixels) + at, out, count, lut.Table,
                                    lut.First, lut.Last, lut.ClampValue, flip);
    };
    if (!reduce) {
        const std::size_t first = static_cast<std::size_t>(source.Top) * iw + source.Left;
        // A source as wide as the image has no gaps between its rows, so one call can cover them
        // all, provided the pixel count fits the 32-bit count argument. A narrower source has to
        // skip iw - sw pixels after each row and needs a call per row.
        if (sw == iw && static_cast<std::int64_t>(sw) * sh <= INT32_MAX) {
            applyRun(first, rows.data(), sw * sh);
        } else {
            for (int k = 0; k < sh; ++k)
                applyRun(first + static_cast<std::size_t>(k) * iw, rows.data() + static_cast<std::size_t>(k) * sw, sw);
        }
        return true;
    }
    // Reducing picks scattered source pixels, while the table functions take a contiguous run, so
    // each row is gathered here first. Only the buffer matching the pixel size gets used.
    std::vector<std::uint16_t> line16(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> line8(static_cast<std::size_t>(width));
    for (int i = 0; i < height; ++i) {
        // Row i counted from the bottom takes source row bottom - 1 - i (scaled).
        const int fromBottom = static_cast<int>(i / fy);
        // The clamp keeps the scaled index inside the source despite rounding. With 400 source
        // rows reduced to 200, fy is 0.5, so i = 1 reads source row Bottom - 3 and is written to
        // output row 198.
        const int sy = std::clamp(source.Bottom - 1 - fromBottom, source.Top, source.Bottom - 1);
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(height - 1 - i) * width;
        for (int x = 0; x < width; ++x) {
            const int sx = std::clamp(source.Left + static_cast<int>(x / fx), source.Left, source.Right - 1);
            const std::size_t at = static_cast<std::size_t>(sy) * iw + sx;
            if (image.bytesPerPixel == 1)
                line8[static_cast<std::size_t>(x)] = pixels[at];
            else
                line16[static_cast<std::size_t>(x)] = reinterpret_cast<const std::uint16_t*>(pixels)[at];
        }
        if (image.bytesPerPixel == 1)
            Apply8BitLutTo8BitData(line8.data(), out, width, lut.Table, lut.First, lut.Last,
                                   static_cast<std::uint8_t>(lut.ClampValue), flip);
        else
            Apply8BitLutTo16BitData(line16.data(), out, width, lut.Table, lut.First, lut.Last, lut.ClampValue, flip);
    }
    return true;
}
