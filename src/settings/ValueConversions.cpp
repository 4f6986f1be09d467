#include "settings/ValueConversions.h"

#include "coretal/SameBytes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the number grammar with the given decimal separator and returns the
// text rewritten with "." for the locale-free parser.
bool NormaliseFloatText(const std::string& text, char separator, std::string& normalised)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == ' ') {
        --end;
    }
    normalised.clear();
    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') {
            normalised += '-';
        }
        ++i;
    }
    int digits = 0;
    while (i < end && IsDigit(text[i])) {
        normalised += text[i++];
        ++digits;
    }
    if (i < end && text[i] == separator) {
        normalised += '.';
        ++i;
        while (i < end && IsDigit(text[i])) {
            normalised += text[i++];
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        normalised += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            normalised += text[i++];
        }
        int expDigits = 0;
        while (i < end && IsDigit(text[i])) {
            normalised += text[i++];
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    return i == end;
}

bool ParseFloat(const std::string& text, char separator, double& value)
{
    std::string normalised;
    if (!NormaliseFloatText(text, separator, normalised)) {
        return false;
    }
    double result = 0.0;
    auto [ptr, ec] = std::from_chars(normalised.data(), normalised.data() + normalised.size(), result);
    if (ec != std::errc() || ptr != normalised.data() + normalised.size() || !std::isfinite(result)) {
        return false;
    }
    value = result;
    return true;
}

}  // namespace

bool TryStrToFloatAnySeparator(const std::string& text, double& value, double defaultValue)
{
    if (!text.empty() && (ParseFloat(text, '.', value) || ParseFloat(text, ',', value))) {
        return true;
    }
    value = defaultValue;
    return false;
}

bool FloatToPlainText(std::string& text, int decimals, bool pad, double value)
{
    if (!std::isfinite(value)) {
        // No number text for these: stored texts stay readable numbers.
        text = "0";
        return false;
    }
    // The 15 significant digits and the decimal exponent of the value.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.14e", value);
    std::string s = buffer;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    std::size_t ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (IsDigit(s[i])) {
            digits += s[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string intPart;
    std::string fracPart;
    if (digits == "0") {
        intPart = "0";
        negative = false;
    } else if (exponent >= 0) {
        if (static_cast<int>(digits.size()) <= exponent + 1) {
            intPart = digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
        } else {
            intPart = digits.substr(0, static_cast<std::size_t>(exponent + 1));
            fracPart = digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    if (decimals >= 0) {
        if (static_cast<int>(fracPart.size()) > decimals) {
            fracPart.resize(static_cast<std::size_t>(decimals));
        } else if (pad) {
            fracPart += std::string(static_cast<std::size_t>(decimals) - fracPart.size(), '0');
        }
    }
    text = negative ? "-" : "";
    text += intPart;
    if (!fracPart.empty()) {
        text += '.';
        text += fracPart;
    }
    return true;
}

std::string FloatToPlainStr(double value, int decimals, bool pad)
{
    std::string text;
    FloatToPlainText(text, decimals, pad, value);
    return text;
}

bool SplitString(const std::string& text, const std::string& separators, std::vector<std::string>* list)
{
    if (list == nullptr) {
        return false;
    }
    list->clear();
    if (text.empty()) {
        return false;
    }
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            list->push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    list->push_back(piece);
    return !list->empty();
}

bool IntToHexString(int value, std::string& text)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", static_cast<unsigned int>(value));
    text = buffer;
    return true;
}

std::string IntToHexText(int value)
{
    std::string text;
    IntToHexString(value, text);
    return text;
}

bool TryParseInt(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) {
        return false;
    }
    std::uint64_t number = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (IsDigit(c)) {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        number = number * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (number > 0xFFFFFFFFull) {
            return false;
        }
    }
    std::int64_t result;
    if (hex) {
        // Hexadecimal texts cover the whole 32-bit pattern ($FFFFFFFF is -1).
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
        if (negative) {
            result = -result;
        }
    } else {
        result = negative ? -static_cast<std::int64_t>(number) : static_cast<std::int64_t>(number);
        if (result < INT32_MIN || result > INT32_MAX) {
            return false;
        }
    }
    value = static_cast<int>(result);
    return true;
}

std::string FormatByteSize(std::int64_t bytes)
{
    if (bytes < 1000) {
        return std::to_string(bytes) + " B";
    }
    static const char* const units[] = {" kB", " MB", " GB", " TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < sizeof(units) / sizeof(units[0])) {
        value /= 1024.0;
        ++unit;
    }
    return FloatToPlainStr(value, 1, false) + units[unit];
}

std::vector<std::string> SplitTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string IndentLines(const std::string& text, int count)
{
    if (count <= 0) {
        return text;
    }
    std::string result;
    std::string indent(static_cast<std::size_t>(count), ' ');
    for (const std::string& line : SplitTextLines(text)) {
        result += indent + line + "\r\n";
    }
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ')) {
        result.pop_back();
    }
    return result;
}

std::string BoolToText(bool value)
{
    return value ? "1" : "0";
}

bool IsBlankText(std::string_view text)
{
    for (char c : text) {
        if (!IsBlank(c)) {
            return false;
        }
    }
    return true;
}

std::string_view TrimTextView(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string TrimText(const std::string& text)
{
    return std::string(TrimTextView(text));
}

std::string TrimText(std::string&& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    text.erase(end);
    text.erase(0, begin);
    return std::move(text);
}

std::string LowerText(const std::string& text)
{
    std::string result = text;
    LowerAsciiInPlace(result.data(), result.size());
    return result;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // Compared in place: the texts are often names looked up in a table of
    // them, against each of its entries.
    if (a.size() != b.size()) {
        return false;
    }
    // Eight bytes at a time, each word with its capitals made small.
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if ((x | AsciiCapitalsMask(x) >> 2) != (y | AsciiCapitalsMask(y) >> 2)) {
            return false;
        }
    }
    for (; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}
