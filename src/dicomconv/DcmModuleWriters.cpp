// Module writers of the exported DICOM images: the patient, study and series
// modules copied from the records' data sets, the series modules of the
// export types, frame of reference and SOP common, the equipment and image
// modules, and the enhanced CT multi-frame modules.

#include <algorithm>
#include <cmath>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmAttributeWriters.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"

using namespace dcmwrite;

namespace {

constexpr TDicomTag kModality(0x0008, 0x0060);
constexpr TDicomTag kStudyInstanceUid(0x0020, 0x000D);
constexpr TDicomTag kSeriesInstanceUid(0x0020, 0x000E);
constexpr TDicomTag kStudyId(0x0020, 0x0010);
constexpr TDicomTag kSeriesNumber(0x0020, 0x0011);

// The Study ID of a study that has none: its date and time as digits
// (yyyymmddhhmmss), the same for every image of the study and every export;
// "1" when the study has no date either.
std::string FallbackStudyId(const std::string& date, const std::string& time)
{
    std::string digits;
    // Only digits are kept, and the cap of 16 is the longest value a Study ID (VR SH) may have.
    // Date "20240305" with time "101530.250" yields 17 digits and is cut to "2024030510153025".
    // The time is looked at only when there is a date, so a time alone still ends in "1".
    if (!date.empty())
        for (const std::string& text : {date, time})
            for (char c : text)
                if (c >= '0' && c <= '9' && digits.size() < 16)
                    digits += c;
    return digits.empty() ? std::string("1") : digits;
}

// Takes just the named module's elements out of the source and merges them into the task's output
// data set. Module writers merge first and set or remove single tags afterwards; a merge run later
// could put the record's values back over those corrections.
void MergeModule(TDcmDataUtilsTaskInfo& task, TDcmXmlInfo& source, const char* moduleName)
{
    const std::string moduleXml = source.GetModulesXml(moduleName, false);
    CSafePtr<TDcmXmlInfo> module(new TDcmXmlInfo(moduleXml));
    Target(task).Merge(module, TDcmXmlInfoFlags{xifOverwriteWithEmpty});
}

// The patient flag picks the getter and so has to match the kind of record passed in. When the
// getter finds no data the output stays as it is, and the calling writer still goes on to its
// required tags and fallback values.
void CopyRecordModule(const TDcmDataUtils& utils, TDcmDataUtilsTaskInfo& task, TDcmRecordAccess* record, bool patient,
                      const char* moduleName)
{
    std::string xml;
    const bool has = patient ? utils.GetPatientDicomData(record, xml) : utils.GetStudyDicomData(record, xml);
    if (!has)
        return;
    TDcmXmlInfo source(xml);
    MergeModule(task, source, moduleName);
}

// Series counterpart of CopyRecordModule, reading through the image series' info. Without a
// series, or when its data cannot be read, nothing is copied and WriteGeneralSeriesModule fills in
// a generated UID and the default number.
void CopySeriesModule(const TDcmDataUtils& utils, TDcmDataUtilsTaskInfo& task, const char* moduleName)
{
    if (!task.Series.Get())
        return;
    CSafePtr<TDcmXmlInfo> source;
    if (!utils.GetSeriesDcmXmlInfo(task.Series->GetInfo(), source) || !source.Get())
        return;
    MergeModule(task, *source, moduleName);
}

// Hands out a reference to the image's own pointer, so task.Image must be set before a writer that
// uses it runs, and the result must not be kept longer than that image.
const CSafePtr<CXmlTreeNode>& ImageXml(const TDcmDataUtilsTaskInfo& task) { return task.Image->info; }

// Runs a functional group writer's frame: removes the group's sequence from
// the open item, opens it anew with one item, and lets the content writer
// fill that item.
template <class Content>
void WriteGroup(TDcmDataUtilsTaskInfo& task, TDicomTag sequence, Content content)
{
    // The content writers receive only the task. Their tags land in the new group item because
    // that item is the open one in the same target data set, which lets writers such as
    // WritePixelSpacing serve both the top level and the groups.
    TDcmXmlInfo& info = Target(task);
    info.DeleteTag(sequence);
    if (!info.OpenSequence(true, sequence))
        return;
    // Without an item the content is not run, as its tags would have no group item to go to. The
    // sequence is closed all the same, or later writers would go on at the wrong level.
    if (!info.AddItem()) {
        info.CloseSequence();
        return;
    }
    content();
    info.CloseItem();
    info.CloseSequence();
}

constexpr TDicomTag kDimensionOrganizationSequence(0x0020, 0x9221);
constexpr TDicomTag kDimensionIndexSequence(0x0020, 0x9222);
// The kind number of dimension organisation UIDs.
constexpr unsigned kDimensionOrganizationUidKind = 2003;

// In the open per-frame item: the frame's place along the one dimension,
// written into its Frame Content item.
void SetDimensionIndexValue(TDcmXmlInfo& info, unsigned value)
{
    // WriteFrameContentGroup has to run first in the same per-frame item: it creates the sequence
    // and the single item that is filled here. If the sequence cannot be opened, no index is
    // written.
    if (!info.OpenSequence(false, TDicomTag(0x0020, 0x9111)))
        return;
    if (info.OpenNextItem(false)) {
        // One number is enough because WriteMultiFrameDimensionModule declares a single dimension;
        // Dimension Index Values needs one value for each declared index.
        WriteDicomValue(info, TDicomTag(0x0020, 0x9157), std::to_string(value));
        info.CloseItem();
    }
    info.CloseSequence();
}

// Leaves the sequence present with no items, which in DICOM differs from leaving it out: the
// reader learns that there is nothing to report. Items already there are dropped first.
void EmptySequence(TDcmDataUtilsTaskInfo& task, TDicomTag sequence)
{
    TDcmXmlInfo& info = Target(task);
    info.DeleteTag(sequence);
    if (info.OpenSequence(true, sequence))
        info.CloseSequence();
}

}  // namespace

// ---- Patient, study and series ----

void TDcmDataUtils::WritePatientModule(TDcmDataUtilsTaskInfo& task) const
{
    CopyRecordModule(*this, task, task.Patient, true, "Patient Module");
    // The patient's GUID goes along in its private element, so that the
    // program reads the patient back as the same record; an anonymised
    // export carries no key to the patient.
    const bool anonymize = (task.Options & dcoAnonymize) != 0;
    WritePatientGuidTag(Target(task),
                        anonymize || !task.Patient ? std::string() : task.Patient->GetDcmRecordGuidText());
    // Name, ID, birth date and sex must be present in a DICOM image even when their values are
    // unknown, so this runs after the copy, which may have brought none of them.
    for (TDicomTag tag :
         {TDicomTag(0x0010, 0x0010), TDicomTag(0x0010, 0x0020), TDicomTag(0x0010, 0x0030), TDicomTag(0x0010, 0x0040)})
        EnsureTag(task, tag);
    // These elements state whether and how the patient's identity was removed. What the record
    // carried about that does not go out with this module, whether or not dcoAnonymize is set.
    for (TDicomTag tag : {TDicomTag(0x0012, 0x0062), TDicomTag(0x0012, 0x0063), TDicomTag(0x0012, 0x0064)})
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteGeneralStudyModule(TDcmDataUtilsTaskInfo& task) const
{
    CopyRecordModule(*this, task, task.Study, false, "General Study Module");
    // Tested after the merge, so that the study's own UID wins. Replacing an existing one would
    // make the exported images look like a different study.
    if (ReadTag(task, kStudyInstanceUid).empty()) {
        // One generated UID serves every output of the call.
        if (task.GeneratedStudyUid.empty())
            task.GeneratedStudyUid = CreateStudyInstanceUid();
        SetTag(task, kStudyInstanceUid, task.GeneratedStudyUid);
    }
    // Study date and time, referring physician, Study ID and accession number must be present even
    // without a value. The Study ID does not stay empty, though: the fallback below fills it from
    // the date and time in the output.
    for (TDicomTag tag : {TDicomTag(0x0008, 0x0020), TDicomTag(0x0008, 0x0030), TDicomTag(0x0008, 0x0090),
                          TDicomTag(0x0020, 0x0010), TDicomTag(0x0008, 0x0050)})
        EnsureTag(task, tag);
    // Media and archives index studies by their ID: a study without one gets
    // one from its date and time.
    if (ReadTag(task, kStudyId).empty())
        SetTag(task, kStudyId,
               FallbackStudyId(ReadTag(task, TDicomTag(0x0008, 0x0020)), ReadTag(task, TDicomTag(0x0008, 0x0030))));
}

void TDcmDataUtils::WritePatientStudyModule(TDcmDataUtilsTaskInfo& task) const
{
    // The module comes from the study record, not the patient record, because its values, such as
    // age and weight, hold for the time of the study.
    CopyRecordModule(*this, task, task.Study, false, "Patient Study Module");
}

void TDcmDataUtils::WriteStudyClassificationModule(TDcmDataUtilsTaskInfo& task) const
{
    CopyRecordModule(*this, task, task.Study, false, "Study Classification Module");
    // The merge can bring these elements in without a value. Only those that are present and empty
    // are removed; a filled one is kept.
    for (TDicomTag tag : {TDicomTag(0x0032, 0x000A), TDicomTag(0x0032, 0x000C), TDicomTag(0x0032, 0x4000)})
        if (Target(task).TagExists(tag) && Target(task).GetTagValue(tag).empty())
            RemoveTag(task, tag);
}

void TDcmDataUtils::WriteGeneralSeriesModule(TDcmDataUtilsTaskInfo& task) const
{
    CopySeriesModule(*this, task, "General Series Module");
    // Set after the copy on purpose: the modality has to fit the exported object, which need not
    // be of the same kind as the source series.
    SetTag(task, kModality, ExportTypeToModality(task.ExportType));
    // As with the study UID, a copied value wins, and a generated one is kept in the task so that
    // later outputs with the same task join the same series.
    if (ReadTag(task, kSeriesInstanceUid).empty()) {
        if (task.GeneratedSeriesUid.empty())
            task.GeneratedSeriesUid = CreateSeriesInstanceUid();
        SetTag(task, kSeriesInstanceUid, task.GeneratedSeriesUid);
    }
    // A series without a number of its own is series 1 of its study.
    if (ReadTag(task, kSeriesNumber).empty())
        SetTag(task, kSeriesNumber, "1");
    constexpr TDicomTag laterality(0x0020, 0x0060);
    // Export types 1 to 6 and 8 do not get an empty laterality; for the others the element is
    // added here and may be taken out again below. With type 9, no copied laterality and a body
    // part written, it is added and then removed; with no body part it stays, empty.
    if (!((task.ExportType >= 1 && task.ExportType <= 6) || task.ExportType == 8))
        EnsureTag(task, laterality);
    // Must come before the laterality test, which reads the body part this call leaves in the
    // output.
    WriteBodyPartExamined(task);
    // The series laterality belongs to paired body parts only: under the
    // jaw or the skull an empty one is left out (a copied value stays).
    if (!ReadTag(task, TDicomTag(0x0018, 0x0015)).empty() && ReadTag(task, laterality).empty())
        RemoveTag(task, laterality);
    WritePatientPosition(task);
    // Smallest and largest pixel value of the series: one output knows only its own pixels, so
    // copied limits could not be vouched for.
    RemoveTag(task, TDicomTag(0x0028, 0x0108));
    RemoveTag(task, TDicomTag(0x0028, 0x0109));
}

void TDcmDataUtils::WriteDXSeriesModule(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, kModality, ExportTypeToModality(task.ExportType));
    // The intent follows the same test that WriteSOPCommonModule uses to choose the instance UID.
    // Both must go on using it, so that an image marked for presentation also gets a UID of its
    // own.
    SetTag(task, TDicomTag(0x0008, 0x0068), IsForPresentationExport(task) ? "FOR PRESENTATION" : "FOR PROCESSING");
}

void TDcmDataUtils::WriteIntraOralSeriesModule(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, kModality, ExportTypeToModality(task.ExportType));
}

void TDcmDataUtils::WriteCTSeriesModule(TDcmDataUtilsTaskInfo& task) const
{
    SetTag(task, kModality, ExportTypeToModality(task.ExportType));
}

void TDcmDataUtils::WriteCRSeriesModule(TDcmDataUtilsTaskInfo& task) const
{
    // Unlike the other series modules of the export types, this one leaves the modality alone;
    // WriteGeneralSeriesModule sets it.
    WriteBodyPartExamined(task);
    WriteViewPosition(task);
}

void TDcmDataUtils::WriteSCEquipmentModule(TDcmDataUtilsTaskInfo& task) const
{
    // WSD is the DICOM conversion type for images that come from a workstation.
    SetTag(task, TDicomTag(0x0008, 0x0064), "WSD");
    SetTag(task, kModality, ExportTypeToModality(task.ExportType));
}

void TDcmDataUtils::WriteFrameOfReferenceModule(TDcmDataUtilsTaskInfo& task) const
{
    // Images with the same frame of reference UID share one coordinate system, so the series' UID
    // is reused whenever it has one. A generated UID is reported in ResultFlags, because another
    // call without a series UID would create a different one.
    std::string uid = task.Series.Get() ? GetSeriesFrameOfReferenceUid(task.Series->GetInfo()) : std::string();
    if (uid.empty()) {
        uid = CreateFrameOfReferenceUid();
        task.ResultFlags |= dcfNewFrameOfReferenceUid;
    }
    SetTag(task, TDicomTag(0x0020, 0x0052), uid);
    // The Position Reference Indicator must be present but may be empty.
    SetTag(task, TDicomTag(0x0020, 0x1040), "");
}

void TDcmDataUtils::WriteSOPCommonModule(TDcmDataUtilsTaskInfo& task) const
{
    std::string uid;
    // When a type 9 export is split into several outputs, each slice needs an instance UID of its
    // own, looked up by OutputIndex. Falling back to the image's UID would give all slices the
    // same one. With a single output, type 9 takes one of the branches below.
    if (task.ExportType == 9 && task.OutputCount > 1) {
        if (!GetSliceDicomInstanceUid(ImageXml(task), task.OutputIndex, uid) || uid.empty()) {
            uid = GuidToSopInstanceUid(CGuid(static_cast<unsigned char>(0)));
            task.ResultFlags |= dcfNewSopInstanceUid;
        }
    } else if (IsForPresentationExport(task)) {
        // A presentation export is a separate DICOM instance and may not share the UID of the
        // stored image, so it gets a new one each time. The dcfNewSopInstanceUid flag stays unset
        // here, unlike in the other two branches.
        uid = GuidToSopInstanceUid(CGuid(static_cast<unsigned char>(0)));
    } else {
        if (!GetDicomInstanceUid(ImageXml(task), uid) || uid.empty()) {
            // An image without a usable GUID gets a new UID (stored with it
            // by the caller): a missing GUID must not give every such image
            // the same UID.
            const std::string guid = GetImageGuid(ImageXml(task));
            tGuidBytes bytes;
            // The short-circuit matters: the bytes are compared only once the text has been
            // parsed. The GUIDs that CGuid builds from 1 and 2 are turned down as well, since
            // every image carrying one of them would end up with the same UID.
            const bool usable = CGuid::TextToBytes(guid, bytes) && !(bytes == CGuid(static_cast<unsigned char>(1)).GetUuid()) &&
                                !(bytes == CGuid(static_cast<unsigned char>(2)).GetUuid());
            uid = GuidToSopInstanceUid(usable ? CGuid(guid) : CGuid(static_cast<unsigned char>(0)));
            // Set also when the UID is derived from the image's own GUID, because the image XML
            // held no instance UID in either case.
            task.ResultFlags |= dcfNewSopInstanceUid;
        }
    }
    std::string sopClass;
    ExportTypeToSopClassUid(task.ExportType, sopClass);
    SetTag(task, TDicomTag(0x0008, 0x0016), sopClass);
    SetTag(task, TDicomTag(0x0008, 0x0018), uid);
    // ISO_IR 100 is Latin-1 and applies to the text of the whole data set, so values written by
    // the other modules have to be representable in it.
    SetTag(task, TDicomTag(0x0008, 0x0005), "ISO_IR 100");
    WriteInstanceNumber(task);
}

// ---- Equipment and image modules ----

void TDcmDataUtils::WriteGeneralEquipmentModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteManufacturer(task);
    // A configured institution name replaces the one in the output; an empty setting leaves
    // whatever is there untouched.
    if (!FInstitutionName.empty())
        SetTag(task, TDicomTag(0x0008, 0x0080), FInstitutionName);
    WriteManufacturerModelName(task);
    WriteDeviceSerialNumber(task);
    WriteSoftwareVersions(task);
}

void TDcmDataUtils::WriteEnhancedGeneralEquipmentModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteManufacturer(task);
    WriteManufacturerModelName(task);
    WriteDeviceSerialNumber(task);
    WriteSoftwareVersions(task);
}

void TDcmDataUtils::WriteGeneralImageModule(TDcmDataUtilsTaskInfo& task) const
{
    std::string date, time;
    GetExposureDateTime(ImageXml(task), date, time);
    // Date and time are read again as a pair, so that an exposure time without a date is not
    // combined with the date of another source.
    if (date.empty()) {
        std::string type;
        GetImageDateTime(ImageXml(task), date, time, type);
    }
    WriteInstanceNumber(task);
    WritePatientOrientation(task);
    WriteContentDate(task);
    WriteContentTime(task);
    WriteImageType(task);
    WriteAcquisitionNumber(task);
    // The pair read above is used only for acquired images. For others the acquisition date and
    // time are left as they stand in the output.
    if (IsAcquiredImage(task.Image)) {
        SetTag(task, TDicomTag(0x0008, 0x0022), date);
        SetTag(task, TDicomTag(0x0008, 0x0032), time);
    }
    // Images in Acquisition: a volume exported as 120 single slices gives 120 in each of them.
    if (task.ExportType == 9)
        SetTag(task, TDicomTag(0x0020, 0x1002), std::to_string(task.OutputCount));
    WriteImageComments(task);
    WriteBurnedInAnnotation(task);
    WriteLossyImageCompression(task);
    RemoveLossyImageCompressionRatio(task);
    RemoveLossyImageCompressionMethod(task);
    RemoveIconImageSequence(task);
    WritePresentationLUTShape(task);
    WriteIrradiationEventUID(task);
}

void TDcmDataUtils::WriteImagePlaneModule(TDcmDataUtilsTaskInfo& task) const
{
    WritePixelSpacing(task);
    WriteImageOrientationPatient(task);
    // OutputIndex selects the slice whose position is written, so this fits one slice per output.
    // Multi-frame objects pass the frame index through WritePlanePositionGroup instead.
    WriteImagePositionPatient(task, task.OutputIndex);
    WriteSliceThickness(task);
}

void TDcmDataUtils::WriteImagePixelModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteSamplesPerPixel(task);
    WritePhotometricInterpretation(task);
    // Rows are the height and Columns the width. Both come from PixelImage, which need not have
    // the size of task.Image, so PixelImage must be in its final form before this runs.
    SetTag(task, TDicomTag(0x0028, 0x0010), std::to_string(task.PixelImage->height));
    SetTag(task, TDicomTag(0x0028, 0x0011), std::to_string(task.PixelImage->width));
    WriteBitsAllocated(task);
    WriteBitsStored(task);
    WriteHighBit(task);
    WritePixelRepresentation(task);
    WritePlanarConfiguration(task);
    RemoveTag(task, TDicomTag(0x0028, 0x0034));
    // PixelMin and PixelMax must already describe the pixels in PixelImage;
    // WriteImageHistogramModule builds its range from the same two values.
    SetTag(task, TDicomTag(0x0028, 0x0106), std::to_string(task.PixelMin));
    SetTag(task, TDicomTag(0x0028, 0x0107), std::to_string(task.PixelMax));
    // Colour palettes, ICC profile, pixel data URL and padding limit describe particular stored
    // pixels. Any of them left over in the output could make a reader misinterpret the pixels
    // described here.
    for (TDicomTag tag : {TDicomTag(0x0028, 0x1101), TDicomTag(0x0028, 0x1102), TDicomTag(0x0028, 0x1103),
                          TDicomTag(0x0028, 0x1201), TDicomTag(0x0028, 0x1202), TDicomTag(0x0028, 0x1203),
                          TDicomTag(0x0028, 0x2000), TDicomTag(0x0028, 0x7FE0), TDicomTag(0x0028, 0x0121)})
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteXRayAcquisitionDoseModule(TDcmDataUtilsTaskInfo& task) const
{
    std::string doseText;
    GetDoseText(ImageXml(task), doseText);
    WriteKVP(task);
    WriteXRayTubeCurrent(task);
    // Tube current in microamperes, and below it exposure time in microseconds, are second forms
    // of values already written. They are removed so that they cannot contradict the main
    // elements.
    RemoveTag(task, TDicomTag(0x0018, 0x8151));
    WriteExposureTime(task);
    RemoveTag(task, TDicomTag(0x0018, 0x8150));
    double dose = 0;
    constexpr TDicomTag tag(0x0018, 0x115E);
    // DICOM gives the area dose product in dGy·cm², hence the factor: a dose text of 85 is written
    // as 0.85. Text that is not a number removes the element, so that no older dose stays behind.
    if (ParseNumber(doseText, dose))
        SetTag(task, tag, PlainNumber(dose * 0.01, 6));
    else
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteDXAnatomyImagedModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteImageLaterality(task);
    WriteAnatomicRegionSequence(task);
    WritePrimaryAnatomicStructureSequence(task);
}

void TDcmDataUtils::WriteDXImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteImageType(task);
    WriteSamplesPerPixel(task);
    WritePhotometricInterpretation(task);
    WriteBitsAllocated(task);
    WriteBitsStored(task);
    WriteHighBit(task);
    WritePixelRepresentation(task);
    // Declares the pixel values as linear to the X-ray intensity, with sign 1 meaning that lower
    // values stand for less intensity. Anything that inverts the pixels or applies a curve to them
    // has to be matched here.
    SetTag(task, TDicomTag(0x0028, 0x1040), "LIN");
    SetTag(task, TDicomTag(0x0028, 0x1041), "1");
    WriteRescaleIntercept(task);
    WriteRescaleSlope(task);
    WriteRescaleType(task);
    WritePresentationLUTShape(task);
    WriteLossyImageCompression(task);
    RemoveLossyImageCompressionRatio(task);
    RemoveLossyImageCompressionMethod(task);
    WritePatientOrientation(task);
    WriteBurnedInAnnotation(task);
    // With the lookup tables gone, window centre and width are the only display setting left, so a
    // viewer has no second one to choose. WriteVOILUTModule follows the same steps.
    RemoveVOILUTSequence(task);
    WriteWindowCenter(task);
    WriteWindowWidth(task);
    RemoveWindowExplanation(task);
}

void TDcmDataUtils::WriteDXDetectorModule(TDcmDataUtilsTaskInfo& task) const
{
    std::string name, type, cameraHwId, serialNumber;
    GetDeviceIdentity(ImageXml(task), name, type, cameraHwId, serialNumber);
    // The detector type must be present but may be empty, so an image without the original flag
    // gets an empty value and no guess.
    SetTag(task, TDicomTag(0x0018, 0x7004), GetOriginalFlag(ImageXml(task)) ? "DIRECT" : "");
    SetTag(task, TDicomTag(0x0018, 0x7006), name);
    SetTag(task, TDicomTag(0x0018, 0x700A), cameraHwId);
    EnsureTag(task, TDicomTag(0x0018, 0x702A));
    EnsureTag(task, TDicomTag(0x0018, 0x702B));
    WriteImagerPixelSpacing(task);
    WritePixelSpacing(task);
}

void TDcmDataUtils::WriteDXPositioningModule(TDcmDataUtilsTaskInfo& task) const { WritePositionerType(task); }

void TDcmDataUtils::WriteIntraOralImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WritePositionerType(task);
    WriteImageLaterality(task);
    WriteAnatomicRegionSequence(task);
    WritePrimaryAnatomicStructureSequence(task);
}

void TDcmDataUtils::WriteVLImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteImageType(task);
    WritePhotometricInterpretation(task);
    WriteBitsAllocated(task);
    WriteBitsStored(task);
    WriteHighBit(task);
    WritePixelRepresentation(task);
    WriteSamplesPerPixel(task);
    WritePlanarConfiguration(task);
    WriteContentTime(task);
    WriteLossyImageCompression(task);
    WriteWindowCenter(task);
    WriteWindowWidth(task);
    WriteAnatomicRegionSequence(task);
    WritePrimaryAnatomicStructureSequence(task);
}

void TDcmDataUtils::WriteOverlayPlaneModule(TDcmDataUtilsTaskInfo& task) const
{
    int columns = 0, rows = 0, originColumn = 0, originRow = 0;
    std::string hex;
    // An image without an overlay, or with one of no area, gets no overlay elements at all; a
    // partly filled group would be invalid.
    if (!CreateOverlayBitPlane(columns, rows, hex, originColumn, originRow, task.Image) || columns <= 0 || rows <= 0)
        return;
    SetTag(task, TDicomTag(0x6000, 0x0010), std::to_string(rows));
    SetTag(task, TDicomTag(0x6000, 0x0011), std::to_string(columns));
    SetTag(task, TDicomTag(0x6000, 0x0040), "G");
    // DICOM wants the row first, the reverse of the order in which CreateOverlayBitPlane returns
    // the origin: column 5 and row 3 are written as 3\5.
    SetTagValues(task, TDicomTag(0x6000, 0x0050), {std::to_string(originRow), std::to_string(originColumn)});
    // One bit allocated at bit position 0 says that the overlay has its own bit plane in Overlay
    // Data and is not hidden in spare bits of the pixels.
    SetTag(task, TDicomTag(0x6000, 0x0100), "1");
    SetTag(task, TDicomTag(0x6000, 0x0102), "0");
    // The bit plane is already in the data set's hexadecimal form.
    Target(task).SetTagValue(hex, TDicomTag(0x6000, 0x3000));
    // Overlay Data may be OB or OW, so the tag alone does not settle the VR and it is set
    // explicitly.
    Target(task).SetTagVR("OB", TDicomTag(0x6000, 0x3000));
    SetTag(task, TDicomTag(0x6000, 0x0045), "USER");
}

void TDcmDataUtils::WriteVOILUTModule(TDcmDataUtilsTaskInfo& task) const
{
    RemoveVOILUTSequence(task);
    WriteWindowCenter(task);
    WriteWindowWidth(task);
    RemoveWindowExplanation(task);
}

void TDcmDataUtils::WriteImageHistogramModule(TDcmDataUtilsTaskInfo& task) const
{
    const int first = task.PixelMin;
    const int last = task.PixelMax;
    // One bin per pixel value up to 256 bins, and at least one even if the range is empty or
    // reversed. A range of 10 to 19 gives 10 bins; 0 to 4095 holds 4096 values and is held at 256
    // bins, so each has to cover 16 values.
    const int bins = std::clamp(last - first + 1, 1, 256);
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);
    int width = 1;
    ComputeImageHistogram(first, last, bins, width, counts.data(), task.PixelImage);
    TDcmXmlInfo& info = Target(task);
    if (!info.OpenSequence(true, TDicomTag(0x0060, 0x3000)))
        return;
    if (info.AddItem()) {
        WriteDicomValue(info, TDicomTag(0x0060, 0x3002), std::to_string(bins));
        WriteDicomValue(info, TDicomTag(0x0060, 0x3004), std::to_string(first));
        WriteDicomValue(info, TDicomTag(0x0060, 0x3006), std::to_string(last));
        WriteDicomValue(info, TDicomTag(0x0060, 0x3008), std::to_string(width));
        WriteDicomValue(info, TDicomTag(0x0060, 0x3010), "");
        std::vector<std::string> values;
        values.reserve(counts.size());
        for (int count : counts)
            values.push_back(std::to_string(count));
        WriteDicomValues(info, TDicomTag(0x0060, 0x3020), values);
        info.CloseItem();
    }
    info.CloseSequence();
}

void TDcmDataUtils::WriteAcquisitionContextModule(TDcmDataUtilsTaskInfo& task) const
{
    EmptySequence(task, TDicomTag(0x0040, 0x0555));
}

void TDcmDataUtils::WriteCTImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteImageType(task);
    WriteSamplesPerPixel(task);
    WritePhotometricInterpretation(task);
    WriteBitsAllocated(task);
    WriteBitsStored(task);
    WriteHighBit(task);
    WriteRescaleIntercept(task);
    WriteRescaleSlope(task);
    WriteRescaleType(task);
    // In this single-frame form the exposure values stand at the top level; for enhanced CT,
    // WriteCTExposureGroup puts time and current into a functional group.
    WriteKVP(task);
    WriteAcquisitionNumber(task);
    WriteExposureTime(task);
    WriteXRayTubeCurrent(task);
    WriteAnatomicRegionSequence(task);
    WritePrimaryAnatomicStructureSequence(task);
}

void TDcmDataUtils::WriteCRImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WritePhotometricInterpretation(task);
    WriteKVP(task);
    WriteExposureTime(task);
    WriteXRayTubeCurrent(task);
    WriteImagerPixelSpacing(task);
    WritePixelSpacing(task);
    WriteAnatomicRegionSequence(task);
    WritePrimaryAnatomicStructureSequence(task);
}

void TDcmDataUtils::WriteSCImageModule(TDcmDataUtilsTaskInfo& task) const
{
    // Removed so that Pixel Spacing is the only statement of size; two spacings that differ would
    // leave measurements ambiguous.
    RemoveNominalScannedPixelSpacing(task);
    WritePixelSpacing(task);
}

void TDcmDataUtils::WriteMultiFrameModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteNumberOfFrames(task);
    // The pointer names the element that tells the frames apart, so it has to agree with what
    // WriteSCMultiFrameVectorModule keeps: frame labels from two frames on, and none for a single
    // frame.
    WriteFrameIncrementPointer(task);
}

void TDcmDataUtils::WriteSCMultiFrameImageModule(TDcmDataUtilsTaskInfo& task) const
{
    WriteBurnedInAnnotation(task);
    WritePresentationLUTShape(task);
    WriteRescaleIntercept(task);
    WriteRescaleSlope(task);
    WriteRescaleType(task);
    WriteFrameIncrementPointer(task);
    RemoveNominalScannedPixelSpacing(task);
    WritePixelSpacing(task);
}

void TDcmDataUtils::WriteSCMultiFrameVectorModule(TDcmDataUtilsTaskInfo& task) const
{
    const unsigned n = task.PixelImage->frameCount;
    RemoveTag(task, TDicomTag(0x0018, 0x1065));
    RemoveTag(task, TDicomTag(0x0018, 0x2001));
    if (n < 2) {
        RemoveTag(task, TDicomTag(0x0018, 0x2002));
    } else {
        // The labels are simply the 1-based frame numbers, one per frame as the vector requires:
        // three frames give 1\2\3.
        std::vector<std::string> labels;
        for (unsigned i = 1; i <= n; ++i)
            labels.push_back(std::to_string(i));
        SetTagValues(task, TDicomTag(0x0018, 0x2002), labels);
    }
    for (TDicomTag tag :
         {TDicomTag(0x0018, 0x2003), TDicomTag(0x0018, 0x2004), TDicomTag(0x0018, 0x2005), TDicomTag(0x0018, 0x2006)})
        RemoveTag(task, tag);
}

// ---- Enhanced CT ----

void TDcmDataUtils::WritePixelMeasuresGroup(TDcmDataUtilsTaskInfo& task) const
{
    // The writers that fill top-level tags for single-frame images are reused here; inside the
    // open group item the same tags apply to the frames.
    WriteGroup(task, TDicomTag(0x0028, 0x9110), [&] {
        WritePixelSpacing(task);
        WriteSliceThickness(task);
    });
}

void TDcmDataUtils::WriteDerivationImageGroup(TDcmDataUtilsTaskInfo& task) const
{
    EmptySequence(task, TDicomTag(0x0008, 0x9124));
}

void TDcmDataUtils::WriteFrameAnatomyGroup(TDcmDataUtilsTaskInfo& task) const
{
    WriteGroup(task, TDicomTag(0x0020, 0x9071), [&] {
        std::string laterality;
        SetTag(task, TDicomTag(0x0020, 0x9072), GetImageLaterality(task, laterality));
        WriteAnatomicRegionSequence(task);
        WritePrimaryAnatomicStructureSequence(task);
    });
}

void TDcmDataUtils::WriteIrradiationEventIdentificationGroup(TDcmDataUtilsTaskInfo& task) const
{
    WriteGroup(task, TDicomTag(0x0018, 0x9477), [&] { WriteIrradiationEventUID(task); });
}

void TDcmDataUtils::WriteCTImageFrameTypeGroup(TDcmDataUtilsTaskInfo& task) const
{
    WriteGroup(task, TDicomTag(0x0018, 0x9329), [&] {
        std::vector<std::string> values;
        GetImageTypeValues(task, values);
        // The image type values are stored under Frame Type here, since inside a group they
        // describe the frames and not the whole object.
        SetTagValues(task, TDicomTag(0x0008, 0x9007), values);
        WritePixelPresentation(task);
        WriteVolumetricProperties(task);
        WriteVolumeBasedCalculationTechnique(task);
    });
}

void TDcmDataUtils::WriteCTExposureGroup(TDcmDataUtilsTaskInfo& task) const
{
    // The frames are derived, so the group is optional; once present it must
    // give time, current, their product and the modulation. It is written
    // when the device data holds the exposure time and the tube current, and
    // left out otherwise.
    std::string kV, mA, time;
    GetExposureValues(ImageXml(task), kV, mA, time);
    double seconds = 0, current = 0;
    if (!ParseNumber(time, seconds) || !ParseNumber(mA, current)) {
        // Deleted, not just skipped, so that a group already in the open item does not survive
        // with older numbers.
        Target(task).DeleteTag(TDicomTag(0x0018, 0x9321));
        return;
    }
    WriteGroup(task, TDicomTag(0x0018, 0x9321), [&] {
        // DICOM wants milliseconds, mA and mAs here: 0.5 s at 8 mA gives 500, 8 and 4. The product
        // uses the time in seconds, so the factor of 1000 must not be carried into it.
        SetTag(task, TDicomTag(0x0018, 0x9328), PlainNumber(seconds * 1000));
        SetTag(task, TDicomTag(0x0018, 0x9330), PlainNumber(current));
        SetTag(task, TDicomTag(0x0018, 0x9332), PlainNumber(seconds * current));
        SetTag(task, TDicomTag(0x0018, 0x9323), "NONE");
    });
}

void TDcmDataUtils::WriteCTXRayDetailsGroup(TDcmDataUtilsTaskInfo& task) const
{
    // Once present the group must name the focal spots and the filter, which
    // the device data does not hold: it is left out (optional for derived
    // frames); the tube voltage travels in the image XML of the private
    // element.
    Target(task).DeleteTag(TDicomTag(0x0018, 0x9325));
}

void TDcmDataUtils::WritePixelValueTransformationGroup(TDcmDataUtilsTaskInfo& task) const
{
    WriteGroup(task, TDicomTag(0x0028, 0x9145), [&] {
        WriteRescaleIntercept(task);
        WriteRescaleSlope(task);
        WriteRescaleType(task);
    });
}

void TDcmDataUtils::WriteFrameContentGroup(TDcmDataUtilsTaskInfo& task) const
{
    // Creates the item with nothing in it; SetDimensionIndexValue fills in the frame's index
    // afterwards.
    WriteGroup(task, TDicomTag(0x0020, 0x9111), [] {});
}

void TDcmDataUtils::WritePlanePositionGroup(TDcmDataUtilsTaskInfo& task, int frameIndex) const
{
    WriteGroup(task, TDicomTag(0x0020, 0x9113), [&] { WriteImagePositionPatient(task, frameIndex); });
}

void TDcmDataUtils::WritePlaneOrientationGroup(TDcmDataUtilsTaskInfo& task) const
{
    WriteGroup(task, TDicomTag(0x0020, 0x9116), [&] { WriteImageOrientationPatient(task); });
}

void TDcmDataUtils::WriteMultiFrameFunctionalGroupsModule(TDcmDataUtilsTaskInfo& task) const
{
    TDcmXmlInfo& info = Target(task);
    const unsigned n = task.PixelImage->frameCount;
    // The shared sequence has one item for what is the same in every frame, the per-frame sequence
    // below one item per frame. DICOM allows a functional group in only one of the two, so a group
    // moved from one to the other must be taken out of its old place.
    if (info.OpenSequence(true, TDicomTag(0x5200, 0x9229))) {
        if (info.AddItem()) {
            WritePixelMeasuresGroup(task);
            WriteDerivationImageGroup(task);
            WriteFrameAnatomyGroup(task);
            WriteIrradiationEventIdentificationGroup(task);
            WriteCTImageFrameTypeGroup(task);
            WriteCTExposureGroup(task);
            WriteCTXRayDetailsGroup(task);
            WritePixelValueTransformationGroup(task);
            info.CloseItem();
        }
        info.CloseSequence();
    }
    if (info.OpenSequence(true, TDicomTag(0x5200, 0x9230))) {
        for (unsigned i = 0; i < n; ++i) {
            if (!info.AddItem())
                continue;
            WriteFrameContentGroup(task);
            // Has to follow WriteFrameContentGroup, which deletes and recreates the sequence and
            // would wipe out an index written earlier. The index counts from 1 while the position
            // below uses the 0-based frame: the first frame has index 1 and the position of slice
            // 0.
            SetDimensionIndexValue(info, i + 1);
            WritePlanePositionGroup(task, static_cast<int>(i));
            WritePlaneOrientationGroup(task);
            info.CloseItem();
        }
        info.CloseSequence();
    }
    // These are top-level elements, so they are written only after both sequences are closed;
    // earlier they would end up inside an item.
    WriteInstanceNumber(task);
    WriteContentDate(task);
    WriteContentTime(task);
    WriteNumberOfFrames(task);
    // Concatenation elements and the representative frame number: all frames are in this one
    // object, so copied values that call it part of a larger set would be wrong.
    for (TDicomTag tag : {TDicomTag(0x0020, 0x9228), TDicomTag(0x0028, 0x6010), TDicomTag(0x0020, 0x9161),
                          TDicomTag(0x0020, 0x9162), TDicomTag(0x0020, 0x9163)})
        RemoveTag(task, tag);
}

void TDcmDataUtils::WriteMultiFrameDimensionModule(TDcmDataUtilsTaskInfo& task) const
{
    // One dimension: the frames run along the slice direction, indexed by
    // their Image Position (Patient) in the Plane Position group; each
    // frame's Frame Content item holds its 1-based place.
    const std::string organization = MakeDicomUid(kDimensionOrganizationUidKind, CGuid(0));
    constexpr TDicomTag organizationUid(0x0020, 0x9164);
    TDcmXmlInfo& info = Target(task);
    info.DeleteTag(kDimensionOrganizationSequence);
    if (info.OpenSequence(true, kDimensionOrganizationSequence)) {
        if (info.AddItem()) {
            SetTag(task, organizationUid, organization);
            info.CloseItem();
        }
        info.CloseSequence();
    }
    info.DeleteTag(kDimensionIndexSequence);
    if (info.OpenSequence(true, kDimensionIndexSequence)) {
        if (info.AddItem()) {
            // Must be the same UID as in the organization sequence above, because it ties this
            // index to that organization. It is therefore created once per call and used twice.
            SetTag(task, organizationUid, organization);
            SetTag(task, TDicomTag(0x0020, 0x9165), "0020,0032");
            SetTag(task, TDicomTag(0x0020, 0x9167), "0020,9113");
            info.CloseItem();
        }
        info.CloseSequence();
    }
}

void TDcmDataUtils::WriteEnhancedCTImageModule(TDcmDataUtilsTaskInfo& task) const
{
    // The image type and the three values after it also appear in WriteCTImageFrameTypeGroup. The
    // top level summarises the frames, so a change in one place has to be made in the other too.
    WriteImageType(task);
    WritePixelPresentation(task);
    WriteVolumetricProperties(task);
    WriteVolumeBasedCalculationTechnique(task);
    WriteAcquisitionDateTime(task);
    RemoveTag(task, TDicomTag(0x0018, 0x9073));
    // These sequences refer to other images and presentation states; copied references might point
    // to objects the receiver does not have.
    for (TDicomTag tag : {TDicomTag(0x0008, 0x9092), TDicomTag(0x0008, 0x9154), TDicomTag(0x0008, 0x9237)})
        RemoveTag(task, tag);
    WriteSamplesPerPixel(task);
    WritePhotometricInterpretation(task);
    WriteBitsAllocated(task);
    WriteBitsStored(task);
    WriteHighBit(task);
    // Content Qualification: reconstructions and CBCT volumes count as regular product output, and
    // every other image type is marked SERVICE.
    SetTag(task, TDicomTag(0x0018, 0x9004),
           task.ImageType == rqitReconstruction || task.ImageType == rqitCBCTVolume ? "PRODUCT" : "SERVICE");
    WriteImageComments(task);
    WriteBurnedInAnnotation(task);
    WriteLossyImageCompression(task);
    RemoveLossyImageCompressionRatio(task);
    RemoveLossyImageCompressionMethod(task);
    WritePresentationLUTShape(task);
    RemoveIconImageSequence(task);
}
