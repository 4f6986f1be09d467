/*
 * Checks the two texts built from an image's info XML: the caption of the image form and the
 * overlay drawn for the image. A caption starts with a base text chosen by modality, followed by
 * details such as layer distance, teeth or jaw, then date and time, exposure values in angle
 * brackets and a read-only note. Each test writes attributes through the fixtures and compares the
 * whole string, so an extra or misplaced part fails it too. Moving the exposure values into the
 * image takes them, and the teeth, out of the caption and into the overlay.
 */
#include "documents/ImageFormCaption.h"

#include "DocumentFixtures.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

namespace {

using docfix::SetAttr;

// Takes date and time from the same display function that other code uses, so the tests here do
// not fix its format. The two leading spaces are the gap before the date in the caption.
std::string DateTime(const CSafePtr<CXmlTreeNode>& xml)
{
    std::string date, time, type;
    GetImageDateTimeDisplay(xml, date, time, type);
    return "  " + date + " " + time;
}

TEST(ImageFormCaption, NumberTexts)
{
    // The distance gets a sign and one decimal, with zero counted as positive. A decimal comma is
    // read like a point, and text that is no number gives an empty string.
    EXPECT_EQ(LayerDistanceText("2"), "+2.0");
    EXPECT_EQ(LayerDistanceText("0"), "+0.0");
    EXPECT_EQ(LayerDistanceText("-3,5"), "-3.5");
    EXPECT_EQ(LayerDistanceText("x"), "");
    EXPECT_EQ(FormatSignificantNumberText("70", 2, "?"), "70");
    EXPECT_EQ(FormatSignificantNumberText("8", 2, "?"), "8.0");
    EXPECT_EQ(FormatSignificantNumberText("0,125", 3, "?"), "0.125");
    // Three significant digits turn 12.46 into 12.5.
    EXPECT_EQ(FormatSignificantNumberText("12.46", 3, "?"), "12.5");
    // Rounding to two digits carries 9.96 up to 10, which already has two digits, so no decimal
    // follows.
    EXPECT_EQ(FormatSignificantNumberText("9.96", 2, "?"), "10");
    EXPECT_EQ(FormatSignificantNumberText("abc", 2, "abc"), "abc");
}

TEST(ImageFormCaption, EmptyWithoutImageXml)
{
    EXPECT_EQ(BuildImageFormCaption({}, {}, {}), "");
    EXPECT_EQ(BuildImageInfoOverlayText({}, {}), "");
}

// An empty string means that the attribute is left out. The pointers must not be null, because the
// test reads their first character. The base is the caption up to the date.
struct CaptionRow {
    const char* modality;
    const char* programName;
    const char* cbctSource;
    bool imported;
    const char* base;
};

class CaptionByType : public ::testing::TestWithParam<CaptionRow> {};

TEST_P(CaptionByType, BaseText)
{
    const CaptionRow& row = GetParam();
    auto image = docfix::MakeImage(row.modality);
    if (*row.programName)
        SetAttr(image->info, "device_data", "program_name", row.programName);
    if (*row.cbctSource)
        SetAttr(image->info, "device_data", "cbct_source_id", row.cbctSource);
    if (row.imported)
        SetAttr(image->info, "general", "imported_from_kmq", "1");
    EXPECT_EQ(BuildImageFormCaption(image->info, {}, {}), std::string(row.base) + DateTime(image->info));
}

// For a panorama the program name replaces the default text, but for intra and photo it counts
// only on an imported image. A CBCT source turns the panorama text into the DO3Z one. Test names
// are built from the row index, as GoogleTest allows no spaces or punctuation there, so a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Types, CaptionByType,
    ::testing::Values(CaptionRow{"panorama", "", "", false, "Panoramic image"},
                      CaptionRow{"panorama", "Pan 12", "", false, "Pan 12"},
                      CaptionRow{"panorama", "", "3", false, "DO3Z Panoramic image"},
                      CaptionRow{"intra", "Bitewing", "", false, "Intraoral image"},
                      CaptionRow{"intra", "Bitewing", "", true, "Bitewing"},
                      CaptionRow{"cephalo", "", "", false, "Cephalometric image"},
                      CaptionRow{"photo", "Camera", "", false, "Photographic image"},
                      CaptionRow{"photo", "Camera", "", true, "Camera"},
                      CaptionRow{"VT_projection", "", "", false, "VTP"},
                      CaptionRow{"VT_reconstruction", "", "", false, "VT Slice"},
                      CaptionRow{"CBCT_volume", "Vol", "", false, "DO3Z Slice"},
                      CaptionRow{"CBCT_scout", "", "2", false, "DO3Z Scout"}),
    [](const ::testing::TestParamInfo<CaptionRow>& info) { return "row" + std::to_string(info.index); });

TEST(ImageFormCaption, CbctPanoramaWithLayerTeethAndExposure)
{
    auto image = docfix::MakeImage("panorama");
    SetAttr(image->info, "device_data", "cbct_source_id", "1");
    SetAttr(image->info, "device_data", "center_layer_distance", "2");
    SetAttr(image->info, "device_data", "X_ray_tube_kV", "70");
    SetAttr(image->info, "device_data", "X_ray_tube_mA", "8");
    // Exposure time is shown with three significant digits, hence 12.5 s, while a current of 8
    // gets two and reads 8.0 mA.
    SetAttr(image->info, "device_data", "exposure_time", "12.46");
    SetAttr(image->info, "device_data", "dose", "0.125");
    std::vector<std::string> teeth = {"11", "12"};
    SetImageTeeth(image->info, &teeth, rqtnEuro);
    const std::string teethText = GetImageTeethText(image->info, rqtnEuro, false);
    // An empty text would make the expected caption contain bare parentheses, so the test stops
    // here.
    ASSERT_FALSE(teethText.empty());
    EXPECT_EQ(BuildImageFormCaption(image->info, {}, {}),
              "DO3Z Panoramic image (+2.0)  (" + teethText + ")" + DateTime(image->info) +
                  " <70 kV 8.0 mA 12.5 s 0.125 mGycm\xC2\xB2>");

    // With the exposure values in the image: neither teeth nor exposure in the
    // caption; the overlay lists them one per line.
    TRQCaptionOptions inImage;
    inImage.ExposureInImage = true;
    EXPECT_EQ(BuildImageFormCaption(image->info, {}, inImage), "DO3Z Panoramic image (+2.0)" + DateTime(image->info));
    EXPECT_EQ(BuildImageInfoOverlayText(image->info, inImage),
              "70 kV\r\n8.0 mA\r\n12.5 s\r\n0.125 mGycm\xC2\xB2\r\n" + teethText + "\r\n");
    // Without the option the overlay stays empty, although the exposure values are in the XML.
    EXPECT_EQ(BuildImageInfoOverlayText(image->info, {}), "");
}

TEST(ImageFormCaption, DoseAloneAndReadOnly)
{
    auto image = docfix::MakeImage("intra");
    // Dose has three significant digits, so 3 appears as 3.00, and it is shown without the other
    // exposure values.
    SetAttr(image->info, "device_data", "dose", "3");
    auto series = docfix::MakeSeries(image);
    // The flag belongs to the series XML, which is why the caption needs that as its second
    // argument.
    SetSeriesReadOnly(series->GetInfo(), true);
    EXPECT_EQ(BuildImageFormCaption(image->info, series->GetInfo(), {}),
              "Intraoral image" + DateTime(image->info) + " <3.00 mGycm\xC2\xB2> - Read only");
}

TEST(ImageFormCaption, IntraFromVktShowsJaw)
{
    auto image = docfix::MakeImage("intra");
    SetAttr(image->info, "device_data", "vkt_source_id", "2");
    SetAttr(image->info, "device_data", "patient_positioning_jaw", "Mandible");
    EXPECT_EQ(BuildImageFormCaption(image->info, {}, {}), "Intraoral image  (Mandible)" + DateTime(image->info));
    // The jaw attribute is still set; changing the source from 2 to 1 is enough to hide it.
    SetAttr(image->info, "device_data", "vkt_source_id", "1");
    EXPECT_EQ(BuildImageFormCaption(image->info, {}, {}), "Intraoral image" + DateTime(image->info));
}

TEST(ImageFormCaption, VtOverlayIndexUnlessBurnedIn)
{
    auto image = docfix::MakeImage("VT_reconstruction");
    SetAttr(image->info, "general", "orig_index_in_series", "7");
    // The index of a VT slice needs no option, unlike the exposure values.
    EXPECT_EQ(BuildImageInfoOverlayText(image->info, {}), "7\r\n");
    tXmlTreeNodePtr& processing = image->info->GetOrAddChild("image_processing");
    tXmlTreeNodePtr& burned = processing->GetOrAddChild("burned_items");
    // The presence of the node alone suppresses the index, as no text is written into it.
    burned->AppendChild("image_number");
    EXPECT_EQ(BuildImageInfoOverlayText(image->info, {}), "");
}

}  // namespace
