/*
 * Checks that a GUID's text is turned into 16 bytes in the order its digits are written, and that
 * anything not of the exact form is refused. Good texts are compared with a slower, independent
 * conversion; bad ones are made by damaging one known text at each position in turn. The strict
 * mode, chosen by a third argument, also refuses upper-case letters.
 */
#include "coretal/GuidText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// The bytes of a text of the form, read two digits at a time.
void ReferenceBytes(const std::string& text, unsigned char (&bytes)[16])
{
    std::string digits;
    for (char c : text)
        if (c != '-')
            digits += c;
    // Byte n comes from digits 2n and 2n + 1, so "7cd5..." begins with 0x7C, 0xD5.
    for (int n = 0; n < 16; ++n)
        bytes[n] = static_cast<unsigned char>(std::stoi(digits.substr(2 * n, 2), nullptr, 16));
}

const std::string kLower = "7cd531fa-c409-4cb7-8ec3-e0435f947dbd";

TEST(GuidText, DigitsGiveTheBytesTheyAreWrittenIn)
{
    std::string upper = kLower;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string mixed = kLower;
    mixed[1] = 'C';  // "7Cd5..."
    for (const std::string& text : {kLower, std::string("00000000-0000-0000-0000-000000000000"),
                                    std::string("ffffffff-ffff-ffff-ffff-ffffffffffff"),
                                    upper, mixed}) {
        SCOPED_TRACE(text);
        unsigned char bytes[16], expected[16];
        ReferenceBytes(text, expected);
        ASSERT_TRUE(GuidTextBytes(text, bytes));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 16), std::string(reinterpret_cast<char*>(expected), 16));
        // Upper-case letters only where either case is taken.
        EXPECT_EQ(GuidTextBytes(text, bytes, true), text.find_first_of("ABCDEF") == std::string::npos);
    }
}

TEST(GuidText, AnyOtherCharacterAnywhereIsRefused)
{
    // Several of these are the direct neighbours of the valid ranges: '/' and ':' around the
    // digits, '@' and 'G' around A to F, '`' and 'g' around a to f. '\x10' and 'p' differ from '0'
    // in a single bit.
    const char odd[] = {'g', 'G', '/', ':', '@', '`', ' ', '-', '\0', '\x80', '\xff', '\x10', 'p'};
    for (std::size_t at = 0; at < kGuidTextLength; ++at) {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes here.
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        for (char c : odd) {
            if (dash && c == '-')
                continue;
            std::string text = kLower;
            text[at] = c;
            unsigned char bytes[16];
            EXPECT_FALSE(GuidTextBytes(text, bytes)) << "at " << at << " byte " << static_cast<int>(c);
            EXPECT_FALSE(GuidTextBytes(text, bytes, true)) << "at " << at << " byte " << static_cast<int>(c);
        }
        if (dash) {
            // A digit where a dash stands.
            std::string text = kLower;
            text[at] = 'a';
            unsigned char bytes[16];
            EXPECT_FALSE(GuidTextBytes(text, bytes)) << "at " << at;
        }
    }
    unsigned char bytes[16];
    // The last text has the right length of 36, but without its first dash the remaining
    // characters stand one place too early.
    for (const std::string& text : {std::string(), kLower.substr(1), kLower + "0", "{" + kLower + "}",
                                    kLower.substr(0, 8) + kLower.substr(9) + "0"})
        EXPECT_FALSE(GuidTextBytes(text, bytes)) << text;
}

}  // namespace
