/*
 * Writes small bitmaps to a temporary folder, loads them with the DIB reader and compares pixels,
 * type, calibration and error text with values worked out by hand. Most bitmaps start as a
 * BmpFixture whose header fields, colour table and rows a test sets before Build turns them into
 * bytes. Refused input is checked through ErrorOf, which gives the error code to compare with Err
 * and can also hand back the message. Saving is checked by reading header fields straight from the
 * written bytes and by loading the file again. Some tests also ask ImageMagick about the same
 * file; apart from the OS/2 test, which is skipped without it, they run their other checks either
 * way.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/ImageDib.h"
#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"
#include "support/process/ProgramRun.h"

namespace dib_test {

using namespace imagetest;

namespace {

// The module half of the error codes expected here; Err joins it with the number of the error. In
// these tests 0x200002 goes with a file that is no bitmap, 0x200003 with pixel data in the wrong
// place or too short, and 0x200004 with a format that cannot be read or saved.
constexpr std::uint32_t kDib = 0x09DC715E;

CSafePtr<CImage> Load(TempFolder& folder, const BmpFixture& f)
{
    return LoadBmpImage(WriteInto(folder, "f.bmp", f.Build()).c_str());
}

// Copies the four bytes instead of casting the pointer, because fields such as the file size at
// byte 2 are not aligned for a 32-bit read. The value has the machine's byte order, which matches
// the file's on a little-endian machine. The caller must make sure that at + 4 does not pass the
// end.
std::uint32_t U32At(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// For header fields that carry a sign, such as the pixels per metre.
std::int32_t I32At(const Bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(U32At(b, at));
}

} // namespace

// The same 1-bit layout gives a grey or a colour image depending on the colour table alone. The
// leftmost pixel is the top bit of the byte, so 0xA0 reads as 1, 0, 1 and gives 255, 0, 255.
TEST(Dib, OneBitBlackAndWhiteIsGreyTwoColoursIsColour)
{
    TempFolder folder;
    BmpFixture f;
    f.width = 3;
    f.height = 2;
    f.bitCount = 1;
    f.table = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
    f.rows = {Bytes(1, '\xA0'), Bytes(1, '\x40')}; // 101, 010
    auto grey = Load(folder, f);
    EXPECT_EQ(grey->type, unsigned(CImage::TypeGrey));
    EXPECT_EQ(FrameBytes(*grey), (std::vector<unsigned char>{255, 0, 255, 0, 255, 0}));
    // A loaded bitmap carries orientation 5, with its rows held bottom first.
    EXPECT_EQ(grey->orientation, 5u);

    // Only the table changes. Pixel 0 of the first row has index 1, so it takes the second entry,
    // whose three values come back in the order they were given to Rgb.
    f.table = {Rgb(0, 0, 0), Rgb(10, 20, 30)};
    auto colour = Load(folder, f);
    EXPECT_EQ(colour->type, unsigned(CImage::TypeColour));
    EXPECT_EQ(Pixel(*colour, 0, 0), (std::vector<unsigned char>{10, 20, 30}));
}

// An 8-bit palette with one entry that is not grey makes the whole image three bytes per pixel. A
// 4-bit palette does so even when its entries are all grey.
TEST(Dib, PaletteKinds)
{
    TempFolder folder;
    BmpFixture eight;
    eight.width = 2;
    eight.height = 1;
    eight.bitCount = 8;
    eight.clrUsed = 1;
    // Green differs from the other two by one, the smallest step away from grey.
    eight.table = {Rgb(1, 2, 1)};
    eight.rows = {Bytes(2, '\0')};
    auto e = Load(folder, eight);
    EXPECT_EQ(e->bytesPerPixel, 3u);
    EXPECT_EQ(Pixel(*e, 1, 0), (std::vector<unsigned char>{1, 2, 1}));

    BmpFixture four;
    four.width = 3;
    four.height = 1;
    four.bitCount = 4;
    for (unsigned i = 0; i < 16; ++i) four.table.push_back(Rgb(i * 16, i * 16, i * 16));
    // Two pixels share a byte, high half first: 0x12 0x30 gives indices 1, 2, 3 and a spare half.
    // Entry i is i * 16, hence 16, 32, 48 below.
    four.rows = {Bytes("\x12\x30", 2)};
    auto q = Load(folder, four);
    EXPECT_EQ(q->type, unsigned(CImage::TypeColour)); // always colour
    EXPECT_EQ(Pixel(*q, 0, 0), (std::vector<unsigned char>{16, 16, 16}));
    EXPECT_EQ(Pixel(*q, 1, 0), (std::vector<unsigned char>{32, 32, 32}));
    EXPECT_EQ(Pixel(*q, 2, 0), (std::vector<unsigned char>{48, 48, 48}));
}

// A 1-bit pixel can name index 1 although the table holds one entry. The missing entry reads as 0,
// not as the bytes that follow the table in the file, which are already pixel rows.
TEST(Dib, OneBitWithOneTableEntry)
{
    TempFolder folder;
    BmpFixture f;
    f.width = 2;
    f.height = 1;
    f.bitCount = 1;
    f.clrUsed = 1;
    f.table = {Rgb(200, 200, 200)};
    f.rows = {Bytes(1, '\x40')}; // 0 then 1
    const Bytes bytes = f.Build();
    // Makes sure that the fixture really wrote the short table: 14 bytes of file header, 40 of
    // bitmap header and a single 4-byte entry. With a full table of two entries the test would
    // prove nothing.
    EXPECT_EQ(U32At(bytes, 10), 14u + 40u + 4u); // the rows start 4 bytes after the header
    auto image = LoadBmpImage(WriteInto(folder, "one.bmp", bytes).c_str());
    EXPECT_EQ(image->type, unsigned(CImage::TypeGrey));
    EXPECT_EQ(FrameBytes(*image), (std::vector<unsigned char>{200, 0}));
}

// Covers the three pixel sizes that need no colour table. Each expected triple is blue, green,
// red, as the image holds them.
TEST(Dib, DirectColourCounts)
{
    TempFolder folder;
    BmpFixture sixteen;
    sixteen.width = 1;
    sixteen.height = 1;
    sixteen.bitCount = 16;
    sixteen.compression = 3;
    sixteen.masks = {0xF800, 0x07E0, 0x001F};
    sixteen.rows = {Bytes("\x1F\x7C", 2)};    // 0x7C1F: red 15, green 32, blue 31 as 5-6-5
    EXPECT_EQ(Pixel(*Load(folder, sixteen), 0, 0), (std::vector<unsigned char>{255, 130, 123}));

    BmpFixture twentyFour;
    // Five pixels take 15 bytes, which a bitmap pads to 16. Reading the last pixel of the second
    // row shows that the padding is stepped over: its bytes are 50 + 12, 50 + 13 and 50 + 14.
    twentyFour.width = 5;
    twentyFour.height = 2;
    twentyFour.bitCount = 24;
    for (int r = 0; r < 2; ++r) {
        Bytes row;
        for (int i = 0; i < 15; ++i) row.push_back(static_cast<char>(r * 50 + i));
        twentyFour.rows.push_back(row);
    }
    auto t = Load(folder, twentyFour);
    EXPECT_EQ(Pixel(*t, 4, 1), (std::vector<unsigned char>{62, 63, 64}));

    BmpFixture thirtyTwo;
    thirtyTwo.width = 1;
    thirtyTwo.height = 1;
    thirtyTwo.bitCount = 32;
    // The fourth byte of each pixel is dropped, so 1, 2, 3 remain.
    thirtyTwo.rows = {Bytes("\x01\x02\x03\x04", 4)};
    EXPECT_EQ(Pixel(*Load(folder, thirtyTwo), 0, 0), (std::vector<unsigned char>{1, 2, 3}));
}

// A negative height means that the file stores the top row first. The loader must turn the rows
// over and report the height without its sign, so row 0 of the image is the last row of the file.
TEST(Dib, TopDownRowsKeepStoredRowsBottomFirst)
{
    TempFolder folder;
    BmpFixture f;
    f.width = 1;
    f.height = -2;
    f.bitCount = 24;
    f.rows = {Bytes("\x01\x01\x01", 3), Bytes("\x02\x02\x02", 3)}; // top row first
    auto image = Load(folder, f);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(Pixel(*image, 0, 0)[0], 2);
    // The same flip for palette pixels, with each table entry equal to its index so that the
    // result shows the row order directly: stored 1, 2 and held 2, 1.
    f.bitCount = 8;
    f.table = {Rgb(0, 0, 0), Rgb(1, 1, 1), Rgb(2, 2, 2)};
    f.clrUsed = 3;
    f.rows = {Bytes(1, '\x01'), Bytes(1, '\x02')};
    EXPECT_EQ(FrameBytes(*Load(folder, f)), (std::vector<unsigned char>{2, 1}));
}

// Both refusals share one error code, so the message is what tells them apart.
TEST(Dib, UnsupportedCompressionAndBitCount)
{
    TempFolder folder;
    BmpFixture f;
    f.width = 1;
    f.height = 1;
    f.bitCount = 8;
    // Reuses a sound 8-bit bitmap with a single wrong field, so nothing else can be the cause of
    // the refusal.
    f.compression = 1;
    f.table = {0};
    f.clrUsed = 1;
    f.rows = {Bytes(1, '\0')};
    std::string message;
    EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { Load(folder, f); }, &message), Err(kDib, 0x200004));
    EXPECT_EQ(message, "Unsupported compression. The file " + folder.File("f.bmp") +
                           " is coded with 8-bit run lengths (compression 1, RLE8), which this program cannot read.");
    // A file load names the file and the count; the conversion of a bitmap
    // in memory has no file to name.
    f.compression = 0;
    for (const std::uint16_t bits : {2, 3, 0}) {
        f.bitCount = bits;
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { Load(folder, f); }, &message), Err(kDib, 0x200004));
        EXPECT_EQ(message, "Unsupported bit count. The file " + folder.File("f.bmp") + " has " + std::to_string(bits) +
                               " bits per pixel, which this program cannot read.");
        const Bytes bytes = f.Build();
        // The in-memory converter takes the bitmap from its info header on, so the 14 bytes of the
        // file header are skipped in both the pointer and the size.
        EXPECT_EQ(ErrorOf<eDibFileExcpt>(
                      [&] {
                          DibToImage(reinterpret_cast<const tagBITMAPINFOHEADER*>(bytes.data() + 14), bytes.size() - 14);
                      },
                      &message),
                  Err(kDib, 0x200004));
        EXPECT_EQ(message, "Unsupported bit count.");
    }
}

// An OS/2 2.x bitmap (a header of 16 to 64 bytes other than Windows' 40, 52
// and 56) numbers its codings otherwise: compression 3 is Huffman 1D there
// (1-bit fax pictures) and 4 is 24-bit run lengths, never bit fields or JPEG.
TEST(Dib, Os2TwoBitmapCodingsAreNamedAsOs2NamesThem)
{
    TempFolder folder;
    const struct {
        std::uint16_t bits;
        std::uint32_t compression;
        const char* coding;
    } cases[] = {
        {1, 3, "Huffman 1D (compression 3 of an OS/2 2.x bitmap)"},
        {16, 3, "Huffman 1D (compression 3 of an OS/2 2.x bitmap)"},
        {24, 4, "24-bit run lengths (compression 4 of an OS/2 2.x bitmap, RLE24)"},
        {8, 1, "8-bit run lengths (compression 1, RLE8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coding);
        BmpFixture f;
        // The header size alone marks the file as OS/2 2.x. With a 40-byte header the 16-bit case
        // of compression 3 would be read as bit fields.
        f.headerSize = 64;
        f.width = 8;
        f.height = 1;
        f.bitCount = c.bits;
        f.compression = c.compression;
        if (c.bits <= 8) f.table = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        f.clrUsed = c.bits <= 8 ? 2 : 0;
        // Eight pixels of c.bits bits fill exactly c.bits bytes: 1 byte at 1 bit, 24 bytes at 24
        // bits.
        f.rows = {Bytes(std::size_t{c.bits}, '\x55')};
        std::string message;
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { Load(folder, f); }, &message), Err(kDib, 0x200004));
        EXPECT_EQ(message, "Unsupported compression. The file " + folder.File("f.bmp") + " is coded with " + c.coding +
                               ", which this program cannot read.");
    }
}

// A picture this reader cannot decode is refused with the load error, never
// shown blank: palette bitmaps marked with compression 3 (bit fields mean
// nothing for them; a 1-bit OS/2 bitmap so marked is Huffman coded) and
// 24-bit bitmaps of another coding. ImageMagick refuses the same files.
TEST(Dib, PicturesOfACodingNotReadAreRefusedNotShownBlank)
{
    TempFolder folder;
    std::vector<BmpFixture> refused;
    // All three palette depths get a complete table and full rows, so the compression field is the
    // only ground for refusing them.
    for (std::uint16_t bits : {1, 4, 8}) {
        BmpFixture f;
        f.width = 8;
        f.height = 2;
        f.bitCount = bits;
        f.compression = 3;
        f.table = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        f.clrUsed = 2;
        f.rows = {Bytes(bits, '\x55'), Bytes(bits, '\xAA')};
        refused.push_back(f);
    }
    // 1, 4 and 5 are codings that a 24-bit bitmap with a Windows header can name but this reader
    // does not decode.
    for (std::uint32_t compression : {1u, 4u, 5u}) {
        BmpFixture f;
        f.width = 2;
        f.height = 2;
        f.bitCount = 24;
        f.compression = compression;
        f.rows = {Bytes(6, '\x40'), Bytes(6, '\x80')};
        refused.push_back(f);
    }
    // The comparison with ImageMagick is an extra: without identify the loop still checks the
    // loader's own error and message.
    const bool magick = testprocess::HasProgram("identify");
    for (const BmpFixture& f : refused) {
        SCOPED_TRACE(std::to_string(f.bitCount) + " bits, compression " + std::to_string(f.compression));
        const std::string path = WriteInto(folder, "coded.bmp", f.Build());
        std::string message;
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }, &message), Err(kDib, 0x200004));
        const std::string coding = f.compression == 3 ? "bit fields (compression 3)"
                                   : f.compression == 1 ? "8-bit run lengths (compression 1, RLE8)"
                                   : f.compression == 4 ? "JPEG (compression 4)"
                                                        : "PNG (compression 5)";
        // rfind with position 0 can match only at the very start, so this compares the beginning
        // of the message and leaves its ending open.
        EXPECT_EQ(message.rfind("Unsupported compression. The file " + path + " is coded with " + coding, 0), 0u)
            << message;
        if (magick) {
            std::string output;
            int exitCode = 0;
            ASSERT_TRUE(testprocess::RunProgram({"identify", path}, output, exitCode));
            EXPECT_NE(exitCode, 0) << "ImageMagick reads it: " << output;
        }
    }
}

// Pixel data said to begin inside the bitmap's own header, colour masks or
// colour table would show those bytes as picture rows: such a file is
// refused, and the message says where the pixels were said to be.
// ImageMagick refuses such a palette bitmap too (it reads the masks case).
TEST(Dib, PixelOffsetInsideTheHeadersIsRefused)
{
    TempFolder folder;
    // Each case is a sound bitmap except for its pixel offset. The headers end at byte 54; four
    // table entries of 4 bytes then reach byte 70, and three masks of 4 bytes reach byte 66. The
    // offsets 62 and 58 fall inside those ranges.
    const struct {
        BmpFixture file;
        const char* where;
        bool magickRefuses;
    } cases[] = {
        {[] {
             BmpFixture f;
             f.width = 4;
             f.height = 2;
             f.bitCount = 8;
             f.table = {Rgb(0, 0, 0), Rgb(9, 9, 9), Rgb(50, 60, 70), Rgb(255, 255, 255)};
             f.clrUsed = 4;
             f.rows = {Bytes{0, 1, 2, 3}, Bytes{3, 2, 1, 0}};
             f.offBitsField = 14 + 40 + 8;
             return f;
         }(),
         "begin at byte 62 of the file, inside its colour table, which end at byte 70.", true},
        {[] {
             BmpFixture f;
             f.width = 2;
             f.height = 2;
             f.bitCount = 16;
             f.compression = 3;
             f.masks = {0xF800, 0x07E0, 0x001F};
             f.rows = {Bytes{1, 2, 3, 4}, Bytes{5, 6, 7, 8}};
             f.offBitsField = 14 + 40 + 4;
             return f;
         }(),
         "begin at byte 58 of the file, inside its colour masks, which end at byte 66.", false},
    };
    const bool magick = testprocess::HasProgram("identify");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string path = WriteInto(folder, "offset.bmp", c.file.Build());
        std::string message;
        // The code is that of misplaced pixel data, not of an unsupported format as in the tests
        // above.
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }, &message), Err(kDib, 0x200003));
        EXPECT_NE(message.find(c.where), std::string::npos) << message;
        if (magick && c.magickRefuses) {
            std::string output;
            int exitCode = 0;
            ASSERT_TRUE(testprocess::RunProgram({"identify", path}, output, exitCode));
            EXPECT_NE(exitCode, 0) << "ImageMagick reads it: " << output;
        }
    }
    // The same bitmaps with their pixels where they belong load.
    for (auto c : cases) {
        c.file.offBitsField = -1;
        EXPECT_NO_THROW(LoadBmpImage(WriteInto(folder, "right.bmp", c.file.Build()).c_str()));
    }
}

// OS/2 bitmaps (a 12-byte header, as ImageMagick's BMP2 writes them) are
// bitmaps of a kind this reader does not read: the message says so instead
// of calling the file no bitmap.
TEST(Dib, Os2BitmapsAreNamedAsSuch)
{
    if (!testprocess::HasProgram("convert") || !testprocess::HasProgram("identify"))
        GTEST_SKIP() << "ImageMagick (Debian package imagemagick) is not installed";
    TempFolder folder;
    const std::string path = folder.File("os2.bmp");
    std::string output;
    int exitCode = -1;
    ASSERT_TRUE(testprocess::RunProgram({"convert", "-size", "5x3", "xc:red", "BMP2:" + path}, output, exitCode));
    ASSERT_EQ(exitCode, 0) << output;
    // identify must accept the file first. Otherwise a broken file from convert could pass for one
    // that is refused because of its kind.
    ASSERT_TRUE(testprocess::RunProgram({"identify", path}, output, exitCode));
    ASSERT_EQ(exitCode, 0) << output;
    std::string message;
    EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }, &message), Err(kDib, 0x200004));
    EXPECT_NE(message.find("is an OS/2 bitmap (a 12-byte header)"), std::string::npos) << message;
    EXPECT_EQ(message.find("not valid DIB file"), std::string::npos) << message;
}

// Resolution is stored as pixels per metre and calibration as millimetres per pixel, so each is
// 1000 divided by the other: 1000 / 3780 = 0.26455 and 1000 / 2835 = 0.352734, to six digits.
TEST(Dib, CalibrationFromAndToResolution)
{
    TempFolder folder;
    BmpFixture f;
    f.width = 1;
    f.height = 1;
    f.bitCount = 24;
    f.rows = {Bytes(3, '\0')};
    f.xPelsPerMeter = 3780;
    f.yPelsPerMeter = 2835;
    const std::string path = WriteInto(folder, "cal.bmp", f.Build());
    auto image = LoadBmpImage(path.c_str());
    auto calibration = image->info->GetChild("calibration", 0);
    ASSERT_TRUE(calibration.Get());
    EXPECT_EQ(calibration->GetAttributeChildValue("pixel_width"), "0.26455");
    EXPECT_EQ(calibration->GetAttributeChildValue("pixel_height"), "0.352734");
    EXPECT_NE(LoadBmpInfo(path.c_str()).find("0.352734"), std::string::npos);
    const std::string out = folder.File("out.bmp");
    SaveBmpImage(out.c_str(), image.Get(), nullptr);
    const Bytes saved = ReadFile(out);
    EXPECT_EQ(I32At(saved, 14 + 24), 3780);
    // One less than the 2835 that was loaded: the rounded text 0.352734 gives 1000 / 0.352734 =
    // 2834.998, and the fraction is cut off. The horizontal value gives 3780.003 and so survives
    // the round trip.
    EXPECT_EQ(I32At(saved, 14 + 28), 2834);

    // One missing resolution drops the whole calibration node, even though the horizontal value is
    // still valid. The general node stays.
    f.yPelsPerMeter = 0;
    auto half = LoadBmpImage(WriteInto(folder, "half.bmp", f.Build()).c_str());
    EXPECT_FALSE(half->info->GetChild("calibration", 0).Get());
    EXPECT_TRUE(half->info->GetChild("general", 0).Get());

    // A negative resolution keeps its sign in the calibration, but saving writes its magnitude.
    f.xPelsPerMeter = -1000;
    f.yPelsPerMeter = 1000;
    auto negative = LoadBmpImage(WriteInto(folder, "neg.bmp", f.Build()).c_str());
    EXPECT_EQ(negative->info->GetChild("calibration", 0)->GetAttributeChildValue("pixel_width"), "-1");
    SaveBmpImage(out.c_str(), negative.Get(), nullptr);
    EXPECT_EQ(I32At(ReadFile(out), 14 + 24), 1000);
}

// Checks the exact sizes of saved files as well as their pixels, since a reader finds the rows
// through the offset at byte 10.
TEST(Dib, SaveLayoutAndRoundTrip)
{
    TempFolder folder;
    auto grey = MakeCounting(3, 2, 1);
    const std::string g = folder.File("g.bmp");
    SaveBmpImage(g.c_str(), grey.Get(), nullptr);
    const Bytes gb = ReadFile(g);
    // 14 + 40 bytes of headers plus a full table of 256 entries of 4 bytes, which a grey image
    // gets however few values it uses. The two rows of 3 bytes are padded to 4 each.
    EXPECT_EQ(U32At(gb, 10), 1078u);
    EXPECT_EQ(U32At(gb, 2), gb.size());
    EXPECT_EQ(gb.size(), 1078u + 2 * 4);
    EXPECT_EQ(FrameBytes(*LoadBmpImage(g.c_str())), FrameBytes(*grey));

    auto colour = MakeCounting(3, 2, 3, CImage::TypeColour);
    const std::string c = folder.File("c.bmp");
    SaveBmpImage(c.c_str(), colour.Get(), nullptr);
    const Bytes cb = ReadFile(c);
    // A colour image has no table, so the pixels follow the headers at once. Its rows of 9 bytes
    // are padded to 12.
    EXPECT_EQ(U32At(cb, 10), 54u);
    EXPECT_EQ(cb.size(), 54u + 2 * 12);
    EXPECT_EQ(FrameBytes(*LoadBmpImage(c.c_str())), FrameBytes(*colour));

    // A bitmap holds one picture, so of the three frames only the first is saved.
    auto multi = MakeCounting(2, 2, 1, CImage::TypeGrey, 3);
    SaveBmpImage(g.c_str(), multi.Get(), nullptr);
    EXPECT_EQ(FrameBytes(*LoadBmpImage(g.c_str())), FrameBytes(*multi, 0));
}

// Saves an image that is held turned. The file must contain the picture laid out 3 pixels wide,
// not the 2 x 3 layout in memory.
TEST(Dib, SaveWritesOrientationSeven)
{
    TempFolder folder;
    auto image = MakeCounting(3, 2, 1);
    image->Rotate90Clockwise(); // orientation 3, 2 x 3 held
    const std::string path = folder.File("o.bmp");
    SaveBmpImage(path.c_str(), image.Get(), nullptr);
    auto back = LoadBmpImage(path.c_str()); // orientation 5 label, rows of orientation 7 bottom first
    // The expected rows come from a clone moved to orientation 5, the label that the loader gives,
    // so that both sides are compared in the same layout.
    auto expected = image->Clone();
    expected->SetOrientation(5);
    EXPECT_EQ(back->width, expected->width);
    EXPECT_EQ(back->height, expected->height);
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(FrameBytes(*back), FrameBytes(*expected));
}

// Three kinds that do not fit 8 bits per channel: 12-bit grey, 32-bit float and 16-bit colour.
// Saving to a file throws, while the conversion in memory returns an empty pointer.
TEST(Dib, CannotSaveWideOrFloatImages)
{
    TempFolder folder;
    CImage twelve(2, 2, 12, 2, CImage::TypeGrey);
    CImage real(2, 2, 32, 4, CImage::TypeFloat);
    CImage deep(2, 2, 16, 6, CImage::TypeColour);
    for (CImage* image : {&twelve, &real, &deep}) {
        std::string message;
        EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { SaveBmpImage(folder.File("x.bmp").c_str(), image, nullptr); },
                                         &message),
                  Err(kDib, 0x200004));
        EXPECT_EQ(message, "Image can not be saved as DIB format");
        // Starts at a value other than 0, so the check below proves that the refused conversion
        // sets the size itself.
        int size = 7;
        EXPECT_FALSE(ImageToBitmapInfo(image, size).Get());
        EXPECT_EQ(size, 0);
    }
    CImage grey(1, 1, 8, 1, CImage::TypeGrey);
    EXPECT_TRUE(CanSaveBmpImage(&grey));
    EXPECT_FALSE(CanSaveBmpImage(&twelve));
}

// The probe answers false for a missing file, a folder, a wrong second letter and a null path. The
// two letters BM are enough for true, so a true answer does not promise that the file will load.
TEST(Dib, ProbeNeverThrows)
{
    TempFolder folder;
    EXPECT_FALSE(ProbeBmpFile(folder.File("missing.bmp").c_str()));
    EXPECT_FALSE(ProbeBmpFile(folder.Path().c_str()));
    EXPECT_FALSE(ProbeBmpFile(WriteInto(folder, "ba.bmp", "BA1234").c_str()));
    EXPECT_TRUE(ProbeBmpFile(WriteInto(folder, "bm.bmp", "BM").c_str()));
    EXPECT_FALSE(ProbeBmpFile(nullptr));
}

// Each bitmap breaks one thing about a good 4 x 4 picture or its size. The loop asks only for some
// DIB error, not a particular code.
TEST(Dib, BadHeadersAreLoadErrors)
{
    TempFolder folder;
    BmpFixture good;
    good.width = 4;
    good.height = 4;
    good.bitCount = 24;
    for (int i = 0; i < 4; ++i) good.rows.push_back(Bytes(12, '\x11'));

    BmpFixture lowOffset = good;
    lowOffset.offBitsField = 20;
    BmpFixture tall = good;
    // At 12 bytes a row this height needs about 25.8 thousand million bytes, more than 32 bits can
    // count, so a size kept in 32 bits would wrap.
    tall.height = 0x7FFFFFFF;
    BmpFixture negativeWidth = good;
    negativeWidth.width = -4;
    // The header still promises four rows of 12 bytes, but only 36 of the 48 bytes are there.
    BmpFixture shortRows = good;
    shortRows.rows.pop_back();
    BmpFixture eightTall = good;
    eightTall.bitCount = 8;
    // 100000 rows of 4 bytes are promised and a single row is given.
    eightTall.height = 100000;
    eightTall.rows = {Bytes(4, '\0')};
    for (const BmpFixture* f : {&lowOffset, &tall, &negativeWidth, &shortRows, &eightTall}) {
        const std::string path = WriteInto(folder, "bad.bmp", f->Build());
        EXPECT_NE(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }), 0u);
    }
    std::string message;
    EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(WriteInto(folder, "no.bmp", "XX").c_str()); }, &message),
              Err(kDib, 0x200002));
    EXPECT_NE(message.find("is not valid DIB file."), std::string::npos);
    // A file that cannot be opened raises a different exception type from one that opens but is no
    // bitmap.
    EXPECT_NE(ErrorOf<eFileAccessExcpt>([&] { LoadBmpImage(folder.File("none.bmp").c_str()); }), 0u);
}

// The size passed with the header is the converter's only knowledge of where the memory ends. Here
// 40 bytes of header and two rows of 8 make 56; saying 55 must be refused rather than read past.
TEST(Dib, InMemoryConverterIsBounded)
{
    BmpFixture f;
    f.width = 2;
    f.height = 2;
    f.bitCount = 32;
    f.rows = {Bytes(8, '\x05'), Bytes(8, '\x06')};
    const Bytes bytes = f.Build().substr(14);
    // Points into bytes, which therefore has to stay alive and unchanged while header is used.
    const auto* header = reinterpret_cast<const tagBITMAPINFOHEADER*>(bytes.data());
    EXPECT_EQ(Pixel(*DibToImage(header, bytes.size()), 0, 1)[0], 6);
    EXPECT_EQ(ErrorOf<eDibFileExcpt>([&] { DibToImage(header, bytes.size() - 1); }), Err(kDib, 0x200003));
    // A converter for one depth returns an empty pointer for a bitmap of another depth instead of
    // throwing.
    EXPECT_FALSE(Dib8ToImage(header, bytes.size()).Get());
    EXPECT_TRUE(Dib32ToImage(header, bytes.size()).Get());
}

// What the load refuses of a bitmap's header before it reads a pixel (a
// width or height it cannot have, a colour table the pixels stand inside,
// colour masks that are not one run, rows the file does not hold: a file
// cut short) the load-info reader of the folder scan names with the load's
// own text; a sound bitmap has no refusal.
TEST(Dib, HeaderRefusalsOfTheLoadAreNamedByTheScanReader)
{
    TempFolder folder;
    BmpFixture grey;
    grey.width = 4;
    grey.height = 4;
    grey.bitCount = 8;
    grey.clrUsed = 2;
    grey.table = {Rgb(0, 0, 0), Rgb(9, 9, 9)};
    for (int i = 0; i < 4; ++i) grey.rows.push_back(Bytes(4, '\x01'));
    BmpFixture colour;
    colour.width = 4;
    colour.height = 2;
    colour.bitCount = 24;
    for (int i = 0; i < 2; ++i) colour.rows.push_back(Bytes(12, '\x40'));
    // Shortens the built file from its end, so the headers stay whole and go on promising the rows
    // that were cut.
    auto cut = [](const BmpFixture& f, std::size_t bytes) {
        Bytes b = f.Build();
        b.resize(b.size() - bytes);
        return b;
    };
    BmpFixture noWidth = grey;
    noWidth.width = 0;
    BmpFixture negative = colour;
    negative.width = -4;
    BmpFixture inTable = grey;  // 256 entries said, the pixels after two
    // A count of 0 stands for the full 256 entries at 8 bits, so the table would reach byte 54 +
    // 1024 = 1078, far beyond the pixel offset of 62.
    inTable.clrUsed = 0;
    inTable.offBitsField = 14 + 40 + 8;
    BmpFixture masks;
    masks.width = 1;
    masks.height = 1;
    masks.bitCount = 16;
    masks.compression = 3;
    // The first mask has bits 0 to 3 and 12 to 15 set, with a gap between them.
    masks.masks = {0xF00F, 0x07E0, 0x0010};
    masks.rows = {Bytes(2, '\0')};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut8.bmp", cut(grey, 6)},         {"cut24.bmp", cut(colour, 5)},
        {"nowidth.bmp", noWidth.Build()},   {"negative.bmp", negative.Build()},
        {"intable.bmp", inTable.Build()},   {"masks.bmp", masks.Build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteInto(folder, c.name, c.bytes);
        std::string message;
        EXPECT_NE(ErrorOf<eDibFileExcpt>([&] { LoadBmpImage(path.c_str()); }, &message), 0u);
        // Without this, two empty texts would count as equal and the comparison below could pass
        // with nothing said.
        ASSERT_FALSE(message.empty());
        std::string refusal;
        // The scan reader hands the refusal back as text where the load throws, so one bad bitmap
        // does not raise an error in its caller.
        EXPECT_NO_THROW(LoadBmpInfoAndRefusal(path.c_str(), refusal));
        EXPECT_EQ(refusal, message);
    }
    for (const BmpFixture* f : {&grey, &colour}) {
        const std::string path = WriteInto(folder, "good.bmp", f->Build());
        // The old text must be gone after the call, which shows that the reader clears the string
        // for a sound bitmap rather than leaving it alone.
        std::string refusal = "unset";
        LoadBmpInfoAndRefusal(path.c_str(), refusal);
        EXPECT_EQ(refusal, "");
        EXPECT_TRUE(LoadBmpImage(path.c_str()).IsValid());
    }
}

}  // namespace dib_test
