// The rule of what a file's stored bytes can carry, against the real files
// it must still load and the tiny files it must refuse; the count of an
// image description's marks against their bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

// The marks of an image description are counted only where they may pass
// the bound, and then every one of them, whatever runs of the text they
// stand in.
TEST(DecodeLimits, ImageXmlMarksAreCountedWhereTheyMayPassTheBound)
{
    const std::size_t bound = static_cast<std::size_t>(kMaxImageXmlMarks);
    struct Case {
        const char* what;
        std::string text;
        std::uint64_t over;
    };
    const Case cases[] = {
        {"empty", std::string(), 0},
        {"as many marks as the bound", std::string(bound, '<'), 0},
        {"as many marks as the bound in a longer text", std::string(bound, '=') + "x", 0},
        {"one mark more", std::string(bound, '=') + "<", kMaxImageXmlMarks + 1},
        {"long text of few marks", std::string(bound * 3, 'a') + "<=", 0},
        // Runs of 255 bytes full of marks, and one beyond them.
        {"marks only, not a multiple of a run", std::string(bound + 1000, '<'), kMaxImageXmlMarks + 1000},
        {"every other byte a mark", [&] {
             std::string text;
             for (std::size_t i = 0; i < 2 * bound + 6; ++i) text += i % 2 == 0 ? '=' : 'x';
             return text;
         }(),
         kMaxImageXmlMarks + 3},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageXmlMarksOverLimit(c.text), c.over) << c.what;
}
