/*
 * Checks the image orientation setting and the readers that summarise overlay layers and regions
 * of interest. The counting cases parse handwritten XML and compare totals per layer name, while
 * the implant cases assemble graphics with a small text builder and check which are listed, in
 * what order and with what label. Missing overlays, null trees and stale outputs are covered as
 * well.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageOverlays.h"

using namespace mdtest;

namespace {

// Builds one graphic element as text. A null argument leaves its attribute out, whereas an empty
// string writes an empty attribute. Values are inserted without escaping, so they must not contain
// XML special characters.
std::string Graphic(const char* refX, const char* refY, const char* name, const char* group = nullptr)
{
    std::string g = "<graphic>";
    if (refX)
        g += std::string("<Attribute name=\"ref_x\">") + refX + "</Attribute>";
    if (refY)
        g += std::string("<Attribute name=\"ref_y\">") + refY + "</Attribute>";
    g += std::string("<Attribute name=\"displayname\">") + name + "</Attribute>";
    if (group)
        g += std::string("<Attribute name=\"ImplantGroupDisplayName\">") + group + "</Attribute>";
    return g + "</graphic>";
}

} // namespace

TEST(ImageOverlays, OrientationReadAndWrite)
{
    struct Case { const char* text; bool result; int orientation; };
    // Unreadable or empty text gives false and 7. A number is passed on without a range check at
    // this level, as 12 shows.
    for (const auto& c : {Case{" 3 ", true, 3}, Case{"abc", false, 7}, Case{"12", true, 12}, Case{"", false, 7}})
    {
        auto xml = NewXml();
        PutAttr(xml, {"image_processing", "image_element"}, "image_orientation", c.text);
        int orientation = -1;
        EXPECT_EQ(GetImageOrientation(xml, orientation), c.result) << c.text;
        EXPECT_EQ(orientation, c.orientation) << c.text;
    }
    int orientation = -1;
    EXPECT_FALSE(GetImageOrientation(NewXml(), orientation));
    EXPECT_EQ(orientation, 7);

    auto xml = NewXml();
    SetImageOrientation(xml, 4);
    EXPECT_EQ(xml->GetChild("image_processing")->GetChild("image_element")->GetAttributeChildValue("image_orientation"),
              "4");
    // After clearing the marks, writing the same orientation again must leave the tree unmarked.
    ClearModified(xml);
    SetImageOrientation(xml, 4);
    EXPECT_FALSE(AnyModified(*xml));
    SetImageOrientation(tXmlTreeNodePtr(), 4);
}

TEST(ImageOverlays, CountsByLayerName)
{
    // Layer names are matched without regard to blanks or letter case. Two layers match "measure",
    // with 2 and 4 graphics, and the expected 4 shows that the later one replaces the earlier
    // count instead of adding to it. The "notes" layer enters no total, and "other" elements are
    // not counted, so "default" gives 1.
    auto xml = ParseXml("<image><overlay_graphics>"
                        "<layer name=\"Implant\"><graphic/><graphic/><graphic/></layer>"
                        "<layer name=\"notes\"><graphic/><graphic/><graphic/><graphic/><graphic/></layer>"
                        "<layer name=\"measure\"><graphic/><graphic/></layer>"
                        "<layer name=\" MEASURE \"><graphic/><graphic/><graphic/><graphic/></layer>"
                        "<layer name=\"default\"><graphic/><other/></layer>"
                        "<layer name=\"marker\"></layer>"
                        "</overlay_graphics><rois/></image>");
    int drawings = -1, measurements = -1, implants = -1, markers = -1, rois = -1;
    GetOverlayAndRoiCounts(xml, drawings, measurements, implants, markers, rois);
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(measurements, 4);
    EXPECT_EQ(implants, 3);
    EXPECT_EQ(markers, 0);
    EXPECT_EQ(rois, 0);

    // The variables still hold the earlier totals, so this also proves that missing layers reset
    // them to 0. Only "roi_tool" elements count, which gives 2 rather than 3.
    auto withRois = ParseXml("<image><rois><roi_graphics><roi_tool/><roi_tool/><x/></roi_graphics></rois></image>");
    GetOverlayAndRoiCounts(withRois, drawings, measurements, implants, markers, rois);
    EXPECT_EQ(drawings + measurements + implants + markers, 0);
    EXPECT_EQ(rois, 2);
}

TEST(ImageOverlays, ImplantListSortedByReferenceX)
{
    // An empty ref_y excludes "Skipped". The rest are ordered by the numeric ref_x, where "100"
    // and "100,0" are equal, so B and C keep their document order and A at 300 comes last.
    auto xml = ParseXml("<image><overlay_graphics><layer name=\"implant\">" + Graphic("300", "1", "A", "Demo") +
                        Graphic("100", "1", "B") + Graphic("100,0", "2", "C") + Graphic("50", "", "Skipped") +
                        "</layer><layer name=\"measure\">" + Graphic("1", "1", "NotAnImplant") +
                        "</layer></overlay_graphics></image>");
    std::vector<std::string> list = {"stale"};
    EXPECT_TRUE(GetImplantList(xml, &list, false));
    EXPECT_EQ(list, (std::vector<std::string>{"B", "C", "A"}));
    // The switch appends the group name in brackets where one is stored, so B and C stay as they
    // are.
    EXPECT_TRUE(GetImplantList(xml, &list, true));
    EXPECT_EQ(list, (std::vector<std::string>{"B", "C", "A (Demo)"}));
    std::string text = "stale";
    EXPECT_TRUE(GetImplantListText(xml, text, true));
    EXPECT_EQ(text, "B, C, A (Demo)");

    int d, m, implants, markers;
    GetOverlayGraphicCounts(xml, d, m, implants, markers);
    EXPECT_EQ(implants, 4) << "the skipped implant still counts";
}

TEST(ImageOverlays, ImplantListWithoutOverlays)
{
    // Without overlays the result is false, and the old entry must still be removed.
    std::vector<std::string> list = {"stale"};
    EXPECT_FALSE(GetImplantList(NewXml(), &list, true));
    EXPECT_TRUE(list.empty());
    std::string text = "stale";
    EXPECT_FALSE(GetImplantListText(tXmlTreeNodePtr(), text, false));
    EXPECT_EQ(text, "");
    // A null list is accepted, so a caller can use the return value alone.
    EXPECT_FALSE(GetImplantList(NewXml(), nullptr, true));
}
