#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "formats/FormatCommon.h"
#include "formats/mng/ImageMng.h"
#include "image/XmlChildren.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

struct Chunk {
    std::string type;
    std::string data;
};

std::uint32_t Get32(const std::string& s, std::size_t pos)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    return v;
}

std::vector<Chunk> ChunksOf(const std::string& file)
{
    std::vector<Chunk> chunks;
    std::size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const std::uint32_t length = Get32(file, pos);
        chunks.push_back({file.substr(pos + 4, 4), file.substr(pos + 8, length)});
        pos += 12 + length;
    }
    return chunks;
}

void Put32(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// Serialises chunks with lengths and CRCs after the MNG signature.
std::string Serialise(const std::vector<Chunk>& chunks)
{
    std::string out("\x8A\x4D\x4E\x47\x0D\x0A\x1A\x0A", 8);
    for (const Chunk& c : chunks) {
        Put32(out, static_cast<std::uint32_t>(c.data.size()));
        const std::string body = c.type + c.data;
        out += body;
        Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    }
    return out;
}

std::vector<std::string> Types(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> types;
    for (const Chunk& c : chunks) types.push_back(c.type);
    return types;
}

} // namespace

struct MngCase {
    unsigned bits;
    unsigned type;
    unsigned frames;
    unsigned width;
};

class MngRoundTrip : public ::testing::TestWithParam<MngCase> {};

TEST_P(MngRoundTrip, FramesPixelsAndInformation)
{
    const MngCase c = GetParam();
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(c.width, 7, c.bits, c.type, c.frames, (1u << c.bits) - 1);
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "Ceph");
    const std::string path = dir.File("a.mng");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    const auto chunks = ChunksOf(ReadBytes(path));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].type, "MHDR");
    EXPECT_EQ(Get32(chunks[0].data, 0), c.width);
    EXPECT_EQ(Get32(chunks[0].data, 16), c.frames);
    std::size_t headers = 0;
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IHDR") {
            ++headers;
            EXPECT_EQ(static_cast<unsigned>(chunk.data[8]), c.bits);
            EXPECT_EQ(static_cast<unsigned>(chunk.data[9]), c.type == CImage::TypeColour ? 2u : 0u);
        }
    EXPECT_EQ(headers, c.frames);
    CSafePtr<CImage> loaded = LoadMngImage(path.c_str());
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->frameCount, c.frames);
    EXPECT_EQ(loaded->bits, c.bits);
    EXPECT_EQ(loaded->bytesPerPixel, image->bytesPerPixel);
    for (unsigned f = 0; f < c.frames; ++f) EXPECT_EQ(MaxDifference(*image, *loaded, f), 0u) << f;
    EXPECT_EQ(InfoValue(*loaded, "general", "title"), "Ceph");
    EXPECT_NE(LoadMngInfo(path.c_str()).find("Ceph"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MngRoundTrip,
                         ::testing::Values(MngCase{8, CImage::TypeGrey, 3, 101}, MngCase{16, CImage::TypeGrey, 2, 20},
                                           MngCase{8, CImage::TypeColour, 2, 20}, MngCase{16, CImage::TypeColour, 1, 9}));

TEST(Mng, FileOrderAndColourBytes)
{
    ScratchDir dir;
    CSafePtr<CImage> image(new CImage(2, 1, 8, 0, 1, CImage::TypeColour));
    unsigned char* p = image->GetFrameBuffer(0);
    const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p, pixels, 6);
    SetCalibratedPixelSize(*image, "0.1", "0.1");
    const std::string path = dir.File("o.mng");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    const auto chunks = ChunksOf(ReadBytes(path));
    EXPECT_EQ(Types(chunks), (std::vector<std::string>{"MHDR", "TERM", "pHYg", "tEXt", "IHDR", "pHYs", "IDAT", "IEND", "MEND"}));
    EXPECT_EQ(Get32(chunks[2].data, 0), 10000u);
    std::string scan(7, '\0');
    uLongf length = 7;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(scan.data()), &length,
                         reinterpret_cast<const Bytef*>(chunks[6].data.data()), static_cast<uLong>(chunks[6].data.size())),
              Z_OK);
    EXPECT_EQ(scan, std::string("\0\3\2\1\6\5\4", 7));
    // pHYg replaces the calibration of the stored XML.
    SetCalibratedPixelSize(*image, "0.0195", "0.0195");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(InfoValue(*LoadMngImage(path.c_str()), "calibration", "pixel_width"), "0.0195");
    SetCalibratedPixelSize(*image, "0", "0.1");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    for (const Chunk& c : ChunksOf(ReadBytes(path))) EXPECT_TRUE(c.type != "pHYg" && c.type != "pHYs");
}

TEST(Mng, CompressionLevel)
{
    const auto wrap = [](const std::string& v) {
        return "<image_format_params name=\"mng\"><param name=\"quality\"><value>" + v + "</value></param></image_format_params>";
    };
    EXPECT_EQ(GetMngCompressionLevel(nullptr), 1);
    EXPECT_EQ(GetMngCompressionLevel(wrap("0").c_str()), 1);
    EXPECT_EQ(GetMngCompressionLevel(wrap("12").c_str()), 9);
    EXPECT_EQ(GetMngCompressionLevel(wrap("5").c_str()), 5);
}

TEST(Mng, ForeignAndDamagedFiles)
{
    ScratchDir dir;
    const std::string path = dir.File("f.mng");
    CSafePtr<CImage> image = MakeImage(6, 4, 8, CImage::TypeGrey, 2, 255);
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    auto chunks = ChunksOf(ReadBytes(path));
    // A frame count of 0 in MHDR: the embedded images are the frames.
    auto open = chunks;
    open[0].data.replace(16, 4, std::string(4, '\0'));
    WriteBytes(path, Serialise(open));
    EXPECT_EQ(LoadMngImage(path.c_str())->frameCount, 2u);
    // A header that claims more frames than the file holds, or another size.
    auto more = chunks;
    more[0].data[19] = 5;
    WriteBytes(path, Serialise(more));
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), Err(0, kMngErrColour));
    auto wider = chunks;
    wider[0].data[3] = 9;
    WriteBytes(path, Serialise(wider));
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), Err(0, kMngErrColour));
    // A palette image.
    std::vector<Chunk> palette;
    for (Chunk c : chunks) {
        if (c.type == "IHDR") c.data[9] = 3;
        palette.push_back(c);
        if (c.type == "IHDR") palette.push_back({"PLTE", std::string(3, '\x10')});
    }
    WriteBytes(path, Serialise(palette));
    std::string message;
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }, &message), Err(0, kMngErrColour));
    EXPECT_EQ(message, "CImageMng: Color type not supported");
    // A text chunk with another keyword before ours.
    auto texts = chunks;
    texts.insert(texts.begin() + 2, Chunk{"tEXt", std::string("Title\0x", 7)});
    WriteBytes(path, Serialise(texts));
    EXPECT_EQ(LoadMngInfo(path.c_str()), ChunksOf(ReadBytes(path))[3].data.substr(12));
    // The last frame's IEND turned into a chunk of unknown type, after the
    // TERM chunk the writer puts behind MHDR: refused cleanly (the library
    // asked for a clock here, the file is read and never played).
    auto unended = chunks;
    for (auto c = unended.rbegin(); c != unended.rend(); ++c)
        if (c->type == "IEND") {
            c->type = std::string(4, '\xFF');
            break;
        }
    WriteBytes(path, Serialise(unended));
    EXPECT_NE(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), 0u);
    // Signature, missing file.
    WriteBytes(path, "not an mng");
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }, &message), Err(0, kMngErrNotMng));
    EXPECT_EQ(message, "CImageMng: Not a MNG file");
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { ProbeMngFile(dir.File("none.mng").c_str()); }, &message), Err(0, kMngErrOpen));
    EXPECT_EQ(message, "CImageMng: Can't open file");
    // A stream of the signature alone, truncations and flipped bytes fail
    // with the handler's error.
    WriteBytes(path, std::string("\x8A\x4D\x4E\x47\x0D\x0A\x1A\x0A", 8));
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), Err(0, kMngErrNotMng));
    const std::string good = Serialise(chunks);
    LoadDamagedVariants<eMngFileExcpt>(path, good, 8, 5, 0x21, [&] { LoadMngImage(path.c_str()); });
}

TEST(Mng, FailedSaveLeavesTheImageIntact)
{
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(6, 4, 8, CImage::TypeColour, 1, 255);
    const unsigned before = image->GetFrameBuffer(0)[0];
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { SaveMngImage(dir.File("no/such/dir/x.mng").c_str(), image.Get(), nullptr); }),
              Err(0, kMngErrOpen));
    EXPECT_EQ(image->GetFrameBuffer(0)[0], before);
    SaveMngImage(dir.File("x.mng").c_str(), image.Get(), nullptr);
    EXPECT_EQ(MaxDifference(*image, *LoadMngImage(dir.File("x.mng").c_str())), 0u);
}
