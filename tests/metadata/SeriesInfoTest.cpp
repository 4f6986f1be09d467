/*
 * Checks the readers and writers of series-level metadata against small XML trees built in memory.
 * Each test fills an image_series node through the setters, or places raw text in it with PutAttr,
 * Path or ParseXml, and then reads it back through the getters or inspects the nodes directly.
 * Trees are local to a test, so tests share no state, but within one test later steps build on
 * earlier writes and their order matters. Many checks pin what a missing node, a null tree or an
 * unparsable text gives.
 */
#include "MetadataTestUtil.h"

#include "metadata/SeriesInfo.h"

using namespace mdtest;

TEST(SeriesInfo, FrameCount)
{
    // A null tree counts 0 frames, while an existing series without the field counts as a single
    // frame.
    EXPECT_EQ(GetSeriesFrameCount(tXmlTreeNodePtr()), 0);
    EXPECT_EQ(GetSeriesFrameCount(NewXml("image_series")), 1);
    struct Case { const char* text; int count; };
    // Text that is not a number falls back to 1 like a missing field, but a parsed number comes
    // back unclamped, even 0 or -2.
    for (const auto& c : {Case{"abc", 1}, Case{" 3 ", 3}, Case{"0", 0}, Case{"-2", -2}})
    {
        auto xml = NewXml("image_series");
        PutAttr(xml, {}, "frame_count", c.text);
        EXPECT_EQ(GetSeriesFrameCount(xml), c.count) << c.text;
    }
    auto xml = NewXml("image_series");
    SetSeriesFrameCount(xml, 5);
    EXPECT_EQ(xml->GetAttributeChildValue("frame_count"), "5");
    // Writing 0 removes the field instead of storing "0", so the next read gives the default 1
    // again.
    SetSeriesFrameCount(xml, 0);
    EXPECT_FALSE(FindAttrNode(xml, "frame_count").Get());
    EXPECT_EQ(GetSeriesFrameCount(xml), 1);
    auto empty = NewXml("image_series");
    // A count that is not stored must not create a node on a tree that lacks the field either.
    SetSeriesFrameCount(empty, -1);
    EXPECT_EQ(empty->GetChildCount(), 0u);
}

TEST(SeriesInfo, ModalityAndCreator)
{
    auto xml = NewXml("image_series");
    // The node is created even though value 9 does not survive the round trip.
    SetSeriesModality(xml, static_cast<TRQImageType>(9));
    EXPECT_TRUE(FindAttrNode(xml, "modality").Get());
    EXPECT_EQ(GetSeriesModality(xml), rqitUnknown);
    struct Case { const char* text; TRQImageType type; };
    for (const auto& c : {Case{"Panorama", rqitPanorama}, Case{" intra ", rqitIntra}, Case{"x", rqitUnknown}})
    {
        auto stored = NewXml("image_series");
        PutAttr(stored, {}, "modality", c.text);
        EXPECT_EQ(GetSeriesModality(stored), c.type) << c.text;
    }
    auto creator = NewXml("image_series");
    PutAttr(creator, {}, "creator", " Import ");
    EXPECT_EQ(GetSeriesCreator(creator), rqscImport);
    SetSeriesCreator(creator, rqscCopy);
    EXPECT_EQ(creator->GetAttributeChildValue("creator"), "Copy");
    // A value without a text overwrites "Copy" with an empty text, so the old creator does not
    // linger.
    SetSeriesCreator(creator, static_cast<TRQSeriesCreator>(12));
    EXPECT_EQ(creator->GetAttributeChildValue("creator"), "");
    EXPECT_EQ(GetSeriesCreator(creator), rqscNone);
}

TEST(SeriesInfo, DateTimeKind)
{
    auto xml = NewXml("image_series");
    SetSeriesDateTime(xml, "2010-01-02", "03:04:05", "import");
    EXPECT_EQ(FindAttrNode(xml, "date_of_series")->AttributeValue("type"), "import");
    EXPECT_EQ(FindAttrNode(xml, "time_of_series")->AttributeValue("type"), "import");
    // Clearing the flags first means that only the identical second write can set them again.
    ClearModified(xml);
    SetSeriesDateTime(xml, "2010-01-02", "03:04:05", "import");
    EXPECT_TRUE(FindAttrNode(xml, "date_of_series")->IsModified()) << "the kind is always written";

    std::string date, time, kind;
    GetSeriesDateTime(xml, date, time, kind);
    EXPECT_EQ(date, "2010-01-02");
    EXPECT_EQ(time, "03:04:05");
    EXPECT_EQ(kind, "import");

    // An empty kind removes the type attribute from both nodes; the read after it must then clear
    // kind, which still holds "import".
    SetSeriesDateTime(xml, "2010-01-02", "03:04:05", "");
    EXPECT_FALSE(HasTag(FindAttrNode(xml, "date_of_series"), "type"));
    EXPECT_FALSE(HasTag(FindAttrNode(xml, "time_of_series"), "type"));
    GetSeriesDateTime(xml, date, time, kind);
    EXPECT_EQ(kind, "");
}

TEST(SeriesInfo, DateTimeDisplayOfInvalidTexts)
{
    // The first date has the right shape but names a day that does not exist, the second has its
    // parts in another order. Only the shown date is blanked; time and kind still come through.
    for (const char* date : {"2008-02-30", "05-03-2008"})
    {
        auto xml = NewXml("image_series");
        SetSeriesDateTime(xml, date, "14:07:09", "scan");
        std::string shownDate = "x", shownTime, kind;
        GetSeriesDateTimeDisplay(xml, shownDate, shownTime, kind);
        EXPECT_EQ(shownDate, "") << date;
        EXPECT_FALSE(shownTime.empty());
        EXPECT_EQ(kind, "scan");
    }
}

TEST(SeriesInfo, NotesUidsAndPlainTexts)
{
    auto xml = NewXml("image_series");
    // The stored text keeps its mixed line ends. Only the reader turns the lone \n into \r\n, and
    // it leaves the existing \r\n without a second \r.
    SetSeriesNotes(xml, "one\ntwo\r\nthree");
    EXPECT_TRUE(FindAttrNode(xml, "series_notes")->IsCData());
    EXPECT_EQ(FindAttrNode(xml, "series_notes")->GetOwnValue(), "one\ntwo\r\nthree");
    EXPECT_EQ(GetSeriesNotes(xml), "one\r\ntwo\r\nthree");

    // One call writes both DICOM_uid and DICOM_series_id, and an empty UID still creates the two
    // nodes.
    SetSeriesDicomUid(xml, "");
    EXPECT_TRUE(FindAttrNode(xml, "DICOM_uid").Get());
    EXPECT_TRUE(FindAttrNode(xml, "DICOM_series_id").Get());
    SetSeriesDicomUid(xml, "1.2");
    EXPECT_EQ(GetSeriesDicomUid(xml), "1.2");
    EXPECT_EQ(xml->GetAttributeChildValue("DICOM_series_id"), "1.2");

    SetSeriesGuid(xml, " g ");
    EXPECT_EQ(GetSeriesGuid(xml), " g ") << "untrimmed";
    SetSeriesFrameOfReferenceUid(xml, "7.7");
    EXPECT_EQ(GetSeriesFrameOfReferenceUid(xml), "7.7");
    PutAttr(xml, {}, "study_guid", "s");
    EXPECT_EQ(GetSeriesStudyGuid(xml), "s");
}

TEST(SeriesInfo, BookmarkFilteringAndSliceSumThickness)
{
    auto xml = NewXml("image_series");
    SetSeriesBookmarkFilteringState(xml, true);
    EXPECT_EQ(xml->GetAttributeChildValue("series_bookmark_filtering_state"), "1");
    EXPECT_TRUE(GetSeriesBookmarkFilteringState(xml));

    // The false result reports the missing field, yet the output is set to the default 1 rather
    // than left at -1.
    int thickness = -1;
    EXPECT_FALSE(GetSeriesSliceSumThickness(xml, thickness));
    EXPECT_EQ(thickness, 1);
    PutAttr(xml, {}, "slice_sum_thickness", " 2");
    EXPECT_TRUE(GetSeriesSliceSumThickness(xml, thickness));
    EXPECT_EQ(thickness, 2);
    SetSeriesSliceSumThickness(xml, 7);
    EXPECT_TRUE(GetSeriesSliceSumThickness(xml, thickness));
    EXPECT_EQ(thickness, 7);
    EXPECT_FALSE(GetSeriesSliceSumThickness(tXmlTreeNodePtr(), thickness));
}

TEST(SeriesInfo, LastSaverAndVddsInfo)
{
    std::string name = "x", version = "y";
    GetSeriesLastSaver(NewXml("image_series"), name, version);
    EXPECT_EQ(name + version, "");
    auto saved = ParseXml("<image_series><last_saver><name> ZuzaZerazu </name><version>2.1</version></last_saver>"
                          "</image_series>");
    GetSeriesLastSaver(saved, name, version);
    EXPECT_EQ(name, "ZuzaZerazu");
    EXPECT_EQ(version, "2.1");

    // Without a vdds_info group the outputs stay untouched, unlike the last saver's, which are
    // cleared. Once the group exists both are assigned, so a missing image id replaces "keep" with
    // an empty text.
    std::string source = "keep", image = "keep";
    GetSeriesVddsInfo(NewXml("image_series"), source, image);
    EXPECT_EQ(source, "keep");
    EXPECT_EQ(image, "keep");
    auto vdds = NewXml("image_series");
    Path(vdds, {"vdds_info", "source_id"})->SetText(" mod ");
    GetSeriesVddsInfo(vdds, source, image);
    EXPECT_EQ(source, " mod ");
    EXPECT_EQ(image, "");
    SetSeriesVddsInfo(vdds, "m2", "i2");
    GetSeriesVddsInfo(vdds, source, image);
    EXPECT_EQ(source, "m2");
    EXPECT_EQ(image, "i2");
    // Two children prove that the setter reused the source_id node instead of adding a second one.
    EXPECT_EQ(vdds->GetChild("vdds_info")->GetChildCount(), 2u);
}

TEST(SeriesInfo, RemoveTempImagesRemovesTheFirstOnly)
{
    auto xml = ParseXml("<image_series><temp_images>1</temp_images><temp_images>2</temp_images></image_series>");
    RemoveSeriesTempImages(xml);
    ASSERT_EQ(xml->GetChildCount(), 1u);
    EXPECT_EQ(xml->GetChildAt(0)->GetOwnValue(), "2");
    RemoveSeriesTempImages(tXmlTreeNodePtr());
}
