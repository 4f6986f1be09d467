// The value range of images: 16-bit and 8-bit frames, with and without the
// border left out, one frame or all of them, several images together.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>

#include "image/Image.h"
#include "processing/ImageMinMax.h"

namespace {

// A frame whose samples rise from 100 inside and carry extreme values on the
// border: 7 in the top-left corner and 4000 in the bottom-right one.
CSafePtr<CImage> Frames(unsigned width, unsigned height, unsigned bytes, unsigned frames)
{
    CSafePtr<CImage> image(new CImage(width, height, bytes == 2 ? 12 : 8, bytes, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                unsigned v = 100 + x + y + 10 * f;
                if (x == 0 && y == 0) {
                    v = 7;
                } else if (x == width - 1 && y == height - 1) {
                    v = bytes == 2 ? 4000 : 250;
                }
                if (bytes == 2) {
                    const std::uint16_t w = static_cast<std::uint16_t>(v);
                    std::memcpy(p + (static_cast<std::size_t>(y) * width + x) * 2, &w, 2);
                } else {
                    p[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(v);
                }
            }
        }
    }
    return image;
}

}  // namespace

TEST(ImageMinMax, RangesByDepthBorderAndFrame)
{
    struct Case {
        unsigned Bytes;
        bool IgnoreBorders;
        int Frame;
        int Min;
        int Max;
    };
    // 9 x 7 pixels, 3 frames; inside the 1-pixel border x and y run 1..7 and 1..5.
    const Case cases[] = {
        {2, false, 0, 7, 4000},        {2, true, 0, 102, 112},  {2, true, 2, 122, 132},
        {2, true, -1, 102, 132},       {2, false, -1, 7, 4000}, {1, false, 1, 7, 250},
        {1, true, -1, 102, 132},
    };
    for (const Case& c : cases) {
        const CSafePtr<CImage> image = Frames(9, 7, c.Bytes, 3);
        int lo = -2;
        int hi = -2;
        GetImageListMinMax(lo, hi, c.IgnoreBorders, c.Frame, 1, {image});
        EXPECT_EQ(lo, c.Min) << c.Bytes << " " << c.IgnoreBorders << " " << c.Frame;
        EXPECT_EQ(hi, c.Max) << c.Bytes << " " << c.IgnoreBorders << " " << c.Frame;
    }
}

TEST(ImageMinMax, SeveralImagesAndNone)
{
    int lo = 0;
    int hi = 0;
    GetImageListMinMax(lo, hi, false, 0, 0, {});
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
    GetImageListMinMax(lo, hi, true, -1, 1, {Frames(9, 7, 2, 1), Frames(5, 5, 2, 2)});
    EXPECT_EQ(lo, 102);
    EXPECT_EQ(hi, 116);  // 100 + 3 + 3 + 10 in the second frame of the small image
    // A border too wide for the image is not left out.
    GetImageMinMax(lo, hi, true, Frames(3, 3, 2, 1), 2, 0);
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 4000);
}

// A scan that has seen both ends of what the images can hold stops; until
// then every image and frame counts: a full byte range does not end a list
// that holds wider samples, nor do 0 and 254 end one whose last byte image
// reaches 255, nor a full range in one frame the scan of all frames.
TEST(ImageMinMax, AFullRangeEndsTheScanOnlyWhenNothingCanWidenIt)
{
    const auto bytes = [](unsigned width, unsigned height, std::initializer_list<unsigned> values) {
        CSafePtr<CImage> image(new CImage(width, height, 8, 1, 1, CImage::TypeGrey));
        unsigned char* p = image->GetFrameBuffer(0);
        std::memset(p, 100, static_cast<std::size_t>(width) * height);
        std::size_t k = 0;
        for (unsigned v : values)
            p[k++] = static_cast<unsigned char>(v);
        return image;
    };
    const CSafePtr<CImage> full = bytes(4, 3, {0, 255});
    CSafePtr<CImage> twoFrames(new CImage(4, 3, 8, 1, 2, CImage::TypeGrey));
    std::memset(twoFrames->GetFrameBuffer(0), 0, 12);
    twoFrames->GetFrameBuffer(0)[5] = 255;
    std::memset(twoFrames->GetFrameBuffer(1), 7, 12);
    struct Case {
        const char* what;
        std::list<CSafePtr<CImage>> images;
        int frame;
        int min;
        int max;
    };
    const Case cases[] = {
        {"bytes, then words", {full, Frames(9, 7, 2, 1)}, 0, 0, 4000},
        {"0 and 254, then 255", {bytes(4, 3, {0, 254}), bytes(4, 3, {255})}, 0, 0, 255},
        {"full range first", {full, bytes(4, 3, {3})}, 0, 0, 255},
        {"the last row holds the maximum", {bytes(4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255})}, 0, 0, 255},
        {"all frames", {twoFrames}, -1, 0, 255},
        {"the second frame alone", {twoFrames}, 1, 7, 7},
    };
    for (const Case& c : cases) {
        int lo = -2;
        int hi = -2;
        GetImageListMinMax(lo, hi, false, c.frame, 0, c.images);
        EXPECT_EQ(lo, c.min) << c.what;
        EXPECT_EQ(hi, c.max) << c.what;
    }
}

// Both ranges read at once agree with the two separate scans: extremes in the
// corners (top and bottom strips) and in the middle of the left and right
// columns, borders of 0 .. 3 pixels (the widest too wide for the small
// images), one frame or all, 8 and 16 bits.
TEST(ImageMinMax, InnerAndWholeAtOnceEqualTheSeparateScans)
{
    struct Shape {
        unsigned Width, Height;
    };
    for (const Shape shape : {Shape{9, 7}, Shape{40, 5}, Shape{1, 1}, Shape{6, 30}}) {
        for (unsigned bytes : {1u, 2u}) {
            for (bool sides : {false, true}) {
                CSafePtr<CImage> image = Frames(shape.Width, shape.Height, bytes, 2);
                if (sides && shape.Height > 2) {
                    for (unsigned f = 0; f < 2; ++f) {
                        unsigned char* p = image->GetFrameBuffer(f);
                        const std::size_t left = static_cast<std::size_t>(shape.Height / 2) * shape.Width;
                        const std::size_t right = left + shape.Width - 1;
                        if (bytes == 2) {
                            const std::uint16_t low = 3, high = 4090;
                            std::memcpy(p + left * 2, &low, 2);
                            std::memcpy(p + right * 2, &high, 2);
                        } else {
                            p[left] = 3;
                            p[right] = 254;
                        }
                    }
                }
                for (int border : {0, 1, 2, 3}) {
                    for (int frame : {-1, 0, 1, 2}) {
                        SCOPED_TRACE(::testing::Message()
                                     << shape.Width << "x" << shape.Height << " bytes " << bytes << " sides " << sides
                                     << " border " << border << " frame " << frame);
                        int innerLo = -2, innerHi = -2, wholeLo = -2, wholeHi = -2;
                        GetImageMinMaxInnerAndWhole(innerLo, innerHi, wholeLo, wholeHi, image, border, frame);
                        int lo = -2, hi = -2;
                        GetImageMinMax(lo, hi, true, image, border, frame);
                        EXPECT_EQ(innerLo, lo);
                        EXPECT_EQ(innerHi, hi);
                        GetImageMinMax(lo, hi, false, image, border, frame);
                        EXPECT_EQ(wholeLo, lo);
                        EXPECT_EQ(wholeHi, hi);
                    }
                }
            }
        }
    }
    int lo = 0, hi = 0, wholeLo = 0, wholeHi = 0;
    GetImageMinMaxInnerAndWhole(lo, hi, wholeLo, wholeHi, CSafePtr<CImage>(), 3, 0);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(wholeHi, -1);
}

TEST(ImageMinMax, EightBitRowsFindExtremesInEveryLaneAndTheTail)
{
    // Rows of 37 pixels: two blocks of sixteen and a tail of five. The
    // extremes go to one column at a time; the border of 1 leaves out
    // columns 0 and 36 and the first and last row.
    const unsigned width = 37;
    const unsigned height = 4;
    for (unsigned column = 0; column < width; ++column) {
        CSafePtr<CImage> image(new CImage(width, height, 8, 1, 1, CImage::TypeGrey));
        unsigned char* p = image->GetFrameBuffer(0);
        std::memset(p, 128, width * height);
        p[1 * width + column] = 3;
        p[2 * width + column] = 251;
        int lo = -2;
        int hi = -2;
        GetImageListMinMax(lo, hi, false, 0, 0, {image});
        EXPECT_EQ(lo, 3) << column;
        EXPECT_EQ(hi, 251) << column;
        GetImageListMinMax(lo, hi, true, 0, 1, {image});
        const bool inside = column > 0 && column < width - 1;
        EXPECT_EQ(lo, inside ? 3 : 128) << column;
        EXPECT_EQ(hi, inside ? 251 : 128) << column;
    }
}
