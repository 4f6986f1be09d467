#include "metadata/ZQM3DMeasurement.h"

#include <gtest/gtest.h>

namespace {

tXmlTreeNodePtr ParseMeasurementXml(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(text)) << text;
    return node;
}

TZQM3DMeasurement Sample()
{
    TZQM3DMeasurement m;
    m.Guid = "0b6f7a1c-2d3e-4f50-8a9b-0c1d2e3f4a5b";
    m.Length = 12.5;
    m.LengthPos.Pos = {40, -1};
    m.LengthPos.AlignLeft = false;
    m.SliceStartPos = {3, {10, 11}, {12, 13}, {14, 15}};
    m.SliceEndPos = {4, {-1, -1}, {0, 0}, {1, 2}};
    m.NavStartPos.Pos = {5, 6};
    m.NavStartPos.Coord = {0.00001, -3.25, 0};
    m.NavEndPos.Pos = {7, 8};
    m.NavEndPos.Coord = {1, 2, 3};
    m.UserAdjustedStart = true;
    m.Color = 255;
    m.TextColor = -2147483643;
    m.Font.Name = "Arial";
    m.Font.Size = 10;
    m.Font.Italic = true;
    m.Active = true;
    return m;
}

const char* const kSampleGolden =
    "<measurements_3d><scout_image_guid>scout-1</scout_image_guid><measurement_3d>"
    "<guid>0b6f7a1c-2d3e-4f50-8a9b-0c1d2e3f4a5b</guid><length>12.5</length>"
    "<length_pos_x>40</length_pos_x><length_pos_y>-1</length_pos_y>"
    "<length_pos_align_left>0</length_pos_align_left><length_pos_align_top>1</length_pos_align_top>"
    "<slice_start_pos><slice_index>3</slice_index><current_pos_x>10</current_pos_x><current_pos_y>11</current_pos_y>"
    "<inner_limit_pos_x>12</inner_limit_pos_x><inner_limit_pos_y>13</inner_limit_pos_y>"
    "<outer_limit_pos_x>14</outer_limit_pos_x><outer_limit_pos_y>15</outer_limit_pos_y></slice_start_pos>"
    "<slice_end_pos><slice_index>4</slice_index><current_pos_x>-1</current_pos_x><current_pos_y>-1</current_pos_y>"
    "<inner_limit_pos_x>0</inner_limit_pos_x><inner_limit_pos_y>0</inner_limit_pos_y>"
    "<outer_limit_pos_x>1</outer_limit_pos_x><outer_limit_pos_y>2</outer_limit_pos_y></slice_end_pos>"
    "<nav_start_pos><pos_x>5</pos_x><pos_y>6</pos_y><nav_3dcoord_x>0.00001</nav_3dcoord_x>"
    "<nav_3dcoord_y>-3.25</nav_3dcoord_y><nav_3dcoord_z>0</nav_3dcoord_z></nav_start_pos>"
    "<nav_end_pos><pos_x>7</pos_x><pos_y>8</pos_y><nav_3dcoord_x>1</nav_3dcoord_x>"
    "<nav_3dcoord_y>2</nav_3dcoord_y><nav_3dcoord_z>3</nav_3dcoord_z></nav_end_pos>"
    "<user_adjusted_start>1</user_adjusted_start><user_adjusted_end>0</user_adjusted_end>"
    "<color>0x000000FF</color><text_color>0xFFFFFFFF80000005</text_color>"
    "<text_font>Arial</text_font><text_size>10</text_size><text_bold>0</text_bold><text_italic>1</text_italic>"
    "</measurement_3d></measurements_3d>";

std::string Compact(const std::string& xml)
{
    std::string out;
    bool inTag = false;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '<') inTag = true;
        if (c == '>') inTag = false;
        // Drops the line breaks and indentation between elements.
        if (!inTag && (c == '\n' || c == '\r' || c == '\t' || (c == ' ' && (out.empty() || out.back() == '>'))))
            continue;
        out += c;
    }
    return out;
}

}  // namespace

TEST(ZQM3DMeasurement, NewRecordHasTheDefaultsAndAFreshGuid)
{
    TZQM3DMeasurement a;
    TZQM3DMeasurement b;
    EXPECT_EQ(a.Guid.size(), 36u);
    EXPECT_NE(a.Guid, b.Guid);
    EXPECT_EQ(a.Color, 0xFF0000);
    EXPECT_EQ(a.LengthPos.Pos, (TPoint{-1, -1}));
    EXPECT_TRUE(a.LengthPos.AlignLeft);
    EXPECT_EQ(a.SliceStartPos.SliceIndex, -1);
    EXPECT_EQ(a.Font.Name, "Tahoma");
    EXPECT_EQ(a.Font.Size, 8);
    TZQM3DMeasurement copy = a;
    EXPECT_EQ(copy.Guid, a.Guid);
}

TEST(ZQM3DMeasurement, WrittenSetMatchesTheGoldenAndReadsBack)
{
    tXmlTreeNodePtr series(new CXmlTreeNode("image_series"));
    series->AddChildWithValue("name", "x");
    Set3DMeasurements(series, "scout-1", {Sample()});
    ASSERT_EQ(series->GetChildCount(), 2u);
    tXmlTreeNodePtr set = series->GetChildAt(1);
    EXPECT_EQ(Compact(set->GetXml()), kSampleGolden);

    TZQM3DMeasurementVector read;
    std::string scout;
    ASSERT_TRUE(Get3DMeasurements(series, read, scout));
    EXPECT_EQ(scout, "scout-1");
    ASSERT_EQ(read.size(), 1u);
    const TZQM3DMeasurement expected = Sample();
    EXPECT_EQ(read[0].Guid, expected.Guid);
    EXPECT_EQ(read[0].Length, 12.5);
    EXPECT_EQ(read[0].TextColor, expected.TextColor);
    EXPECT_EQ(read[0].Color, 255);
    EXPECT_EQ(read[0].NavStartPos.Coord.X, 0.00001);
    EXPECT_EQ(read[0].SliceEndPos.OuterLimitPos, (TPoint{1, 2}));
    EXPECT_FALSE(read[0].LengthPos.AlignLeft);
    EXPECT_TRUE(read[0].Font.Italic);
    EXPECT_FALSE(read[0].Active);
}

TEST(ZQM3DMeasurement, EmptySetRemovesAndASecondWriteReplaces)
{
    tXmlTreeNodePtr series(new CXmlTreeNode("image_series"));
    Set3DMeasurements(series, "a", {Sample()});
    series->AddChildWithValue("after", "1");
    TZQM3DMeasurement second = Sample();
    second.Guid = "second";
    Set3DMeasurements(series, "b", {second});
    ASSERT_EQ(series->GetChildCount(), 2u);
    EXPECT_EQ(series->GetChildAt(1)->GetName(), "measurements_3d");
    TZQM3DMeasurementVector read;
    std::string scout;
    Get3DMeasurements(series, read, scout);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Guid, "second");

    Set3DMeasurements(series, "ignored", {});
    EXPECT_FALSE(series->GetChild("measurements_3d").Get());
    EXPECT_EQ(series->GetChildCount(), 1u);

    Set3DMeasurements(series, "", {Sample()});
    tXmlTreeNodePtr set = series->GetChild("measurements_3d");
    EXPECT_EQ(set->GetChildAt(0)->GetName(), "scout_image_guid");
    EXPECT_EQ(set->GetChildAt(0)->GetValue(), "");
}

TEST(ZQM3DMeasurement, HandEditedFileIsReadAsFarAsItGoes)
{
    // Comma decimals, a missing GUID, a trailing blank in a slice point, a
    // colour name and a second measurements_3d element.
    const std::string point = "<slice_index>1</slice_index><current_pos_x>2</current_pos_x>"
                              "<current_pos_y>3</current_pos_y><inner_limit_pos_x>4</inner_limit_pos_x>"
                              "<inner_limit_pos_y>5</inner_limit_pos_y><outer_limit_pos_x>6</outer_limit_pos_x>"
                              "<outer_limit_pos_y>7</outer_limit_pos_y>";
    const std::string nav = "<pos_x>1</pos_x><pos_y>2</pos_y><nav_3dcoord_x>0,5</nav_3dcoord_x>";
    auto element = [&](const std::string& guid, const std::string& extra, const std::string& startPoint) {
        return "<measurement_3d>" + guid + "<length>12,5</length><length_pos_x> 3</length_pos_x>" +
               "<length_pos_y>4</length_pos_y><slice_start_pos>" + startPoint + "</slice_start_pos>" +
               "<slice_end_pos>" + point + "</slice_end_pos><nav_start_pos>" + nav + "</nav_start_pos>" +
               "<nav_end_pos>" + nav + "</nav_end_pos>" + extra + "</measurement_3d>";
    };
    tXmlTreeNodePtr series = ParseMeasurementXml(
        "<image_series><measurements_3d><scout_image_guid> s-9 </scout_image_guid>" +
        element("", "", point) +
        element("<guid>g-2</guid>", "<color>red</color><text_color>$FF</text_color>"
                "<length_pos_align_left> 0 </length_pos_align_left><length_pos_align_top>no</length_pos_align_top>"
                "<user_adjusted_start>true</user_adjusted_start><user_adjusted_end> 1</user_adjusted_end>"
                "<text_font></text_font><text_size>big</text_size>",
                point) +
        element("<guid>g-3</guid>", "", point) +
        "</measurements_3d><measurements_3d><scout_image_guid>other</scout_image_guid></measurements_3d>"
        "</image_series>");
    // The parser trims element texts, so the trailing blank is put in place by hand.
    series->GetChild("measurements_3d")->GetChild("measurement_3d", 2)->GetChild("slice_start_pos")
        ->GetChild("slice_index")->SetText("1 ");
    TZQM3DMeasurementVector read;
    std::string scout;
    EXPECT_FALSE(Get3DMeasurements(series, read, scout));
    EXPECT_EQ(scout, "s-9");
    ASSERT_EQ(read.size(), 1u);
    const TZQM3DMeasurement& m = read[0];
    EXPECT_EQ(m.Guid, "g-2");
    EXPECT_EQ(m.Length, 12.5);
    EXPECT_EQ(m.LengthPos.Pos.X, 3);
    EXPECT_EQ(m.NavStartPos.Coord.X, 0.5);
    EXPECT_EQ(m.NavStartPos.Coord.Z, 0.0);
    EXPECT_EQ(m.Color, 0xFF0000);
    EXPECT_EQ(m.TextColor, 255);
    EXPECT_FALSE(m.LengthPos.AlignLeft);
    EXPECT_TRUE(m.LengthPos.AlignTop);
    EXPECT_FALSE(m.UserAdjustedStart);
    EXPECT_TRUE(m.UserAdjustedEnd);
    EXPECT_EQ(m.Font.Name, "Tahoma");
    EXPECT_EQ(m.Font.Size, 8);

    // A write removes the first element and keeps the hand-added second one.
    Set3DMeasurements(series, "new", read);
    ASSERT_EQ(series->GetChildCount(), 2u);
    EXPECT_EQ(series->GetChildAt(0)->GetChild("scout_image_guid")->GetValue(), "other");
    EXPECT_EQ(series->GetChildAt(1)->GetChild("scout_image_guid")->GetValue(), "new");
}

TEST(ZQM3DMeasurement, NavigatorPointNeedsItsXCoordinate)
{
    TZQM3DMeasurementNavPos pos;
    EXPECT_FALSE(Get3DMeasurementNavPos(ParseMeasurementXml("<p><pos_x>1</pos_x><pos_y>2</pos_y></p>"), pos));
    EXPECT_FALSE(Get3DMeasurementNavPos(tXmlTreeNodePtr(), pos));
    EXPECT_TRUE(Get3DMeasurementNavPos(ParseMeasurementXml("<p><pos_x>1</pos_x><pos_y>2</pos_y><nav_3dcoord_x>1</nav_3dcoord_x>"
                                             "<nav_3dcoord_y>x</nav_3dcoord_y></p>"),
                                       pos));
    EXPECT_EQ(pos.Coord.Y, 0.0);
    EXPECT_EQ(Get3DMeasurementColor("color", tXmlTreeNodePtr()), 0xFF0000);
}

TEST(ZQM3DMeasurement, ColourTexts)
{
    struct Row {
        const char* text;
        TZQMColor colour;
    };
    const Row rows[] = {{"255", 255},       {"$FF", 255},        {"0xff", 255}, {" 0x000000FF ", 255},
                        {"red", 0xFF0000},  {"", 0xFF0000},      {"0x00FF0000", 0xFF0000},
                        {"0xFFFFFFFF80000005", -2147483643},     {"0x1FFFFFFFFFFFFFFFF", 0xFF0000}};
    for (const Row& row : rows) {
        EXPECT_EQ(Get3DMeasurementColor("c", ParseMeasurementXml(std::string("<m><c>") + row.text + "</c></m>")), row.colour)
            << row.text;
    }
    EXPECT_EQ(ZQMColorToText(0xFF0000), "0x00FF0000");
    EXPECT_EQ(ZQMColorToText(-1), "0xFFFFFFFFFFFFFFFF");
}
