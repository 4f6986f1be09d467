// The pixel range of images against a pixel-by-pixel reference: row lengths
// on both sides of the block size, borders, depths and frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <random>

#include "image/Image.h"
#include "processing/ImageMinMax.h"

namespace {

// The fixed seed makes the picture the same on every run. At least 8 bits are needed, because top
// - 200 must stay positive: 8 bits give values from 100 to 154, 12 bits from 100 to 3994. All
// bytes of a colour pixel get the same value.
CSafePtr<CImage> RandomImage(unsigned w, unsigned h, unsigned bits, unsigned bpp, unsigned frames, unsigned seed)
{
    CSafePtr<CImage> image(new CImage(w, h, bits, bpp, frames, bpp == 3 ? CImage::TypeColour : CImage::TypeGrey));
    std::mt19937 random(seed);
    const unsigned top = (1u << bits) - 1;
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* buffer = image->GetFrameBuffer(f);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
            // Values away from both ends, so that the planted extremes below
            // decide the answer.
            const unsigned v = 100 + random() % (top - 200);
            if (bpp == 2) {
                const std::uint16_t word = static_cast<std::uint16_t>(v);
                std::memcpy(buffer + i * 2, &word, 2);
            } else {
                for (unsigned b = 0; b < bpp; ++b)
                    buffer[i * bpp + b] = static_cast<unsigned char>(v);
            }
        }
    }
    return image;
}

// For colour just the first byte of the pixel changes, which is also the byte that Reference
// reads.
void Put(CImage& image, unsigned frame, unsigned x, unsigned y, unsigned value)
{
    unsigned char* p = image.GetFrameBuffer(frame) + (static_cast<std::size_t>(y) * image.width + x) * image.bytesPerPixel;
    if (image.bytesPerPixel == 2) {
        const std::uint16_t word = static_cast<std::uint16_t>(value);
        std::memcpy(p, &word, 2);
    } else {
        p[0] = static_cast<unsigned char>(value);
    }
}

// Every pixel of the region, one at a time.
void Reference(CImage& image, int frame, bool ignoreBorders, int border, int& lo, int& hi)
{
    // The bounds include the last pixel, so the image must have at least one row and one column,
    // or the subtraction would wrap around.
    unsigned x0 = 0, x1 = image.width - 1, y0 = 0, y1 = image.height - 1;
    if (ignoreBorders && border > 0) {
        const unsigned b = static_cast<unsigned>(border);
        // Width and height are judged separately. A border of 3 on 40 x 9 leaves columns 3 to 36
        // and rows 3 to 5. A border of 20 on 37 x 9 is too wide both ways, so the whole image
        // counts.
        if (2 * b < image.width) {
            x0 = b;
            x1 = image.width - 1 - b;
        }
        if (2 * b < image.height) {
            y0 = b;
            y1 = image.height - 1 - b;
        }
    }
    // Starting from the opposite ends lets the first pixel set both values.
    lo = 65535;
    hi = 0;
    const unsigned f0 = frame < 0 ? 0 : static_cast<unsigned>(frame);
    // The end is exclusive, and a negative frame means all of them. A frame number is not checked
    // here, so it must exist in the image.
    const unsigned f1 = frame < 0 ? image.frameCount : f0 + 1;
    for (unsigned f = f0; f < f1; ++f)
        for (unsigned y = y0; y <= y1; ++y)
            for (unsigned x = x0; x <= x1; ++x) {
                const unsigned char* p =
                    image.GetFrameBuffer(f) + (static_cast<std::size_t>(y) * image.width + x) * image.bytesPerPixel;
                int v = p[0];
                if (image.bytesPerPixel == 2) {
                    std::uint16_t word;
                    std::memcpy(&word, p, 2);
                    v = word;
                }
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
}

struct MinMaxCase {
    unsigned Width, Height, Bits, Bpp, Frames;
    int Frame;
    bool IgnoreBorders;
    int Border;
};

class ImageMinMaxTable : public ::testing::TestWithParam<MinMaxCase> {};


TEST_P(ImageMinMaxTable, AgreesWithEveryPixelTakenAlone)
{
    const MinMaxCase c = GetParam();
    const unsigned top = (1u << c.Bits) - 1;
    // The extremes planted at the region's first, last and block-edge pixels
    // in turn, and nowhere.
    for (int plant = 0; plant < 5; ++plant) {
        SCOPED_TRACE(plant);
        // The seed changes with the plant, so each round has a different background. Round 0
        // plants nothing and compares the plain random values.
        CSafePtr<CImage> image = RandomImage(c.Width, c.Height, c.Bits, c.Bpp, c.Frames, 17u + static_cast<unsigned>(plant));
        const unsigned lastFrame = c.Frames - 1;
        const unsigned mid = c.Height / 2;
        switch (plant) {
        case 1:  // the very last pixel of the last frame, the first of the first
            Put(*image, lastFrame, c.Width - 1, c.Height - 1, top);
            // In the 1 x 1 image both writes hit the same pixel and the later one stays, so
            // minimum and maximum are both 1.
            Put(*image, 0, 0, 0, 1);
            break;
        case 2:  // inside the last full block and in the tail after it
            // Column 15 is the last of the first sixteen pixels; narrower images use their last
            // column. Where both writes meet in one pixel, as in the single-frame image 15 wide,
            // top - 1 replaces the 3.
            Put(*image, 0, std::min(c.Width - 1, 15u), mid, 3);
            Put(*image, lastFrame, c.Width - 1, mid, top - 1);
            break;
        case 3:  // just inside a border
            // Skipped when the border is too wide to be left out. For 40 x 9 with a border of 3
            // the extremes go to columns 3 and 36 of row 4, the outermost ones that still count.
            if (c.Border > 0 && 2u * static_cast<unsigned>(c.Border) < c.Width) {
                Put(*image, 0, static_cast<unsigned>(c.Border), mid, 2);
                Put(*image, 0, c.Width - 1 - static_cast<unsigned>(c.Border), mid, top);
            }
            break;
        case 4:  // just outside a border
            if (c.Border > 0) {
                // With a border of 3 on 40 columns these extremes must not show up. With 20 on 37
                // columns the border is not left out, so 0 and 4095 must be found.
                Put(*image, 0, 0, mid, 0);
                Put(*image, 0, c.Width - 1, mid, top);
            }
            break;
        default: break;
        }
        // No pixel can be -5, so a result that was never written would be noticed.
        int lo = -5, hi = -5, refLo = 0, refHi = 0;
        GetImageListMinMax(lo, hi, c.IgnoreBorders, c.Frame, c.Border, std::list<CSafePtr<CImage>>{image});
        Reference(*image, c.Frame, c.IgnoreBorders, c.Border, refLo, refHi);
        EXPECT_EQ(lo, refLo);
        EXPECT_EQ(hi, refHi);
    }
}

// Widths 15, 16 and 17 lie around one run of sixteen pixels, 47 and 48 around three. The 48-wide
// case reads frame 1 alone, so extremes planted in frame 0 must not leak in, while -1 takes all
// frames together.
INSTANTIATE_TEST_SUITE_P(Shapes, ImageMinMaxTable,
                         ::testing::Values(MinMaxCase{1, 1, 12, 2, 1, 0, false, 0},
                                           MinMaxCase{15, 3, 12, 2, 1, 0, false, 0},
                                           MinMaxCase{16, 3, 12, 2, 1, 0, false, 0},
                                           MinMaxCase{17, 3, 16, 2, 1, 0, false, 0},
                                           MinMaxCase{47, 5, 12, 2, 2, -1, false, 0},
                                           MinMaxCase{48, 5, 12, 2, 2, 1, false, 0},
                                           MinMaxCase{40, 9, 12, 2, 1, 0, true, 3},
                                           MinMaxCase{37, 9, 12, 2, 1, 0, true, 20},
                                           MinMaxCase{15, 4, 8, 1, 1, 0, false, 0},
                                           MinMaxCase{33, 4, 8, 1, 3, -1, true, 1},
                                           MinMaxCase{64, 2, 8, 1, 1, 0, false, 0},
                                           MinMaxCase{19, 3, 8, 3, 1, 0, false, 0}));

TEST(ImageMinMax, ListTakesEveryImageAndSkipsWhatHasNoPixels)
{
    CSafePtr<CImage> a = RandomImage(20, 2, 12, 2, 1, 1);
    CSafePtr<CImage> b = RandomImage(33, 2, 12, 2, 1, 2);
    // The maximum sits in the first image and the minimum in the last, outside the random range of
    // 100 to 3994. Stopping at the null entry between them would miss the 7.
    Put(*a, 0, 19, 1, 4000);
    Put(*b, 0, 32, 0, 7);
    int lo = 0, hi = 0;
    GetImageListMinMax(lo, hi, false, 0, 0, {a, CSafePtr<CImage>(), b});
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 4000);
    // A frame no image has: nothing takes part.
    GetImageListMinMax(lo, hi, false, 3, 0, {a, b});
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);
}

}  // namespace
