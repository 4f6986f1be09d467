// TIFF pages read strip by strip from the file, against the samples the
// library reads from the same file through its own file access.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/tiff/ImageTiff.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// Each table entry becomes a three-page TIFF written by libtiff, and the loader's result is
// compared with what libtiff decodes from the same file. WriteStrips makes the file, and
// LibrarySamples decodes one page of it and rearranges it into the loader's sample order, so both
// sides compare as flat lists. The two helpers must agree on the page size and on three rows per
// strip.
struct TStripCase {
    const char* Name;
    std::uint16_t Bits;
    std::uint16_t Samples;
    std::uint16_t Planar;
    std::uint16_t Compression;
};

// Name also becomes the file name, so it must be unique. The helpers treat Bits other than 8 as
// 16, and Samples other than 3 as grey.
const TStripCase kStripCases[] = {
    {"grey8_none", 8, 1, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
    {"grey8_lzw", 8, 1, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
    {"grey16_deflate", 16, 1, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE},
    {"grey16_none", 16, 1, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
    {"rgb8_packbits", 8, 3, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS},
    {"rgb16_lzw", 16, 3, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
    {"rgb8_planes_deflate", 8, 3, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE},
};

// Seven rows in strips of three leave a last strip of a single row.
constexpr std::uint32_t kStripWidth = 13, kStripHeight = 7, kStripPages = 3;

// Pages of strips of three rows, each page its own samples.
void WriteStrips(const std::string& path, const TStripCase& c)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    const std::uint16_t planes = c.Planar == PLANARCONFIG_CONTIG ? 1 : c.Samples;
    for (std::uint32_t page = 0; page < kStripPages; ++page) {
        // TIFFWriteDirectory starts the next page with fresh tags, so all of them are set again
        // for each page.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kStripWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kStripHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.Bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.Samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.Samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.Planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, c.Compression);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
        const std::size_t rowSamples = std::size_t{kStripWidth} * (planes == 1 ? c.Samples : 1);
        // The scanline size depends on the tags above: 78 bytes for contiguous 16-bit RGB, 13 for
        // one 8-bit plane.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
        // Planes are the outer loop because compressed rows must be written in sequence within a
        // strip.
        for (std::uint16_t k = 0; k < planes; ++k)
            for (std::uint32_t r = 0; r < kStripHeight; ++r) {
                for (std::size_t i = 0; i < rowSamples; ++i) {
                    // Page, row and plane all enter the value, so a mix-up shows. Page 1, row 2, i
                    // 3, plane 0 gives 93 + 14 + 101 + 1 = 209, or 209 * 257 = 53713 in 16 bits;
                    // larger sums wrap in the cast.
                    const unsigned v = (i * 31 + r * 7 + page * 101 + k * 53 + (i * r) % 5) * (c.Bits == 16 ? 257 : 1);
                    if (c.Bits == 8) row[i] = static_cast<std::uint8_t>(v);
                    else reinterpret_cast<std::uint16_t*>(row.data())[i] = static_cast<std::uint16_t>(v);
                }
                ASSERT_GE(TIFFWriteScanline(tif, row.data(), r, k), 0);
            }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// The samples of page PAGE as the library reads them, in the image's order
// (colour by pixel, blue first).
std::vector<unsigned> LibrarySamples(const std::string& path, const TStripCase& c, tdir_t page)
{
    std::vector<unsigned> samples(std::size_t{kStripWidth} * kStripHeight * c.Samples);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif || !TIFFSetDirectory(tif, page)) return {};
    const std::uint16_t planes = c.Planar == PLANARCONFIG_CONTIG ? 1 : c.Samples;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    const std::uint32_t stripsPerPlane = (kStripHeight + 2) / 3;
    for (std::uint16_t k = 0; k < planes; ++k)
        for (std::uint32_t s = 0; s < stripsPerPlane; ++s) {
            // Strips are numbered plane by plane: strip 1 of plane 2 is 2 * 3 + 1 = 7. The size -1
            // asks for the whole strip.
            if (TIFFReadEncodedStrip(tif, k * stripsPerPlane + s, strip.data(), -1) < 0) return {};
            for (std::uint32_t r = s * 3; r < std::min(kStripHeight, s * 3 + 3); ++r)
                for (std::uint32_t x = 0; x < kStripWidth; ++x)
                    for (std::uint16_t i = 0; i < c.Samples; ++i) {
                        if (planes > 1 && i != k) continue;
                        // For contiguous RGB, row 4, x 2, i 1 lies in strip 1 at (1 * 13 + 2) * 3
                        // + 1 = 46; in a separate plane it is at 15.
                        const std::size_t inStrip = (std::size_t{r - s * 3} * kStripWidth + x) * (planes == 1 ? c.Samples : 1) +
                                                    (planes == 1 ? i : 0);
                        const unsigned v = c.Bits == 8 ? strip[inStrip] : reinterpret_cast<const std::uint16_t*>(strip.data())[inStrip];
                        // Reverses the channels: red (i 0) goes to offset 2, blue to 0, and a grey
                        // sample stays at 0.
                        samples[(std::size_t{r} * kStripWidth + x) * c.Samples + (c.Samples - 1 - i)] = v;
                    }
        }
    TIFFClose(tif);
    return samples;
}

TEST(TiffStrips, PagesReadFromTheFileGiveTheLibrarysSamples)
{
    ScratchDir dir;
    for (const TStripCase& c : kStripCases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(std::string(c.Name) + ".tif");
        WriteStrips(path, c);
        CSafePtr<CImage> image = LoadTiffImage(path.c_str());
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->frameCount, kStripPages);
        ASSERT_EQ(image->width, kStripWidth);
        ASSERT_EQ(image->height, kStripHeight);
        for (unsigned page = 0; page < kStripPages; ++page) {
            const std::vector<unsigned> expected = LibrarySamples(path, c, static_cast<tdir_t>(page));
            // An empty list is how LibrarySamples reports a failed read.
            ASSERT_FALSE(expected.empty());
            std::vector<unsigned> loaded(expected.size());
            for (std::size_t k = 0; k < loaded.size(); ++k) loaded[k] = Sample(*image, page, k);
            EXPECT_EQ(loaded, expected) << "page " << page;
        }
    }
}

} // namespace
