// Helpers shared by the Filtrix tests: progress capture and small images.
#pragma once

#include <cstdint>
#include <vector>

#include "filtrix/Filtrix.h"

namespace filtrix_test {

// Records every percentage a filter reports.
inline std::vector<int32_t>& Reports()
{
    static std::vector<int32_t> reports;
    return reports;
}

inline void RecordProgress(int32_t percent)
{
    Reports().push_back(percent);
}

// Expands grey values into 24-bit pixels with three equal bytes.
inline std::vector<uint8_t> Grey24(const std::vector<uint8_t>& grey)
{
    std::vector<uint8_t> out;
    out.reserve(grey.size() * 3);
    for (uint8_t v : grey)
        out.insert(out.end(), {v, v, v});
    return out;
}

// The first byte of every 24-bit pixel, after checking that all three
// bytes are equal (returns an empty vector when they are not).
inline std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    {
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2])
            return {};
        out.push_back(pixels[i]);
    }
    return out;
}

// A deterministic pseudo-random image.
template <class T>
std::vector<T> Noise(size_t count, uint32_t top, uint32_t seed = 12345)
{
    std::vector<T> out(count);
    uint32_t s = seed;
    for (auto& v : out)
    {
        s = s * 1664525u + 1013904223u;
        v = static_cast<T>((s >> 8) % (top + 1));
    }
    return out;
}

}  // namespace filtrix_test
