// CLut as the main program builds it (FiltrixLut): sizing, lookup,
// histograms, window searches, combinations and curve fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "FiltrixTestSupport.h"
#include "filtrix/Lut.h"

namespace {

// A holder with the shared pointer's Get(), passed by value like CSafePtr<CLut>.
struct LutHolder {
    // Shared ownership keeps the table alive for as long as a by-value copy of the holder exists.
    // A default-made holder has a null pointer here, which the Assign test uses as the empty case.
    std::shared_ptr<CLut> lut;
    CLut* Get() const { return lut.get(); }
};

LutHolder Hold(std::shared_ptr<CLut> lut) { return LutHolder{std::move(lut)}; }

// Fills a LUT or histogram with the given entries over first .. first + n - 1.
void Set(CLut& lut, int32_t first, const std::vector<uint32_t>& entries, bool histogram)
{
    // The range has to be set before EnsureCapacity, which takes no arguments and sizes the table
    // from First and Last. The entries can be written only after that.
    lut.First = first;
    // Last is inclusive: three entries from First 10 give Last 12. An empty list gives Last =
    // First - 1, so the range then has no entries.
    lut.Last = first + static_cast<int32_t>(entries.size()) - 1;
    lut.EnsureCapacity();
    for (size_t i = 0; i < entries.size(); ++i)
        lut.Table[i] = entries[i];
    lut.IsHistogram = histogram;
    // max_element over an empty list returns end(), which must not be read, hence the separate 0.
    // ClampValue is left as it was, so tests that depend on it set it after this call.
    lut.MaxValue = entries.empty() ? 0 : *std::max_element(entries.begin(), entries.end());
}

std::vector<uint32_t> LutEntries(const CLut& lut)
{
    // The + 1 is there because Last is inclusive. A new CLut has First = Last = 0 but no table, so
    // this would read one entry through a null pointer; call it only once a table exists.
    return std::vector<uint32_t>(lut.Table, lut.Table + (lut.Last - lut.First + 1));
}

// A histogram counted pixel by pixel, as a reference: the box of every frame
// (left .. right, top .. bottom) into a table of every 16-bit value.
struct Counted {
    // Both start values lie outside the 16-bit range: the first pixel value met lowers first from
    // 65536, and last stays at -1 if nothing was counted.
    int32_t first = 65536, last = -1;
    uint32_t peak = 0;
    std::vector<uint32_t> entries;  // first .. last
};

Counted CountByHand(const std::vector<const uint16_t*>& frames, int32_t width, int32_t left, int32_t right,
                    int32_t top, int32_t bottom)
{
    // One counter for each possible uint16_t value, so a pixel can be used as an index without a
    // range check.
    std::vector<uint32_t> all(65536, 0u);
    // Every frame pointer is read without a null check. A test with a missing frame therefore has
    // to leave it out of the list passed here.
    for (const uint16_t* frame : frames)
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x)
                ++all[frame[static_cast<size_t>(y) * width + x]];
    Counted c;
    // Values are visited in rising order, so the last plain assignment to c.last leaves the
    // largest value met.
    for (int32_t v = 0; v < 65536; ++v)
        if (all[v] != 0) {
            c.first = std::min(c.first, v);
            c.last = v;
            c.peak = std::max(c.peak, all[v]);
        }
    // Without this check an empty box would ask for the entries from 65536 up to 0, which is not a
    // valid iterator range.
    if (c.last >= 0)
        c.entries.assign(all.begin() + c.first, all.begin() + c.last + 1);
    return c;
}

// Compares range, peak and entries separately, so a failure shows which of them differs. Zero
// counts between first and last are part of the entries and must match too.
void ExpectCounted(const CLut& lut, const Counted& c)
{
    EXPECT_TRUE(lut.IsHistogram);
    EXPECT_EQ(lut.First, c.first);
    EXPECT_EQ(lut.Last, c.last);
    EXPECT_EQ(lut.MaxValue, c.peak);
    EXPECT_EQ(LutEntries(lut), c.entries);
}

TEST(CLut, NewObjectIsAnEmptyLut)
{
    CLut lut;
    EXPECT_EQ(lut.Table, nullptr);
    EXPECT_EQ(lut.Capacity, 0);
    EXPECT_EQ(lut.First, 0);
    EXPECT_EQ(lut.Last, 0);
    EXPECT_FALSE(lut.IsHistogram);
    EXPECT_EQ(lut.ClampValue, 65535);
    // With First = Last = 0 the value 0 lies inside the range although there is no table, so the
    // lookup has to answer 0 without reading it. 500 also gives 0, not the ClampValue of 65535.
    EXPECT_EQ(lut.GetValue(0), 0);
    EXPECT_EQ(lut.GetValue(500), 0);
}

TEST(CLut, GetValueBelowAndAboveTheRange)
{
    CLut lut;
    std::vector<uint32_t> entries(101);
    // Bit 16 is set in each entry to show that GetValue hands back the low 16 bits: input 150
    // finds entry 50, 0x10032, and returns 50.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = 0x10000u + static_cast<uint32_t>(i);  // low 16 bits are i
    Set(lut, 100, entries, false);
    lut.ClampValue = 255;
    EXPECT_EQ(lut.GetValue(99), 0);
    EXPECT_EQ(lut.GetValue(100), 0);
    EXPECT_EQ(lut.GetValue(150), 50);
    // The range is 100 to 200, so 201 is the first input above it and takes ClampValue. As a
    // histogram the same input gives 0, because no pixel was counted there.
    EXPECT_EQ(lut.GetValue(201), 255);
    lut.IsHistogram = true;
    EXPECT_EQ(lut.GetValue(201), 0);
}

TEST(CLut, EnsureCapacityGrowsAndShrinksInBlocks)
{
    CLut lut;
    lut.First = 0;
    lut.Last = 4095;
    lut.EnsureCapacity();
    // 4096 entries get two blocks of 4096 rather than one: a range that exactly fills a block
    // still gets a further one. The 256 entries below need a single block.
    EXPECT_EQ(lut.Capacity, 8192);
    lut.Last = 255;
    lut.EnsureCapacity();
    EXPECT_EQ(lut.Capacity, 4096);
    // Taken after the shrink, because changes of capacity may move the table. Going from 256 to
    // 1001 entries stays within 4096, so the pointer must not change.
    const uint32_t* table = lut.Table;
    lut.Last = 1000;
    lut.EnsureCapacity();
    EXPECT_EQ(lut.Table, table);  // fits: kept
}

TEST(CLut, BorderBoxTrimsOnlyDimensionsItLeavesSomethingOf)
{
    int32_t l, r, t, b;
    // Two borders of 5 would use up all 10 columns, so the width stays whole at 0 to 9, while the
    // 40 rows are still trimmed to 5 to 34. Each dimension is decided by itself.
    CLut::GetBorderBox(10, 40, true, 5, l, r, t, b);
    EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{0, 9, 5, 34}));
    CLut::GetBorderBox(10, 40, false, 5, l, r, t, b);
    EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{0, 9, 0, 39}));
    // 12 columns less two borders of 5 leave two, so now the width is trimmed as well, to columns
    // 5 and 6.
    CLut::GetBorderBox(12, 40, true, 5, l, r, t, b);
    EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{5, 6, 5, 34}));
}

TEST(CLut, SmallImagesAreRefusedFor8BitButNotFor16Bit)
{
    const std::vector<uint8_t> bytes{1, 2, 3};
    const std::vector<uint16_t> words{1, 2, 3};
    CLut lut;
    // The 1 x 3 image is refused by the byte and 24-bit builds, and a refusal leaves the object a
    // plain LUT. The word build accepts the same size, so callers cannot assume one minimum size
    // for the three formats.
    EXPECT_FALSE(lut.BuildHistogram2DByte(bytes.data(), 1, 3, false, 0));
    EXPECT_FALSE(lut.IsHistogram);
    EXPECT_FALSE(lut.BuildHistogram2DByt3(filtrix_test::Grey24(bytes).data(), 1, 3, false, 0));
    EXPECT_TRUE(lut.BuildHistogram2DWord(words.data(), 1, 3, false, 0));
    EXPECT_TRUE(lut.IsHistogram);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{1, 1, 1}));
    EXPECT_FALSE(lut.BuildHistogram2DWord(nullptr, 1, 3, false, 0));
}

TEST(CLut, HistogramCoversTheValueRangeOfTheBox)
{
    // 4 x 3 image, border 1 leaves the two middle pixels of the middle row.
    const std::vector<uint8_t> bytes{0, 0, 0, 0, 0, 9, 7, 0, 0, 0, 0, 0};
    CLut lut;
    // The box is columns 1 to 2 of row 1, which hold 9 and 7. The range is therefore 7 to 9 with a
    // zero entry for 8, and the zeros in the border are not counted.
    ASSERT_TRUE(lut.BuildHistogram2DByte(bytes.data(), 4, 3, true, 1));
    EXPECT_EQ(lut.First, 7);
    EXPECT_EQ(lut.Last, 9);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(lut.MaxValue, 1u);

    const auto triples = filtrix_test::Grey24(bytes);
    // The same object is built again without a border, so its range has to widen from 7..9 to
    // 0..9. Ten of the twelve pixels are 0, which gives the peak of 10.
    ASSERT_TRUE(lut.BuildHistogram2DByt3(triples.data(), 4, 3, false, 0));
    EXPECT_EQ(lut.First, 0);
    EXPECT_EQ(lut.Last, 9);
    EXPECT_EQ(lut.MaxValue, 10u);
}

// The whole frame's histogram and the inner region's from one pass are the
// ones the two separate builds give: range, entries and peak, for borders
// that leave an inner region or not, boxes counted pixel by pixel or through
// the large-box tables, and values at both ends of the 16-bit range. So are
// those of a frame counted row by row, in any order: rows copied bottom row
// first (the copy a vertical flip; each copied row the source row) and rows
// added alternately from both ends, with values above 12 bits first met
// after rows were counted.
TEST(CLut, HistogramAndInnerFromOnePassEqualTheTwoBuilds)
{
    struct Case {
        const char* name;
        int32_t width, height, border;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        uint16_t (*value)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {"12-bit ramp", 64, 48, 3, [](int32_t x, int32_t y) { return static_cast<uint16_t>((x * 25 + y * 3) % 4096); }},
        {"extremes in the border", 31, 20, 3,
         [](int32_t x, int32_t y) {
             // Column 0 and row 19 both lie in the border of 3. The whole frame spans 0 to 65535
             // while the inner region starts at 1000 or above, so the two ranges must be found
             // separately.
             return static_cast<uint16_t>(x == 0 ? 65535 : y == 19 ? 0 : 1000 + (x * y) % 700);
         }},
        {"extremes inside", 31, 20, 2,
         [](int32_t x, int32_t y) {
             // Pixels (5, 5) and (6, 7) lie inside a border of 2, so here the inner histogram also
             // has to span 0 to 65535.
             return static_cast<uint16_t>(x == 5 && y == 5 ? 65535 : x == 6 && y == 7 ? 0 : 300 + x + y);
         }},
        {"one value", 17, 9, 3, [](int32_t, int32_t) { return uint16_t{777}; }},
        {"too narrow for a border", 6, 40, 3, [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 700 + y); }},
        {"too low for a border", 40, 5, 3, [](int32_t x, int32_t y) { return static_cast<uint16_t>(x + y * 900); }},
        {"one pixel", 1, 1, 3, [](int32_t, int32_t) { return uint16_t{1234}; }},
        {"no border", 9, 7, 0, [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 3 + y * 50); }},
        {"large box, 16 bits", 640, 480, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>((x * 131 + y * 977) ^ (x * y)); }},
        {"13 bits in the last row only", 70, 30, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>(y == 29 && x == 40 ? 8191 : (x * 57 + y) % 4096); }},
        {"16 bits in a middle row only", 70, 30, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>(y == 14 && x == 3 ? 65535 : 2000 + x - y); }},
        {"grown twice, by rows of 5000 and of 40000", 40, 16, 2,
         [](int32_t x, int32_t y) {
             // From the top down, 5000 comes in row 4 and 40000 in row 11. The bottom-first copy
             // meets 40000 first, so the same case covers both orders of growth.
             return static_cast<uint16_t>(y == 4 && x == 9 ? 5000 : y == 11 && x == 20 ? 40000 : 4095 - x - y);
         }},
        {"odd width, 4095 and 4096", 33, 11, 1,
         [](int32_t x, int32_t y) {
             // Border 1 leaves columns 1 to 31. The inner range therefore ends at 4095, the
             // largest 12-bit value, while column 32 takes the whole frame's range one past it to
             // 4096.
             return static_cast<uint16_t>(x == 32 ? 4096 : x == 31 ? 4095 : x + y);
         }},
        // Whole lines of the box taken four values a load, from an odd
        // column on: a different value at every place of a line, up to 16
        // bits, repeated runs between.
        {"every place of two lines, 16 bits", 3 + 64 + 3 + 5, 6, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>(y % 2 == 0 ? x * 863 + y : 40000 + (x / 4) * 4); }},
        {"large box, 12 bits with 65535 in its last row", 700, 400, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>(y == 399 && x == 350 ? 65535 : (x * 7 + y * 5) % 4096); }},
        {"large box, runs of one value", 1024, 300, 3,
         [](int32_t x, int32_t y) { return static_cast<uint16_t>(x / 64 * 100 + y % 3); }},
        {"one row", 100, 1, 3, [](int32_t x, int32_t) { return static_cast<uint16_t>((x * 37) % 4096); }},
        {"one row of lines and a tail, past 12 bits at the end", 3 + 96 + 3 + 7, 1, 3,
         [](int32_t x, int32_t) { return static_cast<uint16_t>(x == 108 ? 9000 : 4000 + x % 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                pixels[static_cast<size_t>(y) * c.width + x] = c.value(x, y);
        // New objects for each case, so no table left from an earlier case can affect the
        // comparison of Capacity below.
        CLut wholeAlone, innerAlone, whole, inner;
        ASSERT_TRUE(wholeAlone.BuildHistogram2DWord(pixels.data(), c.width, c.height, false, 0));
        ASSERT_TRUE(innerAlone.BuildHistogram2DWord(pixels.data(), c.width, c.height, true, c.border));
        ASSERT_TRUE(whole.BuildHistogramAndInner2DWord(pixels.data(), c.width, c.height, c.border, inner));
        {
            int32_t l, r, t, b;
            CLut::GetBorderBox(c.width, c.height, true, c.border, l, r, t, b);
            // The two separate builds are checked against the count by hand first. The later
            // comparisons with them then rest on a count that does not use CLut for its counting.
            ExpectCounted(wholeAlone, CountByHand({pixels.data()}, c.width, 0, c.width - 1, 0, c.height - 1));
            ExpectCounted(innerAlone, CountByHand({pixels.data()}, c.width, l, r, t, b));
        }
        const size_t w = static_cast<size_t>(c.width);
        CLut wholeCopied, innerCopied, wholeMixed, innerMixed;
        {
            CWordFrameCounter counter(c.width, c.height, c.border);
            // Filled with 1 rather than left to chance, so that a row the counter fails to copy
            // differs from its source when the copy is compared.
            std::vector<uint16_t> copy(pixels.size(), 1);
            for (int32_t j = 0; j < c.height; ++j) {
                const bool last = j + 1 == c.height;
                // j is the row in the copy and the source row is height - 1 - j. Counting under j
                // still gives the unflipped inner histogram, because the box has equal margins at
                // top and bottom: with 48 rows and border 3, rows 3 to 44 map onto themselves.
                const uint16_t* from = pixels.data() + (c.height - 1 - j) * w;
                // The last two arguments name the next source and target rows. They are null for
                // the last row, since from - w would then point before the pixels and the target
                // past the end of the copy.
                counter.CopyAndAddRow(from, copy.data() + j * w, j, last ? nullptr : from - w,
                                      last ? nullptr : copy.data() + (j + 1) * w);
            }
            ASSERT_TRUE(counter.Finish(wholeCopied, innerCopied));
            for (int32_t j = 0; j < c.height; ++j)
                ASSERT_TRUE(std::equal(copy.begin() + j * w, copy.begin() + (j + 1) * w,
                                       pixels.begin() + (c.height - 1 - j) * w));
        }
        {
            // Pairs from the outside in (as rows flipped in place come), each
            // row naming the one counted after it.
            CWordFrameCounter counter(c.width, c.height, c.border);
            // For five rows the order is 0, 4, 1, 3, 2: even k walks down from the top and odd k
            // up from the bottom. Every row comes up exactly once, for odd and even heights alike,
            // which Finish needs.
            const auto rowAt = [&](int32_t k) { return k % 2 == 0 ? k / 2 : c.height - 1 - k / 2; };
            for (int32_t k = 0; k < c.height; ++k) {
                const int32_t y = rowAt(k);
                // The row index y is passed with the pixels because rows arrive out of order, and
                // the index is what tells border rows from inner ones. The last row has no
                // successor and passes null.
                counter.AddRow(pixels.data() + y * w, y, k + 1 < c.height ? pixels.data() + rowAt(k + 1) * w : nullptr);
            }
            ASSERT_TRUE(counter.Finish(wholeMixed, innerMixed));
        }
        // Each one-pass result is paired with the separate build it must equal, whole with whole
        // and inner with inner.
        for (const auto& [made, alone] : {std::pair<CLut*, CLut*>{&whole, &wholeAlone},
                                          {&inner, &innerAlone},
                                          {&wholeCopied, &wholeAlone},
                                          {&innerCopied, &innerAlone},
                                          {&wholeMixed, &wholeAlone},
                                          {&innerMixed, &innerAlone}}) {
            EXPECT_TRUE(made->IsHistogram);
            EXPECT_EQ(made->First, alone->First);
            EXPECT_EQ(made->Last, alone->Last);
            EXPECT_EQ(made->MaxValue, alone->MaxValue);
            // Capacity is compared as well, so the one-pass build must end with the same table
            // size as a separate build, whatever tables it counted through.
            EXPECT_EQ(made->Capacity, alone->Capacity);
            EXPECT_EQ(LutEntries(*made), LutEntries(*alone));
        }
    }
    // Null pixels and a zero width are both refused, and neither output may turn into a histogram.
    CLut whole, inner;
    EXPECT_FALSE(whole.BuildHistogramAndInner2DWord(nullptr, 4, 4, 1, inner));
    const std::vector<uint16_t> one{5};
    EXPECT_FALSE(whole.BuildHistogramAndInner2DWord(one.data(), 0, 1, 1, inner));
    EXPECT_FALSE(whole.IsHistogram);
    EXPECT_FALSE(inner.IsHistogram);
}

// A frame counted row by row gives its histograms only when every row was
// counted exactly once: a row missing, counted twice, outside the frame or
// absent, or an empty frame, give none and leave both as they were; once
// given, they are not given again.
TEST(CWordFrameCounter, GivesHistogramsOnlyForEveryRowCountedOnce)
{
    // With border 1 the inner box is columns 1 to 2 of row 1, the values 6 and 7. As all twelve
    // values differ, each entry of a full count is 1.
    const std::vector<uint16_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 x 3
    const auto rowOf = [&pixels](int32_t y) { return pixels.data() + static_cast<size_t>(y) * 4; };
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<int32_t> rows;  // -2: a missing row pointer
        bool given;
    };
    // Several refused cases still include each valid row once, such as 0, 1, 1, 2 and 0, 1, 2, 3.
    // Checking that no row is missing is therefore not enough; one bad call must spoil the whole
    // count.
    const Case cases[] = {
        {"every row", 4, 3, {2, 0, 1}, true},
        {"a row missing", 4, 3, {0, 2}, false},
        {"a row twice", 4, 3, {0, 1, 1, 2}, false},
        {"a row below the frame", 4, 3, {0, 1, 2, 3}, false},
        {"a row above the frame", 4, 3, {-1, 0, 1, 2}, false},
        {"no pixels for a row", 4, 3, {0, -2, 1, 2}, false},
        {"no rows", 4, 0, {}, false},
        {"no columns", 0, 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWordFrameCounter counter(c.width, c.height, 1);
        // For -2 a null pointer is passed with the valid index 1, so only the pointer is at fault.
        // For -1 and 3 the first row's pixels are passed with the bad index, so only the index is
        // at fault.
        for (int32_t y : c.rows)
            counter.AddRow(y == -2 ? nullptr : y >= 0 && y < 3 ? rowOf(y) : pixels.data(), y == -2 ? 1 : y);
        CLut whole, inner;
        // 7 differs from the 0 of a new object and from both expected First values, 1 and 6, so it
        // shows whether Finish wrote to the outputs.
        whole.First = inner.First = 7;
        EXPECT_EQ(counter.Finish(whole, inner), c.given);
        if (c.given) {
            EXPECT_EQ(whole.First, 1);
            EXPECT_EQ(whole.Last, 12);
            EXPECT_EQ(LutEntries(whole), std::vector<uint32_t>(12, 1u));
            EXPECT_EQ(inner.First, 6);
            EXPECT_EQ(inner.Last, 7);
            EXPECT_EQ(LutEntries(inner), (std::vector<uint32_t>{1, 1}));
            EXPECT_FALSE(counter.Finish(whole, inner));
        } else {
            EXPECT_FALSE(whole.IsHistogram);
            EXPECT_FALSE(inner.IsHistogram);
            EXPECT_EQ(whole.First, 7);
            EXPECT_EQ(inner.First, 7);
        }
    }
}

TEST(CLut, StackHistogramsCountEveryFrame)
{
    const std::vector<uint16_t> a{100, 101, 101, 102}, b{102, 102, 102, 100};
    const uint16_t* frames[] = {a.data(), b.data()};
    CLut lut;
    // Counts add up over both frames: 102 occurs once in the first and three times in the second,
    // which gives its entry of 4 and the peak.
    ASSERT_TRUE(lut.BuildHistogram3DWord(frames, 2, 2, 2, false, 0));
    EXPECT_EQ(lut.First, 100);
    EXPECT_EQ(lut.Last, 102);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{2, 2, 4}));
    EXPECT_EQ(lut.MaxValue, 4u);
    EXPECT_FALSE(lut.BuildHistogram3DWord(frames, 0, 2, 2, false, 0));
    EXPECT_FALSE(lut.BuildHistogram3DWord(nullptr, 2, 2, 2, false, 0));
}

// A stack of large frames is counted in one pass through tables of every
// value, and the range is that of the values met; a stack with a frame
// missing is counted over the frames there. Both equal a count by hand.
TEST(CLut, LargeStackHistogramsEqualACountByHand)
{
    const int32_t width = 611, height = 300;
    std::vector<std::vector<uint16_t>> frames(3, std::vector<uint16_t>(static_cast<size_t>(width) * height));
    // x ^ y stays below 1024 here, so the frames start at 7, 1007 and 2007. The single 65535 is in
    // the corner of the last frame: it sets Last with border 0 and must leave no trace with border
    // 4.
    for (size_t f = 0; f < frames.size(); ++f)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frames[f][static_cast<size_t>(y) * width + x] =
                    static_cast<uint16_t>(f == 2 && x == 0 && y == 0 ? 65535 : 1000 * f + (x ^ y) % 3000 + 7);
    const std::vector<const uint16_t*> all{frames[0].data(), frames[1].data(), frames[2].data()};
    for (const int32_t border : {0, 4}) {
        SCOPED_TRACE(border);
        int32_t l, r, t, b;
        CLut::GetBorderBox(width, height, border > 0, border, l, r, t, b);
        CLut stack;
        ASSERT_TRUE(stack.BuildHistogram3DWord(all.data(), 3, width, height, border > 0, border));
        ExpectCounted(stack, CountByHand(all, width, l, r, t, b));
        // The count passed is still 3. The null entry is skipped and the build succeeds, so the
        // reference is made from the first and third frames.
        const uint16_t* gap[] = {frames[0].data(), nullptr, frames[2].data()};
        CLut withGap;
        ASSERT_TRUE(withGap.BuildHistogram3DWord(gap, 3, width, height, border > 0, border));
        ExpectCounted(withGap, CountByHand({frames[0].data(), frames[2].data()}, width, l, r, t, b));
        // The same room, counted again, starts from nothing.
        ASSERT_TRUE(stack.BuildHistogram3DWord(all.data(), 1, width, height, border > 0, border));
        ExpectCounted(stack, CountByHand({frames[0].data()}, width, l, r, t, b));
    }
}

TEST(CLut, ScaledHistogramCountsValueOverScale)
{
    const std::vector<uint16_t> pixels{0, 4, 7, 16383};
    CLut lut;
    // Quotients are cut, not rounded: 4 / 4 and 7 / 4 both count under 1, and 16383 / 4 = 4095.75
    // counts under 4095.
    ASSERT_TRUE(lut.BuildScaledHistogram2DWord(pixels.data(), 2, 2, false, 0, 4.0));
    EXPECT_EQ(lut.First, 0);
    EXPECT_EQ(lut.Last, 4095);
    EXPECT_EQ(lut.Table[0], 1u);
    EXPECT_EQ(lut.Table[1], 2u);
    EXPECT_EQ(lut.Table[4095], 1u);
    EXPECT_FALSE(lut.BuildScaledHistogram2DWord(nullptr, 2, 2, false, 0, 4.0));
}

struct DensestCase {
    std::vector<uint32_t> counts;
    int32_t width;
    bool smooth;
    int32_t expected;  // from First
};

TEST(CLut, FindDensestWindow)
{
    // A window of width w covers w entries: in the first case offsets 1 to 3 sum to 27. Had it
    // covered four, offsets 0 and 1 would tie at 28 and the earlier one would win.
    const DensestCase cases[] = {
        {{1, 9, 9, 9, 1}, 3, false, 1},
        {{5, 5, 5, 5}, 3, false, 0},     // ties keep the earlier window
        {{1, 2, 3, 4}, 10, false, 0},    // wider than the range: the whole range
        {{3, 1, 8, 8, 2}, 0, false, 2},  // width 0: offset of the largest entry
        {{0, 0, 50, 0, 0, 9, 9, 9, 0}, 1, false, 2},
        {{0, 0, 50, 0, 0, 9, 9, 9, 0}, 1, true, 5},  // the lone spike is smoothed away
        {{0, 0, 0, 1, 9, 9}, 2, false, 4},           // the last window is tried
    };
    for (const auto& c : cases) {
        CLut lut;
        Set(lut, 10, c.counts, true);
        const int32_t result = lut.FindDensestWindow(c.width, c.smooth);
        // Width 0 returns an offset from First, while other widths return the value itself. First
        // is 10 here so that the two cannot be confused.
        EXPECT_EQ(result, c.width == 0 ? c.expected : 10 + c.expected) << "width " << c.width;
    }
    CLut notHistogram;
    Set(notHistogram, 10, {1, 2, 3}, false);
    EXPECT_EQ(notHistogram.FindDensestWindow(1), 0);
}

TEST(CLut, SumRangeIncludesBothEnds)
{
    CLut lut;
    Set(lut, 10, {1, 2, 4, 8, 16}, true);
    // The second argument is a distance, not a count: SumRange(10, 1) adds the entries of 10 and
    // 11. This differs by one from the width in FindDensestWindow, so the two are not
    // interchangeable.
    EXPECT_EQ(lut.SumRange(10, 1), 3u);
    EXPECT_EQ(lut.SumRange(12, 2), 28u);
    EXPECT_EQ(lut.SumRange(0, 100), 31u);  // clamped to the range
    EXPECT_EQ(lut.SumRange(14, 5), 16u);
}

TEST(CLut, WidthForPercent)
{
    CLut single;
    Set(single, 0, {0, 0, 100, 0, 0}, true);
    // One entry holds all the counts, yet the answer is 1 and not 0.
    EXPECT_EQ(single.GetWidthForPercent(90), 1);

    // 5 values, counts 10, 20, 40, 20, 10: width 1 sums two entries (60 %),
    // width 3 sums four (90 %).
    CLut spread;
    Set(spread, 0, {10, 20, 40, 20, 10}, true);
    EXPECT_EQ(spread.GetWidthForPercent(60), 1);
    // The best three neighbours, 20 + 40 + 20, reach 80 %, which is short of 90, so width 2 is not
    // enough. Reaching the percentage exactly is enough, as the 60 % check shows.
    EXPECT_EQ(spread.GetWidthForPercent(90), 3);

    CLut notHistogram;
    Set(notHistogram, 0, {1, 2}, false);
    EXPECT_EQ(notHistogram.GetWidthForPercent(90), 0);
}

TEST(CLut, ScaleToRange)
{
    CLut lut;
    Set(lut, 0, {0, 50, 100}, false);
    // A marker: a call that changes nothing must leave it at 7, while a real scaling replaces it
    // with the new maximum. The entry 50 becomes 50 * 10 / 100 = 5.
    lut.ClampValue = 7;
    lut.ScaleToRange(100);  // the current MaxValue: nothing changes
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{0, 50, 100}));
    EXPECT_EQ(lut.ClampValue, 7);
    lut.ScaleToRange(10);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{0, 5, 10}));
    EXPECT_EQ(lut.ClampValue, 10);
    EXPECT_EQ(lut.MaxValue, 10u);
}

TEST(CLut, ChainMapsThroughTheSecondLut)
{
    auto identity = std::make_shared<CLut>();
    std::vector<uint32_t> ramp(4096);
    for (uint32_t i = 0; i < ramp.size(); ++i)
        ramp[i] = i;
    Set(*identity, 0, ramp, false);
    auto second = std::make_shared<CLut>();
    std::vector<uint32_t> half(1001);
    for (uint32_t i = 0; i < half.size(); ++i)
        half[i] = i / 2;
    Set(*second, 0, half, false);
    second->ClampValue = 255;

    // Each entry is replaced by what the second LUT gives for it, and the range stays that of the
    // first. Entry 1000 becomes 500; 1001 lies above the second table and takes its ClampValue of
    // 255, which is then adopted as well.
    identity->Chain(Hold(second));
    EXPECT_EQ(identity->GetValue(1000), 500);
    EXPECT_EQ(identity->GetValue(1001), 255);
    EXPECT_EQ(identity->GetValue(4095), 255);
    EXPECT_EQ(identity->ClampValue, 255);
    EXPECT_EQ(identity->MaxValue, 500u);
    EXPECT_EQ(identity->First, 0);
    EXPECT_EQ(identity->Last, 4095);
}

TEST(CLut, AssignCopiesEverything)
{
    auto source = std::make_shared<CLut>();
    Set(*source, 3, {9, 8, 7}, true);
    source->ClampValue = 12;
    CLut copy;
    copy.Assign(Hold(source));
    EXPECT_EQ(copy.Capacity, source->Capacity);
    // The copy has its own table, so changing or freeing one object does not touch the other.
    EXPECT_NE(copy.Table, source->Table);
    EXPECT_EQ(LutEntries(copy), (std::vector<uint32_t>{9, 8, 7}));
    EXPECT_EQ(copy.First, 3);
    EXPECT_TRUE(copy.IsHistogram);
    EXPECT_EQ(copy.ClampValue, 12);
    EXPECT_EQ(copy.MaxValue, 9u);
    copy.Assign(LutHolder{});  // empty pointer: nothing happens
    EXPECT_EQ(copy.First, 3);
}

TEST(CLut, HistogramThroughLut)
{
    auto histogram = std::make_shared<CLut>();
    Set(*histogram, 0, {1, 2, 3, 4}, true);
    auto lut = std::make_shared<CLut>();
    Set(*lut, 0, {10, 10, 11, 12}, false);

    CLut result;
    // The target needs a table of its own beforehand; without one the call returns with nothing
    // done. The one-entry Set below is enough, as the build finds the new range and makes room
    // itself.
    result.BuildHistogramThroughLut(Hold(histogram), Hold(lut));  // no table yet: nothing
    EXPECT_EQ(result.Table, nullptr);

    Set(result, 0, {0}, false);
    // Inputs 0 and 1 both map to 10, so their counts 1 and 2 add up to 3. Inputs 2 and 3 carry
    // their counts of 3 and 4 over to 11 and 12.
    result.BuildHistogramThroughLut(Hold(histogram), Hold(lut));
    EXPECT_TRUE(result.IsHistogram);
    EXPECT_EQ(result.First, 10);
    EXPECT_EQ(result.Last, 12);
    EXPECT_EQ(LutEntries(result), (std::vector<uint32_t>{3, 3, 4}));
    EXPECT_EQ(result.MaxValue, 4u);
    EXPECT_EQ(result.ClampValue, 0);
}

// A histogram run through a table shorter than its values: values below the
// table are dropped, those above it take the clamp value, and the range runs
// from the table's smallest entry given to the largest value given.
struct TShortLutCase {
    const char* Name;
    int HistogramFirst;
    std::vector<uint32_t> Counts;
    int LutFirst;
    std::vector<uint32_t> Entries;
    int Clamp;
    int First, Last;
    // Read through GetValue, which gives 0 for a histogram outside its range, so a value missing
    // from the result shows up as a wrong count.
    std::vector<std::pair<int, int>> Values;  // value, count
    int MaxValue;                             // -1: not checked
};

TEST(CLut, HistogramThroughAShortLutTakesTheClampValueAboveIt)
{
    const TShortLutCase cases[] = {
        // 0 -> 5, 1 -> 6; inputs 2 and 3 lie above the table.
        {"room made for the clamp value", 0, {1, 2, 3, 4}, 0, {5, 6}, 20, 5, 20, {{5, 1}, {6, 2}, {20, 7}}, -1},
        // 4 -> 9, 5 -> 8; 2, 3 lie below the table; 6, 7 -> 12.
        {"below and above the table", 2, {1, 2, 3, 4, 5, 6}, 4, {9, 8}, 12, 8, 12, {{8, 4}, {9, 3}, {12, 11}}, 11},
    };
    for (const TShortLutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto histogram = std::make_shared<CLut>();
        Set(*histogram, c.HistogramFirst, c.Counts, true);
        auto lut = std::make_shared<CLut>();
        Set(*lut, c.LutFirst, c.Entries, false);
        lut->ClampValue = c.Clamp;
        CLut result;
        Set(result, 0, {0}, false);
        result.BuildHistogramThroughLut(Hold(histogram), Hold(lut));
        EXPECT_EQ(result.First, c.First);
        EXPECT_EQ(result.Last, c.Last);
        for (const auto& [value, count] : c.Values)
            EXPECT_EQ(result.GetValue(value), count) << "value " << value;
        if (c.MaxValue >= 0) {
            EXPECT_EQ(result.MaxValue, static_cast<unsigned>(c.MaxValue));
        }
    }
}

TEST(CLut, MedianSmooth)
{
    CLut lut;
    Set(lut, 0, {5, 1, 7, 3, 9}, true);
    // Medians are taken from the original entries: 1, 7, 3 gives 3 at index 2, whereas using the
    // already smoothed 5 to its left would give 5. The last entry takes 7 like its neighbour, so
    // the old peak of 9 is gone and MaxValue must follow.
    lut.MedianSmooth();
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{5, 5, 3, 7, 7}));
    EXPECT_EQ(lut.MaxValue, 7u);
    EXPECT_EQ(lut.ClampValue, 7);
    EXPECT_TRUE(lut.IsHistogram);

    CLut tiny;
    Set(tiny, 0, {4, 1}, true);
    // Two entries are too few for a median of three and stay as they are.
    tiny.MedianSmooth();
    EXPECT_EQ(LutEntries(tiny), (std::vector<uint32_t>{4, 1}));
}

TEST(CLut, ClipToRankKeepsTheOrderOfTheEntries)
{
    CLut lut;
    Set(lut, 0, {4, 9, 1, 7}, true);
    // In sorted order the entries are 1, 4, 7, 9, and rank 2 counted from 0 is 7. Larger entries
    // are cut to 7 in place. Rank 4 lies past the last entry and cuts everything to 0.
    lut.ClipToRank(2);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{4, 7, 1, 7}));
    EXPECT_EQ(lut.MaxValue, 7u);
    EXPECT_EQ(lut.ClampValue, 7);
    lut.ClipToRank(4);
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST(CLut, ApplyToDataUsesZeroAsClampForHistograms)
{
    CLut lut;
    Set(lut, 0, {10, 20}, false);
    lut.ClampValue = 99;
    const std::vector<uint16_t> words{0, 1, 2};
    std::vector<uint8_t> out(3);
    // Input 2 is above the range of 0 to 1 and takes ClampValue, 99. Once the LUT is marked a
    // histogram it gives 0 instead, which the inverting flag turns into 255, just as 10 becomes
    // 245.
    lut.ApplyTo16BitData(words.data(), out.data(), 3, false);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 20, 99}));
    lut.IsHistogram = true;
    lut.ApplyTo16BitData(words.data(), out.data(), 3, true);
    EXPECT_EQ(out, (std::vector<uint8_t>{245, 235, 255}));
    const std::vector<uint8_t> bytes{1, 0};
    lut.ApplyTo8BitData(bytes.data(), out.data(), 2, false);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 10);
    const auto triples = filtrix_test::Grey24({1, 5});
    lut.ApplyTo24BitData(triples.data(), out.data(), 2, false);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 0);
}

TEST(CLutFills, LinearRamp)
{
    CLut lut;
    // With width 0 the ramp is a step: one entry of 0 at 100, and everything above it takes the
    // clamp value 65535.
    lut.FillLinear(100, 0);
    EXPECT_EQ(lut.First, 100);
    EXPECT_EQ(lut.Last, 100);
    EXPECT_EQ(lut.Table[0], 0u);
    EXPECT_EQ(lut.GetValue(101), 65535);
    EXPECT_EQ(lut.GetValue(99), 0);
    EXPECT_FALSE(lut.IsHistogram);

    // The ramp runs from -10 to 10, but the table starts at 0. The slope still uses the full
    // width, so entry 0 is already halfway up: 32767.5, cut to 32767.
    lut.FillLinear(-10, 20);
    EXPECT_EQ(lut.First, 0);
    EXPECT_EQ(lut.Last, 10);
    EXPECT_EQ(lut.Table[0], 32767u);
    EXPECT_EQ(lut.MaxValue, 65535u);
}

TEST(CLutFills, MainProgramLinearSlopeIsSinglePrecision)
{
    // 65535 / 7 in single precision is 9362.142578125; times 7 gives 65534.998.
    CLut lut;
    lut.FillLinear(0, 7);
    EXPECT_EQ(lut.Table[7], 65534u);
    EXPECT_EQ(lut.Table[1], 9362u);
}

TEST(CLutFills, TwoSegments)
{
    CLut lut;
    // The first segment rises 80 over 50 inputs, so 25 gives 40. The second rises 20 over the next
    // 50, so 51 gives 80.4, cut to 80. The last entry is 99 while MaxValue is 100, so MaxValue
    // cannot be taken for the largest entry.
    EXPECT_TRUE(lut.FillTwoSegment(0, 100, 50, 80));
    EXPECT_EQ(lut.Table[0], 0u);
    EXPECT_EQ(lut.Table[25], 40u);
    EXPECT_EQ(lut.Table[50], 80u);
    EXPECT_EQ(lut.Table[51], 80u);
    EXPECT_EQ(lut.Table[100], 99u);
    EXPECT_EQ(lut.MaxValue, 100u);

    CLut outside;
    outside.ClampValue = 3;
    // The knee must lie before the end of the range and below 65535. A refusal is not free of
    // effects: MaxValue reads 100 afterwards, while ClampValue keeps its 3.
    EXPECT_FALSE(outside.FillTwoSegment(0, 100, 100, 50));
    EXPECT_FALSE(outside.FillTwoSegment(0, 100, 50, 65535));
    EXPECT_EQ(outside.MaxValue, 100u);
    EXPECT_EQ(outside.ClampValue, 3);

    CLut kneeAtZero;
    // A knee at the start leaves the first segment without length, so no slope can be formed by
    // dividing by it. The curve starts at 4, and entry 1 is 4.6, cut to 4.
    EXPECT_TRUE(kneeAtZero.FillTwoSegment(0, 10, 0, 4));
    EXPECT_EQ(kneeAtZero.Table[0], 4u);
    EXPECT_EQ(kneeAtZero.Table[1], 4u);
}

TEST(CLutFills, Logarithmic)
{
    CLut lut;
    lut.FillLogarithmic(8, 0);
    EXPECT_EQ(lut.First, 0);
    // The table has one entry more than the 256 values of 8 bits. That entry holds 0, so input 256
    // gives 0; ClampValue is used from 257 on.
    EXPECT_EQ(lut.Last, 256);
    const std::pair<uint16_t, uint16_t> points[] = {{0, 0}, {64, 13}, {128, 31}, {192, 63}, {255, 255}, {256, 0}};
    for (const auto& [x, y] : points)
        EXPECT_EQ(lut.GetValue(x), y) << x;
    EXPECT_EQ(lut.ClampValue, 255);
    lut.FillLogarithmic(8, 10);
    // A second argument of 10 lifts the entry of 255 to 436, so entries of an 8-bit curve can
    // exceed 255.
    EXPECT_EQ(lut.Table[255], 436u);
}

TEST(CLutFills, Gamma)
{
    CLut lut;
    lut.FillGamma(8, 2.0);
    // 255 * (64 / 255)^(1 / 2) is about 127.7, cut to 127.
    EXPECT_EQ(lut.GetValue(64), 127);
    EXPECT_EQ(lut.GetValue(255), 255);
    EXPECT_EQ(lut.MaxValue, 255u);
    lut.FillGamma(8, 0.0);  // taken as 0.0001: all but the top fall to 0
    EXPECT_EQ(lut.GetValue(254), 0);
    EXPECT_EQ(lut.GetValue(255), 255);
}

TEST(CLutFills, TrapezoidIsAnSCurveAndClampsItsEdge)
{
    CLut a, b;
    // Edges above 0.5 act as 0.5 and those below 0 act as 0, so each pair of calls must give
    // identical tables.
    a.FillTrapezoid(8, 0.8);
    b.FillTrapezoid(8, 0.5);
    EXPECT_EQ(LutEntries(a), LutEntries(b));
    a.FillTrapezoid(8, -1.0);
    b.FillTrapezoid(8, 0.0);
    EXPECT_EQ(LutEntries(a), LutEntries(b));

    CLut s;
    s.FillTrapezoid(8, 0.25);
    // The first and middle spans compared at the end are both 32 inputs wide, 0 to 32 and 112 to
    // 144, so their rises can be compared directly. Entry 256 repeats the top value here, unlike
    // in the logarithmic curve.
    const auto e = LutEntries(s);
    EXPECT_EQ(e.front(), 0u);
    EXPECT_EQ(e[255], 255u);
    EXPECT_EQ(e[256], 255u);
    EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
    EXPECT_FALSE(s.IsHistogram);
    EXPECT_EQ(s.MaxValue, 255u);
    // Slow at the ends, linear in the middle.
    EXPECT_LT(e[32] - e[0], e[144] - e[112]);
}

TEST(CLutFills, InvertGivesTheInverseCurveFlatAcrossGaps)
{
    CLut lut;
    Set(lut, 0, {0, 0, 2, 5}, false);
    // For each output v the result is the last index whose entry is not above v: 0 and 1 give
    // index 1, 2 gives 2, and 3 also gives 2 because the next entry is already 5. MaxValue and
    // ClampValue become the last index, 3.
    lut.Invert();
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(lut.MaxValue, 3u);
    EXPECT_EQ(lut.ClampValue, 3);
}

TEST(CLutFills, InverseTrapezoidOverSixteenBits)
{
    CLut lut;
    lut.FillInverseTrapezoid(16, 0.1);
    EXPECT_EQ(lut.First, 0);
    EXPECT_EQ(lut.Last, 65536);
    const auto e = LutEntries(lut);
    // The order is checked for entries 0 to 65534 and leaves out the last two.
    EXPECT_TRUE(std::is_sorted(e.begin(), e.begin() + 65535));
    // 65536 needs 17 bits. An entry of that size would read back as 0 through GetValue, which
    // returns the low 16 bits.
    EXPECT_EQ(lut.MaxValue, 65536u);
}

TEST(CLutFills, Cumulate)
{
    CLut lut;
    Set(lut, 0, {1, 2, 3}, true);
    // The running sums turn the histogram into a plain LUT whose maximum is the total count.
    // ClampValue becomes 0, so inputs above the range give 0 and not the total.
    lut.Cumulate();
    EXPECT_EQ(LutEntries(lut), (std::vector<uint32_t>{1, 3, 6}));
    EXPECT_EQ(lut.MaxValue, 6u);
    EXPECT_EQ(lut.ClampValue, 0);
    EXPECT_FALSE(lut.IsHistogram);
}

}  // namespace
