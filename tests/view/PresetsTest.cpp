/*
 * Checks how a TRQImage turns presets, XML settings and colour settings into lookup tables, change
 * events and painted pixels. The tests put a display on the known picture from Ramp, call setters
 * and read the result back from the generator, the XML text or a control surface. For free
 * presets, one batched call runs beside FreePresetStepByStep, and both displays must agree. State
 * carries over from statement to statement within a test, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/Image.h"
#include "view/RQImage.h"
#include "view/RQImageCustomIFImpl.h"

namespace presets_test {

namespace {

// Builds a picture whose columns hold known values, so a test can name a pixel value by its x.
// With one byte per pixel, column 100 holds 100; with two it holds 100 * 16 = 1600, and the last
// column holds 4080, still inside the 12-bit range that ends at 4095.
CSafePtr<CImage> Ramp(int bytes)
{
    CSafePtr<CImage> image(new CImage(256, 16, bytes == 1 ? 8 : 12, bytes, 1));
    image->orientation = 7;
    unsigned char* p = image->GetFrameBuffer(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) {
            if (bytes == 1)
                p[y * 256 + x] = static_cast<unsigned char>(x);
            else
                reinterpret_cast<std::uint16_t*>(p)[y * 256 + x] = static_cast<std::uint16_t>(x * 16);
        }
    return image;
}

} // namespace

// Currency counts ten-thousandths, so a gamma of 2000 means 0.2 and 10000 means 1.0. The rows go
// to one display in turn: a preset must overwrite what the row before left, and GetNearestPreset
// must lead back to the same number.
TEST(DisplayPresets, PresetRowsAndNearestPreset)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    struct Case { int preset; TBaseOperation base; Currency gamma, squeeze; int percent; int nearest; };
    const Case cases[] = {{0, boLinear, 2000, 0, 100, 0},          {1, boLogarithmic, 10000, 0, 40, 1},
                          {2, boEqualisation, 10000, 0, 100, 2},   {3, boEqualisation, 10000, 2000, 100, 3},
                          {4, boEqualisation, 10000, 4000, 100, 4}};
    for (const Case& k : cases) {
        ASSERT_TRUE(d.SetLUTPresets(k.preset));
        EXPECT_EQ(d.GetGenerator().BaseOperation, k.base) << k.preset;
        EXPECT_EQ(d.GetGenerator().Gamma, k.gamma) << k.preset;
        EXPECT_EQ(d.GetGenerator().Squeeze, k.squeeze) << k.preset;
        EXPECT_EQ(d.GetGenerator().AutoWindowWidthPercent, k.percent) << k.preset;
        EXPECT_EQ(d.GetNearestPreset(), k.nearest) << k.preset;
        EXPECT_EQ(d.GetGenerator().WindowingPriority, wpKeepContrastBrightness);
    }
    // Preset 4 is still in force from the last row. A squeeze of 3000 lies halfway between the
    // 2000 of preset 3 and the 4000 of preset 4, and the tie goes to 4.
    d.SetSqueeze(3000);
    EXPECT_EQ(d.GetNearestPreset(), 4);
    // An unknown preset only zeroes the logarithm offset.
    d.SetLogarithmOffset(7);
    const Currency gamma = d.GetGenerator().Gamma;
    int priorityEvents = 0;
    d.OnWindowingPriorityChanged = [&](TObject*) { ++priorityEvents; };
    EXPECT_TRUE(d.SetLUTPresets(7));
    EXPECT_EQ(d.GetGenerator().LogarithmOffset, 0);
    EXPECT_EQ(d.GetGenerator().Gamma, gamma);
    EXPECT_EQ(priorityEvents, 0); // the handler is held back during the preset
}

TEST(DisplayPresets, FreePresetAndQAWindowing)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    // The automatic width is the complement of the contrast: 20 gives 100 - 20 = 80 percent, and
    // the 30 below gives 70, under either priority.
    d.SetFreeLUTPresets(boLinear, wpKeepWidthOffset, 40, 20, 0, 1.0, 0.0, true, false);
    EXPECT_EQ(d.GetGenerator().WindowingPriority, wpKeepWidthOffset);
    EXPECT_EQ(d.GetGenerator().AutoWindowWidthPercent, 80);
    EXPECT_TRUE(d.GetInverted());
    d.SetFreeLUTPresets(boLinear, wpKeepAutoWindowing, 40, 30, 0, 1.0, 0.0, false, false);
    EXPECT_EQ(d.GetGenerator().AutoWindowWidthPercent, 70);
    EXPECT_FALSE(d.GetInverted());
    // The window covers the full 12-bit range, 4096 values from 0, although the brightest ramp
    // pixel is 4080. Without an image there is no range to cover and the call returns false.
    ASSERT_TRUE(d.SetQAWindowing());
    EXPECT_EQ(d.GetWindowOffset(), 0);
    EXPECT_EQ(d.GetWindowWidth(), 4096);
    TRQImage empty;
    EXPECT_FALSE(empty.SetQAWindowing());
    d.SetDefaultLUTPresets();
    EXPECT_EQ(d.GetGenerator().Brightness, 50);
    EXPECT_EQ(d.GetGenerator().Gamma, 10000);
}

TEST(DisplaySettingsXml, FreshDisplayWritesAllKeys)
{
    TRQImage d;
    const std::string xml = d.GetXml();
    for (const char* key : {"image_base_operation", "image_gamma", "image_inverted", "image_pseudocolors_visible",
                            "image_transparent_pseudocolors", "image_pseudocolor_phase",
                            "image_pseudocolor_window_offset", "image_pseudocolor_window_width", "image_pseudo_color",
                            "<colormap"})
        EXPECT_NE(xml.find(key), std::string::npos) << key;
    // rfind with position 0 can match at the very start or not at all, so this is a starts-with
    // test.
    EXPECT_EQ(xml.rfind("<image_element", 0), 0u);
}

TEST(DisplaySettingsXml, ReadingDefaultsAndMendedGamma)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    // Three fallbacks are read here: a colour that is no number becomes 65535, the absent
    // transparency key counts as true, and a gamma of 0 is raised to the smallest positive
    // Currency. Because a phase is given, the band 100 and 50 is taken unchanged.
    d.SetXml("<image_element><Attribute name=\"image_pseudo_color\">abc</Attribute>"
             "<Attribute name=\"image_pseudocolor_phase\">1</Attribute>"
             "<Attribute name=\"image_pseudocolor_window_offset\">100</Attribute>"
             "<Attribute name=\"image_pseudocolor_window_width\">50</Attribute>"
             "<Attribute name=\"image_gamma\">0</Attribute></image_element>");
    EXPECT_EQ(d.GetPseudoColor(), 65535u);
    EXPECT_TRUE(d.GetTransparentPseudoColors());
    EXPECT_EQ(d.GetPseudoColorPhase(), pcpAfterBaseOperation);
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), 100);
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), 50);
    EXPECT_EQ(d.GetGenerator().Gamma, 1); // 0.0001, what the gamma table can use
    // The settings written back keep what was read.
    TRQImage e;
    e.SetImage(Ramp(2));
    e.SetXml(d.GetXml());
    EXPECT_EQ(e.GetPseudoColorWindowOffset(), 100);
    EXPECT_EQ(e.GetPseudoColorPhase(), pcpAfterBaseOperation);
}

// Without a phase key, both ends of the band go through the base table: the start 1000 and the end
// 1000 + 1000 = 2000. The new width is the difference of the mapped ends, because on a curved
// table such as the logarithmic one the width cannot be mapped by itself.
TEST(DisplaySettingsXml, BandWithoutPhaseIsMappedThroughBaseOperation)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    d.SetXml("<image_element><Attribute name=\"image_base_operation\">boLogarithmic</Attribute>"
             "<Attribute name=\"image_pseudocolor_window_offset\">1000</Attribute>"
             "<Attribute name=\"image_pseudocolor_window_width\">1000</Attribute></image_element>");
    const CLut* base = d.GetCustomImageInterface()->GetBaseOperationLut().Get();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(d.GetPseudoColorPhase(), pcpBeforeBaseOperation);
    EXPECT_EQ(d.GetPseudoColorWindowOffset(), base->GetValue(1000));
    EXPECT_EQ(d.GetPseudoColorWindowWidth(), static_cast<std::uint16_t>(base->GetValue(2000) - base->GetValue(1000)));
}

TEST(DisplayColours, ColourMapIsodensityBandAndTransparency)
{
    // Surface, control and 8-bit ramp have the same size, so surface column x shows pixel value x.
    // The test calls nothing but PaintDirty before reading pixels, so the setters themselves must
    // mark the display for repainting.
    TRQControlSurface surface;
    surface.Resize(256, 16);
    TRQImage d;
    surface.AddControl(&d);
    d.SetBounds(0, 0, 256, 16);
    d.SetImage(Ramp(1));
    // A grey-scale colour map is no colour map: the grey table paints.
    d.SetColorMap(TColorMapPtr(new CColorMap()));
    surface.PaintDirty();
    // The factor 0x010101 copies the grey level into red, green and blue, so 0x64 becomes
    // 0x646464; 0xFF000000 is the opaque alpha.
    EXPECT_EQ(surface.Buffer().Pixel(100, 5), 0xFF000000u | d.GetGrayLut()[100] * 0x010101u);
    // A band of values 100 .. 149 in flat red.
    d.SetPseudoColor(clRed);
    d.SetTransparentPseudoColors(false);
    d.SetPseudoColorWindowOffset(100);
    d.SetPseudoColorWindowWidth(50);
    d.SetPseudoColorsVisible(true);
    surface.PaintDirty();
    // One value inside the band and its two outer neighbours: the band includes its offset 100 and
    // ends before 100 + 50 = 150.
    EXPECT_EQ(surface.Buffer().Pixel(120, 5), 0xFFFF0000u);
    EXPECT_EQ(surface.Buffer().Pixel(99, 5), 0xFF000000u | d.GetGrayLut()[99] * 0x010101u);
    EXPECT_EQ(surface.Buffer().Pixel(150, 5), 0xFF000000u | d.GetGrayLut()[150] * 0x010101u);
    // Transparent: the colour darkened by the grey level.
    d.SetTransparentPseudoColors(true);
    surface.PaintDirty();
    // For full red the formula comes down to t itself: t = 120 gives 255 - 135 * 255 / 255 = 120.
    // Green and blue stay 0.
    const int t = d.GetGrayLut()[120];
    EXPECT_EQ(surface.Buffer().Pixel(120, 5), 0xFF000000u | ((255 - (255 - t) * 255 / 255) << 16));
    // The band as screen grey levels.
    EXPECT_EQ(d.Get8BitIsodensityOffset(), d.GetGrayLut()[100]);
    // Measured to the last value inside the band, 100 + 50 - 1 = 149, not to 150.
    EXPECT_EQ(d.Get8BitIsodensityWidth(), d.GetGrayLut()[149] - d.GetGrayLut()[100]);
    // A colour map of another type colours the picture.
    TColorMapPtr map(new CColorMap());
    map->Type = cmtRGB;
    map->Id = "blue";
    for (int i = 0; i < 256; ++i) {
        map->Red[i] = 0;
        map->Green[i] = 0;
        map->Blue[i] = static_cast<std::uint8_t>(i);
    }
    d.SetPseudoColorsVisible(false);
    d.SetColorMap(map);
    surface.PaintDirty();
    // The map is indexed by grey level, not by raw pixel value: 200 goes through the grey table
    // first, and that level picks the blue entry.
    EXPECT_EQ(surface.Buffer().Pixel(200, 5), 0xFF000000u | d.GetGrayLut()[200]);
}

TEST(DisplayColours, UpdateAutoWindowWidthFromContrast)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    d.SetContrast(30);
    d.GetCustomImageInterface()->UpdateAutoWindowWidthFromContrast();
    EXPECT_EQ(d.GetGenerator().AutoWindowWidthPercent, 100 - d.GetContrast());
}

namespace {

// Every value of a table, as GetValue reads it, and its bounds.
std::vector<int> PresetLutValues(const CSafePtr<CLut>& lut)
{
    // An invalid pointer gives an empty list, a lut without a table gives three values, and a full
    // one gives 3 + 65536 = 65539. Comparing two lists therefore also tells these states apart.
    std::vector<int> values;
    if (!lut.IsValid())
        return values;
    values.push_back(lut->First);
    values.push_back(lut->Last);
    values.push_back(lut->ClampValue);
    if (lut->Table == nullptr)
        return values;
    // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would
    // never end.
    for (int v = 0; v < 65536; ++v)
        values.push_back(lut->GetValue(static_cast<std::uint16_t>(v)));
    return values;
}

// The names of the change events a display fires, in order.
void RecordPresetEvents(TRQImage& d, std::vector<std::string>& log)
{
    // The handlers keep a reference to log, so it must outlive them or they must be replaced
    // before the display fires again. The names are copied as pointers, which is enough for string
    // literals.
    const auto hook = [&log](const char* name) { return [&log, name](TObject*) { log.emplace_back(name); }; };
    d.OnImageDataChanged = hook("data");
    d.OnBaseOperationLutChanged = hook("base");
    d.OnBaseOperationLutChanged2 = hook("base2");
    d.OnBaseOperationLutChanged3 = hook("base3");
    d.OnBaseOperationLutChanged4 = hook("base4");
    d.OnBaseOperationLutChanged5 = hook("base5");
    d.OnWindowingLutChanged = hook("window");
    d.OnWindowingLutChanged2 = hook("window2");
    d.OnWindowingLutChanged3 = hook("window3");
    d.OnWindowingLutChanged4 = hook("window4");
    d.OnWindowingLutChanged5 = hook("window5");
    d.OnWindowingPriorityChanged = hook("priority");
    d.OnDisplaySettingsModified = hook("modified");
}

// Holds the arguments of SetFreeLUTPresets in parameter order. Gamma and Squeeze are plain numbers
// here, 1.0 for a Currency of 10000.
struct TFreePresetCase {
    TBaseOperation Base;
    TWindowingPriority Priority;
    int Brightness, Contrast, LogarithmOffset;
    double Gamma, Squeeze;
    bool Inverted, Skip;
};

// What a free preset did before it built its tables once: every setter
// built them and fired its events.
void FreePresetStepByStep(TRQImage& d, const TFreePresetCase& k)
{
    // The priority is switched twice below, so its handler is detached to keep those steps out of
    // the log; it returns before SetInverted.
    TNotifyEvent saved = d.OnWindowingPriorityChanged;
    d.OnWindowingPriorityChanged = nullptr;
    d.InitializeWindowingPriority(wpKeepAutoWindowing);
    d.SetBaseOperation(k.Base);
    d.SetGamma(CurrencyFromDouble(k.Gamma));
    d.SetSqueeze(CurrencyFromDouble(k.Squeeze));
    d.SetLogarithmOffset(k.LogarithmOffset);
    d.SetAutoWindowWidthPercent(100 - k.Contrast);
    d.SetWindowingPriority(k.Priority);
    // Contrast and brightness are applied by hand when the priority is not an automatic one. The
    // first table row sets contrast 20 and brightness 40; the third has the same numbers but Skip,
    // and keeps the window the steps above left.
    if (k.Priority != wpKeepAutoWindowing && k.Priority != wpKeepAutoWindowingRightEnd && !k.Skip) {
        d.SetContrast(k.Contrast);
        d.SetBrightness(k.Brightness);
    }
    d.OnWindowingPriorityChanged = saved;
    d.SetInverted(k.Inverted);
}

std::vector<std::string> Distinct(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

TEST(DisplayPresets, FreePresetBuildsTablesOnceWithTheSameResultAndEvents)
{
    const TFreePresetCase cases[] = {
        {boLinear, wpKeepContrastBrightness, 40, 20, 0, 1.0, 0.0, false, false},
        {boLinear, wpKeepContrastBrightness, 70, 35, 0, 0.6, 0.2, true, false},
        {boLinear, wpKeepContrastBrightness, 40, 20, 0, 1.0, 0.0, false, true},
        {boLogarithmic, wpKeepContrastBrightness, 55, 10, 12, 1.4, 0.0, false, false},
        {boEqualisation, wpKeepContrastBrightness, 50, 0, 0, 1.0, 0.3, false, false},
        {boEqualisation, wpKeepAutoWindowing, 50, 25, 0, 2.0, -0.2, true, false},
        {boLogarithmic, wpKeepAutoWindowingRightEnd, 50, 40, 3, 1.0, 0.0, false, false},
        {boLinear, wpKeepWidthOffset, 30, 60, 0, 0.8, 0.0, false, false},
        {boLinear, wpKeepAutoWindowing, 50, 0, 0, 0.0, 0.0, false, false},
    };
    // Each case from a fresh display, from the display another case left,
    // and the same case twice (nothing left to change the second time);
    // with a 12-bit and an 8-bit image, with pseudo colours, and without an
    // image.
    for (int bytes : {2, 1, 0}) {
        for (bool pseudo : {false, true}) {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                // With nine rows and i = 7 the second entry is (7 + 3) % 9 = 1, so the runs are 7,
                // 1, 7, 7: fresh, changed, changed back, repeated.
                const TFreePresetCase* runs[] = {&cases[i], &cases[(i + 3) % std::size(cases)], &cases[i], &cases[i]};
                TRQImage batched;
                TRQImage stepped;
                for (TRQImage* d : {&batched, &stepped}) {
                    if (bytes != 0)
                        d->SetImage(Ramp(bytes));
                    if (pseudo) {
                        d->SetPseudoColorWindow(TPoint{400, 900});
                        d->SetPseudoColorsVisible(true);
                    }
                }
                for (std::size_t r = 0; r < std::size(runs); ++r) {
                    const TFreePresetCase& k = *runs[r];
                    const std::string label = "bytes " + std::to_string(bytes) + " pseudo " + std::to_string(pseudo) +
                                              " case " + std::to_string(i) + " run " + std::to_string(r);
                    std::vector<std::string> batchedEvents;
                    std::vector<std::string> steppedEvents;
                    // The handlers of the previous run refer to vectors that no longer exist, so
                    // they must be replaced before either display is changed.
                    RecordPresetEvents(batched, batchedEvents);
                    RecordPresetEvents(stepped, steppedEvents);
                    ASSERT_TRUE(batched.SetFreeLUTPresets(k.Base, k.Priority, k.Brightness, k.Contrast,
                                                          k.LogarithmOffset, k.Gamma, k.Squeeze, k.Inverted, k.Skip));
                    FreePresetStepByStep(stepped, k);

                    CLutGenerator& a = batched.GetGenerator();
                    CLutGenerator& b = stepped.GetGenerator();
                    EXPECT_EQ(PresetLutValues(a.GetLut()), PresetLutValues(b.GetLut())) << label;
                    EXPECT_EQ(PresetLutValues(a.BaseLut), PresetLutValues(b.BaseLut)) << label;
                    EXPECT_EQ(PresetLutValues(a.WindowLut), PresetLutValues(b.WindowLut)) << label;
                    EXPECT_EQ(PresetLutValues(a.WindowGammaLut), PresetLutValues(b.WindowGammaLut)) << label;
                    EXPECT_TRUE(std::equal(batched.GetGrayLut(), batched.GetGrayLut() + 65536, stepped.GetGrayLut()))
                        << label;
                    EXPECT_TRUE(std::equal(batched.GetColorLut(), batched.GetColorLut() + 65536, stepped.GetColorLut()))
                        << label;
                    EXPECT_EQ(a.WindowOffset, b.WindowOffset) << label;
                    EXPECT_EQ(a.WindowWidth, b.WindowWidth) << label;
                    EXPECT_EQ(a.WindowingPriority, b.WindowingPriority) << label;
                    EXPECT_EQ(batched.GetContrast(), stepped.GetContrast()) << label;
                    EXPECT_EQ(batched.GetBrightness(), stepped.GetBrightness()) << label;
                    EXPECT_EQ(batched.GetInverted(), stepped.GetInverted()) << label;

                    // Every event the setters fired one by one fires here too,
                    // as one build fires it: once, and the settings event
                    // once for the window and once for the base table.
                    EXPECT_EQ(Distinct(batchedEvents), Distinct(steppedEvents)) << label;
                    for (const std::string& name : Distinct(batchedEvents))
                        EXPECT_LE(std::count(batchedEvents.begin(), batchedEvents.end(), name),
                                  name == "modified" ? 2 : 1)
                            << label << " " << name;
                }
            }
        }
    }
}

TEST(DisplayPresets, FreePresetListenersReadTheFinishedTables)
{
    TRQImage d;
    d.SetImage(Ramp(2));
    TRQImage reference;
    reference.SetImage(Ramp(2));
    reference.SetFreeLUTPresets(boLogarithmic, wpKeepContrastBrightness, 60, 30, 5, 1.5, 0.1, true, false);
    // The listeners read the generator's tables (the display's own 8-bit
    // table follows the events, as after any setter).
    int calls = 0;
    // The comparison has to run inside the event. After the call it would pass even if a listener
    // had been called with half-built tables.
    const auto check = [&](TObject*) {
        ++calls;
        EXPECT_EQ(PresetLutValues(d.GetGenerator().WindowGammaLut),
                  PresetLutValues(reference.GetGenerator().WindowGammaLut));
        EXPECT_EQ(PresetLutValues(d.GetGenerator().GetLut()), PresetLutValues(reference.GetGenerator().GetLut()));
    };
    d.OnWindowingLutChanged = check;
    d.OnBaseOperationLutChanged = check;
    d.OnDisplaySettingsModified = check;
    d.SetFreeLUTPresets(boLogarithmic, wpKeepContrastBrightness, 60, 30, 5, 1.5, 0.1, true, false);
    // The window and base events, and the settings event after each.
    EXPECT_EQ(calls, 4);
}

}  // namespace presets_test
