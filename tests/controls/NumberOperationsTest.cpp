/*
 * Checks the free functions that turn text into numbers and numbers into text, including rounding
 * and byte sizes. The parsers report success through their return value and write the result, or
 * the caller's default, into a reference argument, so most checks come in pairs: the flag first,
 * then the value left behind. Formatting is driven by tables of inputs and expected texts. The
 * tests share no state; inside a test the output variable is reused, which is why the defaults
 * change between calls.
 */
#include <gtest/gtest.h>

#include "controls/NumberOperations.h"

#include <cmath>
#include <limits>

TEST(NumberOperations, IntegerParsersTakeTheirRangesAndDefaults)
{
    std::int32_t i = 0;
    EXPECT_TRUE(StrToIntWithDefault("  42", i, -1));
    EXPECT_EQ(i, 42);
    // Blanks are skipped in front of the number but not behind it, so the default -1 replaces the
    // 42 read before.
    EXPECT_FALSE(StrToIntWithDefault("42 ", i, -1));
    EXPECT_EQ(i, -1);
    // Hexadecimal is accepted after "$", "0x" and, for the unsigned parser below, a bare "x": $1F
    // is 1 * 16 + 15 = 31.
    EXPECT_TRUE(StrToIntWithDefault("$1F", i, -1));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(StrToIntWithDefault("0x10", i, -1));
    EXPECT_EQ(i, 16);
    EXPECT_TRUE(StrToIntWithDefault("-2147483648", i, 0));
    EXPECT_EQ(i, INT32_MIN);
    // One above INT32_MAX must fail and give the default, not wrap round to INT32_MIN.
    EXPECT_FALSE(StrToIntWithDefault("2147483648", i, 5));
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(StrToIntWithDefault("", i, 9));
    EXPECT_EQ(i, 9);

    std::int16_t s = 0;
    EXPECT_TRUE(StrToInt16WithDefault("-32768", s, 1));
    EXPECT_EQ(s, -32768);
    EXPECT_FALSE(StrToInt16WithDefault("32768", s, 1));
    EXPECT_EQ(s, 1);

    std::uint32_t u = 0;
    EXPECT_TRUE(StrToInt32WithDefault("4294967295", u, 3));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_FALSE(StrToInt32WithDefault("-1", u, 3));
    EXPECT_EQ(u, 3u);
    // The default is now 4, so the check cannot pass on the 3 left by the previous call.
    EXPECT_FALSE(StrToInt32WithDefault("4294967296", u, 4));
    EXPECT_EQ(u, 4u);
    // Twenty digits do not fit even in 64 bits, so overflow must be noticed while reading and not
    // only by a final range check.
    EXPECT_FALSE(StrToInt32WithDefault("99999999999999999999", u, 4));
    EXPECT_TRUE(StrToInt32WithDefault("xFFFFFFFF", u, 3));
    EXPECT_EQ(u, 0xFFFFFFFFu);

    std::uint16_t w = 0;
    EXPECT_TRUE(StrToUInt16WithDefault("65535", w, 1));
    EXPECT_EQ(w, 65535);
    EXPECT_FALSE(StrToUInt16WithDefault("-1", w, 2));
    EXPECT_EQ(w, 2);
}

TEST(NumberOperations, DecimalReadingAndNormalising)
{
    double d = 0;
    EXPECT_TRUE(TryStrToFloatAnySeparator("1,5", d, 0));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(TryStrToFloatAnySeparator("1.5", d, 0));
    EXPECT_EQ(d, 1.5);
    // Comma and point are both decimal separators, never thousands separators, so a text holding
    // both is refused.
    EXPECT_FALSE(TryStrToFloatAnySeparator("1.000,5", d, 2));
    EXPECT_EQ(d, 2);
    float f = 0;
    // Unlike the integer parser, this one accepts blanks on both sides. -2.25 is exact in binary,
    // so a plain equality check is enough.
    EXPECT_TRUE(TryStrToSingleAnySeparator(" -2,25 ", f, 0));
    EXPECT_EQ(f, -2.25f);
    // 1e300 is a valid double but far above the largest float, so it counts as a failure instead
    // of becoming infinity.
    EXPECT_FALSE(TryStrToSingleAnySeparator("1e300", f, 7));
    EXPECT_EQ(f, 7);
    EXPECT_EQ(NormalizeDecimalSeparator("\t 1,5;2,5 \r\n"), "1.5;2.5");
}

TEST(NumberOperations, SignificantDigitsTable)
{
    // The zero before the point and the minus sign each use up one of the digits: 0.5 at 3 gives
    // "0.50", and -1.5 at 3 stays "-1.5" where 2 becomes "2.00". Digits of the whole part beyond
    // the count turn into zeros: 12345 at 3 gives "12300".
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.123456, 3, "0.12"}, {123.456, 4, "123.5"},   {2, 3, "2.00"},    {0.5, 3, "0.50"},
        {12345, 3, "12300"},   {12345.678, 3, "12300"}, {-1.5, 3, "-1.5"}, {1.999, 2, "2.0"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(FloatToSignificantDigits(text, c.digits, c.value)) << c.value;
        EXPECT_EQ(text, c.text) << c.value << " " << c.digits;
    }
    std::string text = "x";
    EXPECT_FALSE(FloatToSignificantDigits(text, 0, 1.0));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(FloatToSignificantDigits(text, 3, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(FormatNumberText("0,123456", 3, "n/a"), "0.12");
    EXPECT_EQ(FormatNumberText("abc", 3, "n/a"), "n/a");
    EXPECT_EQ(FormatNumberText("1", 0, "n/a"), "n/a");
}

TEST(NumberOperations, LimitNumberTextLengthCutsFractionOnly)
{
    // Eight characters would end in "1234567.", so the bare point is dropped as well. A whole part
    // longer than the limit is kept, since cutting it would change the number's size.
    EXPECT_EQ(LimitNumberTextLength("1234567.891", 8), "1234567");
    EXPECT_EQ(LimitNumberTextLength("1234567.891", 9), "1234567.8");
    EXPECT_EQ(LimitNumberTextLength("123456789012", 8), "123456789012");
    EXPECT_EQ(LimitNumberTextLength("1,25", 15), "1.25");
    EXPECT_EQ(LimitNumberTextLength("x", 15), "");
}

TEST(NumberOperations, RoundingHalfAwayFromZero)
{
    // The value is divided by the step, rounded and multiplied back: 7.5 / 5 = 1.5, rounds to 2,
    // gives 10. A step of zero or less acts as 1: with -4 the value -1.5 becomes -2.
    struct Case {
        int step;
        double value, expected;
    } cases[] = {
        {1, 2.5, 3},  {1, -2.5, -3}, {1, 2.4999, 2}, {1, -0.5, -1}, {1, 0.49, 0},   {5, 7, 5},
        {5, 7.5, 10}, {5, 8, 10},    {5, -8, -10},   {0, 2.5, 3},   {-4, -1.5, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToMultiple(c.step, c.value), c.expected) << c.step << " " << c.value;

    std::int32_t v = 0;
    // Out of range returns false but still stores the nearest limit; NaN has no nearest limit and
    // stores 0.
    EXPECT_FALSE(RoundToIntClamped(v, 1, 3e9));
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_FALSE(RoundToIntClamped(v, 1, -3e9));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(RoundToIntClamped(v, 1, -7.5));
    EXPECT_EQ(v, -8);
    EXPECT_FALSE(RoundToIntClamped(v, 1, std::nan("")));
    EXPECT_EQ(v, 0);
}

TEST(NumberOperations, PlainTextAndByteSizesFromSettings)
{
    // With -1 decimals the number is written without an exponent and with at most 15 significant
    // digits, the rest being zeros. A count of 0 or more cuts and does not round, so 2.999 at 2
    // gives "2.99"; pad fills up with zeros.
    struct Case {
        double value;
        int decimals;
        bool pad;
        const char* text;
    } cases[] = {
        {1.5e-7, -1, false, "0.00000015"},
        {1.5e20, -1, false, "150000000000000000000"},
        {123456789012345678.0, -1, false, "123456789012346000"},
        {-0.000001, -1, false, "-0.000001"},
        {1e15, -1, false, "1000000000000000"},
        {2.999, 2, false, "2.99"},
        {-2.999, 2, false, "-2.99"},
        {2.5, 0, false, "2"},
        {0.05, 1, false, "0.0"},
        {2, 2, true, "2.00"},
        {2, 2, false, "2"},
        {0.5, 3, false, "0.5"},
        {0.5, 3, true, "0.500"},
        {0, -1, false, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToPlainStr(c.value, c.decimals, c.pad), c.text) << c.value;
    EXPECT_EQ(FormatByteSize(999), "999 B");
    // kB starts at 1000 bytes although the divisor is 1024, and the single decimal is cut: 1000 /
    // 1024 = 0.97 gives 0.9. A zero decimal is left out, as in "2 kB".
    EXPECT_EQ(FormatByteSize(1000), "0.9 kB");
    EXPECT_EQ(FormatByteSize(1023), "0.9 kB");
    EXPECT_EQ(FormatByteSize(1536), "1.5 kB");
    EXPECT_EQ(FormatByteSize(2048), "2 kB");
    EXPECT_EQ(FormatByteSize(1048576), "1 MB");
}
