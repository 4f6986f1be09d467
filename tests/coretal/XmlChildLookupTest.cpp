/*
 * Checks that GetChildWithAttribute returns the first matching child, or appends and returns a new
 * one when none matches.
 */
#include <gtest/gtest.h>

#include "coretal/XmlChildLookup.h"

TEST(XmlChildLookup, FindsOrAppendsByTagAttribute)
{
    CXmlTreeNode node;
    ASSERT_TRUE(node.ParseXml("<k><row index=\"0\">a</row><row index=\"1\">b</row><row index=\"1\">c</row>"
                              "<Attribute name=\"row\">attr</Attribute></k>",
                              true));
    // Two rows carry index 1; the earlier one, b, is returned.
    EXPECT_EQ(GetChildWithAttribute(node, "row", "index", "1")->GetValue(), "b");
    EXPECT_EQ(node.GetChildCount(), 4u);

    tXmlTreeNodePtr added = GetChildWithAttribute(node, "row", "index", "7");
    ASSERT_EQ(node.GetChildCount(), 5u);
    // Comparing pointers shows that the result is the node in the tree, not a copy.
    EXPECT_EQ(node.GetChildAt(4).Get(), added.Get());
    EXPECT_EQ(added->GetName(), "row");
    EXPECT_EQ(added->AttributeValue("index"), "7");
    EXPECT_FALSE(added->IsAttributeChild());

    // "Attribute" with "name" addresses the attribute child
    EXPECT_EQ(GetChildWithAttribute(node, "Attribute", "name", "row")->GetValue(), "attr");
    tXmlTreeNodePtr newAttr = GetChildWithAttribute(node, "Attribute", "name", "fresh");
    EXPECT_TRUE(newAttr->IsAttributeChild());
    EXPECT_EQ(newAttr->GetName(), "fresh");

    // no attribute name: the first element of that name
    EXPECT_EQ(GetChildWithAttribute(node, "row", "", "")->GetValue(), "a");
    // Four parsed children plus row 7 and "fresh" make six; the lookups that matched added
    // nothing.
    EXPECT_EQ(node.GetChildCount(), 6u);
}
