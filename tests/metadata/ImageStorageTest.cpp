/*
 * Checks the readers and writers for pixel sizes, store and commitment status and the original
 * flag, which keep their values as attribute texts under calibration, device_data and general.
 * Reader tests plant raw texts, including badly formed ones, and compare the parsed result; writer
 * tests look at the stored text or read it back. Output variables often start with values the call
 * should not return, so an output left unwritten is noticed.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageStorage.h"

using namespace mdtest;

namespace {

// A null argument leaves that attribute out, and a group whose arguments are all null is not
// created. This lets a test tell a missing value from an unreadable one such as "x".
tXmlTreeNodePtr WithSizes(const char* calWidth, const char* calHeight, const char* calibrated, const char* devWidth,
                          const char* devHeight)
{
    auto xml = NewXml();
    if (calWidth || calHeight || calibrated)
        Path(xml, {"calibration"});
    if (calWidth)
        PutAttr(xml, {"calibration"}, "pixel_width", calWidth);
    if (calHeight)
        PutAttr(xml, {"calibration"}, "pixel_height", calHeight);
    if (calibrated)
        PutAttr(xml, {"calibration"}, "calibrated", calibrated);
    if (devWidth)
        PutAttr(xml, {"device_data"}, "pixel_width", devWidth);
    if (devHeight)
        PutAttr(xml, {"device_data"}, "pixel_height", devHeight);
    return xml;
}

} // namespace

TEST(ImageStorage, PixelSizeSources)
{
    struct Case
    {
        const char *calW, *calH, *calibrated, *devW, *devH;
        bool result;
        double w, h;
        bool isCalibrated;
    };
    // Calibration sizes win over device_data, but as a pair: in the fourth row the width "x" is
    // unreadable, so both sizes come from device_data and the calibrated flag is dropped although
    // it is "1". The third row shows that a decimal comma and surrounding spaces are accepted in a
    // size, while "1 " with a trailing space does not count as calibrated.
    const Case cases[] = {
        {"0.1", "0.2", nullptr, nullptr, nullptr, true, 0.1, 0.2, false},
        {"0.1", "0.2", "1", "0.5", "0.5", true, 0.1, 0.2, true},
        {"0,1", " 0.2 ", "1 ", nullptr, nullptr, true, 0.1, 0.2, false},
        {"x", "0.2", "1", "0.05", "0.06", true, 0.05, 0.06, false},
        {nullptr, nullptr, nullptr, "0.05", "0.06", true, 0.05, 0.06, false},
        {nullptr, nullptr, nullptr, nullptr, nullptr, false, 0.0, 0.0, false},
        {"0.1", nullptr, "1", nullptr, nullptr, false, 0.0, 0.0, false},
    };
    for (const auto& c : cases)
    {
        double w = -1, h = -1;
        bool calibrated = true;
        EXPECT_EQ(GetPixelSize(WithSizes(c.calW, c.calH, c.calibrated, c.devW, c.devH), w, h, calibrated), c.result);
        EXPECT_DOUBLE_EQ(w, c.w);
        EXPECT_DOUBLE_EQ(h, c.h);
        EXPECT_EQ(calibrated, c.isCalibrated);
    }
    double w = -1, h = -1;
    bool calibrated = true;
    EXPECT_FALSE(GetPixelSize(tXmlTreeNodePtr(), w, h, calibrated));
    EXPECT_EQ(w, 0.0);
    EXPECT_FALSE(calibrated);
}

TEST(ImageStorage, VoxelSizeAndPixelSizeWriters)
{
    auto xml = NewXml();
    SetVoxelSize(xml, 0.125, 0.25, 0.5, true);
    auto calibration = xml->GetChild("calibration");
    EXPECT_EQ(calibration->GetAttributeChildValue("pixel_width"), "0.125");
    EXPECT_EQ(calibration->GetAttributeChildValue("pixel_depth"), "0.5");
    EXPECT_EQ(calibration->GetAttributeChildValue("calibrated"), "1");
    double w, h, d;
    bool calibrated = false;
    EXPECT_TRUE(GetVoxelSize(xml, w, h, d, calibrated));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_TRUE(calibrated);

    // Writing a two-dimensional size has to remove the old depth; otherwise 0.5 would be read
    // together with the new 0.1 x 0.1. The failed voxel read then resets its sizes to 0, while the
    // pixel size stays readable.
    SetPixelSize(xml, 0.1, 0.1, false);
    EXPECT_FALSE(FindAttrNode(calibration, "pixel_depth").Get());
    EXPECT_FALSE(GetVoxelSize(xml, w, h, d, calibrated));
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(GetPixelSize(xml, w, h, calibrated));
    EXPECT_DOUBLE_EQ(w, 0.1);
    EXPECT_FALSE(calibrated);

    // Neither a calibration without depth nor device_data sizes alone can supply a voxel size.
    auto noDepth = WithSizes("0.1", "0.1", "1", "0.2", "0.2");
    EXPECT_FALSE(GetVoxelSize(noDepth, w, h, d, calibrated));
    EXPECT_FALSE(GetVoxelSize(WithSizes(nullptr, nullptr, nullptr, "0.2", "0.2"), w, h, d, calibrated));
}

TEST(ImageStorage, PhysicalPixelSizePreference)
{
    auto xml = WithSizes("0.1", "0.1", "1", "0.2", "0.2");
    double w, h;
    bool physical = true;
    EXPECT_TRUE(GetPhysicalPixelSize(xml, w, h, physical));
    EXPECT_DOUBLE_EQ(w, 0.1);
    EXPECT_FALSE(physical);
    // Until these two attributes exist, the call succeeds with the ordinary 0.1 size and reports
    // it as not physical. Afterwards 0.3 x 0.4 takes precedence over the calibration.
    PutAttr(xml, {"device_data"}, "physical_pixel_width", "0.3");
    PutAttr(xml, {"device_data"}, "physical_pixel_height", "0.4");
    EXPECT_TRUE(GetPhysicalPixelSize(xml, w, h, physical));
    EXPECT_DOUBLE_EQ(w, 0.3);
    EXPECT_DOUBLE_EQ(h, 0.4);
    EXPECT_TRUE(physical);
    EXPECT_TRUE(GetPhysicalPixelSize(WithSizes("x", nullptr, nullptr, "0.2", "0.25"), w, h, physical));
    EXPECT_DOUBLE_EQ(h, 0.25);
    EXPECT_FALSE(GetPhysicalPixelSize(NewXml(), w, h, physical));
    EXPECT_EQ(w, 0.0);
}

TEST(ImageStorage, PixelPitchClass)
{
    struct Case { const char *w, *h, *calibrated; bool result; bool fine; };
    // Width and height must fall in the same class: 0.03 with 0.06 fails, and so does 0.035 with
    // 0.03. A calibrated image is refused even at 0.03 x 0.03, which passes without the flag.
    const Case cases[] = {
        {"0.03", "0.03", nullptr, true, true},   {"0.06", "0.06", nullptr, true, false},
        {"0.03", "0.06", nullptr, false, false}, {"0.035", "0.03", nullptr, false, false},
        {"0.03", "0.03", "1", false, false},     {"0.025", "0.025", nullptr, false, false},
    };
    for (const auto& c : cases)
    {
        bool fine = false;
        EXPECT_EQ(GetPixelPitchClass(WithSizes(c.w, c.h, c.calibrated, nullptr, nullptr), fine), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(fine, c.fine) << c.w << "x" << c.h;
    }
    // Starts as true because the failing rows above start and end with false, which cannot show
    // whether a failed call writes the output.
    bool fine = true;
    EXPECT_FALSE(GetPixelPitchClass(WithSizes("0.5", "0.5", nullptr, nullptr, nullptr), fine));
    EXPECT_TRUE(fine) << "left unchanged";
}

TEST(ImageStorage, StoreAndCommitmentStatus)
{
    struct Case { const char* text; TRQStoreStatus status; };
    // Letter case and outer spaces are ignored, and "verified" also counts as stored.
    for (const auto& c : {Case{"Stored", rqstStored}, Case{"verified", rqstStored}, Case{"unknown", rqstUnstored},
                          Case{" stored ", rqstStored}})
    {
        auto xml = NewXml();
        PutAttr(xml, {"general"}, "store_status", c.text);
        EXPECT_EQ(GetStoreStatus(xml), c.status) << c.text;
    }
    EXPECT_EQ(GetStoreStatus(tXmlTreeNodePtr()), rqstUnstored);
    EXPECT_EQ(GetCommitmentStatus(NewXml()), rqcmNotSent);

    auto xml = NewXml();
    SetStoreStatus(xml, rqstStored);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("store_status"), "stored");
    SetStoreStatus(xml, static_cast<TRQStoreStatus>(5));
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("store_status"), "");

    // 5 March 2008, 14:07:09 and 09:05:00.
    SetCommitmentStatusAndTime(xml, rqcmWaiting, 39512.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0);
    auto general = xml->GetChild("general");
    EXPECT_EQ(general->GetAttributeChildValue("commitment_status"), "waiting");
    EXPECT_EQ(general->GetAttributeChildValue("commitment_status_date"), "2008-03-05");
    EXPECT_EQ(general->GetAttributeChildValue("commitment_status_time"), "14:07:09");
    EXPECT_EQ(GetCommitmentStatus(xml), rqcmWaiting);
    SetCommitmentStatusAndTime(xml, rqcmSuccess, 39512.0 + (9 * 3600 + 5 * 60) / 86400.0);
    EXPECT_EQ(general->GetAttributeChildValue("commitment_status_time"), "09:05:00");
    SetRetrieveAeTitle(xml, "ARCHIVE");
    EXPECT_EQ(general->GetAttributeChildValue("retrieve_ae_title"), "ARCHIVE");
}

TEST(ImageStorage, OriginalFlag)
{
    struct Case { const char* text; bool original; };
    // Outer spaces are accepted here, unlike in the calibrated flag, but "01x" is not read as 1.
    for (const auto& c : {Case{"1", true}, Case{" 1 ", true}, Case{"01x", false}, Case{"2", false}})
    {
        auto xml = NewXml();
        PutAttr(xml, {"general"}, "original", c.text);
        EXPECT_EQ(GetOriginalFlag(xml), c.original) << c.text;
    }
    EXPECT_FALSE(GetOriginalFlag(NewXml()));
    auto xml = NewXml();
    SetOriginalFlag(xml, true);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("original"), "1");
}

TEST(ImageStorage, RemoveAttributeChildLeavesElementsAndFlagsAlone)
{
    // The name matches but the node is an element, so the attribute removal must find nothing.
    // ParseXml clears the modified flags, which makes the check on them meaningful.
    auto xml = ParseXml("<image><general><pixel_depth>3</pixel_depth></general></image>");
    auto general = xml->GetChild("general");
    EXPECT_FALSE(RemoveAttributeChild(general, "pixel_depth").Get());
    EXPECT_FALSE(general->IsModified());
    EXPECT_TRUE(general->GetChild("pixel_depth").Get());
}
