/*
 * Tests CXmlTreeNode as a tree built and changed in memory, and SplitChildSpecifier, which takes
 * apart the strings used to name children. A specifier is an element name with optional
 * name="value" conditions, and the form Attribute name="k" means the attribute child k, a kind
 * kept apart from an element k. The tests cover lookup, adding, removal, copying and list growth.
 * Many clear the modified flags after the setup, so that a mark found later must come from the
 * call being tested.
 */
#include "coretal/XmlTreeNode.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {
// One specifier and the parts it should split into. Conditions are listed in the order in which
// they appear.
struct SpecCase
{
    const char* Specifier;
    const char* Name;
    bool AttributeChild;
    std::vector<std::pair<std::string, std::string>> Conditions;
};

class SplitSpecifierTest : public ::testing::TestWithParam<SpecCase>
{
};

// Builds a new list for each call, because the pointer owns its list and is handed over to the
// node that receives it.
tXmlNodeAttributesPtr Attrs(std::initializer_list<tXmlNodeAttribute> list)
{
    return std::make_unique<tXmlNodeAttributes>(list);
}

TEST_P(SplitSpecifierTest, Splits)
{
    std::string name;
    // It starts as true so that the cases expecting false show that the function writes it.
    bool bAttribute = true;
    tXmlNodeAttributesPtr conditions;
    SplitChildSpecifier(GetParam().Specifier, name, bAttribute, conditions);
    EXPECT_EQ(GetParam().Name, name);
    EXPECT_EQ(GetParam().AttributeChild, bAttribute);
    std::vector<std::pair<std::string, std::string>> got;
    // A null list counts as no conditions here, so the test does not tell a null pointer from an
    // empty list.
    if (conditions)
        for (auto& c : *conditions)
            got.emplace_back(c.Name, c.Value);
    EXPECT_EQ(GetParam().Conditions, got);
}

// Leading blanks are dropped, but a tab does not end a name. A stray word such as x discards all
// conditions, whereas a missing blank after a closing quote ends the reading and keeps those
// already found. A blank before = becomes part of the condition's name. Attribute turns into an
// attribute child only with a name condition, whose value is then the child's name; further
// conditions remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSpecifierTest,
    ::testing::Values(SpecCase{"  general", "general", false, {}}, SpecCase{"\tgeneral", "general", false, {}},
                      SpecCase{"general\tx", "general\tx", false, {}},
                      SpecCase{"layer name=\"measure\"", "layer", false, {{"name", "measure"}}},
                      SpecCase{"layer name=\"a\"name2=\"b\"", "layer", false, {{"name", "a"}}},
                      SpecCase{"layer name=\"a\" x", "layer", false, {}},
                      SpecCase{"layer name =\"a\"", "layer", false, {{"name ", "a"}}},
                      SpecCase{"layer  a=\"1\"   b=\"2\" ", "layer", false, {{"a", "1"}, {"b", "2"}}},
                      SpecCase{"Attribute", "Attribute", false, {}},
                      SpecCase{"Attribute x=\"1\"", "Attribute", false, {{"x", "1"}}},
                      SpecCase{"Attribute name=\"modality\"", "modality", true, {}},
                      SpecCase{"Attribute name=\"k\" type=\"t\"", "k", true, {{"type", "t"}}},
                      SpecCase{"", "", false, {}}, SpecCase{"   ", "", false, {}}));

class XmlTreeNodeTest : public ::testing::Test
{
protected:
    // Gives each test the same five children in this order: two layer elements, an attribute child
    // k, an element k and a nameless text node. The two k differ in kind only, which the lookups
    // rely on.
    void SetUp() override
    {
        root = tXmlTreeNodePtr(new CXmlTreeNode("image"));
        root->AppendChild("layer", false, Attrs({{"name", "a"}, {"kind", "x"}}));
        root->AppendChild("layer", false, Attrs({{"name", "b"}}));
        root->AppendChild("k", true, Attrs({{"type", "t"}}));
        root->AppendChild("k", false);
        root->AddChildWithValue("", "mixed");
        // Building the tree has marked it, so the flags are cleared to make later changes visible.
        root->SetModifiedDeep(false);
    }
    tXmlTreeNodePtr root;
};

TEST_F(XmlTreeNodeTest, LookupsByKindNameConditionsAndIndex)
{
    // The index counts matching children from 0, not places in the list. With two layers, 2 and -1
    // both give an invalid pointer.
    EXPECT_EQ("b", root->GetChild("layer", 1)->AttributeValue("name"));
    EXPECT_FALSE(root->GetChild("layer", 2).IsValid());
    EXPECT_FALSE(root->GetChild("layer", -1).IsValid());
    EXPECT_EQ("b", root->GetChild("layer name=\"b\"")->AttributeValue("name"));
    EXPECT_EQ("x", root->GetChild("layer name=\"a\" kind=\"x\"")->AttributeValue("kind"));
    EXPECT_FALSE(root->GetChild("layer name=\"a\" kind=\"y\"").IsValid());
    // The condition's name is "name " with the blank, and no layer has such an attribute.
    EXPECT_FALSE(root->GetChild("layer name =\"a\"").IsValid());
    // A malformed specifier goes by the name alone.
    EXPECT_EQ("a", root->GetChild("layer name=\"b\" x")->AttributeValue("name"));

    // For an attribute child the index is ignored, so 5 still finds the one k.
    tXmlTreeNodePtr attr = root->GetChild("Attribute name=\"k\"", 5);
    ASSERT_TRUE(attr.IsValid());
    EXPECT_TRUE(attr->IsAttributeChild());
    // The attribute child k stands earlier in the list, but a plain name skips it and finds the
    // element.
    tXmlTreeNodePtr element = root->GetChild("k");
    ASSERT_TRUE(element.IsValid());
    EXPECT_FALSE(element->IsAttributeChild());
    EXPECT_FALSE(root->GetChild("Attribute name=\"layer\"").IsValid());
    EXPECT_EQ("mixed", root->GetChild("")->GetOwnValue());

    tXmlTreeNodePtr::const_ptr c = root->GetChildConst("layer", 1);
    EXPECT_EQ("b", c->AttributeValue("name"));
}

// The children a walk finds are those the lookups by index give, in their
// order, for every kind of specifier.
TEST(XmlTreeNodeChildren, MatchingChildrenAreWhatTheLookupsByIndexGive)
{
    // The document mixes attribute children with elements of the same names, repeats names, and
    // gives the last layer its attributes in reverse order.
    CXmlTreeNode node;
    ASSERT_TRUE(node.ParseXml("<n><layer name=\"a\" kind=\"x\"/><k/><layer name=\"b\"/><Attribute name=\"layer\">v"
                              "</Attribute><layer name=\"a\"/><Attribute name=\"k\">1</Attribute><Attribute "
                              "name=\"k\">2</Attribute>mixed<layer kind=\"x\" name=\"a\"/></n>",
                              false));
    for (const char* specifier : {"layer", "k", "layer name=\"a\"", "layer name=\"a\" kind=\"x\"", "layer name=\"c\"",
                                  "Attribute name=\"layer\"", "Attribute name=\"k\"", "Attribute name=\"none\"",
                                  "none", "", "layer name=\"b\" x"}) {
        SCOPED_TRACE(specifier);
        std::vector<std::string> expected;
        // An attribute child is given at every index: its first lookup alone.
        const bool attribute = std::string(specifier).rfind("Attribute ", 0) == 0;
        // The first failed lookup ends the loop; 100 is just an upper bound, well above the number
        // of children.
        for (int i = 0; i < (attribute ? 1 : 100); ++i) {
            const tXmlTreeNodePtr child = node.GetChild(specifier, i);
            if (!child.Get())
                break;
            expected.push_back(child->GetXml());
        }
        std::vector<std::string> found;
        // For an attribute child the walk gives the first one alone, as the lookup does, even
        // though this document holds two named k.
        for (const tXmlTreeNodePtr& child : node.GetMatchingChildren(specifier))
            found.push_back(child->GetXml());
        EXPECT_EQ(found, expected);
    }
    // The attribute child called layer is not counted among the four. In the next check the order
    // of the conditions does not matter, so the first and the last layer both match.
    EXPECT_EQ(node.GetMatchingChildren("layer").size(), 4u);
    EXPECT_EQ(node.GetMatchingChildren("layer name=\"a\" kind=\"x\"").size(), 2u);
    EXPECT_TRUE(CXmlTreeNode("empty").GetMatchingChildren("layer").empty());
}

// Removing every child a specifier names at once leaves what removing its
// first one until none is left leaves: the same children, the same text and
// the same mark of a change.
TEST(XmlTreeNodeChildren, MatchingChildrenRemovedAsOneByOne)
{
    // The thumb_file inside template and the attribute child of that name must stay, since the
    // specifier thumb_file names direct child elements only. Three of them are removed: a, b and
    // d.
    const std::string text = "<n><thumb_file>a</thumb_file><k/><template><slot/><thumb_file>deep</thumb_file></template>"
                             "<thumb_file>b</thumb_file><Attribute name=\"thumb_file\">c</Attribute>"
                             "<layer name=\"a\"/><layer name=\"b\"/><Attribute name=\"k\">1</Attribute>"
                             "<Attribute name=\"k\">2</Attribute><thumb_file>d</thumb_file></n>";
    // The second document loses its only child to thumb_file and the third has none to lose, which
    // covers a list that becomes empty and one that never existed.
    for (const std::string& document : {text, std::string("<n><thumb_file>a</thumb_file></n>"), std::string("<n/>")}) {
        for (const char* specifier : {"thumb_file", "layer name=\"a\"", "Attribute name=\"k\"", "none", "k"}) {
            SCOPED_TRACE(document + " / " + specifier);
            CXmlTreeNode oneByOne;
            ASSERT_TRUE(oneByOne.ParseXml(document, true));
            std::size_t expected = 0;
            // Each pass looks up the first match again, because removing a node shifts those
            // behind it. The count ends as the number that the single call must return.
            for (tXmlTreeNodePtr child; (child = oneByOne.GetChild(specifier)).Get(); ++expected)
                oneByOne.RemoveNode(child);
            CXmlTreeNode atOnce;
            ASSERT_TRUE(atOnce.ParseXml(document, true));
            // Unlike GetMatchingChildren, this takes both attribute children named k, as the loop
            // above does.
            EXPECT_EQ(atOnce.RemoveMatchingChildren(specifier), expected);
            EXPECT_EQ(atOnce.GetXml(), oneByOne.GetXml());
            EXPECT_EQ(atOnce.IsModified(), oneByOne.IsModified());
            // GetXml cannot show whether a childless node has a null list or an empty one, so this
            // is compared separately.
            EXPECT_EQ(atOnce.GetChildren() == nullptr, oneByOne.GetChildren() == nullptr);
        }
    }
}

TEST_F(XmlTreeNodeTest, GetChildByAttribute)
{
    EXPECT_TRUE(root->GetChildByAttribute("Attribute", "name", "k")->IsAttributeChild());
    EXPECT_EQ("b", root->GetChildByAttribute("layer", "name", "b")->AttributeValue("name"));
    // The index counts children that also pass the attribute test. Only one layer has the name b,
    // so index 1 finds nothing.
    EXPECT_FALSE(root->GetChildByAttribute("layer", "name", "b", 1).IsValid());
    EXPECT_EQ("b", root->GetChildByAttribute("layer", "", "", 1)->AttributeValue("name"));
}

TEST_F(XmlTreeNodeTest, GetOrAddChildAppendsOnceWhateverTheIndex)
{
    std::size_t before = root->GetChildCount();
    // Index 3 does not exist, but one child is added and no gap is filled: with two layers
    // present, the new one has index 2.
    tXmlTreeNodePtr added = root->GetOrAddChild("layer", 3);
    EXPECT_EQ(before + 1, root->GetChildCount());
    EXPECT_EQ(added.Get(), root->GetChild("layer", 2).Get());
    EXPECT_TRUE(root->IsModified());
    // The attribute child k already has the type t, so it is returned and nothing is added.
    tXmlTreeNodePtr& existing = root->GetOrAddChild("Attribute name=\"k\" type=\"t\"");
    EXPECT_EQ(before + 1, root->GetChildCount());
    EXPECT_TRUE(existing->IsAttributeChild());
    // The conditions of a specifier become tag attributes of the child it creates. This is the
    // fourth layer, hence index 3.
    root->GetOrAddChild("layer name=\"new\"");
    EXPECT_EQ("new", root->GetChild("layer", 3)->AttributeValue("name"));
}

TEST_F(XmlTreeNodeTest, AddChildWithValue)
{
    CXmlTreeNode n("n");
    // An element is added on each call, even with the same name and value. An attribute child is
    // looked up first and given the value, so a repeated call adds none and, with an equal value,
    // leaves the child unmarked.
    n.AddChildWithValue("x", "");
    n.AddChildWithValue("x", "");
    EXPECT_EQ(2u, n.GetChildCount());
    n.AddChildWithValue("Attribute name=\"x\"", "v");
    n.SetModifiedDeep(false);
    n.AddChildWithValue("Attribute name=\"x\"", "v");
    EXPECT_EQ(3u, n.GetChildCount());
    EXPECT_EQ("v", n.GetAttributeChildValue("x"));
    EXPECT_FALSE(n.GetChild("Attribute name=\"x\"")->IsModified());
}

TEST_F(XmlTreeNodeTest, SetAttributeChildValue)
{
    CXmlTreeNode n("n");
    n.AppendChild("other");
    // Both calls give 1, the place of x after other at 0: the second call finds the child that the
    // first one made.
    EXPECT_EQ(1u, n.SetAttributeChildValue("x", "v"));
    EXPECT_EQ(1u, n.SetAttributeChildValue("x", "v"));
    EXPECT_EQ(2u, n.GetChildCount());
    n.SetModifiedDeep(false);
    n.SetAttributeChildValue("x", "v");
    // The parent is marked even though the value is the same, while the child itself stays
    // unmarked.
    EXPECT_TRUE(n.IsModified());
    EXPECT_FALSE(n.GetChild("Attribute name=\"x\"")->IsModified()); // same text: untouched
    n.SetAttributeChildValue("x", "");                                // an empty text replaces too
    // The fallback is for a child that does not exist. This one exists with an empty text, so the
    // empty text is returned.
    EXPECT_EQ("", n.GetAttributeChildValue("x", "missing"));
    EXPECT_TRUE(n.GetChild("Attribute name=\"x\"")->IsModified());
}

TEST(XmlTreeNodeTextTest, SetTextRules)
{
    CXmlTreeNode n("n");
    n.SetText("a");
    n.SetModified(false);
    n.SetText("a");
    EXPECT_FALSE(n.IsModified());
    // The characters are the same, but the change from plain text to CDATA counts as a
    // modification.
    n.SetCDataText("a");
    EXPECT_TRUE(n.IsModified());
    EXPECT_TRUE(n.IsCData());
    n.AppendChild("c");
    // Setting a text replaces the whole content: the child goes and the CDATA mark with it.
    n.SetText("b");
    EXPECT_EQ(0u, n.GetChildCount());
    EXPECT_FALSE(n.IsCData());
    EXPECT_EQ("b", n.GetValue());
}

TEST(XmlTreeNodeTextTest, NumericGetters)
{
    CXmlTreeNode n("n");
    n.AddChildWithValue("Attribute name=\"abc\"", "abc");
    n.AddChildWithValue("Attribute name=\"lead\"", "12abc");
    n.AddChildWithValue("Attribute name=\"big\"", "99999999999999999999");
    // The fallback serves missing children only. Text without leading digits gives 0, "12abc"
    // gives 12, and a number too large for unsigned long gives its greatest value, as strtoul
    // does.
    EXPECT_EQ(7, n.GetAttributeChildInt("missing", 7));
    EXPECT_EQ(0, n.GetAttributeChildInt("abc", 7));
    EXPECT_EQ(12, n.GetAttributeChildInt("lead", 7));
    EXPECT_EQ(~0UL, n.GetAttributeChildUInt("big", 3));
    EXPECT_EQ("fb", n.GetAttributeChildValue("missing", "fb"));
    // GetChildValue looks for an element named abc and does not see the attribute child of that
    // name.
    EXPECT_EQ("", n.GetChildValue("abc"));
}

TEST(XmlTreeNodeTextTest, AttributesAndModifiedFlag)
{
    CXmlTreeNode n("n");
    EXPECT_EQ("", n.AttributeValue("a"));
    // The value is written through the returned reference, where the node cannot notice it, so the
    // flag stays clear. SetAttributeInt makes the change itself and marks the node.
    n.AttributeValueRef("a") = "1";
    EXPECT_FALSE(n.IsModified());
    n.SetAttributeInt("b", -5);
    EXPECT_TRUE(n.IsModified());
    EXPECT_EQ("-5", n.AttributeValue("b"));
    for (int i = 0; i < 25; ++i)
        n.AttributeValueRef("x" + std::to_string(i)) = "v";
    EXPECT_EQ(27u, n.GetAttributes()->size());
    std::size_t pos = 99;
    EXPECT_TRUE(n.FindAttribute("x3", pos));
    // New attributes go to the end: a is at 0, b at 1 and x0 at 2, which puts x3 at 5.
    EXPECT_EQ(5u, pos);
}

TEST(XmlTreeNodeTreeTest, RemoveNodeMarksOnlyTheParent)
{
    CXmlTreeNode root("r");
    std::size_t a = root.AppendChild("a");
    tXmlTreeNodePtr child = root.GetChildAt(a);
    child->AppendChild("g");
    tXmlTreeNodePtr grandchild = child->GetChild("g");
    root.SetModifiedDeep(false);
    // The call on root finds a node two levels down and takes it out of its direct parent. That
    // parent alone is marked, so a caller who needs the mark further up must set it.
    tXmlTreeNodePtr removed = root.RemoveNode(grandchild);
    // With this pointer gone, the returned one must keep the node alive by itself.
    grandchild.Reset();
    ASSERT_TRUE(removed.IsValid());
    EXPECT_EQ("g", removed->GetName());
    EXPECT_TRUE(child->IsModified());
    EXPECT_FALSE(root.IsModified());
    // Losing the last child turns the list back into null, the state of a node that never had
    // children.
    EXPECT_EQ(nullptr, child->GetChildren());
    // The node is no longer in the tree, so a second removal finds nothing and gives an invalid
    // pointer.
    EXPECT_FALSE(root.RemoveNode(removed).IsValid());
}

TEST(XmlTreeNodeTreeTest, SharedNodesAndAddChildNode)
{
    CXmlTreeNode r1("r1"), r2("r2");
    tXmlTreeNodePtr shared(new CXmlTreeNode("s"));
    // AppendNode adds the same node again without complaint, while AddChildNode leaves out one
    // that is already a child. Hence two children in r1 and one in r2.
    r1.AppendNode(shared);
    r1.AppendNode(shared);
    r2.AddChildNode(shared);
    r2.AddChildNode(shared);
    EXPECT_EQ(2u, r1.GetChildCount());
    EXPECT_EQ(1u, r2.GetChildCount());
    // The lists hold pointers to one node, so a change made through one tree shows in the other.
    shared->SetText("seen by both");
    EXPECT_EQ("seen by both", r2.GetChildValue("s"));
}

TEST(XmlTreeNodeTreeTest, DeepCopyIsIndependentAndMarked)
{
    CXmlTreeNode source("src");
    source.AttributeValueRef("v") = "1";
    source.AddChildWithValue("Attribute name=\"k\"", "val");
    source.GetOrAddChild("c")->SetCDataText("cd");
    source.AddChildWithValue("", "tail");
    source.SetModifiedDeep(false);

    CXmlTreeNode target("old");
    // This attribute must vanish: assignment replaces the old name, attributes and children and
    // does not merge them.
    target.AttributeValueRef("gone") = "x";
    target = source;
    EXPECT_EQ(source.GetXml(), target.GetXml());
    // The copy is marked throughout, although the source was cleared just before, and the source's
    // own flags stay as they were.
    EXPECT_TRUE(target.IsModified());
    EXPECT_TRUE(target.GetChild("c")->IsModified());
    EXPECT_TRUE(target.GetChild("c")->IsCData());
    EXPECT_FALSE(source.IsModified());
    target.GetChild("c")->SetText("changed");
    EXPECT_EQ("cd", source.GetChildValue("c"));

    CXmlTreeNode bare("bare");
    // A source without attributes leaves the target with a null attribute list, not an empty one.
    target = bare;
    EXPECT_EQ(nullptr, target.GetAttributes());

    // Copying a node's own child into it must not read freed memory.
    tXmlTreeNodePtr c = source.GetChild("c");
    source = *c;
    EXPECT_EQ("c", source.GetName());
}

TEST(XmlTreeNodeTreeTest, ClearContentKeepsNameAndAttributes)
{
    CXmlTreeNode n("n", true);
    n.AttributeValueRef("a") = "1";
    n.SetText("v");
    // Cleared so that the mark checked below comes from ClearContent.
    n.SetModified(false);
    n.ClearContent();
    EXPECT_TRUE(n.IsModified());
    EXPECT_EQ("n", n.GetName());
    EXPECT_TRUE(n.IsAttributeChild());
    EXPECT_EQ("1", n.AttributeValue("a"));
    EXPECT_EQ("", n.GetValue());
}

// Room made ahead: the children stay as they were, and appends up to the
// count keep the list where it is. A node without children gets an empty list.
TEST(XmlTreeNodeTreeTest, ReserveChildrenMakesRoomAndKeepsTheChildren)
{
    // The counts lie below, at and above the number of children already there. The pair {0, 0}
    // shows that a list is made even when no room is asked for.
    const struct {
        std::size_t children;
        std::size_t count;
    } cases[] = {{0, 0}, {0, 1}, {0, 3}, {2, 1}, {2, 2}, {2, 5}, {60, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.children) + " children, room for " + std::to_string(c.count));
        CXmlTreeNode node("n");
        for (std::size_t i = 0; i < c.children; ++i)
            node.AppendChild("c" + std::to_string(i));
        node.SetModified(false);
        node.ReserveChildren(c.count);
        ASSERT_NE(nullptr, node.GetChildren());
        // Making room changes nothing that would be written, so it must not mark the node.
        EXPECT_FALSE(node.IsModified());
        ASSERT_EQ(c.children, node.GetChildCount());
        for (std::size_t i = 0; i < c.children; ++i)
            EXPECT_EQ("c" + std::to_string(i), (*node.GetChildren())[i]->GetName());
        EXPECT_GE(node.GetChildren()->capacity(), c.count);
        // Taken after the room was made: if the address is still the same after the appends, the
        // list was not moved by them.
        const tXmlTreeNodePtr* storage = node.GetChildren()->data();
        for (std::size_t i = c.children; i < c.count; ++i)
            node.AppendChild("d" + std::to_string(i));
        if (c.count > c.children) {
            EXPECT_EQ(storage, node.GetChildren()->data());
        }
        EXPECT_EQ(std::max(c.children, c.count), node.GetChildCount());
    }
}

// A child list grows geometrically: a million appends (the items a DICOM
// data set may hold, each a child of its sequence's node) move the list a
// few dozen times, not once every 50 children (which took minutes), and the
// children stay in order. The tag-attribute list grows the same way.
TEST(XmlTreeNodeTreeTest, ListsGrowGeometrically)
{
    CXmlTreeNode node("sequence");
    std::size_t moves = 0;
    const tXmlTreeNodePtr* storage = nullptr;
    constexpr std::size_t kChildren = 1000000;
    for (std::size_t i = 0; i < kChildren; ++i) {
        ASSERT_EQ(i, node.AppendChild("item"));
        // A new address means that the list was moved. The first append counts as a move too,
        // because storage starts as null.
        if (node.GetChildren()->data() != storage) {
            storage = node.GetChildren()->data();
            // Doubling from room for 50, for example, needs 16 lists, since 50 × 2^15 is
            // 1,638,400; steps of 50 would need 20,000. The assertion ends the test at the first
            // move too many, before a slow list can take long.
            ASSERT_LE(++moves, 20u) << "at " << i << " children";
        }
    }
    ASSERT_EQ(kChildren, node.GetChildCount());
    EXPECT_EQ("item", (*node.GetChildren())[kChildren - 1]->GetName());

    CXmlTreeNode element("element");
    std::size_t attributeMoves = 0;
    const tXmlNodeAttribute* attributes = nullptr;
    for (int i = 0; i < 20000; ++i) {
        // Each unknown name adds an attribute at the end. Steps of 50 would move this list 400
        // times, far beyond the limit of 20.
        element.AttributeValueRef("a" + std::to_string(i)) = std::to_string(i);
        if (element.GetAttributes()->data() != attributes) {
            attributes = element.GetAttributes()->data();
            ASSERT_LE(++attributeMoves, 20u) << "at " << i << " tag attributes";
        }
    }
    EXPECT_EQ("19999", element.AttributeValue("a19999"));
}

}  // namespace
