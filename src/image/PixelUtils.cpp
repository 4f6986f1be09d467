#include "image/PixelUtils.h"

#include <cstdint>
#include <cstring>
#include <utility>

void SwapRedBlue(unsigned char* pixels, int kind, unsigned pixelCount)
{
    if (!pixels) return;
    if (kind == 1) {
        for (unsigned i = 0; i < pixelCount; ++i, pixels += 3) {
            unsigned char t = pixels[0];
            pixels[0] = pixels[2];
            pixels[2] = t;
        }
    } else if (kind == 2) {
        for (unsigned i = 0; i < pixelCount; ++i, pixels += 6) {
            unsigned char t[2];
            std::memcpy(t, pixels, 2);
            std::memcpy(pixels, pixels + 4, 2);
            std::memcpy(pixels + 4, t, 2);
        }
    }
}

namespace {

// Samples are little-endian in memory; 16-bit access goes through memcpy so
// that unaligned buffers are fine.
template <typename Target, typename Source, typename Convert>
unsigned CopyChannel(Target* target, unsigned targetCount, const Source* source, unsigned sourceCount,
                     unsigned stride, unsigned first, Convert convert)
{
    if (!target || !source || stride == 0) return 0;
    unsigned limit = sourceCount / stride;
    unsigned k = 0;
    for (; k < targetCount && k < limit; ++k) {
        std::uint64_t index = static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(stride) * k;
        if (index >= sourceCount) break;
        Source s;
        std::memcpy(&s, source + index, sizeof s);
        Target t = convert(s);
        std::memcpy(target + k, &t, sizeof t);
    }
    return k;
}

} // namespace

unsigned CopyChannel8To8(unsigned char* target, unsigned targetCount, const unsigned char* source,
                         unsigned sourceCount, unsigned stride, unsigned first)
{
    return CopyChannel(target, targetCount, source, sourceCount, stride, first,
                       [](unsigned char v) { return v; });
}

unsigned CopyChannel8To16(unsigned short* target, unsigned targetCount, const unsigned char* source,
                          unsigned sourceCount, unsigned stride, unsigned first)
{
    return CopyChannel(target, targetCount, source, sourceCount, stride, first,
                       [](unsigned char v) { return static_cast<unsigned short>(v); });
}

unsigned CopyChannel16To8(unsigned char* target, unsigned targetCount, const unsigned short* source,
                          unsigned sourceCount, unsigned stride, unsigned first)
{
    return CopyChannel(target, targetCount, source, sourceCount, stride, first,
                       [](unsigned short v) { return static_cast<unsigned char>(v & 0xFF); });
}

unsigned CopyChannel16To16(unsigned short* target, unsigned targetCount, const unsigned short* source,
                           unsigned sourceCount, unsigned stride, unsigned first)
{
    return CopyChannel(target, targetCount, source, sourceCount, stride, first,
                       [](unsigned short v) { return v; });
}

// Built for the widest vector unit the processor has (chosen at load time;
// not under the thread sanitizer, whose run-time is not ready that early).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
std::uint64_t CombineSampleBits(const unsigned char* data, std::size_t bytes, unsigned sampleSize)
{
    if (!data || (sampleSize != 1 && sampleSize != 2 && sampleSize != 4 && sampleSize != 8)) return 0;
    // Independent 16-byte accumulators keep the loop at the speed of the
    // loads (the compiler's vector extension: plain SIMD on every target).
    // 16 bytes is one register on every x86-64 processor: wider vector
    // variables are split by the compiler through the stack where the
    // registers are narrower, which made the loop several times slower.
    typedef std::uint64_t Vec __attribute__((vector_size(16)));
    // Each load goes straight into its own vector variable: staged through
    // an array on the stack, every block would wait on store forwarding.
    Vec a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {}, a6 = {}, a7 = {};
    const std::size_t words = bytes / 8;
    std::size_t i = 0;
    for (; i + 16 <= words; i += 16) {
        Vec w0, w1, w2, w3, w4, w5, w6, w7;
        std::memcpy(&w0, data + i * 8, 16);
        std::memcpy(&w1, data + i * 8 + 16, 16);
        std::memcpy(&w2, data + i * 8 + 32, 16);
        std::memcpy(&w3, data + i * 8 + 48, 16);
        std::memcpy(&w4, data + i * 8 + 64, 16);
        std::memcpy(&w5, data + i * 8 + 80, 16);
        std::memcpy(&w6, data + i * 8 + 96, 16);
        std::memcpy(&w7, data + i * 8 + 112, 16);
        a0 |= w0;
        a1 |= w1;
        a2 |= w2;
        a3 |= w3;
        a4 |= w4;
        a5 |= w5;
        a6 |= w6;
        a7 |= w7;
    }
    const Vec all = ((a0 | a1) | (a2 | a3)) | ((a4 | a5) | (a6 | a7));
    std::uint64_t acc = all[0] | all[1];
    for (; i < words; ++i) {
        std::uint64_t w;
        std::memcpy(&w, data + i * 8, 8);
        acc |= w;
    }
    for (std::size_t k = words * 8; k + sampleSize <= bytes; k += sampleSize) {
        std::uint64_t w = 0;
        std::memcpy(&w, data + k, sampleSize);
        acc |= w;
    }
    // Fold the sample lanes of the word onto one sample.
    const unsigned laneBits = 8 * sampleSize;
    const std::uint64_t mask = laneBits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << laneBits) - 1;
    std::uint64_t folded = 0;
    for (unsigned shift = 0; shift < 64; shift += laneBits) folded |= (acc >> shift) & mask;
    return folded;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
std::uint64_t SwapAndCombineSamples16(unsigned char* a, unsigned char* b, std::size_t bytes)
{
    // Four blocks of 16 bytes from each side per step, each in its own
    // variable (see CombineSampleBits), written back crosswise.
    typedef std::uint64_t Vec __attribute__((vector_size(16)));
    Vec acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        Vec x0, x1, x2, x3, y0, y1, y2, y3;
        std::memcpy(&x0, a + i, 16);
        std::memcpy(&x1, a + i + 16, 16);
        std::memcpy(&x2, a + i + 32, 16);
        std::memcpy(&x3, a + i + 48, 16);
        std::memcpy(&y0, b + i, 16);
        std::memcpy(&y1, b + i + 16, 16);
        std::memcpy(&y2, b + i + 32, 16);
        std::memcpy(&y3, b + i + 48, 16);
        acc0 |= x0 | y0;
        acc1 |= x1 | y1;
        acc2 |= x2 | y2;
        acc3 |= x3 | y3;
        std::memcpy(a + i, &y0, 16);
        std::memcpy(a + i + 16, &y1, 16);
        std::memcpy(a + i + 32, &y2, 16);
        std::memcpy(a + i + 48, &y3, 16);
        std::memcpy(b + i, &x0, 16);
        std::memcpy(b + i + 16, &x1, 16);
        std::memcpy(b + i + 32, &x2, 16);
        std::memcpy(b + i + 48, &x3, 16);
    }
    for (; i + 16 <= bytes; i += 16) {
        Vec x, y;
        std::memcpy(&x, a + i, 16);
        std::memcpy(&y, b + i, 16);
        acc0 |= x | y;
        std::memcpy(a + i, &y, 16);
        std::memcpy(b + i, &x, 16);
    }
    const Vec all = (acc0 | acc1) | (acc2 | acc3);
    std::uint64_t acc = all[0] | all[1];
    for (; i + 2 <= bytes; i += 2) {
        std::uint16_t x, y;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        acc |= x | y;
        std::memcpy(a + i, &y, 2);
        std::memcpy(b + i, &x, 2);
    }
    // A last odd byte is exchanged; as in CombineSampleBits it is no sample.
    if (i < bytes) std::swap(a[i], b[i]);
    // The blocks start on sample boundaries: fold the word's four lanes.
    return (acc | (acc >> 16) | (acc >> 32) | (acc >> 48)) & 0xFFFF;
}

std::uint64_t CopyAndCombineSamples16(unsigned char* to, const unsigned char* from, std::size_t bytes)
{
    // Four blocks of 16 bytes per step, each in its own variable (see
    // CombineSampleBits), combined on their way to the target.
    typedef std::uint64_t Vec __attribute__((vector_size(16)));
    Vec acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        Vec x0, x1, x2, x3;
        std::memcpy(&x0, from + i, 16);
        std::memcpy(&x1, from + i + 16, 16);
        std::memcpy(&x2, from + i + 32, 16);
        std::memcpy(&x3, from + i + 48, 16);
        acc0 |= x0;
        acc1 |= x1;
        acc2 |= x2;
        acc3 |= x3;
        std::memcpy(to + i, &x0, 16);
        std::memcpy(to + i + 16, &x1, 16);
        std::memcpy(to + i + 32, &x2, 16);
        std::memcpy(to + i + 48, &x3, 16);
    }
    const Vec vec = acc0 | acc1 | acc2 | acc3;
    std::uint64_t acc = vec[0] | vec[1];
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, from + i, 8);
        acc |= w;
        std::memcpy(to + i, &w, 8);
    }
    for (; i + 2 <= bytes; i += 2) {
        std::uint16_t v;
        std::memcpy(&v, from + i, 2);
        acc |= v;
        std::memcpy(to + i, &v, 2);
    }
    // A last odd byte is copied; as in CombineSampleBits it is no sample.
    if (i < bytes) to[i] = from[i];
    // The blocks start on sample boundaries: fold the word's four lanes.
    return (acc | (acc >> 16) | (acc >> 32) | (acc >> 48)) & 0xFFFF;
}

unsigned BitLength(std::uint64_t value)
{
    unsigned n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}
