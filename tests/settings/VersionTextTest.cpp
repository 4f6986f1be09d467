/*
 * Checks the conversion between four-part version numbers and text, the program's own version, and
 * packing and unpacking of memory blocks with zlib. The compression functions hand back buffers
 * that the caller releases with std::free. Failed calls must clear their outputs, so several tests
 * fill these with other values first.
 */
#include "settings/SystemUtils.h"
#include "settings/VersionText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

TEST(VersionText, VersionToText)
{
    // The count is limited to 0 to 4: 9 gives all four parts, -1 an empty text.
    const int v[4] = {4, 2, 3, 7};
    EXPECT_EQ(VersionToText(v, 2), "4.2");
    EXPECT_EQ(VersionToText(v, 4), "4.2.3.7");
    EXPECT_EQ(VersionToText(v, 0), "");
    EXPECT_EQ(VersionToText(v, -1), "");
    EXPECT_EQ(VersionToText(v, 9), "4.2.3.7");
}

TEST(VersionText, TextToVersionTable)
{
    int v[4] = {9, 9, 9, 9};
    EXPECT_TRUE(TextToVersion("1.2.3.4", v));
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{1, 2, 3, 4}));
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "1.2.3.", "1..3.4", "1.2.x.4", "1.2.3.-4", ""}) {
        // A failed parse zeroes all four numbers, even if the first three were readable as in
        // "1.2.x.4".
        int w[4] = {9, 9, 9, 9};
        EXPECT_FALSE(TextToVersion(bad, w)) << bad;
        EXPECT_EQ(std::vector<int>(w, w + 4), (std::vector<int>{0, 0, 0, 0})) << bad;
    }
}

TEST(VersionText, ProgramVersionComesFromTheBuild)
{
    int v[4];
    std::string text = GetExeVersionText(4, true);
    // Also fills v, which the compact form below is compared with. Without separators, version 4.2
    // would read "42".
    EXPECT_TRUE(TextToVersion(text, v)) << text;
    std::string compact = GetExeVersionText(2, false);
    EXPECT_EQ(compact, std::to_string(v[0]) + std::to_string(v[1]));
    // Another file has no version resource here.
    EXPECT_EQ(GetFileVersionText("/bin/sh", 4, true), "");
}

TEST(VersionText, CompressRoundTrip)
{
    std::string data;
    for (int i = 0; i < 5000; ++i) {
        data += static_cast<char>('a' + i % 7);
    }
    void* packed = nullptr;
    std::size_t packedLength = 0;
    ASSERT_TRUE(CompressBuffer(data.data(), data.size(), packed, 9, packedLength));
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packedLength, data.size());
    // The expected size is only a hint: unknown (0 or -1), exact or far too small (10), the whole
    // data must come out.
    for (long long expected : {0LL, -1LL, static_cast<long long>(data.size()), 10LL}) {
        void* unpacked = nullptr;
        std::size_t unpackedLength = 0;
        ASSERT_TRUE(DecompressBuffer(packed, packedLength, unpacked, expected, unpackedLength)) << expected;
        ASSERT_EQ(unpackedLength, data.size());
        EXPECT_EQ(std::memcmp(unpacked, data.data(), data.size()), 0);
        std::free(unpacked);
    }
    std::free(packed);
}

TEST(VersionText, CompressEmptyBuffer)
{
    void* packed = nullptr;
    std::size_t packedLength = 0;
    ASSERT_TRUE(CompressBuffer(nullptr, 0, packed, -1, packedLength));
    EXPECT_GT(packedLength, 0u);
    // Even no data makes a stream, since zlib adds a header and a checksum.
    EXPECT_LE(packedLength, 11u);
    std::free(packed);
}

TEST(VersionText, DecompressGrowsFromTwiceTheInput)
{
    // 1000 bytes that compress to far less than 500: the buffer doubles until it fits.
    std::string data(1000, 'z');
    void* packed = nullptr;
    std::size_t packedLength = 0;
    ASSERT_TRUE(CompressBuffer(data.data(), data.size(), packed, 9, packedLength));
    // Makes sure the first buffer, twice the packed size, is too small for the 1000 bytes;
    // otherwise the growing would not be tested.
    ASSERT_LT(packedLength * 2, data.size());
    void* unpacked = nullptr;
    std::size_t unpackedLength = 0;
    ASSERT_TRUE(DecompressBuffer(packed, packedLength, unpacked, 0, unpackedLength));
    EXPECT_EQ(unpackedLength, 1000u);
    std::free(unpacked);
    std::free(packed);
}

TEST(VersionText, DecompressRejectsDamageAndBombs)
{
    const char garbage[] = "this is no zlib stream at all";
    // A pointer that isn't null and a length that isn't 0 show that failure resets both. The
    // pointer is never read or freed.
    void* out = reinterpret_cast<void*>(1);
    std::size_t length = 77;
    EXPECT_FALSE(DecompressBuffer(garbage, sizeof(garbage), out, 0, length));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0u);

    // A truncated stream fails too.
    std::string data(4000, 'q');
    void* packed = nullptr;
    std::size_t packedLength = 0;
    ASSERT_TRUE(CompressBuffer(data.data(), data.size(), packed, 9, packedLength));
    EXPECT_FALSE(DecompressBuffer(packed, packedLength / 2, out, 0, length));
    EXPECT_EQ(out, nullptr);

    // A stream that expands beyond the limit is refused instead of growing.
    EXPECT_FALSE(DecompressBuffer(packed, packedLength, out, 0, length, 1000));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0u);
    std::free(packed);
}

}  // namespace
