/*
 * Tests how a multi-frame image keeps one XML per frame in a frame_image_xmls list, and how such
 * an image is split into single-frame images or a frame series. Frame XMLs are read out, changed
 * by the caller and written back; fields common to the frames, such as modality, date and file
 * format, pass between the image XML and the frame XMLs. List entries carry a zero-based index,
 * while index_in_series inside a frame counts from one. The series functions do the same work for
 * a series holding exactly one image.
 */
#include "MetadataTestUtil.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/TempData.h"

using namespace mdtest;

namespace {

tXmlTreeNodePtr ImageXmlWithSharedFields()
{
    auto xml = NewXml();
    SetImageDateTime(xml, "2011-02-03", "04:05:06", "scan");
    SetImageModality(xml, rqitReconstruction);
    Path(xml, {"temp_data", "file_format"})->SetText(".dcm");
    return xml;
}

std::string FrameIndexInSeries(const tXmlTreeNodePtr& frame)
{
    return frame->GetChild("general")->GetAttributeChildValue("index_in_series");
}

} // namespace

TEST(MultiFrame, AttributeSpecifier)
{
    EXPECT_EQ(MakeAttributeSpecifier("modality"), "Attribute name=\"modality\"");
}

TEST(MultiFrame, ReadingWithoutStoredFrames)
{
    auto xml = ImageXmlWithSharedFields();
    // The vector starts with one entry to show that old content is discarded. A count of 0 with
    // nothing stored still succeeds and leaves it empty; a null image XML is what makes the call
    // fail.
    std::vector<CSafePtr<CXmlTreeNode>> frames = {NewXml()};
    EXPECT_TRUE(GetFrameImageXmls(frames, 0, xml));
    EXPECT_TRUE(frames.empty());

    EXPECT_TRUE(GetFrameImageXmls(frames, 3, xml));
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(frames[i]->GetName(), "image");
        EXPECT_EQ(FrameIndexInSeries(frames[i]), std::to_string(i + 1));
        EXPECT_EQ(GetImageModality(frames[i]), rqitReconstruction);
        std::string date, time, type;
        GetImageDateTime(frames[i], date, time, type);
        EXPECT_EQ(date + time + type, "2011-02-0304:05:06scan");
        EXPECT_EQ(frames[i]->GetChild("temp_data")->GetChildValue("file_format"), ".dcm");
    }
    EXPECT_FALSE(xml->GetChild("frame_image_xmls").Get()) << "new frame XMLs belong to no tree";
    EXPECT_FALSE(GetFrameImageXmls(frames, 2, tXmlTreeNodePtr()));
}

TEST(MultiFrame, ReadingStoredEntriesStopsAtAGapAndWritesIntoTheStoredXml)
{
    // A count of 0 reads stored entries by index until one is missing: 0 and 1 are found, 2 is
    // not, so entry 3 is left out. Entry 1 has no image node, so one is created inside the list
    // and handed out, which means that a caller's changes to it reach the image XML directly.
    auto xml = ParseXml("<image><frame_image_xmls>"
                        "<frame_image_xml index=\"0\"><image><notes>zero</notes></image></frame_image_xml>"
                        "<frame_image_xml index=\"1\"/>"
                        "<frame_image_xml index=\"3\"><image/></frame_image_xml>"
                        "</frame_image_xmls></image>");
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    EXPECT_TRUE(GetFrameImageXmls(frames, 0, xml));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->GetChildValue("notes"), "zero");
    EXPECT_TRUE(xml->GetChild("general").Get()) << "an empty general is added to the image XML";
    auto stored = GetFrameImageXml(1, xml->GetChild("frame_image_xmls"))->GetChild("image");
    ASSERT_TRUE(stored.Get());
    EXPECT_EQ(stored.Get(), frames[1].Get()) << "the stored node itself is handed out";
    EXPECT_EQ(FrameIndexInSeries(stored), "2");

    frames.clear();
    // An explicit count sets the number of results, so the gap at index 2 no longer ends the
    // reading.
    EXPECT_TRUE(GetFrameImageXmls(frames, 5, xml));
    EXPECT_EQ(frames.size(), 5u);
}

TEST(MultiFrame, WritingTakesSharedFieldsFromTheFirstCompleteFrame)
{
    // This frame has a modality and a date but no time attribute, so it must be passed over as the
    // source of the shared fields; the image XML ends up with the reconstruction modality of the
    // second frame, not the photo of the first. The last frame has temp_data without file_format,
    // which must not displace ".dcm".
    auto partial = NewXml();
    SetImageModality(partial, rqitPhoto);
    SetImageDateTime(partial, "1999-01-01", "", "");
    RemoveAttributeChild(partial->GetChild("general"), "time_of_image");
    auto complete = ImageXmlWithSharedFields();
    auto later = NewXml();
    Path(later, {"temp_data", "other"});

    tXmlTreeNodePtr xml = ParseXml("<image><frame_image_xmls><old/></frame_image_xmls></image>");
    EXPECT_TRUE(SetFrameImageXmls(xml, {partial, complete, later}));
    EXPECT_EQ(GetImageModality(xml), rqitReconstruction);
    EXPECT_EQ(xml->GetChild("temp_data")->GetChildValue("file_format"), ".dcm");
    auto list = xml->GetChild("frame_image_xmls");
    ASSERT_EQ(list->GetChildCount(), 3u);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(list->GetChildAt(n)->AttributeValue("index"), std::to_string(n));
    auto copy = GetFrameImageXml(1, list)->GetChild("image");
    EXPECT_NE(copy.Get(), complete.Get()) << "frames are stored as deep copies";
    EXPECT_EQ(copy->GetXml(), complete->GetXml());

    // An empty list is reported as failure but still removes the stored frames, so a false result
    // does not mean that the XML is unchanged.
    EXPECT_FALSE(SetFrameImageXmls(xml, {}));
    EXPECT_FALSE(xml->GetChild("frame_image_xmls").Get());

    // The pointer is passed by reference: a null one is replaced with a new root named image.
    tXmlTreeNodePtr none;
    EXPECT_TRUE(SetFrameImageXmls(none, {complete}));
    ASSERT_TRUE(none.Get());
    EXPECT_EQ(none->GetName(), "image");
}

TEST(MultiFrame, RoundTripThroughTheImageXml)
{
    tXmlTreeNodePtr xml = ImageXmlWithSharedFields();
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    GetFrameImageXmls(frames, 2, xml);
    frames[1]->GetChild("general")->AddChildWithValue("Attribute name=\"image_notes\"", "second");
    EXPECT_TRUE(SetFrameImageXmls(xml, frames));
    std::vector<CSafePtr<CXmlTreeNode>> again;
    EXPECT_TRUE(GetFrameImageXmls(again, 0, xml));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(GetImageNotes(again[1]), "second");
    // Both stored frames carry their own temp_data copied from the image, so searching the whole
    // text shows that the removal reaches nested frame XMLs too.
    RemoveAllTempData(xml);
    EXPECT_EQ(xml->GetXml().find("temp_data"), std::string::npos);
}

TEST(MultiFrame, SplitFrames)
{
    CSafePtr<CImage> image(new CImage(2, 1, 8, 0, 3, CImage::TypeGrey));
    for (unsigned f = 0; f < 3; ++f)
    {
        // Frame f gets the pixels 10f and 10f + 1, so the second pixel reads 1, 11 and 21 and
        // gives away a frame that is repeated or out of order.
        image->GetFrameBuffer(f)[0] = static_cast<unsigned char>(10 * f);
        image->GetFrameBuffer(f)[1] = static_cast<unsigned char>(10 * f + 1);
    }
    image->orientation = 9;
    // The output vector already holds the image being split; it must end with the three new frames
    // and not with the input in front of them.
    std::vector<CSafePtr<CImage>> frames = {image};
    EXPECT_TRUE(SplitImageFrames(frames, image));
    ASSERT_EQ(frames.size(), 3u);
    for (unsigned f = 0; f < 3; ++f)
    {
        EXPECT_EQ(frames[f]->frameCount, 1u);
        EXPECT_EQ(frames[f]->orientation, 5u);
        EXPECT_EQ(frames[f]->GetFrameBuffer(0)[1], 10 * f + 1);
    }
    EXPECT_FALSE(SplitImageFrames(frames, CSafePtr<CImage>()));
    EXPECT_TRUE(frames.empty());
}

TEST(MultiFrame, SeriesOperationsNeedExactlyOneImage)
{
    CSafePtr<CImageSeries> two(new CImageSeries(CGuid(0)));
    two->AddImage(CSafePtr<CImage>(new CImage(1, 1, 8, 0, CImage::TypeGrey)));
    two->AddImage(CSafePtr<CImage>(new CImage(1, 1, 8, 0, CImage::TypeGrey)));
    // Starts non-null so that the test can see a failed call reset the output instead of leaving
    // an old series in it.
    CSafePtr<CImageSeries> result(new CImageSeries(CGuid(0)));
    EXPECT_FALSE(CreateFrameSeries(result, two));
    EXPECT_FALSE(result.Get());
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    EXPECT_FALSE(GetSeriesFrameImageXmls(frames, 1, two));
    EXPECT_FALSE(SetSeriesFrameImageXmls(two, {NewXml()}));
    EXPECT_FALSE(CreateFrameSeries(result, CSafePtr<CImageSeries>()));

    CSafePtr<CImageSeries> one(new CImageSeries(CGuid(0)));
    one->AddImage(CSafePtr<CImage>(new CImage(1, 1, 8, 0, CImage::TypeGrey)));
    EXPECT_TRUE(CreateFrameSeries(result, one));
    ASSERT_TRUE(result.Get());
    EXPECT_EQ(result->GetImageCount(), 1u);
}

TEST(MultiFrame, CreateFrameSeries)
{
    CSafePtr<CImage> image(new CImage(1, 1, 8, 0, 2, CImage::TypeGrey));
    image->GetFrameBuffer(0)[0] = 7;
    image->GetFrameBuffer(1)[0] = 8;
    SetImageModality(image->info, rqitReconstruction);
    CSafePtr<CImageSeries> source(new CImageSeries(CGuid(0)));
    source->AddImage(image);
    source->GetInfo()->AddChildWithValue("Attribute name=\"modality\"", "VT_reconstruction");

    CSafePtr<CImageSeries> frameSeries;
    ASSERT_TRUE(CreateFrameSeries(frameSeries, source));
    ASSERT_EQ(frameSeries->GetImageCount(), 2u);
    // The frame series takes over the GUID and the series attributes of its source, so the GUID
    // alone cannot tell the two apart.
    EXPECT_EQ(frameSeries->GetGuid(), source->GetGuid());
    EXPECT_EQ(frameSeries->GetInfo()->GetAttributeChildValue("modality"), "VT_reconstruction");
    for (unsigned i = 0; i < 2; ++i)
    {
        auto frame = frameSeries->GetImage(i);
        EXPECT_EQ(frame->GetFrameBuffer(0)[0], 7 + i);
        EXPECT_EQ(GetImageModality(frame->info), rqitReconstruction);
        EXPECT_EQ(FrameIndexInSeries(frame->info), std::to_string(i + 1));
    }

    std::vector<CSafePtr<CXmlTreeNode>> frames;
    EXPECT_TRUE(GetSeriesFrameImageXmls(frames, 2, source));
    EXPECT_EQ(frames.size(), 2u);
    // The frame XMLs are written into the info of the one image in the series, which is the object
    // this test still holds through its own pointer.
    EXPECT_TRUE(SetSeriesFrameImageXmls(source, frames));
    EXPECT_TRUE(image->info->GetChild("frame_image_xmls").Get());
}
