#include <gtest/gtest.h>

#include "image/Image.h"
#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/Sanitizers.h"

namespace raw_directory_test {

using namespace imagetest;

namespace {

RawDirFixture ThreeFrames()
{
    RawDirFixture f;
    f.x = 4;
    f.y = 2;
    f.frameCount = 3;
    f.imageType = 1;
    f.resolution = 12;
    for (int n = 0; n < 3; ++n) f.frames.push_back(Bytes(16, static_cast<char>(10 + n)));
    return f;
}

} // namespace

TEST(RawDirectory, ReadsIntoMemoryWithoutPaging)
{
    TempFolder folder;
    RawDirFixture f = ThreeFrames();
    f.xml = "<image><general><Attribute name=\"saved_orientation\">5</Attribute></general></image>";
    f.Write(folder.Path());
    CImage image(folder.Path(), true); // no trailing separator: one is added
    EXPECT_FALSE(image.IsFramePagingOn());
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.bytesPerPixel, 2u);
    EXPECT_EQ(image.frameCount, 3u);
    EXPECT_EQ(image.frameSize, 16u);
    for (unsigned n = 0; n < 3; ++n) EXPECT_EQ(image.GetFrameBuffer(n)[5], 10 + n);
    EXPECT_FALSE(image.IsModified());
}

TEST(RawDirectory, SampleFormats)
{
    struct Case { long long type, resolution; unsigned bpp; };
    for (Case c : {Case{2, 8, 3}, Case{3, 12, 4}, Case{1, 8, 1}}) {
        TempFolder folder;
        RawDirFixture f;
        f.x = 2;
        f.y = 1;
        f.frameCount = 1;
        f.imageType = c.type;
        f.resolution = c.resolution;
        f.frames = {Bytes(2 * c.bpp, '\x01')};
        f.Write(folder.Path());
        CImage image(folder.Path() + "/", false);
        EXPECT_EQ(image.bytesPerPixel, c.bpp);
    }
}

TEST(RawDirectory, MissingOrShortFramesAreErrors)
{
    TempFolder folder;
    RawDirFixture f = ThreeFrames();
    f.frames[2] = Bytes(15, '\0');
    f.Write(folder.Path());
    EXPECT_THROW(CImage(folder.Path(), true), eFileAccessExcpt);
    std::filesystem::remove(folder.File("Frame_2.raw"));
    EXPECT_THROW(CImage(folder.Path(), true), eFileAccessExcpt);
    std::filesystem::remove(folder.File("Image_Xml.xml"));
    f.frameCount = 0;
    EXPECT_THROW(CImage(folder.Path(), true), eFileAccessExcpt);
}

TEST(RawDirectory, HugeParametersAreRefused)
{
    TempFolder folder;
    RawDirFixture f;
    f.x = 4000000000LL;
    f.y = 4000000000LL;
    f.frameCount = 1;
    f.imageType = 2;
    f.resolution = 16;
    f.Write(folder.Path());
    EXPECT_THROW(CImage(folder.Path(), true), std::length_error);
    // A billion frames are more than an image may take (DecodeLimits.h);
    // within the limits, frame files that are missing are refused before
    // anything is allocated for them.
    RawDirFixture many = ThreeFrames();
    many.frameCount = 1000000000;
    many.Write(folder.Path());
    EXPECT_THROW(CImage(folder.Path(), true), std::length_error);
    // A file a frame: a million frames of 16 bytes fit the bytes, but not
    // the count a directory may hold; at that count, the missing files.
    many.frameCount = 1000000;
    many.Write(folder.Path());
    EXPECT_THROW(CImage(folder.Path(), true), std::length_error);
    many.frameCount = 8192;
    many.Write(folder.Path());
    EXPECT_THROW(CImage(folder.Path(), true), eFileAccessExcpt);
    RawDirFixture negative = ThreeFrames();
    negative.x = -5;
    negative.Write(folder.Path());
    CImage image(folder.Path(), true);
    EXPECT_EQ(image.width, 0u);
    // A picture without pixels has as many frames as frame files, never the
    // billions its parameters may name.
    negative.frameCount = 4000000000LL;
    negative.Write(folder.Path());
    CImage empty(folder.Path(), true);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.frameCount, 3u);
}

// Paged, frames that were never filled have no file: a directory may name
// many more frames than it holds files, up to the count a directory may
// hold, and one naming more is refused before its names are looked at.
TEST(RawDirectory, APagedDirectoryNamesAtMostTheFramesADirectoryMayHold)
{
    TempFolder root;
    TempFolder raw;
    SwapRootScope scope(root.Path());
    RawDirFixture f = ThreeFrames();
    f.frameCount = 8192;
    f.Write(raw.Path());
    {
        CImage image(raw.Path(), false);
        ASSERT_TRUE(image.IsFramePagingOn());
        EXPECT_EQ(image.frameCount, 8192u);
        EXPECT_EQ(image.GetFrameBuffer(2)[0], 12);
    }
    for (const long long count : {8193LL, 22222222LL}) {
        f.frameCount = count;
        f.Write(raw.Path());
        EXPECT_THROW(CImage(raw.Path(), false), std::length_error) << count;
        EXPECT_THROW(CImage(raw.Path(), true), std::length_error) << count;
    }
    // Refused before the frames were moved into a swap folder.
    EXPECT_TRUE(std::filesystem::exists(raw.File("Frame_0.raw")));
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

TEST(RawDirectory, AdoptedAsSwapFolderWhenPaging)
{
    TempFolder root;
    TempFolder raw;
    SwapRootScope scope(root.Path());
    RawDirFixture f = ThreeFrames();
    f.Write(raw.Path());
    {
        CImage image(raw.Path(), false);
        ASSERT_TRUE(image.IsFramePagingOn());
        EXPECT_EQ(image.GetFrameBuffer(2)[0], 12);
        EXPECT_EQ(image.GetFrameBuffer(0)[0], 10);
    }
    EXPECT_TRUE(std::filesystem::exists(raw.File("Frame_1.raw"))); // the folder stays
    {
        CImage image(raw.Path(), true);
        EXPECT_FALSE(std::filesystem::exists(raw.File("Frame_1.raw")));
        EXPECT_EQ(image.GetFrameBuffer(1)[0], 11);
        EXPECT_TRUE(std::filesystem::exists(raw.File("Image.prm")));
    }
}

TEST(RawDirectory, WriterNeedsPagingAndWritesKeys)
{
    std::string directory = "unchanged";
    CImage plain(2, 2, 8, 1, CImage::TypeGrey);
    EXPECT_FALSE(plain.SaveAsRawImageDirectory(directory, false));
    EXPECT_EQ(directory, "unchanged");

    TempFolder root;
    SwapRootScope scope(root.Path());
    std::string handed;
    {
        CImage image(640, 480, 12, 2, 300, CImage::TypeGrey, false, "paged");
        image.GetFrameBuffer(0);
        image.GetFrameBuffer(1);
        ASSERT_TRUE(image.SaveAsRawImageDirectory(handed, true));
        EXPECT_EQ(handed, root.Path() + "/paged");
        const std::string prm = ReadFile(handed + "/Image.prm");
        EXPECT_NE(prm.find("X=640"), std::string::npos);
        EXPECT_NE(prm.find("Y=480"), std::string::npos);
        EXPECT_NE(prm.find("FrameCount=300"), std::string::npos);
        EXPECT_NE(prm.find("Resolution=12"), std::string::npos);
        EXPECT_NE(ReadFile(handed + "/Image_Xml.xml").find("saved_frames"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(handed + "/Image.prm")); // handed over: kept
    // The folder reads back as an image of the same size.
    CImage back(handed, false);
    EXPECT_EQ(back.width, 640u);
    EXPECT_EQ(back.frameCount, 300u);
}

namespace {

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST(RawDirectory, AFailedPagedReadGivesBackItsFrameBuffer)
{
    // Paged, the frame files are read when shown, so a directory without its
    // image information is refused only after the frame buffer was made: the
    // refusal must not keep it (8 MB each time).
    TempFolder root;
    TempFolder raw;
    SwapRootScope scope(root.Path());
    RawDirFixture f;
    f.x = 2048;
    f.y = 2048;
    f.frameCount = 2;
    f.resolution = 16;
    f.Write(raw.Path());
    std::filesystem::remove(raw.File("Image_Xml.xml"));
    const auto load = [&] { CImage image(raw.Path(), false); };
    EXPECT_ANY_THROW(load());
    if (testsupport::kUnderAddressSanitizer) return; // its leak check counts
    const std::size_t before = HeapInUse();
    for (int i = 0; i < 8; ++i) EXPECT_ANY_THROW(load());
    EXPECT_LT(HeapInUse(), before + (std::size_t{8} << 20));
}

namespace {

// A directory whose parameters declare a frame of gigabytes that no frame
// file holds is refused before its frame buffer is made, paged or not (a
// paged image holds one frame's buffer): in a process whose address space
// leaves no room for such a buffer, the refusal names the missing frame file
// rather than running out of memory.
[[noreturn]] void LoadFrameNoFileHolds(const std::string& folder)
{
    rlimit limit{};
    std::uint64_t mapped = 0;
    if (std::FILE* status = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(status, "%llu", &pages) == 1) mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(status);
    }
    limit.rlim_cur = limit.rlim_max = mapped + (std::uint64_t{1} << 30);
    setrlimit(RLIMIT_AS, &limit);
    try {
        CImage image(folder, false);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory\n");
        std::exit(1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "refused: %s\n", e.what());
        std::exit(0);
    } catch (...) {
        std::fprintf(stderr, "refused\n");
        std::exit(0);
    }
    std::exit(2);
}

TEST(RawDirectory, AFrameNoFileHoldsIsRefusedBeforeItsBufferIsMade)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "paged" : "in memory");
        TempFolder root;
        TempFolder raw;
        std::optional<SwapRootScope> scope;
        if (paged) scope.emplace(root.Path());
        RawDirFixture f;
        f.x = 4;
        f.y = 400000000;
        f.frameCount = 0;  // no count: the image still holds one frame
        f.resolution = 16;
        f.Write(raw.Path());
        EXPECT_EXIT(LoadFrameNoFileHolds(raw.Path()), testing::ExitedWithCode(0), "refused");
    }
}

}  // namespace

}  // namespace raw_directory_test
