#include "image/dicom/DicomRle.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 64;
constexpr unsigned kMaxSegments = 15;

std::uint32_t Little32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Decodes the PackBits segment [begin, end) into every STRIDE-th byte of OUT,
// COUNT bytes; false when the segment ends first.
bool DecodeSegment(const unsigned char* begin, const unsigned char* end, unsigned char* out, std::size_t count,
                   std::size_t stride)
{
    std::size_t written = 0;
    const unsigned char* p = begin;
    while (written < count) {
        if (p >= end) return false;
        const auto n = static_cast<signed char>(*p++);
        if (n >= 0) {
            // A literal run of n + 1 bytes.
            const std::size_t run = static_cast<std::size_t>(n) + 1;
            if (static_cast<std::size_t>(end - p) < run) return false;
            const std::size_t take = run < count - written ? run : count - written;
            for (std::size_t i = 0; i < take; ++i) out[(written + i) * stride] = p[i];
            written += take;
            p += run;
        } else if (n != -128) {
            // One byte repeated 1 - n times.
            if (p >= end) return false;
            const std::size_t run = static_cast<std::size_t>(1 - n);
            const unsigned char value = *p++;
            const std::size_t take = run < count - written ? run : count - written;
            for (std::size_t i = 0; i < take; ++i) out[(written + i) * stride] = value;
            written += take;
        }
    }
    return true;
}

}  // namespace

bool DecodeDicomRleFrame(const unsigned char* fragment, std::size_t length, std::uint32_t rows, std::uint32_t columns,
                         unsigned samples, unsigned bytesPerSample, unsigned char* out, std::size_t outLength)
{
    if (!fragment || !out || length < kHeaderBytes || samples == 0 || bytesPerSample == 0) return false;
    const std::uint64_t segments = std::uint64_t{samples} * bytesPerSample;
    const std::uint64_t pixels = std::uint64_t{rows} * columns;
    if (segments > kMaxSegments || Little32(fragment) != segments || pixels == 0 || pixels * segments != outLength)
        return false;
    std::uint32_t offsets[kMaxSegments + 1];
    for (unsigned s = 0; s < segments; ++s) {
        offsets[s] = Little32(fragment + 4 + 4 * s);
        if (offsets[s] < kHeaderBytes || offsets[s] > length || (s > 0 && offsets[s] < offsets[s - 1])) return false;
    }
    offsets[segments] = static_cast<std::uint32_t>(length > 0xFFFFFFFFu ? 0xFFFFFFFFu : length);
    // Segment s holds byte b (0 the most significant) of sample k, for
    // s = k * bytesPerSample + b; in memory a sample's bytes run from the least
    // significant, the samples of a pixel one after another.
    const std::size_t stride = static_cast<std::size_t>(segments);
    for (unsigned s = 0; s < segments; ++s) {
        const unsigned sample = s / bytesPerSample, byte = s % bytesPerSample;
        unsigned char* plane = out + sample * bytesPerSample + (bytesPerSample - 1 - byte);
        if (!DecodeSegment(fragment + offsets[s], fragment + offsets[s + 1], plane, static_cast<std::size_t>(pixels),
                           stride))
            return false;
    }
    return true;
}
