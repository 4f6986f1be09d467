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

// Letter case of ASCII runs, in words of eight bytes. A byte of a word has
// its high bit in the mask when it is an ASCII capital: its low seven bits
// plus 0x3f reach 0x80 from 'A' on, plus 0x25 from past 'Z' on (neither
// sum carries into the next byte), and a byte with the high bit set is no
// ASCII letter.
[[gnu::always_inline]] inline std::uint64_t AsciiCapitalsMask(std::uint64_t word)
{
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t low = word & kLow7;
    return (low + 0x3f3f3f3f3f3f3f3fu) & ~(low + 0x2525252525252525u) & ~word & kHigh;
}

// Whether the run holds an ASCII capital.
inline bool HasAsciiCapital(const char* p, std::size_t length)
{
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        if (AsciiCapitalsMask(word) != 0)
            return true;
    }
    for (; i < length; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            return true;
    return false;
}

// The byte's ASCII capital made a small letter (other bytes stay).
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The run's ASCII capitals made small letters, in place (other bytes stay).
inline void LowerAsciiInPlace(char* p, std::size_t length)
{
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        // The mask's 0x80 moved to 0x20, the bit between a capital and its
        // small letter.
        word |= AsciiCapitalsMask(word) >> 2;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < length; ++i)
        p[i] = LowerAscii(p[i]);
}
