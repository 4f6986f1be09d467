// TIFF files of other programs: the Orientation tag applied on loading, and
// separate colour planes in compressed strips, compared with what libtiff's
// own tools (tiffset, tiffcp, tiff2rgba) and ImageMagick make of the files.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/tiff/ImageTiff.h"
#include "FormatsTestUtil.h"

namespace tiff_orientation_test {

using namespace formatstest;

namespace {

// Red, green and blue of every pixel, top row first.
struct Rgb {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> samples;
    bool operator==(const Rgb&) const = default;
};

std::string Describe(const Rgb& p)
{
    std::string text = std::to_string(p.width) + "x" + std::to_string(p.height) + ":";
    for (std::size_t i = 0; i < p.samples.size(); i += 3) text += " " + std::to_string(p.samples[i]);
    return text;
}

bool RunTool(const std::string& command)
{
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// A 5 x 3 RGB picture whose every pixel differs, written contiguously and
// uncompressed by the bare library (no Orientation tag, no description).
void WriteTestPicture(const std::string& path, unsigned width = 5, unsigned height = 3)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<unsigned char> row(std::size_t{width} * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>(10 * y + x);
            row[x * 3 + 1] = static_cast<unsigned char>(100 + 3 * x + 7 * y);
            row[x * 3 + 2] = static_cast<unsigned char>(250 - 11 * x - y);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

// What the loader gives, turned back to red, green, blue.
Rgb Loaded(const std::string& path)
{
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    Rgb p{image->width, image->height, {}};
    const unsigned char* data = image->GetFrameBuffer(0);
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i)
        p.samples.insert(p.samples.end(), {data[i * 3 + 2], data[i * 3 + 1], data[i * 3]});
    return p;
}

// The picture libtiff's RGBA reader makes of the file (tiff2rgba), without
// its alpha; empty when the tool fails.
Rgb Tiff2Rgba(const std::string& path, const std::string& out)
{
    Rgb p;
    if (!RunTool("tiff2rgba -c none '" + path + "' '" + out + "'")) return p;
    TIFF* tif = TIFFOpen(out.c_str(), "r");
    if (!tif) return p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    std::vector<std::uint32_t> raster(std::size_t{p.width} * p.height);
    if (TIFFReadRGBAImageOriented(tif, p.width, p.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        for (std::uint32_t pixel : raster)
            p.samples.insert(p.samples.end(), {static_cast<unsigned char>(TIFFGetR(pixel)),
                                               static_cast<unsigned char>(TIFFGetG(pixel)),
                                               static_cast<unsigned char>(TIFFGetB(pixel))});
    TIFFClose(tif);
    return p;
}

// The picture ImageMagick shows after turning it as its Orientation says
// (binary PPM); empty when the tool fails.
Rgb AutoOriented(const std::string& path, const std::string& out)
{
    Rgb p;
    if (!RunTool("convert '" + path + "' -auto-orient -depth 8 'ppm:" + out + "'")) return p;
    FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) return p;
    unsigned maximum = 0;
    if (std::fscanf(f, "P6 %u %u %u", &p.width, &p.height, &maximum) == 3 && maximum == 255) {
        std::fgetc(f);
        p.samples.resize(std::size_t{p.width} * p.height * 3);
        if (std::fread(p.samples.data(), 1, p.samples.size(), f) != p.samples.size()) p.samples.clear();
    }
    std::fclose(f);
    return p;
}

Rgb Transposed(const Rgb& p)
{
    Rgb t{p.height, p.width, std::vector<unsigned char>(p.samples.size())};
    for (unsigned y = 0; y < t.height; ++y)
        for (unsigned x = 0; x < t.width; ++x)
            for (unsigned s = 0; s < 3; ++s)
                t.samples[(std::size_t{y} * t.width + x) * 3 + s] = p.samples[(std::size_t{x} * p.width + y) * 3 + s];
    return t;
}

TEST(TiffOrientation, EveryTagShowsThePictureAsOtherReadersDo)
{
    ASSERT_TRUE(RunTool("command -v tiffset && command -v tiff2rgba && command -v convert")) << "needs tiffset and tiff2rgba (libtiff-tools) and convert (imagemagick)";
    ScratchDir dir;
    const std::string base = dir.File("base.tif");
    WriteTestPicture(base);
    const Rgb stored = Loaded(base);
    ASSERT_EQ(stored.width, 5u);
    for (unsigned tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE("orientation " + std::to_string(tag));
        const std::string path = dir.File("o" + std::to_string(tag) + ".tif");
        ASSERT_TRUE(RunTool("cp '" + base + "' '" + path + "' && tiffset -s 274 " + std::to_string(tag) + " '" + path + "'"));
        const Rgb loaded = Loaded(path);
        const Rgb magick = AutoOriented(path, dir.File("m.ppm"));
        ASSERT_FALSE(magick.samples.empty()) << "convert failed";
        EXPECT_EQ(loaded, magick) << Describe(loaded) << " / " << Describe(magick);
        const Rgb rgba = Tiff2Rgba(path, dir.File("r.tif"));
        ASSERT_FALSE(rgba.samples.empty()) << "tiff2rgba failed";
        if (tag <= 4) {
            EXPECT_EQ(loaded, rgba) << Describe(loaded) << " / " << Describe(rgba);
        } else {
            // libtiff's RGBA reader mirrors the rows of tags 5 to 8 as stored
            // and keeps their axes: 5 and 7 as 1 and 3; 6 as 2 and 8 as 4,
            // mirrors that the turn of the axes exchanges.
            const unsigned partner = tag == 6 ? 8 : tag == 8 ? 6 : tag;
            const std::string other = dir.File("p.tif");
            ASSERT_TRUE(
                RunTool("cp '" + base + "' '" + other + "' && tiffset -s 274 " + std::to_string(partner) + " '" + other + "'"));
            const Rgb partnerRgba = Tiff2Rgba(other, dir.File("pr.tif"));
            ASSERT_FALSE(partnerRgba.samples.empty()) << "tiff2rgba failed";
            EXPECT_EQ(loaded, Transposed(partnerRgba)) << Describe(loaded) << " / " << Describe(partnerRgba);
        }
    }
}

TEST(TiffOrientation, OwnFilesLoadAsBeforeWhateverTheTag)
{
    ASSERT_TRUE(RunTool("command -v tiffset")) << "needs tiffset (libtiff-tools)";
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(6, 4, 8, CImage::TypeColour, 1, 255);
    const std::string path = dir.File("own.tif");
    SaveTiffImage(path.c_str(), image.Get(), nullptr);
    ASSERT_TRUE(RunTool("tiffset -s 274 6 '" + path + "'"));
    CSafePtr<CImage> loaded = LoadTiffImage(path.c_str());
    ASSERT_EQ(loaded->width, 6u);
    ASSERT_EQ(loaded->height, 4u);
    EXPECT_EQ(loaded->orientation, image->orientation);
    EXPECT_EQ(MaxDifference(*image, *loaded), 0u);
}

TEST(TiffOrientation, TurnedPagesKeepTheirFrames)
{
    ASSERT_TRUE(RunTool("command -v tiffset && command -v tiffcp")) << "needs libtiff-tools";
    ScratchDir dir;
    const std::string one = dir.File("one.tif"), two = dir.File("two.tif");
    WriteTestPicture(one);
    ASSERT_TRUE(RunTool("tiffcp '" + one + "' '" + one + "' '" + two + "' && tiffset -s 274 8 '" + two + "'"));
    CSafePtr<CImage> image = LoadTiffImage(two.c_str());
    ASSERT_EQ(image->frameCount, 2u);
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 5u);
    // Tag 8: the first stored row is the left column, seen bottom up.
    const unsigned char* frame = image->GetFrameBuffer(0);
    EXPECT_EQ(frame[(4 * 3 + 0) * 3 + 2], 0);  // stored (0, 0): bottom left
    EXPECT_EQ(frame[(0 * 3 + 2) * 3 + 2], 24); // stored (4, 2): top right
}

// Separate planes in LZW and Deflate strips, as tiffcp makes them, load as
// libtiff's RGBA reader shows them.
TEST(TiffPlanes, CompressedSeparatePlanesLoadStripByStrip)
{
    ASSERT_TRUE(RunTool("command -v tiffcp && command -v tiff2rgba")) << "needs libtiff-tools";
    ScratchDir dir;
    const std::string base = dir.File("base.tif");
    WriteTestPicture(base, 37, 21);
    for (const std::string options : {"-p separate -c lzw", "-p separate -c zip", "-p separate -c lzw -r 1",
                                      "-p separate -c zip -r 8", "-p separate -c none -r 5"}) {
        SCOPED_TRACE(options);
        const std::string path = dir.File("planes.tif");
        ASSERT_TRUE(RunTool("tiffcp " + options + " '" + base + "' '" + path + "'"));
        const Rgb reference = Tiff2Rgba(path, dir.File("r.tif"));
        ASSERT_FALSE(reference.samples.empty()) << "tiff2rgba failed";
        EXPECT_EQ(Loaded(path), reference);
    }
}

TEST(TiffPlanes, DamagedStripNamesTheLibrarysReason)
{
    ASSERT_TRUE(RunTool("command -v tiffcp")) << "needs tiffcp (libtiff-tools)";
    ScratchDir dir;
    const std::string base = dir.File("base.tif"), path = dir.File("bad.tif");
    WriteTestPicture(base, 37, 21);
    for (const std::string planar : {"separate", "contig"}) {
        SCOPED_TRACE(planar);
        ASSERT_TRUE(RunTool("tiffcp -p " + planar + " -c zip '" + base + "' '" + path + "'"));
        // Each strip's deflate stream is spoilt after its two-byte header.
        std::string bytes = ReadBytes(path);
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        std::uint64_t* offsets = nullptr;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
        const std::uint32_t strips = TIFFNumberOfStrips(tif);
        for (std::uint32_t s = 0; s < strips; ++s)
            for (unsigned k = 2; k < 6; ++k) bytes[static_cast<std::size_t>(offsets[s]) + k] = '\xFF';
        TIFFClose(tif);
        WriteBytes(path, bytes);
        std::string message;
        ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message);
        EXPECT_EQ(message.rfind("Bad data read on line 0. Failed to read file " + path + ". Libtiff reports:\n", 0), 0u)
            << message;
        EXPECT_NE(message.find("Decoding error"), std::string::npos) << message;
    }
}

} // namespace

}  // namespace tiff_orientation_test
