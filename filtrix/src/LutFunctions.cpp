// Look-up-table and histogram primitives over value-indexed tables.
#include <bit>
#include <algorithm>
#include <cstring>
#include <memory>

#include "Count16.h"
#include "PixelKinds.h"
#include "Rows.h"
#include "Vectors.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using filtrix::Trunc;

namespace {

// The LUT lookup rule: null table 0, below the range 0, above it the clamp
// value, else the low 16 bits of the entry.
inline uint32_t Lookup(uint16_t x, const uint32_t* lut, int32_t first, int32_t last, uint32_t clamp)
{
    if (!lut || x < first)
        return 0;
    if (x > last)
        return clamp;
    return lut[x - first] & 0xFFFFu;
}

// Clamps a box to the image so that a box reaching outside reads nothing
// outside the buffer; a box inside is unchanged.
struct Box
{
    int32_t left, right, top, bottom;
};

Box ClampBox(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    return Box{std::max(left, 0), std::min(right, width - 1), std::max(top, 0), std::min(bottom, height - 1)};
}

// Smallest and largest of n 16-bit values folded into lo and hi (both
// within 0 .. 65535); 16-bit lanes keep the loop on the vector minimum and
// maximum.
template <int Tag>
inline void RowMinMax16Body(const uint16_t* p, int32_t n, unsigned& lo, unsigned& hi)
{
    uint16_t a = static_cast<uint16_t>(lo), b = static_cast<uint16_t>(hi);
    for (int32_t i = 0; i < n; ++i)
    {
        a = p[i] < a ? p[i] : a;
        b = p[i] > b ? p[i] : b;
    }
    lo = a;
    hi = b;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void RowMinMax16Avx2(const uint16_t* p, int32_t n, unsigned& lo, unsigned& hi)
{
    RowMinMax16Body<1>(p, n, lo, hi);
}
#endif

void RowMinMax16(const uint16_t* p, int32_t n, unsigned& lo, unsigned& hi)
{
#if defined(__x86_64__)
    if (filtrix::Vectors() != filtrix::VectorLevel::Plain)
    {
        RowMinMax16Avx2(p, n, lo, hi);
        return;
    }
#endif
    RowMinMax16Body<0>(p, n, lo, hi);
}

template <class K>
void MinMaxBox(const typename K::Pixel* const* frames, int32_t frameCount, int32_t width, int32_t height, int32_t left,
               int32_t right, int32_t top, int32_t bottom, typename K::Value* minimum, typename K::Value* maximum)
{
    unsigned lo = K::Top == 255.0 ? 255u : 65535u;
    unsigned hi = 0;
    const Box box = ClampBox(width, height, left, right, top, bottom);
    for (int32_t f = 0; f < frameCount; ++f)
    {
        const auto* pixels = frames[f];
        if (!pixels)
            continue;
        for (int32_t y = box.top; y <= box.bottom; ++y)
        {
            const size_t row = static_cast<size_t>(y) * width;
            if constexpr (std::is_same_v<K, filtrix::Kind16>)
            {
                if (box.right >= box.left)
                    RowMinMax16(pixels + row + box.left, box.right - box.left + 1, lo, hi);
                continue;
            }
            for (int32_t x = box.left; x <= box.right; ++x)
            {
                const unsigned v = K::Read(pixels, row + x);
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
        }
    }
    *minimum = static_cast<typename K::Value>(lo);
    *maximum = static_cast<typename K::Value>(hi);
}

template <class K>
void HistogramBox(uint32_t* entries, int32_t first, const typename K::Pixel* const* frames, int32_t frameCount,
                  int32_t width, int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum)
{
    *maximum = 0;
    uint32_t best = 0;
    left = std::max(left, 0);
    right = std::min(right, width - 1);
    top = std::max(top, 0);
    const int64_t boxPixels =
        right >= left && bottom >= top ? (int64_t{right} - left + 1) * (int64_t{bottom} - top + 1) * frameCount : 0;
    constexpr int64_t kValues = static_cast<int64_t>(K::Top) + 1;
    if (boxPixels >= kValues * 4)
    {
        // Large boxes: counted into two tables of their own, alternating
        // pixel by pixel so that runs of one value do not wait on each other,
        // then added into the entries. The largest count is that of an
        // entry a pixel touched, as when it is followed pixel by pixel.
        std::vector<uint32_t> counts;
        uint32_t* even;
        if constexpr (std::is_same_v<K, filtrix::Kind16>)
        {
            even = filtrix::ZeroedCountTables16();
            filtrix::CountBox16(frames, frameCount, width, left, right, top, bottom, even, even + kValues);
        }
        else
        {
            counts.assign(static_cast<size_t>(kValues) * 2, 0u);
            even = counts.data();
            uint32_t* __restrict evenCounts = even;
            uint32_t* __restrict odd = even + kValues;
            for (int32_t f = 0; f < frameCount; ++f)
            {
                const auto* pixels = frames[f];
                if (!pixels)
                    continue;
                for (int32_t y = top; y <= bottom; ++y)
                {
                    const size_t row = static_cast<size_t>(y) * width;
                    int32_t x = left;
                    for (; x + 1 <= right; x += 2)
                    {
                        ++evenCounts[K::Read(pixels, row + x)];
                        ++odd[K::Read(pixels, row + x + 1)];
                    }
                    if (x <= right)
                        ++evenCounts[K::Read(pixels, row + x)];
                }
            }
        }
        const uint32_t* odd = even + kValues;
        for (int64_t v = 0; v < kValues; ++v)
        {
            const uint32_t added = even[v] + odd[v];
            if (added == 0)
                continue;
            const uint32_t count = entries[static_cast<int32_t>(v) - first] += added;
            best = count > best ? count : best;
        }
        *maximum = best;
        return;
    }
    for (int32_t f = 0; f < frameCount; ++f)
    {
        const auto* pixels = frames[f];
        if (!pixels)
            continue;
        for (int32_t y = top; y <= bottom; ++y)
        {
            const size_t row = static_cast<size_t>(y) * width;
            for (int32_t x = left; x <= right; ++x)
            {
                const uint32_t count = ++entries[static_cast<int32_t>(K::Read(pixels, row + x)) - first];
                best = count > best ? count : best;
            }
        }
    }
    *maximum = best;
}

// The output byte of every possible input value: the lookup rule written as
// three runs (below the LUT's range, inside it, above it), so the table is
// filled without a branch per value. The invert flag is folded in by xor.
void FillByteTable(uint8_t* table, int64_t values, const uint32_t* lut, int32_t first, int32_t last, uint32_t clamp,
                   uint8_t flip)
{
    if (!lut)
    {
        std::memset(table, flip, static_cast<size_t>(values));
        return;
    }
    const int64_t lo = std::clamp<int64_t>(first, 0, values);
    const int64_t hi = std::clamp<int64_t>(int64_t{last} + 1, lo, values);
    std::memset(table, flip, static_cast<size_t>(lo));
    if (hi > lo)
    {
        const uint32_t* entries = lut + (lo - first);
        uint8_t* inside = table + lo;
        const int64_t n = hi - lo;
        for (int64_t k = 0; k < n; ++k)
            inside[k] = static_cast<uint8_t>(entries[k]) ^ flip;
    }
    std::memset(table + hi, static_cast<uint8_t>(clamp) ^ flip, static_cast<size_t>(values - hi));
}

// Eight outputs through a byte table, written as one 64-bit word
// (little-endian layout). Each pixel is read by its own load, which keeps the
// work on the load units instead of shifting pixels out of wider words.
// Measured on AMD Zen 5 (3000 x 1500 pixels, one thread), none of these did
// better, so the loop stays scalar on every vector level: one byte store per
// pixel (about 15 % slower), pixels split out of 64-bit loads by shifts (about
// 25 % slower), pairs of outputs merged through the high byte registers (the
// same), 512-bit gathers of dwords from the byte table (1.5 to 1.8 times
// slower), 256-bit gathers (about twice as slow), and tables held in
// registers through two-table byte permutes (about twice as slow for a 12-bit
// table; ahead only for tables of about 1024 entries or fewer).
template <class Pixel> inline void Lookup8(const Pixel* source, uint8_t* destination, const uint8_t* table)
{
    uint64_t r = 0;
    for (int k = 0; k < 8; ++k)
        r |= uint64_t{table[source[k]]} << (8 * k);
    std::memcpy(destination, &r, 8);
}

// Outputs begin .. end - 1 through the byte table.
template <class K>
void LookupRun(const typename K::Pixel* source, uint8_t* destination, size_t begin, size_t end, const uint8_t* table)
{
    size_t i = begin;
    if constexpr (std::endian::native == std::endian::little && K::Elements == 1)
    {
        for (; i + 8 <= end; i += 8)
        {
            Lookup8(source + i, destination + i, table);
        }
    }
    else
    {
        for (; i + 4 <= end; i += 4)
        {
            const uint8_t a = table[K::Read(source, i)], b = table[K::Read(source, i + 1)];
            const uint8_t c = table[K::Read(source, i + 2)], d = table[K::Read(source, i + 3)];
            destination[i] = a;
            destination[i + 1] = b;
            destination[i + 2] = c;
            destination[i + 3] = d;
        }
    }
    for (; i < end; ++i)
        destination[i] = table[K::Read(source, i)];
}

// Short runs of 16-bit pixels: filling the table of all 65536 inputs would
// cost more than the run, so each pixel is looked up in the LUT itself, with
// the range tests as selects rather than branches.
void LookupShortWordRun(const uint16_t* source, uint8_t* destination, int32_t count, const uint32_t* lut, int32_t first,
                        int32_t last, uint32_t clamp, uint8_t flip)
{
    if (!lut || last < first)
    {
        // No entries to read: every input is below the range (0) or above it.
        for (int32_t i = 0; i < count; ++i)
            destination[i] = static_cast<uint8_t>(Lookup(source[i], lut, first, last, clamp)) ^ flip;
        return;
    }
    const int64_t top = int64_t{last} - first;  // last offset inside the LUT
    const uint8_t above = static_cast<uint8_t>(clamp) ^ flip;
    for (int32_t i = 0; i < count; ++i)
    {
        const int64_t d = int64_t{source[i]} - first;
        const uint8_t inside = static_cast<uint8_t>(lut[std::clamp<int64_t>(d, 0, top)]) ^ flip;
        const uint8_t outside = d < 0 ? flip : above;
        destination[i] = d < 0 || d > top ? outside : inside;
    }
}

constexpr int32_t kShortWordRun = 16384;  // below this, no 65536-entry table
constexpr int32_t kApplyBlock = 16384;    // pixels per unit of work spread over threads

// One 8-bit output per pixel, through a table of every possible input value
// filled once per call. The table of 16-bit inputs (64 KiB) is allocated
// once per thread and kept, so calls allocate nothing.
template <class K>
void ApplyLut(const typename K::Pixel* source, uint8_t* destination, int32_t count, const uint32_t* lut, int32_t first,
              int32_t last, uint32_t clamp, int32_t invert)
{
    if (count <= 0)
        return;
    constexpr bool words = sizeof(typename K::Pixel) == 2;
    const uint8_t flip = invert ? 0xFF : 0x00;
    if (words && count < kShortWordRun)
    {
        LookupShortWordRun(reinterpret_cast<const uint16_t*>(source), destination, count, lut, first, last, clamp, flip);
        return;
    }
    constexpr int64_t values = words ? 65536 : 256;
    alignas(64) uint8_t small[words ? 1 : values];
    uint8_t* table = small;
    if constexpr (words)
    {
        // Heap memory held by pointer: a 64 KiB thread-local array would be
        // reserved in every thread of the process that loads the library.
        static thread_local std::unique_ptr<uint8_t[]> wordTable;
        if (!wordTable)
            wordTable.reset(new uint8_t[values]);
        table = wordTable.get();
    }
    FillByteTable(table, values, lut, first, last, clamp, flip);
    const uint8_t* t = table;
    filtrix::ForRowsPooled(
        (count + kApplyBlock - 1) / kApplyBlock, kApplyBlock,
        [&](int b0, int b1) {
            const size_t end = static_cast<size_t>(std::min<int64_t>(count, int64_t{b1} * kApplyBlock));
            LookupRun<K>(source, destination, static_cast<size_t>(b0) * kApplyBlock, end, t);
        });
}

#if defined(__x86_64__)
#define FILTRIX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// The table primitives sixteen entries at a time. Each block whose results
// fit the 32-bit conversions (the usual case) is done with vectors, any
// other with the scalar rule, so the entries come out the same.

FILTRIX_AVX512 void ScaleEntriesAvx512(uint32_t* entries, int64_t n, double factor)
{
    // The factor is a quotient of two 32-bit counts: the products are never
    // negative, and with a factor up to 1 they stay below 2^32 too.
    const __m512d f = _mm512_set1_pd(factor), limit = _mm512_set1_pd(4294967296.0);
    const __mmask8 shrinking = factor <= 1.0 ? 0xFF : 0;
    for (int64_t i = 0; i < n; i += 16)
    {
        if (i + 16 > n)
        {
            for (int64_t k = i; k < n; ++k)
                entries[k] = static_cast<uint32_t>(Trunc(entries[k] * factor));
            return;
        }
        const __m512i v = _mm512_loadu_si512(entries + i);
        const __m512d lo = _mm512_mul_pd(_mm512_cvtepu32_pd(_mm512_castsi512_si256(v)), f);
        const __m512d hi = _mm512_mul_pd(_mm512_cvtepu32_pd(_mm512_extracti64x4_epi64(v, 1)), f);
        const __mmask8 good =
            shrinking | (_mm512_cmp_pd_mask(lo, limit, _CMP_LT_OQ) & _mm512_cmp_pd_mask(hi, limit, _CMP_LT_OQ));
        if (good == 0xFF)
        {
            const __m512i out = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epu32(lo)), _mm512_cvttpd_epu32(hi), 1);
            _mm512_storeu_si512(entries + i, out);
        }
        else
        {
            for (int64_t k = i; k < i + 16; ++k)
                entries[k] = static_cast<uint32_t>(Trunc(entries[k] * factor));
        }
    }
}

FILTRIX_AVX512 void FillLinearAvx512(uint32_t* entries, int64_t first, int64_t n, int32_t offset, double slope)
{
    const __m512d s = _mm512_set1_pd(slope), eight = _mm512_set1_pd(8.0);
    const __m512d low = _mm512_set1_pd(-2147483648.0), high = _mm512_set1_pd(2147483648.0);
    // The distances v - offset as doubles: whole numbers far below 2^53, so
    // adding 8 at each step is exact.
    const double d0 = static_cast<double>(first - offset);
    __m512d d = _mm512_add_pd(_mm512_set1_pd(d0), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    int64_t i = 0;
    for (; i + 8 <= n; i += 8, d = _mm512_add_pd(d, eight))
    {
        const __m512d p = _mm512_mul_pd(s, d);
        const __mmask8 good = _mm512_cmp_pd_mask(p, low, _CMP_GE_OQ) & _mm512_cmp_pd_mask(p, high, _CMP_LT_OQ);
        if (good == 0xFF)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + i), _mm512_cvttpd_epi32(p));
            continue;
        }
        for (int64_t k = i; k < i + 8; ++k)
            entries[k] = static_cast<uint32_t>(static_cast<int32_t>(Trunc(slope * static_cast<double>(first + k - offset))));
    }
    for (; i < n; ++i)
        entries[i] = static_cast<uint32_t>(static_cast<int32_t>(Trunc(slope * static_cast<double>(first + i - offset))));
}

// The lookup rule on the low 16 bits of each entry, the masked gather
// reading only entries inside the LUT's range. Returns the largest result
// (0 for none).
FILTRIX_AVX512 uint32_t ChainAvx512(uint32_t* entries, int64_t n, const uint32_t* lut, int32_t first, int32_t last,
                                    uint32_t clamp)
{
    const __m512i low16 = _mm512_set1_epi32(0xFFFF), vfirst = _mm512_set1_epi32(first), vlast = _mm512_set1_epi32(last);
    const __m512i vclamp = _mm512_set1_epi32(static_cast<int32_t>(clamp));
    __m512i largest = _mm512_setzero_si512();
    const __m512i span = _mm512_set1_epi32(32), iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i sixteen = _mm512_set1_epi32(16), zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi32(last - first);
    int64_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i x = _mm512_and_si512(_mm512_loadu_si512(entries + i), low16);
        const __mmask16 below = _mm512_cmplt_epi32_mask(x, vfirst);
        // Below the range wins where a range ending before it starts makes both apply.
        const __mmask16 above = static_cast<__mmask16>(_mm512_cmpgt_epi32_mask(x, vlast) & ~below);
        const __mmask16 inside = static_cast<__mmask16>(~(below | above));
        // Runs of entries outside the LUT's range (the usual ends of a
        // window) need no reads. Where the block's inputs lie within 32
        // values of its first (the usual case: tables are smooth curves),
        // the LUT entries are read as one run and permuted into place;
        // otherwise they are gathered one by one.
        __m512i g = _mm512_setzero_si512();
        if (inside)
        {
            const __m512i index = _mm512_sub_epi32(x, vfirst);
            const int32_t start = _mm512_cvtsi512_si32(index);
            const __m512i relative = _mm512_sub_epi32(index, _mm512_set1_epi32(start));
            if (_mm512_cmplt_epu32_mask(relative, span) == 0xFFFF)
            {
                // Entries start .. start + 31 that exist in the LUT.
                const __m512i at = _mm512_add_epi32(_mm512_set1_epi32(start), iota);
                const __m512i at2 = _mm512_add_epi32(at, sixteen);
                const __mmask16 has = _mm512_cmpge_epi32_mask(at, zero) & _mm512_cmple_epi32_mask(at, top);
                const __mmask16 has2 = _mm512_cmpge_epi32_mask(at2, zero) & _mm512_cmple_epi32_mask(at2, top);
                const __m512i lowRun = _mm512_maskz_loadu_epi32(has, lut + start);
                const __m512i highRun = _mm512_maskz_loadu_epi32(has2, lut + start + 16);
                g = _mm512_maskz_permutex2var_epi32(inside, lowRun, relative, highRun);
            }
            else
            {
                g = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, index, lut, 4);
            }
        }
        const __m512i r = _mm512_mask_mov_epi32(_mm512_and_si512(g, low16), above, vclamp);
        _mm512_storeu_si512(entries + i, r);
        largest = _mm512_max_epu32(largest, r);
    }
    uint32_t m = _mm512_reduce_max_epu32(largest);
    for (; i < n; ++i)
    {
        entries[i] = Lookup(static_cast<uint16_t>(entries[i]), lut, first, last, clamp);
        m = entries[i] > m ? entries[i] : m;
    }
    return m;
}

#define FILTRIX_AVX2 __attribute__((target("avx2")))

// The same primitives eight entries at a time for processors with AVX2 but
// no AVX-512. AVX2 converts only signed 32-bit numbers, so unsigned entries
// are moved by 2^31 on the way in and out; the results are those of the
// scalar rule bit for bit.

FILTRIX_AVX2 inline __m256d UnsignedToDoubles(__m128i v)
{
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(v, bias)), _mm256_set1_pd(2147483648.0));
}

// Truncates doubles in [0, 2^32) to unsigned 32-bit numbers.
FILTRIX_AVX2 inline __m128i DoublesToUnsigned(__m256d p)
{
    const __m256d half = _mm256_set1_pd(2147483648.0);
    const __m256d high = _mm256_cmp_pd(p, half, _CMP_GE_OQ);
    const __m128i words = _mm256_cvttpd_epi32(_mm256_sub_pd(p, _mm256_and_pd(high, half)));
    // The lanes at or above 2^31 get their top bit back.
    const __m128i top = _mm_slli_epi32(_mm256_cvtpd_epi32(_mm256_and_pd(high, _mm256_set1_pd(1.0))), 31);
    return _mm_or_si128(words, top);
}

FILTRIX_AVX2 void ScaleEntriesAvx2(uint32_t* entries, int64_t n, double factor)
{
    const __m256d f = _mm256_set1_pd(factor), limit = _mm256_set1_pd(4294967296.0);
    const __m256d signedLimit = _mm256_set1_pd(2147483648.0);
    const __m256i signBits = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
    const bool shrinking = factor <= 1.0;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i));
        if (_mm256_testz_si256(v, signBits))
        {
            // Entries and products below 2^31 (the usual tables): the
            // signed conversions give the same doubles and the same
            // truncated results as the unsigned ones below.
            const __m256d lo = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), f);
            const __m256d hi = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), f);
            if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(lo, signedLimit, _CMP_LT_OQ),
                                                 _mm256_cmp_pd(hi, signedLimit, _CMP_LT_OQ))) == 0xF)
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + i),
                                    _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo)));
                continue;
            }
        }
        const __m256d lo = _mm256_mul_pd(UnsignedToDoubles(_mm256_castsi256_si128(v)), f);
        const __m256d hi = _mm256_mul_pd(UnsignedToDoubles(_mm256_extracti128_si256(v, 1)), f);
        const bool good = shrinking || _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(lo, limit, _CMP_LT_OQ),
                                                                         _mm256_cmp_pd(hi, limit, _CMP_LT_OQ))) == 0xF;
        if (good)
        {
            const __m256i out = _mm256_set_m128i(DoublesToUnsigned(hi), DoublesToUnsigned(lo));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + i), out);
        }
        else
        {
            for (int64_t k = i; k < i + 8; ++k)
                entries[k] = static_cast<uint32_t>(Trunc(entries[k] * factor));
        }
    }
    for (; i < n; ++i)
        entries[i] = static_cast<uint32_t>(Trunc(entries[i] * factor));
}

FILTRIX_AVX2 void FillLinearAvx2(uint32_t* entries, int64_t first, int64_t n, int32_t offset, double slope)
{
    const __m256d s = _mm256_set1_pd(slope), four = _mm256_set1_pd(4.0);
    const __m256d low = _mm256_set1_pd(-2147483648.0), high = _mm256_set1_pd(2147483648.0);
    const double d0 = static_cast<double>(first - offset);
    __m256d d = _mm256_add_pd(_mm256_set1_pd(d0), _mm256_setr_pd(0, 1, 2, 3));
    int64_t i = 0;
    for (; i + 4 <= n; i += 4, d = _mm256_add_pd(d, four))
    {
        const __m256d p = _mm256_mul_pd(s, d);
        const __m256d good = _mm256_and_pd(_mm256_cmp_pd(p, low, _CMP_GE_OQ), _mm256_cmp_pd(p, high, _CMP_LT_OQ));
        if (_mm256_movemask_pd(good) == 0xF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i), _mm256_cvttpd_epi32(p));
            continue;
        }
        for (int64_t k = i; k < i + 4; ++k)
            entries[k] = static_cast<uint32_t>(static_cast<int32_t>(Trunc(slope * static_cast<double>(first + k - offset))));
    }
    for (; i < n; ++i)
        entries[i] = static_cast<uint32_t>(static_cast<int32_t>(Trunc(slope * static_cast<double>(first + i - offset))));
}

FILTRIX_AVX2 uint32_t ChainAvx2(uint32_t* entries, int64_t n, const uint32_t* lut, int32_t first, int32_t last,
                                uint32_t clamp)
{
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), vclamp = _mm256_set1_epi32(static_cast<int32_t>(clamp));
    // x < first and x > last as signed compares: x is 0..65535.
    const __m256i vfirst = _mm256_set1_epi32(first), vlast = _mm256_set1_epi32(last);
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), seven = _mm256_set1_epi32(7);
    const __m256i top = _mm256_set1_epi32(last - first), minusOne = _mm256_set1_epi32(-1);
    __m256i largest = _mm256_setzero_si256();
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i x = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i)), low16);
        const __m256i below = _mm256_cmpgt_epi32(vfirst, x);
        // Below the range wins where a range ending before it starts makes both apply.
        const __m256i above = _mm256_andnot_si256(below, _mm256_cmpgt_epi32(x, vlast));
        const __m256i inside = _mm256_andnot_si256(_mm256_or_si256(below, above), minusOne);
        __m256i g = _mm256_setzero_si256();
        if (!_mm256_testz_si256(inside, inside))
        {
            const __m256i index = _mm256_sub_epi32(x, vfirst);
            const int32_t start = _mm256_cvtsi256_si32(index);
            const __m256i relative = _mm256_sub_epi32(index, _mm256_set1_epi32(start));
            // Where the block's inputs lie within 8 values of its first (tables
            // are smooth curves), the entries are read as one run and
            // permuted into place; otherwise gathered one by one.
            const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(relative, seven),
                                                    _mm256_cmpgt_epi32(_mm256_setzero_si256(), relative));
            if (_mm256_testz_si256(_mm256_and_si256(outside, inside), minusOne))
            {
                const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(start), iota);
                const __m256i has = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), at),
                                                                        _mm256_cmpgt_epi32(at, top)),
                                                        minusOne);
                const __m256i run = _mm256_maskload_epi32(reinterpret_cast<const int*>(lut + start), has);
                g = _mm256_and_si256(_mm256_permutevar8x32_epi32(run, _mm256_and_si256(relative, seven)), inside);
            }
            else
            {
                g = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(lut), index,
                                                inside, 4);
            }
        }
        const __m256i r = _mm256_blendv_epi8(_mm256_and_si256(g, low16), vclamp, above);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + i), r);
        largest = _mm256_max_epu32(largest, r);
    }
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), largest);
    uint32_t m = 0;
    for (uint32_t lane : lanes)
        m = lane > m ? lane : m;
    for (; i < n; ++i)
    {
        entries[i] = Lookup(static_cast<uint16_t>(entries[i]), lut, first, last, clamp);
        m = entries[i] > m ? entries[i] : m;
    }
    return m;
}
#endif

}  // namespace

extern "C" {

FILTRIX_API void ScaleValuesToRange(uint32_t* entries, int32_t first, int32_t last, uint32_t newMaximum, uint32_t oldMaximum)
{
    if (last < first)
        return;
    if (oldMaximum == 0)
        oldMaximum = 1;
    const double factor = static_cast<double>(newMaximum) / static_cast<double>(oldMaximum);
    const int64_t n = int64_t{last} - first + 1;
#if defined(__x86_64__)
    if (filtrix::Vectors() == filtrix::VectorLevel::Avx512)
    {
        ScaleEntriesAvx512(entries, n, factor);
        return;
    }
    if (filtrix::Vectors() == filtrix::VectorLevel::Avx2)
    {
        ScaleEntriesAvx2(entries, n, factor);
        return;
    }
#endif
    for (int64_t i = 0; i < n; ++i)
        entries[i] = static_cast<uint32_t>(Trunc(entries[i] * factor));
}

FILTRIX_API void FillWithLinearValues(uint32_t* entries, int32_t first, int32_t last, int32_t offset, double slope)
{
#if defined(__x86_64__)
    if (last >= first && filtrix::Vectors() == filtrix::VectorLevel::Avx512)
    {
        FillLinearAvx512(entries, first, int64_t{last} - first + 1, offset, slope);
        return;
    }
    if (last >= first && filtrix::Vectors() == filtrix::VectorLevel::Avx2)
    {
        FillLinearAvx2(entries, first, int64_t{last} - first + 1, offset, slope);
        return;
    }
#endif
    for (int64_t v = first; v <= last; ++v)
        entries[v - first] = static_cast<uint32_t>(static_cast<int32_t>(Trunc(slope * static_cast<double>(v - offset))));
}

FILTRIX_API void ChainLutArrays(uint32_t* entries, int32_t first, int32_t last, const uint32_t* lutEntries, int32_t lutFirst,
                                int32_t lutLast, uint16_t clampValue, uint32_t* maximum)
{
#if defined(__x86_64__)
    if (lutEntries && last >= first && filtrix::Vectors() == filtrix::VectorLevel::Avx512)
    {
        const uint32_t m = ChainAvx512(entries, int64_t{last} - first + 1, lutEntries, lutFirst, lutLast, clampValue);
        if (m > *maximum)
            *maximum = m;
        return;
    }
    if (lutEntries && last >= first && filtrix::Vectors() == filtrix::VectorLevel::Avx2)
    {
        const uint32_t m = ChainAvx2(entries, int64_t{last} - first + 1, lutEntries, lutFirst, lutLast, clampValue);
        if (m > *maximum)
            *maximum = m;
        return;
    }
#endif
    for (int64_t v = first; v <= last; ++v)
    {
        uint32_t& entry = entries[v - first];
        entry = Lookup(static_cast<uint16_t>(entry), lutEntries, lutFirst, lutLast, clampValue);
        if (entry > *maximum)
            *maximum = entry;
    }
}

FILTRIX_API void CumulateArray(uint32_t* entries, int32_t first, int32_t last, uint32_t* runningSum)
{
    for (int64_t v = first; v <= last; ++v)
    {
        *runningSum += entries[v - first];
        entries[v - first] = *runningSum;
    }
}

FILTRIX_API void FillWithGammaValues(uint32_t* entries, int32_t first, int32_t last, uint32_t topValue, double gamma)
{
    const double top = topValue;
    const double inverseTop = 1.0 / top;
    const double exponent = 1.0 / gamma;
    for (int64_t v = first; v <= last; ++v)
        entries[v - first] = static_cast<uint32_t>(Trunc(top * std::pow(static_cast<double>(v) * inverseTop, exponent)));
}

FILTRIX_API void FillWithTrapezoidValues(uint32_t* entries, int32_t first, int32_t last, uint32_t topValue, double edgeFraction)
{
    // Writes the values first .. top - 1; the table ends at last, so values
    // beyond it are not written.
    const int64_t n = topValue;
    const int64_t d = Trunc(edgeFraction * static_cast<double>(n));
    const double inverseEdge = 1.0 / edgeFraction;
    const int64_t end = std::min<int64_t>(n, int64_t{last} + 1);
    int64_t v = first;
    for (; v < d && v < end; ++v)
        entries[v - first] = static_cast<uint32_t>(Trunc(static_cast<double>(v) * inverseEdge));
    for (; v < n - d && v < end; ++v)
        entries[v - first] = static_cast<uint32_t>(n);
    for (; v < end; ++v)
        entries[v - first] = static_cast<uint32_t>(Trunc(static_cast<double>(n - v) * inverseEdge));
}

FILTRIX_API void FindMinimumAndMaximumValues(const uint32_t* entries, int32_t first, int32_t last, uint32_t* minimum,
                                             uint32_t* maximum)
{
    uint32_t lo = 65535;
    uint32_t hi = 0;
    for (int64_t v = first; v <= last; ++v)
    {
        const uint32_t e = entries[v - first];
        lo = e < lo ? e : lo;
        hi = e > hi ? e : hi;
    }
    *minimum = lo;
    *maximum = hi;
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DByte(const uint8_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint8_t* minimum,
                                                             uint8_t* maximum)
{
    MinMaxBox<filtrix::Kind8>(&pixels, 1, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DWord(const uint16_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint16_t* minimum,
                                                             uint16_t* maximum)
{
    MinMaxBox<filtrix::Kind16>(&pixels, 1, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder2DByt3(const uint8_t* pixels, int32_t width, int32_t height, int32_t left,
                                                             int32_t right, int32_t top, int32_t bottom, uint8_t* minimum,
                                                             uint8_t* maximum)
{
    MinMaxBox<filtrix::Kind24>(&pixels, 1, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DByte(const uint8_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint8_t* minimum, uint8_t* maximum)
{
    MinMaxBox<filtrix::Kind8>(frames, frameCount, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DWord(const uint16_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint16_t* minimum, uint16_t* maximum)
{
    MinMaxBox<filtrix::Kind16>(frames, frameCount, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void FindMinimumAndMaximumValuesWithBorder3DByt3(const uint8_t* const* frames, int32_t frameCount, int32_t width,
                                                             int32_t height, int32_t left, int32_t right, int32_t top,
                                                             int32_t bottom, uint8_t* minimum, uint8_t* maximum)
{
    MinMaxBox<filtrix::Kind24>(frames, frameCount, width, height, left, right, top, bottom, minimum, maximum);
}

FILTRIX_API void ApplyLutToHistogram(uint32_t* destinationEntries, int32_t destinationFirst, const uint32_t* sourceEntries,
                                     int32_t sourceFirst, int32_t sourceLast, const uint32_t* lutEntries, int32_t lutFirst,
                                     int32_t lutLast, uint16_t clampValue, uint32_t* maximum)
{
    const auto add = [&](int64_t from, int64_t to, auto valueOf) {
        uint32_t peak = *maximum;
        for (int64_t v = from; v <= to; ++v)
        {
            const int64_t m = valueOf(v);
            if (m < destinationFirst)
                continue;
            uint32_t& entry = destinationEntries[m - destinationFirst];
            entry += sourceEntries[v - sourceFirst];
            peak = entry > peak ? entry : peak;
        }
        *maximum = peak;
    };
    if (!lutEntries || sourceFirst < 0 || sourceLast > 65535 || lutFirst < 0 || lutLast > 65535)
    {
        add(sourceFirst, sourceLast,
            [&](int64_t v) { return Lookup(static_cast<uint16_t>(v), lutEntries, lutFirst, lutLast, clampValue); });
        return;
    }
    // The inputs below the table's range, within it and above it, in order:
    // the same adds as a look-up of each, without its tests.
    add(sourceFirst, std::min<int64_t>(sourceLast, int64_t{lutFirst} - 1), [](int64_t) { return int64_t{0}; });
    add(std::max<int64_t>(sourceFirst, lutFirst), std::min<int64_t>(sourceLast, lutLast),
        [&](int64_t v) { return int64_t{lutEntries[v - lutFirst] & 0xFFFFu}; });
    add(std::max<int64_t>(sourceFirst, std::max<int64_t>(lutFirst, int64_t{lutLast} + 1)), sourceLast,
        [&](int64_t) { return int64_t{clampValue}; });
}

FILTRIX_API void ConstructHistogramArray2DByte(uint32_t* entries, int32_t first, const uint8_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind8>(entries, first, &pixels, 1, width, left, right, top, bottom, maximum);
}

FILTRIX_API void ConstructHistogramArray2DWord(uint32_t* entries, int32_t first, const uint16_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind16>(entries, first, &pixels, 1, width, left, right, top, bottom, maximum);
}

FILTRIX_API void ConstructHistogramArray2DByt3(uint32_t* entries, int32_t first, const uint8_t* pixels, int32_t width,
                                               int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind24>(entries, first, &pixels, 1, width, left, right, top, bottom, maximum);
}

FILTRIX_API void ConstructHistogramArray3DByte(uint32_t* entries, int32_t first, const uint8_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind8>(entries, first, frames, frameCount, width, left, right, top, bottom, maximum);
}

FILTRIX_API void ConstructHistogramArray3DWord(uint32_t* entries, int32_t first, const uint16_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind16>(entries, first, frames, frameCount, width, left, right, top, bottom, maximum);
}

FILTRIX_API void ConstructHistogramArray3DByt3(uint32_t* entries, int32_t first, const uint8_t* const* frames,
                                               int32_t frameCount, int32_t width, int32_t left, int32_t right, int32_t top,
                                               int32_t bottom, uint32_t* maximum)
{
    HistogramBox<filtrix::Kind24>(entries, first, frames, frameCount, width, left, right, top, bottom, maximum);
}

FILTRIX_API void Apply8BitLutTo8BitData(const uint8_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                        int32_t lutFirst, int32_t lutLast, uint8_t clampValue, int32_t invert)
{
    ApplyLut<filtrix::Kind8>(source, destination, count, lutEntries, lutFirst, lutLast, clampValue, invert);
}

FILTRIX_API void Apply8BitLutTo16BitData(const uint16_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                         int32_t lutFirst, int32_t lutLast, uint16_t clampValue, int32_t invert)
{
    ApplyLut<filtrix::Kind16>(source, destination, count, lutEntries, lutFirst, lutLast, clampValue, invert);
}

FILTRIX_API void Apply8BitLutTo24BitData(const uint8_t* source, uint8_t* destination, int32_t count, const uint32_t* lutEntries,
                                         int32_t lutFirst, int32_t lutLast, uint8_t clampValue, int32_t invert)
{
    ApplyLut<filtrix::Kind24>(source, destination, count, lutEntries, lutFirst, lutLast, clampValue, invert);
}

}  // extern "C"
