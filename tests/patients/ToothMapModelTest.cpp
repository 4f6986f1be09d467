/*
 * Checks the tooth chart model without a window, feeding it hand-made pictures and code maps small
 * enough to work out each expected pixel by hand. Artwork goes in through SetArtwork, highlights
 * and checks change the chart, PrepareZoomed scales it to a control size, and the hit tests turn
 * control coordinates back into tooth, quadrant or area numbers. The zoom is also tested alone
 * through the static ZoomBitmap, against sums recomputed here in plain loops. Errors arrive
 * through the OnError callback, which a recorder must be attached to before the call that is
 * expected to fail.
 */
#include "patients/RQToothMapModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "metadata/ToothTable.h"

namespace {

// A small chart: 6 x 4 pixels, the upper half quadrants 1 and 2, the lower
// half 4 and 3, with a few teeth.
//   10 11 11 | 21 20 20
//   10 12 11 | 21 22 20
//   40 41 41 | 31 30 30
//   40 48 40 | 31 38 30
TRQToothMapCodes SmallCodes(int offset = 0)
{
    // The offset is added to every code, background included: with 40, tooth 11 becomes 51 and
    // background 20 becomes 60. The position of a code is the same in both maps, so adult and
    // child expectations can be read off one table.
    TRQToothMapCodes codes;
    codes.Width = 6;
    codes.Height = 4;
    const std::vector<int> values = {10, 11, 11, 21, 20, 20, 10, 12, 11, 21, 22, 20,
                                     40, 41, 41, 31, 30, 30, 40, 48, 40, 31, 38, 30};
    for (int v : values) {
        codes.Codes.push_back(static_cast<std::uint8_t>(v + offset));
    }
    return codes;
}

// A picture whose pixel i is opaque with the colour 0x00i0i0 + i, so every
// pixel is told apart.
TRQToothMapBitmap SmallPicture(int width = 6, int height = 4)
{
    TRQToothMapBitmap picture(width, height);
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        // Red and blue carry v, green carries 255 - v. The 24 pixels of the default size give v
        // from 20 to 227 in steps of 9, so no two pixels match and none equals its own inversion.
        const std::uint32_t v = static_cast<std::uint32_t>(i * 9 + 20);
        picture.Pixels[i] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | v;
    }
    return picture;
}

// Adult and child share one picture and differ only in their codes, the child's being 40 higher.
// All four chart bitmaps are 6 x 4, as the model refuses a picture and hit map of different sizes.
TRQToothMapArtwork SmallArtwork()
{
    TRQToothMapArtwork artwork;
    artwork.AdultPicture = SmallPicture();
    artwork.ChildPicture = SmallPicture();
    artwork.AdultHitMap = SmallCodes();
    artwork.ChildHitMap = SmallCodes(40);
    artwork.Smudge = TRQToothMapBitmap(3, 3, 0xFF808080u);
    return artwork;
}

// Keeps a copy of each reported error in the order of arrival. The callback captures the address
// of this recorder, so the recorder must stay where it is for as long as the model may report.
struct Recorder {
    std::vector<TRQError> errors;
    void Attach(TRQToothMapModel& model)
    {
        model.OnError = [this](TRQError& error) { errors.push_back(error); };
    }
};

// The unblended chart of the small artwork (no painter needed).
struct SmallChart {
    TRQToothMapModel model;
    Recorder recorder;
    SmallChart()
    {
        // Attached before the artwork is set, because SetArtwork can itself report an error and a
        // later attachment would miss it. The callback points into this object, so a SmallChart
        // must not be copied or moved.
        recorder.Attach(model);
        model.SetBlending(false);
        model.SetArtwork(SmallArtwork());
    }
};

}  // namespace

TEST(ToothMapModel, CheckingInvertsExactlyThePixelsOfTheCheckedCodes)
{
    SmallChart chart;
    // Taken by value, unlike the reference inside the loop: it has to keep the unchecked picture
    // while the model redraws its own bitmap.
    const TRQToothMapBitmap plain = chart.model.GetCheckedBitmap();
    ASSERT_EQ(plain.Width, 6);
    const TRQToothMapCodes codes = SmallCodes();

    const std::vector<std::set<int>> cases = {{11}, {11, 38}, {10}, {12, 21, 41}, {}};
    for (const std::set<int>& checked : cases) {
        // All codes the model accepts, 0 to 99, are written in each round, so nothing stays
        // checked from the round before. With {11} exactly pixels 1, 2 and 8 must change. The
        // closing empty set must bring back the plain picture, which shows that inversions do not
        // pile up from one update to the next.
        for (int code = 0; code < 100; ++code) {
            chart.model.SetChecked(code, checked.count(code) > 0);
        }
        chart.model.UpdateCheckedBitmap();
        const TRQToothMapBitmap& now = chart.model.GetCheckedBitmap();
        for (std::size_t i = 0; i < now.Pixels.size(); ++i) {
            const bool inverted = checked.count(codes.Codes[i]) > 0;
            // The colour is inverted, the pixel stays opaque.
            EXPECT_EQ(now.Pixels[i], inverted ? plain.Pixels[i] ^ 0x00FFFFFFu : plain.Pixels[i])
                << "pixel " << i << " with " << checked.size() << " checked";
        }
    }
    EXPECT_TRUE(chart.recorder.errors.empty());
}

TEST(ToothMapModel, IndexesOutOfRangeAreErrorsAndReadFalse)
{
    SmallChart chart;
    struct Row {
        int index;
        bool area;
        bool set;
        const char* function;
        const char* message;
        const char* details;
    };
    // The function text expected in the error is not always the method's name: SetHighlightVTArea
    // reports itself as SetVTAreaHighlight, and the getter likewise. The rows sit just outside the
    // ranges, -1 and 100 for teeth and 15 for areas, with -3 further out.
    const Row rows[] = {
        {-1, false, true, "SetChecked", "Tooth number out of range.", "Tooth number: -1"},
        {100, false, false, "GetChecked", "Tooth number out of range.", "Tooth number: 100"},
        {15, true, true, "SetVTAreaHighlight", "Tomography area code out of range.", "Tomography area: 15"},
        {-3, true, false, "GetVTAreaHighlight", "Tomography area code out of range.", "Tomography area: -3"},
    };
    for (const Row& row : rows) {
        chart.recorder.errors.clear();
        // Starts as true so that the final check proves the getter returned false, and did not
        // just leave a false that was there before.
        bool value = true;
        if (row.area) {
            // Both branches of a conditional expression need the same type, so the getter's
            // assignment is cast to void to match the setter.
            row.set ? chart.model.SetHighlightVTArea(row.index, true)
                    : void(value = chart.model.GetHighlightVTArea(row.index));
        } else {
            row.set ? chart.model.SetChecked(row.index, true) : void(value = chart.model.GetChecked(row.index));
        }
        ASSERT_EQ(chart.recorder.errors.size(), 1u) << row.function;
        const TRQErrorMessage& m = chart.recorder.errors[0].ErrorMessage;
        EXPECT_EQ(m.Message, row.message);
        EXPECT_EQ(m.Function, row.function);
        EXPECT_EQ(m.Details, row.details);
        EXPECT_EQ(m.Component, "TRQToothMap");
        EXPECT_EQ(m.Type, 2);
        if (!row.set) {
            EXPECT_FALSE(value);
        }
    }
    // The edges are accepted; area 0 can be set but does not count.
    chart.recorder.errors.clear();
    chart.model.SetChecked(0, true);
    chart.model.SetChecked(99, true);
    chart.model.SetHighlightVTArea(0, true);
    EXPECT_TRUE(chart.recorder.errors.empty());
    EXPECT_TRUE(chart.model.GetHighlightVTArea(0));
    EXPECT_FALSE(chart.model.IsAnyTomoAreaHighlighted());
    chart.model.SetHighlightVTArea(14, true);
    EXPECT_TRUE(chart.model.IsAnyTomoAreaHighlighted());
}

TEST(ToothMapModel, PictureAndHitMapOfDifferentSizesAreRefusedAndNothingIsDrawn)
{
    TRQToothMapModel model;
    Recorder recorder;
    recorder.Attach(model);
    model.SetBlending(false);
    TRQToothMapArtwork artwork = SmallArtwork();
    // Only the child picture is wrong, 28 pixels against 24 codes. The adult pair still matches,
    // yet the whole artwork is refused and the adult chart stays empty too.
    artwork.ChildPicture = SmallPicture(7, 4);
    model.SetArtwork(artwork);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].ErrorMessage.Message, "Tooth map picture and hit map differ in size.");
    EXPECT_EQ(recorder.errors[0].ErrorMessage.Details, "Child picture: 7 x 4, hit map: 6 x 4");
    EXPECT_TRUE(model.GetCheckedBitmap().IsEmpty());
    EXPECT_EQ(model.PrepareZoomed(60, 40), nullptr);
    model.SetMapType(rqmtChild);
    int tooth = -1, quadrant = -1;
    // With accepted artwork this point would be a hit: 10 * 6 / 60 = 1 and 10 * 4 / 40 = 1 lead to
    // code 52. The -1 start values show that the call writes both zeros itself.
    model.GetToothAndQuadrant(60, 40, 10, 10, tooth, quadrant);
    EXPECT_EQ(tooth, 0);
    EXPECT_EQ(quadrant, 0);
}

TEST(ToothMapModel, AveragesWhenSmallerInBothDirectionsElseStretches)
{
    TRQToothMapBitmap source(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // v runs from 0 to 150. The top left block holds 0, 10, 40 and 50, so its red is 100 /
            // 4 = 25 and its blue 920 / 4 = 230. Its green values 0, 5, 20 and 25 sum to 50, and
            // 50 / 4 must be cut to 12, not rounded to 13.
            const std::uint32_t v = static_cast<std::uint32_t>(10 * (y * 4 + x));
            source.At(x, y) = 0xFF000000u | (v << 16) | (v / 2 << 8) | (255 - v);
        }
    }
    std::vector<TRGBA> buffer(1);  // too small: the zoom makes room
    auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };

    // 4 x 4 -> 2 x 2: each target pixel is the integer mean of a 2 x 2 block.
    TRQToothMapBitmap half(2, 2);
    TRQToothMapModel::ZoomBitmap(source, half, buffer);
    for (int ty = 0; ty < 2; ++ty) {
        for (int tx = 0; tx < 2; ++tx) {
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += channel(source.At(2 * tx + dx, 2 * ty + dy), shift);
                EXPECT_EQ(channel(half.At(tx, ty), shift), sum / 4) << tx << "," << ty << " shift " << shift;
            }
        }
    }

    // Smaller in one direction only, and larger: nearest source pixel.
    struct Size {
        int w, h;
    };
    // The first two sizes shrink one direction only, so they must pick pixels and not average. At
    // 4 x 3 the rows 0, 1 and 2 come from source rows 0, 1 and 2, and source row 3 is never shown.
    // At 8 x 8 each source pixel appears four times, and 4 x 4 is a plain copy.
    for (Size size : {Size{2, 4}, Size{4, 3}, Size{8, 8}, Size{4, 4}}) {
        TRQToothMapBitmap target(size.w, size.h);
        TRQToothMapModel::ZoomBitmap(source, target, buffer);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x)
                EXPECT_EQ(target.At(x, y), source.At(x * 4 / size.w, y * 4 / size.h))
                    << size.w << "x" << size.h << " at " << x << "," << y;
    }
}

TEST(ToothMapModel, AveragingGivesEachCellTheIntegerMeanOfItsSourcePixels)
{
    // Pseudo-random pixels (alpha too, which the zoom leaves out); cells of
    // unequal runs of columns and rows, from one to thousands of source
    // pixels, on both sides of 257 (the most whose 8-bit sums stay in 16
    // bits).
    struct Case {
        int sw, sh, tw, th;
    };
    // Every target is smaller than its source in both directions, which is what selects averaging.
    // The 257 limit comes from 257 * 255 = 65535. It is approached by the length of a run (257 and
    // 258 columns) and by the size of a whole cell: 16 x 16 gives 256 pixels, 17 x 16 gives 272.
    const Case cases[] = {{37, 23, 36, 22},   {37, 23, 19, 11},    {37, 23, 10, 9},   {37, 23, 3, 2},
                          {37, 23, 1, 1},     {580, 240, 290, 120}, {580, 240, 200, 97}, {580, 240, 37, 23},
                          {7, 5, 3, 2},       {257, 2, 1, 1},      {16, 16, 1, 1},    {17, 16, 1, 1},
                          {258, 3, 1, 2},     {38, 24, 19, 12},    {2, 2, 1, 1},      {4, 2, 2, 1}};
    for (const Case& k : cases) {
        TRQToothMapBitmap source(k.sw, k.sh);
        std::uint32_t seed = 12345;
        for (std::uint32_t& p : source.Pixels) {
            // Unsigned arithmetic wraps at 32 bits, so the sequence is well defined, and the fixed
            // seed gives the same pixels on every run and platform.
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
        std::vector<std::uint64_t> sums(static_cast<std::size_t>(k.tw) * k.th * 3);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(k.tw) * k.th);
        for (int y = 0; y < k.sh; ++y) {
            for (int x = 0; x < k.sw; ++x) {
                // A source pixel belongs to the cell given by truncating division, and ZoomBitmap
                // has to split the picture the same way. From 37 to 36 columns, x = 0 and x = 1
                // both give 0 while x = 2 gives 72 / 37 = 1, so the first column averages two
                // source columns and the others one. As no target is larger than its source, each
                // cell receives at least one pixel and its count is never zero.
                const std::size_t cell = static_cast<std::size_t>(y * k.th / k.sh) * k.tw + x * k.tw / k.sw;
                for (int channel = 0; channel < 3; ++channel)
                    sums[cell * 3 + channel] += source.At(x, y) >> (8 * channel) & 0xFF;
                ++counts[cell];
            }
        }
        TRQToothMapBitmap target(k.tw, k.th);
        std::vector<TRGBA> buffer;
        TRQToothMapModel::ZoomBitmap(source, target, buffer);
        int wrong = 0;
        for (std::size_t cell = 0; cell < counts.size(); ++cell) {
            // The target is expected to be opaque whatever alpha the random source pixels had.
            std::uint32_t expected = 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel)
                expected |= static_cast<std::uint32_t>(sums[cell * 3 + channel] / counts[cell]) << (8 * channel);
            // The counter moves only on a mismatch, because && skips its right side otherwise. All
            // wrong cells are counted, but only the first three of a case are printed.
            if (target.Pixels[cell] != expected && wrong++ < 3)
                ADD_FAILURE() << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th << ": cell " << cell << " is "
                              << std::hex << target.Pixels[cell] << ", expected " << expected;
        }
        EXPECT_EQ(wrong, 0) << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th;
    }
}

TEST(ToothMapModel, AveragingSumsDoNotOverflowForAWholeChartInOnePixel)
{
    // 580 x 240 white pixels into 1 x 1: 139200 pixels per sum.
    TRQToothMapBitmap source(580, 240, 0xFFFFFFFFu);
    // The white sum is 139200 * 255 = 35496000 per channel, past both 16 and 24 bits but within
    // 32. White must come back as exactly 255.
    TRQToothMapBitmap target(1, 1);
    std::vector<TRGBA> buffer(580 * 240);
    TRQToothMapModel::ZoomBitmap(source, target, buffer);
    EXPECT_EQ(target.At(0, 0), 0xFFFFFFFFu);
}

TEST(ToothMapModel, AveragingRunsAroundTwoHundredFiftySixPixelsKeepChannelsApart)
{
    // Runs of 256, 257 and 258 source columns per target column, with the
    // largest blue and red beside a zero channel: a sum carrying from one
    // channel into its neighbour shows as a wrong channel value.
    for (int run : {256, 257, 258}) {
        for (std::uint32_t colour : {0xFF0000FFu, 0xFFFF00FFu, 0xFF00FF00u, 0xFFFFFFFFu, 0xFF0000FEu}) {
            // Two rows go into one, so each target pixel averages 2 * run source pixels.
            TRQToothMapBitmap source(2 * run, 2, colour);
            source.At(0, 0) = 0xFF000000u;  // one black pixel in the first cell
            TRQToothMapBitmap target(2, 1);
            std::vector<TRGBA> buffer;
            TRQToothMapModel::ZoomBitmap(source, target, buffer);
            for (int shift : {0, 8, 16}) {
                const std::uint32_t value = colour >> shift & 0xFF;
                const std::uint32_t cells = 2u * static_cast<std::uint32_t>(run);
                // The black pixel takes one share out of the first cell. For run 256 and a channel
                // of 255 this is 255 * 511 / 512, cut to 254, while a zero channel must stay 0.
                // The second cell has no black pixel and must keep the colour exactly.
                EXPECT_EQ(target.At(0, 0) >> shift & 0xFF, value * (cells - 1) / cells)
                    << "run " << run << " colour " << std::hex << colour << " shift " << std::dec << shift;
                EXPECT_EQ(target.At(1, 0) >> shift & 0xFF, value)
                    << "run " << run << " colour " << std::hex << colour << " shift " << std::dec << shift;
            }
        }
    }
}

TEST(ToothMapModel, GridCellsOfTheAreas)
{
    SmallChart chart;
    struct Row {
        TRQToothMapType map;
        int area;
        bool has;
        TRect cell;  // bounds included
    };
    // 580 x 240: width - 1 = 579, height - 1 = 239; halves round away from zero.
    const Row rows[] = {
        {rqmtAdult, 1, true, {463, 120, 579, 239}},  // lower left molar: column 0 at the picture's right
        {rqmtAdult, 3, true, {232, 120, 347, 239}},
        {rqmtAdult, 4, true, {232, 120, 347, 239}},
        {rqmtAdult, 6, true, {0, 120, 116, 239}},
        {rqmtAdult, 7, true, {463, 0, 579, 120}},
        {rqmtAdult, 10, true, {232, 0, 347, 120}},
        {rqmtAdult, 12, true, {0, 0, 116, 120}},
        {rqmtChild, 7, true, {422, 0, 510, 120}},  // 0.728 * 579 = 421.5, 0.88 * 579 = 509.52
        {rqmtChild, 12, true, {69, 0, 157, 120}},  // 0.12 * 579 = 69.48, 0.272 * 579 = 157.49
        {rqmtAdult, 0, false, {}},
        {rqmtAdult, 13, false, {}},
        {rqmtChild, 14, false, {}},
    };
    for (const Row& row : rows) {
        chart.model.SetMapType(row.map);
        TRect cell{-1, -1, -1, -1};
        EXPECT_EQ(chart.model.GetDarkenAreaByTomoArea(row.area, 580, 240, cell), row.has) << row.area;
        if (row.has) {
            EXPECT_EQ(cell, row.cell) << "area " << row.area << " map " << row.map;
        }
    }
    EXPECT_TRUE(chart.recorder.errors.empty());
    TRect cell;
    EXPECT_FALSE(chart.model.GetDarkenAreaByTomoArea(15, 580, 240, cell));
    ASSERT_EQ(chart.recorder.errors.size(), 1u);
    EXPECT_EQ(chart.recorder.errors[0].ErrorMessage.Function, "GetDarkenAreaByTomoArea");
    EXPECT_EQ(chart.recorder.errors[0].ErrorMessage.Message, "Tomography area code out of range.");
}

TEST(ToothMapModel, UnselectedCellsAndTheIncisorAreaUnderThePoint)
{
    SmallChart chart;
    std::vector<int> all = chart.model.GetUnselectedGridAreas();
    EXPECT_EQ(std::set<int>(all.begin(), all.end()), (std::set<int>{1, 2, 5, 6, 7, 8, 11, 12, 9, 3}));
    // The set above would hide a repeated area, so the length is checked as well. Twelve areas
    // have a cell, but 3 and 4 share one, as do 9 and 10, which leaves ten entries with 3 and 9
    // standing for the pairs.
    EXPECT_EQ(all.size(), 10u);

    // The 6 x 4 chart fills a 600 x 400 control; its upper incisor cell is
    // x 240..359, y 0..200.
    const int cw = 600, ch = 400;
    int zw = 0, zh = 0;
    chart.model.GetZoomedSize(cw, ch, zw, zh);
    ASSERT_EQ(zw, 600);
    ASSERT_EQ(zh, 400);
    const int x = 300, y = 100;  // upper incisor cell
    int area = -1;
    chart.model.GetToothArea(cw, ch, x, y, area);
    EXPECT_EQ(area, 9);  // neither highlighted: the first area of the cell

    // Highlighting one area of a shared cell decides which of the two the point reports, and takes
    // the cell off the unselected list under either number, so 9 is gone although only 10 was
    // highlighted.
    chart.model.SetHighlightVTArea(10, true);
    chart.model.GetToothArea(cw, ch, x, y, area);
    EXPECT_EQ(area, 10);
    all = chart.model.GetUnselectedGridAreas();
    EXPECT_EQ(std::count(all.begin(), all.end(), 9), 0);
    EXPECT_EQ(chart.model.AreaHintText(10), "Maxillary Right Incisor");

    chart.model.SetHighlightVTArea(10, false);
    chart.model.SetHighlightVTArea(9, true);
    chart.model.GetToothArea(cw, ch, x, y, area);
    EXPECT_EQ(area, 9);
    EXPECT_EQ(chart.model.AreaHintText(9), "Maxillary Left Incisor");
    // The lower incisors are not highlighted: the jaw's common text.
    chart.model.GetToothArea(cw, ch, 300, 300, area);
    EXPECT_EQ(area, 3);
    EXPECT_EQ(chart.model.AreaHintText(area), "Mandibular Left/Right Incisor");
    // Left of every cell on a child map: no area.
    chart.model.SetMapType(rqmtChild);
    chart.model.GetToothArea(cw, ch, 10, 100, area);
    EXPECT_EQ(area, 0);
}

TEST(ToothMapModel, GridLinesAndOuterRegions)
{
    SmallChart chart;
    // The control is 20 pixels wider and higher than the chart, and the rest becomes the outer
    // regions to the right and below. Column lines are listed from right to left, as area column 0
    // lies at the picture's right.
    TRQToothMapGrid grid = chart.model.GetAreaGrid(580, 240, 600, 260);
    EXPECT_EQ(grid.Columns, (std::vector<int>{579, 463, 347, 232, 116, 0}));
    EXPECT_EQ(grid.Rows, (std::vector<int>{0, 120, 239}));
    EXPECT_TRUE(grid.LeftOuter.IsEmpty());
    EXPECT_EQ(grid.RightOuter, (TRect{580, 0, 600, 260}));
    EXPECT_EQ(grid.LowerOuter, (TRect{0, 240, 600, 260}));

    chart.model.SetMapType(rqmtChild);
    // The chart now fills the control, so the outer regions come from the narrower child grid: the
    // right one begins at 511, one past the last column line at 510.
    grid = chart.model.GetAreaGrid(580, 240, 580, 240);
    EXPECT_EQ(grid.Columns.front(), 510);
    EXPECT_EQ(grid.Columns.back(), 69);
    EXPECT_EQ(grid.LeftOuter, (TRect{0, 0, 68, 240}));
    EXPECT_EQ(grid.RightOuter, (TRect{511, 0, 580, 240}));
}

TEST(ToothMapModel, HitTestOfTeethQuadrantsAndPointsBesideTheChart)
{
    SmallChart chart;
    // A 60 x 40 control shows the 6 x 4 chart ten times larger.
    struct Row {
        TRQToothMapType map;
        int cw, ch, x, y;
        int tooth, quadrant;
    };
    // Dividing by ten gives the map position: (15, 5) is column 1 of row 0, code 11, and (45, 15)
    // is column 4 of row 1, code 22. A code ending in 0 is background and yields its quadrant
    // only. For a child the quadrant is the tens digit less 4, so 51 reports tooth 51 in quadrant
    // 1.
    const Row rows[] = {
        {rqmtAdult, 60, 40, 15, 5, 11, 1},
        {rqmtAdult, 60, 40, 45, 15, 22, 2},
        {rqmtAdult, 60, 40, 55, 5, 0, 2},     // background of the second quadrant
        {rqmtAdult, 60, 40, 5, 35, 0, 4},
        {rqmtAdult, 60, 40, 45, 35, 38, 3},
        {rqmtAdult, 90, 40, 89, 39, 0, 3},    // beside the chart: its last column and row
        {rqmtAdult, 60, 80, 45, 79, 38, 3},   // below the chart
        {rqmtChild, 60, 40, 55, 5, 0, 2},     // code 60: quadrant 2
        {rqmtChild, 60, 40, 15, 5, 51, 1},
        {rqmtChild, 60, 40, 45, 35, 0, 3},    // code 78 is no tooth: its quadrant only
        {rqmtAdult, 0, 0, 0, 0, 0, 0},        // no control area: nothing
        {rqmtAdult, 0, 40, 3, 3, 0, 0},
        {rqmtAdult, 1, 1, 0, 0, 0, 0},        // 1 x 1: the chart is 1 x 0 pixels
        {rqmtAdult, 2, 1, 0, 0, 38, 3},       // a 1 x 1 chart reads the map's last pixel, not beyond
        {rqmtAdult, 2, 1, 1, 0, 38, 3},
    };
    for (const Row& row : rows) {
        chart.model.SetMapType(row.map);
        int tooth = -1, quadrant = -1;
        chart.model.GetToothAndQuadrant(row.cw, row.ch, row.x, row.y, tooth, quadrant);
        EXPECT_EQ(tooth, row.tooth) << row.cw << "x" << row.ch << " at " << row.x << "," << row.y;
        EXPECT_EQ(quadrant, row.quadrant) << row.cw << "x" << row.ch << " at " << row.x << "," << row.y;
    }
}

TEST(ToothMapModel, HintTextsFollowDescriptionAndNumberSystem)
{
    SmallChart chart;
    // The brackets mark what went through the translator: names and words must carry them, numbers
    // and separators must not.
    chart.model.Translate = [](const std::string& text) { return "<" + text + ">"; };
    EXPECT_EQ(chart.model.ToothHintText(0, 2), "<Quadrant>: 2");
    EXPECT_EQ(chart.model.ToothHintText(11, 1), "11: <" + GetToothName(rqtnEuro, "11") + ">");
    // Only the displayed number follows the system. The name is still looked up with the chart's
    // own code 11.
    chart.model.SetSystem(rqtnAmi);
    EXPECT_EQ(chart.model.ToothHintText(11, 1), ConvertToothNumber("11", rqtnEuro, rqtnAmi) + ": <" +
                                                    GetToothName(rqtnEuro, "11") + ">");
    // The expectation above is built with the same conversion function the model may use, so its
    // result is pinned to a fixed value here.
    EXPECT_EQ(ConvertToothNumber("11", rqtnEuro, rqtnAmi), "8");
    chart.model.SetShowDescription(false);
    EXPECT_EQ(chart.model.ToothHintText(0, 2), "<Q>2");
    EXPECT_EQ(chart.model.ToothHintText(38, 3), "17");
    // Area texts stay complete although descriptions are switched off, unlike the tooth and
    // quadrant texts.
    EXPECT_EQ(chart.model.AreaHintText(2), "<Mandibular Left Canine>");
    EXPECT_EQ(chart.model.AreaHintText(4), "<Mandibular Left/Right Incisor>");
}

TEST(ToothMapModel, NeedsUpdateAfterChangesAndSizeOnlyRezooms)
{
    SmallChart chart;
    ASSERT_NE(chart.model.PrepareZoomed(12, 8), nullptr);
    EXPECT_FALSE(chart.model.GetNeedsUpdate());
    // Copied, because the later zooms replace the model's bitmap and are compared with this one.
    const TRQToothMapBitmap before = chart.model.GetZoomedBitmap();
    EXPECT_EQ(before.Width, 12);
    // A new size only rezooms; the chart itself is unchanged.
    const TRQToothMapBitmap* larger = chart.model.PrepareZoomed(24, 16);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->Width, 24);
    // The scale is 2 before and 4 now, so (1, 1) and (2, 2) both show source pixel (0, 0).
    EXPECT_EQ(larger->At(2, 2), before.At(1, 1));

    chart.model.SetChecked(11, true);
    EXPECT_TRUE(chart.model.GetNeedsUpdate());
    const TRQToothMapBitmap* checked = chart.model.PrepareZoomed(24, 16);
    EXPECT_EQ(checked->At(2 * 2, 0), before.At(2, 0) ^ 0x00FFFFFFu);  // column 1 of row 0 is tooth 11
    chart.model.SetBackGroundColor(0x0000FF);
    EXPECT_TRUE(chart.model.GetNeedsUpdate());
    chart.model.SetHintType(rqhtArea);  // a hint setting does not touch the chart
    chart.model.PrepareZoomed(24, 16);
    // This change comes after PrepareZoomed has brought the chart up to date, so it is the one the
    // check below depends on: had it marked the chart, the flag would be set again.
    chart.model.SetHintType(rqhtTooth);
    EXPECT_FALSE(chart.model.GetNeedsUpdate());
}

TEST(ToothMapModel, ArtworkThatCouldNotBeLoadedIsASilentErrorAndNothingIsDrawn)
{
    TRQToothMapModel model;
    Recorder recorder;
    recorder.Attach(model);
    model.ReportLoadFailure("");
    model.ReportLoadFailure("Could not load the bitmap CHILD_HITMAP.");
    TRQToothMapArtwork partial = SmallArtwork();
    partial.ChildHitMap = TRQToothMapCodes();
    partial.ChildPicture = TRQToothMapBitmap();
    // With both child bitmaps left out there is no size conflict to report, so the count stays at
    // the two load failures above. The adult half is complete but is not drawn alone.
    model.SetArtwork(partial);
    ASSERT_EQ(recorder.errors.size(), 2u);
    EXPECT_EQ(recorder.errors[0].ErrorMessage.Message, "Unknown exception.");
    EXPECT_EQ(recorder.errors[1].ErrorMessage.Message, "Could not load the bitmap CHILD_HITMAP.");
    for (const TRQError& error : recorder.errors) {
        EXPECT_TRUE(error.ErrorMessage.Silent);
        EXPECT_EQ(error.ErrorMessage.Function, "TRQToothMap");
    }
    // The chart needs all four chart bitmaps.
    EXPECT_TRUE(model.GetCheckedBitmap().IsEmpty());
    EXPECT_EQ(model.PrepareZoomed(60, 40), nullptr);
}

