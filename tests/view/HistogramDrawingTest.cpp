/*
 * Drives the histogram preparation steps on small hand-made tables: binning to columns,
 * logarithmic scaling, the peak and end limits, and the reading of column heights. The first four
 * rewrite the table in place and bring MaxValue along. Sampling fills a separate height vector and
 * returns false when there is nothing to sample. Fill builds the tables and Counts copies them
 * back out for comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "view/HistogramDrawing.h"

namespace {

// Last is inclusive, so three counts from 10 give 10 .. 12. The range is set before
// EnsureCapacity, and both come before the table is written; MaxValue is recomputed to match the
// new counts.
void Fill(CLut& h, int first, const std::vector<std::uint32_t>& counts)
{
    h.IsHistogram = true;
    h.First = first;
    h.Last = first + static_cast<int>(counts.size()) - 1;
    h.EnsureCapacity();
    h.MaxValue = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        h.Table[i] = counts[i];
        h.MaxValue = std::max(h.MaxValue, counts[i]);
    }
}

std::vector<std::uint32_t> Counts(const CLut& h) { return std::vector<std::uint32_t>(h.Table, h.Table + (h.Last - h.First + 1)); }

} // namespace

TEST(HistogramDrawing, BinningSumsEachBinAndWritesTheSumBack)
{
    CLut h;
    Fill(h, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // Two columns over 0 .. 8: bins of width 4 cover 0..3 and 4..7.
    BinHistogramToColumns(h, 2, 0, 8);
    EXPECT_EQ(Counts(h), (std::vector<std::uint32_t>{10, 10, 10, 10, 26, 26, 26, 26}));
    EXPECT_EQ(h.MaxValue, 26u);
}

// 300 columns over three values leave less than one value per column, so there is nothing to sum.
TEST(HistogramDrawing, BinningWithMoreColumnsThanValuesKeepsCounts)
{
    CLut h;
    Fill(h, 10, {4, 0, 9});
    BinHistogramToColumns(h, 300, 10, 12);
    EXPECT_EQ(Counts(h), (std::vector<std::uint32_t>{4, 0, 9}));
    EXPECT_EQ(h.MaxValue, 9u);
}

TEST(HistogramDrawing, LogarithmicScaleKeepsPeakAndZeros)
{
    CLut h;
    Fill(h, 0, {0, 1, 10, 100, 1000});
    ApplyLogarithmicHistogramScale(h, 1);
    // trunc(1000 / 3 * log10(c)): 0, 0, 333, 666, 1000 (rounding of 3 / 3 aside)
    const auto c = Counts(h);
    EXPECT_EQ(c[0], 0u);
    EXPECT_EQ(c[1], 0u);
    EXPECT_EQ(c[2], 333u);
    EXPECT_EQ(c[3], 666u);
    // A floating-point product just under 1000 truncates to 999, so the peak may be one short,
    // while MaxValue stays exactly 1000.
    EXPECT_GE(c[4], 999u);
    EXPECT_EQ(h.MaxValue, 1000u);
}

// log10 of 0 is undefined and log10 of 1 is 0, so neither peak can serve as the divisor of the
// scale; the counts stay unchanged.
TEST(HistogramDrawing, LogarithmicScaleOfAFlatHistogramDrawsLinear)
{
    for (std::uint32_t top : {0u, 1u}) {
        CLut h;
        Fill(h, 0, {top, 0, top});
        ApplyLogarithmicHistogramScale(h, 1);
        EXPECT_EQ(Counts(h), (std::vector<std::uint32_t>{top, 0, top}));
    }
}

// Sorted down, the counts begin 50, 40, 30, 20, 10; the fifth, 10, becomes the ceiling.
TEST(HistogramDrawing, PeakLimitCutsTheFourHighestToTheFifth)
{
    CLut h;
    Fill(h, 0, {50, 1, 40, 2, 30, 3, 20, 4, 10, 5});
    LimitHistogramPeakValues(h, 5);
    EXPECT_EQ(Counts(h), (std::vector<std::uint32_t>{10, 1, 10, 2, 10, 3, 10, 4, 10, 5}));
    EXPECT_EQ(h.MaxValue, 10u);
    // A rank not below the entry count caps at 0.
    LimitHistogramPeakValues(h, 10);
    EXPECT_EQ(h.MaxValue, 0u);
    for (auto c : Counts(h))
        EXPECT_EQ(c, 0u);
}

// The limits count entries from either end, not values, although the table starts at value 100. A
// limit n above 0 covers n + 1 entries: left 5 is indices 0 .. 5, right 1 the last two. For 5/1
// the middle holds 5, 6, 7, 8, so the cap is 8.
TEST(HistogramDrawing, EndLimitCapsBandsAtTheLargestMiddleCount)
{
    struct TCase
    {
        int Left, Right;
        std::vector<std::uint32_t> Expected;
        std::uint32_t Max;
    };
    const std::vector<std::uint32_t> source{90, 80, 70, 60, 50, 40, 5, 6, 7, 8, 99, 98};
    const std::vector<TCase> cases{
        // The six lowest values are capped at the largest count short of the right band.
        {5, 1, {8, 8, 8, 8, 8, 8, 5, 6, 7, 8, 8, 8}, 8},
        // Without a right band the middle reaches the last value.
        {5, 0, source, 99},
        {0, 2, {90, 80, 70, 60, 50, 40, 5, 6, 7, 8, 90, 90}, 90},
        {0, 0, source, 99},
    };
    for (const auto& c : cases) {
        CLut h;
        Fill(h, 100, source);
        LimitHistogramEndValues(h, c.Left, c.Right);
        EXPECT_EQ(Counts(h), c.Expected) << c.Left << "/" << c.Right;
        EXPECT_EQ(h.MaxValue, c.Max) << c.Left << "/" << c.Right;
    }
}

TEST(HistogramDrawing, SamplingReadsOneValuePerColumn)
{
    CLut h;
    Fill(h, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint16_t> heights;
    // Each column spans 8 / 4 = 2 values and reads its first: values 0, 2, 4, 6 hold 1, 3, 5, 7.
    ASSERT_TRUE(SampleHistogramColumns(h, heights, 4, 0, 8, false));
    EXPECT_EQ(heights, (std::vector<std::uint16_t>{1, 3, 5, 7}));
    // First = last: every column samples the same value.
    ASSERT_TRUE(SampleHistogramColumns(h, heights, 3, 5, 5, false));
    EXPECT_EQ(heights, (std::vector<std::uint16_t>{6, 6, 6}));
    // A column outside the histogram gets height 0.
    ASSERT_TRUE(SampleHistogramColumns(h, heights, 2, 6, 10, false));
    EXPECT_EQ(heights, (std::vector<std::uint16_t>{7, 0}));
    EXPECT_FALSE(SampleHistogramColumns(h, heights, 0, 0, 8, false));
    CLut empty;
    EXPECT_FALSE(SampleHistogramColumns(empty, heights, 4, 0, 8, false));
}

TEST(HistogramDrawing, ColumnBufferFollowsTheViewWidth)
{
    CLut h;
    std::vector<std::uint32_t> counts(6000);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<std::uint32_t>(i % 100);
    Fill(h, 0, counts);
    std::vector<std::uint16_t> heights;
    ASSERT_TRUE(SampleHistogramColumns(h, heights, 5000, 0, 5000, false));
    ASSERT_EQ(heights.size(), 5000u);
    // At one value per column, the last column reads value 4999, whose count is 4999 % 100 = 99.
    EXPECT_EQ(heights[4999], 99);
}

TEST(HistogramDrawing, SmoothingKeepsThePeakAndStaysInBounds)
{
    CLut h;
    Fill(h, 0, {0, 0, 0, 100, 0, 0, 0});
    std::vector<std::uint16_t> heights;
    ASSERT_TRUE(SampleHistogramColumns(h, heights, 7, 0, 7, true));
    EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), 100);
    // Neighbours get a share of the peak.
    EXPECT_GT(heights[2], 0);
    EXPECT_GT(heights[4], 0);
    EXPECT_EQ(heights[2], heights[4]);
    // Too few entries to smooth: drawn as they are.
    for (int n = 1; n <= 3; ++n) {
        CLut small;
        Fill(small, 0, std::vector<std::uint32_t>(static_cast<std::size_t>(n), 7));
        ASSERT_TRUE(SampleHistogramColumns(small, heights, n, 0, static_cast<std::uint16_t>(n), true));
        for (auto v : heights)
            EXPECT_EQ(v, 7);
    }
}
