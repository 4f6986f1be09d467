// libFuzzer harness of the BMP/DIB loader and its header loader.
#include "image/ImageDib.h"
#include "support/image/ImageFixtures.h"

#include "d32/LoaderFuzz.h"

namespace {

using imagetest::BmpFixture;
using imagetest::Bytes;
using imagetest::Rgb;

// Rows of width x height pixels of the given bit count, a byte pattern.
std::vector<Bytes> Rows(int width, int height, int bitCount)
{
    // Rounds up to whole bytes: 9 pixels of 1 bit give (9 + 7) / 8 = 2 bytes, 5 pixels of 4 bits
    // give 3. No padding to four bytes is added here.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitCount + 7) / 8;
    std::vector<Bytes> rows;
    for (int r = 0; r < height; ++r) {
        Bytes row;
        for (std::size_t i = 0; i < rowBytes; ++i) row.push_back(static_cast<char>(r * 29 + i * 13));
        rows.push_back(row);
    }
    return rows;
}

// A negative height asks for a top-down image; a tableSize of 0 leaves the colour table empty.
BmpFixture Make(int width, int height, std::uint16_t bitCount, unsigned tableSize)
{
    BmpFixture f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    for (unsigned i = 0; i < tableSize; ++i) {
        // Spreads the entries over 0 to 255: three entries give 0, 127 and 255. The inner test
        // keeps a one-entry table from dividing by zero.
        const auto v = static_cast<std::uint8_t>(i * 255 / (tableSize > 1 ? tableSize - 1 : 1));
        f.table.push_back(Rgb(v, static_cast<std::uint8_t>(255 - v), v));
    }
    // Rows counts up from zero, so a negative height passed as it is would give no rows.
    f.rows = Rows(width, height < 0 ? -height : height, bitCount);
    f.xPelsPerMeter = 10000;
    f.yPelsPerMeter = 20000;
    return f;
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "mono.bmp", Make(9, 3, 1, 2).Build());
    loaderfuzz::WriteSeed(folder, "four.bmp", Make(5, 2, 4, 16).Build());
    loaderfuzz::WriteSeed(folder, "eight.bmp", Make(6, 4, 8, 256).Build());
    // Only three colours for 8-bit pixels: the pattern gives the indexes 0, 13, 26 and 29, 42, 55,
    // so all but the first lie beyond the table.
    BmpFixture shortTable = Make(3, 2, 8, 3);
    shortTable.clrUsed = 3;
    loaderfuzz::WriteSeed(folder, "eight_clrused.bmp", shortTable.Build());
    loaderfuzz::WriteSeed(folder, "topdown.bmp", Make(4, -3, 8, 256).Build());
    BmpFixture sixteen = Make(3, 2, 16, 0);
    loaderfuzz::WriteSeed(folder, "sixteen.bmp", sixteen.Build());
    // The same pixels as the seed before, now described by explicit masks of five bits per
    // channel.
    sixteen.compression = 3;
    sixteen.masks = {0x7C00, 0x03E0, 0x001F};
    loaderfuzz::WriteSeed(folder, "sixteen_fields.bmp", sixteen.Build());
    loaderfuzz::WriteSeed(folder, "rgb24.bmp", Make(5, 3, 24, 0).Build());
    loaderfuzz::WriteSeed(folder, "rgb32.bmp", Make(2, 2, 32, 0).Build());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    loaderfuzz::Run("bmp", data, size, LoadBmpImage, LoadBmpInfo);
    return 0;
}
