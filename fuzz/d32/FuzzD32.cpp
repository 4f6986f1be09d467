// libFuzzer harness of the native d32/d12 loader and its header loader.
#include "image/ImageD32.h"
#include "support/image/ImageFixtures.h"

#include "d32/LoaderFuzz.h"

namespace {

using imagetest::D32Fixture;

// A grey ramp of width x height x frames 16-bit samples below 2^bits.
D32Fixture Ramp(unsigned width, unsigned height, unsigned frames, unsigned bits)
{
    D32Fixture f;
    f.width = width;
    f.height = height;
    f.frameCount = frames;
    f.bits = bits;
    // The mask keeps the low bits of each product: with 8 bits, i = 7 would give 259 & 255 = 3.
    // The shift needs bits to stay below 32.
    for (unsigned i = 0; i < width * height * frames; ++i)
        f.samples.push_back(static_cast<std::uint16_t>((i * 37u) & ((1u << bits) - 1u)));
    f.text1 = "<image><general><title>seed</title></general>"
              "<calibration><pixelsize x=\"0.1\" y=\"0.05\"/></calibration></image>";
    f.text2 = "extra";
    return f;
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "grey12.d32", Ramp(5, 4, 1, 12).Build());
    loaderfuzz::WriteSeed(folder, "frames3.d32", Ramp(3, 2, 3, 12).Build());
    // An ordinary 16-bit ramp in which only the magic is replaced.
    D32Fixture argd = Ramp(4, 3, 1, 16);
    argd.magic = "ARGD";
    loaderfuzz::WriteSeed(folder, "argd.d32", argd.Build());
    D32Fixture d120 = Ramp(2, 2, 1, 16);
    d120.magic = "D120";
    // Ramp has filled both texts; this flag is what tells the fixture to go without them.
    d120.withTexts = false;
    loaderfuzz::WriteSeed(folder, "d120.d12", d120.Build());
    D32Fixture gap = Ramp(2, 3, 1, 8);
    // Sets the data offset by hand together with eight filler bytes, so the samples do not follow
    // directly on what precedes them.
    gap.dataOffset = 52;
    gap.gap = std::string(8, '\x55');
    loaderfuzz::WriteSeed(folder, "gap.d32", gap.Build());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input is stored under the d32 extension, also one that began as the d12 seed.
    loaderfuzz::Run("d32", data, size, LoadD32Image, LoadD32Info);
    return 0;
}
