// The rule of what a file's stored bytes can carry, against the real files
// it must still load and the tiny files it must refuse.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/DecodeLimits.h"

namespace {

constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

} // namespace

TEST(DecodeLimits, StoredBytesCarryWhatRealFilesHold)
{
    struct Case {
        const char* what;
        std::uint64_t decoded;
        std::uint64_t stored;
        bool carried;
    };
    const Case cases[] = {
        // A 110-megapixel colour photograph of a few megabytes, or even of
        // the 170 KB a JPEG of the coarsest quality takes.
        {"110 MP photograph, 8 MB", std::uint64_t{110'000'000} * 3, 8 * kMB, true},
        {"110 MP photograph, 170 KB", std::uint64_t{110'000'000} * 3, 170 * 1024, true},
        // A blank picture of up to 64 MB loads from any size.
        {"blank 4000 x 4000 16-bit picture, 200 bytes", std::uint64_t{4000} * 4000 * 2, 200, true},
        {"nothing decoded", 0, 0, true},
        // One 11585 x 11585 RGB 16-bit JPEG 2000 tile in 173 bytes.
        {"134 MP RGB 16-bit tile, 173 bytes", std::uint64_t{11585} * 11585 * 6, 173, false},
        // 1024 frames of 2048 x 2048 grey from a 16.7 KB JPEG.
        {"1024 JPEG frames, 16.7 KB", std::uint64_t{2048} * 2048 * 1024, 17'100, false},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodedBytesCarried(c.decoded, c.stored), c.carried) << c.what;
    EXPECT_EQ(StoredBytesNeeded(kUnbackedDecodedBytes), 0u);
    EXPECT_EQ(StoredBytesNeeded(kUnbackedDecodedBytes + 1), 1u);
    EXPECT_EQ(StoredBytesNeeded(kUnbackedDecodedBytes + kMaxDecodedBytesPerStoredByte + 1), 2u);
}
