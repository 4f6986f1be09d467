/*
 * Changes the grey values of multi-frame reconstructions with a single lookup table per volume,
 * built from registry settings and the LUT suggestion in the series XML. Read takes a snapshot of
 * the settings, and BuildLut lays them over the values the generator derives from the image. The
 * table is then applied in one of two ways: into a series with one image per frame, or into one
 * image that holds all frames. Both ways assemble the result aside and assign it last, so the
 * output is empty whenever they return false. Problems are reported through OnError, if it is set.
 */
#include "tomo/RecoPostProcessing.h"

#include <cmath>
#include <exception>
#include <vector>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/MultiFrame.h"
#include "metadata/VTImageInfo.h"
#include "processing/LutGenerator.h"
#include "settings/RQRegistry.h"
#include "view/LutApplier.h"

namespace {

constexpr const char* Component = "TRQRecoSeriesForm";

// Four decimals, as the settings record keeps gamma and squeeze.
Currency FourDecimals(double value) { return CurrencyFromDouble(value); }

}  // namespace

TRQPostProcessSettings TRQPostProcessSettings::Read(const TRQRegistry& registry)
{
    TRQPostProcessSettings s;
    s.EnableClientPostProcessing = registry.GetEnableClientPostProcessing();
    s.ThresholdDisabled = registry.GetThresholdDisabled();
    s.ThresholdOutputMultiplier = registry.GetThresholdOutputMultiplier();
    s.NormalizedThresholdInput = registry.GetNormalizedThresholdInput();
    s.NormalizedThresholdOutput = registry.GetNormalizedThresholdOutput();
    // Reconstructions stay at their depth unless the value asks otherwise.
    int as8Bit = 0;
    // The value counts only if the registry is enabled, the read succeeds and the number is not 0;
    // a failed read therefore means no conversion.
    s.LoadReconstructionsAs8Bit =
        !registry.Disabled &&
        registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine,
                                  registry.GetRootKeyPath(0) + "\\PostProcessing\\8BitConversion",
                                  "LoadReconstructionsAs8Bit", as8Bit) &&
        as8Bit != 0;
    s.BaseOperation = registry.GetBaseOperation();
    s.WindowingPriority = registry.GetWindowingPriority();
    s.AutoWindowWidthPercent = registry.GetAutoWindowWidthPercent();
    s.Contrast = registry.GetContrast();
    s.Brightness = registry.GetBrightness();
    s.Gamma = registry.GetGamma();
    s.Squeeze = registry.GetSqueeze();
    return s;
}

bool WriteThresholdsUsedPreviously(TRQRegistry& registry, double input, double output)
{
    if (registry.Disabled) {
        return false;
    }
    const std::string key = registry.GetRootKeyPath(0) + "\\PostProcessing";
    // The first result is kept aside so that the second write is attempted even when the first one
    // fails; true needs both.
    const bool first = registry.WriteFloatValue(platform::RegistryRoot::CurrentUser, key,
                                                "NormalizedThresholdInput_UsedPreviously", input);
    return registry.WriteFloatValue(platform::RegistryRoot::CurrentUser, key,
                                    "NormalizedThresholdOutput_UsedPreviously", output) &&
           first;
}

// The comparison is exact and lists its fields by hand. BuildLut hands settings to the generator
// only when this returns true, so a new field that is left out here could be changed without ever
// taking effect.
bool ViewSettingsDiffer(const TImageViewSettings& a, const TImageViewSettings& b)
{
    return a.Gamma != b.Gamma || a.Squeeze != b.Squeeze || a.BaseOperation != b.BaseOperation ||
           a.WindowingPriority != b.WindowingPriority || a.LogarithmOffset != b.LogarithmOffset ||
           a.IgnoreBorderWidth != b.IgnoreBorderWidth || a.IgnoreBorders != b.IgnoreBorders ||
           a.AutoWindowWidthPercent != b.AutoWindowWidthPercent || a.Contrast != b.Contrast ||
           a.Brightness != b.Brightness || a.NormalizedThresholdInput != b.NormalizedThresholdInput ||
           a.NormalizedThresholdOutput != b.NormalizedThresholdOutput;
}

void TRQRecoPostProcessor::Error(const std::string& message, const std::string& details) const
{
    if (OnError) {
        OnError(TRQError(message, 2, Component, "ApplyPostProcessLutToMultiFrameSeries", details, true));
    }
}

bool TRQRecoPostProcessor::ApplyRegistry8BitConversionSettings(TImageViewSettings& settings) const
{
    // The copy is needed to tell at the end whether the registry really changed a value.
    const TImageViewSettings before = settings;
    bool found = false;
    // Unknown texts, the empty one included, give linear and
    // keep-contrast-brightness.
    settings.BaseOperation = TextToBaseOperation(Settings.BaseOperation, found);
    settings.WindowingPriority = TextToWindowingPriority(Settings.WindowingPriority, found);
    // A negative number means that the registry has no say and the generator's value stays. Zero
    // is a real setting: a Contrast of 0 is applied, one of -1 is not. The two texts above have no
    // such unset state and always replace what was there.
    if (Settings.AutoWindowWidthPercent >= 0) {
        settings.AutoWindowWidthPercent = Settings.AutoWindowWidthPercent;
    }
    if (Settings.Contrast >= 0) {
        settings.Contrast = Settings.Contrast;
    }
    if (Settings.Brightness >= 0) {
        settings.Brightness = Settings.Brightness;
    }
    if (Settings.Gamma >= 0.0) {
        settings.Gamma = FourDecimals(Settings.Gamma);
    }
    if (Settings.Squeeze >= 0.0) {
        settings.Squeeze = FourDecimals(Settings.Squeeze);
    }
    return ViewSettingsDiffer(before, settings);
}

bool TRQRecoPostProcessor::ApplyRegistryThresholdSettings(TImageViewSettings& settings) const
{
    bool changed = false;
    // Negative again means unset. An equal value is not counted as a change, so the result is true
    // only if a threshold really moved.
    if (Settings.NormalizedThresholdInput >= 0.0 &&
        settings.NormalizedThresholdInput != Settings.NormalizedThresholdInput) {
        settings.NormalizedThresholdInput = Settings.NormalizedThresholdInput;
        changed = true;
    }
    if (Settings.NormalizedThresholdOutput >= 0.0 &&
        settings.NormalizedThresholdOutput != Settings.NormalizedThresholdOutput) {
        settings.NormalizedThresholdOutput = Settings.NormalizedThresholdOutput;
        changed = true;
    }
    return changed;
}

bool TRQRecoPostProcessor::ApplyLutSuggestionThreshold(TImageViewSettings& settings,
                                                       const tXmlTreeNodePtr& seriesXml, bool& invalid) const
{
    invalid = false;
    // This switch turns off the registry's thresholds along with the suggestion, because both are
    // applied further down.
    if (Settings.ThresholdDisabled) {
        return false;
    }
    bool used = false;
    TVTLUTSuggestion suggestion;
    if (seriesXml.Get() && GetLUTSuggestion(seriesXml, suggestion)) {
        // Both thresholds are fractions of the maximum: without one there is
        // nothing to scale by, and the volume is left as it is.
        if (suggestion.MaxValue == 0.0 || !std::isfinite(suggestion.MaxValue)) {
            // Leaving here also skips the registry's thresholds. BuildLut checks this flag, since
            // the return value alone cannot tell a bad suggestion from an absent one.
            invalid = true;
            Error("The reconstruction's LUT suggestion cannot be used.", "MaxValue is 0.");
            return false;
        }
        // With MinValue 400, MaxValue 4000, ThresholdValue 1000 and a multiplier of 0.5, the input
        // becomes 1000 / 4000 = 0.25 and the output 0.5 * 3600 / 4000 = 0.45.
        settings.NormalizedThresholdInput = suggestion.ThresholdValue / suggestion.MaxValue;
        settings.NormalizedThresholdOutput = Settings.ThresholdOutputMultiplier *
                                             (suggestion.MaxValue - suggestion.MinValue) / suggestion.MaxValue;
        used = true;
    }
    // The registry's thresholds win over the suggestion.
    ApplyRegistryThresholdSettings(settings);
    // This tells whether a suggestion was used, not whether the settings changed: thresholds that
    // come from the registry alone still give false.
    return used;
}

bool TRQRecoPostProcessor::WantsPostProcessing(const CSafePtr<CImageSeries>& series) const
{
    if (!Settings.EnableClientPostProcessing || !series.Get() || series->GetImageCount() == 0) {
        return false;
    }
    CSafePtr<CImage> first = series->GetImage(0);
    // The first image speaks for the whole series. Images of 8 bits or fewer are left out, so a
    // 12-bit volume qualifies and an 8-bit one does not.
    return first.Get() && first->bits > 8;
}

// Merges the settings in a fixed order: the generator's own values, the registry's conversion
// settings (for 8-bit output only), the suggestion's thresholds, then the registry's thresholds.
// On an unusable suggestion it returns before differs is set, so callers must initialise that
// flag.
bool TRQRecoPostProcessor::BuildLut(const CSafePtr<CImage>& image, bool to8Bit, const tXmlTreeNodePtr& seriesXml,
                                    CSafePtr<CLut>& lut, bool& differs) const
{
    CLutGenerator generator;
    generator.SetImage(image, true);
    // These untouched settings are the baseline that differs is measured against.
    const TImageViewSettings settings0 = generator.GetSettings();
    TImageViewSettings settings = settings0;
    if (to8Bit) {
        ApplyRegistry8BitConversionSettings(settings);
    }
    bool invalid = false;
    ApplyLutSuggestionThreshold(settings, seriesXml, invalid);
    if (invalid) {
        return false;
    }
    // The handler gets the final thresholds after all overrides, even when they equal the
    // generator's own.
    if (OnThresholdsUsed) {
        OnThresholdsUsed(settings.NormalizedThresholdInput, settings.NormalizedThresholdOutput);
    }
    differs = ViewSettingsDiffer(settings, settings0);
    if (differs) {
        generator.SetSettings(settings);
    }
    generator.GenerateLuts();
    lut = generator.GetLut();
    if (!lut.Get()) {
        return false;
    }
    // The output range follows to8Bit alone, not the bit count of the image.
    lut->ScaleToRange(to8Bit ? 255 : 65535);
    return true;
}

bool TRQRecoPostProcessor::CreatePostProcessedFrameSeries(CSafePtr<CImageSeries>& view, bool to8Bit,
                                                          const CSafePtr<CImageSeries>& source) const
{
    view = CSafePtr<CImageSeries>();
    try {
        CSafePtr<CImage> image =
            source.Get() && source->GetImageCount() > 0 ? source->GetImage(0) : CSafePtr<CImage>();
        if (!image.Get()) {
            return false;
        }
        CSafePtr<CLut> lut;
        bool differs = false;
        // At unchanged depth and with unchanged settings there is nothing to apply. That case
        // returns false without an error, so false does not always mean failure.
        if (!BuildLut(image, to8Bit, source->GetInfo(), lut, differs) || (!to8Bit && !differs)) {
            return false;
        }
        // The frame XMLs are read from a copy: reading them completes the
        // image XML, which stays the source's own.
        CSafePtr<CXmlTreeNode> imageXml(new CXmlTreeNode());
        if (image->info.Get()) {
            imageXml->ParseXml(image->info->GetXml());
        }
        std::vector<CSafePtr<CXmlTreeNode>> frameXmls;
        if (!GetFrameImageXmls(frameXmls, static_cast<int>(image->frameCount), imageXml)) {
            return false;
        }
        CSafePtr<CImageSeries> result(new CImageSeries(source->GetGuid()));
        result->SetXml(source->GetXml());
        // The depth changes only for 8-bit output: a 12-bit image in 2 bytes keeps both values
        // otherwise, and becomes 8 bits in 1 byte with to8Bit.
        const unsigned bits = to8Bit ? 8 : image->bits;
        const unsigned bytes = to8Bit ? 1 : image->bytesPerPixel;
        for (unsigned i = 0; i < image->frameCount; ++i) {
            CSafePtr<CImage> frame(new CImage(image->width, image->height, bits, bytes, image->type));
            // Values from 8 upwards are replaced by 5 here, whereas the multi-frame variant copies
            // the orientation unchanged.
            frame->orientation = image->orientation >= 8 ? 5 : image->orientation;
            // The second argument is the frame in the target, always 0 as each target holds one
            // frame; i picks the frame in the source. One failed frame discards the whole series.
            if (!ApplyLutToFrameData(*frame, 0, *lut, false, *image, i)) {
                return false;
            }
            // If there are fewer XMLs than frames, the remaining frames keep the info they were
            // created with.
            if (i < frameXmls.size()) {
                frame->info->ParseXml(frameXmls[i]->GetXml(), true);
            }
            result->AddImage(frame);
        }
        view = result;
        return true;
    } catch (const std::exception& e) {
        view = CSafePtr<CImageSeries>();
        if (OnError) {
            OnError(TRQError(e, 2, Component, "ApplyPostProcessLutToMultiFrameSeries", "", false));
        }
        return false;
    }
}

bool TRQRecoPostProcessor::ApplyPostProcessLutToMultiFrameSeries(CSafePtr<CImageSeries>& out, bool to8Bit,
                                                                 const CSafePtr<CImageSeries>& source) const
{
    out = CSafePtr<CImageSeries>();
    try {
        CSafePtr<CImage> image =
            source.Get() && source->GetImageCount() > 0 ? source->GetImage(0) : CSafePtr<CImage>();
        if (!image.Get()) {
            return false;
        }
        CSafePtr<CImageSeries> result(new CImageSeries(source->GetGuid()));
        if (source->GetInfo().Get()) {
            // The XML is parsed again from its text so that the result owns a separate tree, and
            // later edits to it do not reach the source series.
            CSafePtr<CXmlTreeNode> info(new CXmlTreeNode());
            info->ParseXml(source->GetInfo()->GetXml());
            result->GetInfo() = info;
        }
        // Unlike the per-frame variant, this allocates one image for all frames, so its size grows
        // with frameCount.
        CSafePtr<CImage> processed(new CImage(image->width, image->height, to8Bit ? 8 : image->bits,
                                              to8Bit ? 1 : image->bytesPerPixel, image->frameCount, image->type));
        if (image->info.Get()) {
            CSafePtr<CXmlTreeNode> info(new CXmlTreeNode());
            info->ParseXml(image->info->GetXml());
            processed->SetInfo(info);
        }
        // Set after the XML, which cannot change them then.
        processed->orientation = image->orientation;
        processed->samplesPerPixel = image->samplesPerPixel;
        processed->fileTag = image->fileTag;
        processed->SetModified(false);
        if (processed->info.Get()) {
            processed->info->SetModifiedDeep(false);
        }

        CSafePtr<CLut> lut;
        bool differs = false;
        if (!BuildLut(image, to8Bit, source->GetInfo(), lut, differs)) {
            return false;
        }
        // One LUT serves every frame.
        std::vector<CSafePtr<CLut>> luts(image->frameCount, lut);
        bool burned = false;
        if (to8Bit) {
            burned = ApplyLutsToImage(processed, &luts, false, image);
        } else if (differs) {
            burned = ApplyLutsToImageData(processed, &luts, false, image);
        }
        // Without 8-bit output and without changed settings neither branch above runs, so burned
        // is still false and the prepared copy is dropped without an error.
        if (!burned) {
            return false;
        }
        result->AddImage(processed);
        out = result;
        return true;
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception end here as a report and a false result, and the
        // caller is left with an empty series.
        out = CSafePtr<CImageSeries>();
        if (OnError) {
            OnError(TRQError(e, 2, Component, "ApplyPostProcessLutToMultiFrameSeries", "", false));
        }
        return false;
    }
}
