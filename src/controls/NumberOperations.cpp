/*
 * Parses text into range-checked numbers and renders numbers as text cut or rounded to a wanted
 * size. The parsers write the default and return false when the text does not parse or does not
 * fit the target type, so the output is set on either path. The text formatters go through a
 * double and its plain text, using the position of the decimal point; RoundToMultiple does the
 * rounding for them and for RoundToIntClamped.
 */
#include "controls/NumberOperations.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The integer grammar above, into a signed 64-bit value.
bool ParseInt64(const std::string& text, std::int64_t& value)
{
    std::size_t i = 0;
    // Only leading blanks are skipped; a trailing one reaches the digit loop and fails the parse.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    std::uint64_t number = 0;
    // The negative side reaches one further, so that -9223372036854775808 parses.
    const std::uint64_t limit = negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        // Tested before multiplying, since an unsigned product would wrap unnoticed; passing means
        // number * base + digit stays within limit.
        if (number > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return false;
        number = number * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // Negating while unsigned avoids signed overflow for the lowest value, whose magnitude has no
    // positive int64 counterpart.
    value = negative ? static_cast<std::int64_t>(0 - number) : static_cast<std::int64_t>(number);
    return true;
}

template <class T>
bool ParseInRange(const std::string& text, T& value, T defaultValue, std::int64_t low, std::int64_t high)
{
    std::int64_t parsed = 0;
    if (ParseInt64(text, parsed) && parsed >= low && parsed <= high) {
        value = static_cast<T>(parsed);
        return true;
    }
    value = defaultValue;
    return false;
}

}  // namespace

bool StrToIntWithDefault(const std::string& text, std::int32_t& value, std::int32_t defaultValue)
{
    int parsed = 0;
    if (TryParseInt(text, parsed)) {
        value = parsed;
        return true;
    }
    value = defaultValue;
    return false;
}

bool StrToInt16WithDefault(const std::string& text, std::int16_t& value, std::int16_t defaultValue)
{
    int parsed = 0;
    if (TryParseInt(text, parsed) && parsed >= -32768 && parsed <= 32767) {
        value = static_cast<std::int16_t>(parsed);
        return true;
    }
    value = defaultValue;
    return false;
}

bool StrToInt32WithDefault(const std::string& text, std::uint32_t& value, std::uint32_t defaultValue)
{
    // Goes through 64 bits because the upper half of the range does not fit an int: 4294967295 is
    // accepted, -1 yields the default.
    return ParseInRange(text, value, defaultValue, 0, 4294967295LL);
}

bool StrToUInt16WithDefault(const std::string& text, std::uint16_t& value, std::uint16_t defaultValue)
{
    int parsed = 0;
    if (TryParseInt(text, parsed) && parsed >= 0 && parsed <= 65535) {
        value = static_cast<std::uint16_t>(parsed);
        return true;
    }
    value = defaultValue;
    return false;
}

bool TryStrToSingleAnySeparator(const std::string& text, float& value, float defaultValue)
{
    double parsed = 0;
    // The range is tested before the cast, which is undefined for a double beyond float; NaN fails
    // the comparison too.
    if (TryStrToFloatAnySeparator(text, parsed, 0) && std::fabs(parsed) <= std::numeric_limits<float>::max()) {
        value = static_cast<float>(parsed);
        return true;
    }
    value = defaultValue;
    return false;
}

std::string NormalizeDecimalSeparator(const std::string& text)
{
    std::string result = TrimText(text);
    for (char& c : result)
        if (c == ',')
            c = '.';
    return result;
}

bool FloatToSignificantDigits(std::string& text, int digits, double value)
{
    text.clear();
    if (digits <= 0 || !std::isfinite(value))
        return false;
    const std::string t = FloatToPlainStr(value, -1, false);
    const int length = static_cast<int>(t.size());
    const std::size_t point = t.find('.');
    if (point != std::string::npos) {
        const int n = length - 1;
        const int p = static_cast<int>(point) + 1;
        if (digits >= n) {
            text = t + std::string(static_cast<std::size_t>(digits - n), '0');
            return true;
        }
        // What the whole part leaves for decimals: 12.345 with 3 digits has p = 3, so d = 1 and k
        // = 10, and 123.45 rounds to 123, giving 12.3.
        const int d = digits - (p - 1);
        const double k = std::pow(10.0, d);
        FloatToPlainText(text, d, true, RoundToMultiple(1, value * k) / k);
        return true;
    }
    if (digits >= length) {
        text = t;
        if (digits > length)
            text += "." + std::string(static_cast<std::size_t>(digits - length), '0');
        return true;
    }
    // Turns surplus whole digits into zeros: 12345 with 2 digits has k = 1000, and 12.345 rounds
    // to 12, giving 12000.
    const double k = std::pow(10.0, length - digits);
    FloatToPlainText(text, -1, false, RoundToMultiple(1, value / k) * k);
    return true;
}

std::string FormatNumberText(const std::string& text, int digits, const std::string& defaultText)
{
    double value = 0;
    std::string result;
    if (!TryStrToFloatAnySeparator(text, value, 0) || !FloatToSignificantDigits(result, digits, value))
        return defaultText;
    return result;
}

std::string LimitNumberTextLength(const std::string& text, int maxLength)
{
    double value = 0;
    if (!TryStrToFloatAnySeparator(text, value, 0))
        return {};
    const std::string t = FloatToPlainStr(value, -1, false);
    const std::size_t point = t.find('.');
    if (static_cast<int>(t.size()) <= maxLength || point == std::string::npos)
        return t;
    const int p = static_cast<int>(point) + 1;
    // Cuts without rounding, and only if a decimal survives: 12.345 at length 4 gives 12.3, at 3
    // just 12, with no dangling point.
    if (p < maxLength)
        return t.substr(0, static_cast<std::size_t>(maxLength));
    return t.substr(0, point);
}

double RoundToMultiple(int step, double value)
{
    if (!std::isfinite(value))
        return value;
    if (step <= 1) {
        const double whole = std::trunc(value);
        // Comparing the fraction rounds halves away from zero without adding 0.5 first, which
        // would lift 0.49999999999999994 to 1.
        const double fraction = value - whole;
        if (fraction >= 0.5)
            return whole + 1;
        if (fraction <= -0.5)
            return whole - 1;
        return whole;
    }
    // Mirrored so that halves go away from zero on both sides: step 5 takes 7.5 to 10 and -7.5 to
    // -10.
    if (value < 0)
        return -RoundToMultiple(step, -value);
    const double n = step;
    const double r = std::fmod(value, n);
    return r < n / 2 ? value - r : value - r + n;
}

bool RoundToIntClamped(std::int32_t& value, int step, double number)
{
    const double v = RoundToMultiple(step, number);
    // NaN must be caught first: it would pass both range tests below, and casting it is undefined.
    // Infinities end at the limits.
    if (std::isnan(v)) {
        value = 0;
        return false;
    }
    if (v > 2147483647.0) {
        value = 2147483647;
        return false;
    }
    if (v < -2147483648.0) {
        value = static_cast<std::int32_t>(-2147483647 - 1);
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}
