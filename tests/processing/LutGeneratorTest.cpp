/*
 * Checks how CLutGenerator turns images and view settings into a window, a chain of lookup tables
 * and events. Small synthetic grey images with known extremes go in through SetImage or SetImages,
 * setters change the settings, and GenerateLuts rebuilds the stages that are out of date. The
 * tests then compare window numbers, table entries, event counts and pointer identities with
 * values worked out by hand or by a fresh CLut. The generator keeps histograms and pixel ranges of
 * image series in static caches, so the fixture empties these around each test, and the tests on
 * caching rely on that clean start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "image/Image.h"
#include "processing/LutGenerator.h"
#include "processing/ImageMinMax.h"
#include "support/processing/LutValues.h"

namespace {

// A grey image whose pixels are produced by value(x, y).
CSafePtr<CImage> MakeImage(unsigned width, unsigned height, unsigned bytesPerPixel, unsigned bits,
                           const std::function<unsigned(unsigned, unsigned)>& value)
{
    // The constructor takes the significant bits before the bytes per pixel, the reverse of this
    // helper's own parameter order. Both are plain unsigned numbers, so swapping them would
    // compile without complaint.
    CSafePtr<CImage> image(new CImage(width, height, bits, bytesPerPixel, CImage::TypeGrey));
    unsigned char* pixels = image->GetFrameBuffer(0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned v = value(x, y);
            // Rows are taken to follow one another without padding. The cast makes the index
            // arithmetic run in size_t, so it cannot wrap in unsigned.
            unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            if (bytesPerPixel == 2) {
                // Two-byte pixels are written in the machine's own byte order, and memcpy avoids
                // any demand on the alignment of p. A depth other than 2 takes the branch below,
                // which sets just the first byte of the pixel.
                const std::uint16_t w = static_cast<std::uint16_t>(v);
                std::memcpy(p, &w, 2);
            } else {
                p[0] = static_cast<unsigned char>(v);
            }
        }
    return image;
}

// 16-bit image of 12 significant bits covering lo .. hi.
CSafePtr<CImage> RangeImage(unsigned lo, unsigned hi, unsigned bits = 12)
{
    // On the 8 x 8 grid x + y is 0 at the first pixel alone and 14 at the last alone, so lo sits
    // at index 0 and hi at index 63. The other 62 pixels hold the middle, 2047 for 0 .. 4095.
    // Tests that edit pixels in place rely on these positions.
    return MakeImage(8, 8, 2, bits, [=](unsigned x, unsigned y) { return (x + y == 0) ? lo : (x + y == 14 ? hi : (lo + hi) / 2); });
}

// Currency is a fixed-point number with four decimals (a gamma of 0.5 is stored as 5000), so
// window values are turned into doubles before they are compared with fractions such as 2047.5.
double Offset(const CLutGenerator& g) { return CurrencyToDouble(g.WindowOffset); }
double Width(const CLutGenerator& g) { return CurrencyToDouble(g.WindowWidth); }

// Counts the generator's three change events, so that a test can tell which stages a call to
// GenerateLuts reported. The handlers keep a pointer to this object: it must stay in place for as
// long as the generator may fire them.
struct EventCounter
{
    int window = 0, parameters = 0, base = 0;
    // Assigning replaces handlers set earlier. Tests usually attach after a first GenerateLuts, so
    // that the changes pending from the set-up are not counted.
    void Attach(CLutGenerator& g)
    {
        g.OnWindowLutChanged = [this] { ++window; };
        g.OnWindowLutParametersChanged = [this] { ++parameters; };
        g.OnBaseOpLutChanged = [this] { ++base; };
    }
    void Reset() { window = parameters = base = 0; }
};

// Reads the entries first to last, both included, through GetValue, which makes tables comparable
// whatever their First is. The counter is an int, so a last of 65535 still ends the loop; a 16-bit
// counter would wrap to 0.
std::vector<std::uint16_t> Values(const CLut& lut, int first, int last)
{
    std::vector<std::uint16_t> v;
    for (int i = first; i <= last; ++i)
        v.push_back(lut.GetValue(static_cast<std::uint16_t>(i)));
    return v;
}

// The histogram and pixel range caches are static and outlive a generator. Without clearing them,
// the counts one test expects would depend on the tests that ran before it.
class LutGeneratorTest : public ::testing::Test
{
protected:
    // Clearing the histograms also empties the cache of pixel ranges, so this one call resets
    // both.
    void SetUp() override { CLutGenerator::ClearOptimizedHistograms(); }
    void TearDown() override { CLutGenerator::ClearOptimizedHistograms(); }
};


TEST_F(LutGeneratorTest, ConstructionDefaults)
{
    CLutGenerator g;
    EXPECT_EQ(g.WindowWidth, CurrencyFromInt(255));
    EXPECT_EQ(g.WindowOffset, 0);
    EXPECT_EQ(g.Gamma, CurrencyFromInt(1));
    EXPECT_EQ(g.BitDepth, 8);
    EXPECT_EQ(g.MinPixelValue, 0);
    EXPECT_EQ(g.MaxPixelValue, 255);
    // The slots hold valid CLut objects from construction on, before any table has been generated,
    // so they can be dereferenced without a check.
    for (const auto* slot : {&g.WindowLut, &g.GammaLut, &g.WindowGammaLut, &g.BaseLut, &g.Lut, &g.BaseOperationLut,
                             &g.SqueezeLut})
        EXPECT_TRUE(slot->IsValid());
    EXPECT_FALSE(g.GetCurrentImage().IsValid());
    // The static overload answers -1 for an empty image pointer, which cannot be mistaken for a
    // real depth.
    EXPECT_EQ(CLutGenerator::GetBitDepth(CSafePtr<CImage>()), -1);
}

TEST_F(LutGeneratorTest, FullRangeWindowForNeutralSettings)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    EXPECT_EQ(g.MinPixelValue, 0);
    EXPECT_EQ(g.MaxPixelValue, 4095);
    // The field BitDepth holds the 12 significant bits of the image, while the method GetBitDepth
    // answers 16 for the same two-byte image. The two must not be exchanged.
    EXPECT_EQ(g.BitDepth, 12);
    EXPECT_EQ(g.GetBitDepth(), 16);
    EXPECT_DOUBLE_EQ(Offset(g), 0);
    // Contrast 0 means a window as wide as the pixel range, and brightness 50 centres it: 4095
    // wide from offset 0.
    EXPECT_DOUBLE_EQ(Width(g), 4095);
    EXPECT_EQ(g.GetContrast(), 0);
    EXPECT_EQ(g.GetBrightness(), 50);
}

TEST_F(LutGeneratorTest, ContrastAndBrightnessWorkedExamples)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    // The width is range * (1 - contrast / 100). At 100 that is 0, which is raised to the smallest
    // width, 1.
    g.SetContrast(100);
    EXPECT_DOUBLE_EQ(Width(g), 1);
    // Goes back to the full width, so that the width of 1 checked next comes from the value 150
    // and is not left over from 100.
    g.SetContrast(0);
    g.SetContrast(150);
    EXPECT_DOUBLE_EQ(Width(g), 1);
    // The window is clamped but the field is not: it keeps the 150 that was asked for.
    EXPECT_EQ(g.Contrast, 150);

    CLutGenerator h;
    h.SetImage(RangeImage(0, 4095), true);
    // Contrast -100 doubles the width, 4095 * 2 = 8190, and the centre stays in the middle of the
    // range at 2047.5.
    h.SetContrast(-100);
    EXPECT_DOUBLE_EQ(Width(h), 8190);
    EXPECT_DOUBLE_EQ(Offset(h) + Width(h) / 2, 2047.5);

    CLutGenerator b;
    b.SetImage(RangeImage(0, 4095), true);
    // The centre is range * (1 - brightness / 100) above the minimum. Brightness 200 puts it at
    // -4095, and half the width of 4095 below that gives the offset -6142.5. Neither the
    // brightness nor the offset is cut to the pixel range.
    b.SetBrightness(200);
    EXPECT_EQ(b.WindowOffset, CurrencyFromDouble(-6142.5));
    EXPECT_EQ(b.GetBrightness(), 200);
}

TEST_F(LutGeneratorTest, GetContrastAfterSetContrastGivesValueOrNeighbour)
{
    CLutGenerator g;
    g.SetImage(RangeImage(37, 3001), true);
    for (int c = -100; c < 100; ++c) {
        g.SetContrast(c);
        // The getter works back from the stored window to a whole number, so rounding may move it
        // by one. The range 37 .. 3001 is 2964 wide, which gives fractional widths at most
        // contrasts: 0.71 * 2964 = 2104.44 at 29.
        EXPECT_LE(std::abs(g.GetContrast() - c), 1) << c;
    }
    for (int b = 0; b <= 200; ++b) {
        // Contrast is set afresh before each brightness, so each step starts from the same width,
        // 0.7 * 2964 = 2074.8, and errors cannot build up over the loop.
        g.SetContrast(30);
        g.SetBrightness(b);
        EXPECT_LE(std::abs(g.GetBrightness() - b), 1) << b;
    }
}

TEST_F(LutGeneratorTest, WindowSettersClampAndRespectAutomaticPriorities)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    // Offsets are cut at 65535 above but may be negative, since a window may begin below the
    // darkest pixel. A width of 0 becomes 1.
    g.SetWindowOffset(70000);
    EXPECT_EQ(g.WindowOffset, CurrencyFromInt(65535));
    g.SetWindowOffset(-300);
    EXPECT_EQ(g.WindowOffset, CurrencyFromInt(-300));
    g.SetWindowWidth(0);
    EXPECT_EQ(g.WindowWidth, CurrencyFromInt(1));

    // From here on the generator owns the window: in an automatic priority the four setters below
    // must leave offset and width as they were.
    g.SetWindowingPriority(wpKeepAutoWindowing);
    const Currency offset = g.WindowOffset;
    const Currency width = g.WindowWidth;
    g.SetWindowOffset(10);
    g.SetWindowWidth(10);
    g.SetContrast(50);
    g.SetBrightness(10);
    EXPECT_EQ(g.WindowOffset, offset);
    EXPECT_EQ(g.WindowWidth, width);
}

TEST_F(LutGeneratorTest, AutoWindowWidthInKeepContrastBrightness)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.SetWindowOffset(100);
    // Outside the automatic priorities the percentage sets the width directly, 50 % of 4095 =
    // 2047.5, and the offset of 100 is not searched anew. Negative percentages are stored as 0.
    g.SetAutoWindowWidthPercent(50);
    EXPECT_DOUBLE_EQ(Width(g), 2047.5);
    EXPECT_EQ(g.WindowOffset, CurrencyFromInt(100));
    EXPECT_EQ(g.AutoWindowWidthPercent, 50);
    g.SetAutoWindowWidthPercent(-5);
    EXPECT_EQ(g.AutoWindowWidthPercent, 0);
}

TEST_F(LutGeneratorTest, KeepValueSentinel)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.SetContrast(40);
    const Currency width = g.WindowWidth;
    // KeepValue in the contrast position means "leave as it is": the width stays at 0.6 * 4095 =
    // 2457 while the brightness becomes 30.
    g.ApplyWindowingPriority(CLutGenerator::KeepValue, 30, g.AutoWindowWidthPercent);
    EXPECT_EQ(g.WindowWidth, width);
    EXPECT_EQ(g.GetBrightness(), 30);
}

TEST_F(LutGeneratorTest, RightEndWindow)
{
    CLutGenerator g;
    g.SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x == 0 ? 0u : 255u; }), true);
    // The field is set directly, which does not touch the window yet; SetWindowingPriority then
    // computes it. 40 % of the range 255 is 102, and a window ending at the maximum starts at 255
    // - 102 = 153.
    g.AutoWindowWidthPercent = 40;
    g.SetWindowingPriority(wpKeepAutoWindowingRightEnd);
    EXPECT_DOUBLE_EQ(Offset(g), 153);
    EXPECT_DOUBLE_EQ(Width(g), 102);
}

TEST_F(LutGeneratorTest, AutomaticWindowSitsOnTheDensestStretch)
{
    // Most pixels lie in 200 .. 209 of the range 0 .. 255.
    CLutGenerator g;
    g.SetImage(MakeImage(64, 64, 1, 8,
                         [](unsigned x, unsigned y) {
                             // This pixel and the next one pin the range to 0 .. 255. Without them
                             // it would be 200 .. 209, and 4 % of that would not give a window of
                             // about ten values.
                             if (x == 0 && y == 0)
                                 return 0u;
                             if (x == 1 && y == 0)
                                 return 255u;
                             return 200u + (x + y) % 10;
                         }),
               true);
    g.AutoWindowWidthPercent = 4; // width 10.2 -> 10
    g.SetWindowingPriority(wpKeepAutoWindowing);
    EXPECT_NEAR(Offset(g), 200, 1);
}

TEST_F(LutGeneratorTest, BaseOperationSwitchKeepsContrastAndBrightness)
{
    CLutGenerator g;
    g.SetImage(RangeImage(100, 900), true);
    g.SetContrast(20);
    g.SetBrightness(50);
    // The logarithm stretches the range from 100 .. 900 to 0 .. 4095, and the window is worked out
    // again from the contrast and brightness kept: 0.8 * 4095 = 3276 wide, centred on 2047.5,
    // hence the offset 2047.5 - 1638 = 409.5.
    g.SetBaseOperation(boLogarithmic);
    EXPECT_EQ(g.GetMinPixValAfterBaseOperation(), 0);
    EXPECT_EQ(g.GetMaxPixValAfterBaseOperation(), 4095);
    EXPECT_DOUBLE_EQ(Width(g), 3276);
    EXPECT_DOUBLE_EQ(Offset(g), 409.5);
}

TEST_F(LutGeneratorTest, SetImagesWithoutUpdateChangesNothing)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.SetContrast(10);
    const Currency offset = g.WindowOffset, width = g.WindowWidth;
    // With the last argument false the list and the current index are replaced, but the pixel
    // range and the window still describe the previous image.
    g.SetImages({RangeImage(10, 200, 8), RangeImage(5, 100, 8)}, 1, false);
    EXPECT_EQ(g.MaxPixelValue, 4095);
    EXPECT_EQ(g.WindowOffset, offset);
    EXPECT_EQ(g.WindowWidth, width);
    EXPECT_EQ(g.CurrentIndex, 1);
    EXPECT_EQ(g.GetImage(1).Get(), std::next(g.Images.begin())->Get());
    // An index outside the list, past the end or negative, gives an empty pointer.
    EXPECT_FALSE(g.GetImage(2).IsValid());
    EXPECT_FALSE(g.GetImage(-1).IsValid());
}

TEST_F(LutGeneratorTest, SetImagesKeepsTheRelativeWindow)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.SetContrast(50);
    g.SetBrightness(50);
    // The window follows the new range, not the old pixel values: contrast 50 of a range of 1000
    // is a width of 500, where the first image had 2047.5.
    g.SetImage(RangeImage(1000, 2000), true);
    EXPECT_EQ(g.GetContrast(), 50);
    EXPECT_EQ(g.GetBrightness(), 50);
    EXPECT_DOUBLE_EQ(Width(g), 500);
}

TEST_F(LutGeneratorTest, PixelRangeProviderAndBorderRecomputation)
{
    CLutGenerator g;
    int calls = 0;
    // A provider that returns true supplies the range in place of the generator's own. The call
    // counter therefore shows how often the range is recomputed.
    g.OnGetPixelRange = [&](int& mn, int& mx) {
        ++calls;
        mn = 10;
        mx = 300;
        return true;
    };
    g.SetImage(RangeImage(0, 4095), true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g.MinPixelValue, 10);
    EXPECT_EQ(g.MaxPixelValue, 300);
    // The depth still comes from the image: a maximum of 300 from the provider does not lower the
    // 12 bits.
    EXPECT_EQ(g.BitDepth, 12);

    g.SetIgnoreBorderWidth(7); // borders off: nothing recomputed
    EXPECT_EQ(calls, 1);
    // Switching border handling changes which pixels count, so the range is asked for again.
    // Setting the same value once more must not cost another pass.
    g.SetIgnoreBorders(true);
    EXPECT_EQ(calls, 2);
    g.SetIgnoreBorders(true);
    EXPECT_EQ(calls, 2);
    g.SetIgnoreBorderWidth(7); // same width
    EXPECT_EQ(calls, 2);
    g.SetIgnoreBorderWidth(2);
    EXPECT_EQ(calls, 3);
    // A negative width is stored as 0.
    g.SetIgnoreBorderWidth(-4);
    EXPECT_EQ(g.IgnoreBorderWidth, 0);

    // A provider that returns false declines, and the generator scans the image itself. With
    // borders counted again the corner pixels 0 and 4095 are found.
    g.OnGetPixelRange = [&](int&, int&) { return false; };
    g.SetIgnoreBorders(false);
    EXPECT_EQ(g.MinPixelValue, 0);
    EXPECT_EQ(g.MaxPixelValue, 4095);
}

TEST_F(LutGeneratorTest, SettingsRecordAndXml)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    // Set before the XML is read, to show that SetXml starts from defaults: the document names no
    // thresholds, yet both end up at 0.
    g.NormalizedThresholdInput = 0.5;
    g.NormalizedThresholdOutput = 0.25;
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    ASSERT_TRUE(node->ParseXml("<image_element><Attribute name=\"image_squeeze\">0.9</Attribute>"
                               "<Attribute name=\"image_logarithm_offset\">-4</Attribute>"
                               "<Attribute name=\"image_contrast\">40</Attribute>"
                               "<Attribute name=\"image_gamma\">0,5</Attribute></image_element>",
                               true));
    EXPECT_TRUE(g.SetXml(node));
    // The squeeze of 0.9 is cut to 0.5 and the negative logarithm offset to 0. Gamma was written
    // with a decimal comma, "0,5", and is still read as 0.5, stored as 5000.
    EXPECT_EQ(g.Squeeze, CurrencyFromDouble(0.5));
    EXPECT_EQ(g.LogarithmOffset, 0);
    EXPECT_EQ(g.Gamma, 5000);
    EXPECT_EQ(g.NormalizedThresholdInput, 0.0);
    EXPECT_EQ(g.NormalizedThresholdOutput, 0.0);
    EXPECT_EQ(g.GetContrast(), 40);
    EXPECT_FALSE(g.SetXml(CSafePtr<CXmlTreeNode>()));

    // GetXml fills an empty pointer with a new node. It writes the values in force, so squeeze
    // comes out as the clamped 0.5 and not as the 0.9 that was read.
    CSafePtr<CXmlTreeNode> out;
    EXPECT_TRUE(g.GetXml(out));
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out->GetName(), "image_element");
    EXPECT_EQ(out->GetAttributeChildValue("image_squeeze"), "0.5");
    EXPECT_EQ(out->GetAttributeChildValue("image_contrast"), "40");

    const TImageViewSettings s = g.GetSettings();
    EXPECT_EQ(s.Contrast, 40);
    EXPECT_EQ(s.Brightness, 50);
    g.SetDefaultSettings();
    EXPECT_EQ(g.Gamma, CurrencyFromInt(1));
    EXPECT_EQ(g.Squeeze, 0);
    EXPECT_EQ(g.GetContrast(), 0);
}

TEST_F(LutGeneratorTest, RecordContrastIgnoredInAutomaticPriority)
{
    CLutGenerator g;
    g.SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x == 0 ? 0u : 255u; }), true);
    TImageViewSettings s = DefaultViewSettings();
    s.WindowingPriority = wpKeepAutoWindowingRightEnd;
    s.AutoWindowWidthPercent = 40;
    // Contrast 90 would make the window 0.1 * 255 = 25.5 wide. The automatic priority takes
    // precedence and gives 40 % of 255 = 102, ending at the maximum.
    s.Contrast = 90;
    g.SetSettings(s);
    EXPECT_DOUBLE_EQ(Width(g), 102);
    EXPECT_DOUBLE_EQ(Offset(g), 153);
}

TEST_F(LutGeneratorTest, NothingChangedRebuildsNothing)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    EventCounter e;
    e.Attach(g);
    g.GenerateLuts();
    // The first generation after an image is set reports each of the three events once, which
    // makes the zero after the second one meaningful.
    EXPECT_EQ(e.window, 1);
    EXPECT_EQ(e.parameters, 1);
    EXPECT_EQ(e.base, 1);
    const std::vector<std::uint16_t> before = Values(*g.Lut, 0, 4095);
    CSafePtr<CLut> handedOut = g.GetLut();
    e.Reset();
    g.GenerateLuts();
    EXPECT_EQ(e.window + e.parameters + e.base, 0);
    EXPECT_EQ(Values(*g.Lut, 0, 4095), before);
    // A generation without changes must not replace the final LUT either: whoever holds the
    // pointer from GetLut still holds the current object.
    EXPECT_EQ(handedOut.Get(), g.Lut.Get());
}

TEST_F(LutGeneratorTest, GammaChangeRebuildsOnlyTheGammaStage)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.GenerateLuts();
    ASSERT_NE(g.WindowLut->Table, nullptr);
    // Plants a value that the window stage would not produce itself. If it is still there after
    // the gamma change, that table was not refilled.
    g.WindowLut->Table[0] = 4242; // a refill would overwrite this
    EventCounter e;
    e.Attach(g);
    g.Gamma = CurrencyFromDouble(2.0);
    g.GenerateLuts();
    EXPECT_EQ(g.WindowLut->Table[0], 4242u);
    // The window event is fired for a gamma change too, although the window table itself was left
    // alone; the base event is not.
    EXPECT_EQ(e.window, 1);
    EXPECT_EQ(e.parameters, 1);
    EXPECT_EQ(e.base, 0);
    // The curve is max * (v / max) ^ (1 / gamma), cut to a whole number. For gamma 2 and v = 1024
    // that is 4095 * sqrt(0.25006) = 2047.75, so 2047.
    EXPECT_EQ(g.GammaLut->GetValue(1024), static_cast<std::uint16_t>(4095 * std::sqrt(1024.0 / 4095)));
}

// Generators that take turns with different gammas, on two threads, each
// hold the curve of their own gamma.
TEST_F(LutGeneratorTest, EachGeneratorHoldsTheCurveOfItsOwnGamma)
{
    // The gammas repeat and alternate, so that a curve kept from a neighbouring generator would
    // show up as a mismatch. An ASSERT that fails leaves this lambda, not the whole test.
    auto check = [](const std::vector<double>& gammas) {
        std::vector<CLutGenerator> generators(gammas.size());
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < gammas.size(); ++i) {
                CLutGenerator& g = generators[i];
                // The second round hands out the list in reverse, so a generator usually has to
                // leave its first curve for another one: with the six gammas below, the first goes
                // from 1.0 to 0.7.
                g.Gamma = CurrencyFromDouble(round == 0 ? gammas[i] : gammas[gammas.size() - 1 - i]);
                g.GenerateLuts();
                CLut expected;
                // These generators have no image, and their gamma curve is compared with one of 12
                // bits, hence the entries 0 .. 4095 below.
                expected.FillGamma(12, CurrencyToDouble(g.Gamma));
                ASSERT_TRUE(g.GammaLut.IsValid());
                EXPECT_EQ(g.GammaLut->First, expected.First);
                EXPECT_EQ(g.GammaLut->Last, expected.Last);
                EXPECT_EQ(g.GammaLut->MaxValue, expected.MaxValue);
                EXPECT_EQ(g.GammaLut->ClampValue, expected.ClampValue);
                EXPECT_EQ(Values(*g.GammaLut.Get(), 0, 4095), Values(expected, 0, 4095))
                    << "gamma " << CurrencyToDouble(g.Gamma);
            }
    };
    // Runs at the same time as the call below, so state shared between threads would disturb one
    // of them. The thread must be joined before its object is destroyed, or the program
    // terminates.
    std::thread other([&] { check({0.5, 0.5, 3.0, 1.0}); });
    check({1.0, 2.0, 2.0, 0.25, 1.0, 0.7});
    other.join();
}

// The linear base LUT is the squeeze curve of the image's bit depth: each
// generator holds its own, whatever the generators before it on the thread
// asked for.
TEST_F(LutGeneratorTest, EachGeneratorHoldsTheSqueezeCurveOfItsOwnImage)
{
    struct TCase {
        double Squeeze;
        unsigned Bits;
    };
    auto check = [](const std::vector<TCase>& cases) {
        std::vector<CLutGenerator> generators(cases.size());
        for (int round = 0; round < 2; ++round)
            for (std::size_t k = 0; k < cases.size(); ++k) {
                // Round two visits the cases backwards, so that a generator follows a different
                // predecessor than in round one and has to come back to a curve it already held.
                const std::size_t i = round == 0 ? k : cases.size() - 1 - k;
                const TCase& c = cases[i];
                CLutGenerator& g = generators[i];
                // The pixels stop one short of both ends, 1 .. 4094 for 12 bits, while the
                // expected curve is built from the bit count alone. The base table must therefore
                // not depend on the actual pixel range.
                g.SetImages({RangeImage(1, (1u << c.Bits) - 2, c.Bits)}, 0, true);
                g.Squeeze = CurrencyFromDouble(c.Squeeze);
                g.GenerateLuts();
                // An image's bits in the table's steps (8, 12, 16).
                const int bits = c.Bits <= 8 ? 8 : (c.Bits <= 12 ? 12 : 16);
                ASSERT_EQ(g.GetLutBits(), bits);
                CLut expected;
                // The sign of the squeeze picks the shape: positive values use the inverse
                // trapezoid, zero and negative ones the trapezoid with the sign removed, so -0.2
                // becomes 0.2.
                if (c.Squeeze > 0)
                    expected.FillInverseTrapezoid(bits, c.Squeeze);
                else
                    expected.FillTrapezoid(bits, -c.Squeeze);
                ASSERT_TRUE(g.BaseLut.IsValid());
                EXPECT_EQ(g.BaseLut->First, expected.First);
                EXPECT_EQ(g.BaseLut->Last, expected.Last);
                EXPECT_EQ(g.BaseLut->MaxValue, expected.MaxValue);
                EXPECT_EQ(g.BaseLut->ClampValue, expected.ClampValue);
                EXPECT_EQ(g.BaseLut->IsHistogram, expected.IsHistogram);
                // Copies the raw 32-bit entries, Last - First + 1 of them, because GetValue would
                // go through 16-bit values and could hide a difference.
                const auto entries = [](const CLut& lut) {
                    return std::vector<std::uint32_t>(lut.Table, lut.Table + (lut.Last - lut.First + 1));
                };
                EXPECT_EQ(entries(*g.BaseLut.Get()), entries(expected))
                    << "squeeze " << c.Squeeze << ", " << c.Bits << " bits";
            }
    };
    std::thread other([&] { check({{0.0, 12}, {0.0, 12}, {0.3, 12}, {0.0, 8}}); });
    check({{0.0, 12}, {-0.2, 12}, {-0.2, 10}, {0.25, 16}, {0.0, 12}, {0.0, 16}});
    other.join();
}

TEST_F(LutGeneratorTest, AutomaticPercentChangeFiresWindowEventOnly)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.SetWindowingPriority(wpKeepAutoWindowing);
    // Uses up the changes pending from the image and the priority, so that the counter sees the
    // effect of the percentage alone.
    g.GenerateLuts();
    EventCounter e;
    e.Attach(g);
    g.SetAutoWindowWidthPercent(60);
    g.GenerateLuts();
    EXPECT_EQ(e.window, 1);
    // In the automatic priority a new percentage changes the window but is not reported as a
    // change of parameters.
    EXPECT_EQ(e.parameters, 0);
    EXPECT_EQ(e.base, 0);
}

TEST_F(LutGeneratorTest, PriorityReportedOnlyWhenSet)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.GenerateLuts();
    EventCounter e;
    e.Attach(g);
    // InitializeWindowingPriority puts the priority in place silently. SetWindowingPriority marks
    // it as changed even though the value is the same, and the next generation reports it.
    g.InitializeWindowingPriority(wpKeepWidthOffset);
    g.GenerateLuts();
    EXPECT_EQ(e.parameters, 0);
    g.SetWindowingPriority(wpKeepWidthOffset);
    g.GenerateLuts();
    EXPECT_EQ(e.parameters, 1);
}

TEST_F(LutGeneratorTest, LinearWithoutSqueezeFollowsTheWindow)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    // The window is 0.7 * 4095 = 2866.5 wide around 2047.5, that is 614.25 .. 3480.75. Both ends
    // of the pixel range lie outside it, which is why 0 and 4095 must map to the extremes at the
    // end.
    g.SetContrast(30);
    g.Gamma = CurrencyFromDouble(1.7);
    g.GenerateLuts();
    for (int v = 1; v < 4095; ++v) {
        const int base = g.BaseLut->GetValue(static_cast<std::uint16_t>(v));
        ASSERT_LE(std::abs(base - v), 1) << v;
        // The final table is the composition of two stages: a pixel goes through the base table
        // first, and the result indexes the combined window and gamma table.
        ASSERT_EQ(g.Lut->GetValue(static_cast<std::uint16_t>(v)),
                  g.WindowGammaLut->GetValue(static_cast<std::uint16_t>(base)));
    }
    // the final LUT is monotone and spans 0 .. 65535 over a window inside the range
    EXPECT_EQ(g.Lut->GetValue(0), 0);
    EXPECT_EQ(g.Lut->GetValue(4095), 65535);
}

TEST_F(LutGeneratorTest, LogarithmOffsetChangeRebuildsLinearBase)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.GenerateLuts();
    const std::vector<std::uint16_t> before = Values(*g.BaseLut, 0, 4095);
    EventCounter e;
    e.Attach(g);
    // The offset has no effect on the linear values, but it counts as a change of the base stage:
    // the table is rebuilt and reported, with the same entries as before.
    g.SetLogarithmOffset(5);
    g.GenerateLuts();
    EXPECT_EQ(e.base, 1);
    EXPECT_EQ(Values(*g.BaseLut, 0, 4095), before);
}

TEST_F(LutGeneratorTest, ResetRebuildsEveryStage)
{
    CLutGenerator g;
    g.SetImage(RangeImage(0, 4095), true);
    g.GenerateLuts();
    EventCounter e;
    e.Attach(g);
    // Forgets what the last generation was built from. No setting has changed, yet all three
    // stages have to be rebuilt and reported.
    g.ResetOptimizationVariables();
    g.GenerateLuts();
    EXPECT_EQ(e.window, 1);
    EXPECT_EQ(e.parameters, 1);
    EXPECT_EQ(e.base, 1);
}

TEST_F(LutGeneratorTest, EqualisationUsesTheSeriesCache)
{
    auto series = std::list<CSafePtr<CImage>>{RangeImage(0, 4095), RangeImage(10, 3000), RangeImage(5, 4000)};
    CLutGenerator single;
    // A single image is equalised from its own histogram, which is not put into the series cache,
    // so the count stays at 0.
    single.SetImage(series.front(), true);
    single.SetBaseOperation(boEqualisation);
    single.GenerateLuts();
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), 0u);

    CLutGenerator first;
    first.SetImages(series, 0, true);
    first.SetBaseOperation(boEqualisation);
    first.GenerateLuts();
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), 1u);
    // The cached histogram spans the union of the series: the first image alone already reaches
    // from 0 to 4095.
    CSafePtr<CLut> cached = CLutGenerator::FindOptimizedHistogram(series);
    ASSERT_TRUE(cached.IsValid());
    EXPECT_TRUE(cached->IsHistogram);
    EXPECT_EQ(cached->First, 0);
    EXPECT_EQ(cached->Last, 4095);

    CLutGenerator second;
    // Shows another image of the same series. The equalisation curve comes from the series
    // histogram and not from the current image, so it has to equal the first generator's, and no
    // second entry appears.
    second.SetImages(series, 2, true);
    second.SetBaseOperation(boEqualisation);
    second.GenerateLuts();
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), 1u);
    EXPECT_EQ(Values(*second.BaseOperationLut, 0, 4095), Values(*first.BaseOperationLut, 0, 4095));

    // the original histogram hands out copies
    CSafePtr<CLut> h1 = second.GetOriginalHistogram();
    CSafePtr<CLut> h2 = second.GetOriginalHistogram();
    // Because each call gives a separate object, a caller that alters its histogram cannot damage
    // the cached one.
    EXPECT_NE(h1.Get(), h2.Get());
    EXPECT_NE(h1.Get(), cached.Get());

    // After an edit the cached counts no longer match the pixels, so the entry has to go.
    second.UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue, 100);
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), 0u);
}

TEST_F(LutGeneratorTest, HistogramCacheIsBoundedAndHoldsNoSeries)
{
    std::list<CSafePtr<CImage>> keep;
    // Three series more than the cache holds, so that the oldest are pushed out.
    for (std::size_t i = 0; i < CLutGenerator::MaxOptimizers + 3; ++i) {
        std::list<CSafePtr<CImage>> series{RangeImage(0, 100 + i), RangeImage(0, 50)};
        // Keeps the first image alive outside the cache. Without this holder the entry would
        // disappear once the loop's own list is gone.
        keep.push_back(series.front());
        CSafePtr<CLut> h(new CLut());
        EXPECT_TRUE(CLutGenerator::StoreOptimizedHistogram(series, h));
        // The second attempt returns false because the series is already present; it must not
        // create a duplicate.
        EXPECT_FALSE(CLutGenerator::StoreOptimizedHistogram(series, h));
        // the cache keeps only the first image, not the rest of the series
        EXPECT_EQ(series.back().GetRingSize(), 1u);
    }
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), CLutGenerator::MaxOptimizers);
    // the oldest entries went first
    EXPECT_FALSE(CLutGenerator::FindOptimizedHistogram({keep.front(), keep.back()}).IsValid());
    // keep.front() did not belong to the series stored with keep.back(), yet the entry is found:
    // the lookup goes by the first image, not by which image follows it.
    EXPECT_TRUE(CLutGenerator::FindOptimizedHistogram({keep.back(), keep.front()}).IsValid());

    // images that nobody else holds leave the cache
    keep.clear();
    // Asking for the count already leaves out entries whose image is held by the cache alone.
    EXPECT_EQ(CLutGenerator::GetOptimizedHistogramCount(), 0u);

    // one-image lists are never cached
    EXPECT_FALSE(CLutGenerator::StoreOptimizedHistogram({RangeImage(0, 9)}, CSafePtr<CLut>(new CLut())));
}

TEST_F(LutGeneratorTest, SeriesRangeIsScannedOnceAndRescannedAfterAnEdit)
{
    auto series = std::list<CSafePtr<CImage>>{RangeImage(100, 3000), RangeImage(40, 2000), RangeImage(90, 1000)};
    // the cells of one series: each generator asks for the same range
    CLutGenerator first;
    first.SetImages(series, 0, true);
    // The range is that of the whole series, the smallest minimum (second image) and the largest
    // maximum (first image), although the generator shows the first one.
    EXPECT_EQ(first.MinPixelValue, 40);
    EXPECT_EQ(first.MaxPixelValue, 3000);
    EXPECT_EQ(first.BitDepth, 12);
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), 1u);

    // a pixel changed behind the generators' back is not seen: the second
    // cell took the range from the cache, not from a scan
    std::uint16_t raised = 4000;
    // Pixel 9 is at (1, 1) and held the middle value 1020. Raising it to 4000 moves the maximum of
    // the series but leaves the minimum of 40 in the corner.
    std::memcpy(std::next(series.begin())->Get()->GetFrameBuffer(0) + 2 * 9, &raised, 2);
    CLutGenerator second;
    second.SetImages(series, 2, true);
    EXPECT_EQ(second.MinPixelValue, 40);
    EXPECT_EQ(second.MaxPixelValue, 3000);
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), 1u);

    // an edit made known empties the cache, and the next range is scanned
    second.UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue, 100);
    EXPECT_EQ(second.MinPixelValue, 40);
    EXPECT_EQ(second.MaxPixelValue, 4000);
    CLutGenerator third;
    third.SetImages(series, 1, true);
    EXPECT_EQ(third.MaxPixelValue, 4000);
}

TEST_F(LutGeneratorTest, CachedSeriesRangeEqualsTheScanForEachBorderAndFrameChoice)
{
    auto series = std::list<CSafePtr<CImage>>{RangeImage(100, 3000), RangeImage(40, 2000), RangeImage(90, 1000)};
    struct Case {
        bool ignoreBorders;
        int borderWidth;
        int frame;
    };
    const Case cases[] = {{false, 0, 0}, {true, 3, 0}, {true, 1, 0}, {false, 0, -1}, {true, 3, -1}};
    // The first round fills the cache and the second reads from it; both must agree with a direct
    // scan.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            int scanMin = 0, scanMax = 0, cachedMin = 0, cachedMax = 0;
            GetImageListMinMax(scanMin, scanMax, c.ignoreBorders, c.frame, c.borderWidth, series);
            CLutGenerator::GetCachedImageListMinMax(cachedMin, cachedMax, c.ignoreBorders, c.frame, c.borderWidth,
                                                    series);
            EXPECT_EQ(cachedMin, scanMin) << c.ignoreBorders << " " << c.borderWidth << " " << c.frame;
            EXPECT_EQ(cachedMax, scanMax) << c.ignoreBorders << " " << c.borderWidth << " " << c.frame;
        }
    }
    // Border setting, border width and frame are all part of the key, so the five cases make five
    // entries, and the second round adds none.
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), std::size(cases));

    // a shorter list with the same first image is another series
    auto shorter = std::list<CSafePtr<CImage>>{series.front(), *std::next(series.begin())};
    int lo = 0, hi = 0;
    CLutGenerator::GetCachedImageListMinMax(lo, hi, false, 0, 0, shorter);
    EXPECT_EQ(lo, 40);
    EXPECT_EQ(hi, 3000);
    // Same first image and same length, but another second image. The result changes from 40 ..
    // 3000 to 100 .. 3000, so the range cache compares the further images as well, unlike the
    // histogram lookup.
    shorter.back() = RangeImage(200, 300);
    CLutGenerator::GetCachedImageListMinMax(lo, hi, false, 0, 0, shorter);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 3000);

    // single images are not kept; freed series leave the cache
    CLutGenerator::ClearOptimizedHistograms();
    CLutGenerator::GetCachedImageListMinMax(lo, hi, false, 0, 0, {RangeImage(7, 9)});
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), 0u);
    CLutGenerator::GetCachedImageListMinMax(lo, hi, false, 0, 0, series);
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), 1u);
    // The two lists share images, so both have to let go before the images have no holder outside
    // the cache.
    series.clear();
    shorter.clear();
    EXPECT_EQ(CLutGenerator::GetCachedPixelRangeCount(), 0u);
}

TEST_F(LutGeneratorTest, ReleaseModeKeepsOnlyTheFinalLut)
{
    CLutGenerator normal;
    CLutGenerator release;
    for (CLutGenerator* g : {&normal, &release}) {
        g->SetImage(RangeImage(0, 4095), true);
        g->SetContrast(25);
        g->SetBrightness(60);
        g->Gamma = CurrencyFromDouble(0.8);
        g->SetSqueeze(CurrencyFromDouble(0.2));
    }
    release.ReleaseLutsAfterGeneration = true;
    // Taken before the generation, to show that release mode puts a new object in place of the
    // final LUT: the pointer handed out earlier no longer refers to the current one.
    CSafePtr<CLut> earlier = release.GetLut();
    normal.GenerateLuts();
    release.GenerateLuts();
    EXPECT_EQ(Values(*release.GetLut(), 0, 4095), Values(*normal.GetLut(), 0, 4095));
    for (const auto* slot : {&release.WindowLut, &release.GammaLut, &release.WindowGammaLut, &release.BaseLut,
                             &release.BaseOperationLut, &release.SqueezeLut}) {
        // The slots remain valid objects; what is given up is their tables. Code that reads an
        // intermediate stage in this mode has to expect a null Table.
        ASSERT_TRUE(slot->IsValid());
        EXPECT_EQ((*slot)->Table, nullptr);
    }
    EXPECT_NE(earlier.Get(), release.GetLut().Get());
    // a second generation starts from a clean state and gives the same LUT
    release.GenerateLuts();
    EXPECT_EQ(Values(*release.GetLut(), 0, 4095), Values(*normal.GetLut(), 0, 4095));
}

TEST_F(LutGeneratorTest, ThresholdKnee)
{
    CLutGenerator g;
    g.SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x == 0 ? 0u : 255u; }), true);
    g.NormalizedThresholdInput = 0.5;
    g.NormalizedThresholdOutput = 0.25;
    EventCounter e;
    e.Attach(g);
    g.UpdateBaseOpLut();
    const CLut& knee = *g.BaseOperationLut;
    // The expected values fit a line that bends at half the input. Below it the slope is 0.25 /
    // 0.5 = 0.5, so 127 gives 63.5, cut to 63. Above it the slope is 0.75 / 0.5 = 1.5, starting
    // with 63 at 128, so 255 gives 63 + 127 * 1.5 = 253.5, cut to 253.
    EXPECT_EQ(knee.GetValue(0), 0);
    EXPECT_EQ(knee.GetValue(127), 63);
    EXPECT_EQ(knee.GetValue(128), 63);
    EXPECT_EQ(knee.GetValue(255), 253);
    const std::vector<std::uint16_t> first = Values(*g.BaseOperationLut, 0, 255);
    // A direct call rebuilds and reports each time, even without a change. The values must stay
    // the same, which they would not if the knee were applied on top of the table already bent.
    g.UpdateBaseOpLut();
    EXPECT_EQ(Values(*g.BaseOperationLut, 0, 255), first);
    EXPECT_EQ(e.base, 2);

    // with the knee on, a logarithmic curve carries the knee once
    g.SetBaseOperation(boLogarithmic);
    g.UpdateBaseOpLut();
    const std::vector<std::uint16_t> logKnee = Values(*g.BaseOperationLut, 0, 255);
    g.UpdateBaseOpLut();
    EXPECT_EQ(Values(*g.BaseOperationLut, 0, 255), logKnee);
}

TEST_F(LutGeneratorTest, OneThresholdLeavesTheKneeOff)
{
    CLutGenerator plain;
    CLutGenerator half;
    for (CLutGenerator* g : {&plain, &half})
        g->SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x == 0 ? 0u : 255u; }), true);
    // The output threshold stays 0. The knee needs both thresholds, so the base table must equal
    // that of a generator with neither.
    half.NormalizedThresholdInput = 0.5;
    plain.GenerateLuts();
    half.GenerateLuts();
    EXPECT_EQ(Values(*half.BaseLut, 0, 256), Values(*plain.BaseLut, 0, 256));
}

TEST_F(LutGeneratorTest, SwitchingTheKneeOffRestoresThePlainBase)
{
    CLutGenerator plain;
    CLutGenerator g;
    for (CLutGenerator* x : {&plain, &g})
        x->SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x == 0 ? 0u : 255u; }), true);
    plain.GenerateLuts();
    g.NormalizedThresholdInput = 0.5;
    g.NormalizedThresholdOutput = 0.25;
    g.GenerateLuts();
    // Makes sure that the knee really changed the final table; otherwise the equality after the
    // reset would prove nothing.
    EXPECT_NE(Values(*g.Lut, 0, 255), Values(*plain.Lut, 0, 255));
    g.SetDefaultSettings(); // thresholds 0: the knee goes
    g.GenerateLuts();
    EXPECT_EQ(Values(*g.Lut, 0, 255), Values(*plain.Lut, 0, 255));
}

TEST_F(LutGeneratorTest, HistogramAfterBaseOperation)
{
    CLutGenerator g;
    // Four columns of 0, 80, 160 and 240, four pixels each. The base operation may move counts to
    // other values but must lose none, so the total is 16.
    g.SetImage(MakeImage(4, 4, 1, 8, [](unsigned x, unsigned) { return x * 80; }), true);
    g.GenerateLuts();
    CSafePtr<CLut> h = g.GetHistogramAfterBaseOp();
    ASSERT_TRUE(h.IsValid());
    EXPECT_TRUE(h->IsHistogram);
    std::uint32_t total = 0;
    // Table starts at the value First, so the count of a value v is at v - First.
    for (int v = h->First; v <= h->Last; ++v)
        total += h->Table[v - h->First];
    EXPECT_EQ(total, 16u);
}

TEST_F(LutGeneratorTest, HistogramLeavesOutImagesOfAnotherSize)
{
    CSafePtr<CLut> h(new CLut());
    std::list<CSafePtr<CImage>> images{MakeImage(8, 8, 1, 8, [](unsigned, unsigned) { return 3u; }),
                                       MakeImage(2, 2, 1, 8, [](unsigned, unsigned) { return 9u; }),
                                       CSafePtr<CImage>(), MakeImage(8, 8, 1, 8, [](unsigned, unsigned) { return 5u; })};
    ASSERT_TRUE(CLutGenerator::BuildImageListHistogram(images, h, false, 0, false));
    // The 2 x 2 image of 9s and the empty pointer are passed over; had the 9s counted, Last would
    // be 9. Index 0 stands for the value 3 and index 2 for 5, with 64 pixels each.
    EXPECT_EQ(h->First, 3);
    EXPECT_EQ(h->Last, 5);
    EXPECT_EQ(h->Table[0], 64u);
    EXPECT_EQ(h->Table[2], 64u);
    // Nothing to count, be it an empty list or a list with just an empty pointer, is reported as
    // false.
    EXPECT_FALSE(CLutGenerator::BuildImageListHistogram({}, h, false, 0, false));
    EXPECT_FALSE(CLutGenerator::BuildImageListHistogram({CSafePtr<CImage>()}, h, false, 0, false));
}

// Pixels edited in place (a filter) that narrow or widen the pixel range: in
// the priority that keeps contrast and brightness, both stay what they were
// and the window follows the new range; the window-keeping priority keeps the
// window in pixel values.
TEST_F(LutGeneratorTest, AnEditThatChangesTheRangeKeepsContrastAndBrightness)
{
    struct Case {
        const char* name;
        unsigned newLo, newHi;
    } cases[] = {{"narrower at the top", 100, 2400}, {"narrower at both ends", 900, 3000}, {"wider", 0, 4095}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image for each case, since the edit below changes the pixels for good.
        CSafePtr<CImage> image = RangeImage(100, 3900);
        CLutGenerator g;
        g.SetImage(image, true);
        g.SetWindowingPriority(wpKeepContrastBrightness);
        g.SetContrast(20);
        g.SetBrightness(60);
        ASSERT_EQ(g.GetContrast(), 20);
        ASSERT_EQ(g.GetBrightness(), 60);

        // The filter writes new pixels into the same image.
        const std::uint16_t lo = static_cast<std::uint16_t>(c.newLo), hi = static_cast<std::uint16_t>(c.newHi);
        // Pixels 0 and 63 hold the extremes. The others keep the middle value 2000, which lies
        // inside each of the new ranges, so these two writes alone decide the minimum and maximum.
        std::memcpy(image->GetFrameBuffer(0), &lo, 2);
        std::memcpy(image->GetFrameBuffer(0) + 2 * 63, &hi, 2);
        g.UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue, g.AutoWindowWidthPercent);
        EXPECT_EQ(g.MinPixelValue, static_cast<int>(c.newLo));
        EXPECT_EQ(g.MaxPixelValue, static_cast<int>(c.newHi));
        EXPECT_EQ(g.GetContrast(), 20);
        EXPECT_EQ(g.GetBrightness(), 60);
        // Contrast 20 is a window of 80 % of the new range.
        EXPECT_NEAR(CurrencyToDouble(g.WindowWidth), 0.8 * (c.newHi - c.newLo), 1.0);
    }

    // Keeping the window: offset and width stay in pixel values.
    CSafePtr<CImage> image = RangeImage(100, 3900);
    CLutGenerator g;
    g.SetImage(image, true);
    g.SetWindowingPriority(wpKeepWidthOffset);
    // The window is 500 .. 2500. After the edit the maximum is 2400, so the window reaches past
    // the brightest pixel and must still not be shortened.
    g.SetWindowOffset(500);
    g.SetWindowWidth(2000);
    const std::uint16_t hi = 2400;
    std::memcpy(image->GetFrameBuffer(0) + 2 * 63, &hi, 2);
    g.UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue, g.AutoWindowWidthPercent);
    EXPECT_EQ(g.MaxPixelValue, 2400);
    EXPECT_EQ(CurrencyToInt(g.WindowOffset), 500);
    EXPECT_EQ(CurrencyToInt(g.WindowWidth), 2000);
}

// A histogram counted ahead for an image stands for the generator's own count
// only while the generator works on that image alone with the border settings
// it was counted with (the width matters only where borders are left out);
// it is handed out as a copy, and withdrawn it is counted again. Counted with
// borders, its first and last value are the pixel range instead of a scan.
TEST_F(LutGeneratorTest, OfferedHistogramIsTakenOnlyForItsImageAndBorderSettings)
{
    const auto counts = [](const CLut& lut) { return LutEntriesAndRange(lut); };
    CSafePtr<CImage> shown = MakeImage(64, 48, 2, 12, [](unsigned x, unsigned y) { return (x * 37 + y * 11) % 4096; });
    // Values 100 .. 149, against 0 .. 2848 for the shown image, so both the counts and the range
    // reveal which histogram was used.
    CSafePtr<CImage> other = MakeImage(64, 48, 2, 12, [](unsigned x, unsigned y) { return 100 + (x + y) % 50; });
    // Counted from another image, so that taking it shows.
    CSafePtr<CLut> offered(new CLut());
    ASSERT_TRUE(CLutGenerator::BuildImageListHistogram({other}, offered, false, 0, false));
    struct Case {
        const char* name;
        bool forShown;       // offered for the image the generator shows
        bool offerIgnore;
        int offerWidth;
        bool ignore;         // the generator's settings
        int width;
        bool twoImages;      // the generator works on a list of two
        bool withdraw;
        // The expected outcome: true where the generator has to answer with the offered counts,
        // false where it has to count for itself.
        bool taken;
    };
    const Case cases[] = {
        {"borders counted on both sides", true, false, 0, false, 3, false, false, true},
        {"width irrelevant when borders count", true, false, 9, false, 3, false, false, true},
        {"same borders left out", true, true, 3, true, 3, false, false, true},
        {"other border width", true, true, 3, true, 5, false, false, false},
        {"borders left out by the generator only", true, false, 0, true, 3, false, false, false},
        {"borders left out by the offer only", true, true, 3, false, 3, false, false, false},
        {"offered for another image", false, false, 0, false, 3, false, false, false},
        {"a list of two images", true, false, 0, false, 3, true, false, false},
        {"withdrawn", true, false, 0, false, 3, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ranges and histograms cached by the case of two images must not answer for a later case.
        CLutGenerator::ClearOptimizedHistograms();
        CLutGenerator g;
        g.SetIgnoreBorders(c.ignore);
        g.SetIgnoreBorderWidth(c.width);
        // The offer names its image by address and is made before the image is set, so that it can
        // already supply the pixel range when SetImage asks for it.
        g.OfferOriginalHistogram(c.forShown ? shown.Get() : other.Get(), c.offerIgnore, c.offerWidth, offered);
        if (c.withdraw)
            g.OfferOriginalHistogram(nullptr, false, 0, CSafePtr<CLut>());
        if (c.twoImages)
            g.SetImages({shown, other}, 0, true);
        else
            g.SetImage(shown, true);
        int minimum = 0;
        int maximum = 0;
        GetImageListMinMax(minimum, maximum, c.ignore, 0, c.width,
                           c.twoImages ? std::list<CSafePtr<CImage>>{shown, other} : std::list<CSafePtr<CImage>>{shown});
        // With borders left out the offered counts may still be taken as the histogram, but the
        // range comes from a scan. First and Last replace the scan just when borders count.
        const bool rangeTaken = c.taken && !c.ignore;
        EXPECT_EQ(g.MinPixelValue, rangeTaken ? offered->First : minimum);
        EXPECT_EQ(g.MaxPixelValue, rangeTaken ? offered->Last : maximum);
        CSafePtr<CLut> own(new CLut());
        ASSERT_TRUE(CLutGenerator::BuildImageListHistogram(c.twoImages ? std::list<CSafePtr<CImage>>{shown, other}
                                                                        : std::list<CSafePtr<CImage>>{shown},
                                                           own, c.ignore, c.width, false));
        const CSafePtr<CLut> histogram = g.GetOriginalHistogram();
        ASSERT_TRUE(histogram.IsValid());
        // Even a histogram that is taken is handed out as a separate object, so the caller cannot
        // change the one that was offered.
        EXPECT_NE(histogram.Get(), offered.Get());
        EXPECT_EQ(counts(*histogram), c.taken ? counts(*offered) : counts(*own));
    }
}

// The automatic window's offset is the densest window of the histogram after
// the base operation, whatever ran before: widths asked for again, another
// base operation, another image, pixels edited in place.
TEST_F(LutGeneratorTest, AutomaticWindowFollowsTheHistogramThroughEverySetter)
{
    // Most pixels in a band around dense, a few at 0 and 4095.
    const auto banded = [](unsigned dense) {
        // Two outliers fix the range at 0 .. 4095, so a percentage gives the same width for both
        // images, and the rest fills the 40 values from dense on.
        return MakeImage(64, 64, 2, 12, [dense](unsigned x, unsigned y) {
            if (x == 0 && y == 0)
                return 0u;
            if (x == 1 && y == 0)
                return 4095u;
            return dense + (x * 3 + y) % 40;
        });
    };
    CSafePtr<CImage> first = banded(1000);
    CSafePtr<CImage> second = banded(3000);
    CLutGenerator g;
    g.SetImage(first, true);
    g.SetWindowingPriority(wpKeepAutoWindowing);
    // Works out the expected offset independently of the setters: a new search in the current
    // histogram, with the window width rounded to whole values (5 % of 4095 is 204.75, so 205).
    const auto densest = [&g] {
        const int width = static_cast<int>(std::lround(Width(g)));
        return static_cast<double>(g.GetHistogramAfterBaseOp()->FindDensestWindow(width, true));
    };
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps build on one another and their order matters: widths are repeated and come back
    // after another width, so that a search result kept from an earlier step would show if it were
    // used wrongly.
    const Step steps[] = {
        {"width 5 %", [&] { g.SetAutoWindowWidthPercent(5); }},
        {"width 5 % again", [&] { g.SetAutoWindowWidthPercent(5); }},
        {"width 20 %", [&] { g.SetAutoWindowWidthPercent(20); }},
        {"width 5 % once more", [&] { g.SetAutoWindowWidthPercent(5); }},
        {"equalised", [&] { g.SetBaseOperation(boEqualisation); }},
        {"linear again", [&] { g.SetBaseOperation(boLinear); }},
        {"priority set again", [&] { g.SetWindowingPriority(wpKeepAutoWindowing); }},
        {"another image", [&] { g.SetImage(second, true); g.SetAutoWindowWidthPercent(5); }},
        {"pixels edited in place",
         [&] {
             auto* p = reinterpret_cast<std::uint16_t*>(second->GetFrameBuffer(0));
             // Starts at 2 so that the outliers 0 and 4095 survive and the range stays the same;
             // the dense band moves from 3000 to 2000.
             for (int i = 2; i < 64 * 64; ++i)
                 p[i] = static_cast<std::uint16_t>(2000 + i % 40);
             g.UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue, 5);
         }},
    };
    double previous = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(Offset(g), densest());
        EXPECT_GT(Width(g), 0);
        previous = Offset(g);
    }
    // The window moved with the image and the edit: it holds the edited band 2000 .. 2039.
    EXPECT_LE(previous, 2000);
    // After the loop previous holds the offset of the last step. A window of 204.75 values is wide
    // enough for the whole band of 40, so it has to begin at or below 2000 and end at or above
    // 2040.
    EXPECT_GE(previous + Width(g), 2040);
}

// The auto window found ahead on another thread, from an image's histogram
// counted ahead, gives a generator that takes it the window and tables it
// finds by itself, under settings whose base table is the one found with or
// not. It is taken only where it stands for what the generator would find:
// a densest stretch moved on purpose shows where it is taken, and is not
// taken for another base table, once the histogram's offer is withdrawn, or
// for another image.
TEST_F(LutGeneratorTest, AutoWindowFoundAheadIsTakenOnlyWhereItStandsForTheGeneratorsOwn)
{
    // 12 significant bits, most pixels in a stretch of the range.
    const CSafePtr<CImage> image = MakeImage(160, 120, 2, 12, [](unsigned x, unsigned y) {
        if (x == 0 && y == 0)
            return 40u;
        if (x == 1 && y == 0)
            return 4000u;
        return (x * 7 + y * 3) % 11 == 0 ? 400u + (x * y) % 3000 : 1800u + (x + 2 * y) % 300;
    });
    CSafePtr<CLut> histogram(new CLut());
    ASSERT_TRUE(CLutGenerator::BuildImageListHistogram({image}, histogram, false, 0, false));
    std::shared_ptr<const CLutGenerator::TAutoWindowAhead> ahead;
    // The worker writes to ahead by reference. Joining it before the first read is what makes the
    // result visible here without a data race.
    std::thread worker([&] { ahead = CLutGenerator::FindAutoWindowAhead(image, histogram); });
    worker.join();
    ASSERT_TRUE(ahead);
    EXPECT_GT(ahead->Width, 0);

    struct TSet {
        const char* Name;
        std::function<void(TImageViewSettings&)> Change;
        // True for the plain automatic window alone. Another width, another base table or a
        // priority that keeps contrast gives a window to which the densest stretch found ahead
        // does not apply.
        bool ShowsDensestFoundAhead;  // the auto window of the width found ahead
    };
    const TSet sets[] = {
        {"auto window", [](TImageViewSettings&) {}, true},
        {"auto window, a third wide", [](TImageViewSettings& s) { s.AutoWindowWidthPercent = 33; }, false},
        {"logarithmic", [](TImageViewSettings& s) { s.BaseOperation = boLogarithmic; }, false},
        {"squeezed", [](TImageViewSettings& s) { s.Squeeze = CurrencyFromDouble(0.25); }, false},
        {"contrast and brightness kept", [](TImageViewSettings& s) {
             s.WindowingPriority = wpKeepContrastBrightness;
             s.Contrast = 30;
         }, false},
    };
    // Makes the offers first, then sets the image and the settings, so that both are in place when
    // the window is computed. With histogramOffered false the auto window is offered on its own.
    const auto show = [&](CLutGenerator& g, const TSet& set, std::shared_ptr<const CLutGenerator::TAutoWindowAhead> offered,
                          bool histogramOffered = true) {
        if (histogramOffered)
            g.OfferOriginalHistogram(image.Get(), false, 0, histogram);
        g.OfferAutoWindow(std::move(offered));
        g.SetImage(image, true);
        TImageViewSettings settings = DefaultViewSettings();
        settings.WindowingPriority = wpKeepAutoWindowing;
        set.Change(settings);
        g.SetSettings(settings);
        g.GenerateLuts();
    };
    for (const TSet& set : sets) {
        SCOPED_TRACE(set.Name);
        CLutGenerator own;
        // The reference: it is offered the same histogram but no window, so it searches for the
        // densest stretch itself.
        show(own, set, nullptr);
        CLutGenerator taking;
        show(taking, set, ahead);
        EXPECT_EQ(Offset(taking), Offset(own));
        EXPECT_EQ(Width(taking), Width(own));
        EXPECT_EQ(Values(*taking.GetLut(), 0, 4095), Values(*own.GetLut(), 0, 4095));

        // A changed copy; the shared result is const and stays as it was. The shift of 321 is no
        // real densest stretch, so an offset that contains it proves that the offer was taken and
        // not searched again.
        auto moved = std::make_shared<CLutGenerator::TAutoWindowAhead>(*ahead);
        moved->Offset += 321;
        CLutGenerator shifted;
        show(shifted, set, moved);
        if (set.ShowsDensestFoundAhead) {
            EXPECT_EQ(Offset(shifted), ahead->Offset + 321);
        } else {
            EXPECT_EQ(Offset(shifted), Offset(own));
        }
        CLutGenerator withdrawn;
        // The same shifted window without the histogram's offer. It must be ignored, because the
        // window found ahead stands or falls with the histogram it was found in.
        show(withdrawn, set, moved, false);
        EXPECT_EQ(Offset(withdrawn), Offset(own));
    }
    // Found for another image.
    const CSafePtr<CImage> other = MakeImage(160, 120, 2, 12, [&](unsigned x, unsigned y) {
        // Copies the pixels one by one, so the two images have equal content and differ in
        // identity alone.
        return static_cast<unsigned>(reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0))[y * 160 + x]);
    });
    auto moved = std::make_shared<CLutGenerator::TAutoWindowAhead>(*ahead);
    moved->Offset += 321;
    // Marks the result as found for the copy. The generator shows the original, so the offer must
    // be refused by the image it names, even though the pixels are equal.
    moved->Image = other.Get();
    CLutGenerator own;
    show(own, sets[0], nullptr);
    CLutGenerator elsewhere;
    show(elsewhere, sets[0], moved);
    EXPECT_EQ(Offset(elsewhere), Offset(own));
}

}  // namespace
