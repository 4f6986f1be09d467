// Zoom without a kernel: the row and column shortcuts (whole-factor
// reductions, rows and columns that fall on source pixels, pooled threads)
// must give byte for byte what the per-pixel formula gives, for every pixel
// kind and for even and odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"

namespace {

struct Size
{
    int sw, sh, dw, dh;
};

// Source and destination sizes: exact halves of even sizes, halves of odd
// ones (rounded down and up), thirds, a non-whole factor, an enlargement,
// halved columns with enlarged rows (rows on the last source row), and one
// large enough to be spread over threads.
const Size kSizes[] = {
    {8, 6, 4, 3},       {9, 7, 4, 3},         {9, 7, 5, 4},    {601, 301, 300, 150},   {600, 300, 300, 150},
    {600, 300, 200, 100}, {100, 70, 37, 29},  {5, 3, 11, 7},   {1, 1, 3, 2},           {3000, 3, 1500, 7},
    {3000, 1500, 1500, 750}, {300, 150, 600, 300}, {301, 151, 903, 455},
};

// The mean a zoom reads for pixel i: one element, or the mean of three bytes.
template <class T>
double Mean(const std::vector<T>& image, int elements, size_t i)
{
    if (elements == 1)
        return image[i];
    return (static_cast<double>(image[3 * i]) + image[3 * i + 1] + image[3 * i + 2]) * (1.0 / 3.0);
}

template <class T>
std::vector<uint16_t> BilinearReference(const std::vector<T>& image, int elements, double top, const Size& s)
{
    std::vector<uint16_t> out(static_cast<size_t>(s.dw) * s.dh);
    for (int y = 0; y < s.dh; ++y)
        for (int x = 0; x < s.dw; ++x)
        {
            const double fy = (static_cast<double>(y) / s.dh) * s.sh, fx = x * (1.0 / s.dw) * s.sw;
            const int iy = static_cast<int>(std::floor(fy)), ix = static_cast<int>(std::floor(fx));
            const double ty = fy - iy, tx = fx - ix;
            auto p = [&](int cx, int cy) { return Mean(image, elements, static_cast<size_t>(cy) * s.sw + cx); };
            double v;
            if (ix < s.sw - 1 && iy < s.sh - 1)
                v = std::clamp(p(ix, iy) * (1 - tx) * (1 - ty) + p(ix + 1, iy) * tx * (1 - ty) +
                                   p(ix, iy + 1) * (1 - tx) * ty + p(ix + 1, iy + 1) * tx * ty,
                               0.0, top);
            else
                v = p(ix, iy);
            out[static_cast<size_t>(y) * s.dw + x] = static_cast<uint16_t>(static_cast<int64_t>(v));
        }
    return out;
}

template <class T>
std::vector<uint16_t> NearestReference(const std::vector<T>& image, int elements, const Size& s)
{
    const double rowStep = 1.0 / (static_cast<double>(s.dh) / s.sh);
    const double columnStep = 1.0 / (static_cast<double>(s.dw) / s.sw);
    std::vector<uint16_t> out(static_cast<size_t>(s.dw) * s.dh);
    for (int y = 0; y < s.dh; ++y)
        for (int x = 0; x < s.dw; ++x)
        {
            const int sy = std::min(static_cast<int>(y * rowStep), s.sh - 1);
            const int sx = std::min(static_cast<int>(x * columnStep), s.sw - 1);
            out[static_cast<size_t>(y) * s.dw + x] =
                static_cast<uint16_t>(static_cast<int64_t>(Mean(image, elements, static_cast<size_t>(sy) * s.sw + sx)));
        }
    return out;
}

size_t Differences(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST(ZoomPaths, EveryKindMatchesThePerPixelFormula)
{
    for (const Size& s : kSizes)
    {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        const size_t pixels = static_cast<size_t>(s.sw) * s.sh;
        const auto bytes = filtrix_test::Noise<uint8_t>(pixels, 255, 3);
        const auto words = filtrix_test::Noise<uint16_t>(pixels, 65535, 5);
        const auto triples = filtrix_test::Noise<uint8_t>(3 * pixels, 255, 9);
        std::vector<uint16_t> out(static_cast<size_t>(s.dw) * s.dh);

        Zoom8BitTo16Bit(bytes.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
        EXPECT_EQ(Differences(out, BilinearReference(bytes, 1, 255.0, s)), 0u) << "8-bit bilinear";
        Zoom8BitTo16Bit(bytes.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, 0, 0);
        EXPECT_EQ(Differences(out, NearestReference(bytes, 1, s)), 0u) << "8-bit nearest";

        Zoom16BitTo16Bit(words.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
        EXPECT_EQ(Differences(out, BilinearReference(words, 1, 65535.0, s)), 0u) << "16-bit bilinear";
        Zoom16BitTo16Bit(words.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, 0, 0);
        EXPECT_EQ(Differences(out, NearestReference(words, 1, s)), 0u) << "16-bit nearest";

        Zoom24BitTo16Bit(triples.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
        EXPECT_EQ(Differences(out, BilinearReference(triples, 3, 255.0, s)), 0u) << "24-bit bilinear";
        Zoom24BitTo16Bit(triples.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, 0, 0);
        EXPECT_EQ(Differences(out, NearestReference(triples, 3, s)), 0u) << "24-bit nearest";
    }
}

// Values at the top of the range: the shortened sums must clamp and truncate
// as the full one does (a weight of almost 1 on 65535 must not round up).
TEST(ZoomPaths, SaturatedSixteenBitHalfMatchesTheFormula)
{
    const Size s{3000, 1500, 1500, 750};
    std::vector<uint16_t> words(static_cast<size_t>(s.sw) * s.sh, 65535);
    for (size_t i = 0; i < words.size(); i += 7)
        words[i] = 65534;
    std::vector<uint16_t> out(static_cast<size_t>(s.dw) * s.dh);
    Zoom16BitTo16Bit(words.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
    EXPECT_EQ(Differences(out, BilinearReference(words, 1, 65535.0, s)), 0u);
}

}  // namespace
