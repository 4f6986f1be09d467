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
    RegisterAllImageFormats();
    const int d32 = RegisterD32Format(true, true);
    const int jp2 = RegisterJpeg2000Format(false, false);
    const int jpg = RegisterJpegFormat(false, false);
    const int png = RegisterPngFormat(true, true);
    const int mng = RegisterMngFormat(true, true);
    const int tif = RegisterTiffFormat(true, true);
    const int bmp = RegisterBmpFormat(true, true);
    const int dcm = RegisterDicomFormat(true, true);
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
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    const std::vector<std::pair<void (*)(const char*, CImage*, const char*), const char*>> savers{
        {SaveJpeg2000Image, "jp2"}, {SaveJpeg, "jpg"}, {SavePngImage, "png"}, {SaveMngImage, "mng"}, {SaveTiffImage, "tif"}};
    for (const auto& [save, extension] : savers) {
        const std::string named = dir.File(std::string("x.") + extension);
        save(named.c_str(), image.Get(), nullptr);
        const std::string bare = dir.File(std::string("bare_") + extension);
        std::filesystem::copy_file(named, bare);
        for (const std::string& path : {named, bare}) {
            CSafePtr<CImage> loaded = container.Load(path.c_str(), true);
            ASSERT_TRUE(loaded.Get()) << path;
            EXPECT_EQ(loaded->width, 16u) << path;
            EXPECT_LE(MaxDifference(*image, *loaded), 3u) << path;
        }
    }
}
