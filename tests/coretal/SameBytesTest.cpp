#include "coretal/SameBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every byte value at every place of runs of 1 to 20 bytes, the other bytes
// small letters, capitals and bytes above ASCII in turn: the words of eight
// bytes, their overlap with the tail and the tail alone all meet each value.
TEST(SameBytes, AsciiCapitalsFoundAndLoweredAsByteByByte)
{
    for (const char filler : {'a', 'Q', '\xc9', '@', '['}) {
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (int value = 0; value < 256; ++value) {
                    std::string text(length, filler);
                    text[at] = static_cast<char>(value);
                    bool capital = false;
                    std::string lowered = text;
                    for (char& c : lowered) {
                        capital = capital || (c >= 'A' && c <= 'Z');
                        c = LowerByte(c);
                    }
                    ASSERT_EQ(HasAsciiCapital(text.data(), text.size()), capital)
                        << "filler " << int(filler) << " length " << length << " at " << at << " byte " << value;
                    std::string inPlace = text;
                    LowerAsciiInPlace(inPlace.data(), inPlace.size());
                    ASSERT_EQ(inPlace, lowered)
                        << "filler " << int(filler) << " length " << length << " at " << at << " byte " << value;
                }
            }
        }
    }
}

}  // namespace
