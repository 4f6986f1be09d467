#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg/JpegMarkers.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"
#include "image/XmlChildren.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

constexpr std::uint32_t kJpgId = 0x79F771B1;
const char* kQuality100 =
    "<image_format_params name=\"jpeg\"><param name=\"quality\"><value>100</value></param></image_format_params>";

sJpegStreamInfo ParseFile(const std::string& path)
{
    sJpegStreamInfo info;
    std::string error;
    EXPECT_TRUE(ParseJpegStream(ReadBytes(path), info, error)) << error;
    return info;
}

std::vector<std::string> MarkersOf(const sJpegStreamInfo& info, int code)
{
    std::vector<std::string> texts;
    for (const auto& m : info.markers)
        if (m.code == code) texts.push_back(m.data);
    return texts;
}

} // namespace

struct JpegCase {
    unsigned bits;
    unsigned type;
    unsigned maxValue;
    unsigned tolerance;
};

class JpegRoundTrip : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegRoundTrip, PixelsAndInformationSurvive)
{
    const JpegCase c = GetParam();
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(40, 24, c.bits, c.type, 1, c.maxValue);
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "Bitewing");
    image->extraText = "user-7";
    const std::string path = dir.File("a.jpg");
    SaveJpeg(path.c_str(), image.Get(), kQuality100);
    CSafePtr<CImage> loaded = LoadJpeg(path.c_str());
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->width, 40u);
    EXPECT_EQ(loaded->height, 24u);
    EXPECT_EQ(loaded->type, c.type);
    EXPECT_EQ(loaded->bits, c.bits <= 8 ? 8u : 12u);
    EXPECT_EQ(loaded->bytesPerPixel, image->bytesPerPixel);
    EXPECT_EQ(loaded->frameCount, 1u);
    EXPECT_LE(MaxDifference(*image, *loaded), c.tolerance);
    EXPECT_EQ(InfoValue(*loaded, "general", "title"), "Bitewing");
    EXPECT_EQ(loaded->extraText, "user-7");
    const sJpegStreamInfo info = ParseFile(path);
    EXPECT_EQ(info.precision, c.bits <= 8 ? 8 : 12);
    EXPECT_EQ(MarkersOf(info, kJpegApp1Marker), std::vector<std::string>{"[QVImageUserID]=user-7"});
    EXPECT_TRUE(MarkersOf(info, kJpegApp2Marker).empty());
    ASSERT_EQ(MarkersOf(info, kJpegComMarker).size(), 1u);
    EXPECT_EQ(MarkersOf(info, kJpegComMarker)[0].rfind("[QVImageInfo]=<image>", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegRoundTrip,
                         ::testing::Values(JpegCase{8, CImage::TypeGrey, 255, 3}, JpegCase{8, CImage::TypeColour, 255, 8},
                                           JpegCase{12, CImage::TypeGrey, 4095, 40},
                                           JpegCase{12, CImage::TypeColour, 4095, 120}));

TEST(Jpeg, ColourFileHoldsRedGreenBlue)
{
    ScratchDir dir;
    CSafePtr<CImage> image(new CImage(16, 16, 8, 0, 1, CImage::TypeColour));
    unsigned char* p = image->GetFrameBuffer(0);
    for (unsigned i = 0; i < 256; ++i) {
        p[i * 3] = 250; // blue in memory
        p[i * 3 + 1] = 0;
        p[i * 3 + 2] = 0;
    }
    const std::string path = dir.File("blue.jpg");
    SaveJpeg(path.c_str(), image.Get(), kQuality100);
    // Decode with the bare library: the file's first sample is red.
    const std::string bytes = ReadBytes(path);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> row(16 * 3);
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    EXPECT_LT(row[0], 10);
    EXPECT_GT(row[2], 240);
    CSafePtr<CImage> loaded = LoadJpeg(path.c_str());
    EXPECT_GT(loaded->GetFrameBuffer(0)[0], 240);
    EXPECT_LT(loaded->GetFrameBuffer(0)[2], 10);
}

TEST(Jpeg, DensityFromAndToCalibration)
{
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    SetCalibratedPixelSize(*image, "0.5", "0.25");
    const std::string path = dir.File("c.jpg");
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    const sJpegStreamInfo info = ParseFile(path);
    EXPECT_TRUE(info.jfif);
    EXPECT_EQ(info.density.unit, 1);
    EXPECT_EQ(info.density.x, 50u);
    EXPECT_EQ(info.density.y, 101u);
    // The calibration in the XML wins over the density.
    CSafePtr<CImage> loaded = LoadJpeg(path.c_str());
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.5");

    // Without calibration in the XML the density gives the pixel size.
    CSafePtr<CImage> plain = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg(path.c_str(), plain.Get(), nullptr);
    WriteBytes(path, SpliceJpegMarkers(ReadBytes(path), {1, 50, 101}, {}));
    loaded = LoadJpeg(path.c_str());
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.508");
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_height"), "0.251485");
    WriteBytes(path, SpliceJpegMarkers(ReadBytes(path), {2, 100, 100}, {}));
    EXPECT_EQ(InfoValue(*LoadJpeg(path.c_str()), "calibration", "pixel_width"), "0.1");
    WriteBytes(path, SpliceJpegMarkers(ReadBytes(path), {0, 100, 100}, {}));
    EXPECT_EQ(InfoValue(*LoadJpeg(path.c_str()), "calibration", "pixel_width"), "<none>");
    EXPECT_NE(LoadJpegInfo(path.c_str()).find("<general"), std::string::npos);
}

TEST(Jpeg, LongInformationSplitsIntoNumberedComments)
{
    CSafePtr<CImage> image = MakeImage(8, 8, 8, CImage::TypeGrey, 1, 255);
    auto general = GetOrAddElementChild(image->info, "general");
    SetAttributeChildText(general, "title", "x");
    const std::size_t base = image->GetInfoXmlText().size() - 1;
    SetAttributeChildText(general, "title", std::string(65519 - base, 'x'));
    ASSERT_EQ(image->GetInfoXmlText().size(), 65519u);
    tJpegMarkers markers = BuildImageInfoMarkers(*image);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].data.size(), 65533u);
    const std::string title(65520 - base, 'x');
    SetAttributeChildText(general, "title", title);
    markers = BuildImageInfoMarkers(*image);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1].data, "[QVImageInfo2]=" + image->GetInfoXmlText().substr(65519));
    // Read back through a real file.
    ScratchDir dir;
    const std::string path = dir.File("long.jpg");
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(InfoValue(*LoadJpeg(path.c_str()), "general", "title"), title);
}

TEST(Jpeg, ChunksJoinByNumber)
{
    CImage image(1, 1, 8, 0, 1, CImage::TypeGrey);
    // Out of order, a duplicate chunk 1 ("01"), a foreign comment.
    const tJpegMarkers shuffled{{kJpegComMarker, "[QVImageInfo2]=<general><Attribute name=\"a\">1</Attribute>"},
                                {kJpegComMarker, "a foreign comment"},
                                {kJpegComMarker, "[QVImageInfo]=<image>"},
                                {kJpegComMarker, "[QVImageInfo01]=<ignored>"},
                                {kJpegComMarker, "[QVImageInfo3]=</general></image>"},
                                {kJpegApp1Marker, "[QVImageUserID]=me"}};
    ReadImageInfoMarkers(shuffled, image);
    EXPECT_EQ(InfoValue(image, "general", "a"), "1");
    EXPECT_EQ(image.extraText, "me");
    // Number order, not text order: 9 before 10.
    tJpegMarkers ordered{{kJpegComMarker, "[QVImageInfo10]=</general></image>"},
                         {kJpegComMarker, "[QVImageInfo9]=<Attribute name=\"b\">2</Attribute>"},
                         {kJpegComMarker, "[QVImageInfo]=<image><general>"}};
    for (int n = 2; n <= 8; ++n) ordered.push_back({kJpegComMarker, "[QVImageInfo" + std::to_string(n) + "]= "});
    ReadImageInfoMarkers(ordered, image);
    EXPECT_EQ(InfoValue(image, "general", "b"), "2");
    // The last APP1 decides, also when it is not ours.
    ReadImageInfoMarkers({{kJpegApp1Marker, "[QVImageUserID]=me"}, {kJpegApp1Marker, "Exif"}}, image);
    EXPECT_EQ(image.extraText, "");
    // A chunk too short for its number and the two skipped characters.
    EXPECT_THROW(ReadImageInfoMarkers({{kJpegComMarker, "[QVImageInfo3"}}, image), std::out_of_range);
}

TEST(Jpeg, FrameCountMarker)
{
    EXPECT_EQ(GetFramesOnImage({}), 1);
    EXPECT_EQ(GetFramesOnImage({{kJpegApp2Marker, "[QVFramesOnImage]=3"}}), 3);
    EXPECT_EQ(GetFramesOnImage({{kJpegApp2Marker, "ICC_PROFILE"}, {kJpegApp2Marker, "[QVFramesOnImage]=3"}}), 1);
    EXPECT_EQ(GetFramesOnImage({{kJpegApp2Marker, "[QVFramesOnImage]=abc"}}), 0);
}

TEST(Jpeg, QualityParameter)
{
    const auto wrap = [](const std::string& value, const char* key = "jpeg") {
        return std::string("<image_format_params name=\"") + key + "\"><param name=\"quality\"><value>" + value +
               "</value></param></image_format_params>";
    };
    const std::vector<std::pair<std::string, int>> cases{{"150", 100}, {"-3", 0}, {"77.9", 77}, {"abc", 0}, {"55", 55}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReadJpegQuality(wrap(text).c_str()), expected) << text;
    EXPECT_EQ(ReadJpegQuality(nullptr), 90);
    EXPECT_EQ(ReadJpegQuality(wrap("20", "jpeg2000").c_str()), 90);
    const std::string all = "<all_image_format_params>" + wrap("20", "jpeg2000") + wrap("30") + "</all_image_format_params>";
    EXPECT_EQ(ReadJpegQuality(all.c_str()), 30);
}

TEST(Jpeg, TwelveBitDispatchAndLimits)
{
    ScratchDir dir;
    const std::string path = dir.File("d.jpg");
    CSafePtr<CImage> image = MakeImage(16, 8, 14, CImage::TypeGrey, 1, 4095);
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(ParseFile(path).precision, 12);
    image->GetFrameBuffer(0)[0] = 0xFF;
    image->GetFrameBuffer(0)[1] = 0x1F; // 8191: 13 bits
    std::string message;
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { SaveJpeg(path.c_str(), image.Get(), nullptr); }, &message),
              Err(kJpgId, 0x200004));
    EXPECT_EQ(message, "Too high image resolution (14). Only up to 12 bit/per color resolution is supported");
    EXPECT_FALSE(CanSaveJpeg(image.Get()));
    // A sample above 4095 in an image that claims 12 bits is refused too.
    image->bits = 12;
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { SaveJpeg(path.c_str(), image.Get(), nullptr); }), Err(kJpgId, 0x200004));
    CSafePtr<CImage> floating(new CImage(4, 4, 32, 0, 1, CImage::TypeFloat));
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { SaveJpeg(path.c_str(), floating.Get(), nullptr); }), Err(kJpgId, 0x200004));
}

TEST(Jpeg, TwelveBitFileFoundByProbe)
{
    ScratchDir dir;
    RegisterJpegFormat(true, true);
    CSafePtr<CImage> image = MakeImage(16, 8, 12, CImage::TypeGrey, 1, 4095);
    const std::string path = dir.File("noext");
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    EXPECT_TRUE(ProbeJpeg(path.c_str()));
    CImageFormatContainer container;
    CSafePtr<CImage> loaded = container.Load(path.c_str(), true);
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->bits, 12u);
    EXPECT_EQ(loaded->bytesPerPixel, 2u);
    EXPECT_NE(LoadJpegInfo(path.c_str()).find("<image"), std::string::npos);
}

TEST(Jpeg, MultiFrameImageIsRefused)
{
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(8, 8, 8, CImage::TypeGrey, 3, 255);
    const std::string path = dir.File("m.jpg");
    EXPECT_FALSE(CanSaveJpeg(image.Get()));
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { SaveJpeg(path.c_str(), image.Get(), nullptr); }), Err(kJpgId, 0x200004));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Jpeg, FramesMarkerOfOlderFilesCreatesFrames)
{
    ScratchDir dir;
    const std::string path = dir.File("f.jpg");
    CSafePtr<CImage> image = MakeImage(8, 8, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg(path.c_str(), image.Get(), nullptr);
    WriteBytes(path, SpliceJpegMarkers(ReadBytes(path), {}, {{kJpegApp2Marker, "[QVFramesOnImage]=3"}}));
    EXPECT_EQ(LoadJpeg(path.c_str())->frameCount, 3u);
}

TEST(Jpeg, LoadErrors)
{
    ScratchDir dir;
    const std::string text = dir.File("t.jpg");
    WriteBytes(text, "hello, not a picture");
    std::string message;
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(text.c_str()); }, &message), Err(kJpgId, 0x2003E8));
    EXPECT_EQ(message, "Fatal libijg error. Library reports:\n Not a JPEG file: starts with 0x68 0x65");
    EXPECT_FALSE(ProbeJpeg(text.c_str()));
    // The library's messages arrive with their placeholders filled as the
    // library itself fills them.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"abcdef", "Not a JPEG file: starts with 0x61 0x62"},
        {std::string("\xFF\xD8\xFF\x02\x00\x04\x00\x00", 8), "Unsupported marker type 0x02"},
    };
    for (const auto& c : cases) {
        WriteBytes(text, c.bytes);
        ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(text.c_str()); }, &message);
        EXPECT_EQ(message, std::string("Fatal libijg error. Library reports:\n ") + c.message);
    }
    const std::string missing = dir.File("missing.jpg");
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(missing.c_str()); }, &message), Err(0, 0x20FFFF));
    EXPECT_EQ(message, "Unexpected error on reading jpg file " + missing);
}

TEST(Jpeg, DamagedFilesFailCleanly)
{
    ScratchDir dir;
    const std::string path = dir.File("g.jpg");
    for (unsigned bits : {8u, 12u}) {
        CSafePtr<CImage> image = MakeImage(24, 16, bits, CImage::TypeColour, 1, bits == 8 ? 255 : 4095);
        SaveJpeg(path.c_str(), image.Get(), nullptr);
        const std::string good = ReadBytes(path);
        LoadDamagedVariants<eJpgFileExcpt>(path, good, 0, 29, 0x5A, [&] { LoadJpeg(path.c_str()); });
    }
}

// A file that ends before its picture does: the library fills the rest with
// grey, and the image says so instead of passing for whole. Each grey and
// colour picture, read whole and cut short.
TEST(JpegDamage, AFileThatEndsEarlySaysSo)
{
    for (const unsigned type : {CImage::TypeGrey, CImage::TypeColour}) {
        SCOPED_TRACE(type);
        ScratchDir dir;
        CSafePtr<CImage> image = MakeImage(200, 160, 8, type, 1, 255);
        const std::string path = dir.File("whole.jpg");
        SaveJpeg(path.c_str(), image.Get(), kQuality100);
        CSafePtr<CImage> whole = LoadJpeg(path.c_str());
        ASSERT_TRUE(whole.Get());
        EXPECT_EQ(GetImageDamageNote(*whole), "");

        const std::string bytes = ReadBytes(path);
        const std::string cutPath = dir.File("cut.jpg");
        {
            std::FILE* out = std::fopen(cutPath.c_str(), "wb");
            ASSERT_TRUE(out);
            std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
            std::fclose(out);
        }
        CSafePtr<CImage> cut = LoadJpeg(cutPath.c_str());
        ASSERT_TRUE(cut.Get());
        EXPECT_EQ(cut->width, 200u);
        EXPECT_NE(GetImageDamageNote(*cut).find(cutPath), std::string::npos) << GetImageDamageNote(*cut);
    }
}

namespace {

// A progressive grey JPEG of 64 x 64 pixels as the library writes it.
std::string ProgressiveGrey()
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = cinfo.image_height = 64;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(64);
    while (cinfo.next_scanline < 64) {
        for (unsigned x = 0; x < 64; ++x) row[x] = static_cast<unsigned char>(x * 3 + cinfo.next_scanline * 2);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string stream(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return stream;
}

TEST(JpegScans, StreamsOfMoreScansThanAPictureMayHaveAreRefusedWithTheCount)
{
    // The last scan of the file repeated: the decoder takes each as one more
    // pass over the picture (52,000 of them took 139 s), warning only.
    const std::string stream = ProgressiveGrey();
    const std::size_t lastScan = stream.rfind("\xFF\xDA");
    ASSERT_NE(lastScan, std::string::npos);
    const std::string body = stream.substr(0, stream.size() - 2);
    const std::string scan = stream.substr(lastScan, stream.size() - 2 - lastScan);
    const auto repeated = [&](std::size_t count, const std::string& between) {
        std::string bytes = body + between;
        for (std::size_t i = 0; i < count; ++i) bytes += scan;
        return bytes + "\xFF\xD9";
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A byte after a comment, which the decoder passes over with a warning,
    // ends the walk over the markers before decoding: the decoder itself
    // counts the scans that follow.
    const Case cases[] = {
        {"scans in a row", repeated(600, "")},
        {"scans after a stray byte", repeated(600, std::string("\xFF\xFE\x00\x03x\x00", 6))},
    };
    ScratchDir dir;
    const std::string path = dir.File("scans.jpg");
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        std::string message;
        EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(path.c_str()); }, &message), Err(kJpgId, 0x2003E8)) << c.what;
        EXPECT_EQ(message, "The JPEG file " + path + " has more than 500 scans; a picture may have at most 500.")
            << c.what;
    }
    // The file as written, and with scans up to the limit, loads.
    for (const std::string& bytes : {stream, repeated(500 - 6, "")}) {
        WriteBytes(path, bytes);
        CSafePtr<CImage> image;
        ASSERT_NO_THROW(image = LoadJpeg(path.c_str()));
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->width, 64u);
    }
}

// What a scan may cost follows the stream's coded bytes: 500 scans of a
// blank picture of 11585 x 11585 pixels in 389 KB (each a pass over 134
// million pixels: 16 s) are refused before the decoder starts, with the
// scans the bytes carry; the decoder itself stops at that count when the walk
// over the markers ends early. Real progressive streams load: the library's
// own progression of a colour picture, and scans up to the count.
TEST(JpegScans, ScansBeyondWhatTheCodedBytesCarryAreRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("blank.jpg");
    const std::string large = BlankProgressiveGrey(11585, 500);
    EXPECT_LT(large.size(), 400000u);
    EXPECT_GT(JpegMostScans(std::uint64_t{11585} * 11585, 262451), 10u);
    const std::uint64_t pixels = std::uint64_t{11585} * 11585;
    const std::uint64_t coded = JpegCodedBytes(large);
    const std::uint64_t most = JpegMostScans(pixels, coded);
    EXPECT_EQ(most, 13u);
    WriteBytes(path, large);
    std::string message;
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(path.c_str()); }, &message), Err(kJpgId, 0x2003E8));
    EXPECT_EQ(message, "The JPEG file " + path + " has 500 scans of its picture of 11585 x 11585 pixels in " +
                           std::to_string(coded) +
                           " bytes of compressed data, which carry at most 13: each scan is a pass over the picture, "
                           "and beyond 1610612736 pixels of passes every 512 pixels need a byte of compressed data.");
    // The information alone is read as before.
    EXPECT_NO_THROW(LoadJpegInfo(path.c_str()));

    // A smaller picture, the scans after a stray byte: the decoder counts
    // them and stops past the count the first scan's bytes carry.
    const std::string strayed = BlankProgressiveGrey(4096, 200, true);
    const std::uint64_t strayMost = JpegMostScans(std::uint64_t{4096} * 4096, JpegCodedBytes(strayed));
    EXPECT_EQ(strayMost, 97u);
    WriteBytes(path, strayed);
    EXPECT_EQ(ErrorOf<eJpgFileExcpt>([&] { LoadJpeg(path.c_str()); }, &message), Err(kJpgId, 0x2003E8));
    EXPECT_NE(message.find("has more than 97 scans of its picture of 4096 x 4096 pixels"), std::string::npos)
        << message;

    // Up to the count, the same streams load.
    for (const auto& [size, scans] : {std::pair{4096u, 97u}, std::pair{1024u, 500u}}) {
        WriteBytes(path, BlankProgressiveGrey(size, scans));
        CSafePtr<CImage> image;
        ASSERT_NO_THROW(image = LoadJpeg(path.c_str())) << size << ", " << scans;
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->width, size);
    }
    // The library's own progression (ten scans) of a colour picture.
    CSafePtr<CImage> colour = MakeImage(1600, 1200, 8, CImage::TypeColour, 1, 255);
    {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr error{};
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = 1600;
        cinfo.image_height = 1200;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_simple_progression(&cinfo);
        EXPECT_EQ(cinfo.num_scans, 10);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < 1200) {
            JSAMPROW rows[1] = {colour->GetFrameBuffer(0) + std::size_t{cinfo.next_scanline} * 1600 * 3};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
        WriteBytes(path, std::string(reinterpret_cast<const char*>(buffer), size));
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    CSafePtr<CImage> loaded;
    ASSERT_NO_THROW(loaded = LoadJpeg(path.c_str()));
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->width, 1600u);
}

// The scans a stream may have, at the edges of the rule: 12 passes over the
// largest picture from no coded bytes, one more for every 256 KB of it (16
// from 1 MB); the largest picture in a progressive encoder's ten scans from
// the bytes its first scan needs at least (a bit a block); the ceiling of
// 500.
TEST(JpegScans, ScansFollowThePixelsAndTheCodedBytes)
{
    const std::uint64_t largest = std::uint64_t{1} << 27;
    struct Case {
        std::uint64_t pixels, coded, most;
    };
    const Case cases[] = {
        {largest, 0, 12},
        {largest, largest / 512 - 1, 12},
        {largest, largest / 512, 13},
        {largest, largest / 64 / 8, 13},
        {largest, 1u << 20, 16},
        {largest, 1u << 30, 500},
        {64 * 64, 0, 500},
        {4096 * 4096, 0, 96},
        {0, 0, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegMostScans(c.pixels, c.coded), c.most) << c.pixels << " pixels, " << c.coded << " bytes";
    EXPECT_GE(JpegMostScans(largest, largest / 64 / 8), 10u);
}

} // namespace

namespace {

// The file with one more component in its frame header (id 4, like the
// others' tables): a picture of four colour components as the header reads.
std::string WithFourthComponent(std::string file)
{
    for (std::size_t at = 2; at + 10 < file.size();) {
        const auto code = static_cast<unsigned char>(file[at + 1]);
        const std::size_t length = (static_cast<unsigned char>(file[at + 2]) << 8) | static_cast<unsigned char>(file[at + 3]);
        if (code >= 0xC0 && code <= 0xC3) {
            const std::size_t count = static_cast<unsigned char>(file[at + 9]);
            file.insert(at + 2 + length, std::string("\x04\x11\x00", 3));
            file[at + 9] = static_cast<char>(count + 1);
            file[at + 2] = static_cast<char>((length + 3) >> 8);
            file[at + 3] = static_cast<char>((length + 3) & 0xFF);
            return file;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

} // namespace

// A picture of four colour components (CMYK, 8 or 12 bits) is refused by the
// load with its cause, the same text the folder scan reads from the header;
// nothing comes back as an empty image without a word.
TEST(Jpeg, FourComponentPicturesAreRefusedWithTheirCause)
{
    ScratchDir dir;
    const std::string cmyk = dir.File("print.jpg");
    ASSERT_EQ(std::system(("convert -size 16x8 xc:red -colorspace CMYK '" + cmyk + "' >/dev/null 2>&1").c_str()), 0)
        << "convert (Debian package imagemagick) failed";
    const std::string twelve = dir.File("twelve.jpg");
    SaveJpeg(twelve.c_str(), MakeImage(16, 8, 12, CImage::TypeColour, 1, 4095).Get(), nullptr);
    WriteBytes(twelve, WithFourthComponent(ReadBytes(twelve)));
    ASSERT_EQ(ParseFile(twelve).components, 4);
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {
        // ImageMagick stores CMYK as YCCK (Adobe transform 2).
        {cmyk, "The JPEG file " + cmyk + " holds CMYK colours coded as YCCK (4 components), which this program cannot "
               "show."},
        {twelve, "The JPEG file " + twelve + " holds 12-bit colours of 4 components, which this program cannot show."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string message;
        CSafePtr<CImage> loaded;
        try {
            loaded = LoadJpeg(c.path.c_str());
        } catch (const eJpgFileExcpt& e) {
            message = e.GetMessage();
        }
        EXPECT_FALSE(loaded.Get());
        EXPECT_EQ(message, c.cause);
        std::string refusal;
        LoadJpegInfoAndRefusal(c.path.c_str(), refusal);
        EXPECT_EQ(refusal, c.cause);
    }
}
