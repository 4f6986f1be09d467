// The row kernels exist in a plain form and in wide-vector forms, one of
// which the library chooses once per process (FILTRIX_VECTORS narrows the
// choice). Every form must give byte for byte the same results: here the
// convolution is checked against its direct formula at widths around the
// vector blocks, and fresh processes on each form must print the same digest
// of every operation as this process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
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

// One convolution kernel under a name used in failure messages. The weights lie row by row, so the
// one for column kx of row ky is weights[ky * kw + kx], and there must be kw * kh of them.
struct KernelCase
{
    const char* name;
    int kw, kh;
    std::vector<double> weights;
};

// The set mixes shapes on purpose: square, single row, single column of even height, and one wider
// than the narrowest test images. Both the direct comparison and the digests run through it, so a
// kernel added here is covered by both.
std::vector<KernelCase> Kernels()
{
    std::vector<KernelCase> cases;
    cases.push_back({"3x3 mixed signs", 3, 3, {0.1, -0.2, 0.3, 0.25, 1.5, -0.35, 0.05, 0.2, -0.1}});
    cases.push_back({"5x1", 5, 1, {0.0625, 0.25, 0.375, 0.25, 0.0625}});
    // With an even height the centre is row kh / 2 = 2, so output row y reads source rows y - 2 to
    // y + 1.
    cases.push_back({"1x4", 1, 4, {0.5, -1.0, 2.0, 0.125}});
    std::vector<double> wide(49);
    // The weights repeat after 11 entries while a row holds 7, so neighbouring rows differ and a
    // mix-up of rows or columns changes the sum. They run from -4.5 / 17 to 5.5 / 17.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (static_cast<double>(i % 11) - 4.5) / 17.0;
    cases.push_back({"7x7", 7, 7, wide});
    const double inf = std::numeric_limits<double>::infinity();
    // A centre pixel of 0 makes the sum NaN and the result 0; a centre pixel above 0 makes it
    // infinite and the result the maximum.
    cases.push_back({"infinite centre", 3, 1, {0.5, inf, 0.5}});  // 0 x inf is NaN
    return cases;
}

// The convolution by its definition: terms row by row, column by column,
// mirrored borders; below the minimum the minimum, above the maximum the
// maximum, NaN 0, else truncated.
template <class T>
std::vector<T> DirectFilter(const std::vector<T>& src, int w, int h, const KernelCase& k, double lo, double hi)
{
    // The border pixel itself is repeated: -1 gives 0, -2 gives 1, and n gives n - 1. One
    // reflection may not be enough when the kernel is wider than the image, hence the loop: with n
    // = 1, index -3 becomes 2, then -1, then 0.
    auto mirror = [](int i, int n) {
        while (i < 0 || i >= n)
            i = i < 0 ? -1 - i : 2 * n - 1 - i;
        return i;
    };
    std::vector<T> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Floating-point addition depends on its order, so the terms are added one at a time
            // in weight order. Summing by columns or in partial sums could change the last bits
            // and, after truncation, the pixel.
            double acc = 0.0;
            for (int ky = 0; ky < k.kh; ++ky)
                for (int kx = 0; kx < k.kw; ++kx)
                    acc = acc + static_cast<double>(src[static_cast<size_t>(mirror(y + ky - k.kh / 2, h)) * w +
                                                        mirror(x + kx - k.kw / 2, w)]) *
                                    k.weights[static_cast<size_t>(ky) * k.kw + kx];
            // NaN fails both range comparisons and then acc == acc, so it ends as 0 even when lo
            // is greater than 0. The limits are tested before truncation, which keeps the cast to
            // T within its range.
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
            // Six rows are fewer than the 7x7 kernel needs, so with that kernel each output row
            // reads mirrored rows.
            const int h = 6;
            const auto words = filtrix_test::Noise<uint16_t>(static_cast<size_t>(w) * h, 65535, 17 + w);
            std::vector<uint16_t> out(words.size());
            // The limits 17 and 60000 lie inside the 16-bit range, so clamping to them cannot be
            // confused with saturation at 0 or 65535.
            ApplyFilter16Bit(words.data(), out.data(), w, h, k.weights.data(), k.kw, k.kh, 17, 60000, nullptr);
            EXPECT_EQ(out, DirectFilter(words, w, h, k, 17, 60000));
            const auto bytes = filtrix_test::Noise<uint8_t>(static_cast<size_t>(w) * h, 255, 29 + w);
            std::vector<uint8_t> out8(bytes.size());
            ApplyFilter8Bit(bytes.data(), out8.data(), w, h, k.weights.data(), k.kw, k.kh, 3, 250, nullptr);
            EXPECT_EQ(out8, DirectFilter(bytes, w, h, k, 3, 250));
        }
}

// The table primitives over long ranges (no multiple of the vector blocks),
// against their scalar rules, including results beyond 32 bits and NaN.
int64_t TruncSaturated(double v)
{
    // NaN has to be caught first, because it would fail both comparisons below and reach a cast
    // that is undefined for it.
    if (!(v == v))
        return 0;
    // The constant is 2^63. INT64_MAX itself has no exact double, so the test is >= on the next
    // power of two; from there on a plain cast would be undefined.
    if (v >= 9.2233720368547758e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Makes reproducible, unevenly rising table entries, reduced to 32 bits. The second term adds
// about 2531 per index where size_t has 64 bits: with step 1, entry 1 is 1 + 2531 = 2532.
std::vector<uint32_t> Ramp(size_t n, uint32_t step)
{
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint32_t>(i * step + (i * 2654435761u >> 20));
    return v;
}

// A plain function rather than a test body, so that the same checks can run in this process and
// inside the child processes started further down.
void CheckScaleValuesToRange()
{
    struct Case
    {
        // Both ends are inclusive, and the first array element belongs to the value first, so a
        // table holds last - first + 1 entries.
        int32_t first, last;
        uint32_t newTop, oldTop, step;
    };
    const Case cases[] = {{0, 65535, 4095, 65535, 1}, {17, 50000, 65535, 4095, 1},
                          {3, 70000, 4000000000u, 3, 61},  // products beyond 32 bits
                          {5, 20, 7, 0, 3},
                          {0, 1000, 1, 2, 4000000},    // entries from below to above 2^31, halved
                          {0, 2000, 2, 1, 1000000}};   // products from below 2^31 to below 2^32
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " to " << c.newTop);
        auto entries = Ramp(static_cast<size_t>(c.last - c.first + 1), c.step);
        std::vector<uint32_t> expected = entries;
        // An old top of 0 counts as 1, so the case 7 over 0 multiplies by 7 instead of dividing by
        // zero.
        const double factor = static_cast<double>(c.newTop) / static_cast<double>(c.oldTop == 0 ? 1 : c.oldTop);
        // The product is truncated to 64 bits and then cut to its low 32 bits; it does not
        // saturate at the 32-bit maximum. The expected values are worked out from a copy because
        // the call below changes its table in place.
        for (auto& e : expected)
            e = static_cast<uint32_t>(TruncSaturated(e * factor));
        ScaleValuesToRange(entries.data(), c.first, c.last, c.newTop, c.oldTop);
        EXPECT_EQ(entries, expected);
    }
}

TEST(VectorPaths, ScaleValuesToRangeFollowsTheScalarRule) { CheckScaleValuesToRange(); }

void CheckFillWithLinearValues()
{
    struct Case
    {
        int32_t first, last, offset;
        double slope;
    };
    const Case cases[] = {{0, 65535, 0, 65535.0 / 40000}, {1234, 51234, 1234, 1.0 / 3.0}, {0, 1000, 500, -7.25},
                          {0, 100, 3, 1e9},  // beyond 32 bits: the low bits of the 64-bit value
                          {0, 40, 0, std::numeric_limits<double>::quiet_NaN()}, {10, 10, 4, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " slope " << c.slope);
        // The filler value makes an entry that the call fails to write show up as a difference.
        std::vector<uint32_t> entries(static_cast<size_t>(c.last - c.first + 1), 0xDEADBEEF), expected(entries.size());
        // Negative results are stored as their 32-bit two's complement: slope -7.25 with offset
        // 500 gives -7.25 at v = 501, truncated to -7 and stored as 4294967289. With slope 1e9 and
        // offset 3, v = 8 gives 5000000000, of which 705032704 remains.
        for (int64_t v = c.first; v <= c.last; ++v)
            expected[v - c.first] = static_cast<uint32_t>(
                static_cast<int32_t>(TruncSaturated(c.slope * static_cast<double>(v - c.offset))));
        FillWithLinearValues(entries.data(), c.first, c.last, c.offset, c.slope);
        EXPECT_EQ(entries, expected);
    }
}

TEST(VectorPaths, FillWithLinearValuesFollowsTheScalarRule) { CheckFillWithLinearValues(); }

void CheckChainLutArrays()
{
    struct Case
    {
        int32_t lutFirst, lutLast;
        bool nullLut;
    };
    // The limits 5000 to 4000 describe an empty table: values below 5000 give 0 and the others the
    // above-range value, so no entry is looked up. In the case ending at 70000 no 16-bit value can
    // lie above the table.
    const Case cases[] = {{1000, 40999, false}, {0, 65535, false}, {60000, 70000, false}, {5000, 4000, false},
                          {0, 65535, true}};
    const auto source = Ramp(65537 + 5, 7);  // high bits above the low 16 too
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lutFirst << ".." << c.lutLast << (c.nullLut ? " null" : ""));
        // At least one entry is made even for the empty range, so that data() is not null there
        // and only the nullLut case passes a null table.
        const auto lut = Ramp(static_cast<size_t>(std::max(c.lutLast - c.lutFirst + 1, 1)), 40503);
        const uint32_t* table = c.nullLut ? nullptr : lut.data();
        auto entries = source;
        std::vector<uint32_t> expected = source;
        uint32_t expectedMaximum = 3;
        for (auto& e : expected)
        {
            // Only the low 16 bits of an entry select from the table. The result is cut to 16 bits
            // as well: table entry 2 is 86068 and yields 20532.
            const uint32_t x = e & 0xFFFF;
            e = !table || static_cast<int32_t>(x) < c.lutFirst ? 0u
                : static_cast<int32_t>(x) > c.lutLast          ? 0xABCDu
                                                               : (table[x - c.lutFirst] & 0xFFFFu);
            expectedMaximum = std::max(expectedMaximum, e);
        }
        // The maximum is carried in and may only grow. With a null table the entries all become 0,
        // so it must stay at 3 and not drop to 0.
        uint32_t maximum = 3;
        // The range 2 to 65543 holds 65542 entries, exactly the size of source.
        ChainLutArrays(entries.data(), 2, 65537 + 6, table, c.lutFirst, c.lutLast, 0xABCD, &maximum);
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(maximum, expectedMaximum);
    }
}

TEST(VectorPaths, ChainLutArraysFollowsTheLookupRule) { CheckChainLutArrays(); }

// FNV-1a over a buffer, in hexadecimal.
template <class T>
std::string Digest(const std::vector<T>& v)
{
    // The digest runs over the bytes as they lie in memory, so it is comparable between processes
    // on one machine but depends on byte order.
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
    // The order of operations is part of the result: the child processes build the same string,
    // and it is compared as a whole.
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
        // The three frames are views into one buffer, each starting a row later. The call is
        // therefore given h - 2 = 38 rows, so that the last frame ends at row 40, the end of
        // words.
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
        // Differences beyond 32 bits take the scalar rule.
        ApplyUnsharpMasking16Bit(words.data(), out16.data(), w, h, blur, 5, 1, 1e7, 0, 65535, nullptr);
        add(Digest(out16));
        ApplyUnsharpMasking16Bit(words.data(), out16.data(), w, h, blur, 5, 1, -3.5, 100, 60000, nullptr);
        add(Digest(out16));
        ApplyUnsharpMasking8Bit(bytes.data(), out8.data(), w, h, blur, 5, 1, 0.6, 0, 255, nullptr);
        add(Digest(out8));
        ApplyUnsharpMasking24Bit(triples.data(), out24.data(), w, h, blur, 5, 1, 0.6, 0, 255, nullptr);
        add(Digest(out24));
        const double square[] = {0.1, 0.1, 0.1, 0.1, 0.2, 0.1, 0.1, 0.1, 0.1};
        ApplyUnsharpMasking2_16Bit(words.data(), out16.data(), w, h, square, 3, 3, 0.8, 0, 4095, nullptr);
        add(Digest(out16));

        // For width 33 the results are 16x20, 66x80 and 49x47: a reduction, a doubling and a
        // factor that is not whole.
        for (const auto& [dw, dh] : {std::pair{w / 2, h / 2}, std::pair{2 * w, 2 * h}, std::pair{w * 3 / 2, h + 7}})
        {
            std::vector<uint16_t> zoomed(static_cast<size_t>(dw) * dh);
            Zoom16BitTo16Bit(words.data(), w, h, zoomed.data(), dw, dh, nullptr, -1, -1);
            add(Digest(zoomed));
            Zoom8BitTo16Bit(bytes.data(), w, h, zoomed.data(), dw, dh, nullptr, -1, -1);
            add(Digest(zoomed));
        }
    }
    for (int32_t width : {9, 40000, 65535})
    {
        CLut window, gamma;
        window.FillLinear(1000, width);
        gamma.FillGamma(12, 1.4);
        window.ScaleToRange(4095);
        window.ChainThrough(gamma);
        window.ScaleToRange(65535);
        // The table is digested over its inclusive range First to Last, and MaxValue is appended
        // as plain digits, so a wrong maximum shows even when the entries agree.
        add(Digest(std::vector<uint32_t>(window.Table, window.Table + (window.Last - window.First + 1))) +
            std::to_string(window.MaxValue));
    }
    return all;
}

// The table primitives against their scalar rules on each narrower form, in
// fresh processes (this one runs the widest form the processor has).
TEST(VectorPaths, TablePrimitivesFollowTheirRulesOnEveryForm)
{
    // The threadsafe style starts the test program anew for each child instead of only forking. A
    // forked child would inherit the form this process has already chosen, and the variable would
    // have no effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* form : {"plain", "avx2"})
    {
        SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
        setenv("FILTRIX_VECTORS", form, 1);
        // Failed expectations inside the child do not reach the parent. The child therefore
        // reports its outcome on stderr and exits with 0 either way, and the matched text decides.
        EXPECT_EXIT(
            {
                CheckScaleValuesToRange();
                CheckFillWithLinearValues();
                CheckChainLutArrays();
                std::fprintf(stderr, "rules %s\n", testing::Test::HasFailure() ? "broken" : "kept");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "rules kept");
    }
    // Cleared so that child processes started by later tests do not inherit the last form.
    unsetenv("FILTRIX_VECTORS");
}

// Fresh processes on each form print their digests; all must equal this
// process's (which runs the widest form the processor has).
TEST(VectorPaths, EveryFormGivesTheSameResults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child runs this line too before it reaches its own statement. It already has the right
    // form then, because it inherits the variable the parent set before starting it.
    const std::string expected = DigestOfEveryOperation();
    for (const char* form : {"plain", "avx2"})
    {
        SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
        setenv("FILTRIX_VECTORS", form, 1);
        // The expected text serves as a regular expression searched for in stderr; digests and
        // maxima joined by spaces contain no characters special to it.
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
