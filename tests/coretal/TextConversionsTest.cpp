/*
 * Checks the conversions between text and bytes, words, numbers and encodings, together with the
 * small parsers that move a position through a text. Many cases sit at the edges: odd lengths,
 * text that ends too early, positions past the end and values that can't be converted. Several
 * functions share the convention that a position becomes npos once the text is used up, and later
 * calls accept that value. The last test repeats number conversions under a German locale, which
 * must not affect them.
 */
#include "coretal/TextConversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>
#include <algorithm>

TEST(HexTextTest, BytesAndWords)
{
    const std::uint8_t bytes[] = {0x00, 0x7F, 0xFF};
    EXPECT_EQ("007FFF", BytesToHexText(3, bytes));
    EXPECT_EQ("", BytesToHexText(0, bytes));
    std::uint8_t every[256];
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        every[i] = static_cast<std::uint8_t>(i);
        expected += ByteToHexText(every[i]);
    }
    EXPECT_EQ(expected, BytesToHexText(256, every));

    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Small letters aren't digits here: "7f" gives 7, because the second place ends the byte, and
    // "ff" gives 0. The fourth byte keeps its 9, as just three were asked for.
    HexTextToBytes("007fff", 3, out);
    EXPECT_EQ(0x00, out[0]);
    EXPECT_EQ(0x07, out[1]);
    EXPECT_EQ(0x00, out[2]);
    EXPECT_EQ(9, out[3]);

    std::uint8_t five[8] = {};
    // The text ends long before the 100 bytes allowed. The single A left over becomes a byte of
    // value 10, not 0xA0.
    HexTextToBytes("0102A", 100, five);
    EXPECT_EQ(0x01, five[0]);
    EXPECT_EQ(0x02, five[1]);
    EXPECT_EQ(10, five[2]);
    EXPECT_EQ(0, five[3]);

    // The flag puts the high byte first when true and the low byte first when false, so 0x1234
    // reads "1234" or "3412". Reading back needs the same flag.
    EXPECT_EQ("1234", WordToHexText(0x1234, true));
    EXPECT_EQ("3412", WordToHexText(0x1234, false));
    EXPECT_EQ("CDAB", WordToHexText(0xABCD, false));
    std::uint16_t w[2] = {};
    HexTextToWords("1234", 1, w, true);
    EXPECT_EQ(0x1234, w[0]);
    HexTextToWords("3412", 1, w, false);
    EXPECT_EQ(0x1234, w[0]);
    const std::uint16_t words[] = {0x1234, 0xABCD};
    std::string text = WordsToHexText(2, words, false);
    EXPECT_EQ("3412CDAB", text);
    std::uint16_t back[2] = {};
    HexTextToWords(text, 2, back, false);
    EXPECT_EQ(0xABCD, back[1]);
    HexTextToWords("12", 1, back, true);  // missing digits add nothing
    EXPECT_EQ(0x1200, back[0]);
}

// The bytes of hexadecimal text as the digit-by-digit reading gives them:
// upper-case digits only, anything else 0 in the first place and ending the
// byte at its first digit in the second, an odd last digit a byte of its
// own, nothing written beyond maxCount or the text.
TEST(HexTextTest, BytesOfEveryKindOfText)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    // A plain reference version to compare with. "G1xA" shows its rules: G counts as 0 and gives 0
    // * 16 + 1 = 1, then x counts as 0 and A makes it 10; in "1G" the second place is no digit, so
    // the byte is just 1.
    const auto digitByDigit = [&](const std::string& text, std::size_t maxCount, std::uint8_t* out) {
        for (std::size_t i = 0; 2 * i < text.size() && i < maxCount; ++i) {
            int first = digit(text[2 * i]);
            if (first < 0)
                first = 0;
            const int second = 2 * i + 1 < text.size() ? digit(text[2 * i + 1]) : -1;
            out[i] = static_cast<std::uint8_t>(second >= 0 ? (first * 16 + second) & 0xFF : first);
        }
    };
    struct Case
    {
        std::string text;
        std::size_t maxCount;
        std::vector<int> bytes;  // the first ten bytes after the call
    };
    const int u = 0x55;  // untouched
    const Case cases[] = {
        {"", 10, {u, u, u, u, u, u, u, u, u, u}},
        {"0123456789ABCDEF", 10, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, u, u}},
        {"0123456789ABCDEF", 3, {0x01, 0x23, 0x45, u, u, u, u, u, u, u}},
        {"abcdef", 10, {0, 0, 0, u, u, u, u, u, u, u}},
        {"1G2x", 10, {1, 2, u, u, u, u, u, u, u, u}},
        {"G1xA", 10, {1, 10, u, u, u, u, u, u, u, u}},
        {"12345", 10, {0x12, 0x34, 5, u, u, u, u, u, u, u}},
        {"12345", 2, {0x12, 0x34, u, u, u, u, u, u, u, u}},
        {"1234Z", 10, {0x12, 0x34, 0, u, u, u, u, u, u, u}},
        {std::string("\xFF\x80 9\x00A", 6), 10, {0, 9, 0, u, u, u, u, u, u, u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t out[10];
        std::uint8_t reference[10];
        // Both buffers start with the marker value, so a byte written beyond the expected end
        // shows up as a difference.
        std::fill(out, out + 10, u);
        std::fill(reference, reference + 10, u);
        HexTextToBytes(c.text, c.maxCount, out);
        digitByDigit(c.text, c.maxCount, reference);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(out[i], c.bytes[i]) << i;
            EXPECT_EQ(out[i], reference[i]) << i;
        }
    }
}

// Only spaces and tabs count as blanks for trimming: the left trim stops at \r and the right trim
// at \n. SkipBlanks gives npos when nothing but blanks is left.
TEST(BlanksTest, TrimAndSkip)
{
    std::string s = " \t\r\nx \n\t ";
    TrimBlanksLeft(s);
    EXPECT_EQ("\r\nx \n\t ", s);
    TrimBlanksRight(s);
    EXPECT_EQ("\r\nx \n", s);
    std::string blanks = " \t ";
    TrimBlanksRight(blanks);
    EXPECT_EQ("", blanks);
    std::size_t pos = 0;
    SkipBlanks("  a", pos);
    EXPECT_EQ(2u, pos);
    pos = 1;
    SkipBlanks("a  ", pos);
    EXPECT_EQ(std::string::npos, pos);
}

TEST(ParseAtTest, DoublesAndTokens)
{
    std::size_t pos = 0;
    double v = 0;
    EXPECT_TRUE(ParseDoubleAt("12.5;7", pos, -1, v));
    EXPECT_EQ(12.5, v);
    EXPECT_EQ(4u, pos);
    // The position is now on the ';', where no number starts: the value becomes the given default
    // and the position stays where it was.
    EXPECT_FALSE(ParseDoubleAt("12.5;7", pos, -1, v));
    EXPECT_EQ(-1, v);
    EXPECT_EQ(4u, pos);
    pos = 10;
    EXPECT_FALSE(ParseDoubleAt("1", pos, 3, v));

    std::string out;
    pos = 0;
    // The backslash makes the first ';' part of the token, so reading stops at the second one, at
    // index 4. The position is left on the separator, not behind it.
    EXPECT_TRUE(ReadTokenAt("a\\;b;c", pos, ";", "def", out, true, true));
    EXPECT_EQ("a;b", out);
    EXPECT_EQ(4u, pos);
    pos = 0;
    EXPECT_TRUE(ReadTokenAt("x\\ty\\n", pos, ";", "", out, true, true));
    EXPECT_EQ("x\ty\n", out);
    EXPECT_EQ(std::string::npos, pos);
    // The position is npos from the call before, so there is no token and the default is used.
    // With the first flag false, the result is appended to what out already holds.
    EXPECT_FALSE(ReadTokenAt("abc", pos, ";", "def", out, false, false));
    EXPECT_EQ("x\ty\ndef", out);
    pos = 3;
    // A position exactly at the end of the text still counts as a token, an empty one: the call
    // succeeds and the default isn't used.
    EXPECT_TRUE(ReadTokenAt("abc", pos, ";", "def", out, true, false));
    EXPECT_EQ("", out);
    pos = 0;
    // A backslash with nothing after it is dropped.
    EXPECT_TRUE(ReadTokenAt("ab\\", pos, ";", "", out, true, true));
    EXPECT_EQ("ab", out);
}

TEST(SplitTest, SplitBySeparator)
{
    struct Case
    {
        const char* Text;
        std::vector<std::string> Pieces;
    };
    // Empty pieces between, before and after separators are left out, so "," gives none. An empty
    // text is the exception and gives one empty piece.
    const Case cases[] = {{",a,,b,", {"a", "b"}}, {"", {""}}, {",", {}}, {"abc", {"abc"}}, {"a,b", {"a", "b"}}};
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        EXPECT_EQ(c.Pieces.size(), SplitBySeparator(c.Text, ",", pieces));
        EXPECT_EQ(c.Pieces, pieces) << c.Text;
    }
    std::vector<std::string> kept{"old"};
    // New pieces are added behind those already in the vector, and the returned 3 is its new size:
    // "old", "a" and "b".
    EXPECT_EQ(3u, SplitBySeparator("a::b", "::", kept));
}

// Text that is already valid UTF-8 passes unchanged. Otherwise bytes above ASCII are taken as
// single Latin-1 characters, so 0xE9 becomes C3 A9. Overlong forms and surrogates count as invalid
// and are converted byte by byte.
TEST(Utf8Test, AnsiToUtf8KeepsValidTextAndMapsStrayBytes)
{
    EXPECT_EQ("", AnsiToUtf8(""));
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", AnsiToUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ("caf\xC3\xA9", AnsiToUtf8("caf\xE9"));
    EXPECT_EQ("\xC3\x80\xC2\x80", AnsiToUtf8("\xC0\x80"));           // overlong form
    EXPECT_EQ("\xC3\xAD\xC2\xA0\xC2\x80", AnsiToUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ("x", Utf8ToAnsi("x"));
    EXPECT_EQ("\xC3\xBF", Latin1ToUtf8("\xFF"));
}

TEST(NumberTextTest, RoundTripsWithoutLocale)
{
    EXPECT_EQ("-42", IntToText(-42));
    EXPECT_EQ("18446744073709551615", UIntToText(~0ULL));
    EXPECT_EQ("0.1", DoubleToText(0.1));
    EXPECT_EQ("0.5", DoubleToTextG(0.5));
    EXPECT_EQ("1e+20", DoubleToTextG(1e20));
    // fixed point as "%.3f", whole at any magnitude
    EXPECT_EQ("12.500", DoubleToTextFixed(12.5));
    // Just over half a thousandth, so it rounds away from zero to -0.001; 2.5001 below likewise
    // avoids an exact tie.
    EXPECT_EQ("-0.001", DoubleToTextFixed(-0.0005001));
    EXPECT_EQ("3", DoubleToTextFixed(2.5001, 0));
    EXPECT_EQ(std::string("1") + std::string(20, '0') + ".000", DoubleToTextFixed(1e20));
    // The printed number has a sign, 309 digits, a point and three decimals, 314 characters in
    // all, so it fits with its end mark.
    char printed[512];
    std::snprintf(printed, sizeof printed, "%.3f", -1.7e308);
    EXPECT_EQ(printed, DoubleToTextFixed(-1.7e308));
    double d = 0;
    EXPECT_TRUE(TextToDouble("2.25", d));
    EXPECT_EQ(2.25, d);
    // The whole text must be a number with a decimal point. An empty text, a trailing letter, a
    // leading blank or a minus sign before an unsigned number makes the conversion fail.
    EXPECT_FALSE(TextToDouble("2,25", d));
    EXPECT_FALSE(TextToDouble("", d));
    EXPECT_FALSE(TextToDouble("1x", d));
    long long i = 0;
    EXPECT_TRUE(TextToInt("-7", i));
    EXPECT_EQ(-7, i);
    EXPECT_FALSE(TextToInt(" 7", i));
    unsigned long long u = 0;
    EXPECT_FALSE(TextToUInt("-1", u));
}

TEST(NumberTextTest, GermanLocaleChangesNothing)
{
    const char* pszOld = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may become invalid with the next call, so the name is copied
    // before the locale changes.
    std::string old = pszOld ? pszOld : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    double parsed = 0;
    std::size_t pos = 0;
    bool bParsed = ParseDoubleAt("1.5;", pos, 0, parsed);
    std::string text = DoubleToText(1.5);
    std::string g = DoubleToTextG(2.75);
    double d = 0;
    bool bText = TextToDouble("3.5", d);
    // Results are collected first and checked only after the old locale is back, so the checks and
    // later tests don't run under the German one.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_STREQ("1,5", probe);  // the locale is really in effect
    EXPECT_TRUE(bParsed);
    EXPECT_EQ(1.5, parsed);
    EXPECT_EQ(3u, pos);
    EXPECT_EQ("1.5", text);
    EXPECT_EQ("2.75", g);
    EXPECT_TRUE(bText);
    EXPECT_EQ(3.5, d);
}
