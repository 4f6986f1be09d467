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
#include "dicomconv/DcmImageTask.h"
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
// Record levels of CountDicomDirRecords.
enum : unsigned char { ddlPatient = 1, ddlStudy = 2, ddlSeries = 4, ddlImage = 8 };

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
    // the text parses to an element of another name. An empty text, a list
    // without entries or a text that does not parse puts the built-in list in
    // force and answers false.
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
    // configuration chooses otherwise). What already holds these values is
    // not written to. The default service holds them from its first use.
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

    // ---- DICOMDIR records and series dates ----
    // Drops the records not in use with the records below them; false (out
    // unchanged) without a Directory Record Sequence.
    static bool RemoveInactiveDicomDirRecords(const std::string& xml, std::string& result);
    // Removes the DICOMDIR bookkeeping attributes from the current item.
    static bool RemoveDicomDirRecordTags(const CSafePtr<TDcmXmlInfo>& dataSet);
    // Records of the levels (bits: 1 PATIENT, 2 STUDY, 4 SERIES, 8 IMAGE);
    // with seriesWithImages a series counts once, at its first image.
    static int CountDicomDirRecords(const std::string& xml, unsigned char levels, bool seriesWithImages);
    // The first non-empty of Series, Study, Content and Acquisition Date
    // (Time), trimmed, as stored.
    static std::string GetDicomSeriesDate(const CSafePtr<TDcmXmlInfo>& dataSet);
    static std::string GetDicomSeriesDate(const std::string& xml);
    static std::string GetDicomSeriesTime(const CSafePtr<TDcmXmlInfo>& dataSet);
    static std::string GetDicomSeriesTime(const std::string& xml);
    // Whether series A goes before B: a later valid date first, on equal
    // dates a later valid time first, undated (untimed) after dated; equal
    // or both undated pairs answer false, so a stable sort keeps them.
    static bool IsSeriesNewer(const std::string& xmlA, const std::string& xmlB);
    // The same on keys made by GetDicomSeriesSortKey (ISO date and time,
    // empty when missing or invalid).
    static void GetDicomSeriesSortKey(const std::string& xml, std::string& isoDate, std::string& isoTime);
    static bool IsSeriesKeyNewer(const std::string& dateA, const std::string& timeA, const std::string& dateB,
                                 const std::string& timeB);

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
    // The same of a data set already read.
    bool GetPatientGuidFromDicomData(TDcmXmlInfo& info, std::string& guid) const;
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
    // The Other Patient IDs are read in this system's layout (its own patient
    // number first) only for its own data sets, those that carry its private
    // block (ownLayout; the first form looks at the record's data set).
    bool DicomDataToPatient(TDcmRecordAccess* patient) const;
    bool DicomDataToPatient(TDcmRecordAccess* patient, bool ownLayout) const;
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
    // The same from the image's data set given as read already (its text,
    // when it is at hand: else written out of it where needed), which is left
    // as it is.
    bool DicomDataToImageXml(const CSafePtr<CXmlTreeNode>& imageXml, const std::string* dataSetText,
                             const CSafePtr<TDcmXmlInfo>& info) const;

    // ---- DICOM image creation ----
    // One DICOM image per output of the image's export type, each carrying
    // its data set under dicom_data. The patient, study and series layers
    // are refreshed first. fmSeries may be null.
    bool DoCreateDicomImages(std::vector<CSafePtr<CImage>>& images, TDcmCreateImageOptions options,
                             const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                             TDcmRecordAccess* fmSeries, TDcmRecordAccess* study, TDcmRecordAccess* patient,
                             TDcmCreateImageFlags& flags);
    bool CreateDicomImages(std::vector<CSafePtr<CImage>>& images, TDcmCreateImageOptions options,
                           const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series, TDcmRecordAccess* study,
                           TDcmRecordAccess* patient, TDcmCreateImageFlags& flags);
    // The data set the first DICOM image would carry (records not refreshed).
    bool CreateImageDicomData(CSafePtr<TDcmXmlInfo>& dataSet, bool applyOverrides, const CSafePtr<CImage>& image,
                              const CSafePtr<CImageSeries>& series, TDcmRecordAccess* study, TDcmRecordAccess* patient,
                              TDcmCreateImageOptions options, TDcmCreateImageFlags& flags);
    int GetDicomImageCount(TDcmCreateImageOptions options, const CSafePtr<CImage>& image) const;
    bool PrepareTaskInfo(TDcmDataUtilsTaskInfo& task, TDcmCreateImageOptions options, const CSafePtr<CImage>& image,
                         const CSafePtr<CImageSeries>& series, TDcmRecordAccess* fmSeries, TDcmRecordAccess* study,
                         TDcmRecordAccess* patient) const;
    TDcmExportType GetImageExportType(TRQImageType imageType, TDcmCreateImageOptions options) const;
    static int GetExportTypeOutputCount(TDcmExportType exportType, const CSafePtr<CImage>& image);

    // ---- Pixel images ----
    bool CreateExportPixelImages(TDcmDataUtilsTaskInfo& task, bool copySharedImage) const;
    bool MakeSeriesFromFMSeries(CSafePtr<CImageSeries>& out, const CSafePtr<CImageSeries>& series,
                                TDcmRecordAccess* fullMouthSeries) const;
    static bool GetFirstFrameImage(CSafePtr<CImage>& out, bool& madeNew, const CSafePtr<CImage>& source);
    static bool GetFrameImage(int frame, CSafePtr<CImage>& out, const CSafePtr<CImage>& source);
    static void GetPixelValueRange(int& minimum, int& maximum, bool averageColour, const CSafePtr<CImage>& image,
                                   bool signedSamples = false);
    static int GetUsedBitDepth(bool averageColour, const CSafePtr<CImage>& image, bool signedSamples = false);
    static int ChooseBitDepth(int bits, const std::vector<int>& allowedDepths);
    // With signedSamples, grey 16-bit samples are read and shifted as
    // signed values and stay signed.
    static bool ConvertToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out, const std::vector<int>& allowedDepths,
                                   const CSafePtr<CImage>& source, bool signedSamples = false, int* shift = nullptr);
    static bool ConvertToGrayscaleBits(int bits, bool useDeclaredBits, CSafePtr<CImage>& out,
                                       const CSafePtr<CImage>& source, bool signedSamples = false,
                                       int* shift = nullptr);
    static bool ConvertToColor(bool useDeclaredBits, CSafePtr<CImage>& out, const std::vector<int>& allowedDepths,
                               const CSafePtr<CImage>& source, int* shift = nullptr);
    static bool ConvertToColorBits(int bits, bool useDeclaredBits, CSafePtr<CImage>& out,
                                   const CSafePtr<CImage>& source, int* shift = nullptr);
    static bool ConvertGrayscaleToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out,
                                            const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                            bool signedSamples = false, int* shift = nullptr);
    static bool ConvertColorToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out,
                                        const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                        int* shift = nullptr);
    static bool ConvertGrayscaleToColor(bool useDeclaredBits, CSafePtr<CImage>& out,
                                        const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                        int* shift = nullptr);
    static bool ConvertColorToColor(bool useDeclaredBits, CSafePtr<CImage>& out, const std::vector<int>& allowedDepths,
                                    const CSafePtr<CImage>& source, int* shift = nullptr);
    // columns/rows 0 and true when the image has no overlay graphics.
    bool CreateOverlayBitPlane(int& columns, int& rows, std::string& hexData, int& originColumn, int& originRow,
                               const CSafePtr<CImage>& image) const;

    // ---- Assembly ----
    bool BuildImageDataSets(TDcmDataUtilsTaskInfo& task, bool applyOverrides);
    bool StoreCreatedUids(TDcmDataUtilsTaskInfo& task) const;
    static bool CreateDicomImageXml(std::string& text, const CSafePtr<CImage>& pixelImage,
                                    const CSafePtr<CImage>& sourceImage, bool presentation);

    // ---- Ports to other components ----
    void SetConversionPorts(const TDcmConversionPorts& ports) { FPorts = ports; }
    const TDcmConversionPorts& GetConversionPorts() const { return FPorts; }

    // ---- Export-type functions and image-level attribute writers ----
    static bool IsForPresentationExport(const TDcmDataUtilsTaskInfo& task);
    static void GetImageTypeValues(const TDcmDataUtilsTaskInfo& task, std::vector<std::string>& values);
    static bool IsOriginalImageType(const TDcmDataUtilsTaskInfo& task);
    static bool IsAcquiredImage(const CSafePtr<CImage>& image);
    std::string GetImageLaterality(const TDcmDataUtilsTaskInfo& task, std::string& text) const;
    void WriteImageType(TDcmDataUtilsTaskInfo& task) const;
    void WriteSamplesPerPixel(TDcmDataUtilsTaskInfo& task) const;
    void WritePhotometricInterpretation(TDcmDataUtilsTaskInfo& task) const;
    void WriteBitsAllocated(TDcmDataUtilsTaskInfo& task) const;
    void WriteBitsStored(TDcmDataUtilsTaskInfo& task) const;
    void WriteHighBit(TDcmDataUtilsTaskInfo& task) const;
    void WritePixelRepresentation(TDcmDataUtilsTaskInfo& task) const;
    void WritePlanarConfiguration(TDcmDataUtilsTaskInfo& task) const;
    void WritePresentationLUTShape(TDcmDataUtilsTaskInfo& task) const;
    void WriteLossyImageCompression(TDcmDataUtilsTaskInfo& task) const;
    void RemoveLossyImageCompressionRatio(TDcmDataUtilsTaskInfo& task) const;
    void RemoveLossyImageCompressionMethod(TDcmDataUtilsTaskInfo& task) const;
    void WriteBurnedInAnnotation(TDcmDataUtilsTaskInfo& task) const;
    void WritePatientOrientation(TDcmDataUtilsTaskInfo& task) const;
    void WritePatientPosition(TDcmDataUtilsTaskInfo& task) const;
    void WritePositionerType(TDcmDataUtilsTaskInfo& task) const;
    void RemoveVOILUTSequence(TDcmDataUtilsTaskInfo& task) const;
    void WriteWindowCenter(TDcmDataUtilsTaskInfo& task) const;
    void WriteWindowWidth(TDcmDataUtilsTaskInfo& task) const;
    void RemoveWindowExplanation(TDcmDataUtilsTaskInfo& task) const;
    void WriteInstanceNumber(TDcmDataUtilsTaskInfo& task) const;
    void WriteImageLaterality(TDcmDataUtilsTaskInfo& task) const;
    void WriteAnatomicRegionSequence(TDcmDataUtilsTaskInfo& task) const;
    void WritePrimaryAnatomicStructureSequence(TDcmDataUtilsTaskInfo& task) const;
    void WriteContentDate(TDcmDataUtilsTaskInfo& task) const;
    void WriteContentTime(TDcmDataUtilsTaskInfo& task) const;

    // ---- Equipment, anatomy and acquisition attributes ----
    static bool IsTiraselModel(const std::string& name);
    static bool IsHalvikModel(const std::string& name);
    static bool IsLomvarModel(const std::string& name);
    static bool IsOstrelleModel(const std::string& name);
    void WriteManufacturer(TDcmDataUtilsTaskInfo& task) const;
    void WriteManufacturerModelName(TDcmDataUtilsTaskInfo& task) const;
    void WriteDeviceSerialNumber(TDcmDataUtilsTaskInfo& task) const;
    void WriteSoftwareVersions(TDcmDataUtilsTaskInfo& task) const;
    void WriteAcquisitionNumber(TDcmDataUtilsTaskInfo& task) const;
    void WriteAcquisitionDateTime(TDcmDataUtilsTaskInfo& task) const;
    void WriteImageComments(TDcmDataUtilsTaskInfo& task) const;
    void RemoveIconImageSequence(TDcmDataUtilsTaskInfo& task) const;
    void WritePixelPresentation(TDcmDataUtilsTaskInfo& task) const;
    void WriteVolumetricProperties(TDcmDataUtilsTaskInfo& task) const;
    void WriteVolumeBasedCalculationTechnique(TDcmDataUtilsTaskInfo& task) const;
    void WriteRescaleIntercept(TDcmDataUtilsTaskInfo& task) const;
    void WriteRescaleSlope(TDcmDataUtilsTaskInfo& task) const;
    void WriteRescaleType(TDcmDataUtilsTaskInfo& task) const;
    void WriteKVP(TDcmDataUtilsTaskInfo& task) const;
    void WriteExposureTime(TDcmDataUtilsTaskInfo& task) const;
    void WriteXRayTubeCurrent(TDcmDataUtilsTaskInfo& task) const;
    void WritePixelSpacing(TDcmDataUtilsTaskInfo& task) const;
    void WriteImagerPixelSpacing(TDcmDataUtilsTaskInfo& task) const;
    void WriteImageOrientationPatient(TDcmDataUtilsTaskInfo& task) const;
    void WriteImagePositionPatient(TDcmDataUtilsTaskInfo& task, int sliceIndex) const;
    void WriteSliceThickness(TDcmDataUtilsTaskInfo& task) const;
    void WriteIrradiationEventUID(TDcmDataUtilsTaskInfo& task) const;
    void WriteBodyPartExamined(TDcmDataUtilsTaskInfo& task) const;
    void WriteViewPosition(TDcmDataUtilsTaskInfo& task) const;
    void WriteNumberOfFrames(TDcmDataUtilsTaskInfo& task) const;
    void WriteFrameIncrementPointer(TDcmDataUtilsTaskInfo& task) const;
    void RemoveNominalScannedPixelSpacing(TDcmDataUtilsTaskInfo& task) const;

    // ---- Modules ----
    void WritePatientModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteGeneralStudyModule(TDcmDataUtilsTaskInfo& task) const;
    void WritePatientStudyModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteStudyClassificationModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteGeneralSeriesModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteDXSeriesModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteIntraOralSeriesModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteCTSeriesModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteCRSeriesModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteSCEquipmentModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteFrameOfReferenceModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteSOPCommonModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteGeneralEquipmentModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteEnhancedGeneralEquipmentModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteGeneralImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteImagePlaneModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteImagePixelModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteXRayAcquisitionDoseModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteDXAnatomyImagedModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteDXImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteDXDetectorModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteDXPositioningModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteIntraOralImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteVLImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteOverlayPlaneModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteVOILUTModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteImageHistogramModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteAcquisitionContextModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteCTImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteCRImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteSCImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteMultiFrameModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteSCMultiFrameImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteSCMultiFrameVectorModule(TDcmDataUtilsTaskInfo& task) const;
    // Enhanced CT.
    void WriteMultiFrameFunctionalGroupsModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteMultiFrameDimensionModule(TDcmDataUtilsTaskInfo& task) const;
    void WriteEnhancedCTImageModule(TDcmDataUtilsTaskInfo& task) const;
    void WritePixelMeasuresGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteDerivationImageGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteFrameAnatomyGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteIrradiationEventIdentificationGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteCTImageFrameTypeGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteCTExposureGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteCTXRayDetailsGroup(TDcmDataUtilsTaskInfo& task) const;
    void WritePixelValueTransformationGroup(TDcmDataUtilsTaskInfo& task) const;
    void WriteFrameContentGroup(TDcmDataUtilsTaskInfo& task) const;
    void WritePlanePositionGroup(TDcmDataUtilsTaskInfo& task, int frameIndex) const;
    void WritePlaneOrientationGroup(TDcmDataUtilsTaskInfo& task) const;

private:
    signed char FDefaultImageType = rqitPhoto;
    signed char FDefaultExportType = 1;
    std::vector<TDcmExportTypeMapping> FExportTypeImageTypes;
    std::vector<TDcmExportTypeMapping> FImageTypeExportTypes;
    CSafePtr<CXmlTreeNode> FAnonymizeTags;
    std::map<std::string, std::string> FAnonymizeReplacements;
    std::string FInstitutionName;
    unsigned char FPatientIdSource = kPatientIdSourceOwn;
    TDcmConversionPorts FPorts;
};

// The process-wide service, created on first use together with the data
// dictionary it converts values through. Creation is thread-safe.
TDcmDataUtils* GetDefaultDcmDataUtils();
