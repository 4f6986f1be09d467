/*
 * Exercises the functions that read device and exposure data from an image's XML tree. Most tests
 * build a tree with the Device helper, which sets the image type and fills device_data, and then
 * compare what the readers return. Some cases add a source id or burned items afterwards, because
 * program names, service programs and measurability depend on several entries together. Null trees
 * are tested apart, as the readers must then still set their outputs to defined values.
 */
#include "MetadataTestUtil.h"

#include "metadata/DeviceData.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"

namespace device_data_test {

using namespace mdtest;

namespace {

// Creates device_data even when the field list is empty. This allows a test for an element that is
// present but has no values, which the readers treat differently from a null tree.
tXmlTreeNodePtr Device(TRQImageType type, std::initializer_list<std::pair<const char*, const char*>> fields)
{
    auto xml = NewXml();
    SetImageModality(xml, type);
    Path(xml, {"device_data"});
    for (const auto& [name, value] : fields)
        PutAttr(xml, {"device_data"}, name, value);
    return xml;
}

} // namespace

TEST(DeviceData, EmptyPointer)
{
    const tXmlTreeNodePtr none;
    // The outputs start with a text so that a reader which leaves them untouched would be noticed.
    std::string a = "x", b = "x", c = "x", d = "x";
    GetExposureValues(none, a, b, c);
    // The joined text is empty only if each of the three parts is.
    EXPECT_EQ(a + b + c, "");
    a = b = c = d = "x";
    GetProgramData(none, a, b, c, d);
    EXPECT_EQ(a + b + c + d, "");
    EXPECT_FALSE(GetDeviceIdentity(none, a, b, c, d));
    EXPECT_EQ(a + b + c + d, "");
    EXPECT_FALSE(GetExposureDateTime(none, a, b));
    // Both start values differ from the neutral pair 1 and 0, so the checks below show that the
    // failing call wrote them. With slope 1 and intercept 0 a caller can apply the rescale without
    // changing a value.
    double slope = 0, intercept = 5;
    EXPECT_FALSE(GetHounsfieldRescale(none, slope, intercept));
    EXPECT_EQ(slope, 1.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_FALSE(IsPanoramaVtsProgram(none));
    EXPECT_FALSE(IsQaProgram(none));
    EXPECT_FALSE(IsSlashEProgramMsg(none));
    EXPECT_FALSE(IsFlaggedCbctProgram(none));
    EXPECT_FALSE(IsMeasurableImage(none));
    EXPECT_EQ(GetProgramDisplayName(none), "");
}

TEST(DeviceData, PlainFields)
{
    auto bare = Device(rqitIntra, {});
    std::string a, b, c, d;
    // Identity and date succeed as soon as there is a tree, even with no field set. The dose
    // readers return true only if there is text to show.
    EXPECT_TRUE(GetDeviceIdentity(bare, a, b, c, d));
    EXPECT_TRUE(GetExposureDateTime(bare, a, b));
    EXPECT_FALSE(GetDoseText(bare, a));

    // A dose of blanks only counts as missing, and surrounding blanks are cut from real values: "
    // 3 mGy " is returned as "3 mGy".
    auto xml = Device(rqitIntra, {{"dose", "   "}, {"series_dose", " 3 mGy "}, {"X_ray_tube_kV", "70"},
                                  {"device_type", " VQ30 "}, {"date_of_exposure", "2020-01-01"}});
    EXPECT_FALSE(GetDoseText(xml, a));
    EXPECT_TRUE(GetSeriesDoseText(xml, a));
    EXPECT_EQ(a, "3 mGy");
    EXPECT_FALSE(GetSeriesExposureTimeText(xml, a));
    GetExposureValues(xml, a, b, c);
    EXPECT_EQ(a, "70");
    GetDeviceIdentity(xml, a, b, c, d);
    EXPECT_EQ(b, "VQ30");
    GetExposureDateTime(xml, a, b);
    EXPECT_EQ(a, "2020-01-01");
}

TEST(DeviceData, HounsfieldRescale)
{
    double slope = 0, intercept = 0;
    // A decimal comma is accepted, so "1,5" reads as 1.5.
    EXPECT_TRUE(GetHounsfieldRescale(Device(rqitCBCTVolume, {{"hounsfield_rescale_slope", "1,5"},
                                                              {"hounsfield_rescale_intercept", "-1024"}}),
                                     slope, intercept));
    EXPECT_DOUBLE_EQ(slope, 1.5);
    EXPECT_DOUBLE_EQ(intercept, -1024);
    // The two values are valid only as a pair. The intercept cannot be read, so the good slope of
    // 2 is dropped as well and both fall back to 1 and 0, replacing the results of the call
    // before.
    EXPECT_FALSE(GetHounsfieldRescale(Device(rqitCBCTVolume, {{"hounsfield_rescale_slope", "2"},
                                                               {"hounsfield_rescale_intercept", "abc"}}),
                                      slope, intercept));
    EXPECT_EQ(slope, 1.0);
    EXPECT_EQ(intercept, 0.0);

    auto xml = NewXml();
    // The tree has no device_data yet, so the setter has to create it. Whole numbers are written
    // without decimals: 1.0 becomes "1".
    SetHounsfieldRescale(xml, 1.0, -1024.5);
    EXPECT_EQ(xml->GetChild("device_data")->GetAttributeChildValue("hounsfield_rescale_slope"), "1");
    EXPECT_EQ(xml->GetChild("device_data")->GetAttributeChildValue("hounsfield_rescale_intercept"), "-1024.5");
    // With the marks cleared, writing the same pair again must leave the tree unmodified.
    ClearModified(xml);
    SetHounsfieldRescale(xml, 1.0, -1024.5);
    EXPECT_FALSE(AnyModified(*xml));
}

TEST(DeviceData, ProgramDisplayName)
{
    struct Case { TRQImageType type; const char* cbct; const char* code; const char* expected; };
    // The table name is used for panorama and scout images that have a CBCT source id and a
    // numeric code, where " 12 " with blanks still counts as 12. A number without a row, such as
    // 373, gives an empty name, whereas "abc" is no code at all and falls back to the device's own
    // name.
    const Case cases[] = {
        {rqitIntra, "2", "364", "Device name"},
        {rqitPanorama, "2", "364", "Standard panoramic"},
        {rqitCBCTScout, "5", " 12 ", "Pixel calibration"},
        {rqitPanorama, "2", "373", ""},
        {rqitPanorama, nullptr, "364", "Device name"},
        {rqitPanorama, "2", "abc", "Device name"},
    };
    for (const auto& c : cases)
    {
        // The device name is present in every case, so an empty result means that the fallback was
        // deliberately not taken.
        auto xml = Device(c.type, {{"program_code", c.code}, {"program_name", "Device name"}});
        if (c.cbct)
            PutAttr(xml, {"device_data"}, "cbct_source_id", c.cbct);
        EXPECT_EQ(GetProgramDisplayName(xml), c.expected) << int(c.type) << " " << c.code;
    }
}

TEST(DeviceData, ProgrammeMessageTests)
{
    struct Case { TRQImageType type; const char* msg; bool vts; bool qa; bool slashE; };
    // The VTS and QA tests compare the start of the message without regard to case, and VTS also
    // skips leading blanks and needs a panorama image. The slash test looks at the end of the
    // first word only: "ABC/E more words" matches, but in "ABC X/E" the first word is "ABC".
    const Case cases[] = {
        {rqitPanorama, "  p11VTS standard", true, false, false},
        {rqitCephalo, "P11vts", false, false, false},
        {rqitPanorama, "P11vt", false, false, false},
        {rqitIntra, "P0PanQA", false, true, false},
        {rqitIntra, "p0cephqa more", false, true, false},
        {rqitIntra, "P0Pan", false, false, false},
        {rqitIntra, "ABC/E more words", false, false, true},
        {rqitIntra, "abc/e", false, false, true},
        {rqitIntra, "/E", false, false, true},
        {rqitIntra, "ABC X/E", false, false, false},
        {rqitIntra, "E", false, false, false},
        {rqitIntra, "", false, false, false},
    };
    for (const auto& c : cases)
    {
        auto xml = Device(c.type, {{"program_msg", c.msg}});
        EXPECT_EQ(IsPanoramaVtsProgram(xml), c.vts) << c.msg;
        EXPECT_EQ(IsQaProgram(xml), c.qa) << c.msg;
        EXPECT_EQ(IsSlashEProgramMsg(xml), c.slashE) << c.msg;
    }
    EXPECT_TRUE(IsPanoramaVtsProgramMsg(rqitPanorama, "P11VTS"));
    EXPECT_FALSE(IsQaProgram(NewXml()));
}

TEST(DeviceData, ServiceProgrammesAndMeasurability)
{
    struct Case { TRQImageType type; const char* cbct; const char* code; const char* burned; bool flagged; bool measurable; };
    // Code 336 is flagged for a scout with a source id but not without one. In these cases a scout
    // is measurable only when flagged, and a projection is not. A panorama loses measurability
    // through a burned slice scout or 3D measurement, while a burned image number does no harm.
    const Case cases[] = {
        {rqitCBCTScout, "5", "336", nullptr, true, true},
        {rqitCBCTScout, "5", "364", nullptr, false, false},
        {rqitCBCTScout, nullptr, "336", nullptr, false, false},
        {rqitPanorama, "2", "12", "slice_scout", true, false},
        {rqitPanorama, nullptr, "", "measurement_3d", false, false},
        {rqitPanorama, nullptr, "", "image_number", false, true},
        {rqitProjection, nullptr, "", nullptr, false, false},
        {rqitIntra, "2", "701", nullptr, false, true},
    };
    for (const auto& c : cases)
    {
        auto xml = Device(c.type, {{"program_code", c.code}});
        if (c.cbct)
            PutAttr(xml, {"device_data"}, "cbct_source_id", c.cbct);
        // A burned item is marked by the mere presence of its element, so no value is written.
        if (c.burned)
            Path(xml, {"image_processing", "burned_items", c.burned});
        EXPECT_EQ(IsFlaggedCbctProgram(xml), c.flagged) << int(c.type) << " " << c.code;
        EXPECT_EQ(IsMeasurableImage(xml), c.measurable) << int(c.type) << " " << c.code;
    }
}

}  // namespace device_data_test
