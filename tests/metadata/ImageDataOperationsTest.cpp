/*
 * Tests the operations that work on pixel data and metadata together: applying a stored
 * orientation, histogram, value range, filling gaps in a series and the X-ray test. Images are
 * built in memory by GreyImage with known samples, so the expected results can be worked out by
 * hand. FailingSeries adds a slot that throws on loading, because the gap filling must treat such
 * an image like an empty slot.
 */
#include "MetadataTestUtil.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/ImageStorage.h"

#include <cstring>
#include <stdexcept>

using namespace mdtest;

namespace {

// Lets a short list describe a whole image: {9, 9, 5} fills a larger image with 5 after the third
// pixel. An empty list gives an image of zeros.
CSafePtr<CImage> GreyImage(unsigned w, unsigned h, unsigned bits, std::initializer_list<int> values,
                           unsigned frames = 1)
{
    CSafePtr<CImage> image(new CImage(w, h, bits, 0, frames, CImage::TypeGrey));
    // The values fill the frames in order; the last value repeats to the end.
    auto it = values.begin();
    int last = 0;
    for (unsigned f = 0; f < frames; ++f)
    {
        unsigned char* buffer = image->GetFrameBuffer(f);
        for (unsigned i = 0; i < w * h; ++i)
        {
            // The iterator runs on across frames, so {1, 2, 3, 4} in two frames of 2 x 1 puts 1, 2
            // in the first and 3, 4 in the second.
            const int v = it != values.end() ? (last = *it++) : last;
            if (image->bytesPerPixel == 1)
                buffer[i] = static_cast<unsigned char>(v);
            else
            {
                const std::uint16_t word = static_cast<std::uint16_t>(v);
                // Copies the bytes instead of casting the byte buffer to a 16-bit pointer, which
                // avoids alignment and aliasing trouble.
                std::memcpy(buffer + i * 2, &word, 2);
            }
        }
    }
    return image;
}

// Takes a pixel index, not a byte offset, and is valid only for images with two bytes per pixel,
// such as the 12-bit ones here.
int Word(const CSafePtr<CImage>& image, unsigned i)
{
    std::uint16_t word;
    std::memcpy(&word, image->GetFrameBuffer(0) + i * 2, 2);
    return word;
}

// A series whose image at one index cannot be loaded.
class FailingSeries : public CImageSeries
{
public:
    FailingSeries() : CImageSeries(CGuid(0)) {}
    // The start value lies beyond the indexes used here, so nothing fails until a test sets
    // another one.
    unsigned failing = 99;
    CSafePtr<CImage> GetImage(unsigned index) override
    {
        if (index == failing)
            throw std::runtime_error("cannot load");
        return CImageSeries::GetImage(index);
    }
};

} // namespace

TEST(ImageDataOperations, StoredOrientation)
{
    // An image with several frames is left as it is, pixels and orientation, even though an
    // orientation is stored for it.
    auto twoFrames = GreyImage(2, 1, 8, {1, 2, 3, 4}, 2);
    twoFrames->orientation = 5;
    PutAttr(twoFrames->info, {"image_processing", "image_element"}, "image_orientation", "4");
    EXPECT_FALSE(ApplyStoredImageOrientation(twoFrames));
    EXPECT_EQ(twoFrames->orientation, 5u);
    EXPECT_EQ(twoFrames->GetFrameBuffer(0)[0], 1);

    auto single = GreyImage(2, 1, 8, {1, 2});
    single->orientation = 6; // horizontally flipped against 7
    // Without a stored value the image is brought to orientation 7. The flip turns 1, 2 into 2, 1,
    // yet the result is false, so false does not mean that the pixels are unchanged.
    EXPECT_FALSE(ApplyStoredImageOrientation(single));
    EXPECT_EQ(single->orientation, 7u);
    EXPECT_EQ(single->GetFrameBuffer(0)[0], 2);

    PutAttr(single->info, {"image_processing", "image_element"}, "image_orientation", "6");
    // Now 6 is stored, so the image is flipped back from 7 and the first pixel is 1 again.
    EXPECT_TRUE(ApplyStoredImageOrientation(single));
    EXPECT_EQ(single->orientation, 6u);
    EXPECT_EQ(single->GetFrameBuffer(0)[0], 1);
    EXPECT_FALSE(ApplyStoredImageOrientation(CSafePtr<CImage>()));
}

TEST(ImageDataOperations, Histogram)
{
    auto image = GreyImage(4, 1, 8, {0, 3, 4, 255});
    int bins[256];
    int width = -1;
    // 256 values in 256 bins give a width of 1, so each value has its own bin.
    EXPECT_TRUE(ComputeImageHistogram(0, 255, 256, width, bins, image));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(bins[0], 1);
    EXPECT_EQ(bins[3], 1);
    EXPECT_EQ(bins[255], 1);

    auto wide = GreyImage(4, 1, 12, {0, 3, 4, 999});
    // 1000 values do not fit into 256 bins at width 3, which covers 768, so the width becomes 4.
    // Values 0 and 3 share bin 0, 4 goes to bin 1, and 999 / 4 gives bin 249.
    EXPECT_TRUE(ComputeImageHistogram(0, 999, 256, width, bins, wide));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(bins[0], 2);
    EXPECT_EQ(bins[1], 1);
    EXPECT_EQ(bins[249], 1);

    EXPECT_TRUE(ComputeImageHistogram(2, 4, 3, width, bins, image));
    EXPECT_EQ(bins[0] + bins[1] + bins[2], 2) << "values outside first..last are not counted";
    EXPECT_FALSE(ComputeImageHistogram(0, 255, 256, width, nullptr, image));
    EXPECT_EQ(width, 0);
    // A leftover count is planted to show that the bins are cleared even when there is no image to
    // read.
    bins[0] = 7;
    EXPECT_FALSE(ComputeImageHistogram(0, 255, 4, width, bins, CSafePtr<CImage>()));
    EXPECT_EQ(bins[0], 0);
}

TEST(ImageDataOperations, HistogramOfColourReadsTheRedSample)
{
    CSafePtr<CImage> colour(new CImage(2, 1, 8, 0, CImage::TypeColour));
    // Samples lie in the order blue, green, red, so the red ones are the third byte of each pixel:
    // 30 and 60.
    const unsigned char bgr[] = {10, 20, 30, 40, 50, 60};
    std::memcpy(colour->GetFrameBuffer(0), bgr, sizeof bgr);
    int bins[256];
    int width = 0;
    EXPECT_TRUE(ComputeImageHistogram(0, 255, 256, width, bins, colour));
    EXPECT_EQ(bins[30], 1);
    EXPECT_EQ(bins[60], 1);
    EXPECT_EQ(bins[10], 0);
}

TEST(ImageDataOperations, MinMax)
{
    // The 5 is the centre of the 3 x 3 image and the 100 is a corner.
    auto image = GreyImage(3, 3, 12, {9, 9, 9, 9, 5, 9, 9, 9, 100});
    int lo = 0, hi = 0;
    GetImageMinMax(lo, hi, false, 0, 0, image);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 100);
    // These arguments leave out the outer ring of one pixel, so only the centre remains and
    // minimum and maximum are both 5.
    GetImageMinMax(lo, hi, true, 0, 1, image);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);
    GetImageMinMax(lo, hi, false, 1, 0, image);
    // Samples are never negative, so -1 in both outputs cannot be mistaken for a real range.
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
}

TEST(ImageDataOperations, PlaceholderRampForAMissingSlot)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    // The first pixel is 100 and all others are 200. The 11 rows give ten equal steps for the ramp
    // checked below.
    auto first = GreyImage(2, 11, 12, {100, 200});
    first->orientation = 6;
    SetImageDateTime(first->info, "2008-03-05", "14:07:09", "exposure");
    SetOriginalFlag(first->info, true);
    SetImageModality(first->info, rqitProjection);
    PutAttr(first->info, {"image_processing", "image_element"}, "image_contrast", "33");
    auto second = GreyImage(1, 1, 12, {3000});
    series->AddImage(first);
    // An empty pointer keeps the slot, so the gap has an index of its own between the two images.
    series->AddImage(CSafePtr<CImage>());
    series->AddImage(second);

    FillMissingSeriesImages(series);
    auto placeholder = series->GetImage(1);
    ASSERT_TRUE(placeholder.Get());
    EXPECT_EQ(placeholder->width, 2u);
    EXPECT_EQ(placeholder->height, 11u);
    EXPECT_EQ(placeholder->orientation, 6u);
    for (unsigned row = 0; row < 11; ++row)
    {
        // The ramp runs from the lowest value of the loaded images, 100, to the highest, 3000.
        // Over ten steps that is 290 per row, so row 10 reaches exactly 3000. Both pixels of a row
        // are equal.
        EXPECT_EQ(Word(placeholder, row * 2), 100 + 290 * int(row)) << row;
        EXPECT_EQ(Word(placeholder, row * 2 + 1), 100 + 290 * int(row)) << row;
    }
    const auto& xml = placeholder->info;
    // The placeholder carries the date, type and display settings of the first image, but is
    // marked as non-existing so that it can be told from a real exposure.
    EXPECT_TRUE(IsNonExistingImage(xml));
    std::string date, time, type;
    GetImageDateTime(xml, date, time, type);
    EXPECT_EQ(date + " " + time + " " + type, "2008-03-05 14:07:09 exposure");
    EXPECT_FALSE(GetImageGuid(xml).empty());
    EXPECT_TRUE(GetOriginalFlag(xml));
    EXPECT_EQ(GetImageModality(xml), rqitProjection);
    EXPECT_EQ(xml->GetChild("image_processing")->GetChild("image_element")->GetAttributeChildValue("image_contrast"),
              "33");
    // Comparing pointers shows that slots with an image keep the very same object.
    EXPECT_EQ(series->GetImage(0).Get(), first.Get());
    EXPECT_EQ(series->GetImage(2).Get(), second.Get());
}

TEST(ImageDataOperations, UnloadableSlotIsReplacedToo)
{
    CSafePtr<CImageSeries> series(new FailingSeries());
    auto failing = static_cast<FailingSeries*>(series.Get());
    series->AddImage(GreyImage(1, 2, 8, {10, 20}));
    series->AddImage(GreyImage(1, 2, 8, {30, 40}));
    // Loading fails only while the gaps are filled. The index is moved away again afterwards, as
    // GetImage(1) would otherwise throw instead of returning the placeholder.
    failing->failing = 1;
    FillMissingSeriesImages(series);
    failing->failing = 99;
    auto placeholder = series->GetImage(1);
    EXPECT_TRUE(IsNonExistingImage(placeholder->info));
    EXPECT_EQ(placeholder->GetFrameBuffer(0)[0], 10);
    // The ramp ends at 20 and not at 40, because the image that could not be loaded adds nothing
    // to the value range.
    EXPECT_EQ(placeholder->GetFrameBuffer(0)[1], 20);
}

TEST(ImageDataOperations, ColourOrEmptySeriesIsLeftAlone)
{
    CSafePtr<CImageSeries> colourSeries(new CImageSeries(CGuid(0)));
    colourSeries->AddImage(CSafePtr<CImage>(new CImage(2, 2, 8, 0, CImage::TypeColour)));
    colourSeries->AddImage(CSafePtr<CImage>());
    FillMissingSeriesImages(colourSeries);
    // A colour image offers no grey values for a ramp, so the gap stays empty.
    EXPECT_FALSE(colourSeries->GetImage(1).Get());

    CSafePtr<CImageSeries> empty(new CImageSeries(CGuid(0)));
    empty->AddImage(CSafePtr<CImage>());
    // Without a single loaded image there is no size or range to copy, so nothing is created.
    FillMissingSeriesImages(empty);
    EXPECT_FALSE(empty->GetImage(0).Get());
    FillMissingSeriesImages(CSafePtr<CImageSeries>());
}

TEST(ImageDataOperations, XrayImageTest)
{
    EXPECT_FALSE(IsXrayImage(CSafePtr<CImage>()));
    // No image type is set here, so the pixel format decides: grey counts as X-ray and colour does
    // not. Once a type is set, it decides for the colour image, which passes as intra but not as
    // photo.
    EXPECT_TRUE(IsXrayImage(GreyImage(1, 1, 8, {0})));
    CSafePtr<CImage> colour(new CImage(1, 1, 8, 0, CImage::TypeColour));
    EXPECT_FALSE(IsXrayImage(colour));
    SetImageModality(colour->info, rqitPhoto);
    EXPECT_FALSE(IsXrayImage(colour));
    SetImageModality(colour->info, rqitIntra);
    EXPECT_TRUE(IsXrayImage(colour));
}
