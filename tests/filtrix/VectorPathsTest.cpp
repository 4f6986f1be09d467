// The row kernels exist in a plain form and in wide-vector forms, one of
// which the library chooses once per process (FILTRIX_VECTORS narrows the
// choice). Every form must give byte for byte the same results: here the
// convolution is checked against its direct formula at widths around the
// vector blocks, and fresh processes on each form must print the same digest
// of every operation as this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"

namespace {

// Widths below, at and just beyond the blocks of 16 and 32 pixels.
const int kWidths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 64, 65, 101};

struct KernelCase
{
    const char* name;
    int kw, kh;
    std::vector<double> weights;
};

std::vector<KernelCase> Kernels()
{
    std::vector<KernelCase> cases;
    cases.push_back({"3x3 mixed signs", 3, 3, {0.1, -0.2, 0.3, 0.25, 1.5, -0.35, 0.05, 0.2, -0.1}});
    cases.push_back({"5x1", 5, 1, {0.0625, 0.25, 0.375, 0.25, 0.0625}});
    cases.push_back({"1x4", 1, 4, {0.5, -1.0, 2.0, 0.125}});
    std::vector<double> wide(49);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (static_cast<double>(i % 11) - 4.5) / 17.0;
    cases.push_back({"7x7", 7, 7, wide});
    const double inf = std::numeric_limits<double>::infinity();
    cases.push_back({"infinite centre", 3, 1, {0.5, inf, 0.5}});  // 0 x inf is NaN
    return cases;
}

// The convolution by its definition: terms row by row, column by column,
// mirrored borders; below the minimum the minimum, above the maximum the
// maximum, NaN 0, else truncated.
template <class T>
std::vector<T> DirectFilter(const std::vector<T>& src, int w, int h, const KernelCase& k, double lo, double hi)
{
    auto mirror = [](int i, int n) {
        while (i < 0 || i >= n)
            i = i < 0 ? -1 - i : 2 * n - 1 - i;
        return i;
    };
    std::vector<T> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double acc = 0.0;
            for (int ky = 0; ky < k.kh; ++ky)
                for (int kx = 0; kx < k.kw; ++kx)
                    acc = acc + static_cast<double>(src[static_cast<size_t>(mirror(y + ky - k.kh / 2, h)) * w +
                                                        mirror(x + kx - k.kw / 2, w)]) *
                                    k.weights[static_cast<size_t>(ky) * k.kw + kx];
            const double v = acc < lo ? lo : acc > hi ? hi : acc == acc ? std::trunc(acc) : 0.0;
            out[static_cast<size_t>(y) * w + x] = static_cast<T>(v);
        }
    return out;
}

TEST(VectorPaths, ConvolutionMatchesTheDirectSumAtEveryWidth)
{
    for (const KernelCase& k : Kernels())
        for (int w : kWidths)
        {
            SCOPED_TRACE(testing::Message() << k.name << ", width " << w);
            const int h = 6;
            const auto words = filtrix_test::Noise<uint16_t>(static_cast<size_t>(w) * h, 65535, 17 + w);
            std::vector<uint16_t> out(words.size());
            ApplyFilter16Bit(words.data(), out.data(), w, h, k.weights.data(), k.kw, k.kh, 17, 60000, nullptr);
            EXPECT_EQ(out, DirectFilter(words, w, h, k, 17, 60000));
            const auto bytes = filtrix_test::Noise<uint8_t>(static_cast<size_t>(w) * h, 255, 29 + w);
            std::vector<uint8_t> out8(bytes.size());
            ApplyFilter8Bit(bytes.data(), out8.data(), w, h, k.weights.data(), k.kw, k.kh, 3, 250, nullptr);
            EXPECT_EQ(out8, DirectFilter(bytes, w, h, k, 3, 250));
        }
}

// FNV-1a over a buffer, in hexadecimal.
template <class T>
std::string Digest(const std::vector<T>& v)
{
    uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(T); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// One digest per operation and case, joined by spaces.
std::string DigestOfEveryOperation()
{
    std::string all;
    auto add = [&](const std::string& d) { all += d + " "; };
    const auto kernels = Kernels();
    for (int w : {33, 301})
    {
        const int h = 40;
        const size_t n = static_cast<size_t>(w) * h;
        const auto words = filtrix_test::Noise<uint16_t>(n, 4095, 3 + w);
        const auto bytes = filtrix_test::Noise<uint8_t>(n, 255, 5 + w);
        const auto triples = filtrix_test::Noise<uint8_t>(3 * n, 255, 7 + w);
        std::vector<uint16_t> out16(n);
        std::vector<uint8_t> out8(n), out24(3 * n);
        for (const KernelCase& k : kernels)
        {
            ApplyFilter16Bit(words.data(), out16.data(), w, h, k.weights.data(), k.kw, k.kh, 0, 4095, nullptr);
            add(Digest(out16));
            ApplyFilter24Bit(triples.data(), out24.data(), w, h, k.weights.data(), k.kw, k.kh, 0, 255, nullptr);
            add(Digest(out24));
            ApplyEmboss16Bit(words.data(), out16.data(), w, h, k.weights.data(), k.kw, k.kh, 0, 4095, nullptr);
            add(Digest(out16));
        }
        const uint16_t* frames[] = {words.data(), words.data() + w, words.data() + 2 * w};
        const double plane0[] = {0.1, 0.2, 0.1}, plane1[] = {0.3, -0.5, 0.3}, plane2[] = {0.05, 0.1, 0.05};
        const double* planes[] = {plane0, plane1, plane2};
        Apply3DFilter16Bit(frames, out16.data(), w, h - 2, 3, 1, planes, 3, 1, 3, 0, 4095, nullptr);
        add(Digest(out16));

        const double blur[] = {0.0625, 0.25, 0.375, 0.25, 0.0625};
        ApplyUnsharpMasking16Bit(words.data(), out16.data(), w, h, blur, 5, 1, 0.6, 0, 4095, nullptr);
        add(Digest(out16));
        ApplyUnsharpMasking16Bit(words.data(), out16.data(), w, h, blur, 1, 5, 1.7, 0, 4095, nullptr);
        add(Digest(out16));
        ApplyUnsharpMasking8Bit(bytes.data(), out8.data(), w, h, blur, 5, 1, 0.6, 0, 255, nullptr);
        add(Digest(out8));
        ApplyUnsharpMasking24Bit(triples.data(), out24.data(), w, h, blur, 5, 1, 0.6, 0, 255, nullptr);
        add(Digest(out24));
        const double square[] = {0.1, 0.1, 0.1, 0.1, 0.2, 0.1, 0.1, 0.1, 0.1};
        ApplyUnsharpMasking2_16Bit(words.data(), out16.data(), w, h, square, 3, 3, 0.8, 0, 4095, nullptr);
        add(Digest(out16));

        for (const auto& [dw, dh] : {std::pair{w / 2, h / 2}, std::pair{2 * w, 2 * h}, std::pair{w * 3 / 2, h + 7}})
        {
            std::vector<uint16_t> zoomed(static_cast<size_t>(dw) * dh);
            Zoom16BitTo16Bit(words.data(), w, h, zoomed.data(), dw, dh, nullptr, -1, -1);
            add(Digest(zoomed));
            Zoom8BitTo16Bit(bytes.data(), w, h, zoomed.data(), dw, dh, nullptr, -1, -1);
            add(Digest(zoomed));
        }
    }
    return all;
}

// Fresh processes on each form print their digests; all must equal this
// process's (which runs the widest form the processor has).
TEST(VectorPaths, EveryFormGivesTheSameResults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected = DigestOfEveryOperation();
    for (const char* form : {"plain", "avx2"})
    {
        SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
        setenv("FILTRIX_VECTORS", form, 1);
        EXPECT_EXIT(
            {
                std::fprintf(stderr, "digests %s\n", DigestOfEveryOperation().c_str());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "digests " + expected);
    }
    unsetenv("FILTRIX_VECTORS");
}

}  // namespace
