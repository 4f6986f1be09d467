// Series, full-mouth series and images to and from their DICOM data sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/ConversionTestHelpers.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/TestRecord.h"
#include "image/ImageSeries.h"
#include "image/dicom/DicomConverter.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "printing/ImageInformation.h"
#include "printing/PreviewElements.h"

namespace dcm_series_image_test {

namespace {

// Checks how TDcmDataUtils moves values between DICOM data sets and the XML of images, series and
// full-mouth series. The image tests build a TDcmXmlInfo and pass it to Convert, which attaches it
// to an image node and runs DicomDataToImageXml; they then read the fields by section and name.
// Images are tested in the reading direction only, series in both. The full-mouth test repeats
// writes on one record, because it is about which UIDs are kept between them. The last test works
// on two slices and derives the patient orientation and the slice order from their tags.
constexpr TDicomTag kSopClass(0x0008, 0x0016);
constexpr TDicomTag kModalityTag(0x0008, 0x0060);
constexpr TDicomTag kImageType(0x0008, 0x0008);
constexpr TDicomTag kContentDate(0x0008, 0x0023);
constexpr TDicomTag kContentTime(0x0008, 0x0033);
constexpr TDicomTag kImageComments(0x0020, 0x4000);
constexpr TDicomTag kPixelSpacing(0x0028, 0x0030);
constexpr TDicomTag kImagerPixelSpacing(0x0018, 0x1164);
constexpr TDicomTag kSliceThickness(0x0018, 0x0050);
constexpr TDicomTag kKvp(0x0018, 0x0060);
constexpr TDicomTag kTubeCurrent(0x0018, 0x1151);
constexpr TDicomTag kExposureTime(0x0018, 0x1150);
constexpr TDicomTag kAreaDose(0x0018, 0x115E);
constexpr TDicomTag kPixelRepresentation(0x0028, 0x0103);
constexpr TDicomTag kPrimaryAnatomicStructure(0x0008, 0x2228);
constexpr TDicomTag kCodeValue(0x0008, 0x0100);
constexpr TDicomTag kSeriesUid(0x0020, 0x000E);
constexpr TDicomTag kSeriesDate(0x0008, 0x0021);
constexpr TDicomTag kSeriesTime(0x0008, 0x0031);

const char* const kIntraOralProcessing = "1.2.840.10008.5.1.4.1.1.1.3.1";

// Always asks for the same numbering, so the expected values can be plain tooth numbers such as 11
// and 21. An image without teeth gives an empty list.
std::vector<std::string> Teeth(const CSafePtr<CXmlTreeNode>& xml)
{
    std::vector<std::string> teeth;
    GetImageTeeth(xml, &teeth, rqtnEuro, false);
    return teeth;
}

// The private element holds the stored image XML as hexadecimal text, two digits for each byte, so
// tests have to encode what they embed.
std::string HexOf(const std::string& text)
{
    std::string hex;
    DcmTextToHexText(text, hex);
    return hex;
}

class DcmImageTest : public ::testing::Test {
protected:
    // Runs before each test on a newly built converter, so all image conversions here work with
    // the default type mappings.
    void SetUp() override { utils.SetDefaultExportTypeMappings(); }

    // An image XML whose data set is the given one; fills the fields from it.
    CSafePtr<CXmlTreeNode> Convert(TDcmXmlInfo& dataSet, const std::string& imageXml = "<image/>")
    {
        CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image"));
        // The image is parsed first because the data set is attached to this node and the
        // conversion then finds it there. Passing an image with fields of its own lets a test see
        // which of them are kept, replaced or removed.
        EXPECT_TRUE(node->ParseXml(imageXml));
        utils.SetImageDicomData(dataSet.GetXml(), node);
        EXPECT_TRUE(utils.DicomDataToImageXml(node));
        return node;
    }

    // Sets SOP class and modality together, the pair that the type table further down expects to
    // give rqitIntra.
    static void IntraOral(TDcmXmlInfo& dataSet)
    {
        dataSet.SetTagValue(kIntraOralProcessing, kSopClass);
        dataSet.SetTagValue("IO", kModalityTag);
    }

    TDcmDataUtils utils;
};

// Null pointers give false, for a node as for an image. An image without a data set gives true,
// and its XML must stay the same to the last character.
TEST_F(DcmImageTest, NullNodeAndImageWithoutDataSet)
{
    EXPECT_FALSE(utils.DicomDataToImageXml(CSafePtr<CXmlTreeNode>()));
    EXPECT_FALSE(utils.DicomDataToImage(CSafePtr<CImage>()));
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image"));
    ASSERT_TRUE(node->ParseXml("<image><general><Attribute name=\"modality\">intra</Attribute></general></image>"));
    const std::string before = node->GetXml();
    EXPECT_TRUE(utils.DicomDataToImageXml(node));
    EXPECT_EQ(node->GetXml(), before);
}

TEST_F(DcmImageTest, FillsTheImageFields)
{
    TDcmXmlInfo dataSet;
    IntraOral(dataSet);
    dataSet.SetTagValue("ORIGINAL\\PRIMARY", kImageType);
    dataSet.SetTagValue("20240131", kContentDate);
    dataSet.SetTagValue("101500", kContentTime);
    dataSet.SetTagValue("Upper front", kImageComments);
    dataSet.SetTagValue("70", kKvp);
    dataSet.SetTagValue("8", kTubeCurrent);
    // DICOM states the exposure time in milliseconds while the image field is in seconds, so 125
    // becomes 0.125. The dose is scaled as well, by 100: 0.25 becomes 25. Tube voltage and current
    // are taken over unchanged.
    dataSet.SetTagValue("125", kExposureTime);
    dataSet.SetTagValue("0.25", kAreaDose);
    dataSet.SetTagValue("1", kPixelRepresentation);
    ASSERT_TRUE(dataSet.OpenSequence(true, kPrimaryAnatomicStructure));
    // The middle code is no tooth and must be skipped without ending the search: the codes before
    // and after it still give 11 and 21, in the order of the items.
    for (const char* code : {"T-54280", "X-1", "T-54290"}) {
        ASSERT_TRUE(dataSet.AddItem());
        dataSet.SetTagValue(code, kCodeValue);
        dataSet.CloseItem();
    }
    dataSet.CloseSequence();

    const CSafePtr<CXmlTreeNode> node = Convert(dataSet);
    EXPECT_EQ(GetImageModality(node), rqitIntra);
    EXPECT_EQ(Field(node, "general", "original"), "1");
    EXPECT_EQ(Field(node, "general", "original_is_signed"), "1");
    EXPECT_EQ(Field(node, "general", "date_of_image"), "2024-01-31");
    EXPECT_EQ(Field(node, "general", "time_of_image"), "10:15:00");
    EXPECT_EQ(Field(node, "general", "image_notes"), "Upper front");
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_kV"), "70");
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_mA"), "8");
    EXPECT_EQ(Field(node, "device_data", "exposure_time"), "0.125");
    EXPECT_EQ(Field(node, "device_data", "dose"), "25");
    EXPECT_EQ(Teeth(node), (std::vector<std::string>{"11", "21"}));
    // The data set stays with the image.
    std::string xml;
    EXPECT_TRUE(utils.GetImageDicomData(xml, node));
}

// The image's date and time come from the first level of the data set that
// has a date: content, acquisition, series, study; the time always from the
// level that gave the date.
TEST_F(DcmImageTest, DateAndTimeFollowTheDicomPrecedence)
{
    constexpr TDicomTag kAcquisitionDate(0x0008, 0x0022);
    constexpr TDicomTag kAcquisitionTime(0x0008, 0x0032);
    constexpr TDicomTag kStudyDate(0x0008, 0x0020);
    constexpr TDicomTag kStudyTime(0x0008, 0x0030);
    // One level of the data set: the tags of its date and time with the values to store there.
    struct Level {
        TDicomTag date;
        TDicomTag time;
        const char* dateValue;
        const char* timeValue;
    };
    // Every level has its own date and its own time, so a result shows which level it came from,
    // and a time taken from another level than the date would be noticed.
    const Level content{kContentDate, kContentTime, "20240105", "080000"};
    const Level acquisition{kAcquisitionDate, kAcquisitionTime, "20230306", "090100"};
    const Level series{kSeriesDate, kSeriesTime, "20220407", "100200"};
    const Level study{kStudyDate, kStudyTime, "20210508", "110300"};
    struct Case {
        std::vector<Level> levels;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {{content, acquisition, series, study}, "2024-01-05", "08:00:00"},
        {{acquisition, series, study}, "2023-03-06", "09:01:00"},
        {{series, study}, "2022-04-07", "10:02:00"},
        {{study}, "2021-05-08", "11:03:00"},
        // A time without its date does not count; the study's pair is taken.
        {{{kContentDate, kContentTime, "", "235959"}, study}, "2021-05-08", "11:03:00"},
        // A date without time: the time stays empty, not borrowed from below.
        {{{kAcquisitionDate, kAcquisitionTime, "20230306", ""}, study}, "2023-03-06", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.date);
        TDcmXmlInfo dataSet;
        IntraOral(dataSet);
        for (const Level& level : c.levels) {
            // The date is written even when it is empty, while an empty time is left out. So the
            // row with 235959 has a date element without a value, and that level must be passed
            // over together with its time.
            dataSet.SetTagValue(level.dateValue, level.date);
            if (*level.timeValue)
                dataSet.SetTagValue(level.timeValue, level.time);
        }
        const CSafePtr<CXmlTreeNode> node = Convert(dataSet);
        EXPECT_EQ(Field(node, "general", "date_of_image"), c.date);
        EXPECT_EQ(Field(node, "general", "time_of_image"), c.time);
    }
}

TEST_F(DcmImageTest, OriginalFlagFromTheFirstImageTypeValue)
{
    // Only the first of the backslash-separated values decides, in any case of letters, so
    // PRIMARY\ORIGINAL gives 0. A missing image type also writes 0 and does not leave the field
    // out.
    const std::pair<const char*, const char*> cases[] = {
        {"ORIGINAL\\PRIMARY", "1"}, {"original", "1"}, {"OrIgInAl\\SECONDARY", "1"},
        {"DERIVED\\PRIMARY", "0"},  {"", "0"},         {"PRIMARY\\ORIGINAL", "0"}};
    for (const auto& [imageType, flag] : cases) {
        TDcmXmlInfo dataSet;
        if (*imageType)
            dataSet.SetTagValue(imageType, kImageType);
        EXPECT_EQ(Field(Convert(dataSet), "general", "original"), flag) << imageType;
    }
}

TEST_F(DcmImageTest, PixelRepresentationGivesTheSignedFlag)
{
    // A data set without the tag must still give the flag, as 0.
    const std::pair<const char*, const char*> cases[] = {{"1", "1"}, {"0", "0"}, {"", "0"}};
    for (const auto& [value, flag] : cases) {
        TDcmXmlInfo dataSet;
        if (*value)
            dataSet.SetTagValue(value, kPixelRepresentation);
        EXPECT_EQ(Field(Convert(dataSet), "general", "original_is_signed"), flag) << value;
    }
}

// A spacing needs two numbers, so 0.3 alone is dropped as a whole and not combined with the other
// tag. The imager's pair then gives 0.1 as height and 0.2 as width, and the slice thickness gives
// the depth.
TEST_F(DcmImageTest, ImagerPixelSpacingWhenPixelSpacingIsIncomplete)
{
    TDcmXmlInfo dataSet;
    dataSet.SetTagValue("0.3", kPixelSpacing);
    dataSet.SetTagValue("0.1\\0.2", kImagerPixelSpacing);
    dataSet.SetTagValue("0.5", kSliceThickness);
    const CSafePtr<CXmlTreeNode> node = Convert(dataSet);
    // Row spacing (the pixel height) first.
    EXPECT_EQ(Field(node, "calibration", "pixel_width"), "0.2");
    EXPECT_EQ(Field(node, "calibration", "pixel_height"), "0.1");
    EXPECT_EQ(Field(node, "calibration", "pixel_depth"), "0.5");
}

TEST_F(DcmImageTest, PixelSpacingFirstAndAnExistingCalibrationIsKept)
{
    TDcmXmlInfo dataSet;
    dataSet.SetTagValue("0.25\\0.125", kPixelSpacing);
    dataSet.SetTagValue("0.1\\0.2", kImagerPixelSpacing);
    dataSet.SetTagValue("2", kSliceThickness);
    const CSafePtr<CXmlTreeNode> fresh = Convert(dataSet);
    EXPECT_EQ(Field(fresh, "calibration", "pixel_width"), "0.125");
    EXPECT_EQ(Field(fresh, "calibration", "pixel_height"), "0.25");

    // The calibration that is already there blocks the whole group: neither size is replaced, not
    // even the one written with a decimal comma, and no depth is added although the data set has a
    // slice thickness.
    const CSafePtr<CXmlTreeNode> calibrated =
        Convert(dataSet, "<image><calibration><Attribute name=\"pixel_width\">0.07</Attribute>"
                         "<Attribute name=\"pixel_height\">0,07</Attribute></calibration></image>");
    EXPECT_EQ(Field(calibrated, "calibration", "pixel_width"), "0.07");
    EXPECT_EQ(Field(calibrated, "calibration", "pixel_height"), "0,07");
    EXPECT_FALSE(HasField(calibrated, "calibration", "pixel_depth"));
}

// The spacing of a data set is the device's pixel size: the measurement
// reads it, and the print editor's Scale and Physical Width rows say that
// the image's size comes from the device, whichever spacing gave it.
TEST_F(DcmImageTest, SpacingIsThePixelSizeTheMeasurementAndThePrintStatusRead)
{
    const struct {
        const char* Pixel;
        const char* Imager;
        double Width;
        double Height;
    } cases[] = {{"0.5\\0.5", "", 0.5, 0.5}, {"", "0.25\\0.125", 0.125, 0.25}};
    // The second row has two different numbers on purpose, so that swapped width and height would
    // show: 0.25\0.125 means a height of 0.25 and a width of 0.125.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pixel) + " / " + c.Imager);
        TDcmXmlInfo dataSet;
        if (*c.Pixel)
            dataSet.SetTagValue(c.Pixel, kPixelSpacing);
        if (*c.Imager)
            dataSet.SetTagValue(c.Imager, kImagerPixelSpacing);
        const CSafePtr<CXmlTreeNode> node = Convert(dataSet);
        double width = 0, height = 0;
        // Starts as true so that the false expected below can only come from the call. False means
        // that the size is the device's and not a user's calibration.
        bool calibrated = true;
        ASSERT_TRUE(GetPixelSize(node, width, height, calibrated));
        EXPECT_DOUBLE_EQ(width, c.Width);
        EXPECT_DOUBLE_EQ(height, c.Height);
        EXPECT_FALSE(calibrated);
        TRQBitmap record;
        record.BitmapType = BT_IMAGE;
        record.ImageXml = node->GetXml();
        std::vector<std::string> captions;
        // The rows are made from the image's XML text alone, the same way the print editor gets
        // them. The comparison also fixes their order, the scale before the physical width.
        for (const TImageInfoRow& row : GetImageInfoRows(record, TImageInfoContext()))
            if (row.Item == II_SCALE || row.Item == II_PHYSICAL_WIDTH)
                captions.push_back(row.Caption);
        EXPECT_EQ(captions, (std::vector<std::string>{"Scale (From device)", "Physical Width (From device)"}));
    }
    // A pixel size the device data hold already stays.
    TDcmXmlInfo dataSet;
    dataSet.SetTagValue("0.5\\0.5", kPixelSpacing);
    const CSafePtr<CXmlTreeNode> node =
        Convert(dataSet, "<image><device_data><Attribute name=\"pixel_width\">0.07</Attribute>"
                         "<Attribute name=\"pixel_height\">0.07</Attribute></device_data></image>");
    EXPECT_EQ(Field(node, "device_data", "pixel_width"), "0.07");
    // Unlike an existing calibration, a size in the device data does not stop the data set's
    // spacing from being written; the two live in separate sections.
    EXPECT_EQ(Field(node, "calibration", "pixel_width"), "0.5");
}

TEST_F(DcmImageTest, NoSpacingWritesNoCalibration)
{
    TDcmXmlInfo dataSet;
    // One unreadable number spoils the pair. The slice thickness is valid but not enough by
    // itself, so the calibration section must not be created at all.
    dataSet.SetTagValue("0.1\\abc", kPixelSpacing);
    dataSet.SetTagValue("1", kSliceThickness);
    EXPECT_FALSE(Convert(dataSet)->GetChild("calibration").IsValid());
}

TEST_F(DcmImageTest, EnhancedCtFunctionalGroupsFillEmptyExposureValues)
{
    TDcmXmlInfo dataSet;
    // A value made only of blanks counts as empty, so the one in the functional groups may take
    // its place.
    dataSet.SetTagValue("  ", kKvp);
    // The exposure values sit two levels down: an outer sequence with one item, which holds one
    // sequence for the tube voltage and another for exposure time and current. The time is
    // converted here as well, 250 to 0.25.
    ASSERT_TRUE(dataSet.OpenSequence(true, TDicomTag(0x5200, 0x9229)));
    ASSERT_TRUE(dataSet.AddItem());
    ASSERT_TRUE(dataSet.OpenSequence(true, TDicomTag(0x0018, 0x9325)));
    ASSERT_TRUE(dataSet.AddItem());
    dataSet.SetTagValue("90", kKvp);
    // Each item and sequence has to be closed before the next one opens. Otherwise the second
    // inner sequence would end up inside the first instead of beside it.
    dataSet.CloseItem();
    dataSet.CloseSequence();
    ASSERT_TRUE(dataSet.OpenSequence(true, TDicomTag(0x0018, 0x9321)));
    ASSERT_TRUE(dataSet.AddItem());
    dataSet.SetTagValue("250", TDicomTag(0x0018, 0x9328));
    dataSet.SetTagValue("6.3", TDicomTag(0x0018, 0x9330));
    dataSet.CloseItem();
    dataSet.CloseSequence();
    dataSet.CloseItem();
    dataSet.CloseSequence();
    // Values of the root item after the sequence are still read there.
    dataSet.SetTagValue("DERIVED", kImageType);

    const CSafePtr<CXmlTreeNode> node = Convert(dataSet);
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_kV"), "90");
    EXPECT_EQ(Field(node, "device_data", "exposure_time"), "0.25");
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_mA"), "6.3");
    EXPECT_EQ(Field(node, "general", "original"), "0");
}

// A text that is no number must not overwrite the exposure time the image already has. The
// voltage, for which the data set has no tag, stays too, and no dose field is added.
TEST_F(DcmImageTest, UnparsableExposureLeavesTheStoredValues)
{
    TDcmXmlInfo dataSet;
    dataSet.SetTagValue("abc", kExposureTime);
    const CSafePtr<CXmlTreeNode> node =
        Convert(dataSet, "<image><device_data><Attribute name=\"exposure_time\">0.5</Attribute>"
                         "<Attribute name=\"X_ray_tube_kV\">60</Attribute></device_data></image>");
    EXPECT_EQ(Field(node, "device_data", "exposure_time"), "0.5");
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_kV"), "60");
    EXPECT_FALSE(HasField(node, "device_data", "dose"));
}

TEST_F(DcmImageTest, TeethComeOnlyFromTheDataSet)
{
    // The image starts with tooth 36, which the data set does not confirm. Both data sets must
    // remove it: the one without the anatomic sequence and the one whose only code stands for no
    // tooth.
    const std::string withTeeth =
        "<image><general><teeth><tooth number=\"36\"/></teeth></general></image>";
    TDcmXmlInfo noSequence;
    EXPECT_TRUE(Teeth(Convert(noSequence, withTeeth)).empty());

    TDcmXmlInfo noToothCodes;
    ASSERT_TRUE(noToothCodes.OpenSequence(true, kPrimaryAnatomicStructure));
    ASSERT_TRUE(noToothCodes.AddItem());
    noToothCodes.SetTagValue("T-D1213", kCodeValue);
    noToothCodes.CloseItem();
    noToothCodes.CloseSequence();
    const CSafePtr<CXmlTreeNode> node = Convert(noToothCodes, withTeeth);
    EXPECT_TRUE(Teeth(node).empty());
    // The teeth element itself has to go, not just its content, while the general section around
    // it stays.
    EXPECT_FALSE(node->GetChild("general")->GetChild("teeth").IsValid());
}

TEST_F(DcmImageTest, ImageTypeFromSopClassAndModality)
{
    // The type follows from SOP class and modality together. The last two rows show the fallback:
    // CR and MR, the latter without a SOP class, both end as rqitPhoto.
    const std::tuple<const char*, const char*, TRQImageType> cases[] = {
        {kIntraOralProcessing, "IO", rqitIntra},
        {"1.2.840.10008.5.1.4.1.1.1.1", "PX", rqitPanorama},
        {"1.2.840.10008.5.1.4.1.1.2", "CT", rqitCBCTVolume},
        {"1.2.840.10008.5.1.4.1.1.1", "CR", rqitPhoto},
        {"", "MR", rqitPhoto},
    };
    for (const auto& [sopClass, modality, expected] : cases) {
        TDcmXmlInfo dataSet;
        dataSet.SetTagValue(sopClass, kSopClass);
        dataSet.SetTagValue(modality, kModalityTag);
        EXPECT_EQ(GetImageModality(Convert(dataSet)), expected) << modality;
    }
}

TEST_F(DcmImageTest, StoredImageXmlIsRestoredUnderEitherCreatorCode)
{
    // This embedded XML takes the place of the whole image, so old_field disappears and sections
    // that DICOM tags do not fill, such as image_processing, come back. Its modality is mapped,
    // not copied: VT_projection becomes rqitPanorama although the data set says IO.
    const std::string embedded =
        "<image><general><Attribute name=\"modality\">VT_projection</Attribute>"
        "<Attribute name=\"image_guid\">0c2f</Attribute></general>"
        "<image_processing><Attribute name=\"gamma\">1.2</Attribute></image_processing></image>";
    for (const std::string& creator : {GetOwnPrivateCreatorCode(), GetOtherPrivateCreatorCode()}) {
        SCOPED_TRACE(creator);
        TDcmXmlInfo dataSet;
        IntraOral(dataSet);
        ASSERT_TRUE(dataSet.SetPrivateTagValue(HexOf(embedded), TDicomPrivateTag(0x000D, 0x00, creator)));
        const CSafePtr<CXmlTreeNode> node = Convert(dataSet, "<image><old_field/></image>");
        EXPECT_FALSE(node->GetChild("old_field").IsValid());
        EXPECT_EQ(Field(node, "general", "image_guid"), "0c2f");
        EXPECT_EQ(Field(node, "image_processing", "gamma"), "1.2");
        // A projection comes back as a panorama, not as the data set's intra-oral type.
        EXPECT_EQ(GetImageModality(node), rqitPanorama);
        std::string xml;
        // Replacing the image's XML must not lose the attached data set. Its modality is still IO,
        // so the panorama type was not written back into it.
        ASSERT_TRUE(utils.GetImageDicomData(xml, node));
        EXPECT_EQ(TDcmXmlInfo(xml).GetTagValue(kModalityTag), "IO");
    }
}

TEST_F(DcmImageTest, RestoredReconstructionBecomesIntra)
{
    // This data set names neither SOP class nor modality; the type is expected from the embedded
    // XML, whose VT_reconstruction becomes rqitIntra.
    TDcmXmlInfo dataSet;
    dataSet.SetPrivateTagValue(
        HexOf("<image><general><Attribute name=\"modality\">VT_reconstruction</Attribute></general></image>"),
        TDicomPrivateTag(0x000D, 0x00, GetOwnPrivateCreatorCode()));
    EXPECT_EQ(GetImageModality(Convert(dataSet)), rqitIntra);
}

TEST_F(DcmImageTest, StoredImageXmlPaddedToEvenLengthIsRestored)
{
    // Written as OB, a value of odd length carries one zero byte of padding.
    std::string embedded = "<image><general><Attribute name=\"modality\">cephalo</Attribute></general></image>";
    // Makes the length odd whatever the literal's length is, because only then does the single
    // zero byte, added below as the hex digits 00, bring the value to an even length. The blank
    // after the closing tag does no harm to the XML.
    if (embedded.size() % 2 == 0)
        embedded += ' ';
    TDcmXmlInfo dataSet;
    dataSet.SetPrivateTagValue(HexOf(embedded) + "00", TDicomPrivateTag(0x000D, 0x00, GetOwnPrivateCreatorCode()));
    EXPECT_EQ(GetImageModality(Convert(dataSet)), rqitCephalo);
}

TEST_F(DcmImageTest, PrivateElementThatIsNoXmlIsIgnored)
{
    // Three ways to be unusable: plain text in valid hex, text that is not hex, and hex of XML
    // whose tags do not match. In each case the image keeps its own content and is filled from the
    // ordinary tags, so an unusable element is not an error.
    for (const std::string& value : {HexOf("just text"), std::string("ZZ01"), HexOf("<image><open></image>")}) {
        TDcmXmlInfo dataSet;
        IntraOral(dataSet);
        dataSet.SetPrivateTagValue(value, TDicomPrivateTag(0x000D, 0x00, GetOwnPrivateCreatorCode()));
        const CSafePtr<CXmlTreeNode> node = Convert(dataSet, "<image><kept/></image>");
        EXPECT_TRUE(node->GetChild("kept").IsValid()) << value;
        EXPECT_EQ(GetImageModality(node), rqitIntra) << value;
    }
}

TEST_F(DcmImageTest, ImageFromADicomFile)
{
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, 1));
    // The image needs an info node before the data set can be attached, because the data set is
    // stored there and DicomDataToImage writes its fields into the same node.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    TDcmXmlInfo dataSet;
    IntraOral(dataSet);
    dataSet.SetTagValue("20200202", kContentDate);
    utils.SetImageDicomData(dataSet.GetXml(), image->info);
    EXPECT_TRUE(utils.DicomDataToImage(image));
    EXPECT_EQ(Field(image->info, "general", "date_of_image"), "2020-02-02");
}

// Loads no type mappings, unlike the image fixture; the series tests deal only with UIDs, dates
// and times.
class DcmSeriesTest : public ::testing::Test {
protected:
    TDcmDataUtils utils;
};

TEST_F(DcmSeriesTest, SeriesRoundTrip)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesDicomUid(series->GetInfo(), "1.2.3.44");
    series->SetInfoValue("date_of_series", "2023-12-24");
    series->SetInfoValue("time_of_series", "18:30:05");
    ASSERT_TRUE(utils.SeriesToDicomData(series));
    EXPECT_EQ(utils.GetSeriesInstanceUid(series->GetInfo()), "1.2.3.44");
    CSafePtr<TDcmXmlInfo> info;
    ASSERT_TRUE(utils.GetSeriesDcmXmlInfo(series->GetInfo(), info));
    EXPECT_EQ(info->GetTagValue(kSeriesDate), "20231224");

    // A new series ensures that the values checked below come from the data set and not from the
    // series that was written.
    CSafePtr<CImageSeries> back(new CImageSeries(CGuid(0)));
    utils.SetSeriesDicomData(info->GetXml(), back->GetInfo());
    ASSERT_TRUE(utils.DicomDataToSeries(back));
    EXPECT_EQ(back->GetInfoValue("DICOM_uid"), "1.2.3.44");
    // The one series UID fills two fields, DICOM_uid and DICOM_series_id, though only the UID was
    // set on the original series.
    EXPECT_EQ(back->GetInfoValue("DICOM_series_id"), "1.2.3.44");
    EXPECT_EQ(back->GetInfoValue("date_of_series"), "2023-12-24");
    EXPECT_EQ(back->GetInfoValue("time_of_series"), "18:30:05");
}

// Null is refused in both directions. A series without a data set is read successfully and keeps
// its date.
TEST_F(DcmSeriesTest, SeriesWithoutDataSet)
{
    EXPECT_FALSE(utils.DicomDataToSeries(CSafePtr<CImageSeries>()));
    EXPECT_FALSE(utils.SeriesToDicomData(CSafePtr<CImageSeries>()));
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    series->SetInfoValue("date_of_series", "2023-12-24");
    EXPECT_TRUE(utils.DicomDataToSeries(series));
    EXPECT_EQ(series->GetInfoValue("date_of_series"), "2023-12-24");

    // Writing creates the data set with its three tags, also when empty.
    CSafePtr<CImageSeries> empty(new CImageSeries(CGuid(0)));
    ASSERT_TRUE(utils.SeriesToDicomData(empty));
    CSafePtr<TDcmXmlInfo> info;
    ASSERT_TRUE(utils.GetSeriesDcmXmlInfo(empty->GetInfo(), info));
    EXPECT_TRUE(info->TagExists(kSeriesUid));
    EXPECT_TRUE(info->TagExists(kSeriesDate));
    EXPECT_TRUE(info->TagExists(kSeriesTime));
    // A plain write invents no UID: the tag exists but stays empty. The full-mouth conversion
    // below differs in this, since it creates one.
    EXPECT_EQ(utils.GetSeriesInstanceUidFromDicomData(info->GetXml()), "");
}

// Looks at direct children only, which is where the full-mouth record keeps one
// series_instance_uid element for each image type.
int CountUidElements(CXmlTreeNode& node)
{
    int count = 0;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        count += node.GetChildAt(i)->GetName() == "series_instance_uid" ? 1 : 0;
    return count;
}

TEST_F(DcmSeriesTest, FullMouthSeriesKeepsOneSeriesUidPerImageType)
{
    EXPECT_FALSE(utils.FMSeriesToDicomData(rqitIntra, nullptr));
    // The record starts without any UID, so the first write has to create one for the intra-oral
    // images and store it in the record as well as in the data set.
    TTestRecord fms("full_mouth_series");
    fms.SetValue("date", "2022-06-01");
    fms.SetValue("time", "09:00:00");

    ASSERT_TRUE(utils.FMSeriesToDicomData(rqitIntra, &fms));
    std::string xml;
    ASSERT_TRUE(utils.GetFMSeriesDicomData(&fms, xml));
    const std::string intraUid = utils.GetSeriesInstanceUidFromDicomData(xml);
    EXPECT_FALSE(intraUid.empty());
    EXPECT_EQ(TDcmXmlInfo(xml).GetTagValue(kSeriesDate), "20220601");
    EXPECT_EQ(TDcmXmlInfo(xml).GetTagValue(kSeriesTime), "090000");

    // Writing the same type again must find the stored UID and reuse it. A new one would split the
    // images of one series, and a second element would make the lookup by type ambiguous.
    ASSERT_TRUE(utils.FMSeriesToDicomData(rqitIntra, &fms));
    utils.GetFMSeriesDicomData(&fms, xml);
    EXPECT_EQ(utils.GetSeriesInstanceUidFromDicomData(xml), intraUid);
    EXPECT_EQ(CountUidElements(fms.node), 1);

    // Another image type gets a UID and an element of its own. The data set now holds the photo
    // UID, while the intra-oral one remains in the record, as the last check shows.
    ASSERT_TRUE(utils.FMSeriesToDicomData(rqitPhoto, &fms));
    utils.GetFMSeriesDicomData(&fms, xml);
    const std::string photoUid = utils.GetSeriesInstanceUidFromDicomData(xml);
    EXPECT_NE(photoUid, intraUid);
    EXPECT_EQ(CountUidElements(fms.node), 2);
    const tXmlTreeNodePtr photo = fms.node.GetChild("series_instance_uid modality=\"photo\"");
    ASSERT_TRUE(photo.IsValid());
    EXPECT_EQ(photo->GetValue(), photoUid);
    EXPECT_EQ(fms.node.GetChild("series_instance_uid modality=\"intra\"")->GetValue(), intraUid);
}

TEST(DcmSliceOrientation, OrientationAndSliceOrder)
{
    TDcmDataUtils utils;
    // Builds one slice from its orientation and position. An empty orientation leaves that tag
    // out, whereas the position is always set.
    const auto slice = [](const char* orientation, const char* position) {
        CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo());
        if (*orientation)
            info->SetTagValue(orientation, TDicomTag(0x0020, 0x0037));
        info->SetTagValue(position, TDicomTag(0x0020, 0x0032));
        return info;
    };
    // Directions along +x, -x and +z give horz 4, 3 and 1; +y, -y and -z give vert 5, 6 and 2. A
    // value of 0.5 or an orientation of five numbers gives 0. For the order, z rising from 10 to
    // 12.5 gives 1 and falling 2, x falling 3, y rising 5. A change in both y and z gives 0, and
    // so does the fourth row, where x is written 0 in one slice and 0.0 in the other.
    struct {
        const char* orientation;
        const char* first;
        const char* second;
        char horz, vert, order;
    } cases[] = {
        {"1\\0\\0\\0\\1\\0", "0\\0\\10", "0\\0\\12.5", 4, 5, 1},
        {"0.5\\0\\0\\0\\1\\0", "0\\0\\12.5", "0\\0\\10", 0, 5, 2},
        {"1\\0\\0\\0\\1", "0\\0\\10", "0\\1\\12", 0, 0, 0},
        {"-1\\0\\0\\0\\-1\\0", "0\\0\\10", "0.0\\0\\12", 3, 6, 0},
        {"0\\0\\1\\0\\0\\-1", "5\\0\\0", "2\\0\\0", 1, 2, 3},
        {"", "0\\3\\0", "0\\4.5\\0", 0, 0, 5},
    };
    for (const auto& c : cases) {
        // No row expects 9, so an output the call leaves untouched fails the comparison, also
        // where the expected code is 0.
        char horz = 9, vert = 9, order = 9;
        utils.GetPatientOrientationFromDicomData(horz, vert, slice(c.orientation, c.first),
                                                 slice(c.orientation, c.second), order);
        EXPECT_EQ(horz, c.horz) << c.orientation;
        EXPECT_EQ(vert, c.vert) << c.orientation;
        EXPECT_EQ(order, c.order) << c.first << " -> " << c.second;
    }
    char horz = 9, vert = 9, order = 9;
    // Without slices the call must still set its outputs: all three go from 9 to 0, which makes
    // the sum 0.
    utils.GetPatientOrientationFromDicomData(horz, vert, CSafePtr<TDcmXmlInfo>(), CSafePtr<TDcmXmlInfo>(), order);
    EXPECT_EQ(horz + vert + order, 0);
}

}  // namespace

}  // namespace dcm_series_image_test
