#include "coretal/XmlQuickScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlTreeNode.h"

namespace {

// Documents of the plain form, which the scanner reads itself.
std::vector<std::string> PlainDocuments()
{
    // An exported image's description, as the program writes it.
    CXmlTreeNode image;
    image.ParseXml(R"(<image><general><Attribute name="modality">intra</Attribute>
<Attribute name="image_guid">3a38ba0a-8252-4886-8f03-35a1448fd01e</Attribute><Attribute name="empty"/></general>
<exported_images export_type="patient"><current_series modality="intra" single_image="1">
<file index="0">p0_1_1.d32</file><study><Attribute name="short_description">Checkup, first visit</Attribute>
</study></current_series><series modality="intra" single_image="1"><file index="0">p0_2_1.d32</file></series>
</exported_images></image>)");
    std::string deepest;
    for (int i = 0; i < kMaxXmlDepth; ++i)
        deepest += "<d>";
    for (int i = 0; i < kMaxXmlDepth; ++i)
        deepest += "</d>";
    return {
        image.GetXml(),
        "<a/>",
        "<a></a>",
        "  \n<a>text</a>\n\t ",
        "<?xml version=\"1.0\"?><a>x</a>",
        "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<a/>",
        "<?xml version=\"1.0\" encoding = \"ISO-8859-1\" ?><a>y</a>",
        "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"no\"?><a/>",
        "<a x='1' y=\"it's\" z='say \"hi\"' w=\"a>b\" v=\"\"/>",
        "<a   x = \"1\"\n\ty=\"2\"  >v</a  >",
        "<ns:a b.c-d_e=\"1\"><_x/><x.y-z/></ns:a>",
        "<a>  two words \n inside  </a>",
        "<a>one<b/>two<c>three</c>  four  </a>",
        "<r><Attribute name=\"k\" type=\"t\">v</Attribute><Attribute>w</Attribute></r>",
        "<Attribute name=\"root\">x</Attribute>",
        // Value elements in the other forms their start may take.
        "<r><Attribute name='q'>v</Attribute><Attribute name= \"s\" >w</Attribute><Attribute name=\"e\"/>"
        "<Attribute  name=\"t\"/><Attribute\tname=\"u\"/><Attribute name=\"\"/><Attributes name=\"v\"/>"
        "<Attribute name=\"w\" x='1'/><Attribute name=\"k\" type=\"t\"  >z</Attribute></r>",
        "<a><b><c><d/></c></b><b/></a>",
        "<ab><a>x</a><abc/></ab>",
        "<a-b><a></a\n></a-b \t>",
        "<a>\t\n</a>",
        "<a>]] ]</a>",
        deepest,
        // One level too deep: the reader's own limit ends it, as with expat.
        "<e>" + deepest + "</e>",
    };
}

// Documents the scanner leaves to expat, well formed or not.
std::vector<std::string> OtherDocuments()
{
    return {
        "",
        "   ",
        "no element",
        "<a>&amp;</a>",
        "<a>&#65;</a>",
        "<a x=\"&lt;\"/>",
        "<a><![CDATA[raw <x>]]></a>",
        "<a><!-- c --></a>",
        "<!-- c --><a/>",
        "<a><?pi data?></a>",
        "<!DOCTYPE a><a/>",
        "<a>line\r\nend</a>",
        "<a>caf\xC3\xA9</a>",
        "<a>caf\xE9</a>",
        "\xEF\xBB\xBF<a/>",
        "<a x=\"tab\there\"/>",
        "<a x=\"line\nend\"/>",
        "<a>a > b</a>",
        "<a>]]></a>",
        "<a>\x01</a>",
        std::string("<a>\0</a>", 8),
        "<a>\x7F</a>",
        "<a x=\"1\" x=\"2\"/>",
        "<r><Attribute name=\"x\" name=\"y\"/></r>",
        "<r><Attribute name=\"a&amp;b\"/></r>",
        "<r><Attribute name=\"a<b\"/></r>",
        "<r><Attribute name=\"x\"y=\"1\"/></r>",
        "<r><Attribute name=\"x'/></r>",
        "<Attribute name=\"x",
        "<Attribute name=",
        "<Attribute name=x/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=1/>",
        "<a x/>",
        "<a / >",
        "<a></b>",
        "<a><b></a></b>",
        "<a></a><b/>",
        "<a/>text",
        "<a>",
        "<a>open",
        "</a>",
        "<1a/>",
        "< a/>",
        "<a></ a>",
        // End tags that hold the open element's name and more, or less.
        "<ab></a>",
        "<a></ab>",
        "<a></a.b>",
        "<a.b></a>",
        "<abc></ab",
        "<a></a",
        "<a><bc></b></a>",
        "<?xml version=\"1.1\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>",
        "<?xml-stylesheet href=\"s\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<a/><?xml version=\"1.0\"?>",
        // Indentation up to the end of a document that ends inside its
        // element.
        "<a>" + std::string(20, ' '),
        "<a>\n" + std::string(9, ' '),
        "<a><b/>\n" + std::string(7, ' ') + "\t",
    };
}

TEST(XmlQuickScanTest, ReadsThePlainFormAndLeavesTheRestToExpat)
{
    CXmlQuickEvents events;
    for (const std::string& text : PlainDocuments())
        EXPECT_TRUE(ScanQuickXml(text, events)) << text.substr(0, 80);
    for (const std::string& text : OtherDocuments())
        EXPECT_FALSE(ScanQuickXml(text, events)) << text.substr(0, 80);
}

TEST(XmlQuickScanTest, EventsAreThoseOfTheDocument)
{
    CXmlQuickEvents events;
    ASSERT_TRUE(ScanQuickXml("<a x=\"1\" y='two'> t <b/>u</a>", events));
    const auto& list = events.Events();
    ASSERT_EQ(6u, list.size());
    ASSERT_EQ(CXmlQuickEvents::eKind::Start, list[0].Kind);
    const char* const* names = events.Names(list[0]);
    EXPECT_STREQ("a", names[0]);
    EXPECT_STREQ("x", names[1]);
    EXPECT_STREQ("1", names[2]);
    EXPECT_STREQ("y", names[3]);
    EXPECT_STREQ("two", names[4]);
    EXPECT_EQ(nullptr, names[5]);
    ASSERT_EQ(CXmlQuickEvents::eKind::Text, list[1].Kind);
    EXPECT_EQ(" t ", std::string(events.Text(list[1]), list[1].Length));
    ASSERT_EQ(CXmlQuickEvents::eKind::Start, list[2].Kind);
    EXPECT_STREQ("b", events.Names(list[2])[0]);
    EXPECT_EQ(nullptr, events.Names(list[2])[1]);
    EXPECT_EQ(CXmlQuickEvents::eKind::End, list[3].Kind);
    EXPECT_EQ("u", std::string(events.Text(list[4]), list[4].Length));
    EXPECT_EQ(CXmlQuickEvents::eKind::End, list[5].Kind);
}

// A text run is marked blank exactly when it holds nothing but the blanks of
// the plain form.
TEST(XmlQuickScanTest, BlankRunsAreMarked)
{
    const struct {
        const char* Text;
        bool Blank;
    } cases[] = {
        {"<a>\n  <b/></a>", true},    {"<a> \t\n<b/></a>", true}, {"<a>  x <b/></a>", false},
        {"<a>x<b/></a>", false},       {"<a>\n  .\n<b/></a>", false}, {"<a> x</a>", false},
    };
    CXmlQuickEvents events;
    for (const auto& c : cases) {
        ASSERT_TRUE(ScanQuickXml(c.Text, events)) << c.Text;
        const auto& list = events.Events();
        ASSERT_GE(list.size(), 3u) << c.Text;
        ASSERT_EQ(CXmlQuickEvents::eKind::Text, list[1].Kind) << c.Text;
        EXPECT_EQ(c.Blank, list[1].Blank) << c.Text;
        for (const auto& event : list) {
            if (event.Kind != CXmlQuickEvents::eKind::Text) {
                EXPECT_FALSE(event.Blank) << c.Text;
            }
        }
    }
}

struct tReadResult {
    bool Ok = false;
    std::string Packed;
    // With a flat block: whether one was kept, where, and its nodes.
    bool Kept = false;
    std::size_t Position = 0;
    std::string BlockPacked;
};

tReadResult Read(const std::string& text, bool resetModified, const char* encoding, const std::string* blockName)
{
    tReadResult result;
    CXmlTreeNode node("before");
    node.SetText("old");
    node.AppendChild("old_child");
    if (blockName) {
        CXmlFlatBlock block;
        result.Ok = ParseXmlKeepingBlock(node, text, resetModified, *blockName, block);
        result.Kept = !block.IsEmpty();
        if (result.Kept) {
            result.Position = block.GetPosition();
            result.BlockPacked = block.Materialize(block.GetRoot())->Pack();
        }
    } else {
        result.Ok = ParseXmlWithEncoding(node, text, resetModified, encoding);
    }
    result.Packed = node.Pack();
    return result;
}

// Every document, plain or not, read with the scanner and with expat alone
// gives the same result, the same nodes with the same flags, and the same
// flat block, however it is read.
TEST(XmlQuickScanTest, ReaderGivesWhatExpatGives)
{
    std::vector<std::string> documents = PlainDocuments();
    for (const std::string& text : OtherDocuments())
        documents.push_back(text);
    // Shapes of the flat block: kept, a second one (read as nodes), mixed
    // content inside it, at the end and in the middle.
    documents.push_back("<image><general/><exported_images t=\"p\"><s><file>f</file></s></exported_images>x</image>");
    documents.push_back("<image><exported_images/><exported_images/></image>");
    documents.push_back("<image><exported_images><s>text<b/></s></exported_images></image>");
    documents.push_back("<image>a<exported_images>b</exported_images>c</image>");
    documents.push_back("<other><exported_images/></other>");
    const std::string blockName = "exported_images";
    for (const std::string& text : documents) {
        for (const bool reset : {true, false}) {
            for (const char* encoding : {static_cast<const char*>(nullptr), "ISO-8859-1"}) {
                for (const std::string* block : {static_cast<const std::string*>(nullptr), &blockName}) {
                    if (block && encoding)
                        continue;
                    const tReadResult quick = Read(text, reset, encoding, block);
                    tReadResult expat;
                    {
                        CXmlQuickScanOff off;
                        expat = Read(text, reset, encoding, block);
                    }
                    const std::string what = text.substr(0, 60) + (reset ? " reset" : "") +
                                             (encoding ? " latin-1" : "") + (block ? " block" : "");
                    EXPECT_EQ(expat.Ok, quick.Ok) << what;
                    EXPECT_EQ(expat.Packed, quick.Packed) << what;
                    EXPECT_EQ(expat.Kept, quick.Kept) << what;
                    EXPECT_EQ(expat.Position, quick.Position) << what;
                    EXPECT_EQ(expat.BlockPacked, quick.BlockPacked) << what;
                }
            }
        }
    }
}

// Tags of few and of many attributes, their names all different (some the
// start of another) or one name twice, early or late: the scanner takes the
// first and declines the second, and the reader gives what expat gives.
TEST(XmlQuickScanTest, NamesMetTwiceAreFoundAmongAnyNumberOfAttributes)
{
    const auto tag = [](int count, int twiceAt, int firstAt) {
        std::string xml = "<a";
        for (int i = 0; i < count; ++i)
            xml += " n" + std::to_string(i == twiceAt ? firstAt : i) + "=\"" + std::to_string(i) + "\"";
        return xml + "><b x=\"1\" x1=\"2\"/></a>";
    };
    struct Case {
        int count, twiceAt, firstAt;
    };
    const Case cases[] = {{1, -1, 0},     {7, -1, 0},     {8, -1, 0},      {9, -1, 0},    {120, -1, 0},
                          {20000, -1, 0}, {5, 4, 0},      {8, 7, 6},       {9, 8, 0},     {9, 8, 7},
                          {120, 119, 3},  {120, 60, 59},  {120, 9, 8},     {20000, 19999, 0}, {20000, 12, 10011}};
    CXmlQuickEvents events;
    for (const Case& c : cases) {
        const std::string text = tag(c.count, c.twiceAt, c.firstAt);
        const bool twice = c.twiceAt >= 0;
        const std::string what = std::to_string(c.count) + " attributes, twice at " + std::to_string(c.twiceAt);
        ASSERT_EQ(!twice, ScanQuickXml(text, events)) << what;
        if (!twice) {
            const char* const* names = events.Names(events.Events()[0]);
            int count = 0;
            while (names[1 + 2 * count]) ++count;
            EXPECT_EQ(c.count, count) << what;
            EXPECT_STREQ(("n" + std::to_string(c.count - 1)).c_str(), names[2 * c.count - 1]) << what;
        }
        const tReadResult quick = Read(text, true, nullptr, nullptr);
        tReadResult expat;
        {
            CXmlQuickScanOff off;
            expat = Read(text, true, nullptr, nullptr);
        }
        EXPECT_EQ(!twice, quick.Ok) << what;
        EXPECT_EQ(expat.Ok, quick.Ok) << what;
        EXPECT_EQ(expat.Packed, quick.Packed) << what;
    }
}

// Runs of every length up to a few blocks of sixteen bytes (blanks, text,
// element and attribute names, attribute values in either quote), plain or
// with one odd byte at any place in them, read alike with the scanner and
// with expat alone; the scanner takes exactly the plain ones.
TEST(XmlQuickScanTest, RunsOfAnyLengthWithAnOddByteAnywhereReadAsExpatReadsThem)
{
    const std::string odd[] = {"", "&", "<", ">", "\t", "\r", "\n", "\x7f", "\x80", "\x1f", "\"", "'",
                               "=", " ", std::string(1, '\0'), "-", "9", ":", "/", "\xc3\xa9"};
    auto documents = [](std::size_t length, std::size_t at, const std::string& byte) {
        auto run = [&](char fill) {
            std::string text(length, fill);
            if (!byte.empty() && at < length)
                text.replace(at, 1, byte);
            return text;
        };
        return std::vector<std::string>{
            "<a>" + run(' ') + "<b/></a>",
            "<a>" + run('t') + "</a>",
            "<a>  " + run('t') + "<b/>" + run(' ') + "</a>",
            "<a" + run('n') + "/>",
            "<a" + run('n') + " x=\"1\"></a" + run('n') + ">",
            "<a x" + run('n') + "=\"1\"/>",
            "<a x=\"" + run('v') + "\"/>",
            "<a x='" + run('v') + "' y=\"2\"/>",
            "<a>" + run('\n') + "</a>" + run(' '),
        };
    };
    CXmlQuickEvents events;
    for (std::size_t length : {0u, 1u, 2u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
        for (std::size_t at : {std::size_t(0), length / 2, length ? length - 1 : 0}) {
            for (const std::string& byte : odd) {
                for (const std::string& text : documents(length, at, byte)) {
                    const tReadResult quick = Read(text, false, nullptr, nullptr);
                    tReadResult expat;
                    {
                        CXmlQuickScanOff off;
                        expat = Read(text, false, nullptr, nullptr);
                    }
                    const std::string what = "length " + std::to_string(length) + " at " + std::to_string(at) +
                                             ": " + text.substr(0, 80);
                    EXPECT_EQ(expat.Ok, quick.Ok) << what;
                    EXPECT_EQ(expat.Packed, quick.Packed) << what;
                    // Whatever the scanner takes, expat reads the same way.
                    if (ScanQuickXml(text, events)) {
                        EXPECT_TRUE(expat.Ok) << what;
                    }
                }
            }
        }
    }
    // Plain runs of those lengths are the scanner's own.
    for (std::size_t length : {1u, 15u, 16u, 17u, 33u})
        for (const std::string& text : documents(length, 0, ""))
            EXPECT_TRUE(ScanQuickXml(text, events)) << text;
}

// A large document's room is given back; the next document reads as usual.
TEST(XmlQuickScanTest, LargeDocumentThenSmallOne)
{
    const std::string large = "<big>" + std::string(3u << 20, 'x') + "</big>";
    CXmlTreeNode node;
    ASSERT_TRUE(node.ParseXml(large));
    EXPECT_EQ(std::string(3u << 20, 'x'), node.GetOwnValue());
    ASSERT_TRUE(node.ParseXml("<a b=\"c\">d</a>"));
    EXPECT_EQ("c", node.AttributeValue("b"));
    EXPECT_EQ("d", node.GetOwnValue());
}

}  // namespace
