// The selection of information items, the print settings text and the
// preview's zoom and mouse geometry.

#include <gtest/gtest.h>

#include "coretal/XmlTreeNode.h"
#include "printing/ImageInfoSelection.h"
#include "printing/PreviewElements.h"
#include "printing/PreviewViewModel.h"
#include "printing/PrintSettings.h"
#include "printing/RQBitmap.h"

namespace {

// Returns name and value pairs in document order and keeps duplicates, so a test can check the
// order of the keys as well as their values. Children that are elements of their own are left out.
std::vector<std::pair<std::string, std::string>> Children(const std::string& xml)
{
    CXmlTreeNode root;
    root.ParseXml(xml);
    std::vector<std::pair<std::string, std::string>> result;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i) {
        tXmlTreeNodePtr child = root.GetChildAt(i);
        if (child->IsAttributeChild()) result.emplace_back(child->GetName(), child->GetValue());
    }
    return result;
}

}  // namespace

TEST(ImageInfoSelection, NewSelectionHoldsTwentyKeysInStoredOrder)
{
    TRQBitmap record;
    ResetImageInfoSelection(record);
    const auto children = Children(record.SelectionXml);
    const std::vector<std::string> order = {
        "patient_name", "date_time",      "reco_date_time",  "capture_date_time", "teeth_numbers",
        "exp_params",   "dose_value",     "implant_names",   "tooth_area",        "image_number",
        "notes",        "patient_id",     "scale",           "physical_width",    "date_of_birth",
        "social_security", "bridge_id",   "accession_number", "imaging_program",  "center_layer_distance"};
    ASSERT_EQ(children.size(), 20u);
    // The keys are compared place by place, so a new key put between the others fails here even if
    // nothing is missing. Unselected items are stored as "0" and not left out.
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(children[i].first, order[i]);
        EXPECT_EQ(children[i].second, "0");
    }
    for (int item = 0; item < 20; ++item) EXPECT_FALSE(GetImageInfoSelection(record, item));
}

TEST(ImageInfoSelection, SetKeepsOrderAndOtherItems)
{
    TRQBitmap record;
    ResetImageInfoSelection(record);
    const std::string fresh = record.SelectionXml;
    SetImageInfoSelection(record, 19, true);
    EXPECT_TRUE(GetImageInfoSelection(record, 19));
    EXPECT_EQ(Children(record.SelectionXml).back(), (std::pair<std::string, std::string>{"center_layer_distance", "1"}));
    for (int item = 0; item < 19; ++item) EXPECT_FALSE(GetImageInfoSelection(record, item));
    SetImageInfoSelection(record, 19, false);
    // The whole text is compared, so switching an item on and off again must leave no trace: no
    // key moved, added or dropped.
    EXPECT_EQ(record.SelectionXml, fresh);
    // Items run from 0 to 19, so 20 is the first number past the end, and the call changes
    // nothing.
    SetImageInfoSelection(record, 20, true);  // no such item
    EXPECT_EQ(record.SelectionXml, fresh);

    TRQBitmap empty;
    // A record without selection text gets the one key that was set. The other nineteen are not
    // filled in, unlike after a reset.
    SetImageInfoSelection(empty, 0, true);
    EXPECT_EQ(Children(empty.SelectionXml), (std::vector<std::pair<std::string, std::string>>{{"patient_name", "1"}}));
    TRQBitmap broken;
    // A value that is not a flag reads as not selected.
    broken.SelectionXml = "<sel_image_info><Attribute name=\"scale\">x</Attribute></sel_image_info>";
    EXPECT_FALSE(GetImageInfoSelection(broken, 11));
}

TEST(PrintSettings, EmptyTextCompletesToThirteenKeysAndIsStable)
{
    const std::string completed = CompletePrintSettings("");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"xml_version", "1"},   {"measurement_units", "Centimeters"}, {"paper_orientation", "Portrait"},
        {"paper_height", "29.7"}, {"paper_width", "21"},              {"paper_type", "A4"},
        {"logo", ""},           {"header_left", "None"},              {"header_middle", "None"},
        {"header_right", "None"}, {"footer_left", "None"},            {"footer_middle", "None"},
        {"footer_right", "None"}};
    EXPECT_EQ(Children(completed), expected);
    // Completion can run on each load, so a second pass must neither add keys nor change their
    // order.
    EXPECT_EQ(CompletePrintSettings(completed), completed);
}

TEST(PrintSettings, CompletionKeepsValuesAndRepairsWords)
{
    // Each part of this text meets another rule. The version is always written as 1, and the unit
    // word must match exactly, so the lower case "inches" falls back to centimetres. The malformed
    // width stays as it is, since numbers are checked on reading. Unknown keys, the root's name
    // and the scale factors are carried over.
    const std::string text =
        "<settings><Attribute name=\"xml_version\">2</Attribute><Attribute name=\"measurement_units\">inches</Attribute>"
        "<Attribute name=\"paper_width\">abc</Attribute><Attribute name=\"other\">x</Attribute>"
        "<paper_type>B5</paper_type><scale_factors><scale_factor>3</scale_factor></scale_factors></settings>";
    const std::string completed = CompletePrintSettings(text);
    CXmlTreeNode root;
    root.ParseXml(completed);
    EXPECT_EQ(root.GetName(), "settings");
    EXPECT_EQ(root.GetAttributeChildValue("xml_version"), "1");
    EXPECT_EQ(root.GetAttributeChildValue("measurement_units"), "Centimeters");
    EXPECT_EQ(root.GetAttributeChildValue("paper_width"), "abc");
    EXPECT_EQ(root.GetAttributeChildValue("paper_type"), "A4");
    EXPECT_EQ(root.GetAttributeChildValue("other"), "x");
    EXPECT_TRUE(root.GetChild("scale_factors").Get());
}

TEST(PrintSettings, BrokenTextIsCompletedFromTheBuiltInSettings)
{
    // Text that cannot be parsed is replaced by the built-in settings, which include a font name
    // and a scale list. Empty text, in contrast, gets just the thirteen keys.
    const std::string completed = CompletePrintSettings("<print_settings><Attribute name=");
    CXmlTreeNode root;
    ASSERT_TRUE(root.ParseXml(completed));
    EXPECT_EQ(root.GetAttributeChildValue("font_name"), "Arial");
    EXPECT_EQ(root.GetAttributeChildValue("paper_type"), "A4");
    EXPECT_EQ(ReadPrintSettings(completed).ScaleFactors,
              (std::vector<std::string>{"0.5", "1", "1.1", "1.3", "1.5", "2", "2.5"}));
}

TEST(PrintSettings, ReadingChecksEveryValue)
{
    auto text = [](const std::string& body) { return "<print_settings>" + body + "</print_settings>"; };
    // Values go into the markup unescaped, so these helpers suit plain words and numbers without
    // markup characters.
    auto attr = [](const std::string& name, const std::string& value) {
        return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
    };
    // Sizes are stored in the unit named beside them and read as millimetres: 8.5 * 25.4 = 215.9
    // and 11 * 25.4 = 279.4. A bad value affects its own field alone, so the valid ones around it
    // still arrive.
    TPrintSettingsValues v = ReadPrintSettings(
        text(attr("measurement_units", "Inches") + attr("paper_width", "8.5") + attr("paper_height", "11") +
             attr("font_size", "1x") + attr("font_color", "0x000000FF") + attr("font_bold", "1") +
             attr("horizontal_slots", "300") + attr("vertical_slots", "4") + attr("grid_mode_on", "true")));
    EXPECT_NEAR(v.PaperWidthMm, 215.9, 1e-9);
    EXPECT_NEAR(v.PaperHeightMm, 279.4, 1e-9);
    EXPECT_EQ(v.Font.Size, 12);        // malformed: kept
    EXPECT_EQ(v.Font.Color, 0xFFu);    // TColor red
    EXPECT_TRUE(v.Font.Bold);
    EXPECT_EQ(v.HorizontalSlots, 0);   // above the grid picker's 255
    EXPECT_EQ(v.VerticalSlots, 4);
    EXPECT_TRUE(v.GridModeOn);
    // Without a list in the text five factors apply, two fewer than in the built-in settings,
    // which also have 1.1 and 1.3.
    EXPECT_EQ(v.ScaleFactors, (std::vector<std::string>{"0.5", "1", "1.5", "2", "2.5"}));

    // A negative size reads as 0, while one that is too large is held to 558.9 mm, the 55.89 cm of
    // the page setup. The two ends are treated differently.
    v = ReadPrintSettings(text(attr("paper_width", "-3") + attr("paper_height", "1e9") + attr("font_color", "0x80000005")));
    EXPECT_EQ(v.PaperWidthMm, 0.0);
    EXPECT_DOUBLE_EQ(v.PaperHeightMm, 558.9);  // held to the page setup's largest size
    EXPECT_EQ(v.Font.Color, 0u);  // a system colour

    // The container hands the children without their root.
    v = ReadPrintSettings(attr("paper_width", "21") + attr("paper_orientation", "Landscape"));
    // No unit is named here, so the 21 counts as centimetres.
    EXPECT_DOUBLE_EQ(v.PaperWidthMm, 210.0);
    EXPECT_EQ(v.Orientation, "Landscape");
}

TEST(PreviewZoom, StepsAlongTheListFromBoxOrTypedValue)
{
    // A selected index of -1 means that the typed factor is used. The moved flag tells whether the
    // zoom itself changes, which the returned index alone cannot say.
    struct Case {
        int selected;
        double typed;
        bool up;
        int index;
        bool moved;
    };
    // The list runs from 0.25 at index 0 to 2.0 at index 12, with 1.0 at index 6. A typed 1.05
    // goes to its neighbours, 1.1 or 1.0. A typed 3.0 stepping up selects index 12 without moving,
    // so the zoom stays at 3.0. Stepping down from the same value moves to 2.0 with the same
    // index.
    const Case cases[] = {
        {11, 0, true, 12, true},    // 1.5 -> 2.0
        {12, 0, true, 12, false},   // 2.0 stays
        {0, 0, false, 0, false},    // 0.25 stays
        {-1, 1.05, true, 7, true},  // -> 1.1
        {-1, 1.05, false, 6, true}, // -> 1.0
        {-1, 1.2, true, 9, true},   // -> 1.3
        {-1, 1.2, false, 8, true},  // -> 1.2
        {-1, 3.0, true, 12, false}, // stays at 3.0, selects 200%
        {-1, 3.0, false, 12, true}, // -> 2.0
        {-1, 0.1, true, 0, true},   // -> 0.25
        {-1, 0.1, false, 0, false}, // stays, selects 25%
    };
    for (const Case& c : cases) {
        bool moved = false;
        EXPECT_EQ(preview::ZoomStep(c.selected, c.typed, c.up, &moved), c.index) << c.selected << " " << c.typed;
        EXPECT_EQ(moved, c.moved) << c.selected << " " << c.typed << " " << c.up;
    }
}

TEST(PreviewGeometry, PixelsAndMillimetres)
{
    // Resolution and zoom are static and shared by all tests in the process, so they are set
    // before use. The resolution is set to 75 at the end for the tests that follow.
    TPreviewScreen::FScreenDPI = 96;
    TPreviewScreen::FZoomFactor = 1.0;
    // 210 mm is 793.7 pixels, cut to 793. The way back adds half a pixel to make up for the cut
    // and gives 209.95 mm instead of 209.81.
    EXPECT_EQ(preview::MmToPixels(210), 793);
    EXPECT_NEAR(preview::PixelsToMm(793), 793.5 / 96 * 25.4, 1e-9);
    TPreviewScreen::FScreenDPI = 75;
}

TEST(PreviewGeometry, MouseEditsStayInsideTheMovableArea)
{
    using namespace preview;
    // The order is left, right, top, bottom. On the 500 by 500 page used below, a component may
    // lie between 20 and 480 across and between 30 and 475 down.
    const TBoundaries limits{20, 20, 30, 25};
    const TPrintRect current{50, 50, 150, 150};
    struct Case {
        const char* name;
        TSizeCommand command;
        TPrintRect requested;
        TPrintRect expected;
    };
    // A move shifts the whole rectangle back and keeps its 100 by 100 size. A resize holds the
    // dragged edge at the limit and leaves the opposite edge alone, so the size changes. Without a
    // command the request comes back untouched, even outside the area.
    const Case cases[] = {
        {"move past left", scMove, {0, 50, 100, 150}, {20, 50, 120, 150}},
        {"move past top", scMove, {50, 10, 150, 110}, {50, 30, 150, 130}},
        {"move past right", scMove, {400, 50, 500, 150}, {380, 50, 480, 150}},
        {"move past bottom", scMove, {50, 500, 150, 600}, {50, 375, 150, 475}},
        {"left edge past margin keeps right", scLeft, {0, 50, 150, 150}, {20, 50, 150, 150}},
        {"top-left corner", scTopLeft, {0, 0, 150, 150}, {20, 30, 150, 150}},
        {"right edge past margin", scRight, {50, 50, 600, 150}, {50, 50, 480, 150}},
        {"bottom edge past margin", scBottom, {50, 50, 150, 700}, {50, 50, 150, 475}},
        {"no command", scNone, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampBounds(c.command, current, c.requested, limits, 500, 500), c.expected) << c.name;
    // A component already outside may move inward but not further out.
    const TPrintRect outside{5, 50, 105, 150};
    EXPECT_EQ(ClampBounds(scMove, outside, {0, 50, 100, 150}, limits, 500, 500), (TPrintRect{5, 50, 105, 150}));
    EXPECT_EQ(ClampBounds(scMove, outside, {10, 50, 110, 150}, limits, 500, 500), (TPrintRect{10, 50, 110, 150}));
}

TEST(PreviewGeometry, PressPositionPicksTheCommand)
{
    using namespace preview;
    // The last two arguments are the component's size. A press near two edges at once picks the
    // corner, as at 98, 98, and a press away from all edges moves the component.
    EXPECT_EQ(CommandAt(1, 1, 100, 100), scTopLeft);
    EXPECT_EQ(CommandAt(98, 50, 100, 100), scRight);
    EXPECT_EQ(CommandAt(50, 98, 100, 100), scBottom);
    EXPECT_EQ(CommandAt(98, 98, 100, 100), scBottomRight);
    EXPECT_EQ(CommandAt(50, 50, 100, 100), scMove);
}

TEST(PreviewZoom, ZoomBoxTextsPositionsAndFactors)
{
    struct Read {
        const char* text;
        double factor;
    };
    // The number is read as a percentage, with or without the sign, with blanks around it and with
    // a comma or a point. Reading stops at a second point, so "1.2.3" is 1.2 percent. Text without
    // a number gives 0, and a negative value passes through, so the range has to be checked by the
    // caller.
    for (const Read& r : {Read{"150%", 1.5}, Read{" 105", 1.05}, Read{"12,5", 0.125}, Read{"abc", 0.0},
                          Read{"", 0.0}, Read{"500 %", 5.0}, Read{"-20%", -0.2}, Read{"1.2.3", 0.012}})
        EXPECT_DOUBLE_EQ(preview::ZoomBoxFactor(r.text), r.factor) << r.text;
    // Picks the last entry that is not above the factor, so 1.05 shows as 100%. The second
    // argument is the present position, returned when the factor is above the list.
    EXPECT_EQ(preview::ZoomBoxPosition(1.05, 3), 6);   // 100%
    EXPECT_EQ(preview::ZoomBoxPosition(1.0, 3), 6);    // exactly 100%
    EXPECT_EQ(preview::ZoomBoxPosition(0.1, 3), -1);   // below 25%: none
    EXPECT_EQ(preview::ZoomBoxPosition(2.5, 3), 3);    // above 200%: unchanged
    EXPECT_EQ(preview::ZoomBoxText(1.05), "105%");
    // Decimals appear when they are needed: 62.5 keeps one, and 105 has none.
    EXPECT_EQ(preview::ZoomBoxText(0.625), "62.5%");
}
