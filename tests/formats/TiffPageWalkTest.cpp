// The walk along the directory chain of a TIFF file of many pages, and files
// cut inside their directories.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "formats/tiff/ImageTiff.h"
#include "image/ImageDamage.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// Read calls this process has made so far (preads included); false when
// the system does not tell.
bool ReadCallsSoFar(std::uint64_t& calls)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:") {
            calls = value;
            return true;
        }
    return false;
}

// PAGES grey pages of WIDTH x 1 pixels, page p holding the sample p % 256;
// every SKIPth page (when SKIP is not 0) is twice as wide, no frame then.
void WriteManyPages(const std::string& path, unsigned pages, std::uint32_t width, unsigned skip)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (unsigned p = 0; p < pages; ++p) {
        const std::uint32_t pageWidth = skip != 0 && p % skip == skip - 1 ? width * 2 : width;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pageWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        std::vector<std::uint8_t> row(pageWidth, static_cast<std::uint8_t>(p));
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), 0, 0), 0);
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
}

TEST(TiffPageWalk, FramesComeInTheirOrderWithOtherPagesLeftOut)
{
    ScratchDir dir;
    const std::string path = dir.File("pages.tif");
    WriteManyPages(path, 40, 3, 4);
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(image.Get());
    ASSERT_EQ(image->frameCount, 30u);
    EXPECT_EQ(image->width, 3u);
    unsigned frame = 0;
    for (unsigned p = 0; p < 40; ++p) {
        if (p % 4 == 3) continue;
        for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(image->GetFrameBuffer(frame)[x], p) << "page " << p;
        ++frame;
    }
    EXPECT_EQ(GetImageDamageNote(*image), "");
}

// Each directory is read a bounded number of times: selecting page n from
// the first page for each page reads the chain again and again, some
// millions of reads for a few thousand pages.
TEST(TiffPageWalk, ReadsGrowWithThePagesNotWithTheirSquare)
{
    ScratchDir dir;
    const std::string path = dir.File("many.tif");
    constexpr unsigned kPages = 2000;
    WriteManyPages(path, kPages, 1, 0);
    std::uint64_t before = 0, after = 0;
    ASSERT_TRUE(ReadCallsSoFar(before)) << "/proc/self/io tells no read calls";
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(ReadCallsSoFar(after));
    const std::uint64_t reads = after - before;
    ASSERT_TRUE(image.Get());
    ASSERT_EQ(image->frameCount, kPages);
    EXPECT_EQ(image->GetFrameBuffer(kPages - 1)[0], (kPages - 1) % 256);
    EXPECT_LT(reads, 64u * kPages) << reads << " reads for " << kPages << " pages";
}

// A two-page file of this program's own, cut at every byte from its first
// directory on: the load refuses it, or gives what it could read with the
// damage note. The library takes a next-directory offset that the file
// ends inside for the end of the chain, without an error.
TEST(TiffPageWalk, ACutInADirectoryNeverLosesAPageSilently)
{
    ScratchDir dir;
    const std::string path = dir.File("two.tif");
    CSafePtr<CImage> picture = MakeImage(20, 10, 8, CImage::TypeGrey, 2, 255);
    SaveTiffImage(path.c_str(), picture.Get(), nullptr);
    const std::string whole = ReadBytes(path);
    CSafePtr<CImage> read = LoadTiffImage(path.c_str());
    ASSERT_EQ(read->frameCount, 2u);
    EXPECT_EQ(GetImageDamageNote(*read), "");
    const std::size_t firstDirectory = 8 + 20 * 10;
    for (std::size_t cut = firstDirectory; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteBytes(path, whole.substr(0, cut));
        CSafePtr<CImage> image;
        if (ErrorOf<eTiffFileExcpt>([&] { image = LoadTiffImage(path.c_str()); }) != 0) continue;
        ASSERT_TRUE(image.Get());
        // Both pages, when the cut lies in the last directory's offset of
        // a next one: what followed it is lost all the same.
        EXPECT_LE(image->frameCount, 2u);
        EXPECT_EQ(GetImageDamageNote(*image),
                  "The file " + path + " is damaged or ends early: its later pages could not be read.");
    }
}

}  // namespace
