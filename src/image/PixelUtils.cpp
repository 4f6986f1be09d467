#include "image/PixelUtils.h"

#include <cstdint>
#include <cstring>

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
    // Independent 64-byte accumulators keep the loop at the speed of the
    // loads (the compiler's vector extension: plain SIMD on every target).
    typedef std::uint64_t Vec __attribute__((vector_size(64)));
    // Each load goes straight into its own vector variable: staged through
    // an array on the stack, every block would wait on store forwarding.
    Vec a0 = {}, a1 = {}, a2 = {}, a3 = {};
    const std::size_t words = bytes / 8;
    std::size_t i = 0;
    for (; i + 32 <= words; i += 32) {
        Vec w0, w1, w2, w3;
        std::memcpy(&w0, data + i * 8, 64);
        std::memcpy(&w1, data + i * 8 + 64, 64);
        std::memcpy(&w2, data + i * 8 + 128, 64);
        std::memcpy(&w3, data + i * 8 + 192, 64);
        a0 |= w0;
        a1 |= w1;
        a2 |= w2;
        a3 |= w3;
    }
    const Vec all = (a0 | a1) | (a2 | a3);
    std::uint64_t acc = 0;
    for (int k = 0; k < 8; ++k) acc |= all[k];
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

unsigned BitLength(std::uint64_t value)
{
    unsigned n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}
