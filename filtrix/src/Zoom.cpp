// Resampling into 16-bit buffers (the zoom of the C interface).
#include "Zoom.h"

#include <cstring>
#include <type_traits>

// The intrinsics come through Vectors.h (with its quieting of GCC 12's
// reports about them).
#include "Vectors.h"
#include "PixelKinds.h"
#include "Rows.h"

namespace filtrix {

namespace {

// Writes the truncated means of row[columns[x]] for x = 0 .. width - 1, or of
// row[2 x] when everySecond (a plain stride the vectoriser handles).
template <class K>
void CopyColumns(const typename K::Pixel* row, const int32_t* columns, bool everySecond, uint16_t* out, int32_t width)
{
    if (everySecond)
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = static_cast<uint16_t>(K::MeanTrunc(row, 2 * static_cast<size_t>(x)));
    }
    else
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = static_cast<uint16_t>(K::MeanTrunc(row, columns[x]));
    }
}

// Blends row and the row `below` elements further on, column by column, as a
// pixel on a source column interpolates: mean * uy + mean below * ty,
// clamped to 0 .. top and truncated.
template <class K>
void BlendColumns(const typename K::Pixel* row, size_t below, const int32_t* columns, bool everySecond, double uy,
                  double ty, uint16_t* out, int32_t width)
{
    const double top = K::Top;
    const auto blend = [&](size_t c) {
        const double v = K::Mean(row, c) * uy + K::Mean(row, c + below) * ty;
        return static_cast<uint16_t>(v < 0.0 ? 0.0 : (v > top ? top : v));
    };
    if (everySecond)
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = blend(2 * static_cast<size_t>(x));
    }
    else
    {
        for (int32_t x = 0; x < width; ++x)
            out[x] = blend(columns[x]);
    }
}

#if defined(__x86_64__)
// The pixel row[c[i]] and its right-hand neighbour as one 32-bit number (the
// pixel in the low half) for i = 0 .. 3. Four plain loads: a gather
// instruction takes several times longer for the same on this hardware.
__attribute__((target("avx2"))) inline __m128i PixelPairs(const uint16_t* row, const int32_t* c)
{
    uint32_t p[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&p[i], row + c[i], sizeof(uint32_t));
    return _mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]),
                          static_cast<int>(p[3]));
}

// The columns between source pixels of a 16-bit row on a source row:
// out[xs[k]] = row[c[k]] x u[k] + row[c[k] + 1] x t[k], clamped to 0 .. top
// and truncated, four columns at a time. The products and the sum are the
// same double operations as one column at a time. Returns the columns done.
__attribute__((target("avx2"))) size_t BlendBetween16Avx2(const uint16_t* row, const int32_t* c, const double* u,
                                                           const double* t, const int32_t* xs, size_t n, uint16_t* out,
                                                           double top)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(top);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    size_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128i pairs = PixelPairs(row, c + k);
        const __m256d a = _mm256_cvtepi32_pd(_mm_and_si128(pairs, low));
        const __m256d b = _mm256_cvtepi32_pd(_mm_srli_epi32(pairs, 16));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(a, _mm256_loadu_pd(u + k)), _mm256_mul_pd(b, _mm256_loadu_pd(t + k)));
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(v, zero), limit);
        alignas(16) int32_t result[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(result), _mm256_cvttpd_epi32(clamped));
        for (int i = 0; i < 4; ++i)
            out[xs[k + i]] = static_cast<uint16_t>(result[i]);
    }
    return k;
}

// The same between source rows: the four-term sum
// a u uy + b t uy + c u ty + d t ty of the pixel pair at c[k] and the pair
// `below` elements further on, summed left to right as one column at a time.
__attribute__((target("avx2"))) size_t BlendBetweenRows16Avx2(const uint16_t* row, size_t below, const int32_t* c,
                                                               const double* u, const double* t, const int32_t* xs,
                                                               size_t n, double uy, double ty, uint16_t* out, double top)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(top);
    const __m256d vuy = _mm256_set1_pd(uy), vty = _mm256_set1_pd(ty);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const uint16_t* lower = row + below;
    size_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128i upperPairs = PixelPairs(row, c + k);
        const __m128i lowerPairs = PixelPairs(lower, c + k);
        const __m256d a = _mm256_cvtepi32_pd(_mm_and_si128(upperPairs, low));
        const __m256d b = _mm256_cvtepi32_pd(_mm_srli_epi32(upperPairs, 16));
        const __m256d cc = _mm256_cvtepi32_pd(_mm_and_si128(lowerPairs, low));
        const __m256d d = _mm256_cvtepi32_pd(_mm_srli_epi32(lowerPairs, 16));
        const __m256d vu = _mm256_loadu_pd(u + k), vt = _mm256_loadu_pd(t + k);
        __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(a, vu), vuy), _mm256_mul_pd(_mm256_mul_pd(b, vt), vuy));
        v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(cc, vu), vty));
        v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(d, vt), vty));
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(v, zero), limit);
        alignas(16) int32_t result[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(result), _mm256_cvttpd_epi32(clamped));
        for (int i = 0; i < 4; ++i)
            out[xs[k + i]] = static_cast<uint16_t>(result[i]);
    }
    return k;
}

// The interpolating columns of a 16-bit zoom in blocks of up to 32: a
// block's source pixels and their right-hand neighbours lie within 64 words
// from its first floor column, so one pair of loads and a word permutation
// fetch them all.
struct ZoomBlocks
{
    int32_t width = 32;               // columns per block at most (offsets stored per block)
    std::vector<int32_t> start;       // first output column of each block
    std::vector<int32_t> base;        // its floor column
    std::vector<uint32_t> columns;    // columns in the block (1 .. 32)
    std::vector<uint64_t> loads;      // words of the row that may be read from base (up to 64)
    std::vector<uint16_t> offsets;    // 32 per block: floor column - base
    std::vector<double> left, right;  // 1 - t and t of every column, padded by a block
    bool usable = false;
};

// Blocks of up to width columns whose pixel pairs lie within span words of
// the block's first floor column.
ZoomBlocks MakeZoomBlocks(const std::vector<int32_t>& ix, const std::vector<double>& tx, int32_t count, int32_t sw,
                          int32_t width, int32_t span)
{
    ZoomBlocks b;
    b.width = width;
    b.left.assign(static_cast<size_t>(count) + 32, 0.0);
    b.right.assign(static_cast<size_t>(count) + 32, 0.0);
    for (int32_t x = 0; x < count; ++x)
    {
        b.right[x] = tx[x];
        b.left[x] = 1.0 - tx[x];
    }
    for (int32_t x0 = 0; x0 < count;)
    {
        const int32_t first = ix[x0];
        int32_t n = 1;
        while (n < width && x0 + n < count && ix[x0 + n] + 1 - first <= span - 1)
            ++n;
        b.start.push_back(x0);
        b.base.push_back(first);
        b.columns.push_back(static_cast<uint32_t>(n));
        b.loads.push_back(static_cast<uint64_t>(std::min(span, sw - first)));
        for (int32_t i = 0; i < width; ++i)
            b.offsets.push_back(static_cast<uint16_t>(i < n ? ix[x0 + i] - first : 0));
        x0 += n;
    }
    // Strong reductions leave only a few columns per block: the columns four at a time do better.
    b.usable = static_cast<int64_t>(b.start.size()) * (width / 2) <= int64_t{count} + width / 2;
    return b;
}

// Four source words of each output column to doubles, eight columns at a time.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline __m512d WordsToDoubles(__m512i words, int quarter)
{
    __m128i part;
    switch (quarter)
    {
    case 0:
        part = _mm512_extracti32x4_epi32(words, 0);
        break;
    case 1:
        part = _mm512_extracti32x4_epi32(words, 1);
        break;
    case 2:
        part = _mm512_extracti32x4_epi32(words, 2);
        break;
    default:
        part = _mm512_extracti32x4_epi32(words, 3);
        break;
    }
    return _mm512_cvtepi32_pd(_mm256_cvtepu16_epi32(part));
}

// One output row's interpolating columns. Without a lower row (the output
// row falls on a source row) each pixel is a u + b t of its pixel pair;
// with one, a u uy + b t uy + c u ty + d t ty with c and d from the lower
// row, summed left to right: the same double operations as one column at a
// time, then clamped to 0 .. top and truncated.
// The rows the next output row reads (null: none) are fetched into the
// cache meanwhile, block by block.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void ZoomRowBlocks16(const ZoomBlocks& z, const uint16_t* upper,
                                                                         const uint16_t* lower, double uy, double ty,
                                                                         uint16_t* out, double top,
                                                                         const uint16_t* nextUpper,
                                                                         const uint16_t* nextLower)
{
    const __m512d zero = _mm512_setzero_pd(), limit = _mm512_set1_pd(top);
    const __m512d vuy = _mm512_set1_pd(uy), vty = _mm512_set1_pd(ty);
    const __m512i one = _mm512_set1_epi16(1);
    // Local copies of the tables, which the stores cannot change.
    const int32_t* __restrict starts = z.start.data();
    const int32_t* __restrict bases = z.base.data();
    const uint32_t* __restrict counts = z.columns.data();
    const uint64_t* __restrict loads = z.loads.data();
    const uint16_t* __restrict offsetTable = z.offsets.data();
    const double* __restrict left = z.left.data();
    const double* __restrict right = z.right.data();
    const size_t blocks = z.base.size();
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x0 = static_cast<size_t>(starts[k]);
        const int32_t first = bases[k];
        const uint64_t loadMask = loads[k] >= 64 ? ~uint64_t{0} : (uint64_t{1} << loads[k]) - 1;
        const auto lowMask = static_cast<__mmask32>(loadMask), highMask = static_cast<__mmask32>(loadMask >> 32);
        if (nextUpper)
        {
            _mm_prefetch(reinterpret_cast<const char*>(nextUpper + first), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextUpper + first + 32), _MM_HINT_T0);
        }
        if (nextLower)
        {
            _mm_prefetch(reinterpret_cast<const char*>(nextLower + first), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextLower + first + 32), _MM_HINT_T0);
        }
        const __m512i offsets = _mm512_loadu_si512(offsetTable + 32 * k);
        const __m512i neighbours = _mm512_add_epi16(offsets, one);
        const __m512i u0 = _mm512_maskz_loadu_epi16(lowMask, upper + first);
        const __m512i u1 = _mm512_maskz_loadu_epi16(highMask, upper + first + 32);
        const __m512i a = _mm512_permutex2var_epi16(u0, offsets, u1);
        const __m512i b = _mm512_permutex2var_epi16(u0, neighbours, u1);
        __m512i c = a, d = b;
        if (lower)
        {
            const __m512i l0 = _mm512_maskz_loadu_epi16(lowMask, lower + first);
            const __m512i l1 = _mm512_maskz_loadu_epi16(highMask, lower + first + 32);
            c = _mm512_permutex2var_epi16(l0, offsets, l1);
            d = _mm512_permutex2var_epi16(l0, neighbours, l1);
        }
        const uint32_t n = counts[k];
        const uint32_t store = n >= 32 ? ~uint32_t{0} : (uint32_t{1} << n) - 1;
        for (int q = 0; q < 4; ++q)
        {
            const __m512d u = _mm512_loadu_pd(left + x0 + 8 * q);
            const __m512d t = _mm512_loadu_pd(right + x0 + 8 * q);
            const __m512d pa = WordsToDoubles(a, q), pb = WordsToDoubles(b, q);
            __m512d v;
            if (lower)
            {
                const __m512d pc = WordsToDoubles(c, q), pd = WordsToDoubles(d, q);
                v = _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(pa, u), vuy), _mm512_mul_pd(_mm512_mul_pd(pb, t), vuy));
                v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(pc, u), vty));
                v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_mul_pd(pd, t), vty));
            }
            else
            {
                v = _mm512_add_pd(_mm512_mul_pd(pa, u), _mm512_mul_pd(pb, t));
            }
            v = _mm512_min_pd(_mm512_max_pd(v, zero), limit);
            const __m128i words = _mm256_cvtepi32_epi16(_mm512_cvttpd_epi32(v));
            _mm_mask_storeu_epi16(out + x0 + 8 * q, static_cast<__mmask8>(store >> (8 * q)), words);
        }
    }
}


// The same for processors with AVX2 only, in blocks of up to 8 columns whose
// pixel pairs lie within 16 words: the words widened to 32 bits are picked
// by two 8-lane permutations. The double operations are those above.
// Eight results of a block (0 .. 65535 each, which the unsigned pack keeps)
// stored as words, only the block's n columns.
__attribute__((target("avx2"))) inline void StoreBlockWords(uint16_t* out, __m128i low, __m128i high, uint32_t n)
{
    const __m128i words = _mm_packus_epi32(low, high);
    if (n == 8)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
        return;
    }
    alignas(16) uint16_t kept[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(kept), words);
    std::memcpy(out, kept, n * sizeof(uint16_t));
}

__attribute__((target("avx2"))) inline __m256i PickWords(__m256i w0, __m256i w1, __m256i index)
{
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i inLow = _mm256_permutevar8x32_epi32(w0, _mm256_and_si256(index, seven));
    const __m256i inHigh = _mm256_permutevar8x32_epi32(w1, _mm256_and_si256(index, seven));
    return _mm256_blendv_epi8(inLow, inHigh, _mm256_cmpgt_epi32(index, seven));
}

// Sixteen words from p (those beyond count read as 0) as two vectors of
// eight 32-bit numbers.
__attribute__((target("avx2"))) inline void LoadWords16(const uint16_t* p, uint64_t count, __m256i& w0, __m256i& w1)
{
    __m256i raw;
    if (count >= 16)
    {
        raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    else
    {
        alignas(32) uint16_t words[16] = {};
        std::memcpy(words, p, static_cast<size_t>(count) * sizeof(uint16_t));
        raw = _mm256_load_si256(reinterpret_cast<const __m256i*>(words));
    }
    w0 = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(raw));
    w1 = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(raw, 1));
}

// The same for processors with AVX2 only, in two passes. The left-hand
// products of a source row, pixel times 1 - t and right-hand neighbour
// times t for every interpolating column, depend on the row alone, and an
// enlarged row serves as the upper and then the lower row of several output
// rows: they are computed once per source row (ZoomTerms16Avx2) and kept,
// and each output row then sums its rows' products (ZoomSumTerms16Avx2).
// The sums are those of the four-term formula, in its order: a u uy + b t uy
// + c u ty + d t ty, or a u + b t on a source row, each product rounded as
// there; so the results are the same doubles.
// Terms hold count + 8 doubles: the last block writes up to 8 beyond.
__attribute__((target("avx2"))) void ZoomTerms16Avx2(const ZoomBlocks& z, const uint16_t* row, double* leftTerms,
                                                      double* rightTerms)
{
    const __m256i one = _mm256_set1_epi32(1);
    const int32_t* __restrict starts = z.start.data();
    const int32_t* __restrict bases = z.base.data();
    const uint64_t* __restrict loads = z.loads.data();
    const uint16_t* __restrict offsetTable = z.offsets.data();
    const double* __restrict left = z.left.data();
    const double* __restrict right = z.right.data();
    const size_t blocks = z.base.size();
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x0 = static_cast<size_t>(starts[k]);
        const __m256i offsets =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsetTable + 8 * k)));
        __m256i w0, w1;
        LoadWords16(row + bases[k], loads[k], w0, w1);
        const __m256i a = PickWords(w0, w1, offsets), b = PickWords(w0, w1, _mm256_add_epi32(offsets, one));
        _mm256_storeu_pd(leftTerms + x0,
                         _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)), _mm256_loadu_pd(left + x0)));
        _mm256_storeu_pd(leftTerms + x0 + 4, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                                            _mm256_loadu_pd(left + x0 + 4)));
        _mm256_storeu_pd(rightTerms + x0,
                         _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(b)), _mm256_loadu_pd(right + x0)));
        _mm256_storeu_pd(rightTerms + x0 + 4, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1)),
                                                             _mm256_loadu_pd(right + x0 + 4)));
    }
}

// Four columns of a row between source rows, and of a row on a source row,
// from the terms below: clamped and truncated.
__attribute__((target("avx2"))) inline __m128i SumFourTerms(const double* upperLeft, const double* upperRight,
                                                            const double* lowerLeft, const double* lowerRight,
                                                            size_t x, __m256d uy, __m256d ty, __m256d zero,
                                                            __m256d limit)
{
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(upperLeft + x), uy),
                              _mm256_mul_pd(_mm256_loadu_pd(upperRight + x), uy));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(lowerLeft + x), ty));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_loadu_pd(lowerRight + x), ty));
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), limit));
}

__attribute__((target("avx2"))) inline __m128i SumTwoTerms(const double* left, const double* right, size_t x,
                                                           __m256d zero, __m256d limit)
{
    const __m256d v = _mm256_add_pd(_mm256_loadu_pd(left + x), _mm256_loadu_pd(right + x));
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), limit));
}

// One output row's interpolating columns from the terms of its upper row
// and, between source rows, of its lower row (null on a source row):
// clamped to 0 .. top and truncated. The terms are read up to the next
// multiple of 8 columns (see above).
__attribute__((target("avx2"))) void ZoomSumTerms16Avx2(const double* upperLeft, const double* upperRight,
                                                         const double* lowerLeft, const double* lowerRight, double uy,
                                                         double ty, uint16_t* out, int32_t count, double top)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(top);
    const __m256d vuy = _mm256_set1_pd(uy), vty = _mm256_set1_pd(ty);
    const size_t n = static_cast<size_t>(count);
    size_t x = 0;
    if (lowerLeft)
    {
        for (; x + 8 <= n; x += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_packus_epi32(SumFourTerms(upperLeft, upperRight, lowerLeft, lowerRight, x, vuy, vty,
                                                           zero, limit),
                                              SumFourTerms(upperLeft, upperRight, lowerLeft, lowerRight, x + 4, vuy,
                                                           vty, zero, limit)));
        if (x < n)
            StoreBlockWords(out + x,
                            SumFourTerms(upperLeft, upperRight, lowerLeft, lowerRight, x, vuy, vty, zero, limit),
                            SumFourTerms(upperLeft, upperRight, lowerLeft, lowerRight, x + 4, vuy, vty, zero, limit),
                            static_cast<uint32_t>(n - x));
        return;
    }
    for (; x + 8 <= n; x += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi32(SumTwoTerms(upperLeft, upperRight, x, zero, limit),
                                          SumTwoTerms(upperLeft, upperRight, x + 4, zero, limit)));
    if (x < n)
        StoreBlockWords(out + x, SumTwoTerms(upperLeft, upperRight, x, zero, limit),
                        SumTwoTerms(upperLeft, upperRight, x + 4, zero, limit), static_cast<uint32_t>(n - x));
}

// One output row's interpolating columns as if each fell on its floor
// column (t = 0, u = 1), where the right-hand terms of the sums above add
// exactly +0: without a lower row the pixel itself, with one a uy + c ty,
// clamped and truncated. The columns between source pixels come out wrong;
// the caller writes them afterwards.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void ZoomRowOnColumns16(const ZoomBlocks& z, const uint16_t* upper,
                                                                            const uint16_t* lower, double uy,
                                                                            double ty, uint16_t* out, double top)
{
    const __m512d zero = _mm512_setzero_pd(), limit = _mm512_set1_pd(top);
    const __m512d vuy = _mm512_set1_pd(uy), vty = _mm512_set1_pd(ty);
    const size_t blocks = z.base.size();
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x0 = static_cast<size_t>(z.start[k]);
        const int32_t first = z.base[k];
        const uint64_t loadMask = z.loads[k] >= 64 ? ~uint64_t{0} : (uint64_t{1} << z.loads[k]) - 1;
        const auto lowMask = static_cast<__mmask32>(loadMask), highMask = static_cast<__mmask32>(loadMask >> 32);
        const __m512i offsets = _mm512_loadu_si512(z.offsets.data() + 32 * k);
        const __m512i a = _mm512_permutex2var_epi16(_mm512_maskz_loadu_epi16(lowMask, upper + first), offsets,
                                                    _mm512_maskz_loadu_epi16(highMask, upper + first + 32));
        const uint32_t n = z.columns[k];
        const uint32_t store = n >= 32 ? ~uint32_t{0} : (uint32_t{1} << n) - 1;
        if (!lower)
        {
            _mm512_mask_storeu_epi16(out + x0, store, a);
            continue;
        }
        const __m512i c = _mm512_permutex2var_epi16(_mm512_maskz_loadu_epi16(lowMask, lower + first), offsets,
                                                    _mm512_maskz_loadu_epi16(highMask, lower + first + 32));
        for (int q = 0; q < 4; ++q)
        {
            __m512d v =
                _mm512_add_pd(_mm512_mul_pd(WordsToDoubles(a, q), vuy), _mm512_mul_pd(WordsToDoubles(c, q), vty));
            v = _mm512_min_pd(_mm512_max_pd(v, zero), limit);
            const __m128i words = _mm256_cvtepi32_epi16(_mm512_cvttpd_epi32(v));
            _mm_mask_storeu_epi16(out + x0 + 8 * q, static_cast<__mmask8>(store >> (8 * q)), words);
        }
    }
}

// The same with AVX2 only.
__attribute__((target("avx2"))) void ZoomRowOnColumns16Avx2(const ZoomBlocks& z, const uint16_t* upper,
                                                             const uint16_t* lower, double uy, double ty,
                                                             uint16_t* out, double top)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(top);
    const __m256d vuy = _mm256_set1_pd(uy), vty = _mm256_set1_pd(ty);
    const size_t blocks = z.base.size();
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x0 = static_cast<size_t>(z.start[k]);
        const int32_t first = z.base[k];
        const __m256i offsets =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(z.offsets.data() + 8 * k)));
        __m256i w0, w1;
        LoadWords16(upper + first, z.loads[k], w0, w1);
        const __m256i a = PickWords(w0, w1, offsets);
        __m128i results[2] = {_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)};
        if (lower)
        {
            LoadWords16(lower + first, z.loads[k], w0, w1);
            const __m256i c = PickWords(w0, w1, offsets);
            for (int q = 0; q < 2; ++q)
            {
                const __m256d pa = _mm256_cvtepi32_pd(results[q]);
                const __m256d pc = _mm256_cvtepi32_pd(q ? _mm256_extracti128_si256(c, 1) : _mm256_castsi256_si128(c));
                __m256d v = _mm256_add_pd(_mm256_mul_pd(pa, vuy), _mm256_mul_pd(pc, vty));
                v = _mm256_min_pd(_mm256_max_pd(v, zero), limit);
                results[q] = _mm256_cvttpd_epi32(v);
            }
        }
        StoreBlockWords(out + x0, results[0], results[1], z.columns[k]);
    }
}

// out[x] = row[2 x] for x = 0 .. width - 1: the low words of 32-bit lanes,
// packed sixteen at a time.
__attribute__((target("avx2"))) void CopyEverySecond16(const uint16_t* row, uint16_t* out, int32_t width)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int32_t x = 0;
    // A load ends at row[2 x + 31], before row[2 (width - 1)], the last
    // pixel read.
    for (; x + 16 <= width - 1; x += 16)
    {
        const __m256i p0 = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2 * x)), low);
        const __m256i p1 =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2 * x + 16)), low);
        // The pack interleaves the two inputs' halves; the permutation
        // restores the order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(p0, p1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), words);
    }
    for (; x < width; ++x)
        out[x] = row[2 * static_cast<size_t>(x)];
}

// out[x] = upper[2 x] uy + lower[2 x] ty, clamped to 0 .. top and truncated,
// for x = 0 .. width - 1, eight at a time: a row between source rows whose
// columns all fall on every second source column. Returns the columns done.
__attribute__((target("avx2"))) int32_t BlendEverySecond16(const uint16_t* upper, const uint16_t* lower, double uy,
                                                            double ty, uint16_t* out, int32_t width, double top)
{
    const __m256d zero = _mm256_setzero_pd(), limit = _mm256_set1_pd(top);
    const __m256d vuy = _mm256_set1_pd(uy), vty = _mm256_set1_pd(ty);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int32_t x = 0;
    // A load ends at upper[2 x + 15], before upper[2 (width - 1)].
    for (; x + 9 <= width; x += 8)
    {
        const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 2 * x)), low);
        const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 2 * x)), low);
        __m128i results[2];
        for (int q = 0; q < 2; ++q)
        {
            const __m256d pa = _mm256_cvtepi32_pd(q ? _mm256_extracti128_si256(a, 1) : _mm256_castsi256_si128(a));
            const __m256d pc = _mm256_cvtepi32_pd(q ? _mm256_extracti128_si256(c, 1) : _mm256_castsi256_si128(c));
            __m256d v = _mm256_add_pd(_mm256_mul_pd(pa, vuy), _mm256_mul_pd(pc, vty));
            v = _mm256_min_pd(_mm256_max_pd(v, zero), limit);
            results[q] = _mm256_cvttpd_epi32(v);
        }
        // The results lie in 0 .. 65535: the unsigned pack keeps them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi32(results[0], results[1]));
    }
    return x;
}
#endif

// The interpolating columns that do not fall on a source column (t != 0),
// with their floor columns and weights side by side.
struct BetweenColumns
{
    std::vector<int32_t> x, column;
    std::vector<double> left, right;  // 1 - t and t
};

// Writes those columns of an output row whose upper source row starts at
// pixel r0: on a source row (onRow) a u + b t, else the four-term sum with
// the row below, as the plain loop sums them; 16-bit rows four columns at a
// time when fourAtATime.
template <class K>
void WriteBetween(const BetweenColumns& b, const typename K::Pixel* source, size_t r0, int32_t sw, bool onRow,
                  double uy, double ty, bool fourAtATime, uint16_t* out)
{
    const double top = K::Top;
    const auto clampOut = [top](double v) { return static_cast<uint16_t>(v < 0.0 ? 0.0 : (v > top ? top : v)); };
    const size_t n = b.x.size();
    size_t k = 0;
#if defined(__x86_64__)
    if constexpr (std::is_same_v<K, Kind16>)
        if (fourAtATime)
            k = onRow ? BlendBetween16Avx2(source + r0, b.column.data(), b.left.data(), b.right.data(), b.x.data(), n,
                                           out, top)
                      : BlendBetweenRows16Avx2(source + r0, static_cast<size_t>(sw), b.column.data(), b.left.data(),
                                               b.right.data(), b.x.data(), n, uy, ty, out, top);
#else
    (void)fourAtATime;
#endif
    for (; k < n; ++k)
    {
        const size_t c = r0 + b.column[k];
        const double t = b.right[k], u = b.left[k];
        if (onRow)
            out[b.x[k]] = clampOut(K::Mean(source, c) * u + K::Mean(source, c + 1) * t);
        else
            out[b.x[k]] = clampOut(K::Mean(source, c) * u * uy + K::Mean(source, c + 1) * t * uy +
                                   K::Mean(source, c + sw) * u * ty + K::Mean(source, c + sw + 1) * t * ty);
    }
}

// True when columns[x] is 2 x for every x (those marked in skip aside) and
// 2 x stays inside a row of sourceWidth.
inline bool EverySecondColumn(const std::vector<int32_t>& columns, const std::vector<int32_t>& skip, int32_t sourceWidth)
{
    const auto width = static_cast<int32_t>(columns.size());
    if (width < 1 || 2 * static_cast<int64_t>(width - 1) > sourceWidth - 1)
        return false;
    size_t k = 0;
    for (int32_t x = 0; x < width; ++x)
    {
        if (k < skip.size() && skip[k] == x)
        {
            ++k;
            continue;
        }
        if (columns[x] != 2 * x)
            return false;
    }
    return true;
}

// Each of the row's pixels written twice, in one 32-bit store (an exact
// doubling). The pointers and the count are parameters, not a closure's
// members: a store may alias any memory, so members would be read again
// after every store.
inline void WriteEachTwice(const uint16_t* row, uint16_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
    {
        const uint32_t pair = row[x] * 0x10001u;
        std::memcpy(out + 2 * static_cast<size_t>(x), &pair, sizeof pair);
    }
}

template <class K>
void Zoom(const typename K::Pixel* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
          int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
          int32_t kernelHeight, bool anySize)
{
    if (!source || !destination || sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
        return;
    const double top = K::Top;
    const int32_t sw = sourceWidth, sh = sourceHeight, dw = destinationWidth, dh = destinationHeight;
    const size_t workPerRow = static_cast<size_t>(dw);

    if (kernelWidth < 0 || kernelHeight < 0)
    {
        // Bilinear. The per-column terms depend on x only and are computed once.
        std::vector<int32_t> ix(static_cast<size_t>(dw));
        std::vector<double> tx(static_cast<size_t>(dw));
        const double inverseWidth = 1.0 / dw;
        for (int32_t x = 0; x < dw; ++x)
        {
            const double fx = x * inverseWidth * sw;
            const double fl = std::floor(fx);
            ix[x] = static_cast<int32_t>(fl);
            tx[x] = fx - fl;
        }
        // The floor column never decreases along the row.
        int32_t interpolateEnd = 0;
        while (interpolateEnd < dw && ix[interpolateEnd] < sw - 1)
            ++interpolateEnd;
        // Interpolating columns that fall exactly on a source column (t is 0,
        // as for most columns of a zoom by a whole factor) and the others.
        // With t = 0 the right-hand terms are exactly +0 and the factor
        // u = 1 changes nothing, so the shorter sums below give the same
        // doubles as the full four-term sum.
        BetweenColumns between;
        for (int32_t x = 0; x < interpolateEnd; ++x)
            if (tx[x] != 0.0)
            {
                between.x.push_back(x);
                between.column.push_back(ix[x]);
                between.right.push_back(tx[x]);
                between.left.push_back(1.0 - tx[x]);
            }
        // The whole-row passes below are overwritten in the between columns,
        // so only the others need to follow the stride.
        const bool copyEverySecond = EverySecondColumn(ix, between.x, sw);
#if defined(__x86_64__)
        const bool fourAtATime = std::is_same_v<K, Kind16> && Vectors() != VectorLevel::Plain;
        if constexpr (std::is_same_v<K, Kind16>)
        {
            const VectorLevel level = Vectors();
            if (level != VectorLevel::Plain)
            {
                const bool wide = level == VectorLevel::Avx512;
                const ZoomBlocks blocks =
                    wide ? MakeZoomBlocks(ix, tx, interpolateEnd, sw, 32, 64) : MakeZoomBlocks(ix, tx, interpolateEnd, sw, 8, 16);
                if (blocks.usable)
                {
                    // With few columns between source pixels (a reduction by
                    // a whole factor, where the rounding of x / dw moves only
                    // some columns off their source column) the blocks take
                    // every column as on its floor column, and the between
                    // columns are written afterwards, four at a time. Those
                    // cost several times a column of the blocks: on a 3000 x
                    // 1500 source, halving (17% between) took 0.26 instead of
                    // 0.41 ms with AVX-512 and 0.30 instead of 1.0 with AVX2,
                    // a 2400 wide one (36%) the same with AVX-512 and 0.42
                    // instead of 0.71 ms with AVX2; two thirds (50%) took
                    // twice as long with AVX-512 and a quarter longer with
                    // AVX2.
                    const size_t betweenCount = between.x.size(), count = static_cast<size_t>(interpolateEnd);
                    const bool onColumns = wide ? betweenCount * 4 <= count : betweenCount * 5 <= count * 2;
                    // The source row of output row y and the one below it
                    // when the row interpolates (null when it falls on a
                    // source row or copies the last one).
                    struct Rows
                    {
                        const uint16_t* upper;
                        const uint16_t* lower;
                        double ty;
                        bool last;
                    };
                    const auto rowsOf = [&](int32_t y) {
                        const double fy = (static_cast<double>(y) / dh) * sh;
                        const double fl = std::floor(fy);
                        const int32_t iy = static_cast<int32_t>(fl);
                        const double ty = fy - fl;
                        const uint16_t* row = source + static_cast<size_t>(iy) * sw;
                        const bool last = iy >= sh - 1;
                        return Rows{row, last || ty == 0.0 ? nullptr : row + sw, ty, last};
                    };
                    // The products of the last two source rows a band used
                    // (AVX2 only: see ZoomTerms16Avx2).
                    struct RowTerms
                    {
                        const ZoomBlocks& blocks;
                        size_t length;
                        double* store = nullptr;
                        const uint16_t* held[2] = {nullptr, nullptr};
                        double* slots[2][2] = {};
                        int recent = 0;
                        // The terms of row, computed unless held; the row
                        // kept (the other one the caller needs) stays.
                        const double* const* Of(const uint16_t* row, const uint16_t* keep = nullptr)
                        {
                            for (int i = 0; i < 2; ++i)
                                if (held[i] == row)
                                {
                                    recent = i;
                                    return slots[i];
                                }
                            if (!store)
                            {
                                // Kept per thread: bands are short, and a
                                // fresh buffer for each would cost its pages.
                                // Nothing of an earlier band is read.
                                static thread_local std::vector<double> kept;
                                if (kept.size() < 4 * length)
                                    kept.assign(4 * length, 0.0);
                                store = kept.data();
                                for (int i = 0; i < 4; ++i)
                                    slots[i / 2][i % 2] = store + i * length;
                            }
                            const int slot = held[0] == keep ? 1 : held[1] == keep ? 0 : 1 - recent;
                            ZoomTerms16Avx2(blocks, row, slots[slot][0], slots[slot][1]);
                            held[slot] = row;
                            recent = slot;
                            return slots[slot];
                        }
                    };
                    ForRowsPooled(dh, workPerRow, [&](int y0, int y1) {
                        RowTerms terms{blocks, static_cast<size_t>(interpolateEnd) + 8};
                        Rows next = rowsOf(y0);
                        for (int32_t y = y0; y < y1; ++y)
                        {
                            const Rows rows = next;
                            if (y + 1 < y1)
                                next = rowsOf(y + 1);
                            uint16_t* out = destination + static_cast<size_t>(y) * dw;
                            const uint16_t* row = rows.upper;
                            // The last source row copies; the columns whose
                            // floor column is the last one copy too.
                            if (rows.last)
                            {
                                CopyColumns<K>(row, ix.data(), false, out, dw);
                                continue;
                            }
                            if (onColumns && copyEverySecond && !rows.lower)
                            {
                                // A source row, read every second pixel.
                                CopyEverySecond16(row, out, dw);
                            }
                            else if (onColumns && copyEverySecond)
                            {
                                const double uy = 1.0 - rows.ty;
                                // A row between source rows, the same way.
                                const int32_t x =
                                    BlendEverySecond16(row, rows.lower, uy, rows.ty, out, interpolateEnd, top);
                                BlendColumns<K>(row + 2 * static_cast<size_t>(x), sw, nullptr, true, uy, rows.ty,
                                                out + x, interpolateEnd - x);
                                for (int32_t c = interpolateEnd; c < dw; ++c)
                                    out[c] = row[ix[c]];
                            }
                            else
                            {
                                const bool more = y + 1 < y1;
                                if (onColumns && wide)
                                    ZoomRowOnColumns16(blocks, row, rows.lower, 1.0 - rows.ty, rows.ty, out, top);
                                else if (onColumns)
                                    ZoomRowOnColumns16Avx2(blocks, row, rows.lower, 1.0 - rows.ty, rows.ty, out, top);
                                else if (wide)
                                    ZoomRowBlocks16(blocks, row, rows.lower, 1.0 - rows.ty, rows.ty, out, top,
                                                    more ? next.upper : nullptr, more ? next.lower : nullptr);
                                else
                                {
                                    const double* lowerLeft = nullptr;
                                    const double* lowerRight = nullptr;
                                    const double* const* upperTerms = terms.Of(row, rows.lower);
                                    if (rows.lower)
                                    {
                                        const double* const* lowerTerms = terms.Of(rows.lower, row);
                                        lowerLeft = lowerTerms[0];
                                        lowerRight = lowerTerms[1];
                                    }
                                    ZoomSumTerms16Avx2(upperTerms[0], upperTerms[1], lowerLeft, lowerRight,
                                                       1.0 - rows.ty, rows.ty, out, interpolateEnd, top);
                                }
                                for (int32_t x = interpolateEnd; x < dw; ++x)
                                    out[x] = row[ix[x]];
                            }
                            if (onColumns)
                                WriteBetween<K>(between, source, static_cast<size_t>(row - source), sw, !rows.lower,
                                                1.0 - rows.ty, rows.ty, true, out);
                        }
                    }, anySize);
                    return;
                }
            }
        }
#else
        const bool fourAtATime = false;
#endif
        // Zoom runs on every redraw: the pooled workers avoid starting
        // threads per call. Each row is computed by exactly one band, so the
        // result does not depend on the number of threads.
        ForRowsPooled(dh, workPerRow, [&](int y0, int y1) {
            for (int32_t y = y0; y < y1; ++y)
            {
                const double fy = (static_cast<double>(y) / dh) * sh;
                const double fl = std::floor(fy);
                const int32_t iy = static_cast<int32_t>(fl);
                const double ty = fy - fl;
                const double uy = 1.0 - ty;
                uint16_t* out = destination + static_cast<size_t>(y) * dw;
                const size_t r0 = static_cast<size_t>(iy) * sw;
                // Columns before interpolateEnd interpolate (their floor
                // column is not the last one) unless this is the last source
                // row; the rest copy.
                const bool lastRow = iy >= sh - 1;
                if (lastRow || ty == 0.0)
                {
                    // On a source row (or the last one, which copies): on a
                    // source pixel the sum is the pixel's mean itself, which
                    // the copy truncates in the same way. One pass over the
                    // whole row, then the columns between source pixels.
                    // The last row keeps the between columns' own floor
                    // column, so the stride may be used only when they are
                    // overwritten.
                    CopyColumns<K>(source + r0 * K::Elements, ix.data(), copyEverySecond && !lastRow, out, dw);
                    // uy = 1 and ty = 0, so the lower terms add exactly +0.
                    if (!lastRow)
                        WriteBetween<K>(between, source, r0, sw, true, uy, ty, fourAtATime, out);
                    continue;
                }
                // On a source column t = 0 and u = 1: the right-hand terms
                // add exactly +0. That shorter sum goes over the whole
                // interpolated part first; the between columns then get
                // the full one.
                BlendColumns<K>(source + r0 * K::Elements, sw, ix.data(), copyEverySecond, uy, ty, out, interpolateEnd);
                WriteBetween<K>(between, source, r0, sw, false, uy, ty, fourAtATime, out);
                for (int32_t x = interpolateEnd; x < dw; ++x)
                    out[x] = static_cast<uint16_t>(K::MeanTrunc(source, r0 + ix[x]));
            }
        }, anySize);
        return;
    }

    // Nearest neighbour, optionally followed by the kernel.
    const double rowStep = 1.0 / (static_cast<double>(dh) / sh);
    const double columnStep = 1.0 / (static_cast<double>(dw) / sw);
    std::vector<int32_t> sx(static_cast<size_t>(dw));
    for (int32_t x = 0; x < dw; ++x)
        sx[x] = static_cast<int32_t>(std::min<int64_t>(Trunc(x * columnStep), sw - 1));
    const bool withKernel = kernel && kernelWidth >= 1 && kernelHeight >= 1;
    if (!withKernel)
    {
        // Down by exactly two (the usual half-size view): the columns are
        // 0, 2, 4, ... and are read directly instead of through the table.
        // Up by exactly two, each source pixel is written twice in one
        // 32-bit store.
        const bool everySecond = EverySecondColumn(sx, {}, sw);
        bool twice = std::is_same_v<K, Kind16> && dw == 2 * static_cast<int64_t>(sw);
        for (int32_t x = 0; twice && x < dw; ++x)
            twice = sx[x] == x / 2;
        ForRowsPooled(dh, workPerRow, [&](int y0, int y1) {
            int32_t previous = -1;
            for (int32_t y = y0; y < y1; ++y)
            {
                const int32_t sy = static_cast<int32_t>(std::min<int64_t>(Trunc(y * rowStep), sh - 1));
                uint16_t* out = destination + static_cast<size_t>(y) * dw;
                // An enlargement reads each source row for several output
                // rows in a row: the row above is the same.
                if (sy == previous)
                {
                    std::memcpy(out, out - dw, static_cast<size_t>(dw) * sizeof(uint16_t));
                    continue;
                }
                previous = sy;
                const size_t r = static_cast<size_t>(sy) * sw;
                if constexpr (std::is_same_v<K, Kind16>)
                {
                    if (twice)
                    {
                        WriteEachTwice(source + r, out, sw);
                        continue;
                    }
                }
                CopyColumns<K>(source + r * K::Elements, sx.data(), everySecond, out, dw);
            }
        }, anySize);
        return;
    }
    const int32_t hw = kernelWidth / 2, hh = kernelHeight / 2;
    const auto kernelRows = [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y)
        {
            const int32_t sy = static_cast<int32_t>(std::min<int64_t>(Trunc(y * rowStep), sh - 1));
            uint16_t* out = destination + static_cast<size_t>(y) * dw;
            for (int32_t x = 0; x < dw; ++x)
            {
                double acc = 0.0;
                for (int32_t ky = 0; ky < kernelHeight; ++ky)
                {
                    const size_t r = static_cast<size_t>(MirrorIndex(int64_t{sy} + ky - hh, sh)) * sw;
                    const double* k = kernel + static_cast<size_t>(ky) * kernelWidth;
                    for (int32_t kx = 0; kx < kernelWidth; ++kx)
                        acc += K::Mean(source, r + MirrorIndex(int64_t{sx[x]} + kx - hw, sw)) * k[kx];
                }
                acc = acc < 0.0 ? 0.0 : (acc > top ? top : acc);
                out[x] = static_cast<uint16_t>(acc);
            }
        }
    };
    if (anySize)
        ForRowsPooled(dh, workPerRow * kernelWidth * kernelHeight, kernelRows, true);
    else
        ForRows(dh, workPerRow * kernelWidth * kernelHeight, kernelRows, nullptr);
}

}  // namespace

void Zoom8(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
           int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
           int32_t kernelHeight, bool anySize)
{
    Zoom<Kind8>(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel, kernelWidth,
                kernelHeight, anySize);
}

void Zoom16(const uint16_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
            int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
            int32_t kernelHeight, bool anySize)
{
    Zoom<Kind16>(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel,
                 kernelWidth, kernelHeight, anySize);
}

void Zoom24(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint16_t* destination,
            int32_t destinationWidth, int32_t destinationHeight, const double* kernel, int32_t kernelWidth,
            int32_t kernelHeight, bool anySize)
{
    Zoom<Kind24>(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel,
                 kernelWidth, kernelHeight, anySize);
}

}  // namespace filtrix
