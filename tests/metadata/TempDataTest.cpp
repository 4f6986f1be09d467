/*
 * Checks the temp_data group that series, full mouth series and images carry inside their XML. The
 * series tests write fields through setters and read them back, including the defaults after the
 * group is removed. The image tests move temp_data nodes out of the tree into the caller's pointer
 * or list, and then check both what was handed over and what stayed behind. Extraction changes the
 * tree, so a repeated call on the same image finds nothing.
 */
#include "MetadataTestUtil.h"

#include "metadata/TempData.h"

using namespace mdtest;

TEST(TempData, SeriesFields)
{
    auto xml = NewXml("image_series");
    EXPECT_FALSE(IsSeriesReadOnly(xml));
    EXPECT_EQ(xml->GetChildCount(), 0u);
    // Even the none value creates the group and the field, although it reads back the same as a
    // missing field.
    SetSeriesReceivedFrom(xml, rqcsNone);
    ASSERT_TRUE(xml->GetChild("temp_data").Get());
    EXPECT_TRUE(xml->GetChild("temp_data")->GetChild("received_from").Get());
    EXPECT_EQ(GetSeriesReceivedFrom(xml), rqcsNone);
    SetSeriesReceivedFrom(xml, rqcsDatabase);
    SetSeriesSaveStatus(xml, rqsvSaved);
    SetSeriesReadOnly(xml, true);
    SetSeriesClosingAccepted(xml, true);
    EXPECT_EQ(GetSeriesReceivedFrom(xml), rqcsDatabase);
    EXPECT_EQ(GetSeriesSaveStatus(xml), rqsvSaved);
    EXPECT_TRUE(IsSeriesReadOnly(xml));
    EXPECT_TRUE(IsSeriesClosingAccepted(xml));
    EXPECT_EQ(xml->GetChild("temp_data")->GetChildValue("received_from"), "Database");

    // With the flags cleared, writing the status already stored must leave the whole tree
    // unmodified.
    ClearModified(xml);
    SetSeriesSaveStatus(xml, rqsvSaved);
    EXPECT_FALSE(AnyModified(*xml));

    // Dropping the group resets the four fields to their defaults at once, and the removal itself
    // marks the root as modified.
    RemoveSeriesTempData(xml);
    EXPECT_FALSE(IsSeriesReadOnly(xml));
    EXPECT_EQ(GetSeriesReceivedFrom(xml), rqcsNone);
    EXPECT_EQ(GetSeriesSaveStatus(xml), rqsvUnsaved);
    EXPECT_FALSE(IsSeriesClosingAccepted(xml));
    EXPECT_TRUE(xml->IsModified());
}

TEST(TempData, SaveStatusTexts)
{
    struct Case { const char* text; TRQSaveStatus status; };
    // Case and outer blanks are ignored, and an unknown text such as "done" reads as unsaved.
    for (const auto& c : {Case{"done", rqsvUnsaved}, Case{"SAVED", rqsvSaved}, Case{" changed ", rqsvChanged}})
    {
        auto xml = NewXml("image_series");
        Path(xml, {"temp_data", "save_status"})->SetText(c.text);
        EXPECT_EQ(GetSeriesSaveStatus(xml), c.status) << c.text;
    }
}

TEST(TempData, FullMouthSeriesClosingAccepted)
{
    auto fms = NewXml("full_mouth_series");
    SetFmsClosingAccepted(fms, true);
    EXPECT_EQ(fms->GetChild("temp_data")->GetChildValue("closing_accepted"), "1");
    // The trimmed text is compared, not its number: " 1 " counts as accepted but "01" does not.
    Path(fms, {"temp_data", "closing_accepted"})->SetText(" 1 ");
    EXPECT_TRUE(IsFmsClosingAccepted(fms));
    Path(fms, {"temp_data", "closing_accepted"})->SetText("01");
    EXPECT_FALSE(IsFmsClosingAccepted(fms));
}

TEST(TempData, ExtractImageTempDataLeavesFramesAlone)
{
    auto xml = ParseXml("<image><temp_data><capture_id>1</capture_id></temp_data><frame_image_xmls>"
                        "<frame_image_xml index=\"0\"><image><temp_data/></image></frame_image_xml>"
                        "</frame_image_xmls></image>");
    CSafePtr<CXmlTreeNode> extracted;
    EXPECT_TRUE(ExtractImageTempData(xml, extracted));
    EXPECT_EQ(extracted->GetChildValue("capture_id"), "1");
    EXPECT_FALSE(xml->GetChild("temp_data").Get());
    // Single extraction takes only the root image's own group; the one nested in frame 0 must
    // survive.
    EXPECT_TRUE(GetFrameImageXml(0, xml->GetChild("frame_image_xmls"))->GetChild("image")->GetChild("temp_data").Get());
    // The second call finds nothing and must also reset the output, which still holds the node
    // from the first call.
    EXPECT_FALSE(ExtractImageTempData(xml, extracted));
    EXPECT_FALSE(extracted.Get());
    CSafePtr<CXmlTreeNode> empty;
    EXPECT_FALSE(ExtractImageTempData(tXmlTreeNodePtr(), empty));
}

TEST(TempData, ExtractAllWithoutTempDataGivesOneEmptyEntry)
{
    // The root image keeps its place in the list even without temp data, as a null entry, so
    // position 0 stands for the root.
    std::vector<CSafePtr<CXmlTreeNode>> list;
    EXPECT_TRUE(ExtractAllImageTempData(NewXml(), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].Get());
    // A null tree fails and also empties the list left by the previous call.
    EXPECT_FALSE(ExtractAllImageTempData(tXmlTreeNodePtr(), list));
    EXPECT_TRUE(list.empty());
}

TEST(TempData, ExtractAllStripsEveryFrameEvenAfterAGap)
{
    // Index 2 is missing and entry 1 has no image. The list gets the root plus one item per
    // existing entry, 1 + 3 = 4, so frame index 3 lands at position 3, not 4.
    auto xml = ParseXml("<image><temp_data>root</temp_data><frame_image_xmls>"
                        "<frame_image_xml index=\"0\"><image><temp_data>f0</temp_data></image></frame_image_xml>"
                        "<frame_image_xml index=\"1\"><other/></frame_image_xml>"
                        "<frame_image_xml index=\"3\"><image><temp_data>f3</temp_data></image></frame_image_xml>"
                        "</frame_image_xmls></image>");
    auto frames = xml->GetChild("frame_image_xmls");
    // Fetched before the extraction so that its modified flag can be checked afterwards.
    auto frame0Image = GetFrameImageXml(0, frames)->GetChild("image");
    ClearModified(xml);
    std::vector<CSafePtr<CXmlTreeNode>> list;
    EXPECT_TRUE(ExtractAllImageTempData(xml, list));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->GetOwnValue(), "root");
    EXPECT_EQ(list[1]->GetOwnValue(), "f0");
    EXPECT_FALSE(list[2].Get()) << "a frame entry without image contributes an empty entry";
    EXPECT_EQ(list[3]->GetOwnValue(), "f3") << "frames after a gap are stripped too";
    EXPECT_TRUE(xml->IsModified());
    EXPECT_TRUE(frame0Image->IsModified());

    // Searching the serialised text catches a leftover group at any depth.
    RemoveAllTempData(xml);
    EXPECT_EQ(xml->GetXml().find("temp_data"), std::string::npos);
}

TEST(TempData, FrameEntryLookup)
{
    auto frames = ParseXml("<frame_image_xmls><frame_image_xml index=\"03\"/><frame_image_xml index=\"-1\"/>"
                           "</frame_image_xmls>");
    // The index is matched by its text: "03" is not found for 3, while "-1" is found because
    // negative indexes are not rejected.
    EXPECT_FALSE(GetFrameImageXml(3, frames).Get());
    EXPECT_TRUE(GetFrameImageXml(-1, frames).Get());
    EXPECT_FALSE(GetFrameImageXml(0, tXmlTreeNodePtr()).Get());
}
