/*
 * Builds 16-bit grey pictures, asks DisplayGreyBytes for their 65536-entry byte table and compares
 * it with one built through CLutGenerator. Ramp gives the samples, SetViewSettings can attach an
 * XML element to the picture, and ValueByValue reads that element back before it generates its own
 * table. The settings must therefore be in place before either table is requested. Pictures of
 * another depth, colour pictures and a null pointer must give an empty result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageEnums.h"
#include "processing/DisplayGrey.h"
#include "processing/LutGenerator.h"

namespace {

// A 16-bit grey picture of `bits` significant bits whose samples run from
// lo to hi along its rows.
CSafePtr<CImage> Ramp(unsigned lo, unsigned hi, unsigned bits)
{
    constexpr unsigned kSide = 32;
    CSafePtr<CImage> image(new CImage(kSide, kSide, bits, 2, CImage::TypeGrey));
    auto* samples = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    // Both ends are reached exactly: i = 0 gives lo and i = 1023 gives hi. The product stays
    // within 32 bits even for the widest range, as 65535 * 1023 is about 67 million.
    for (unsigned i = 0; i < kSide * kSide; ++i)
        samples[i] = static_cast<std::uint16_t>(lo + (hi - lo) * i / (kSide * kSide - 1));
    return image;
}

void SetViewSettings(CImage& image, const std::string& elementXml)
{
    tXmlTreeNodePtr info(new CXmlTreeNode());
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with
    // image.info unchanged.
    ASSERT_TRUE(info->ParseXml("<image_info><image_processing>" + elementXml + "</image_processing></image_info>"));
    image.info = info;
}

// What the byte table must hold: the display table asked value by value,
// inverted where the view settings say so.
std::vector<unsigned char> ValueByValue(const CSafePtr<CImage>& image, bool inverted)
{
    CLutGenerator generator;
    generator.SetImage(image, true);
    if (image->info.Get()) {
        const tXmlTreeNodePtr processing = image->info->GetChild("image_processing");
        if (processing.Get() && processing->GetChild(ImageXmlKeys::kImageElement).Get())
            generator.SetXml(processing->GetChild(ImageXmlKeys::kImageElement));
    }
    generator.GenerateLuts();
    const CSafePtr<CLut> lut = generator.GetLut();
    // The scaling has to come before the values are read, because the cast to a byte below keeps
    // just the low eight bits.
    lut->ScaleToRange(255);
    std::vector<unsigned char> bytes(65536);
    for (std::size_t v = 0; v < bytes.size(); ++v) {
        const auto shown = static_cast<unsigned char>(lut->GetValue(static_cast<std::uint16_t>(v)));
        bytes[v] = inverted ? static_cast<unsigned char>(255 - shown) : shown;
    }
    return bytes;
}

TEST(DisplayGrey, ByteTableEqualsTheDisplayTableValueByValue)
{
    struct Case {
        const char* name;
        unsigned lo, hi, bits;
        const char* element;  // view settings, or null for none
        bool inverted;
    };
    const Case cases[] = {
        {"12 bits, a narrow range inside", 1000, 3000, 12, nullptr, false},
        {"16 bits, the whole range", 0, 65535, 16, nullptr, false},
        {"from zero, 10 bits", 0, 1023, 10, nullptr, false},
        {"up to the top value", 60000, 65535, 16, nullptr, false},
        {"inverted", 200, 3800, 12, "<image_element><Attribute name=\"image_inverted\">1</Attribute></image_element>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSafePtr<CImage> image = Ramp(c.lo, c.hi, c.bits);
        if (c.element)
            SetViewSettings(*image, c.element);
        const std::vector<unsigned char> bytes = DisplayGreyBytes(image);
        // The size is asserted first since the checks below index up to entry 65535.
        ASSERT_EQ(bytes.size(), 65536u);
        EXPECT_EQ(bytes, ValueByValue(image, c.inverted));
        // Darkest below the picture's range, brightest above it (or the
        // other way round when inverted).
        const unsigned char dark = c.inverted ? 255 : 0;
        // With lo = 1000 this reads entry 999. With lo = 0 nothing lies below the range, so entry
        // 0, the darkest sample itself, is read.
        EXPECT_EQ(bytes[c.lo > 0 ? c.lo - 1 : 0], dark);
        EXPECT_EQ(bytes[65535], static_cast<unsigned char>(255 - dark));
    }
}

TEST(DisplayGrey, NoTableForPicturesThatAreNotSixteenBitGrey)
{
    CSafePtr<CImage> bytesGrey(new CImage(8, 8, 8, 1, CImage::TypeGrey));
    CSafePtr<CImage> colour(new CImage(8, 8, 8, 3, CImage::TypeColour));
    EXPECT_TRUE(DisplayGreyBytes(bytesGrey).empty());
    EXPECT_TRUE(DisplayGreyBytes(colour).empty());
    EXPECT_TRUE(DisplayGreyBytes(CSafePtr<CImage>()).empty());
}

}  // namespace
