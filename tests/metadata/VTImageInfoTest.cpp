/*
 * Checks the readers and writers of VT data in image and series XML: positioning, projection
 * geometry, the reconstructed slice, task parameters, scout links, calibration files and marker
 * layers. Most tests parse a small XML text, call one getter and check both its result and its
 * output arguments, since the two carry separate information. Outputs are often preset to a value
 * that cannot be expected, or still hold the previous read, which shows whether a failing call
 * resets them. Tests that write start from an empty root node and read back through the matching
 * getter or the node itself.
 */
#include "metadata/VTImageInfo.h"

#include <gtest/gtest.h>

namespace vt_image_info_test {

namespace {

// Uses EXPECT because GoogleTest's ASSERT macros need a function returning void; after a parse
// failure the test goes on with the node.
tXmlTreeNodePtr Parse(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(text)) << text;
    return node;
}

// The three attributes are written even when empty, and the texts are inserted unescaped, so they
// must not contain markup characters.
tXmlTreeNodePtr Device(const std::string& jaw, const std::string& side, const std::string& area)
{
    return Parse("<image><device_data><Attribute name=\"patient_positioning_jaw\">" + jaw +
                 "</Attribute><Attribute name=\"patient_positioning_side\">" + side +
                 "</Attribute><Attribute name=\"patient_positioning_area\">" + area +
                 "</Attribute></device_data></image>");
}

tXmlTreeNodePtr RecoSlice(const std::string& inner)
{
    return Parse("<image><image_processing><reco_slice>" + inner + "</reco_slice></image_processing></image>");
}

}  // namespace

TEST(VTImageInfo, EveryAreaRoundTripsThroughTheImageXml)
{
    // A fresh root for each code keeps texts of the previous area from hiding one that was not
    // written. The loop includes 0 and the calibration areas.
    for (int area = 0; area < kVTImageAreaCount; ++area) {
        tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
        SetVTImageArea(xml, static_cast<TVTImageArea>(area));
        EXPECT_EQ(GetVTImageArea(xml), area) << xml->GetXml();
    }
}

TEST(VTImageInfo, AreaFromPositioningTexts)
{
    struct Row {
        const char* jaw;
        const char* side;
        const char* area;
        TVTImageArea expected;
    };
    // Without a jaw the side alone selects a calibration area, but with a jaw both a side and an
    // area text are needed. Case is ignored, and "premolar" selects the canine area.
    const Row rows[] = {
        {"", "RIGHT", "", viaCalibrationRight},
        {"", "left", "", viaCalibrationLeft},
        {"maxilla", "RIGHT", "", viaUnknown},
        {"MAXILLA", "left", "incissor", viaUpperLeftIncisor},
        {"mandible", "right", "premolar", viaLowerRightCanine},
        {"mandible", "left", "molar", viaLowerLeftMolar},
        {"maxilla", "right", "molar", viaUpperRightMolar},
        {"maxilla", "left", "canine", viaUnknown},
        {"jaw", "left", "molar", viaUnknown},
        {"maxilla", "middle", "molar", viaUnknown},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GetVTImageArea(Device(row.jaw, row.side, row.area)), row.expected)
            << row.jaw << "/" << row.side << "/" << row.area;
    }
    EXPECT_EQ(GetVTImageArea(tXmlTreeNodePtr()), viaUnknown);
    EXPECT_EQ(GetVTImageJaw(Device("Mandible", "", "")), vijMandible);
    EXPECT_EQ(VTImageAreaToShortText(viaLowerLeftCanine), "ManLCan");
    EXPECT_EQ(VTImageAreaToShortText(15), "");
    EXPECT_EQ(VTImageJawToText(1), "Maxilla");
    EXPECT_TRUE(IsLeftSideVTImageArea(viaCalibrationLeft));
    EXPECT_TRUE(IsRightSideVTImageArea(viaUpperRightIncisor));
    EXPECT_FALSE(IsRightSideVTImageArea(viaUnknown));
}

TEST(VTImageInfo, UnknownAreaWritesEmptyTextsAndCreatesDeviceData)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    // The unknown area is written too, as three empty texts, rather than skipped.
    SetVTImageArea(xml, viaUnknown);
    tXmlTreeNodePtr device = xml->GetChild("device_data");
    ASSERT_TRUE(device.Get());
    ASSERT_EQ(device->GetChildCount(), 3u);
    for (const char* key : {"patient_positioning_side", "patient_positioning_area", "patient_positioning_jaw"}) {
        tXmlTreeNodePtr child = GetFirstChildByName(device, key);
        ASSERT_TRUE(child.Get()) << key;
        EXPECT_EQ(child->GetValue(), "");
    }
}

TEST(VTImageInfo, ProjectionPositionFollowsTheSide)
{
    // Image 1 of 5 lies two steps of 0.5 from the middle image, so 1.0 from the centre 10: 10 - 1
    // = 9 on the left and 10 + 1 = 11 on the right.
    auto image = [](const char* side, const char* delta) {
        return Parse(std::string("<image><device_data>") + "<Attribute name=\"projection_delta\">" + delta +
                     "</Attribute><Attribute name=\"projection_center\">10</Attribute>"
                     "<Attribute name=\"patient_positioning_side\">" +
                     side +
                     "</Attribute><Attribute name=\"number_in_series\">1</Attribute>"
                     "<Attribute name=\"series_image_count\">5</Attribute></device_data></image>");
    };
    double position = -1;
    ASSERT_TRUE(GetImageProjectionPosition(image("left", "-0.5"), position));
    EXPECT_DOUBLE_EQ(position, 9.0);
    ASSERT_TRUE(GetImageProjectionPosition(image("right", "-0.5"), position));
    EXPECT_DOUBLE_EQ(position, 11.0);
    // A decimal comma is accepted, and without a side a positive delta counts up from the low end:
    // 10 - 2 * 0.5 = 9.
    ASSERT_TRUE(GetImageProjectionPosition(image("", "0,5"), position));
    EXPECT_DOUBLE_EQ(position, 9.0);
    // Five images have four gaps, so the span is 4 * 0.5 = 2; it stays positive although the delta
    // is negative.
    double span = 0;
    ASSERT_TRUE(GetImageProjectionSpan(image("left", "-0.5"), span));
    EXPECT_DOUBLE_EQ(span, 2.0);
    // A delta that is not a number fails the call and sets position to 0 instead of leaving the 9
    // from before.
    EXPECT_FALSE(GetImageProjectionPosition(image("left", "half"), position));
    EXPECT_EQ(position, 0.0);
}

TEST(VTImageInfo, SliceFlagsAndLockStates)
{
    struct Row {
        const char* inner;
        bool result;
        bool inRange;
    };
    // The result tells whether a number was read, the output whether the slice is in range.
    // Missing, non-numeric and overflowing texts give false but leave the slice in range; of the
    // numbers, 0 means out of range and 3 means in range.
    const Row range[] = {
        {"", false, true},
        {"<slice_in_acceptable_range>0</slice_in_acceptable_range>", true, false},
        {"<slice_in_acceptable_range> 3 </slice_in_acceptable_range>", true, true},
        {"<slice_in_acceptable_range>abc</slice_in_acceptable_range>", false, true},
        {"<slice_in_acceptable_range>99999999999</slice_in_acceptable_range>", false, true},
    };
    for (const Row& row : range) {
        // Starts as the opposite of the expected value, so a getter that leaves it untouched fails
        // the check.
        bool inRange = !row.inRange;
        EXPECT_EQ(GetSliceInAcceptableRange(RecoSlice(row.inner), inRange), row.result) << row.inner;
        EXPECT_EQ(inRange, row.inRange) << row.inner;
    }

    struct LockRow {
        const char* text;
        bool result;
        int locked;
    };
    // "-1" is accepted and arrives as 255, while "256" is refused rather than wrapped to 0.
    // Trailing characters as in "1x" fail as well.
    const LockRow locks[] = {
        {"2", true, 2}, {"1", true, 1}, {"0", true, 0}, {"-1", true, 255},
        {"256", false, 0}, {"1x", false, 0}, {"", false, 0},
    };
    for (const LockRow& row : locks) {
        // The preset 77 shows that a failed read writes 0.
        TVTAngleLockType locked = 77;
        EXPECT_EQ(GetRecoSliceAngleLocked(RecoSlice(std::string("<angle_locked>") + row.text + "</angle_locked>"), locked),
                  row.result)
            << row.text;
        EXPECT_EQ(int(locked), row.locked) << row.text;
    }
}

TEST(VTImageInfo, AngleWritesPlainTextAndLeavesAnUnchangedAngleUnmodified)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    // Default stream formatting would turn this value into "1e-05"; the stored text must stay in
    // plain decimal form.
    SetRecoSliceAngle(xml, 0.00001);
    // This pointer is checked again after later writes, which works only while the setter updates
    // the node in place.
    tXmlTreeNodePtr angle = xml->GetChild("image_processing")->GetChild("reco_slice")->GetChild("angle");
    EXPECT_EQ(angle->GetValue(), "0.00001");
    SetRecoSliceAngleLocked(xml, 2);
    TVTAngleLockType locked = 0;
    ASSERT_TRUE(GetRecoSliceAngleLocked(xml, locked));
    EXPECT_EQ(locked, vtalAutoLocked);

    // The flag has to be cleared deep because the angle sits three levels below the root and is
    // still marked from the first write.
    xml->SetModifiedDeep(false);
    SetRecoSliceAngle(xml, 0.00001);
    EXPECT_FALSE(angle->IsModified());
    SetRecoSliceAngle(xml, -12.5);
    EXPECT_TRUE(angle->IsModified());
    double read = 0;
    ASSERT_TRUE(GetRecoSliceAngle(xml, read));
    EXPECT_DOUBLE_EQ(read, -12.5);
}

TEST(VTImageInfo, LimitsAndSuggestionsNeedEveryValue)
{
    double lo = 5;
    double hi = 5;
    // One limit alone is not enough, and the -3 that was present is not handed out either: both
    // outputs become 0.
    EXPECT_FALSE(GetRecoSliceAngleLimits(RecoSlice("<min_slice_angle>-3</min_slice_angle>"), lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    EXPECT_TRUE(GetRecoSliceAngleLimits(
        RecoSlice("<min_slice_angle>-3</min_slice_angle><max_slice_angle>4,5</max_slice_angle>"), lo, hi));
    EXPECT_EQ(hi, 4.5);

    // The suggestion carries no index, so the preset 7 must survive. The coordinates are cleared
    // when one is missing, even X, which the XML does contain.
    TZQMSlicePosition point(7, 1, 1, 1);
    EXPECT_FALSE(GetRecoSlicePositionSuggestion(
        RecoSlice("<slice_position_suggestion><X>1</X><Y>2</Y></slice_position_suggestion>"), point));
    EXPECT_EQ(point.Index, 7);
    EXPECT_EQ(point.X, 0.0);
    EXPECT_TRUE(GetRecoSlicePositionSuggestion(
        RecoSlice("<slice_position_suggestion><X>1</X><Y>2</Y><Z>3</Z></slice_position_suggestion>"), point));
    EXPECT_EQ(point.Z, 3.0);
}

TEST(VTImageInfo, TaskParametersTakeTheOutputGroupFirst)
{
    const std::string lut = "<LUTSuggestion><MinValue>1</MinValue><MaxValue>2</MaxValue>"
                            "<ThresholdValue>3</ThresholdValue><CutoffPercentage>4</CutoffPercentage></LUTSuggestion>";
    TVTLUTSuggestion suggestion(9, 9, 9, 9);
    // An output group that exists but is empty still wins: the reader does not fall back to
    // ExtraVTRecoImageParameters, so the lookup fails and the values become 0.
    EXPECT_FALSE(GetLUTSuggestion(Parse("<image_series><VTRecoTaskParameters><reco_output_params/>"
                                        "<ExtraVTRecoImageParameters>" +
                                        lut + "</ExtraVTRecoImageParameters></VTRecoTaskParameters></image_series>"),
                                  suggestion));
    EXPECT_EQ(suggestion.MaxValue, 0.0);
    // With no output group present, the same suggestion is found under ExtraVTRecoImageParameters.
    EXPECT_TRUE(GetLUTSuggestion(Parse("<image_series><VTRecoTaskParameters><ExtraVTRecoImageParameters>" + lut +
                                       "</ExtraVTRecoImageParameters></VTRecoTaskParameters></image_series>"),
                                 suggestion));
    EXPECT_EQ(suggestion.CutoffPercentage, 4.0);

    TZQMSlicePosition position;
    EXPECT_FALSE(GetTaskSlicePositionSuggestion(Parse("<image_series/>"), position));
    EXPECT_EQ(position.Index, -1);
    EXPECT_EQ(position.X, -1.0);
    // Here the index comes from an attribute and the coordinates from child elements.
    EXPECT_TRUE(GetTaskSlicePositionSuggestion(
        Parse("<image_series><VTRecoTaskParameters><reco_output_params><SlicePositionSuggestion>"
              "<SlicePosition index=\"12\"><X>1.5</X><Y>2</Y><Z>3</Z></SlicePosition>"
              "</SlicePositionSuggestion></reco_output_params></VTRecoTaskParameters></image_series>"),
        position));
    EXPECT_EQ(position.Index, 12);
    EXPECT_EQ(position.X, 1.5);

    tXmlTreeNodePtr program = Parse("<image_series><VTRecoTaskParameters><VTRecoProgram><Name> Fine </Name>"
                                    "<Settings><VolumeSizeX>512</VolumeSizeX></Settings></VTRecoProgram>"
                                    "</VTRecoTaskParameters></image_series>");
    // The program name is trimmed, unlike the study GUID, which keeps its blanks.
    EXPECT_EQ(GetVTRecoProgramName(program), "Fine");
    int size = -1;
    EXPECT_TRUE(GetVTRecoVolumeSizeX(program, size));
    EXPECT_EQ(size, 512);
}

TEST(VTImageInfo, SeriesLinksAndScoutImage)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image_series"));
    SetVTStudyGuid(xml, " ABC ");
    EXPECT_EQ(GetVTStudyGuid(xml), " ABC ");
    EXPECT_EQ(GetVTStudyGuid(tXmlTreeNodePtr()), "");

    std::string scout = "x";
    std::string source = "y";
    // The two GUIDs count only as a pair: with the source empty the read fails and both outputs
    // are cleared, although a scout GUID was given.
    SetSliceScoutImageGuids(xml, "s-1", "");
    EXPECT_FALSE(GetSliceScoutImageGuids(xml, scout, source));
    EXPECT_EQ(scout, "");
    EXPECT_EQ(source, "");
    SetSliceScoutImageGuids(xml, "s-1", "p-1");
    ASSERT_TRUE(GetSliceScoutImageGuids(xml, scout, source));
    EXPECT_EQ(scout, "s-1");
    EXPECT_EQ(source, "p-1");
    // Element children, as every other writer of the series XML keeps them.
    EXPECT_TRUE(xml->GetChild("slice_scout_image")->GetChild("source_image_guid").Get());
    RemoveSliceScoutImage(xml);
    EXPECT_FALSE(xml->GetChild("slice_scout_image").Get());
}

TEST(VTImageInfo, CalibrationStatesAndCaptureTime)
{
    bool current = true;
    bool orig = true;
    // The result only says whether there was a tree to look at. A series without fiducials
    // succeeds with both states false.
    EXPECT_FALSE(GetCalibrationFileStates(tXmlTreeNodePtr(), current, orig));
    EXPECT_TRUE(GetCalibrationFileStates(Parse("<image_series/>"), current, orig));
    EXPECT_FALSE(current || orig);
    // A calibration file counts whether it is stored as escaped text or as a child element.
    EXPECT_TRUE(GetCalibrationFileStates(
        Parse("<image_series><fiducials><calibration_file>&lt;calibration/&gt;</calibration_file>"
              "<orig_calibration_file><calibration/></orig_calibration_file></fiducials></image_series>"),
        current, orig));
    EXPECT_TRUE(current);
    EXPECT_TRUE(orig);
    // Text that does not parse as XML counts as no file, and current has to drop back from the
    // true of the previous read.
    EXPECT_TRUE(GetCalibrationFileStates(
        Parse("<image_series><fiducials><calibration_file>not xml &lt;</calibration_file></fiducials></image_series>"),
        current, orig));
    EXPECT_FALSE(current);

    TDateTime when = 1;
    // An empty proj_series fails here and sets when to 0, while GetProjSeriesCaptureTexts accepts
    // the same node.
    EXPECT_FALSE(GetProjSeriesCaptureDateTime(Parse("<image_series><proj_series/></image_series>"), when));
    EXPECT_EQ(when, 0.0);
    std::string date;
    std::string time;
    EXPECT_TRUE(GetProjSeriesCaptureTexts(Parse("<image_series><proj_series/></image_series>"), date, time));
    ASSERT_TRUE(GetProjSeriesCaptureDateTime(
        Parse("<image_series><proj_series><capture_date>2024-03-05</capture_date>"
              "<capture_time>12:00:00</capture_time></proj_series></image_series>"),
        when));
    // A TDateTime counts days and keeps the time of day as a fraction, so noon adds 0.5.
    TDateTime day = 0;
    ASSERT_TRUE(TryIsoTextToDate("2024-03-05", day));
    EXPECT_DOUBLE_EQ(when, day + 0.5);
}

TEST(VTImageInfo, MarkerLayersAreRemovedAndOthersStay)
{
    tXmlTreeNodePtr xml = Parse("<image><overlay_graphics><layer name=\"marker\"/><layer name=\"text\"/>"
                                "<layer name=\" MARKER \"/></overlay_graphics></image>");
    // The layer name is compared trimmed and without case, so " MARKER " goes as well and only
    // "text" is left.
    RemoveMarkerLayers(xml);
    tXmlTreeNodePtr overlay = xml->GetChild("overlay_graphics");
    ASSERT_EQ(overlay->GetChildCount(), 1u);
    EXPECT_EQ(overlay->GetChildAt(0)->AttributeValue("name"), "text");
}

}  // namespace vt_image_info_test
