/*
 * Exercises the string helpers of the controls: splitting, line breaks, shortening to a pixel
 * width, searching, hexadecimal texts, bounded file access and log parameter texts. Widths come
 * from a stub that charges 10 pixels per character, so the expected numbers can be worked out by
 * hand. The tests are independent of each other; the file test alone touches the disk, in a
 * scratch folder that it removes at its end.
 */
#include <gtest/gtest.h>

#include "controls/StringOperations.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Every character is 10 pixels wide.
int TenPixelsPerChar(const std::string& text) { return static_cast<int>(text.size()) * 10; }

std::filesystem::path Scratch(const std::string& name)
{
    // The process id keeps two test processes running at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("ql_controls_strings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

}  // namespace

TEST(StringOperations, SplittingTable)
{
    std::vector<std::string> list;
    // The same list is passed again and again: a call replaces the old pieces instead of adding to
    // them. Separators at an edge or side by side still delimit a piece, so "a,b," gives three.
    EXPECT_TRUE(SplitString("a,b,", ",", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", ""}));
    EXPECT_TRUE(SplitString(",a", ",", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(SplitString("a,,b", ",", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(SplitString("", ",", &list));
    EXPECT_TRUE(list.empty());
    // The second argument is a set of characters, not one separator string: "a;b,c" is cut at both
    // ';' and ','.
    EXPECT_TRUE(SplitString("a;b,c", ";,", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(SplitString("a", ",", nullptr));

    // The result is a zero-based position, decided by the text and not by the order in which the
    // separators are listed.
    EXPECT_EQ(FindFirstSeparator("ab;c,d", ",;"), 3u);
    // Nothing found is reported as 0, not as std::string::npos.
    EXPECT_EQ(FindFirstSeparator("abc", ",;"), 0u);

    std::vector<std::string> pieces{"old"};
    // The last argument clears the vector first, so "old" is gone. The blank piece between the
    // commas is dropped as well.
    EXPECT_TRUE(SplitStringToVector("a, ,b,", ",", true, pieces, true));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
    // Pieces are tested for being blank but not trimmed: " b" keeps its space.
    EXPECT_TRUE(SplitStringToVector("a, b", ",", true, pieces, true));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", " b"}));
    // Without clearing, the two pieces of the previous call stay and "a" becomes the third.
    EXPECT_TRUE(SplitStringToVector("a,,", ",", false, pieces, false));
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_FALSE(SplitStringToVector(",,", ",", false, pieces, true));
}

TEST(StringOperations, LineBreaksAndIndents)
{
    // Only a lone \n gains a \r; an existing \r\n is not doubled and a lone \r stays as it is.
    EXPECT_EQ(ConvertLineBreaksToCRLF("\na\r\nb\rc\n"), "\r\na\r\nb\rc\r\n");
    EXPECT_EQ(IndentLines("a\nb\r\nc", 2), "  a\r\n  b\r\n  c");
    EXPECT_EQ(IndentLines("a\n", 0), "a\n");
    // The widest line is "abcd", 4 x 10 = 40; counting its line break would give 50.
    EXPECT_EQ(GetMaxLineWidth("ab\r\nabcd\nx", TenPixelsPerChar), 40);
    EXPECT_EQ(GetMaxLineWidth("", TenPixelsPerChar), 0);
}

TEST(StringOperations, ShortenTextToWidth)
{
    EXPECT_EQ(ShortenTextToWidth("abcdef", TenPixelsPerChar, 60), "abcdef");
    // At 59 pixels the full text (60) no longer fits. "abc..." would need 60 too, so "ab..." with
    // 50 is the longest that does.
    EXPECT_EQ(ShortenTextToWidth("abcdef", TenPixelsPerChar, 59), "ab...");
    EXPECT_EQ(ShortenTextToWidth("abcdef", TenPixelsPerChar, 40), "a...");
    // The dots alone need 30 pixels.
    EXPECT_EQ(ShortenTextToWidth("abcdef", TenPixelsPerChar, 25), "");
}

TEST(StringOperations, SearchingWithAndWithoutCase)
{
    const std::vector<std::string> list{"Alpha", "beta", "alpha"};
    EXPECT_EQ(IndexOfString("alpha", list, true), 2);
    EXPECT_EQ(IndexOfString("ALPHA", list, false), 0);
    // Starts at a value that is no result, to show that a failed search overwrites it.
    int index = 5;
    EXPECT_FALSE(FindString("gamma", list, false, index));
    EXPECT_EQ(index, -1);
}

TEST(StringOperations, HexadecimalTexts)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    std::string text;
    EXPECT_TRUE(BytesToHexString(bytes, 2, text));
    EXPECT_EQ(text, "0AFF");
    EXPECT_FALSE(BytesToHexString(nullptr, 2, text));
    EXPECT_EQ(text, "");

    std::vector<unsigned char> out{1};
    EXPECT_FALSE(HexStringToBytes("ABC", out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(HexStringToBytes("ABCDEF", out));
    // The output is filled up with a zero byte to an even count: three bytes become four, one
    // becomes two, and two stay two.
    EXPECT_EQ(out, (std::vector<unsigned char>{0xAB, 0xCD, 0xEF, 0x00}));
    // A character that is no hexadecimal digit counts as 0, so "G1" reads as 0x01.
    EXPECT_TRUE(HexStringToBytes("G1", out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0x01, 0x00}));
    EXPECT_TRUE(HexStringToBytes("ab01", out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0xAB, 0x01}));
}

TEST(StringOperations, FilesAreReplacedWholeAndBounded)
{
    const auto path = Scratch("text.txt").string();
    // The explicit length carries the NUL into the string; read back, the text ends there.
    ASSERT_TRUE(SaveStringToFile(path, std::string("ab\0cd", 5)));
    std::string text = "x";
    ASSERT_TRUE(LoadStringFromFile(path, text));
    EXPECT_EQ(text, "ab");
    ASSERT_TRUE(SaveStringToFile(path, ""));
    EXPECT_TRUE(LoadStringFromFile(path, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(LoadStringFromFile(Scratch("missing.txt").string(), text));

    // A save that cannot be written leaves the old content.
    ASSERT_TRUE(SaveStringToFile(path, "keep"));
    EXPECT_FALSE(SaveStringToFile(Scratch("no/such/folder.txt").string(), "x"));
    EXPECT_FALSE(SaveStringToFile((Scratch("") / "").string(), "x"));
    EXPECT_TRUE(LoadStringFromFile(path, text));
    EXPECT_EQ(text, "keep");

    const auto big = Scratch("big.bin");
    {
        std::ofstream out(big, std::ios::binary);
        // Seeking to the limit and writing one byte makes the file one byte too long without
        // writing out its content.
        out.seekp(static_cast<std::streamoff>(kMaxStringFileSize));
        out.put('x');
    }
    text = "x";
    EXPECT_FALSE(LoadStringFromFile(big.string(), text));
    EXPECT_EQ(text, "");
    std::filesystem::remove_all(Scratch("").parent_path());
}

TEST(StringOperations, LogParameterText)
{
    EXPECT_EQ(EscapeQuotesAndBackslashes("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(BuildLogParameterText("A\\B", "7", "", "TW", "", "", "", "", "", ""),
              "PNa=\"A\\\\B\" PID=\"7\" Src=\"TW\"");
    // Both values share one field, joined by four backslashes; the source doubles them once more.
    EXPECT_EQ(BuildLogParameterText("", "", "", "", "70", "", "0.2", "", "", ""), "Exp=\"70\\\\\\\\0.2\"");
    EXPECT_EQ(BuildLogParameterText("", "", "", "", "", "", "", "", "", ""), "");

    // The name is cut to what the other values leave, never leaving half an escape.
    const std::string guid(36, 'g');
    const std::string longName(300, 'n');
    std::string text = BuildLogParameterText(longName, "7", "", "", "", "", "", "", "", guid);
    EXPECT_EQ(text.size(), 255u);
    // The whole last field is 5 + 36 + 1 = 42 characters, so the cut did not touch it.
    EXPECT_EQ(text.substr(text.size() - 42), "IGu=\"" + guid + "\"");
    const std::string slashes(300, '\\');
    text = BuildLogParameterText(slashes, "", "", "", "", "", "", "", "", "");
    EXPECT_LE(text.size(), 255u);
    EXPECT_EQ(text.size() % 2, 0u);  // PNa=" + even backslash run + "

    // Other values longer than the limit: the name goes, the rest is cut to fit.
    const std::string program(400, 'p');
    text = BuildLogParameterText("Name", "7", "", "", "", "", "", program, "", guid);
    EXPECT_LE(text.size(), 255u);
    EXPECT_EQ(text.find("PNa="), std::string::npos);
    EXPECT_NE(text.find("PID=\"7\""), std::string::npos);
    EXPECT_NE(text.find("Prg=\"ppp"), std::string::npos);
    EXPECT_NE(text.find("IGu=\"" + guid + "\""), std::string::npos);
}
