/*
 * Checks the process-wide table of image formats and the container that reads files through it.
 * One test pins the order and the records of the table, another saves an image in several formats
 * and loads it back with and without an extension, and the last checks which exception and message
 * a damaged, unknown or absent file gives. Each test fills the table before using it, so it can
 * run alone or in any order.
 */
#include <gtest/gtest.h>

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/dicom/ImageDcm.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

TEST(FormatTable, RegistrationOrderAndRecords)
{
    // Must come first: the jpg call below passes false for both flags, and the save check further
    // down holds only if that format is already in the table.
    RegisterAllImageFormats();
    const int d32 = RegisterD32Format(true, true);
    const int jp2 = RegisterJpeg2000Format(false, false);
    const int jpg = RegisterJpegFormat(false, false);
    const int png = RegisterPngFormat(true, true);
    const int mng = RegisterMngFormat(true, true);
    const int tif = RegisterTiffFormat(true, true);
    const int bmp = RegisterBmpFormat(true, true);
    const int dcm = RegisterDicomFormat(true, true);
    // D32 only has to come somewhere before jp2, while the formats from jp2 to dcm must have
    // consecutive indexes, so a format registered between two of them fails here.
    EXPECT_LT(d32, jp2);
    EXPECT_EQ(jpg, jp2 + 1);
    EXPECT_EQ(png, jpg + 1);
    EXPECT_EQ(mng, png + 1);
    EXPECT_EQ(tif, mng + 1);
    EXPECT_EQ(bmp, tif + 1);
    EXPECT_EQ(dcm, bmp + 1);
    const auto* record = CImageFormatContainer::GetFormat(jpg);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->extensions, "jpg;jpeg");
    EXPECT_STREQ(record->name, "JPEG - JFIF Compliant");
    EXPECT_TRUE(record->save); // the first registration's flags stay
    // Compared as text, byte for byte, so the indentation and the last line break count too.
    EXPECT_EQ(std::string(record->params),
              "    <image_format_params name=\"jpeg\" display_name=\"JPEG - JFIF Compliant file format\">\n"
              "       <param name=\"quality\" display_name=\"Quality\">\n"
              "          <value_type type=\"int\" min=\"0\" max=\"100\"/>\n"
              "          <value>90</value>\n"
              "       </param>\n"
              "    </image_format_params>\n");
    EXPECT_STREQ(CImageFormatContainer::GetFormat(jp2)->extensions, "jp2;j2k;j2c;jph;jhc");
    EXPECT_STREQ(CImageFormatContainer::GetFormat(tif)->name, "Tagged Image File Format");
    EXPECT_EQ(CImageFormatContainer::GetFormat(png)->params, nullptr);
    EXPECT_EQ(CImageFormatContainer::GetFormat(mng)->params, nullptr);
}

TEST(FormatTable, ContainerLoadsEveryFormatByContent)
{
    RegisterAllImageFormats();
    ScratchDir dir;
    CImageFormatContainer container;
    // With these arguments the samples rise smoothly from 0 to 64: the last pixel gives (15 * 7 +
    // 15 * 5) * 255 / 716 = 64.
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    const std::vector<std::pair<void (*)(const char*, CImage*, const char*), const char*>> savers{
        {SaveJpeg2000Image, "jp2"}, {SaveJpeg, "jpg"}, {SavePngImage, "png"}, {SaveMngImage, "mng"}, {SaveTiffImage, "tif"}};
    for (const auto& [save, extension] : savers) {
        const std::string named = dir.File(std::string("x.") + extension);
        save(named.c_str(), image.Get(), nullptr);
        // The format goes into the name without a dot, as in "bare_jp2": the file has no
        // extension, yet each format gets its own copy, as copy_file fails on an existing target.
        const std::string bare = dir.File(std::string("bare_") + extension);
        std::filesystem::copy_file(named, bare);
        for (const std::string& path : {named, bare}) {
            CSafePtr<CImage> loaded = container.Load(path.c_str(), true);
            ASSERT_TRUE(loaded.Get()) << path;
            EXPECT_EQ(loaded->width, 16u) << path;
            // One tolerance serves lossy and lossless formats alike.
            EXPECT_LE(MaxDifference(*image, *loaded), 3u) << path;
        }
    }
}

// A file without extension found by its content: one that carries the TIFF
// mark and whose first directory cannot be read is a damaged TIFF file, as
// the TIFF handler names it (not a file of no known format); a file that is
// not there is named with the reason before any format looks at it.
TEST(FormatTable, FilesProbedByContentThatCannotBeReadAreNamed)
{
    RegisterAllImageFormats();
    ScratchDir dir;
    CImageFormatContainer container;
    CSafePtr<CImage> image = MakeImage(20, 10, 8, CImage::TypeGrey, 2, 255);
    const std::string saved = dir.File("x.tif");
    SaveTiffImage(saved.c_str(), image.Get(), nullptr);
    const std::string whole = ReadBytes(saved);
    const std::string bare = dir.File("scan0001");
    // The lengths are given because the bytes contain zeros, which would end a plain C string. The
    // directory offset reads 0x1000 = 4096 in big-endian order, far past the end of this 8-byte
    // file.
    const std::string bigEndian = std::string("MM\0*", 4) + std::string("\0\0\x10\0", 4);
    // Cut inside the header, right after it, inside the first directory.
    for (const std::string& bytes : {whole.substr(0, 6), whole.substr(0, 8), whole.substr(0, 8 + 200 + 7), bigEndian}) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(bare, bytes);
        // Reading the information alone must fail with the same code and message as a full load.
        for (bool info : {false, true}) {
            std::string message;
            EXPECT_EQ(ErrorOf<eTiffFileExcpt>(
                          [&] {
                              if (info) container.LoadInfo(bare.c_str(), true);
                              else container.Load(bare.c_str(), true);
                          },
                          &message),
                      Err(0x073342C8, 0x200064));
            // A result of 0 means the message starts with this text; what libtiff adds after it is
            // left open.
            EXPECT_EQ(message.rfind("File " + bare + " is a damaged TIFF file. Libtiff reports:\n", 0), 0u) << message;
        }
    }
    // No mark: no format takes it.
    WriteBytes(bare, "II is not a mark");
    std::string message;
    EXPECT_NE(ErrorOf<eImageFormatContainerExcpt>([&] { container.Load(bare.c_str(), true); }, &message), 0u);
    EXPECT_EQ(message, "Image file " + bare + " is unsupported format.");

    // Never written, so opening it must fail with the file access exception, not with the
    // container's unsupported format one.
    const std::string missing = dir.File("IMG0002");
    for (bool info : {false, true}) {
        EXPECT_NE(ErrorOf<eFileAccessExcpt>(
                      [&] {
                          if (info) container.LoadInfo(missing.c_str(), true);
                          else container.Load(missing.c_str(), true);
                      },
                      &message),
                  0u);
        EXPECT_NE(message.find(missing), std::string::npos) << message;
    }
}
