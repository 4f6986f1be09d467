// Internal helpers of the pixel operations: the three pixel kinds, the
// numeric rules (truncation toward zero, low bits kept), the border rules,
// progress reporting and the spreading of rows over threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "filtrix/Filtrix.h"

namespace filtrix {

// Truncation toward zero of a 64-bit float. Values beyond the 64-bit integer
// range saturate and NaN gives 0, so that no conversion is undefined.
inline int64_t Trunc(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// 8-bit pixels: one byte.
struct Kind8
{
    using Pixel = uint8_t;     // element type of the buffer
    using Value = uint8_t;     // a pixel value
    static constexpr int Elements = 1;
    static constexpr double Top = 255.0;
    static Value Read(const Pixel* p, size_t i) { return p[i]; }
    static double Mean(const Pixel* p, size_t i) { return p[i]; }
    static int64_t MeanTrunc(const Pixel* p, size_t i) { return p[i]; }
    static void Write(Pixel* p, size_t i, int64_t v) { p[i] = static_cast<uint8_t>(v); }
};

// 16-bit pixels: one word.
struct Kind16
{
    using Pixel = uint16_t;
    using Value = uint16_t;
    static constexpr int Elements = 1;
    static constexpr double Top = 65535.0;
    static Value Read(const Pixel* p, size_t i) { return p[i]; }
    static double Mean(const Pixel* p, size_t i) { return p[i]; }
    static int64_t MeanTrunc(const Pixel* p, size_t i) { return p[i]; }
    static void Write(Pixel* p, size_t i, int64_t v) { p[i] = static_cast<uint16_t>(v); }
};

// 24-bit pixels: three bytes. Filters read the first byte and write the
// result into all three; resampling reads the mean of the three bytes.
struct Kind24
{
    using Pixel = uint8_t;
    using Value = uint8_t;
    static constexpr int Elements = 3;
    static constexpr double Top = 255.0;
    static Value Read(const Pixel* p, size_t i) { return p[3 * i]; }
    static double Mean(const Pixel* p, size_t i)
    {
        const Pixel* q = p + 3 * i;
        return (static_cast<double>(q[0]) + q[1] + q[2]) * (1.0 / 3.0);
    }
    static int64_t MeanTrunc(const Pixel* p, size_t i) { return Trunc(Mean(p, i)); }
    static void Write(Pixel* p, size_t i, int64_t v)
    {
        const auto b = static_cast<uint8_t>(v);
        Pixel* q = p + 3 * i;
        q[0] = b;
        q[1] = b;
        q[2] = b;
    }
};

// Border rules. Each maps an index that may lie outside 0 .. n - 1 back
// inside. Within one extent beyond an edge they reflect once, as the
// operations define; indices further out (kernels larger than the image,
// short stacks) keep reflecting so that no read leaves the buffer.
inline int MirrorIndex(int64_t i, int64_t n)  // -1 reads 0, n reads n - 1
{
    if (i >= 0 && i < n)
        return static_cast<int>(i);
    if (n <= 1)
        return 0;
    const int64_t period = 2 * n;
    int64_t r = i % period;
    if (r < 0)
        r += period;
    return static_cast<int>(r < n ? r : period - 1 - r);
}

// -1 reads 1; n reads n - 1 (the right edge repeats, the left does not).
inline int MirrorNoRepeatIndex(int64_t i, int64_t n)
{
    if (i >= 0 && i < n)
        return static_cast<int>(i);
    if (n <= 1)
        return 0;
    if (i < 0 && -i < n)
        return static_cast<int>(-i);
    if (i >= n && 2 * n - 1 - i >= 0)
        return static_cast<int>(2 * n - 1 - i);
    // Further out: reflect without edge repeat until inside.
    const int64_t period = 2 * (n - 1);
    int64_t r = i % period;
    if (r < 0)
        r += period;
    return static_cast<int>(r < n ? r : period - r);
}

inline int EdgeIndex(int64_t i, int64_t n)
{
    return static_cast<int>(std::clamp<int64_t>(i, 0, n - 1));
}

// Index table for positions -before .. n - 1 + after under a border rule:
// element k holds the index for position k - before.
template <class Rule>
std::vector<int> BorderMap(int n, int before, int after, Rule rule)
{
    std::vector<int> map(static_cast<size_t>(before) + n + after);
    for (size_t k = 0; k < map.size(); ++k)
        map[k] = rule(static_cast<int64_t>(k) - before, n);
    return map;
}

// The monotone progress rule: a percentage is passed on only when it is
// above the last one reported, tracked in the given variable.
class Progress
{
public:
    Progress(FiltrixProgressCallback callback, std::atomic<int>& last) : m_callback(callback), m_last(last) {}
    void Report(int64_t percent)
    {
        if (!m_callback)
            return;
        int last = m_last.load(std::memory_order_relaxed);
        const int value = static_cast<int>(percent);
        while (value > last)
        {
            if (m_last.compare_exchange_weak(last, value, std::memory_order_relaxed))
            {
                m_callback(value);
                return;
            }
        }
    }
    int Last() const { return m_last.load(std::memory_order_relaxed); }

private:
    FiltrixProgressCallback m_callback;
    std::atomic<int>& m_last;
};

// Runs body(first row, end row) over 0 .. rows - 1 in bands, on several
// threads when the work is large enough. Each row is computed by exactly one
// call, so results do not depend on the number of threads. afterRow(y) is
// called on the calling thread for every row in order, once all rows up to
// y are done (it drives progress reports, which therefore come in the same
// sequence as with one thread).
void ForRows(int rows, size_t workPerRow, const std::function<void(int, int)>& body,
             const std::function<void(int)>& afterRow);

// Number of threads ForRows uses at most (FILTRIX_THREADS overrides it).
int ThreadCount();

}  // namespace filtrix
