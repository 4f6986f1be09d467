#pragma once
// Short runs of bytes (the names of the XML the program writes) compared in
// words.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whether the two runs of `length` bytes are the same, read in words within
// the runs. (Names are short: a call of memcmp for each end tag cost more
// than the comparison.)
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t length)
{
    if (length >= 8) {
        std::uint64_t x = 0, y = 0;
        for (std::size_t i = 0; i + 8 < length; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        // The last eight bytes, overlapping those before when the length is
        // no multiple of eight.
        std::memcpy(&x, a + length - 8, 8);
        std::memcpy(&y, b + length - 8, 8);
        return x == y;
    }
    if (length >= 4) {
        std::uint32_t x = 0, y = 0, u = 0, v = 0;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&u, a + length - 4, 4);
        std::memcpy(&v, b + length - 4, 4);
        return x == y && u == v;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
