// Table primitives: scaling, fills, chaining, sums, ranges, histograms and
// LUT application.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Filtrix.h"

namespace {

// Each entry becomes entry * 255 / 4095 with the fraction dropped: 100 gives 6.2, stored as 6, and
// the old maximum 4095 lands exactly on the new one.
TEST(ScaleValuesToRange, ScalesByNewOverOldMaximum)
{
    std::vector<uint32_t> entries{0, 100, 4095};
    ScaleValuesToRange(entries.data(), 0, 2, 255, 4095);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 6, 255}));
}

// Dividing by an old maximum of 0 is avoided by using 1, so 3 and 7 are simply doubled. The range
// 5 .. 6 goes with a two-element vector: the pointer addresses the entry of the first value, not
// the entry of value 0.
TEST(ScaleValuesToRange, OldMaximumZeroCountsAsOne)
{
    std::vector<uint32_t> entries{3, 7};
    ScaleValuesToRange(entries.data(), 5, 6, 2, 0);
    EXPECT_EQ(entries, (std::vector<uint32_t>{6, 14}));
}

// A last value below the first means no entries at all. Any write would show, since the factor
// here is 100.
TEST(ScaleValuesToRange, EmptyRangeTouchesNothing)
{
    std::vector<uint32_t> entries{3};
    ScaleValuesToRange(entries.data(), 5, 4, 100, 1);
    EXPECT_EQ(entries[0], 3u);
}

// Entry i holds (i - 2) * 1.5 cut towards zero, so -1.5 becomes -1 and not -2. Negative results
// sit in the unsigned table as wrapped 32-bit numbers, which is why the test converts them back to
// signed before comparing.
TEST(FillWithLinearValues, SignedTruncatedRamp)
{
    std::vector<uint32_t> entries(5);
    FillWithLinearValues(entries.data(), 0, 4, 2, 1.5);
    std::vector<int32_t> signedEntries(entries.begin(), entries.end());
    EXPECT_EQ(signedEntries, (std::vector<int32_t>{-3, -1, 0, 1, 3}));
}

// Input 0 lies below 5 and gives 0, 5 and 10 hit the first and last entries, and 4464 lies above
// 10 and gives the clamp. The clamp also counts towards the maximum.
TEST(ChainLutArrays, MapsEachEntryByTheLookupRule)
{
    // Second LUT over 5 .. 10 doubles its input; clamp 999 above 10.
    std::vector<uint32_t> second{10, 12, 14, 16, 18, 20};
    std::vector<uint32_t> entries{0, 5, 10, 70000};  // 70000 is read as its low 16 bits, 4464
    uint32_t maximum = 0;
    ChainLutArrays(entries.data(), 0, 3, second.data(), 5, 10, 999, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 10, 20, 999}));
    EXPECT_EQ(maximum, 999u);
}

// The maximum is read as well as written: results 1 and 2 do not raise the 500 passed in. A caller
// that wants the maximum of this call alone must set it to 0 first.
TEST(ChainLutArrays, MaximumKeepsItsStartWhenAllValuesAreSmaller)
{
    std::vector<uint32_t> second{1, 2};
    std::vector<uint32_t> entries{0, 1};
    uint32_t maximum = 500;
    ChainLutArrays(entries.data(), 0, 1, second.data(), 0, 1, 3, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(maximum, 500u);
}

// Without a second table neither its range nor the clamp 77 matters: 4 and 9 lie inside 0 .. 100
// and still become 0.
TEST(ChainLutArrays, NullSecondLutGivesZero)
{
    std::vector<uint32_t> entries{4, 9};
    uint32_t maximum = 0;
    ChainLutArrays(entries.data(), 0, 1, nullptr, 0, 100, 77, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 0}));
}

// The sum is carried in and out, so a table can be summed in consecutive pieces: 10 + 1 = 11, then
// 13, then 16, which is left in sum for the next piece.
TEST(CumulateArray, RunningSumFromTheCallersStart)
{
    std::vector<uint32_t> entries{1, 2, 3};
    uint32_t sum = 10;
    CumulateArray(entries.data(), 0, 2, &sum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{11, 13, 16}));
    EXPECT_EQ(sum, 16u);
}

// Entry i is 255 * (i / 255)^(1/2), cut to a whole number. Entry 64 comes to about 127.75, so 127
// pins down the truncation; rounding would give 128.
TEST(FillWithGammaValues, GammaTwoIsASquareRoot)
{
    std::vector<uint32_t> entries(256);
    FillWithGammaValues(entries.data(), 0, 255, 255, 2.0);
    EXPECT_EQ(entries[0], 0u);
    EXPECT_EQ(entries[64], 127u);
    EXPECT_EQ(entries[255], 255u);
}

// The value 10 is both the length the edges are measured on and the height of the plateau. An edge
// of 0.2 covers 0.2 * 10 = 2 entries, so the ramp climbs by 5 per entry. The falling side would
// reach 0 at entry 10, one past the table, so the last entry is 5.
TEST(FillWithTrapezoidValues, RampPlateauRamp)
{
    std::vector<uint32_t> entries(10);
    FillWithTrapezoidValues(entries.data(), 0, 9, 10, 0.2);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 5, 10, 10, 10, 10, 10, 10, 10, 5}));
}

// With no ramp, even entry 0 has the full height, where any rising edge would start at 0.
TEST(FillWithTrapezoidValues, EdgeZeroIsAllPlateau)
{
    std::vector<uint32_t> entries(4);
    FillWithTrapezoidValues(entries.data(), 0, 3, 4, 0.0);
    EXPECT_EQ(entries, (std::vector<uint32_t>{4, 4, 4, 4}));
}

// The shape is still laid out for a length of 10, but writing ends at the last index, 3. The two
// 0xDEAD entries behind it would reveal a write past the range.
TEST(FillWithTrapezoidValues, StopsAtTheEndOfAShortTable)
{
    std::vector<uint32_t> entries(6, 0xDEADu);
    FillWithTrapezoidValues(entries.data(), 0, 3, 10, 0.2);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 5, 10, 10, 0xDEADu, 0xDEADu}));
}

// Both entries exceed 65535, so the reported minimum is the start value and not a number from the
// table. The maximum has no such limit. The zeros put in lo and hi are replaced, not used as
// starting points.
TEST(FindMinimumAndMaximumValues, MinimumStartsAt65535)
{
    std::vector<uint32_t> entries{70000, 80000};
    uint32_t lo = 0, hi = 0;
    FindMinimumAndMaximumValues(entries.data(), 0, 1, &lo, &hi);
    EXPECT_EQ(lo, 65535u);
    EXPECT_EQ(hi, 80000u);
}

// After the image size the arguments are left, right, top and bottom, all inclusive. Columns 1 ..
// 2 hold 1, 9, 3 and 2, so the result is 1 and 9.
TEST(MinimumAndMaximumInABox, AllKindsReadTheBoxOnly)
{
    // 3 x 2 image; the box is columns 1..2 of both rows.
    const std::vector<uint8_t> bytes{5, 1, 9, 7, 3, 2};
    const std::vector<uint16_t> words{500, 100, 900, 700, 300, 200};
    const auto triples = filtrix_test::Grey24(bytes);
    uint8_t lo8 = 0, hi8 = 0;
    FindMinimumAndMaximumValuesWithBorder2DByte(bytes.data(), 3, 2, 1, 2, 0, 1, &lo8, &hi8);
    EXPECT_EQ(lo8, 1);
    EXPECT_EQ(hi8, 9);
    uint16_t lo16 = 0, hi16 = 0;
    FindMinimumAndMaximumValuesWithBorder2DWord(words.data(), 3, 2, 1, 2, 0, 1, &lo16, &hi16);
    EXPECT_EQ(lo16, 100);
    EXPECT_EQ(hi16, 900);
    lo8 = hi8 = 0;
    // This call takes column 0 instead, holding 5 and 7. The image's extremes 1 and 9 lie outside
    // it, so reading beyond the box would change both results.
    FindMinimumAndMaximumValuesWithBorder2DByt3(triples.data(), 3, 2, 0, 0, 0, 1, &lo8, &hi8);
    EXPECT_EQ(lo8, 5);
    EXPECT_EQ(hi8, 7);
}

// The later bytes, 250 and 0, are more extreme than the first bytes 10 and 20, so letting them in
// would alter the minimum or the maximum.
TEST(MinimumAndMaximumInABox, Byt3ReadsTheFirstByte)
{
    const std::vector<uint8_t> pixels{10, 250, 250, 20, 0, 0};
    uint8_t lo = 0, hi = 0;
    FindMinimumAndMaximumValuesWithBorder2DByt3(pixels.data(), 2, 1, 0, 1, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
}

TEST(MinimumAndMaximumInABox, StacksSkipNullFramesAndEmptyStacksKeepStartValues)
{
    const std::vector<uint16_t> a{4, 8}, b{2, 30};
    const uint16_t* frames[] = {a.data(), nullptr, b.data()};
    uint16_t lo = 0, hi = 0;
    FindMinimumAndMaximumValuesWithBorder3DWord(frames, 3, 2, 1, 0, 1, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 30);
    // A frame count of 0 resets lo and hi from the previous 2 and 30 to the start values. A
    // minimum above the maximum therefore tells a caller that no pixel was read.
    FindMinimumAndMaximumValuesWithBorder3DWord(frames, 0, 2, 1, 0, 1, 0, 0, &lo, &hi);
    EXPECT_EQ(lo, 65535);
    EXPECT_EQ(hi, 0);
    // A stack whose only frame is null ends the same way as an empty one, with the 8-bit start
    // values 255 and 0.
    const uint8_t* none[] = {nullptr};
    uint8_t lo8 = 0, hi8 = 0;
    FindMinimumAndMaximumValuesWithBorder3DByte(none, 1, 2, 1, 0, 1, 0, 0, &lo8, &hi8);
    EXPECT_EQ(lo8, 255);
    EXPECT_EQ(hi8, 0);
}

// The box is cut to the image on all four sides, which the function can do because it is given
// both width and height.
TEST(MinimumAndMaximumInABox, BoxReachingOutsideTheImageReadsOnlyTheImage)
{
    const std::vector<uint8_t> pixels{3, 4, 5, 6};
    uint8_t lo = 0, hi = 0;
    FindMinimumAndMaximumValuesWithBorder2DByte(pixels.data(), 2, 2, -3, 7, -1, 9, &lo, &hi);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 6);
}

// The box is the single pixel in column 1, row 1, with value 4, counted at index 4 - 1 = 3. The
// maximum is set afresh here: the 99 passed in does not survive, unlike in ChainLutArrays.
TEST(ConstructHistogramArray, OnePixelBoxCountsOnePixel)
{
    const std::vector<uint8_t> pixels{1, 2, 3, 4};
    std::vector<uint32_t> entries(4, 0);
    uint32_t maximum = 99;
    ConstructHistogramArray2DByte(entries.data(), 1, pixels.data(), 2, 1, 1, 1, 1, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{0, 0, 0, 1}));
    EXPECT_EQ(maximum, 1u);
}

// Value 10 occurs once in a and twice in b, so its entry goes from 5 to 8. The maximum is taken
// from the totals, including the 5 that was there before, and not from the 3 pixels counted.
TEST(ConstructHistogramArray, CountsAddToWhatIsThereAcrossFrames)
{
    const std::vector<uint16_t> a{10, 11, 11, 12}, b{12, 12, 10, 10};
    const uint16_t* frames[] = {a.data(), nullptr, b.data()};
    std::vector<uint32_t> entries{5, 0, 0};
    uint32_t maximum = 0;
    ConstructHistogramArray3DWord(entries.data(), 10, frames, 3, 2, 0, 1, 0, 1, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{8, 2, 3}));
    EXPECT_EQ(maximum, 8u);
}

// The first bytes are 7, 7, 8 and 9. The remaining bytes 0, 1 and 2 lie below the table's first
// value 7 and would index in front of it if they were counted.
TEST(ConstructHistogramArray, Byt3CountsFirstBytes)
{
    const std::vector<uint8_t> pixels{7, 0, 0, 7, 1, 2, 8, 8, 8, 9, 9, 9};
    std::vector<uint32_t> entries(3, 0);
    uint32_t maximum = 0;
    ConstructHistogramArray2DByt3(entries.data(), 7, pixels.data(), 4, 0, 3, 0, 0, &maximum);
    EXPECT_EQ(entries, (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(maximum, 2u);
}

// Boxes large enough for the counting to take its batched path give the same
// entries and maximum as counting pixel by pixel: counts add to what the
// entries held, and the maximum is the largest count of an entry that a
// pixel touched (an untouched entry holding more is not it). Odd box widths
// and a frame left out are covered.
TEST(ConstructHistogramArray, LargeBoxesMatchPixelByPixelCounting)
{
    struct Case
    {
        const char* name;
        int32_t width, height, left, right, top, bottom;
    };
    // The last case is cut to the full image, and the inner box still has 650 x 474 = 308,100
    // pixels.
    const Case cases[] = {
        {"whole image", 700, 500, 0, 699, 0, 499},
        {"odd inner box", 700, 500, 3, 652, 7, 480},
        {"box beyond the edges", 700, 500, -5, 800, -2, 499},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> words(static_cast<size_t>(c.width) * c.height);
        std::vector<uint8_t> bytes(words.size()), triples(words.size() * 3);
        // A fixed seed makes each run build the same image, so a failure can be repeated. The
        // unsigned multiplication below wraps by definition.
        uint32_t s = 7;
        for (size_t i = 0; i < words.size(); ++i)
        {
            s = s * 1664525u + 1013904223u;
            // Values fall in 1000 .. 1255, with every 300th pixel moved up to 41000 .. 41255. None
            // is below 1000, the first value of the table used for them, so the index never goes
            // negative.
            words[i] = static_cast<uint16_t>(1000 + (s >> 24) + (i % 300 == 0 ? 40000 : 0));
            bytes[i] = static_cast<uint8_t>(s >> 25);
            // The other two bytes of each pixel stay 0, so counting the wrong byte would pile
            // everything into entry 0.
            triples[i * 3] = static_cast<uint8_t>(s >> 26);
        }
        // Only three sides are cut here. The histogram functions receive no height, so bottom has
        // to lie inside the image, as it does in each case.
        const int32_t x0 = std::max(c.left, 0), x1 = std::min(c.right, c.width - 1), y0 = std::max(c.top, 0);
        // Entries are taken by value, so the reference counts on its own copy and leaves the
        // caller's table as input for the function under test. Passing frames = 2 counts the same
        // image twice. Since best looks only at entries just incremented, large untouched entries
        // do not affect it.
        auto naive = [&](auto read, size_t values, int32_t first, int frames, std::vector<uint32_t> entries) {
            uint32_t best = 0;
            for (int f = 0; f < frames; ++f)
                for (int32_t y = y0; y <= c.bottom; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                        best = std::max(best, ++entries[read(static_cast<size_t>(y) * c.width + x) - first]);
            (void)values;
            return std::make_pair(entries, best);
        };

        // 16-bit, one frame, entries from value 1000 on; an untouched entry holds the largest number.
        std::vector<uint32_t> wordEntries(65536 - 1000, 3);
        // No pixel reaches 65535, so this entry stays untouched. A maximum found by scanning the
        // whole table afterwards would wrongly return it.
        wordEntries[65535 - 1000] = 1u << 30;
        // The expectation must be computed before the call, because the call adds to wordEntries
        // in place.
        const auto expectWords = naive([&](size_t i) { return words[i]; }, 0, 1000, 1, wordEntries);
        uint32_t maximum = 0;
        ConstructHistogramArray2DWord(wordEntries.data(), 1000, words.data(), c.width, c.left, c.right, c.top, c.bottom,
                                      &maximum);
        EXPECT_EQ(wordEntries, expectWords.first);
        EXPECT_EQ(maximum, expectWords.second);

        // 8-bit, three frames of which the middle one is missing.
        std::vector<uint32_t> byteEntries(256, 1);
        const uint8_t* frames[] = {bytes.data(), nullptr, bytes.data()};
        // Two frames are expected although three are passed, since the null one adds nothing. Each
        // entry starts at 1, so the result also shows that counts are added and not overwritten.
        auto expectBytes = naive([&](size_t i) { return bytes[i]; }, 0, 0, 2, byteEntries);
        ConstructHistogramArray3DByte(byteEntries.data(), 0, frames, 3, c.width, c.left, c.right, c.top, c.bottom,
                                      &maximum);
        EXPECT_EQ(byteEntries, expectBytes.first);
        EXPECT_EQ(maximum, expectBytes.second);

        // 24-bit: the first byte of each pixel.
        std::vector<uint32_t> tripleEntries(256, 0);
        const auto expectTriples = naive([&](size_t i) { return triples[i * 3]; }, 0, 0, 1, tripleEntries);
        ConstructHistogramArray2DByt3(tripleEntries.data(), 0, triples.data(), c.width, c.left, c.right, c.top,
                                      c.bottom, &maximum);
        EXPECT_EQ(tripleEntries, expectTriples.first);
        EXPECT_EQ(maximum, expectTriples.second);
    }
}

// All three counts, for values 4 .. 6, collect in entry 0: 1 + 2 + 3 = 6. The destination's length
// is not passed, so the caller must provide room for every value the table or clamp can produce.
TEST(ApplyLutToHistogram, NullLutSendsEverythingToZero)
{
    std::vector<uint32_t> source{1, 2, 3};
    std::vector<uint32_t> destination{0, 0};
    uint32_t maximum = 0;
    ApplyLutToHistogram(destination.data(), 0, source.data(), 4, 6, nullptr, 0, 0, 0, &maximum);
    EXPECT_EQ(destination, (std::vector<uint32_t>{6, 0}));
    EXPECT_EQ(maximum, 6u);
}

TEST(ApplyLutToHistogram, MapsCountsAndDropsValuesBelowTheDestination)
{
    // LUT over 1 .. 2: 1 -> 5, 2 -> 6; value 0 maps to 0 (below 5: dropped),
    // value 3 to the clamp 6.
    std::vector<uint32_t> lut{5, 6};
    std::vector<uint32_t> source{4, 1, 2, 3};  // values 0 .. 3
    std::vector<uint32_t> destination{0, 10};  // values 5 .. 6
    uint32_t maximum = 0;
    // The 4 pixels of value 0 vanish, value 1 puts 1 into entry 5, and values 2 and 3 both add to
    // entry 6: 10 + 2 + 3 = 15.
    ApplyLutToHistogram(destination.data(), 5, source.data(), 0, 3, lut.data(), 1, 2, 6, &maximum);
    EXPECT_EQ(destination, (std::vector<uint32_t>{1, 15}));
    EXPECT_EQ(maximum, 15u);
}

// Each count through the table, one value after the other: the rule the
// histogram through a table follows (a null table sends every value to 0,
// values below its range go to 0, above it to the clamp value, within it to
// the low 16 bits of its entry; what falls below the destination is dropped).
struct ThroughLutCase
{
    // Both ranges include their ends; a lutLast below lutFirst stands for a table without entries.
    int32_t sourceFirst, sourceLast, lutFirst, lutLast;
    bool nullLut;
};

void ThroughLutByLookup(std::vector<uint32_t>& destination, int32_t destinationFirst,
                        const std::vector<uint32_t>& source, int32_t sourceFirst, int32_t sourceLast,
                        const std::vector<uint32_t>& lut, int32_t lutFirst, int32_t lutLast, uint16_t clamp,
                        bool nullLut, uint32_t& maximum)
{
    // The 64-bit counter can step past any 32-bit sourceLast without overflowing.
    for (int64_t v = sourceFirst; v <= sourceLast; ++v)
    {
        const auto x = static_cast<uint16_t>(v);
        // The test for below comes first, which decides the empty range 20 .. 15: value 17 is both
        // below 20 and above 15 and gives 0, while 20 and up give the clamp.
        const int64_t m = nullLut || x < lutFirst ? 0 : x > lutLast ? clamp : (lut[x - lutFirst] & 0xFFFFu);
        // This must come before the subtraction, as a negative difference converted to size_t
        // would become a huge index.
        if (m < destinationFirst)
            continue;
        uint32_t& entry = destination[static_cast<size_t>(m - destinationFirst)];
        entry += source[static_cast<size_t>(v - sourceFirst)];
        maximum = std::max(maximum, entry);
    }
}

TEST(ApplyLutToHistogram, EveryRangeOfTheSourceAgainstTheTableAddsAsALookupOfEachValue)
{
    const ThroughLutCase cases[] = {
        {100, 4000, 0, 4095, false},     // within the table
        {0, 300, 100, 200, false},       // below, within and above it
        {0, 50, 100, 200, false},        // wholly below
        {250, 400, 100, 200, false},     // wholly above
        {10, 30, 20, 15, false},         // an empty table's range
        {0, 65535, 0, 65535, false},     // every value
        {5, 9, 0, 0, true},              // no table
    };
    for (const ThroughLutCase& c : cases)
    {
        const int32_t lutCount = std::max(0, c.lutLast - c.lutFirst + 1);
        // At least one element is kept so that an empty range still passes a real pointer,
        // separate from the null table case.
        std::vector<uint32_t> lut(static_cast<size_t>(std::max(lutCount, 1)));
        for (size_t i = 0; i < lut.size(); ++i)
            // Rising in steps of several inputs, some entries with high bits
            // (only the low 16 bits count).
            lut[i] = static_cast<uint32_t>(300 + i / 3) | (i % 7 == 0 ? 0x10000u : 0u);
        std::vector<uint32_t> source(static_cast<size_t>(c.sourceLast - c.sourceFirst + 1));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint32_t>((i * 2654435761u) % 97);
        const uint16_t clamp = 400;
        // Starting at 10 drops everything mapped to 0. The wholly-below and null-table cases must
        // therefore leave all entries at 3 and the maximum at 5.
        const int32_t destinationFirst = 10;
        // The largest table result is 300 + 65535 / 3 = 22145 after masking, so 70000 entries are
        // ample. The prefilled 3 shows whether counts are added to existing contents.
        std::vector<uint32_t> expected(70000, 3), actual(70000, 3);
        uint32_t expectedMaximum = 5, actualMaximum = 5;
        ThroughLutByLookup(expected, destinationFirst, source, c.sourceFirst, c.sourceLast, lut, c.lutFirst,
                           c.lutLast, clamp, c.nullLut, expectedMaximum);
        ApplyLutToHistogram(actual.data(), destinationFirst, source.data(), c.sourceFirst, c.sourceLast,
                            c.nullLut ? nullptr : lut.data(), c.lutFirst, c.lutLast, clamp, &actualMaximum);
        EXPECT_EQ(actual, expected) << c.sourceFirst << ".." << c.sourceLast << " through " << c.lutFirst << ".."
                                    << c.lutLast;
        EXPECT_EQ(actualMaximum, expectedMaximum) << c.sourceFirst << ".." << c.sourceLast;
    }
}

// The expected byte is the one without inversion; the test derives the inverted one as 255 minus
// it.
struct LutApplicationCase
{
    uint16_t input;
    uint8_t expected;
};

TEST(Apply8BitLutTo16BitData, LookupRuleAndLowByte)
{
    // LUT over 100 .. 102, clamp 0x0155.
    const std::vector<uint32_t> lut{0x1234, 300, 7};
    // The inputs sit on both sides of each end of the range. Only the low byte survives: 0x1234
    // gives 0x34, 300 gives 44 and the clamp gives 0x55. Inversion comes last, so input 99 gives
    // 255 when inverted.
    const LutApplicationCase cases[] = {{99, 0}, {100, 0x34}, {101, 300 & 0xFF}, {102, 7}, {103, 0x55}, {65535, 0x55}};
    for (int invert = 0; invert <= 1; ++invert)
        for (const auto& c : cases)
        {
            uint8_t out = 0;
            Apply8BitLutTo16BitData(&c.input, &out, 1, lut.data(), 100, 102, 0x0155, invert);
            EXPECT_EQ(out, invert ? 255 - c.expected : c.expected) << "input " << c.input << " invert " << invert;
        }
}

TEST(Apply8BitLutTo16BitData, LargeRunsGiveTheSameValuesAsSmallOnes)
{
    const auto source = filtrix_test::Noise<uint16_t>(200000, 65535);
    std::vector<uint32_t> lut(40000);
    // Neighbouring entries differ by 7919, which is 239 in the low byte, so a lookup that is off
    // by one changes the output.
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<uint32_t>(i * 7919u);
    std::vector<uint8_t> whole(source.size()), pieces(source.size());
    Apply8BitLutTo16BitData(source.data(), whole.data(), static_cast<int32_t>(source.size()), lut.data(), 1000, 40999, 0xABCD, 1);
    // The length 200000 is a multiple of 1000, so the pieces cover the whole run with no
    // remainder.
    for (size_t i = 0; i < source.size(); i += 1000)
        Apply8BitLutTo16BitData(source.data() + i, pieces.data() + i, 1000, lut.data(), 1000, 40999, 0xABCD, 1);
    EXPECT_EQ(whole, pieces);
    // Spot checks against the rule.
    for (size_t i = 0; i < 50; ++i)
    {
        const uint16_t x = source[i];
        const uint32_t m = x < 1000 ? 0 : x > 40999 ? 0xABCD : (lut[x - 1000] & 0xFFFF);
        EXPECT_EQ(whole[i], 255 - (m & 0xFF));
    }
}

// Value 17 lies inside 0 .. 255 and the clamp is 200, yet neither counts without a table.
// Inversion still applies to the resulting 0.
TEST(Apply8BitLutTo8BitData, NullLutWritesZeroOrInvertedZero)
{
    const std::vector<uint8_t> source{0, 17, 255};
    std::vector<uint8_t> out(3, 9);
    Apply8BitLutTo8BitData(source.data(), out.data(), 3, nullptr, 0, 255, 200, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0}));
    Apply8BitLutTo8BitData(source.data(), out.data(), 3, nullptr, 0, 255, 200, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 255, 255}));
}

TEST(Apply8BitLutTo24BitData, ReadsTheFirstByteAndTakesTheClampAsOneByte)
{
    const std::vector<uint32_t> lut{40, 41};  // values 10 .. 11
    // The first bytes 10, 11, 12 and 9 hit both entries, the clamp and the zero below the range.
    // In the last two pixels the other bytes are 10 and 11, which would give 40 and 41 if read by
    // mistake.
    const std::vector<uint8_t> source{10, 99, 99, 11, 0, 0, 12, 10, 10, 9, 11, 11};
    std::vector<uint8_t> out(4);
    Apply8BitLutTo24BitData(source.data(), out.data(), 4, lut.data(), 10, 11, 0x21, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{40, 41, 0x21, 0}));
}

}  // namespace
