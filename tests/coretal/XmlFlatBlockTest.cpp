// A document read with one element kept flat gives the tree of the plain
// reading once the block's nodes are put back where it stood, and the block's
// lookups answer as the nodes' do.

#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlQuickScan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

namespace {

// Every node with its flags, attributes, value and children (and whether the
// lists exist).
void DumpFlatTestNode(const CXmlTreeNode& node, std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += "[" + node.GetName() + "]";
    out += node.IsAttributeChild() ? " attr" : "";
    out += node.IsCData() ? " cdata" : "";
    out += node.IsModified() ? " mod" : "";
    if (const tXmlNodeAttributes* attributes = node.GetAttributes()) {
        out += " {";
        for (const tXmlNodeAttribute& a : *attributes)
            out += a.Name + "=" + a.Value + ";";
        out += "}";
    }
    out += " '" + node.GetOwnValue() + "'";
    if (const tXmlTreeNodeList* children = node.GetChildren()) {
        out += " (" + std::to_string(children->size()) + ")\n";
        for (const tXmlTreeNodePtr& child : *children)
            DumpFlatTestNode(*child, out, depth + 1);
    } else {
        out += "\n";
    }
}

std::string DumpFlatTest(const CXmlTreeNode& node)
{
    std::string out;
    DumpFlatTestNode(node, out, 0);
    return out;
}

// The flat element answers every lookup as the node does.
void ExpectSameAsNode(const CXmlFlatBlock& block, int element, const CXmlTreeNode& node)
{
    SCOPED_TRACE(node.GetName());
    ASSERT_NE(element, CXmlFlatBlock::kNone);
    EXPECT_EQ(std::string(block.GetName(element)), node.GetName());
    EXPECT_EQ(block.IsAttributeChild(element), node.IsAttributeChild());
    EXPECT_EQ(std::string(block.GetOwnValue(element)), node.GetOwnValue());
    EXPECT_EQ(block.GetValue(element), node.GetValue());
    EXPECT_EQ(block.GetChildCount(element), node.GetChildCount());
    if (const tXmlNodeAttributes* attributes = node.GetAttributes()) {
        for (const tXmlNodeAttribute& a : *attributes)
            EXPECT_EQ(block.GetAttribute(element, a.Name), node.AttributeValue(a.Name));
    }
    EXPECT_EQ(block.GetAttribute(element, "missing"), "");
    EXPECT_EQ(block.FindChild(element, "missing", false), CXmlFlatBlock::kNone);
    if (!node.GetChildren())
        return;
    for (const tXmlTreeNodePtr& child : *node.GetChildren()) {
        // The child as its name and kind find it: the n-th of its name.
        int nth = 0;
        for (const tXmlTreeNodePtr& other : *node.GetChildren()) {
            if (other.Get() == child.Get())
                break;
            if (other->GetName() == child->GetName() && other->IsAttributeChild() == child->IsAttributeChild())
                ++nth;
        }
        if (child->IsAttributeChild()) {
            EXPECT_EQ(block.GetAttributeChildValue(element, child->GetName()),
                      node.GetAttributeChildValue(child->GetName()));
            if (nth > 0)
                continue;  // an attribute child is found by its name alone
        }
        const int found = block.FindChild(element, child->GetName(), child->IsAttributeChild(), nth);
        ExpectSameAsNode(block, found, *child);
        if (const tXmlNodeAttributes* attributes = child->GetAttributes(); attributes && !child->IsAttributeChild()) {
            for (const tXmlNodeAttribute& a : *attributes) {
                tXmlTreeNodePtr byAttribute = node.GetChildByAttribute(child->GetName(), a.Name, a.Value);
                const int flat = block.FindChild(element, child->GetName(), false, 0, a.Name, a.Value);
                ASSERT_NE(flat, CXmlFlatBlock::kNone);
                EXPECT_EQ(block.Materialize(flat)->GetXml(), byAttribute->GetXml());
            }
        }
    }
}

std::string Utf16Le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

namespace {

struct TFlatCase {
    const char* name;
    std::string text;
    bool ok;
    bool flat;  // the block is kept flat
};

std::vector<TFlatCase> FlatCases()
{
    const std::string deep = [] {
        std::string text = "<image><exported_images>";
        for (int i = 0; i < kMaxXmlDepth; ++i)
            text += "<d>";
        for (int i = 0; i < kMaxXmlDepth; ++i)
            text += "</d>";
        return text + "</exported_images></image>";
    }();
    return {
        {"export description",
         "<image>\n  <general>\n    <Attribute name=\"modality\">intra</Attribute>\n  </general>\n"
         "  <exported_images export_type=\"patient\">\n    <current_series modality=\"intra\" single_image=\"1\">\n"
         "      <file index=\"0\">a.d32</file>\n      <image_series>\n"
         "        <Attribute name=\"guid\">ecc13fc0-899b-4d4c-b1f8-7398c8c2d3fb</Attribute>\n"
         "      </image_series>\n      <patient><Attribute name=\"last_name\">  Last  </Attribute></patient>\n"
         "    </current_series>\n    <series modality=\"intra\"><file index=\"0\">b.d32</file></series>\n"
         "  </exported_images>\n  <after/>\n</image>",
         true, true},
        {"no block", "<image><general/></image>", true, false},
        {"empty block", "<image><exported_images/></image>", true, true},
        {"only the block", "<image><exported_images a=\"1\"/></image>", true, true},
        {"text around the block", "<image>before<exported_images><x>1</x></exported_images>after</image>", true, true},
        {"text and a child around the block", "<image>a<b/>c<exported_images/>d<![CDATA[e]]><f/>g</image>", true, true},
        {"cdata values",
         "<image><exported_images><x><![CDATA[a<b>&amp;]]></x><y><![CDATA[]]></y><z>t</z></exported_images></image>",
         true, true},
        {"entities and character references",
         "<image><exported_images k=\"&lt;&amp;&quot;\"><x>a &amp; b&#13;&#10;c</x>"
         "<Attribute name=\"n\">&#233;</Attribute></exported_images></image>",
         true, true},
        {"text before children",
         "<image><exported_images><file index=\"0\">a.d32<sub>s</sub></file></exported_images></image>", true, true},
        {"element named Attribute without a name",
         "<image><exported_images><Attribute other=\"1\">v</Attribute><Attribute name=\"\">e</Attribute>"
         "</exported_images></image>",
         true, true},
        {"repeated names and attribute children",
         "<image><exported_images><s i=\"1\"/><s i=\"2\">x</s><Attribute name=\"s\">a</Attribute>"
         "<Attribute name=\"s\">b</Attribute></exported_images></image>",
         true, true},
        {"mixed content", "<image><exported_images><x>a<y/>b</x></exported_images></image>", true, false},
        {"mixed cdata", "<image><exported_images><x>a<![CDATA[b]]></x></exported_images></image>", true, false},
        {"text after the children", "<image><exported_images>x<y/>z</exported_images></image>", true, false},
        {"two blocks", "<image><exported_images><a/></exported_images><exported_images/></image>", true, false},
        {"attribute child of that name",
         "<image><Attribute name=\"exported_images\">v</Attribute><exported_images><x/></exported_images></image>",
         true, true},
        {"block further down", "<image><general><exported_images><x/></exported_images></general></image>", true,
         false},
        {"other document element", "<other><exported_images><x>1</x></exported_images></other>", true, true},
        {"block as the document element", "<exported_images><x/></exported_images>", true, false},
        {"damaged", "<image><exported_images><x></exported_images></image>", false, false},
        {"damaged after the block", "<image><exported_images><x/></exported_images><y></image>", false, false},
        {"too deep", deep, false, false},
        {"ISO-8859-1 without declaration",
         "<image><exported_images><x>caf\xE9</x><y a=\"\xE9\"/></exported_images></image>", true, true},
        {"ISO-8859-1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><image><exported_images><x>\xE9t\xE9</x></exported_images>"
         "</image>",
         true, true},
        {"UTF-8", "<image><exported_images><x>caf\xC3\xA9</x></exported_images></image>", true, true},
        {"mixed content outside the block", "<image><general>a<x/>b</general><exported_images><x/></exported_images></image>",
         true, true},
        {"text of the document element before the block",
         "<image>t<general/><exported_images><x/></exported_images></image>", true, true},
        {"text of the document element after a child", "<image><general/>t<exported_images/></image>", true, true},
        {"tag attributes outside the block",
         "<image v=\"2\"><general k=\"1\"><Attribute name=\"m\" s=\"x\">intra</Attribute></general>"
         "<exported_images/></image>",
         true, true},
        {"values and empty elements outside the block",
         "<image><general><Attribute name=\"a\">1</Attribute><Attribute name=\"b\"/><e/></general>"
         "<exported_images><x/></exported_images><later>2</later></image>",
         true, true},
        {"document element alone", "<image/>", true, false},
        {"cdata outside the block", "<image><general><![CDATA[c]]></general><exported_images/></image>", true, true},
        {"UTF-16", Utf16Le("<image><exported_images><x>v</x></exported_images><g/></image>"), true, true},
    };
}

}  // namespace

TEST(XmlFlatBlockTest, KeptBlockGivesTheTreeOfThePlainReading)
{
    const std::vector<TFlatCase> cases = FlatCases();
    // One block read into again and again, after every other case (its room
    // kept from the last document: the scan reuses blocks so), reads each
    // document as a new block does.
    CXmlFlatBlock reused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool reset : {false, true}) {
            SCOPED_TRACE(reset);
            CXmlTreeNode plain;
            ASSERT_EQ(plain.ParseXml(c.text, reset), c.ok);
            CXmlTreeNode kept;
            CXmlFlatBlock block;
            ASSERT_EQ(ParseXmlKeepingBlock(kept, c.text, reset, "exported_images", block), c.ok);
            EXPECT_EQ(!block.IsEmpty(), c.flat);
            CXmlTreeNode keptAgain;
            ASSERT_EQ(ParseXmlKeepingBlock(keptAgain, c.text, reset, "exported_images", reused), c.ok);
            EXPECT_EQ(DumpFlatTest(keptAgain), DumpFlatTest(kept));
            ASSERT_EQ(reused.IsEmpty(), block.IsEmpty());
            if (!block.IsEmpty()) {
                EXPECT_EQ(reused.GetPosition(), block.GetPosition());
                EXPECT_EQ(DumpFlatTest(*reused.Materialize(reused.GetRoot())),
                          DumpFlatTest(*block.Materialize(block.GetRoot())));
            }
            // Emptied with its room kept, it is empty as a new block.
            CXmlFlatBlock emptied = reused;
            emptied.Reset();
            EXPECT_TRUE(emptied.IsEmpty());
            EXPECT_FALSE(emptied.IsIrregular());
            EXPECT_EQ(emptied.GetRoot(), CXmlFlatBlock::kNone);
            if (!block.IsEmpty()) {
                ASSERT_NE(kept.GetChildren(), nullptr);
                ASSERT_LE(block.GetPosition(), kept.GetChildCount());
                tXmlTreeNodeList& children = *kept.GetChildren();
                children.insert(children.begin() + static_cast<std::ptrdiff_t>(block.GetPosition()),
                                block.Materialize(block.GetRoot()));
                std::size_t pos = 0;
                ASSERT_TRUE(plain.FindChild("exported_images", false, nullptr, 0, pos));
                ExpectSameAsNode(block, block.GetRoot(), *(*plain.GetChildren())[pos]);
                // Made in place of a node's content, nothing of it is left.
                CXmlTreeNode into("old", true);
                into.SetCDataText("text");
                into.AppendChild("child");
                into.SetAttributeInt("a", 1);
                block.MaterializeInto(into, block.GetRoot());
                EXPECT_EQ(DumpFlatTest(into), DumpFlatTest(*(*plain.GetChildren())[pos]));
            }
            EXPECT_EQ(DumpFlatTest(kept), DumpFlatTest(plain));
        }
    }
}

// A document read twice: with its exported_images kept flat, and plainly,
// for the nodes the block stands for.
struct TKeptAndPlain {
    CXmlTreeNode Node;
    CXmlFlatBlock Block;
    CXmlTreeNode Plain;
    tXmlTreeNodePtr Exported;
    bool Read(const std::string& text)
    {
        if (!ParseXmlKeepingBlock(Node, text, true, "exported_images", Block) || !Plain.ParseXml(text, true))
            return false;
        Exported = Plain.GetChild("exported_images");
        return Exported.Get() != nullptr;
    }
};

// A child taken out is gone for the lookups and the nodes made, as a node
// removed from the tree: its parent is marked modified and loses its child
// list with its last child.
TEST(XmlFlatBlockTest, TakenChildIsGoneAsARemovedNode)
{
    const std::string text =
        "<image><exported_images><c><a>1</a><s><x/></s><b>2</b></c><d><s/></d></exported_images></image>";
    TKeptAndPlain read;
    ASSERT_TRUE(read.Read(text));
    CXmlFlatBlock& block = read.Block;
    tXmlTreeNodePtr exported = read.Exported;

    const int c = block.FindPath(block.GetRoot(), "c");
    block.Take(block.FindChild(c, "s", false));
    tXmlTreeNodePtr plainC = exported->GetChild("c");
    plainC->RemoveNode(plainC->GetChild("s"));
    EXPECT_EQ(block.FindPath(block.GetRoot(), "c/s"), CXmlFlatBlock::kNone);
    EXPECT_NE(block.FindPath(block.GetRoot(), "d/s"), CXmlFlatBlock::kNone);
    ExpectSameAsNode(block, block.GetRoot(), *exported);
    EXPECT_EQ(DumpFlatTest(*block.Materialize(block.GetRoot())), DumpFlatTest(*exported));

    const int d = block.FindPath(block.GetRoot(), "d");
    block.Take(block.FindChild(d, "s", false));
    tXmlTreeNodePtr plainD = exported->GetChild("d");
    plainD->RemoveNode(plainD->GetChild("s"));
    EXPECT_EQ(block.GetChildCount(d), 0u);
    EXPECT_EQ(block.GetValue(d), plainD->GetValue());
    EXPECT_EQ(DumpFlatTest(*block.Materialize(block.GetRoot())), DumpFlatTest(*exported));
}

// A child taken out and put back is found and made again in its place, as it
// was read; its parent keeps the modified mark that taking it gave it.
TEST(XmlFlatBlockTest, RestoredChildIsBackInItsPlace)
{
    const std::string text = "<image><exported_images><c><a>1</a><s><x>y</x></s><b>2</b></c></exported_images></image>";
    TKeptAndPlain read;
    ASSERT_TRUE(read.Read(text));
    CXmlFlatBlock& block = read.Block;
    tXmlTreeNodePtr exported = read.Exported;
    const int c = block.FindPath(block.GetRoot(), "c");
    const int s = block.FindChild(c, "s", false);
    const std::string taken = DumpFlatTest(*block.Materialize(s));
    block.Take(s);
    ASSERT_EQ(block.FindChild(c, "s", false), CXmlFlatBlock::kNone);
    block.Restore(s);
    EXPECT_EQ(block.FindChild(c, "s", false), s);
    EXPECT_EQ(block.GetChildCount(c), 3u);
    EXPECT_EQ(DumpFlatTest(*block.Materialize(s)), taken);
    // As the tree with the child removed and inserted again at its place.
    tXmlTreeNodePtr plainC = exported->GetChild("c");
    tXmlTreeNodePtr plainS = plainC->GetChild("s");
    plainC->RemoveNode(plainS);
    plainC->GetChildren()->insert(plainC->GetChildren()->begin() + 1, plainS);
    EXPECT_EQ(DumpFlatTest(*block.Materialize(block.GetRoot())), DumpFlatTest(*exported));
}

// A document read flat whole gives, of the rest, the nodes that keeping the
// block flat builds, and the same block; it is read so only in the plain
// form with regular content outside the block, and the blocks are left
// empty otherwise.
TEST(XmlFlatBlockTest, DocumentReadFlatWholeGivesTheTreeOfKeepingTheBlock)
{
    const std::vector<std::string> readFlat = {"export description",
                                               "no block",
                                               "attribute child of that name",
                                               "text of the document element before the block",
                                               "tag attributes outside the block",
                                               "values and empty elements outside the block",
                                               "block further down",
                                               "block as the document element",
                                               "document element alone"};
    // (A block alone in the document element leaves the tree an empty child
    // list, which the rest does not give.)
    const std::vector<std::string> notFlat = {"empty block",
                                              "text before children",
                                              "other document element",
                                              "only the block",
                                              "text around the block",
                                              "text and a child around the block",
                                              "mixed content outside the block",
                                              "text of the document element after a child",
                                              "cdata outside the block",
                                              "two blocks",
                                              "damaged",
                                              "damaged after the block",
                                              "too deep"};
    // Read into again and again, as the scan's readers do.
    CXmlFlatBlock rest;
    CXmlFlatBlock block;
    int flatCount = 0;
    for (const TFlatCase& c : FlatCases()) {
        SCOPED_TRACE(c.name);
        const bool flat = ParseXmlFlatKeepingBlock(c.text, "exported_images", rest, block);
        const auto listed = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), c.name) != names.end();
        };
        if (listed(readFlat)) {
            EXPECT_TRUE(flat);
        }
        if (listed(notFlat)) {
            EXPECT_FALSE(flat);
        }
        if (!flat) {
            EXPECT_TRUE(rest.IsEmpty());
            EXPECT_TRUE(block.IsEmpty());
            continue;
        }
        ++flatCount;
        ASSERT_TRUE(c.ok);
        CXmlTreeNode kept;
        CXmlFlatBlock keptBlock;
        ASSERT_TRUE(ParseXmlKeepingBlock(kept, c.text, false, "exported_images", keptBlock));
        EXPECT_EQ(DumpFlatTest(*rest.Materialize(rest.GetRoot())), DumpFlatTest(kept));
        // Made in place of the content of the node the scan keeps for it.
        CXmlTreeNode into("image");
        rest.MaterializeInto(into, rest.GetRoot());
        EXPECT_EQ(DumpFlatTest(into), DumpFlatTest(kept));
        ASSERT_EQ(block.IsEmpty(), keptBlock.IsEmpty());
        if (!block.IsEmpty()) {
            EXPECT_EQ(block.GetPosition(), keptBlock.GetPosition());
            EXPECT_EQ(DumpFlatTest(*block.Materialize(block.GetRoot())),
                      DumpFlatTest(*keptBlock.Materialize(keptBlock.GetRoot())));
        }
        // Packed as read, it is the packing of the nodes (refused where the
        // nodes are, and wherever a tag attribute stands).
        std::string fromNodes, fromFlat;
        const bool nodesPacked = kept.PackAsReadInto(fromNodes, 0);
        const bool flatPacked = rest.PackAsReadInto(fromFlat, rest.GetRoot(), 0);
        if (c.name != std::string("tag attributes outside the block")) {
            EXPECT_EQ(flatPacked, nodesPacked);
        } else {
            EXPECT_FALSE(flatPacked);
        }
        if (flatPacked) {
            EXPECT_EQ(fromFlat, fromNodes);
        }
    }
    EXPECT_EQ(flatCount, static_cast<int>(readFlat.size()));
    // Without the quick scanner, nothing is read flat.
    CXmlQuickScanOff off;
    EXPECT_FALSE(ParseXmlFlatKeepingBlock("<image><general/></image>", "exported_images", rest, block));
    EXPECT_TRUE(rest.IsEmpty());
}

namespace {

struct TPlainCase {
    const char* name;
    std::string text;
    bool flat;  // read flat whole
};

// Shapes of the plain form that the flat reading takes, and those it leaves
// to the node reading: the writer's variants of the markup, the places the
// block may stand, and whatever is not of the plain form or not kept flat.
std::vector<TPlainCase> PlainCases()
{
    const auto nested = [](int depth, bool inBlock) {
        // The document element is at depth 1.
        std::string text = inBlock ? "<image><g/><exported_images>" : "<image><exported_images/><g>";
        for (int i = 2; i < depth; ++i)
            text += "<d>";
        for (int i = 2; i < depth; ++i)
            text += "</d>";
        return text + (inBlock ? "</exported_images></image>" : "</g></image>");
    };
    const std::string block = "<exported_images><x>1</x></exported_images>";
    return {
        {"declaration", "<?xml version=\"1.0\"?><image><g/>" + block + "</image>", true},
        {"declaration with encoding and standalone",
         "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<image><g/>" + block + "</image>\n", true},
        {"blanks around the document element", " \n\t<image><g/>" + block + "</image>\n\t ", true},
        {"blanks inside tags", "<image ><g  k = \"1\"\t/><exported_images a='2' ><x >1</x ></exported_images\n></image >",
         true},
        {"quotes and markup characters in values",
         "<image><g a='say \"hi\"' b=\"it's > 1\" c=\"\"/><exported_images d='&gt' e=\"a]]>b\"/></image>", false},
        {"quotes and greater-than in values",
         "<image><g a='say \"hi\"' b=\"it's > 1\" c=\"\"/><exported_images e=\"a]]>b\"><x/></exported_images></image>",
         true},
        {"name attribute after other tag attributes",
         "<image><g><Attribute s=\"x\" name=\"m\" t=\"y\">v</Attribute></g><exported_images>"
         "<Attribute s=\"x\" name=\"n\">w</Attribute></exported_images></image>",
         true},
        {"name attribute with blanks and markup characters",
         "<image><g><Attribute name=\" a b > c \">v</Attribute></g>" + block + "</image>", true},
        {"names like Attribute and name",
         "<image><g><Attributes name=\"a\">1</Attributes><Attribut name=\"b\"/><x name=\"c\">2</x>"
         "<Attribute names=\"d\">3</Attribute><Attribute Name=\"e\">4</Attribute></g>" +
             block + "</image>",
         true},
        {"block named by an attribute child inside the block",
         "<image><g/><exported_images><Attribute name=\"exported_images\">v</Attribute>"
         "<exported_images><exported_images/></exported_images></exported_images></image>",
         true},
        {"block after siblings", "<image><a/><b k=\"1\">t</b><Attribute name=\"c\"/>" + block + "<d/><e>u</e></image>",
         true},
        {"block named in another element", "<image><g><exported_images/></g><h><exported_images/></h></image>", true},
        {"texts with blanks inside and around",
         "<image><g>\n\t  a\tb\n c  \n</g><h>   </h><i></i>" + block + "</image>", true},
        {"names of every name character",
         "<image><_a:b-c.1 x_:y-.2=\"v\"/><A9 Z=\"\"/>" + block + "</image>", true},
        {"empty values and texts", "<image><g a=\"\"></g><exported_images><x></x><y/></exported_images></image>", true},
        {"depth at the limit in the block", nested(kMaxXmlDepth, true), true},
        {"depth at the limit outside the block", nested(kMaxXmlDepth, false), true},
        {"too deep in the block", nested(kMaxXmlDepth + 1, true), false},
        {"too deep outside the block", nested(kMaxXmlDepth + 1, false), false},
        {"text of the document element after the block", "<image><g/>" + block + "t</image>", false},
        {"text of the document element after a child", "<image><g/>t" + block + "</image>", false},
        {"text of the document element between the block and a child", "<image>" + block + "t<g/></image>", false},
        {"second block", "<image><g/>" + block + block + "</image>", false},
        {"second text outside the block", "<image><g>a<x/>b</g>" + block + "</image>", false},
        {"text after children outside the block", "<image><g><x/>b</g>" + block + "</image>", false},
        {"text after children in the block", "<image><g/><exported_images><x/>b</exported_images></image>", false},
        {"text after children of the block's element",
         "<image><g/><exported_images><x><y/>b</x></exported_images></image>", false},
        {"carriage return", "<image><g>a\r\nb</g>" + block + "</image>", false},
        {"carriage return between elements", "<image>\r\n<g/>" + block + "</image>", false},
        {"entity outside the block", "<image><g>a &amp; b</g>" + block + "</image>", false},
        {"character reference in a value", "<image><g a=\"&#65;\"/>" + block + "</image>", false},
        {"greater-than in a text", "<image><g>a > b</g>" + block + "</image>", false},
        {"tab in a value", "<image><g a=\"x\ty\"/>" + block + "</image>", false},
        {"line feed in a value", "<image><g a=\"x\ny\"/>" + block + "</image>", false},
        {"comment", "<image><!-- c --><g/>" + block + "</image>", false},
        {"processing instruction", "<image><?pi x?><g/>" + block + "</image>", false},
        {"document type", "<!DOCTYPE image><image><g/>" + block + "</image>", false},
        {"byte above ASCII", "<image><g>\xE9</g>" + block + "</image>", false},
        {"null byte in a text", std::string("<image><g>a\0b</g>", 17) + block + "</image>", false},
        {"repeated tag attribute", "<image><g a=\"1\" a=\"2\"/>" + block + "</image>", false},
        {"repeated tag attribute of an attribute child",
         "<image><g><Attribute name=\"a\" name=\"b\">v</Attribute></g>" + block + "</image>", false},
        {"other end tag", "<image><g></h>" + block + "</image>", false},
        {"end tag of a longer name", "<image><gh></g>" + block + "</image>", false},
        {"end tag of a shorter name", "<image><g></gh>" + block + "</image>", false},
        {"attributes without a blank between", "<image><g a=\"1\"b=\"2\"/>" + block + "</image>", false},
        {"value without quotes", "<image><g a=1/>" + block + "</image>", false},
        {"unclosed document element", "<image><g/>" + block, false},
        {"text after the document element", "<image><g/>" + block + "</image>t", false},
        {"second document element", "<image><g/>" + block + "</image><image/>", false},
        {"version 1.1", "<?xml version=\"1.1\"?><image><g/>" + block + "</image>", false},
        {"other encoding declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><image><g/>" + block + "</image>",
         false},
        {"empty document", "", false},
        {"blanks alone", " \n ", false},
    };
}

}  // namespace

// The plain form read flat whole gives the nodes, the block and the marks of
// the node reading with the block kept; whatever it leaves to the node
// reading leaves both blocks empty, also after a document that filled them.
TEST(XmlFlatBlockTest, PlainFormReadFlatAsTheNodeReadingKeepsIt)
{
    CXmlFlatBlock rest;
    CXmlFlatBlock block;
    for (const TPlainCase& c : PlainCases()) {
        SCOPED_TRACE(c.name);
        // Read after a document that fills both blocks, and into new ones.
        ASSERT_TRUE(ParseXmlFlatKeepingBlock("<image><a k=\"1\">v</a><exported_images><b>w</b></exported_images></image>",
                                             "exported_images", rest, block));
        CXmlFlatBlock newRest;
        CXmlFlatBlock newBlock;
        const bool flat = ParseXmlFlatKeepingBlock(c.text, "exported_images", rest, block);
        EXPECT_EQ(flat, c.flat);
        EXPECT_EQ(ParseXmlFlatKeepingBlock(c.text, "exported_images", newRest, newBlock), flat);
        if (!flat) {
            for (const CXmlFlatBlock* b : {&rest, &block, &newRest, &newBlock}) {
                EXPECT_TRUE(b->IsEmpty());
                EXPECT_FALSE(b->IsIrregular());
                EXPECT_EQ(b->GetPosition(), 0u);
            }
            continue;
        }
        CXmlTreeNode kept;
        CXmlFlatBlock keptBlock;
        ASSERT_TRUE(ParseXmlKeepingBlock(kept, c.text, false, "exported_images", keptBlock));
        for (const auto& [r, b] : {std::pair{&rest, &block}, std::pair{&newRest, &newBlock}}) {
            EXPECT_EQ(DumpFlatTest(*r->Materialize(r->GetRoot())), DumpFlatTest(kept));
            ASSERT_EQ(b->IsEmpty(), keptBlock.IsEmpty());
            if (!b->IsEmpty()) {
                EXPECT_EQ(b->GetPosition(), keptBlock.GetPosition());
                EXPECT_EQ(DumpFlatTest(*b->Materialize(b->GetRoot())),
                          DumpFlatTest(*keptBlock.Materialize(keptBlock.GetRoot())));
                // And the lookups answer as the nodes of the plain reading
                // (left out for the deep documents: every level's value is
                // made of its whole subtree).
                if (c.text.size() > 4096)
                    continue;
                CXmlTreeNode plain;
                ASSERT_TRUE(plain.ParseXml(c.text, false));
                ExpectSameAsNode(*b, b->GetRoot(), *plain.GetChild("exported_images"));
            }
        }
    }
}

// An end tag closes the open element only when it holds its whole name: a
// name of any length that differs in a single character anywhere, or is one
// character longer or shorter, is refused by the scan (for the events and
// for the flat blocks), and expat refuses it too.
TEST(XmlFlatBlockTest, EndTagMustHoldTheOpenElementsWholeName)
{
    CXmlQuickEvents events;
    CXmlFlatBlock rest;
    CXmlFlatBlock block;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i)
            name += static_cast<char>('a' + i % 26);
        const auto document = [](const std::string& open, const std::string& close) {
            return "<image><" + open + ">v</" + close + "><exported_images><x/></exported_images></image>";
        };
        SCOPED_TRACE(name);
        const std::string same = document(name, name);
        EXPECT_TRUE(ScanQuickXml(same, events));
        EXPECT_TRUE(ParseXmlFlatKeepingBlock(same, "exported_images", rest, block));
        std::vector<std::string> others = {name + "a", name.substr(0, length - 1)};
        for (std::size_t i = 0; i < length; ++i) {
            std::string other = name;
            other[i] = other[i] == 'z' ? 'y' : static_cast<char>(other[i] + 1);
            others.push_back(other);
        }
        for (const std::string& other : others) {
            SCOPED_TRACE(other);
            const std::string text = document(name, other);
            EXPECT_FALSE(ScanQuickXml(text, events));
            EXPECT_FALSE(ParseXmlFlatKeepingBlock(text, "exported_images", rest, block));
            EXPECT_TRUE(rest.IsEmpty());
            CXmlTreeNode node;
            EXPECT_FALSE(node.ParseXml(text));
        }
    }
}

// A block keeps the room of its texts from one document to the next, and
// grows it when a document's texts need more: read into again and again, by
// the quick scan and by the reader, with documents whose names and values
// take far more and far less than the room a new block starts with, it
// holds what a new block holds for each of them, and so does a copy of it.
TEST(XmlFlatBlockTest, BlockReadIntoAgainHoldsWhatANewOneHolds)
{
    const auto document = [](std::size_t values, std::size_t length) {
        std::string text = "<image><general><Attribute name=\"modality\">intra</Attribute></general><exported_images>";
        for (std::size_t i = 0; i < values; ++i) {
            const std::string value(length + i % 7, static_cast<char>('a' + i % 26));
            text += "<Attribute name=\"value_" + std::to_string(i) + "\">" + value + "</Attribute>";
            text += "<file index=\"" + std::to_string(i) + "\" kind=\"" + value.substr(0, i % 19) + "\">f</file>";
        }
        return text + "</exported_images></image>";
    };
    // Sizes on both sides of the room a new block makes (2,048 bytes of
    // texts), growing and shrinking again.
    const std::vector<std::pair<std::size_t, std::size_t>> sizes = {
        {1, 3}, {40, 30}, {2, 1}, {200, 45}, {0, 0}, {30, 60}, {500, 9}, {3, 17}};
    CXmlFlatBlock rest;
    CXmlFlatBlock block;
    CXmlFlatBlock kept;
    for (const auto& [values, length] : sizes) {
        SCOPED_TRACE(std::to_string(values) + " values of " + std::to_string(length));
        const std::string text = document(values, length);
        CXmlFlatBlock newRest;
        CXmlFlatBlock newBlock;
        ASSERT_TRUE(ParseXmlFlatKeepingBlock(text, "exported_images", newRest, newBlock));
        ASSERT_TRUE(ParseXmlFlatKeepingBlock(text, "exported_images", rest, block));
        EXPECT_EQ(DumpFlatTest(*rest.Materialize(rest.GetRoot())), DumpFlatTest(*newRest.Materialize(newRest.GetRoot())));
        EXPECT_EQ(DumpFlatTest(*block.Materialize(block.GetRoot())),
                  DumpFlatTest(*newBlock.Materialize(newBlock.GetRoot())));
        const CXmlFlatBlock copy = block;
        EXPECT_EQ(DumpFlatTest(*copy.Materialize(copy.GetRoot())),
                  DumpFlatTest(*newBlock.Materialize(newBlock.GetRoot())));
        std::string packedNew, packedReused;
        EXPECT_EQ(newRest.PackAsReadInto(packedNew, newRest.GetRoot(), 0),
                  rest.PackAsReadInto(packedReused, rest.GetRoot(), 0));
        EXPECT_EQ(packedReused, packedNew);
        // The reader's way, into the same block again.
        CXmlTreeNode node;
        ASSERT_TRUE(ParseXmlKeepingBlock(node, text, false, "exported_images", kept));
        EXPECT_EQ(DumpFlatTest(*kept.Materialize(kept.GetRoot())),
                  DumpFlatTest(*newBlock.Materialize(newBlock.GetRoot())));
        // A value looked up by name gives its whole text.
        if (values > 0) {
            const int last = block.FindChild(block.GetRoot(), "value_" + std::to_string(values - 1), true);
            ASSERT_NE(last, CXmlFlatBlock::kNone);
            EXPECT_EQ(block.GetOwnValue(last).size(), length + (values - 1) % 7);
        }
        // Moved, the texts go with the block; the one moved from is empty
        // and takes new texts from the start.
        const CXmlFlatBlock moved = std::move(block);
        EXPECT_EQ(DumpFlatTest(*moved.Materialize(moved.GetRoot())),
                  DumpFlatTest(*newBlock.Materialize(newBlock.GetRoot())));
        EXPECT_TRUE(block.IsEmpty());
        const int element = block.Open("x", false);
        block.SetText(element, "abc", false, true);
        EXPECT_EQ(block.GetOwnValue(element), "abc");
        EXPECT_EQ(block.GetName(element), "x");
    }
}

namespace {

// What the flat reading gives for a document: whether it reads it, and the
// nodes of both blocks and the block's place.
std::string ReadFlatDump(const std::string& text, const std::string& blockName)
{
    CXmlFlatBlock rest;
    CXmlFlatBlock block;
    if (!ParseXmlFlatKeepingBlock(text, blockName, rest, block))
        return "not flat";
    std::string out = DumpFlatTest(*rest.Materialize(rest.GetRoot()));
    if (!block.IsEmpty())
        out += "block at " + std::to_string(block.GetPosition()) + "\n" +
               DumpFlatTest(*block.Materialize(block.GetRoot()));
    return out;
}

// The same, read by a thread that has read nothing before.
std::string ReadFlatDumpAfresh(const std::string& text, const std::string& blockName)
{
    std::string out;
    std::thread([&] { out = ReadFlatDump(text, blockName); }).join();
    return out;
}

// A description of the program's shape: the image's own values, the export
// description with the file's entry among the others (at `current`), each
// value of `texts` in turn.
std::string ShapedDescription(int current, const std::vector<std::string>& texts, const std::string& indent = "  ")
{
    std::size_t next = 0;
    const auto text = [&] { return texts[next++ % texts.size()]; };
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image>\n";
    out += indent + "<general>\n";
    out += indent + indent + "<Attribute name=\"modality\">" + text() + "</Attribute>\n";
    out += indent + indent + "<Attribute name=\"image_guid\">" + text() + "</Attribute>\n";
    out += indent + "</general>\n";
    out += indent + "<exported_images export_type=\"patient\">\n";
    for (int s = 0; s < 3; ++s) {
        if (s == current) {
            out += indent + indent + "<current_series modality=\"intra\" single_image=\"1\">\n";
            out += indent + indent + indent + "<file index=\"0\">" + text() + "</file>\n";
            out += indent + indent + indent + "<patient>\n";
            out += indent + indent + indent + indent + "<Attribute name=\"first_name\">" + text() + "</Attribute>\n";
            out += indent + indent + indent + indent + "<Attribute name=\"sex\">" + text() + "</Attribute>\n";
            out += indent + indent + indent + "</patient>\n";
            out += indent + indent + "</current_series>\n";
        } else {
            out += indent + indent + "<series modality=\"intra\"><file index=\"0\">" + text() + "</file></series>\n";
        }
    }
    out += indent + "</exported_images>\n</image>\n";
    return out;
}

}  // namespace

// The flat reading keeps the last documents it read as models for the next
// ones of the same markup. Each document, read right after a model it may or
// may not fit, reads as it reads alone (on a thread that read nothing
// before): texts of other lengths, blanks around a text, a text gone or
// blank where the model has one, text where the model has blanks, texts no
// plain document holds, other blanks or markup, what stands before and
// after the document element, another block.
TEST(XmlFlatBlockTest, DocumentAfterAModelOfItsMarkupReadsAsAlone)
{
    const std::vector<std::string> model = {"intra", "aaaa", "a.d32", "Jo", "male", "b.d32", "c.d32"};
    const std::string base = ShapedDescription(0, model);
    const auto with = [&](std::vector<std::string> texts) { return ShapedDescription(0, texts); };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = base;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const auto withoutBlock = [](std::string text) {
        for (std::size_t at; (at = text.find("exported_images")) != std::string::npos;)
            text.replace(at, 15, "other_images");
        return text;
    };
    struct tCase {
        const char* name;
        std::string model;
        std::string text;
        std::string blockName = "exported_images";
    };
    const std::vector<tCase> cases = {
        {"the same", base, base},
        {"longer and shorter texts", base,
         with({"panoramic", "0123456789abcdef0123456789abcdef", "x.d32", "Johannes", "f", "bb.d32", "c"})},
        {"a text of one character", base, with({"a", "b", "c", "d", "e", "f", "g"})},
        {"blanks around a text", base, replaced(">Jo<", ">  Jo \n <")},
        {"a text gone", base, replaced(">Jo<", "><")},
        {"a text of blanks", base, replaced(">Jo<", ">   <")},
        {"text where blanks stand", base, replaced("<patient>\n", "<patient>x\n")},
        {"text after the document element", base, base + "x"},
        {"blanks after the document element", base, base + " \n\t "},
        {"the document element not closed", base, base.substr(0, base.size() - 9)},
        {"a reference in a text", base, replaced(">Jo<", ">J&amp;o<")},
        {"a greater-than sign in a text", base, replaced(">Jo<", ">J>o<")},
        {"a byte beyond ASCII in a text", base, replaced(">Jo<", ">J\xc3\xa9o<")},
        {"a null in a text", base, replaced(">Jo<", std::string(">J\0o<", 5))},
        {"a carriage return between markup", base, replaced("<patient>\n", "<patient>\r\n")},
        {"other indentation", base, ShapedDescription(0, model, "    ")},
        {"another attribute value", base, replaced("export_type=\"patient\"", "export_type=\"other\"")},
        {"the entry elsewhere", base, ShapedDescription(2, model)},
        {"blanks before the declaration", base, " " + base},
        {"no declaration", base, base.substr(base.find("<image>"))},
        {"blanks before the document element", base.substr(base.find("<image>")),
         "\n  " + base.substr(base.find("<image>"))},
        {"another block", base, base, "general"},
        {"no block", withoutBlock(base), withoutBlock(with({"x", "y", "z.d32", "Ann", "female", "q.d32", "r.d32"}))},
        {"a block where the model has none", withoutBlock(base), base},
        {"a second block", base, replaced("</general>", "</general><exported_images/>")},
        {"an element name longer", base, replaced("<patient>", "<patients>")},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string afterModel;
        std::thread([&] {
            ASSERT_NE(ReadFlatDump(c.model, "exported_images"), "not flat");
            afterModel = ReadFlatDump(c.text, c.blockName);
        }).join();
        EXPECT_EQ(afterModel, ReadFlatDumpAfresh(c.text, c.blockName));
        // And as the nodes read it, where it is read flat.
        if (afterModel != "not flat") {
            CXmlTreeNode kept;
            CXmlFlatBlock keptBlock;
            ASSERT_TRUE(ParseXmlKeepingBlock(kept, c.text, false, c.blockName, keptBlock));
            std::string expected = DumpFlatTest(kept);
            if (!keptBlock.IsEmpty())
                expected += "block at " + std::to_string(keptBlock.GetPosition()) + "\n" +
                            DumpFlatTest(*keptBlock.Materialize(keptBlock.GetRoot()));
            EXPECT_EQ(afterModel, expected);
        }
    }
}

// The files of exports read in turn, as a folder's are: the entry of each
// file in its own place (a form for each), each with texts of its own, the
// forms in turn as an export's files come, then in another order than the
// one seen before, and more forms than the models kept. Every document
// reads as it reads alone.
TEST(XmlFlatBlockTest, ExportsOfManyFormsReadInTurnAsAlone)
{
    const std::vector<const char*> indents = {" ", "  ", "\t", "   "};
    const auto document = [&](int round, int current, int indent) {
        const std::string n = std::to_string(round * 100 + current);
        return ShapedDescription(current, {"intra" + n, "guid-" + n, "f" + n + ".d32", "P" + n, n, "g" + n + ".d32",
                                           "h.d32"},
                                 indents[static_cast<std::size_t>(indent)]);
    };
    struct tOrder {
        const char* name;
        std::vector<std::string> documents;
    } inOrder{"three forms in turn, then backwards", {}}, manyForms{"twelve forms, more than the models kept", {}};
    for (int round = 0; round < 4; ++round) {
        for (int current = 0; current < 3; ++current)
            inOrder.documents.push_back(document(round, round < 3 ? current : 2 - current, 0));
    }
    for (int round = 0; round < 3; ++round) {
        for (int current = 0; current < 3; ++current) {
            // Twelve forms: three places of the entry, four indentations.
            for (int indent = 0; indent < 4; ++indent)
                manyForms.documents.push_back(document(round, current, indent));
        }
    }
    for (const tOrder& order : {inOrder, manyForms}) {
        SCOPED_TRACE(order.name);
        std::vector<std::string> inTurn;
        std::thread([&] {
            for (const std::string& text : order.documents)
                inTurn.push_back(ReadFlatDump(text, "exported_images"));
        }).join();
        ASSERT_EQ(inTurn.size(), order.documents.size());
        for (std::size_t i = 0; i < order.documents.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NE(inTurn[i], "not flat");
            EXPECT_EQ(inTurn[i], ReadFlatDumpAfresh(order.documents[i], "exported_images"));
        }
    }
}
