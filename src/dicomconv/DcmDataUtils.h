#pragma once
// The DICOM data conversion service: the DICOM data set layers that patients,
// studies, series, full-mouth series and images keep in their XML, the export
// types (the kinds of DICOM image object the program builds) with their
// per-image-type mappings, the conversion of records to and from their data
// sets, and the anonymisation of a data set.
//
// One process-wide instance exists (GetDefaultDcmDataUtils). Its settings (the
// institution name, the anonymisation list, the patient-ID source and the
// export-type mappings) are changed only on the main thread; the conversions
// take no lock and may run on the folder-scan thread while no setting changes.
//
// Records of the folder database arrive as TDcmRecordAccess pointers (a null
// pointer is "no record"); series arrive as CImageSeries and images as their
// info XML node.

#include <map>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmExportTypes.h"
#include "dicomconv/DcmRecordAccess.h"
#include "dicom/DicomTag.h"
#include "metadata/ImageEnums.h"

class CImage;
class CImageSeries;
class TDcmXmlInfo;

// The text of an empty data set: what every read of a missing layer gives.
inline constexpr const char* kEmptyDicomItemXml = "<dicom_item />";

// The built-in anonymisation list, in force until the application sets its own.
extern const char* const kDefaultAnonymizeTagsXml;

// One record of an export-type mapping list.
struct TDcmExportTypeMapping {
    TDcmExportType ExportType = 0;
    signed char ImageType = 0;
};

// Which record field stands in for an empty DICOM Patient ID when a patient is
// written: 0 "patient_id", 1 "social_security", 2 "third_party_sw_id".
enum : unsigned char { kPatientIdSourceOwn = 0, kPatientIdSourceSocSec = 1, kPatientIdSourceBridge = 2 };

class TDcmDataUtils {
public:
    TDcmDataUtils();
    ~TDcmDataUtils();
    TDcmDataUtils(const TDcmDataUtils&) = delete;
    TDcmDataUtils& operator=(const TDcmDataUtils&) = delete;

    // ---- Settings copied in by the application ----
    void SetInstitutionName(const std::string& name) { FInstitutionName = name; }
    const std::string& GetInstitutionName() const { return FInstitutionName; }
    void SetPatientIdSource(unsigned char source) { FPatientIdSource = source; }
    unsigned char GetPatientIdSource() const { return FPatientIdSource; }
    // The source named by the registry value PatientIDSource: "SocSec" 1,
    // "BridgeID" 2 (letter case ignored), anything else 0.
    static unsigned char PatientIdSourceFromText(const std::string& text);

    // ---- Anonymisation ----
    // Takes the anonymize_tags list text; false (the current list stays) when
    // the text parses to an element of another name. A text that does not
    // parse at all is taken as an empty list.
    bool SetAnonymizeTags(const std::string& xml);
    // The list in force (root "anonymize_tags").
    const CSafePtr<CXmlTreeNode>& GetAnonymizeTags() const { return FAnonymizeTags; }
    // Anonymises the data set at its current item: the listed tags get their
    // replacement wherever they already occur, and the Patient ID, Study and
    // Series Instance UID get replacements kept per original value until a
    // call with resetReplacements. Always true.
    bool AnonymizeDicomData(const CSafePtr<TDcmXmlInfo>& dataSet, bool resetReplacements);
    // value: the proposed replacement on entry, the one used on return.
    void ReplaceIdentifyingValue(const CSafePtr<TDcmXmlInfo>& dataSet, std::string& value, const TDicomTag& tag);

    // ---- Export types and their mappings ----
    static bool IsValidExportType(signed char exportType);
    static bool IsValidImageType(signed char imageType);
    int FindExportTypeEntry(signed char exportType) const;
    int FindImageTypeEntry(signed char imageType) const;
    static std::string ExportTypeToModality(TDcmExportType exportType);
    static std::string ExportTypeToName(TDcmExportType exportType);
    static std::string ExportTypeToDescription(TDcmExportType exportType);
    static TDcmExportType ExportNameToType(const std::string& name);
    static TDcmExportTypes GetExportTypesForImageType(TRQImageType imageType);
    void ClearExportTypeImageTypes();
    void ClearImageTypeExportTypes();
    void SetExportTypeImageType(TDcmExportType exportType, TRQImageType imageType);
    void SetImageTypeExportType(TRQImageType imageType, TDcmExportType exportType);
    TRQImageType GetImageTypeForExportType(TDcmExportType exportType) const;
    TDcmExportType GetExportTypeForModality(TRQImageType imageType) const;
    TDcmExportType GetExportTypeForImage(const CSafePtr<CImage>& image) const;
    // Resets both defaults and fills both lists with the fixed pairs and the
    // fixed export type of each image type (what applies while no DICOM
    // configuration chooses otherwise).
    void SetDefaultExportTypeMappings();
    // The storage SOP class of an export type; "" outside 1..14.
    static std::string ExportTypeToSopClassUid(TDcmExportType exportType, std::string& uid);
    // The export type of a SOP class and modality; 0 for an unknown modality.
    static TDcmExportType SopClassToExportType(const std::string& sopClassUid, const std::string& modality);
    // The export type of the SOP Class UID and Modality of the current item.
    static TDcmExportType GetDataSetExportType(const CSafePtr<TDcmXmlInfo>& dataSet);
    // A directory record (the current item) is in use unless its Record
    // In-use Flag (0004,1410) is present with the value 0 (a value that is no
    // number reads as 0xFFFF).
    static bool IsDicomDirRecordInUse(const CSafePtr<TDcmXmlInfo>& dataSet);

    // ---- Data set layers ----
    // Readers give true with the layer's dicom_item text, or false with
    // kEmptyDicomItemXml; the XmlInfo readers open a new data set on that
    // text. Writers parse the text into the layer's dicom_item (created when
    // missing); the empty text removes the layer.
    bool GetPatientDicomData(TDcmRecordAccess* patient, std::string& xml) const;
    bool GetPatientDicomXmlInfo(TDcmRecordAccess* patient, CSafePtr<TDcmXmlInfo>& info) const;
    bool GetPatientDcmXmlInfo(TDcmRecordAccess* patient, CSafePtr<TDcmXmlInfo>& info) const
    {
        return GetPatientDicomXmlInfo(patient, info);
    }
    void SetPatientDicomData(const std::string& xml, TDcmRecordAccess* patient) const;

    bool HasStudyDicomData(TDcmRecordAccess* study) const;
    bool GetStudyDicomData(TDcmRecordAccess* study, std::string& xml) const;
    bool GetStudyDicomXmlInfo(TDcmRecordAccess* study, CSafePtr<TDcmXmlInfo>& info) const;
    bool GetStudyDcmXmlInfo(TDcmRecordAccess* study, CSafePtr<TDcmXmlInfo>& info) const
    {
        return GetStudyDicomXmlInfo(study, info);
    }
    void SetStudyDicomData(const std::string& xml, TDcmRecordAccess* study) const;

    bool GetSeriesDicomData(const CSafePtr<CXmlTreeNode>& seriesXml, std::string& xml) const;
    bool GetSeriesDcmXmlInfo(const CSafePtr<CXmlTreeNode>& seriesXml, CSafePtr<TDcmXmlInfo>& info) const;
    void SetSeriesDicomData(const std::string& xml, const CSafePtr<CXmlTreeNode>& seriesXml) const;

    bool GetFMSeriesDicomData(TDcmRecordAccess* fmSeries, std::string& xml) const;

    bool HasImageDicomData(const CSafePtr<CXmlTreeNode>& imageXml) const;
    bool GetImageDicomData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    bool GetImageDcmXmlInfo(const CSafePtr<CXmlTreeNode>& imageXml, CSafePtr<TDcmXmlInfo>& info) const;
    void SetImageDicomData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    bool GetImageDicomOverrideData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    void SetImageDicomOverrideData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    bool GetImageDicomOriginalData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    void SetImageDicomOriginalData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const;
    // Drops the first element of each of the three layers.
    void RemoveImageDicomData(const CSafePtr<CXmlTreeNode>& imageXml) const;

    // ---- Single values of a data set ----
    // The patient GUID: the second of the Other Patient IDs when it is a GUID text.
    bool GetPatientGuidFromDicomData(const std::string& xml, std::string& guid) const;
    bool GetPatientGuid(const std::string& xml, std::string& guid) const
    {
        return GetPatientGuidFromDicomData(xml, guid);
    }
    // No study GUID travels in DICOM data: always "" and false.
    bool GetStudyGuidFromDicomData(const std::string& xml, std::string& guid) const;
    std::string GetSeriesInstanceUid(const CSafePtr<CXmlTreeNode>& seriesXml) const;
    std::string GetSeriesInstanceUidFromDicomData(const std::string& xml) const;
    // Patient's Name in its display form; "" for an empty text.
    std::string GetPatientNameFromDicomData(const std::string& xml) const;
    // Anatomical direction codes (0 none, 1..6) of the rows and columns of the
    // first slice and of the stacking direction from the first to the second.
    void GetPatientOrientationFromDicomData(char& horz, char& vert, const CSafePtr<TDcmXmlInfo>& first,
                                            const CSafePtr<TDcmXmlInfo>& second, char& sliceOrder) const;

    // ---- Patients and studies ----
    // Each gives false only for a null record. Readers change nothing when the
    // record has no data set; writers create it.
    bool DicomDataToPatient(TDcmRecordAccess* patient) const;
    bool PatientToDicomData(TDcmRecordAccess* patient) const;
    bool DicomDataToStudy(TDcmRecordAccess* study) const;
    bool StudyToDicomData(TDcmRecordAccess* study) const;

    // ---- Series and images ----
    bool DicomDataToSeries(const CSafePtr<CImageSeries>& series) const;
    bool SeriesToDicomData(const CSafePtr<CImageSeries>& series) const;
    // Keeps one Series Instance UID per image type in the full-mouth series.
    bool FMSeriesToDicomData(TRQImageType imageType, TDcmRecordAccess* fmSeries) const;
    bool DicomDataToImage(const CSafePtr<CImage>& image) const;
    // Fills the image XML's fields from its own data set (restoring the image
    // XML that the program stored in its private element, when present).
    bool DicomDataToImageXml(const CSafePtr<CXmlTreeNode>& imageXml) const;

private:
    signed char FDefaultImageType = rqitPhoto;
    signed char FDefaultExportType = 1;
    std::vector<TDcmExportTypeMapping> FExportTypeImageTypes;
    std::vector<TDcmExportTypeMapping> FImageTypeExportTypes;
    CSafePtr<CXmlTreeNode> FAnonymizeTags;
    std::map<std::string, std::string> FAnonymizeReplacements;
    std::string FInstitutionName;
    unsigned char FPatientIdSource = kPatientIdSourceOwn;
};

// The process-wide service, created on first use together with the data
// dictionary it converts values through. Creation is thread-safe.
TDcmDataUtils* GetDefaultDcmDataUtils();
