#include "view/HistogramDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "processing/WindowConversions.h"

namespace {

int EntryCount(const CLut& h) { return h.Table ? h.Last - h.First + 1 : 0; }

// What a histogram reports for a value above its last entry.
std::uint32_t OutOfRangeValue(const CLut& h) { return h.IsHistogram ? 0u : h.ClampValue; }

std::uint32_t Saturate32(std::uint64_t v)
{
    return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(v);
}

void SetOutOfRangeValue(CLut& h, std::uint32_t value)
{
    h.ClampValue = static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 65535u));
}

} // namespace

void BinHistogramToColumns(CLut& h, int columns, std::uint16_t first, std::uint16_t last)
{
    if (columns < 1 || EntryCount(h) <= 0)
        return;
    const double a = first;
    const double d = (static_cast<double>(last) - a) / columns;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(columns), 0);
    auto forEachPosition = [&](int j, auto&& visit) {
        const double start = a + j * d;
        for (double x = start; x < start + d; x += 1.0)
            visit(RoundHalfAwayFromZero(x));
    };
    for (int j = 0; j < columns; ++j) {
        std::uint64_t sum = 0;
        forEachPosition(j, [&](double v) {
            if (v >= h.First && v <= h.Last)
                sum += h.Table[static_cast<int>(v) - h.First];
            else if (v > h.Last)
                sum += OutOfRangeValue(h);
        });
        sums[static_cast<std::size_t>(j)] = sum;
    }
    std::uint64_t largest = 0;
    for (int j = 0; j < columns; ++j) {
        const std::uint32_t sum = Saturate32(sums[static_cast<std::size_t>(j)]);
        largest = std::max<std::uint64_t>(largest, sum);
        forEachPosition(j, [&](double v) {
            if (v >= h.First && v <= h.Last)
                h.Table[static_cast<int>(v) - h.First] = sum;
        });
    }
    h.MaxValue = Saturate32(largest);
}

void ApplyLogarithmicHistogramScale(CLut& h, int base)
{
    const int n = EntryCount(h);
    if (n <= 0 || h.MaxValue <= 1)
        return;
    auto logOf = [base](double v) { return base == 1 ? std::log10(v) : std::log(v); };
    const double p = h.MaxValue;
    const double factor = p / logOf(p);
    for (int k = 0; k < n; ++k) {
        const std::uint32_t c = h.Table[k];
        const double value = c == 0 ? 0.0 : factor * logOf(static_cast<double>(c));
        h.Table[k] = value <= 0.0 ? 0u : Saturate32(static_cast<std::uint64_t>(value));
    }
}

void LimitHistogramPeakValues(CLut& h, int rank)
{
    const int n = EntryCount(h);
    if (n <= 0 || rank < 1)
        return;
    std::uint32_t cap = 0;
    if (rank < n) {
        std::vector<std::uint32_t> counts(h.Table, h.Table + n);
        std::sort(counts.begin(), counts.end());
        cap = counts[static_cast<std::size_t>(n - rank)];
    }
    for (int k = 0; k < n; ++k)
        h.Table[k] = std::min(h.Table[k], cap);
    h.MaxValue = cap;
    SetOutOfRangeValue(h, cap);
}

void LimitHistogramEndValues(CLut& h, int left, int right)
{
    const int count = EntryCount(h);
    if (count <= 0 || (left <= 0 && right <= 0))
        return;
    const int last = count - 1;
    const int middleFrom = left > 0 ? std::min(last, left + 1) : 0;
    const int middleTo = right > 0 ? std::max(last - right - 1, 0) : last;
    std::uint32_t m = 0;
    for (int k = middleFrom; k <= middleTo; ++k)
        m = std::max(m, h.Table[k]);
    if (left > 0)
        for (int k = 0; k <= std::min(last, left); ++k)
            h.Table[k] = std::min(h.Table[k], m);
    if (right > 0)
        for (int k = std::max(last - right, 0); k <= last; ++k)
            h.Table[k] = std::min(h.Table[k], m);
    h.MaxValue = m;
    SetOutOfRangeValue(h, m);
}

bool SampleHistogramColumns(const CLut& h, std::vector<std::uint16_t>& heights, int columns, std::uint16_t first,
                            std::uint16_t last, bool smooth)
{
    const int k = EntryCount(h);
    if (columns < 1 || k <= 0)
        return false;
    heights.assign(static_cast<std::size_t>(columns), 0);
    std::vector<std::uint32_t> counts(h.Table, h.Table + k);
    // Fewer than four entries leave nothing to smooth over: the counts are
    // drawn as they are.
    if (smooth && k >= 4) {
        const std::vector<std::uint32_t> p = counts;
        auto at = [&](int i) { return static_cast<std::uint64_t>(p[static_cast<std::size_t>(i)]); };
        std::vector<std::uint32_t> s(static_cast<std::size_t>(k), 0);
        s[0] = static_cast<std::uint32_t>((at(0) + at(1) + at(2)) / 3);
        s[1] = static_cast<std::uint32_t>((at(0) + at(1) + at(2) + at(3)) / 4);
        s[static_cast<std::size_t>(k - 1)] = static_cast<std::uint32_t>((at(k - 1) + at(k - 2) + at(k - 3)) / 3);
        s[static_cast<std::size_t>(k - 2)] =
            static_cast<std::uint32_t>((at(k - 1) + at(k - 2) + at(k - 3) + at(k - 4)) / 4);
        for (int i = 2; i <= k - 3; ++i) {
            const double weighted = std::trunc(0.3 * at(i - 2) + 0.7 * at(i - 1) + 0.8 * at(i) + 0.7 * at(i + 1) +
                                               0.3 * at(i + 2));
            s[static_cast<std::size_t>(i)] = Saturate32(static_cast<std::uint64_t>(weighted * (1.0 / 2.8)));
        }
        const std::uint32_t peakP = *std::max_element(p.begin(), p.end());
        std::uint32_t peakS = *std::max_element(s.begin(), s.end());
        if (peakS == 0)
            peakS = 1;
        const double scale = static_cast<double>(peakP) / peakS;
        for (auto& v : s)
            v = Saturate32(static_cast<std::uint64_t>(v * scale));
        counts = std::move(s);
    }
    const double step = (static_cast<double>(last) - first) / columns;
    for (int i = 0; i < columns; ++i) {
        const double position = step * i - h.First + first;
        const long long index = static_cast<long long>(std::trunc(position));
        if (index >= 0 && index < k)
            heights[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(counts[static_cast<std::size_t>(index)] & 0xFFFF);
    }
    return true;
}
