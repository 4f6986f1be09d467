/*
 * Checks LUT application on images of eight pixels, small enough to work out the expected bytes by
 * hand. LUTs are applied per frame from a source into a destination, in place on one image, or by
 * way of a display when a burned copy is made. Refused calls are checked for their answer and, in
 * places, for leaving the output as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "view/LutApplier.h"

namespace {

// Builds a LUT for the inputs first to last, both included, with input v stored at Table[v -
// first]. The range is set before EnsureCapacity, which takes no size of its own, and the table is
// written only afterwards. MaxValue starts at 0 and follows the largest entry, so a constant LUT
// of 100 ends with 100.
CSafePtr<CLut> LutRamp(int first, int last, std::uint32_t (*f)(int))
{
    CSafePtr<CLut> lut(new CLut());
    lut->First = first;
    lut->Last = last;
    lut->EnsureCapacity();
    lut->MaxValue = 0;
    for (int v = first; v <= last; ++v) {
        lut->Table[v - first] = f(v);
        lut->MaxValue = std::max(lut->MaxValue, lut->Table[v - first]);
    }
    return lut;
}

// Byte i of frame f holds i + f, so a frame's first byte equals its index. Mind the order of
// arguments: bpp, in bytes, comes first here, while the CImage constructor takes the bits before
// it.
CSafePtr<CImage> Image(unsigned bpp, unsigned frames, unsigned bits = 8, unsigned type = 1)
{
    CSafePtr<CImage> image(new CImage(4, 2, bits, bpp, frames, type));
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        for (unsigned i = 0; i < 8 * bpp; ++i)
            p[i] = static_cast<unsigned char>(i + f);
    }
    image->orientation = 7;
    return image;
}

} // namespace

TEST(LutApplier, FramesGoThroughTheirOwnLut)
{
    auto source = Image(1, 3);
    auto destination = Image(1, 3);
    std::vector<CSafePtr<CLut>> luts{LutRamp(0, 255, [](int v) { return std::uint32_t(255 - v); }),
                                     CSafePtr<CLut>(), LutRamp(0, 255, [](int v) { return std::uint32_t(v); })};
    // Two LUTs for three frames: refused.
    std::vector<CSafePtr<CLut>> two(luts.begin(), luts.begin() + 2);
    EXPECT_FALSE(ApplyLutsToImageData(destination, &two, false, source));
    // The second LUT is empty: frame 0 only.
    const std::vector<unsigned char> frame1(destination->GetFrameBuffer(1), destination->GetFrameBuffer(1) + 8);
    // An empty entry in the list is no failure: the call still answers true. The list must have an
    // entry for each frame, though, as the refusal of two LUTs above shows.
    EXPECT_TRUE(ApplyLutsToImageData(destination, &luts, false, source));
    EXPECT_EQ(destination->GetFrameBuffer(0)[3], 255 - 3);
    EXPECT_EQ(std::vector<unsigned char>(destination->GetFrameBuffer(1), destination->GetFrameBuffer(1) + 8), frame1);
    // A 16-bit destination is refused by ApplyLutsToImage.
    auto wide = Image(2, 3, 12);
    EXPECT_FALSE(ApplyLutsToImage(wide, &luts, false, source));
}

TEST(LutApplier, SixteenBitInversionUsesTheSignificantBits)
{
    auto source = Image(2, 1, 12);
    auto destination = Image(2, 1, 12);
    // The LUT answers 100 for every input, so the result depends on the inversion alone. On a
    // little-endian machine the largest source pixel is made of bytes 14 and 15 and reads 3854,
    // within the LUT's range.
    std::vector<CSafePtr<CLut>> luts{LutRamp(0, 4095, [](int) { return std::uint32_t(100); })};
    EXPECT_TRUE(ApplyLutsToImageData(destination, &luts, true, source));
    // Inverted over 12 bits: 4095 - 100 = 3995. Over the full 16 bits of storage it would be
    // 65435.
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(destination->GetFrameBuffer(0))[0], 3995);
}

TEST(LutApplier, UnhandledPixelSizesFailWithoutChanges)
{
    auto source = Image(1, 1);
    auto destination = Image(2, 1, 12);
    // Eight pixels of two bytes: the whole destination frame is kept for comparison.
    const std::vector<unsigned char> before(destination->GetFrameBuffer(0), destination->GetFrameBuffer(0) + 16);
    std::vector<CSafePtr<CLut>> luts{LutRamp(0, 255, [](int v) { return std::uint32_t(v); })};
    EXPECT_FALSE(ApplyLutsToImageData(destination, &luts, false, source));
    EXPECT_EQ(std::vector<unsigned char>(destination->GetFrameBuffer(0), destination->GetFrameBuffer(0) + 16), before);
    EXPECT_FALSE(ApplyLutsToImageData(destination, nullptr, false, source));
}

TEST(LutApplier, InPlaceMapsOneFrameOrAll)
{
    // Of five frames, index 2 picks a single one. Both -1 and 5, the latter one past the last
    // frame, lie outside the range and stand for all frames.
    for (int index : {2, -1, 5}) {
        auto image = Image(1, 5);
        ApplyLutToImageInPlace(false, index, LutRamp(0, 255, [](int v) { return std::uint32_t(255 - v); }), image);
        for (unsigned f = 0; f < 5; ++f) {
            // With index 2, frame 2 goes from 2 to 253 while frame 3 keeps its 3.
            const bool changed = index == 2 ? f == 2 : true;
            EXPECT_EQ(image->GetFrameBuffer(f)[0], changed ? 255 - f : f) << index << " " << f;
        }
        EXPECT_TRUE(image->IsModified());
    }
}

TEST(LutApplier, BurnedGreyImageCarriesTheDisplayAndNoXml)
{
    auto source = Image(1, 1);
    source->orientation = 2;
    CSafePtr<CImage> out;
    ASSERT_TRUE(CreateBurnedImage(out, source));
    EXPECT_EQ(out->orientation, 2u);
    EXPECT_EQ(out->bytesPerPixel, 1u);
    EXPECT_EQ(out->info->GetChildCount(), 0u);
    EXPECT_NE(out.Get(), source.Get());
    // The default display stretches the values over the whole range.
    EXPECT_EQ(source->GetFrameBuffer(0)[0], 0);
    // A second call starts afresh with the same hidden display.
    CSafePtr<CImage> again;
    ASSERT_TRUE(CreateBurnedImage(again, source));
    EXPECT_EQ(std::vector<unsigned char>(again->GetFrameBuffer(0), again->GetFrameBuffer(0) + 8),
              std::vector<unsigned char>(out->GetFrameBuffer(0), out->GetFrameBuffer(0) + 8));
}

TEST(LutApplier, BurnedColourImageTakesTheFirstSampleAtItsStride)
{
    for (unsigned bpp : {3u, 4u}) {
        CSafePtr<CImage> colour(new CImage(4, 2, 8, bpp, 1, 2));
        colour->samplesPerPixel = bpp;
        unsigned char* p = colour->GetFrameBuffer(0);
        // First samples rise from 0 to 210 in steps of 30 and the others are 255. Reading another
        // sample, or stepping 3 bytes through 4-byte pixels, would pick up a 255 early and break
        // the rise checked below.
        for (unsigned i = 0; i < 8; ++i)
            for (unsigned s = 0; s < bpp; ++s)
                p[i * bpp + s] = static_cast<unsigned char>(s == 0 ? i * 30 : 255);
        colour->orientation = 7;
        CSafePtr<CImage> out;
        ASSERT_TRUE(CreateBurnedImage(out, colour)) << bpp;
        EXPECT_EQ(out->frameCount, 1u);
        EXPECT_EQ(out->bytesPerPixel, 1u);
        // Increasing first samples stay increasing through the display LUT.
        const unsigned char* q = out->GetFrameBuffer(0);
        for (unsigned i = 1; i < 8; ++i)
            EXPECT_GE(q[i], q[i - 1]) << bpp;
        // Rules out a flat result, which the comparison of neighbours alone would accept.
        EXPECT_GT(q[7], q[0]) << bpp;
    }
    CSafePtr<CImage> wideColour(new CImage(4, 2, 16, 6, 1, 2));
    // Three samples of two bytes each make 6 bytes per pixel. Such colour is refused, and the
    // output pointer stays null.
    wideColour->samplesPerPixel = 3;
    CSafePtr<CImage> out;
    EXPECT_FALSE(CreateBurnedImage(out, wideColour));
    EXPECT_EQ(out.Get(), nullptr);
}
