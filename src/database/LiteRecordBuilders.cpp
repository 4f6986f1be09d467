#include "database/LiteRecordBuilders.h"

#include "coretal/SafePath.h"
#include "database/ExportedImages.h"
#include "database/PatientFunctions.h"
#include "database/RecordXml.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/DateTimeConv.h"

TRQLiteFileLookup::TRQLiteFileLookup(const TRQLiteDBFileVector& files)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].Valid) {
            Index[LowerTextAscii(files[i].GetFileName())].push_back(static_cast<int>(i));
        }
    }
}

int TRQLiteFileLookup::Find(const TRQLiteDBFileVector& files, const std::string& folder,
                            const std::string& name) const
{
    const std::string path = SafeJoinPath(folder, name);
    if (path.empty()) {
        return -1;
    }
    TRQLiteDBFile probe;
    probe.Path = folder;
    probe.Name = name;
    auto found = Index.find(LowerTextAscii(probe.GetFileName()));
    if (found == Index.end()) {
        return -1;
    }
    for (int index : found->second) {
        if (!files[static_cast<std::size_t>(index)].Used) {
            return index;
        }
    }
    return -1;
}

bool ReadPatient(const TRQLiteDBFile& file, CSafePtr<CPatient>& patient)
{
    patient.Reset();
    // Read in place: the block is only read and turned into text here.
    const tXmlTreeNodePtr copy = GetChildPath(file.Xml, "exported_images/current_series/patient");
    if (!copy.Get()) {
        return false;
    }
    const std::string guid = TrimBlanks(copy->GetAttributeChildValue("guid"));
    patient = CSafePtr<CPatient>(IsParsableGuidText(guid) ? new CPatient(CGuid(guid)) : new CPatient());
    patient->SetXml(copy->GetXml());
    return true;
}

bool ReadStudy(const TRQLiteDBFile& file, const CGuid& patientGuid, CSafePtr<CStudy>& study)
{
    study.Reset();
    const tXmlTreeNodePtr copy = GetChildPath(file.Xml, "exported_images/current_series/study");
    if (!copy.Get()) {
        return false;
    }
    const std::string guid = TrimBlanks(copy->GetAttributeChildValue("guid"));
    study = CSafePtr<CStudy>(IsParsableGuidText(guid) ? new CStudy(patientGuid, CGuid(guid)) : new CStudy(patientGuid));
    study->SetXml(copy->GetXml());
    if (TrimBlanks(study->GetValue("DICOM_instance_uid")).empty()) {
        study->SetValue("DICOM_instance_uid", CreateStudyInstanceUid());
    }
    return true;
}

bool ReadSeries(const TRQLiteDBFile& file, const std::string& studyGuid, CSafePtr<CImageSeries>& series)
{
    TRQImageType modality = GetImageModality(file.Xml);
    if (modality == rqitUnknown) {
        modality = rqitPhoto;
    }
    const tXmlTreeNodePtr copy = GetChildPath(file.Xml, "exported_images/current_series/image_series");
    if (copy.Get()) {
        const std::string guid = GetSeriesGuid(copy);
        series = CSafePtr<CImageSeries>(new CImageSeries(IsParsableGuidText(guid) ? CGuid(guid) : CGuid(0)));
        series->SetXml(copy->GetXml());
        series->SetInfoValue("study_guid", studyGuid);
        if (TrimBlanks(series->GetInfoValue("DICOM_uid")).empty()) {
            series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
        }
    } else {
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid(0)));
        series->SetInfoValue("study_guid", studyGuid);
        series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
        // The image's own date and time, copied as stored (ISO text).
        std::string date, time, type;
        GetImageDateTime(file.Xml, date, time, type);
        SetSeriesDateTime(series->GetInfo(), date, time, type);
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesClosingAccepted(series->GetInfo(), true);
    return true;
}

int GetBoundedSlotCount(const tXmlTreeNodePtr& templateNode)
{
    const std::string text = TrimBlanks(templateNode->GetAttributeChildValue("slot_count"));
    long count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        count = count * 10 + (c - '0');
        if (count > 1000000) {
            break;
        }
    }
    if (text.empty()) {
        return 0;
    }
    // A slot count from a file cannot exceed the slots it actually holds.
    const long present = static_cast<long>(templateNode->GetChildCount());
    return static_cast<int>(count < present ? count : present);
}

bool ReadFMS(const TRQLiteDBFile& file, const std::string& studyGuid, CSafePtr<CFMSeries>& fms,
             const std::vector<TRQLiteFMSImageInfo>& infos)
{
    fms.Reset();
    tXmlTreeNodePtr copy;
    if (!GetExportedFullMouthSeries(file.Xml, copy)) {
        return false;
    }
    RepointFmsSlots(copy, [&](const std::string& name) {
        for (const TRQLiteFMSImageInfo& info : infos) {
            if (SameTextNoCase(info.FileName, name)) {
                return info.SeriesGuid;
            }
        }
        return std::string();
    });
    return MakeFMS(studyGuid, fms, copy);
}

bool MakeFMS(const std::string& studyGuid, CSafePtr<CFMSeries>& fms, const tXmlTreeNodePtr& node)
{
    fms.Reset();
    if (!node.Get()) {
        return false;
    }
    if (node->GetAttributeChildValue("date").empty() || node->GetAttributeChildValue("time").empty()) {
        const TDateTime now = NowDateTime();
        WriteValueChild(*node, "date", DateToIsoText(now));
        WriteValueChild(*node, "time", TimeToIsoText(now));
    }
    WriteValueChild(*node, "study_guid", studyGuid);
    WriteValueChild(*node->GetOrAddChild("temp_data"), "closing_accepted", "1");
    const std::string guid = node->GetAttributeChildValue("guid");
    fms = CSafePtr<CFMSeries>(IsParsableGuidText(guid) ? new CFMSeries(CGuid(guid)) : new CFMSeries());
    // The carried XML is taken as it is; GetXml writes the record's identity.
    fms->GetXmlNode()->ParseXml(node->GetXml(), false);
    return true;
}

bool GetSliceScoutImageGuids(const tXmlTreeNodePtr& xml, std::string& scoutGuid, std::string& sourceGuid)
{
    scoutGuid.clear();
    sourceGuid.clear();
    tXmlTreeNodePtr scout = xml.Get() ? xml->GetChild("slice_scout_image") : tXmlTreeNodePtr();
    if (!scout.Get()) {
        return false;
    }
    std::size_t pos = 0;
    if (!scout->FindChild("scout_image_guid", true, nullptr, 0, pos) ||
        !scout->FindChild("source_image_guid", true, nullptr, 0, pos)) {
        return false;
    }
    scoutGuid = scout->GetAttributeChildValue("scout_image_guid");
    sourceGuid = scout->GetAttributeChildValue("source_image_guid");
    return true;
}

void SetSliceScoutImageGuids(const tXmlTreeNodePtr& xml, const std::string& scoutGuid, const std::string& sourceGuid)
{
    if (!xml.Get()) {
        return;
    }
    tXmlTreeNodePtr scout = xml->GetOrAddChild("slice_scout_image");
    WriteValueChild(*scout, "scout_image_guid", scoutGuid);
    WriteValueChild(*scout, "source_image_guid", sourceGuid);
}
