#pragma once
// The text form of an identifier (GUID): 8-4-4-4-12 hexadecimal digits
// separated by dashes, read into its 16 bytes in the order they are written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr std::size_t kGuidTextLength = 36;

namespace guidtext_detail {

// Where the 16 bytes' first digits stand in the text form.
constexpr unsigned char kByteAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// The value of each hexadecimal digit, with 0x40 added for an upper-case
// letter; 0xff for any other character.
struct THexTable {
    unsigned char Value[256];
    constexpr THexTable() : Value()
    {
        for (int c = 0; c < 256; ++c)
            Value[c] = 0xff;
        for (int d = 0; d < 10; ++d)
            Value['0' + d] = static_cast<unsigned char>(d);
        for (int d = 0; d < 6; ++d) {
            Value['a' + d] = static_cast<unsigned char>(10 + d);
            Value['A' + d] = static_cast<unsigned char>(0x40 | (10 + d));
        }
    }
};
inline constexpr THexTable kHex;

#if defined(__SSE2__)
// The 8 bytes that 16 hexadecimal digits at `text` stand for, in the low
// 16-bit lanes' bytes (one a lane); false when one of them is no digit (an
// upper-case letter none either unless `upperToo`).
inline bool HexPairs16(const char* text, bool upperToo, __m128i& pairs)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Signed comparisons: bytes from 0x80 on are below '0'.
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), c));
    const __m128i folded = upperToo ? _mm_or_si128(c, _mm_set1_epi8(0x20)) : c;
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('f' + 1), folded));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xffff)
        return false;
    // A digit's value is its low four bits, a letter's those and 9.
    const __m128i value =
        _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0f)), _mm_and_si128(letter, _mm_set1_epi8(9)));
    // Each lane holds the first digit of a byte in its low half.
    pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00ff)), 4), _mm_srli_epi16(value, 8));
    return true;
}
#endif

}  // namespace guidtext_detail

// The 16 bytes of `text` when it is an identifier's text form (letters in
// either case, or in lower case only when `lowerCaseOnly`); false, the bytes
// undefined, for any other text. (Sixteen characters are looked at at once:
// the folder scan reads the identities of every record it makes.)
inline bool GuidTextBytes(std::string_view text, unsigned char (&bytes)[16], bool lowerCaseOnly = false)
{
    using namespace guidtext_detail;
    if (text.size() != kGuidTextLength || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    const char* t = text.data();
#if defined(__SSE2__)
    // The 32 digits without their dashes, then 16 at a time.
    char digits[32];
    std::memcpy(digits, t, 8);
    std::memcpy(digits + 8, t + 9, 4);
    std::memcpy(digits + 12, t + 14, 4);
    std::memcpy(digits + 16, t + 19, 4);
    std::memcpy(digits + 20, t + 24, 12);
    __m128i first, second;
    if (!HexPairs16(digits, !lowerCaseOnly, first) || !HexPairs16(digits + 16, !lowerCaseOnly, second))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(first, second));
    return true;
#else
    const auto* u = reinterpret_cast<const unsigned char*>(t);
    unsigned bad = 0;
    const unsigned refused = lowerCaseOnly ? 0xc0u : 0x80u;
    for (int n = 0; n < 16; ++n) {
        const unsigned hi = kHex.Value[u[kByteAt[n]]];
        const unsigned lo = kHex.Value[u[kByteAt[n] + 1]];
        bad |= (hi | lo) & refused;
        bytes[n] = static_cast<unsigned char>((hi & 15) << 4 | (lo & 15));
    }
    return bad == 0;
#endif
}
