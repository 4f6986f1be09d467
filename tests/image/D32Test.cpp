#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageFormatContainer.h"
#include "image/PixelUtils.h"
#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>

namespace d32_test {

using namespace imagetest;

namespace {

constexpr std::uint32_t kD32 = 0x2B580EC7;

D32Fixture Fixture3x2()
{
    D32Fixture f;
    f.width = 3;
    f.height = 2;
    f.bits = 12;
    f.samples = {1, 2, 3, 400, 500, 4095}; // file row 0, then file row 1
    return f;
}

std::string D32FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Limits the size of files this process may write, so that a write beyond
// it stops short as on a full disk.
class D32WriteLimit {
public:
    explicit D32WriteLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~D32WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    D32WriteLimit(const D32WriteLimit&) = delete;
    D32WriteLimit& operator=(const D32WriteLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

// The info read through one text kept from call to call (as a scan's
// reading thread keeps it), which starts each call holding other bytes;
// listedRegular as a folder scan gives it.
std::string D32InfoThroughKeptText(const std::string& path, bool listedRegular = false)
{
    static std::string kept = "<left over from an earlier file/>";
    kept += "more bytes of that file";
    LoadD32InfoInto(path.c_str(), kept, listedRegular);
    return kept;
}

} // namespace

TEST(D32, LoadsBottomRowFirst)
{
    TempFolder folder;
    D32Fixture f = Fixture3x2();
    f.tag = 0xA1B2C3D4;
    f.text2 = "second";
    auto image = LoadD32Image(WriteInto(folder, "a.d32", f.Build()).c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->bits, 12u);
    EXPECT_EQ(image->orientation, 7u);
    EXPECT_EQ(image->frameCount, 1u);
    EXPECT_EQ(image->fileTag, 0xA1B2C3D4u);
    EXPECT_EQ(image->extraText, "second");
    EXPECT_EQ(Sample16(*image, 0), 400); // file row 1 is the held top row
    EXPECT_EQ(Sample16(*image, 3), 1);
    EXPECT_FALSE(image->IsModified());
}

TEST(D32, VariantsByMagic)
{
    TempFolder folder;
    D32Fixture argd = Fixture3x2();
    argd.magic = "ARGD";
    argd.tag = 77;
    argd.bits = 16;
    argd.withTexts = false;
    const std::string argdPath = WriteInto(folder, "argd.d32", argd.Build());
    auto a = LoadD32Image(argdPath.c_str());
    EXPECT_EQ(a->fileTag, 0u);
    EXPECT_EQ(a->bits, 16u);
    EXPECT_EQ(Sample16(*a, 0), 400);
    EXPECT_EQ(LoadD32Info(argdPath.c_str()), "");
    EXPECT_EQ(D32InfoThroughKeptText(argdPath), "");

    D32Fixture d120 = argd;
    d120.magic = "D120";
    d120.tag = 77;
    auto d = LoadD32Image(WriteInto(folder, "d120.d32", d120.Build()).c_str());
    EXPECT_EQ(d->fileTag, 77u);
    EXPECT_EQ(d->bits, 16u);
    EXPECT_EQ(Sample16(*d, 0), 1); // top row first
}

TEST(D32, BitsAreRecomputedWhenUnsetOrWide)
{
    TempFolder folder;
    D32Fixture low = Fixture3x2();
    low.bits = 3;
    low.samples = {1, 2, 3, 4, 5, 600};
    EXPECT_EQ(LoadD32Image(WriteInto(folder, "low.d32", low.Build()).c_str())->bits, 10u);
    D32Fixture wide = Fixture3x2();
    wide.bits = 16;
    EXPECT_EQ(LoadD32Image(WriteInto(folder, "wide.d32", wide.Build()).c_str())->bits, 12u);
}

TEST(D32, DataOffset)
{
    TempFolder folder;
    D32Fixture f = Fixture3x2();
    f.dataOffset = 100;
    f.gap = Bytes(56, '\x7F');
    EXPECT_EQ(Sample16(*LoadD32Image(WriteInto(folder, "gap.d32", f.Build()).c_str()), 3), 1);
    for (std::uint32_t offset : {0u, 20u, 44u}) {
        D32Fixture g = Fixture3x2();
        g.dataOffset = offset;
        EXPECT_EQ(Sample16(*LoadD32Image(WriteInto(folder, "o.d32", g.Build()).c_str()), 3), 1) << offset;
    }
}

TEST(D32, HeaderErrorsAndProbe)
{
    TempFolder folder;
    const std::string shortFile = WriteInto(folder, "short.d32", std::string("\x49\x49\x00\x01", 4) + Bytes(10, '\0'));
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(shortFile.c_str()); }), Err(kD32, 0x200002));
    EXPECT_TRUE(ProbeD32File(shortFile.c_str()));
    D32Fixture other = Fixture3x2();
    other.magic = "ABCD";
    const std::string otherFile = WriteInto(folder, "other.d32", other.Build());
    std::string message;
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(otherFile.c_str()); }, &message), Err(kD32, 0x200002));
    EXPECT_NE(message.find("is not d32 format"), std::string::npos);
    EXPECT_FALSE(ProbeD32File(otherFile.c_str()));
    EXPECT_FALSE(ProbeD32File(WriteInto(folder, "tiny", "II").c_str()));
    EXPECT_FALSE(ProbeD32File(folder.File("missing").c_str()));
    EXPECT_FALSE(ProbeD32File(folder.Path().c_str()));
    EXPECT_NE(ErrorOf<eFileAccessExcpt>([&] { LoadD32Image(folder.File("missing.d32").c_str()); }), 0u);
}

TEST(D32, TruncatedOrOversizedPixelDataIsCorrupted)
{
    TempFolder folder;
    D32Fixture f = Fixture3x2();
    f.samples.pop_back();
    f.withTexts = false;
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(WriteInto(folder, "t.d32", f.Build()).c_str()); }),
              Err(kD32, 0x200003));
    D32Fixture huge = Fixture3x2();
    huge.width = 0xFFFFFFFF;
    huge.height = 0xFFFFFFFF;
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(WriteInto(folder, "h.d32", huge.Build()).c_str()); }),
              Err(kD32, 0x200003));
    D32Fixture far = Fixture3x2();
    far.dataOffset = 0x7FFFFFFF;
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(WriteInto(folder, "f.d32", far.Build()).c_str()); }),
              Err(kD32, 0x200003));
}

TEST(D32, TextLongerThanFileGivesWhatIsThere)
{
    TempFolder folder;
    D32Fixture f = Fixture3x2();
    f.withTexts = false;
    Bytes bytes = f.Build();
    PutU32(bytes, 5000);
    bytes += "<image><general/></image>";
    const std::string path = WriteInto(folder, "long.d32", bytes);
    EXPECT_EQ(LoadD32Info(path.c_str()), "<image><general/></image>");
    auto image = LoadD32Image(path.c_str());
    EXPECT_TRUE(image->info->GetChild("general", 0).Get());
    EXPECT_EQ(image->extraText, "");
}

TEST(D32, SaveAndLoadRoundTrip)
{
    TempFolder folder;
    auto image = MakeCounting(5, 3, 2);
    image->bits = 16;
    image->fileTag = 0x7700000012345678ull;
    image->extraText = "user text";
    image->SetInfoXmlText("<image><patient><Attribute name=\"name\">A &amp; B</Attribute></patient></image>");
    image->FlipHorizontal(); // orientation 4
    const std::string path = folder.File("round.d32");
    SaveD32Image(path.c_str(), image.Get(), nullptr);
    auto back = LoadD32Image(path.c_str());
    EXPECT_EQ(back->width, 5u);
    EXPECT_EQ(back->height, 3u);
    EXPECT_EQ(back->orientation, 4u);
    EXPECT_EQ(back->fileTag, 0x12345678u);
    EXPECT_EQ(back->extraText, "user text");
    EXPECT_EQ(FrameBytes(*back), FrameBytes(*image));
    EXPECT_EQ(back->info->GetChild("patient", 0)->GetAttributeChildValue("name"), "A & B");
    EXPECT_EQ(back->UpdateInfoXmlText().find("saved_"), std::string::npos);
    EXPECT_NE(LoadD32Info(path.c_str()).find("saved_orientation"), std::string::npos);
}

TEST(D32, MultiFrameRoundTripKeepsAllFrames)
{
    TempFolder folder;
    auto image = MakeCounting(4, 2, 2, CImage::TypeGrey, 3);
    image->SetInfoXmlText("<image><general><Attribute name=\"k\">v</Attribute></general></image>");
    const std::string path = folder.File("multi.d32");
    SaveD32Image(path.c_str(), image.Get(), nullptr);
    auto back = LoadD32Image(path.c_str());
    ASSERT_EQ(back->frameCount, 3u);
    ASSERT_EQ(back->BufferCount(), 3u);
    for (unsigned f = 0; f < 3; ++f) EXPECT_EQ(FrameBytes(*back, f), FrameBytes(*image, f)) << f;
    EXPECT_EQ(back->info->GetChild("general", 0)->GetAttributeChildValue("k"), "v");
    EXPECT_NE(LoadD32Info(path.c_str()).find("\"k\""), std::string::npos);
}

TEST(D32, FileWithOnlyTheFirstFrameLoadsAsOneFrame)
{
    TempFolder folder;
    D32Fixture f = Fixture3x2();
    f.frameCount = 3;
    f.text1 = "<image><general><Attribute name=\"saved_frames\">3</Attribute></general></image>";
    const std::string path = WriteInto(folder, "legacy.d32", f.Build());
    auto image = LoadD32Image(path.c_str());
    EXPECT_EQ(image->frameCount, 1u);
    EXPECT_EQ(image->BufferCount(), 1u);
    EXPECT_EQ(image->GetFrameBuffer(1), nullptr);
    EXPECT_NE(LoadD32Info(path.c_str()).find("saved_frames"), std::string::npos);
}

TEST(D32, OneByteGreyIsWidenedAndOtherLayoutsAreRefused)
{
    TempFolder folder;
    auto grey = MakeCounting(3, 1, 1);
    const std::string path = folder.File("g.d32");
    SaveD32Image(path.c_str(), grey.Get(), nullptr);
    auto back = LoadD32Image(path.c_str());
    EXPECT_EQ(Sample16(*back, 2), grey->GetFrameBuffer(0)[2]);
    CImage colour(2, 2, 8, 3, CImage::TypeColour);
    EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { SaveD32Image(path.c_str(), &colour, nullptr); }), Err(kD32, 0x200005));
    EXPECT_EQ(LoadD32Image(path.c_str())->width, 3u); // the old file is whole
}

TEST(D32, SaveIntoMissingFolderRaisesFileAccessError)
{
    TempFolder folder;
    auto image = MakeCounting(2, 2, 2);
    EXPECT_NE(ErrorOf<eFileAccessExcpt>(
                  [&] { SaveD32Image(folder.File("no/such/x.d32").c_str(), image.Get(), nullptr); }),
              0u);
}

TEST(D32, CanSaveOnlySixteenBitGrey)
{
    CImage grey(1, 1, 12, 2, CImage::TypeGrey);
    CImage narrow(1, 1, 8, 1, CImage::TypeGrey);
    CImage colour(1, 1, 16, 6, CImage::TypeColour);
    EXPECT_TRUE(CanSaveD32Image(&grey));
    EXPECT_FALSE(CanSaveD32Image(&narrow));
    EXPECT_FALSE(CanSaveD32Image(&colour));
}

TEST(D32, Strings)
{
    TempFolder folder;
    const std::string path = folder.File("s.bin");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        WriteD32String(std::string(2500, 'x'), f);
        WriteD32String("", f);
        std::fclose(f);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text = "old";
    EXPECT_TRUE(ReadD32String(text, f));
    EXPECT_EQ(text, std::string(2500, 'x'));
    EXPECT_TRUE(ReadD32String(text, f));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadD32String(text, f));
    std::fclose(f);
}

// A zero byte ends the text, wherever it falls against the read blocks; the
// rest of its length is skipped so the following text is read whole.
TEST(D32, StringEndsAtItsFirstZeroByte)
{
    TempFolder folder;
    const std::string path = folder.File("z.bin");
    const std::size_t zeros[] = {0, 1, 997, 998, 999, 2500, 70000};
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (std::size_t zero : zeros) {
            std::string text(80000, 'a');
            for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
            text[zero] = '\0';
            WriteD32String(text, f);
        }
        WriteD32String("next", f);
        std::fclose(f);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (std::size_t zero : zeros) {
        std::string text;
        ASSERT_TRUE(ReadD32String(text, f));
        ASSERT_EQ(text.size(), zero);
        for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], static_cast<char>('a' + i % 26)) << i;
    }
    std::string text;
    EXPECT_TRUE(ReadD32String(text, f));
    EXPECT_EQ(text, "next");
    std::fclose(f);
}

// A frame read in several batches: the rows land bottom-up in their places
// and the used bits are gathered over every batch, wherever the highest
// sample lies (first, middle or last batch, bottom-up and top-down files).
TEST(D32, UsedBitsAndRowsOverSeveralReadBatches)
{
    TempFolder folder;
    constexpr unsigned kWidth = 1024, kHeight = 700; // 2 KB rows, 1.4 MB frame
    const unsigned highRows[] = {0, kHeight / 2, kHeight - 1};
    for (const char* magic : {"\x49\x49\x00\x01", "D120"}) {
        for (unsigned highRow : highRows) {
            SCOPED_TRACE(std::string(magic[0] == 'D' ? "top-down" : "bottom-up") + ", high sample in file row " +
                         std::to_string(highRow));
            D32Fixture f;
            f.magic = std::string(magic, 4);
            f.width = kWidth;
            f.height = kHeight;
            // Recomputed from the samples: native files above 12 bits, any file above 16.
            f.bits = magic[0] == 'D' ? 20 : 16;
            f.samples.resize(std::size_t{kWidth} * kHeight);
            for (unsigned r = 0; r < kHeight; ++r)
                for (unsigned x = 0; x < kWidth; ++x) f.samples[std::size_t{r} * kWidth + x] = (r * 7 + x) & 0x1FF;
            f.samples[std::size_t{highRow} * kWidth + 5] = 0x2345; // 14 bits
            auto image = LoadD32Image(WriteInto(folder, "tall.d32", f.Build()).c_str());
            ASSERT_TRUE(image.Get());
            EXPECT_EQ(image->bits, 14u);
            const bool topDown = magic[0] == 'D';
            for (unsigned r : {0u, 1u, highRow, kHeight / 3, kHeight - 1}) {
                const unsigned held = topDown ? r : kHeight - 1 - r;
                for (unsigned x : {0u, 5u, kWidth - 1})
                    EXPECT_EQ(Sample16(*image, std::size_t{held} * kWidth + x), f.samples[std::size_t{r} * kWidth + x])
                        << "file row " << r << ", column " << x;
            }
        }
    }
}

// Once a sample using the top bit has been read the used-bit scan stops, but
// the read goes on: every row of every frame still lands in its place, the
// count is 16 wherever that sample lies (first or last batch, first or later
// frame, bottom-up or top-down, odd widths), a file without it still counts
// the bits of its largest sample, and a file that ends after it is still
// corrupted.
TEST(D32, TopBitSampleEndsTheBitScanButNotTheRead)
{
    TempFolder folder;
    constexpr unsigned kHeight = 600; // 256 rows of 2 KB per read batch: three batches
    struct Case {
        const char* name;
        bool topDown;
        unsigned width;
        unsigned frames;
        unsigned highFrame;   // where the largest sample lies
        unsigned highRow;     // its file row
        std::uint16_t high;
        unsigned bits;        // expected; 0: the file is truncated
    };
    const Case cases[] = {
        {"top bit in the first batch", false, 1024, 1, 0, 0, 0x8001, 16},
        {"top bit in the last batch", false, 1024, 1, 0, kHeight - 1, 0xFFFF, 16},
        {"top bit in the last row, top-down", true, 1024, 1, 0, kHeight - 1, 0x8000, 16},
        {"top bit, odd width", false, 1023, 1, 0, kHeight / 2, 0x9000, 16},
        {"top bit in the first frame", false, 1024, 2, 0, 0, 0x8000, 16},
        {"top bit only in the second frame", false, 1023, 2, 1, kHeight - 1, 0xC000, 16},
        {"no top bit", false, 1023, 2, 1, kHeight - 1, 0x7FFF, 15},
        {"no top bit, top-down", true, 1024, 1, 0, kHeight / 2, 0x4000, 15},
        {"top bit, then the file ends", false, 1024, 1, 0, 0, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D32Fixture f;
        if (c.topDown) f.magic = "D120";
        f.width = c.width;
        f.height = kHeight;
        f.frameCount = c.frames;
        f.bits = c.topDown ? 20 : 16; // recomputed from the samples
        const std::size_t frameSamples = std::size_t{c.width} * kHeight;
        f.samples.resize(frameSamples * c.frames);
        for (std::size_t i = 0; i < f.samples.size(); ++i) f.samples[i] = static_cast<std::uint16_t>((i * 37) & 0x3FF);
        f.samples[c.highFrame * frameSamples + std::size_t{c.highRow} * c.width + c.width / 3] = c.high;
        // A later sample that uses fewer bits than the largest does not lower the count.
        f.samples.back() = 0x1234;
        if (c.bits == 0) {
            f.samples.resize(f.samples.size() - c.width / 2);
            f.withTexts = false;
            EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(WriteInto(folder, "top.d32", f.Build()).c_str()); }),
                      Err(kD32, 0x200003));
            continue;
        }
        auto image = LoadD32Image(WriteInto(folder, "top.d32", f.Build()).c_str());
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->frameCount, c.frames);
        EXPECT_EQ(image->bits, c.bits);
        for (unsigned frame = 0; frame < c.frames; ++frame) {
            std::size_t wrong = 0;
            for (unsigned r = 0; r < kHeight; ++r) {
                const unsigned held = c.topDown ? r : kHeight - 1 - r;
                for (unsigned x = 0; x < c.width; ++x)
                    wrong += Sample16(*image, std::size_t{held} * c.width + x, frame) !=
                             f.samples[frame * frameSamples + std::size_t{r} * c.width + x];
            }
            EXPECT_EQ(wrong, 0u) << "frame " << frame;
        }
    }
}

// The image XML behind the pixels is found whether it lies within the first
// bytes of the file that are read whole (small images, a gap after the
// header), beyond them (larger pixels), or across the edge between the two
// (16 KB: the text's length or its bytes cut by it).
TEST(D32, InfoTextIsFoundBehindPixelsOfAnySize)
{
    TempFolder folder;
    struct Case {
        std::uint32_t width, height, gapBytes;
    } cases[] = {{3, 2, 0},    {3, 2, 20},   {32, 63, 0},  {32, 64, 0},  {2048, 1, 0}, {2049, 1, 0},
                 {2048, 1, 2}, {60, 60, 0},  {8170, 1, 0}, {8169, 1, 0}, {8168, 1, 3}, {8160, 1, 0},
                 {8171, 1, 0}, {100, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " gap " + std::to_string(c.gapBytes));
        D32Fixture f;
        f.width = c.width;
        f.height = c.height;
        f.dataOffset = 44 + c.gapBytes;
        f.gap = Bytes(c.gapBytes, '\x7f');
        for (std::uint32_t i = 0; i < c.width * c.height; ++i) f.samples.push_back(static_cast<std::uint16_t>(i * 7));
        f.text1 = "<image><general><Attribute name=\"k\">" + std::to_string(c.width) + "</Attribute></general></image>";
        f.text2 = "extra";
        const std::string path = WriteInto(folder, "s.d32", f.Build());
        EXPECT_EQ(LoadD32Info(path.c_str()), f.text1);
        EXPECT_EQ(D32InfoThroughKeptText(path), f.text1);
        EXPECT_EQ(D32InfoThroughKeptText(path, true), f.text1);
        // A file that ends right behind its pixels gives no text.
        Bytes cut = f.Build();
        cut.resize(44 + c.gapBytes + 2 * c.width * c.height);
        const std::string cutPath = WriteInto(folder, "cut.d32", cut);
        EXPECT_EQ(LoadD32Info(cutPath.c_str()), "");
        EXPECT_EQ(D32InfoThroughKeptText(cutPath), "");
        EXPECT_EQ(D32InfoThroughKeptText(cutPath, true), "");
    }
}

// The info ends at its first zero byte as the stream reader ends it, wherever
// the zero lies: in a text the first read holds whole (taken from that read
// at once), or in one that runs beyond it.
TEST(D32, InfoTextEndsAtItsFirstZeroByteInsideOrBeyondTheFirstRead)
{
    TempFolder folder;
    struct Case {
        std::size_t size, zero;
    } cases[] = {{70, 0}, {70, 1}, {70, 69}, {16000, 9000}, {20000, 100}, {20000, 18000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, zero at " + std::to_string(c.zero));
        D32Fixture f = Fixture3x2();
        f.text1.assign(c.size, 'x');
        for (std::size_t i = 0; i < f.text1.size(); ++i) f.text1[i] = static_cast<char>('a' + i % 26);
        f.text1[c.zero] = '\0';
        f.text2 = "extra";
        const std::string path = WriteInto(folder, "zero.d32", f.Build());
        const std::string expected = f.text1.substr(0, c.zero);
        EXPECT_EQ(LoadD32Info(path.c_str()), expected);
        EXPECT_EQ(D32InfoThroughKeptText(path), expected);
        EXPECT_EQ(D32InfoThroughKeptText(path, true), expected);
        auto image = LoadD32Image(path.c_str());
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->extraText, "extra");
    }
}

// The texts behind the pixels are read like a stream reads them, whatever
// their lengths: both whole, across the first block the loader reads in one
// piece, or cut short by the end of the file (the extra text then is empty).
// The stream reader of the texts gives the expected values.
TEST(D32, TextsOfAnyLengthReadLikeAStream)
{
    TempFolder folder;
    const auto xmlOfSize = [](std::size_t size) {
        const std::string head = "<image><general><Attribute name=\"k\">", tail = "</Attribute></general></image>";
        return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0, 'v') + tail;
    };
    struct Case {
        std::size_t text1, text2;
        std::size_t cut; // bytes dropped from the end of the file
    };
    const Case cases[] = {
        {0, 0, 0},          {70, 5, 0},         {16376, 7, 0},      {16380, 3, 0},      {16384, 9, 0},
        {16385, 16384, 0},  {40000, 70000, 0},  {70, 20000, 0},     {70, 5, 2},         {70, 5, 9},
        {16380, 10, 4},     {16380, 10, 12},    {40000, 30, 31},    {40000, 30, 100},   {100000, 100000, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text1) + " + " + std::to_string(c.text2) + ", cut " + std::to_string(c.cut));
        D32Fixture f = Fixture3x2();
        f.bits = 16;
        f.text1 = c.text1 ? xmlOfSize(c.text1) : std::string();
        f.text2 = std::string(c.text2, 'x');
        for (std::size_t i = 0; i < f.text2.size(); ++i) f.text2[i] = static_cast<char>('a' + i % 26);
        Bytes bytes = f.Build();
        bytes.resize(bytes.size() - c.cut);
        const std::string path = WriteInto(folder, "texts.d32", bytes);
        std::string expected1, expected2;
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            std::fseek(file, 44 + 2 * 6, SEEK_SET);
            ReadD32String(expected1, file);
            ReadD32String(expected2, file);
            std::fclose(file);
        }
        // The info alone is the first text as the stream reads it, also when
        // read into a kept text (larger or smaller than this one).
        EXPECT_EQ(LoadD32Info(path.c_str()), expected1);
        EXPECT_EQ(D32InfoThroughKeptText(path), expected1);
        EXPECT_EQ(D32InfoThroughKeptText(path, true), expected1);
        auto image = LoadD32Image(path.c_str());
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->extraText, expected2);
        EXPECT_EQ(Sample16(*image, 3), 1);
        // A whole text is the image XML; a cut one is no XML and gives none.
        const bool whole = expected1 == f.text1 && !expected1.empty();
        EXPECT_EQ(image->info->GetChild("general", 0).Get() != nullptr, whole);
        if (whole) {
            // Its value holds every filler byte of the text.
            const std::size_t filler = std::count(f.text1.begin(), f.text1.end(), 'v');
            const std::string xml = image->GetInfoXmlText();
            EXPECT_NE(xml.find(std::string(filler, 'v')), std::string::npos);
            EXPECT_EQ(xml.find(std::string(filler + 1, 'v')), std::string::npos);
        }
    }
}

// Tall frames of short rows take several reads whatever the batch: while the
// used bits are gathered, then (once a sample uses the top bit, or when they
// are not gathered at all) in as many rows as one call takes. Every row of
// every frame lands in its place and the bits come out as the samples say.
TEST(D32, TallFramesOverScanAndFullBatches)
{
    TempFolder folder;
    constexpr unsigned kWidth = 9; // 18-byte rows: over a thousand rows per call
    struct Case {
        const char* name;
        const char* magic;
        unsigned height, frames, fileBits;
        long long highSample; // index into all frames' samples, -1: none
        std::uint16_t high;
        unsigned bits;
    };
    const Case cases[] = {
        {"top bit first, then full batches", "\x49\x49\x00\x01", 5000, 1, 16, 0, 0x8000, 16},
        {"top bit after the first scan batch", "\x49\x49\x00\x01", 5000, 1, 16, 9 * 2000 + 4, 0xFFFF, 16},
        {"no top bit over all rows", "\x49\x49\x00\x01", 5000, 1, 16, 9 * 4999 + 8, 0x4001, 15},
        {"top bit in the second frame", "\x49\x49\x00\x01", 3000, 2, 16, 9 * 3000 + 9 * 2500, 0x8000, 16},
        {"top bit in the first frame of two", "\x49\x49\x00\x01", 3000, 2, 16, 5, 0x8000, 16},
        {"bits not gathered (12-bit header)", "\x49\x49\x00\x01", 5000, 1, 12, 17, 0x0FFF, 12},
        {"top-down, top bit in the last row", "D120", 4100, 1, 20, 9 * 4099, 0x8000, 16},
        {"top-down, bits not gathered", "D120", 4100, 1, 16, -1, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D32Fixture f;
        f.magic = std::string(c.magic, 4);
        f.width = kWidth;
        f.height = c.height;
        f.frameCount = c.frames;
        f.bits = c.fileBits;
        const std::size_t frameSamples = std::size_t{kWidth} * c.height;
        f.samples.resize(frameSamples * c.frames);
        for (std::size_t i = 0; i < f.samples.size(); ++i) f.samples[i] = static_cast<std::uint16_t>((i * 13) & 0x7FF);
        if (c.highSample >= 0) f.samples[static_cast<std::size_t>(c.highSample)] = c.high;
        auto image = LoadD32Image(WriteInto(folder, "tall.d32", f.Build()).c_str());
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->frameCount, c.frames);
        EXPECT_EQ(image->bits, c.bits);
        const bool topDown = c.magic[0] == 'D';
        for (unsigned frame = 0; frame < c.frames; ++frame) {
            std::size_t wrong = 0;
            for (unsigned r = 0; r < c.height; ++r) {
                const unsigned held = topDown ? r : c.height - 1 - r;
                for (unsigned x = 0; x < kWidth; ++x)
                    wrong += Sample16(*image, std::size_t{held} * kWidth + x, frame) !=
                             f.samples[frame * frameSamples + std::size_t{r} * kWidth + x];
            }
            EXPECT_EQ(wrong, 0u) << "frame " << frame;
        }
    }
}

// While the used bits are gathered, a frame is read in bands of
// kD32ScanBandBytes, each band's rows put in order in place. Every row of
// every frame lands where a row-by-row read puts it and the bits are those of
// the largest sample, wherever the frame's height ends against the bands
// (one row short of a band, exactly one, one row over, an odd last band with
// a middle row, rows wider than a band), wherever the largest sample lies
// (the last row of a band, the first of the next, a middle row, the last
// file row, a later frame), for bottom-up and top-down files; once a sample
// uses the top bit the rest is read in full batches, and wherever the file's
// pixels start. A file that ends inside a band or at a band's edge is
// corrupted.
TEST(D32, RowsAndBitsAcrossScanBands)
{
    TempFolder folder;
    const auto bandRows = [](unsigned width) {
        return static_cast<unsigned>(std::max<std::size_t>(1, kD32ScanBandBytes / (std::size_t{width} * 2)));
    };
    enum Where { kBandLast, kNextFirst, kMiddleOfLast, kLastRow };
    struct Case {
        const char* name;
        bool topDown;
        unsigned width;
        int heightOverBands; // height: bands * band rows + this
        unsigned bands;
        unsigned frames;
        unsigned highFrame;
        Where where;
        std::uint16_t high;
        std::size_t cutSamples; // samples dropped from the end (then corrupted)
        std::uint32_t dataOffset = 0; // beyond the header: a gap before the pixels
    };
    const Case cases[] = {
        {"one row short of a band", false, 1024, -1, 1, 1, 0, kLastRow, 0x0ABC, 0},
        {"exactly one band", false, 1024, 0, 1, 1, 0, kBandLast, 0x0ABC, 0},
        {"one row over a band", false, 1024, 1, 1, 1, 0, kNextFirst, 0x1234, 0},
        {"odd last band, middle row", false, 1023, 3, 2, 1, 0, kMiddleOfLast, 0x2001, 0},
        {"odd last band, top-down", true, 1023, 3, 2, 1, 0, kMiddleOfLast, 0x2001, 0},
        {"band edge, top-down", true, 1024, 1, 1, 1, 0, kBandLast, 0x4000, 0},
        {"short rows, many per band", false, 9, 5, 1, 1, 0, kNextFirst, 0x7FFF, 0},
        {"rows wider than a band", false, 600000, 3, 0, 1, 0, kMiddleOfLast, 0x0FFF, 0},
        {"second frame, after a band edge", false, 1024, 7, 1, 2, 1, kNextFirst, 0x3000, 0},
        {"top bit in the first band, the rest in full batches", false, 9, 5, 1, 1, 0, kBandLast, 0x8000, 0},
        {"top bit after the first band, top-down", true, 1023, 3, 2, 1, 0, kNextFirst, 0xFFFF, 0},
        {"ends inside the second band", false, 1024, 7, 1, 1, 0, kLastRow, 0x0ABC, 1024 * 3 + 5},
        {"ends at a band edge", false, 1024, 7, 1, 1, 0, kLastRow, 0x0ABC, 1024 * 7},
        {"second frame ends inside its first band", false, 1024, 7, 1, 2, 1, kLastRow, 0x0ABC, 1024 * 100},
        // Pixels after a gap behind the header, at odd and even offsets.
        {"pixels at an odd offset", false, 1023, 3, 2, 1, 0, kMiddleOfLast, 0x2001, 0, 45},
        {"pixels at an offset of 50", false, 1023, 3, 2, 2, 1, kMiddleOfLast, 0x2001, 0, 50},
        {"pixels at an offset of 64", false, 1024, 3, 2, 1, 0, kNextFirst, 0x2001, 0, 64},
        {"pixels at an offset of 74, rows of 18 bytes", false, 9, 5, 3, 1, 0, kLastRow, 0x0101, 0, 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned band = bandRows(c.width);
        const unsigned height = static_cast<unsigned>(static_cast<int>(band * c.bands) + c.heightOverBands);
        const unsigned lastBandStart = height / band * band == height ? height - band : height / band * band;
        unsigned highRow = 0;
        switch (c.where) {
        case kBandLast: highRow = band - 1; break;
        case kNextFirst: highRow = band; break;
        case kMiddleOfLast: highRow = lastBandStart + (height - lastBandStart) / 2; break;
        case kLastRow: highRow = height - 1; break;
        }
        ASSERT_LT(highRow, height);
        D32Fixture f;
        if (c.topDown) f.magic = "D120";
        f.width = c.width;
        f.height = height;
        f.frameCount = c.frames;
        f.bits = c.topDown ? 20 : 16; // recomputed from the samples
        if (c.dataOffset) {
            f.dataOffset = c.dataOffset;
            f.gap = Bytes(c.dataOffset - 44, '\x5A');
        }
        const std::size_t frameSamples = std::size_t{c.width} * height;
        f.samples.resize(frameSamples * c.frames);
        for (std::size_t i = 0; i < f.samples.size(); ++i)
            f.samples[i] = static_cast<std::uint16_t>((i * 2654435761u >> 7) & 0x7FF);
        f.samples[c.highFrame * frameSamples + std::size_t{highRow} * c.width + c.width / 2] = c.high;
        if (c.cutSamples) {
            f.samples.resize(f.samples.size() - c.cutSamples);
            f.withTexts = false;
            EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(WriteInto(folder, "band.d32", f.Build()).c_str()); }),
                      Err(kD32, 0x200003));
            continue;
        }
        auto image = LoadD32Image(WriteInto(folder, "band.d32", f.Build()).c_str());
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->frameCount, c.frames);
        ASSERT_EQ(image->height, height);
        std::uint64_t all = 0;
        for (std::uint16_t v : f.samples) all |= v;
        EXPECT_EQ(image->bits, BitLength(all));
        for (unsigned frame = 0; frame < c.frames; ++frame) {
            std::size_t wrong = 0;
            for (unsigned r = 0; r < height; ++r) {
                const unsigned held = c.topDown ? r : height - 1 - r;
                const unsigned char* rowBytes = image->GetFrameBuffer(frame) + std::size_t{held} * c.width * 2;
                wrong += std::memcmp(rowBytes, f.samples.data() + frame * frameSamples + std::size_t{r} * c.width,
                                     std::size_t{c.width} * 2) != 0;
            }
            EXPECT_EQ(wrong, 0u) << "rows out of place in frame " << frame;
        }
    }
}

namespace {

// Cuts the file down to its header and a few rows once its pixels are mapped.
void ShrinkMappedFile(const char* fileName) { std::filesystem::resize_file(fileName, 44 + 4096); }

D32Fixture MappedFixture()
{
    D32Fixture f;
    f.width = 1024;
    f.height = static_cast<std::uint32_t>(kD32MapBytes / 2048 + 3);
    f.bits = 16;
    f.samples.resize(std::size_t{f.width} * f.height);
    for (std::size_t i = 0; i < f.samples.size(); ++i)
        f.samples[i] = static_cast<std::uint16_t>((i * 2654435761u >> 9) & 0x3FF);
    f.text2 = "behind the pixels";
    return f;
}

// Clears the hook however the test ends.
struct MappedHookScope {
    explicit MappedHookScope(void (*hook)(const char*)) { SetD32MappedHook(hook); }
    ~MappedHookScope() { SetD32MappedHook(nullptr); }
};

} // namespace

TEST(D32, MappedFrameCopiesRowsAndBits)
{
    TempFolder folder;
    const D32Fixture f = MappedFixture();
    static std::atomic<int> mapped{0};
    mapped = 0;
    const MappedHookScope scope([](const char*) { ++mapped; });
    auto image = LoadD32Image(WriteInto(folder, "m.d32", f.Build()).c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(mapped.load(), 1);
    EXPECT_EQ(image->bits, 10u);
    for (std::uint32_t fileRow : {0u, 1u, f.height / 2, f.height - 1}) {
        const std::size_t heldRow = f.height - 1 - fileRow;
        for (std::uint32_t x : {0u, 511u, 1023u})
            EXPECT_EQ(Sample16(*image, heldRow * f.width + x), f.samples[std::size_t{fileRow} * f.width + x]);
    }
    EXPECT_EQ(image->extraText, "behind the pixels");
}

TEST(D32, FileThatShrinksWhileMappedFailsAsCorrupted)
{
    TempFolder folder;
    const D32Fixture f = MappedFixture();
    const std::string path = WriteInto(folder, "s.d32", f.Build());
    {
        const MappedHookScope scope(ShrinkMappedFile);
        // Twice: the guard holds again after a fault it caught.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            WriteInto(folder, "s.d32", f.Build());
            EXPECT_EQ(ErrorOf<eD32FileExcpt>([&] { LoadD32Image(path.c_str()); }), Err(kD32, 0x200003));
            EXPECT_EQ(std::filesystem::file_size(path), 44u + 4096u);
        }
    }
    // The same file whole loads as before.
    WriteInto(folder, "s.d32", f.Build());
    auto image = LoadD32Image(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(Sample16(*image, 0), f.samples[std::size_t{f.height - 1} * f.width]);
}

// Mapped loads on several threads at once, their pages mapped as each copy
// reads them: each gives its file's pixels, and the one whose file shrinks
// under it fails alone, its fault caught on its own thread.
TEST(D32, MappedLoadsOnSeveralThreadsAtOnceEachGetTheirOwnPixels)
{
    TempFolder folder;
    constexpr int kThreads = 8;
    std::vector<D32Fixture> fixtures;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        D32Fixture f = MappedFixture();
        for (std::size_t i = 0; i < f.samples.size(); ++i)
            f.samples[i] = static_cast<std::uint16_t>((f.samples[i] + 97u * static_cast<unsigned>(t)) & 0x3FF);
        paths.push_back(WriteInto(folder, (t == kThreads - 1 ? "s" : "p") + std::to_string(t) + ".d32", f.Build()));
        fixtures.push_back(std::move(f));
    }
    // Only the last file (named s...) is cut short once it is mapped.
    const MappedHookScope scope([](const char* name) {
        if (std::filesystem::path(name).filename().string().front() == 's')
            ShrinkMappedFile(name);
    });
    std::vector<std::vector<std::uint16_t>> loaded(kThreads);
    std::vector<int> failed(kThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < kThreads) {
            }
            for (int round = 0; round < 4; ++round) {
                try {
                    auto image = LoadD32Image(paths[static_cast<std::size_t>(t)].c_str());
                    const auto* samples = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
                    const std::size_t count = std::size_t{image->width} * image->height;
                    loaded[static_cast<std::size_t>(t)].assign(samples, samples + count);
                } catch (const eD32FileExcpt&) {
                    ++failed[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads - 1; ++t) {
        SCOPED_TRACE(t);
        const D32Fixture& f = fixtures[static_cast<std::size_t>(t)];
        EXPECT_EQ(failed[static_cast<std::size_t>(t)], 0);
        ASSERT_EQ(loaded[static_cast<std::size_t>(t)].size(), f.samples.size());
        // The rows are held bottom row first.
        bool same = true;
        for (std::uint32_t row = 0; row < f.height && same; ++row)
            same = std::equal(f.samples.begin() + std::size_t{row} * f.width,
                              f.samples.begin() + std::size_t{row + 1} * f.width,
                              loaded[static_cast<std::size_t>(t)].begin() + std::size_t{f.height - 1 - row} * f.width);
        EXPECT_TRUE(same);
    }
    // The shrunk file fails each time (after the first round it is too short
    // to map: a corrupted file either way), and loads nothing.
    EXPECT_EQ(failed[kThreads - 1], 4);
    EXPECT_TRUE(loaded[kThreads - 1].empty());
}

namespace {

TEST(D32, ShortWriteNamesThePartOfTheFileItStoppedIn)
{
    TempFolder folder;
    auto image = MakeCounting(4, 3, 2); // 44 header bytes, then 24 pixel bytes, then the texts
    image->extraText = "some user text";
    const std::string path = folder.File("full.d32");
    SaveD32Image(path.c_str(), image.Get(), nullptr);
    const auto whole = std::filesystem::file_size(path);
    const std::string before = D32FileBytes(path);
    struct Case {
        rlim_t limit;
        const char* text; // null: a plain short write of the file
    };
    const Case cases[] = {
        {0, "Failed to write D32 header. File "},
        {20, "Failed to write D32 header. File "},
        {43, "Failed to write D32 header. File "},
        {44, "Failed to write image data. File "},
        {60, "Failed to write image data. File "},
        {static_cast<rlim_t>(whole - 3), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string message;
        std::uint64_t d32Error = 0, accessError = 0;
        {
            D32WriteLimit limit(c.limit);
            if (c.text)
                d32Error = ErrorOf<eD32FileExcpt>([&] { SaveD32Image(path.c_str(), image.Get(), nullptr); }, &message);
            else
                accessError = ErrorOf<eFileAccessExcpt>([&] { SaveD32Image(path.c_str(), image.Get(), nullptr); });
        }
        if (c.text) {
            EXPECT_EQ(d32Error, Err(kD32, 0x200004));
            EXPECT_EQ(message, std::string(c.text) + path + " write failed");
        } else {
            EXPECT_NE(accessError, 0u);
        }
        EXPECT_EQ(D32FileBytes(path), before); // the old file is whole
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  1); // and no temporary file is left
    }
}

} // namespace

namespace {

struct PixelsOnlyCase {
    const char* name;
    D32Fixture fixture;
    int orientation = -1;  // what both loads give, when the case names it
};

std::vector<PixelsOnlyCase> PixelsOnlyCases()
{
    std::vector<PixelsOnlyCase> cases;
    D32Fixture texts = Fixture3x2();
    texts.tag = 0x5A5A;
    texts.text1 = "<image><general kept=\"3\"/></image>";
    texts.text2 = "second";
    cases.push_back({"native with texts", texts});
    // Image XML that saves an orientation, in the forms the scan reads and in
    // forms it leaves to the parser: the orientation comes out the same.
    const std::string saved = "<Attribute name=\"saved_orientation\">5</Attribute>";
    struct Xml {
        const char* name;
        std::string text;
        int orientation = -1;
    };
    const Xml xmls[] = {
        {"saved orientation", "<?xml version=\"1.0\"?>\n<image kept='1'><general>" + saved + "</general></image>", 5},
        {"saved orientation with blanks",
         "<image>\n <general >\n  <Attribute  name = \"saved_orientation\" > 3 </Attribute >\n </general>\n</image>\n", 3},
        {"empty saved orientation", "<image><general><Attribute name=\"saved_orientation\"/></general></image>", 0},
        {"out of range", "<image><general><Attribute name=\"saved_orientation\">9</Attribute></general></image>", 7},
        {"only the first general counts", "<image><general/><general>" + saved + "</general></image>", 7},
        {"general deeper down", "<image><a><general>" + saved + "</general></a></image>", 7},
        {"an attribute child named general", "<image><Attribute name=\"general\">" + saved + "</Attribute></image>", 7},
        {"the first of two",
         "<image><general>" + saved + "<Attribute name=\"saved_orientation\">2</Attribute></general></image>", 5},
        {"comment", "<image><!-- x --><general>" + saved + "</general></image>"},
        {"CDATA", "<image><general><Attribute name=\"saved_orientation\"><![CDATA[4]]></Attribute></general></image>"},
        {"character reference", "<image><general><Attribute name=\"saved_orientation\">&#52;</Attribute></general></image>"},
        {"named reference in text", "<image note=\"a\">x &amp; y<general>" + saved + "</general></image>"},
        {"non-ASCII", "<image n=\"\xC3\xA9\"><general>" + saved + "</general></image>"},
        {"mixed value", "<image><general><Attribute name=\"saved_orientation\">1<b/>2</Attribute></general></image>"},
        {"mismatched tags", "<image><general>" + saved + "</generel></image>"},
        {"unclosed", "<image><general>" + saved + "</general>"},
        {"two roots", "<image/><image><general>" + saved + "</general></image>"},
        {"duplicate attribute", "<image a=\"1\" a=\"2\"><general>" + saved + "</general></image>"},
    };
    for (const Xml& xml : xmls) {
        D32Fixture f = Fixture3x2();
        f.text1 = xml.text;
        cases.push_back({xml.name, f, xml.orientation});
    }
    D32Fixture wide = texts;
    wide.bits = 16;  // recomputed from the samples
    cases.push_back({"native, bits recomputed", wide});
    D32Fixture low = Fixture3x2();
    low.bits = 3;
    cases.push_back({"bits unset", low});
    D32Fixture argd = Fixture3x2();
    argd.magic = "ARGD";
    argd.withTexts = false;
    cases.push_back({"ARGD", argd});
    D32Fixture d120 = argd;
    d120.magic = "D120";
    cases.push_back({"D120, top row first", d120});
    D32Fixture frames = texts;
    frames.frameCount = 2;
    frames.samples.insert(frames.samples.end(), texts.samples.rbegin(), texts.samples.rend());
    cases.push_back({"two frames", frames});
    D32Fixture savedFrames = frames;
    savedFrames.text1 = "<image><general><Attribute name=\"saved_frames\">1</Attribute>"
                        "<Attribute name=\"saved_orientation\">6</Attribute></general></image>";
    cases.push_back({"two frames, one saved", savedFrames, 6});
    return cases;
}

// Also the load that keeps the second text (for a caller that replaces the
// information XML): the same, with the second text of the full load.
TEST(D32, PixelsOnlyLoadEqualsTheFullLoadButForTheTexts)
{
    TempFolder folder;
    int n = 0;
    for (const PixelsOnlyCase& c : PixelsOnlyCases())
    for (const bool secondText : {false, true}) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(secondText ? "with the second text" : "pixels only");
        const std::string path = WriteInto(folder, "p" + std::to_string(n++) + ".d32", c.fixture.Build());
        const auto full = LoadD32Image(path.c_str());
        const auto pixels = secondText ? LoadD32ImageWithoutInfo(path.c_str()) : LoadD32ImagePixels(path.c_str());
        ASSERT_TRUE(full.Get() && pixels.Get());
        EXPECT_EQ(pixels->width, full->width);
        EXPECT_EQ(pixels->height, full->height);
        EXPECT_EQ(pixels->bits, full->bits);
        EXPECT_EQ(pixels->bytesPerPixel, full->bytesPerPixel);
        EXPECT_EQ(pixels->type, full->type);
        EXPECT_EQ(pixels->orientation, full->orientation);
        if (c.orientation >= 0) {
            EXPECT_EQ(static_cast<int>(full->orientation), c.orientation);
        }
        EXPECT_EQ(pixels->fileTag, full->fileTag);
        EXPECT_FALSE(pixels->IsModified());
        ASSERT_EQ(pixels->frameCount, full->frameCount);
        ASSERT_EQ(pixels->frameSize, full->frameSize);
        for (unsigned f = 0; f < full->frameCount; ++f)
            EXPECT_EQ(std::memcmp(pixels->GetFrameBuffer(f), full->GetFrameBuffer(f), full->frameSize), 0) << f;
        // The information text is left out; the second text too unless asked for.
        if (secondText)
            EXPECT_EQ(pixels->extraText, full->extraText);
        else
            EXPECT_TRUE(pixels->extraText.empty());
        const std::string fullXml = full->info.Get() ? full->info->GetXml() : std::string();
        const std::string pixelsXml = pixels->info.Get() ? pixels->info->GetXml() : std::string();
        if (fullXml.find("kept=") != std::string::npos) {
            EXPECT_EQ(pixelsXml.find("kept="), std::string::npos) << pixelsXml;
        }
    }
}

TEST(D32, PixelsOnlyLoadRefusesWhatTheFullLoadRefuses)
{
    TempFolder folder;
    D32Fixture cut = Fixture3x2();
    cut.samples.resize(4);  // the rows end early
    cut.withTexts = false;
    const std::string cutPath = WriteInto(folder, "cut.d32", cut.Build());
    const std::string other = WriteInto(folder, "other.d32", Bytes("not a d32 file at all, long enough"));
    for (const std::string& path : {cutPath, other, folder.File("missing.d32")}) {
        SCOPED_TRACE(path);
        // The kind of error and its message.
        auto failure = [](const std::function<void()>& load) -> std::string {
            try {
                load();
            } catch (const eD32FileExcpt& e) {
                return "d32: " + e.GetMessage();
            } catch (const eFileAccessExcpt& e) {
                return "access: " + e.GetMessage();
            }
            return "no failure";
        };
        const std::string full = failure([&] { LoadD32Image(path.c_str()); });
        EXPECT_NE(full, "no failure");
        EXPECT_EQ(failure([&] { LoadD32ImagePixels(path.c_str()); }), full);
        EXPECT_EQ(failure([&] { LoadD32ImageWithoutInfo(path.c_str()); }), full);
    }
}

} // namespace

namespace {

// Records the rows a load or a flip shows: the index and the bytes of each.
struct TD32RowRecorder : CImage::CRowVisitor {
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> Rows;
    std::size_t NullNext = 0;
    void VisitRow(const unsigned char* row, std::size_t bytes, unsigned index, const unsigned char* next) override
    {
        Rows.emplace_back(index, std::vector<unsigned char>(row, row + bytes));
        NullNext += next ? 0 : 1;
    }
};

// The cases of the pixels-only load, and frames large enough to be copied
// from a mapping of the file: no texts, an orientation saved, rows stored
// top row first, two frames, an odd height.
std::vector<PixelsOnlyCase> D32FlipCases()
{
    std::vector<PixelsOnlyCase> cases = PixelsOnlyCases();
    D32Fixture mapped = MappedFixture();
    cases.push_back({"mapped, no image XML", mapped, 7});
    mapped.text1 = "<image><general><Attribute name=\"saved_orientation\">5</Attribute></general></image>";
    cases.push_back({"mapped, orientation saved", mapped, 5});
    D32Fixture odd = mapped;
    odd.height += 1;
    odd.samples.resize(std::size_t{odd.width} * odd.height, 4097);
    cases.push_back({"mapped, odd height, values past 12 bits", odd, 5});
    D32Fixture d120 = MappedFixture();
    d120.magic = "D120";
    d120.withTexts = false;
    cases.push_back({"mapped D120, top row first", d120, 7});
    D32Fixture frames = mapped;
    frames.frameCount = 2;
    frames.samples.insert(frames.samples.end(), mapped.samples.rbegin(), mapped.samples.rend());
    cases.push_back({"mapped, two frames", frames, 5});
    D32Fixture parsed = mapped;
    parsed.text1 = "<image><!-- x --><general><Attribute name=\"saved_orientation\">5</Attribute></general></image>";
    cases.push_back({"mapped, image XML left to the parser", parsed, 5});
    return cases;
}

// The load that flips the rows while it copies them gives what the load and
// FlipRowsTo after it give: the same image (pixels of every frame, geometry,
// orientation, state, texts) and the same rows of the first frame shown
// once each; for every target, flips or not, in both read paths.
TEST(D32, LoadFlippedToEqualsTheLoadAndTheFlipAfterIt)
{
    TempFolder folder;
    int n = 0;
    for (const PixelsOnlyCase& c : D32FlipCases()) {
        const std::string path = WriteInto(folder, "f" + std::to_string(n++) + ".d32", c.fixture.Build());
        for (const bool secondText : {false, true}) {
            for (unsigned target = 0; target <= 8; ++target) {
                SCOPED_TRACE(std::string(c.name) + (secondText ? ", second text" : "") + ", to " +
                             std::to_string(target));
                const auto plain = secondText ? LoadD32ImageWithoutInfo(path.c_str()) : LoadD32ImagePixels(path.c_str());
                ASSERT_TRUE(plain.Get());
                if (c.orientation >= 0) {
                    EXPECT_EQ(static_cast<int>(plain->orientation), c.orientation);
                }
                TD32RowRecorder expectedRows;
                const bool expectedFlip = plain->FlipRowsTo(target, expectedRows);
                TD32RowRecorder rows;
                unsigned askedWidth = 0, askedHeight = 0;
                bool flipped = !expectedFlip;
                const auto image = LoadD32ImagePixelsFlippedTo(
                    path.c_str(), target,
                    [&](const CImage& loaded) -> CImage::CRowVisitor* {
                        askedWidth = loaded.width;
                        askedHeight = loaded.height;
                        return &rows;
                    },
                    flipped, secondText);
                ASSERT_TRUE(image.Get());
                EXPECT_EQ(askedWidth, c.fixture.width);
                EXPECT_EQ(askedHeight, c.fixture.height);
                EXPECT_EQ(flipped, expectedFlip);
                EXPECT_EQ(image->width, plain->width);
                EXPECT_EQ(image->height, plain->height);
                EXPECT_EQ(image->bits, plain->bits);
                EXPECT_EQ(image->orientation, plain->orientation);
                EXPECT_EQ(image->IsModified(), plain->IsModified());
                EXPECT_EQ(image->fileTag, plain->fileTag);
                EXPECT_EQ(image->extraText, plain->extraText);
                EXPECT_EQ(image->info.Get() ? image->info->GetXml() : std::string(),
                          plain->info.Get() ? plain->info->GetXml() : std::string());
                ASSERT_EQ(image->frameCount, plain->frameCount);
                ASSERT_EQ(image->frameSize, plain->frameSize);
                for (unsigned f = 0; f < plain->frameCount; ++f)
                    EXPECT_EQ(std::memcmp(image->GetFrameBuffer(f), plain->GetFrameBuffer(f), plain->frameSize), 0)
                        << "frame " << f;
                // The same rows, each once, in whatever order.
                auto sorted = [](std::vector<std::pair<unsigned, std::vector<unsigned char>>> list) {
                    std::sort(list.begin(), list.end());
                    return list;
                };
                EXPECT_EQ(sorted(rows.Rows), sorted(expectedRows.Rows));
                EXPECT_EQ(rows.Rows.size(), expectedFlip ? std::size_t{c.fixture.height} : 0u);
                if (expectedFlip) {
                    EXPECT_EQ(rows.NullNext, 1u);  // only after the last row
                }
            }
        }
    }
}

// Without a visitor for the image the load is the plain one; a file the
// load refuses is refused alike, before any row is shown.
TEST(D32, LoadFlippedToWithoutRowsIsThePlainLoad)
{
    TempFolder folder;
    const D32Fixture mapped = MappedFixture();
    const std::string path = WriteInto(folder, "plain.d32", mapped.Build());
    bool flipped = true;
    const auto image = LoadD32ImagePixelsFlippedTo(
        path.c_str(), 5, [](const CImage&) -> CImage::CRowVisitor* { return nullptr; }, flipped);
    const auto plain = LoadD32ImagePixels(path.c_str());
    ASSERT_TRUE(image.Get() && plain.Get());
    EXPECT_FALSE(flipped);
    EXPECT_EQ(image->orientation, plain->orientation);
    EXPECT_FALSE(image->IsModified());
    EXPECT_EQ(std::memcmp(image->GetFrameBuffer(0), plain->GetFrameBuffer(0), plain->frameSize), 0);

    D32Fixture cut = mapped;
    cut.samples.resize(cut.samples.size() / 2);
    cut.withTexts = false;
    const std::string cutPath = WriteInto(folder, "cut.d32", cut.Build());
    TD32RowRecorder rows;
    bool threw = false;
    try {
        LoadD32ImagePixelsFlippedTo(
            cutPath.c_str(), 5, [&](const CImage&) -> CImage::CRowVisitor* { return &rows; }, flipped);
    } catch (const eD32FileExcpt&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(rows.Rows.empty());
}

// A visitor that throws part way through the rows ends the load as any
// unexpected failure of it does (copied from a mapping or read), and the
// loads after it go on as before.
TEST(D32, LoadFlippedToEndsWhereTheRowsVisitorThrows)
{
    struct TThrowing : CImage::CRowVisitor {
        unsigned Seen = 0;
        void VisitRow(const unsigned char*, std::size_t, unsigned, const unsigned char*) override
        {
            if (++Seen == 3)
                throw std::runtime_error("visitor");
        }
    };
    TempFolder folder;
    D32Fixture mapped = MappedFixture();
    mapped.text1 = "<image><general><Attribute name=\"saved_orientation\">5</Attribute></general></image>";
    D32Fixture read = Fixture3x2();
    read.height = 4;
    read.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    read.text1 = mapped.text1;
    for (const D32Fixture* f : {&mapped, &read}) {
        const std::string path = WriteInto(folder, f == &mapped ? "mapped.d32" : "read.d32", f->Build());
        TThrowing rows;
        bool flipped = false;
        std::string message;
        try {
            LoadD32ImagePixelsFlippedTo(
                path.c_str(), 7, [&](const CImage&) -> CImage::CRowVisitor* { return &rows; }, flipped);
        } catch (const eD32FileExcpt& e) {
            message = e.GetMessage();
        }
        EXPECT_NE(message.find("Unexpected error"), std::string::npos) << message;
        EXPECT_EQ(rows.Seen, 3u);
        const auto again = LoadD32ImagePixels(path.c_str());
        ASSERT_TRUE(again.Get());
        EXPECT_EQ(again->orientation, 5u);
    }
}

} // namespace

namespace {

// A file that cannot be read fails alike through both forms of the info
// read; the kept text then holds nothing of an earlier file. A name with
// backslashes is read as its native form.
TEST(D32, InfoIntoAKeptTextFailsAsTheInfoDoesAndTakesNativeNames)
{
    TempFolder folder;
    const std::string missing = folder.File("missing.d32");
    const std::string notD32 = WriteInto(folder, "other.d32", Bytes(64, '\x11'));
    for (const std::string& path : {missing, notD32}) {
        SCOPED_TRACE(path);
        std::string plainMessage, intoMessage;
        const auto plain = ErrorOf<eExcptAnyWithMDesc>([&] { LoadD32Info(path.c_str()); }, &plainMessage);
        std::string kept = "bytes of an earlier file";
        const auto into = ErrorOf<eExcptAnyWithMDesc>([&] { LoadD32InfoInto(path.c_str(), kept); }, &intoMessage);
        EXPECT_NE(plain, 0u);
        EXPECT_EQ(into, plain);
        EXPECT_EQ(intoMessage, plainMessage);
        EXPECT_EQ(kept, "");
    }
    D32Fixture f = Fixture3x2();
    f.text1 = "<image><general/></image>";
    const std::string path = WriteInto(folder, "native.d32", f.Build());
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(LoadD32Info(backslashed.c_str()), f.text1);
    EXPECT_EQ(D32InfoThroughKeptText(backslashed), f.text1);
}

} // namespace

namespace {

// What an info read gives: the text, or the error and its message.
struct D32InfoOutcome {
    std::string text;
    std::uint64_t error = 0;
    std::string message;
    bool operator==(const D32InfoOutcome&) const = default;
};

template <class Read>
D32InfoOutcome D32InfoOutcomeOf(Read read)
{
    D32InfoOutcome outcome;
    outcome.error = ErrorOf<eExcptAnyWithMDesc>([&] { outcome.text = read(); }, &outcome.message);
    return outcome;
}

// A file the caller listed as regular, of any layout, small or large, whole
// or cut, gives the same text or the same error as the plain info read
// (which asks for the file's status).
TEST(D32, InfoOfAListedRegularFileIsThePlainInfo)
{
    TempFolder folder;
    std::vector<std::pair<std::string, Bytes>> files;
    auto add = [&](const std::string& name, const D32Fixture& f) { files.emplace_back(name, f.Build()); };
    D32Fixture plain = Fixture3x2();
    plain.text1 = "<image><general><Attribute name=\"k\">v</Attribute></general></image>";
    add("plain.d32", plain);
    D32Fixture noTexts = plain;
    noTexts.withTexts = false;
    add("notexts.d32", noTexts);
    D32Fixture shortPixels = noTexts;
    shortPixels.samples.pop_back();
    add("shortpixels.d32", shortPixels);
    D32Fixture far = plain;
    far.dataOffset = 0x7FFFFFFF;
    add("far.d32", far);
    D32Fixture frames = plain;
    frames.frameCount = 3;
    add("firstframe.d32", frames);
    for (int i = 0; i < 12; ++i) frames.samples.push_back(static_cast<std::uint16_t>(i));
    add("allframes.d32", frames);
    D32Fixture argd = plain;
    argd.magic = std::string("\x41\x52\x47\x44", 4);
    add("argd.d32", argd);
    D32Fixture large = plain;
    large.width = 100;
    large.height = 100;
    large.samples.assign(100 * 100, 7);
    add("large.d32", large);
    D32Fixture edge = plain;
    edge.width = 8170;
    edge.height = 1;
    edge.samples.assign(8170, 3);
    add("edge.d32", edge);
    const Bytes whole = plain.Build();
    files.emplace_back("header.d32", whole.substr(0, 20));
    files.emplace_back("cuttext.d32", whole.substr(0, whole.size() - 10));
    files.emplace_back("empty.d32", Bytes());
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = WriteInto(folder, name, bytes);
        const D32InfoOutcome expected = D32InfoOutcomeOf([&] { return LoadD32Info(path.c_str()); });
        EXPECT_EQ(D32InfoOutcomeOf([&] { return D32InfoThroughKeptText(path, true); }), expected);
        EXPECT_EQ(D32InfoOutcomeOf([&] { return D32InfoThroughKeptText(path, false); }), expected);
    }
}

} // namespace

}  // namespace d32_test
