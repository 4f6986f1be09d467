// Row kernels in plain and wide-vector forms (see Vectors.h).
#include "Vectors.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace filtrix {

namespace {

// Weighted row sums, clamping, truncation and range scans over pixel rows, each with a scalar form
// and forms for wider vectors. Public functions ask Vectors() for a level that is detected once
// and then kept. Sums picks one complete kernel per level, while the other operations use their
// AVX2 form for both vector levels. Except for WidenWordsAvx2, which finishes its row, those AVX2
// helpers return how many leading elements they wrote, and the public function's scalar loop
// continues from exactly that index. Apart from the stored level no state is shared, so calls need
// no particular order.
VectorLevel DetectVectors()
{
#if defined(__x86_64__)
    VectorLevel best = VectorLevel::Plain;
    if (__builtin_cpu_supports("avx2"))
        best = VectorLevel::Avx2;
    // All three features are required because SumsAvx512 is compiled for all three; a processor
    // with only some of them stays at the level found so far.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        best = VectorLevel::Avx512;
    // The variable can only lower the level. "avx2" on a processor without AVX2 still ends at
    // Plain, and any other text, "avx512" included, leaves the detected level in place.
    if (const char* text = std::getenv("FILTRIX_VECTORS"))
    {
        if (std::strcmp(text, "plain") == 0)
            return VectorLevel::Plain;
        if (std::strcmp(text, "avx2") == 0 && best != VectorLevel::Plain)
            return VectorLevel::Avx2;
    }
    return best;
#else
    return VectorLevel::Plain;
#endif
}

// The plain form: one pass over the row per tap.
template <class T>
void SumsPlain(const T* const* in, const double* weights, int taps, int width, double* sums)
{
    // The restrict qualifiers promise that sums overlaps none of the input rows; with an overlap
    // the compiler's reordering of loads and stores could change the result.
    double* __restrict out = sums;
    // Zeroing first lets every tap use the same += step, and with taps equal to 0 the row comes
    // out as zeros.
    for (int x = 0; x < width; ++x)
        out[x] = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const double w = weights[k];
        const T* __restrict row = in[k];
        for (int x = 0; x < width; ++x)
            out[x] += static_cast<double>(row[x]) * w;
    }
}

#if defined(__x86_64__)
// With these vector types +, - and * work lane by lane, so SumsBlocked can be written once and
// instantiated for 4 or 8 doubles.
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// Four words widened to doubles.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline Double4 WidenFourWords(const uint16_t* p)
{
    // Loads exactly 8 bytes, the four words wanted, so nothing beyond p[3] is touched. The words
    // are zero-extended, which keeps 65535 positive in the signed conversion that follows.
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return (Double4)_mm256_cvtepi32_pd(_mm_cvtepu16_epi32(words));
}

// A vector of narrow values widened to doubles. Words go by way of 32-bit
// integers, one instruction a step (exact either way): the compiler makes a
// direct conversion of unsigned words one value at a time. The AVX2 form
// serves the wider vectors as well (their instruction sets include it).
template <class V, class T>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void Widen(const T* p, V& v)
{
    // The number of doubles in V, and so the number of elements read from p.
    constexpr int L = sizeof(V) / sizeof(double);
    if constexpr (std::is_same_v<T, uint16_t> && (L == 4 || L == 8))
    {
        // The halves of a wider vector are joined in registers: stored to
        // memory one by one and read back whole, each read waits for both.
        if constexpr (L == 4)
            v = WidenFourWords(p);
        else
            v = __builtin_shufflevector(WidenFourWords(p), WidenFourWords(p + 4), 0, 1, 2, 3, 4, 5, 6, 7);
    }
    else
    {
        typedef T Narrow __attribute__((vector_size(sizeof(T) * L)));
        Narrow n;
        // memcpy makes the load valid for any alignment of p and reads exactly L elements.
        std::memcpy(&n, p, sizeof n);
        v = __builtin_convertvector(n, V);
    }
}

// Blocks of four vectors of pixels, all taps added into registers before the
// block is stored: the row of sums is written once instead of once per tap.
// Inlined into the functions below, which set the instruction set.
template <class V, class T>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void SumsBlocked(const T* const* in,
                                                                               const double* weights, int taps,
                                                                               int width, double* sums)
{
    constexpr int L = sizeof(V) / sizeof(double);
    int x = 0;
    // A block is 16 pixels for Double4 and 32 for Double8. With width 37 and Double8, one block
    // covers pixels 0 to 31 and the loop further down does the last 5 singly.
    for (; x + 4 * L <= width; x += 4 * L)
    {
        V a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int k = 0; k < taps; ++k)
        {
            const T* p = in[k] + x;
            // Spreads one weight over all lanes. Subtracting +0 leaves every value as it is, -0
            // included, whereas adding +0 would turn a -0 weight into +0.
            const V w = weights[k] - V{};
            V v0, v1, v2, v3;
            if constexpr (std::is_same_v<T, double>)
            {
                std::memcpy(&v0, p, sizeof v0);
                std::memcpy(&v1, p + L, sizeof v1);
                std::memcpy(&v2, p + 2 * L, sizeof v2);
                std::memcpy(&v3, p + 3 * L, sizeof v3);
            }
            else
            {
                Widen(p, v0);
                Widen(p + L, v1);
                Widen(p + 2 * L, v2);
                Widen(p + 3 * L, v3);
            }
            // Each register gathers its own pixels and the taps are added in index order. Adding
            // across lanes or reordering taps would change the rounding and break agreement with
            // SumsPlain.
            a0 = a0 + v0 * w;
            a1 = a1 + v1 * w;
            a2 = a2 + v2 * w;
            a3 = a3 + v3 * w;
        }
        std::memcpy(sums + x, &a0, sizeof a0);
        std::memcpy(sums + x + L, &a1, sizeof a1);
        std::memcpy(sums + x + 2 * L, &a2, sizeof a2);
        std::memcpy(sums + x + 3 * L, &a3, sizeof a3);
    }
    for (; x < width; ++x)
    {
        // Starts from +0 like the block registers, so a pixel gets the same sum whether it falls
        // in a block or in the remainder.
        double s = 0.0;
        for (int k = 0; k < taps; ++k)
            s = s + static_cast<double>(in[k][x]) * weights[k];
        sums[x] = s;
    }
}

template <class T>
__attribute__((target("avx2"))) void SumsAvx2(const T* const* in, const double* weights, int taps, int width,
                                              double* sums)
{
    SumsBlocked<Double4>(in, weights, taps, width, sums);
}

template <class T>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void SumsAvx512(const T* const* in, const double* weights,
                                                                    int taps, int width, double* sums)
{
    SumsBlocked<Double8>(in, weights, taps, width, sums);
}

// Four sums clamped and truncated: NaN to 0, then the upper bound, then the
// lower one (which wins where both apply, as in the scalar rule).
__attribute__((target("avx2"))) inline __m128i ClampTruncate4(const double* p, __m256d lo, __m256d hi)
{
    const __m256d a = _mm256_loadu_pd(p);
    // An ordered compare of a with itself is all ones except for NaN, so the AND turns NaN into
    // +0. The two blends compare the original a, and since comparisons with NaN are false, that 0
    // stays even when the lower bound is above 0.
    __m256d t = _mm256_and_pd(a, _mm256_cmp_pd(a, a, _CMP_ORD_Q));
    t = _mm256_blendv_pd(t, hi, _mm256_cmp_pd(a, hi, _CMP_GT_OQ));
    t = _mm256_blendv_pd(t, lo, _mm256_cmp_pd(a, lo, _CMP_LT_OQ));
    return _mm256_cvttpd_epi32(t);
}

__attribute__((target("avx2"))) int ClampTruncateAvx2(const double* sums, int width, double minimum, double maximum,
                                                      uint16_t* out)
{
    const __m256d lo = _mm256_set1_pd(minimum), hi = _mm256_set1_pd(maximum);
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        // The pack saturates to 0 .. 65535, which changes nothing as long as both bounds lie in
        // that range. These 128-bit packs keep the eight results in pixel order.
        const __m128i words = _mm_packus_epi32(ClampTruncate4(sums + x, lo, hi), ClampTruncate4(sums + x + 4, lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
    return x;
}

// The scalar loop compiled for AVX2. It covers every element, so unlike its neighbours it returns
// no count.
__attribute__((target("avx2"))) void WidenWordsAvx2(const uint16_t* source, size_t count, double offset, double* row)
{
    for (size_t j = 0; j < count; ++j)
        row[j] = static_cast<double>(source[j]) - offset;
}
#endif

// Truncation toward zero with the library's rule (PixelKinds.h Trunc).
inline int64_t TruncRule(double value)
{
    // Only NaN differs from itself.
    if (!(value == value))
        return 0;
    // Converting a double outside the 64-bit range to an integer is undefined in C++, so such
    // values are saturated before the cast. In range the fraction is dropped: -2.7 gives -2.
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

#if defined(__x86_64__)
// Four doubles that truncate within 32 bits: all ordered and inside
// (-2^31, 2^31).
__attribute__((target("avx2"))) inline bool Fits32(__m256d v)
{
    // The 32-bit conversion gives the same marker value for everything out of range, so larger
    // numbers must be found beforehand. Ordered compares are false for NaN, which therefore fails
    // the test too.
    const __m256d limit = _mm256_set1_pd(2147483647.0), negative = _mm256_set1_pd(-2147483647.0);
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(v, limit, _CMP_LE_OQ), _mm256_cmp_pd(v, negative, _CMP_GE_OQ));
    return _mm256_movemask_pd(ok) == 0xF;
}

// The low 16 bits of eight 32-bit values, in order.
__attribute__((target("avx2"))) inline __m128i LowWords(__m128i a, __m128i b)
{
    // Picks the two low bytes of each 32-bit lane. A saturating pack would not do: 70000 must
    // become 4464 (70000 - 65536), not 65535.
    const __m128i pick = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm_unpacklo_epi64(_mm_shuffle_epi8(a, pick), _mm_shuffle_epi8(b, pick));
}

__attribute__((target("avx2"))) int TruncateToWordsAvx2(const double* sums, int width, uint16_t* out)
{
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        const __m256d a = _mm256_loadu_pd(sums + x), b = _mm256_loadu_pd(sums + x + 4);
        // One value out of range ends the vector pass for the whole row, not just this block.
        // Nothing of the block has been stored, and TruncateToWords goes on from x with the 64-bit
        // rule.
        if (!Fits32(a) || !Fits32(b))
            return x;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), LowWords(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b)));
    }
    return x;
}

__attribute__((target("avx2"))) int WordDifferencesAvx2(const double* sums, const uint16_t* source, int width,
                                                        double amount, int32_t* out, bool& fits)
{
    const __m256d vamount = _mm256_set1_pd(amount);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        const __m256d a = _mm256_loadu_pd(sums + x);
        // A sum beyond 32 bits only stops this pass: fits stays true and WordDifferences carries
        // on from x with scalar steps.
        if (!Fits32(a))
            return x;
        // Keeping the low 16 bits matches the scalar cast to uint16_t: a sum of -1.0 truncates to
        // -1 and becomes 65535.
        const __m256d mask = _mm256_cvtepi32_pd(_mm_and_si128(_mm256_cvttpd_epi32(a), low));
        uint64_t four;
        std::memcpy(&four, source + x, 8);
        const __m256d s = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_cvtsi64_si128(static_cast<long long>(four))));
        const __m256d v = _mm256_sub_pd(s, _mm256_mul_pd(vamount, mask));
        if (!Fits32(v))
        {
            fits = false;
            return x;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_cvttpd_epi32(v));
    }
    return x;
}

__attribute__((target("avx2"))) size_t RangeAvx2(const int32_t* values, size_t count, int32_t& lo, int32_t& hi)
{
    // Every lane starts from the caller's lo and hi, so with fewer than 8 values the lanes hand
    // the same bounds back and the function returns 0.
    __m256i low = _mm256_set1_epi32(lo), high = _mm256_set1_epi32(hi);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        low = _mm256_min_epi32(low, v);
        high = _mm256_max_epi32(high, v);
    }
    alignas(32) int32_t lanes[2][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), high);
    for (int k = 0; k < 8; ++k)
    {
        lo = lanes[0][k] < lo ? lanes[0][k] : lo;
        hi = lanes[1][k] > hi ? lanes[1][k] : hi;
    }
    return i;
}

__attribute__((target("avx2"))) size_t SpreadDifferencesAvx2(const int32_t* d, size_t count, int32_t lo, double scale,
                                                             int32_t base, uint16_t* out, __m128i& largest)
{
    const __m256d vlo = _mm256_set1_pd(lo), vscale = _mm256_set1_pd(scale);
    const __m128i vbase = _mm_set1_epi32(base);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // The subtraction is done in doubles, where the difference of any two 32-bit integers is
        // exact; in 32-bit lanes it could wrap.
        const __m256d a = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i))), vlo), vscale);
        const __m256d b = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4))), vlo),
            vscale);
        if (!Fits32(a) || !Fits32(b))
            return i;
        // The 32-bit addition may wrap, but the low 16 bits are the same as those of the wider sum
        // in the scalar loop.
        const __m128i words = LowWords(_mm_add_epi32(_mm256_cvttpd_epi32(a), vbase),
                                       _mm_add_epi32(_mm256_cvttpd_epi32(b), vbase));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
        largest = _mm_max_epu16(largest, words);
    }
    return i;
}

__attribute__((target("avx2"))) size_t MapWordsAvx2(uint16_t* data, size_t count, double from, double ratio, double to,
                                                    double minimum, double maximum)
{
    const __m256d vfrom = _mm256_set1_pd(from), vratio = _mm256_set1_pd(ratio), vto = _mm256_set1_pd(to);
    const __m256d lo = _mm256_set1_pd(minimum), hi = _mm256_set1_pd(maximum);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m256d a = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(words));
        // Shifting by 8 bytes brings the upper four words down to where the widening reads them.
        const __m256d b = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(_mm_srli_si128(words, 8)));
        // The results pass through memory because ClampTruncate4 takes a pointer.
        alignas(32) double r[8];
        _mm256_store_pd(r, _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(a, vfrom), vratio), vto));
        _mm256_store_pd(r + 4, _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(b, vfrom), vratio), vto));
        const __m128i out = _mm_packus_epi32(ClampTruncate4(r, lo, hi), ClampTruncate4(r + 4, lo, hi));
        // Written back in place. All eight words were loaded before this store, and blocks do not
        // overlap, so no mapped value is read again as input.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), out);
    }
    return i;
}
#endif

template <class T>
void Sums(const T* const* in, const double* weights, int taps, int width, double* sums)
{
#if defined(__x86_64__)
    // The one kernel with a separate 512-bit form.
    switch (Vectors())
    {
    case VectorLevel::Avx512:
        SumsAvx512(in, weights, taps, width, sums);
        return;
    case VectorLevel::Avx2:
        SumsAvx2(in, weights, taps, width, sums);
        return;
    default:
        break;
    }
#endif
    SumsPlain(in, weights, taps, width, sums);
}

}  // namespace

VectorLevel Vectors()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together. Changing the environment variable after that has no effect.
    static const VectorLevel level = DetectVectors();
    return level;
}

void WeightedSums(const double* const* in, const double* weights, int taps, int width, double* sums)
{
    Sums(in, weights, taps, width, sums);
}

void WeightedSums(const uint16_t* const* in, const double* weights, int taps, int width, double* sums)
{
    Sums(in, weights, taps, width, sums);
}

void WeightedSums(const uint8_t* const* in, const double* weights, int taps, int width, double* sums)
{
    Sums(in, weights, taps, width, sums);
}

void ClampTruncateToWords(const double* sums, int width, double minimum, double maximum, uint16_t* out)
{
    int x = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
        x = ClampTruncateAvx2(sums, width, minimum, maximum, out);
#endif
    for (; x < width; ++x)
    {
        const double a = sums[x];
        // Clamping comes before the cast, so the value fits a word. With bounds 0 and 255, 300.7
        // gives 255, -3 gives 0 and 12.9 gives 12.
        out[x] = static_cast<uint16_t>(a < minimum ? minimum : a > maximum ? maximum : a == a ? a : 0.0);
    }
}

void WidenWords(const uint16_t* source, size_t count, double offset, double* row)
{
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
    {
        WidenWordsAvx2(source, count, offset, row);
        return;
    }
#endif
    for (size_t j = 0; j < count; ++j)
        row[j] = static_cast<double>(source[j]) - offset;
}

void TruncateToWords(const double* sums, int width, uint16_t* out)
{
    int x = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
        x = TruncateToWordsAvx2(sums, width, out);
#endif
    for (; x < width; ++x)
        out[x] = static_cast<uint16_t>(TruncRule(sums[x]));
}

bool WordDifferences(const double* sums, const uint16_t* source, int width, double amount, int32_t* out)
{
    int x = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
    {
        bool fits = true;
        x = WordDifferencesAvx2(sums, source, width, amount, out, fits);
        if (!fits)
            return false;
    }
#endif
    for (; x < width; ++x)
    {
        // The sum is cut to a word before it is multiplied. With source 100, amount 0.5 and sum
        // 61.8 the mask is 61, the difference 69.5 and the stored value 69.
        const auto mask = static_cast<uint16_t>(TruncRule(sums[x]));
        const int64_t d = TruncRule(source[x] - amount * mask);
        // Tested in 64 bits, before the narrowing could lose the overflow. Pixels already written
        // stay in out when this returns false.
        if (d < INT32_MIN || d > INT32_MAX)
            return false;
        out[x] = static_cast<int32_t>(d);
    }
    return true;
}

void WidenRange(const int32_t* values, size_t count, int64_t& lo, int64_t& hi)
{
    // An empty run leaves lo and hi untouched; values[0] could not be read.
    if (count == 0)
        return;
    // Started from a value of the run, so that the 32-bit lanes hold lo and hi.
    int32_t low = values[0], high = values[0];
    size_t i = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
        i = RangeAvx2(values, count, low, high);
#endif
    for (; i < count; ++i)
    {
        low = values[i] < low ? values[i] : low;
        high = values[i] > high ? values[i] : high;
    }
    // Merges into the caller's bounds instead of replacing them, so several runs can be gathered
    // into one range by calling this once for each.
    lo = low < lo ? low : lo;
    hi = high > hi ? high : hi;
}

uint16_t SpreadDifferences(const int32_t* d, size_t count, int32_t lo, double scale, int32_t base, uint16_t* out)
{
    size_t i = 0;
    // Also the result for an empty run.
    uint16_t largest = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
    {
        // Holds the largest word seen in each of eight lanes; they are folded into one number
        // below, and the scalar loop continues from that.
        __m128i wide = _mm_setzero_si128();
        i = SpreadDifferencesAvx2(d, count, lo, scale, base, out, wide);
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
        for (uint16_t v : lanes)
            largest = v > largest ? v : largest;
    }
#endif
    for (; i < count; ++i)
    {
        // Widened to 64 bits first, since d[i] - lo can exceed 32 bits. With d[i] = 10, lo = 4,
        // scale = 2.5 and base = 100 the result is 15 + 100 = 115.
        out[i] = static_cast<uint16_t>(TruncRule(static_cast<double>(int64_t{d[i]} - lo) * scale) + base);
        largest = out[i] > largest ? out[i] : largest;
    }
    return largest;
}

void MapWords(uint16_t* data, size_t count, double from, double ratio, double to, double minimum, double maximum)
{
    size_t i = 0;
#if defined(__x86_64__)
    if (Vectors() != VectorLevel::Plain)
        i = MapWordsAvx2(data, count, from, ratio, to, minimum, maximum);
#endif
    for (; i < count; ++i)
    {
        // The same order of operations as MapWordsAvx2: subtract, multiply, add. For example 100
        // with from 50, ratio 2 and to 10 gives 110 before clamping.
        const double r = (static_cast<double>(data[i]) - from) * ratio + to;
        data[i] = static_cast<uint16_t>(r < minimum ? static_cast<int64_t>(minimum)
                                        : r > maximum ? static_cast<int64_t>(maximum)
                                                      : TruncRule(r));
    }
}

}  // namespace filtrix
