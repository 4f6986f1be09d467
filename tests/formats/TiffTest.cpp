#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <functional>

#include "formats/FormatCommon.h"
#include "formats/tiff/ImageTiff.h"
#include "image/ImageDamage.h"
#include "image/XmlChildren.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

constexpr std::uint32_t kTiffId = 0x073342C8;

// One directory written by the bare library.
struct Page {
    std::uint32_t width = 4;
    std::uint32_t height = 2;
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint8_t fill = 0x5A;
    bool tiled = false;
};

void WriteTiff(const std::string& path, const std::vector<Page>& pages)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    for (const Page& p : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
        if (p.samples == 4) {
            std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (p.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)), p.fill);
            TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
        } else {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)) + 16);
            const std::uint16_t planes = p.planar == PLANARCONFIG_CONTIG ? 1 : p.samples;
            for (std::uint16_t k = 0; k < planes; ++k)
                for (std::uint32_t r = 0; r < p.height; ++r) {
                    for (std::size_t i = 0; i < row.size(); ++i)
                        row[i] = static_cast<std::uint8_t>(p.fill + k * 40 + (p.bits == 1 ? 0 : i));
                    TIFFWriteScanline(tif, row.data(), r, k);
                }
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// Tags of one directory as texts ("" when missing).
std::map<std::string, std::string> TagsOf(const std::string& path, tdir_t dir)
{
    std::map<std::string, std::string> tags;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    TIFFSetDirectory(tif, dir);
    for (auto [name, tag] : std::vector<std::pair<const char*, ttag_t>>{{"description", TIFFTAG_IMAGEDESCRIPTION},
                                                                        {"model", TIFFTAG_MODEL},
                                                                        {"software", TIFFTAG_SOFTWARE},
                                                                        {"datetime", TIFFTAG_DATETIME}}) {
        char* text = nullptr;
        tags[name] = TIFFGetField(tif, tag, &text) && text ? text : "";
    }
    float x = 0;
    std::uint16_t unit = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x)) tags["xres"] = std::to_string(static_cast<int>(x + 0.5f));
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) tags["unit"] = std::to_string(unit);
    tags["directories"] = std::to_string(TIFFNumberOfDirectories(tif));
    TIFFClose(tif);
    return tags;
}


struct TiffCase {
    unsigned bits;
    unsigned type;
    unsigned frames;
};

class TiffRoundTrip : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffRoundTrip, ExactPixelsAndFrames)
{
    const TiffCase c = GetParam();
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(12, 5, c.bits, c.type, c.frames, (1u << c.bits) - 1);
    image->extraText = "not carried";
    const std::string path = dir.File("a.tif");
    SaveTiffImage(path.c_str(), image.Get(), nullptr);
    CSafePtr<CImage> loaded = LoadTiffImage(path.c_str());
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->type, c.type);
    EXPECT_EQ(loaded->frameCount, c.frames);
    EXPECT_EQ(loaded->bytesPerPixel, image->bytesPerPixel);
    EXPECT_EQ(loaded->bits, image->bits);
    for (unsigned f = 0; f < c.frames; ++f) EXPECT_EQ(MaxDifference(*image, *loaded, f), 0u) << f;
    EXPECT_EQ(TagsOf(path, 0).at("directories"), std::to_string(c.frames));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffRoundTrip,
                         ::testing::Values(TiffCase{8, CImage::TypeGrey, 3}, TiffCase{16, CImage::TypeGrey, 1},
                                           TiffCase{12, CImage::TypeGrey, 1}, TiffCase{10, CImage::TypeColour, 1},
                                           TiffCase{8, CImage::TypeColour, 1}, TiffCase{16, CImage::TypeColour, 2}));

TEST(Tiff, InformationGoesToDirectoryZeroOnly)
{
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(8, 8, 8, CImage::TypeGrey, 3, 255);
    auto general = GetOrAddElementChild(image->info, "general");
    SetAttributeChildText(general, "source", "Sensor");
    SetAttributeChildText(general, "software", "Capture");
    SetAttributeChildText(general, "date_of_image", "2005-03-02");
    SetAttributeChildText(general, "time_of_image", "10:20:30");
    SetCalibratedPixelSize(*image, "0.1", "0.1");
    const std::string path = dir.File("i.tif");
    SaveTiffImage(path.c_str(), image.Get(), nullptr);
    auto tags = TagsOf(path, 0);
    EXPECT_EQ(tags.at("model"), "Sensor");
    EXPECT_EQ(tags.at("software"), "Capture");
    EXPECT_EQ(tags.at("datetime"), "2005:03:02 10:20:30");
    EXPECT_EQ(tags.at("xres"), "100");
    EXPECT_EQ(tags.at("unit"), "3");
    EXPECT_NE(tags.at("description").find("Sensor"), std::string::npos);
    tags = TagsOf(path, 1);
    EXPECT_EQ(tags.at("model"), "");
    EXPECT_EQ(tags.at("description"), "");
    EXPECT_EQ(tags.count("xres"), 0u);
    CSafePtr<CImage> loaded = LoadTiffImage(path.c_str());
    EXPECT_EQ(InfoValue(*loaded, "general", "source"), "Sensor");
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.1");
    EXPECT_NE(LoadTiffInfo(path.c_str()).find("Capture"), std::string::npos);

    // A time alone is written unchanged; a zero size writes no resolution.
    CSafePtr<CImage> other = MakeImage(4, 4, 8, CImage::TypeGrey, 1, 255);
    SetAttributeChildText(GetOrAddElementChild(other->info, "general"), "time_of_image", "10:20:30");
    SetCalibratedPixelSize(*other, "0", "0.1");
    SaveTiffImage(path.c_str(), other.Get(), nullptr);
    tags = TagsOf(path, 0);
    EXPECT_EQ(tags.at("datetime"), "10:20:30");
    EXPECT_EQ(tags.count("xres"), 0u);
    // An empty image XML writes none of the tags.
    CSafePtr<CImage> empty = MakeImage(4, 4, 8, CImage::TypeGrey, 1, 255);
    SaveTiffImage(path.c_str(), empty.Get(), nullptr);
    tags = TagsOf(path, 0);
    EXPECT_EQ(tags.at("model"), "");
    EXPECT_EQ(tags.at("datetime"), "");
}

TEST(Tiff, PagesOfOtherGeometryAreSkipped)
{
    ScratchDir dir;
    const std::string path = dir.File("p.tif");
    Page full;
    Page thumb;
    thumb.width = 2;
    thumb.height = 1;
    Page second = full;
    second.fill = 0x10;
    WriteTiff(path, {full, thumb, second});
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_EQ(image->frameCount, 2u);
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 0x5A);
    EXPECT_EQ(image->GetFrameBuffer(1)[0], 0x10);
    EXPECT_EQ(InfoValue(*image, "general", "software"), "<none>");
}

TEST(Tiff, SampleLayoutsOfOtherPrograms)
{
    ScratchDir dir;
    const std::string path = dir.File("s.tif");
    Page fax;
    fax.bits = 1;
    fax.width = 16;
    fax.fill = 0xF0;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    WriteTiff(path, {fax});
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    EXPECT_EQ(image->bytesPerPixel, 1u);
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 0);    // set bit, white is zero
    EXPECT_EQ(image->GetFrameBuffer(0)[7], 255);  // clear bit
    EXPECT_EQ(image->bits, 8u);
    fax.photometric = PHOTOMETRIC_MINISBLACK;
    WriteTiff(path, {fax});
    EXPECT_EQ(LoadTiffImage(path.c_str())->GetFrameBuffer(0)[0], 255);

    Page rgba;
    rgba.samples = 4;
    rgba.photometric = PHOTOMETRIC_RGB;
    WriteTiff(path, {rgba});
    image = LoadTiffImage(path.c_str());
    EXPECT_EQ(image->bytesPerPixel, 3u);
    // File bytes r,g,b,a = 5A,5B,5C,5D; memory blue first.
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 0x5C);
    EXPECT_EQ(image->GetFrameBuffer(0)[2], 0x5A);
    EXPECT_EQ(image->GetFrameBuffer(0)[3], 0x60);

    Page planar;
    planar.samples = 3;
    planar.photometric = PHOTOMETRIC_RGB;
    planar.planar = PLANARCONFIG_SEPARATE;
    WriteTiff(path, {planar});
    image = LoadTiffImage(path.c_str());
    EXPECT_EQ(image->GetFrameBuffer(0)[2], 0x5A);       // red plane
    EXPECT_EQ(image->GetFrameBuffer(0)[1], 0x5A + 40);  // green plane
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 0x5A + 80);  // blue plane
}

TEST(Tiff, RefusedFiles)
{
    ScratchDir dir;
    const std::string path = dir.File("r.tif");
    struct Refusal {
        Page page;
        std::string message;
    };
    std::vector<Refusal> cases;
    Page planar16;
    planar16.bits = 16;
    planar16.samples = 3;
    planar16.photometric = PHOTOMETRIC_RGB;
    planar16.planar = PLANARCONFIG_SEPARATE;
    cases.push_back({planar16, "Only planar config 1 is currently supported for other than 8 bps images. Failed to read file %1%"});
    Page four;
    four.bits = 4;
    cases.push_back({four, "Only 1, 8 or 16 bits/pixel format is currently supported. Failed to read file %1%"});
    Page tiled;
    tiled.tiled = true;
    tiled.width = 16;
    tiled.height = 16;
    cases.push_back({tiled, "Tiled images not supported. Failed to read file %1%"});
    Page separated;
    separated.photometric = PHOTOMETRIC_SEPARATED;
    separated.samples = 4;
    cases.push_back({separated, "Photometric SEPARATED not yet supported. Failed to read file %1%"});
    Page greyTwo;
    greyTwo.samples = 2;
    cases.push_back({greyTwo, "Samples per pixel do not fit the photometric interpretation. Failed to read file %1%"});
    Page rgbOne;
    rgbOne.photometric = PHOTOMETRIC_RGB;
    cases.push_back({rgbOne, "Samples per pixel do not fit the photometric interpretation. Failed to read file %1%"});
    for (const Refusal& c : cases) {
        WriteTiff(path, {c.page});
        std::string message;
        EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message), Err(kTiffId, 0x200064));
        std::string expected = c.message;
        expected.replace(expected.find("%1%"), 3, path);
        EXPECT_EQ(message, expected);
    }
}

TEST(Tiff, ErrorsProbeAndDamage)
{
    ScratchDir dir;
    const std::string path = dir.File("e.tif");
    WriteBytes(path, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(ProbeTiffFile(path.c_str()));
    std::string message;
    EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message), Err(kTiffId, 0x200064));
    EXPECT_EQ(message.rfind("Fatal libtiff error. Libtiff reports:\n", 0), 0u);
    EXPECT_THROW(LoadTiffImage(dir.File("none.tif").c_str()), eFileAccessExcpt);
    CSafePtr<CImage> floating(new CImage(2, 2, 32, 0, 1, CImage::TypeFloat));
    EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { SaveTiffImage(path.c_str(), floating.Get(), nullptr); }, &message),
              Err(kTiffId, 0x200064));
    EXPECT_EQ(message, "Image type is not supported by this module. Only BW or RGB images can be saved");

    CSafePtr<CImage> image = MakeImage(20, 10, 16, CImage::TypeColour, 2, 65535);
    SaveTiffImage(path.c_str(), image.Get(), nullptr);
    EXPECT_TRUE(ProbeTiffFile(path.c_str()));
    const std::string good = ReadBytes(path);
    LoadDamagedVariants<eTiffFileExcpt>(path, good, 0, 37, 0x47, [&] { LoadTiffImage(path.c_str()); });
}


std::string Le16(unsigned v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string Le32(unsigned v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// One directory entry whose value fits the entry.
std::string Entry(unsigned tag, unsigned type, unsigned count, unsigned value)
{
    return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}

// A little-endian file of one 4 x 2 8-bit grey strip (samples 0x40 + i) at
// offset 8, followed by the directory of the given entries.
std::string HandBuiltTiff(const std::vector<std::string>& entries)
{
    std::string pixels;
    for (int i = 0; i < 8; ++i) pixels += static_cast<char>(0x40 + i);
    std::string directory = Le16(static_cast<unsigned>(entries.size()));
    for (const std::string& entry : entries) directory += entry;
    return std::string("II*\0", 4) + Le32(16) + pixels + directory + Le32(0);
}

const std::string kWidth = Entry(256, 3, 1, 4), kLength = Entry(257, 3, 1, 2), kBits = Entry(258, 3, 1, 8),
                  kBlackIsZero = Entry(262, 3, 1, 1), kStrip = Entry(273, 4, 1, 8), kRows = Entry(278, 3, 1, 2),
                  kStripBytes = Entry(279, 4, 1, 8);


// Three separate 8-bit planes of 4 x 13 pixels in 39 strips of one row each
// (the samples of plane k, strip s are 80 k + 10 s + x), declaring
// ROWSPERSTRIP rows per strip.
std::string SeparatePlanesTiff(std::uint32_t rowsPerStrip)
{
    constexpr unsigned kStrips = 39, kDataStart = 8;
    std::string pixels, offsets, counts;
    for (unsigned k = 0; k < 3; ++k)
        for (unsigned s = 0; s < kStrips / 3; ++s) {
            offsets += Le32(kDataStart + static_cast<unsigned>(pixels.size()));
            counts += Le32(4);
            for (unsigned x = 0; x < 4; ++x) pixels += static_cast<char>(80 * k + 10 * s + x);
        }
    const unsigned offsetsAt = kDataStart + static_cast<unsigned>(pixels.size());
    const unsigned countsAt = offsetsAt + static_cast<unsigned>(offsets.size());
    const unsigned bitsAt = countsAt + static_cast<unsigned>(counts.size());
    const std::string bits = Le16(8) + Le16(8) + Le16(8) + Le16(0);
    const std::vector<std::string> entries{
        Entry(256, 3, 1, 4),       Entry(257, 3, 1, 13),       Entry(258, 3, 3, bitsAt),
        Entry(259, 3, 1, 1),       Entry(262, 3, 1, 2),        Entry(273, 4, kStrips, offsetsAt),
        Entry(277, 3, 1, 3),       Entry(278, 4, 1, rowsPerStrip), Entry(279, 4, kStrips, countsAt),
        Entry(284, 3, 1, 2)};
    std::string directory = Le16(static_cast<unsigned>(entries.size()));
    for (const std::string& entry : entries) directory += entry;
    return std::string("II*\0", 4) + Le32(bitsAt + static_cast<unsigned>(bits.size())) + pixels + offsets + counts +
           bits + directory + Le32(0);
}

// The picture as libtiff's own RGBA reader (tiff2rgba's) gives it, blue
// first by pixel as the image holds colour, top row first; empty when that
// reader refuses the file.
std::vector<unsigned> RgbaReaderColour(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return {};
    std::vector<std::uint32_t> raster(std::size_t{width} * height);
    std::vector<unsigned> samples;
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        for (std::uint32_t pixel : raster) samples.insert(samples.end(), {TIFFGetB(pixel), TIFFGetG(pixel), TIFFGetR(pixel)});
    TIFFClose(tif);
    return samples;
}

// Rows per strip beyond the length of the picture make one strip of each
// plane, so the library keeps three of the 39 strips: plane by plane, the
// first strips of the red plane. Read as the whole image, they were shown
// as a picture whose colours come from other rows. The load refuses such a
// file with the library's reason, as its own RGBA reader does; declared
// right, the same strips load as that reader shows them.
TEST(Tiff, RowsPerStripBeyondTheStripsOfSeparatePlanes)
{
    ScratchDir dir;
    const std::string path = dir.File("planes.tif");
    WriteBytes(path, SeparatePlanesTiff(1));
    const std::vector<unsigned> reference = RgbaReaderColour(path, 4, 13);
    ASSERT_EQ(reference.size(), 4u * 13 * 3);
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_EQ(image->width, 4u);
    ASSERT_EQ(image->height, 13u);
    for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(Sample(*image, 0, i), reference[i]) << i;
    EXPECT_EQ(image->GetFrameBuffer(0)[4 * 3 * 12 + 2], 120);  // red of row 12: strip 12 of plane 0

    for (const std::uint32_t rows : {13u, 2147483649u, 4294967295u}) {
        SCOPED_TRACE(rows);
        WriteBytes(path, SeparatePlanesTiff(rows));
        EXPECT_TRUE(RgbaReaderColour(path, 4, 13).empty());
        std::string message;
        EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message), Err(kTiffId, 0x200064));
        EXPECT_EQ(message, "Bad data read on line 0. Failed to read file " + path +
                               ". Libtiff reports:\nNot enough data for scanline 0, expected a request for at most 4 "
                               "bytes, got a request for 52 bytes");
    }
}

// Warnings of the library while a file is read by the test's own calls.
std::vector<std::string> gLibraryWarnings;

extern "C" void CollectWarning(const char*, const char* format, va_list args)
{
    char text[512] = {};
    std::vsnprintf(text, sizeof text, format, args);
    gLibraryWarnings.push_back(text);
}

// A fax page (CCITT modified Huffman, byte-aligned rows) of 16 x 3 pixels
// whose last row ends after 8 white pixels: an end-of-line code stands
// where the row's other 8 pixels should be.
void WriteFaxWithShortRow(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    // White 16 (101010) twice; white 8 (10011) and EOL (000000000001).
    unsigned char coded[] = {0xA8, 0xA8, 0x98, 0x00, 0x80};
    ASSERT_EQ(TIFFWriteRawStrip(tif, 0, coded, sizeof coded), static_cast<tmsize_t>(sizeof coded));
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
}

// A row the fax decoder ends early is reported by the library as a warning
// (it fills the row out): the page is shown as the library's own RGBA reader
// shows it, and the picture says it is damaged.
TEST(Tiff, FaxRowsThatEndEarlyGiveTheDamageNote)
{
    ScratchDir dir;
    const std::string path = dir.File("fax.tif");
    WriteFaxWithShortRow(path);
    gLibraryWarnings.clear();
    const TIFFErrorHandler previous = TIFFSetWarningHandler(CollectWarning);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint32_t> raster(16 * 3);
    const bool read = TIFFReadRGBAImageOriented(tif, 16, 3, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
    TIFFClose(tif);
    TIFFSetWarningHandler(previous);
    ASSERT_TRUE(read);
    const std::string warning = "Premature EOL at line 2 of strip 0 (got 8, expected 16)";
    ASSERT_EQ(gLibraryWarnings, std::vector<std::string>{warning});

    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(image.Get());
    for (std::size_t i = 0; i < raster.size(); ++i) EXPECT_EQ(image->GetFrameBuffer(0)[i], TIFFGetR(raster[i])) << i;
    EXPECT_EQ(GetImageDamageNote(*image),
              "The file " + path + " is damaged: page 1 could not be decoded whole (libtiff reports: " + warning + ").");

    // Whole rows: no note.
    TIFF* whole = TIFFOpen(path.c_str(), "w");
    TIFFSetField(whole, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(whole, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(whole, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(whole, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(whole, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    const unsigned char row[2] = {0x0F, 0xF0};
    for (std::uint32_t r = 0; r < 3; ++r) TIFFWriteScanline(whole, const_cast<unsigned char*>(row), r, 0);
    TIFFClose(whole);
    image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(GetImageDamageNote(*image), "");
    EXPECT_EQ(image->GetFrameBuffer(0)[4], 0);
}

// A fax page whose row ends early (the library's warning) and whose next row
// holds a code word the decoder does not know (its error) is refused with
// both of the library's texts, the warning first: the row ended early is
// named, not dropped.
TEST(Tiff, AFaxRowEndedEarlyBeforeABadCodeIsNamedInTheRefusal)
{
    ScratchDir dir;
    const std::string path = dir.File("fax.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    // White 16; white 8 and EOL; then bits that are no code word.
    unsigned char coded[] = {0xA8, 0x98, 0x00, 0x80, 0x02, 0x02, 0xA8};
    ASSERT_EQ(TIFFWriteRawStrip(tif, 0, coded, sizeof coded), static_cast<tmsize_t>(sizeof coded));
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    std::string message;
    try {
        LoadTiffImage(path.c_str());
        ADD_FAILURE() << "the page loaded";
    } catch (const eTiffFileExcpt& e) {
        message = e.GetMessage();
    }
    EXPECT_NE(message.find("Failed to read file " + path + ". Libtiff reports:\n"
                           "Premature EOL at line 1 of strip 0 (got 8, expected 16)\n"
                           "Bad code word at line 2 of strip 0"),
              std::string::npos)
        << message;
}

// Files on which the library warns (or reports a problem it recovers from
// and reads the directory all the same) load with their pixels; a warning
// never fails a load nor reads as a fatal error.
TEST(Tiff, WarningsNeverFailALoad)
{
    struct Case {
        const char* what;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases{
        {"unknown tag", {kWidth, kLength, kBits, kBlackIsZero, kStrip, kRows, kStripBytes, Entry(40000, 3, 1, 7)}},
        {"tags out of order", {kLength, kWidth, kBits, kBlackIsZero, kStrip, kRows, kStripBytes}},
        {"text without its zero", {kWidth, kLength, kBits, kBlackIsZero, Entry(272, 2, 4, 0x64636261), kStrip, kRows, kStripBytes}},
        {"strip byte counts missing", {kWidth, kLength, kBits, kBlackIsZero, kStrip, kRows}},
        {"resolution unit out of range", {kWidth, kLength, kBits, kBlackIsZero, kStrip, kRows, kStripBytes, Entry(296, 3, 1, 9)}},
    };
    ScratchDir dir;
    const std::string path = dir.File("warn.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, HandBuiltTiff(c.entries));
        EXPECT_TRUE(ProbeTiffFile(path.c_str()));
        std::string message;
        CSafePtr<CImage> image;
        EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { image = LoadTiffImage(path.c_str()); }, &message), 0u) << message;
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->width, 4u);
        ASSERT_EQ(image->height, 2u);
        for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(image->GetFrameBuffer(0)[i], 0x40 + i);
        EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffInfo(path.c_str()); }), 0u);
    }
    // A problem the library does not recover from is still an error, which
    // calls the file a damaged TIFF file, with the library's reason.
    std::vector<std::string> entries{kWidth, kBits, kBlackIsZero, kStrip, kRows, kStripBytes}; // no length
    WriteBytes(path, HandBuiltTiff(entries));
    std::string message;
    EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message), Err(kTiffId, 0x200064));
    EXPECT_EQ(message, "File " + path + " is a damaged TIFF file. Libtiff reports:\nCannot handle zero number of strips");
}


// A one-page grey file of 16 x 4 samples, written by the bare library.
struct DepthFile {
    const char* name;
    std::uint16_t bits;
    std::uint16_t sampleFormat;
    std::uint16_t maxSampleValue;  // 0: tag not written
    std::int32_t low;              // samples run from low in steps of step
    std::int32_t step;
    unsigned expectedBits;
};

void WriteDepthFile(const std::string& path, const DepthFile& f)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, f.sampleFormat);
    if (f.maxSampleValue) TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, f.maxSampleValue);
    for (std::uint32_t r = 0; r < 4; ++r) {
        std::vector<std::uint8_t> row(16 * (f.bits / 8));
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::int32_t value = f.low + static_cast<std::int32_t>(r * 16 + x) * f.step;
            if (f.bits == 8)
                row[x] = static_cast<std::uint8_t>(value);
            else
                reinterpret_cast<std::uint16_t*>(row.data())[x] = static_cast<std::uint16_t>(value);
        }
        TIFFWriteScanline(tif, row.data(), r, 0);
    }
    TIFFClose(tif);
}

// Grey values of the file as libtiff's own RGBA reader gives them (top row
// first), or empty when it refuses the file.
std::vector<unsigned> RgbaReaderGrey(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::vector<std::uint32_t> raster(16 * 4);
    std::vector<unsigned> grey;
    if (TIFFReadRGBAImageOriented(tif, 16, 4, raster.data(), ORIENTATION_TOPLEFT, 0))
        for (std::uint32_t pixel : raster) grey.push_back(TIFFGetR(pixel));
    TIFFClose(tif);
    return grey;
}

const DepthFile kDepthFiles[] = {
    {"DarkEightBit", 8, SAMPLEFORMAT_UINT, 0, 10, 1, 8},
    {"DarkSixteenBit", 16, SAMPLEFORMAT_UINT, 0, 100, 3, 16},
    {"TwelveInSixteenDeclared", 16, SAMPLEFORMAT_UINT, 4095, 100, 60, 12},
    {"MaximumThatIsNoDepth", 16, SAMPLEFORMAT_UINT, 1000, 100, 10, 16},
    {"EightBitMaximumInSixteenBitSamples", 16, SAMPLEFORMAT_UINT, 255, 0, 3, 16},
    {"SignedEightBit", 8, SAMPLEFORMAT_INT, 0, -32, 1, 8},
    {"SignedSixteenBit", 16, SAMPLEFORMAT_INT, 0, -3000, 97, 16},
};

class TiffDepth : public ::testing::TestWithParam<DepthFile> {};


// The depth comes from the header, not from the samples, and the samples are
// those of the file (signed ones moved up by half their range, in order).
TEST_P(TiffDepth, HeaderDecidesTheDepth)
{
    const DepthFile f = GetParam();
    ScratchDir dir;
    const std::string path = dir.File("d.tif");
    WriteDepthFile(path, f);
    CSafePtr<CImage> image = LoadTiffImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->bits, f.expectedBits);
    const unsigned char* frame = image->GetFrameBuffer(0);
    const std::int32_t offset = f.sampleFormat == SAMPLEFORMAT_INT ? 1 << (f.bits - 1) : 0;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned sample = f.bits == 8 ? frame[i] : reinterpret_cast<const std::uint16_t*>(frame)[i];
        EXPECT_EQ(static_cast<std::int32_t>(sample), f.low + static_cast<std::int32_t>(i) * f.step + offset) << i;
    }
    // Where the library's own reader shows 8-bit samples as they are, the
    // picture is the same.
    if (f.bits == 8 && f.sampleFormat == SAMPLEFORMAT_UINT) {
        const std::vector<unsigned> reference = RgbaReaderGrey(path);
        ASSERT_EQ(reference.size(), 64u);
        for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(frame[i], reference[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TiffDepth, ::testing::ValuesIn(kDepthFiles),
                         [](const ::testing::TestParamInfo<DepthFile>& info) { return std::string(info.param.name); });

TEST(Tiff, FloatingPointSamplesAreRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("f.tif");
    WriteDepthFile(path, {"Float", 16, SAMPLEFORMAT_IEEEFP, 0, 0, 1, 0});
    std::string message;
    EXPECT_EQ(ErrorOf<eTiffFileExcpt>([&] { LoadTiffImage(path.c_str()); }, &message), Err(kTiffId, 0x200064));
    EXPECT_EQ(message, "Only integer samples are currently supported. Failed to read file " + path);
}

}  // namespace
