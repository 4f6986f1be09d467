// CLut: histograms and look-up tables over the table primitives.
//
// This file is compiled into libFiltrix (with FILTRIX_BUILDING defined) and
// into the main program's static target FiltrixLut. The one difference:
// the main program's linear ramp rounds its slope to single precision, the
// library's keeps 64 bits.
#include "filtrix/Lut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Count16.h"
#include "PixelKinds.h"
#include "filtrix/Filtrix.h"

namespace {

constexpr int32_t kBlock = 4096;

inline uint32_t Median3(uint32_t a, uint32_t b, uint32_t c)
{
    return std::max(std::min(a, b), std::min(c, std::max(a, b)));
}

// Three-point medians of n >= 3 values; the end values use the first and
// last three values.
void MedianOfThree(const uint32_t* in, int32_t n, uint32_t* out)
{
    out[0] = Median3(in[0], in[1], in[2]);
    for (int32_t k = 1; k + 1 < n; ++k)
        out[k] = Median3(in[k - 1], in[k], in[k + 1]);
    out[n - 1] = Median3(in[n - 3], in[n - 2], in[n - 1]);
}

// Set when the thread's pool is gone (tables freed later, while the thread
// ends, go straight back to the heap).
thread_local bool t_poolGone = false;

// Table memory: a block of entries rounded up to 16384, with its size in a
// 64-byte header in front of the entries.
constexpr int64_t kRound = 16384;
constexpr int64_t kHeader = 16;  // entries

uint32_t* AllocateTable(int64_t entries)
{
    uint32_t* block = new uint32_t[static_cast<size_t>(kHeader + entries)];
    std::memcpy(block, &entries, sizeof entries);
    return block + kHeader;
}

int64_t AllocatedEntries(const uint32_t* table)
{
    int64_t entries = 0;
    std::memcpy(&entries, table - kHeader, sizeof entries);
    return entries;
}

void ReleaseTable(uint32_t* table)
{
    if (table)
        delete[] (table - kHeader);
}

// Tables freed by a thread are kept for the next tables it asks for: a
// window moved with the mouse resizes its LUTs step after step, and fresh
// memory for each (a quarter of a megabyte for 16-bit images) costs more
// than the work on it. A few are kept, the oldest given back; a kept table
// serves a request it holds without being more than half as large again.
class TablePool
{
public:
    ~TablePool()
    {
        for (uint32_t* table : m_slots)
            ReleaseTable(table);
        t_poolGone = true;
    }

    uint32_t* Take(int64_t capacity)
    {
        int best = -1;
        for (int k = 0; k < kSlots; ++k)
        {
            if (!m_slots[k])
                continue;
            const int64_t size = AllocatedEntries(m_slots[k]);
            if (size >= capacity && size <= capacity + capacity / 2 &&
                (best < 0 || size < AllocatedEntries(m_slots[best])))
                best = k;
        }
        if (best >= 0)
        {
            uint32_t* table = m_slots[best];
            m_slots[best] = nullptr;
            return table;
        }
        return AllocateTable((capacity + kRound - 1) / kRound * kRound);
    }

    void Give(uint32_t* table)
    {
        if (!table)
            return;
        ReleaseTable(m_slots[m_next]);
        m_slots[m_next] = table;
        m_next = (m_next + 1) % kSlots;
    }

private:
    static constexpr int kSlots = 4;
    uint32_t* m_slots[kSlots] = {};
    int m_next = 0;
};

TablePool& Pool()
{
    static thread_local TablePool pool;
    return pool;
}

// Every table of a CLut comes from here and goes back here.
uint32_t* NewTable(int32_t capacity)
{
    if (t_poolGone)
        return AllocateTable(capacity);
    return Pool().Take(capacity);
}

void FreeTable(uint32_t* table, int32_t)
{
    if (t_poolGone)
    {
        ReleaseTable(table);
        return;
    }
    Pool().Give(table);
}

}  // namespace

CLut::~CLut()
{
    FreeTable(Table, Capacity);
}

void CLut::EnsureCapacity()
{
    const int64_t n = int64_t{Last} - First + 1;
    const int64_t blocks = n / kBlock + 1;
    if (Table && Capacity >= n && blocks >= Capacity / kBlock)
        return;
    FreeTable(Table, Capacity);
    Table = nullptr;
    Capacity = 0;
    Table = NewTable(static_cast<int32_t>(blocks * kBlock));
    Capacity = static_cast<int32_t>(blocks * kBlock);
}

uint16_t CLut::GetValue(uint16_t input) const
{
    if (!Table || input < First)
        return 0;
    if (input > Last)
        return IsHistogram ? 0 : ClampValue;
    return static_cast<uint16_t>(Table[input - First]);
}

void CLut::ScaleEntries(uint32_t newTop)
{
    ScaleValuesToRange(Table, First, Last, newTop, MaxValue);
    ClampValue = static_cast<uint16_t>(newTop);
    MaxValue = newTop;
}

void CLut::ScaleToRange(uint16_t newTop)
{
    if (Table && newTop != MaxValue)
        ScaleEntries(newTop);
}

void CLut::ClearEntries()
{
    if (Table)
        std::memset(Table, 0, sizeof(uint32_t) * static_cast<size_t>(Capacity));
}

void CLut::GetBorderBox(int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth, int32_t& left,
                        int32_t& right, int32_t& top, int32_t& bottom)
{
    left = 0;
    right = width - 1;
    top = 0;
    bottom = height - 1;
    if (ignoreBorder && borderWidth > 0)
    {
        if (int64_t{2} * borderWidth < width)
        {
            left += borderWidth;
            right -= borderWidth;
        }
        if (int64_t{2} * borderWidth < height)
        {
            top += borderWidth;
            bottom -= borderWidth;
        }
    }
}

template <class MinMaxFn, class CountFn>
bool CLut::BuildFromBox(int32_t frameCount, int32_t width, int32_t height, bool ignoreBorder, int32_t borderWidth,
                        MinMaxFn minMax, CountFn count)
{
    IsHistogram = true;
    int32_t left, right, top, bottom;
    GetBorderBox(width, height, ignoreBorder, borderWidth, left, right, top, bottom);
    int32_t lo = 0, hi = 0;
    minMax(frameCount, left, right, top, bottom, lo, hi);
    First = lo;
    Last = hi;
    EnsureCapacity();
    ClearEntries();
    uint32_t peak = 0;
    count(frameCount, left, right, top, bottom, peak);
    MaxValue = peak;
    return true;
}

// Minimum/maximum and counting through the exports of the given kind.
#define FILTRIX_BUILD_HISTOGRAM(PixelT, ValueT, MinMaxFn, HistogramFn, FramesExpr)                                      \
    BuildFromBox(                                                                                                     \
        frameCount, width, height, ignoreBorder, borderWidth,                                            \
        [&](int32_t n, int32_t l, int32_t r, int32_t t, int32_t b, int32_t& lo, int32_t& hi) {                        \
            ValueT mn = 0, mx = 0;                                                                                    \
            MinMaxFn(FramesExpr, n, width, height, l, r, t, b, &mn, &mx);                                             \
            lo = mn;                                                                                                  \
            hi = mx;                                                                                                  \
        },                                                                                                            \
        [&](int32_t n, int32_t l, int32_t r, int32_t t, int32_t b, uint32_t& peak) {                                  \
            HistogramFn(Table, First, FramesExpr, n, width, l, r, t, b, &peak);                                       \
        })

bool CLut::BuildHistogram3DByte(const uint8_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                                bool ignoreBorder, int32_t borderWidth)
{
    if (!frames || frameCount < 1 || width < 1 || height < 1)
        return false;
    return FILTRIX_BUILD_HISTOGRAM(uint8_t, uint8_t, FindMinimumAndMaximumValuesWithBorder3DByte,
                                   ConstructHistogramArray3DByte, frames);
}

bool CLut::BuildHistogram3DWord(const uint16_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                                bool ignoreBorder, int32_t borderWidth)
{
    if (!frames || frameCount < 1 || width < 1 || height < 1)
        return false;
    int32_t left, right, top, bottom;
    GetBorderBox(width, height, ignoreBorder, borderWidth, left, right, top, bottom);
    const int64_t boxPixels = (int64_t{right} - left + 1) * (int64_t{bottom} - top + 1) * frameCount;
    if (boxPixels >= int64_t{65536} * 4 && std::find(frames, frames + frameCount, nullptr) == frames + frameCount)
    {
        // A large box of frames all there: one pass counts it into tables
        // of every value, and the range is that of the values counted (no
        // pass for the smallest and largest first).
        uint32_t* even = filtrix::ZeroedCountTables16();
        uint32_t* odd = even + 65536;
        filtrix::CountBox16(frames, frameCount, width, left, right, top, bottom, even, odd);
        for (int32_t v = 0; v < 65536; ++v)
            even[v] += odd[v];
        TakeCounts16(even);
        return true;
    }
    return FILTRIX_BUILD_HISTOGRAM(uint16_t, uint16_t, FindMinimumAndMaximumValuesWithBorder3DWord,
                                   ConstructHistogramArray3DWord, frames);
}

bool CLut::BuildHistogram3DByt3(const uint8_t* const* frames, int32_t frameCount, int32_t width, int32_t height,
                                bool ignoreBorder, int32_t borderWidth)
{
    if (!frames || frameCount < 1 || width < 1 || height < 1)
        return false;
    return FILTRIX_BUILD_HISTOGRAM(uint8_t, uint8_t, FindMinimumAndMaximumValuesWithBorder3DByt3,
                                   ConstructHistogramArray3DByt3, frames);
}

// The 2D builders are the 3D ones over a stack of one frame; 8- and 24-bit
// images need at least four pixels.
bool CLut::BuildHistogram2DByte(const uint8_t* pixels, int32_t width, int32_t height, bool ignoreBorder,
                                int32_t borderWidth)
{
    if (!pixels || width < 1 || height < 1 || int64_t{width} * height < 4)
        return false;
    return BuildHistogram3DByte(&pixels, 1, width, height, ignoreBorder, borderWidth);
}

bool CLut::BuildHistogram2DWord(const uint16_t* pixels, int32_t width, int32_t height, bool ignoreBorder,
                                int32_t borderWidth)
{
    if (!pixels)
        return false;
    return BuildHistogram3DWord(&pixels, 1, width, height, ignoreBorder, borderWidth);
}

bool CLut::BuildHistogram2DByt3(const uint8_t* pixels, int32_t width, int32_t height, bool ignoreBorder,
                                int32_t borderWidth)
{
    if (!pixels || width < 1 || height < 1 || int64_t{width} * height < 4)
        return false;
    return BuildHistogram3DByt3(&pixels, 1, width, height, ignoreBorder, borderWidth);
}

namespace {

// The largest of row[0 .. count - 1], copied to `to` on the way when given.
uint16_t RowMaximum16(const uint16_t* row, int32_t count, uint16_t* to)
{
    int32_t x = 0;
    uint16_t largest = 0;
#if defined(__SSE2__)
    // max(a, b) = (a - b, saturated at 0) + b: SSE2 has no unsigned 16-bit
    // max. Two running maxima, so that each waits only on every other step.
    __m128i top0 = _mm_setzero_si128();
    __m128i top1 = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16)
    {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8));
        if (to)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 8), v1);
        }
        top0 = _mm_adds_epu16(_mm_subs_epu16(v0, top0), top0);
        top1 = _mm_adds_epu16(_mm_subs_epu16(v1, top1), top1);
    }
    const __m128i top = _mm_adds_epu16(_mm_subs_epu16(top0, top1), top1);
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top);
    for (uint16_t lane : lanes)
        largest = std::max(largest, lane);
#endif
    for (; x < count; ++x)
    {
        if (to)
            to[x] = row[x];
        largest = std::max(largest, row[x]);
    }
    return largest;
}

// The bits set in any of row[0 .. count - 1] (at least its largest value,
// and below a power of two exactly when every value is), copied to `to` on
// the way when given: one operation a vector where the largest takes two.
uint16_t RowBits16(const uint16_t* row, int32_t count, uint16_t* to)
{
    int32_t x = 0;
    uint16_t bits = 0;
#if defined(__SSE2__)
    __m128i any0 = _mm_setzero_si128();
    __m128i any1 = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16)
    {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8));
        if (to)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 8), v1);
        }
        any0 = _mm_or_si128(any0, v0);
        any1 = _mm_or_si128(any1, v1);
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_or_si128(any0, any1));
    for (uint16_t lane : lanes)
        bits = static_cast<uint16_t>(bits | lane);
#endif
    for (; x < count; ++x)
    {
        if (to)
            to[x] = row[x];
        bits = static_cast<uint16_t>(bits | row[x]);
    }
    return bits;
}

}  // namespace

void CLut::TakeCounts16(const uint32_t* counts, int32_t size)
{
    int32_t lo = 0;
    while (counts[lo] == 0)
        ++lo;
    int32_t hi = size - 1;
    while (counts[hi] == 0)
        --hi;
    IsHistogram = true;
    First = lo;
    Last = hi;
    EnsureCapacity();
    ClearEntries();
    uint32_t peak = 0;
    for (int32_t v = lo; v <= hi; ++v)
    {
        Table[v - lo] = counts[v];
        peak = counts[v] > peak ? counts[v] : peak;
    }
    MaxValue = peak;
}

bool CLut::BuildHistogramAndInner2DWord(const uint16_t* pixels, int32_t width, int32_t height, int32_t borderWidth,
                                        CLut& inner)
{
    if (!pixels || width < 1 || height < 1)
        return false;
    CWordFrameCounter counter(width, height, borderWidth);
    for (int32_t y = 0; y < height; ++y)
        counter.AddRow(pixels + static_cast<size_t>(y) * width, y);
    return counter.Finish(*this, inner);
}

namespace
{
// The tables of the last counter a thread ended, for its next one: a frame
// after frame is counted into the same room, still in the caches, instead of
// room fresh from the heap (up to the tables of 16-bit values).
constexpr size_t kSpareCounterTables = size_t{65536} * 4;
thread_local std::vector<uint32_t> t_spareCounterTables;
}  // namespace

CWordFrameCounter::CWordFrameCounter(int32_t width, int32_t height, int32_t borderWidth)
    : Width(width), Height(height)
{
    if (width < 1 || height < 1)
    {
        Valid = false;
        return;
    }
    CLut::GetBorderBox(width, height, true, borderWidth, Left, Right, Top, Bottom);
    Counted.assign(static_cast<size_t>(height), false);
    // Enough for 12-bit images; grown when a row holds a larger value.
    Size = 4096;
    Tables.swap(t_spareCounterTables);
    Tables.assign(static_cast<size_t>(Size) * 4, 0u);
}

CWordFrameCounter::~CWordFrameCounter()
{
    if (Tables.capacity() <= kSpareCounterTables && Tables.capacity() > t_spareCounterTables.capacity())
        t_spareCounterTables.swap(Tables);
}

void CWordFrameCounter::Fit(uint16_t largest)
{
    if (largest < Size)
        return;
    int32_t size = Size;
    while (size <= largest)
        size *= 2;
    std::vector<uint32_t> grown(static_cast<size_t>(size) * 4, 0u);
    for (size_t t = 0; t < 4; ++t)
        std::memcpy(grown.data() + t * size, Tables.data() + t * Size, sizeof(uint32_t) * static_cast<size_t>(Size));
    Tables.swap(grown);
    Size = size;
}

void CWordFrameCounter::Count(const uint16_t* row, int32_t y, uint16_t* copy, const char* nextFrom, char* nextTo)
{
    if (!row)
    {
        Valid = false;
        return;
    }
    // A row to copy is copied in one pass with its bits (also a row that is
    // not counted), and the tables are grown to fit it before it is counted.
    const uint16_t copiedBits = copy ? RowBits16(row, Width, copy) : 0;
    if (!Valid || y < 0 || y >= Height || Counted[static_cast<size_t>(y)])
    {
        Valid = false;
        return;
    }
    Counted[static_cast<size_t>(y)] = true;
    if (copiedBits >= Size)
        Fit(RowMaximum16(row, Width, nullptr));
    // Without a row to come, the row itself (in the caches) is fetched; a
    // row that is only read is never fetched for writing.
    const char* fetchFrom = nextFrom ? nextFrom : reinterpret_cast<const char*>(row);
    // Counted at the tables' bits (a power of two of values) while the
    // row's bits are gathered: a row holding a value at or above the tables'
    // size, rare after the first rows, is taken out again and counted anew
    // into tables grown to its largest value.
    if (CountRow(row, y, fetchFrom, nextTo, 1) >= Size)
    {
        CountRow(row, y, fetchFrom, nullptr, -1);
        Fit(RowMaximum16(row, Width, nullptr));
        CountRow(row, y, fetchFrom, nullptr, 1);
    }
}

uint16_t CWordFrameCounter::CountRow(const uint16_t* row, int32_t y, const char* fetchFrom, char* fetchTo, int step)
{
    const uint16_t mask = static_cast<uint16_t>(Size - 1);
    uint32_t* innerEven = Tables.data();
    uint32_t* innerOdd = innerEven + Size;
    uint32_t* borderEven = innerOdd + Size;
    uint32_t* borderOdd = borderEven + Size;
    const bool inside = y >= Top && y <= Bottom;
    if (step < 0)
    {
        // Taken out of the first table of each pair: the pairs are only
        // ever read added up, in unsigned arithmetic that wraps.
        for (int32_t x = 0; x < Width; ++x)
            --(inside && x >= Left && x <= Right ? innerEven : borderEven)[row[x] & mask];
        return 0;
    }
    if (!inside)
        return filtrix::CountSpan16(row, 0, Width - 1, borderEven, borderOdd, fetchFrom, fetchTo, mask);
    // The few border values beside the box one by one; the box fetches the
    // lines of the rows to come.
    uint16_t bits = 0;
    for (int32_t x = 0; x < Left; ++x)
    {
        bits = static_cast<uint16_t>(bits | row[x]);
        ++borderEven[row[x] & mask];
    }
    bits = static_cast<uint16_t>(bits | filtrix::CountSpan16(row, Left, Right, innerEven, innerOdd, fetchFrom, fetchTo, mask));
    for (int32_t x = Right + 1; x < Width; ++x)
    {
        bits = static_cast<uint16_t>(bits | row[x]);
        ++borderEven[row[x] & mask];
    }
    return bits;
}

void CWordFrameCounter::AddRow(const uint16_t* row, int32_t y) { Count(row, y, nullptr, nullptr, nullptr); }

void CWordFrameCounter::AddRow(const uint16_t* row, int32_t y, const void* next)
{
    Count(row, y, nullptr, static_cast<const char*>(next), nullptr);
}

void CWordFrameCounter::CopyAndAddRow(const uint16_t* from, uint16_t* to, int32_t y, const void* nextFrom,
                                      void* nextTo)
{
    if (!from || !to)
    {
        Valid = false;
        return;
    }
    // Counted from the source row the copy has just read.
    Count(from, y, to, static_cast<const char*>(nextFrom), static_cast<char*>(nextTo));
}

bool CWordFrameCounter::Finish(CLut& whole, CLut& inner)
{
    if (!Valid || std::find(Counted.begin(), Counted.end(), false) != Counted.end())
        return false;
    uint32_t* counts = Tables.data();
    const uint32_t* innerOdd = counts + Size;
    const uint32_t* borderEven = innerOdd + Size;
    const uint32_t* borderOdd = borderEven + Size;
    for (int32_t v = 0; v < Size; ++v)
        counts[v] += innerOdd[v];
    inner.TakeCounts16(counts, Size);
    for (int32_t v = 0; v < Size; ++v)
        counts[v] += borderEven[v] + borderOdd[v];
    whole.TakeCounts16(counts, Size);
    // Counted once: a second Finish has nothing to give.
    Valid = false;
    return true;
}

bool CLut::BuildScaledHistogram2DWord(const uint16_t* pixels, int32_t width, int32_t height, bool ignoreBorder,
                                      int32_t borderWidth, double scale)
{
    if (!pixels || width < 1 || height < 1 || !(scale > 0.0))
        return false;
    IsHistogram = true;
    int32_t left, right, top, bottom;
    GetBorderBox(width, height, ignoreBorder, borderWidth, left, right, top, bottom);
    uint16_t lo = 0, hi = 0;
    FindMinimumAndMaximumValuesWithBorder2DWord(pixels, width, height, left, right, top, bottom, &lo, &hi);
    const double k = 1.0 / scale;
    First = static_cast<int32_t>(filtrix::Trunc(k * lo));
    Last = static_cast<int32_t>(filtrix::Trunc(k * hi));
    EnsureCapacity();
    ClearEntries();
    uint32_t peak = 0;
    for (int32_t y = top; y <= bottom; ++y)
    {
        const uint16_t* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = left; x <= right; ++x)
        {
            const uint32_t c = ++Table[filtrix::Trunc(k * row[x]) - First];
            peak = c > peak ? c : peak;
        }
    }
    MaxValue = peak;
    return true;
}

void CLut::BuildHistogramThroughLutOf(const CLut& histogram, const CLut& lut)
{
    if (Capacity == 0 || !histogram.Table || !lut.Table)
        return;
    uint32_t lo = 0, hi = 0;
    FindMinimumAndMaximumValues(lut.Table, lut.First, lut.Last, &lo, &hi);
    // The range must hold every value the LUT gives for the histogram's
    // inputs: the clamp value above the LUT's range and the low 16 bits of
    // its entries may lie above its largest entry.
    const uint16_t clamp = lut.LookupClamp();
    if (histogram.First >= 0 && histogram.Last <= 65535 && lut.First >= 0 && lut.Last <= 65535)
    {
        // Inputs below the LUT's range give 0, above it the clamp value; the
        // inputs within it are the entries from the histogram's first on.
        if (histogram.Last > lut.Last && histogram.First <= histogram.Last)
            hi = std::max(hi, uint32_t{clamp});
        const int32_t a = std::max(histogram.First, lut.First);
        const int32_t b = std::min(histogram.Last, lut.Last);
        uint32_t inside = 0;
        for (int32_t v = a; v <= b; ++v)
            inside = std::max(inside, lut.Table[v - lut.First] & 0xFFFFu);
        hi = std::max(hi, inside);
    }
    else
    {
        for (int64_t v = histogram.First; v <= histogram.Last; ++v)
        {
            const auto x = static_cast<uint16_t>(v);
            const uint32_t m =
                x < lut.First ? 0u : x > lut.Last ? uint32_t{clamp} : (lut.Table[x - lut.First] & 0xFFFFu);
            hi = std::max(hi, m);
        }
    }
    First = static_cast<int32_t>(lo);
    Last = static_cast<int32_t>(hi);
    EnsureCapacity();
    ClearEntries();
    MaxValue = 0;
    ApplyLutToHistogram(Table, First, histogram.Table, histogram.First, histogram.Last, lut.Table, lut.First, lut.Last,
                        clamp, &MaxValue);
    IsHistogram = true;
    ClampValue = 0;
}

void CLut::AssignFrom(const CLut& source)
{
    if (&source == this)
        return;
    if (Capacity != source.Capacity)
    {
        FreeTable(Table, Capacity);
        Table = nullptr;
        Capacity = 0;
        if (source.Capacity > 0)
            Table = NewTable(source.Capacity);
        Capacity = source.Capacity;
    }
    // The entries of the range; what lies behind it in the table means nothing.
    const int64_t entries = std::clamp<int64_t>(int64_t{source.Last} - source.First + 1, 0, Capacity);
    if (entries > 0 && source.Table)
        std::memcpy(Table, source.Table, sizeof(uint32_t) * static_cast<size_t>(entries));
    MaxValue = source.MaxValue;
    First = source.First;
    Last = source.Last;
    IsHistogram = source.IsHistogram;
    ClampValue = source.ClampValue;
}

void CLut::ChainThrough(const CLut& second)
{
    if (!Table)
        return;
    uint32_t m = 0;
    ChainLutArrays(Table, First, Last, second.Table, second.First, second.Last, second.LookupClamp(), &m);
    ClampValue = second.ClampValue;
    MaxValue = m;
}

int32_t CLut::FindDensestWindow(int32_t width, bool smooth) const
{
    if (!IsHistogram || !Table)
        return 0;
    const int32_t n = Count();
    if (n <= 0)
        return 0;
    const uint32_t* t = Table;
    std::vector<uint32_t> smoothed;
    if (smooth && n >= 3)
    {
        smoothed.resize(static_cast<size_t>(n));
        MedianOfThree(Table, n, smoothed.data());
        t = smoothed.data();
    }
    if (width == 0)
        return static_cast<int32_t>(std::max_element(t, t + n) - t);
    const int32_t c = std::clamp(width, 0, n);
    uint64_t sum = 0;
    for (int32_t i = 0; i < c; ++i)
        sum += t[i];
    uint64_t best = sum;
    int32_t start = 0;
    for (int32_t i = c; i < n; ++i)
    {
        sum += t[i];
        sum -= t[i - c];
        if (sum > best)
        {
            best = sum;
            start = i - c + 1;
        }
    }
    return First + start;
}

uint32_t CLut::SumRange(int32_t start, int32_t length) const
{
    if (!IsHistogram || !Table)
        return 0;
    const int64_t a = std::clamp<int64_t>(start, First, Last);
    const int64_t b = std::clamp<int64_t>(int64_t{start} + length, a, Last);
    uint32_t sum = 0;
    for (int64_t v = a; v <= b; ++v)
        sum += Table[v - First];
    return sum;
}

int32_t CLut::GetWidthForPercent(int32_t percent) const
{
    if (!IsHistogram || !Table)
        return 0;
    const double total = SumRange(First, Last - First);
    percent = std::clamp(percent, 0, 100);
    int32_t i = First + (Last - First) / 2;
    int32_t j = i + 1;
    int32_t w = 1;
    if (total <= 0.0)
        return w;
    auto share = [&] { return filtrix::Trunc(SumRange(FindDensestWindow(w), w) * 100.0 / total); };
    // The widths tried grow by two from 1 (w = 2k + 1 after k steps) until
    // the share is reached or the window's ends reach the range's. The share
    // never falls as the width grows: the densest window of a width holds
    // at least as much as any narrower one (the counts are not negative),
    // and the sum taken for width w covers the densest window of w and lies
    // within one of w + 1. So the first width that reaches the share is
    // found by halving the steps. The sums are 32-bit: when the counts add
    // up to more, the widths are tried one after the other.
    uint64_t exact = 0;
    for (int32_t k = 0, n = Count(); k < n; ++k)
        exact += Table[k];
    if (exact > UINT32_MAX)
    {
        int64_t q = share();
        while (q < percent)
        {
            if (i <= First || j >= Last)
                break;
            --i;
            ++j;
            w = j - i;
            q = share();
        }
        return w;
    }
    const int64_t steps = std::max<int64_t>(0, std::min<int64_t>(int64_t{i} - First, int64_t{Last} - j));
    auto reached = [&](int64_t k) {
        w = static_cast<int32_t>(2 * k + 1);
        return share() >= percent;
    };
    if (reached(0))
        return 1;
    if (!reached(steps))
        return static_cast<int32_t>(2 * steps + 1);
    int64_t below = 0, above = steps;  // the share is missed at below, reached at above
    while (above - below > 1)
    {
        const int64_t middle = below + (above - below) / 2;
        if (reached(middle))
            above = middle;
        else
            below = middle;
    }
    return static_cast<int32_t>(2 * above + 1);
}

void CLut::MedianSmooth()
{
    if (!IsHistogram || !Table)
        return;
    const int32_t n = Count();
    if (n < 3)
        return;  // three-point medians need three values
    uint32_t* smoothed = NewTable(Capacity);
    std::memset(smoothed, 0, sizeof(uint32_t) * static_cast<size_t>(Capacity));
    MedianOfThree(Table, n, smoothed);
    MaxValue = *std::max_element(smoothed, smoothed + n);
    ClampValue = static_cast<uint16_t>(MaxValue);
    FreeTable(Table, Capacity);
    Table = smoothed;
}

void CLut::ClipToRank(int32_t rank)
{
    if (!Table || rank < 1)
        return;
    const int32_t n = Count();
    if (n <= 0)
        return;
    // The rank is taken from a sorted copy: the entries keep their order.
    std::vector<uint32_t> sorted(Table, Table + n);
    std::sort(sorted.begin(), sorted.end());
    const uint32_t bound = rank < n ? sorted[static_cast<size_t>(n - rank)] : 0;
    for (int32_t k = 0; k < n; ++k)
        Table[k] = std::min(Table[k], bound);
    ClampValue = static_cast<uint16_t>(bound);
    MaxValue = bound;
}

void CLut::ApplyTo8BitData(const uint8_t* source, uint8_t* destination, int32_t count, bool invert) const
{
    Apply8BitLutTo8BitData(source, destination, count, Table, First, Last, static_cast<uint8_t>(LookupClamp()), invert);
}

void CLut::ApplyTo16BitData(const uint16_t* source, uint8_t* destination, int32_t count, bool invert) const
{
    Apply8BitLutTo16BitData(source, destination, count, Table, First, Last, LookupClamp(), invert);
}

void CLut::ApplyTo24BitData(const uint8_t* source, uint8_t* destination, int32_t count, bool invert) const
{
    Apply8BitLutTo24BitData(source, destination, count, Table, First, Last, static_cast<uint8_t>(LookupClamp()), invert);
}

void CLut::FillLinear(int32_t start, int32_t width)
{
    First = static_cast<int32_t>(std::clamp<int64_t>(start, 0, 65535));
    Last = static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + width, First, 65535));
    EnsureCapacity();
    double slope = 65535.0 / (width < 1 ? 1 : width);
#if !defined(FILTRIX_BUILDING)
    slope = static_cast<float>(slope);
#endif
    FillWithLinearValues(Table, First, Last, start, slope);
    MaxValue = 65535;
    ClampValue = 65535;
    IsHistogram = false;
}

bool CLut::FillTwoSegment(int32_t low, int32_t high, int32_t kneeInput, int32_t kneeOutput)
{
    First = std::clamp(low, 0, 65535);
    Last = std::clamp(high, 0, 65535);
    EnsureCapacity();
    bool written = false;
    if (First <= kneeInput && kneeInput < Last && kneeOutput >= 0 && kneeOutput < 65535)
    {
        const double x = kneeInput, y = kneeOutput;
        // A knee at the low end leaves the first segment a single point: the knee.
        const double s1 = kneeInput == low ? 0.0 : (y - low) / (x - low);
        const double s2 = (high - y) / (high - x);
        for (int64_t v = First; v <= kneeInput; ++v)
            Table[v - First] = static_cast<uint32_t>(kneeInput == low ? kneeOutput : filtrix::Trunc(s1 * static_cast<double>(v - low)));
        for (int64_t v = int64_t{kneeInput} + 1; v <= Last; ++v)
            Table[v - First] = static_cast<uint32_t>(filtrix::Trunc(y + static_cast<double>(v - kneeInput - 1) * s2));
        written = true;
    }
    MaxValue = static_cast<uint32_t>(std::min(high, 65535));
    IsHistogram = false;
    return written;
}

// Range 0 .. 2^bits of the curves over a bit depth (bits kept to 1 .. 16).
void CLut::SetCurveRange(int32_t bits)
{
    const int32_t top = (1 << std::clamp(bits, 1, 16)) - 1;
    First = 0;
    Last = top + 1;
    EnsureCapacity();
    ClearEntries();
}

void CLut::FillLogarithmic(int32_t bits, uint16_t offset)
{
    SetCurveRange(bits);
    const int32_t top = Last - 1;
    const double m = top;
    const float c = offset > 0 ? static_cast<float>(std::log(static_cast<double>(offset))) : 0.0f;
    const float k = static_cast<float>(m / (std::log(m) - c));
    for (int32_t i = 1; i <= top + 1; ++i)
        Table[top + 1 - i] = static_cast<uint32_t>(filtrix::Trunc(m - (std::log(static_cast<double>(i)) - c) * k));
    MaxValue = static_cast<uint32_t>(top);
    ClampValue = static_cast<uint16_t>(top);
    IsHistogram = false;
}

void CLut::FillGamma(int32_t bits, double gamma)
{
    if (!(gamma > 0.0))
        gamma = 0.0001;
    SetCurveRange(bits);
    const int32_t top = Last - 1;
    FillWithGammaValues(Table, 0, top + 1, static_cast<uint32_t>(top), gamma);
    MaxValue = static_cast<uint32_t>(top);
    ClampValue = static_cast<uint16_t>(top);
    IsHistogram = false;
}

void CLut::FillTrapezoid(int32_t bits, double edgeFraction)
{
    SetCurveRange(bits);
    const int32_t top = Last - 1;
    edgeFraction = std::clamp(edgeFraction, 0.0, 0.5);
    FillWithTrapezoidValues(Table, 0, top + 1, static_cast<uint32_t>(top), edgeFraction);
    MaxValue = static_cast<uint32_t>(top);
    ClampValue = static_cast<uint16_t>(top);
    Cumulate();
    ScaleToRange(static_cast<uint16_t>(top));
    IsHistogram = false;
}

void CLut::FillInverseTrapezoid(int32_t bits, double edgeFraction)
{
    FillTrapezoid(bits, edgeFraction);
    Invert();
}

void CLut::Invert()
{
    if (!Table)
        return;
    const int32_t n = Count();
    if (n <= 0)
        return;
    // The target n + 1 is taken as 32 bits, so curves over 0 .. 65536 invert too.
    const uint32_t target = static_cast<uint32_t>(n) + 1;
    if (target != MaxValue)
        ScaleEntries(target);
    uint32_t* work = NewTable(Capacity);
    std::memset(work, 0, sizeof(uint32_t) * static_cast<size_t>(Capacity));
    for (int32_t k = 0; k < n; ++k)
        if (Table[k] < static_cast<uint32_t>(Capacity))
            work[Table[k]] = static_cast<uint32_t>(k);
    MaxValue = static_cast<uint32_t>(n - 1);
    ClampValue = static_cast<uint16_t>(MaxValue);
    uint32_t h = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        if (work[k] != 0)
            h = work[k];
        else
            work[k] = h;
    }
    FreeTable(Table, Capacity);
    Table = work;
}

void CLut::Cumulate()
{
    if (!Table)
        return;
    uint32_t sum = 0;
    CumulateArray(Table, First, Last, &sum);
    MaxValue = sum;
    IsHistogram = false;
    ClampValue = 0;
}
