// Zoom without a kernel: the row and column shortcuts (whole-factor
// reductions, rows and columns that fall on source pixels, pooled threads)
// must give byte for byte what the per-pixel formula gives, for every pixel
// kind and for even and odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"
#include "filtrix/ZoomOverWorkers.h"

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

// Sizes for the shortcuts of the vector forms (output rows on source rows,
// columns on source columns, every second column read directly) and their
// edges: exact halves whose rounding of x / dw moves some columns or rows
// off their source pixel, halves of odd sizes and of sizes that are not
// quite twice the result, thirds, single rows and columns, enlargements
// (most columns between source pixels), and halves around the blocks of 8
// and 32 columns and the 16 columns of one copy step; enlargements.
std::vector<Size> FormSizes()
{
    std::vector<Size> sizes = {
        {3000, 1500, 1500, 750}, {2400, 1800, 1200, 900}, {1998, 999, 999, 499}, {3000, 1500, 1000, 500},
        {601, 301, 300, 150},    {599, 299, 300, 150},    {1366, 40, 683, 20},   {130, 10, 65, 5},
        {2000, 1, 1000, 1},      {1, 2000, 1, 1000},      {3000, 2, 1500, 1},    {2, 3000, 1, 1500},
        {1, 1, 1, 1},            {2, 2, 1, 1},            {3, 3, 1, 1},          {300, 150, 600, 300},
        {100, 70, 37, 29},       {3000, 3, 1500, 7},
    };
    for (int dw : {7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65})
        for (int sw : {2 * dw - 1, 2 * dw, 2 * dw + 1})
            sizes.push_back({sw, 9, dw, 4});
    // Enlargements, where source rows serve several output rows: doubled,
    // nearly doubled and tripled around the 8 columns of a block, and a
    // long one of many rows.
    for (int sw : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17})
    {
        sizes.push_back({sw, 5, 2 * sw, 10});
        sizes.push_back({sw, 5, 2 * sw + 1, 9});
        sizes.push_back({sw, 6, 3 * sw - 1, 17});
    }
    sizes.push_back({1500, 40, 3000, 80});
    return sizes;
}

// One 64-bit FNV-1a digest of every output, as hexadecimal text.
std::string ZoomDigest(const std::vector<uint16_t>& out)
{
    uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const unsigned char*>(out.data());
    for (size_t i = 0; i < out.size() * sizeof(uint16_t); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The bilinear zooms of every form size on 16-bit noise, 16-bit values at
// the top of the range and 8-bit noise: the digests joined, and, when
// checked, the number of pixels that differ from the per-pixel formula.
std::string DigestsOfFormSizes(bool check, size_t& differences)
{
    std::string all;
    differences = 0;
    for (const Size& s : FormSizes())
    {
        const size_t pixels = static_cast<size_t>(s.sw) * s.sh;
        const auto words = filtrix_test::Noise<uint16_t>(pixels, 65535, 11);
        std::vector<uint16_t> top(pixels, 65535);
        for (size_t i = 0; i < top.size(); i += 7)
            top[i] = 65534;
        const auto bytes = filtrix_test::Noise<uint8_t>(pixels, 255, 13);
        std::vector<uint16_t> out(static_cast<size_t>(s.dw) * s.dh);
        for (const std::vector<uint16_t>* image : {&words, &std::as_const(top)})
        {
            Zoom16BitTo16Bit(image->data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
            all += ZoomDigest(out) + " ";
            if (check)
                differences += Differences(out, BilinearReference(*image, 1, 65535.0, s));
        }
        Zoom8BitTo16Bit(bytes.data(), s.sw, s.sh, out.data(), s.dw, s.dh, nullptr, -1, -1);
        all += ZoomDigest(out) + " ";
        if (check)
            differences += Differences(out, BilinearReference(bytes, 1, 255.0, s));
    }
    return all;
}

// The widest form the processor has (this process) must give the per-pixel
// formula; fresh processes on the plain loops and on AVX2 must give the same
// bytes.
TEST(ZoomPaths, EveryVectorFormGivesTheFormulaBitForBit)
{
    size_t differences = 0;
    const std::string expected = DigestsOfFormSizes(true, differences);
    EXPECT_EQ(differences, 0u);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* form : {"plain", "avx2"})
    {
        SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
        setenv("FILTRIX_VECTORS", form, 1);
        EXPECT_EXIT(
            {
                size_t unused = 0;
                std::fprintf(stderr, "digests %s\n", DigestsOfFormSizes(false, unused).c_str());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "digests " + expected);
    }
    unsetenv("FILTRIX_VECTORS");
}

}  // namespace

namespace {

// A zoom spread over the workers however small gives what the zoom it
// stands for gives, for every pixel kind and way of zooming, from sizes a
// single band holds to a slot's picture of a large frame; a pixel size it
// does not know leaves the destination as it was.
TEST(ZoomPaths, OverWorkersGivesWhatTheZoomGives)
{
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    struct TMethod
    {
        const char* Name;
        const double* Kernel;
        int Width;
    };
    const TMethod methods[] = {{"bilinear", nullptr, -1}, {"nearest", nullptr, 0}, {"kernel", kernel, 3}};
    std::vector<Size> sizes(std::begin(kSizes), std::end(kSizes));
    sizes.push_back({1600, 1200, 180, 135});
    sizes.push_back({1200, 1600, 101, 135});
    for (const Size& s : sizes)
    {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        const size_t pixels = static_cast<size_t>(s.sw) * s.sh;
        const auto bytes = filtrix_test::Noise<uint8_t>(pixels, 255, 3);
        const auto words = filtrix_test::Noise<uint16_t>(pixels, 4095, 5);
        const auto triples = filtrix_test::Noise<uint8_t>(3 * pixels, 255, 9);
        const size_t count = static_cast<size_t>(s.dw) * s.dh;
        for (const TMethod& m : methods)
        {
            SCOPED_TRACE(m.Name);
            std::vector<uint16_t> plain(count, 1), spread(count, 2);
            Zoom8BitTo16Bit(bytes.data(), s.sw, s.sh, plain.data(), s.dw, s.dh, m.Kernel, m.Width, m.Width);
            ZoomTo16BitOverWorkers(bytes.data(), 1, s.sw, s.sh, spread.data(), s.dw, s.dh, m.Kernel, m.Width, m.Width);
            EXPECT_EQ(Differences(spread, plain), 0u) << "8-bit";
            std::fill(spread.begin(), spread.end(), uint16_t{2});
            Zoom16BitTo16Bit(words.data(), s.sw, s.sh, plain.data(), s.dw, s.dh, m.Kernel, m.Width, m.Width);
            ZoomTo16BitOverWorkers(reinterpret_cast<const uint8_t*>(words.data()), 2, s.sw, s.sh, spread.data(), s.dw,
                                   s.dh, m.Kernel, m.Width, m.Width);
            EXPECT_EQ(Differences(spread, plain), 0u) << "16-bit";
            std::fill(spread.begin(), spread.end(), uint16_t{2});
            Zoom24BitTo16Bit(triples.data(), s.sw, s.sh, plain.data(), s.dw, s.dh, m.Kernel, m.Width, m.Width);
            ZoomTo16BitOverWorkers(triples.data(), 3, s.sw, s.sh, spread.data(), s.dw, s.dh, m.Kernel, m.Width,
                                   m.Width);
            EXPECT_EQ(Differences(spread, plain), 0u) << "24-bit";
        }
    }
    std::vector<uint16_t> untouched(12, 7);
    const std::vector<uint8_t> quads(4 * 16, 200);
    ZoomTo16BitOverWorkers(quads.data(), 4, 4, 4, untouched.data(), 4, 3, nullptr, -1, -1);
    EXPECT_EQ(untouched, std::vector<uint16_t>(12, 7));
}

}  // namespace
