// Colour DICOM files other than RGB: palette colour and the YBR models load as
// RGB through the DICOM library's colour module, sample for sample as the
// library's own dcm2pnm renders the same file.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include "coretal/Exceptions.h"
#include "image/Image.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_colour_test {

using namespace dicomtest;

namespace {

// Samples are long so that 8-bit and 16-bit pictures compare alike. A width of 0 with no samples
// stands for "no picture".
struct Picture
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<long> rgb;  // red, green, blue of each pixel, rows from the top
};

// The library's dcm2pnm (its build with the JPEG decoders, dcmj2pnm) on the
// file, as an ASCII PPM of the given depth; an empty picture when the tool
// refuses the file.
Picture ReferencePicture(const dicomtest::TempFolder& folder, const std::string& path, unsigned bits)
{
    // The depth goes to the tool as the maximum sample size, so its numbers are on the same scale
    // as those of the loaded image; a 16-bit image compared with an 8-bit rendering would differ
    // in nearly every sample.
    const dicomtest::RenderedPicture rendered =
        dicomtest::RenderWithToolkit("dcmj2pnm", path, folder.File("reference.ppm"), "+opn " + std::to_string(bits));
    Picture picture;
    // Three channels mean a colour picture. A refusal and a grey rendering both end here and count
    // as no picture.
    if (rendered.channels != 3)
        return picture;
    picture.width = rendered.width;
    picture.height = rendered.height;
    picture.rgb = rendered.samples;
    return picture;
}

// The loaded image as red, green, blue samples, rows from the top.
Picture LoadedPicture(CImage& image)
{
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    // Gives 1 for 3 bytes per pixel and 2 for 6, the two layouts the lambda below can read.
    const unsigned bytesPerSample = image.bytesPerPixel / image.samplesPerPixel;
    const unsigned char* buffer = image.GetFrameBuffer(0);
    // The index counts samples, not bytes. Two-byte samples lie low byte first: 34 12 reads as
    // 0x34 | (0x12 << 8) = 0x1234.
    auto sample = [&](std::size_t i) -> long {
        return bytesPerSample == 1 ? buffer[i] : buffer[2 * i] | (buffer[2 * i + 1] << 8);
    };
    // Treats the first frame as rows packed without padding. For pixel 1, samples 5, 4 and 3 are
    // appended in that order, which turns blue, green, red into red, green, blue.
    for (std::size_t p = 0; p < std::size_t{image.width} * image.height; ++p) {
        // The image keeps blue, green, red.
        picture.rgb.push_back(sample(3 * p + 2));
        picture.rgb.push_back(sample(3 * p + 1));
        picture.rgb.push_back(sample(3 * p));
    }
    return picture;
}

// The width has to be even because YbrFull422 pairs neighbouring pixels; an odd width would pair
// the end of one row with the start of the next.
constexpr unsigned kWidth = 8;
constexpr unsigned kHeight = 4;

// Three different tables, chosen by channel, so that exchanged channels show up: rising for red,
// falling for green, and steps of 7 modulo 256 for blue.
std::vector<Uint16> Table(int which)
{
    std::vector<Uint16> table(256);
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned value = which == 0 ? i : which == 1 ? 255 - i : (i * 7) % 256;
        // Multiplying by 257 spreads 0 to 255 over the full 16 bits, as 255 * 257 = 65535. Index
        // 10 gives 10 * 257 = 2570 in red, 245 * 257 = 62965 in green and 70 * 257 = 17990 in
        // blue.
        table[i] = static_cast<Uint16>(value * 257);
    }
    return table;
}

// A segmented table of 256 entries: one discrete entry, then a linear ramp to
// the top.
std::vector<Uint16> SegmentedTable() { return {0, 1, 0, 1, 255, 65535}; }

// The flags choose which form of the tables the file carries: plain, segmented or both. The
// descriptors are written in any case, since they describe the expanded table whichever form holds
// the data.
void AddPalette(DcmDataset& data, bool plain, bool segmented)
{
    const DcmTagKey descriptors[] = {DCM_RedPaletteColorLookupTableDescriptor, DCM_GreenPaletteColorLookupTableDescriptor,
                                     DCM_BluePaletteColorLookupTableDescriptor};
    const DcmTagKey tables[] = {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                                DCM_BluePaletteColorLookupTableData};
    const DcmTagKey segments[] = {DCM_SegmentedRedPaletteColorLookupTableData,
                                  DCM_SegmentedGreenPaletteColorLookupTableData,
                                  DCM_SegmentedBluePaletteColorLookupTableData};
    // 256 entries, the first one for pixel value 0, with 16 bits each. The length must match both
    // Table and the expanded segments.
    const Uint16 descriptor[] = {256, 0, 16};
    for (int c = 0; c < 3; ++c) {
        data.putAndInsertUint16Array(descriptors[c], descriptor, 3);
        if (plain) {
            const std::vector<Uint16> table = Table(c);
            data.putAndInsertUint16Array(tables[c], table.data(), static_cast<unsigned long>(table.size()));
        }
        if (segmented) {
            // The six numbers are two segments: 0, 1, 0 is a discrete one with the single value 0,
            // and 1, 255, 65535 is a linear one of 255 entries that ends at 65535. Together they
            // make 1 + 255 = 256 entries, rising by 257 each.
            const std::vector<Uint16> table = SegmentedTable();
            data.putAndInsertUint16Array(segments[c], table.data(), static_cast<unsigned long>(table.size()));
        }
    }
}

ImageSpec PaletteSpec()
{
    ImageSpec spec;
    spec.photometric = "PALETTE COLOR";
    spec.width = kWidth;
    spec.height = kHeight;
    // The indices start 3, 12, 21, reach 255 at i = 28 and wrap to 8 at i = 29. As 9 is odd, none
    // of the 32 repeats, and the top entry of the tables is used as well.
    for (unsigned i = 0; i < kWidth * kHeight; ++i)
        spec.samples.push_back(static_cast<std::int32_t>((i * 9 + 3) % 256));
    return spec;
}

// Colour samples of a small picture with saturated and mixed colours.
std::vector<std::int32_t> RgbSamples()
{
    std::vector<std::int32_t> rgb;
    // Red follows the column, green the row and blue the diagonal, so a swapped axis or channel
    // changes the picture. Blue wraps where x + y reaches 7: 7 * 23 + 100 = 261 becomes 5.
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            rgb.push_back(static_cast<std::int32_t>((x * 32 + 10) % 256));
            rgb.push_back(static_cast<std::int32_t>((y * 60 + 40) % 256));
            rgb.push_back(static_cast<std::int32_t>(((x + y) * 23 + 100) % 256));
        }
    return rgb;
}

ImageSpec YbrSpec(const std::string& photometric)
{
    ImageSpec spec;
    spec.photometric = photometric;
    spec.samplesPerPixel = 3;
    spec.width = kWidth;
    spec.height = kHeight;
    // Zeros of the full size, 8 * 4 * 3 = 96 samples, let MakeImage build a complete image first;
    // the callers then put real samples in their place, except where the colour model alone
    // matters.
    spec.samples.assign(std::size_t{kWidth} * kHeight * 3, 0);
    return spec;
}

// Y, Cb, Cr of the colour samples (full range).
std::vector<Uint8> YbrFull()
{
    const std::vector<std::int32_t> rgb = RgbSamples();
    std::vector<Uint8> ybr;
    // The first pixel (10, 40, 100) gives Y = 37.87, Cb = 163.06 and Cr = 108.12, stored as 38,
    // 163 and 108. The 128 centres the two colour differences so that negative ones fit into a
    // byte.
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const double r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        // Adding 0.5 before the cast rounds to the nearest value. The limits are tested first, so
        // the largest sum is 255.5, which the cast cuts to 255.
        auto clamp = [](double v) { return static_cast<Uint8>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
        ybr.push_back(clamp(0.299 * r + 0.587 * g + 0.114 * b));
        ybr.push_back(clamp(-0.168736 * r - 0.331264 * g + 0.5 * b + 128));
        ybr.push_back(clamp(0.5 * r - 0.418688 * g - 0.081312 * b + 128));
    }
    return ybr;
}

// YBR_FULL_422: two luminance samples, then one Cb and one Cr per pixel pair.
std::vector<Uint8> YbrFull422()
{
    const std::vector<Uint8> full = YbrFull();
    std::vector<Uint8> packed;
    // Takes two pixels a step and reads the second without a check, so the pixel count must be
    // even. The first pair, (38, 163, 108) and (50, 169, 122), packs to 38, 50, 166, 115, the
    // chroma being averaged with halves rounded up. The 32 pixels shrink from 96 bytes to 64.
    for (std::size_t p = 0; p < full.size() / 3; p += 2) {
        packed.push_back(full[3 * p]);
        packed.push_back(full[3 * p + 3]);
        packed.push_back(static_cast<Uint8>((full[3 * p + 1] + full[3 * p + 4] + 1) / 2));
        packed.push_back(static_cast<Uint8>((full[3 * p + 2] + full[3 * p + 5] + 1) / 2));
    }
    return packed;
}

void SetPixels(DcmDataset& data, const std::vector<Uint8>& bytes)
{
    // Replaces the pixel data MakeImage put in; the rest of the header stays as it was.
    data.putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// An RGB file compressed as baseline JPEG, which the encoder stores as
// YBR_FULL_422.
void SaveJpegBaselineYbr(DcmFileFormat& file, const std::string& path)
{
    // The encoder has to be registered before chooseRepresentation, which otherwise finds no codec
    // for the JPEG syntax. The function returns void because the ASSERT macros need it.
    DJEncoderRegistration::registerCodecs();
    DJ_RPLossy params(95);
    DcmDataset* data = file.getDataset();
    ASSERT_TRUE(data->chooseRepresentation(EXS_JPEGProcess1, &params).good());
    ASSERT_TRUE(data->canWriteXfer(EXS_JPEGProcess1));
    OFString photometric;
    data->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    // Without this check the case could pass on a file that holds another colour model and would
    // no longer test the YBR path.
    ASSERT_EQ(photometric, "YBR_FULL_422");
    // The syntax must be the one just chosen, so that the compressed representation is what gets
    // written.
    SaveFile(file, path, EXS_JPEGProcess1);
}

// Holds a function and not a path, because the file can be written only once the running test has
// its temporary folder.
struct ColourCase
{
    const char* name;
    std::function<std::string(const dicomtest::TempFolder&)> write;
    unsigned depth;  // bits of the loaded image
};

// The edit runs between building and saving, so tables or pixels it adds reach the file.
std::string WriteSpec(const dicomtest::TempFolder& folder, const std::string& name, const ImageSpec& spec,
                      const std::function<void(DcmDataset&)>& edit, E_TransferSyntax xfer = EXS_LittleEndianExplicit)
{
    auto file = MakeImage(spec);
    edit(*file->getDataset());
    const std::string path = folder.File(name);
    SaveFile(*file, path, xfer);
    return path;
}

// The palette cases expect 16 bits although their indices stay below 256: the depth of the loaded
// image follows the table entries, not the stored pixels. The YBR cases keep 8 bits.
const ColourCase kCases[] = {
    {"PalettePlainTables",
     [](const dicomtest::TempFolder& f) {
         return WriteSpec(f, "palette.dcm", PaletteSpec(), [](DcmDataset& d) { AddPalette(d, true, false); });
     },
     16},
    {"PaletteSegmentedAndPlainTables",
     [](const dicomtest::TempFolder& f) {
         return WriteSpec(f, "palette-both.dcm", PaletteSpec(), [](DcmDataset& d) { AddPalette(d, true, true); });
     },
     16},
    {"PaletteBigEndian",
     [](const dicomtest::TempFolder& f) {
         return WriteSpec(f, "palette-be.dcm", PaletteSpec(), [](DcmDataset& d) { AddPalette(d, true, false); },
                          EXS_BigEndianExplicit);
     },
     16},
    {"YbrFull",
     [](const dicomtest::TempFolder& f) {
         return WriteSpec(f, "ybr-full.dcm", YbrSpec("YBR_FULL"), [](DcmDataset& d) { SetPixels(d, YbrFull()); });
     },
     8},
    {"YbrFull422",
     [](const dicomtest::TempFolder& f) {
         return WriteSpec(f, "ybr-422.dcm", YbrSpec("YBR_FULL_422"), [](DcmDataset& d) { SetPixels(d, YbrFull422()); });
     },
     8},
    {"YbrFull422InBaselineJpeg",
     [](const dicomtest::TempFolder& f) {
         // This case starts from RGB samples and leaves the change to YBR to the JPEG encoder, so
         // it does not go through WriteSpec.
         ImageSpec spec = YbrSpec("RGB");
         spec.samples = RgbSamples();
         auto file = MakeImage(spec);
         const std::string path = f.File("ybr-jpeg.dcm");
         SaveJpegBaselineYbr(*file, path);
         return path;
     },
     8},
};

class DicomColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(DicomColour, LoadsAsTheLibrarysToolRendersIt)
{
    dicomtest::TempFolder folder;
    const std::string path = GetParam().write(folder);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image->type, CImage::TypeColour);
    EXPECT_EQ(image->bits, GetParam().depth);
    EXPECT_EQ(image->frameCount, 1u);
    const Picture loaded = LoadedPicture(*image);
    // Rendered at the depth the image reports, which was compared with the expected one above.
    const Picture reference = ReferencePicture(folder, path, image->bits);
    // Stops here when the tool gave nothing, so that a missing reference is reported as such and
    // not as a long difference of samples.
    ASSERT_EQ(reference.width, kWidth) << "dcm2pnm wrote no picture";
    ASSERT_EQ(reference.height, kHeight);
    // Equality holds for the lossy JPEG case too: both sides decode the same compressed file, so
    // the loss from encoding is in both.
    EXPECT_EQ(loaded.rgb, reference.rgb);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Files, DicomColour, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// The palette's own entries, independent of the reference tool: each index
// becomes the three table values.
TEST(DicomColourPalette, IndicesBecomeTheTableEntries)
{
    dicomtest::TempFolder folder;
    const ImageSpec spec = PaletteSpec();
    const std::string path = WriteSpec(folder, "palette.dcm", spec, [](DcmDataset& d) { AddPalette(d, true, false); });
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const Picture loaded = LoadedPicture(*image);
    // Guards the indexing below, which reads three loaded samples for each index.
    ASSERT_EQ(loaded.rgb.size(), spec.samples.size() * 3);
    // Pixel 0 has index 3 and must load as 3 * 257 = 771, 252 * 257 = 64764 and 21 * 257 = 5397.
    for (std::size_t p = 0; p < spec.samples.size(); ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(loaded.rgb[3 * p + c], Table(c)[static_cast<std::size_t>(spec.samples[p])]) << p << " " << c;
}

// The YBR models come out as the colours they encode (within the rounding of
// the library's conversion).
TEST(DicomColourYbr, ColoursAreRecovered)
{
    dicomtest::TempFolder folder;
    // Uses the full model and not the 4:2:2 one: there neighbouring pixels share averaged chroma,
    // and the original colours would not come back within so small a tolerance.
    const std::string path =
        WriteSpec(folder, "ybr-full.dcm", YbrSpec("YBR_FULL"), [](DcmDataset& d) { SetPixels(d, YbrFull()); });
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const Picture loaded = LoadedPicture(*image);
    const std::vector<std::int32_t> rgb = RgbSamples();
    ASSERT_EQ(loaded.rgb.size(), rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i)
        EXPECT_NEAR(loaded.rgb[i], rgb[i], 3) << i;  // the library's integer conversion
}

// A palette the library cannot expand (segmented tables only) and a colour
// model it does not know keep the colour refusal.
TEST(DicomColourRefusal, WhatTheLibraryCannotRenderIsRefused)
{
    dicomtest::TempFolder folder;
    const std::string segmented =
        WriteSpec(folder, "segmented.dcm", PaletteSpec(), [](DcmDataset& d) { AddPalette(d, false, true); });
    ImageSpec unknown = YbrSpec("YBR_ICT");
    const std::string ict = WriteSpec(folder, "ict.dcm", unknown, [](DcmDataset&) {});
    // The number starts at 0 for each file, so a load that succeeds without throwing fails the
    // check of the error code.
    for (const std::string& path : {segmented, ict}) {
        unsigned number = 0;
        std::string message;
        try {
            LoadDicomImage(path.c_str());
        } catch (const eDcmFileExcpt& e) {
            number = e.ErrorNumber;
            message = e.GetMessage();
        }
        EXPECT_EQ(number, kDcmErrUnsupportedColour) << path;
        EXPECT_NE(message.find("Only BW or RGB are currently supported."), std::string::npos) << message;
        // The tool must refuse the file as well, which ties the refusal to what the library can
        // render.
        EXPECT_TRUE(ReferencePicture(folder, path, 8).rgb.empty()) << "the reference tool renders " << path;
    }
}

// A loaded palette image saves as RGB and loads back with the same colours.
TEST(DicomColourPalette, SavesAsRgb)
{
    dicomtest::TempFolder folder;
    const std::string path =
        WriteSpec(folder, "palette.dcm", PaletteSpec(), [](DcmDataset& d) { AddPalette(d, true, false); });
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const std::string saved = folder.File("saved.dcm");
    SaveDicomImage(saved.c_str(), image.Get(), nullptr);
    CSafePtr<CImage> again = LoadDicomImage(saved.c_str());
    // Comparing two loads, not the stored bytes, leaves the saved layout open and demands that no
    // 16-bit sample changes on the way.
    EXPECT_EQ(LoadedPicture(*again).rgb, LoadedPicture(*image).rgb);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(saved.c_str()).good());
    OFString photometric;
    file.getDataset()->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    EXPECT_EQ(photometric, "RGB");
    // The pixels are now colours and no longer indices, so the palette tables must not be carried
    // along.
    EXPECT_FALSE(file.getDataset()->tagExists(DCM_RedPaletteColorLookupTableData));
}

}  // namespace

}  // namespace dicom_colour_test
