/*
 * Checks that a colour becomes the text 0X plus eight hex digits, and that setting it on a graphic
 * node writes both colour keys, replacing one present and adding one absent.
 */
#include <gtest/gtest.h>

#include "view/GraphicColors.h"

TEST(GraphicColors, BothKeysTakeTheColourText)
{
    EXPECT_EQ(GraphicColorText(clRed), "0X000000FF");
    EXPECT_EQ(GraphicColorText(0x00ABCDEF), "0X00ABCDEF");
    tXmlTreeNodePtr graphic(new CXmlTreeNode("graphic"));
    graphic->SetAttributeChildValue("pen_color", "0X00000000");
    SetGraphicColors(GraphicColorText(clLime), graphic);
    EXPECT_EQ(graphic->GetAttributeChildValue("pen_color"), "0X0000FF00");
    EXPECT_EQ(graphic->GetAttributeChildValue("font_color"), "0X0000FF00");
    SetGraphicColors("0X00FFFFFF", tXmlTreeNodePtr()); // nothing without a graphic
}
