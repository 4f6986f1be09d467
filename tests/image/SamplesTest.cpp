/*
 * Checks the operations that work on sample values: filling, inverting, finding the bits in use
 * and appending a caption below an image. Small images are filled with chosen values, changed, and
 * read back as 8-bit, 16-bit or float samples. The expected numbers depend on the image's bits and
 * sample size, and several tests also watch the modified flag.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "ImageTestUtil.h"

#include <cstring>

namespace samples_test {

using namespace imagetest;

namespace {

// Reads float number i of frame 0. The buffer is made of bytes, so the value is copied out rather
// than read through a cast pointer.
float FloatAt(CImage& image, std::size_t i)
{
    float v;
    std::memcpy(&v, image.GetFrameBuffer(0) + i * 4, 4);
    return v;
}

} // namespace

// A value too large for the sample keeps its low bits: 70000 - 65536 = 4464 in 16 bits, 300 - 256
// = 44 in 8. A float image stores the number itself, and filling an image without pixels does not
// mark it modified.
TEST(Samples, FillBySampleSize)
{
    CImage wide(2, 2, 16, 2, CImage::TypeGrey);
    wide.Fill(70000);
    EXPECT_EQ(Sample16(wide, 3), 4464);
    wide.Fill(0);
    for (unsigned char b : FrameBytes(wide)) EXPECT_EQ(b, 0);

    CImage narrow(2, 2, 8, 1, CImage::TypeGrey);
    narrow.Fill(300);
    EXPECT_EQ(narrow.GetFrameBuffer(0)[3], 44);

    CImage real(2, 1, 32, 4, CImage::TypeFloat);
    real.Fill(5);
    EXPECT_EQ(FloatAt(real, 1), 5.0f);

    CImage none(0, 0, 8, 1, CImage::TypeGrey);
    none.Fill(1);
    EXPECT_FALSE(none.IsModified());
}

// A sample v becomes 2^bits - 1 - v, so 1000 turns into 4095 - 1000 = 3095 in 12 bits. Float
// samples follow the bits too: 4095 - 0.5 = 4094.5.
TEST(Samples, InvertWithinBits)
{
    CImage twelve(3, 1, 12, 2, CImage::TypeGrey);
    SetSample16(twelve, 0, 0);
    SetSample16(twelve, 1, 4095);
    SetSample16(twelve, 2, 1000);
    twelve.Invert();
    EXPECT_EQ(Sample16(twelve, 0), 4095);
    EXPECT_EQ(Sample16(twelve, 1), 0);
    EXPECT_EQ(Sample16(twelve, 2), 3095);
    EXPECT_TRUE(twelve.IsModified());

    CImage colour(1, 1, 8, 3, CImage::TypeColour);
    const unsigned char px[3] = {200, 0, 55};
    colour.WriteFramePixels(0, px, 1, 0);
    colour.Invert();
    EXPECT_EQ(Pixel(colour, 0, 0), (std::vector<unsigned char>{55, 255, 200}));

    CImage real(1, 1, 12, 4, CImage::TypeFloat);
    const float half = 0.5f;
    std::memcpy(real.GetFrameBuffer(0), &half, 4);
    real.Invert();
    EXPECT_FLOAT_EQ(FloatAt(real, 0), 4094.5f);
}

// Unlike Invert, which marks its image modified, the inverted clones start out unmodified.
TEST(Samples, CloneInvertedTwiceRestores)
{
    auto image = MakeCounting(4, 2, 2);
    image->bits = 12;
    auto once = image->CloneInverted();
    auto twice = once->CloneInverted();
    EXPECT_NE(FrameBytes(*once), FrameBytes(*image));
    EXPECT_EQ(FrameBytes(*twice), FrameBytes(*image));
    EXPECT_FALSE(once->IsModified());
    EXPECT_FALSE(twice->IsModified());
}

TEST(Samples, UsedBits)
{
    CImage image(2, 1, 16, 2, CImage::TypeGrey);
    struct Case { std::uint16_t largest; unsigned bits; };
    for (Case c : {Case{4095, 12}, Case{4096, 13}, Case{0, 0}, Case{1, 1}, Case{65535, 16}}) {
        SetSample16(image, 0, 0);
        SetSample16(image, 1, c.largest);
        EXPECT_EQ(image.ComputeUsedBits(), c.bits) << c.largest;
    }
    // UpdateBits returns the count it finds and also stores it, so the 16 given at construction
    // becomes 12.
    SetSample16(image, 1, 4095);
    EXPECT_EQ(image.UpdateBits(), 12u);
    EXPECT_EQ(image.bits, 12u);

    CImage real(2, 1, 32, 4, CImage::TypeFloat);
    const float values[2] = {-10.0f, 1012.5f};
    std::memcpy(real.GetFrameBuffer(0), values, 8);
    EXPECT_EQ(real.ComputeUsedBits(), 10u); // range 1022.5 rounds up to 1023
}

// Caption samples below 10 become 0 and those above 240 become 4095; 128 lies between and is
// copied unscaled. The caption starts at sample 300 * 400, right after the last image sample,
// which is still 7.
TEST(Samples, AppendCaptionMapsThresholds)
{
    CImage image(400, 300, 16, 2, CImage::TypeGrey);
    image.Fill(7);
    CSafePtr<CImage> caption(new CImage(400, 20, 8, 1, CImage::TypeGrey));
    caption->Fill(128);
    caption->GetFrameBuffer(0)[0] = 5;
    caption->GetFrameBuffer(0)[1] = 250;
    EXPECT_EQ(image.AppendCaptionImage(caption, 10, 240, 0, 4095), 1u);
    EXPECT_EQ(image.height, 320u);
    EXPECT_EQ(image.frameSize, 400u * 320u * 2u);
    EXPECT_EQ(Sample16(image, 300 * 400 - 1), 7);
    EXPECT_EQ(Sample16(image, 300 * 400), 0);
    EXPECT_EQ(Sample16(image, 300 * 400 + 1), 4095);
    EXPECT_EQ(Sample16(image, 300 * 400 + 2), 128);
}

// A refused caption returns 0 and leaves the height alone, whether the pointer is empty or the
// caption is 4 columns wide for an image of 10.
TEST(Samples, AppendCaptionRefusesEmptyOrNarrowCaption)
{
    CImage image(10, 5, 8, 1, CImage::TypeGrey);
    EXPECT_EQ(image.AppendCaptionImage(CSafePtr<CImage>(), 0, 255, 0, 255), 0u);
    CSafePtr<CImage> narrow(new CImage(4, 2, 8, 1, CImage::TypeGrey));
    narrow->Fill(1);
    EXPECT_EQ(image.AppendCaptionImage(narrow, 0, 255, 0, 255), 0u);
    EXPECT_EQ(image.height, 5u);
}

// The caption pixel becomes grey: (30 + 60 + 90) / 3 = 60 in each channel, in the new row 1.
TEST(Samples, AppendColourCaptionAveragesSamples)
{
    CImage image(1, 1, 8, 3, CImage::TypeColour);
    CSafePtr<CImage> caption(new CImage(1, 1, 8, 3, CImage::TypeColour));
    const unsigned char px[3] = {30, 60, 90};
    caption->WriteFramePixels(0, px, 1, 0);
    EXPECT_EQ(image.AppendCaptionImage(caption, 0, 255, 0, 255), 1u);
    EXPECT_EQ(Pixel(image, 0, 1), (std::vector<unsigned char>{60, 60, 60}));
}

}  // namespace samples_test
