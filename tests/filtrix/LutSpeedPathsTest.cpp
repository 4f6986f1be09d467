// LUT application over whole images: the threaded, table-driven path must give
// byte for byte what the per-pixel lookup rule gives, whatever the thread
// count, the run length, the LUT's range or the alignment of the buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <initializer_list>
#include <string>
#include <vector>

#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 1500;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

// The lookup rule, pixel by pixel, as the reference.
uint8_t Rule(uint16_t x, const uint32_t* lut, int32_t first, int32_t last, uint32_t clamp, bool invert)
{
    uint32_t m = 0;
    if (lut && x >= first)
        m = x > last ? clamp : (lut[x - first] & 0xFFFFu);
    const auto b = static_cast<uint8_t>(m);
    return invert ? static_cast<uint8_t>(255 - b) : b;
}

std::vector<uint16_t> WordImage()
{
    std::vector<uint16_t> v(kPixels);
    uint32_t s = 7;
    for (size_t i = 0; i < kPixels; ++i)
    {
        s = s * 1664525u + 1013904223u;
        // Every 16-bit value occurs, including the ends.
        v[i] = i % 97 == 0 ? (i % 2 ? 65535 : 0) : static_cast<uint16_t>(s >> 16);
    }
    return v;
}

std::vector<uint8_t> ByteImage(int elements)
{
    std::vector<uint8_t> v(kPixels * elements);
    uint32_t s = 11;
    for (auto& b : v)
    {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

// Entries with bits above the low byte and above the low 16 bits, so that
// taking the wrong bits shows.
std::vector<uint32_t> Entries(size_t n)
{
    std::vector<uint32_t> e(n);
    for (size_t k = 0; k < n; ++k)
        e[k] = static_cast<uint32_t>(k * 2654435761u);
    return e;
}

struct LutCase
{
    const char* name;
    int32_t first, last;
    uint32_t clamp;
    bool nullLut;
    bool invert;
};

const LutCase kCases[] = {
    {"inside", 1000, 40999, 0xABCD, false, false},
    {"inside inverted", 1000, 40999, 0x1234, false, true},
    {"whole 16-bit range", 0, 65535, 7, false, false},
    {"beyond 16 bits", 60000, 70000, 9, false, true},
    {"last below first", 5000, 4000, 0x77, false, false},
    {"null table", 0, 65535, 200, true, true},
    {"8-bit range", 16, 200, 0x1FE, false, false},
};

// Runs every case through the three exports on whole images (unaligned
// starts and a count that is no multiple of the unrolled step) and through
// CLut; returns a description of the first difference, or empty.
std::string CompareAllCases()
{
    const auto words = WordImage();
    const auto bytes = ByteImage(1);
    const auto triples = ByteImage(3);
    const int32_t count = static_cast<int32_t>(kPixels) - 5;
    std::vector<uint8_t> out(kPixels + 1);
    for (const auto& c : kCases)
    {
        const auto entries = Entries(static_cast<size_t>(std::max(c.last - c.first + 1, 1)));
        const uint32_t* lut = c.nullLut ? nullptr : entries.data();
        auto check = [&](const char* kind, auto read, uint32_t clamp) -> std::string {
            for (int32_t i = 0; i < count; ++i)
                if (out[i + 1] != Rule(read(i), lut, c.first, c.last, clamp, c.invert))
                    return std::string(c.name) + ", " + kind + ": pixel " + std::to_string(i);
            return {};
        };
        std::string fault;
        Apply8BitLutTo16BitData(words.data() + 1, out.data() + 1, count, lut, c.first, c.last,
                                static_cast<uint16_t>(c.clamp), c.invert);
        fault = check("16-bit", [&](int32_t i) { return words[i + 1]; }, c.clamp & 0xFFFF);
        if (!fault.empty())
            return fault;
        Apply8BitLutTo8BitData(bytes.data() + 1, out.data() + 1, count, lut, c.first, c.last,
                               static_cast<uint8_t>(c.clamp), c.invert);
        fault = check("8-bit", [&](int32_t i) { return uint16_t{bytes[i + 1]}; }, c.clamp & 0xFF);
        if (!fault.empty())
            return fault;
        Apply8BitLutTo24BitData(triples.data() + 3, out.data() + 1, count, lut, c.first, c.last,
                                static_cast<uint8_t>(c.clamp), c.invert);
        fault = check("24-bit", [&](int32_t i) { return uint16_t{triples[3 * (i + 1)]}; }, c.clamp & 0xFF);
        if (!fault.empty())
            return fault;
    }

    CLut gamma;
    gamma.FillGamma(12, 1.7);
    gamma.ScaleToRange(255);
    gamma.ApplyTo16BitData(words.data(), out.data(), static_cast<int32_t>(kPixels), true);
    for (size_t i = 0; i < kPixels; ++i)
        if (out[i] != static_cast<uint8_t>(255 - static_cast<uint8_t>(gamma.GetValue(words[i]))))
            return "CLut gamma: pixel " + std::to_string(i);
    return {};
}

// Short and long runs at every edge of the lookup: counts around the
// unrolled step and the vector widths and around the length from which the
// table of all inputs is built, starts at each alignment, LUT ranges that
// begin below 0, at 0 or at the data's top and end at 12 bits, at 65535 or
// below their start, each kind of pixel, plain and inverted. Returns a
// description of the first difference from the per-pixel rule, or empty.
std::string CompareEdgeCases()
{
    struct EdgeCase
    {
        const char* name;
        int32_t first, last;
        uint32_t clamp;
        bool nullLut;
    };
    const EdgeCase cases[] = {
        {"12-bit range", 0, 4095, 0x1FF, false},      {"ends at 65535", 300, 65535, 0x42, false},
        {"starts below 0", -100, 300, 0x3C5, false},  {"one entry at the top", 65535, 65535, 0x10, false},
        {"one entry", 7, 7, 0xFE, false},             {"last below first", 900, 899, 0x81, false},
        {"null table", 10, 20, 0x99, true},           {"8-bit range", 1, 254, 0x2AB, false},
    };
    const int32_t counts[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 16383, 16384, 16385, 40003};
    constexpr int32_t kLongest = 40003;
    constexpr int kAlignments = 4;
    std::vector<uint8_t> out(kLongest + 2 * kAlignments);
    for (const auto& c : cases)
    {
        const auto entries = Entries(static_cast<size_t>(std::max(c.last - c.first + 1, 1)));
        const uint32_t* lut = c.nullLut ? nullptr : entries.data();
        // The values at and around the range's ends and the ends of the
        // pixel kinds, between pseudo-random ones.
        const int64_t edges[] = {0, 1, 254, 255, 256, 4095, 4096, 65534, 65535, int64_t{c.first} - 1, c.first,
                                 int64_t{c.first} + 1, int64_t{c.last} - 1, c.last, int64_t{c.last} + 1};
        std::vector<uint16_t> words(kLongest + kAlignments);
        std::vector<uint8_t> bytes(kLongest + kAlignments), triples(3 * (kLongest + kAlignments));
        uint32_t s = 5;
        for (size_t i = 0; i < words.size(); ++i)
        {
            s = s * 1664525u + 1013904223u;
            const int64_t e = edges[i % std::size(edges)];
            const auto v = i % 3 == 0 ? static_cast<uint16_t>(s >> 16) : static_cast<uint16_t>(std::clamp<int64_t>(e, 0, 65535));
            words[i] = v;
            bytes[i] = static_cast<uint8_t>(i % 3 == 0 ? s >> 24 : std::clamp<int64_t>(e, 0, 255));
            triples[3 * i] = bytes[i];
            triples[3 * i + 1] = static_cast<uint8_t>(s >> 8);
            triples[3 * i + 2] = static_cast<uint8_t>(s);
        }
        for (const bool invert : {false, true})
            for (const int32_t count : counts)
                for (int from = 0; from < kAlignments; ++from)
                {
                    const int to = (from + 1) % kAlignments;
                    const std::string where = std::string(c.name) + (invert ? ", inverted" : "") + ", count " +
                                              std::to_string(count) + ", offsets " + std::to_string(from) + "/" +
                                              std::to_string(to);
                    auto check = [&](const char* kind, auto read, uint32_t clamp) -> std::string {
                        for (int32_t i = 0; i < count; ++i)
                            if (out[to + i] != Rule(read(i), lut, c.first, c.last, clamp, invert))
                                return where + ", " + kind + ": pixel " + std::to_string(i);
                        // Nothing written beyond the run.
                        if (out[to + count] != 0x5A)
                            return where + ", " + kind + ": wrote past the run";
                        return {};
                    };
                    std::string fault;
                    std::fill(out.begin(), out.end(), uint8_t{0x5A});
                    Apply8BitLutTo16BitData(words.data() + from, out.data() + to, count, lut, c.first, c.last,
                                            static_cast<uint16_t>(c.clamp), invert);
                    if (!(fault = check("16-bit", [&](int32_t i) { return words[from + i]; }, c.clamp & 0xFFFF)).empty())
                        return fault;
                    std::fill(out.begin(), out.end(), uint8_t{0x5A});
                    Apply8BitLutTo8BitData(bytes.data() + from, out.data() + to, count, lut, c.first, c.last,
                                           static_cast<uint8_t>(c.clamp), invert);
                    if (!(fault = check("8-bit", [&](int32_t i) { return uint16_t{bytes[from + i]}; }, c.clamp & 0xFF))
                             .empty())
                        return fault;
                    std::fill(out.begin(), out.end(), uint8_t{0x5A});
                    Apply8BitLutTo24BitData(triples.data() + 3 * from, out.data() + to, count, lut, c.first, c.last,
                                            static_cast<uint8_t>(c.clamp), invert);
                    if (!(fault = check("24-bit", [&](int32_t i) { return uint16_t{triples[3 * (from + i)]}; },
                                        c.clamp & 0xFF))
                             .empty())
                        return fault;
                }
    }
    return {};
}

TEST(LutApplicationOnImages, WholeImagesFollowTheLookupRule)
{
    EXPECT_EQ(CompareAllCases(), "");
}

// The same comparison in fresh processes started with FILTRIX_THREADS set (the
// library reads it once), one thread and several: both must match the rule,
// so the threaded result equals the one-thread result.
TEST(LutApplicationOnImages, ThreadCountDoesNotChangeTheResult)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* threads : {"1", "4"})
    {
        SCOPED_TRACE(std::string("FILTRIX_THREADS=") + threads);
        setenv("FILTRIX_THREADS", threads, 1);
        EXPECT_EXIT(
            {
                const std::string fault = CompareAllCases();
                if (!fault.empty())
                    fprintf(stderr, "difference: %s\n", fault.c_str());
                std::exit(fault.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    unsetenv("FILTRIX_THREADS");
}

// Runs split into rows (short runs, looked up without the full table) give
// what one call over the whole image gives, for LUTs whose range starts at,
// inside or above the data.
TEST(LutApplicationOnImages, RowByRowEqualsWholeImage)
{
    const auto words = WordImage();
    std::vector<uint8_t> whole(kPixels), rows(kPixels);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const auto entries = Entries(static_cast<size_t>(std::max(c.last - c.first + 1, 1)));
        const uint32_t* lut = c.nullLut ? nullptr : entries.data();
        Apply8BitLutTo16BitData(words.data(), whole.data(), static_cast<int32_t>(kPixels), lut, c.first, c.last,
                                static_cast<uint16_t>(c.clamp), c.invert);
        for (size_t y = 0; y < kHeight; ++y)
            Apply8BitLutTo16BitData(words.data() + y * kWidth, rows.data() + y * kWidth, kWidth, lut, c.first, c.last,
                                    static_cast<uint16_t>(c.clamp), c.invert);
        EXPECT_EQ(whole, rows);
    }
}

// The edge cases on the widest vector form the processor has (this process)
// and, in fresh processes, on each narrower one (the library chooses once).
TEST(LutApplicationOnImages, EdgeCasesFollowTheLookupRuleOnEveryForm)
{
    EXPECT_EQ(CompareEdgeCases(), "");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* form : {"plain", "avx2"})
    {
        SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
        setenv("FILTRIX_VECTORS", form, 1);
        EXPECT_EXIT(
            {
                const std::string fault = CompareEdgeCases();
                std::fprintf(stderr, "edge cases %s\n", fault.empty() ? "kept" : ("broken: " + fault).c_str());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "edge cases kept");
    }
    unsetenv("FILTRIX_VECTORS");
}

}  // namespace
