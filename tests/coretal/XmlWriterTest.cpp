#include "coretal/XmlTreeNode.h"

#include <gtest/gtest.h>

namespace {
tXmlNodeAttributesPtr Attrs(std::initializer_list<tXmlNodeAttribute> list)
{
    return std::make_unique<tXmlNodeAttributes>(list);
}
}  // namespace

TEST(XmlWriterTest, ImageDocumentIsWrittenByteForByte)
{
    CXmlTreeNode image("image");
    image.AttributeValueRef("version") = "2";
    tXmlTreeNodePtr general = image.GetOrAddChild("general");
    general->AddChildWithValue("Attribute name=\"modality\"", "intra");
    general->AddChildWithValue("Attribute name=\"date_of_image\" type=\"dicom\"", "20240131");
    tXmlTreeNodePtr teeth = image.GetOrAddChild("teeth");
    teeth->AddChildWithValue("tooth number=\"11\"", "");
    teeth->AddChildWithValue("tooth number=\"12\"", "");
    image.GetOrAddChild("notes")->SetText("a<b & c");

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
    const Case cases[] = {
        {[](CXmlTreeNode&) {}, "<x/>"},
        {[](CXmlTreeNode& n) { n.SetText("v"); }, "<x>v</x>"},
        {[](CXmlTreeNode& n) { n.AttributeValueRef("q") = "say \"hi\" it's"; },
         "<x q=\"say &quot;hi&quot; it&apos;s\"/>"},
        {[](CXmlTreeNode& n) {
             n.AppendChild("b");
             n.AddChildWithValue("", "y");
         },
         "<x>\n  <b/>y</x>"},
        {[](CXmlTreeNode& n) {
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
    CXmlTreeNode text;
    text.SetText("a&b");
    EXPECT_EQ("a&amp;b", text.GetXml());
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
    std::size_t pos = mixed.AppendChild("child", false, Attrs({{"a", "x<y"}}));
    mixed.GetChildAt(pos)->SetText("in<side");
    mixed.AddChildWithValue("", "t<");
    EXPECT_EQ("v&<child a=\"x<y\">in&lt;side</child>t<", mixed.GetValue());
}

TEST(XmlWriterTest, EscapeXmlText)
{
    EXPECT_EQ("&lt;&gt;&amp;&apos;&quot;", EscapeXmlText("<>&'\""));
    EXPECT_EQ("&amp;lt;", EscapeXmlText("&lt;"));
}
