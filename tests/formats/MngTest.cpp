/*
 * Saves small images as MNG, checks the bytes of the files and loads them again, expecting
 * identical pixels or a particular error. ChunksOf cuts a saved file into chunks, a test alters or
 * inspects these, and Serialise joins them with fresh lengths and CRCs, so that a changed file
 * differs only where the test meant it to. Refiltered goes one level deeper and rewrites the
 * compressed rows inside the chunks, because the writer itself stores rows unfiltered. Each test
 * works in its own ScratchDir.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>

#include "formats/FormatCommon.h"
#include "formats/mng/ImageMng.h"
#include "image/XmlChildren.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// Holds only the four-letter type and the data. Length and CRC are left out, since Serialise
// derives both and a test can change the data freely.
struct Chunk {
    std::string type;
    std::string data;
};

// Reads four bytes, most significant first: 00 00 27 10 gives 10000. The caller must make sure
// that four bytes exist from pos on.
std::uint32_t Get32(const std::string& s, std::size_t pos)
{
    std::uint32_t v = 0;
    // Without the cast, a byte of 0x80 or more would be negative where char is signed, and would
    // set all the higher bits of v.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    return v;
}

// The CRCs are skipped, neither checked nor kept. The walk starts at 8 to pass over the signature.
std::vector<Chunk> ChunksOf(const std::string& file)
{
    std::vector<Chunk> chunks;
    std::size_t pos = 8;
    // A chunk takes 12 bytes besides its data: four each for length, type and CRC. An empty one
    // such as IEND is exactly 12 bytes and still has to be found at the end of the file.
    while (pos + 12 <= file.size()) {
        const std::uint32_t length = Get32(file, pos);
        chunks.push_back({file.substr(pos + 4, 4), file.substr(pos + 8, length)});
        pos += 12 + length;
    }
    return chunks;
}

// The inverse of Get32: 10000 is appended as 00 00 27 10.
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
        // The CRC of a chunk covers its type and data but not its length, hence the joined copy.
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

// The chunks are checked before the reload, so a writer and a reader that share the same mistake
// cannot hide it from the header checks.
TEST_P(MngRoundTrip, FramesPixelsAndInformation)
{
    const MngCase c = GetParam();
    ScratchDir dir;
    // The highest sample value follows from the bit depth: 8 bits give 255, 16 bits give 65535.
    CSafePtr<CImage> image = MakeImage(c.width, 7, c.bits, c.type, c.frames, (1u << c.bits) - 1);
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "Ceph");
    const std::string path = dir.File("a.mng");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    const auto chunks = ChunksOf(ReadBytes(path));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].type, "MHDR");
    EXPECT_EQ(Get32(chunks[0].data, 0), c.width);
    // The frame count is the fifth 32-bit field of MHDR, after width, height, ticks and layer
    // count, and so starts at byte 16.
    EXPECT_EQ(Get32(chunks[0].data, 16), c.frames);
    std::size_t headers = 0;
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IHDR") {
            ++headers;
            // Byte 8 of IHDR is the bit depth and byte 9 the colour type, where 2 means RGB and 0
            // grey.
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
    // Two pixels with six different bytes, so that any exchange of samples or pixels shows in the
    // stored row.
    std::memcpy(p, pixels, 6);
    SetCalibratedPixelSize(*image, "0.1", "0.1");
    const std::string path = dir.File("o.mng");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    const auto chunks = ChunksOf(ReadBytes(path));
    EXPECT_EQ(Types(chunks), (std::vector<std::string>{"MHDR", "TERM", "pHYg", "tEXt", "IHDR", "pHYs", "IDAT", "IEND", "MEND"}));
    // The density is in pixels per metre: a pixel of 0.1 mm gives 1000 / 0.1 = 10000.
    EXPECT_EQ(Get32(chunks[2].data, 0), 10000u);
    // One filter byte and two pixels of three bytes make 7.
    std::string scan(7, '\0');
    uLongf length = 7;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(scan.data()), &length,
                         reinterpret_cast<const Bytef*>(chunks[6].data.data()), static_cast<uLong>(chunks[6].data.size())),
              Z_OK);
    // After filter byte 0 each pixel is stored reversed, 1 2 3 as 3 2 1: memory holds blue first,
    // the file red first. The explicit length is needed because the text starts with a zero byte.
    EXPECT_EQ(scan, std::string("\0\3\2\1\6\5\4", 7));
    // pHYg replaces the calibration of the stored XML.
    SetCalibratedPixelSize(*image, "0.0195", "0.0195");
    // Whole pixels per metre cannot express this size exactly: 1000 / 0.0195 is about 51282.05,
    // and 1000 / 51282 is about 0.01950002. The loaded text must still read 0.0195.
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(InfoValue(*LoadMngImage(path.c_str()), "calibration", "pixel_width"), "0.0195");
    // A width of 0 has no density, so both chunks must be absent although the height is usable.
    SetCalibratedPixelSize(*image, "0", "0.1");
    SaveMngImage(path.c_str(), image.Get(), nullptr);
    for (const Chunk& c : ChunksOf(ReadBytes(path))) EXPECT_TRUE(c.type != "pHYg" && c.type != "pHYs");
}

TEST(Mng, CompressionLevel)
{
    const auto wrap = [](const std::string& v) {
        return "<image_format_params name=\"mng\"><param name=\"quality\"><value>" + v + "</value></param></image_format_params>";
    };
    // Level 1 is the default as well as the lower limit: 0 is raised to 1 and 12 lowered to 9,
    // while 5 passes unchanged.
    EXPECT_EQ(GetMngCompressionLevel(nullptr), 1);
    EXPECT_EQ(GetMngCompressionLevel(wrap("0").c_str()), 1);
    EXPECT_EQ(GetMngCompressionLevel(wrap("12").c_str()), 9);
    EXPECT_EQ(GetMngCompressionLevel(wrap("5").c_str()), 5);
}

// Each variant starts from a copy of chunks, which itself stays as saved, so the changes do not
// add up. All variants are written to the same path, one after the other.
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
    // Byte 19 is the lowest byte of the frame count, which goes from 2 to 5 while two embedded
    // images remain.
    more[0].data[19] = 5;
    WriteBytes(path, Serialise(more));
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), Err(0, kMngErrColour));
    auto wider = chunks;
    // Byte 3 is the lowest byte of the width: MHDR now says 9 while the embedded images stay 6
    // wide.
    wider[0].data[3] = 9;
    WriteBytes(path, Serialise(wider));
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }), Err(0, kMngErrColour));
    // A palette image.
    std::vector<Chunk> palette;
    for (Chunk c : chunks) {
        // Colour type 3 is a palette image. It needs a PLTE chunk before its IDAT, so one with a
        // single entry of three bytes is put right behind the header.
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
    // Position 2 lies behind MHDR and TERM. The length of 7 keeps the zero byte that parts the
    // keyword from its text.
    texts.insert(texts.begin() + 2, Chunk{"tEXt", std::string("Title\0x", 7)});
    WriteBytes(path, Serialise(texts));
    // The inserted chunk has moved the writer's own tEXt from index 2 to 3; there is no pHYg, as
    // no calibration was set. The first 12 bytes are cut off because a tEXt chunk begins with its
    // keyword and a zero byte.
    EXPECT_EQ(LoadMngInfo(path.c_str()), ChunksOf(ReadBytes(path))[3].data.substr(12));
    // The last frame's IEND turned into a chunk of unknown type, after the
    // TERM chunk the writer puts behind MHDR: refused cleanly (the library
    // asked for a clock here, the file is read and never played).
    auto unended = chunks;
    // Going backwards finds the IEND of the second frame first, and the break leaves the first
    // frame complete.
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
    // The directories do not exist, so opening the file fails.
    EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { SaveMngImage(dir.File("no/such/dir/x.mng").c_str(), image.Get(), nullptr); }),
              Err(0, kMngErrOpen));
    // This comparison with the earlier value is what reveals a changed image. The reload below
    // could not, since the file would be written from the same changed pixels.
    EXPECT_EQ(image->GetFrameBuffer(0)[0], before);
    SaveMngImage(dir.File("x.mng").c_str(), image.Get(), nullptr);
    EXPECT_EQ(MaxDifference(*image, *LoadMngImage(dir.File("x.mng").c_str())), 0u);
}

namespace {

// The PNG filter of type TYPE over one row of the unfiltered bytes ROW, the
// row before it PREV (zeros above the first row).
std::string FilterRow(int type, const std::string& row, const std::string& prev, std::size_t pixelBytes)
{
    // A filtered row starts with its type byte. Predictors come from the unfiltered bytes in row
    // and prev, and prev must be at least as long as row.
    std::string out(1, static_cast<char>(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int x = static_cast<unsigned char>(row[i]);
        // The left neighbour is the same byte of the previous pixel, 6 bytes back for 16-bit
        // colour. The first pixel has none and counts it as 0.
        const int left = i >= pixelBytes ? static_cast<unsigned char>(row[i - pixelBytes]) : 0;
        const int up = static_cast<unsigned char>(prev[i]);
        const int corner = i >= pixelBytes ? static_cast<unsigned char>(prev[i - pixelBytes]) : 0;
        // Type 0 keeps this predictor, and so does an unknown type such as 5: its bytes stay as
        // they are behind an invalid type byte.
        int predictor = 0;
        if (type == 1) predictor = left;
        if (type == 2) predictor = up;
        // The sum is an int and does not wrap at 256: left 200 and up 100 give 150.
        if (type == 3) predictor = (left + up) / 2;
        if (type == 4) {
            const int p = left + up - corner;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
            // Ties go to left, then up, then corner, an order that the decoder must share. With
            // left 10, up 20 and corner 12, p is 18, the distances are 8, 2 and 6, and up is
            // taken.
            predictor = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : corner);
        }
        // Differences wrap modulo 256: 5 - 10 is stored as 251.
        out += static_cast<char>((x - predictor) & 0xFF);
    }
    return out;
}

// The file with each frame's rows filtered by FILTER(row), recompressed, and
// (with CUT) its last DROP bytes of inflated data missing.
std::string Refiltered(const std::string& saved, std::size_t rowBytes, std::size_t pixelBytes,
                       const std::function<int(std::size_t)>& filter, std::size_t drop = 0)
{
    std::vector<Chunk> chunks = ChunksOf(saved);
    for (Chunk& c : chunks) {
        // Each IDAT is treated as one complete zlib stream holding a whole frame, which is how
        // these files must be written for this helper to work.
        if (c.type != "IDAT") continue;
        std::vector<unsigned char> raw(1 << 20);
        uLongf rawLength = static_cast<uLongf>(raw.size());
        EXPECT_EQ(uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(c.data.data()),
                             static_cast<uLong>(c.data.size())),
                  Z_OK);
        // Each row has one filter byte in front: 869 bytes with rows of 78 are 869 / 79 = 11 rows.
        const std::size_t rows = rawLength / (rowBytes + 1);
        std::string prev(rowBytes, '\0'), filtered;
        for (std::size_t r = 0; r < rows; ++r) {
            EXPECT_EQ(raw[r * (rowBytes + 1)], 0) << "the writer filters no row";
            const std::string row(reinterpret_cast<const char*>(raw.data()) + r * (rowBytes + 1) + 1, rowBytes);
            filtered += FilterRow(filter(r), row, prev, pixelBytes);
            // The next row is predicted from the unfiltered bytes, not from the filtered output.
            prev = row;
        }
        // The bytes are dropped before compression, so the zlib stream is valid in itself and only
        // the picture data are too short.
        filtered.resize(filtered.size() - drop);
        std::vector<unsigned char> packed(compressBound(static_cast<uLong>(filtered.size())));
        uLongf packedLength = static_cast<uLongf>(packed.size());
        EXPECT_EQ(compress(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(filtered.data()),
                           static_cast<uLong>(filtered.size())),
                  Z_OK);
        c.data.assign(reinterpret_cast<const char*>(packed.data()), packedLength);
    }
    return Serialise(chunks);
}

TEST(MngRows, EveryFilterTypeDecodesRowByRowToTheWrittenPixels)
{
    // Rows filtered in turn with none, sub, up, average and Paeth, of grey
    // and colour samples of one and two bytes, several frames: each row is
    // unfiltered against the one decoded before it.
    struct Case {
        unsigned bits;
        unsigned type;
    };
    const Case cases[] = {{8, CImage::TypeGrey}, {16, CImage::TypeGrey}, {8, CImage::TypeColour}, {16, CImage::TypeColour}};
    ScratchDir dir;
    const std::string path = dir.File("rows.mng");
    for (const Case& c : cases) {
        CSafePtr<CImage> image = MakeImage(13, 11, c.bits, c.type, 2, c.bits == 8 ? 255 : 65535);
        SaveMngImage(path.c_str(), image.Get(), nullptr);
        const std::size_t pixelBytes = image->bytesPerPixel;
        const std::size_t rowBytes = std::size_t{image->width} * pixelBytes;
        const std::string saved = ReadBytes(path);
        // Five offsets give every row each of the five types once, including the first row, which
        // has no row above it. Row 3 with offset 4 gets type 7 % 5 = 2.
        for (int offset = 0; offset < 5; ++offset) {
            WriteBytes(path, Refiltered(saved, rowBytes, pixelBytes, [&](std::size_t r) { return static_cast<int>((r + offset) % 5); }));
            CSafePtr<CImage> loaded = LoadMngImage(path.c_str());
            ASSERT_TRUE(loaded.Get());
            ASSERT_EQ(loaded->frameCount, 2u);
            for (unsigned f = 0; f < 2; ++f)
                EXPECT_EQ(std::memcmp(loaded->GetFrameBuffer(f), image->GetFrameBuffer(f), image->frameSize), 0)
                    << c.bits << " bits, type " << c.type << ", frame " << f << ", offset " << offset;
        }
        // An unknown filter type, and a frame whose data end a row early.
        WriteBytes(path, Refiltered(saved, rowBytes, pixelBytes, [](std::size_t r) { return r == 7 ? 5 : 1; }));
        std::string message;
        // Row 7 carries the unknown type 5, so the error must also be noticed after seven valid
        // rows.
        EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }, &message), Err(0, kMngErrColour));
        EXPECT_EQ(message, "CImageMng: Filter type not supported");
        // One missing byte is enough: the last of the 11 rows is then incomplete.
        WriteBytes(path, Refiltered(saved, rowBytes, pixelBytes, [](std::size_t) { return 2; }, 1));
        EXPECT_EQ(ErrorOf<eMngFileExcpt>([&] { LoadMngImage(path.c_str()); }, &message), Err(0, kMngErrColour));
        EXPECT_EQ(message, "CImageMng: Damaged image data");
    }
}

} // namespace
