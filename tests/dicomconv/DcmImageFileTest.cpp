// Image XML of DICOM files as the DICOM image loader gives it, filled from
// the file's data set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicomconv/ConversionTestHelpers.h"
#include "dicomconv/DcmDataUtils.h"
#include "support/dicom/DicomFixtures.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"

namespace {

// An intra-oral image file with acquisition values, one tooth and, when
// embeddedXml is set, the program's private element holding that image XML.
std::string WriteIntraOralFile(const dicomtest::TempFolder& folder, const std::string& name,
                               const std::string& embeddedXml)
{
    dicomtest::ImageSpec spec;
    spec.sopClassUid = "1.2.840.10008.5.1.4.1.1.1.3.1";
    auto file = dicomtest::MakeImage(spec);
    DcmDataset& data = *file->getDataset();
    data.putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\");
    data.putAndInsertString(DCM_ContentDate, "20210315");
    data.putAndInsertString(DCM_ContentTime, "142030.25");
    data.putAndInsertString(DCM_ImageComments, "Bitewing left");
    data.putAndInsertString(DCM_KVP, "60");
    data.putAndInsertString(DCM_ExposureTime, "80");
    data.putAndInsertString(DCM_ImagerPixelSpacing, "0.0185\\0.0185");
    dicomtest::AddSequence(data, DCM_PrimaryAnatomicStructureSequence, 1, [](DcmItem& item, int) {
        item.putAndInsertString(DCM_CodeValue, "T-54390");
        item.putAndInsertString(DCM_CodingSchemeDesignator, "SNM3");
    });
    if (!embeddedXml.empty())
        dicomtest::AddPrivateBlock(data, 0x000D, 0x10, GetOwnPrivateCreatorCode(), embeddedXml);
    const std::string path = folder.File(name);
    dicomtest::SaveFile(*file, path);
    return path;
}

CSafePtr<CXmlTreeNode> LoadInfo(const std::string& path)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image"));
    EXPECT_TRUE(node->ParseXml(LoadDicomInfo(path.c_str())));
    return node;
}

class DcmImageFileTest : public ::testing::Test {
protected:
    void SetUp() override { utils.SetDefaultExportTypeMappings(); }

    TDcmDataUtils utils;
    dicomtest::TempFolder folder;
};

TEST_F(DcmImageFileTest, FileWithoutProgramXml)
{
    const CSafePtr<CXmlTreeNode> node = LoadInfo(WriteIntraOralFile(folder, "plain.dcm", ""));
    ASSERT_TRUE(utils.HasImageDicomData(node));
    ASSERT_TRUE(utils.DicomDataToImageXml(node));
    EXPECT_EQ(GetImageModality(node), rqitIntra);
    EXPECT_EQ(Field(node, "general", "original"), "1");
    EXPECT_EQ(Field(node, "general", "original_is_signed"), "0");
    EXPECT_EQ(Field(node, "general", "date_of_image"), "2021-03-15");
    EXPECT_EQ(Field(node, "general", "time_of_image"), "14:20:30");
    EXPECT_EQ(Field(node, "general", "image_notes"), "Bitewing left");
    EXPECT_EQ(Field(node, "device_data", "X_ray_tube_kV"), "60");
    EXPECT_EQ(Field(node, "device_data", "exposure_time"), "0.08");
    EXPECT_EQ(Field(node, "calibration", "pixel_width"), "0.0185");
    EXPECT_EQ(Field(node, "calibration", "pixel_height"), "0.0185");
    std::vector<std::string> teeth;
    GetImageTeeth(node, &teeth, rqtnEuro, false);
    EXPECT_EQ(teeth, std::vector<std::string>{"36"});

    // The patient modules of the same data set carry no patient GUID here.
    std::string xml;
    ASSERT_TRUE(utils.GetImageDicomData(xml, node));
    std::string guid;
    EXPECT_FALSE(utils.GetPatientGuid(xml, guid));
    EXPECT_EQ(utils.GetPatientNameFromDicomData(xml), "Doe, Jane");
}

TEST_F(DcmImageFileTest, FileWithProgramXmlGetsItBack)
{
    const std::string embedded =
        "<image><general><Attribute name=\"modality\">panorama</Attribute>"
        "<Attribute name=\"image_guid\">5e1a9c7d-0b2f-4e38-9a61-2c4d8f0e7b35</Attribute></general>"
        "<calibration><Attribute name=\"pixel_width\">0.1</Attribute>"
        "<Attribute name=\"pixel_height\">0.1</Attribute></calibration></image>";
    const CSafePtr<CXmlTreeNode> node = LoadInfo(WriteIntraOralFile(folder, "own.dcm", embedded));
    ASSERT_TRUE(utils.DicomDataToImageXml(node));
    EXPECT_EQ(GetImageModality(node), rqitPanorama);
    EXPECT_EQ(GetImageGuid(node), "5e1a9c7d-0b2f-4e38-9a61-2c4d8f0e7b35");
    // The stored calibration wins over the file's spacing.
    EXPECT_EQ(Field(node, "calibration", "pixel_width"), "0.1");
    EXPECT_EQ(Field(node, "general", "date_of_image"), "2021-03-15");
    EXPECT_TRUE(utils.HasImageDicomData(node));
}

}  // namespace
