/*
 * Saves and loads small JPEG 2000 files and holds the results against the expected boxes, pixels,
 * information, errors and damage notes, and in places against OpenJPEG's own decoder. The usual
 * path is to save an image, find a box or marker in the bytes, change it, write the file again and
 * load it. The palette tests build their files box by box instead, around a codestream of palette
 * indices cut out of a saved image. Each test works in its own ScratchDir, but the memory probe
 * that one of them sets is shared state and has to be put back.
 */
#include <gtest/gtest.h>

#include <openjpeg.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "formats/FormatCommon.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "image/ImageDamage.h"
#include "image/XmlChildren.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// The id expected beside the error code in these tests; the one exception is the size error of
// LoadJpeg2000Info, which is expected with id 0.
constexpr std::uint32_t kJp2Id = 0x74702AED;

// The types come in file order, and the children of a box follow it directly in the same flat
// list: 'ihdr' and 'colr' stand right after 'jp2h'. The second argument of ReadJp2Boxes asks for
// the children; with false only the top level is listed.
std::vector<std::string> BoxTypes(const std::string& path)
{
    std::vector<std::string> types;
    for (const sJp2Box& box : ReadJp2Boxes(ReadBytes(path), true)) types.push_back(box.type);
    return types;
}

// Gives the first box of the type, or null when there is none. The pointer goes into the caller's
// vector: with a temporary vector it holds only to the end of that statement, so such callers copy
// the data at once.
const sJp2Box* FindBox(const std::vector<sJp2Box>& boxes, const std::string& type)
{
    for (const sJp2Box& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// Contents of a 'resc' or 'resd' box: vertical numerator and denominator, horizontal numerator and
// denominator, each as two bytes with the high byte first, then one exponent byte for each
// direction. ResData(1, 2, 1, 2, 5, 5) is the ten bytes 00 01 00 02 00 01 00 02 05 05, that is 1/2
// x 10^5 = 50000 pixels a metre both ways.
std::string ResData(int vn, int vd, int hn, int hd, int ve, int he)
{
    std::string d;
    for (int v : {vn, vd, hn, hd}) {
        d += static_cast<char>((v >> 8) & 0xFF);
        d += static_cast<char>(v & 0xFF);
    }
    d += static_cast<char>(ve);
    d += static_cast<char>(he);
    return d;
}

// Rebuilds a saved file with other header boxes and trailing boxes.
std::string Rebuild(const std::string& saved, const std::string& extraHeader, const std::string& tail)
{
    // Only the top level is listed here, so that 'jp2h' comes as one block of data which is opened
    // separately below.
    const auto boxes = ReadJp2Boxes(saved, false);
    // The signature box is 12 bytes long (length, type and four bytes of content) and is copied as
    // it stands; the loop therefore skips it, or it would be there twice.
    std::string out = saved.substr(0, 12);
    for (const sJp2Box& box : boxes) {
        if (box.type == "jP  ") continue;
        if (box.type == "jp2h") {
            std::string header;
            // The old 'res ' box is dropped along with the 'xml ' box further down, so the rebuilt
            // file holds just the calibration that the caller passes in. The extra boxes go behind
            // the kept ones, which leaves 'ihdr' first.
            for (const sJp2Box& inner : ReadJp2Boxes(box.data, false))
                if (inner.type != "res ") header += Jp2Box(inner.type, inner.data);
            out += Jp2Box("jp2h", header + extraHeader);
        } else if (box.type != "xml ") {
            out += Jp2Box(box.type, box.data);
        }
    }
    return out + tail;
}

} // namespace

struct Jp2Case {
    unsigned bits;
    unsigned type;
};

class Jpeg2000RoundTrip : public ::testing::TestWithParam<Jp2Case> {};

TEST_P(Jpeg2000RoundTrip, LosslessPixelsBoxesAndInformation)
{
    const Jp2Case c = GetParam();
    ScratchDir dir;
    // The last argument is the largest sample of the depth: 255 for 8 bits, 4095 for 12 and 65535
    // for 16.
    CSafePtr<CImage> image = MakeImage(37, 21, c.bits, c.type, 1, (1u << c.bits) - 1);
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "Pano");
    const std::string path = dir.File("a.j2k");
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    // The file name ends in .j2k, yet a boxed file is expected: bytes 4 to 7 hold the type of the
    // first box, after its four length bytes.
    EXPECT_EQ(ReadBytes(path).substr(4, 4), "jP  ");
    // The list has no 'res ' box because the image carries no calibration, and the XML stands
    // behind the codestream.
    EXPECT_EQ(BoxTypes(path), (std::vector<std::string>{"jP  ", "ftyp", "jp2h", "ihdr", "colr", "jp2c", "xml "}));
    const auto boxes = ReadJp2Boxes(ReadBytes(path), true);
    const std::string ihdr = FindBox(boxes, "ihdr")->data;
    // Above 12 bits the bits that the pixels use are the precision.
    const unsigned precision = c.bits <= 12 ? c.bits : image->ComputeUsedBits();
    // Byte 10 of 'ihdr' follows four bytes of height, four of width and two of component count. It
    // holds the bit depth less one, so 8-bit samples give 7.
    EXPECT_EQ(static_cast<unsigned char>(ihdr[10]), precision - 1);
    // The last byte of 'colr' is the low byte of the enumerated colour space: 16 is sRGB, 17 is
    // greyscale.
    EXPECT_EQ(FindBox(boxes, "colr")->data.back(), c.type == CImage::TypeColour ? 16 : 17);
    // The XML is stored with a closing zero byte, which belongs to the data of the box.
    EXPECT_EQ(FindBox(boxes, "xml ")->data.back(), '\0');
    CSafePtr<CImage> loaded = LoadJpeg2000Image(path.c_str());
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->bits, precision);
    EXPECT_EQ(loaded->bytesPerPixel, image->bytesPerPixel);
    EXPECT_EQ(loaded->type, c.type);
    EXPECT_EQ(MaxDifference(*image, *loaded), 0u);
    EXPECT_EQ(InfoValue(*loaded, "general", "title"), "Pano");
    // Without calibration in the saved image the loader must not make one up: the value has to be
    // missing, not zero or a default.
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "<none>");
}

// 12 bits is the last depth at which the image's own depth is expected as the precision; at 16
// bits ComputeUsedBits decides. The two colour kinds cover one and two bytes a sample.
INSTANTIATE_TEST_SUITE_P(Kinds, Jpeg2000RoundTrip,
                         ::testing::Values(Jp2Case{8, CImage::TypeGrey}, Jp2Case{12, CImage::TypeGrey},
                                           Jp2Case{16, CImage::TypeGrey}, Jp2Case{8, CImage::TypeColour},
                                           Jp2Case{16, CImage::TypeColour}));

// Frames hold blue, green, red while the codestream holds red first. A round trip alone would not
// notice a swap made in both the writer and the loader, so the codestream is also decoded without
// the loader.
TEST(Jpeg2000, ColourComponentZeroIsRed)
{
    ScratchDir dir;
    CSafePtr<CImage> image(new CImage(8, 8, 8, 0, 1, CImage::TypeColour));
    unsigned char* p = image->GetFrameBuffer(0);
    for (unsigned i = 0; i < 64; ++i) {
        p[i * 3] = 10;
        p[i * 3 + 1] = 20;
        p[i * 3 + 2] = 200; // red
    }
    const std::string path = dir.File("c.jp2");
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    // Only the contents of the 'jp2c' box are taken. They form a complete raw codestream, which is
    // why the codec below is the J2K one and not the JP2 one.
    const std::string codestream = FindBox(ReadJp2Boxes(ReadBytes(path), true), "jp2c")->data;
    // Decode the codestream with the bare codec.
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    const std::string file = dir.File("raw.j2c");
    WriteBytes(file, codestream);
    opj_stream_t* stream = opj_stream_create_default_file_stream(file.c_str(), OPJ_TRUE);
    opj_image_t* decoded = nullptr;
    ASSERT_TRUE(opj_read_header(stream, codec, &decoded));
    ASSERT_TRUE(opj_decode(codec, stream, decoded));
    // Component 0 has to be the 200 written at byte 2 of the pixel, and component 2 the 10 written
    // at byte 0.
    EXPECT_EQ(decoded->comps[0].data[0], 200);
    EXPECT_EQ(decoded->comps[2].data[0], 10);
    opj_image_destroy(decoded);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    // A raw codestream of another program loads, without XML or calibration.
    CSafePtr<CImage> raw = LoadJpeg2000Image(file.c_str());
    // The loader turns the order round again, so red is back at byte 2 of the pixel.
    EXPECT_EQ(raw->GetFrameBuffer(0)[2], 200);
    EXPECT_EQ(InfoValue(*raw, "general", "title"), "<none>");
    EXPECT_TRUE(ProbeJpeg2000File(file.c_str()));
}

TEST(Jpeg2000, Options)
{
    // Wraps one compress_ratio value in a parameter block; the key is the format name of the
    // block, and a block for another format has to be ignored.
    const auto wrap = [](const std::string& v, const char* key = "jpeg2000") {
        return std::string("<image_format_params name=\"") + key + "\"><param name=\"compress_ratio\"><value>" + v +
               "</value></param></image_format_params>";
    };
    // The rate is expected with six decimals, whatever the number of digits in the XML.
    EXPECT_EQ(GetJpeg2000Options(wrap("0.5").c_str()), "rate=0.500000");
    // A ratio this close to 1, or above it, asks for no compression loss, so no rate is given at
    // all; 0.99995 would otherwise be a rate that is as good as 1.
    for (const char* none : {"1", "0.99995", "5"}) EXPECT_EQ(GetJpeg2000Options(wrap(none).c_str()), "") << none;
    // Zero, a negative number and text that is no number all end at the same smallest rate,
    // 0.0001, and not at an empty option, which would mean lossless.
    for (const char* low : {"0", "-1", "abc"}) EXPECT_EQ(GetJpeg2000Options(wrap(low).c_str()), "rate=0.000100") << low;
    EXPECT_EQ(GetJpeg2000Options(wrap("0.5", "jpeg").c_str()), "");
    // The block is also found one level down, inside the element that gathers the parameters of
    // several formats.
    EXPECT_EQ(GetJpeg2000Options(("<all_image_format_params>" + wrap("0.25") + "</all_image_format_params>").c_str()),
              "rate=0.250000");
    EXPECT_EQ(GetJpeg2000Options(nullptr), "");
    // A rate makes a smaller file that still decodes.
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(64, 64, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg2000Image(dir.File("full.jp2").c_str(), image.Get(), nullptr);
    SaveJpeg2000Image(dir.File("small.jp2").c_str(), image.Get(), wrap("0.1").c_str());
    EXPECT_LT(ReadBytes(dir.File("small.jp2")).size(), ReadBytes(dir.File("full.jp2")).size());
    EXPECT_EQ(LoadJpeg2000Image(dir.File("small.jp2").c_str())->width, 64u);
}

// A resolution is stored as n/d x 10^e. 50000 becomes 1/2 x 10^5. A pixel of 0.0195 mm means 1000
// / 0.0195 = 51282.05 pixels a metre, which is 20/39 x 10^5.
TEST(Jpeg2000, ResolutionRatios)
{
    int n = 0, d = 0, e = 0;
    ASSERT_TRUE(ToResolutionRatio(50000, n, d, e));
    EXPECT_EQ(std::make_tuple(n, d, e), std::make_tuple(1, 2, 5));
    ASSERT_TRUE(ToResolutionRatio(1000.0 / 0.0195, n, d, e));
    EXPECT_EQ(std::make_tuple(n, d, e), std::make_tuple(20, 39, 5));
    // For zero the function reports failure but still sets its outputs, to 0/1 x 10^0, so no
    // values of the call before are left in them. A negative resolution fails as well.
    EXPECT_FALSE(ToResolutionRatio(0, n, d, e));
    EXPECT_EQ(std::make_tuple(n, d, e), std::make_tuple(0, 1, 0));
    EXPECT_FALSE(ToResolutionRatio(-5, n, d, e));
}

TEST(Jpeg2000, CalibrationInResolutionBoxes)
{
    ScratchDir dir;
    const std::string path = dir.File("r.jp2");
    CSafePtr<CImage> image = MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255);
    // The pixel size is in millimetres: 0.02 mm gives 1000 / 0.02 = 50000 pixels a metre, the 1/2
    // x 10^5 expected in both boxes below.
    SetCalibratedPixelSize(*image, "0.02", "0.02");
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    auto boxes = ReadJp2Boxes(ReadBytes(path), true);
    ASSERT_TRUE(FindBox(boxes, "resc"));
    EXPECT_EQ(FindBox(boxes, "resc")->data, ResData(1, 2, 1, 2, 5, 5));
    EXPECT_EQ(FindBox(boxes, "resd")->data, ResData(1, 2, 1, 2, 5, 5));
    // Without the XML box the resolution gives the calibration.
    const std::string saved = ReadBytes(path);
    WriteBytes(path, Rebuild(saved, Jp2Box("res ", Jp2Box("resc", ResData(1, 2, 1, 2, 5, 5))), ""));
    // The value now comes back through the ratio, 1000 / 50000, and is written with six decimals;
    // the text "0.02" went away with the XML box.
    CSafePtr<CImage> loaded = LoadJpeg2000Image(path.c_str());
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.020000");
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_height"), "0.020000");
    // The information reader gives the XML alone. A calibration that stands only in the resolution
    // box does not make it return anything.
    EXPECT_EQ(LoadJpeg2000Info(path.c_str()), "");
    // resd alone, and resd before resc (resc wins).
    WriteBytes(path, Rebuild(saved, Jp2Box("res ", Jp2Box("resd", ResData(20, 39, 20, 39, 5, 5))), ""));
    // 20/39 x 10^5 is 51282.05 pixels a metre, and 1000 divided by that is 0.0195.
    EXPECT_EQ(InfoValue(*LoadJpeg2000Image(path.c_str()), "calibration", "pixel_width"), "0.019500");
    WriteBytes(path, Rebuild(saved,
                             Jp2Box("res ", Jp2Box("resd", ResData(20, 39, 20, 39, 5, 5)) + Jp2Box("resc", ResData(1, 2, 1, 2, 5, 5))),
                             ""));
    // The capture resolution has to win by its type and not by its place: it stands second here,
    // and a loader that took the first box would give 0.0195.
    EXPECT_EQ(InfoValue(*LoadJpeg2000Image(path.c_str()), "calibration", "pixel_width"), "0.020000");
    // The XML's calibration wins over the boxes.
    const std::string xml = "<image><calibration><Attribute name=\"pixel_width\">0.3</Attribute>"
                            "<Attribute name=\"pixel_height\">0.4</Attribute></calibration></image>";
    // Two XML boxes, so that the two readers can be told apart: the image loader has to look past
    // the first box, which is not an <image>, while LoadJpeg2000Info returns the first one as it
    // is.
    WriteBytes(path, Rebuild(saved, Jp2Box("res ", Jp2Box("resc", ResData(1, 2, 1, 2, 5, 5))),
                             Jp2Box("xml ", "<other/>" + std::string(1, '\0')) + Jp2Box("xml ", xml + std::string(1, '\0'))));
    loaded = LoadJpeg2000Image(path.c_str());
    // The text of the XML is kept unchanged, hence "0.3" and not the six decimals of a value
    // worked out from a resolution.
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.3");
    // The closing zero byte of the box is not part of the returned text.
    EXPECT_EQ(LoadJpeg2000Info(path.c_str()), "<other/>");
    // An image without calibration writes no resolution boxes.
    SaveJpeg2000Image(path.c_str(), MakeImage(16, 16, 8, CImage::TypeGrey, 1, 255).Get(), nullptr);
    // The save went to the same path, so this also shows that nothing of the longer rebuilt file
    // is left.
    EXPECT_FALSE(FindBox(ReadJp2Boxes(ReadBytes(path), true), "res "));
}

// The codes differ by cause: 0x200005 for content that is not supported, 0x200002 for a file that
// is not JPEG 2000, and 0x200003, in the tests further down, for damage.
TEST(Jpeg2000, RefusalsAndDamage)
{
    ScratchDir dir;
    const std::string path = dir.File("x.jp2");
    CSafePtr<CImage> floating(new CImage(4, 4, 32, 0, 1, CImage::TypeFloat));
    EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { SaveJpeg2000Image(path.c_str(), floating.Get(), nullptr); }),
              Err(kJp2Id, 0x200005));
    // The refusal has to come before the file is opened for writing; otherwise an empty file would
    // stay behind, or an existing one would be lost.
    EXPECT_FALSE(std::filesystem::exists(path));
    // Two frames: the question whether an image can be saved and the save itself must give the
    // same answer.
    CSafePtr<CImage> frames = MakeImage(8, 8, 8, CImage::TypeGrey, 2, 255);
    EXPECT_FALSE(CanSaveJpeg2000Image(frames.Get()));
    EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { SaveJpeg2000Image(path.c_str(), frames.Get(), nullptr); }),
              Err(kJp2Id, 0x200005));
    WriteBytes(path, "plain text");
    std::string message;
    EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kJp2Id, 0x200002));
    EXPECT_EQ(message, "File " + path + " is not known Jpeg 2000 format.");
    EXPECT_FALSE(ProbeJpeg2000File(path.c_str()));
    // A box of 64-bit length 2^32 before the XML box.
    std::string huge = std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) +
                       std::string("\x00\x00\x00\x01skip\x00\x00\x00\x01\x00\x00\x00\x00", 16);
    // A length field of 1 means that the real length follows the type in eight bytes; here their
    // upper half is 1 and the lower half 0, which makes 4294967296. The sizes 12 and 16 given to
    // std::string keep the zero bytes, at which a plain literal would end.
    WriteBytes(path, huge);
    EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Info(path.c_str()); }, &message), Err(0, 0x20FFFF));
    EXPECT_EQ(message, "File contains too much data");

    CSafePtr<CImage> image = MakeImage(24, 16, 16, CImage::TypeColour, 1, 65535);
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    const std::string good = ReadBytes(path);
    // Both readers run on the same bytes, but the second is reached only when the first does not
    // throw. The sample is a 16-bit colour file, so the two-byte path of the loader is used.
    LoadDamagedVariants<eJpeg2000FileExcpt>(path, good, 0, 17, 0x6C, [&] {
        LoadJpeg2000Image(path.c_str());
        LoadJpeg2000Info(path.c_str());
    });
}

// A file cut short inside a box says so, rather than that it has no
// codestream box; OpenJPEG's own decoder refuses the same files.
TEST(Jpeg2000, AFileCutInsideABoxIsCalledTruncated)
{
    ScratchDir dir;
    const std::string path = dir.File("whole.jp2");
    SaveJpeg2000Image(path.c_str(), MakeImage(32, 24, 8, CImage::TypeGrey, 1, 255).Get(), nullptr);
    const std::string good = ReadBytes(path);
    // The search finds the type field, which stands four bytes behind the start of the box. A cut
    // at codestream - 4, used at the end of this test, therefore falls exactly between two boxes
    // and leaves none of them open.
    const std::size_t codestream = good.find("jp2c");
    const std::size_t header = good.find("jp2h");
    ASSERT_NE(codestream, std::string::npos);
    ASSERT_NE(header, std::string::npos);
    // The first cut keeps the type and 36 bytes of the codestream. The second keeps the type of
    // 'jp2h' and the eight bytes of length and type of its first child, so the file ends inside
    // the header box.
    const struct {
        std::size_t length;
        const char* expected;
    } cases[] = {
        {codestream + 40, "(the file ends before its codestream box does: it is truncated)"},
        {header + 12, "(the file ends inside its 'jp2h' box: it is truncated)"},
    };
    // The comparison with the tool is optional: on a machine without opj_decompress the messages
    // are still tested and only that part is left out.
    const bool reference = std::system("command -v opj_decompress >/dev/null 2>&1") == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string cut = dir.File("cut.jp2");
        WriteBytes(cut, good.substr(0, c.length));
        std::string message;
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(cut.c_str()); }, &message),
                  Err(kJp2Id, 0x200003));
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // The older, misleading cause must not appear next to the right one either.
        EXPECT_EQ(message.find("no codestream box"), std::string::npos) << message;
        if (reference) {
            const std::string command =
                "opj_decompress -i '" + cut + "' -o '" + dir.File("out.pgm") + "' >/dev/null 2>&1";
            EXPECT_NE(std::system(command.c_str()), 0) << "OpenJPEG decodes the cut file";
        }
    }
    // A damaged box type is named by its number, never by its raw bytes.
    std::string damaged = good.substr(0, header + 12);
    // The type becomes the bytes 01 FF 6A 0A, of which only the 'j' can be printed. The message
    // has to show them as 0x01FF6A0A, as a line break or an invalid character would spoil it.
    damaged.replace(header, 4, std::string("\x01\xFFj\n", 4));
    WriteBytes(dir.File("type.jp2"), damaged);
    std::string typeMessage;
    ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(dir.File("type.jp2").c_str()); }, &typeMessage);
    EXPECT_NE(typeMessage.find("(the file ends inside its 0x01FF6A0A box: it is truncated)"), std::string::npos)
        << typeMessage;
    // A file without a codestream box at all still says that.
    WriteBytes(dir.File("none.jp2"), good.substr(0, codestream - 4));
    std::string message;
    ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(dir.File("none.jp2").c_str()); }, &message);
    EXPECT_NE(message.find("(the file has no codestream box)"), std::string::npos) << message;
}

TEST(Jpeg2000, ImageSizesAreCheckedBeforeDecoding)
{
    ScratchDir dir;
    const std::string path = dir.File("siz.jp2");
    CSafePtr<CImage> image = MakeImage(19, 11, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    const std::string saved = ReadBytes(path);
    // These are the first two markers of a codestream, its start and the size segment. The offsets
    // below count from here: 8 is the width, 12 the height, 24 the tile width, 28 the tile height,
    // 40 the number of components, 42 the depth byte and 43 the horizontal subsampling.
    const std::size_t siz = saved.find("\xFF\x4F\xFF\x51");
    ASSERT_NE(siz, std::string::npos);
    // Replaces as many bytes as it puts in, so box lengths and later offsets stay right and the
    // changed field is the only difference from the saved file.
    const auto patched = [&](std::size_t offset, const std::string& value) {
        std::string bytes = saved;
        bytes.replace(siz + offset, value.size(), value);
        return bytes;
    };
    struct Case {
        std::size_t offset;
        std::string value;
        std::uint32_t error;
    };
    // The depth byte holds the depth less one, so 0 is 1 bit. In the last entry 24 bytes cover the
    // fields from width to tile height: 65536 x 11 pixels in tiles of 1 x 1 make 720896 tiles,
    // while a tile's number has only 16 bits.
    const std::vector<Case> cases{
        {42, std::string("\x00\x02", 2), 0x200005},                 // a 1-bit component subsampled by two
        {8, std::string("\x7F\xFF\xFF\xFF", 4), 0x200003},         // width far beyond the pixel limit
        {24, std::string("\x00\x00\x00\x00", 4), 0x200003},         // tile width 0
        // Width 65536 in tiles of 1 x 1: more tiles than a codestream holds.
        {8, std::string("\x00\x01\x00\x00\x00\x00\x00\x0B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01", 24),
         0x200003}};
    for (const Case& c : cases) {
        WriteBytes(path, patched(c.offset, c.value));
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }), Err(kJp2Id, c.error)) << c.offset;
    }
}

namespace {

// High byte first, as in the format's boxes and markers. Bits above the lowest 16 are dropped,
// which Be32 relies on for neither half: it masks or shifts them itself.
std::string Be16(unsigned v)
{
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string Be32(std::uint32_t v)
{
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

// The codestream of a lossless grey image of 8-bit samples (palette indices
// for the files below), width 6 and height 4, sample k = indices[k].
std::string IndexCodestream(const ScratchDir& dir, const std::vector<unsigned>& indices, unsigned bits = 8)
{
    // The picture is 6 x 4, the size that the 'ihdr' boxes below are written with; the two have to
    // be changed together.
    CSafePtr<CImage> image(new CImage(6, 4, bits, 0, 1, CImage::TypeGrey));
    // A shorter list is repeated over the 24 pixels, so the 12 entries of kIndices are used twice.
    // The list must not be empty, as the position is taken modulo its size.
    for (std::size_t k = 0; k < 24; ++k) {
        if (image->bytesPerPixel == 1)
            image->GetFrameBuffer(0)[k] = static_cast<unsigned char>(indices[k % indices.size()]);
        else
            reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0))[k] = static_cast<std::uint16_t>(indices[k % indices.size()]);
    }
    const std::string path = dir.File("indices.jp2");
    // No parameters are passed, so no rate applies. This matters here: an index that was off by
    // one would pick quite another palette colour, not a slightly different one.
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    return FindBox(ReadJp2Boxes(ReadBytes(path), true), "jp2c")->data;
}

// A JP2 file built box by box around a codestream of COMPONENTS components.
std::string Jp2File(const std::string& codestream, unsigned components, unsigned colourSpace,
                    const std::string& extraHeader)
{
    // The 14 bytes of 'ihdr': height 4, width 6, the component count, 7 for 8 bits, compression
    // type 7, and two flags that are 0. Height comes before width.
    std::string ihdr = Be32(4) + Be32(6) + Be16(components) + std::string(1, '\x07') + std::string("\x07\x00\x00", 3);
    // Method 1 says that an enumerated colour space follows: 16 is sRGB, 17 greyscale and 18 sYCC.
    std::string colr = std::string("\x01\x00\x00", 3) + Be32(colourSpace);
    std::string ftyp = std::string("jp2 ") + Be32(0) + "jp2 ";
    // The extra boxes follow 'colr' inside the header box. The signature takes 12 bytes and the
    // file type box 20, so the header box starts at byte 32.
    return std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) + Jp2Box("ftyp", ftyp) +
           Jp2Box("jp2h", Jp2Box("ihdr", ihdr) + Jp2Box("colr", colr) + extraHeader) + Jp2Box("jp2c", codestream);
}

// 'pclr' with 8-bit columns (DEPTHBYTE per column, the box's bit-depth byte).
std::string PaletteBox(const std::vector<std::vector<unsigned>>& entries, const std::vector<unsigned>& depthBytes)
{
    // Two bytes for the number of entries and one for the number of columns, then the depth bytes,
    // then the values entry by entry. No entry may have more values than there are depth bytes.
    std::string data = Be16(static_cast<unsigned>(entries.size())) + std::string(1, static_cast<char>(depthBytes.size()));
    for (unsigned d : depthBytes) data += static_cast<char>(d);
    for (const auto& entry : entries)
        for (std::size_t c = 0; c < entry.size(); ++c) {
            // The low seven bits of a depth byte are the depth less one and the top bit marks
            // signed values. So 11 means 12 bits and two bytes a value, while 0x87 is signed 8
            // bits and still one byte.
            if (((depthBytes[c] & 0x7F) + 1) > 8)
                data += Be16(entry[c]);
            else
                data += static_cast<char>(entry[c]);
        }
    return Jp2Box("pclr", data);
}

// 'cmap' mapping component 0 through palette columns 0..COLUMNS-1.
std::string PaletteMappingBox(unsigned columns)
{
    // Four bytes for each channel: component 0 as two bytes, then 1 for "through the palette",
    // then the column. Three columns give 12 bytes.
    std::string data;
    for (unsigned c = 0; c < columns; ++c) data += Be16(0) + std::string(1, '\x01') + std::string(1, static_cast<char>(c));
    return Jp2Box("cmap", data);
}

// Each channel has three 16-bit fields. Type 0 is a colour and 1 is opacity; associations 1, 2 and
// 3 stand for red, green and blue.
std::string DefinitionBox(const std::vector<std::array<unsigned, 3>>& channels)
{
    std::string data = Be16(static_cast<unsigned>(channels.size()));
    for (const auto& [channel, type, association] : channels) data += Be16(channel) + Be16(type) + Be16(association);
    return Jp2Box("cdef", data);
}

// Each of the four palette rows occurs at least once, and the order is irregular, so that a
// shifted or mirrored picture would show.
const std::vector<unsigned> kIndices{0, 1, 2, 3, 2, 1, 0, 3, 3, 3, 1, 1};
// One row for each index with the columns red, green, blue. The three values of a row differ, so
// swapped channels are noticed; index 1 is red 200, green 100, blue 50.
const std::vector<std::vector<unsigned>> kPalette{{10, 20, 30}, {200, 100, 50}, {0, 255, 128}, {77, 88, 99}};

// The file decoded by OpenJPEG's own JP2 decoder: samples per component.
std::vector<std::vector<int>> ReferenceDecode(const std::string& path)
{
    // The result stays empty when a step of the decoding fails, so callers test for three
    // components before they use it.
    std::vector<std::vector<int>> result;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_image_t* image = nullptr;
    // The JP2 codec applies the palette and the channel definition itself, so the samples are
    // colours and no longer indices. The vectors copy them, as the image is freed right after.
    if (opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
        for (unsigned c = 0; c < image->numcomps; ++c)
            result.emplace_back(image->comps[c].data, image->comps[c].data + image->comps[c].w * image->comps[c].h);
    // A header may have been read before a later step failed, so the image is freed by its pointer
    // and not by the outcome.
    if (image) opj_image_destroy(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return result;
}

} // namespace

// A palette file holds indices in its codestream; the picture is the
// palette's colours, as the reference decoder gives them.
TEST(Jpeg2000Palette, PaletteIsAppliedAsTheReferenceDecoderDoes)
{
    ScratchDir dir;
    const std::string codestream = IndexCodestream(dir, kIndices);
    const std::string path = dir.File("palette.jp2");
    WriteBytes(path, Jp2File(codestream, 1, 16, PaletteBox(kPalette, {7, 7, 7}) + PaletteMappingBox(3)));

    CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->type, CImage::TypeColour);
    EXPECT_EQ(image->bytesPerPixel, 3u);
    EXPECT_EQ(image->bits, 8u);
    const unsigned char* p = image->GetFrameBuffer(0);
    // Pixel 1 has index 1, so its bytes 3, 4 and 5 are 50, 100 and 200: blue, green, red.
    for (std::size_t k = 0; k < 24; ++k) {
        const auto& colour = kPalette[kIndices[k % kIndices.size()]];
        ASSERT_EQ(p[3 * k + 2], colour[0]) << "red of pixel " << k;
        ASSERT_EQ(p[3 * k + 1], colour[1]) << "green of pixel " << k;
        ASSERT_EQ(p[3 * k + 0], colour[2]) << "blue of pixel " << k;
    }
    const std::vector<std::vector<int>> reference = ReferenceDecode(path);
    ASSERT_EQ(reference.size(), 3u);
    // The reference counts components from red, the frame counts bytes from blue; 2 - c turns one
    // order into the other.
    for (unsigned c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < 24; ++k) EXPECT_EQ(p[3 * k + 2 - c], reference[c][k]) << c << " " << k;
}

// A palette file declaring 11000 x 12000 pixels (under the pixel cap) would
// take about 920 MB to decode and expand: with less memory free it is refused
// before anything is allocated. Bytes added to its tile-part's body give its
// codestream the coded data such a picture needs, so that the memory is what
// refuses it.
TEST(Jpeg2000Palette, HugeDeclaredPaletteImageNeedsTheMemoryFirst)
{
    ScratchDir dir;
    std::string codestream = IndexCodestream(dir, kIndices);
    // Offsets 8 and 24 are the picture size and the tile size, each a width and a height of four
    // bytes. Both are changed alike, so the picture stays one tile and is not refused for its
    // number of tiles.
    for (std::size_t offset : {std::size_t{8}, std::size_t{24}}) codestream.replace(offset, 8, Be32(11000) + Be32(12000));
    const std::size_t tilePart = codestream.find("\xFF\x90");
    ASSERT_NE(tilePart, std::string::npos);
    // The length of the tile-part stands six bytes behind its marker, after the segment length and
    // the tile number, with the high byte first. It counts from the marker itself.
    std::uint32_t tilePartLength = 0;
    for (std::size_t i = 0; i < 4; ++i)
        tilePartLength = tilePartLength << 8 | static_cast<unsigned char>(codestream[tilePart + 6 + i]);
    constexpr std::uint32_t kPadding = 60000;
    // A length of 0 means that the tile-part runs up to the end marker, which takes the last two
    // bytes; the padding goes in front of them and no length needs a change.
    if (tilePartLength == 0) {
        codestream.insert(codestream.size() - 2, std::string(kPadding, '\0')); // before EOC
    } else {
        // The padding is added at the end of the tile-part, behind the length field, so the
        // field's position still holds when the new length is written. Without the new length the
        // zeros would lie outside the tile-part.
        codestream.insert(tilePart + tilePartLength, std::string(kPadding, '\0'));
        codestream.replace(tilePart + 6, 4, Be32(tilePartLength + kPadding));
    }
    const std::string path = dir.File("huge_palette.jp2");
    WriteBytes(path, Jp2File(codestream, 1, 16, PaletteBox(kPalette, {7, 7, 7}) + PaletteMappingBox(3)));
    // The loader is told that 512 MiB are free, well below the need, so the outcome does not
    // depend on the machine.
    SetAvailableMemoryProbe([]() -> std::uint64_t { return std::uint64_t{512} << 20; });
    std::string message;
    EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kJp2Id, 0x200003));
    // The probe holds for the whole program; left in place it would limit the loads of the tests
    // that run after this one.
    SetAvailableMemoryProbe(nullptr);
    // rfind with position 0 looks at the start of the text only, so 0 means that the message
    // begins this way.
    EXPECT_EQ(message.rfind("Not enough memory to decode image from file " + path, 0), 0u) << message;
}

TEST(Jpeg2000Palette, WideColumnsAndGreyPalettes)
{
    ScratchDir dir;
    const std::string codestream = IndexCodestream(dir, kIndices);
    const std::string path = dir.File("wide.jp2");
    // Three 12-bit columns.
    const std::vector<std::vector<unsigned>> wide{{4095, 0, 1}, {2048, 17, 300}, {1, 2, 3}, {0, 4000, 100}};
    WriteBytes(path, Jp2File(codestream, 1, 16, PaletteBox(wide, {11, 11, 11}) + PaletteMappingBox(3)));
    CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
    // The depth follows the palette's columns and not the 8-bit indices of the codestream, so a
    // pixel grows from one byte to three samples of two bytes.
    EXPECT_EQ(image->bits, 12u);
    ASSERT_EQ(image->bytesPerPixel, 6u);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    // Index 1 has to give red 2048, green 17 and blue 300, each as a full 12-bit value without
    // scaling to 16 bits.
    for (std::size_t k = 0; k < 24; ++k)
        for (unsigned c = 0; c < 3; ++c) ASSERT_EQ(samples[3 * k + 2 - c], wide[kIndices[k % kIndices.size()]][c]);

    // A one-column palette over a grey image.
    const std::vector<std::vector<unsigned>> grey{{255}, {128}, {64}, {0}};
    // One column with colour space 17: the result has to stay a grey image of one byte a pixel and
    // not become three equal colours.
    WriteBytes(path, Jp2File(codestream, 1, 17, PaletteBox(grey, {7}) + PaletteMappingBox(1)));
    image = LoadJpeg2000Image(path.c_str());
    EXPECT_EQ(image->type, CImage::TypeGrey);
    for (std::size_t k = 0; k < 24; ++k) ASSERT_EQ(image->GetFrameBuffer(0)[k], grey[kIndices[k % kIndices.size()]][0]);
}

// The channel definition decides which channel is red, green and blue.
TEST(Jpeg2000Palette, ChannelDefinitionOrdersTheColours)
{
    ScratchDir dir;
    const std::string codestream = IndexCodestream(dir, kIndices);
    const std::string path = dir.File("cdef.jp2");
    // Channel 0 is blue, channel 2 red.
    WriteBytes(path, Jp2File(codestream, 1, 16,
                             PaletteBox(kPalette, {7, 7, 7}) + PaletteMappingBox(3) +
                                 DefinitionBox({{0, 0, 3}, {1, 0, 2}, {2, 0, 1}})));
    CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
    const unsigned char* p = image->GetFrameBuffer(0);
    for (std::size_t k = 0; k < 24; ++k) {
        const auto& colour = kPalette[kIndices[k % kIndices.size()]];
        // Pixel 1 has the palette row 200, 100, 50. With the definition above, red is the 50 of
        // column 2 and blue the 200 of column 0.
        ASSERT_EQ(p[3 * k + 2], colour[2]) << k; // red from column 2
        ASSERT_EQ(p[3 * k + 0], colour[0]) << k; // blue from column 0
    }
    // The reference decoder puts its components in the defined order too, so they are again red,
    // green, blue. Green, which the loop above leaves out, is covered here.
    const std::vector<std::vector<int>> reference = ReferenceDecode(path);
    ASSERT_EQ(reference.size(), 3u);
    for (unsigned c = 0; c < 3; ++c)
        for (std::size_t k = 0; k < 24; ++k) EXPECT_EQ(p[3 * k + 2 - c], reference[c][k]) << c << " " << k;
}

namespace {

// The file decoded by opj_decompress into a binary PNM: samples of each pixel
// in component order, rows from the top; empty when the tool refuses it.
std::vector<int> OpjDecompressSamples(const ScratchDir& dir, const std::string& path, unsigned& channels)
{
    const std::string out = dir.File("reference.pnm");
    // The layouts of one test share this output name, so the picture of the one before is removed
    // and cannot be taken for the new one.
    std::remove(out.c_str());
    const std::string command = "opj_decompress -quiet -i '" + path + "' -o '" + out + "' >/dev/null 2>&1";
    std::vector<int> samples;
    if (std::system(command.c_str()) != 0) return samples;
    const std::string bytes = ReadBytes(out);
    std::istringstream in(bytes);
    std::string magic, token;
    in >> magic;
    std::vector<unsigned> numbers;
    // Width, height and largest value follow the magic, possibly with comment lines between them;
    // a word that begins with '#' drops the rest of its line.
    while (numbers.size() < 3 && in >> token) {
        if (token[0] == '#') {
            std::getline(in, token);
            continue;
        }
        numbers.push_back(static_cast<unsigned>(std::stoul(token)));
    }
    // Just the binary forms with one byte a sample are read. Anything else gives an empty result,
    // like a tool that failed, and leaves the caller's channel count alone.
    if ((magic != "P5" && magic != "P6") || numbers.size() < 3 || numbers[2] > 255) return samples;
    // Exactly one white-space byte parts the header from the samples. Skipping more could swallow
    // samples that happen to have the value of a space or a line break.
    in.get();
    channels = magic == "P6" ? 3 : 1;
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    for (std::size_t i = start; i < bytes.size(); ++i) samples.push_back(static_cast<unsigned char>(bytes[i]));
    return samples;
}

// A JP2 file whose header box holds IHDR and COLR and the boxes given; the
// boxes OUTSIDE stand at the top level between the header box and the
// codestream.
std::string Jp2FileWithOutside(const std::string& codestream, const std::string& insideHeader,
                               const std::string& outside)
{
    // The same header as Jp2File writes, fixed to one component and sRGB; a palette of three
    // columns has to turn it into a colour picture.
    std::string ihdr = Be32(4) + Be32(6) + Be16(1) + std::string(1, '\x07') + std::string("\x07\x00\x00", 3);
    std::string colr = std::string("\x01\x00\x00", 3) + Be32(16);
    std::string ftyp = std::string("jp2 ") + Be32(0) + "jp2 ";
    return std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) + Jp2Box("ftyp", ftyp) +
           Jp2Box("jp2h", Jp2Box("ihdr", ihdr) + Jp2Box("colr", colr) + insideHeader) + outside + Jp2Box("jp2c", codestream);
}

// A mapping box from (component, type, column) entries.
std::string MappingBox(const std::vector<std::array<unsigned, 3>>& entries)
{
    // Unlike PaletteMappingBox this takes entries that skip, repeat or exceed the columns. Each
    // becomes four bytes: two for the component, one for the type, one for the column.
    std::string data;
    for (const auto& [component, type, column] : entries)
        data += Be16(component) + std::string(1, static_cast<char>(type)) + std::string(1, static_cast<char>(column));
    return Jp2Box("cmap", data);
}

// The name serves both as the trace text and as the file name, so it has to be unique and free of
// characters that a path or the quoted shell command cannot take.
struct PaletteLayout {
    const char* name;
    std::string insideHeader;
    std::string outside;
};

std::vector<PaletteLayout> PaletteLayouts()
{
    const std::string palette = PaletteBox(kPalette, {7, 7, 7});
    const std::string mapping = PaletteMappingBox(3);
    // Columns 1 and 2 "used directly": a one-component image gets every column.
    const std::string partial = MappingBox({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}});
    // In each layout the palette comes before its mapping, since the opposite order is refused as
    // damage further down. The last one has four entries for three columns and names column 2
    // twice.
    return {
        {"MappingInsideTheHeaderBox", palette + mapping, ""},
        {"MappingAfterTheHeaderBox", palette, mapping},
        {"PaletteAndMappingAfterTheHeaderBox", "", palette + mapping},
        {"MappingThatLeavesColumnsUnused", palette + partial, ""},
        {"MappingThatLeavesColumnsUnusedAfterTheHeaderBox", palette, partial},
        {"MappingWithMoreEntriesThanColumns", palette, MappingBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 2}})},
    };
}

} // namespace

// Wherever the palette and its component mapping stand, the picture is what
// opj_decompress makes of the file.
TEST(Jpeg2000Palette, BoxesOutsideTheHeaderBoxDecodeAsTheReferenceTool)
{
    ScratchDir dir;
    const std::string codestream = IndexCodestream(dir, kIndices);
    for (const PaletteLayout& layout : PaletteLayouts()) {
        SCOPED_TRACE(layout.name);
        const std::string path = dir.File(std::string(layout.name) + ".jp2");
        WriteBytes(path, Jp2FileWithOutside(codestream, layout.insideHeader, layout.outside));
        unsigned channels = 0;
        const std::vector<int> reference = OpjDecompressSamples(dir, path, channels);
        // 24 pixels of three samples, 72 in all. The tool is required here: without it the
        // reference is empty and the test fails, unlike the test of truncated files.
        ASSERT_EQ(reference.size(), 24u * 3) << "opj_decompress (Debian package libopenjp2-tools) wrote no colour picture";
        ASSERT_EQ(channels, 3u);
        CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
        ASSERT_TRUE(image.Get());
        ASSERT_EQ(image->type, CImage::TypeColour);
        ASSERT_EQ(image->bytesPerPixel, 3u);
        const unsigned char* p = image->GetFrameBuffer(0);
        std::vector<int> loaded;
        for (std::size_t k = 0; k < 24; ++k)
            loaded.insert(loaded.end(), {p[3 * k + 2], p[3 * k + 1], p[3 * k]});
        EXPECT_EQ(loaded, reference);
    }
}

// A 4:2:0 sYCC file (odd sizes, so the colour components are rounded up) is
// refused for its colour space, as its 4:4:4 siblings are; with an sRGB
// colour box it is refused for its subsampled components. The codestream is
// written by opj_compress from raw planes.
TEST(Jpeg2000, SubsampledSyccFilesSayWhatIsRefused)
{
    ScratchDir dir;
    // Half of 17 and of 13, rounded up, is 9 and 7. The file then has 17 x 13 = 221 luma samples
    // and twice 63 chroma samples, 347 bytes together; the command below repeats the sizes as text
    // and has to follow any change.
    const unsigned width = 17, height = 13, chromaWidth = 9, chromaHeight = 7;
    std::string planes;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) planes += static_cast<char>((x * 7 + y * 3) & 0xFF);
    // 128 is the neutral value of a colour component, so the two chroma planes are flat.
    planes += std::string(2 * chromaWidth * chromaHeight, '\x80');
    const std::string raw = dir.File("planes.raw");
    WriteBytes(raw, planes);
    const std::string j2k = dir.File("sycc.j2k");
    const std::string command = "opj_compress -i '" + raw + "' -o '" + j2k +
                                "' -F 17,13,3,8,u@1x1:2x2:2x2 -n 2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "opj_compress (Debian package libopenjp2-tools) failed";
    const std::string codestream = ReadBytes(j2k);
    const std::string path = dir.File("sycc.jp2");
    // The same subsampled codestream is used for both, so the first case shows that the colour
    // space is judged before the components. Jp2File writes 6 x 4 into 'ihdr' for any codestream,
    // and neither file is refused for that.
    for (const auto& [colourSpace, reason] : {std::pair<unsigned, std::string>{18, "colour space 18"},
                                              std::pair<unsigned, std::string>{16, "subsampled components"}}) {
        WriteBytes(path, Jp2File(codestream, 3, colourSpace, ""));
        std::string message;
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kJp2Id, 0x200005));
        EXPECT_NE(message.find("file " + path + " (" + reason + ")."), std::string::npos) << message;
    }
}

// Header boxes whose meaning the image cannot hold are refused, and the
// error's parameter names what was refused; never are indices returned as
// a picture.
TEST(Jpeg2000Palette, RefusalsNameWhatWasRefused)
{
    ScratchDir dir;
    const std::string codestream = IndexCodestream(dir, kIndices);
    const std::string path = dir.File("refused.jp2");
    // 0x200005 goes with content that is well formed but not supported, and its message names the
    // reason; 0x200003 goes with boxes that contradict each other or end too early.
    struct Case {
        const char* what;
        std::string file;
        std::uint32_t error;
        std::string parameter; // "" for a damaged file: only the file name
    };
    const std::string palette = PaletteBox(kPalette, {7, 7, 7});
    const std::vector<std::vector<unsigned>> four{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // The short palette declares four entries of three columns, 12 values, and holds one. Where a
    // mapping stands matters too: ahead of the header box it does not count, so the palette is
    // left without one, while behind the codestream it is still missing when needed and the file
    // is damaged.
    const std::vector<Case> cases{
        {"palette without mapping", Jp2File(codestream, 1, 16, palette), 0x200005, "palette without component mapping"},
        {"four columns", Jp2File(codestream, 1, 16, PaletteBox(four, {7, 7, 7, 7}) + PaletteMappingBox(4)), 0x200005,
         "4 components"},
        {"signed column", Jp2File(codestream, 1, 16, PaletteBox(kPalette, {7, 0x87, 7}) + PaletteMappingBox(3)),
         0x200005, "signed components"},
        {"mixed depths", Jp2File(codestream, 1, 16, PaletteBox(kPalette, {7, 11, 7}) + PaletteMappingBox(3)), 0x200005,
         "components of different precision"},
        {"deep column", Jp2File(codestream, 1, 16, PaletteBox(kPalette, {7, 0x3F, 7}) + PaletteMappingBox(3)), 0x200005,
         "64-bit components"},
        {"opacity", Jp2File(codestream, 1, 16, palette + PaletteMappingBox(3) + DefinitionBox({{2, 1, 0}})), 0x200005,
         "opacity channel"},
        {"colour space", Jp2File(codestream, 1, 18, ""), 0x200005, "colour space 18"},
        {"mapping beyond the components",
         Jp2File(codestream, 1, 16, palette + Jp2Box("cmap", Be16(1) + std::string("\x01\x00", 2))), 0x200003, ""},
        {"palette column beyond the palette",
         Jp2File(codestream, 1, 16, palette + Jp2Box("cmap", Be16(0) + std::string("\x01\x07", 2))), 0x200003, ""},
        {"short palette", Jp2File(codestream, 1, 16, Jp2Box("pclr", Be16(4) + std::string("\x03\x07\x07\x07\x01", 5)) +
                                                        PaletteMappingBox(3)),
         0x200003, ""},
        {"mapping before the header box",
         // after the signature and file type boxes (32 bytes)
         Jp2File(codestream, 1, 16, palette).substr(0, 32) + PaletteMappingBox(3) +
             Jp2File(codestream, 1, 16, palette).substr(32),
         0x200005, "palette without component mapping"},
        {"mapping after the codestream", Jp2File(codestream, 1, 16, palette) + PaletteMappingBox(3), 0x200003, ""},
        {"mapping before the palette", Jp2File(codestream, 1, 16, PaletteMappingBox(3) + palette), 0x200003, ""},
        {"two mappings", Jp2File(codestream, 1, 16, palette + PaletteMappingBox(3) + PaletteMappingBox(3)), 0x200003,
         ""},
        {"two palettes", Jp2File(codestream, 1, 16, palette + palette + PaletteMappingBox(3)), 0x200003, ""},
        {"mapping without palette", Jp2File(codestream, 1, 16, MappingBox({{0, 0, 0}})), 0x200003, ""},
        {"association twice",
         Jp2File(codestream, 1, 16, palette + PaletteMappingBox(3) + DefinitionBox({{0, 0, 1}, {1, 0, 1}})), 0x200003,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.file);
        std::string message;
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kJp2Id, c.error));
        // A refusal names what was refused; a damaged file says what is damaged.
        const std::string named = c.parameter.empty() ? path + " (" : path + " (" + c.parameter + ").";
        // For a refusal the closing bracket and full stop are part of the search, so the reason
        // has to be complete. For damage only the opening bracket is required, as the wording is
        // left open.
        EXPECT_NE(message.find("file " + named), std::string::npos) << message;
    }
}

// The refusals of the codestream's own components name the reason too.
TEST(Jpeg2000Palette, ComponentRefusalsNameTheReason)
{
    ScratchDir dir;
    const std::string path = dir.File("siz.jp2");
    CSafePtr<CImage> image = MakeImage(19, 11, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    const std::string saved = ReadBytes(path);
    const std::size_t siz = saved.find("\xFF\x4F\xFF\x51");
    ASSERT_NE(siz, std::string::npos);
    struct Case {
        std::size_t offset; // from the start of the codestream
        std::string value;
        std::string message;
    };
    // The changes are made in the codestream only, so 'ihdr' still describes one plain component;
    // the refusal has to come from the codestream's own fields. 0x87 is the depth byte of 8 bits
    // with the sign bit set.
    const std::vector<Case> cases{
        {40, Be16(2), "Currently support only 1 (BW) or 3 (RGB) component images. Failed to open file %1 (2 components)."},
        {42, std::string(1, '\x87'), "Currently support only BW or RGB splitted to own components. Failed to open file %1 (signed components)."},
        {43, std::string(1, '\x02'), "Currently support only BW or RGB splitted to own components. Failed to open file %1 (subsampled components)."},
    };
    for (const Case& c : cases) {
        std::string bytes = saved;
        bytes.replace(siz + c.offset, c.value.size(), c.value);
        WriteBytes(path, bytes);
        std::string message;
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kJp2Id, 0x200005));
        // The whole message is compared, with the path in place of %1, so a change of the wording
        // has to be made here as well.
        std::string expected = c.message;
        expected.replace(expected.find("%1"), 2, path);
        EXPECT_EQ(message, expected);
    }
}

namespace {

// The length counts the eight bytes of length and type as well as the data: the 14 bytes of 'ihdr'
// make a box of 22.
std::string BoxOf(const std::string& type, const std::string& data)
{
    return Be32(static_cast<std::uint32_t>(data.size() + 8)) + type + data;
}

TEST(Jpeg2000Boxes, FilesWhoseBoxesTheReferenceDecoderRefusesGetADamageNote)
{
    // The file as the writer makes it, taken apart into its boxes and put
    // together again with one fault each; the reference decoder refuses
    // every one ("bad placed jpeg codestream", "no 'ihdr' box", "Bad image
    // header box (bad size)", "box length is inconsistent", "invalid box
    // size"), the picture is still shown, with a note that says why.
    ScratchDir dir;
    const std::string path = dir.File("boxes.jp2");
    CSafePtr<CImage> image = MakeImage(16, 8, 8, CImage::TypeGrey, 1, 255);
    SaveJpeg2000Image(path.c_str(), image.Get(), nullptr);
    const std::vector<sJp2Box> boxes = ReadJp2Boxes(ReadBytes(path), false);
    // Boxes of other types, such as the XML, are not collected and so are missing from the files
    // put together below.
    std::string signature, ftyp, jp2c, jp2hData;
    for (const sJp2Box& box : boxes) {
        if (box.type == "jP  ") signature = BoxOf(box.type, box.data);
        if (box.type == "ftyp") ftyp = BoxOf(box.type, box.data);
        if (box.type == "jp2c") jp2c = BoxOf(box.type, box.data);
        if (box.type == "jp2h") jp2hData = box.data;
    }
    ASSERT_FALSE(jp2c.empty());
    std::string ihdr, rest;
    // The conditional picks the string that is added to: 'ihdr' on its own, the other children
    // together in their order, so that a case can leave out or change the image header alone.
    for (const sJp2Box& child : ReadJp2Boxes(jp2hData, false))
        (child.type == "ihdr" ? ihdr : rest) += BoxOf(child.type, child.data);
    ASSERT_EQ(ihdr.size(), 22u);
    const std::string start = signature + ftyp;
    struct Case {
        const char* what;
        std::string bytes;
        const char* note;
    };
    // The length says 60 while the box still has its 22 bytes, so it points past the end of the
    // header box.
    std::string longChild = ihdr;
    longChild.replace(0, 4, Be32(60));
    // The short image header declares 20 bytes: eight of header and 12 of the 14 data bytes. In
    // the last case a length of 3 is less than the eight bytes that a box header takes by itself.
    const Case cases[] = {
        {"sound", start + BoxOf("jp2h", ihdr + rest) + jp2c, ""},
        {"no header box", start + jp2c, "has no JP2 header box ('jp2h') before its codestream"},
        {"no image header", start + BoxOf("jp2h", rest) + jp2c, "has no image header box ('ihdr')"},
        {"short image header", start + BoxOf("jp2h", Be32(20) + ihdr.substr(4, 16) + rest) + jp2c,
         "holds 12 bytes instead of 14"},
        {"child longer than its header box", start + BoxOf("jp2h", longChild + rest) + jp2c,
         "holds a box whose declared length does not fit the header box"},
        {"box of 3 bytes after the codestream", start + BoxOf("jp2h", ihdr + rest) + jp2c + Be32(3) + "xml ",
         "holds a box whose declared length does not fit the file"},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        CSafePtr<CImage> loaded;
        ASSERT_NO_THROW(loaded = LoadJpeg2000Image(path.c_str())) << c.what;
        ASSERT_TRUE(loaded.Get()) << c.what;
        EXPECT_EQ(loaded->width, 16u) << c.what;
        // The codestream is whole in each case, so the pixels must be exact; the note is the only
        // sign of the damaged boxes.
        EXPECT_EQ(MaxDifference(*loaded, *image), 0u) << c.what;
        const std::string note = GetImageDamageNote(*loaded);
        // The sound file must come out without a note, which shows that taking the file apart and
        // joining it again does not cause one.
        if (*c.note == '\0') {
            EXPECT_EQ(note, "") << c.what;
        } else {
            EXPECT_NE(note.find(path), std::string::npos) << c.what << ": " << note;
            EXPECT_NE(note.find(c.note), std::string::npos) << c.what << ": " << note;
        }
    }
}

} // namespace
