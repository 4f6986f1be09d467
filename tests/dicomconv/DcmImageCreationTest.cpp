// DICOM image creation: pixel images per export type, the module writers,
// the assembly and the export road, and each export type's object written
// as a DICOM file.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

#include "ConversionTestHelpers.h"
#include "TestRecord.h"
#include "support/process/ProgramRun.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageOverlays.h"
#include "metadata/SeriesInfo.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"

namespace {

using TValue = std::function<int(unsigned frame, unsigned index)>;

// Builds a test image whose samples come from a function. The index passed to it counts samples,
// not pixels: in a colour image pixel 1 has the indexes 3, 4 and 5. bytesPerPixel covers all
// samples of a pixel, so 3 means one byte per colour sample. Samples must be one or two bytes
// wide.
CSafePtr<CImage> MakeImage(unsigned width, unsigned height, unsigned frames, unsigned bits, unsigned bytesPerPixel,
                           unsigned type, const TValue& value)
{
    // The constructor takes the frame count after the depth and byte size, unlike this helper,
    // which takes it before them. All are unsigned, so a swap would compile.
    CSafePtr<CImage> image(new CImage(width, height, bits, bytesPerPixel, frames, type));
    image->samplesPerPixel = type == CImage::TypeColour ? 3 : 1;
    const unsigned samples = image->samplesPerPixel;
    const unsigned sampleBytes = bytesPerPixel / samples;
    // One buffer serves all frames; every sample is written again for each frame, so nothing
    // carries over from the one before.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * bytesPerPixel);
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned i = 0; i < width * height; ++i)
            for (unsigned s = 0; s < samples; ++s) {
                const int v = value(f, i * samples + s);
                // Samples are interleaved without row padding. In a colour image with one byte per
                // sample, pixel 1 and sample 2 give (1 * 3 + 2) * 1 = byte 5.
                unsigned char* p = pixels.data() + (static_cast<std::size_t>(i) * samples + s) * sampleBytes;
                if (sampleBytes == 1) {
                    *p = static_cast<unsigned char>(v);
                } else {
                    // A negative value wraps to its two's complement form, for example -1000 to
                    // 64536, which lets the signed test use the same helper.
                    const std::uint16_t word = static_cast<std::uint16_t>(v);
                    std::memcpy(p, &word, 2);
                }
            }
        image->WriteFramePixels(f, pixels.data(), width * height, 0);
    }
    // The GUID goes into this info tree, so the tree must exist first. A test that replaces info
    // afterwards has an image without a GUID.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetNewImageGuid(image);
    return image;
}

// Reads back one sample with the layout MakeImage writes. The index counts samples and must lie
// within the frame. Two-byte samples come back as 0 to 65535, so a signed one has to be cast to a
// 16-bit signed type by the caller.
int Sample(const CSafePtr<CImage>& image, unsigned frame, unsigned index)
{
    const unsigned char* p = image->GetFrameBuffer(frame);
    // Treats a samplesPerPixel of 0 as 1, which avoids a division by zero for an image that does
    // not state it.
    const unsigned sampleBytes = image->bytesPerPixel / (image->samplesPerPixel ? image->samplesPerPixel : 1);
    if (sampleBytes == 1)
        return p[index];
    std::uint16_t word;
    std::memcpy(&word, p + 2 * static_cast<std::size_t>(index), 2);
    return word;
}

// Reads at the data set's current position: the root, or the item opened last. Open and close
// sequences in pairs, or later calls read from the wrong level.
std::string Tag(TDcmXmlInfo& info, std::uint16_t group, std::uint16_t element)
{
    return Stored(info, TDicomTag(group, element));
}

// Holds one service with the default mappings plus the patient, study and series records an export
// needs. A test builds an image, calls Create and reads the result through info, or through
// DataSetOf for further outputs. GoogleTest makes a new fixture for each test, so mappings and
// stored UIDs do not leak between tests.
class DcmImageCreationTest : public ::testing::Test {
protected:
    DcmImageCreationTest()
    {
        // Comes before the first conversion; the constructor is the one place each test of this
        // fixture passes through.
        EnsureDcmConversionDictionary();
        // Without the defaults every image type would fall back to export type 1, and an
        // intra-oral image would be written as DX.
        utils.SetDefaultExportTypeMappings();
        patient.SetValue("last_name", "Doe");
        patient.SetValue("first_name", "Jane");
        patient.SetValue("patient_id", "PID-1");
        study.SetValue("description", "Check-up");
    }

    // Creates the DICOM images of the image; the first data set in info.
    bool Create(const CSafePtr<CImage>& image, TDcmCreateImageOptions options = 0)
    {
        // The flags member is passed on without being reset here. A test that exports twice
        // expects a bit of the first run to be gone, so CreateDicomImages has to start the flags
        // afresh.
        images.clear();
        if (!utils.CreateDicomImages(images, options, image, series, &study, &patient, flags))
            return false;
        // Reached after success only; after a failed export info still holds the data set of the
        // previous one.
        info = DataSetOf(0);
        return true;
    }

    // Parses the data set anew from the XML inside the created image, so opening sequences in the
    // returned object does not disturb the image. An index beyond the created images throws from
    // at().
    CSafePtr<TDcmXmlInfo> DataSetOf(std::size_t i)
    {
        tXmlTreeNodePtr item = images.at(i)->info->GetChild("dicom_data")->GetChild("dicom_item");
        return CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(item->GetXml()));
    }

    TDcmDataUtils utils;
    TTestRecord patient{"patient"};
    TTestRecord study{"study"};
    // Shared by all exports of a test, so UIDs that an export stores in the series are there for
    // the next one.
    CSafePtr<CImageSeries> series{new CImageSeries(CGuid(0))};
    std::vector<CSafePtr<CImage>> images;
    TDcmCreateImageFlags flags = 0;
    // Data set of the first created image, replaced by each successful Create. References to the
    // old object should not be used after that.
    CSafePtr<TDcmXmlInfo> info;
};


// ---- Pixel conversions ----

TEST(DcmPixelImages, DepthsAndConversions)
{
    // Takes the smallest offered depth that holds the wanted one: 11 gives 12. When none is large
    // enough the largest is taken, so 17 gives 16, and an empty list gives 0.
    EXPECT_EQ(TDcmDataUtils::ChooseBitDepth(11, {10, 12, 14, 16}), 12);
    EXPECT_EQ(TDcmDataUtils::ChooseBitDepth(17, {12, 16}), 16);
    EXPECT_EQ(TDcmDataUtils::ChooseBitDepth(3, {}), 0);

    // The largest sample decides, rounded up to an offered depth. 4095 needs 12 bits, 2000 needs
    // 11 and gets 12, 256 needs 9 and gets 10, 255 fits 8, and 4096 needs 13 and gets 14.
    struct {
        int largest;
        int used;
    } depths[] = {{4095, 12}, {2000, 12}, {256, 10}, {255, 8}, {4096, 14}};
    for (const auto& entry : depths) {
        CSafePtr<CImage> image = MakeImage(4, 2, 1, 16, 2, CImage::TypeGrey,
                                           [&](unsigned, unsigned i) { return i == 3 ? entry.largest : 7; });
        EXPECT_EQ(TDcmDataUtils::GetUsedBitDepth(true, image), entry.used) << entry.largest;
    }
    // The value 15 would fit in 4 bits, but 8 is the least that is answered.
    CSafePtr<CImage> small = MakeImage(2, 2, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned) { return 15; });
    EXPECT_EQ(TDcmDataUtils::GetUsedBitDepth(true, small), 8);

    // 16-bit grey with 4095 as largest value.
    CSafePtr<CImage> grey =
        MakeImage(4, 2, 2, 16, 2, CImage::TypeGrey, [](unsigned f, unsigned i) { return i == 0 ? 4095 : 100 * i + f; });
    CSafePtr<CImage> out;
    // 4095 calls for 12 bits, an offered depth, so the samples are not scaled: frame 1, sample 5
    // stays 100 * 5 + 1 = 501.
    ASSERT_TRUE(TDcmDataUtils::ConvertToGrayscale(false, out, {10, 12, 14, 16}, grey));
    EXPECT_EQ(out->bits, 12u);
    EXPECT_EQ(out->bytesPerPixel, 2u);
    EXPECT_EQ(out->frameCount, 2u);
    EXPECT_EQ(Sample(out, 1, 5), 501);
    // The shift is 4, from the 12 bits in use down to 8, not 8 from the declared 16. So 4095
    // becomes 255 and keeps full brightness; a shift by 8 would leave 15.
    ASSERT_TRUE(TDcmDataUtils::ConvertToGrayscaleBits(8, false, out, grey));
    EXPECT_EQ(out->bits, 8u);
    EXPECT_EQ(Sample(out, 0, 0), 4095 >> 4);
    EXPECT_EQ(Sample(out, 1, 5), 501 >> 4);
    // Grey to colour repeats the value in all three samples: indexes 0 and 2 belong to pixel 0,
    // index 3 starts pixel 1 with 100 >> 4 = 6.
    ASSERT_TRUE(TDcmDataUtils::ConvertToColorBits(8, false, out, grey));
    EXPECT_EQ(out->type, unsigned(CImage::TypeColour));
    EXPECT_EQ(Sample(out, 0, 0), 4095 >> 4);
    EXPECT_EQ(Sample(out, 0, 2), 4095 >> 4);
    EXPECT_EQ(Sample(out, 0, 3), 100 >> 4);

    CSafePtr<CImage> colour =
        MakeImage(2, 1, 1, 8, 3, CImage::TypeColour, [](unsigned, unsigned i) { return i % 3 == 0 ? 30 : 60; });
    // Colour to grey is the plain mean of the three samples, here 50, without weights for
    // brightness.
    ASSERT_TRUE(TDcmDataUtils::ConvertToGrayscaleBits(8, false, out, colour));
    EXPECT_EQ(Sample(out, 0, 1), (30 + 60 + 60) / 3);
    // The grey-only converter refuses a colour source and also empties the output, which still
    // held the result of the call above.
    EXPECT_FALSE(TDcmDataUtils::ConvertGrayscaleToGrayscale(false, out, {8}, colour));
    EXPECT_FALSE(out.Get());
}

// Without signed handling -1000 would be read as 64536 and force a depth of 16 bits.
TEST(DcmPixelImages, SignedSamplesStaySigned)
{
    CSafePtr<CImage> image = MakeImage(3, 1, 1, 16, 2, CImage::TypeGrey, [](unsigned, unsigned i) {
        return i == 0 ? -1000 : i == 1 ? 0 : 1000;
    });
    CSafePtr<CImage> out;
    // Starts at a value that cannot be the right answer, so the check for 0 proves that the call
    // wrote it.
    int shift = 99;
    ASSERT_TRUE(TDcmDataUtils::ConvertToGrayscale(false, out, {10, 12, 14, 16}, image, true, &shift));
    // The range -1000 to 1000 needs 11 bits with the sign, and 12 is the next depth offered.
    EXPECT_EQ(out->bits, 12u);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(static_cast<std::int16_t>(Sample(out, 0, 0)), -1000);
    int minimum = 0, maximum = 0;
    // The last argument asks for signed reading. The stored words are still sign-extended over 16
    // bits, so the converted image gives the original limits.
    TDcmDataUtils::GetPixelValueRange(minimum, maximum, false, out, true);
    EXPECT_EQ(minimum, -1000);
    EXPECT_EQ(maximum, 1000);
}

TEST(DcmPixelImages, FramesAndOverlayPlane)
{
    // Each sample names its origin as frame * 10 + index, so 23 can only be sample 3 of frame 2.
    CSafePtr<CImage> image =
        MakeImage(2, 2, 3, 8, 1, CImage::TypeGrey, [](unsigned f, unsigned i) { return int(f * 10 + i); });
    CSafePtr<CImage> frame;
    bool madeNew = false;
    ASSERT_TRUE(TDcmDataUtils::GetFirstFrameImage(frame, madeNew, image));
    // Taking one frame out of three needs a separate image, which this flag reports to the caller.
    EXPECT_TRUE(madeNew);
    EXPECT_EQ(frame->frameCount, 1u);
    ASSERT_TRUE(TDcmDataUtils::GetFrameImage(2, frame, image));
    EXPECT_EQ(Sample(frame, 0, 3), 23);
    // Frame numbers start at 0, so 3 is the first one past the end of a three-frame image.
    EXPECT_FALSE(TDcmDataUtils::GetFrameImage(3, frame, image));
    EXPECT_FALSE(TDcmDataUtils::GetFrameImage(-1, frame, image));

    TDcmDataUtils utils;
    CSafePtr<CImage> photo = MakeImage(40, 30, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned) { return 0; });
    // Wrong starting values for all outputs: an image without overlay graphics is a success that
    // must reset them to an empty plane.
    int columns = 9, rows = 9, originColumn = 9, originRow = 9;
    std::string hex = "x";
    ASSERT_TRUE(utils.CreateOverlayBitPlane(columns, rows, hex, originColumn, originRow, photo));
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(hex, "");

    photo->info->ParseXml(
        "<image><overlay_graphics><layer name=\"default\"><graphic/></layer></overlay_graphics></image>");
    // Without a renderer the plane cannot be drawn.
    EXPECT_FALSE(utils.CreateOverlayBitPlane(columns, rows, hex, originColumn, originRow, photo));
    TDcmConversionPorts ports;
    ports.RenderOverlayGraphics = [](const CSafePtr<CImage>&, TDcmRgbBitmap& bitmap) {
        // Paints a single green pixel at column 10, row 20, counted from 0. The bitmap has three
        // bytes per pixel and no row padding, so the offset is (20 * Width + 10) * 3.
        std::uint8_t* p = bitmap.Pixels.data() + (20 * bitmap.Width + 10) * 3;
        p[0] = 0;
        p[1] = 255;
        p[2] = 0;
        return true;
    };
    utils.SetConversionPorts(ports);
    ASSERT_TRUE(utils.CreateOverlayBitPlane(columns, rows, hex, originColumn, originRow, photo));
    // The plane is cut down to the painted area, here one pixel. The origin counts from 1, as
    // DICOM overlays do, so column 10 and row 20 become 11 and 21.
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(originColumn, 11);
    EXPECT_EQ(originRow, 21);
    // One pixel is one bit, the lowest of the first byte. The second byte fills up the 16-bit
    // word, since DICOM values have an even length.
    EXPECT_EQ(hex, "0100");
}

// ---- The export road ----

TEST_F(DcmImageCreationTest, ProcessingExportOfAnIntraOralImage)
{
    // The samples run from 100 to 570, which would fit in 10 bits, yet the object is expected to
    // keep the declared 12.
    CSafePtr<CImage> image =
        MakeImage(8, 6, 1, 12, 2, CImage::TypeGrey, [](unsigned, unsigned i) { return int(100 + i * 10); });
    // This decides the export type: rqitIntra maps to 5 by default, the intra-oral type for
    // processing.
    SetImageModality(image->info, rqitIntra);
    SetOriginalFlag(image->info, true);
    SetPixelSize(image->info, 0.02, 0.04, true);
    SetImageNotes(image->info, "Note for the record");
    ASSERT_TRUE(Create(image));
    ASSERT_EQ(images.size(), 1u);
    // The source must not be turned into the export itself; only its info receives the new UID.
    EXPECT_NE(images[0].Get(), image.Get());
    TDcmXmlInfo& ds = *info;
    EXPECT_EQ(Tag(ds, 0x0008, 0x0060), "IO");
    EXPECT_EQ(Tag(ds, 0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.1.3.1");
    EXPECT_EQ(Tag(ds, 0x0008, 0x0068), "FOR PROCESSING");
    // The third value is present but empty, which leaves the backslash at the end.
    EXPECT_EQ(Tag(ds, 0x0008, 0x0008), "ORIGINAL\\PRIMARY\\");
    // Rows come first, so an 8 by 6 image gives 6 here and 8 in the next element.
    EXPECT_EQ(Tag(ds, 0x0028, 0x0010), "6");
    EXPECT_EQ(Tag(ds, 0x0028, 0x0011), "8");
    EXPECT_EQ(Tag(ds, 0x0028, 0x0100), "16");
    EXPECT_EQ(Tag(ds, 0x0028, 0x0101), "12");
    // High Bit is Bits Stored minus 1, and must change together with it.
    EXPECT_EQ(Tag(ds, 0x0028, 0x0102), "11");
    // Row spacing (pixel height) first.
    EXPECT_EQ(Tag(ds, 0x0028, 0x0030), "0.04\\0.02");
    // An object for processing carries no display window; the presentation test below expects one.
    EXPECT_FALSE(ds.TagExists(TDicomTag(0x0028, 0x1050)));
    EXPECT_EQ(Tag(ds, 0x0020, 0x0062), "B");
    EXPECT_EQ(Tag(ds, 0x0018, 0x7004), "DIRECT");
    EXPECT_EQ(Tag(ds, 0x0020, 0x4000), "Note for the record");
    EXPECT_EQ(Tag(ds, 0x0008, 0x0005), "ISO_IR 100");
    EXPECT_EQ(Tag(ds, 0x0010, 0x0020), "PID-1");
    EXPECT_FALSE(Tag(ds, 0x0020, 0x000D).empty());
    // The image XML travels in the private element.
    const std::string hex = ds.GetPrivateTagValue(TDicomPrivateTag(0x000D, 0x00, "OSTREL_PRIVATE_IDENT_CODE"));
    // Either private creator may hold the XML, so one value that is not empty is enough to pass.
    const std::string hexOther = ds.GetPrivateTagValue(TDicomPrivateTag(0x000D, 0x00, "QUENTAR_PRIVATE_IDENT_CODE"));
    EXPECT_FALSE(hex.empty() && hexOther.empty());
    // A new SOP Instance UID is stored with the image and comes back next time.
    EXPECT_TRUE(flags & dcfNewSopInstanceUid);
    std::string stored;
    ASSERT_TRUE(GetDicomInstanceUid(image->info, stored));
    EXPECT_EQ(stored, Tag(ds, 0x0008, 0x0018));
    // The same image again: its info now has the UID, so the export reuses it and must not report
    // a new one. Making a new image here would defeat the check.
    ASSERT_TRUE(Create(image));
    EXPECT_EQ(Tag(*info, 0x0008, 0x0018), stored);
    EXPECT_FALSE(flags & dcfNewSopInstanceUid);
}

// A presentation object is a separate rendering of the image, so it gets a fresh UID at each
// export and leaves none behind in the image.
TEST_F(DcmImageCreationTest, PresentationExportWindowsTheRangeAndGetsItsOwnUid)
{
    CSafePtr<CImage> image = MakeImage(4, 4, 1, 12, 2, CImage::TypeGrey, [](unsigned, unsigned i) {
        return i == 0 ? 100 : i == 1 ? 3000 : 500;
    });
    SetImageModality(image->info, rqitCephalo);
    ASSERT_TRUE(Create(image, dcoForceDXPresentation));
    EXPECT_EQ(Tag(*info, 0x0008, 0x0068), "FOR PRESENTATION");
    // The window spans the sample range exactly: the centre is (100 + 3000) / 2 = 1550 and the
    // width is 3000 - 100 = 2900.
    EXPECT_EQ(Tag(*info, 0x0028, 0x1050), "1550");
    EXPECT_EQ(Tag(*info, 0x0028, 0x1051), "2900");
    // A set flag would tell the caller that the image has a new UID to keep, which is not so for a
    // presentation export.
    EXPECT_EQ(flags & dcfNewSopInstanceUid, 0);
    const std::string first = Tag(*info, 0x0008, 0x0018);
    ASSERT_TRUE(Create(image, dcoForceDXPresentation));
    EXPECT_NE(Tag(*info, 0x0008, 0x0018), first);
}

TEST_F(DcmImageCreationTest, CtExportMakesOneImagePerFrameSharingGeneratedUids)
{
    CSafePtr<CImage> image =
        MakeImage(4, 3, 3, 10, 2, CImage::TypeGrey, [](unsigned f, unsigned i) { return int(f * 100 + i); });
    SetImageModality(image->info, rqitCBCTVolume);
    SetHounsfieldRescale(image->info, 1.0, -1024.0);
    // The count is asked for before anything is created and must agree with the number of images
    // made below: one for each frame.
    EXPECT_EQ(utils.GetDicomImageCount(dcoForceCT, image), 3);
    ASSERT_TRUE(Create(image, dcoForceCT));
    ASSERT_EQ(images.size(), 3u);
    std::string studyUid, seriesUid;
    for (std::size_t i = 0; i < 3; ++i) {
        // Uses its own data set for each output, because info holds the first one only.
        CSafePtr<TDcmXmlInfo> ds = DataSetOf(i);
        EXPECT_EQ(Tag(*ds, 0x0020, 0x0013), std::to_string(i + 1));
        EXPECT_EQ(Tag(*ds, 0x0008, 0x0060), "CT");
        EXPECT_EQ(Tag(*ds, 0x0008, 0x0008), "DERIVED\\PRIMARY\\AXIAL");
        // The first image supplies the expected UIDs. They are generated once for the whole
        // export; separate ones would scatter the slices over several studies or series.
        if (i == 0) {
            studyUid = Tag(*ds, 0x0020, 0x000D);
            seriesUid = Tag(*ds, 0x0020, 0x000E);
        }
        EXPECT_EQ(Tag(*ds, 0x0020, 0x000D), studyUid);
        EXPECT_EQ(Tag(*ds, 0x0020, 0x000E), seriesUid);
        // Declared 10 bits become 12: a left shift by 2, which the slope undoes.
        EXPECT_EQ(Tag(*ds, 0x0028, 0x0101), "12");
        // A sample of 100 is stored as 400, and 400 * 0.25 - 1024 gives -924, the same as 100 * 1
        // - 1024 before the shift. The intercept therefore stays as it was.
        EXPECT_EQ(Tag(*ds, 0x0028, 0x1053), "0.25");
        EXPECT_EQ(Tag(*ds, 0x0028, 0x1052), "-1024");
        EXPECT_EQ(Tag(*ds, 0x0028, 0x1054), "HU");
    }
    EXPECT_TRUE(flags & dcfNewSopInstanceUid);
    EXPECT_TRUE(flags & dcfNewFrameOfReferenceUid);
    // The new frame of reference is kept in the series info, not just written to the objects.
    EXPECT_FALSE(GetSeriesFrameOfReferenceUid(series->GetInfo()).empty());
}

// Enhanced CT puts all frames into one object, with the values that differ between frames in the
// per-frame groups and the common ones in the shared groups.
TEST_F(DcmImageCreationTest, EnhancedCtFunctionalGroups)
{
    CSafePtr<CImage> image =
        MakeImage(4, 4, 4, 12, 2, CImage::TypeGrey, [](unsigned f, unsigned i) { return int(f + i); });
    SetImageModality(image->info, rqitCBCTVolume);
    SetVoxelSize(image->info, 0.5, 0.5, 0.5, true);
    ASSERT_TRUE(Create(image, dcoForceEnhancedCT));
    ASSERT_EQ(images.size(), 1u);
    TDcmXmlInfo& ds = *info;
    EXPECT_EQ(Tag(ds, 0x0028, 0x0008), "4");
    EXPECT_EQ(Tag(ds, 0x0018, 0x9004), "PRODUCT");
    ASSERT_TRUE(ds.OpenSequence(false, TDicomTag(0x5200, 0x9230)));
    std::vector<std::string> z;
    // The argument is false for the first item and true for later ones. The loop ends when no item
    // can be opened, so each opened item is closed once and the failed attempt needs no close.
    for (bool first = true; ds.OpenNextItem(!first); first = false) {
        EXPECT_TRUE(ds.SequenceExists(TDicomTag(0x0020, 0x9111)));
        if (ds.OpenSequence(false, TDicomTag(0x0020, 0x9113))) {
            if (ds.OpenNextItem(false)) {
                const std::string position = Stored(ds, TDicomTag(0x0020, 0x0032));
                // The position has the form x\y\z; the text after the last backslash is z.
                z.push_back(position.substr(position.rfind('\\') + 1));
                ds.CloseItem();
            }
            ds.CloseSequence();
        }
        ds.CloseItem();
    }
    ds.CloseSequence();
    // The stack is centred on 0: four frames of 0.5 are 2 high, so the first lies at 1 and each
    // next one 0.5 lower.
    EXPECT_EQ(z, (std::vector<std::string>{"1", "0.5", "0", "-0.5"}));
    // Looked up at the root, which is why the per-frame sequence has to be closed before this
    // line.
    EXPECT_TRUE(ds.SequenceExists(TDicomTag(0x5200, 0x9229)));
}


// The values of one tag in the first item of each item of a sequence of the
// root (nested sequence inside each item when `inner` is set).
std::vector<std::string> ItemValues(TDcmXmlInfo& ds, TDicomTag outer, TDicomTag inner, TDicomTag tag)
{
    std::vector<std::string> values;
    // A missing sequence gives the same empty list as one without items.
    if (!ds.OpenSequence(false, outer))
        return values;
    for (bool first = true; ds.OpenNextItem(!first); first = false) {
        // The tag (0,0) stands for no inner sequence, and the value is then read from the outer
        // item directly.
        if (inner == TDicomTag(0, 0)) {
            values.push_back(Stored(ds, tag));
        } else if (ds.OpenSequence(false, inner)) {
            // An item whose inner sequence is absent or empty adds nothing, so the list can be
            // shorter than the number of outer items.
            if (ds.OpenNextItem(false)) {
                values.push_back(Stored(ds, tag));
                ds.CloseItem();
            }
            ds.CloseSequence();
        }
        ds.CloseItem();
    }
    // Returns to the root, so that calls can follow one another on the same data set.
    ds.CloseSequence();
    return values;
}


// Checks that the three parts of the frame index fit together: the organisation, the index
// definition that refers to it, and one index value in each frame.
TEST_F(DcmImageCreationTest, EnhancedCtIndexesItsFramesAlongOneDimension)
{
    CSafePtr<CImage> image =
        MakeImage(4, 4, 4, 12, 2, CImage::TypeGrey, [](unsigned f, unsigned i) { return int(f + i); });
    SetImageModality(image->info, rqitCBCTVolume);
    ASSERT_TRUE(Create(image, dcoForceEnhancedCT));
    TDcmXmlInfo& ds = *info;
    const TDicomTag none(0, 0);
    const std::vector<std::string> organisations =
        ItemValues(ds, TDicomTag(0x0020, 0x9221), none, TDicomTag(0x0020, 0x9164));
    ASSERT_EQ(organisations.size(), 1u);
    EXPECT_FALSE(organisations[0].empty());
    // Both sequences must carry the same UID; otherwise the index would point to an organisation
    // the object does not define.
    EXPECT_EQ(ItemValues(ds, TDicomTag(0x0020, 0x9222), none, TDicomTag(0x0020, 0x9164)), organisations);
    // The index runs over Image Position (Patient), and the next check names the Plane Position
    // Sequence as the group where it is found.
    EXPECT_EQ(ItemValues(ds, TDicomTag(0x0020, 0x9222), none, TDicomTag(0x0020, 0x9165)),
              std::vector<std::string>{"0020,0032"});
    EXPECT_EQ(ItemValues(ds, TDicomTag(0x0020, 0x9222), none, TDicomTag(0x0020, 0x9167)),
              std::vector<std::string>{"0020,9113"});
    // Index values count from 1, in frame order.
    EXPECT_EQ(ItemValues(ds, TDicomTag(0x5200, 0x9230), TDicomTag(0x0020, 0x9111), TDicomTag(0x0020, 0x9157)),
              (std::vector<std::string>{"1", "2", "3", "4"}));
    // A second export names its own organisation.
    ASSERT_TRUE(Create(image, dcoForceEnhancedCT));
    // Create has replaced info, so the new data set is read through it and not through ds. The
    // first UID is safe to compare because organisations is a copy.
    EXPECT_NE(ItemValues(*info, TDicomTag(0x0020, 0x9221), none, TDicomTag(0x0020, 0x9164)), organisations);
}

// The exposure group is written whole or not at all: with time or current missing, none of its
// four values may appear.
TEST_F(DcmImageCreationTest, EnhancedCtExposureGroupOnlyWithTimeAndCurrent)
{
    // The lists hold one value for each shared item that has the group. The time turns from
    // seconds into milliseconds, 0.0125 to 12.5, and the product is 12.5 * 8 / 1000 = 0.1.
    struct {
        const char* device;
        std::vector<std::string> time, current, product, modulation;
    } cases[] = {
        {"<Attribute name=\"exposure_time\">0.0125</Attribute><Attribute name=\"X_ray_tube_mA\">8</Attribute>"
         "<Attribute name=\"X_ray_tube_kV\">90</Attribute>",
         {"12.5"}, {"8"}, {"0.1"}, {"NONE"}},
        {"<Attribute name=\"exposure_time\">0.0125</Attribute>", {}, {}, {}, {}},
        {"<Attribute name=\"X_ray_tube_mA\">8</Attribute>", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.device);
        CSafePtr<CImage> image =
            MakeImage(4, 4, 2, 12, 2, CImage::TypeGrey, [](unsigned f, unsigned i) { return int(f + i); });
        ASSERT_TRUE(image->info->ParseXml(std::string("<image><device_data>") + entry.device + "</device_data></image>"));
        SetImageModality(image->info, rqitCBCTVolume);
        ASSERT_TRUE(Create(image, dcoForceEnhancedCT));
        TDcmXmlInfo& ds = *info;
        const TDicomTag shared(0x5200, 0x9229), exposure(0x0018, 0x9321);
        // Reads a tag through the shared groups. An absent group gives an empty list, which is
        // what the rows with empty braces expect.
        auto inShared = [&](TDicomTag sequence, TDicomTag tag) { return ItemValues(ds, shared, sequence, tag); };
        EXPECT_EQ(inShared(exposure, TDicomTag(0x0018, 0x9328)), entry.time);
        EXPECT_EQ(inShared(exposure, TDicomTag(0x0018, 0x9330)), entry.current);
        EXPECT_EQ(inShared(exposure, TDicomTag(0x0018, 0x9332)), entry.product);
        EXPECT_EQ(inShared(exposure, TDicomTag(0x0018, 0x9323)), entry.modulation);
        // The X-ray details need the focal spots and the filter, unknown here.
        EXPECT_EQ(inShared(TDicomTag(0x0018, 0x9325), TDicomTag(0x0018, 0x0060)), std::vector<std::string>());
        // Enhanced CT values are Hounsfield units.
        EXPECT_EQ(inShared(TDicomTag(0x0028, 0x9145), TDicomTag(0x0028, 0x1054)), std::vector<std::string>{"HU"});
    }
}

TEST_F(DcmImageCreationTest, AnonymisedExportCarriesNoImageXmlAndNoComments)
{
    CSafePtr<CImage> image = MakeImage(4, 4, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
    SetImageModality(image->info, rqitPanorama);
    // The name sits in free text, where no removal of patient elements would find it, so the
    // comments have to go as a whole.
    SetImageNotes(image->info, "Jane Doe's molar");
    TDcmXmlInfo patientData;
    patientData.SetTagValue("Doe^Jane", TDicomTag(0x0010, 0x0010));
    // Gives the patient stored DICOM data besides the record fields, so both sources of the name
    // have to be kept out.
    utils.SetPatientDicomData(patientData.GetXml(), &patient);
    ASSERT_TRUE(Create(image, dcoAnonymize));
    EXPECT_FALSE(info->TagExists(TDicomTag(0x0020, 0x4000)));
    // Searches the XML text for the group, which covers every element of the private block and not
    // just the one with the image XML.
    EXPECT_EQ(info->GetXml().find("group=\"0x000D\""), std::string::npos);
    // Checks that the real name is gone and leaves open what is written in its place.
    EXPECT_NE(Tag(*info, 0x0010, 0x0010), "Doe^Jane");
}

TEST_F(DcmImageCreationTest, OverrideLayerWinsWhenApplied)
{
    CSafePtr<CImage> image = MakeImage(4, 4, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
    SetImageModality(image->info, rqitPanorama);
    TDcmXmlInfo overrides;
    // An override may be empty: it blanks Manufacturer, and is different from having no override
    // for that tag.
    overrides.SetTagValue("", TDicomTag(0x0008, 0x0070));
    overrides.SetTagValue("Dr Who", TDicomTag(0x0008, 0x0090));
    utils.SetImageDicomOverrideData(overrides.GetXml(), image->info);
    ASSERT_TRUE(Create(image));
    EXPECT_EQ(Tag(*info, 0x0008, 0x0090), "Dr Who");
    EXPECT_EQ(Tag(*info, 0x0008, 0x0070), "");
    CSafePtr<TDcmXmlInfo> plain;
    TDcmCreateImageFlags noFlags = 0;
    // The false argument leaves the override layer out, so the same image shows what the records
    // alone give.
    ASSERT_TRUE(utils.CreateImageDicomData(plain, false, image, series, &study, &patient, 0, noFlags));
    EXPECT_EQ(Tag(*plain, 0x0008, 0x0090), "");
}

TEST_F(DcmImageCreationTest, MissingRecordsFail)
{
    CSafePtr<CImage> image = MakeImage(2, 2, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned) { return 1; });
    // Puts an entry into the list first, to show that a failed export hands back an empty list and
    // not old images.
    images.push_back(image);
    EXPECT_FALSE(utils.CreateDicomImages(images, 0, image, CSafePtr<CImageSeries>(), &study, &patient, flags));
    EXPECT_TRUE(images.empty());
    EXPECT_FALSE(utils.CreateDicomImages(images, 0, image, series, nullptr, &patient, flags));
    // CT with a fourth output that has no frame.
    TDcmDataUtilsTaskInfo task;
    ASSERT_TRUE(utils.PrepareTaskInfo(task, dcoForceCT, image, series, nullptr, &study, &patient));
    // The image has a single frame, so the second output asks for one that does not exist. Count
    // and list are changed together, since the task describes its outputs with both.
    task.OutputCount = 2;
    task.Outputs.resize(2);
    EXPECT_FALSE(utils.CreateExportPixelImages(task, true));
}

// Sends one image per export type through the whole path, from records over Create and
// SaveDicomImage to a file, then reads it back with DCMTK so that the result is judged by a
// separate reader.
TEST_F(DcmImageCreationTest, EveryExportTypeWritesAReadableDicomFile)
{
    // The process number keeps test runs that take place at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ql-dcmcreate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Pairs each export type with an image it can hold: colour for 7 and 14, and several frames
    // for 8, 9 and the multi-frame captures 12 to 14.
    struct {
        TDcmExportType type;
        unsigned imageType;
        unsigned colourType;
        unsigned frames;
    } cases[] = {{1, rqitCephalo, CImage::TypeGrey, 1},     {2, rqitCephalo, CImage::TypeGrey, 1},
                 {3, rqitPanorama, CImage::TypeGrey, 1},    {4, rqitPanorama, CImage::TypeGrey, 1},
                 {5, rqitIntra, CImage::TypeGrey, 1},       {6, rqitIntra, CImage::TypeGrey, 1},
                 {7, rqitPhoto, CImage::TypeColour, 1},     {8, rqitCBCTVolume, CImage::TypeGrey, 3},
                 {9, rqitCBCTVolume, CImage::TypeGrey, 2},  {10, rqitCephalo, CImage::TypeGrey, 1},
                 {11, rqitPhoto, CImage::TypeGrey, 1},      {12, rqitCBCTVolume, CImage::TypeGrey, 2},
                 {13, rqitCBCTVolume, CImage::TypeGrey, 2}, {14, rqitPhoto, CImage::TypeColour, 2}};
    // A dated study (media need its date and time), and a name outside
    // ASCII: the objects must hold what they declare.
    study.SetValue("date", "2024-03-05");
    study.SetValue("time", "10:11:12");
    // Given as UTF-8 bytes, so the result does not depend on the encoding of this source file. The
    // export has to convert them to match the character set it declares.
    patient.SetValue("last_name", "M\xc3\xbcller");
    patient.SetValue("first_name", "Zo\xc3\xab");
    for (const auto& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.type));
        const bool colour = entry.colourType == CImage::TypeColour;
        CSafePtr<CImage> image = MakeImage(8, 6, entry.frames, colour ? 8 : 12, colour ? 3 : 2, entry.colourType,
                                           [](unsigned f, unsigned i) { return int((f * 37 + i * 11) % 200); });
        if (entry.type == 8) {
            // With exposure values: the enhanced CT writes its exposure group.
            image->info->ParseXml("<image><device_data><Attribute name=\"exposure_time\">0.5</Attribute>"
                                  "<Attribute name=\"X_ray_tube_mA\">6.3</Attribute></device_data></image>");
        }
        SetImageModality(image->info, static_cast<TRQImageType>(entry.imageType));
        // Stored images carry their date and time (content date and time).
        SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
        // Points the image type at the wanted export type for this round, so Create needs no force
        // option. Several rows share an image type, and each replaces the mapping of the earlier
        // one.
        utils.SetImageTypeExportType(static_cast<TRQImageType>(entry.imageType), entry.type);
        ASSERT_TRUE(Create(image));
        std::string sopClass;
        TDcmDataUtils::ExportTypeToSopClassUid(entry.type, sopClass);
        // Named as file IDs of a DICOMDIR, so that dcmmkdir takes them below.
        const std::string path = (folder / ("TYPE" + std::to_string(entry.type))).string();
        ASSERT_NO_THROW(SaveDicomImage(path.c_str(), images[0].Get(), ""));
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        OFString value;
        file.getDataset()->findAndGetOFString(DCM_SOPClassUID, value);
        EXPECT_EQ(std::string(value.c_str()), sopClass);
        Uint16 rows = 0;
        file.getDataset()->findAndGetUint16(DCM_Rows, rows);
        EXPECT_EQ(rows, 6);
        EXPECT_TRUE(file.getDataset()->tagExists(DCM_PixelData));
        file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, value);
        EXPECT_EQ(std::string(value.c_str()), "ISO_IR 100");
        file.getDataset()->findAndGetOFStringArray(DCM_PatientName, value);
        // The name is stored in Latin-1: the two bytes C3 BC become the single byte FC, and C3 AB
        // becomes EB. Unconverted UTF-8 under ISO_IR 100 would show as two wrong characters.
        EXPECT_EQ(std::string(value.c_str()), "M\xfcller^Zo\xeb");
        // Media and archives index studies and series by these.
        file.getDataset()->findAndGetOFStringArray(DCM_StudyID, value);
        EXPECT_FALSE(value.empty());
        file.getDataset()->findAndGetOFStringArray(DCM_SeriesNumber, value);
        EXPECT_FALSE(value.empty());
        // A cephalometric series (skull, no side) has no empty Laterality.
        if (entry.imageType == rqitCephalo && file.getDataset()->tagExists(DCM_Laterality)) {
            file.getDataset()->findAndGetOFStringArray(DCM_Laterality, value);
            EXPECT_FALSE(value.empty());
        }

        // The object checker finds no error in any export type.
        if (!testprocess::HasProgram("dciodvfy"))
            continue;
        std::string report;
        ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", path}, report));
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            // With a start position of 0, rfind matches at the beginning of the line only, so the
            // word Error further inside a line does not count.
            EXPECT_NE(line.rfind("Error", 0), 0u) << line;
            // Regions are SNOMED CT codes; only the intra-oral modifier and
            // teeth still have SNOMED 3 ones.
            if (entry.imageType != rqitIntra) {
                EXPECT_EQ(line.find("is deprecated"), std::string::npos) << line;
            }
        }
    }
    if (!testprocess::HasProgram("dciodvfy"))
        std::cout << "[ SKIPPED ] dciodvfy (Debian package dicom3tools) is not installed: objects not checked\n";
    // DCMTK's DICOMDIR maker takes every export type under the general
    // purpose profile without being told to invent what is missing.
    if (testprocess::HasProgram("dcmmkdir")) {
        // Takes the files by their names relative to the folder and writes the DICOMDIR next to
        // them. File IDs allow only short upper-case names, hence the names TYPE1 to TYPE14.
        std::vector<std::string> argv = {"dcmmkdir", "+id", folder.string(), "+D", (folder / "DICOMDIR").string()};
        for (const auto& entry : cases)
            argv.push_back("TYPE" + std::to_string(entry.type));
        std::string report;
        EXPECT_TRUE(testprocess::RunProgram(argv, report));
        EXPECT_TRUE(std::filesystem::exists(folder / "DICOMDIR")) << report;
        // Looks for DCMTK's error prefix as well, because the tool may report a problem and still
        // finish.
        EXPECT_EQ(report.find("E:"), std::string::npos) << report;
    } else {
        std::cout << "[ SKIPPED ] dcmmkdir (Debian package dcmtk) is not installed: DICOMDIR not made\n";
    }
    // Setting this variable to any value keeps the files for a look at them after the run.
    if (std::getenv("QL_KEEP_DICOM_EXPORTS") == nullptr)
        std::filesystem::remove_all(folder);
}

// The patient's GUID is the program's own key: a written object carries it in
// the program's private block, never among the identifiers of the patient that
// a peer shows or matches (Other Patient IDs), and an anonymised one not at all.
TEST_F(DcmImageCreationTest, ThePatientGuidTravelsInThePrivateBlockNotAsAnOtherPatientId)
{
    const char* const guidText = "3c2b1a09-8f7e-4d6c-9b5a-4a3b2c1d0e9f";
    // Has a known GUID of its own, unlike the fixture's patient, so its text can be searched for
    // in the written file.
    TTestRecord owner("patient", CGuid(std::string(guidText)));
    owner.SetValue("last_name", "Doe");
    owner.SetValue("patient_id", "PID-1");
    owner.SetValue("social_security", "S-55");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ql-dcmguid-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        TDcmCreateImageOptions options;
        bool carriesGuid;
    };
    // The two cases differ in the options alone, so a difference in the result comes from the
    // anonymising.
    for (const Case& c : {Case{"plain export", 0, true}, Case{"anonymised export", dcoAnonymize, false}}) {
        SCOPED_TRACE(c.what);
        CSafePtr<CImage> image =
            MakeImage(8, 6, 1, 12, 2, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
        SetImageModality(image->info, rqitCephalo);
        SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
        utils.SetImageTypeExportType(rqitCephalo, 1);
        images.clear();
        // Called directly and not through Create, which would pass the fixture's patient instead
        // of owner.
        ASSERT_TRUE(utils.CreateDicomImages(images, c.options, image, series, &study, &owner, flags));
        const std::string path = (folder / "GUID").string();
        ASSERT_NO_THROW(SaveDicomImage(path.c_str(), images[0].Get(), ""));
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        DcmDataset& data = *file.getDataset();
        OFString value;
        // Other Patient IDs, the element in which a peer would look for further identifiers.
        data.findAndGetOFStringArray(DcmTagKey(0x0010, 0x1000), value);
        EXPECT_EQ(std::string(value.c_str()).find(guidText), std::string::npos) << value;
        if (!c.carriesGuid) {
            // No element of the block holds the GUID.
            for (Uint16 element = 0x1000; element < 0x1100; ++element) {
                if (data.findAndGetOFStringArray(DcmTagKey(0x000D, element), value).good()) {
                    EXPECT_EQ(std::string(value.c_str()).find(guidText), std::string::npos);
                }
            }
        } else {
            // Three components with an empty one in the middle, where a value is left out but its
            // place is kept. This has to be checked before the search below, which reuses value.
            EXPECT_EQ(std::string(value.c_str()), "PID-1\\\\S-55");
            // Found the way any reader finds a private element: by its creator.
            Uint16 block = 0;
            // Creators occupy the elements 0x0010 to 0x00FF. A file may hold blocks of several
            // creators, so the number is searched for and not assumed; the loop stops at the first
            // match.
            for (Uint16 element = 0x0010; element <= 0x00FF && block == 0; ++element)
                if (data.findAndGetOFString(DcmTagKey(0x000D, element), value).good() &&
                    std::string(value.c_str()) == GetOwnPrivateCreatorCode())
                    block = element;
            ASSERT_NE(block, 0);
            DcmElement* element = nullptr;
            // The block number forms the high byte: with the creator at 0x0010, offset 01 becomes
            // element 0x1001.
            ASSERT_TRUE(
                data.findAndGetElement(DcmTagKey(0x000D, static_cast<Uint16>(block << 8 | 0x01)), element).good());
            // The declared type must have survived the writing; a private element unknown to the
            // writer's dictionary would typically come out as UN.
            EXPECT_EQ(element->getVR(), EVR_LO);
            element->getOFString(value, 0);
            EXPECT_EQ(std::string(value.c_str()), guidText);
        }
        if (testprocess::HasProgram("dciodvfy")) {
            std::string report;
            ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", path}, report));
            std::istringstream lines(report);
            std::string line;
            while (std::getline(lines, line))
                EXPECT_NE(line.rfind("Error", 0), 0u) << line;
        }
    }
    std::filesystem::remove_all(folder);
}

// Latin-1 cannot hold these names, so the export has to switch to UTF-8 and say so. Writing them
// under ISO_IR 100 would lose the letters.
TEST_F(DcmImageCreationTest, NamesBeyondLatinOneAreWrittenAsUtf8UnderTheirDeclaration)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ql-dcmcharset-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* names[] = {
        "\xce\x94\xce\xb9\xce\xbf\xce\xbd\xcf\x85\xcf\x83\xce\xb9\xce\xbf\xcf\x82",  // Greek
        "\xd0\x9b\xd1\x8e\xd0\xba\xd1\x81\xd0\xb5\xd0\xbc\xd0\xb1\xd1\x83\xd1\x80\xd0\xb3",  // Cyrillic
        "\xe5\xb1\xb1\xe7\x94\xb0",  // Japanese
    };
    int index = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        patient.SetValue("last_name", name);
        // With no first name the patient name has no caret, and the whole element can be compared
        // with the last name.
        patient.SetValue("first_name", "");
        CSafePtr<CImage> image = MakeImage(8, 6, 1, 12, 2, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
        SetImageModality(image->info, rqitCephalo);
        SetImageDateTime(image->info, "2024-03-05", "10:11:12", "");
        utils.SetImageTypeExportType(rqitCephalo, 1);
        ASSERT_TRUE(Create(image));
        const std::string path = (folder / ("NAME" + std::to_string(++index))).string();
        ASSERT_NO_THROW(SaveDicomImage(path.c_str(), images[0].Get(), ""));
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        OFString value;
        file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, value);
        // ISO_IR 192 is the DICOM term for UTF-8, so the bytes of the name appear in the file
        // unchanged.
        EXPECT_EQ(std::string(value.c_str()), "ISO_IR 192");
        file.getDataset()->findAndGetOFStringArray(DCM_PatientName, value);
        EXPECT_EQ(std::string(value.c_str()), name);
        std::string report;
        if (testprocess::HasProgram("dciodvfy")) {
            ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", path}, report));
            EXPECT_EQ(report.find("Character"), std::string::npos) << report;
        }
        if (testprocess::HasProgram("dcmconv")) {
            const std::string converted = path + ".u8";
            // Converting to UTF-8 goes by the declared character set. The name comes out the same
            // only if the declaration and the stored bytes agree.
            ASSERT_TRUE(testprocess::RunProgram({"dcmconv", "+U8", path, converted}, report));
            DcmFileFormat utf8;
            ASSERT_TRUE(utf8.loadFile(converted.c_str()).good()) << report;
            utf8.getDataset()->findAndGetOFStringArray(DCM_PatientName, value);
            EXPECT_EQ(std::string(value.c_str()), name);
        }
    }
    std::filesystem::remove_all(folder);
}

// A UID derived from a missing or unusable GUID could be the same for many images. Each image must
// get its own, and keep it.
TEST_F(DcmImageCreationTest, ImagesWithoutGuidGetUniqueUidsKeptForTheirNextExport)
{
    std::set<std::string> uids;
    std::vector<CSafePtr<CImage>> made;
    // The empty text occurs four times, so images that lack a GUID are compared with each other
    // and not only with the malformed and the all-zero one.
    for (const char* guid : {"", "", "", "not a guid", "00000000-0000-0000-0000-000000000000", ""}) {
        CSafePtr<CImage> image = MakeImage(4, 4, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
        // Drops the GUID that MakeImage has just set; the element is added again only for a text
        // that is not empty.
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        if (*guid)
            image->info->ParseXml(std::string("<image><general><image_guid>") + guid + "</image_guid></general></image>");
        SetImageModality(image->info, rqitIntra);
        utils.SetImageTypeExportType(rqitIntra, 5);
        ASSERT_TRUE(Create(image));
        const std::string uid = Tag(*info, 0x0008, 0x0018);
        // insert reports false in second when the UID is already in the set, which means two
        // images share it.
        EXPECT_TRUE(uids.insert(uid).second) << "repeated " << uid;
        // Keeps the image, whose info now holds its UID, for the export after the loop.
        made.push_back(image);
    }
    // Stored with the image: its next export has the same UID.
    ASSERT_TRUE(Create(made[0]));
    // A count of 1 means the UID is one of those handed out above; a newly made one would not be
    // in the set.
    EXPECT_EQ(uids.count(Tag(*info, 0x0008, 0x0018)), 1u);
}

// ---- Single-attribute writers ----


struct TWriterTask {
    // Public, so a test can fill in what its writer needs, such as ImageType, Options or the
    // histogram limits.
    TDcmDataUtilsTaskInfo task;
    // Sets up by hand the parts of a task that the writers read, so that one writer can run
    // without a whole export. The device text goes into the XML as it is. ImageType and the
    // records keep their initial values unless the test sets them.
    explicit TWriterTask(TDcmExportType type, const std::string& device = "", unsigned width = 4, unsigned height = 4)
    {
        EnsureDcmConversionDictionary();
        task.Image = MakeImage(width, height, 1, 8, 1, CImage::TypeGrey, [](unsigned, unsigned i) { return int(i); });
        task.Image->info->ParseXml("<image><device_data>" + device + "</device_data></image>");
        // Source and pixel image are the same object here, as no conversion takes place.
        task.PixelImage = task.Image;
        // Starts empty, so any element found later was put there by the writer under test.
        task.TargetDataSet = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo());
        task.ExportType = type;
        task.OutputCount = 1;
        task.Outputs.resize(1);
    }
    std::string Value(std::uint16_t group, std::uint16_t element) { return Tag(*task.TargetDataSet, group, element); }
    // Needed beside Value, because several writers differ in whether they leave an element out or
    // write it empty.
    bool Has(std::uint16_t group, std::uint16_t element)
    {
        return task.TargetDataSet->TagExists(TDicomTag(group, element));
    }
};

// Builds one attribute of the device data; results can be joined with +. The texts are not
// escaped, so they must not contain characters special to XML.
std::string Device(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}


TEST(DcmAttributeWriters, ManufacturerByDeviceModel)
{
    TDcmDataUtils utils;
    struct {
        const char* device;
        TDcmExportType type;
        const char* manufacturer;
    } cases[] = {{"trm-450", 1, "Tirasel"},
                 {"Quentar3Dx", 1, "HALVIK"},
                 {"Pan Trova Plus", 1, "Brannic Group Oy"},
                 {"VQ3", 1, "OSTRELLE DENTAL"},
                 {"", 1, ""},
                 {"", 8, "UNKNOWN"}};
    // Without a device, type 1 writes the element empty and type 8 writes UNKNOWN. In both cases
    // the element must exist, which the last check of the loop makes sure of.
    for (const auto& entry : cases) {
        TWriterTask w(entry.type, Device("device_name", entry.device));
        utils.WriteManufacturer(w.task);
        EXPECT_EQ(w.Value(0x0008, 0x0070), entry.manufacturer) << entry.device;
        EXPECT_TRUE(w.Has(0x0008, 0x0070));
    }
    TWriterTask unlisted(1, Device("device_name", "Some Other Unit"));
    utils.WriteManufacturer(unlisted.task);
    // A model outside the table still gets some manufacturer; the test does not fix which one.
    EXPECT_FALSE(unlisted.Value(0x0008, 0x0070).empty());

    TWriterTask serial(1, Device("camera_hw_id", "HW-9"));
    utils.WriteDeviceSerialNumber(serial.task);
    EXPECT_EQ(serial.Value(0x0018, 0x1000), "HW-9");
    TWriterTask none(1);
    utils.WriteDeviceSerialNumber(none.task);
    // An unknown serial number leaves the element out, unlike Manufacturer, which is written
    // empty.
    EXPECT_FALSE(none.Has(0x0018, 0x1000));
}

// Anatomic regions are written in SNOMED CT codes; the modifier of an
// intra-oral image without teeth keeps its SNOMED 3 code.
TEST(DcmAttributeWriters, AnatomicRegionsAreSnomedCtCodes)
{
    TDcmDataUtils utils;
    struct {
        const char* what;
        TDcmExportType type;
        TRQImageType imageType;
        const char* program;
        const char* code;
        const char* meaning;
        const char* modifier;  // "" for none
    } cases[] = {
        {"panoramic TMJ program", 3, rqitPanorama, "TMJ lateral", "53620006", "Temporomandibular joint", ""},
        {"panoramic program", 3, rqitPanorama, "Standard", "661005", "Jaw region", ""},
        {"cephalometric", 1, rqitCephalo, "", "89546000", "Skull", ""},
        {"intra-oral without teeth", 5, rqitIntra, "", "661005", "Jaw region", "T-51005"},
        {"enhanced CT", 8, rqitCBCTVolume, "", "661005", "Jaw region", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWriterTask w(c.type, Device("program_name", c.program));
        // Set by hand, since TWriterTask fills in the export type but not the image type, and the
        // region depends on both.
        w.task.ImageType = c.imageType;
        utils.WriteAnatomicRegionSequence(w.task);
        TDcmXmlInfo& ds = *w.task.TargetDataSet;
        ASSERT_TRUE(ds.OpenSequence(false, TDicomTag(0x0008, 0x2218)));
        ASSERT_TRUE(ds.OpenNextItem(false));
        EXPECT_EQ(Tag(ds, 0x0008, 0x0100), c.code);
        EXPECT_EQ(Tag(ds, 0x0008, 0x0102), "SCT");
        EXPECT_EQ(Tag(ds, 0x0008, 0x0104), c.meaning);
        // The modifier is nested inside the region item, so it is opened while that item is open,
        // and everything is closed from the inside out. The region of an image without a modifier
        // must have no such sequence at all.
        const bool modified = ds.OpenSequence(false, TDicomTag(0x0008, 0x2220));
        EXPECT_EQ(modified, *c.modifier != 0);
        if (modified) {
            ASSERT_TRUE(ds.OpenNextItem(false));
            EXPECT_EQ(Tag(ds, 0x0008, 0x0100), c.modifier);
            EXPECT_EQ(Tag(ds, 0x0008, 0x0102), "SNM3");
            ds.CloseItem();
            ds.CloseSequence();
        }
        ds.CloseItem();
        ds.CloseSequence();
    }
}

// Time and current are rounded to whole numbers: 0.0126 seconds are 12.6 milliseconds and give 13,
// 7.5 gives 8 and 7.49 gives 7. The voltage accepts a decimal comma and is cut after two decimals,
// so 70.456 gives 70.45 and not 70.46.
TEST(DcmAttributeWriters, ExposureValuesRoundAndRemove)
{
    TDcmDataUtils utils;
    struct {
        const char* time;
        const char* current;
        const char* kv;
        const char* exposure;
        const char* tube;
        const char* kvp;
    } cases[] = {{"0.0126", "7.5", "66,5", "13", "8", "66.5"}, {"0.0124", "7.49", "70.456", "12", "7", "70.45"}};
    for (const auto& entry : cases) {
        TWriterTask w(1, Device("exposure_time", entry.time) + Device("X_ray_tube_mA", entry.current) +
                             Device("X_ray_tube_kV", entry.kv));
        utils.WriteExposureTime(w.task);
        utils.WriteXRayTubeCurrent(w.task);
        utils.WriteKVP(w.task);
        EXPECT_EQ(w.Value(0x0018, 0x1150), entry.exposure);
        EXPECT_EQ(w.Value(0x0018, 0x1151), entry.tube);
        EXPECT_EQ(w.Value(0x0018, 0x0060), entry.kvp);
    }
    TWriterTask empty(1);
    // Put there beforehand to show that the writer removes an old value when the device data has
    // none, instead of leaving it standing.
    empty.task.TargetDataSet->SetTagValue("80", TDicomTag(0x0018, 0x0060));
    utils.WriteKVP(empty.task);
    EXPECT_FALSE(empty.Has(0x0018, 0x0060));
    // For type 9 the element has to stay, but empty, when the voltage is unknown.
    TWriterTask ct(9);
    utils.WriteKVP(ct.task);
    EXPECT_TRUE(ct.Has(0x0018, 0x0060));
    EXPECT_EQ(ct.Value(0x0018, 0x0060), "");

    TWriterTask dose(1, Device("dose", "250"));
    utils.WriteXRayAcquisitionDoseModule(dose.task);
    // The stored dose is divided by 100 on the way: 250 becomes 2.5.
    EXPECT_EQ(dose.Value(0x0018, 0x115E), "2.5");
}

TEST(DcmAttributeWriters, GeometryAndHistogram)
{
    TDcmDataUtils utils;
    TWriterTask w(1, "", 100, 80);
    SetVoxelSize(w.task.Image->info, 0.1, 0.2, 0.5, true);
    utils.WriteImageOrientationPatient(w.task);
    utils.WriteImagePositionPatient(w.task, 0);
    EXPECT_EQ(w.Value(0x0020, 0x0037), "1\\0\\0\\0\\1\\0");
    // The volume is centred on the origin: 100 columns of 0.1 start at -5, 80 rows of 0.2 at -8,
    // and the single frame of 0.5 lies at half its height, 0.25.
    EXPECT_EQ(w.Value(0x0020, 0x0032), "-5\\-8\\0.25");

    TWriterTask h(1);
    // The limits are set directly, because no export has measured the pixels here. 0 to 4095 are
    // 4096 values, which 256 bins divide into 16 each.
    h.task.PixelMin = 0;
    h.task.PixelMax = 4095;
    utils.WriteImageHistogramModule(h.task);
    // The second call adds an item to the sequence instead of replacing the first, so two items
    // are expected below.
    utils.WriteImageHistogramModule(h.task);
    TDcmXmlInfo& ds = *h.task.TargetDataSet;
    ASSERT_TRUE(ds.OpenSequence(false, TDicomTag(0x0060, 0x3000)));
    int items = 0;
    for (bool first = true; ds.OpenNextItem(!first); first = false) {
        ++items;
        EXPECT_EQ(Stored(ds, TDicomTag(0x0060, 0x3002)), "256");
        EXPECT_EQ(Stored(ds, TDicomTag(0x0060, 0x3008)), "16");
        ds.CloseItem();
    }
    EXPECT_EQ(items, 2);
}

TEST(DcmAttributeWriters, PortsForSlotTitlesAndTomographyAreas)
{
    TDcmDataUtils utils;
    TDcmConversionPorts ports;
    std::string askedGuid;
    // Notes the GUID it is asked for, so the test can check that the writer passes the series of
    // the task and not another one.
    ports.GetTemplateSlotTitle = [&askedGuid](TDcmRecordAccess*, const std::string& seriesGuid) {
        askedGuid = seriesGuid;
        return std::string("Upper left molars");
    };
    // Stands in for the tomography code: a vt_left child in the image XML means the left side, and
    // its absence means no side.
    ports.GetVTImageSide = [](const CSafePtr<CXmlTreeNode>& xml) {
        return xml->GetChild("vt_left").Get() ? dvsLeft : dvsNone;
    };
    utils.SetConversionPorts(ports);

    TWriterTask w(5);
    TTestRecord fmSeries("full_mouth_series");
    // The task keeps a plain pointer, so fmSeries has to live as long as the writers are called.
    w.task.FMSeries = &fmSeries;
    w.task.Series = CSafePtr<CImageSeries>(new CImageSeries(CGuid(0)));
    SetImageNotes(w.task.Image->info, "notes");
    // With this option the slot title takes precedence over the notes, although the image has
    // both.
    w.task.Options = dcoSlotTitleToImageComments;
    utils.WriteImageComments(w.task);
    EXPECT_EQ(w.Value(0x0020, 0x4000), "Upper left molars");
    EXPECT_EQ(askedGuid, w.task.Series->GetGuid().GetString());
    w.task.Options = 0;
    utils.WriteImageComments(w.task);
    // The second call runs on the same data set, so it also shows that the title written before is
    // replaced.
    EXPECT_EQ(w.Value(0x0020, 0x4000), "notes");

    std::string laterality;
    // With no side from the port, an intra-oral image counts as both sides; the L below comes from
    // the port alone.
    EXPECT_EQ(utils.GetImageLaterality(w.task, laterality), "B");
    w.task.Image->info->GetOrAddChild("vt_left");
    EXPECT_EQ(utils.GetImageLaterality(w.task, laterality), "L");
    w.task.ExportType = 8;
    w.task.ImageType = rqitCBCTVolume;
    // The child is removed first, so that U follows from the change to a volume and not from the
    // port.
    w.task.Image->info->RemoveNode(w.task.Image->info->GetChild("vt_left"));
    EXPECT_EQ(utils.GetImageLaterality(w.task, laterality), "U");
}

}  // namespace
