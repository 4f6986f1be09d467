#include "processing/ImageMinMax.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filtrix/Filtrix.h"
#include "image/Image.h"

namespace {

struct Region
{
    unsigned x0, x1, y0, y1; // inclusive
};

Region BorderRegion(const CImage& image, bool ignoreBorders, int borderWidth)
{
    Region r{0, image.width - 1, 0, image.height - 1};
    if (ignoreBorders && borderWidth > 0) {
        const unsigned b = static_cast<unsigned>(borderWidth);
        if (2ull * b < image.width) {
            r.x0 = b;
            r.x1 = image.width - 1 - b;
        }
        if (2ull * b < image.height) {
            r.y0 = b;
            r.y1 = image.height - 1 - b;
        }
    }
    return r;
}

// Pixels are taken in blocks of this many: one running minimum and maximum
// per lane, folded at the end, so that the compiler can keep the lanes in
// vector registers.
constexpr std::size_t kLanes = 16;

// Range of the 16-bit pixels x0 .. x1 (inclusive) of one row, folded into lo
// and hi.
void RowMinMax16(const unsigned char* row, unsigned x0, unsigned x1, std::uint16_t& lo, std::uint16_t& hi)
{
    const std::size_t count = static_cast<std::size_t>(x1) - x0 + 1;
    const unsigned char* p = row + static_cast<std::size_t>(x0) * 2;
    std::size_t k = 0;
    if (count >= kLanes) {
        std::uint16_t mn[kLanes];
        std::uint16_t mx[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) {
            mn[l] = lo;
            mx[l] = hi;
        }
        for (; k + kLanes <= count; k += kLanes) {
            std::uint16_t block[kLanes];
            std::memcpy(block, p + k * 2, sizeof block);
            for (std::size_t l = 0; l < kLanes; ++l) {
                mn[l] = block[l] < mn[l] ? block[l] : mn[l];
                mx[l] = block[l] > mx[l] ? block[l] : mx[l];
            }
        }
        for (std::size_t l = 0; l < kLanes; ++l) {
            lo = std::min(lo, mn[l]);
            hi = std::max(hi, mx[l]);
        }
    }
    for (; k < count; ++k) {
        std::uint16_t v;
        std::memcpy(&v, p + k * 2, 2);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Range of the 8-bit pixels x0 .. x1 (inclusive) of one row.
void RowMinMax8(const unsigned char* row, unsigned x0, unsigned x1, std::uint8_t& lo, std::uint8_t& hi)
{
    const std::size_t count = static_cast<std::size_t>(x1) - x0 + 1;
    const unsigned char* p = row + x0;
    std::uint8_t mn = lo;
    std::uint8_t mx = hi;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Sixteen lanes in two registers: the compilers' own vectorisation of
    // this reduction differs by an order of magnitude between -O2 and -O3.
    if (count >= 16) {
        __m128i vmn = _mm_set1_epi8(static_cast<char>(mn));
        __m128i vmx = _mm_set1_epi8(static_cast<char>(mx));
        for (; k + 16 <= count; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            vmn = _mm_min_epu8(vmn, v);
            vmx = _mm_max_epu8(vmx, v);
        }
        alignas(16) std::uint8_t lanesMin[16];
        alignas(16) std::uint8_t lanesMax[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesMin), vmn);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesMax), vmx);
        for (int l = 0; l < 16; ++l) {
            mn = std::min(mn, lanesMin[l]);
            mx = std::max(mx, lanesMax[l]);
        }
    }
#endif
    for (; k < count; ++k) {
        mn = std::min(mn, p[k]);
        mx = std::max(mx, p[k]);
    }
    lo = mn;
    hi = mx;
}

// Range of one frame's region; false when the frame holds no pixels.
bool FrameMinMax(CImage& image, unsigned frame, const Region& r, int& lo, int& hi)
{
    const unsigned char* pixels = image.GetFrameBuffer(frame);
    if (pixels == nullptr)
        return false;
    const std::size_t bpp = image.bytesPerPixel;
    if (bpp == 2 && reinterpret_cast<std::uintptr_t>(pixels) % alignof(std::uint16_t) == 0) {
        // 16-bit samples: the library's scan of the region.
        std::uint16_t mn16 = 0;
        std::uint16_t mx16 = 0;
        FindMinimumAndMaximumValuesWithBorder2DWord(reinterpret_cast<const std::uint16_t*>(pixels),
                                                    static_cast<std::int32_t>(image.width),
                                                    static_cast<std::int32_t>(image.height),
                                                    static_cast<std::int32_t>(r.x0), static_cast<std::int32_t>(r.x1),
                                                    static_cast<std::int32_t>(r.y0), static_cast<std::int32_t>(r.y1),
                                                    &mn16, &mx16);
        lo = mn16;
        hi = mx16;
        return true;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bpp;
    if (bpp == 2) {
        std::uint16_t mn = 65535;
        std::uint16_t mx = 0;
        for (unsigned y = r.y0; y <= r.y1; ++y)
            RowMinMax16(pixels + static_cast<std::size_t>(y) * rowBytes, r.x0, r.x1, mn, mx);
        lo = mn;
        hi = mx;
        return true;
    }
    if (bpp == 1) {
        std::uint8_t mn = 255;
        std::uint8_t mx = 0;
        // Once both ends of the byte range are seen, no row can widen it.
        for (unsigned y = r.y0; y <= r.y1 && !(mn == 0 && mx == 255); ++y)
            RowMinMax8(pixels + static_cast<std::size_t>(y) * rowBytes, r.x0, r.x1, mn, mx);
        lo = mn;
        hi = mx;
        return true;
    }
    int mn = 255;
    int mx = 0;
    for (unsigned y = r.y0; y <= r.y1; ++y) {
        const unsigned char* row = pixels + static_cast<std::size_t>(y) * rowBytes;
        for (unsigned x = r.x0; x <= r.x1; ++x) {
            const int v = row[static_cast<std::size_t>(x) * bpp];
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
    }
    lo = mn;
    hi = mx;
    return true;
}

} // namespace

void GetImageListMinMax(int& minimum, int& maximum, bool ignoreBorders, int frame, int borderWidth,
                        const std::list<CSafePtr<CImage>>& images)
{
    minimum = -1;
    maximum = -1;
    bool first = true;
    // The highest value any of the images can hold: once the range runs
    // from 0 to it, the images left cannot widen it.
    int ceiling = 0;
    for (const CSafePtr<CImage>& pointer : images)
        if (const CImage* image = pointer.Get())
            ceiling = std::max(ceiling, image->bytesPerPixel == 2 ? 65535 : 255);
    for (const CSafePtr<CImage>& pointer : images) {
        if (!first && minimum == 0 && maximum >= ceiling)
            break;
        CImage* image = pointer.Get();
        if (image == nullptr || frame < -1 || (frame >= 0 && static_cast<unsigned>(frame) >= image->frameCount))
            continue;
        if (image->width == 0 || image->height == 0 || image->bytesPerPixel == 0)
            continue;
        if (first) {
            minimum = 65535;
            maximum = 0;
            first = false;
        }
        const Region r = BorderRegion(*image, ignoreBorders, borderWidth);
        const unsigned firstFrame = frame < 0 ? 0u : static_cast<unsigned>(frame);
        const unsigned lastFrame = frame < 0 ? image->frameCount : firstFrame + 1;
        for (unsigned f = firstFrame; f < lastFrame && !(minimum == 0 && maximum >= ceiling); ++f) {
            int lo = 0;
            int hi = 0;
            if (FrameMinMax(*image, f, r, lo, hi)) {
                minimum = std::min(minimum, lo);
                maximum = std::max(maximum, hi);
            }
        }
    }
}

void GetImageMinMax(int& minimum, int& maximum, bool ignoreBorders, const CSafePtr<CImage>& image,
                    int borderWidth, int frame)
{
    GetImageListMinMax(minimum, maximum, ignoreBorders, frame, borderWidth, std::list<CSafePtr<CImage>>{image});
}

void GetImageMinMaxInnerAndWhole(int& innerMinimum, int& innerMaximum, int& wholeMinimum, int& wholeMaximum,
                                 const CSafePtr<CImage>& image, int borderWidth, int frame)
{
    innerMinimum = innerMaximum = wholeMinimum = wholeMaximum = -1;
    CImage* img = image.Get();
    if (img == nullptr || frame < -1 || (frame >= 0 && static_cast<unsigned>(frame) >= img->frameCount) ||
        img->width == 0 || img->height == 0 || img->bytesPerPixel == 0)
        return;
    innerMinimum = wholeMinimum = 65535;
    innerMaximum = wholeMaximum = 0;
    const Region inner = BorderRegion(*img, true, borderWidth);
    const unsigned w = img->width;
    const unsigned h = img->height;
    // The whole frame less the inner region: full rows above and below it,
    // and the columns left and right of it on its rows.
    std::vector<Region> strips;
    if (inner.y0 > 0)
        strips.push_back(Region{0, w - 1, 0, inner.y0 - 1});
    if (inner.y1 < h - 1)
        strips.push_back(Region{0, w - 1, inner.y1 + 1, h - 1});
    if (inner.x0 > 0)
        strips.push_back(Region{0, inner.x0 - 1, inner.y0, inner.y1});
    if (inner.x1 < w - 1)
        strips.push_back(Region{inner.x1 + 1, w - 1, inner.y0, inner.y1});
    const unsigned firstFrame = frame < 0 ? 0u : static_cast<unsigned>(frame);
    const unsigned lastFrame = frame < 0 ? img->frameCount : firstFrame + 1;
    for (unsigned f = firstFrame; f < lastFrame; ++f) {
        int lo = 0;
        int hi = 0;
        if (!FrameMinMax(*img, f, inner, lo, hi))
            continue;
        innerMinimum = std::min(innerMinimum, lo);
        innerMaximum = std::max(innerMaximum, hi);
        wholeMinimum = std::min(wholeMinimum, lo);
        wholeMaximum = std::max(wholeMaximum, hi);
        for (const Region& strip : strips) {
            if (FrameMinMax(*img, f, strip, lo, hi)) {
                wholeMinimum = std::min(wholeMinimum, lo);
                wholeMaximum = std::max(wholeMaximum, hi);
            }
        }
    }
}

int GetEffectiveBitDepth(int maximum, int depth)
{
    if (maximum <= 255 && depth > 8)
        return 8;
    if (maximum >= 256 && maximum <= 4095 && depth > 12)
        return 12;
    return depth;
}
