// The files an export entry names, in the order of their index attributes
// (0, 1, 2, ... up to the first one missing), read from the entry kept flat
// and as nodes: both give what looking each index up among the entry's nodes
// gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlTreeNode.h"
#include "database/LiteRecordBuilders.h"

namespace {

// The lookup of each index from the entry's first child, on the nodes.
std::vector<std::string> FilesLookedUpByIndex(const CXmlTreeNode& entry)
{
    std::vector<std::string> files;
    // Each index needs a child of its own, so an entry with n children can't hold more than
    // indexes 0 to n-1 and this bound doesn't cut a list short.
    for (std::size_t index = 0; index < entry.GetChildCount(); ++index) {
        // The index is compared as the text std::to_string gives, so "01", "+1" or " 1" don't
        // count as 1. Of two files with the same index the first is found.
        const tXmlTreeNodePtr file = entry.GetChildByAttribute("file", "index", std::to_string(index));
        if (!file.Get()) {
            break;
        }
        files.push_back(file->GetValue());
    }
    return files;
}

TEST(ExportEntryFiles, FilesInIndexOrderAsEachIndexLookedUpFinds)
{
    // One expected list serves the node lookup, the node reader and the flat reader, so the three
    // can't drift apart unnoticed.
    struct Case {
        const char* name;
        std::string files;  // the entry's children
        std::vector<std::string> expected;
    };
    std::string many;
    std::vector<std::string> manyExpected;
    // Written from the last index down: every file stands after the one
    // named next.
    for (int i = 2999; i >= 0; --i) {
        // File i lands at child position 2999 - i, so index 0 is the last child. A reader that
        // only moves forward through the children would find f0 and then nothing more.
        many += "<file index=\"" + std::to_string(i) + "\">f" + std::to_string(i) + "</file>";
    }
    for (int i = 0; i < 3000; ++i) {
        manyExpected.push_back("f" + std::to_string(i));
    }
    // The cases fix what counts as an index and where the list ends. With indexes 3, 0, 1, 2 the d
    // comes first in the entry but last in the result, so it must not be lost while 0 to 2 are
    // still to come. The very long number exceeds 64 bits and must be passed over, not wrapped
    // into a small index.
    const std::vector<Case> cases = {
        {"in order", "<file index=\"0\">a</file><file index=\"1\">b</file>", {"a", "b"}},
        {"out of order", "<file index=\"2\">c</file><file index=\"0\">a</file><file index=\"1\">b</file>", {"a", "b", "c"}},
        {"an index twice: the first", "<file index=\"0\">a</file><file index=\"0\">x</file><file index=\"1\">b</file>",
         {"a", "b"}},
        {"a gap ends the list", "<file index=\"0\">a</file><file index=\"2\">c</file>", {"a"}},
        {"no index 0", "<file index=\"1\">b</file>", {}},
        {"other forms of a number",
         "<file index=\"0\">a</file><file index=\"01\">x</file><file index=\"+1\">y</file><file index=\" 1\">z</file>"
         "<file index=\"1 \">w</file><file index=\"1\">b</file>",
         {"a", "b"}},
        {"other children between", "<file index=\"0\">a</file><file index=\"2\">c</file><x/>"
                                   "<file index=\"1\">b</file>",
         {"a", "b", "c"}},
        {"the last index first", "<file index=\"3\">d</file><file index=\"0\">a</file><file index=\"1\">b</file>"
                                 "<file index=\"2\">c</file>",
         {"a", "b", "c", "d"}},
        {"a number too large for any count",
         "<file index=\"0\">a</file><file index=\"99999999999999999999999\">x</file>", {"a"}},
        {"no index, other names and attribute children",
         "<file>x</file><files index=\"0\">y</files><Attribute name=\"file\">z</Attribute><file index=\"0\">a</file>",
         {"a"}},
        {"the index after another attribute", "<file kind=\"x\" index=\"0\">a</file>", {"a"}},
        {"an empty entry", "", {}},
        {"3,000 files written from the last", many, manyExpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The series stands below exported_images because the flat parse further down keeps the
        // block of that name, while the node parse reads the same text whole.
        const std::string text = "<image><exported_images><series>" + c.files + "</series></exported_images></image>";
        // As nodes.
        CXmlTreeNode whole;
        ASSERT_TRUE(whole.ParseXml(text, false));
        const tXmlTreeNodePtr entry = whole.GetChild("exported_images")->GetChild("series");
        ASSERT_TRUE(entry.Get());
        EXPECT_EQ(FilesLookedUpByIndex(*entry), c.expected);
        EXPECT_EQ(GetExportEntryFiles(TRQLiteExportElement(entry), false), c.expected);
        // Kept flat.
        CXmlTreeNode rest;
        CXmlFlatBlock block;
        ASSERT_TRUE(ParseXmlKeepingBlock(rest, text, false, "exported_images", block));
        ASSERT_FALSE(block.IsEmpty());
        // FindChild gives a position in the block, not a pointer, with kNone for a missing child;
        // the check below stops the test before an element is built on it.
        const int series = block.FindChild(block.GetRoot(), "series", false);
        ASSERT_NE(series, CXmlFlatBlock::kNone);
        const TRQLiteExportElement flat(block, series);
        EXPECT_EQ(GetExportEntryFiles(flat, false), c.expected);
        // The first file alone.
        const std::vector<std::string> first =
            c.expected.empty() ? std::vector<std::string>() : std::vector<std::string>{c.expected.front()};
        // With true the reader stops after index 0. An entry without that index gives an empty
        // list, not a list with one empty name.
        EXPECT_EQ(GetExportEntryFiles(flat, true), first);
        EXPECT_EQ(GetExportEntryFiles(TRQLiteExportElement(entry), true), first);
    }
}

}  // namespace
