/*
 * Parses short documents into CXmlTreeNode and checks what the node then holds: its name, own
 * value, children, tag attributes and modified flags. Most tests go through ParseXml; where strict
 * UTF-8 matters they call ParseXmlWithEncoding with a null encoding, and IsWellFormedXml is tested
 * for the error line it reports. One test reads its cases both with the quick scanner and with it
 * switched off, since the two routes must build the same nodes. The later tests look at what could
 * outlive a single parse: documents read one after another on one thread, and parses running on
 * several threads at once.
 */
#include "coretal/XmlTreeNode.h"
#include "coretal/XmlQuickScan.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// Lists the children in document order as strings that a test can compare at once. A child without
// a name is a run of text between elements and is shown as "#" and its text, so <a>x<b/>y<c/>z</a>
// gives b, #y, c, #z. The x is missing there because it becomes the node's own value.
std::vector<std::string> ChildNames(const CXmlTreeNode& n)
{
    std::vector<std::string> names;
    // A node without children has a null list, not an empty one, so the pointer is tested before
    // it is followed.
    if (n.GetChildren())
        for (const auto& c : *n.GetChildren())
            names.push_back(c->GetName().empty() ? "#" + c->GetOwnValue() : c->GetName());
    return names;
}
}  // namespace

// A failed parse must not leave the old text or children behind, or a caller that ignores the
// result would go on with stale data. The three inputs fail at different stages: nothing to read,
// no element at all, and an error after the root's start tag was met.
TEST(XmlReaderTest, FailureClearsContentKeepsName)
{
    for (const char* text : {"", "no element here", "<a><b></a>"}) {
        CXmlTreeNode n("keep");
        n.SetText("old");
        n.AppendChild("c");
        EXPECT_FALSE(n.ParseXml(text)) << text;
        EXPECT_EQ("", n.GetOwnValue());
        EXPECT_EQ(0u, n.GetChildCount());
        // The name is checked just for the inputs without a start tag. In the third one the root
        // tag comes before the error, and the test leaves open which name the node has then.
        if (std::string(text).empty() || text[0] != '<') {
            EXPECT_EQ("keep", n.GetName());
        }
    }
}

// The byte 0xE9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that "<" cannot
// continue. The strict call therefore refuses it, while ParseXml accepts the same bytes and stores
// the character as UTF-8, C3 A9. Text that is valid UTF-8 comes through unchanged.
TEST(XmlReaderTest, Utf8AndLatin1Retry)
{
    CXmlTreeNode n;
    ASSERT_TRUE(n.ParseXmlWithEncoding("<a>caf\xC3\xA9</a>", true, nullptr));
    EXPECT_EQ("caf\xC3\xA9", n.GetOwnValue());
    EXPECT_FALSE(n.ParseXmlWithEncoding("<a>caf\xE9</a>", true, nullptr));
    ASSERT_TRUE(n.ParseXml("<a>caf\xE9</a>"));
    EXPECT_EQ("caf\xC3\xA9", n.GetOwnValue());
}

TEST(XmlReaderTest, AttributeChildren)
{
    CXmlTreeNode n;
    ASSERT_TRUE(n.ParseXml("<r><Attribute name=\"k\" type=\"t\">v</Attribute><Attribute>w</Attribute></r>"));
    // The name attribute has moved into the child's own name, so it is found by this specifier and
    // no longer listed as a tag attribute. The type attribute stays where it was. The second
    // element has no name attribute and remains a plain element called Attribute.
    tXmlTreeNodePtr k = n.GetChild("Attribute name=\"k\"");
    ASSERT_TRUE(k.IsValid());
    EXPECT_EQ("t", k->AttributeValue("type"));
    EXPECT_EQ("", k->AttributeValue("name"));
    EXPECT_EQ("v", k->GetValue());
    EXPECT_EQ("w", n.GetChildValue("Attribute"));

    // The same rule holds for the root element, not just for children.
    CXmlTreeNode root;
    ASSERT_TRUE(root.ParseXml("<Attribute name=\"k\">x</Attribute>"));
    EXPECT_TRUE(root.IsAttributeChild());
    EXPECT_EQ("k", root.GetName());
}

// Only an element named exactly "Attribute" with an attribute named exactly
// "name" is an attribute child; names that share a beginning with those, or
// differ in letter case, are plain elements and attributes.
TEST(XmlReaderTest, AttributeChildOnlyForTheExactNames)
{
    // The wrong names are shorter, longer or differently cased than the right ones, so a
    // comparison of just a prefix, just a length or without regard to case would fail at least one
    // row. The second row shows that name need not be the first attribute.
    const struct {
        const char* text;
        bool attributeChild;
        const char* name;
    } cases[] = {
        {"<Attribute name=\"k\">v</Attribute>", true, "k"},
        {"<Attribute x=\"1\" name=\"k\">v</Attribute>", true, "k"},
        {"<Attributes name=\"k\">v</Attributes>", false, "Attributes"},
        {"<Attribut name=\"k\">v</Attribut>", false, "Attribut"},
        {"<A name=\"k\">v</A>", false, "A"},
        {"<attribute name=\"k\">v</attribute>", false, "attribute"},
        {"<Attribute names=\"k\">v</Attribute>", false, "Attribute"},
        {"<Attribute nam=\"k\">v</Attribute>", false, "Attribute"},
        {"<Attribute n=\"k\">v</Attribute>", false, "Attribute"},
        {"<Attribute Name=\"k\">v</Attribute>", false, "Attribute"},
        {"<Attribute>v</Attribute>", false, "Attribute"},
    };
    for (const auto& c : cases) {
        // Both readers have to apply the rule, so each row is parsed with the scanner and then
        // with expat alone.
        for (const bool expat : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (expat ? " expat" : ""));
            CXmlTreeNode root;
            const std::string text = std::string("<r>") + c.text + "</r>";
            bool ok = false;
            if (expat) {
                // The scanner is off for as long as this object lives, so the parse has to happen
                // inside this block.
                CXmlQuickScanOff off;
                ok = root.ParseXml(text);
            } else {
                ok = root.ParseXml(text);
            }
            ASSERT_TRUE(ok);
            ASSERT_EQ(root.GetChildCount(), 1u);
            const CXmlTreeNode& child = *(*root.GetChildren())[0];
            EXPECT_EQ(child.IsAttributeChild(), c.attributeChild);
            EXPECT_EQ(child.GetName(), c.name);
            EXPECT_EQ(child.GetOwnValue(), "v");
        }
    }
}

TEST(XmlReaderTest, TextTrimmingAndMixedContent)
{
    // Children is written in the form that ChildNames returns, with "#" before a run of text.
    struct Case
    {
        const char* Xml;
        const char* Value;
        std::vector<std::string> Children;
    };
    // Blanks are cut at the ends of a run only: "Smith & Jones" keeps those beside the decoded &,
    // and the line break inside the two-line text stays. Runs of nothing but blanks, such as
    // indentation between elements, leave no node. Text before the first child is the node's own
    // value, and later runs become nameless children.
    const Case cases[] = {
        {"<a>  text  </a>", "text", {}},
        {"<a>   </a>", "", {}},
        {"<a>\n  <b/>\n  <c/>\n</a>", "", {"b", "c"}},
        {"<a>x<b/>y<c/>z</a>", "x", {"b", "#y", "c", "#z"}},
        {"<a>Smith &amp; Jones</a>", "Smith & Jones", {}},
        {"<a>line one\nline two</a>", "line one\nline two", {}},
        {"<a>a&lt;b</a>", "a<b", {}},
    };
    for (const auto& c : cases) {
        CXmlTreeNode n;
        ASSERT_TRUE(n.ParseXml(c.Xml)) << c.Xml;
        EXPECT_EQ(c.Value, n.GetOwnValue()) << c.Xml;
        EXPECT_EQ(c.Children, ChildNames(n)) << c.Xml;
    }
}

// References inside a CDATA section are decoded here, although plain XML would leave them as they
// are. The blanks at both ends stay, unlike those of ordinary text.
TEST(XmlReaderTest, CDataIsDecodedNotTrimmed)
{
    CXmlTreeNode n;
    ASSERT_TRUE(n.ParseXml("<a><![CDATA[ x &lt; y ]]></a>"));
    EXPECT_EQ(" x < y ", n.GetOwnValue());
    EXPECT_TRUE(n.IsCData());
    // Decoding happens once: &amp;lt; becomes &lt; and must not go on to become "<".
    ASSERT_TRUE(n.ParseXml("<a><![CDATA[&amp;lt;]]></a>"));
    EXPECT_EQ("&lt;", n.GetOwnValue());
}

TEST(XmlReaderTest, AttributeValuesAreDecoded)
{
    CXmlTreeNode n;
    // The tab is written as a character reference because XML turns a literal tab in an attribute
    // value into a space.
    ASSERT_TRUE(n.ParseXml("<a v=\"&amp;\" w=\"1&#9;2\"/>"));
    EXPECT_EQ("&", n.AttributeValue("v"));
    EXPECT_EQ("1\t2", n.AttributeValue("w"));
}

TEST(XmlReaderTest, WellFormedCheckGivesErrorLine)
{
    int line = 0;
    EXPECT_FALSE(IsWellFormedXml("<a>\n<b>\n</c>\n</a>", &line));
    EXPECT_EQ(3, line);
    EXPECT_TRUE(IsWellFormedXml("<a>\n<b/>\n</a>", &line));
    // Success overwrites the 3 left by the call before with -1, so a caller can tell it from a
    // real line. The pointer may also be left out, as below.
    EXPECT_EQ(-1, line);
    EXPECT_TRUE(IsWellFormedXml("<a/>"));
}

TEST(XmlReaderTest, ModifiedFlagsWithAndWithoutReset)
{
    const char* xml = "<a><b x=\"1\"/><c/><d>t</d></a>";
    CXmlTreeNode n;
    // Without the reset, a node is marked as soon as the parse gives it something: children for a,
    // a tag attribute for b, text for d. The empty c gets nothing and stays unmarked.
    ASSERT_TRUE(n.ParseXml(xml, false));
    EXPECT_TRUE(n.IsModified());
    EXPECT_TRUE(n.GetChild("b")->IsModified());
    EXPECT_FALSE(n.GetChild("c")->IsModified());
    EXPECT_TRUE(n.GetChild("d")->IsModified());
    ASSERT_TRUE(n.ParseXml(xml, true));
    EXPECT_FALSE(n.IsModified());
    for (const auto& c : *n.GetChildren())
        EXPECT_FALSE(c->IsModified());
}

TEST(XmlReaderTest, DeeplyNestedDocumentIsRejected)
{
    // The end tags make the document well formed, so its depth alone is the reason for the
    // refusal.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    CXmlTreeNode n("n");
    EXPECT_FALSE(n.ParseXml(deep));
    EXPECT_EQ(0u, n.GetChildCount());

    // Exactly kMaxXmlDepth levels are still accepted. The refusal of one level more is covered by
    // NothingCarriesOverBetweenDocuments.
    std::string ok;
    for (int i = 0; i < kMaxXmlDepth; ++i)
        ok += "<a>";
    for (int i = 0; i < kMaxXmlDepth; ++i)
        ok += "</a>";
    EXPECT_TRUE(n.ParseXml(ok));
}

TEST(XmlReaderTest, WriteParseWriteIsStable)
{
    // The values are ones that a careless writer would lose: XML reads a literal line break or tab
    // in an attribute as a space and \r\n in text as \n, and "]]>" would end a CDATA section
    // early.
    CXmlTreeNode doc("record");
    doc.AttributeValueRef("title") = "Smith & Jones \"Ltd\"\n\tsecond";
    doc.AddChildWithValue("Attribute name=\"company\"", "Smith & Jones");
    doc.AddChildWithValue("Attribute name=\"address\"", "Main Street 1\r\n12345 Town\nCountry");
    doc.GetOrAddChild("notes")->SetCDataText("  keep <all> & \"this\"\r\n  ]]> too  ");
    tXmlTreeNodePtr mixed = doc.GetOrAddChild("mixed");
    mixed->SetText("x");
    // The element b keeps the two texts apart. Without it, x and "y & z" would be read back as a
    // single run.
    mixed->AppendChild("b");
    mixed->AddChildWithValue("", "y & z");
    doc.AddChildWithValue("Attribute name=\"caf\xC3\xA9\"", "na\xC3\xAFve");

    std::string first = doc.GetXml();
    CXmlTreeNode read;
    ASSERT_TRUE(read.ParseXml(first)) << first;
    // Equal output alone would not reveal something lost in the first write, so the checks below
    // compare the values read with the original ones.
    EXPECT_EQ(first, read.GetXml());
    EXPECT_EQ("Smith & Jones", read.GetAttributeChildValue("company"));
    EXPECT_EQ("Main Street 1\r\n12345 Town\nCountry", read.GetAttributeChildValue("address"));
    EXPECT_EQ(doc.AttributeValue("title"), read.AttributeValue("title"));
    EXPECT_EQ("  keep <all> & \"this\"\r\n  ]]> too  ", read.GetChild("notes")->GetOwnValue());
}

TEST(XmlReaderTest, WriterOutputWithControlCharactersStillReads)
{
    CXmlTreeNode doc("d");
    std::string all;
    // The bytes 1 to 255 include controls that XML 1.0 forbids and a sequence from 0x80 up that is
    // not valid UTF-8. The writer must still produce text that the strict parse accepts in an
    // element, a tag attribute and a CDATA section; whether the values survive is not checked.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    doc.SetText(all);
    doc.AttributeValueRef("a") = all;
    doc.GetOrAddChild("c")->SetCDataText(all);
    CXmlTreeNode read;
    EXPECT_TRUE(read.ParseXmlWithEncoding(doc.GetXml(), true, nullptr));
}

TEST(XmlReaderTest, ResetClearsFlagsOfMixedContentToo)
{
    for (const char* xml : {"<a>x<b/>y</a>", "<a><![CDATA[c]]>t<b>u</b></a>", "<a><b>v</b></a>"}) {
        CXmlTreeNode n;
        ASSERT_TRUE(n.ParseXml(xml, true)) << xml;
        // The tree is walked with a list of nodes still to visit, so nameless text nodes and
        // deeper levels are reached too. The plain pointers stay valid because n owns the nodes
        // and does not change during the walk.
        std::vector<const CXmlTreeNode*> pending{&n};
        while (!pending.empty()) {
            const CXmlTreeNode* p = pending.back();
            pending.pop_back();
            EXPECT_FALSE(p->IsModified()) << xml << " node " << p->GetName();
            if (p->GetChildren())
                for (const auto& c : *p->GetChildren())
                    pending.push_back(c.Get());
        }
    }
}

TEST(XmlReaderTest, EntityExpansionBombIsRejected)
{
    std::string doc = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">";
    // Each entity refers ten times to the one before it: a0 has 16 characters, a1 stands for 160,
    // and a9 would expand to 16,000,000,000. The document itself stays tiny, so a limit on its
    // length would not stop it.
    for (int i = 1; i <= 9; ++i)
        doc += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&a" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    doc += "]><r>&a9;</r>";
    CXmlTreeNode n("n");
    EXPECT_FALSE(n.ParseXml(doc));
    EXPECT_EQ("", n.GetOwnValue());
}

TEST(XmlReaderTest, CDataAndPlainTextAlternate)
{
    CXmlTreeNode n;
    ASSERT_TRUE(n.ParseXml("<a><![CDATA[one]]>two<![CDATA[three]]><![CDATA[four]]></a>"));
    // A change between CDATA and plain text starts a new node, the first run being the node's own
    // value. Adjacent sections of the same kind are joined, which is why three and four arrive as
    // one child.
    EXPECT_EQ("one", n.GetOwnValue());
    EXPECT_TRUE(n.IsCData());
    ASSERT_EQ(2u, n.GetChildCount());
    EXPECT_EQ("two", n.GetChildAt(0)->GetOwnValue());
    EXPECT_FALSE(n.GetChildAt(0)->IsCData());
    EXPECT_EQ("threefour", n.GetChildAt(1)->GetOwnValue());
    EXPECT_TRUE(n.GetChildAt(1)->IsCData());
}

// Every document is read with a fresh parser state, whatever the document
// before it left behind on the same thread.
TEST(XmlReaderTest, NothingCarriesOverBetweenDocuments)
{
    // The <= gives one level more than the limit, the smallest depth that is refused.
    std::string deep;
    for (int i = 0; i <= kMaxXmlDepth; ++i)
        deep += "<a>";
    for (int i = 0; i <= kMaxXmlDepth; ++i)
        deep += "</a>";
    const std::string large = "<big>" + std::string(3u << 20, 'x') + "</big>";
    struct Case
    {
        std::string Text;
        bool bOk;
        std::string Value;
    };
    // The order matters: documents that fail or need special handling are followed by an ordinary
    // one, which would show a leftover entity, error, depth, encoding or buffer.
    const Case cases[] = {
        {"<!DOCTYPE r [<!ENTITY e \"entity\">]><r>&e;</r>", true, "entity"},
        // The entity above was declared by the previous document only.
        {"<r>&e;</r>", false, ""},
        {"<a><b></a>", false, ""},
        {"<a>after error</a>", true, "after error"},
        {deep, false, ""},
        {"<a>after too deep</a>", true, "after too deep"},
        {"<a>caf\xE9</a>", true, "caf\xC3\xA9"},
        {"<a>caf\xC3\xA9</a>", true, "caf\xC3\xA9"},
        {large, true, std::string(3u << 20, 'x')},
        {"<a>after large</a>", true, "after large"},
        {"<a>half", false, ""},
        {"<a>whole</a>", true, "whole"},
    };
    // The second round puts the first document after the last one and declares the entity again on
    // a thread that has met it before.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            // The node is new for each document, so something left over could only come from the
            // reader.
            CXmlTreeNode n("n");
            EXPECT_EQ(c.bOk, n.ParseXml(c.Text)) << c.Text.substr(0, 40);
            EXPECT_EQ(c.Value, n.GetOwnValue()) << c.Text.substr(0, 40);
        }
    }
    // Strict UTF-8 still rejects Latin-1 bytes after the retry parser was used.
    CXmlTreeNode n;
    EXPECT_FALSE(n.ParseXmlWithEncoding("<a>caf\xE9</a>", true, nullptr));
    int line = 0;
    EXPECT_FALSE(IsWellFormedXml("<a>\n\n<b></a>", &line));
    EXPECT_EQ(3, line);
    EXPECT_TRUE(IsWellFormedXml("<a/>", &line));
    EXPECT_EQ(-1, line);
    ASSERT_TRUE(n.ParseXml("<a x=\"1\"><b>two</b></a>"));
    EXPECT_EQ("1", n.AttributeValue("x"));
    EXPECT_EQ("two", n.GetChildValue("b"));
}

TEST(XmlReaderTest, ThreadsParseSideBySide)
{
    constexpr int kThreads = 4;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        // Each thread writes just its own element of failures, so no lock is needed.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                const std::string value = std::to_string(t) + "-" + std::to_string(i);
                CXmlTreeNode n;
                // For i = 0, 7, 14 and so on the document lacks its end tag, giving each thread 43
                // failing parses among its 300.
                const bool bBad = i % 7 == 0;
                const std::string text = bBad ? "<a>" + value : "<a><v>" + value + "</v></a>";
                // A result equal to bBad is the wrong one: a broken document was accepted or a
                // good one refused. The value is compared for good documents only.
                if (n.ParseXml(text) == bBad || (!bBad && n.GetChildValue("v") != value))
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    // The counts are read after the joins, when no thread can still be writing them.
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(0, f);
}
