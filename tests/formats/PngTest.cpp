/*
 * Checks the saving and loading of PNG images by writing files to a scratch directory and reading
 * them back, with bare libpng on one side where the module's own calls must not vouch for each
 * other. ForeignPng, WriteLowDepthGrey and WriteKindFile produce files without the module's save;
 * TextsOf and ReferenceColours read a file without its load. A test then compares pixels, bits,
 * frames and information, or takes the error code and message through ErrorOf. Several tests
 * overwrite one path repeatedly, so an expectation belongs to the last write before it.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <functional>
#include <random>

#include "formats/FormatCommon.h"
#include "formats/png/ImagePng.h"
#include "image/XmlChildren.h"
#include "image/DecodeLimits.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// Goes into Err together with 0x200004 to form the code that the tests expect of an ePngFileExcpt.
constexpr std::uint32_t kPngId = 0x276D2FC8;

// A PNG written by the bare library, as another program would.
struct ForeignPng {
    // The defaults describe a plain 4 x 4 picture of 8-bit grey. Tests rely on the height of 4
    // when they choose frame counts that do or do not fit.
    int width = 4;
    int height = 4;
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_GRAY;
    std::vector<std::pair<std::string, std::string>> texts;
    // 0 leaves the pHYs chunk out. 10000 pixels in a metre are 1000 / 10000 = 0.1 mm a pixel, the
    // "0.1" that the tests expect as pixel_width.
    png_uint_32 xPerMetre = 0;
    int unit = PNG_RESOLUTION_METER;
    // Adds a tRNS chunk: for a palette it makes entry 0 fully transparent, for grey it names the
    // value 0 as the transparent one.
    bool transparency = false;
    // Written only when hasSigBit is set. The members come in the order red, green, blue, grey,
    // alpha, so {5, 6, 5, 0, 0} gives green one bit more than the others.
    png_color_8 sigBit{};
    bool hasSigBit = false;
    bool interlaced = false;
    // How the texts are stored: PNG_TEXT_COMPRESSION_NONE (tEXt),
    // PNG_TEXT_COMPRESSION_zTXt or PNG_ITXT_COMPRESSION_zTXt.
    int textCompression = PNG_TEXT_COMPRESSION_NONE;

    // Follows the order libpng demands: header, then the optional chunks set on info, then
    // png_write_info, the rows and the end. Anything set on info after png_write_info would no
    // longer stand before the pixels, where TextsOf looks for it.
    void Write(const std::string& path) const
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     0, 0);
        // All entries have the same colour, so the expected pixel does not depend on which index
        // the row bytes hold.
        std::vector<png_color> palette(256, png_color{10, 20, 30});
        // A palette may not have more entries than the depth can index, hence 1 << depth of the
        // 256: 256 at depth 8, 16 at depth 4.
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 1 << depth);
        png_byte alpha[1] = {0};
        png_color_16 grey{};
        if (transparency) png_set_tRNS(png, info, alpha, 1, &grey);
        if (xPerMetre) png_set_pHYs(png, info, xPerMetre, xPerMetre, unit);
        if (hasSigBit) {
            png_color_8 s = sigBit;
            png_set_sBIT(png, info, &s);
        }
        std::vector<png_text> entries;
        // Bound by reference so that the c_str() pointers lead into texts itself. With a copy they
        // would dangle after each turn of the loop, before png_set_text reads them.
        for (const auto& [key, text] : texts) {
            // Value initialisation leaves the language fields null, which libpng accepts for iTXt
            // as no language given.
            png_text entry{};
            entry.compression = textCompression;
            entry.key = const_cast<char*>(key.c_str());
            entry.text = const_cast<char*>(text.c_str());
            entry.text_length = text.size();
            entry.itxt_length = text.size();
            entries.push_back(entry);
        }
        // One call takes all entries; libpng copies keys and texts, so the vectors need not
        // outlive it. The const_casts above are needed just for the type of the png_text fields,
        // as the strings are not written to.
        if (!entries.empty()) png_set_text(png, info, entries.data(), static_cast<int>(entries.size()));
        png_write_info(png, info);
        const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                             : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        // The bits of a row rounded up to bytes, plus 8 spare ones: 4 grey pixels of 8 bits give
        // (32 + 7) / 8 + 8 = 12. The fill shows up in expectations: 0xA5 is 10100101, so a 1-bit
        // row begins 1, 0, 1, 0 and an 8-bit pixel is 165.
        std::vector<png_byte> row((width * channels * depth + 7) / 8 + 8, colourType == PNG_COLOR_TYPE_PALETTE ? 0x05 : 0xA5);
        // Gives 7 passes for Adam7 and 1 otherwise. Every pass must be fed all rows at full width;
        // libpng picks the pixels that belong to the pass.
        const int passes = png_set_interlace_handling(png);
        for (int p = 0; p < passes; ++p)
            for (int r = 0; r < height; ++r) png_write_row(png, row.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
};

// Reads the part of the file before the pixels and returns its texts by key, the later of two
// equal keys winning. Other header values join the same map under names in angle brackets, which
// keeps them apart from the text keys used here.
std::map<std::string, std::string> TextsOf(const std::string& path)
{
    std::map<std::string, std::string> texts;
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_textp entries = nullptr;
    const int count = png_get_text(png, info, &entries, nullptr);
    for (int i = 0; i < count; ++i) texts[entries[i].key] = entries[i].text;
    // libpng returns 0 both when there is no pHYs chunk and when its unit is not the metre, so
    // "<pHYs>" is missing from the map in either case.
    png_uint_32 x = png_get_x_pixels_per_meter(png, info);
    if (x) texts["<pHYs>"] = std::to_string(x) + "x" + std::to_string(png_get_y_pixels_per_meter(png, info));
    png_color_8p sig = nullptr;
    // Grey comes first, then red. Tests of grey files compare just the first three characters,
    // such as "12/", and so do not depend on what libpng puts into red for them.
    if (png_get_sBIT(png, info, &sig)) texts["<sBIT>"] = std::to_string(sig->gray) + "/" + std::to_string(sig->red);
    texts["<height>"] = std::to_string(png_get_image_height(png, info));
    // No row has been read; the read structure may be destroyed at this point without
    // png_read_end.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return texts;
}


// Parameters of one round trip: bits of a sample, a CImage type constant and the number of frames.
struct PngCase {
    unsigned bits;
    unsigned type;
    unsigned frames;
};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

// Saves an image, loads it again and compares the two, then reads the file with TextsOf to check
// what was stored. The second look matters because a save and a load that were wrong in the same
// way would still agree with each other.
TEST_P(PngRoundTrip, ExactPixelsFramesAndInformation)
{
    const PngCase c = GetParam();
    ScratchDir dir;
    // The last argument is the greatest value that fits the bits: 255 for 8, 4095 for 12, 65535
    // for 16.
    CSafePtr<CImage> image = MakeImage(10, 6, c.bits, c.type, c.frames, (1u << c.bits) - 1);
    SetCalibratedPixelSize(*image, "0.1", "0.1");
    image->extraText = "owner";
    const std::string path = dir.File("a.png");
    SavePngImage(path.c_str(), image.Get(), nullptr);
    CSafePtr<CImage> loaded = LoadPngImage(path.c_str());
    ASSERT_TRUE(loaded.Get());
    EXPECT_EQ(loaded->frameCount, c.frames);
    // The height of one frame, not of the file, which holds the frames below one another.
    EXPECT_EQ(loaded->height, 6u);
    // Above 12 bits the bits that the pixels use are stored.
    EXPECT_EQ(loaded->bits, c.bits <= 12 ? c.bits : image->ComputeUsedBits());
    // Must stay the same even where the loaded bits are fewer: 16-bit samples that use less than
    // 16 bits still take two bytes each.
    EXPECT_EQ(loaded->bytesPerPixel, image->bytesPerPixel);
    for (unsigned f = 0; f < c.frames; ++f) EXPECT_EQ(MaxDifference(*image, *loaded, f), 0u) << f;
    EXPECT_EQ(loaded->extraText, "owner");
    EXPECT_EQ(InfoValue(*loaded, "calibration", "pixel_width"), "0.1");
    const auto texts = TextsOf(path);
    // Three frames of 6 rows make a picture 18 rows high. The frame count goes into a text of its
    // own, and a single frame gets none.
    EXPECT_EQ(texts.at("<height>"), std::to_string(6 * c.frames));
    // The pixel size of 0.1 mm turned round: 1000 / 0.1 = 10000 pixels a metre in both directions.
    EXPECT_EQ(texts.at("<pHYs>"), "10000x10000");
    EXPECT_EQ(texts.count("QVFramesOnImage"), c.frames > 1 ? 1u : 0u);
    EXPECT_EQ(texts.at("QVImageUserID"), "owner");
}

// Covers one and two bytes a sample, grey and colour, one and several frames. The 12-bit case
// keeps its stated bits, while the 16-bit ones take the branch of ComputeUsedBits.
INSTANTIATE_TEST_SUITE_P(Kinds, PngRoundTrip,
                         ::testing::Values(PngCase{8, CImage::TypeGrey, 1}, PngCase{12, CImage::TypeGrey, 1},
                                           PngCase{16, CImage::TypeGrey, 3}, PngCase{8, CImage::TypeColour, 1},
                                           PngCase{16, CImage::TypeColour, 2}));

// PNG has no depth of 12, so such samples are stored in 16 bits and sBIT tells how many count. The
// raw row is read with bare libpng, since the loader would undo the scaling and hide it.
TEST(Png, TwelveBitSamplesAreScaledInTheFile)
{
    ScratchDir dir;
    CSafePtr<CImage> image(new CImage(2, 1, 12, 0, 1, CImage::TypeGrey));
    // A 12-bit image keeps its samples in 16-bit words, so the frame buffer is addressed as such.
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    p[0] = 4095;
    p[1] = 1;
    const std::string path = dir.File("s.png");
    SavePngImage(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(TextsOf(path).at("<sBIT>").substr(0, 3), "12/");
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    // Two samples of two bytes each. PNG stores the high byte first, so the values are put
    // together by hand below, whatever the byte order of the machine.
    png_byte row[4];
    png_read_row(png, row, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // 4095 << 4 is 0xFFF0, and its top four bits, all ones, fill the low four: 0xFFFF.
    EXPECT_EQ((row[0] << 8) | row[1], 0xFFFF); // the library replicates the top bits
    // 1 << 4 is 0x0010; the top four bits of the 12-bit value are zero, so the low four stay
    // empty.
    EXPECT_EQ((row[2] << 8) | row[3], 0x0010);
    // A 16-bit image: the used bits decide.
    image->bits = 16;
    // The highest set bit is the fourteenth and the other pixel is still 1, so the image uses 14
    // bits. The file and the loaded image must say 14, not the 16 stated.
    p[0] = 0x3FFF;
    SavePngImage(path.c_str(), image.Get(), nullptr);
    EXPECT_EQ(TextsOf(path).at("<sBIT>").substr(0, 3), "14/");
    EXPECT_EQ(LoadPngImage(path.c_str())->bits, 14u);
}

// The general section of the image information supplies the standard PNG texts. Date and time are
// two separate values there but make one "Creation Time"; the second half tests that conversion on
// its own.
TEST(Png, StandardTextsAndCreationTime)
{
    ScratchDir dir;
    CSafePtr<CImage> image = MakeImage(4, 4, 8, CImage::TypeGrey, 1, 255);
    auto general = GetOrAddElementChild(image->info, "general");
    SetAttributeChildText(general, "title", "T");
    SetAttributeChildText(general, "software", "");
    SetAttributeChildText(general, "date_of_image", "2005-03-02");
    SetAttributeChildText(general, "time_of_image", "10:20:30");
    const std::string path = dir.File("t.png");
    SavePngImage(path.c_str(), image.Get(), nullptr);
    const auto texts = TextsOf(path);
    EXPECT_EQ(texts.at("Creation Time"), "02 Mar 2005 10:20:30");
    EXPECT_EQ(texts.at("Title"), "T");
    EXPECT_EQ(texts.at("Software"), "");
    EXPECT_EQ(texts.count("Source"), 0u);

    const std::vector<std::pair<std::string, std::string>> cases{{"2005-03-02", "02 Mar 2005"},
                                                                 {"10:20:30", "10:20:30"},
                                                                 {"2005-03-02 10:20:30", "02 Mar 2005 10:20:30"}};
    // Copies the pair, because FormatPngCreationTime rewrites its argument in place and the cases
    // are const.
    for (auto [text, expected] : cases) {
        EXPECT_TRUE(FormatPngCreationTime(text));
        EXPECT_EQ(text, expected);
    }
    // There is no month 13. The function reports this through its return value and does not throw.
    std::string bad = "2005-13-02";
    EXPECT_FALSE(FormatPngCreationTime(bad));
}

TEST(Png, ForeignFiles)
{
    ScratchDir dir;
    const std::string path = dir.File("f.png");
    ForeignPng foreign;
    foreign.texts = {{"Title", "X-ray"}, {"Software", "Other"}};
    // 10000 pixels a metre are 0.1 mm a pixel, expected below as a calibration although the file
    // holds no image information.
    foreign.xPerMetre = 10000;
    foreign.Write(path);
    CSafePtr<CImage> image = LoadPngImage(path.c_str());
    EXPECT_EQ(image->frameCount, 1u);
    EXPECT_EQ(InfoValue(*image, "general", "title"), "X-ray");
    EXPECT_EQ(InfoValue(*image, "general", "software"), "Other");
    EXPECT_EQ(InfoValue(*image, "calibration", "pixel_width"), "0.1");
    EXPECT_EQ(image->extraText, "");
    // With our information text the standard texts and pHYs are ignored.
    foreign.texts.push_back({"QVImageInfo", "<image><general><Attribute name=\"title\">own</Attribute></general></image>"});
    // Title is still "X-ray" and pHYs still 10000 in this file, so "own" and the missing pixel
    // width show that the information text took precedence over both.
    foreign.Write(path);
    image = LoadPngImage(path.c_str());
    EXPECT_EQ(InfoValue(*image, "general", "title"), "own");
    EXPECT_EQ(InfoValue(*image, "calibration", "pixel_width"), "<none>");
    EXPECT_NE(LoadPngInfo(path.c_str()).find("own"), std::string::npos);
    // pHYs without the metre unit is ignored.
    foreign = ForeignPng();
    // The struct was reset first: a QVImageInfo text left over would suppress pHYs by itself, and
    // the unit would not be tested.
    foreign.xPerMetre = 10000;
    foreign.unit = PNG_RESOLUTION_UNKNOWN;
    foreign.Write(path);
    EXPECT_EQ(InfoValue(*LoadPngImage(path.c_str()), "calibration", "pixel_width"), "<none>");
}

// Loads kinds that a foreign writer may choose: palette, one bit, transparency and unequal
// significant bits. Each is brought to 8-bit grey or colour without alpha, except the last, which
// is refused.
TEST(Png, ColourKindsOfOtherPrograms)
{
    ScratchDir dir;
    const std::string path = dir.File("k.png");
    ForeignPng palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.Write(path);
    CSafePtr<CImage> image = LoadPngImage(path.c_str());
    EXPECT_EQ(image->type, CImage::TypeColour);
    // Palette indices are replaced by their colours, one byte in the file becoming three in
    // memory.
    EXPECT_EQ(image->bytesPerPixel, 3u);
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 30); // blue first in memory
    // Expanding a tRNS chunk in full would add an alpha channel and make 4 bytes a pixel; the
    // loader must still give 3.
    palette.transparency = true;
    palette.Write(path);
    EXPECT_EQ(LoadPngImage(path.c_str())->bytesPerPixel, 3u);

    ForeignPng oneBit;
    oneBit.depth = 1;
    // Combines the packed depth with Adam7, so the bits of a row have to be gathered over several
    // passes.
    oneBit.interlaced = true;
    oneBit.Write(path);
    image = LoadPngImage(path.c_str());
    EXPECT_EQ(image->bits, 8u); // expanded to 0..255
    EXPECT_EQ(image->bytesPerPixel, 1u);
    // The first two bits of 0xA5 are 1 and 0; scaled to the full range they become 255 and 0.
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 255);
    EXPECT_EQ(image->GetFrameBuffer(0)[1], 0);

    // The same for grey: transparency must not turn one byte a pixel into two.
    ForeignPng greyTrns;
    greyTrns.transparency = true;
    greyTrns.Write(path);
    EXPECT_EQ(LoadPngImage(path.c_str())->bytesPerPixel, 1u);

    std::string message;
    ForeignPng uneven;
    uneven.colourType = PNG_COLOR_TYPE_RGB;
    uneven.hasSigBit = true;
    // Red and blue have 5 bits, green 6. An image has a single bits value for all its colours, so
    // the load refuses the file.
    uneven.sigBit = {5, 6, 5, 0, 0};
    uneven.Write(path);
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }, &message), Err(kPngId, 0x200004));
    EXPECT_EQ(message, "Failed to read file " + path + ". Resolution differs on RGB colors.");
}

// The frame count must be positive and divide the height, here 4. Of the refused values 3 leaves a
// remainder of 1, -2 is negative although it would divide, and 5 and 99999 exceed the rows.
TEST(Png, FrameCountsThatDoNotFitAreRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("n.png");
    for (const char* count : {"3", "-2", "5", "99999"}) {
        ForeignPng foreign;
        foreign.texts = {{"QVFramesOnImage", count}};
        foreign.Write(path);
        EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }), Err(kPngId, 0x200004)) << count;
    }
    ForeignPng two;
    // Two frames of two rows each fit the height of 4.
    two.texts = {{"QVFramesOnImage", "2"}};
    two.Write(path);
    EXPECT_EQ(LoadPngImage(path.c_str())->frameCount, 2u);
    // An image XML whose frame count contradicts the rows is refused.
    two.texts.push_back({"QVImageInfo", "<image><general><Attribute name=\"saved_frames\">1</Attribute></general></image>"});
    // The text still says 2 frames while the XML says 1; neither is taken in preference to the
    // other.
    two.Write(path);
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }), Err(kPngId, 0x200004));
}

// What the load refuses of the header (RGB significant bits that differ, a
// frame count that does not divide the height) the load-info reader of the
// folder scan names with the load's own text; a sound file has no refusal.
TEST(Png, HeaderRefusalsOfTheLoadAreNamedByTheScanReader)
{
    ScratchDir dir;
    ForeignPng uneven;
    uneven.colourType = PNG_COLOR_TYPE_RGB;
    uneven.hasSigBit = true;
    uneven.sigBit = {5, 6, 5, 0, 0};
    ForeignPng frames;
    // 3 does not divide the default height of 4, while the 2 used for the good file does.
    frames.texts = {{"QVFramesOnImage", "3"}};
    ForeignPng good;
    good.texts = {{"QVFramesOnImage", "2"}};
    // Holds references to the three files above, which therefore have to outlive the loop.
    const struct {
        const char* name;
        const ForeignPng& png;
        bool refused;
    } cases[] = {{"uneven.png", uneven, true}, {"frames.png", frames, true}, {"good.png", good, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        c.png.Write(path);
        std::string message;
        // Just the PNG exception is taken as a refusal. Without one, message stays empty, and that
        // stands for a sound file in the comparisons below.
        try {
            LoadPngImage(path.c_str());
        } catch (const ePngFileExcpt& e) {
            message = e.GetMessage();
        }
        EXPECT_EQ(message.empty(), !c.refused) << message;
        // A start value that no result may keep: for the good file the reader has to clear it, for
        // the others to replace it.
        std::string refusal = "unset";
        EXPECT_NE(LoadPngInfoAndRefusal(path.c_str(), refusal), "");
        // Ties the scan to the load word for word, so a change to the wording or the conditions of
        // one must be made in the other.
        EXPECT_EQ(refusal, message);
    }
}

// Goes through the ways a save or load ends in an error, and sets the probe beside them: the probe
// answers with a bool, also for a file that does not exist, while the load throws.
TEST(Png, SaveErrorsAndProbe)
{
    ScratchDir dir;
    const std::string path = dir.File("e.png");
    CSafePtr<CImage> floating(new CImage(2, 2, 32, 0, 1, CImage::TypeFloat));
    std::string message;
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { SavePngImage(path.c_str(), floating.Get(), nullptr); }, &message),
              Err(kPngId, 0x200004));
    EXPECT_EQ(message, "Image type is not supported by this module. Only BW or RGB images can be saved");
    // Grey passes the module's check of the type, but PNG allows at most 16 bits a sample, so it
    // is libpng that refuses the 32.
    CSafePtr<CImage> wide(new CImage(2, 2, 32, 4, 1, CImage::TypeGrey));
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { SavePngImage(path.c_str(), wide.Get(), nullptr); }, &message),
              Err(kPngId, 0x200004));
    // Compares just the start of the message, since the rest is libpng's own wording.
    EXPECT_EQ(message.rfind("Fatal libpng error. Libpng reports:\n", 0), 0u);
    // The first four bytes of the PNG signature, then bytes that do not continue it. The probe
    // looks no further and says yes; the load then fails.
    WriteBytes(path, std::string("\x89PNG", 4) + "damaged");
    EXPECT_TRUE(ProbePngFile(path.c_str()));
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }), Err(kPngId, 0x200004));
    WriteBytes(path, "GIF89a");
    EXPECT_FALSE(ProbePngFile(path.c_str()));
    EXPECT_FALSE(ProbePngFile(dir.File("none.png").c_str()));
    // A file that cannot be opened is an access error, a different exception type from that of
    // damaged content.
    EXPECT_THROW(LoadPngImage(dir.File("none.png").c_str()), eFileAccessExcpt);
}

TEST(Png, DamagedFilesFailCleanly)
{
    ScratchDir dir;
    const std::string path = dir.File("d.png");
    // 16-bit colour in two frames, so that the damaged files also carry sample scaling and a frame
    // count text.
    CSafePtr<CImage> image = MakeImage(20, 10, 16, CImage::TypeColour, 2, 65535);
    SavePngImage(path.c_str(), image.Get(), nullptr);
    // Keeps the undamaged bytes in memory, as the path is then handed over for the damaged
    // variants and the lambda loads whatever lies there.
    const std::string good = ReadBytes(path);
    LoadDamagedVariants<ePngFileExcpt>(path, good, 0, 13, 0x33, [&] { LoadPngImage(path.c_str()); });
}

// A file cut after a whole chunk (here: its end chunk is missing) ends the
// read with a message that says the file is truncated.
TEST(Png, FileCutAfterAChunkSaysItIsTruncated)
{
    ScratchDir dir;
    const std::string path = dir.File("cut.png");
    CSafePtr<CImage> image = MakeImage(19, 33, 8, CImage::TypeGrey, 1, 255);
    SavePngImage(path.c_str(), image.Get(), nullptr);
    std::string bytes = ReadBytes(path);
    // Searches from the back, since the same four letters could also occur by chance in the
    // compressed pixels.
    const std::size_t end = bytes.rfind("IEND");
    ASSERT_NE(end, std::string::npos);
    // A chunk begins with a length of four bytes before its type. Cutting at end - 4 removes the
    // whole end chunk and leaves a file whose remaining chunks are complete.
    WriteBytes(path, bytes.substr(0, end - 4));
    std::string message;
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }, &message), Err(kPngId, 0x200004));
    EXPECT_NE(message.find("The file ends before its data does: it is truncated or damaged."), std::string::npos)
        << message;
}

// Overwrites the length of one chunk in an otherwise good file. The loader has to hold the claimed
// length against the rest of the file before libpng allocates for it.
TEST(Png, ChunkLongerThanTheFileIsAReadError)
{
    // Found by fuzzing: a text chunk that claims 1.1 GB in a 650-byte file
    // made the library allocate and clear the whole claimed size.
    ScratchDir dir;
    const std::string path = dir.File("long.png");
    CSafePtr<CImage> image = MakeImage(19, 33, 8, CImage::TypeGrey, 1, 255);
    SavePngImage(path.c_str(), image.Get(), nullptr);
    std::string bytes = ReadBytes(path);
    const std::size_t text = bytes.find("tEXt");
    ASSERT_NE(text, std::string::npos);
    // The length stands in the four bytes before the type, high byte first: 0x45000011 is
    // 1157627921, the number in the message below. It is under the format's limit of 2^31 - 1, so
    // the format alone does not rule it out. The explicit size 4 keeps the zero bytes in the
    // string.
    bytes.replace(text - 4, 4, std::string("\x45\x00\x00\x11", 4));
    WriteBytes(path, bytes);
    std::string message;
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }, &message), Err(kPngId, 0x200004));
    EXPECT_EQ(message, "Failed to read file " + path + ". The file is damaged: a chunk claims 1157627921 bytes, more "
                       "than the rest of the file holds.");
    // Reading the information alone has to refuse the chunk as well.
    EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { LoadPngInfo(path.c_str()); }), Err(kPngId, 0x200004));
}


// Tests two limits that the size of the file does not reveal: the sum of all inflated texts, and
// the number of elements in the image information. Texts of ordinary size, compressed or not, must
// still pass.
TEST(Png, InflatedTextIsBoundForTheWholeFile)
{
    // Two compressed texts of 17 MB each, under the cap of one chunk but over
    // that of the file, from a file of some 70 KB (31 such chunks took 2.9 GB
    // and 26 s); and the image information, 8 MB of empty elements from
    // 8 KB (a tree of 350 MB; 32 MB of them took 1.4 GB).
    const std::string text(17u << 20, 'a');
    const std::string xml = "<image>" + [] {
        std::string elements;
        for (int i = 0; i < 2000000; ++i) elements += "<a/>";
        return elements;
    }() + "</image>";
    // A case is a set of texts, the way they are stored and a part of the message that names the
    // limit reached.
    struct Case {
        const char* what;
        int compression;
        std::vector<std::pair<std::string, std::string>> texts;
        const char* cause;
    };
    const Case cases[] = {
        {"zTXt", PNG_TEXT_COMPRESSION_zTXt, {{"Comment", text}, {"Description", text}}, "more than 32 MB of text"},
        {"iTXt", PNG_ITXT_COMPRESSION_zTXt, {{"Comment", text}, {"Description", text}}, "more than 32 MB of text"},
        {"image information", PNG_TEXT_COMPRESSION_zTXt, {{"QVImageInfo", xml}}, "elements and tag attributes; an image's"},
    };
    ScratchDir dir;
    const std::string path = dir.File("texts.png");
    for (const Case& c : cases) {
        ForeignPng png;
        png.width = png.height = 8;
        png.textCompression = c.compression;
        png.texts = c.texts;
        png.Write(path);
        // Makes sure that the case is what it claims, a small file with large contents; if the
        // texts were stored plainly, it would stop here.
        ASSERT_LT(ReadBytes(path).size(), 200000u) << c.what;
        // Both ways into the file are tried, the whole image and the information alone; each has
        // to apply the limits.
        for (bool info : {false, true}) {
            std::string message;
            // The two calls return different types, so both arms are cast to void to make the
            // conditional expression valid.
            EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { info ? (void)LoadPngInfo(path.c_str()) : (void)LoadPngImage(path.c_str()); },
                                             &message),
                      Err(kPngId, 0x200004))
                << c.what;
            EXPECT_EQ(message.rfind("Failed to read file " + path + ". ", 0), 0u) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
    }
    // Texts and image information of ordinary size, compressed or not, load
    // as they are.
    std::string information = "<image><general><title>t</title>";
    for (int i = 0; i < 2000; ++i) information += "<note n=\"" + std::to_string(i) + "\">seen</note>";
    information += "</general></image>";
    for (int compression : {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt, PNG_ITXT_COMPRESSION_zTXt}) {
        ForeignPng png;
        png.textCompression = compression;
        // 1 MB of comment and 2000 notes are plenty for a real image but well under both limits.
        png.texts = {{"Comment", std::string(1u << 20, 'c')}, {"QVImageInfo", information}};
        png.Write(path);
        // Declared outside the assertion, whose statement has a scope of its own, so that the
        // image is still there for the checks after it.
        CSafePtr<CImage> image;
        ASSERT_NO_THROW(image = LoadPngImage(path.c_str())) << compression;
        const CSafePtr<CXmlTreeNode> general = image->info->GetChild("general");
        ASSERT_TRUE(general.Get()) << compression << ": " << image->info->GetXml().substr(0, 300);
        EXPECT_EQ(general->GetChildValue("title"), "t") << compression;
    }
}

// The image information of an 8 x 8 picture holding 7.8 million empty
// elements in 31 MB of text, under the cap of the file's text, deflated to
// some 800 KB (a tenth of them named otherwise, so that the chunk pays for
// them at 16 elements a byte): its tree took the loader 1.41 GB and the scan
// 3.87 GB. Refused by the load and the read of the information alone with
// the bound's text; one of exactly that many elements and tag attributes
// loads.
TEST(Png, ImageInformationOfMillionsOfElementsIsRefusedNamingTheBound)
{
    // A fixed seed gives the same text, and so about the same file size, on every run.
    std::mt19937 random(7);
    std::string xml = "<image>";
    // Four characters for each element, and 16 to cover the 15 of the opening and closing root
    // tags. Without the reservation the string would be copied repeatedly as it grows.
    xml.reserve(7800000 * 4 + 16);
    for (int i = 0; i < 7800000; ++i) xml += random() % 10 == 0 ? "<b/>" : "<a/>";
    xml += "</image>";
    ScratchDir dir;
    const std::string path = dir.File("elements.png");
    ForeignPng png;
    png.width = png.height = 8;
    png.textCompression = PNG_TEXT_COMPRESSION_zTXt;
    png.texts = {{"QVImageInfo", xml}};
    png.Write(path);
    // The 31 MB of text have to shrink to less than 1 MB, or the file would not show the
    // difference between its size and its contents.
    EXPECT_LT(ReadBytes(path).size(), 1000000u);
    for (bool info : {false, true}) {
        std::string message;
        EXPECT_EQ(ErrorOf<ePngFileExcpt>([&] { info ? (void)LoadPngInfo(path.c_str()) : (void)LoadPngImage(path.c_str()); },
                                         &message),
                  Err(kPngId, 0x200004));
        // The 7800000 empty elements plus the root's opening and closing tag give 7800002.
        EXPECT_EQ(message, "Failed to read file " + path + ". Its image information holds 7800002 elements and tag "
                           "attributes; an image's information may hold at most 524288.");
    }
    // At the bound: the root, its end and 524,286 empty elements.
    std::string most = "<image>";
    // Starts at 2 because the root's two tags count as well, so the total comes to exactly
    // kMaxImageXmlMarks.
    for (std::uint64_t i = 2; i < kMaxImageXmlMarks; ++i) most += "<a/>";
    most += "</image>";
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        // substr(7) drops the seven characters of "<image>", which are put back with one more
        // element behind them. That makes 524289, one over the bound.
        png.texts = {{"QVImageInfo", extra ? "<image><b/>" + most.substr(7) : most}};
        png.Write(path);
        std::string message;
        const std::uint64_t error = ErrorOf<ePngFileExcpt>([&] { LoadPngImage(path.c_str()); }, &message);
        if (extra) {
            EXPECT_EQ(error, Err(kPngId, 0x200004));
            EXPECT_NE(message.find("holds 524289 elements"), std::string::npos) << message;
        } else {
            // ErrorOf gives 0 when nothing was thrown, so the bound itself is still allowed.
            EXPECT_EQ(error, 0u) << message;
        }
    }
}

// A grey PNG of DEPTH bits written by the bare library, one row of SAMPLES,
// packed most significant first; with SIGBITS above 0 it carries sBIT.
void WriteLowDepthGrey(const std::string& path, int depth, const std::vector<unsigned>& samples, int sigBits)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The width is the number of samples and there is one row, so a case can end in the middle of
    // a byte.
    png_set_IHDR(png, info, static_cast<png_uint_32>(samples.size()), 1, depth, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, 0, 0);
    if (sigBits > 0) {
        png_color_8 sig{};
        sig.gray = static_cast<png_byte>(sigBits);
        png_set_sBIT(png, info, &sig);
    }
    png_write_info(png, info);
    // Rounded up to whole bytes: nine 1-bit samples need (9 + 7) / 8 = 2. The zero fill is needed,
    // since the loop adds samples by OR.
    std::vector<png_byte> row((samples.size() * static_cast<std::size_t>(depth) + 7) / 8, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        // Moves a sample to its place counted from the top of the byte. Sample 1 at depth 2 starts
        // at bit 2 and is shifted by 8 - 2 - 2 = 4. The depths 1, 2 and 4 divide 8, so no sample
        // crosses a byte border.
        row[bit / 8] |= static_cast<png_byte>(samples[i] << (8 - depth - bit % 8));
    }
    png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// One row of grey samples as stored, and the values that the loader should make of them.
struct LowDepthCase {
    int depth;
    int sigBits; // 0: no sBIT chunk
    std::vector<unsigned> samples;
    std::vector<unsigned> expected; // 0..255
};


// Grey samples of 1, 2 and 4 bits are scaled to 0..255, so the image must
// say 8 significant bits: everything that works from the bits (inverting,
// windowing, saving) would otherwise take 255 for an out-of-range value.
TEST(Png, LowDepthGreyIsExpandedToEightSignificantBits)
{
    // The factor is 255 / (2^depth - 1), that is 255, 85 and 17 for 1, 2 and 4 bits; a 4-bit 7
    // becomes 7 * 17 = 119. Nine, five and five samples run past a byte border.
    const LowDepthCase cases[] = {
        {1, 0, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {255, 0, 255, 255, 0, 0, 0, 255, 255}},
        {2, 0, {0, 1, 2, 3, 3}, {0, 85, 170, 255, 255}},
        {4, 0, {0, 1, 7, 8, 15}, {0, 17, 119, 136, 255}},
        // A significant-bits chunk does not change the expansion.
        {2, 1, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {4, 3, {0, 5, 15}, {0, 85, 255}},
    };
    ScratchDir dir;
    for (const LowDepthCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " sBIT " + std::to_string(c.sigBits));
        const std::string path = dir.File("low.png");
        WriteLowDepthGrey(path, c.depth, c.samples, c.sigBits);
        CSafePtr<CImage> image = LoadPngImage(path.c_str());
        ASSERT_EQ(image->width, c.samples.size());
        EXPECT_EQ(image->type, CImage::TypeGrey);
        EXPECT_EQ(image->bytesPerPixel, 1u);
        EXPECT_EQ(image->bits, 8u);
        const unsigned char* pixels = image->GetFrameBuffer(0);
        // Widened to unsigned, to compare with the expected values and to be printed as numbers.
        std::vector<unsigned> got(pixels, pixels + image->width);
        EXPECT_EQ(got, c.expected);
        // Inverting within the image's bits gives the negative picture.
        image->Invert();
        // The buffer is asked for again, so the check does not depend on Invert working in the
        // same memory.
        pixels = image->GetFrameBuffer(0);
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(pixels[i], 255 - c.expected[i]) << "pixel " << i;
        // Saved again, the file says 8 bits and loads the same samples.
        CSafePtr<CImage> again = LoadPngImage(path.c_str());
        const std::string copy = dir.File("copy.png");
        // Saves a fresh load of the file, because the first image is now the negative.
        SavePngImage(copy.c_str(), again.Get(), nullptr);
        CSafePtr<CImage> reloaded = LoadPngImage(copy.c_str());
        EXPECT_EQ(reloaded->bits, 8u);
        EXPECT_EQ(std::vector<unsigned>(reloaded->GetFrameBuffer(0), reloaded->GetFrameBuffer(0) + reloaded->width),
                  c.expected);
    }
}

// Above 4 bits the sBIT chunk still gives the significant bits.
TEST(Png, SignificantBitsOfEightBitGreyStillFollowSbit)
{
    ScratchDir dir;
    const std::string path = dir.File("sbit.png");
    ForeignPng foreign;
    foreign.hasSigBit = true;
    // Six of eight bits count, so the loader reports 6 bits and moves the samples down by 8 - 6 =
    // 2.
    foreign.sigBit.gray = 6;
    foreign.Write(path);
    CSafePtr<CImage> image = LoadPngImage(path.c_str());
    EXPECT_EQ(image->bits, 6u);
    // 0xA5 is 165, and 165 >> 2 = 41, which fits the 6 bits.
    EXPECT_EQ(image->GetFrameBuffer(0)[0], 0xA5 >> 2);
}


// A PNG of 7 x 3 pixels whose every pixel differs, written by the bare
// library: palette indices of the given depth over a palette of distinct
// colours, or grey/colour samples with an alpha channel.
struct KindFile {
    const char* name;
    int colourType;
    int depth;
    bool transparency;  // a tRNS chunk (palette: the first four entries)
    bool interlaced;
};

// An odd width leaves the last byte of a row partly unused at depths 1, 2 and 4, so an error in
// unpacking or in the row size shows.
constexpr int kKindWidth = 7;
constexpr int kKindHeight = 3;

// Samples that a pixel takes in the file. The default covers palettes as well, where the one
// sample is an index and not a colour.
int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    default: return 1;
    }
}

// Sample k of pixel (x, y) as the file stores it, within the file's depth.
unsigned KindSample(const KindFile& f, int x, int y, int k)
{
    // The greatest value of the depth: 1, 3, 15, 255 or 65535. The modulo by top + 1 below keeps a
    // sample in range.
    const unsigned top = (1u << f.depth) - 1;
    // Counts through the pixels in reading order and starts again at the end of the palette: at
    // depth 4, pixel (2, 2) is 16 % 16 = 0.
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) return static_cast<unsigned>(x + y * kKindWidth) % (top + 1);
    // Channel 1 of pixel (1, 1) is 37 + 91 + 53 + 1 = 182 at 8 bits. At 16 bits 181 * 257 + 1
    // gives 0xB5B6, whose two bytes differ, so that exchanged bytes would be noticed.
    return static_cast<unsigned>((x * 37 + y * 91 + k * 53) * (f.depth == 16 ? 257 : 1) + k) % (top + 1);
}

void WriteKindFile(const std::string& path, const KindFile& f)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, kKindWidth, kKindHeight, f.depth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, 0, 0);
    // libpng needs the palette before png_write_info for this colour type. Red and green wrap in
    // the casts and repeat, but i * 97 modulo 256 differs for all 256 indices because 97 is odd,
    // so no two entries are equal.
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette;
        for (int i = 0; i < (1 << f.depth); ++i)
            palette.push_back(png_color{static_cast<png_byte>(i * 40 + 7), static_cast<png_byte>(250 - i * 30),
                                        static_cast<png_byte>((i * 97) % 256)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (f.transparency) {
            png_byte alpha[4] = {0, 64, 128, 200};
            // No more alpha values than palette entries, which matters at depth 1 with its two
            // entries. Entries without a value count as opaque.
            png_set_tRNS(png, info, alpha, std::min(4, 1 << f.depth), nullptr);
        }
    }
    png_write_info(png, info);
    const int channels = Channels(f.colourType);
    const int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (int y = 0; y < kKindHeight; ++y) {
            // A new zeroed row each time, since the packed depths set their bits by OR and would
            // otherwise mix with the row before.
            std::vector<png_byte> row((kKindWidth * channels * f.depth + 7) / 8, 0);
            for (int x = 0; x < kKindWidth; ++x)
                for (int k = 0; k < channels; ++k) {
                    const unsigned v = KindSample(f, x, y, k);
                    const int i = x * channels + k;
                    if (f.depth == 16) {
                        // High byte first, as PNG demands for 16-bit samples.
                        row[2 * i] = static_cast<png_byte>(v >> 8);
                        row[2 * i + 1] = static_cast<png_byte>(v);
                    } else if (f.depth == 8) {
                        row[i] = static_cast<png_byte>(v);
                    } else {
                        const int bit = i * f.depth;
                        // The packing of the low depths, first pixel in the highest bits: at depth
                        // 4, sample 1 starts at bit 4 and is shifted by 8 - 4 - 4 = 0.
                        row[bit / 8] |= static_cast<png_byte>(v << (8 - f.depth - bit % 8));
                    }
                }
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The file as libpng's simplified reader gives it: 8-bit samples of the
// colour channels with the alpha channel kept apart (not blended), so that
// they are the file's own colours.
std::vector<unsigned> ReferenceColours(const std::string& path, bool colour)
{
    png_image image{};
    // The simplified reader checks the version and requires the other fields to be zero at the
    // start.
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned> samples;
    // A failure returns no samples. The caller compares with at least 21 loaded values, so it is
    // reported as a difference there.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return samples;
    // Has to be chosen after the header is read and before the buffer is sized, as PNG_IMAGE_SIZE
    // works from the format and the dimensions.
    image.format = colour ? PNG_FORMAT_RGBA : PNG_FORMAT_GA;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return samples;
    const int stride = colour ? 4 : 2;
    // Steps from pixel to pixel and leaves out the last sample, the alpha.
    for (std::size_t i = 0; i < buffer.size(); i += stride)
        for (int k = 0; k < stride - 1; ++k) samples.push_back(buffer[i + k]);
    return samples;
}

// The indices reach 20 at most with 21 pixels, so the 8-bit palette is used in part. Its first
// four entries and those of the transparent 4-bit one carry alpha values that the loader must not
// blend into the colours.
const KindFile kKindFiles[] = {
    {"PaletteOneBit", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"PaletteTwoBit", PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {"PaletteFourBit", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"PaletteFourBitTransparent", PNG_COLOR_TYPE_PALETTE, 4, true, false},
    {"PaletteTwoBitInterlaced", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"PaletteEightBit", PNG_COLOR_TYPE_PALETTE, 8, true, false},
    {"GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"GreyAlphaSixteen", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
    {"ColourAlpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"ColourAlphaInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"ColourAlphaSixteen", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
};

class PngKinds : public ::testing::TestWithParam<KindFile> {};


// Palette images of every index depth load as 8-bit colour, images with an
// alpha channel load without it; the colours are the file's own.
TEST_P(PngKinds, LoadWithTheFilesColours)
{
    const KindFile f = GetParam();
    ScratchDir dir;
    const std::string path = dir.File("kind.png");
    WriteKindFile(path, f);
    CSafePtr<CImage> image = LoadPngImage(path.c_str());
    ASSERT_TRUE(image.Get());
    // Grey with alpha is the one grey kind in the list; palettes load as colour at any depth.
    const bool colour = f.colourType != PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool wide = f.depth == 16;
    EXPECT_EQ(image->type, colour ? CImage::TypeColour : CImage::TypeGrey);
    EXPECT_EQ(image->bits, wide ? 16u : 8u);
    // Grey takes 1 byte and colour 3, doubled at 16 bits to 2 and 6; alpha would add to this.
    EXPECT_EQ(image->bytesPerPixel, (colour ? 3u : 1u) * (wide ? 2u : 1u));
    ASSERT_EQ(image->width, unsigned(kKindWidth));
    ASSERT_EQ(image->height, unsigned(kKindHeight));
    // The image keeps blue, green, red and rows from the top.
    const int channels = colour ? 3 : 1;
    std::vector<unsigned> loaded;
    const unsigned char* frame = image->GetFrameBuffer(0);
    // Walks through the frame as one run of 21 pixels, which holds as long as rows follow each
    // other without padding.
    for (int p = 0; p < kKindWidth * kKindHeight; ++p)
        for (int k = 0; k < channels; ++k) {
            // 2 - k turns blue, green, red into the file's order: for pixel 1, red is at index 3 +
            // 2 = 5.
            const int i = p * channels + (colour ? 2 - k : k);
            loaded.push_back(wide ? reinterpret_cast<const std::uint16_t*>(frame)[i] : frame[i]);
        }
    if (wide) {
        // 16-bit samples are the file's own, the alpha channel gone.
        std::vector<unsigned> expected;
        // Compared with the written formula because the reference reader delivers 8 bits. Alpha is
        // the last channel of a pixel, so counting k up to the colour channels leaves it out.
        for (int y = 0; y < kKindHeight; ++y)
            for (int x = 0; x < kKindWidth; ++x)
                for (int k = 0; k < channels; ++k) expected.push_back(KindSample(f, x, y, k));
        EXPECT_EQ(loaded, expected);
    } else {
        EXPECT_EQ(loaded, ReferenceColours(path, colour));
    }
}

// The names become part of the test names, for which googletest requires them to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, PngKinds, ::testing::ValuesIn(kKindFiles),
                         [](const ::testing::TestParamInfo<KindFile>& info) { return std::string(info.param.name); });

}  // namespace
