// Series, full-mouth series and images to and from their DICOM data sets.

#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmLayerXml.h"
#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomUid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/XmlChildren.h"
#include "image/dicom/DicomConverter.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/ToothTable.h"
#include "settings/ValueConversions.h"

namespace {

constexpr TDicomTag kImageSeriesInstanceUid(0x0020, 0x000E);
constexpr TDicomTag kSeriesDate(0x0008, 0x0021);
constexpr TDicomTag kSeriesTime(0x0008, 0x0031);

constexpr TDicomTag kImageType(0x0008, 0x0008);
constexpr TDicomTag kContentDate(0x0008, 0x0023);
constexpr TDicomTag kContentTime(0x0008, 0x0033);
constexpr TDicomTag kImageAcquisitionDate(0x0008, 0x0022);
constexpr TDicomTag kImageAcquisitionTime(0x0008, 0x0032);
constexpr TDicomTag kImageStudyDate(0x0008, 0x0020);
constexpr TDicomTag kImageStudyTime(0x0008, 0x0030);
constexpr TDicomTag kImageComments(0x0020, 0x4000);
constexpr TDicomTag kImagerPixelSpacing(0x0018, 0x1164);
constexpr TDicomTag kPixelSpacing(0x0028, 0x0030);
constexpr TDicomTag kSliceThickness(0x0018, 0x0050);
constexpr TDicomTag kKvp(0x0018, 0x0060);
constexpr TDicomTag kTubeCurrent(0x0018, 0x1151);
constexpr TDicomTag kExposureTime(0x0018, 0x1150);
constexpr TDicomTag kAreaDoseProduct(0x0018, 0x115E);
constexpr TDicomTag kPixelRepresentation(0x0028, 0x0103);
constexpr TDicomTag kSharedFunctionalGroups(0x5200, 0x9229);
constexpr TDicomTag kCtXrayDetails(0x0018, 0x9325);
constexpr TDicomTag kCtExposure(0x0018, 0x9321);
constexpr TDicomTag kExposureTimeInMs(0x0018, 0x9328);
constexpr TDicomTag kTubeCurrentInMa(0x0018, 0x9330);
constexpr TDicomTag kPrimaryAnatomicStructure(0x0008, 0x2228);
constexpr TDicomTag kCodeValue(0x0008, 0x0100);

// The program's own image XML travels in element 0x00 of its block in group 000D.
constexpr std::uint16_t kImageXmlGroup = 0x000D;
constexpr std::uint16_t kImageXmlElement = 0x00;

bool ParseDecimal(const std::string& text, double& value) { return TryStrToFloatAnySeparator(text, value, 0.0); }

// The first two values when there are at least two and both are numbers.
bool ReadSpacing(const std::vector<std::string>& values, double& first, double& second)
{
    return values.size() >= 2 && ParseDecimal(values[0], first) && ParseDecimal(values[1], second);
}

// The image's date and time from the first level that has a date, in the
// DICOM order: content, acquisition, series, study. The time comes from the
// same level as the date, so that the two never mix moments.
void ReadImageDateTimeByPrecedence(TDcmXmlInfo& info, std::string& date, std::string& time)
{
    const std::pair<TDicomTag, TDicomTag> levels[] = {{kContentDate, kContentTime},
                                                      {kImageAcquisitionDate, kImageAcquisitionTime},
                                                      {kSeriesDate, kSeriesTime},
                                                      {kImageStudyDate, kImageStudyTime}};
    for (const auto& [dateTag, timeTag] : levels) {
        date = ReadDicomValue(info, dateTag);
        if (!TrimText(date).empty()) {
            time = ReadDicomValue(info, timeTag);
            return;
        }
    }
    date.clear();
    time.clear();
}

// Plain decimal text with all significant digits.
std::string PlainNumberText(double value) { return FloatToPlainStr(value, -1, false); }

// The integer of the leading decimal digits; 0 when there are none.
long LeadingInteger(const std::string& text)
{
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > 1000000)
            break;
    }
    return value;
}

// The private element's hexadecimal text as the text it encodes. A value of
// odd length was padded with a zero byte when it was written; the padding is
// no part of the text.
bool DecodeImageXml(const std::string& hex, std::string& text)
{
    if (!DcmHexTextToText(hex, text))
        return false;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return !text.empty();
}

bool IsWellFormed(const std::string& text)
{
    try {
        return IsWellFormedXml(text);
    } catch (...) {
        return false;
    }
}

// Fills the gaps of the exposure values from the first items of the enhanced
// CT functional groups; the cursor ends at the root item again.
void ReadEnhancedCtExposure(TDcmXmlInfo& info, std::string& kvp, std::string& exposureTime, std::string& current)
{
    if (!info.OpenSequence(false, kSharedFunctionalGroups))
        return;
    if (info.OpenNextItem(false)) {
        if (info.OpenSequence(false, kCtXrayDetails)) {
            if (info.OpenNextItem(false)) {
                if (TrimText(kvp).empty())
                    kvp = ReadDicomValue(info, kKvp);
                info.CloseItem();
            }
            info.CloseSequence();
        }
        if (info.OpenSequence(false, kCtExposure)) {
            if (info.OpenNextItem(false)) {
                if (TrimText(exposureTime).empty())
                    exposureTime = ReadDicomValue(info, kExposureTimeInMs);
                if (TrimText(current).empty())
                    current = ReadDicomValue(info, kTubeCurrentInMa);
                info.CloseItem();
            }
            info.CloseSequence();
        }
        info.CloseItem();
    }
    info.CloseSequence();
}

// Replaces "general"/"teeth" by the teeth coded in the Primary Anatomic
// Structure Sequence (SNOMED codes, stored as FDI designations).
void ReadTeeth(TDcmXmlInfo& info, const CSafePtr<CXmlTreeNode>& imageXml)
{
    const tXmlTreeNodePtr general = imageXml->GetChild("general");
    if (general.IsValid())
        RemoveChildBySpecifier(general, "teeth", 0);
    if (!info.OpenSequence(false, kPrimaryAnatomicStructure))
        return;
    while (info.OpenNextItem(true)) {
        const std::string fdi = ConvertToothNumber(ReadDicomValue(info, kCodeValue), rqtnDicom, rqtnEuro);
        if (!fdi.empty()) {
            const tXmlTreeNodePtr teeth = GetOrAddElementChild(GetOrAddElementChild(imageXml, "general"), "teeth");
            const tXmlTreeNodePtr tooth = teeth->GetChildAt(teeth->AppendChild("tooth"));
            tooth->AttributeValueRef("number") = fdi;
            teeth->SetModified(true);
        }
        info.CloseItem();
    }
    info.CloseSequence();
}

}  // namespace

bool TDcmDataUtils::DicomDataToSeries(const CSafePtr<CImageSeries>& series) const
{
    if (!series.IsValid())
        return false;
    const CSafePtr<CXmlTreeNode> seriesXml = series->GetInfo();
    CSafePtr<TDcmXmlInfo> info;
    if (!GetSeriesDcmXmlInfo(seriesXml, info))
        return true;
    const std::string uid = ReadDicomValue(*info, kImageSeriesInstanceUid);
    const std::string date = ReadDicomValue(*info, kSeriesDate);
    const std::string time = ReadDicomValue(*info, kSeriesTime);
    SetSeriesDicomUid(seriesXml, uid);
    series->SetInfoValue("date_of_series", date);
    series->SetInfoValue("time_of_series", time);
    return true;
}

bool TDcmDataUtils::SeriesToDicomData(const CSafePtr<CImageSeries>& series) const
{
    if (!series.IsValid())
        return false;
    const CSafePtr<CXmlTreeNode> seriesXml = series->GetInfo();
    CSafePtr<TDcmXmlInfo> info;
    GetSeriesDcmXmlInfo(seriesXml, info);
    WriteDicomValue(*info, kImageSeriesInstanceUid, GetSeriesDicomUid(seriesXml));
    WriteDicomValue(*info, kSeriesDate, series->GetInfoValue("date_of_series"));
    WriteDicomValue(*info, kSeriesTime, series->GetInfoValue("time_of_series"));
    SetSeriesDicomData(info->GetXml(), seriesXml);
    return true;
}

bool TDcmDataUtils::FMSeriesToDicomData(TRQImageType imageType, TDcmRecordAccess* fmSeries) const
{
    if (!fmSeries)
        return false;
    std::string xml;
    GetFMSeriesDicomData(fmSeries, xml);
    TDcmXmlInfo info(xml);

    // One Series Instance UID per image type, kept from one export to the next.
    CXmlTreeNode& node = fmSeries->GetDcmRecordNode();
    const std::string modality = ImageTypeToText(imageType);
    tXmlNodeAttributes conditions{{"modality", modality}};
    std::size_t pos = 0;
    std::string uid;
    if (node.FindChild("series_instance_uid", false, &conditions, 0, pos)) {
        uid = node.GetChildAt(pos)->GetOwnValue();
    } else {
        uid = CreateSeriesInstanceUid();
        auto attributes = std::make_unique<tXmlNodeAttributes>(conditions);
        node.GetChildAt(node.AppendChild("series_instance_uid", false, std::move(attributes)))->SetText(uid);
        node.SetModified(true);
    }
    WriteDicomValue(info, kImageSeriesInstanceUid, uid);
    WriteDicomValue(info, kSeriesDate, fmSeries->GetValue("date"));
    WriteDicomValue(info, kSeriesTime, fmSeries->GetValue("time"));
    WriteDicomLayer(&node, "dicom_data", info.GetXml());
    return true;
}

bool TDcmDataUtils::DicomDataToImage(const CSafePtr<CImage>& image) const
{
    if (!image.IsValid())
        return false;
    return DicomDataToImageXml(image->info);
}

bool TDcmDataUtils::DicomDataToImageXml(const CSafePtr<CXmlTreeNode>& imageXml) const
{
    if (!imageXml.IsValid())
        return false;
    std::string dataSetXml;
    if (!GetImageDicomData(dataSetXml, imageXml))
        return true;
    return DicomDataToImageXml(imageXml, &dataSetXml, CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(dataSetXml)));
}

bool TDcmDataUtils::DicomDataToImageXml(const CSafePtr<CXmlTreeNode>& imageXml, const std::string* dataSetText,
                                        const CSafePtr<TDcmXmlInfo>& info) const
{
    if (!imageXml.IsValid())
        return false;
    const std::vector<std::string> imageTypeValues = ReadDicomValues(*info, kImageType);
    const std::vector<std::string> imagerSpacing = ReadDicomValues(*info, kImagerPixelSpacing);
    const std::vector<std::string> pixelSpacing = ReadDicomValues(*info, kPixelSpacing);
    std::string contentDate, contentTime;
    ReadImageDateTimeByPrecedence(*info, contentDate, contentTime);
    const std::string comments = ReadDicomValue(*info, kImageComments);
    const std::string sliceThickness = ReadDicomValue(*info, kSliceThickness);
    std::string kvp = ReadDicomValue(*info, kKvp);
    std::string current = ReadDicomValue(*info, kTubeCurrent);
    std::string exposureTime = ReadDicomValue(*info, kExposureTime);
    const std::string areaDose = ReadDicomValue(*info, kAreaDoseProduct);
    const std::string pixelRepresentation = ReadDicomValue(*info, kPixelRepresentation);

    // Either edition reads the image XML that the other one stored.
    std::string embeddedHex =
        info->GetPrivateTagValue(TDicomPrivateTag(kImageXmlGroup, kImageXmlElement, GetOwnPrivateCreatorCode()));
    if (embeddedHex.empty())
        embeddedHex =
            info->GetPrivateTagValue(TDicomPrivateTag(kImageXmlGroup, kImageXmlElement, GetOtherPrivateCreatorCode()));

    ReadEnhancedCtExposure(*info, kvp, exposureTime, current);

    TRQImageType imageType = rqitUnknown;
    std::string embedded;
    if (!embeddedHex.empty() && DecodeImageXml(embeddedHex, embedded) && IsWellFormed(embedded)) {
        imageXml->ParseXml(embedded, false);
        WriteDicomLayer(imageXml.Get(), "dicom_data", dataSetText ? *dataSetText : info->GetXml());
        imageType = GetImageModality(imageXml);
    }
    if (imageType == rqitUnknown)
        imageType = GetImageTypeForExportType(GetDataSetExportType(info));
    // Tomography projections and reconstructions come back as the plain
    // image types they were exported as.
    if (imageType == rqitProjection)
        imageType = rqitPanorama;
    else if (imageType == rqitReconstruction)
        imageType = rqitIntra;

    ReadTeeth(*info, imageXml);

    const bool original = !imageTypeValues.empty() && SameTextIgnoringCase(imageTypeValues[0], "ORIGINAL");

    double spacingWidth = 0;
    double spacingHeight = 0;
    // Both spacings hold the distance between rows (the pixel height) first.
    const bool hasSpacing = ReadSpacing(pixelSpacing, spacingHeight, spacingWidth) ||
                            ReadSpacing(imagerSpacing, spacingHeight, spacingWidth);
    if (hasSpacing) {
        // A calibration the image already holds is never overwritten.
        const tXmlTreeNodePtr calibration = imageXml->GetChild("calibration");
        double width = 0;
        double height = 0;
        const bool calibrated = calibration.IsValid() &&
                                ParseDecimal(calibration->GetAttributeChildValue("pixel_width"), width) &&
                                ParseDecimal(calibration->GetAttributeChildValue("pixel_height"), height);
        if (!calibrated) {
            const tXmlTreeNodePtr target = GetOrAddElementChild(imageXml, "calibration");
            SetAttributeChildText(target, "pixel_width", PlainNumberText(spacingWidth));
            SetAttributeChildText(target, "pixel_height", PlainNumberText(spacingHeight));
            double depth = 0;
            if (ParseDecimal(sliceThickness, depth))
                SetAttributeChildText(target, "pixel_depth", PlainNumberText(depth));
            // The spacing is the device's: the image says where its pixel
            // size comes from as a captured image does, so that what shows
            // its calibration status names the size that measures it.
            const tXmlTreeNodePtr device = GetOrAddElementChild(imageXml, "device_data");
            if (device->GetAttributeChildValue("pixel_width").empty()) {
                SetAttributeChildText(device, "pixel_width", PlainNumberText(spacingWidth));
                SetAttributeChildText(device, "pixel_height", PlainNumberText(spacingHeight));
            }
        }
    }

    std::string exposureSeconds;
    double milliseconds = 0;
    if (ParseDecimal(exposureTime, milliseconds))
        exposureSeconds = PlainNumberText(milliseconds * 0.001);
    std::string dose;
    double doseProduct = 0;
    if (ParseDecimal(areaDose, doseProduct))
        dose = PlainNumberText(doseProduct * 100);

    SetImageModality(imageXml, imageType);
    SetOriginalSigned(imageXml, LeadingInteger(pixelRepresentation) == 1);
    const tXmlTreeNodePtr general = GetOrAddElementChild(imageXml, "general");
    SetAttributeChildText(general, "original", original ? "1" : "0");
    SetAttributeChildText(general, "date_of_image", contentDate);
    SetAttributeChildText(general, "time_of_image", contentTime);
    SetAttributeChildText(general, "image_notes", comments);
    const std::pair<const char*, const std::string*> deviceValues[] = {
        {"X_ray_tube_kV", &kvp}, {"X_ray_tube_mA", &current}, {"exposure_time", &exposureSeconds}, {"dose", &dose}};
    for (const auto& [name, value] : deviceValues)
        if (!value->empty())
            SetAttributeChildText(GetOrAddElementChild(imageXml, "device_data"), name, *value);
    return true;
}
