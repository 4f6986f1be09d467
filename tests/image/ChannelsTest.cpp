#include <gtest/gtest.h>

#include <algorithm>

#include "image/Image.h"
#include "image/ImageChannels.h"
#include "image/PixelUtils.h"
#include "ImageTestUtil.h"

namespace channels_test {

using namespace imagetest;

TEST(PixelUtils, SwapRedBlue)
{
    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    SwapRedBlue(bytes, 1, 2);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 6), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
    std::uint16_t words[3] = {0x0102, 0x0304, 0x0506};
    SwapRedBlue(reinterpret_cast<unsigned char*>(words), 2, 1);
    EXPECT_EQ(words[0], 0x0506);
    EXPECT_EQ(words[2], 0x0102);
    SwapRedBlue(bytes, 3, 2);
    EXPECT_EQ(bytes[0], 3);
}

TEST(PixelUtils, CopyChannels)
{
    const unsigned char bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    unsigned char out8[4] = {};
    EXPECT_EQ(CopyChannel8To8(out8, 4, bytes, 7, 3, 1), 2u); // 7 / 3 = 2 elements
    EXPECT_EQ(out8[0], 2);
    EXPECT_EQ(out8[1], 5);
    std::uint16_t out16[2] = {};
    EXPECT_EQ(CopyChannel8To16(out16, 2, bytes, 7, 3, 2), 2u);
    EXPECT_EQ(out16[1], 6);
    const std::uint16_t words[4] = {0x1234, 0xABCD, 0x0F0F, 0x7777};
    EXPECT_EQ(CopyChannel16To8(out8, 1, words, 4, 2, 1), 1u); // target count limits
    EXPECT_EQ(out8[0], 0xCD);
    EXPECT_EQ(CopyChannel16To16(out16, 2, words, 4, 2, 0), 2u);
    EXPECT_EQ(out16[1], 0x0F0F);
}

TEST(Channels, GreyWithFittingSamplesGivesOneCopy)
{
    CImage image(2, 1, 16, 2, CImage::TypeGrey);
    SetSample16(image, 0, 4095);
    SetSample16(image, 1, 3);
    std::list<CSafePtr<CImage>> channels;
    unsigned depth = 0;
    SplitImageChannels(&image, channels, depth);
    EXPECT_EQ(depth, 12u);
    EXPECT_EQ(image.bits, 16u);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(FrameBytes(*channels.front()), FrameBytes(image));
}

TEST(Channels, ColourGivesThreeGreyImages)
{
    CImage image(2, 1, 8, 3, CImage::TypeColour);
    const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
    image.WriteFramePixels(0, px, 2, 0);
    image.orientation = 9;
    std::list<CSafePtr<CImage>> channels;
    unsigned depth = 0;
    SplitImageChannels(&image, channels, depth);
    EXPECT_EQ(depth, 8u);
    ASSERT_EQ(channels.size(), 3u);
    unsigned c = 0;
    for (auto& channel : channels) {
        EXPECT_EQ(channel->type, unsigned(CImage::TypeGrey));
        EXPECT_EQ(channel->orientation, 5u);
        EXPECT_EQ(FrameBytes(*channel), (std::vector<unsigned char>{static_cast<unsigned char>(1 + c),
                                                                    static_cast<unsigned char>(4 + c)}));
        ++c;
    }
}

TEST(Channels, EightBitsInTwoBytesNarrowToLowBytes)
{
    CImage image(2, 1, 8, 2, CImage::TypeGrey);
    SetSample16(image, 0, 0x0142);
    SetSample16(image, 1, 0x0017);
    std::list<CSafePtr<CImage>> channels;
    unsigned depth = 0;
    SplitImageChannels(&image, channels, depth);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels.front()->bytesPerPixel, 1u);
    EXPECT_EQ(FrameBytes(*channels.front()), (std::vector<unsigned char>{0x42, 0x17}));
}

TEST(PixelUtils, CombineSampleBitsFindsTheHighestBitAnywhere)
{
    // Lengths around the vector block size, with the largest sample at the
    // start, inside a block and in the tail.
    for (std::size_t bytes : {2u, 126u, 128u, 130u, 254u, 256u, 258u, 1000u, 4098u}) {
        for (std::size_t at : {std::size_t{0}, bytes / 2 & ~std::size_t{1}, bytes - 2}) {
            std::vector<unsigned char> data(bytes, 0x01);
            data[at + 1] = 0x08; // sample at `at` is 0x0801
            EXPECT_EQ(BitLength(CombineSampleBits(data.data(), bytes, 2)), 12u) << bytes << " " << at;
            EXPECT_EQ(BitLength(CombineSampleBits(data.data(), bytes, 1)), 4u) << bytes << " " << at;
        }
    }
    std::vector<unsigned char> words(20, 0);
    words[19] = 0x80; // the last byte of the fifth 4-byte sample
    EXPECT_EQ(BitLength(CombineSampleBits(words.data(), words.size(), 4)), 32u);
    EXPECT_EQ(CombineSampleBits(words.data(), words.size(), 3), 0u);
}

// A block copied whole, and the same combined bits as CombineSampleBits
// gives for it: lengths around the vector steps (8, 16 and 64 bytes), the
// largest sample at the start, inside or at the end, a source that starts
// off a 16-byte boundary, and a last odd byte that is copied but is no
// sample.
TEST(PixelUtils, CopyAndCombineSamples16CopiesTheBlockAndCombinesIt)
{
    for (std::size_t bytes : {2u, 6u, 8u, 10u, 14u, 16u, 18u, 62u, 64u, 66u, 126u, 128u, 130u, 6000u, 7u, 65u}) {
        for (std::size_t at : {std::size_t{0}, bytes / 2 & ~std::size_t{1}, (bytes & ~std::size_t{1}) - 2}) {
            for (std::size_t shift : {std::size_t{0}, std::size_t{2}}) {
                std::vector<unsigned char> source(bytes + shift);
                unsigned char* from = source.data() + shift;
                for (std::size_t i = 0; i < bytes; ++i)
                    from[i] = static_cast<unsigned char>((i * 7 + 1) & (i % 2 ? 0x03 : 0xFF));
                from[at + 1] = 0x0A; // a sample of 12 bits
                if (bytes % 2) from[bytes - 1] = 0xFF; // not a sample
                std::vector<unsigned char> to(bytes, 0x55);
                SCOPED_TRACE(std::to_string(bytes) + " bytes, at " + std::to_string(at) + ", shifted " +
                             std::to_string(shift));
                const std::uint64_t got = CopyAndCombineSamples16(to.data(), from, bytes);
                EXPECT_EQ(got, CombineSampleBits(from, bytes, 2));
                EXPECT_EQ(BitLength(got), 12u);
                EXPECT_TRUE(std::equal(to.begin(), to.end(), from));
            }
        }
    }
}

// Two blocks exchanged whole, and the same combined bits as CombineSampleBits
// gives for the two blocks apart: lengths around the vector steps (16 and 64
// bytes), the largest sample in either block at the start, inside or at the
// end, and a last odd byte that is exchanged but is no sample.
TEST(PixelUtils, SwapAndCombineSamples16ExchangesBlocksAndCombinesBoth)
{
    for (std::size_t bytes : {2u, 14u, 16u, 18u, 62u, 64u, 66u, 126u, 128u, 130u, 1000u, 4098u, 6000u, 7u, 65u}) {
        for (int side = 0; side < 2; ++side) {
            for (std::size_t at : {std::size_t{0}, bytes / 2 & ~std::size_t{1}, (bytes & ~std::size_t{1}) - 2}) {
                if (bytes < 2) continue;
                std::vector<unsigned char> a(bytes), b(bytes);
                // Samples below 0x800 (the high byte of each below 8).
                for (std::size_t i = 0; i < bytes; ++i) {
                    a[i] = static_cast<unsigned char>((i * 7 + 1) & (i % 2 ? 0x07 : 0xFF));
                    b[i] = static_cast<unsigned char>((i * 13 + 2) & (i % 2 ? 0x07 : 0xFF));
                }
                (side ? b : a)[at + 1] = 0x0A; // a sample of 12 bits
                if (bytes % 2) (side ? a : b)[bytes - 1] = 0xFF; // not a sample
                const std::vector<unsigned char> oldA = a, oldB = b;
                const std::uint64_t expected =
                    CombineSampleBits(oldA.data(), bytes, 2) | CombineSampleBits(oldB.data(), bytes, 2);
                const std::uint64_t got = SwapAndCombineSamples16(a.data(), b.data(), bytes);
                SCOPED_TRACE(std::to_string(bytes) + " bytes, side " + std::to_string(side) + ", at " +
                             std::to_string(at));
                EXPECT_EQ(got, expected);
                EXPECT_EQ(BitLength(got), 12u);
                EXPECT_EQ(a, oldB);
                EXPECT_EQ(b, oldA);
            }
        }
    }
}

}  // namespace channels_test
