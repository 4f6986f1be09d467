/*
 * Builds small in-memory images and series and checks which frame and which image are picked to
 * stand for them. The helpers give each frame its own pixel value and each series a modality, and
 * the tests then read the pick back as an index, where -1 means that nothing is suitable. The
 * modality decides the rule: the middle frame for a volume, the first existing image for
 * projections, and implants or drawings near a centre for reconstructions. One test apart from
 * these covers how a person's name is composed from its parts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "coretal/XmlTreeNode.h"
#include "database/Person.h"
#include "database/SeriesThumbnails.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace {

// Each frame is 4 x 3 pixels of one byte, hence the 12. Frame f is filled with 10 * f + 1, so a
// pixel tells which frame it came from: frame 3 reads 31. The value fits a byte up to frame 25
// (251).
CSafePtr<CImage> MakeImage(unsigned frames, TRQImageType type = rqitIntra)
{
    CSafePtr<CImage> image(new CImage(4, 3, 8, 1, frames, 1));
    for (unsigned f = 0; f < frames; ++f) {
        std::vector<unsigned char> pixels(12, static_cast<unsigned char>(10 * f + 1));
        image->WriteFramePixels(f, pixels.data(), 12, 0);
    }
    SetImageModality(image->info, type);
    return image;
}

// Every call appends another layer holding one empty graphic. The layer name is what separates an
// implant from an ordinary drawing in the reconstruction test.
void AddGraphics(const CSafePtr<CImage>& image, const char* layerName)
{
    image->info->ParseXml(image->info->GetXml());
    auto& overlays = image->info->GetOrAddChild("overlay_graphics");
    const std::size_t pos = overlays->AppendChild("layer");
    auto layer = overlays->GetChildAt(pos);
    layer->AttributeValueRef("name") = layerName;
    layer->AppendChild("graphic");
}

// The images are added in the given order, so the position in the vector is the index the tests
// expect back. The series gives out the same image objects, which the nearest-image test uses to
// recognise them by address.
CSafePtr<CImageSeries> MakeSeries(TRQImageType type, const std::vector<CSafePtr<CImage>>& images)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesModality(series->GetInfo(), type);
    for (const auto& image : images)
        series->AddImage(image);
    return series;
}

} // namespace

TEST(Person, NameComposedFromPartsUntilSetDirectly)
{
    CPerson person;
    person.SetLeadingName("A");
    // The separator is written even while the trailing part is still empty.
    EXPECT_EQ(person.Name, "A ");
    person.SetTrailingName("B");
    EXPECT_EQ(person.Name, "A B");
    person.SetName("X");
    person.SetLeadingName("C");
    // Once a name was set directly, a changed part is still stored but no longer flows into Name.
    EXPECT_EQ(person.Name, "X");
    EXPECT_EQ(person.LeadingName, "C");
    EXPECT_TRUE(person.NameSet);
    person.SetText1("1");
    person.SetText4("4");
    EXPECT_EQ(person.Text1 + person.Text4, "14");
}

TEST(SeriesThumbnails, RepresentativeFrameOfAVolumeIsTheMiddle)
{
    EXPECT_EQ(GetImageThumbnailFrameIndex(CSafePtr<CImage>()), -1);
    EXPECT_EQ(GetImageThumbnailFrameIndex(MakeImage(7, rqitCBCTVolume)), 3);
    // The middle is frames / 2 in whole numbers: 7 and 6 both give 3, and 5 gives 2. A type that
    // is not a volume stays at frame 0.
    EXPECT_EQ(GetImageThumbnailFrameIndex(MakeImage(6, rqitCBCTVolume)), 3);
    EXPECT_EQ(GetImageThumbnailFrameIndex(MakeImage(5, rqitCBCTVolume)), 2);
    EXPECT_EQ(GetImageThumbnailFrameIndex(MakeImage(5, rqitReconstruction)), 0);
}

TEST(SeriesThumbnails, ExtractedFrameHasItsPixelsAndAnIndependentXmlCopy)
{
    auto source = MakeImage(7, rqitCBCTVolume);
    source->orientation = 9;
    auto frame = GetImageThumbnailFrame(source);
    ASSERT_TRUE(frame.Get());
    EXPECT_EQ(frame->frameCount, 1u);
    EXPECT_EQ(frame->orientation, 5u);
    // Seven frames give index 3, whose fill value is 10 * 3 + 1 = 31.
    EXPECT_EQ(frame->GetFrameBuffer(0)[0], 31);
    EXPECT_EQ(GetImageModality(frame->info), rqitCBCTVolume);
    SetImageModality(frame->info, rqitPanorama);
    EXPECT_EQ(GetImageModality(source->info), rqitCBCTVolume);
}

TEST(SeriesThumbnails, RepresentativeImageOfASeries)
{
    EXPECT_EQ(GetSeriesThumbnailIndex(CSafePtr<CImageSeries>()), -1);
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitPanorama, {})), -1);
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitPanorama, {MakeImage(1), MakeImage(1)})), 0);
    // The series has an image, yet its type value of 0 matches no rule, so the answer is -1 and
    // not 0.
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(static_cast<TRQImageType>(0), {MakeImage(1)})), -1);

    // Projection: the first image that exists.
    auto missing1 = MakeImage(1), missing2 = MakeImage(1);
    SetNonExistingImage(missing1->info, true);
    SetNonExistingImage(missing2->info, true);
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitProjection, {missing1, missing2, MakeImage(1), MakeImage(1)})), 2);
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitProjection, {missing1})), -1);
}

TEST(SeriesThumbnails, ReconstructionPrefersImplantsThenGraphicsNearTheCentre)
{
    std::vector<CSafePtr<CImage>> images;
    for (int i = 0; i < 10; ++i)
        images.push_back(MakeImage(1, rqitReconstruction));
    // Without any graphics the centre wins: 10 / 2 = 5.
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitReconstruction, images)), 5);

    AddGraphics(images[2], "implant");
    AddGraphics(images[8], "implant");
    AddGraphics(images[5], "default");
    // Implants at distance 3 each: the lower index wins over the drawing at the centre.
    auto series = MakeSeries(rqitReconstruction, images);
    EXPECT_EQ(GetSeriesThumbnailIndex(series), 2);

    // A suggestion outside the series keeps the centre; one inside moves it.
    auto setSuggestion = [&](int index) {
        auto& position = series->GetInfo()
                             ->GetOrAddChild("VTRecoTaskParameters")
                             ->GetOrAddChild("reco_output_params")
                             ->GetOrAddChild("SlicePositionSuggestion")
                             ->GetOrAddChild("SlicePosition");
        position->SetAttributeInt("index", index);
        position->SetAttributeChildValue("X", "1.5");
        position->SetAttributeChildValue("Y", "2");
        // The decimal comma is deliberate input: the reader has to accept it as well as the point
        // and give -3.25.
        position->SetAttributeChildValue("Z", "-3,25");
    };
    setSuggestion(12);
    EXPECT_EQ(GetSeriesThumbnailIndex(series), 2);
    // With the centre moved to 9, the implant at 8 is 1 away and the one at 2 is 7 away, so the
    // tie is gone.
    setSuggestion(9);
    EXPECT_EQ(GetSeriesThumbnailIndex(series), 8);
    int index = 0;
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(GetSlicePositionSuggestion(series->GetInfo(), index, x, y, z));
    EXPECT_EQ(index, 9);
    EXPECT_DOUBLE_EQ(z, -3.25);

    // Only the drawing: the centre image 5.
    std::vector<CSafePtr<CImage>> plain;
    for (int i = 0; i < 10; ++i)
        plain.push_back(MakeImage(1, rqitReconstruction));
    AddGraphics(plain[7], "measure");
    // Without implants a drawing is enough: image 7 is taken although it lies 2 away from the
    // centre 5, which has no graphics.
    EXPECT_EQ(GetSeriesThumbnailIndex(MakeSeries(rqitReconstruction, plain)), 7);
}

TEST(SeriesThumbnails, ReconstructionOfEmptyImagesHasNoRepresentative)
{
    auto series = MakeSeries(rqitReconstruction, {CSafePtr<CImage>(), CSafePtr<CImage>(), CSafePtr<CImage>()});
    EXPECT_EQ(GetSeriesThumbnailIndex(series), -1);
}

TEST(SeriesThumbnails, NearestImageSkipsFartherIndicesWithoutFetching)
{
    std::vector<CSafePtr<CImage>> images;
    for (int i = 0; i < 7; ++i)
        images.push_back(MakeImage(1));
    auto series = MakeSeries(rqitPanorama, images);
    std::vector<int> tested;
    // The predicate accepts every image and notes its index, so the recorded list shows exactly
    // which images the search looked at.
    const int found = FindNearestImage(series, 3, [&](const CSafePtr<CImage>& image) {
        for (int i = 0; i < 7; ++i)
            if (images[static_cast<std::size_t>(i)].Get() == image.Get())
                tested.push_back(i);
        return true;
    });
    EXPECT_EQ(found, 3);
    // 0, 1, 2 each get closer; 3 is the best; 4 .. 6 are not fetched.
    EXPECT_EQ(tested, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(FindNearestImage(series, 3, [](const CSafePtr<CImage>&) { return false; }), -1);
}
