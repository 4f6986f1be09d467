// The template editor's window-free rules.

#include "fullmouth/TemplateEditorRules.h"

#include <gtest/gtest.h>

#include "coretal/XmlTreeNode.h"

TEST(TemplateEditorRules, TemplateName)
{
    EXPECT_EQ(GetTemplateNameOf("<full_mouth_series_template><Attribute name=\"template_name\">Adult 18</Attribute>"
                                "</full_mouth_series_template>"),
              "Adult 18");
    // A template without a name and a text that does not parse give the same fallback, so a caller
    // cannot tell them apart by the name.
    EXPECT_EQ(GetTemplateNameOf("<full_mouth_series_template/>"), "Unnamed");
    EXPECT_EQ(GetTemplateNameOf("not xml <"), "Unnamed");

    // This template has no template_name yet, so setting the name has to add the value.
    const std::string named =
        SetTemplateNameIn("<full_mouth_series_template><Attribute name=\"slot_count\">0</Attribute>"
                          "</full_mouth_series_template>",
                          "Child");
    EXPECT_EQ(GetTemplateNameOf(named), "Child");
    CXmlTreeNode node("x");
    ASSERT_TRUE(node.ParseXml(named));
    // Naming a template must leave its other values alone; losing slot_count would lose the slots
    // on the next read.
    EXPECT_EQ(node.GetAttributeChildValue("slot_count"), "0");
    EXPECT_EQ(GetTemplateNameOf(SetTemplateNameIn(named, "Renamed")), "Renamed");
    // Text that does not parse comes back unchanged instead of being replaced by an empty
    // template.
    EXPECT_EQ(SetTemplateNameIn("no <xml", "x"), "no <xml");
}

TEST(TemplateEditorRules, TemplateKeepsItsProportionInTheScrollArea)
{
    int w = 0, h = 0;
    // The proportion is 8 to 5. A width of 1000 would need a height of 625, more than the 500
    // there are, so the height decides: 500 * 8 / 5 = 800.
    EditorTemplateSize(1000, 500, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 500);
    // Here the width decides: 800 * 5 / 8 = 500, and the other half of the height stays free.
    EditorTemplateSize(800, 1000, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 500);
}

TEST(TemplateEditorRules, SetTypeGivesTheTypesDefaultSize)
{
    // The four numbers are edges, so this slot is 0.2 wide and 0.7 high. Both sizes are dropped
    // for those of the type; the left and top edges stay.
    const TRQRelativeRect slot(0.1, 0.2, 0.3, 0.9);
    // Orientation 7 (axes swapped): the default width and height.
    const TRQRelativeRect normal = DefaultSizedSlot(slot, 7, 2);
    EXPECT_DOUBLE_EQ(normal.GetLeft(), 0.1);
    EXPECT_DOUBLE_EQ(normal.GetTop(), 0.2);
    // The right edge comes to 0.1 + 1.2 = 1.3, beyond the square's edge at 1, and the size is not
    // cut to fit.
    EXPECT_NEAR(normal.GetWidth(), 1.2, 1e-12);
    EXPECT_NEAR(normal.GetHeight(), 0.6, 1e-12);
    // Turned a quarter (7 left gives 1): exchanged.
    const TRQRelativeRect turned = DefaultSizedSlot(slot, 1, 2);
    EXPECT_NEAR(turned.GetWidth(), 0.6, 1e-12);
    EXPECT_NEAR(turned.GetHeight(), 1.2, 1e-12);
}
