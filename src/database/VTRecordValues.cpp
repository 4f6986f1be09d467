/*
 * Turns values into the texts of named children and back. Each typed read or write goes through
 * ReadText or WriteText, and those through Child, so a child is created on first use whatever its
 * type. Bad number texts raise no error; they end as 0 or at an int limit.
 */
#include "database/VTRecordValues.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace vtrecord {

namespace {

CXmlTreeNode& Child(CXmlTreeNode& root, const char* key) { return *root.GetOrAddChild(key, 0); }

std::size_t SkipBlanks(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    return i;
}

}  // namespace

std::string FormatG(double value)
{
    char buffer[64];
    // Six digits with sign, point and exponent stay far below 64 characters, so the result code
    // needs no test. to_chars writes no terminating zero, hence the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

int ParseLeadingInt(const std::string& text)
{
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Saturates instead of overflowing.
        if (value < static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ParseLeadingDouble(const std::string& text)
{
    std::size_t i = SkipBlanks(text);
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // Covers texts without a number, values out of range such as "1e999", and the words "inf" and
    // "nan", which from_chars does parse.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

std::string ReadText(CXmlTreeNode& root, const char* key) { return Child(root, key).GetValue(); }

int ReadInt(CXmlTreeNode& root, const char* key)
{
    const std::string text = ReadText(root, key);
    return text.empty() ? 0 : ParseLeadingInt(text);
}

double ReadDouble(CXmlTreeNode& root, const char* key)
{
    const std::string text = ReadText(root, key);
    return text.empty() ? 0.0 : ParseLeadingDouble(text);
}

void WriteText(CXmlTreeNode& root, const char* key, const std::string& text) { Child(root, key).SetText(text); }

void WriteGuid(CXmlTreeNode& root, const char* key, const CGuid& guid) { WriteText(root, key, guid.GetString()); }

void WriteInt(CXmlTreeNode& root, const char* key, int value) { WriteText(root, key, std::to_string(value)); }

void WriteDouble(CXmlTreeNode& root, const char* key, double value) { WriteText(root, key, FormatG(value)); }

}  // namespace vtrecord
