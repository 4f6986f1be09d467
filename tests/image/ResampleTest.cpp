/*
 * Draws images scaled to fit a target and checks the bytes, first from a whole source
 * (ResampleFrames, ResampleImageToFit), then from rows handed over one at a time
 * (CGrey16FitResampler). The first group compares with worked values, a colour twin or a flipped
 * copy. The second takes ResampleImageToFit as its reference: rows go in through AddRow, Finish
 * draws, and the bytes must match. Targets get a known fill where undrawn pixels matter, so that
 * they can be told from drawn ones.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/ImageResample.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "ImageTestUtil.h"

namespace resample_test {

using namespace imagetest;

// The source fits at one twentieth: 2000 columns become 100 and 1000 rows become 50, centred in
// the 100 target rows. Rows 25 to 74 are drawn and the others keep the fill of 1. Frame -1 draws
// into frame 0 of these one-frame images.
TEST(Resample, WorkedCaseTwoThousandByThousandIntoHundred)
{
    CImage source(2000, 1000, 8, 1, CImage::TypeGrey);
    unsigned char* p = source.GetFrameBuffer(0);
    for (unsigned y = 0; y < 1000; ++y)
        for (unsigned x = 0; x < 2000; ++x) p[y * 2000 + x] = static_cast<unsigned char>((x * 7 + y * 13) % 251);
    CImage target(100, 100, 8, 1, CImage::TypeGrey);
    target.Fill(1);
    unsigned w = 0, h = 0;
    ResampleFrames(&source, -1, nullptr, 1.0, 1000, 500, &target, w, h);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 50u);
    const unsigned char* t = target.GetFrameBuffer(0);
    for (unsigned row : {0u, 24u, 75u, 99u}) EXPECT_EQ(t[row * 100 + 37], 1) << row;
    // A target pixel stands for a box of 20 by 20 source pixels, read at offsets 0, 6, 12 and 18
    // both ways, so 16 samples. Pixel k = 42, j = 13 averages from column 840 and row 260 on and
    // lands in target row 38. The mean is cut, not rounded.
    for (unsigned j : {0u, 13u, 49u}) {
        for (unsigned k : {0u, 1u, 42u, 99u}) {
            unsigned sum = 0;
            for (unsigned dy : {0u, 6u, 12u, 18u})
                for (unsigned dx : {0u, 6u, 12u, 18u}) sum += p[(20 * j + dy) * 2000 + 20 * k + dx];
            EXPECT_EQ(t[(25 + j) * 100 + k], sum / 16) << k << "," << j;
        }
    }
}

// Equal sizes make boxes of one pixel, so nothing is averaged. Without a table a 12-bit sample is
// shifted down, as 3500 >> 4 = 218; with one the sample is the index, as 3500 gives 255 - 172 =
// 83.
TEST(Resample, SameSizeCopiesThroughTableOrShift)
{
    CImage source(3, 2, 12, 2, CImage::TypeGrey);
    for (unsigned i = 0; i < 6; ++i) SetSample16(source, i, static_cast<std::uint16_t>(i * 700));
    CImage target(3, 2, 8, 1, CImage::TypeGrey);
    ResampleImageToFit(&source, nullptr, &target);
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(target.GetFrameBuffer(0)[i], (i * 700) >> 4);

    std::vector<unsigned char> lut(65536);
    for (unsigned i = 0; i < lut.size(); ++i) lut[i] = static_cast<unsigned char>(255 - (i & 0xFF));
    ResampleImageToFit(&source, lut.data(), &target);
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(target.GetFrameBuffer(0)[i], 255 - ((i * 700) & 0xFF));
}

// The table has 4096 entries, so 0x1234 has to be cut to 0x234 before the lookup or it would read
// past the end. The byte found goes to the three channels alike.
TEST(Resample, Grey16IntoColourUsesLowTwelveBitsAsIndex)
{
    CImage source(1, 1, 16, 2, CImage::TypeGrey);
    SetSample16(source, 0, 0x1234);
    CImage target(1, 1, 8, 3, CImage::TypeColour);
    std::vector<unsigned char> lut(4096);
    lut[0x234] = 99;
    ResampleImageToFit(&source, lut.data(), &target);
    EXPECT_EQ(Pixel(target, 0, 0), (std::vector<unsigned char>{99, 99, 99}));
}

// The height sets the scale, so the source keeps its size of 2 by 4 in a 4 by 4 target. It starts
// at column 0, unlike the wide source above, which is centred between top and bottom.
TEST(Resample, TallSourceFillsLeftPart)
{
    CImage source(2, 4, 8, 1, CImage::TypeGrey);
    source.Fill(200);
    CImage target(4, 4, 8, 1, CImage::TypeGrey);
    target.Fill(3);
    unsigned w = 0, h = 0;
    ResampleFrames(&source, 0, nullptr, 1.0, 1, 2, &target, w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 4u);
    for (unsigned y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(target, 0, y)[0], 200);
        EXPECT_EQ(Pixel(target, 1, y)[0], 200);
        EXPECT_EQ(Pixel(target, 2, y)[0], 3);
        EXPECT_EQ(Pixel(target, 3, y)[0], 3);
    }
}

// A grey target takes the first channel of a colour source, not a mean over the channels: 0, 10,
// 20 and 30 average to 15, while 100 and 200 do not enter.
TEST(Resample, ColourToColourAndToGrey)
{
    CImage source(2, 2, 8, 3, CImage::TypeColour);
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned char px[3] = {static_cast<unsigned char>(10 * i), 100, 200};
        source.WriteFramePixels(0, px, 1, i);
    }
    CImage colour(1, 1, 8, 3, CImage::TypeColour);
    ResampleImageToFit(&source, nullptr, &colour);
    // Step 2, stride 1: the mean of all four pixels.
    EXPECT_EQ(Pixel(colour, 0, 0), (std::vector<unsigned char>{15, 100, 200}));
    CImage grey(1, 1, 8, 1, CImage::TypeGrey);
    ResampleImageToFit(&source, nullptr, &grey);
    EXPECT_EQ(Pixel(grey, 0, 0)[0], 15);
}

// A zoom of 0 and a null source leave the two sizes unwritten, which 77 and 88 show by surviving.
// A float source leaves the target's pixels as they were.
TEST(Resample, NothingDrawnForZoomZeroFloatOrMissingImages)
{
    CImage source(2, 2, 8, 1, CImage::TypeGrey);
    source.Fill(9);
    CImage target(2, 2, 8, 1, CImage::TypeGrey);
    target.Fill(1);
    unsigned w = 77, h = 88;
    ResampleFrames(&source, 0, nullptr, 0.0, 1, 1, &target, w, h);
    ResampleFrames(nullptr, 0, nullptr, 1.0, 1, 1, &target, w, h);
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 88u);
    CImage real(2, 2, 32, 4, CImage::TypeFloat);
    real.Fill(50);
    ResampleImageToFit(&real, nullptr, &target);
    EXPECT_EQ(FrameBytes(target), std::vector<unsigned char>(4, 1));

    // For a target without columns the sizes are written all the same, as its own 0 and 3.
    CImage empty(0, 3, 8, 1, CImage::TypeGrey);
    ResampleFrames(&source, 0, nullptr, 1.0, 1, 1, &empty, w, h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 3u);
}

// Frame 9 of a three-frame source is taken as frame 2, and the drawing goes to the frame of the
// same number in the target. Frame 0 keeps its zeros.
TEST(Resample, FrameBeyondLastDrawsLastFrame)
{
    auto source = MakeCounting(2, 1, 1, CImage::TypeGrey, 3);
    CImage target(2, 1, 8, 1, 3, CImage::TypeGrey);
    target.Fill(0);
    unsigned w = 0, h = 0;
    ResampleFrames(source.Get(), 9, nullptr, 1.0, 1, 0, &target, w, h);
    EXPECT_EQ(FrameBytes(target, 2), FrameBytes(*source, 2));
    EXPECT_EQ(FrameBytes(target, 0), std::vector<unsigned char>(2, 0));
}

// 16-bit grey sources (the thumbnails of radiographs) take the same boxes
// and means as every other layout: against the first channel of a 48-bit
// colour twin, through a table and without, at reductions, enlargements,
// zooms off centre and odd sizes.
TEST(Resample, Grey16MeansAreThoseOfTheSameSamplesInAnyLayout)
{
    struct TCase {
        unsigned SourceWidth, SourceHeight, TargetWidth, TargetHeight;
        double Zoom;
        unsigned CentreX, CentreY;
    };
    const TCase cases[] = {
        {1600, 1200, 267, 200, 1.0, 800, 600},  // an intraoral's thumbnail
        {700, 450, 311, 200, 1.0, 350, 225},    // boxes of 2 and 3 columns
        {1001, 333, 97, 61, 1.0, 500, 166},     // odd sizes
        {160, 120, 267, 200, 1.0, 80, 60},      // enlarged
        {640, 480, 120, 90, 2.5, 100, 400},     // zoomed, near a corner
        {300, 2000, 40, 200, 1.0, 150, 1000},   // tall: the left part only
        {5, 3, 64, 64, 1.0, 2, 1},              // far enlarged, boxes of one pixel
        {640, 480, 200, 150, 1.0, 320, 240},    // a small sensor's thumbnail
        {4000, 3000, 7, 5, 1.0, 2000, 1500},    // boxes of hundreds of samples
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SourceWidth << "x" << c.SourceHeight << " -> " << c.TargetWidth << "x"
                                        << c.TargetHeight << " zoom " << c.Zoom);
        // 12 bits, and all 16 with every fifth column at the top value (the
        // largest sums the division by multiplication meets).
        for (const unsigned bits : {12u, 16u}) {
            SCOPED_TRACE(testing::Message() << bits << " bits");
            CImage grey(c.SourceWidth, c.SourceHeight, bits, 2, CImage::TypeGrey);
            CImage colour(c.SourceWidth, c.SourceHeight, bits, 6, CImage::TypeColour);
            unsigned char* g = grey.GetFrameBuffer(0);
            unsigned char* rgb = colour.GetFrameBuffer(0);
            for (unsigned y = 0; y < c.SourceHeight; ++y) {
                for (unsigned x = 0; x < c.SourceWidth; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * c.SourceWidth + x;
                    const unsigned pattern = x * 37 + y * 11 + (x * y) % 97;
                    const unsigned v = bits == 12 ? pattern % 4096 : (x % 5 == 0 ? 65535u : (pattern * 41) % 65536);
                    g[i * 2] = rgb[i * 6] = static_cast<unsigned char>(v & 255);
                    g[i * 2 + 1] = rgb[i * 6 + 1] = static_cast<unsigned char>(v >> 8);
                    rgb[i * 6 + 2] = rgb[i * 6 + 4] = 200;  // other channels: not read for grey
                    rgb[i * 6 + 3] = rgb[i * 6 + 5] = 15;
                }
            }
            // One entry for each value the bits allow, 4096 or 65536, so that neither a sample nor
            // a mean can index past the end.
            std::vector<unsigned char> table(std::size_t{1} << bits);
            for (unsigned i = 0; i < table.size(); ++i)
                table[i] = static_cast<unsigned char>((i * 5 / 7) % 256);
            const unsigned char* none = nullptr;
            const unsigned char* tabled = table.data();
            for (const unsigned char* lut : {none, tabled}) {
                CImage fromGrey(c.TargetWidth, c.TargetHeight, 8, 1, CImage::TypeGrey);
                CImage fromColour(c.TargetWidth, c.TargetHeight, 8, 1, CImage::TypeGrey);
                // Both targets start with the same fill, so the comparison also covers where
                // drawing stops. The 300 by 2000 source comes out 30 columns wide in a target of
                // 40, and the last 10 columns have to agree as well.
                fromGrey.Fill(3);
                fromColour.Fill(3);
                unsigned gw = 0, gh = 0, cw = 0, ch = 0;
                ResampleFrames(&grey, 0, lut, c.Zoom, c.CentreX, c.CentreY, &fromGrey, gw, gh);
                ResampleFrames(&colour, 0, lut, c.Zoom, c.CentreX, c.CentreY, &fromColour, cw, ch);
                EXPECT_EQ(gw, cw);
                EXPECT_EQ(gh, ch);
                const std::size_t bytes = static_cast<std::size_t>(c.TargetWidth) * c.TargetHeight;
                const std::vector<unsigned char> a(fromGrey.GetFrameBuffer(0), fromGrey.GetFrameBuffer(0) + bytes);
                const std::vector<unsigned char> b(fromColour.GetFrameBuffer(0), fromColour.GetFrameBuffer(0) + bytes);
                EXPECT_EQ(a, b) << (lut ? "through the table" : "shifted");
                // Two targets left at their fill would compare equal, so at least one byte has to
                // differ from 3.
                EXPECT_NE(std::count(a.begin(), a.end(), 3), static_cast<long>(bytes)) << "nothing drawn";
            }
        }
    }
}

// Rows read bottom up draw the image as it was before its rows were
// flipped: the same picture as from the unflipped source, 16-bit grey and
// 8-bit.
TEST(Resample, RowsReversedDrawTheImageAsBeforeItsRowsWereFlipped)
{
    for (unsigned bytes : {2u, 1u}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        CImage source(700, 451, bytes == 2 ? 12 : 8, bytes, CImage::TypeGrey);
        CImage flipped(700, 451, bytes == 2 ? 12 : 8, bytes, CImage::TypeGrey);
        unsigned char* p = source.GetFrameBuffer(0);
        // Bytes stay below 13, so a 16-bit sample is at most 12 * 256 + 12 = 3084 and fits the 12
        // bits and the table. In the 16-bit image row 0 starts with byte 0 and row 450 with byte
        // 5, so a flip changes the picture.
        for (std::size_t i = 0; i < source.frameSize; ++i) p[i] = static_cast<unsigned char>((i * 7 + i / 1400) % 13);
        std::copy(p, p + source.frameSize, flipped.GetFrameBuffer(0));
        flipped.FlipVertical();
        std::vector<unsigned char> table(4096);
        for (unsigned i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i * 3 % 256);
        CImage a(311, 200, 8, 1, CImage::TypeGrey);
        CImage b(311, 200, 8, 1, CImage::TypeGrey);
        CImage c(311, 200, 8, 1, CImage::TypeGrey);
        for (CImage* t : {&a, &b, &c}) t->Fill(0);
        ResampleImageToFit(&source, table.data(), &a);
        // The last argument asks for the rows from the bottom up and so undoes the flip. The
        // drawing into c leaves it out and has to differ.
        ResampleImageToFit(&flipped, table.data(), &b, true);
        ResampleImageToFit(&flipped, table.data(), &c);
        const auto pixels = [](CImage& t) {
            return std::vector<unsigned char>(t.GetFrameBuffer(0), t.GetFrameBuffer(0) + 311 * 200);
        };
        EXPECT_EQ(pixels(a), pixels(b));
        EXPECT_NE(pixels(a), pixels(c)) << "the fixture does not tell the row order";
    }
}

namespace {

// A 16-bit frame with values over the whole 12-bit range and detail in
// every column and row, so that any box summed wrongly shows.
void FillFitSource(CImage& source)
{
    const unsigned width = source.width, height = source.height;
    auto* p = reinterpret_cast<std::uint16_t*>(source.GetFrameBuffer(0));
    // The x * y term makes row y step by 131 + y per column: row 0 runs 0, 131, 262 and row 1 runs
    // 317, 449, 581. The remainder keeps the samples inside a table of 4096 entries.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            p[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>((x * 131 + y * 317 + x * y) % 4096);
}

// Gives the indices 0 to height - 1 once each: order 0 is top down, 1 bottom up, 2 from both ends
// inward, 3 by fixed swaps. A repeated row would make Finish refuse to draw, and so would a
// sampled row left out.
std::vector<unsigned> FitRowOrder(unsigned height, int order)
{
    std::vector<unsigned> rows(height);
    for (unsigned y = 0; y < height; ++y) rows[y] = y;
    if (order == 1) std::reverse(rows.begin(), rows.end());
    if (order == 2) {
        // As a flip in place visits them: top and bottom rows by turns.
        rows.clear();
        // Five rows come as 0, 4, 1, 3, 2. With a single row, --bottom wraps from 0 to the largest
        // unsigned value and top <= bottom still holds; bottom < height ends the loop then.
        for (unsigned top = 0, bottom = height - 1; top <= bottom && bottom < height; ++top, --bottom) {
            rows.push_back(top);
            if (bottom != top) rows.push_back(bottom);
        }
    }
    // Swapping keeps each index present exactly once wherever the partners fall, and the fixed
    // formula repeats the same order on every run.
    if (order == 3)
        for (unsigned y = 0; y < height; ++y) std::swap(rows[y], rows[(y * 7919u + 13u) % height]);
    return rows;
}

// ResampleImageToFit draws the finished frame once per size as the reference. The resampler then
// gets the same rows in four orders and must arrive at the same bytes, as the sum over a box does
// not depend on the order of its rows.
TEST(Grey16FitResampler, RowsInAnyOrderGiveTheBytesOfResampleImageToFit)
{
    struct Case {
        unsigned sw, sh, tw, th;
    };
    const Case cases[] = {{1600, 1200, 267, 200}, {1200, 1600, 150, 200}, {1000, 1000, 200, 200},
                          {1600, 1200, 97, 61},   {37, 5, 320, 43},       {5, 900, 2, 200},
                          {100, 50, 320, 160},    {3, 2, 3, 2},           {641, 479, 199, 151}};
    std::vector<unsigned char> lut(4096);
    // Neighbouring values map to bytes 37 apart modulo 256: 0 gives 11 and 1 gives 48. A mean
    // wrong by one therefore changes the output instead of hiding in the table.
    for (unsigned i = 0; i < lut.size(); ++i) lut[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    for (const Case& c : cases) {
        CImage source(c.sw, c.sh, 12, 2, CImage::TypeGrey);
        FillFitSource(source);
        CImage plain(c.tw, c.th, 8, 1, CImage::TypeGrey);
        plain.Fill(0);
        ResampleImageToFit(&source, lut.data(), &plain);
        const auto* p = reinterpret_cast<const std::uint16_t*>(source.GetFrameBuffer(0));
        for (int order = 0; order < 4; ++order) {
            // A new resampler for each order, because a row that comes a second time makes Finish
            // refuse.
            CGrey16FitResampler drawn(c.sw, c.sh, c.tw, c.th);
            for (unsigned y : FitRowOrder(c.sh, order)) drawn.AddRow(p + static_cast<std::size_t>(y) * c.sw, y);
            CImage fused(c.tw, c.th, 8, 1, CImage::TypeGrey);
            fused.Fill(0);
            ASSERT_TRUE(drawn.Finish(lut.data(), &fused)) << c.sw << "x" << c.sh << " order " << order;
            EXPECT_EQ(0, std::memcmp(plain.GetFrameBuffer(0), fused.GetFrameBuffer(0), std::size_t{c.tw} * c.th))
                << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th << " order " << order;
        }
    }
}

// Means of 16-bit samples at and just below the top value, through a table
// in which each value and the next give other bytes: a mean one off would
// show. The boxes of every size the drawing makes, also those it enlarges
// or leaves partly undrawn.
TEST(Grey16FitResampler, MeansOfSamplesNearTheTopGiveTheBytesOfResampleImageToFit)
{
    struct Case {
        unsigned sw, sh, tw, th;
    };
    const Case cases[] = {{1600, 1200, 267, 200}, {1600, 1200, 97, 61}, {641, 479, 199, 151},
                          {5, 900, 2, 200},       {3000, 20, 7, 1},     {100, 50, 320, 160}};
    std::vector<unsigned char> lut(65536);
    for (unsigned i = 0; i < lut.size(); ++i) lut[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    for (const Case& c : cases) {
        CImage source(c.sw, c.sh, 16, 2, CImage::TypeGrey);
        auto* p = reinterpret_cast<std::uint16_t*>(source.GetFrameBuffer(0));
        // The left third holds 65535 throughout, which gives the largest sum a box of its size can
        // have. The rest varies from 65531 to 65535, so means there can leave remainders and try
        // the division close to the top.
        for (unsigned y = 0; y < c.sh; ++y)
            for (unsigned x = 0; x < c.sw; ++x)
                p[static_cast<std::size_t>(y) * c.sw + x] =
                    static_cast<std::uint16_t>(x < c.sw / 3 ? 65535 : 65535 - (x * 7 + y * 3 + x * y) % 5);
        CImage plain(c.tw, c.th, 8, 1, CImage::TypeGrey);
        plain.Fill(0);
        ResampleImageToFit(&source, lut.data(), &plain);
        CGrey16FitResampler drawn(c.sw, c.sh, c.tw, c.th);
        for (unsigned y = 0; y < c.sh; ++y) drawn.AddRow(p + static_cast<std::size_t>(y) * c.sw, y);
        CImage fused(c.tw, c.th, 8, 1, CImage::TypeGrey);
        fused.Fill(0);
        ASSERT_TRUE(drawn.Finish(lut.data(), &fused)) << c.sw << "x" << c.sh;
        EXPECT_EQ(0, std::memcmp(plain.GetFrameBuffer(0), fused.GetFrameBuffer(0), std::size_t{c.tw} * c.th))
            << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
    }
}

TEST(Grey16FitResampler, RowsOfAFlippedFrameDrawItAsItCame)
{
    // The rows handed over by their index before a flip: the same bytes as
    // the plain drawing of the flipped frame read bottom up.
    CImage source(400, 300, 12, 2, CImage::TypeGrey);
    CImage flipped(400, 300, 12, 2, CImage::TypeGrey);
    FillFitSource(source);
    FillFitSource(flipped);
    auto* f = reinterpret_cast<std::uint16_t*>(flipped.GetFrameBuffer(0));
    // Flips the frame by hand: row 0 trades with row 299, and so on to 149 with 150. The height is
    // even, so no row is left in the middle.
    for (unsigned y = 0; y < 150; ++y)
        std::swap_ranges(f + y * 400, f + y * 400 + 400, f + (299 - y) * 400);
    std::vector<unsigned char> lut(4096);
    for (unsigned i = 0; i < lut.size(); ++i) lut[i] = static_cast<unsigned char>(i >> 4);
    CImage plain(267, 200, 8, 1, CImage::TypeGrey);
    plain.Fill(0);
    ResampleImageToFit(&flipped, lut.data(), &plain, true);
    CGrey16FitResampler drawn(400, 300, 267, 200);
    const auto* p = reinterpret_cast<const std::uint16_t*>(source.GetFrameBuffer(0));
    // The pixels come from the unflipped source with their index there, in the order an in-place
    // flip reaches them.
    for (unsigned y : FitRowOrder(300, 2)) drawn.AddRow(p + y * 400, y);
    CImage fused(267, 200, 8, 1, CImage::TypeGrey);
    fused.Fill(0);
    ASSERT_TRUE(drawn.Finish(lut.data(), &fused));
    EXPECT_EQ(0, std::memcmp(plain.GetFrameBuffer(0), fused.GetFrameBuffer(0), 267u * 200u));
}

// A refusal has two sides here: Finish returns false, and the target keeps its fill, so nothing
// may be written before the rows and the target size are known to be right.
TEST(Grey16FitResampler, AMissingOrRepeatedRowOrAnotherTargetDrawsNothing)
{
    CImage source(60, 40, 12, 2, CImage::TypeGrey);
    FillFitSource(source);
    const auto* p = reinterpret_cast<const std::uint16_t*>(source.GetFrameBuffer(0));
    // Every entry is 200 while the targets are filled with 7, so even one drawn pixel would show.
    std::vector<unsigned char> lut(4096, 200);
    const auto untouched = [](const CImage& image) {
        const unsigned char* b = const_cast<CImage&>(image).GetFrameBuffer(0);
        return std::all_of(b, b + std::size_t{image.width} * image.height, [](unsigned char v) { return v == 7; });
    };
    {
        CGrey16FitResampler drawn(60, 40, 30, 20);
        for (unsigned y = 1; y < 40; ++y) drawn.AddRow(p + y * 60, y);  // row 0 is sampled
        CImage target(30, 20, 8, 1, CImage::TypeGrey);
        target.Fill(7);
        EXPECT_FALSE(drawn.Finish(lut.data(), &target));
        EXPECT_TRUE(untouched(target));
    }
    {
        CGrey16FitResampler drawn(60, 40, 30, 20);
        for (unsigned y = 0; y < 40; ++y) drawn.AddRow(p + y * 60, y);
        // The rows are complete before this call, so the repeat alone makes Finish fail, although
        // it brings the same samples again.
        drawn.AddRow(p, 0);
        CImage target(30, 20, 8, 1, CImage::TypeGrey);
        target.Fill(7);
        EXPECT_FALSE(drawn.Finish(lut.data(), &target));
        EXPECT_TRUE(untouched(target));
    }
    {
        CGrey16FitResampler drawn(60, 40, 30, 20);
        for (unsigned y = 0; y < 40; ++y) drawn.AddRow(p + y * 60, y);
        // One column wider than the 30 the resampler was made for. The rows are complete, so the
        // refusal comes from the size.
        CImage other(31, 20, 8, 1, CImage::TypeGrey);
        other.Fill(7);
        EXPECT_FALSE(drawn.Finish(lut.data(), &other));
        EXPECT_TRUE(untouched(other));
        EXPECT_FALSE(drawn.Finish(nullptr, &other));
    }
}

}  // namespace

}  // namespace resample_test
