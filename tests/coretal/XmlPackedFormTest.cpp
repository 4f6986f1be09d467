#include "coretal/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlPackedTemplate.h"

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

// Names and texts of every length around those whose header is written in
// the packing's buffer on the stack (a name and a text of up to 117 bytes
// each, beside their counts and the flags) and around a length that takes a
// second count byte, each packed whole and read back; a common name
// differing from a table name in any of its bytes is no common name.
TEST(XmlPackedForm, NamesAndTextsOfEveryLengthPackWhole)
{
    auto countBytes = [](std::size_t n) { return n < 128 ? 1u : 2u; };
    for (const std::size_t length : {1u, 4u, 7u, 8u, 9u, 16u, 17u, 116u, 117u, 118u, 119u, 127u, 128u, 300u}) {
        SCOPED_TRACE(length);
        CXmlTreeNode node(std::string(length, 'n'), true);
        node.SetText(std::string(length, 'v'));
        const std::string packed = node.Pack();
        EXPECT_EQ(packed.size(), 1 + 2 * (countBytes(length) + length));
        const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
        ASSERT_TRUE(copy.Get());
        ExpectSamePackedNode(node, *copy, "");
    }
    const std::string common = "slice_sum_thickness";
    const CXmlTreeNode named(common, true);
    EXPECT_EQ(named.Pack().size(), 3u);
    for (std::size_t i = 0; i < common.size(); ++i) {
        std::string other = common;
        other[i] = 'X';
        const CXmlTreeNode node(other, true);
        EXPECT_EQ(node.Pack().size(), 3 + common.size()) << other;
        const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(node.Pack());
        ASSERT_TRUE(copy.Get());
        EXPECT_EQ(copy->GetName(), other);
    }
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

namespace {

// What the image nodes of the folder scan keep: the packed nodes that reading
// a node's text back gives, packed from the node itself where its shape
// allows, else nothing (the text is kept then). Every shape either packs to
// exactly what reading the text gives, or declines.
struct TPackAsReadCase {
    const char* What;
    const char* Xml;
    void (*Edit)(CXmlTreeNode&);
    bool Packs;
};

void NoEdit(CXmlTreeNode&) {}

const TPackAsReadCase kPackAsReadCases[] = {
    {"record", "<image><general><Attribute name=\"modality\">intra</Attribute>"
               "<Attribute name=\"image_guid\">3a38ba0a-8252-4886-8f03-35a1448fd01e</Attribute></general>"
               "<temp_data/></image>", NoEdit, true},
    {"odd GUIDs and non-GUID texts in GUID slots",
     "<image_series><Attribute name=\"guid\">3A38BA0A-8252-4886-8F03-35A1448FD01E</Attribute>"
     "<Attribute name=\"study_guid\">{3a38ba0a-8252-4886-8f03-35a1448fd01e}</Attribute>"
     "<Attribute name=\"image_guid\">3a38ba0a-8252-4886-8f03-35a1448fd01</Attribute>"
     "<Attribute name=\"group_guid\">3a38ba0a-8252-4886-8f03-35a1448fd01g</Attribute>"
     "<Attribute name=\"vt_study_guid\">3a38ba0a+8252-4886-8f03-35a1448fd01e</Attribute>"
     "<Attribute name=\"patient_guid\">not a guid</Attribute>"
     "<Attribute name=\"source_id\">00000000-0000-0000-0000-000000000000</Attribute></image_series>",
     NoEdit, true},
    {"unknown names and tag attributes",
     "<zz_root kind=\"a\" other=\"\"><zz-child x.y=\"1\" ns:z=\"2\">v</zz-child><Attribute name=\"zz unknown\">w"
     "</Attribute></zz_root>", NoEdit, true},
    {"a lone element", "<image/>", NoEdit, true},
    // A name and a text of more than 127 bytes, whose lengths take two
    // bytes; the child count follows the tag attributes.
    {"a long name and a long text",
     "<image><a_name_that_is_long_nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn k=\"1\"><b/></a_name_that_is_long_nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn>"
     "<Attribute name=\"note\">xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</Attribute></image>",
     NoEdit, true},
    {"empty values", "<image><Attribute name=\"notes\"></Attribute><Attribute name=\"id\"/><e a=\"\"/></image>",
     NoEdit, true},
    {"entities", "<image t=\"&lt;&amp;&quot;&apos;&gt;\"><a>&lt;b&gt; &amp; &apos;&quot; c</a>"
                 "<Attribute name=\"x&amp;y\">]]&gt;</Attribute></image>", NoEdit, true},
    {"inner blanks and line ends", "<image><a>one  two\nthree\r\nfour\tfive</a></image>", NoEdit, false},
    {"tab in a tag attribute", "<image a=\"x&#9;y\"/>", NoEdit, false},
    {"non-ASCII text", "<image><a>Zahn \xC3\xBC" "ber</a></image>", NoEdit, false},
    {"non-ASCII tag attribute", "<image a=\"\xC3\xA9\"/>", NoEdit, false},
    {"mixed content", "<image><a>before<b>bold</b>after</a></image>", NoEdit, false},
    {"CDATA", "<image><a><![CDATA[<raw>]]></a></image>", NoEdit, false},
    {"modified flags as an edit leaves them", "<image><general><Attribute name=\"modality\">intra</Attribute>"
                                              "</general><temp_data/><empty/></image>",
     [](CXmlTreeNode& node) {
         node.SetModifiedDeep(false);
         node.GetChildAt(1)->SetModified(true);
         node.GetChildAt(0)->GetChildAt(0)->SetModified(false);
     },
     true},
    {"empty lists", "<image><a/><b>t</b></image>",
     [](CXmlTreeNode& node) {
         node.GetChildAt(0)->EnsureChildList();
         node.GetChildAt(1)->EnsureAttributeList();
     },
     true},
    {"a text with blanks at its ends", "<image><a/></image>",
     [](CXmlTreeNode& node) { node.GetChildAt(0)->SetText(" padded "); }, false},
    {"a control byte", "<image><a/></image>",
     [](CXmlTreeNode& node) { node.GetChildAt(0)->SetText(std::string("a\x01" "b")); }, false},
    {"an element named as attribute children are", "<image/>",
     [](CXmlTreeNode& node) { node.AppendChild("Attribute"); }, false},
    {"an attribute child with a tag attribute \"name\"", "<image><Attribute name=\"x\" a=\"1\">v</Attribute></image>",
     [](CXmlTreeNode& node) { (*node.GetChildAt(0)->GetAttributes())[0].Name = "name"; }, false},
    {"a name that is no XML name", "<image/>", [](CXmlTreeNode& node) { node.AppendChild("1abc"); }, false},
    {"a doubled tag attribute", "<image a=\"1\" b=\"2\"/>",
     [](CXmlTreeNode& node) { (*node.GetAttributes())[1].Name = "a"; }, false},
    {"a text node", "<image><a/></image>",
     [](CXmlTreeNode& node) { node.GetChildAt(0)->AddChildWithValue(std::string(), "t"); }, false},
    {"a text beside children", "<image><a><b/></a></image>",
     [](CXmlTreeNode& node) {
         tXmlTreeNodePtr child = node.GetChildAt(0);
         tXmlTreeNodePtr inner = child->GetChildAt(0);
         child->SetText("t");
         child->AppendNode(inner);
     },
     false},
};

// A text or tag attribute value packs as read only when each of its bytes is
// printable ASCII (0x20-0x7e), wherever an odd byte stands in texts of any
// length up to a few words.
TEST(XmlPackedForm, OnlyTextsOfPrintableAsciiPackAsRead)
{
    const struct {
        char Byte;
        bool Printable;
    } bytes[] = {{'\x01', false}, {'\t', false}, {'\x1f', false}, {' ', true},  {'!', true},
                 {'~', true},     {'\x7f', false}, {'\x80', false}, {'\xc3', false}, {'\xff', false}};
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const auto& odd : bytes) {
                // A blank at either end is refused for another reason.
                if (odd.Byte == ' ' && (at == 0 || at + 1 == length))
                    continue;
                std::string text(length, 'x');
                text[at] = odd.Byte;
                SCOPED_TRACE("length " + std::to_string(length) + " at " + std::to_string(at) + " byte " +
                             std::to_string(static_cast<unsigned char>(odd.Byte)));
                CXmlTreeNode withText;
                ASSERT_TRUE(withText.ParseXml("<image><a/></image>", false));
                withText.GetChildAt(0)->SetText(text);
                std::string packed;
                EXPECT_EQ(withText.PackAsRead(packed), odd.Printable);
                CXmlTreeNode withValue;
                ASSERT_TRUE(withValue.ParseXml("<image k=\"1\"/>", false));
                (*withValue.GetAttributes())[0].Value = text;
                EXPECT_EQ(withValue.PackAsRead(packed), odd.Printable);
                if (odd.Printable) {
                    const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
                    ASSERT_TRUE(copy.Get());
                    EXPECT_EQ((*copy->GetAttributes())[0].Value, text);
                }
            }
        }
    }
}

TEST(XmlPackedForm, PackedAsReadIsWhatReadingTheTextGives)
{
    for (const TPackAsReadCase& shape : kPackAsReadCases) {
        for (const bool resetModified : {true, false}) {
            SCOPED_TRACE(std::string(shape.What) + (resetModified ? " (flags reset)" : " (flags kept)"));
            CXmlTreeNode node;
            ASSERT_TRUE(node.ParseXml(shape.Xml, resetModified));
            shape.Edit(node);
            // Some shapes give a text that does not read back at all.
            CXmlTreeNode read;
            const bool readsBack = read.ParseXml(node.GetXml(), false);

            std::string packed = "left over";
            const bool packs = node.PackAsRead(packed);
            EXPECT_EQ(packs, shape.Packs);
            if (!packs || !readsBack) {
                EXPECT_FALSE(packs);
                EXPECT_TRUE(packed.empty());
                continue;
            }
            const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
            ASSERT_TRUE(copy.Get());
            ExpectSamePackedNode(read, *copy, "");
            EXPECT_EQ(copy->GetXml(), read.GetXml());
            EXPECT_EQ(packed, read.Pack());
        }
    }
}

// The series XML packed as the scan's write of its study leaves it: the
// first attribute child of the name gets the text with SetText, else one is
// appended.
struct TPackWithTextCase {
    const char* What;
    const char* Xml;
    const char* Text;
    void (*Edit)(CXmlTreeNode&);
};

const TPackWithTextCase kPackWithTextCases[] = {
    {"the child holds the text", "<s><Attribute name=\"study_guid\">g</Attribute><Attribute name=\"x\">1</Attribute></s>",
     "g", NoEdit},
    {"the child holds another text", "<s a=\"1\"><Attribute name=\"study_guid\" k=\"v\">old</Attribute></s>",
     "3a38ba0a-8252-4886-8f03-35a1448fd01e", NoEdit},
    {"the child has children", "<s><Attribute name=\"study_guid\"><b/></Attribute></s>", "g", NoEdit},
    {"the child is CDATA", "<s><Attribute name=\"study_guid\"><![CDATA[g]]></Attribute></s>", "g", NoEdit},
    {"a second child of the name", "<s><Attribute name=\"study_guid\">a</Attribute>"
                                   "<Attribute name=\"study_guid\">b</Attribute></s>", "c", NoEdit},
    {"an element of the name only", "<s><study_guid>a</study_guid></s>", "c", NoEdit},
    {"no child of the name", "<s><Attribute name=\"guid\">a</Attribute></s>", "c", NoEdit},
    {"no children at all", "<s/>", "c", NoEdit},
    {"an empty text appended", "<s><a/></s>", "", NoEdit},
    {"modified flags as an edit leaves them", "<s><Attribute name=\"study_guid\">a</Attribute></s>", "a",
     [](CXmlTreeNode& node) {
         node.SetModifiedDeep(false);
         node.GetChildAt(0)->SetModified(true);
     }},
    {"an empty list", "<s/>", "c", [](CXmlTreeNode& node) { node.EnsureChildList(); }},
};

TEST(XmlPackedForm, PackWithAttributeChildTextIsThePackAfterTheWrite)
{
    for (const TPackWithTextCase& shape : kPackWithTextCases) {
        for (const bool resetModified : {true, false}) {
            SCOPED_TRACE(std::string(shape.What) + (resetModified ? " (flags reset)" : " (flags kept)"));
            CXmlTreeNode node;
            ASSERT_TRUE(node.ParseXml(shape.Xml, resetModified));
            shape.Edit(node);
            const std::string before = node.Pack();
            const std::string packed = node.PackWithAttributeChildText("study_guid", shape.Text);
            // The node itself is left as it was.
            EXPECT_EQ(node.Pack(), before);

            std::size_t pos = 0;
            if (!node.FindChild("study_guid", true, nullptr, 0, pos)) {
                pos = node.AppendChild("study_guid", true);
            }
            node.GetChildAt(pos)->SetText(shape.Text);
            EXPECT_EQ(packed, node.Pack());
            const tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(packed);
            ASSERT_TRUE(copy.Get());
            ExpectSamePackedNode(node, *copy, "");
        }
    }
}

}  // namespace

namespace {

// A plain document whose texts are given: two values, an element's text and
// a value in a group.
std::string TemplateDocument(const std::string& a, const std::string& b, const std::string& c)
{
    return "<record><Attribute name=\"guid\">" + a + "</Attribute><note>" + b +
           "</note><group><Attribute name=\"date\">" + c + "</Attribute></group></record>";
}

}  // namespace

// A template made of a form packed as read, its texts noted, packs the same
// records with other texts as packing them gives, each text deciding alone
// whether it stands as a GUID's bytes; a text that no record packed as read
// holds as its only text is refused, the packing refusing it too.
TEST(XmlPackedForm, TemplateOfAPackedFormPacksOtherTextsAsPackingThem)
{
    const std::string guid = "7cd531fa-c409-4cb7-8ec3-e0435f947dbd";
    CXmlFlatBlock model, modelBlock;
    ASSERT_TRUE(ParseXmlFlatKeepingBlock(TemplateDocument("x", guid, std::string(130, 'c')), "none", model, modelBlock));
    std::vector<TPackedTextNote> notes;
    std::string packed;
    {
        CPackedTextNotes noting(notes);
        ASSERT_TRUE(model.PackAsReadInto(packed, model.GetRoot(), 0));
    }
    std::vector<int> slots(notes.size(), CPackedFormTemplate::kAsPacked);
    int given = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        for (int e = 0; e < static_cast<int>(model.GetElementCount()); ++e) {
            const std::string_view own = model.GetOwnValue(e);
            if (notes[i].TextSize != 0 && reinterpret_cast<std::uintptr_t>(own.data()) == notes[i].TextAddress &&
                own.size() == notes[i].TextSize) {
                slots[i] = e;
                ++given;
            }
        }
    }
    ASSERT_EQ(given, 3);
    CPackedFormTemplate form;
    ASSERT_TRUE(form.Make(packed, notes, slots));
    std::string again;
    ASSERT_TRUE(form.Fill(again, [&](int e) { return model.GetOwnValue(e); }));
    EXPECT_EQ(again, packed);

    struct TCase {
        const char* name;
        std::string a, b, c;
        bool filled;
    };
    const std::vector<TCase> cases = {
        {"a GUID where text stood, and text where a GUID stood", guid, "note", "d", true},
        {"GUIDs everywhere", guid, guid, guid, true},
        {"a GUID in capitals", "7CD531FA-C409-4CB7-8EC3-E0435F947DBD", "n", "d", true},
        {"texts of 127, 128 and 1000 characters", std::string(127, 'a'), std::string(128, 'b'),
         std::string(1000, 'c'), true},
        {"blanks inside", "a  b", "c d", "e f", true},
        {"a blank at an end", "a", " b", "c", false},
        {"a tab", "a", "b", "c\td", false},
        {"an empty text", "a", "", "c", false},
        {"a letter beyond ASCII", "caf\xC3\xA9", "n", "d", false},
        {"a text of blanks", "   ", "n", "d", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts given as they stand (the template's slots are the
        // elements that hold them).
        const auto given = [&](int e) -> std::string_view { return e == 1 ? c.a : e == 2 ? c.b : c.c; };
        std::string filled;
        EXPECT_EQ(form.Fill(filled, given), c.filled);
        if (!c.filled) {
            continue;
        }
        CXmlFlatBlock other, otherBlock;
        ASSERT_TRUE(ParseXmlFlatKeepingBlock(TemplateDocument(c.a, c.b, c.c), "none", other, otherBlock));
        ASSERT_EQ(other.GetElementCount(), model.GetElementCount());
        std::string expected;
        ASSERT_TRUE(other.PackAsReadInto(expected, other.GetRoot(), 0));
        EXPECT_EQ(filled, expected);
    }
    // A record whose text is empty cannot have it given anew (its flags
    // follow from its having one).
    CXmlFlatBlock empty, emptyBlock;
    ASSERT_TRUE(ParseXmlFlatKeepingBlock("<record><note></note><n>t</n></record>", "none", empty, emptyBlock));
    notes.clear();
    packed.clear();
    {
        CPackedTextNotes noting(notes);
        ASSERT_TRUE(empty.PackAsReadInto(packed, empty.GetRoot(), 0));
    }
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_FALSE(form.Make(packed, notes, {CPackedFormTemplate::kAsPacked, 0, CPackedFormTemplate::kAsPacked}));
    EXPECT_TRUE(form.IsEmpty());
    EXPECT_TRUE(form.Make(packed, notes, {CPackedFormTemplate::kAsPacked, CPackedFormTemplate::kAsPacked, 2}));
}

namespace {

// A tag attribute name met twice keeps a node from packing as read (the text
// would not read back), among any number of them: a few are compared with
// each other, more through a set, so that a node of 200,000 tag attributes
// (a folder scan of one such image description compared every name with all
// before it: 81 s) packs in a time that follows their count.
TEST(XmlPackedForm, NamesMetTwiceAreFoundAmongAnyNumberOfTagAttributes)
{
    struct Case {
        int count, twiceAt, firstAt;
    };
    const Case cases[] = {{1, -1, 0},       {8, -1, 0},       {9, -1, 0},         {120, -1, 0},
                          {200000, -1, 0},  {5, 4, 0},        {8, 7, 6},          {9, 8, 0},
                          {9, 8, 7},        {120, 9, 8},      {120, 119, 3},      {200000, 199999, 0},
                          {200000, 12, 7},  {200000, 150000, 100001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " tag attributes, twice at " + std::to_string(c.twiceAt));
        CXmlTreeNode node;
        ASSERT_TRUE(node.ParseXml("<image><general/></image>", false));
        const tXmlTreeNodePtr general = node.GetChildAt(0);
        general->EnsureAttributeList();
        tXmlNodeAttributes& attributes = *general->GetAttributes();
        for (int i = 0; i < c.count; ++i)
            attributes.push_back({"a" + std::to_string(i == c.twiceAt ? c.firstAt : i), std::to_string(i)});
        std::string packed;
        const bool twice = c.twiceAt >= 0;
        ASSERT_EQ(node.PackAsRead(packed), !twice);
        if (twice) {
            EXPECT_TRUE(packed.empty());
            continue;
        }
        CXmlTreeNode read;
        ASSERT_TRUE(read.ParseXml(node.GetXml(), false));
        EXPECT_EQ(packed, read.Pack());
        // The record packed from its parts alone says the same.
        std::string record;
        EXPECT_TRUE(CXmlTreeNode::PackRecordAsReadInto(record, "general", "", &attributes, false, 0, 1));
    }
}

}  // namespace
