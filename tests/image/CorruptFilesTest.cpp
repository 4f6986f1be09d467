// Truncated and mutated d32 and BMP files: every load either succeeds or raises
// the handler's own error (or a file-access error); none may read or write out
// of bounds (run under the sanitizer build).

#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "FormatTestUtil.h"
#include "support/image/ImageFixtures.h"

#include <cstring>
#include <random>

namespace corrupt_files_test {

using namespace imagetest;

namespace {

Bytes ValidD32()
{
    D32Fixture f;
    f.width = 5;
    f.height = 3;
    f.frameCount = 2;
    for (int i = 0; i < 30; ++i) f.samples.push_back(static_cast<std::uint16_t>(i * 100));
    f.text1 = "<image><general><Attribute name=\"saved_frames\">2</Attribute>"
              "<Attribute name=\"saved_orientation\">3</Attribute></general></image>";
    f.text2 = "extra";
    return f.Build();
}

std::vector<Bytes> ValidBmps()
{
    std::vector<Bytes> files;
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        BmpFixture f;
        f.width = 5;
        f.height = 3;
        f.bitCount = bits;
        if (bits <= 8)
            for (unsigned i = 0; i < (1u << bits); ++i) f.table.push_back(Rgb(i, i, static_cast<std::uint8_t>(i * 3)));
        for (int r = 0; r < 3; ++r) f.rows.push_back(Bytes((5 * bits + 7) / 8, static_cast<char>(0x5A + r)));
        files.push_back(f.Build());
    }
    return files;
}

// Loads through the handler; true when it loaded, false when it raised one of
// the errors a bad file may give. Any other exception fails the test.
template <typename Excpt> bool TryLoad(CSafePtr<CImage> (*load)(const char*), std::string (*info)(const char*),
                                       const std::string& path)
{
    bool loaded = false;
    try {
        auto image = load(path.c_str());
        loaded = image.Get() != nullptr;
        if (loaded && image->frameSize != 0) {
            // Every frame the image claims is there.
            for (unsigned f = 0; f < image->frameCount; ++f)
                EXPECT_NE(image->GetFrameBuffer(f), nullptr) << path;
        }
    } catch (Excpt&) {
    } catch (eFileAccessExcpt&) {
    }
    try {
        info(path.c_str());
    } catch (Excpt&) {
    } catch (eFileAccessExcpt&) {
    }
    return loaded;
}

// A new file for every variant: rewriting one file in place is slow on some
// file systems.
std::string Fresh(const TempFolder& folder, const char* extension)
{
    static int counter = 0;
    return folder.File("v" + std::to_string(++counter) + extension);
}

} // namespace

TEST(CorruptFiles, TruncatedD32)
{
    TempFolder folder;
    const Bytes valid = ValidD32();
    for (std::size_t n = 0; n <= valid.size(); ++n) {
        const std::string path = Fresh(folder, ".d32");
        WriteFile(path, valid.substr(0, n));
        const bool loaded = TryLoad<eD32FileExcpt>(LoadD32Image, LoadD32Info, path);
        if (n < 44 + 60) {
            EXPECT_FALSE(loaded) << n; // frames incomplete
        }
        EXPECT_EQ(ProbeD32File(path.c_str()), n >= 4) << n;
    }
    const std::string path = Fresh(folder, ".d32");
    WriteFile(path, valid);
    auto image = LoadD32Image(path.c_str());
    EXPECT_EQ(image->frameCount, 2u);
    EXPECT_EQ(image->orientation, 3u);
}

TEST(CorruptFiles, MutatedD32Headers)
{
    TempFolder folder;
    const Bytes valid = ValidD32();
    std::mt19937 random(12345);
    const std::uint32_t interesting[] = {0, 1, 7, 8, 44, 45, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 1000000};
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = valid;
        // Header words 1 (offset) and 7 to 10 (frames, height, width, bits) and the text lengths.
        const std::size_t fields[] = {4, 28, 32, 36, 40, 44 + 60, 44 + 60 + 4};
        const std::size_t at = fields[random() % 7];
        std::uint32_t value = random() % 2 ? interesting[random() % 10] : static_cast<std::uint32_t>(random());
        std::memcpy(bytes.data() + at, &value, 4);
        const std::string path = Fresh(folder, ".d32");
        WriteFile(path, bytes);
        TryLoad<eD32FileExcpt>(LoadD32Image, LoadD32Info, path);
    }
}

TEST(CorruptFiles, TruncatedBmps)
{
    TempFolder folder;
    for (const Bytes& valid : ValidBmps()) {
        for (std::size_t n = 0; n <= valid.size(); ++n) {
            const std::string path = Fresh(folder, ".bmp");
            WriteFile(path, valid.substr(0, n));
            const bool loaded = TryLoad<eDibFileExcpt>(LoadBmpImage, LoadBmpInfo, path);
            EXPECT_EQ(loaded, n == valid.size()) << n;
        }
    }
}

TEST(CorruptFiles, MutatedBmpHeaders)
{
    TempFolder folder;
    std::mt19937 random(777);
    const std::uint32_t interesting[] = {0, 1, 2, 3, 4, 8, 14, 40, 53, 54, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const auto files = ValidBmps();
    for (int round = 0; round < 600; ++round) {
        Bytes bytes = files[random() % files.size()];
        // File size, pixel offset, header size, width, height, bit count, compression, colours used.
        const std::size_t fields[] = {2, 10, 14, 18, 22, 28, 30, 46};
        const std::size_t at = fields[random() % 8];
        const std::uint32_t value = random() % 2 ? interesting[random() % 13] : static_cast<std::uint32_t>(random());
        const std::size_t width = at == 28 ? 2 : 4;
        std::memcpy(bytes.data() + at, &value, width);
        const std::string path = Fresh(folder, ".bmp");
        WriteFile(path, bytes);
        TryLoad<eDibFileExcpt>(LoadBmpImage, LoadBmpInfo, path);
    }
}

}  // namespace corrupt_files_test
