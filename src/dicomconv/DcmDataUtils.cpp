#include "dicomconv/DcmDataUtils.h"

#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomTag.h"
#include "dicom/DicomUid.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <iterator>

const char* const kDefaultAnonymizeTagsXml =
    "<anonymize_tags>"
    "<anonymize_tag group=\"0x0010\" element=\"0x0020\">ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x1000\">ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x0010\">ANONYMIZED^ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x0030\"></anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x2154\">ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x1040\">ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x2152\">ANONYMIZED</anonymize_tag>"
    "<anonymize_tag group=\"0x0010\" element=\"0x4000\">ANONYMIZED</anonymize_tag>"
    "</anonymize_tags>";

namespace {

constexpr const char* kAnonymizeTagsName = "anonymize_tags";

constexpr TDicomTag kPatientIdTag(0x0010, 0x0020);
constexpr TDicomTag kStudyInstanceUidTag(0x0020, 0x000D);
constexpr TDicomTag kSeriesInstanceUidTag(0x0020, 0x000E);

// The time stamp, moved on by milliseconds while another original value
// already has it as its replacement: two patients anonymised within one
// millisecond must not end up with one Patient ID.
std::string UnusedStamp(std::string stamp, const std::map<std::string, std::string>& replacements)
{
    const auto taken = [&](const std::string& text) {
        for (const auto& entry : replacements)
            if (entry.second == text)
                return true;
        return false;
    };
    while (taken(stamp)) {
        // Decimal increment of the digit text, keeping its length.
        std::size_t i = stamp.size();
        while (i > 0 && stamp[i - 1] == '9')
            stamp[--i] = '0';
        if (i == 0)
            break;
        ++stamp[i - 1];
    }
    return stamp;
}

}  // namespace

TDcmDataUtils::TDcmDataUtils() : FAnonymizeTags(new CXmlTreeNode(kAnonymizeTagsName))
{
    // Values convert through the dictionary; it is filled before first use.
    EnsureDcmConversionDictionary();
    FAnonymizeTags->ParseXml(kDefaultAnonymizeTagsXml);
}

TDcmDataUtils::~TDcmDataUtils()
{
    ClearExportTypeImageTypes();
    ClearImageTypeExportTypes();
}

TDcmDataUtils* GetDefaultDcmDataUtils()
{
    // A function-local static is built once even when the folder-scan thread
    // is the first to ask; the constructor fills the dictionary first. The
    // fixed pairs are in place before anyone can read them: the folder scan
    // starts beside the rest of the program's start and reads the image type
    // of each DICOM file's export type while the start is still on its way to
    // applying the options (SetDicomExportMappings), so that every file of
    // the scan gets its image type from the same pairs.
    static TDcmDataUtils* const instance = [] {
        static TDcmDataUtils utils;
        utils.SetDefaultExportTypeMappings();
        return &utils;
    }();
    return instance;
}

unsigned char TDcmDataUtils::PatientIdSourceFromText(const std::string& text)
{
    if (SameTextIgnoringCase(text, "SocSec"))
        return kPatientIdSourceSocSec;
    if (SameTextIgnoringCase(text, "BridgeID"))
        return kPatientIdSourceBridge;
    return kPatientIdSourceOwn;
}

// ---- Anonymisation ----

bool TDcmDataUtils::SetAnonymizeTags(const std::string& xml)
{
    CSafePtr<CXmlTreeNode> list(new CXmlTreeNode(kAnonymizeTagsName));
    const bool parsed = list->ParseXml(xml);
    // An empty or unreadable list would leave every listed attribute in an
    // anonymised export: the built-in list stays in force instead.
    if (!parsed || list->GetChild("anonymize_tag").Get() == nullptr) {
        CSafePtr<CXmlTreeNode> builtIn(new CXmlTreeNode(kAnonymizeTagsName));
        builtIn->ParseXml(kDefaultAnonymizeTagsXml);
        FAnonymizeTags = builtIn;
        return false;
    }
    if (!SameTextIgnoringCase(list->GetName(), kAnonymizeTagsName))
        return false;
    FAnonymizeTags = list;
    return true;
}

bool TDcmDataUtils::AnonymizeDicomData(const CSafePtr<TDcmXmlInfo>& dataSet, bool resetReplacements)
{
    if (resetReplacements)
        FAnonymizeReplacements.clear();
    if (dataSet.IsValid() && FAnonymizeTags.IsValid()) {
        for (int index = 0;; ++index) {
            const tXmlTreeNodePtr entry = FAnonymizeTags->GetChild("anonymize_tag", index);
            if (!entry.IsValid())
                break;
            const std::string text = entry->AttributeValue("group") + "," + entry->AttributeValue("element");
            TDicomTag tag;
            if (!StrToDicomTag(text, tag))
                continue;
            // The identifying tags always get the kept replacements below.
            if (tag == kPatientIdTag || tag == kStudyInstanceUidTag || tag == kSeriesInstanceUidTag)
                continue;
            dataSet->SetTagValueEverywhere(ConvertToDicom(tag, entry->GetOwnValue()), tag);
        }
    }
    std::string patientId = UnusedStamp(DateTimeToStampText(NowDateTime()), FAnonymizeReplacements);
    ReplaceIdentifyingValue(dataSet, patientId, kPatientIdTag);
    std::string studyUid = CreateStudyInstanceUid();
    ReplaceIdentifyingValue(dataSet, studyUid, kStudyInstanceUidTag);
    std::string seriesUid = CreateSeriesInstanceUid();
    ReplaceIdentifyingValue(dataSet, seriesUid, kSeriesInstanceUidTag);
    return true;
}

void TDcmDataUtils::ReplaceIdentifyingValue(const CSafePtr<TDcmXmlInfo>& dataSet, std::string& value,
                                            const TDicomTag& tag)
{
    if (!dataSet.IsValid())
        return;
    const std::string current = dataSet->GetTagValue(tag);
    const auto found = FAnonymizeReplacements.find(current);
    if (found != FAnonymizeReplacements.end())
        value = found->second;
    else
        FAnonymizeReplacements.emplace(current, value);
    dataSet->SetTagValueEverywhere(ConvertToDicom(tag, value), tag);
}

// ---- Export types ----

bool TDcmDataUtils::IsValidExportType(signed char exportType) { return exportType >= 1 && exportType <= 14; }

bool TDcmDataUtils::IsValidImageType(signed char imageType) { return imageType != 0; }

int TDcmDataUtils::FindExportTypeEntry(signed char exportType) const
{
    for (std::size_t i = 0; i < FExportTypeImageTypes.size(); ++i)
        if (FExportTypeImageTypes[i].ExportType == exportType)
            return static_cast<int>(i);
    return -1;
}

int TDcmDataUtils::FindImageTypeEntry(signed char imageType) const
{
    for (std::size_t i = 0; i < FImageTypeExportTypes.size(); ++i)
        if (FImageTypeExportTypes[i].ImageType == imageType)
            return static_cast<int>(i);
    return -1;
}

std::string TDcmDataUtils::ExportTypeToModality(TDcmExportType exportType)
{
    return DcmExportTypeModality(exportType);
}

std::string TDcmDataUtils::ExportTypeToName(TDcmExportType exportType) { return DcmExportTypeName(exportType); }

std::string TDcmDataUtils::ExportTypeToDescription(TDcmExportType exportType)
{
    return DcmExportTypeDescription(exportType);
}

TDcmExportType TDcmDataUtils::ExportNameToType(const std::string& name)
{
    for (TDcmExportType type = 0; type <= kDcmExportTypeLast; ++type)
        if (SameTextIgnoringCase(name, DcmExportTypeName(type)))
            return type;
    return kDcmExportTypeNone;
}

TDcmExportTypes TDcmDataUtils::GetExportTypesForImageType(TRQImageType imageType)
{
    switch (imageType) {
    case rqitPanorama:
        return {1, 2, 3, 4, 10};
    case rqitCephalo:
    case rqitProjection:
    case rqitCBCTScout:
        return {1, 2, 10};
    case rqitIntra:
        return {1, 2, 5, 6, 10};
    case rqitPhoto:
        return {7, 11, 12, 13, 14};
    case rqitReconstruction:
        return {1, 2, 9, 10};
    case rqitCBCTVolume:
        return {8, 9};
    default:
        return {};
    }
}

void TDcmDataUtils::ClearExportTypeImageTypes() { FExportTypeImageTypes.clear(); }

void TDcmDataUtils::ClearImageTypeExportTypes() { FImageTypeExportTypes.clear(); }

void TDcmDataUtils::SetExportTypeImageType(TDcmExportType exportType, TRQImageType imageType)
{
    const auto image = static_cast<signed char>(imageType);
    if (!IsValidExportType(exportType) || !IsValidImageType(image))
        return;
    const int index = FindExportTypeEntry(exportType);
    if (index >= 0)
        FExportTypeImageTypes[static_cast<std::size_t>(index)].ImageType = image;
    else
        FExportTypeImageTypes.push_back({exportType, image});
}

void TDcmDataUtils::SetImageTypeExportType(TRQImageType imageType, TDcmExportType exportType)
{
    const auto image = static_cast<signed char>(imageType);
    if (!IsValidExportType(exportType) || !IsValidImageType(image))
        return;
    const int index = FindImageTypeEntry(image);
    if (index >= 0)
        FImageTypeExportTypes[static_cast<std::size_t>(index)].ExportType = exportType;
    else
        FImageTypeExportTypes.push_back({exportType, image});
}

TRQImageType TDcmDataUtils::GetImageTypeForExportType(TDcmExportType exportType) const
{
    const int index = FindExportTypeEntry(exportType);
    signed char image = index >= 0 ? FExportTypeImageTypes[static_cast<std::size_t>(index)].ImageType : 0;
    if (image == 0)
        image = FDefaultImageType;
    return static_cast<TRQImageType>(static_cast<unsigned char>(image));
}

TDcmExportType TDcmDataUtils::GetExportTypeForModality(TRQImageType imageType) const
{
    const int index = FindImageTypeEntry(static_cast<signed char>(imageType));
    TDcmExportType exportType = index >= 0 ? FImageTypeExportTypes[static_cast<std::size_t>(index)].ExportType : 0;
    return exportType != 0 ? exportType : FDefaultExportType;
}

TDcmExportType TDcmDataUtils::GetExportTypeForImage(const CSafePtr<CImage>& image) const
{
    const TRQImageType imageType = image.IsValid() ? GetImageModality(image->info) : rqitUnknown;
    return GetExportTypeForModality(imageType);
}

void TDcmDataUtils::SetDefaultExportTypeMappings()
{
    // Lists and defaults that already hold these values are not written to:
    // the options are applied (SetDicomExportMappings) while the folder scan
    // may be reading the image types of its DICOM files from the same service
    // on its own thread, and a list emptied and filled again meanwhile would
    // answer the default image type (photo) for the files read in between.
    static constexpr TDcmExportTypeMapping kExportTypeImageTypes[] = {
        {3, rqitPanorama}, {4, rqitPanorama}, {1, rqitCephalo},    {2, rqitCephalo},    {5, rqitIntra},
        {6, rqitIntra},    {7, rqitPhoto},    {9, rqitCBCTVolume}, {8, rqitCBCTVolume}, {10, rqitPhoto},
        {11, rqitPhoto},   {12, rqitPhoto},   {13, rqitPhoto},     {14, rqitPhoto},
    };
    static constexpr TDcmExportTypeMapping kImageTypeExportTypes[] = {
        {3, rqitPanorama},       {1, rqitCephalo},   {5, rqitIntra},      {7, rqitPhoto},
        {1, rqitProjection},     {9, rqitReconstruction}, {9, rqitCBCTVolume}, {1, rqitCBCTScout},
    };
    // Each table names every key once, and only valid pairs: the lists are
    // the tables as they stand.
    auto holds = [](const std::vector<TDcmExportTypeMapping>& list, const auto& table) {
        return std::equal(list.begin(), list.end(), std::begin(table), std::end(table),
                          [](const TDcmExportTypeMapping& a, const TDcmExportTypeMapping& b) {
                              return a.ExportType == b.ExportType && a.ImageType == b.ImageType;
                          });
    };
    if (FDefaultImageType != rqitPhoto)
        FDefaultImageType = rqitPhoto;
    if (FDefaultExportType != 1)
        FDefaultExportType = 1;
    if (!holds(FExportTypeImageTypes, kExportTypeImageTypes))
        FExportTypeImageTypes.assign(std::begin(kExportTypeImageTypes), std::end(kExportTypeImageTypes));
    if (!holds(FImageTypeExportTypes, kImageTypeExportTypes))
        FImageTypeExportTypes.assign(std::begin(kImageTypeExportTypes), std::end(kImageTypeExportTypes));
}

std::string TDcmDataUtils::ExportTypeToSopClassUid(TDcmExportType exportType, std::string& uid)
{
    uid = DcmExportTypeSopClassUid(exportType);
    return uid;
}

TDcmExportType TDcmDataUtils::SopClassToExportType(const std::string& sopClassUid, const std::string& modality)
{
    const auto is = [&](const char* code) { return SameTextIgnoringCase(modality, code); };
    if (is("DX"))
        return sopClassUid == DcmExportTypeSopClassUid(2) ? 2 : 1;
    if (is("PX"))
        return sopClassUid == DcmExportTypeSopClassUid(4) ? 4 : 3;
    if (is("IO"))
        return sopClassUid == DcmExportTypeSopClassUid(6) ? 6 : 5;
    if (is("XC"))
        return 7;
    if (is("CT"))
        return sopClassUid == DcmExportTypeSopClassUid(8) ? 8 : 9;
    if (is("CR"))
        return 10;
    if (is("OT")) {
        for (TDcmExportType type = 12; type <= 14; ++type)
            if (sopClassUid == DcmExportTypeSopClassUid(type))
                return type;
        return 11;
    }
    return kDcmExportTypeNone;
}

TDcmExportType TDcmDataUtils::GetDataSetExportType(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    if (!dataSet.IsValid())
        return kDcmExportTypeNone;
    return SopClassToExportType(ReadDicomValue(*dataSet, TDicomTag(0x0008, 0x0016)),
                                ReadDicomValue(*dataSet, TDicomTag(0x0008, 0x0060)));
}
