// JPEG 2000 pictures of several tiles, decoded a tile at a time, against the
// codec's own decoding of the whole picture.

#include <gtest/gtest.h>

#include <openjpeg.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/jpeg2000/ImageJpeg2000.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// Handler for the codecs' errors, warnings and info messages that drops them all, so decodes that
// are meant to fail print nothing. It has C linkage because the library calls it through a C
// function pointer.
extern "C" void TilesTestQuiet(const char*, void*) {}

// One picture and the way it is cut. Sizes that are no multiple of the tile leave narrower tiles
// at the right and bottom: 37 by 23 in tiles of 16 by 8 gives three columns and three rows, the
// last tile being 5 by 7.
struct TTiling {
    const char* Name;
    unsigned Width;
    unsigned Height;
    unsigned Bits;
    bool Colour;
    unsigned TileWidth; // 0: one tile
    unsigned TileHeight;
    unsigned Offset;    // of the picture (and the tiles) on the reference grid
    float Rate;         // 0: lossless
};

// Writes IMAGE as a raw codestream in tiles, the samples of its precision.
void EncodeInTiles(CImage& image, const TTiling& t, const std::string& path)
{
    const unsigned components = t.Colour ? 3 : 1;
    std::vector<opj_image_cmptparm_t> parameters(components);
    for (opj_image_cmptparm_t& p : parameters) {
        p = opj_image_cmptparm_t{};
        p.dx = p.dy = 1;
        p.w = t.Width;
        p.h = t.Height;
        p.x0 = t.Offset;
        p.y0 = t.Offset;
        p.prec = t.Bits;
        p.sgnd = 0;
    }
    opj_image_t* picture = opj_image_create(components, parameters.data(), t.Colour ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    ASSERT_NE(picture, nullptr);
    // opj_image_create leaves the picture's bounds to its caller. The far edges are exclusive:
    // offset 5 and width 45 give 5 to 50.
    picture->x0 = t.Offset;
    picture->y0 = t.Offset;
    picture->x1 = t.Offset + t.Width;
    picture->y1 = t.Offset + t.Height;
    // The image holds blue, green, red: component 0 is red.
    for (unsigned c = 0; c < components; ++c)
        for (std::size_t k = 0; k < std::size_t{t.Width} * t.Height; ++k)
            picture->comps[c].data[k] = static_cast<OPJ_INT32>(Sample(image, 0, k * components + (components - 1 - c)));
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    // Lets tcp_rates set the size of the single layer. The rate is a compression ratio, so 20 asks
    // for a twentieth of the raw size and 0 keeps everything.
    cp.cp_disto_alloc = 1;
    cp.tcp_rates[0] = t.Rate;
    // Lossless cases need the reversible wavelet, otherwise rounding would break the exact
    // comparison with the original.
    cp.irreversible = t.Rate > 0 ? 1 : 0;
    // Three resolutions mean two halvings, which bring even the 8 by 4 tiles of the palette test
    // no lower than 2 by 1.
    cp.numresolution = 3;
    cp.image_offset_x0 = static_cast<int>(t.Offset);
    cp.image_offset_y0 = static_cast<int>(t.Offset);
    if (t.TileWidth) {
        cp.tile_size_on = OPJ_TRUE;
        cp.cp_tdx = static_cast<int>(t.TileWidth);
        cp.cp_tdy = static_cast<int>(t.TileHeight);
        // The tile grid starts at the picture's own corner, so the first tile is a full one. From
        // a grid origin of 0, offset 5 would leave it 11 of its 16 columns.
        cp.cp_tx0 = static_cast<int>(t.Offset);
        cp.cp_ty0 = static_cast<int>(t.Offset);
    }
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_set_error_handler(codec, TilesTestQuiet, nullptr);
    opj_set_warning_handler(codec, TilesTestQuiet, nullptr);
    opj_set_info_handler(codec, TilesTestQuiet, nullptr);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    // Each step needs the one before it, and the first failure skips the rest. The result is kept
    // rather than asserted here, because a fatal assertion returns at once and would leak the
    // three objects released below.
    const bool done = opj_setup_encoder(codec, &cp, picture) && opj_start_compress(codec, picture, stream) &&
                      opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(picture);
    ASSERT_TRUE(done) << path;
}

// The codec's decoding of the whole file, in the image's sample order; empty
// when the codec does not decode it.
std::vector<unsigned> DecodeTilesWhole(const std::string& path, unsigned components)
{
    std::vector<unsigned> samples;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_set_error_handler(codec, TilesTestQuiet, nullptr);
    opj_set_warning_handler(codec, TilesTestQuiet, nullptr);
    opj_set_info_handler(codec, TilesTestQuiet, nullptr);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    opj_setup_decoder(codec, &dp);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    // Stays null if the header cannot be read, hence the check before it is destroyed.
    opj_image_t* picture = nullptr;
    // The component count is tested last, once the picture is known to exist, and guards the
    // indexing of comps below. Any failure leaves the samples empty, which callers take as a
    // refusal.
    if (opj_read_header(stream, codec, &picture) && opj_decode(codec, stream, picture) &&
        opj_end_decompress(codec, stream) && picture->numcomps == components) {
        // Component 0 gives the size for all of them, as EncodeInTiles writes every component at
        // full resolution.
        const std::size_t pixels = std::size_t{picture->comps[0].w} * picture->comps[0].h;
        samples.resize(pixels * components);
        for (std::size_t k = 0; k < pixels; ++k)
            for (unsigned c = 0; c < components; ++c)
                samples[k * components + (components - 1 - c)] = static_cast<unsigned>(picture->comps[c].data[k]);
    }
    if (picture) opj_image_destroy(picture);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return samples;
}

// Flattens frame 0 in the order DecodeTilesWhole uses, so the two vectors can be compared
// directly.
std::vector<unsigned> TiledImageSamples(CImage& image)
{
    std::vector<unsigned> samples(std::size_t{image.width} * image.height * image.samplesPerPixel);
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = Sample(image, 0, k);
    return samples;
}

// The damage test takes its picture from here by position, so keep the third entry a lossless grey
// one of several tiles when adding or moving cases.
const TTiling kTileCases[] = {
    {"grey8_one_tile_odd", 37, 23, 8, false, 0, 0, 0, 0},
    {"grey8_tiles_odd", 37, 23, 8, false, 16, 8, 0, 0},
    {"grey16_tiles", 64, 48, 16, false, 32, 16, 0, 0},
    {"grey12_tiles_offset", 45, 31, 12, false, 16, 16, 5, 0},
    {"rgb8_tiles_odd", 29, 19, 8, true, 8, 8, 0, 0},
    {"rgb16_tiles", 40, 24, 16, true, 16, 16, 0, 0},
    {"grey16_tiles_lossy", 64, 64, 16, false, 24, 24, 0, 20},
    {"rgb8_tiles_lossy_offset", 50, 30, 8, true, 16, 16, 3, 12},
};

TEST(Jpeg2000Tiles, TileByTileGivesTheSamplesOfTheWholeDecode)
{
    ScratchDir dir;
    for (const TTiling& t : kTileCases) {
        SCOPED_TRACE(t.Name);
        // Largest value the precision holds, 4095 for 12 bits.
        const unsigned top = (1u << t.Bits) - 1;
        CSafePtr<CImage> original =
            MakeImage(t.Width, t.Height, t.Bits, t.Colour ? CImage::TypeColour : CImage::TypeGrey, 1, top);
        const std::string path = dir.File(std::string(t.Name) + ".j2k");
        EncodeInTiles(*original, t, path);
        const std::vector<unsigned> whole = DecodeTilesWhole(path, t.Colour ? 3 : 1);
        ASSERT_FALSE(whole.empty());
        CSafePtr<CImage> loaded = LoadJpeg2000Image(path.c_str());
        ASSERT_TRUE(loaded.Get());
        EXPECT_EQ(loaded->width, t.Width);
        EXPECT_EQ(loaded->height, t.Height);
        EXPECT_EQ(loaded->bits, t.Bits);
        // Holds for lossy cases too: both sides decode the same file, so they must agree exactly
        // even where they differ from the original.
        EXPECT_EQ(TiledImageSamples(*loaded), whole);
        if (t.Rate == 0) {
            EXPECT_EQ(TiledImageSamples(*loaded), TiledImageSamples(*original));
        }
    }
}

// Big-endian bytes of a number, as JP2 boxes store them: 16 in four bytes is 00 00 00 10.
std::string TilesBe(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A palette picture in tiles: each tile's indices become the palette's
// colours.
TEST(Jpeg2000Tiles, PaletteTilesGiveThePaletteColours)
{
    ScratchDir dir;
    const TTiling t{"indices", 19, 13, 8, false, 8, 4, 0, 0};
    CSafePtr<CImage> indices(new CImage(t.Width, t.Height, 8, 0, 1, CImage::TypeGrey));
    // The remainder keeps each index within the five palette entries, and the row term varies the
    // rows: pixel 1 gets 2, pixel 20 just below it gets 1.
    for (std::size_t k = 0; k < std::size_t{t.Width} * t.Height; ++k)
        indices->GetFrameBuffer(0)[k] = static_cast<unsigned char>((k * 7 + k / t.Width) % 5);
    const std::string codestreamPath = dir.File("indices.j2k");
    EncodeInTiles(*indices, t, codestreamPath);
    const unsigned entries[5][3] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}, {77, 88, 99}, {255, 0, 7}};
    std::string pclr = TilesBe(5, 2) + std::string(1, '\x03') + std::string("\x07\x07\x07", 3);
    for (const auto& entry : entries)
        for (unsigned v : entry) pclr += static_cast<char>(v);
    // All three channels read component 0, the indices, and channel c takes palette column c.
    std::string cmap;
    for (unsigned c = 0; c < 3; ++c) cmap += TilesBe(0, 2) + std::string(1, '\x01') + std::string(1, static_cast<char>(c));
    const std::string ihdr = TilesBe(t.Height, 4) + TilesBe(t.Width, 4) + TilesBe(1, 2) + std::string(1, '\x07') +
                             std::string("\x07\x00\x00", 3);
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    const std::string colr = std::string("\x01\x00\x00", 3) + TilesBe(16, 4);
    const std::string path = dir.File("palette.jp2");
    WriteBytes(path, std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) +
                         Jp2Box("ftyp", std::string("jp2 ") + TilesBe(0, 4) + "jp2 ") +
                         Jp2Box("jp2h", Jp2Box("ihdr", ihdr) + Jp2Box("colr", colr) + Jp2Box("pclr", pclr) +
                                            Jp2Box("cmap", cmap)) +
                         Jp2Box("jp2c", ReadBytes(codestreamPath)));
    CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
    ASSERT_TRUE(image.Get());
    ASSERT_EQ(image->type, CImage::TypeColour);
    const unsigned char* p = image->GetFrameBuffer(0);
    for (std::size_t k = 0; k < std::size_t{t.Width} * t.Height; ++k) {
        // The indices were coded losslessly, so the source picture still tells which entry each
        // pixel must show. Entries are red, green, blue and the frame is the reverse: index 1 is
        // stored as 50, 100, 200.
        const unsigned* colour = entries[indices->GetFrameBuffer(0)[k]];
        ASSERT_EQ(p[3 * k + 2], colour[0]) << "red of pixel " << k;
        ASSERT_EQ(p[3 * k + 1], colour[1]) << "green of pixel " << k;
        ASSERT_EQ(p[3 * k + 0], colour[2]) << "blue of pixel " << k;
    }
}

// A tiled codestream cut short or with a damaged tile is refused where the
// codec's whole decoding fails, and gives its samples where it does not.
TEST(Jpeg2000Tiles, DamagedTiledCodestreamsAreTreatedAsTheWholeDecodeTreatsThem)
{
    ScratchDir dir;
    const TTiling& t = kTileCases[2];
    CSafePtr<CImage> original = MakeImage(t.Width, t.Height, t.Bits, CImage::TypeGrey, 1, (1u << t.Bits) - 1);
    const std::string path = dir.File("tiled.j2k");
    EncodeInTiles(*original, t, path);
    const std::string bytes = ReadBytes(path);
    // FF 90 opens a tile part, and coded data cannot contain it. Searching again two bytes past
    // the first match finds the second tile.
    const std::size_t secondTile = bytes.find("\xFF\x90", bytes.find("\xFF\x90") + 2);
    ASSERT_NE(secondTile, std::string::npos);
    std::string garbled = bytes;
    // Starting 20 bytes in passes the tile part's 12-byte header and the 2-byte data marker, so up
    // to 40 bytes of coded data change while the structure stays intact.
    for (std::size_t k = secondTile + 20; k < secondTile + 60 && k < garbled.size(); ++k) garbled[k] = '\x5A';
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"cut inside the second tile", bytes.substr(0, secondTile + 30)},
        {"cut after the first tile", bytes.substr(0, secondTile)},
        {"second tile's data garbled", garbled},
        {"end marker missing", bytes.substr(0, bytes.size() - 2)},
    };
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string damaged = dir.File("damaged.j2k");
        WriteBytes(damaged, c.Bytes);
        const std::vector<unsigned> whole = DecodeTilesWhole(damaged, 1);
        // The codec's own result decides what is expected, so no case has a fixed outcome.
        if (whole.empty()) {
            ++refused;
            EXPECT_THROW(LoadJpeg2000Image(damaged.c_str()), eJpeg2000FileExcpt);
        } else {
            CSafePtr<CImage> loaded = LoadJpeg2000Image(damaged.c_str());
            ASSERT_TRUE(loaded.Get());
            EXPECT_EQ(TiledImageSamples(*loaded), whole);
        }
    }
    // Makes sure the refusal branch ran at least once.
    EXPECT_GT(refused, 0);
}

} // namespace
