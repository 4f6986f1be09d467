#pragma once
// The post-processing of a reconstruction before its window shows it: a
// grey-value LUT, built from the reconstruction's own LUT suggestion and the
// machine's post-processing settings, burned into every frame of its
// multi-frame image (by choice down to 8 bits per sample).

#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "processing/ViewSettings.h"
#include "settings/RQError.h"

class CImage;
class CImageSeries;
class CLut;
class TRQRegistry;

// The post-processing values of the program's registry key; a missing value
// gives the default below (-1: not set).
struct TRQPostProcessSettings
{
    // \PostProcessing
    bool EnableClientPostProcessing = false;
    bool ThresholdDisabled = false;
    double ThresholdOutputMultiplier = 0.05;
    double NormalizedThresholdInput = -1.0;
    double NormalizedThresholdOutput = -1.0;
    // \PostProcessing\8BitConversion
    bool LoadReconstructionsAs8Bit = false;
    std::string BaseOperation;
    std::string WindowingPriority;
    int AutoWindowWidthPercent = -1;
    int Contrast = -1;
    int Brightness = -1;
    double Gamma = -1.0;
    double Squeeze = -1.0;

    // Every value read from the registry (its defaults where it is disabled).
    static TRQPostProcessSettings Read(const TRQRegistry& registry);
};

// The thresholds of the last post-processing, kept for the user who opened
// the reconstruction (the machine-wide values are the administrator's);
// nothing is written to a disabled registry.
bool WriteThresholdsUsedPreviously(TRQRegistry& registry, double input, double output);

// Whether two settings records differ in any field.
bool ViewSettingsDiffer(const TImageViewSettings& a, const TImageViewSettings& b);

class TRQRecoPostProcessor
{
public:
    explicit TRQRecoPostProcessor(TRQPostProcessSettings settings) : Settings(std::move(settings)) {}

    // The thresholds of the last post-processing (the registry's
    // "..._UsedPreviously" values); not set, nothing is recorded.
    std::function<void(double input, double output)> OnThresholdsUsed;
    // Failures worth a record: a suggestion that cannot be used, exceptions.
    std::function<void(const TRQError& error)> OnError;

    const TRQPostProcessSettings& GetSettings() const { return Settings; }

    // Base operation, windowing priority, window width percent, contrast,
    // brightness, gamma and squeeze from the 8-bit conversion values that are
    // set; true when a field changed.
    bool ApplyRegistry8BitConversionSettings(TImageViewSettings& settings) const;
    // The normalised thresholds that are set; true when either changed.
    bool ApplyRegistryThresholdSettings(TImageViewSettings& settings) const;
    // The thresholds of the series' LUT suggestion, then the registry's;
    // true when the suggestion was used. A suggestion whose maximum is 0 (or
    // not a finite number) gives no thresholds: invalid is set and the error
    // recorded.
    bool ApplyLutSuggestionThreshold(TImageViewSettings& settings, const tXmlTreeNodePtr& seriesXml,
                                     bool& invalid) const;
    // out: a new series of the source's GUID and XML holding the image with
    // the LUT burned in; emptied (false) when nothing was made, and then the
    // caller keeps the source.
    bool ApplyPostProcessLutToMultiFrameSeries(CSafePtr<CImageSeries>& out, bool to8Bit,
                                               const CSafePtr<CImageSeries>& source) const;
    // The same burn straight into the window's view series: one single-frame
    // image per frame, each with its frame's image XML, as the frame split
    // makes them from the burned image, but without the burned multi-frame
    // copy in between. Emptied (false) when nothing was made.
    bool CreatePostProcessedFrameSeries(CSafePtr<CImageSeries>& view, bool to8Bit,
                                        const CSafePtr<CImageSeries>& source) const;
    // Whether the window post-processes the series before it splits it: on,
    // and the first image has more than 8 significant bits.
    bool WantsPostProcessing(const CSafePtr<CImageSeries>& series) const;

private:
    // The one LUT of the source image, rescaled to the output range; differs
    // tells whether the settings moved from the generator's own. False
    // (with invalid set for an unusable suggestion) when there is none.
    bool BuildLut(const CSafePtr<CImage>& image, bool to8Bit, const tXmlTreeNodePtr& seriesXml,
                  CSafePtr<CLut>& lut, bool& differs) const;
    void Error(const std::string& message, const std::string& details) const;

    TRQPostProcessSettings Settings;
};
