#include "coretal/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Everything a node holds, flags and the presence of its lists included.
void ExpectSamePackedNode(const CXmlTreeNode& expected, const CXmlTreeNode& actual, const std::string& where)
{
    SCOPED_TRACE(where + "/" + expected.GetName());
    EXPECT_EQ(expected.GetName(), actual.GetName());
    EXPECT_EQ(expected.GetOwnValue(), actual.GetOwnValue());
    EXPECT_EQ(expected.IsModified(), actual.IsModified());
    EXPECT_EQ(expected.IsAttributeChild(), actual.IsAttributeChild());
    EXPECT_EQ(expected.IsCData(), actual.IsCData());
    ASSERT_EQ(expected.GetAttributes() == nullptr, actual.GetAttributes() == nullptr);
    if (expected.GetAttributes()) {
        ASSERT_EQ(expected.GetAttributes()->size(), actual.GetAttributes()->size());
        for (std::size_t i = 0; i < expected.GetAttributes()->size(); ++i) {
            EXPECT_EQ((*expected.GetAttributes())[i].Name, (*actual.GetAttributes())[i].Name);
            EXPECT_EQ((*expected.GetAttributes())[i].Value, (*actual.GetAttributes())[i].Value);
        }
    }
    ASSERT_EQ(expected.GetChildren() == nullptr, actual.GetChildren() == nullptr);
    ASSERT_EQ(expected.GetChildCount(), actual.GetChildCount());
    for (std::size_t i = 0; i < expected.GetChildCount(); ++i) {
        ExpectSamePackedNode(*(*expected.GetChildren())[i], *(*actual.GetChildren())[i], where + "/" + std::to_string(i));
    }
}

// A document with tag attributes, attribute children, CDATA, mixed content,
// an empty element, non-ASCII text and a text longer than 127 bytes.
tXmlTreeNodePtr PackSampleDocument()
{
    const std::string longText(300, 'x');
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml("<image_series kind=\"a\" other=\"\">"
                               "<Attribute name=\"guid\">7cd531fa-c409-4cb7-8ec3-e0435f947dbd</Attribute>"
                               "<Attribute name=\"note\">Zahn \xC3\xBC"
                               "ber &amp; unter</Attribute>"
                               "<text><![CDATA[<raw>]]></text>"
                               "<mixed>before<b>bold</b>after</mixed>"
                               "<empty/>"
                               "<long>" + longText + "</long>"
                               "<temp_data><Attribute name=\"closing_accepted\">1</Attribute></temp_data>"
                               "</image_series>",
                               true));
    return node;
}

TEST(XmlPackedForm, UnpackGivesTheSameNodes)
{
    tXmlTreeNodePtr node = PackSampleDocument();
    // Flags that differ from node to node, as edits leave them.
    node->SetAttributeChildValue("study_guid", "040b87ca-d2fe-45aa-b3f0-ad02e6aaaf89");
    (*node->GetChildren())[0]->SetModified(true);
    node->GetOrAddChild("no_children").Get()->EnsureChildList();
    node->GetOrAddChild("no_attributes").Get()->EnsureAttributeList();

    const std::string packed = node->Pack();
    const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
    ASSERT_TRUE(copy.Get());
    ExpectSamePackedNode(*node, *copy, "");
    EXPECT_EQ(node->GetXml(), copy->GetXml());
    EXPECT_LT(packed.size(), node->GetXml().size());
    // The copy is a tree of its own.
    copy->SetAttributeChildValue("guid", "changed");
    EXPECT_EQ(node->GetAttributeChildValue("guid"), "7cd531fa-c409-4cb7-8ec3-e0435f947dbd");
}

TEST(XmlPackedForm, UnpackedListsHaveNoSpareRoom)
{
    const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(PackSampleDocument()->Pack());
    ASSERT_TRUE(copy.Get() && copy->GetChildren() && copy->GetAttributes());
    EXPECT_EQ(copy->GetChildren()->capacity(), copy->GetChildren()->size());
    EXPECT_EQ(copy->GetAttributes()->capacity(), copy->GetAttributes()->size());
    // Appending still works past the exact room.
    copy->AppendChild("more");
    EXPECT_EQ(copy->GetChildAt(copy->GetChildCount() - 1)->GetName(), "more");
}

// Own texts that are GUIDs in lower case are held in 16 bytes; texts that
// only look like one stay as they are.
TEST(XmlPackedForm, GuidTextsComeBackAsTheyWere)
{
    const char* const texts[] = {
        "7cd531fa-c409-4cb7-8ec3-e0435f947dbd", "00000000-0000-0000-0000-000000000000",
        "ffffffff-ffff-ffff-ffff-ffffffffffff", "7CD531FA-C409-4CB7-8EC3-E0435F947DBD",
        "{7cd531fa-c409-4cb7-8ec3-e0435f947dbd}", "7cd531fa-c409-4cb7-8ec3-e0435f947db",
        "7cd531fa-c409-4cb7-8ec3-e0435f947dbdx", "7cd531fac409-4cb7-8ec3-e0435f947dbd-",
        "7cd531fa-c409-4cb7-8ec3-e0435f947dbg", "",
    };
    for (const char* text : texts) {
        CXmlTreeNode node("guid", true);
        node.SetText(text);
        const std::string packed = node.Pack();
        const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
        ASSERT_TRUE(copy.Get()) << text;
        ExpectSamePackedNode(node, *copy, text);
    }
    CXmlTreeNode lower("guid", true);
    lower.SetText(texts[0]);
    CXmlTreeNode upper("guid", true);
    upper.SetText(texts[3]);
    EXPECT_EQ(lower.Pack().size() + 21, upper.Pack().size());
}

// The names the records use most are held as a number.
TEST(XmlPackedForm, CommonNamesTakeOneByte)
{
    const CXmlTreeNode common("modality", true);
    const CXmlTreeNode other("modalitx", true);
    EXPECT_EQ(common.Pack().size() + 8, other.Pack().size());
    for (const CXmlTreeNode* node : {&common, &other}) {
        const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(node->Pack());
        ASSERT_TRUE(copy.Get());
        ExpectSamePackedNode(*node, *copy, "");
    }
    // A name number beyond the table.
    EXPECT_FALSE(CXmlTreeNode::Unpack(std::string("\x40\xff\x00", 3)).Get());
}

TEST(XmlPackedForm, NodeWithoutContentPacksAndUnpacks)
{
    const CXmlTreeNode empty;
    const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(empty.Pack());
    ASSERT_TRUE(copy.Get());
    ExpectSamePackedNode(empty, *copy, "");
}

TEST(XmlPackedForm, DamagedBytesGiveNoNode)
{
    const std::string packed = PackSampleDocument()->Pack();
    // Every shorter prefix lacks something.
    for (std::size_t size = 0; size < packed.size(); ++size) {
        EXPECT_FALSE(CXmlTreeNode::Unpack(std::string_view(packed).substr(0, size)).Get()) << size;
    }
    EXPECT_FALSE(CXmlTreeNode::Unpack(packed + "x").Get());
    std::string unknownFlag = packed;
    unknownFlag[0] = static_cast<char>(unknownFlag[0] | 0x80);
    EXPECT_FALSE(CXmlTreeNode::Unpack(unknownFlag).Get());
    // A child count far beyond the bytes left.
    EXPECT_FALSE(CXmlTreeNode::Unpack(std::string("\x10\x00\x00\xff\xff\xff\xff\x0f", 8)).Get());
}

}  // namespace
