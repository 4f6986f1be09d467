// The container's answers about image defaults: automatic operations, the
// ignoring of image borders and the default display of an image, all from
// the options kept per device model.

#include "container/RQComponentContainer.h"

#include <cmath>

#include "controls/BitmapOperations.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/XrayModality.h"
#include "processing/ImageMinMax.h"

namespace {

// The model whose settings apply to an image's model.
int SettingsModel(const IRQOptionsDialog& options, int model)
{
    // Gathers the models that have settings of their own, so that FindSubstituteXrayModality can
    // choose among them for the requested one. The result can differ from the model passed in, so
    // callers use it for every per-model option they read.
    TRQXrayModalities available;
    for (int entry : options.GetModelsWithSettings()) {
        available.Include(static_cast<TRQXrayModality>(entry));
    }
    return static_cast<int>(FindSubstituteXrayModality(static_cast<TRQXrayModality>(model), available));
}

// Whether the image's processing XML holds an element of that name under
// image_processing/image_element.
bool HasStoredBorderSetting(const CSafePtr<CImage>& image, bool bothChildren)
{
    if (!image.Get() || !image->info.Get()) {
        return false;
    }
    // FindChild reports the index of its match through pos, and GetChildAt uses that index. The
    // variable is reused one level down, so each child must be fetched before the next search
    // overwrites it.
    std::size_t pos = 0;
    if (!image->info->FindChild("image_processing", false, nullptr, 0, pos)) {
        return false;
    }
    tXmlTreeNodePtr processing = image->info->GetChildAt(pos);
    if (!processing.Get() || !processing->FindChild("image_element", false, nullptr, 0, pos)) {
        return false;
    }
    // With bothChildren false, the mere presence of image_element counts as a stored setting. With
    // true, it must hold both the border switch and the width.
    if (!bothChildren) {
        return true;
    }
    tXmlTreeNodePtr element = processing->GetChildAt(pos);
    std::size_t a = 0;
    std::size_t b = 0;
    return element.Get() && element->FindChild("image_ignore_borders", false, nullptr, 0, a) &&
           element->FindChild("image_ignore_border_width", false, nullptr, 0, b);
}

}  // namespace

void TRQComponentContainer::RQFormManagerGetAutoOperation(int modality, int index, unsigned char& operation,
                                                          bool& handled) const
{
    // The caller may use operation only when handled comes back true; otherwise it is left
    // untouched. Without options nothing is handled.
    handled = false;
    if (!OptionsDialog) {
        return;
    }
    int model = SettingsModel(*OptionsDialog, modality);
    // The index is checked against the count of the substituted model, not of the modality passed
    // in. With a count of 3, indexes 0 to 2 are handled, while -1 and 3 are not.
    handled = index >= 0 && index < OptionsDialog->GetAutoOperationCount(model);
    if (handled) {
        operation = static_cast<unsigned char>(OptionsDialog->GetAutoOperation(model, index));
    }
}

bool TRQComponentContainer::ShouldIgnoreImageBorder(const CSafePtr<CImage>& image, int source, int style,
                                                    int borderWidth)
{
    // This test comes first so that a complete stored setting wins even over style 2, which
    // otherwise ignores the border for every image. Style 1 decides by source below.
    if (!image.Get() || HasStoredBorderSetting(image, true)) {
        return false;  // a stored setting applies
    }
    if (style == 2) {
        return true;
    }
    if (style != 1) {
        return false;
    }
    // Database images are held to a stricter test than above: an image_element without the two
    // border children is already enough to keep the border.
    if (source == rqcsDatabase) {
        return !HasStoredBorderSetting(image, false) && !IsQaProgram(image->info) && !IsSlashEProgramMsg(image->info);
    }
    if (source == rqcsImport) {
        int min1 = 0, max1 = 0, min2 = 0, max2 = 0;
        GetImageMinMax(min1, max1, false, 0, 0, image);
        GetImageMinMax(min2, max2, true, 0, borderWidth, image);
        // Compares the extremes measured without and with the border width. A minimum of 50
        // against 1000 gives 0.05, below 0.1, and a maximum of 4000 against 2000 gives 2.0, above
        // 1.5; either one is enough. The cast keeps the fraction, and a divisor of zero or less
        // yields 1.0, which triggers neither test.
        double r1 = min2 > 0 ? static_cast<double>(min1) / min2 : 1.0;
        double r2 = max2 > 0 ? static_cast<double>(max1) / max2 : 1.0;
        return r1 < 0.1 || r2 > 1.5;
    }
    return false;
}

void TRQComponentContainer::RQFormManagerApplyImageDefaults(IRQImageDefaultsView* view) const
{
    if (!view || !OptionsDialog || !view->ShowsGrayscale()) {
        return;
    }
    CSafePtr<CImage> image = view->GetImage();
    CSafePtr<CImageSeries> series = view->GetSeries();
    if (!image.Get() || !series.Get()) {
        return;
    }
    int width = OptionsDialog->GetIgnoreImageBorderWidth();
    // When the answer is no, the view is left as it is; a correction already switched on is not
    // switched off here.
    if (ShouldIgnoreImageBorder(image, GetSeriesReceivedFrom(series->GetInfo()),
                                OptionsDialog->GetIgnoreImageBorderStyle(), width)) {
        view->SetBadPixelCorrectionWidth(width);
        view->SetBadPixelCorrection(true);
    }
}

TRQImageDisplayDefaults
TRQComponentContainer::RQFormManagerGetImageDisplayDefaults(bool initializing, const CSafePtr<CImageSeries>& series,
                                                            const CSafePtr<CImage>& image) const
{
    TRQImageDisplayDefaults neutral;
    if (!image.Get()) {
        return neutral;
    }
    // An image without a series gets 0 for source and creator.
    int source = series.Get() ? GetSeriesReceivedFrom(series->GetInfo()) : 0;
    int creator = series.Get() ? GetSeriesCreator(series->GetInfo()) : 0;
    int minimum = 0;
    int maximum = 0;
    GetImageMinMax(minimum, maximum, false, -1, 0, image);
    int depth = GetEffectiveBitDepth(maximum, static_cast<int>(image->bits));
    bool lowDepth = IsXrayImage(image) && depth <= 8;
    long average = 0;
    double value = 0;
    // The average is worked out only for X-ray images of at most 8 effective bits. If it can't be
    // obtained, average stays 0.
    if (lowDepth && GetImagePixelAverage(value, image)) {
        average = std::lround(value);
    }
    TRQXrayModality found = rqxmIntra;
    // An image without a recognised modality starts as model 0, which still goes through the
    // substitution when options exist.
    int model = GetXrayModality(image->info, found) ? static_cast<int>(found) : 0;
    if (OptionsDialog) {
        model = SettingsModel(*OptionsDialog, model);
    }
    // Checked before the options, so QA images get their windowing flag even when no options
    // dialog is set.
    if (IsQaProgram(image->info)) {
        neutral.UseQAWindowing = true;
        return neutral;
    }
    // These sources and creators matter only while initializing; a later call for the same image
    // can go on to the preset.
    bool keepsLook =
        source == rqcsImport || source == rqcsTWAIN || source == rqcsVozerIvi || creator == 8 || creator == 9;
    if (IsFlaggedCbctProgram(image->info) || (initializing && keepsLook)) {
        return neutral;
    }
    if (!OptionsDialog) {
        return neutral;
    }
    // The limit is inclusive: with a limit of 40, an average of 40 returns the neutral defaults
    // and 41 goes on to the preset. Deeper images skip this test.
    if (lowDepth && OptionsDialog->GetImageOriginalityPixelAverageLimit(model) >= average) {
        return neutral;
    }
    int preset = OptionsDialog->GetPresetType(model);
    TRQImageDisplayDefaults defaults;
    // Presets 0 and 1 map to themselves and all others to 2. Preset 3 thus gives BaseOp 2 with
    // Squeeze 0.2, and preset 4 gives BaseOp 2 with 0.4.
    defaults.BaseOp = preset == 0 ? 0 : (preset == 1 ? 1 : 2);
    defaults.WindowingPriority = OptionsDialog->GetWindowingPriority(model, preset);
    defaults.Brightness = OptionsDialog->GetBrightness(model, preset);
    defaults.Contrast = OptionsDialog->GetContrast(model, preset);
    defaults.Squeeze = preset == 3 ? 0.2 : (preset == 4 ? 0.4 : 0.0);
    defaults.Gamma = OptionsDialog->GetGamma(model, preset);
    defaults.UseQAWindowing = false;
    return defaults;
}
