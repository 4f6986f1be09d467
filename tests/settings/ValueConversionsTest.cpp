/*
 * Runs the text and number conversions through tables of input and expected result, mostly one
 * table per function. Each loop prints the input on failure, so a broken row can be found. The
 * output variables start with a value that no row expects wherever it matters whether a function
 * writes them on failure. Numbers are read and written without regard to the locale: both decimal
 * separators are read, a point is written.
 */
#include "settings/ValueConversions.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

namespace {

// On failure value holds what the output must be then, the caller's default of -7.
struct FloatCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ValueConversions, TryStrToFloatAnySeparatorTable)
{
    // Point and comma both work as the decimal separator, but just one of them once: "1.2.3" and
    // "1,2.3" fail. Blanks are dropped at the ends and refused inside, as in "1 000". The words
    // inf and nan are refused, though the C library's strtod would read them.
    const FloatCase cases[] = {
        {"1.5", true, 1.5},       {"1,5", true, 1.5},     {" -2.25 ", true, -2.25}, {"+3", true, 3.0},
        {"1e3", true, 1000.0},    {"2,5E-1", true, 0.25}, {".5", true, 0.5},        {"5.", true, 5.0},
        {"", false, -7.0},        {"abc", false, -7.0},   {"1.2.3", false, -7.0},   {"1,2.3", false, -7.0},
        {"inf", false, -7.0},     {"nan", false, -7.0},   {"1e", false, -7.0},      {"1 000", false, -7.0},
    };
    for (const FloatCase& c : cases) {
        // Starts at 99, so a row passes only if the function writes the output in both cases, the
        // number or the default.
        double value = 99.0;
        EXPECT_EQ(TryStrToFloatAnySeparator(c.text, value, -7.0), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// With decimals at -1 the number of places isn't limited. If pad is set, zeros fill the text up to
// the wanted places.
struct PlainCase {
    double value;
    int decimals;
    bool pad;
    const char* text;
};

TEST(ValueConversions, TrimTextTable)
{
    // Every character up to the blank (32) is trimmed from both ends, the same
    // whether the text is copied or given up.
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // The last rows hold the limits: 0x1F goes, 0x7F stays. Bytes of a UTF-8 letter such as 0xC3
    // must stay too, although they are negative where char is signed and so would pass a plain "<=
    // 32".
    const Case cases[] = {{"", ""},           {" ", ""},          {"\t\n \r", ""},  {"a", "a"},
                          {" a", "a"},        {"a ", "a"},        {"  ab c  ", "ab c"}, {"\x01x\x1f", "x"},
                          {"x\x7f", "x\x7f"}, {" \xc3\xa9 ", "\xc3\xa9"}, {"a\t b", "a\t b"}};
    for (const Case& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(TrimText(text), c.trimmed) << '"' << c.text << '"';
        std::string given(c.text);
        // Passing an rvalue lets the function reuse the string's memory; the result must not
        // differ from the copying call.
        EXPECT_EQ(TrimText(std::move(given)), c.trimmed) << '"' << c.text << '"';
    }
}

TEST(ValueConversions, SameTextIgnoringCaseTable)
{
    // ASCII letters only are taken without case: the bytes beside them in
    // the code table and those above it are compared as they are.
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // "@" and "`" are 0x40 and 0x60, "[" and "{" 0x5B and 0x7B: they differ by 0x20, just as an
    // upper and a lower case letter do. A comparison that merely ignored that bit would take them
    // as equal. The strings with an explicit length of 3 contain a zero byte, behind which the
    // comparison must go on.
    const Case cases[] = {{"", "", true},
                          {"VT_reconstruction", "vt_RECONSTRUCTION", true},
                          {"intra", "intra ", false},
                          {"intra", "intro", false},
                          {"@[`{", "@[`{", true},
                          {"@", "`", false},
                          {"[", "{", false},
                          {"\xc3\xa9", "\xc3\x89", false},
                          {std::string("a\0b", 3), std::string("A\0B", 3), true},
                          {std::string("a\0b", 3), "a", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
        EXPECT_EQ(SameTextIgnoringCase(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
    }
}

// Texts long enough to be compared in words: each byte value at each place
// of one text against the same text with its letters in the other case,
// compared as a byte-by-byte lowering compares them.
TEST(ValueConversions, SameTextIgnoringCaseOfEveryByteAtEveryPlace)
{
    // 19 characters, no multiple of 4 or 8, so the bytes left over after whole words are tested as
    // well.
    const std::string base = "Series_Modality.VT9";
    const auto lower = [](std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    };
    // Becomes "sERIES_mODALITY.vt9", so every letter of the pair differs in case.
    std::string other = base;
    for (char& c : other) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (std::size_t at = 0; at < base.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            std::string text = base;
            text[at] = static_cast<char>(value);
            // At place 0, for example, other has "s", so of the 256 values just "S" and "s" may
            // compare as equal.
            const bool same = lower(text) == lower(other);
            ASSERT_EQ(SameTextIgnoringCase(text, other), same) << "at " << at << " byte " << value;
            ASSERT_EQ(SameTextIgnoringCase(other, text), same) << "at " << at << " byte " << value;
        }
    }
}

TEST(ValueConversions, FloatToPlainTextTable)
{
    // Without a limit, 15 significant digits are kept: 123456789012345678 ends in 6000 and a third
    // has fifteen threes. A limit cuts and doesn't round, so 2.56789 with two places is 2.56 and
    // 7.9 with none is 7. No exponent is ever expected, and negative zero loses its sign.
    const PlainCase cases[] = {
        {0.000015, -1, false, "0.000015"},
        {1.5, -1, false, "1.5"},
        {-0.25, -1, false, "-0.25"},
        {1e20, -1, false, "100000000000000000000"},
        {123456789012345678.0, -1, false, "123456789012346000"},
        {0.1, -1, false, "0.1"},
        {1.0 / 3.0, -1, false, "0.333333333333333"},
        {0.0, -1, false, "0"},
        {-0.0, -1, false, "0"},
        {42.0, -1, false, "42"},
        {2.56789, 2, false, "2.56"},
        {2.5, 3, true, "2.500"},
        {2.5, 3, false, "2.5"},
        {7.0, 2, true, "7.00"},
        {7.9, 0, false, "7"},
        {1.5e-7, -1, false, "0.00000015"},
    };
    for (const PlainCase& c : cases) {
        std::string text;
        EXPECT_TRUE(FloatToPlainText(text, c.decimals, c.pad, c.value));
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_EQ(FloatToPlainStr(c.value, c.decimals, c.pad), c.text);
    }
}

TEST(ValueConversions, NonFiniteValuesAreWrittenAsZeroAndRefused)
{
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        std::string text = "x";
        // Two padded places are asked for, yet the text is a bare "0" and not "0.00".
        EXPECT_FALSE(FloatToPlainText(text, 2, true, v));
        EXPECT_EQ(text, "0");
        EXPECT_EQ(FloatToPlainStr(v, -1, false), "0");
    }
    double value = 5;
    // Well formed but too large for a double, so it counts as a failure and the default is stored.
    EXPECT_FALSE(TryStrToFloatAnySeparator("1e999", value, 7));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(TryStrToFloatAnySeparator("inf", value, 8));
    EXPECT_FALSE(TryStrToFloatAnySeparator("nan", value, 8));
}

TEST(ValueConversions, PlainTextReadsBack)
{
    for (double v : {0.05, -1.0, 3.14159265358979, 1234.5678, 1e-10, 98765432.1}) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloatAnySeparator(FloatToPlainStr(v, -1, false), back, 0));
        // Rounding to 15 significant digits shifts a value by at most 5e-15 of its size, which
        // stays below this tolerance.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

TEST(ValueConversions, SplitStringKeepsEmptyPieces)
{
    // The old content must be gone after the call, not added to.
    std::vector<std::string> list{"old"};
    EXPECT_TRUE(SplitString("a,b,,c,", ",", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "", "c", ""}));
    // Each character of the second argument separates on its own; ". " is not searched for as a
    // whole.
    EXPECT_TRUE(SplitString("1.2 3", ". ", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(SplitString("", ",", &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(SplitString("a", ",", nullptr));
}

TEST(ValueConversions, IntToHexString)
{
    std::string text;
    EXPECT_TRUE(IntToHexString(0xFF0000, text));
    EXPECT_EQ(text, "0x00FF0000");
    // Negative numbers appear as their 32-bit two's complement, always with eight digits.
    EXPECT_EQ(IntToHexText(-1), "0xFFFFFFFF");
    EXPECT_EQ(IntToHexText(31), "0x0000001F");
}

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

TEST(ValueConversions, TryParseIntTable)
{
    // "$", "0x" and "x" introduce hex digits. These may fill all 32 bits, so $FFFFFFFF is -1,
    // while the decimal 2147483648 is out of range. Blanks are allowed in front but not behind.
    const IntCase cases[] = {
        {"12", true, 12},          {"  -7", true, -7},         {"+5", true, 5},
        {"$FF", true, 255},        {"0x1F", true, 31},         {"x10", true, 16},
        {"0X1f", true, 31},        {"$FFFFFFFF", true, -1},    {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  {"12abc", false, 0},        {"", false, 0},
        {"yes", false, 0},         {"1 ", false, 0},           {"0x", false, 0},
        {"$1FFFFFFFF", false, 0},  {"-", false, 0},
    };
    for (const IntCase& c : cases) {
        int value = 4711;
        EXPECT_EQ(TryParseInt(c.text, value), c.ok) << c.text;
        // Unlike the float reader, a failed call leaves the output untouched, here at 4711.
        EXPECT_EQ(value, c.ok ? c.value : 4711) << c.text;
    }
}

TEST(ValueConversions, FormatByteSize)
{
    EXPECT_EQ(FormatByteSize(0), "0 B");
    EXPECT_EQ(FormatByteSize(999), "999 B");
    EXPECT_EQ(FormatByteSize(1536), "1.5 kB");
    // The unit changes at 1000 but the divisor is 1024: 1000 / 1024 = 0.976, cut to 0.9. A zero
    // decimal is left out, as in "2 kB".
    EXPECT_EQ(FormatByteSize(1000), "0.9 kB");
    EXPECT_EQ(FormatByteSize(2048), "2 kB");
    EXPECT_EQ(FormatByteSize(5LL * 1024 * 1024), "5 MB");
    EXPECT_EQ(FormatByteSize(3LL * 1024 * 1024 * 1024), "3 GB");
    // TB is the last unit, so the number grows past 1000 instead of moving on.
    EXPECT_EQ(FormatByteSize(5000LL * 1024 * 1024 * 1024 * 1024), "5000 TB");
}

TEST(ValueConversions, IndentLines)
{
    EXPECT_EQ(IndentLines("a\nb", 0), "a\nb");
    // Line breaks inside the text keep their form, the one at the end is dropped, and no indented
    // empty line follows it.
    EXPECT_EQ(IndentLines("a\r\nb\n", 2), "  a\r\n  b");
    EXPECT_EQ(IndentLines("one", 3), "   one");
    EXPECT_EQ(IndentLines("", 2), "");
}

}  // namespace
