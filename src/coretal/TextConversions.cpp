/*
 * Converts between bytes, 16-bit words, numbers and text, and picks blanks, numbers and tokens out
 * of strings. Runs of bytes go through two tables built at compile time, while words are handled
 * byte by byte or digit by digit. The UTF-8 repair pairs a sequence validator with an encoder, and
 * the ISO-8859-1 conversion uses the same encoder. Functions that read at a position move it past
 * what they took; SkipBlanks and ReadTokenAt set it to npos once the text is used up, and the
 * readers then report that nothing is left. The C locale object is the one piece of state created
 * at run time and kept between calls.
 */
#include "coretal/TextConversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Everything but 0-9 and A-F gives -1, lower-case letters included, so callers test the sign or
// clamp before they use the result.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// HexValue of every byte.
constexpr std::array<signed char, 256> MakeHexValues()
{
    std::array<signed char, 256> table{};
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<signed char>(c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    return table;
}
constexpr std::array<signed char, 256> kHexValues = MakeHexValues();

// The two digits of every byte.
constexpr std::array<std::array<char, 2>, 256> MakeHexPairs()
{
    std::array<std::array<char, 2>, 256> table{};
    // For 0x3C the high half picks '3' and the low half picks 'C'.
    for (int b = 0; b < 256; ++b)
        table[b] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    return table;
}
constexpr std::array<std::array<char, 2>, 256> kHexPairs = MakeHexPairs();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

locale_t CLocale()
{
    // Created on first use and kept for the life of the process; the language makes the
    // initialisation of a local static happen once even when threads race for it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Does not check the code point, so the caller must keep it within U+10FFFF and away from
// surrogates. For 0xE9 the two-byte branch appends 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at pos (no overlongs, no surrogates,
// nothing above U+10FFFF), or 0.
std::size_t ValidSequenceLength(const std::string& s, std::size_t pos)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
    // the range tests below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    // Bytes left from pos, which must lie inside the text. Each branch compares n before it looks
    // at a continuation byte, so a sequence cut off by the end gives 0 and nothing behind the text
    // is read.
    std::size_t n = s.size() - pos;
    if (c < 0x80)
        return 1;
    auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    // C0 and C1 could only begin overlong forms of ASCII characters, so the range starts at C2.
    if (c >= 0xC2 && c <= 0xDF)
        return n >= 2 && cont(pos + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (n < 3 || !cont(pos + 1) || !cont(pos + 2))
            return 0;
        unsigned char c1 = byte(pos + 1);
        // E0 with a second byte below A0 would encode a value under 0x800, which has a two-byte
        // form.
        if (c == 0xE0 && c1 < 0xA0)
            return 0;
        // ED A0 is where the surrogates begin (U+D800).
        if (c == 0xED && c1 >= 0xA0)
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (n < 4 || !cont(pos + 1) || !cont(pos + 2) || !cont(pos + 3))
            return 0;
        unsigned char c1 = byte(pos + 1);
        // F0 with a second byte below 90 would stay under 0x10000, which fits in three bytes.
        if (c == 0xF0 && c1 < 0x90)
            return 0;
        // F4 90 80 80 would be 0x110000, one past the last code point.
        if (c == 0xF4 && c1 >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}
}  // namespace

std::string ByteToHexText(std::uint8_t byte)
{
    std::string s(2, '0');
    s[0] = kHexDigits[byte >> 4];
    s[1] = kHexDigits[byte & 0x0F];
    return s;
}

std::string BytesToHexText(std::size_t count, const std::uint8_t* pBytes)
{
    std::string s(count * 2, '0');
    char* out = s.data();
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out + 2 * i, kHexPairs[pBytes[i]].data(), 2);
    return s;
}

// Bytes the text does not reach keep their old contents. With maxCount 3, "4F1" stores 4F and 01
// and leaves the third byte alone, so a caller that needs zeros there clears the buffer first.
std::uint8_t* HexTextToBytes(const std::string& text, std::size_t maxCount, std::uint8_t* pBytes)
{
    // A digit that is none counts as 0 in the first place; a second one that
    // is none (or missing at the end) leaves the first digit as the byte.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t pairs = std::min(text.size() / 2, maxCount);
    for (std::size_t i = 0; i < pairs; ++i) {
        const int first = std::max<int>(kHexValues[in[2 * i]], 0);
        const int second = kHexValues[in[2 * i + 1]];
        pBytes[i] = static_cast<std::uint8_t>(second >= 0 ? (first * 16 + second) & 0xFF : first);
    }
    // An odd digit at the end has no partner for the loop above; it is stored as a byte of its own
    // if there is still room.
    if (pairs < maxCount && 2 * pairs < text.size())
        pBytes[pairs] = static_cast<std::uint8_t>(std::max(HexValue(text[2 * pairs]), 0));
    return pBytes;
}

std::string WordToHexText(std::uint16_t word, bool bBigEndian)
{
    std::string hi = ByteToHexText(static_cast<std::uint8_t>(word >> 8));
    std::string lo = ByteToHexText(static_cast<std::uint8_t>(word & 0xFF));
    return bBigEndian ? hi + lo : lo + hi;
}

std::string WordsToHexText(std::size_t count, const std::uint16_t* pWords, bool bBigEndian)
{
    std::string s;
    s.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i)
        s += WordToHexText(pWords[i], bBigEndian);
    return s;
}

// A group cut short by the end of the text is still stored, with missing or invalid digits counted
// as 0: "12" gives 0x1200 in big-endian order and 0x0012 otherwise.
std::uint16_t* HexTextToWords(const std::string& text, std::size_t maxCount, std::uint16_t* pWords, bool bBigEndian)
{
    static const int kBig[4] = {12, 8, 4, 0};
    // Bit shifts for the four digits in text order. With the low byte first, "3412" adds 3 << 4, 4
    // << 0, 1 << 12 and 2 << 8, which makes 0x1234.
    static const int kLittle[4] = {4, 0, 12, 8};
    const int* weights = bBigEndian ? kBig : kLittle;
    for (std::size_t i = 0; 4 * i < text.size() && i < maxCount; ++i) {
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            std::size_t at = 4 * i + static_cast<std::size_t>(k);
            int digit = at < text.size() ? HexValue(text[at]) : -1;
            if (digit >= 0)
                value += static_cast<unsigned>(digit) << weights[k];
        }
        pWords[i] = static_cast<std::uint16_t>(value);
    }
    return pWords;
}

// A lone E9 becomes C3 A9, while a C3 A9 already present is copied whole. The result is valid, so
// converting it again returns it unchanged.
std::string AnsiToUtf8(const std::string& text)
{
    std::size_t i = 0;
    // Fast path: already valid UTF-8.
    while (i < text.size()) {
        std::size_t n = ValidSequenceLength(text, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == text.size())
        return text;
    // Everything before i has passed the check and is copied as it is; the second loop resumes at
    // the first bad byte.
    std::string out(text, 0, i);
    out.reserve(text.size() + 16);
    while (i < text.size()) {
        std::size_t n = ValidSequenceLength(text, i);
        if (n == 0) {
            AppendUtf8(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text) { return text; }

// Encodes each byte on its own without looking for existing sequences, so text that is already
// UTF-8 would have its non-ASCII characters encoded twice.
std::string Latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

void TrimBlanksLeft(std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    text.erase(0, i);
}

void TrimBlanksRight(std::string& text)
{
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    text.erase(n);
}

std::string TrimWhiteSpace(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    // Text made of white space alone must leave here, because substr throws when its start is
    // npos.
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Also gives npos when pos already stood at or behind the end, so callers have a single value to
// test for.
void SkipBlanks(const std::string& text, std::size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos >= text.size())
        pos = std::string::npos;
}

double StrToDoubleC(const char* psz, const char** pEnd)
{
    char* end = nullptr;
    double value = strtod_l(psz, &end, CLocale());
    if (pEnd)
        *pEnd = end;
    return value;
}

// On failure value receives the default and pos stays where it was. On success pos moves by all
// that strtod consumed, leading white space included: " 2.5,7" read from 0 gives 2.5 and leaves
// pos at 4, on the comma.
bool ParseDoubleAt(const std::string& text, std::size_t& pos, double defaultValue, double& value)
{
    if (pos >= text.size()) {
        value = defaultValue;
        return false;
    }
    const char* start = text.c_str() + pos;
    const char* end = start;
    double v = StrToDoubleC(start, &end);
    if (end == start) {
        value = defaultValue;
        return false;
    }
    value = v;
    pos += static_cast<std::size_t>(end - start);
    return true;
}

// Appends the text from pos up to the next delimiter and leaves pos on that delimiter, not behind
// it. The caller has to step over it, or the next call finds an empty token at the same place.
bool ReadTokenAt(const std::string& text, std::size_t& pos, const std::string& delimiters,
                 const std::string& defaultText, std::string& output, bool bClear, bool bEscapes)
{
    if (bClear)
        output.clear();
    // In a text that is not empty, pos equal to the size still passes: it yields an empty token,
    // sets pos to npos and returns true.
    if (text.empty() || pos == std::string::npos || pos > text.size()) {
        output += defaultText;
        return false;
    }
    std::string stops = delimiters;
    if (bEscapes)
        stops += '\\';
    std::size_t start = pos;
    for (;;) {
        std::size_t found = text.find_first_of(stops, start);
        if (found == std::string::npos) {
            output.append(text, start, std::string::npos);
            pos = std::string::npos;
            return true;
        }
        if (!bEscapes || text[found] != '\\') {
            output.append(text, start, found - start);
            pos = found;
            return true;
        }
        output.append(text, start, found - start);
        if (found + 1 >= text.size()) {
            // A backslash that ends the text escapes nothing and is dropped.
            pos = std::string::npos;
            return true;
        }
        char escaped = text[found + 1];
        output += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
        // The search goes on behind the escaped character, so an escaped delimiter becomes part of
        // the token instead of ending it.
        start = found + 2;
    }
}

// Adds to what pieces already holds and returns its total size. Separators at the start, at the
// end or in a row make no empty pieces: ",a,,b," split at "," adds "a" and "b", and "," alone adds
// nothing. An empty text does add one empty piece.
std::size_t SplitBySeparator(const std::string& text, const std::string& separator, std::vector<std::string>& pieces)
{
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces.size();
    }
    if (text.empty()) {
        pieces.emplace_back();
        return pieces.size();
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t found = text.find(separator, pos);
        if (found == pos) {
            pos += separator.size();
        } else if (found == std::string::npos) {
            pieces.push_back(text.substr(pos));
            break;
        } else {
            pieces.push_back(text.substr(pos, found - pos));
            pos = found + separator.size();
        }
    }
    return pieces.size();
}

std::string IntToText(long long value)
{
    // The longest result, the smallest long long with its sign, takes 20 characters, so to_chars
    // cannot run out of room and its error code needs no test.
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string UIntToText(unsigned long long value)
{
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string DoubleToText(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string DoubleToTextG(double value, int precision)
{
    char buffer[512];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    // A precision that asks for more characters than the buffer holds ends up here and gets the
    // shortest exact text instead.
    if (r.ec != std::errc())
        return DoubleToText(value);
    return std::string(buffer, r.ptr);
}

std::string DoubleToTextFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point.
    char buffer[400 + 64];
    if (decimals < 0)
        decimals = 0;
    // With this limit the longest result is a sign, 309 digits, the point and 64 decimals, 375
    // characters in a buffer of 464.
    if (decimals > 64)
        decimals = 64;
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return DoubleToText(value);
    return std::string(buffer, r.ptr);
}

// Writes value only on success, so a default put there beforehand survives a failure. from_chars
// takes no leading plus sign, and a number outside the range of long long is refused.
bool TextToInt(const std::string& text, long long& value)
{
    long long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

// A minus sign is refused too, where strtoul would wrap the number around.
bool TextToUInt(const std::string& text, unsigned long long& value)
{
    unsigned long long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

// Numbers beyond the range of double, such as "1e999", are refused and leave value as it was.
bool TextToDouble(const std::string& text, double& value)
{
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}
