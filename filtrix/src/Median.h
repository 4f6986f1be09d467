// Weighted median over a window: each window element enters the sorted
// sample list as often as its weight says, and the result is the sample at
// half the total weight.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "PixelKinds.h"
#include "Vectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace filtrix {

// A comparator network fixed at compile time: Batcher's odd-even merge sort
// over Samples inputs padded to a power of two, cut down to the comparators
// that reach output Index. Used for the plain (unweighted) 3 x 3 and 5 x 5
// medians, where the unrolled network keeps the samples in registers.
template <int Samples, int Index>
struct FixedNetwork
{
    static constexpr int kSamples = Samples;
    static constexpr int kIndex = Index;
    static constexpr int Wires = Samples <= 1 ? 1 : Samples <= 2 ? 2 : Samples <= 4 ? 4 : Samples <= 8 ? 8 : Samples <= 16 ? 16 : Samples <= 32 ? 32 : 64;
    struct List
    {
        int count = 0;
        int a[512] = {};
        int b[512] = {};
    };
    static constexpr List Build()
    {
        List all;
        for (int p = 1; p < Wires; p += p)
            for (int k = p; k >= 1; k /= 2)
                for (int j = k % p; j + k < Wires; j += 2 * k)
                    for (int i = 0; i < k && i + j + k < Wires; ++i)
                        if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        {
                            all.a[all.count] = i + j;
                            all.b[all.count] = i + j + k;
                            ++all.count;
                        }
        bool padding[Wires] = {};
        for (int i = Samples; i < Wires; ++i)
            padding[i] = true;
        List live;
        for (int c = 0; c < all.count; ++c)
        {
            const int a = all.a[c], b = all.b[c];
            if (padding[b])
                continue;
            if (padding[a])
            {
                padding[a] = false;
                padding[b] = true;
            }
            live.a[live.count] = a;
            live.b[live.count] = b;
            ++live.count;
        }
        bool needed[Wires] = {};
        needed[Index] = true;
        List reversed;
        for (int c = live.count - 1; c >= 0; --c)
            if (needed[live.a[c]] || needed[live.b[c]])
            {
                needed[live.a[c]] = needed[live.b[c]] = true;
                reversed.a[reversed.count] = live.a[c];
                reversed.b[reversed.count] = live.b[c];
                ++reversed.count;
            }
        List kept;
        for (int c = reversed.count - 1; c >= 0; --c)
        {
            kept.a[kept.count] = reversed.a[c];
            kept.b[kept.count] = reversed.b[c];
            ++kept.count;
        }
        return kept;
    }
    static constexpr List Network = Build();

    // Runs the network over wires[0 .. Wires - 1]; sort(a, b) puts the
    // smaller value into a.
    template <class V, class Sort, size_t... C>
    static void Run(V* wires, Sort sort, std::index_sequence<C...>)
    {
        (sort(wires[Network.a[C]], wires[Network.b[C]]), ...);
    }
    template <class V, class Sort>
    static void Run(V* wires, Sort sort)
    {
        Run(wires, sort, std::make_index_sequence<Network.count>{});
    }
};

class WeightedMedian
{
public:
    WeightedMedian(const double* weights, int32_t kernelWidth, int32_t kernelHeight)
        : m_width(kernelWidth), m_height(kernelHeight)
    {
        // The total is accumulated with truncation after every weight; an
        // element of weight w > 0 is taken ceil(w) times, one of weight 0 or
        // less not at all.
        int64_t total = 0;
        for (int32_t i = 0; i < kernelWidth * kernelHeight; ++i)
        {
            const double w = weights[i];
            total = Trunc(static_cast<double>(total) + w);
            if (w > 0.0)
            {
                const double c = std::ceil(w);
                m_elements.push_back(i);
                m_counts.push_back(c >= 1e6 ? int64_t{1000000} : static_cast<int64_t>(c));
                m_samples += m_counts.back();
                m_allOnes = m_allOnes && m_counts.back() == 1;
            }
        }
        // The wanted sample, kept inside the list when the weights are not
        // whole numbers or not all positive.
        m_index = std::clamp<int64_t>(Trunc(0.5 * static_cast<double>(total)), 0, std::max<int64_t>(m_samples - 1, 0));
        if (m_samples >= 1 && m_samples <= kMaxNetworkSamples)
            BuildNetwork();
    }

    // Filters rows y0 .. y1 - 1 of the destination.
    template <class K>
    void Rows(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height, int32_t y0,
              int32_t y1) const
    {
#if defined(__SSE2__)
        if constexpr (!std::is_same_v<K, Kind24>)
        {
            if (!m_network.empty())
            {
                RowsVector<K>(source, destination, width, height, y0, y1);
                return;
            }
        }
#endif
        RowsScalar<K>(source, destination, width, height, y0, y1, 0, width);
    }

private:
    // Largest sample list sorted by a comparator network; longer lists use
    // a sort per pixel.
    static constexpr int64_t kMaxNetworkSamples = 64;

    // Batcher's odd-even merge sort over the sample list padded with the
    // largest value to a power of two, cut down to the comparators that can
    // change the wanted sample. The same sample is selected as by sorting.
    void BuildNetwork()
    {
        int n = 1;
        while (n < m_samples)
            n *= 2;
        std::vector<std::pair<int, int>> all;
        auto compare = [&](int a, int b) { all.emplace_back(a, b); };
        std::function<void(int, int, int)> merge = [&](int lo, int count, int r) {
            const int step = r * 2;
            if (step < count)
            {
                merge(lo, count, step);
                merge(lo + r, count, step);
                for (int i = lo + r; i + r < lo + count; i += step)
                    compare(i, i + r);
            }
            else
                compare(lo, lo + r);
        };
        std::function<void(int, int)> sort = [&](int lo, int count) {
            if (count > 1)
            {
                const int half = count / 2;
                sort(lo, half);
                sort(lo + half, half);
                merge(lo, count, 1);
            }
        };
        sort(0, n);
        // Forward: comparators against a padding wire above do nothing.
        std::vector<bool> padding(static_cast<size_t>(n), false);
        for (int i = static_cast<int>(m_samples); i < n; ++i)
            padding[i] = true;
        std::vector<std::pair<int, int>> live;
        for (const auto& [a, b] : all)
        {
            if (padding[b])
                continue;
            if (padding[a])
            {
                padding[a] = false;
                padding[b] = true;
            }
            live.emplace_back(a, b);
        }
        // Backward: keep what the wanted output depends on.
        std::vector<bool> needed(static_cast<size_t>(n), false);
        needed[static_cast<size_t>(m_index)] = true;
        std::vector<std::pair<int, int>> kept;
        for (auto it = live.rbegin(); it != live.rend(); ++it)
            if (needed[it->first] || needed[it->second])
            {
                needed[it->first] = needed[it->second] = true;
                kept.push_back(*it);
            }
        m_network.assign(kept.rbegin(), kept.rend());
        m_wires = n;
    }

#if defined(__SSE2__)
    // Eight 16-bit or sixteen 8-bit pixels at a time through the network;
    // pixels whose window crosses the left or right edge go the scalar way.
    template <class K>
    void RowsVector(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height,
                    int32_t y0, int32_t y1) const
    {
        using Pixel = typename K::Pixel;
        constexpr int lanes = 16 / sizeof(Pixel);
        const int32_t hw = m_width / 2, hh = m_height / 2;
        const int32_t right = m_width - 1 - hw;
        const int32_t xBegin = std::min(hw, width);
        // Windows of columns xBegin .. xFull - 1 lie inside the row: whole
        // vectors up to xEnd, then one vector ending at xFull that overlaps
        // the last (its pixels come out the same again), so that only the
        // border columns go the scalar way.
        const int32_t xFull = std::max(xBegin, width - right);
        const int32_t xEnd = xBegin + (xFull - xBegin) / lanes * lanes;
        const bool tail = xEnd < xFull && xFull - xBegin >= lanes;
        const int32_t xInner = tail ? xFull : xEnd;
        // Sample wires: the window element each comes from.
        std::vector<int32_t> wireElement;
        for (size_t e = 0; e < m_elements.size(); ++e)
            for (int64_t c = 0; c < m_counts[e]; ++c)
                wireElement.push_back(m_elements[e]);
        __m128i wires[kMaxNetworkSamples];
        const size_t wireCount = static_cast<size_t>(m_wires);
        const __m128i top = _mm_set1_epi32(-1);
        std::vector<const Pixel*> starts(wireElement.size());
        std::vector<Pixel> columns;  // sorted window columns of one row (3 x 3 median)
        RowsScalar<K>(source, destination, width, height, y0, y1, 0, xBegin);
        RowsScalar<K>(source, destination, width, height, y0, y1, xInner, width);
        for (int32_t y = y0; y < y1; ++y)
        {
            for (size_t i = 0; i < wireElement.size(); ++i)
            {
                const int32_t element = wireElement[i];
                const int32_t row = MirrorIndex(int64_t{y} + element / m_width - hh, height);
                starts[i] = source + static_cast<size_t>(row) * width + (element % m_width - hw);
            }
            Pixel* out = destination + static_cast<size_t>(y) * width;
            auto span = [&](int32_t from, int32_t to) {
                if (m_allOnes && m_samples == 9 && m_index == 4)
                {
                    int32_t x = from;
                    if (HasAvx2())
                    {
                        columns.resize(static_cast<size_t>(width) * 3);
                        Pixel* low = columns.data();
                        Pixel* mid = low + width;
                        Pixel* high = mid + width;
                        // A few hundred columns at a time, so that the source
                        // rows, the sorted columns and the output stay in the
                        // first-level cache between the two steps.
                        constexpr int32_t chunk = 512;
                        while (x < to)
                        {
                            const int32_t end = std::min(to, x + chunk);
                            const int32_t next =
                                Median3x3Avx2<Pixel>(starts[1], starts[4], starts[7], out, x, end, low, mid, high);
                            const bool whole = next == end;
                            x = next;
                            if (!whole)
                                break;  // fewer columns left than a vector
                        }
                    }
                    RunFixed<FixedNetwork<9, 4>, Pixel, lanes>(starts.data(), out, x, to);
                    return;
                }
                if (m_allOnes && m_samples == 25 && m_index == 12)
                {
                    RunFixed<FixedNetwork<25, 12>, Pixel, lanes>(starts.data(), out, from, to);
                    return;
                }
                for (int32_t x = from; x < to; x += lanes)
                {
                    size_t i = 0;
                    for (; i < starts.size(); ++i)
                        wires[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts[i] + x));
                    for (; i < wireCount; ++i)
                        wires[i] = top;
                    for (const auto& [a, b] : m_network)
                    {
                        const __m128i va = wires[a], vb = wires[b];
                        if constexpr (sizeof(Pixel) == 1)
                        {
                            wires[a] = _mm_min_epu8(va, vb);
                            wires[b] = _mm_max_epu8(va, vb);
                        }
                        else
                        {
                            const __m128i excess = _mm_subs_epu16(va, vb);
                            wires[a] = _mm_sub_epi16(va, excess);
                            wires[b] = _mm_add_epi16(vb, excess);
                        }
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), wires[static_cast<size_t>(m_index)]);
                }
            };
            span(xBegin, xEnd);
            if (tail)
                span(xFull - lanes, xFull);
        }
    }

    // AVX2: twice the lanes, with unsigned 16-bit minimum and maximum.
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) static inline __m256i MinAvx2(__m256i a, __m256i b)
    {
        if constexpr (sizeof(Pixel) == 1)
            return _mm256_min_epu8(a, b);
        else
            return _mm256_min_epu16(a, b);
    }
    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) static inline __m256i MaxAvx2(__m256i a, __m256i b)
    {
        if constexpr (sizeof(Pixel) == 1)
            return _mm256_max_epu8(a, b);
        else
            return _mm256_max_epu16(a, b);
    }

    // The plain 3 x 3 median of row x = xBegin .. xEnd - 1 from the rows
    // above, at and below it. Each window column is sorted once into low,
    // middle and high (for the three pixels that share it); a window's
    // median is then the median of the largest low, the median of the
    // middles and the smallest high, which is the middle of its nine samples.
    // Returns where it stopped (fewer than a vector's pixels left).
    template <class Pixel>
    __attribute__((target("avx2"))) static int32_t Median3x3Avx2(const Pixel* top, const Pixel* middle,
                                                                const Pixel* bottom, Pixel* out, int32_t xBegin,
                                                                int32_t xEnd, Pixel* low, Pixel* mid, Pixel* high)
    {
        constexpr int lanes = 32 / sizeof(Pixel);
        // Columns xBegin - 1 .. xEnd, all inside the row.
        const int32_t c0 = xBegin - 1, c1 = xEnd + 1;
        if (xBegin < 1 || c1 - c0 < lanes)
            return xBegin;
        auto sortColumns = [&](int32_t c) __attribute__((target("avx2"))) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + c));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(middle + c));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + c));
            // The row the next output row brings in, fetched ahead.
            _mm_prefetch(reinterpret_cast<const char*>(bottom + c + (bottom - middle)), _MM_HINT_T0);
            const __m256i lo1 = MinAvx2<Pixel>(a, b), hi1 = MaxAvx2<Pixel>(a, b);
            const __m256i t = MaxAvx2<Pixel>(lo1, d);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + c), MinAvx2<Pixel>(lo1, d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(mid + c), MinAvx2<Pixel>(hi1, t));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(high + c), MaxAvx2<Pixel>(hi1, t));
        };
        int32_t c = c0;
        for (; c + lanes <= c1; c += lanes)
            sortColumns(c);
        if (c < c1)
            sortColumns(c1 - lanes);  // the last columns again, overlapping
        int32_t x = xBegin;
        for (; x + lanes <= xEnd; x += lanes)
        {
            auto at = [&](const Pixel* p, int32_t offset) __attribute__((target("avx2"))) {
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x + offset));
            };
            const __m256i lo = MaxAvx2<Pixel>(MaxAvx2<Pixel>(at(low, -1), at(low, 0)), at(low, 1));
            const __m256i hi = MinAvx2<Pixel>(MinAvx2<Pixel>(at(high, -1), at(high, 0)), at(high, 1));
            const __m256i m0 = at(mid, -1), m1 = at(mid, 0), m2 = at(mid, 1);
            const __m256i me = MaxAvx2<Pixel>(MinAvx2<Pixel>(m0, m1), MinAvx2<Pixel>(MaxAvx2<Pixel>(m0, m1), m2));
            const __m256i result =
                MaxAvx2<Pixel>(MinAvx2<Pixel>(lo, me), MinAvx2<Pixel>(MaxAvx2<Pixel>(lo, me), hi));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
        }
        return x;
    }

    template <class Pixel>
    __attribute__((target("avx2"), always_inline)) static inline void SortAvx2(__m256i& a, __m256i& b)
    {
        __m256i lo;
        if constexpr (sizeof(Pixel) == 1)
        {
            lo = _mm256_min_epu8(a, b);
            b = _mm256_max_epu8(a, b);
        }
        else
        {
            lo = _mm256_min_epu16(a, b);
            b = _mm256_max_epu16(a, b);
        }
        a = lo;
    }

    template <class Network, class Pixel, size_t... C>
    __attribute__((target("avx2"))) static int32_t RunFixedAvx2(const Pixel* const* starts, Pixel* out, int32_t x,
                                                               int32_t xEnd, std::index_sequence<C...>)
    {
        constexpr int lanes = 32 / sizeof(Pixel);
        for (; x + lanes <= xEnd; x += lanes)
        {
            __m256i wires[Network::Wires];
            for (int i = 0; i < Network::Wires; ++i)
                wires[i] = i < Network::kSamples ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts[i] + x))
                                                 : _mm256_set1_epi32(-1);
            (SortAvx2<Pixel>(wires[Network::Network.a[C]], wires[Network::Network.b[C]]), ...);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), wires[Network::kIndex]);
        }
        return x;
    }

    // AVX2 unless the processor lacks it or FILTRIX_VECTORS asks for plain
    // (then the 128-bit form runs).
    static bool HasAvx2() { return filtrix::Vectors() != filtrix::VectorLevel::Plain; }

    template <class Network, class Pixel, int lanes>
    static void RunFixed(const Pixel* const* starts, Pixel* out, int32_t xBegin, int32_t xEnd)
    {
        constexpr int samples = Network::Wires;
        if (HasAvx2())
            xBegin = RunFixedAvx2<Network, Pixel>(starts, out, xBegin, xEnd,
                                                  std::make_index_sequence<Network::Network.count>{});
        for (int32_t x = xBegin; x < xEnd; x += lanes)
        {
            __m128i wires[samples];
            for (int i = 0; i < samples; ++i)
                wires[i] = i < Network::kSamples ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts[i] + x))
                                                         : _mm_set1_epi32(-1);
            Network::Run(wires, [](__m128i& a, __m128i& b) {
                if constexpr (sizeof(Pixel) == 1)
                {
                    const __m128i lo = _mm_min_epu8(a, b);
                    b = _mm_max_epu8(a, b);
                    a = lo;
                }
                else
                {
                    const __m128i excess = _mm_subs_epu16(a, b);
                    a = _mm_sub_epi16(a, excess);
                    b = _mm_add_epi16(b, excess);
                }
            });
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), wires[Network::kIndex]);
        }
    }
#endif

    // The wanted sample of Network::kSamples values, without branches.
    template <class Network>
    static uint32_t FixedMedian(const uint32_t* values)
    {
        uint32_t wires[Network::Wires];
        for (int i = 0; i < Network::Wires; ++i)
            wires[i] = i < Network::kSamples ? values[i] : UINT32_MAX;
        Network::Run(wires, [](uint32_t& a, uint32_t& b) {
            const uint32_t lo = std::min(a, b);
            b = std::max(a, b);
            a = lo;
        });
        return wires[Network::kIndex];
    }

    // Columns x0 .. x1 - 1 of rows y0 .. y1 - 1, one pixel at a time.
    template <class K>
    void RowsScalar(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height, int32_t y0,
              int32_t y1, int32_t x0, int32_t x1) const
    {
        if (x0 >= x1)
            return;
        const int32_t hw = m_width / 2, hh = m_height / 2;
        // columns[j] is the image column of position x0 - hw + j.
        std::vector<int> columns(static_cast<size_t>(x1 - x0) + m_width - 1);
        for (size_t j = 0; j < columns.size(); ++j)
            columns[j] = MirrorIndex(int64_t{x0} - hw + static_cast<int64_t>(j), width);
        const size_t k = m_elements.size();
        std::vector<size_t> offsets(k);      // row start of each element, per output row
        std::vector<int32_t> columnOf(k);    // column offset of each element in the window
        for (size_t e = 0; e < k; ++e)
            columnOf[e] = m_elements[e] % m_width;
        std::vector<std::pair<uint32_t, int64_t>> samples(k);
        std::vector<uint32_t> values(k);

        for (int32_t y = y0; y < y1; ++y)
        {
            for (size_t e = 0; e < k; ++e)
                offsets[e] = static_cast<size_t>(MirrorIndex(int64_t{y} + m_elements[e] / m_width - hh, height)) * width;
            const size_t base = static_cast<size_t>(y) * width;
            for (int32_t x = x0; x < x1; ++x)
            {
                if (k == 0)
                {
                    // No element has weight: the pixel keeps its value.
                    K::Write(destination, base + x, K::Read(source, base + x));
                    continue;
                }
                uint32_t result;
                if (m_allOnes)
                {
                    for (size_t e = 0; e < k; ++e)
                        values[e] = K::Read(source, offsets[e] + columns[x - x0 + columnOf[e]]);
                    // The plain 3 x 3 and 5 x 5 windows through their fixed
                    // networks (the border columns of every row come here).
                    if (k == 9 && m_index == 4)
                        result = FixedMedian<FixedNetwork<9, 4>>(values.data());
                    else if (k == 25 && m_index == 12)
                        result = FixedMedian<FixedNetwork<25, 12>>(values.data());
                    else
                    {
                        std::nth_element(values.begin(), values.begin() + m_index, values.end());
                        result = values[m_index];
                    }
                }
                else
                {
                    for (size_t e = 0; e < k; ++e)
                        samples[e] = {K::Read(source, offsets[e] + columns[x - x0 + columnOf[e]]), m_counts[e]};
                    std::sort(samples.begin(), samples.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
                    int64_t seen = 0;
                    result = samples.back().first;
                    for (const auto& s : samples)
                    {
                        seen += s.second;
                        if (seen > m_index)
                        {
                            result = s.first;
                            break;
                        }
                    }
                }
                K::Write(destination, base + x, result);
            }
        }
    }

    int32_t m_width, m_height;
    std::vector<int32_t> m_elements;  // window positions with a weight above 0
    std::vector<int64_t> m_counts;    // how often each enters the sample list
    int64_t m_samples = 0;
    int64_t m_index = 0;
    bool m_allOnes = true;
    std::vector<std::pair<int, int>> m_network;  // comparators: the smaller value to the first wire
    int m_wires = 0;
};

}  // namespace filtrix
