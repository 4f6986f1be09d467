// The data set layers kept in record XML.

#include <gtest/gtest.h>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/TestRecord.h"

namespace {

const char* const kDataSet =
    "<dicom_item><dicom_tag group=\"0x0010\" element=\"0x0020\"><![CDATA[P-17]]></dicom_tag></dicom_item>";
const char* const kOtherDataSet =
    "<dicom_item><dicom_tag group=\"0x0008\" element=\"0x0060\"><![CDATA[PX]]></dicom_tag></dicom_item>";

int CountChildren(const CXmlTreeNode& node, const std::string& name)
{
    int count = 0;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        count += node.GetChildAt(i)->GetName() == name ? 1 : 0;
    return count;
}

CSafePtr<CXmlTreeNode> ImageXml(const std::string& text)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image"));
    EXPECT_TRUE(node->ParseXml(text));
    return node;
}

class DcmLayersTest : public ::testing::Test {
protected:
    TDcmDataUtils utils;
};

TEST_F(DcmLayersTest, PatientWithoutLayerReadsTheEmptyDataSet)
{
    TTestRecord patient("patient");
    std::string xml = "stale";
    EXPECT_FALSE(utils.GetPatientDicomData(&patient, xml));
    EXPECT_EQ(xml, "<dicom_item />");

    CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo(kDataSet));
    EXPECT_FALSE(utils.GetPatientDicomXmlInfo(&patient, info));
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetElementCount(), 0);
}

TEST_F(DcmLayersTest, NullRecordsReadNothingAndWriteNothing)
{
    std::string xml;
    EXPECT_FALSE(utils.GetPatientDicomData(nullptr, xml));
    EXPECT_EQ(xml, "<dicom_item />");
    EXPECT_FALSE(utils.HasStudyDicomData(nullptr));
    EXPECT_FALSE(utils.GetImageDicomData(xml, CSafePtr<CXmlTreeNode>()));
    utils.SetStudyDicomData(kDataSet, nullptr);
    utils.SetImageDicomData(kDataSet, CSafePtr<CXmlTreeNode>());
    utils.RemoveImageDicomData(CSafePtr<CXmlTreeNode>());
}

TEST_F(DcmLayersTest, PatientLayerRoundTrip)
{
    TTestRecord patient("patient");
    patient.SetValue("last_name", "Doe");
    utils.SetPatientDicomData(kDataSet, &patient);

    std::string xml;
    ASSERT_TRUE(utils.GetPatientDicomData(&patient, xml));
    CSafePtr<TDcmXmlInfo> info;
    ASSERT_TRUE(utils.GetPatientDicomXmlInfo(&patient, info));
    EXPECT_EQ(info->GetTagValue(TDicomTag(0x0010, 0x0020)), "P-17");
    EXPECT_EQ(TDcmXmlInfo(xml).GetTagValue(TDicomTag(0x0010, 0x0020)), "P-17");
    // The values of the record stay beside the layer.
    EXPECT_EQ(patient.GetValue("last_name"), "Doe");
    EXPECT_EQ(CountChildren(patient.node, "dicom_data"), 1);
}

TEST_F(DcmLayersTest, StudyLayerWithoutItemCountsAsMissing)
{
    TTestRecord study("study");
    study.node.AppendChild("dicom_data");
    EXPECT_FALSE(utils.HasStudyDicomData(&study));
    CSafePtr<TDcmXmlInfo> info;
    EXPECT_FALSE(utils.GetStudyDicomXmlInfo(&study, info));
    EXPECT_EQ(info->GetElementCount(), 0);

    // Writing fills the existing layer element instead of adding a second.
    utils.SetStudyDicomData(kDataSet, &study);
    EXPECT_TRUE(utils.HasStudyDicomData(&study));
    EXPECT_EQ(CountChildren(study.node, "dicom_data"), 1);
}

TEST_F(DcmLayersTest, SettingTwiceKeepsOneLayerWithTheSecondDataSet)
{
    TTestRecord study("study");
    utils.SetStudyDicomData(kDataSet, &study);
    utils.SetStudyDicomData(kOtherDataSet, &study);
    EXPECT_EQ(CountChildren(study.node, "dicom_data"), 1);
    CSafePtr<TDcmXmlInfo> info;
    ASSERT_TRUE(utils.GetStudyDicomXmlInfo(&study, info));
    EXPECT_FALSE(info->TagExists(TDicomTag(0x0010, 0x0020)));
    EXPECT_EQ(info->GetTagValue(TDicomTag(0x0008, 0x0060)), "PX");
}

TEST_F(DcmLayersTest, EmptyTextRemovesTheLayer)
{
    TTestRecord patient("patient");
    utils.SetPatientDicomData(kDataSet, &patient);
    utils.SetPatientDicomData("", &patient);
    EXPECT_EQ(CountChildren(patient.node, "dicom_data"), 0);
    std::string xml;
    EXPECT_FALSE(utils.GetPatientDicomData(&patient, xml));
}

TEST_F(DcmLayersTest, ImageLayersAreIndependent)
{
    const CSafePtr<CXmlTreeNode> image = ImageXml("<image><general/></image>");
    utils.SetImageDicomData(kDataSet, image);
    utils.SetImageDicomOverrideData(kOtherDataSet, image);
    utils.SetImageDicomOriginalData(kDataSet, image);
    EXPECT_TRUE(utils.HasImageDicomData(image));

    std::string data, override, original;
    ASSERT_TRUE(utils.GetImageDicomData(data, image));
    ASSERT_TRUE(utils.GetImageDicomOverrideData(override, image));
    ASSERT_TRUE(utils.GetImageDicomOriginalData(original, image));
    EXPECT_EQ(TDcmXmlInfo(data).GetTagValue(TDicomTag(0x0010, 0x0020)), "P-17");
    EXPECT_EQ(TDcmXmlInfo(override).GetTagValue(TDicomTag(0x0008, 0x0060)), "PX");
    EXPECT_EQ(original, data);

    utils.SetImageDicomOverrideData("", image);
    EXPECT_FALSE(utils.GetImageDicomOverrideData(override, image));
    EXPECT_EQ(override, "<dicom_item />");
    EXPECT_TRUE(utils.GetImageDicomData(data, image));
    EXPECT_TRUE(utils.GetImageDicomOriginalData(original, image));
}

TEST_F(DcmLayersTest, SetOnImageWithoutLayerCreatesOneDataItem)
{
    const CSafePtr<CXmlTreeNode> image = ImageXml("<image><general/></image>");
    utils.SetImageDicomData(kDataSet, image);
    const tXmlTreeNodePtr layer = image->GetChild("dicom_data");
    ASSERT_TRUE(layer.IsValid());
    EXPECT_EQ(layer->GetChildCount(), 1u);
    EXPECT_EQ(layer->GetChildAt(0)->GetName(), "dicom_item");
}

TEST_F(DcmLayersTest, RemoveImageDicomDataLeavesTheRestAlone)
{
    const CSafePtr<CXmlTreeNode> image = ImageXml(
        "<image><general><Attribute name=\"modality\">intra</Attribute></general>"
        "<dicom_original_data><dicom_item/></dicom_original_data></image>");
    utils.RemoveImageDicomData(image);
    EXPECT_FALSE(image->GetChild("dicom_original_data").IsValid());
    ASSERT_TRUE(image->GetChild("general").IsValid());
    EXPECT_EQ(image->GetChild("general")->GetAttributeChildValue("modality"), "intra");
    EXPECT_EQ(image->GetChildCount(), 1u);
}

TEST_F(DcmLayersTest, OnlyTheFirstLayerElementCountsAndIsRemoved)
{
    const CSafePtr<CXmlTreeNode> image = ImageXml(
        "<image><dicom_data/><dicom_data>" + std::string(kDataSet) + "</dicom_data></image>");
    // The first layer element has no dicom_item: no data set.
    std::string xml;
    EXPECT_FALSE(utils.GetImageDicomData(xml, image));
    utils.RemoveImageDicomData(image);
    EXPECT_TRUE(utils.GetImageDicomData(xml, image));
}

TEST_F(DcmLayersTest, SeriesAndFullMouthSeriesLayers)
{
    CSafePtr<CXmlTreeNode> series(new CXmlTreeNode("image_series"));
    utils.SetSeriesDicomData(kDataSet, series);
    std::string xml;
    EXPECT_TRUE(utils.GetSeriesDicomData(series, xml));
    CSafePtr<TDcmXmlInfo> info;
    EXPECT_TRUE(utils.GetSeriesDcmXmlInfo(series, info));
    EXPECT_EQ(info->GetTagValue(TDicomTag(0x0010, 0x0020)), "P-17");

    TTestRecord fms("full_mouth_series");
    EXPECT_FALSE(utils.GetFMSeriesDicomData(&fms, xml));
    EXPECT_EQ(xml, "<dicom_item />");
}

TEST_F(DcmLayersTest, TextWithAnotherRootLeavesTheLayerReadingAsMissing)
{
    TTestRecord patient("patient");
    utils.SetPatientDicomData("<something/>", &patient);
    std::string xml;
    EXPECT_FALSE(utils.GetPatientDicomData(&patient, xml));
}

}  // namespace
