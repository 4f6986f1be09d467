// Files found by the loader fuzzers, kept byte for byte: each must give a
// sound image or the loader's load error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/ImageD32.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"

namespace fuzz_regression_test {

using namespace imagetest;

namespace {

std::string Write(TempFolder& folder, const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string path = folder.File(name);
    WriteFile(path, Bytes(bytes.begin(), bytes.end()));
    return path;
}

std::uint16_t SampleAt(CImage& image, unsigned index)
{
    std::uint16_t v = 0;
    std::memcpy(&v, image.GetFrameBuffer(0) + index * 2u, 2);
    return v;
}

} // namespace

// A bit count far above 16 in the header once sized each pixel by that count
// (megabytes per pixel) while the rows read hold 16-bit samples. The samples
// decide the bit count, as for counts below 8.
TEST(FuzzRegression, D32BitCountAboveSixteen)
{
    const std::vector<unsigned char> file = {
        0x49, 0x49, 0x00, 0x01, 0x2c, 0x00, 0x00, 0x00, // magic, data offset 44
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reserved
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // tag, 1 frame
        0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // height 2, width 2
        0x0c, 0x00, 0x31, 0x36,                         // bits 0x3631000C
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xff, 0x01, // file rows 0 and 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // two empty texts
    };
    TempFolder folder;
    const std::string path = Write(folder, "bits.d32", file);
    CSafePtr<CImage> image = LoadD32Image(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->bytesPerPixel, 2u);
    EXPECT_EQ(image->frameSize, 8u);
    EXPECT_EQ(image->bits, 9u); // 0x1FF is the widest sample
    EXPECT_EQ(SampleAt(*image, 0), 3);
    EXPECT_EQ(SampleAt(*image, 1), 0x1FF);
    EXPECT_EQ(SampleAt(*image, 2), 1);
    EXPECT_EQ(SampleAt(*image, 3), 2);
}

}  // namespace fuzz_regression_test
