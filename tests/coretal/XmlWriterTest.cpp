/*
 * Pins down the exact text that CXmlTreeNode and the escape functions give. The first tests build
 * small trees by hand and compare GetXml or GetValue with literal strings. The later ones compare
 * the library's escaping with EscapeOneByOne, a slow reference kept here, over texts that put
 * special bytes at the start, the end and across block borders. The tests share no state, so they
 * can run in any order.
 */
#include "coretal/XmlTreeNode.h"

#include <string>
#include <vector>

#include "coretal/TextConversions.h"

#include <gtest/gtest.h>

namespace {
// Hands the list over in a unique pointer, the form in which AppendChild takes a new child's
// attributes.
tXmlNodeAttributesPtr WriterAttributes(std::initializer_list<tXmlNodeAttribute> list)
{
    return std::make_unique<tXmlNodeAttributes>(list);
}
}  // namespace

TEST(XmlWriterTest, ImageDocumentIsWrittenByteForByte)
{
    CXmlTreeNode image("image");
    image.AttributeValueRef("version") = "2";
    tXmlTreeNodePtr general = image.GetOrAddChild("general");
    // The name passed here already holds attribute text. It is written whole in the opening tag,
    // while the closing tag carries only the part before the first space: </Attribute>.
    general->AddChildWithValue("Attribute name=\"modality\"", "intra");
    general->AddChildWithValue("Attribute name=\"date_of_image\" type=\"dicom\"", "20240131");
    tXmlTreeNodePtr teeth = image.GetOrAddChild("teeth");
    // An empty value gives the short form <tooth number="11"/>, with no closing tag.
    teeth->AddChildWithValue("tooth number=\"11\"", "");
    teeth->AddChildWithValue("tooth number=\"12\"", "");
    image.GetOrAddChild("notes")->SetText("a<b & c");

    // Two spaces of indent per level, no XML declaration in front and no line end after the last
    // tag.
    const std::string expected =
        "<image version=\"2\">\n"
        "  <general>\n"
        "    <Attribute name=\"modality\">intra</Attribute>\n"
        "    <Attribute name=\"date_of_image\" type=\"dicom\">20240131</Attribute>\n"
        "  </general>\n"
        "  <teeth>\n"
        "    <tooth number=\"11\"/>\n"
        "    <tooth number=\"12\"/>\n"
        "  </teeth>\n"
        "  <notes>a&lt;b &amp; c</notes>\n"
        "</image>";
    EXPECT_EQ(expected, image.GetXml());
}

TEST(XmlWriterTest, SmallForms)
{
    struct Case
    {
        std::function<void(CXmlTreeNode&)> Build;
        const char* Expected;
    };
    // In the control character case the literal is split because \x1fb would be read as one hex
    // escape, and the length 6 is given so that the NUL inside does not end the string.
    const Case cases[] = {
        {[](CXmlTreeNode&) {}, "<x/>"},
        {[](CXmlTreeNode& n) { n.SetText("v"); }, "<x>v</x>"},
        {[](CXmlTreeNode& n) { n.AttributeValueRef("q") = "say \"hi\" it's"; },
         "<x q=\"say &quot;hi&quot; it&apos;s\"/>"},
        {[](CXmlTreeNode& n) {
             // A child with an empty name is bare text. It follows <b/> directly, and the closing
             // tag follows it without a line break, since added white space would become part of
             // the text.
             n.AppendChild("b");
             n.AddChildWithValue("", "y");
         },
         "<x>\n  <b/>y</x>"},
        {[](CXmlTreeNode& n) {
             // Text in front of the first element turns off the line break and indent before <b/>
             // as well.
             n.SetText("x");
             n.AppendChild("b");
             n.AddChildWithValue("", "y");
         },
         "<x>x<b/>y</x>"},
        {[](CXmlTreeNode& n) { n.SetCDataText("x"); }, "<x><![CDATA[x]]>\n</x>"},
        {[](CXmlTreeNode& n) { n.SetCDataText("a<b"); }, "<x><![CDATA[a&lt;b]]>\n</x>"},
        {[](CXmlTreeNode& n) { n.AppendChild("k", true); }, "<x>\n  <Attribute name=\"k\"/>\n</x>"},
        // Line ends survive a reading: a carriage return as a reference, and
        // tab and line feed in attribute values too.
        {[](CXmlTreeNode& n) { n.SetText("a\r\nb"); }, "<x>a&#13;\nb</x>"},
        {[](CXmlTreeNode& n) { n.AttributeValueRef("a") = "1\t2\n3"; }, "<x a=\"1&#9;2&#10;3\"/>"},
        // Control characters XML cannot hold are left out.
        {[](CXmlTreeNode& n) { n.SetText(std::string("a\x01\x1f" "b\0c", 6)); }, "<x>abc</x>"},
        // Bytes that are not UTF-8 are taken as ISO-8859-1 in values; names stay as they are.
        {[](CXmlTreeNode& n) {
             // The lone byte E9 stays one byte in both tags, but in the text it becomes the pair
             // C3 A9.
             n.SetName("n\xE9");
             n.SetText("caf\xE9");
         },
         "<n\xE9>caf\xC3\xA9</n\xE9>"},
    };
    for (const auto& c : cases) {
        CXmlTreeNode n("x");
        c.Build(n);
        EXPECT_EQ(c.Expected, n.GetXml());
    }
}

TEST(XmlWriterTest, TextNodeAsRoot)
{
    // A node without a name writes its text alone, with no tags around it.
    CXmlTreeNode text;
    text.SetText("a&b");
    EXPECT_EQ("a&amp;b", text.GetXml());
    // The CDATA text replaces the earlier text. At the root no line end follows the section,
    // unlike inside an element.
    text.SetCDataText("c");
    EXPECT_EQ("<![CDATA[c]]>", text.GetXml());
}

TEST(XmlWriterTest, GetValueWithoutEscaping)
{
    CXmlTreeNode n("n");
    n.SetText("a<b");
    EXPECT_EQ("a<b", n.GetValue());
    n.SetCDataText("c<d");
    EXPECT_EQ("c<d", n.GetValue());

    CXmlTreeNode mixed("m");
    mixed.SetText("v&");
    // AppendChild returns the new child's position, which GetChildAt takes to reach it.
    std::size_t pos = mixed.AppendChild("child", false, WriterAttributes({{"a", "x<y"}}));
    mixed.GetChildAt(pos)->SetText("in<side");
    mixed.AddChildWithValue("", "t<");
    // The node's own text, its bare text children and the child's attribute value come out raw,
    // but the text inside the child element is escaped. The result is therefore not always
    // well-formed XML.
    EXPECT_EQ("v&<child a=\"x<y\">in&lt;side</child>t<", mixed.GetValue());
}

TEST(XmlWriterTest, EscapeXmlText)
{
    EXPECT_EQ("&lt;&gt;&amp;&apos;&quot;", EscapeXmlText("<>&'\""));
    // Escaping is not idempotent: the & of an existing reference is escaped again, so a text must
    // pass through only once.
    EXPECT_EQ("&amp;lt;", EscapeXmlText("&lt;"));
}

namespace {
// Byte-by-byte form of the escaping rules, to compare the writer's run-wise
// copying with.
std::string EscapeOneByOne(const std::string& text, bool bAttribute)
{
    // Conversion comes first, so the loop sees UTF-8 only. The attribute flag changes just line
    // feed and tab, which become references there and stay plain in text.
    const std::string utf8 = AnsiToUtf8(text);
    std::string out;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF. Masking the last byte with FE gives BE for
    // both, while BD gives BC, so U+FFFD is kept. Skipping 2 here plus the loop's own step passes
    // all three bytes.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative, fall below 0x20 and be
        // dropped.
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Carriage return, line feed and tab have to be tested before the general check below
        // 0x20, which would drop them.
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '\'')
            out += "&apos;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\r')
            out += "&#13;";
        else if (c == '\n')
            out += bAttribute ? "&#10;" : "\n";
        else if (c == '\t')
            out += bAttribute ? "&#9;" : "\t";
        else if (c < 0x20)
            continue;
        else if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                 (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE)
            i += 2;
        else
            out += static_cast<char>(c);
    }
    return out;
}
}  // namespace

TEST(XmlWriterTest, EscapingMatchesByteRulesAtRunEdges)
{
    const std::vector<std::string> texts = {
        "",
        "plain text without specials",
        "<start",
        "end>",
        "a&b'c\"d",
        "\x01lead and trail\x1f",
        "mid\x02\x03dle",
        "tab\there\nline\rcr",
        "\xEF\xBF\xBE",      // U+FFFE alone
        "x\xEF\xBF\xBFy",    // U+FFFF inside
        "keep\xEF\xBF\xBD",  // U+FFFD stays
        "\xEF\xBB\xBF"
        "bom",                       // other character with lead byte EF
        "caf\xE9 <\xE9>",            // Latin-1 byte, converted
        "\xC3\xA9t\xC3\xA9 & more",  // UTF-8 already
        std::string("nul\0inside", 10),
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(EscapeOneByOne(text, false), EscapeXmlText(text)) << text;
        CXmlTreeNode node("x");
        // EscapeXmlText covers only the text form, so the attribute form is checked through a
        // node's output.
        node.AttributeValueRef("a") = text;
        std::string expected = "<x a=\"";
        expected += EscapeOneByOne(text, true);
        expected += "\"/>";
        EXPECT_EQ(expected, node.GetXml()) << text;
    }
}

// Long values are looked through sixteen bytes at a time: every byte that
// ends a run, in every place of a text of three such blocks and a bit, and
// U+FFFE/U+FFFF across the border of two blocks, give what the byte rules do.
TEST(XmlWriterTest, EscapingMatchesByteRulesInEveryPlaceOfLongTexts)
{
    // 53 bytes: 50 plain ones, the two bytes of an accented letter and a tilde.
    const std::string base = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\xC3\xA9~";
    std::vector<std::string> stops = {"<", ">", "&", "'", "\"", "\r", "\n", "\t", "\x01", "\x1F",
                                      "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xEF\xBB\xBF"};
    // Built by count, because a NUL given as a C string would come out empty.
    stops.push_back(std::string(1, '\0'));
    for (const std::string& stop : stops)
        for (std::size_t at = 0; at + stop.size() <= base.size() - 3; ++at) {
            // The replacement keeps the length at 53 and never reaches the last 3 bytes, so the
            // accented letter stays whole. A three-byte stop starts at 0 to 47; at 14 and 15 it
            // crosses the border at 16.
            std::string text = base;
            text.replace(at, stop.size(), stop);
            SCOPED_TRACE(testing::Message() << "stop " << static_cast<int>(static_cast<unsigned char>(stop[0]))
                                            << " at " << at);
            EXPECT_EQ(EscapeOneByOne(text, false), EscapeXmlText(text));
            // Appending must leave what the string already holds untouched.
            std::string appended = "kept";
            AppendEscapedXmlText(appended, text);
            EXPECT_EQ("kept" + EscapeOneByOne(text, false), appended);
        }
}
