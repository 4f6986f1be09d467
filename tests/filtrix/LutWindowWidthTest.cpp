// The narrowest window width that holds a share of a histogram: the search
// by halving must give what trying the widths one after the other gives, for
// histograms with gaps, plateaus, single peaks and counts that add up beyond
// 32 bits, at every percentage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filtrix/Lut.h"

namespace {

void Fill(CLut& lut, int32_t first, const std::vector<uint32_t>& counts)
{
    lut.First = first;
    lut.Last = first + static_cast<int32_t>(counts.size()) - 1;
    lut.EnsureCapacity();
    std::copy(counts.begin(), counts.end(), lut.Table);
    lut.IsHistogram = true;
    lut.MaxValue = *std::max_element(counts.begin(), counts.end());
}

// The widths 1, 3, 5, ... one after the other, as the width is defined.
int32_t WidthTriedOneByOne(const CLut& lut, int32_t percent)
{
    const double total = lut.SumRange(lut.First, lut.Last - lut.First);
    percent = std::clamp(percent, 0, 100);
    int32_t i = lut.First + (lut.Last - lut.First) / 2, j = i + 1, w = 1;
    if (total <= 0.0)
        return w;
    auto share = [&] {
        return static_cast<int64_t>(lut.SumRange(lut.FindDensestWindow(w), w) * 100.0 / total);
    };
    for (int64_t q = share(); q < percent;)
    {
        if (i <= lut.First || j >= lut.Last)
            break;
        --i;
        ++j;
        w = j - i;
        q = share();
    }
    return w;
}

std::vector<uint32_t> Counts(size_t n, uint32_t seed, uint32_t top, int zeroEvery)
{
    std::vector<uint32_t> v(n);
    uint32_t s = seed;
    for (size_t k = 0; k < n; ++k)
    {
        s = s * 1664525u + 1013904223u;
        v[k] = zeroEvery && k % zeroEvery == 0 ? 0 : (s >> 8) % (top + 1);
    }
    return v;
}

TEST(CLutWindowWidth, HalvingFindsTheWidthOfTheOneByOneSearch)
{
    struct Case
    {
        const char* name;
        int32_t first;
        std::vector<uint32_t> counts;
    };
    std::vector<Case> cases;
    cases.push_back({"noise", 0, Counts(4096, 1, 1000, 0)});
    cases.push_back({"gaps", 200, Counts(3001, 2, 50, 3)});
    cases.push_back({"sparse", 17, Counts(1000, 3, 2, 0)});
    std::vector<uint32_t> peak(801, 0);
    peak[600] = 12345;
    cases.push_back({"one peak off centre", 0, peak});
    std::vector<uint32_t> plateau(2000, 7);
    std::fill(plateau.begin() + 100, plateau.begin() + 300, 5000u);
    cases.push_back({"plateau", 1000, plateau});
    cases.push_back({"two values", 40, {3, 9}});
    cases.push_back({"one value", 40, {3}});
    cases.push_back({"beyond 32 bits", 0, std::vector<uint32_t>(64, 0x7FFFFFFFu)});
    for (const Case& c : cases)
    {
        CLut lut;
        Fill(lut, c.first, c.counts);
        for (int32_t percent = -1; percent <= 101; ++percent)
            ASSERT_EQ(lut.GetWidthForPercent(percent), WidthTriedOneByOne(lut, percent)) << c.name << ", " << percent
                                                                                       << " %";
    }
}

}  // namespace
