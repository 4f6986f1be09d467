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

VectorLevel DetectVectors()
{
#if defined(__x86_64__)
    VectorLevel best = VectorLevel::Plain;
    if (__builtin_cpu_supports("avx2"))
        best = VectorLevel::Avx2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        best = VectorLevel::Avx512;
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
    double* __restrict out = sums;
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
typedef double Double4 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// Blocks of four vectors of pixels, all taps added into registers before the
// block is stored: the row of sums is written once instead of once per tap.
// Inlined into the functions below, which set the instruction set.
template <class V, class T>
[[gnu::always_inline]] inline void SumsBlocked(const T* const* in, const double* weights, int taps, int width,
                                               double* sums)
{
    constexpr int L = sizeof(V) / sizeof(double);
    typedef T Narrow __attribute__((vector_size(sizeof(T) * L)));
    int x = 0;
    for (; x + 4 * L <= width; x += 4 * L)
    {
        V a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int k = 0; k < taps; ++k)
        {
            const T* p = in[k] + x;
            V w;
            for (int i = 0; i < L; ++i)
                w[i] = weights[k];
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
                Narrow n0, n1, n2, n3;
                std::memcpy(&n0, p, sizeof n0);
                std::memcpy(&n1, p + L, sizeof n1);
                std::memcpy(&n2, p + 2 * L, sizeof n2);
                std::memcpy(&n3, p + 3 * L, sizeof n3);
                v0 = __builtin_convertvector(n0, V);
                v1 = __builtin_convertvector(n1, V);
                v2 = __builtin_convertvector(n2, V);
                v3 = __builtin_convertvector(n3, V);
            }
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
        const __m128i words = _mm_packus_epi32(ClampTruncate4(sums + x, lo, hi), ClampTruncate4(sums + x + 4, lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
    return x;
}

__attribute__((target("avx2"))) void WidenWordsAvx2(const uint16_t* source, size_t count, double offset, double* row)
{
    for (size_t j = 0; j < count; ++j)
        row[j] = static_cast<double>(source[j]) - offset;
}
#endif

template <class T>
void Sums(const T* const* in, const double* weights, int taps, int width, double* sums)
{
#if defined(__x86_64__)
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

}  // namespace filtrix
