/*
 * Turns a byte blob of scout rays into a shared float array, after checking that the blob's size
 * matches the scout's dimensions exactly.
 */
#include "documents/SliceScoutInfo.h"

#include <cstring>
#include <limits>

bool MakeScoutRays(const std::vector<std::uint8_t>& blob, unsigned width, unsigned height, TFloatPtr& rays)
{
    // Cleared first, so that each false return leaves the caller an empty pointer and not the rays
    // of an earlier scout.
    rays = TFloatPtr();
    if (width == 0 || height == 0) {
        return false;
    }
    // width x height x 24 in 64 bits, checked before anything is allocated.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 24) {
        return false;
    }
    // A 2 x 1 scout needs 48 bytes, which make 12 floats.
    const std::uint64_t expected = pixels * 24;
    if (blob.size() != expected || expected / sizeof(float) > std::numeric_limits<std::size_t>::max()) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(expected / sizeof(float));
    TFloatPtr data(count);
    static_assert(sizeof(float) == 4, "rays are 4-byte floats");
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* p = blob.data() + k * 4;
        // Put together by shifts, the value does not depend on the machine's byte order: the bytes
        // 00 00 80 3F give 0x3F800000, which is 1.0f.
        const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        data.Get()[k] = value;
    }
    rays = data;
    return true;
}
