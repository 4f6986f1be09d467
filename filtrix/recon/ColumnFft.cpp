#include "ColumnFft.h"

#include <cmath>
#include <cstdint>

#include "Vectors.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace recon {

namespace {

// Scratch of the calling thread: n complex values per column of a block,
// 32-byte aligned.
float* Scratch(size_t floats) {
  thread_local std::vector<float> raw;
  if (raw.size() < floats + 8) raw.resize(floats + 8);
  const auto address = reinterpret_cast<uintptr_t>(raw.data());
  return raw.data() + ((32 - address % 32) % 32) / sizeof(float);
}

// One column: gathered in bit-reversed order, then radix-2 butterflies over
// spans 1, 2, 4, ...; the twiddle of position k in a span of m pairs is entry
// k * n / (2 m) of the table, and position 0 takes no multiplication.
void OneColumn(float* data, size_t stride, size_t c, size_t n, const float* tw, const unsigned* rev) {
  float* s = Scratch(2 * n);
  for (size_t j = 0; j < n; ++j) {
    const float* p = data + 2 * (c + rev[j] * stride);
    s[2 * j] = p[0];
    s[2 * j + 1] = p[1];
  }
  for (size_t m = 1; m < n; m *= 2) {
    const size_t step = n / (2 * m);
    for (size_t start = 0; start < n; start += 2 * m)
      for (size_t k = 0; k < m; ++k) {
        float* a = s + 2 * (start + k);
        float* b = s + 2 * (start + k + m);
        float tr = b[0], ti = b[1];
        if (k != 0) {
          const float wr = tw[2 * k * step], wi = tw[2 * k * step + 1];
          tr = b[0] * wr - b[1] * wi;
          ti = b[1] * wr + b[0] * wi;
        }
        const float ar = a[0], ai = a[1];
        a[0] = ar + tr;
        a[1] = ai + ti;
        b[0] = ar - tr;
        b[1] = ai - ti;
      }
  }
  for (size_t j = 0; j < n; ++j) {
    float* p = data + 2 * (c + j * stride);
    p[0] = s[2 * j];
    p[1] = s[2 * j + 1];
  }
}

#if defined(__x86_64__)
// AVX2 where the processor has it, unless FILTRIX_VECTORS asks for plain loops.
bool HasAvx2() { return filtrix::Vectors() != filtrix::VectorLevel::Plain; }

// Twiddle multiplication of a pair of vectors (eight columns) by w.
__attribute__((target("avx2"), always_inline)) inline void Turn(__m256& v0, __m256& v1, __m256 wr, __m256 wi) {
  v0 = _mm256_addsub_ps(_mm256_mul_ps(v0, wr), _mm256_mul_ps(_mm256_permute_ps(v0, 0xB1), wi));
  v1 = _mm256_addsub_ps(_mm256_mul_ps(v1, wr), _mm256_mul_ps(_mm256_permute_ps(v1, 0xB1), wi));
}

// The butterflies of eight neighbouring columns gathered into s (sixteen
// floats per element, one column per pair of lanes): the operations of
// OneColumn (the products of the twiddle multiplication subtracted and added
// by addsub), so the same bits.
__attribute__((target("avx2"), always_inline)) inline void EightButterflies(float* s, size_t n, const float* tw) {
  // Two spans at a time (m and 2m) on each group of four values, one load
  // and store of them instead of two: the same butterflies in the same order.
  size_t m = 1;
  for (; 4 * m <= n; m *= 4) {
    const size_t step1 = n / (2 * m), step2 = n / (4 * m);
    for (size_t start = 0; start < n; start += 4 * m)
      for (size_t k = 0; k < m; ++k) {
        float* a = s + 16 * (start + k);
        float* b = a + 16 * m;
        float* c = b + 16 * m;
        float* d = c + 16 * m;
        __m256 a0 = _mm256_load_ps(a), a1 = _mm256_load_ps(a + 8), b0 = _mm256_load_ps(b), b1 = _mm256_load_ps(b + 8);
        __m256 c0 = _mm256_load_ps(c), c1 = _mm256_load_ps(c + 8), d0 = _mm256_load_ps(d), d1 = _mm256_load_ps(d + 8);
        if (k != 0) {
          const __m256 wr = _mm256_set1_ps(tw[2 * k * step1]), wi = _mm256_set1_ps(tw[2 * k * step1 + 1]);
          Turn(b0, b1, wr, wi);
          Turn(d0, d1, wr, wi);
        }
        __m256 p0 = _mm256_add_ps(a0, b0), p1 = _mm256_add_ps(a1, b1);
        __m256 q0 = _mm256_sub_ps(a0, b0), q1 = _mm256_sub_ps(a1, b1);
        __m256 r0 = _mm256_add_ps(c0, d0), r1 = _mm256_add_ps(c1, d1);
        __m256 t0 = _mm256_sub_ps(c0, d0), t1 = _mm256_sub_ps(c1, d1);
        if (k != 0) {
          const __m256 wr = _mm256_set1_ps(tw[2 * k * step2]), wi = _mm256_set1_ps(tw[2 * k * step2 + 1]);
          Turn(r0, r1, wr, wi);
        }
        {
          const size_t i = (k + m) * step2;
          Turn(t0, t1, _mm256_set1_ps(tw[2 * i]), _mm256_set1_ps(tw[2 * i + 1]));
        }
        _mm256_store_ps(a, _mm256_add_ps(p0, r0));
        _mm256_store_ps(a + 8, _mm256_add_ps(p1, r1));
        _mm256_store_ps(c, _mm256_sub_ps(p0, r0));
        _mm256_store_ps(c + 8, _mm256_sub_ps(p1, r1));
        _mm256_store_ps(b, _mm256_add_ps(q0, t0));
        _mm256_store_ps(b + 8, _mm256_add_ps(q1, t1));
        _mm256_store_ps(d, _mm256_sub_ps(q0, t0));
        _mm256_store_ps(d + 8, _mm256_sub_ps(q1, t1));
      }
  }
  if (m < n) {
    // The last span on its own when the length is an odd power of two.
    const size_t step = n / (2 * m);
    for (size_t start = 0; start < n; start += 2 * m)
      for (size_t k = 0; k < m; ++k) {
        float* a = s + 16 * (start + k);
        float* b = a + 16 * m;
        __m256 b0 = _mm256_load_ps(b), b1 = _mm256_load_ps(b + 8);
        if (k != 0) Turn(b0, b1, _mm256_set1_ps(tw[2 * k * step]), _mm256_set1_ps(tw[2 * k * step + 1]));
        const __m256 a0 = _mm256_load_ps(a), a1 = _mm256_load_ps(a + 8);
        _mm256_store_ps(a, _mm256_add_ps(a0, b0));
        _mm256_store_ps(a + 8, _mm256_add_ps(a1, b1));
        _mm256_store_ps(b, _mm256_sub_ps(a0, b0));
        _mm256_store_ps(b + 8, _mm256_sub_ps(a1, b1));
      }
  }
}

// Eight neighbouring columns at once (a whole cache line of each row).
__attribute__((target("avx2"))) void EightColumns(float* data, size_t stride, size_t c, size_t n, const float* tw,
                                                  const unsigned* rev) {
  float* s = Scratch(16 * n);
  for (size_t j = 0; j < n; ++j) {
    const float* p = data + 2 * (c + rev[j] * stride);
    _mm256_store_ps(s + 16 * j, _mm256_loadu_ps(p));
    _mm256_store_ps(s + 16 * j + 8, _mm256_loadu_ps(p + 8));
  }
  EightButterflies(s, n, tw);
  for (size_t j = 0; j < n; ++j) {
    float* p = data + 2 * (c + j * stride);
    _mm256_storeu_ps(p, _mm256_load_ps(s + 16 * j));
    _mm256_storeu_ps(p + 8, _mm256_load_ps(s + 16 * j + 8));
  }
}

// Sixteen neighbouring columns as two groups of eight: each row's 128 bytes
// are read and written in one go (the pair of cache lines the processor
// fetches together), which counts where rows lie a power of two apart and
// share their cache sets. Each group gets EightColumns' operations.
__attribute__((target("avx2"))) void SixteenColumns(float* data, size_t stride, size_t c, size_t n, const float* tw,
                                                    const unsigned* rev) {
  float* s = Scratch(32 * n);
  float* t = s + 16 * n;
  for (size_t j = 0; j < n; ++j) {
    const float* p = data + 2 * (c + rev[j] * stride);
    _mm256_store_ps(s + 16 * j, _mm256_loadu_ps(p));
    _mm256_store_ps(s + 16 * j + 8, _mm256_loadu_ps(p + 8));
    _mm256_store_ps(t + 16 * j, _mm256_loadu_ps(p + 16));
    _mm256_store_ps(t + 16 * j + 8, _mm256_loadu_ps(p + 24));
  }
  EightButterflies(s, n, tw);
  EightButterflies(t, n, tw);
  for (size_t j = 0; j < n; ++j) {
    float* p = data + 2 * (c + j * stride);
    _mm256_storeu_ps(p, _mm256_load_ps(s + 16 * j));
    _mm256_storeu_ps(p + 8, _mm256_load_ps(s + 16 * j + 8));
    _mm256_storeu_ps(p + 16, _mm256_load_ps(t + 16 * j));
    _mm256_storeu_ps(p + 24, _mm256_load_ps(t + 16 * j + 8));
  }
}
#endif

}  // namespace

void ColumnFft::Prepare(size_t n) {
  m_n = n;
  m_twiddles.assign(n, 0.0f);
  for (size_t k = 0; k < n / 2; ++k) {
    const double angle = 6.283185307179586 * static_cast<double>(k) / static_cast<double>(n);
    m_twiddles[2 * k] = static_cast<float>(std::cos(angle));
    m_twiddles[2 * k + 1] = static_cast<float>(std::sin(angle));
  }
  m_reverse.assign(n, 0);
  unsigned bits = 0;
  while ((size_t{1} << bits) < n) ++bits;
  for (size_t j = 0; j < n; ++j) {
    unsigned r = 0;
    for (unsigned b = 0; b < bits; ++b) r |= ((j >> b) & 1u) << (bits - 1 - b);
    m_reverse[j] = r;
  }
}

void ColumnFft::Run(float* data, size_t stride, size_t first, size_t count) const {
  if (m_n < 2) return;
  size_t c = first;
  const size_t end = first + count;
#if defined(__x86_64__)
  if (HasAvx2()) {
    for (; c + 16 <= end; c += 16) SixteenColumns(data, stride, c, m_n, m_twiddles.data(), m_reverse.data());
    for (; c + 8 <= end; c += 8) EightColumns(data, stride, c, m_n, m_twiddles.data(), m_reverse.data());
  }
#endif
  for (; c < end; ++c) OneColumn(data, stride, c, m_n, m_twiddles.data(), m_reverse.data());
}

}  // namespace recon
