/*
 * Checks the post-processing of a loaded reconstruction: settings are read from the registry,
 * combined with the LUT suggestion in the series XML and burned into the pixels of every frame.
 * The fixtures build an in-memory registry, a suggestion XML and a small 12-bit volume whose grey
 * values can be worked out by hand. A processor gets its settings on construction and reports
 * errors and used thresholds through callbacks. Two output paths are compared, a burned
 * multi-frame image and a series of single frames. When nothing is to be done or the suggestion is
 * unusable, the source stays as it is and the output pointer is null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/MultiFrame.h"
#include "platform/Registry.h"
#include "settings/RQRegistry.h"
#include "tomo/RecoPostProcessing.h"

namespace {

using platform::RegistryValue;

// A registry of its own, enabled, for the reading cases.
struct Store
{
    // The registry works on the same memory object that the helpers write to, so a value stored by
    // them is visible to the next read.
    Store() : memory(std::make_shared<platform::MemoryRegistry>()), registry(true, memory) {}
    void Dword(const std::string& key, const std::string& name, std::uint32_t value)
    {
        // Keys are given relative to the registry's own root path and must start with a backslash.
        // Values go to the machine branch, not the user branch.
        memory->WriteValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + key, name,
                           RegistryValue::MakeDWord(value));
    }
    void Text(const std::string& key, const std::string& name, const std::string& value)
    {
        memory->WriteValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + key, name,
                           RegistryValue::MakeString(value));
    }
    // Must be declared before the registry: members are built in order of declaration, and the
    // registry's constructor takes this pointer.
    std::shared_ptr<platform::MemoryRegistry> memory;
    TRQRegistry registry;
};

// A series XML with a LUT suggestion (texts as given).
tXmlTreeNodePtr SeriesXml(const std::string& min, const std::string& max, const std::string& threshold,
                          const std::string& cutoff = "0.5", const char* group = "reco_output_params")
{
    // The numbers go in as raw text, so a case can pass a decimal comma or something that is no
    // number. The group name is a parameter because the suggestion may sit under either of two
    // elements.
    tXmlTreeNodePtr xml(new CXmlTreeNode("image_series"));
    xml->ParseXml(std::string("<image_series><VTRecoTaskParameters><") + group + "><LUTSuggestion><MinValue>" + min +
                  "</MinValue><MaxValue>" + max + "</MaxValue><ThresholdValue>" + threshold +
                  "</ThresholdValue><CutoffPercentage>" + cutoff + "</CutoffPercentage></LUTSuggestion></" + group +
                  "></VTRecoTaskParameters></image_series>");
    return xml;
}

// A 12-bit reconstruction of frames 32 x 8: value grows with x, and a little
// with the frame.
CSafePtr<CImageSeries> Reconstruction(unsigned frames, const tXmlTreeNodePtr& seriesXml)
{
    // The highest value with five frames is 31 * 120 + 4 * 10 + 7 = 3767, which stays below the
    // 12-bit limit of 4095.
    const unsigned width = 32, height = 8;
    CSafePtr<CImage> volume(new CImage(width, height, 12, 2, frames, CImage::TypeGrey));
    std::vector<std::uint16_t> pixels(width * height);
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                pixels[y * width + x] = static_cast<std::uint16_t>(x * 120 + f * 10 + y);
            }
        }
        // The length is given in pixels, 32 * 8 = 256, not in bytes.
        volume->WriteFramePixels(f, pixels.data(), width * height, 0);
    }
    // A value other than 0, so that a test can tell whether the orientation was carried over to
    // the output.
    volume->orientation = 3;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // A null XML pointer gives an empty series node, which means a volume without a LUT
    // suggestion.
    series->GetInfo() = seriesXml.Get() ? seriesXml : tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    series->AddImage(volume);
    return series;
}

}  // namespace

TEST(RecoPostProcessing, RegistryValuesAndTheirDefaults)
{
    {
        Store store;
        // An empty registry yields the defaults. For the numbers, -1 stands for not set, since 0
        // is a usable value; the output multiplier has a real default of 0.05.
        const TRQPostProcessSettings s = TRQPostProcessSettings::Read(store.registry);
        EXPECT_FALSE(s.EnableClientPostProcessing);
        EXPECT_FALSE(s.ThresholdDisabled);
        EXPECT_DOUBLE_EQ(s.ThresholdOutputMultiplier, 0.05);
        EXPECT_DOUBLE_EQ(s.NormalizedThresholdInput, -1.0);
        EXPECT_DOUBLE_EQ(s.NormalizedThresholdOutput, -1.0);
        EXPECT_FALSE(s.LoadReconstructionsAs8Bit);
        EXPECT_EQ(s.BaseOperation, "");
        EXPECT_EQ(s.WindowingPriority, "");
        EXPECT_EQ(s.AutoWindowWidthPercent, -1);
        EXPECT_EQ(s.Contrast, -1);
        EXPECT_EQ(s.Brightness, -1);
        EXPECT_DOUBLE_EQ(s.Gamma, -1.0);
        EXPECT_DOUBLE_EQ(s.Squeeze, -1.0);
    }
    Store store;
    // The general switches and the 8-bit conversion values live under different keys, the second
    // one a child of the first.
    store.Dword("\\PostProcessing", "EnableClientPostProcessing", 1);
    store.Dword("\\PostProcessing", "ThresholdDisabled", 1);
    store.Text("\\PostProcessing", "ThresholdOutputMultiplier", "0.1");
    store.Dword("\\PostProcessing\\8BitConversion", "LoadReconstructionsAs8Bit", 1);
    store.Text("\\PostProcessing\\8BitConversion", "BaseOperation", "boLogarithmic");
    store.Dword("\\PostProcessing\\8BitConversion", "Contrast", 40);
    TRQPostProcessSettings s = TRQPostProcessSettings::Read(store.registry);
    EXPECT_TRUE(s.EnableClientPostProcessing);
    EXPECT_TRUE(s.ThresholdDisabled);
    EXPECT_TRUE(s.LoadReconstructionsAs8Bit);
    EXPECT_EQ(s.BaseOperation, "boLogarithmic");
    EXPECT_EQ(s.Contrast, 40);
    // The viewer edition reads nothing.
    store.registry.Disabled = true;
    // The values are still in memory, so getting the defaults back shows that the disabled flag
    // stops the reading.
    s = TRQPostProcessSettings::Read(store.registry);
    EXPECT_FALSE(s.EnableClientPostProcessing);
    EXPECT_FALSE(s.LoadReconstructionsAs8Bit);
    EXPECT_EQ(s.Contrast, -1);
}

TEST(RecoPostProcessing, EightBitConversionValuesReplaceOnlyWhatIsSet)
{
    struct Case {
        const char* what;
        TRQPostProcessSettings registry;
        TImageViewSettings expected;
        bool changed;
    };
    // Each field starts away from the value a missing registry text would give, so a field that is
    // replaced can be told from one that is kept.
    TImageViewSettings start;
    start.BaseOperation = boEqualisation;
    start.WindowingPriority = wpKeepWidthOffset;
    start.Gamma = CurrencyFromDouble(1.5);
    start.Squeeze = CurrencyFromDouble(0.25);
    start.Contrast = 10;
    start.Brightness = 60;
    start.AutoWindowWidthPercent = 90;
    std::vector<Case> cases;
    {
        // Missing texts give linear and keep-contrast-brightness; -1 keeps.
        Case c{"defaults", {}, start, true};
        // The two texts have no keep state: an empty one still sets its default, so this case
        // counts as changed although nothing is in the registry.
        c.expected.BaseOperation = boLinear;
        c.expected.WindowingPriority = wpKeepContrastBrightness;
        cases.push_back(c);
    }
    {
        Case c{"all set", {}, start, true};
        c.registry.BaseOperation = "boLogarithmic";
        c.registry.WindowingPriority = "wpKeepAutoWindowingRightEnd";
        // Zero is a value like any other and replaces the 90; only -1 would leave it.
        c.registry.AutoWindowWidthPercent = 0;
        c.registry.Contrast = 70;
        c.registry.Brightness = 0;
        c.registry.Gamma = 0.0;
        // Currency holds four decimals, so 1.234567 is stored as 1.2346.
        c.registry.Squeeze = 1.234567;
        c.expected.BaseOperation = boLogarithmic;
        c.expected.WindowingPriority = wpKeepAutoWindowingRightEnd;
        c.expected.AutoWindowWidthPercent = 0;
        c.expected.Contrast = 70;
        c.expected.Brightness = 0;
        c.expected.Gamma = 0;
        c.expected.Squeeze = CurrencyFromDouble(1.2346);
        cases.push_back(c);
    }
    {
        Case c{"unknown texts", {}, start, true};
        // The names must match exactly. A missing prefix here and a trailing space below both fall
        // back to the defaults.
        c.registry.BaseOperation = "logarithmic";
        c.registry.WindowingPriority = "wpKeepWidthOffset ";
        c.expected.BaseOperation = boLinear;
        c.expected.WindowingPriority = wpKeepContrastBrightness;
        cases.push_back(c);
    }
    {
        // Already has both default values, so applying empty settings alters no field and the
        // result is false.
        TImageViewSettings linear = start;
        linear.BaseOperation = boLinear;
        linear.WindowingPriority = wpKeepContrastBrightness;
        Case c{"nothing to change", {}, linear, false};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRQRecoPostProcessor processor(c.registry);
        // The last case starts from its own expected settings, the others from the common start.
        // Making a string of the literal compares the text and not the pointers.
        TImageViewSettings settings = c.what == std::string("nothing to change") ? c.expected : start;
        EXPECT_EQ(processor.ApplyRegistry8BitConversionSettings(settings), c.changed);
        EXPECT_FALSE(ViewSettingsDiffer(settings, c.expected));
        EXPECT_EQ(settings.Squeeze, c.expected.Squeeze);
    }
}

TEST(RecoPostProcessing, ThresholdsFromTheSuggestionThenTheRegistry)
{
    struct Case {
        const char* what;
        double multiplier;
        double registryInput;
        double registryOutput;
        bool disabled;
        tXmlTreeNodePtr xml;
        bool used;
        double input;
        double output;
    };
    // Differs from every computed or registry threshold in the table, so a value that was left
    // alone is recognisable.
    const double keep = 0.125;  // the thresholds the settings start with
    // The input threshold is threshold / maximum: 525 / 2100 = 0.25. The output is multiplier *
    // (maximum - minimum) / maximum: 0.05 * 2000 / 2100, about 0.0476. A registry value from 0 up
    // then overrides its own half, and still applies when the suggestion is unreadable. Disabling
    // skips both sources.
    const std::vector<Case> cases{
        {"suggestion", 0.05, -1, -1, false, SeriesXml("100", "2100", "525"), true, 0.25, 0.05 * 2000 / 2100},
        {"comma decimals, other group", 0.1, -1, -1, false,
         SeriesXml("0", "400,0", "100,0", "1", "ExtraVTRecoImageParameters"), true, 0.25, 0.1},
        {"registry wins", 0.05, 0.5, 0.0, false, SeriesXml("100", "2100", "525"), true, 0.5, 0.0},
        {"registry alone", 0.05, 0.5, -1, false, SeriesXml("1", "2", "x"), false, 0.5, keep},
        {"disabled", 0.05, 0.5, 0.5, true, SeriesXml("100", "2100", "525"), false, keep, keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRQPostProcessSettings registry;
        registry.ThresholdOutputMultiplier = c.multiplier;
        registry.NormalizedThresholdInput = c.registryInput;
        registry.NormalizedThresholdOutput = c.registryOutput;
        registry.ThresholdDisabled = c.disabled;
        TRQRecoPostProcessor processor(registry);
        TImageViewSettings settings;
        settings.NormalizedThresholdInput = keep;
        settings.NormalizedThresholdOutput = keep;
        // Starts as true so that the check below shows the call clearing it. Even the unreadable
        // threshold text does not count as invalid; a maximum of 0 does.
        bool invalid = true;
        // The result tells whether the suggestion was used, not whether a threshold changed: with
        // the registry alone it is false, though the input moves to 0.5.
        EXPECT_EQ(processor.ApplyLutSuggestionThreshold(settings, c.xml, invalid), c.used);
        EXPECT_FALSE(invalid);
        EXPECT_NEAR(settings.NormalizedThresholdInput, c.input, 1e-12);
        EXPECT_NEAR(settings.NormalizedThresholdOutput, c.output, 1e-12);
    }
}

TEST(RecoPostProcessing, AMaximumOfZeroLeavesTheVolumeAsItIsWithARecord)
{
    TRQPostProcessSettings registry;
    registry.EnableClientPostProcessing = true;
    TRQRecoPostProcessor processor(registry);
    std::vector<TRQError> errors;
    int thresholdWrites = 0;
    // Both callbacks capture local variables by reference, which therefore have to outlive the
    // calls on the processor.
    processor.OnError = [&](const TRQError& error) { errors.push_back(error); };
    processor.OnThresholdsUsed = [&](double, double) { ++thresholdWrites; };

    TImageViewSettings settings;
    settings.NormalizedThresholdInput = 0.3;
    bool invalid = false;
    // The maximum is the divisor of both thresholds, so 0 has to be caught before anything is
    // computed. The settings keep their 0.3 and one error is reported.
    EXPECT_FALSE(processor.ApplyLutSuggestionThreshold(settings, SeriesXml("0", "0", "100"), invalid));
    EXPECT_TRUE(invalid);
    EXPECT_DOUBLE_EQ(settings.NormalizedThresholdInput, 0.3);
    ASSERT_EQ(errors.size(), 1u);

    CSafePtr<CImageSeries> source = Reconstruction(3, SeriesXml("0", "0.0", "100"));
    // Copies the bytes of the middle frame, 32 * 8 pixels of 2 bytes, because a pointer into the
    // buffer would follow any change made to it.
    std::vector<std::uint8_t> before(source->GetImage(0)->GetFrameBuffer(1),
                                     source->GetImage(0)->GetFrameBuffer(1) + 32 * 8 * 2);
    // Begins as a real series, so the null check after the call shows that failure clears the
    // output instead of leaving the old series in place.
    CSafePtr<CImageSeries> out(new CImageSeries(CGuid()));
    EXPECT_FALSE(processor.ApplyPostProcessLutToMultiFrameSeries(out, true, source));
    EXPECT_FALSE(out.Get());
    // The processor reports again on each failing call; this is the second record after the direct
    // call above.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.back().ErrorMessage.Details, "MaxValue is 0.");
    // Thresholds are reported only for a burn that goes ahead, so an unusable suggestion must not
    // record any.
    EXPECT_EQ(thresholdWrites, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(source->GetImage(0)->GetFrameBuffer(1),
                                        source->GetImage(0)->GetFrameBuffer(1) + 32 * 8 * 2),
              before);
}

TEST(RecoPostProcessing, EightBitConversionBurnsOneLutIntoEveryFrame)
{
    TRQPostProcessSettings registry;
    registry.EnableClientPostProcessing = true;
    registry.LoadReconstructionsAs8Bit = true;
    TRQRecoPostProcessor processor(registry);
    std::vector<std::pair<double, double>> used;
    processor.OnThresholdsUsed = [&](double input, double output) { used.emplace_back(input, output); };
    const int frames = 5;
    // With this suggestion the input threshold is 400 / 4000 = 0.1 and the output 0.05 * 4000 /
    // 4000 = 0.05, the pair expected in the callback below.
    CSafePtr<CImageSeries> source = Reconstruction(frames, SeriesXml("0", "4000", "400"));
    EXPECT_TRUE(processor.WantsPostProcessing(source));

    CSafePtr<CImageSeries> out;
    ASSERT_TRUE(processor.ApplyPostProcessLutToMultiFrameSeries(out, true, source));
    ASSERT_TRUE(out.Get());
    EXPECT_EQ(out->GetGuid(), source->GetGuid());
    // The output keeps the identity and the XML text of the source but owns a separate tree, so a
    // later change to one does not reach the other.
    EXPECT_EQ(out->GetInfo()->GetXml(), source->GetInfo()->GetXml());
    EXPECT_NE(out->GetInfo().Get(), source->GetInfo().Get());
    ASSERT_EQ(out->GetImageCount(), 1u);
    CSafePtr<CImage> image = out->GetImage(0);
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 8u);
    // The result is still one image with all frames; only the depth changes, from 2 bytes per
    // pixel to 1.
    EXPECT_EQ(image->frameCount, unsigned(frames));
    EXPECT_EQ(image->bytesPerPixel, 1u);
    EXPECT_EQ(image->bits, 8u);
    EXPECT_EQ(image->orientation, 3u);
    // One call for the whole volume, not one per frame, since a single LUT serves all five.
    ASSERT_EQ(used.size(), 1u);
    EXPECT_DOUBLE_EQ(used[0].first, 0.1);
    EXPECT_DOUBLE_EQ(used[0].second, 0.05);
    // The same LUT in every frame: along a row the grey values never fall,
    // the darkest and brightest columns differ widely, and the frames (whose
    // values differ by 10) come out nearly alike.
    for (int f = 0; f < frames; ++f) {
        // Takes row 4 of the frame; at one byte per pixel it starts 4 * 32 bytes into the buffer.
        const std::uint8_t* row = image->GetFrameBuffer(static_cast<unsigned>(f)) + 4 * 32;
        for (int x = 1; x < 32; ++x) {
            EXPECT_GE(row[x], row[x - 1]) << "frame " << f << " x " << x;
        }
        EXPECT_GT(row[31] - row[0], 128) << f;
        const std::uint8_t* first = image->GetFrameBuffer(0) + 4 * 32;
        // At x = 16 the source values run from 1924 in the first frame to 1964 in the last, 40 of
        // 4096 steps. A LUT fitted to each frame separately could spread them further than the 8
        // grey levels allowed here.
        EXPECT_LE(std::abs(int(row[16]) - int(first[16])), 8) << f;
    }
}

TEST(RecoPostProcessing, WithNothingToChangeNoSeriesIsMade)
{
    // Sixteen-bit output and no setting that differs from the generator's:
    // nothing is burned and the window shows the source.
    TRQPostProcessSettings registry;
    registry.EnableClientPostProcessing = true;
    // Together with the missing suggestion this keeps the thresholds at their start values, so no
    // setting gives a reason to burn.
    registry.ThresholdDisabled = true;
    TRQRecoPostProcessor processor(registry);
    CSafePtr<CImageSeries> out;
    // The null XML makes a series without a suggestion, and false asks for output at the source's
    // depth.
    EXPECT_FALSE(processor.ApplyPostProcessLutToMultiFrameSeries(out, false, Reconstruction(2, tXmlTreeNodePtr())));
    EXPECT_FALSE(out.Get());
    // No image, no series.
    CSafePtr<CImageSeries> empty(new CImageSeries(CGuid()));
    // Asking for 8 bits does not help here: without an image there is nothing to convert, and the
    // call returns false.
    EXPECT_FALSE(processor.ApplyPostProcessLutToMultiFrameSeries(out, true, empty));
    EXPECT_FALSE(processor.WantsPostProcessing(empty));
}

TEST(RecoPostProcessing, OnlyDeeperThanEightBitsAndOnlyWhenSwitchedOn)
{
    TRQPostProcessSettings on;
    on.EnableClientPostProcessing = true;
    CSafePtr<CImageSeries> deep = Reconstruction(2, tXmlTreeNodePtr());
    CSafePtr<CImageSeries> flat(new CImageSeries(CGuid()));
    // One byte per pixel and 8 bits deep, so post-processing is declined although the switch is
    // on.
    flat->AddImage(CSafePtr<CImage>(new CImage(8, 8, 8, 1, 2, CImage::TypeGrey)));
    EXPECT_TRUE(TRQRecoPostProcessor(on).WantsPostProcessing(deep));
    EXPECT_FALSE(TRQRecoPostProcessor(on).WantsPostProcessing(flat));
    // Default settings leave the client switch off, which outweighs the depth of the volume.
    EXPECT_FALSE(TRQRecoPostProcessor(TRQPostProcessSettings()).WantsPostProcessing(deep));
}

TEST(RecoPostProcessing, TheViewSeriesBurnsEachFrameAsTheBurnedImageSplitWould)
{
    // Eight-bit conversion, and sixteen bits with a suggestion that moves
    // the thresholds: the slices made straight from the source equal the
    // frame split of the burned multi-frame image, pixels and XML alike.
    struct Case {
        const char* what;
        bool to8Bit;
        // Bytes per output pixel, used both as an expected value and to size the pixel
        // comparisons.
        unsigned bytes;
    };
    const Case cases[] = {{"8-bit", true, 1}, {"16-bit", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRQPostProcessSettings registry;
        registry.EnableClientPostProcessing = true;
        registry.LoadReconstructionsAs8Bit = c.to8Bit;
        TRQRecoPostProcessor processor(registry);
        // Counts the reports from both output paths, which share this processor.
        int used = 0;
        processor.OnThresholdsUsed = [&](double, double) { ++used; };
        const int frames = 4;
        CSafePtr<CImageSeries> source = Reconstruction(frames, SeriesXml("0", "4000", "400"));
        CSafePtr<CXmlTreeNode> frameXml(new CXmlTreeNode());
        frameXml->ParseXml("<image><general><acquisition_date>20261217</acquisition_date></general></image>");
        // Gives the image some XML of its own, so the comparison further down covers image data
        // that has to reach every single frame.
        source->GetImage(0)->info->AppendNode(frameXml->GetChildAt(0));
        // Taken before any burn, to show at the end that neither path wrote to the source's XML.
        const std::string sourceImageXml = source->GetImage(0)->info->GetXml();

        CSafePtr<CImageSeries> burned;
        CSafePtr<CImageSeries> expected;
        // The reference result takes two steps, burning the whole volume and then splitting it.
        // The view series made below has to match it without the intermediate image.
        ASSERT_TRUE(processor.ApplyPostProcessLutToMultiFrameSeries(burned, c.to8Bit, source));
        ASSERT_TRUE(CreateFrameSeries(expected, burned));
        CSafePtr<CImageSeries> view;
        ASSERT_TRUE(processor.CreatePostProcessedFrameSeries(view, c.to8Bit, source));
        // One report from each of the two burns. The view path reports once for the series and not
        // once for each of its four frames.
        EXPECT_EQ(used, 2);

        EXPECT_EQ(view->GetGuid(), source->GetGuid());
        EXPECT_EQ(view->GetXml(), expected->GetXml());
        ASSERT_EQ(view->GetImageCount(), unsigned(frames));
        for (unsigned i = 0; i < unsigned(frames); ++i) {
            CSafePtr<CImage> got = view->GetImage(i);
            CSafePtr<CImage> want = expected->GetImage(i);
            EXPECT_EQ(got->frameCount, 1u);
            EXPECT_EQ(got->bytesPerPixel, c.bytes);
            EXPECT_EQ(got->bits, want->bits);
            EXPECT_EQ(got->orientation, want->orientation);
            EXPECT_EQ(got->info->GetXml(), want->info->GetXml()) << i;
            // Each view image holds a single frame, so its buffer starts at frame 0, and the
            // length covers exactly one frame at the output depth.
            EXPECT_EQ(std::memcmp(got->GetFrameBuffer(0), want->GetFrameBuffer(0), 32 * 8 * c.bytes), 0) << i;
        }
        // The burn changed the pixels, and the source kept its own.
        const std::uint8_t* first = view->GetImage(0)->GetFrameBuffer(0);
        // For 8-bit output this compares 256 bytes with the first half of the 512-byte source
        // frame, so the read stays inside both buffers.
        EXPECT_NE(std::memcmp(first, source->GetImage(0)->GetFrameBuffer(0), 32 * 8 * c.bytes), 0);
        EXPECT_EQ(source->GetImage(0)->info->GetXml(), sourceImageXml);
    }
}

TEST(RecoPostProcessing, TheViewSeriesIsNotMadeWhenNothingWouldChange)
{
    TRQPostProcessSettings registry;
    registry.EnableClientPostProcessing = true;
    registry.ThresholdDisabled = true;
    TRQRecoPostProcessor processor(registry);
    // Starts as a real series, so each null check shows that the call itself cleared the pointer.
    CSafePtr<CImageSeries> view(new CImageSeries(CGuid()));
    EXPECT_FALSE(processor.CreatePostProcessedFrameSeries(view, false, Reconstruction(3, tXmlTreeNodePtr())));
    EXPECT_FALSE(view.Get());
    // A suggestion that cannot be used leaves the source as well, even on
    // the way to 8 bits.
    TRQPostProcessSettings eightBit;
    // Thresholds stay enabled here, unlike in the settings above, so the suggestion is read and
    // its maximum of 0 stops the conversion.
    eightBit.EnableClientPostProcessing = true;
    TRQRecoPostProcessor converter(eightBit);
    EXPECT_FALSE(converter.CreatePostProcessedFrameSeries(view, true, Reconstruction(3, SeriesXml("0", "0", "1"))));
    EXPECT_FALSE(view.Get());
    // A series without images also ends in false and a null view, the same outcome as having
    // nothing to change.
    EXPECT_FALSE(processor.CreatePostProcessedFrameSeries(view, false, CSafePtr<CImageSeries>(new CImageSeries(CGuid()))));
    EXPECT_FALSE(view.Get());
}

TEST(RecoPostProcessing, TheThresholdsUsedAreKeptForTheUser)
{
    Store store;
    ASSERT_TRUE(WriteThresholdsUsedPreviously(store.registry, 0.25, 0.0125));
    // The same relative key as the settings, but read in the user branch: the last used thresholds
    // belong to the user, while the fixtures keep the settings in the machine branch.
    const std::string key = store.registry.GetRootKeyPath(0) + "\\PostProcessing";
    double input = 0.0;
    double output = 0.0;
    EXPECT_TRUE(store.registry.ReadFloatValue(platform::RegistryRoot::CurrentUser, key,
                                              "NormalizedThresholdInput_UsedPreviously", input));
    EXPECT_TRUE(store.registry.ReadFloatValue(platform::RegistryRoot::CurrentUser, key,
                                              "NormalizedThresholdOutput_UsedPreviously", output));
    EXPECT_DOUBLE_EQ(input, 0.25);
    EXPECT_DOUBLE_EQ(output, 0.0125);
    double machine = 0.0;
    // The read has to fail, which shows that the write did not also go to the machine branch.
    EXPECT_FALSE(store.registry.ReadFloatValue(platform::RegistryRoot::LocalMachine, key,
                                               "NormalizedThresholdInput_UsedPreviously", machine));
    // The viewer's registry is disabled: nothing is written.
    TRQRegistry disabled(false, store.memory);
    disabled.Disabled = true;
    // The memory behind this registry is the one that accepted the first write, so the refusal
    // comes from the disabled state and is reported as false.
    EXPECT_FALSE(WriteThresholdsUsedPreviously(disabled, 0.5, 0.5));
}
