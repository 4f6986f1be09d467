// Row kernels with wide-vector variants, chosen once per process by what the
// processor offers. Every variant performs the same double operations in the
// same order for each pixel as the plain loops (no fused multiply-add), so
// the results are identical whichever runs.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
// GCC 12's AVX-512 conversion and extract intrinsics pass an undefined vector
// as the unused source of their masked forms, which its flow analysis then
// reports as maybe uninitialised at the header's own lines wherever they are
// inlined (mended in GCC 13). The kernels include the intrinsics through here
// so that those reports, and only they, stay quiet.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace filtrix {

enum class VectorLevel
{
    Plain,   // the compiler's baseline instruction set
    Avx2,    // 256-bit vectors
    Avx512,  // 512-bit vectors
};

// The level the row kernels use: the widest the processor has, or lower when
// FILTRIX_VECTORS says so ("plain", "avx2"; read once).
VectorLevel Vectors();

// sums[x] = (((+0 + in[0][x] w[0]) + in[1][x] w[1]) + ...) + in[taps - 1][x] w[taps - 1]
// for x = 0 .. width - 1: the taps added one after the other, each input
// widened to double.
void WeightedSums(const double* const* in, const double* weights, int taps, int width, double* sums);
void WeightedSums(const uint16_t* const* in, const double* weights, int taps, int width, double* sums);
void WeightedSums(const uint8_t* const* in, const double* weights, int taps, int width, double* sums);

// out[x] = a < minimum ? minimum : a > maximum ? maximum : trunc(a) with
// a = sums[x] (NaN gives 0), for minimum and maximum within 0 .. 65535.
void ClampTruncateToWords(const double* sums, int width, double minimum, double maximum, uint16_t* out);

// row[j] = source[j] - offset as doubles, for j = 0 .. count - 1.
void WidenWords(const uint16_t* source, size_t count, double offset, double* row);

// The steps of unsharp masking on 16-bit pixels, each exactly as its scalar
// rule (Unsharp.cpp) gives it.

// out[x] = the low 16 bits of trunc(sums[x]) (NaN 0; saturated beyond 64 bits).
void TruncateToWords(const double* sums, int width, uint16_t* out);

// out[x] = trunc(source[x] - amount x m), m the low 16 bits of trunc(sums[x]).
// False (out unspecified) when a difference does not fit 32 bits.
bool WordDifferences(const double* sums, const uint16_t* source, int width, double amount, int32_t* out);

// lo = min(lo, values[i]) and hi = max(hi, values[i]) over i = 0 .. count - 1.
void WidenRange(const int32_t* values, size_t count, int64_t& lo, int64_t& hi);

// out[i] = low 16 bits of trunc((d[i] - lo) x scale) + base for d[i] >= lo;
// returns the largest value written.
uint16_t SpreadDifferences(const int32_t* d, size_t count, int32_t lo, double scale, int32_t base, uint16_t* out);

// data[i] = r < minimum ? minimum : r > maximum ? maximum : trunc(r) (NaN 0)
// with r = (data[i] - from) x ratio + to.
void MapWords(uint16_t* data, size_t count, double from, double ratio, double to, double minimum, double maximum);

}  // namespace filtrix
