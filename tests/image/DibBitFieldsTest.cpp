// Bit-field bitmaps (16 and 32 bits with colour masks, after a 40-byte header
// or inside the longer header forms) load with each channel read through its
// mask and spread over the full byte range, as ImageMagick reads them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "image/Image.h"
#include "image/ImageDib.h"
#include "support/image/ImageFixtures.h"

namespace dib_bit_fields_test {

using imagetest::BmpFixture;
using imagetest::Bytes;
using imagetest::Err;
using imagetest::ErrorOf;
using imagetest::Pixel;
using imagetest::TempFolder;
using imagetest::WriteFile;

namespace {

constexpr std::uint32_t kDibModule = 0x09DC715E;

// Each pixel's red, green and blue, rows from the top.
using BitFieldRgbRows = std::vector<int>;

// ImageMagick's rendering of the file as an ASCII PPM; empty when it fails.
BitFieldRgbRows MagickBitFieldPicture(const std::string& path, unsigned& width, unsigned& height)
{
    const std::string out = path + ".ppm";
    std::remove(out.c_str());
    const std::string command = "convert '" + path + "' -compress none 'ppm:" + out + "' 2>/dev/null";
    BitFieldRgbRows samples;
    if (std::system(command.c_str()) != 0)
        return samples;
    std::ifstream in(out);
    std::string magic;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (magic != "P3" || maximum != 255)
        return BitFieldRgbRows();
    int value = 0;
    while (in >> value)
        samples.push_back(value);
    return samples;
}

// The loaded image as red, green, blue, rows from the top (the image keeps
// the bitmap's rows bottom first and blue, green, red in each pixel).
BitFieldRgbRows LoadedBitFieldPicture(CImage& image)
{
    BitFieldRgbRows samples;
    for (unsigned y = image.height; y-- > 0;)
        for (unsigned x = 0; x < image.width; ++x) {
            const std::vector<unsigned char> p = Pixel(image, x, y);
            samples.insert(samples.end(), {p[2], p[1], p[0]});
        }
    return samples;
}

// Rows of pixels whose red, green and blue fields run through every value of
// the masks' widths.
std::vector<Bytes> BitFieldPatternRows(unsigned width, unsigned height, unsigned bitCount,
                               const std::function<std::uint32_t(unsigned, unsigned)>& pixel)
{
    std::vector<Bytes> rows;
    for (unsigned y = 0; y < height; ++y) {
        Bytes row;
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            for (unsigned b = 0; b < bitCount / 8; ++b)
                row.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
        }
        rows.push_back(row);
    }
    return rows;
}

// Packs the channel values into a pixel by the masks (red, green, blue).
std::uint32_t PackBitFields(const std::vector<std::uint32_t>& masks, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    auto place = [](std::uint32_t mask, std::uint32_t value) {
        unsigned shift = 0;
        while (mask && !((mask >> shift) & 1u))
            ++shift;
        return (value << shift) & mask;
    };
    return place(masks[0], r) | place(masks[1], g) | place(masks[2], b);
}

struct BitFieldCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t headerSize;
    std::vector<std::uint32_t> masks;  // red, green, blue as the pixels are packed
};

const BitFieldCase kBitFieldCases[] = {
    {"Rgb555Uncompressed", 16, 0, 40, {0x7C00, 0x03E0, 0x001F}},
    {"Rgb565", 16, 3, 40, {0xF800, 0x07E0, 0x001F}},
    {"Rgb555Masks", 16, 3, 40, {0x7C00, 0x03E0, 0x001F}},
    {"Rgb565InV4Header", 16, 3, 108, {0xF800, 0x07E0, 0x001F}},
    {"Bgr565InV5Header", 16, 3, 124, {0x001F, 0x07E0, 0xF800}},
    {"Bgrx32Uncompressed", 32, 0, 40, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"Rgbx32Masks", 32, 3, 40, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"Xbgr32InV4Header", 32, 3, 108, {0xFF000000, 0x00FF0000, 0x0000FF00}},
    {"Xrgb32InV5Header", 32, 3, 124, {0x0000FF00, 0x00FF0000, 0xFF000000}},
};

class DibBitFields : public ::testing::TestWithParam<BitFieldCase> {
};

// A bit-field bitmap of one pixel with the masks, written to path.
void WriteOnePixelBitFieldBmp(const std::string& path, std::uint16_t bitCount, const std::vector<std::uint32_t>& masks,
                              std::uint32_t pixel)
{
    BmpFixture f;
    f.width = 1;
    f.height = 1;
    f.bitCount = bitCount;
    f.compression = 3;
    f.masks = masks;
    f.rows = BitFieldPatternRows(1, 1, bitCount, [&](unsigned, unsigned) { return pixel; });
    WriteFile(path, f.Build());
}


TEST_P(DibBitFields, LoadAsImageMagickReadsThem)
{
    const BitFieldCase& c = GetParam();
    TempFolder folder;
    BmpFixture f;
    f.width = 64;
    f.height = 3;
    f.bitCount = c.bitCount;
    f.compression = c.compression;
    f.headerSize = c.headerSize;
    if (c.compression == 3)
        f.masks = c.masks;
    auto top = [](std::uint32_t mask) {
        while (mask && !(mask & 1u))
            mask >>= 1;
        return mask;
    };
    f.rows = BitFieldPatternRows(64, 3, c.bitCount, [&](unsigned x, unsigned y) {
        return PackBitFields(c.masks, (x * 5 + y) % (top(c.masks[0]) + 1), (x * 7 + 3 * y) % (top(c.masks[1]) + 1),
                    (63 - x + 11 * y) % (top(c.masks[2]) + 1));
    });
    const std::string path = folder.File(std::string(c.name) + ".bmp");
    WriteFile(path, f.Build());

    CSafePtr<CImage> image = LoadBmpImage(path.c_str());
    ASSERT_TRUE(image.IsValid());
    ASSERT_EQ(image->type, unsigned(CImage::TypeColour));
    unsigned width = 0, height = 0;
    BitFieldRgbRows reference = MagickBitFieldPicture(path, width, height);
    ASSERT_EQ(width, 64u) << "ImageMagick's convert (Debian package imagemagick) read no picture";
    ASSERT_EQ(height, 3u);
    // A 5-5-5 bitmap is read as its format describes it, each 5-bit value
    // shifted left by 3 (ImageMagick repeats the bits): its values are
    // ImageMagick's with the low three bits cleared.
    if (c.bitCount == 16 && c.masks == std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F})
        for (int& value : reference)
            value &= 0xF8;
    EXPECT_EQ(LoadedBitFieldPicture(*image), reference);
}

INSTANTIATE_TEST_SUITE_P(Masks, DibBitFields, ::testing::ValuesIn(kBitFieldCases),
                         [](const ::testing::TestParamInfo<BitFieldCase>& info) { return info.param.name; });

// Each channel reaches 0 and 255 at its ends whatever its width; the values
// between are its bits repeated down the byte.
TEST(DibBitFieldScale, ChannelsSpanTheFullRange)
{
    TempFolder folder;
    const struct {
        std::uint16_t bitCount;
        std::vector<std::uint32_t> masks;
        std::uint32_t pixel;
        std::vector<unsigned char> bgr;
    } cases[] = {
        {16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255}},
        {16, {0xF800, 0x07E0, 0x001F}, 0x0000, {0, 0, 0}},
        {16, {0xF800, 0x07E0, 0x001F}, 0x7C1F, {255, 130, 123}},  // red 15, green 32, blue 31
        {16, {0x7C00, 0x03E0, 0x001F}, 0x7C1F, {248, 0, 248}},      // 5-5-5: each value shifted left by 3
        {16, {0x0F00, 0x00F0, 0x000F}, 0x0F5A, {170, 85, 255}},     // 4-bit channels
        {16, {0x8000, 0x4000, 0x0001}, 0xC000, {0, 255, 255}},      // 1-bit channels
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF003FF, {255, 0, 255}},  // 10-bit channels
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x00080000, {0, 128, 0}},     // green 512: its top 8 bits
        {32, {0x00FF0000, 0x0000FF00, 0x00000000}, 0x00123456, {0, 0x34, 0x12}}, // no blue mask: blue 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.pixel);
        const std::string path = folder.File("scale.bmp");
        WriteOnePixelBitFieldBmp(path, c.bitCount, c.masks, c.pixel);
        CSafePtr<CImage> image = LoadBmpImage(path.c_str());
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(Pixel(*image, 0, 0), c.bgr);
    }
}

// A 16-bit bitmap of the 5-5-5 layout, without masks or with them, reads
// each 5-bit value shifted left by 3: 0x7FFF is 248 in every channel. A
// 5-6-5 bitmap still spreads its channels over the full byte.
TEST(DibBitFieldScale, FiveFiveFiveShiftsEachValueLeftByThree)
{
    TempFolder folder;
    const struct {
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::uint16_t pixel;
        std::vector<unsigned char> bgr;
    } cases[] = {
        {0, {}, 0x7FFF, {248, 248, 248}},
        {0, {}, 0x4210, {128, 128, 128}},
        {0, {}, 0x0421, {8, 8, 8}},
        {0, {}, 0x8000, {0, 0, 0}},  // the top bit is no colour
        {3, {0x7C00, 0x03E0, 0x001F}, 0x7FFF, {248, 248, 248}},
        {3, {0x7C00, 0x03E0, 0x001F}, 0x1234, {0xA0, 0x88, 0x20}},  // red 4, green 17, blue 20
        {3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.compression << " " << std::hex << c.pixel);
        BmpFixture f;
        f.width = 1;
        f.height = 1;
        f.bitCount = 16;
        f.compression = c.compression;
        f.masks = c.masks;
        f.rows = {Bytes{static_cast<char>(c.pixel & 0xFF), static_cast<char>(c.pixel >> 8), 0, 0}};
        const std::string path = folder.File("five.bmp");
        WriteFile(path, f.Build());
        CSafePtr<CImage> image = LoadBmpImage(path.c_str());
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(Pixel(*image, 0, 0), c.bgr);
    }
}

// Masks whose bits are not one run, or that reach beyond the pixel, are
// refused with a message that says so.
TEST(DibBitFieldScale, MasksThatAreNotOneRunAreRefused)
{
    TempFolder folder;
    const struct {
        std::uint16_t bitCount;
        std::vector<std::uint32_t> masks;
        const char* message;
    } cases[] = {
        {16, {0xF00F, 0x07E0, 0x0010}, "Bit-field masks that are not contiguous are not supported."},
        {32, {0x00FF0000, 0x0000F0F0, 0x0000000F}, "Bit-field masks that are not contiguous are not supported."},
        {16, {0x1F0000, 0x07E0, 0x001F}, "Bit-field masks reach beyond the pixel's bits."},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File("bad.bmp");
        WriteOnePixelBitFieldBmp(path, c.bitCount, c.masks, 0u);
        std::string message;
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }, &message), Err(kDibModule, 0x200004));
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace

}  // namespace dib_bit_fields_test
