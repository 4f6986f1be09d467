/*
 * Composes the two texts that describe an image: the window caption and the info overlay drawn
 * over the picture. Both read the image XML through ReadValues and shorten exposure numbers with
 * FormatSignificantNumberText. The ExposureInImage option decides where teeth and exposure data
 * appear: in the caption when it is off, in the overlay when it is on. Without image XML both
 * texts are empty.
 */
#include "documents/ImageFormCaption.h"

#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

const char* const kCrLf = "\r\n";

std::string Trim(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The cast matters because isspace is undefined for negative char values, which bytes of UTF-8
    // text can be.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// Folds a failed read and a source of 0 into one answer, so callers test against 0 alone; whatever
// a failing reader left in id is dropped.
int SourceId(bool (*reader)(const CSafePtr<CXmlTreeNode>&, int&), const CSafePtr<CXmlTreeNode>& xml)
{
    int id = 0;
    if (!reader(xml, id))
        return 0;
    return id;
}

// The values both texts are made of.
struct CaptionValues {
    TRQImageType Modality = rqitUnknown;
    std::string Name;
    std::string Teeth;
    std::string Date;
    std::string Time;
    std::string KV;
    std::string MA;
    std::string ExposureTime;
    std::string Dose;
};

CaptionValues ReadValues(const CSafePtr<CXmlTreeNode>& xml, const TRQCaptionOptions& options)
{
    CaptionValues v;
    v.Modality = GetImageModality(xml);
    v.Name = GetProgramDisplayName(xml);
    v.Teeth = GetImageTeethText(xml, options.AmericanTeethNumbers ? rqtnAmi : rqtnEuro, false);
    std::string dateType;
    GetImageDateTimeDisplay(xml, v.Date, v.Time, dateType);
    GetExposureValues(xml, v.KV, v.MA, v.ExposureTime);
    // Cleared on failure so that the callers' test for an empty text is enough to leave the dose
    // out.
    if (!GetDoseText(xml, v.Dose))
        v.Dose.clear();
    return v;
}

}  // namespace

// Rounds to significant digits by deriving the number of decimals from the decimal exponent:
// 0.1234 with 3 digits has exponent -1, hence 3 decimals and the text 0.123. Text that is not a
// finite number, or a digit count below 1, gives the fallback.
std::string FormatSignificantNumberText(const std::string& text, int digits, const std::string& fallback)
{
    double value = 0.0;
    if (digits <= 0 || !TryStrToFloatAnySeparator(text, value, 0.0) || !std::isfinite(value))
        return fallback;
    // Zero has no logarithm, so its text is built by hand: 3 digits give 0.00.
    if (value == 0.0) {
        std::string zero = "0";
        if (digits > 1)
            zero += "." + std::string(static_cast<std::size_t>(digits - 1), '0');
        return zero;
    }
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = digits - 1 - exponent;
    // The number has more integer digits than wanted, so the surplus is rounded to zeros first:
    // 1234 with 2 digits has a step of 100 and becomes 1200.
    if (decimals < 0) {
        const double step = std::pow(10.0, -decimals);
        value = std::round(value / step) * step;
        decimals = 0;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // Rounding may carry into a new digit (9.96 with 2 digits gives "10.0"):
    // write it again with one decimal less.
    std::string result = buffer;
    // snprintf and strtod follow the same C locale, so the text reads back correctly whatever its
    // decimal separator.
    const double rounded = std::fabs(std::strtod(buffer, nullptr));
    // Without decimals there is nothing to drop: 99.6 with 2 digits stays 100.
    if (decimals > 0 && rounded >= std::pow(10.0, exponent + 1)) {
        // Starts again from the value, not from the rounded text, so it is not rounded twice.
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals - 1, value);
        result = buffer;
    }
    return result;
}

std::string LayerDistanceText(const std::string& text)
{
    double value = 0.0;
    // The empty answer makes the caption leave out the brackets as well.
    if (!TryStrToFloatAnySeparator(text, value, 0.0) || !std::isfinite(value))
        return {};
    std::string number = FloatToPlainStr(value, 1, true);
    // Zero gets a plus sign too.
    if (value >= 0.0)
        number = "+" + number;
    return number;
}

std::string BuildImageFormCaption(const CSafePtr<CXmlTreeNode>& imageXml, const CSafePtr<CXmlTreeNode>& seriesXml,
                                  const TRQCaptionOptions& options)
{
    if (!imageXml.Get())
        return {};
    const CaptionValues v = ReadValues(imageXml, options);
    const int cbctSource = SourceId(&GetCbctSourceId, imageXml);
    const int vktSource = SourceId(&GetVktSourceId, imageXml);
    const bool imported = IsImportedFromKmq(imageXml);
    const int jaw = GetVTImageJaw(imageXml);
    const std::string layerDistance = LayerDistanceText(GetCenterLayerDistanceText(imageXml));

    std::string caption;
    // Picks the title. A panorama or cephalometric image prefers its program name, the intraoral
    // and photographic ones use it only when imported, and the volume and scout ones only with a
    // CBCT source; otherwise a translated general title stands in.
    switch (v.Modality) {
    case rqitPanorama:
        if (cbctSource != 0) {
            caption = !v.Name.empty() ? v.Name : Translate("DO3Z Panoramic image");
            if (!layerDistance.empty())
                caption += " (" + layerDistance + ")";
        } else {
            caption = !v.Name.empty() ? v.Name : Translate("Panoramic image");
        }
        break;
    case rqitIntra:
        caption = imported && !v.Name.empty() ? v.Name : Translate("Intraoral image");
        break;
    case rqitCephalo:
        caption = !v.Name.empty() ? v.Name : Translate("Cephalometric image");
        break;
    case rqitPhoto:
        caption = imported && !v.Name.empty() ? v.Name : Translate("Photographic image");
        break;
    case rqitProjection:
        caption = Translate("VTP");
        break;
    case rqitReconstruction:
        caption = Translate("VT Slice");
        break;
    case rqitCBCTVolume:
        caption = cbctSource != 0 && !v.Name.empty() ? v.Name : Translate("DO3Z Slice");
        break;
    case rqitCBCTScout:
        caption = cbctSource != 0 && !v.Name.empty() ? v.Name : Translate("DO3Z Scout");
        break;
    // Other modalities get no title, but the parts below are still appended.
    default:
        break;
    }

    if (!options.ExposureInImage && !v.Teeth.empty())
        caption += "  (" + v.Teeth + ")";
    if (v.Modality == rqitIntra && vktSource == 2 && jaw != 0)
        caption += "  (" + Translate(VTImageJawToText(jaw)) + ")";
    caption += "  " + v.Date + " " + v.Time;

    // The raw text is passed as the fallback, so a value that is not a number is shown as stored.
    // Values of 70, 7 and 0.25 without a dose give <70 kV 7.0 mA 0.250 s>.
    if (!options.ExposureInImage) {
        std::string exposure;
        if (!v.KV.empty())
            exposure += FormatSignificantNumberText(v.KV, 2, v.KV) + " kV";
        if (!v.MA.empty())
            exposure += " " + FormatSignificantNumberText(v.MA, 2, v.MA) + " mA";
        if (!v.ExposureTime.empty())
            exposure += " " + FormatSignificantNumberText(v.ExposureTime, 3, v.ExposureTime) + " s";
        if (!v.Dose.empty())
            exposure += " " + FormatSignificantNumberText(v.Dose, 3, v.Dose) + " mGycm\xC2\xB2";
        // Parts after the first bring their own leading space, which is left over at the front
        // when the kV value is missing.
        exposure = Trim(exposure);
        if (!exposure.empty())
            caption += " <" + exposure + ">";
    }
    // The series is optional; without it the caption carries no read-only mark.
    if (seriesXml.Get() && IsSeriesReadOnly(seriesXml))
        caption += " - " + Translate("Read only");
    return caption;
}

std::string BuildImageInfoOverlayText(const CSafePtr<CXmlTreeNode>& imageXml, const TRQCaptionOptions& options)
{
    if (!imageXml.Get())
        return {};
    std::string text;
    const TRQImageType modality = GetImageModality(imageXml);
    if (modality == rqitProjection || modality == rqitReconstruction) {
        TRQBurnedItems burned;
        GetBurnedItems(imageXml, burned);
        int index = 0;
        // The number is left out when the burned items already include the image number or the 3D
        // measurement.
        if (!burned.Contains(rqbiImageNumber) && !burned.Contains(rqbiMeasurement3D) &&
            GetOrigIndexInSeries(imageXml, index))
            text += std::to_string(index) + kCrLf;
    }
    if (options.ExposureInImage) {
        const CaptionValues v = ReadValues(imageXml, options);
        // Ends each line with a line break, the last one included, and skips empty values.
        auto line = [&text](const std::string& value) {
            if (!value.empty())
                text += value + kCrLf;
        };
        // Tested here and not left to the helper, since the appended unit would make an empty
        // value look filled.
        if (!v.KV.empty())
            line(FormatSignificantNumberText(v.KV, 2, v.KV) + " kV");
        if (!v.MA.empty())
            line(FormatSignificantNumberText(v.MA, 2, v.MA) + " mA");
        if (!v.ExposureTime.empty())
            line(FormatSignificantNumberText(v.ExposureTime, 3, v.ExposureTime) + " s");
        if (!v.Dose.empty())
            line(FormatSignificantNumberText(v.Dose, 3, v.Dose) + " mGycm\xC2\xB2");
        line(v.Teeth);
        // Any other answer, an empty one too, adds no line.
        if (GetAecUsedText(imageXml) == "AEC")
            line("AEC");
    }
    return text;
}
