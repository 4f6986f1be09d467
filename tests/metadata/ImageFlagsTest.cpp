/*
 * Covers the getters and setters for an image's marks, DICOM identifiers, per-slice identifiers,
 * file format and series indices, which live under "general" or "temp_data" in the XML tree. Each
 * case writes through a setter or plants raw text, then checks the returned flag, the output
 * argument and often the tree itself. Output arguments usually start with a junk value, so that a
 * getter that fails to reset them is noticed.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageFlags.h"

using namespace mdtest;

TEST(ImageFlags, FlagsWrittenAsOneAndZeroWithoutNeedlessMarks)
{
    auto xml = NewXml();
    SetIgnoreInReconstruction(xml, true);
    SetImageBookmarked(xml, false);
    auto general = xml->GetChild("general");
    EXPECT_EQ(general->GetAttributeChildValue("ignore_in_reconstruction"), "1");
    EXPECT_EQ(general->GetAttributeChildValue("image_bookmarked"), "0");
    EXPECT_TRUE(GetIgnoreInReconstruction(xml));
    EXPECT_EQ(GetImageBookmarked(xml), 0);
    // Marks left by the first writes are cleared, so any mark found below could only come from
    // writing the same values again.
    ClearModified(xml);
    SetIgnoreInReconstruction(xml, true);
    SetImageBookmarked(xml, false);
    EXPECT_FALSE(AnyModified(*xml));
}

TEST(ImageFlags, InstanceUid)
{
    auto xml = NewXml();
    PutAttr(xml, {"general"}, "dicom_instance_uid", "1.2.3 ");
    std::string uid = "x";
    EXPECT_TRUE(GetDicomInstanceUid(xml, uid));
    EXPECT_EQ(uid, "1.2.3");
    // An empty identifier keeps its node, yet reads as absent: the getter returns false and
    // empties the output.
    SetDicomInstanceUid(xml, "");
    EXPECT_TRUE(FindAttrNode(xml->GetChild("general"), "dicom_instance_uid").Get());
    EXPECT_FALSE(GetDicomInstanceUid(xml, uid));
    EXPECT_EQ(uid, "");
    PutAttr(xml, {"general"}, "irradiation_event_uid", " 9.9 ");
    EXPECT_EQ(GetIrradiationEventUid(xml), "9.9");
}

TEST(ImageFlags, SliceInstanceUids)
{
    auto xml = NewXml();
    // Slice 3 is stored before slice 1 to show that entries stay in the order they were added and
    // are not sorted by index.
    SetSliceDicomInstanceUid(xml, 3, "1.3 ");
    SetSliceDicomInstanceUid(xml, 1, "1.1");
    auto list = xml->GetChild("general")->GetChild("slice_dicom_instance_uids");
    ASSERT_EQ(list->GetChildCount(), 2u);
    EXPECT_EQ(list->GetChildAt(0)->AttributeValue("slice_index"), "3");
    EXPECT_EQ(list->GetChildAt(1)->AttributeValue("slice_index"), "1");
    std::string uid = "x";
    EXPECT_TRUE(GetSliceDicomInstanceUid(xml, 3, uid));
    EXPECT_EQ(uid, "1.3 ") << "per-slice identifiers are read untrimmed";
    EXPECT_FALSE(GetSliceDicomInstanceUid(xml, 2, uid));
    EXPECT_EQ(uid, "");

    // Writing an index that already has an entry replaces its text, so the count stays at 2.
    SetSliceDicomInstanceUid(xml, 3, "1.33");
    EXPECT_EQ(list->GetChildCount(), 2u);
    EXPECT_TRUE(GetSliceDicomInstanceUid(xml, 3, uid));
    EXPECT_EQ(uid, "1.33");

    // A negative index is a valid key, and an empty identifier still adds an entry, although
    // reading that entry returns false.
    SetSliceDicomInstanceUid(xml, -4, "");
    EXPECT_EQ(list->GetChildCount(), 3u);
    EXPECT_EQ(list->GetChildAt(2)->AttributeValue("slice_index"), "-4");
    EXPECT_FALSE(GetSliceDicomInstanceUid(xml, -4, uid));
}

TEST(ImageFlags, SliceIndexWrittenByAnotherProgram)
{
    // "03" does not match index 3, so the write below adds a fourth entry instead of changing
    // "old". Where an index occurs twice, as 5 does, only the first entry is updated.
    auto xml = ParseXml("<image><general><slice_dicom_instance_uids>"
                        "<dicom_instance_uid slice_index=\"03\">old</dicom_instance_uid>"
                        "<dicom_instance_uid slice_index=\"5\">a</dicom_instance_uid>"
                        "<dicom_instance_uid slice_index=\"5\">b</dicom_instance_uid>"
                        "</slice_dicom_instance_uids></general></image>");
    std::string uid;
    EXPECT_FALSE(GetSliceDicomInstanceUid(xml, 3, uid));
    SetSliceDicomInstanceUid(xml, 3, "new");
    auto list = xml->GetChild("general")->GetChild("slice_dicom_instance_uids");
    EXPECT_EQ(list->GetChildCount(), 4u);
    SetSliceDicomInstanceUid(xml, 5, "c");
    EXPECT_EQ(list->GetChildAt(1)->GetOwnValue(), "c");
    EXPECT_EQ(list->GetChildAt(2)->GetOwnValue(), "b");
}

TEST(ImageFlags, FileFormatInTemporaryData)
{
    auto xml = NewXml();
    // Clearing a format that was never set must not create the "temp_data" group.
    SetImageFileFormat(xml, "");
    EXPECT_EQ(xml->GetChildCount(), 0u);
    SetImageFileFormat(xml, ".dcm");
    EXPECT_EQ(GetImageFileFormat(xml), ".dcm");
    // A sibling is added so that clearing the format can be seen to remove just "file_format" and
    // leave the group with its other content.
    xml->GetChild("temp_data")->AppendChild("capture_id");
    SetImageFileFormat(xml, "");
    auto tempData = xml->GetChild("temp_data");
    ASSERT_TRUE(tempData.Get());
    EXPECT_FALSE(tempData->GetChild("file_format").Get());
    EXPECT_TRUE(tempData->GetChild("capture_id").Get());
    EXPECT_EQ(GetImageFileFormat(xml), "");
}

TEST(ImageFlags, SeriesIndices)
{
    struct Case { const char* text; bool result; int index; };
    // Zero is a valid index, so failure is reported as false together with -1, never as 0.
    for (const auto& c : {Case{"abc", false, -1}, Case{"", false, -1}, Case{"0", true, 0}, Case{" 12 ", true, 12}})
    {
        auto xml = NewXml();
        PutAttr(xml, {"general"}, "index_in_series", c.text);
        PutAttr(xml, {"general"}, "orig_index_in_series", c.text);
        int index = 99;
        EXPECT_EQ(GetIndexInSeries(xml, index), c.result) << c.text;
        EXPECT_EQ(index, c.index);
        index = 99;
        EXPECT_EQ(GetOrigIndexInSeries(xml, index), c.result) << c.text;
        EXPECT_EQ(index, c.index);
    }
    int index = 99;
    EXPECT_FALSE(GetIndexInSeries(tXmlTreeNodePtr(), index));
    EXPECT_EQ(index, -1);
    auto xml = NewXml();
    SetOrigIndexInSeries(xml, 4);
    EXPECT_TRUE(GetOrigIndexInSeries(xml, index));
    EXPECT_EQ(index, 4);
}
