// The codec's grid of precincts and code blocks (and the packets it walks)
// follows the coding style of the codestream, not the picture: a few bytes
// may declare a grid of gigabytes. Such a codestream is refused before the
// codec builds it, with the cause; plain small-block files still load.
#include <gtest/gtest.h>

#include <string>

#include "formats/jpeg2000/ImageJpeg2000.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

constexpr std::uint32_t kGridJp2Id = 0x74702AED;

std::string GridBe16(unsigned v)
{
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string GridBe32(std::uint32_t v)
{
    return GridBe16(v >> 16) + GridBe16(v & 0xFFFF);
}

struct sGrid {
    unsigned size = 256;      // the square picture's side, one tile
    unsigned blockExponent = 6;
    unsigned precinctExponent = 15; // of every resolution
    unsigned layers = 1;
    unsigned packetBytes = 1000; // empty packets: one zero byte each
};

// A one-component 8-bit codestream of five decomposition levels, lossless,
// whose one tile-part holds empty packets only (a flat picture).
std::string GridCodestream(const sGrid& g)
{
    constexpr unsigned levels = 5;
    std::string siz = GridBe16(0) + GridBe32(g.size) + GridBe32(g.size) + GridBe32(0) + GridBe32(0) + GridBe32(g.size) +
                      GridBe32(g.size) + GridBe32(0) + GridBe32(0) + GridBe16(1) + std::string("\x07\x01\x01", 3);
    std::string cod = std::string("\x01\x00", 2) + GridBe16(g.layers) + std::string(1, '\0') +
                      static_cast<char>(levels) + static_cast<char>(g.blockExponent - 2) +
                      static_cast<char>(g.blockExponent - 2) + std::string("\x00\x01", 2) +
                      std::string(levels + 1, static_cast<char>((g.precinctExponent << 4) | g.precinctExponent));
    std::string qcd = std::string(1, '\x40') + std::string(3 * levels + 1, '\x48');
    std::string out = "\xFF\x4F";
    out += "\xFF\x51" + GridBe16(static_cast<unsigned>(siz.size() + 2)) + siz;
    out += "\xFF\x52" + GridBe16(static_cast<unsigned>(cod.size() + 2)) + cod;
    out += "\xFF\x5C" + GridBe16(static_cast<unsigned>(qcd.size() + 2)) + qcd;
    const std::string body(g.packetBytes, '\0');
    out += "\xFF\x90" + GridBe16(10) + GridBe16(0) + GridBe32(static_cast<std::uint32_t>(14 + body.size())) +
           std::string("\x00\x01", 2) + "\xFF\x93" + body + "\xFF\xD9";
    return out;
}

TEST(Jpeg2000Grid, GridsTheCodedDataCannotStandForAreRefusedWithTheirCause)
{
    struct Case {
        const char* what;
        sGrid grid;
        const char* cause;
    };
    // 1,102 bytes each. Before the check the first took 590 MB and a second
    // (2048 x 2048: 2.3 GB), the second 1.3 GB and 24 s.
    const Case cases[] = {
        {"precincts of 2 x 2", {1024, 2, 1, 1, 1000}, "sub-band precincts and"},
        {"a thousand layers of small precincts", {256, 2, 1, 1000, 1000}, "packets; beyond"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("grid.j2k");
        WriteBytes(path, GridCodestream(c.grid));
        std::string message;
        EXPECT_EQ(ErrorOf<eJpeg2000FileExcpt>([&] { LoadJpeg2000Image(path.c_str()); }, &message), Err(kGridJp2Id, 0x200003))
            << c.what;
        EXPECT_NE(message.find(path), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("is damaged"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << c.what << ": " << message;
    }
}

TEST(Jpeg2000Grid, SmallCodeBlocksAndPrecinctsWithinTheAllowanceLoad)
{
    // The smallest code blocks with whole-resolution precincts, and small
    // precincts on a small picture: grids a real file may have, decoded
    // flat mid-grey (the level shift of zero coefficients) as the reference
    // decoder decodes them.
    const sGrid grids[] = {{1024, 2, 15, 1, 1000}, {128, 2, 1, 1, 1000}, {512, 6, 7, 20, 1000}};
    ScratchDir dir;
    for (const sGrid& g : grids) {
        const std::string path = dir.File("grid.j2k");
        WriteBytes(path, GridCodestream(g));
        CSafePtr<CImage> image;
        ASSERT_NO_THROW(image = LoadJpeg2000Image(path.c_str())) << g.size << " " << g.precinctExponent;
        ASSERT_EQ(image->width, g.size);
        const unsigned char* frame = image->GetFrameBuffer(0);
        bool flat = true;
        for (std::size_t i = 0; i < image->frameSize && flat; ++i) flat = frame[i] == 128;
        EXPECT_TRUE(flat) << g.size;
    }
}

} // namespace
