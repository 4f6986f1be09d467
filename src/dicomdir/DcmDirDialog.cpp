/*
 * Walks the records selected in a DICOMDIR and turns them into patients, studies, series and
 * images that the owner accepts or refuses through callbacks. Patients and studies are offered as
 * soon as their record is read, while a series stays open in the walk state until a later record
 * or the end of the list closes it, because its images follow it. A refusal passes down: studies
 * of a refused patient and series of a refused study are not offered. Refused items collect in
 * ImportEntries and unloadable files in ImportFailures; both are reported after the walk and make
 * the import fail. The constructor also ties the background loaders and the image saver to the
 * dialog's handlers.
 */
#include "dicomdir/DcmDirDialog.h"

#include "coretal/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include "coretal/MessageSink.h"
#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "dicomdir/DcmDirFileIds.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/ThumbLoadThread.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

namespace {

// Group 0004 holds the directory's own attributes. The records sit in one flat sequence, so the
// walk learns the level of a record from its type and its parent from the records read before it.
constexpr TDicomTag kDirectoryRecordSequence(0x0004, 0x1220);
constexpr TDicomTag kDirectoryRecordType(0x0004, 0x1430);
constexpr TDicomTag kReferencedFileId(0x0004, 0x1500);
constexpr TDicomTag kReferencedSopClass(0x0004, 0x1510);

// Gives -1 for anything that is not wholly an int, the same value the slice fields start with. "
// 12 " gives 12; "12.5" stops at position 2 of 4 and gives -1; an empty or overflowing text gives
// -1 too.
int ParseInt(const std::string& text)
{
    const std::string trimmed = TrimWhiteSpace(text);
    if (trimmed.empty())
        return -1;
    try {
        std::size_t pos = 0;
        int value = std::stoi(trimmed, &pos);
        return pos == trimmed.size() ? value : -1;
    } catch (...) {
        return -1;
    }
}

TDcmDataUtils& Utils() { return *GetDefaultDcmDataUtils(); }

// The data set text with the DICOMDIR bookkeeping attributes removed.
std::string StripRecordTags(const std::string& xml)
{
    CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo(xml));
    TDcmDataUtils::RemoveDicomDirRecordTags(info);
    return info->GetXml();
}

}  // namespace

// ---- The walk of an import ----

struct TDcmDirDialog::TWalk {
    // The records the walk is currently inside. They must change only after the open series was
    // closed, since AddCurrentSeries files that series under the Patient and Study found here.
    TPatientPtr Patient;
    TStudyPtr Study;
    TSeriesPtr Series;
    // Whether the owner accepted the current patient and study. The negated flags are passed down
    // as patientFailed and studyFailed.
    bool PatientAdded = false;
    bool StudyAdded = false;
    // CT slices of the open series, gathered unloaded until AddCurrentSeries knows how many there
    // are; it empties the list whenever it closes a series.
    TCBCTImportInfoVector CtSlices;
    // Maps an image group GUID as read to the series UID given out for it, so that series split
    // from one group during this walk end up with the same UID again.
    std::map<std::string, std::string> SeriesUidMap;
    // Maps an image group GUID as read to its replacement. Like the UID map it lasts for one walk,
    // so the members of a group stay together within one import.
    std::map<std::string, std::string> GroupGuidMap;
};

TDcmDirDialog::TDcmDirDialog()
{
    LoadImageFile = [](const std::string& fileName) {
        CImageFormatContainer container;
        return container.Load(fileName.c_str(), true);
    };
    ShowErrorBox = [](const std::string& text) { ShowUserMessage(eUserMessageKind::Error, text); };
    ImportLoader = std::make_unique<TThumbLoadThread>();
    // Looks up LoadImageFile at each call instead of copying it here, so a loader the owner sets
    // later is used as well; an emptied one yields a null image.
    ImportLoader->LoadFile = [this](const std::string& fileName) {
        return LoadImageFile ? LoadImageFile(fileName) : TImagePtr();
    };
    ImportLoader->OnFileReady = [this](TThumbLoadThread*, const TImagePtr& image, int index, const std::string&,
                                       const TSeriesPtr&) { OnImportLoaderFileReady(image, index); };
    ThumbLoader = std::make_unique<TThumbLoadThread>();
    ThumbLoader->OnFileReady = [this](TThumbLoadThread*, const TImagePtr& image, int index, const std::string&,
                                      const TSeriesPtr& series) { OnThumbLoaderFileReady(image, index, series); };
    auto onError = [this](TThumbLoadThread*, const std::string& message) {
        TRQError error(message, 2, "TDcmDirDialog", "ThumbLoadThread", "", false);
        HandleErrorMessage(error);
    };
    ImportLoader->OnError = onError;
    ThumbLoader->OnError = onError;
    SetSettingsPath("");
}

// The explicit resets matter because members are destroyed in reverse order of declaration: left
// to themselves, the loaders would outlive Saver and the other members declared after them, while
// their callbacks still use this object.
TDcmDirDialog::~TDcmDirDialog()
{
    if (Saver)
        Saver->Stop();
    // The workers end before anything they report to goes.
    ImportLoader.reset();
    ThumbLoader.reset();
}

void TDcmDirDialog::SetImageSaver(std::unique_ptr<IDcmDirImageSaver> saver)
{
    // A null saver is allowed and just removes the former one; otherwise the handlers are bound to
    // the new saver after the move.
    Saver = std::move(saver);
    if (!Saver)
        return;
    Saver->OnFileReady = [this](const std::string& fileName, bool written) {
        if (!written)
            FailedFiles.push_back(fileName);
        if (Progress) {
            Progress->SetText(Translate("Saving DICOM files") + "\n\n" + fileName);
            PumpMessages();
        }
    };
    Saver->OnAllFilesReady = [this] {
        // Set before the messages are pumped, because code run from there may already look at the
        // flag.
        SaverDone = true;
        if (Progress) {
            Progress->SetProgress(Progress->GetProgress() + 1);
            PumpMessages();
        }
    };
}

void TDcmDirDialog::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(this, error);
}

void TDcmDirDialog::PumpMessages()
{
    if (Progress)
        Progress->ProcessMessages();
}

void TDcmDirDialog::PerformImport()
{
    // The import runs with or without a progress dialog; only the outcome shown to the user
    // depends on it. An aborted walk, a refused item or an unloadable file all end in ClickCancel.
    const bool ok = CreateClassesFromXml(SelectionXml);
    if (!Progress)
        return;
    if (ok) {
        Progress->SetText(Translate("Selected DICOMDIR data was imported successfully"));
        Progress->SetProgress(Progress->GetMaxProgress());
    } else {
        Progress->ClickCancel();
    }
}

// Puts the patient's name before the text when the DICOM data gives one, as in "Name: importing
// study data...". With step the bar moves on by one; image records pass false and change only the
// text, so the bar counts patients, studies and newly started series.
void TDcmDirDialog::NotifyUserOfImportProgress(const TPatientPtr& patient, const std::string& text, bool step)
{
    std::string prefix;
    std::string data;
    if (patient.Get() && Utils().GetPatientDicomData(patient.Get(), data)) {
        std::string name = Utils().GetPatientNameFromDicomData(data);
        if (!TrimWhiteSpace(name).empty())
            prefix = name;
    }
    if (!TrimWhiteSpace(prefix).empty())
        prefix += ": ";
    if (!Progress)
        return;
    if (step)
        Progress->SetProgress(Progress->GetProgress() + 1);
    Progress->SetText(prefix + text);
    Progress->ForceUpdate();
}

// Returns true only when the whole list was walked and nothing was refused, unloadable or aborted.
// What the owner accepted before an abort or error is not taken back here.
bool TDcmDirDialog::CreateClassesFromXml(const std::string& xml)
{
    bool result = true;
    ImportEntries.clear();
    ImportFailures.clear();
    AbortRequested = false;
    TDcmXmlInfo info(xml);
    if (!info.OpenSequence(false, kDirectoryRecordSequence)) {
        TRQError error("Internal error: couldn't find DICOMDIR record sequence in xml.", 2, "TDcmDirDialog",
                       "CreateClassesFromXml", "", false);
        HandleErrorMessage(error);
        result = false;
    } else {
        TWalk walk;
        const std::string folder = fs::path(ImportFileName).parent_path().string();
        bool aborted = false;
        try {
            for (bool first = true; info.OpenNextItem(!first); first = false) {
                const std::string type = TrimWhiteSpace(info.GetTagValue(kDirectoryRecordType));
                const std::string recordXml = info.GetCurrentItemXml();
                if (type == "PATIENT") {
                    // Closes the former patient's last series first, while walk.Patient,
                    // walk.Study and StudyAdded still describe its parents. The same order holds
                    // for a study record.
                    AddCurrentSeries(walk.Series, walk, !walk.StudyAdded);
                    TPatientPtr patient(new CPatient(CGuid(0)));
                    // The record text must be stored first, as DicomDataToPatient fills the
                    // patient's own fields from it. Studies and series are built in the same two
                    // steps.
                    Utils().SetPatientDicomData(recordXml, patient.Get());
                    Utils().DicomDataToPatient(patient.Get());
                    walk.Patient = patient;
                    // A new patient has no study yet: a series that follows
                    // without its STUDY record must not join the former one.
                    walk.Study = TStudyPtr();
                    walk.StudyAdded = false;
                    NotifyUserOfImportProgress(walk.Patient, Translate("importing patient data..."), true);
                    walk.PatientAdded = AddCurrentPatient(walk.Patient, false);
                } else if (type == "STUDY") {
                    AddCurrentSeries(walk.Series, walk, !walk.StudyAdded);
                    if (!walk.Patient.Get())
                        throw std::runtime_error("study without patient");
                    TStudyPtr study(new CStudy(walk.Patient->GetGuid()));
                    Utils().SetStudyDicomData(recordXml, study.Get());
                    Utils().DicomDataToStudy(study.Get());
                    walk.Study = study;
                    NotifyUserOfImportProgress(walk.Patient, Translate("importing study data..."), true);
                    // A study of a refused patient is not offered: AddCurrentStudy then only
                    // records it as refused, which in turn keeps its series from being offered.
                    walk.StudyAdded = AddCurrentStudy(walk.Study, walk.Patient, !walk.PatientAdded);
                } else if (type == "SERIES") {
                    if (!walk.Study.Get())
                        throw std::runtime_error("series without study");
                    // Consecutive SERIES records with the same Series Instance UID continue the
                    // open series; a different UID, or no open series, starts a new one. After a
                    // patient or study record there is never an open series, so equal UIDs are not
                    // joined across studies.
                    bool startNew = !walk.Series.Get();
                    if (!startNew)
                        startNew = Utils().GetSeriesInstanceUidFromDicomData(recordXml) !=
                                   Utils().GetSeriesInstanceUid(walk.Series->GetInfo());
                    if (startNew) {
                        NotifyUserOfImportProgress(walk.Patient, Translate("importing series data..."), true);
                        AddCurrentSeries(walk.Series, walk, !walk.StudyAdded);
                        // A series without group gets a UID of its own.
                        walk.Series = CreateNewSeries(recordXml);
                    }
                } else if (type == "IMAGE") {
                    NotifyUserOfImportProgress(walk.Patient, Translate("importing image data..."), false);
                    if (!walk.Series.Get())
                        throw std::runtime_error("image without series");
                    TCBCTImportInfo slice;
                    std::string path;
                    // Only files inside the DICOMDIR's folder are opened.
                    ResolveDicomFileId(folder, info.GetTagValue(kReferencedFileId), path);
                    // An empty path marks a file ID that could not be resolved; the code further
                    // on tests for it instead of trying to load.
                    slice.FileName = path;
                    slice.SopClassUid = TrimWhiteSpace(info.GetTagValue(kReferencedSopClass));
                    slice.SeriesInstanceUid = TrimWhiteSpace(ReadDicomValue(info, TDicomTag(0x0020, 0x000E)));
                    slice.InstanceNumber = ParseInt(ReadDicomValue(info, TDicomTag(0x0020, 0x0013)));
                    slice.ImagesInAcquisition = ParseInt(ReadDicomValue(info, TDicomTag(0x0020, 0x1002)));
                    slice.RecordXml = recordXml;
                    // The SOP class is compared trimmed.
                    if (slice.SopClassUid == "1.2.840.10008.5.1.4.1.1.2") {
                        // This SOP class is CT Image Storage. Its slices are not loaded here,
                        // since several of them become one volume when the series is closed.
                        walk.CtSlices.push_back(slice);
                    } else {
                        // Other images get a series each. With three loadable images, the first
                        // goes into the open series, the second finds one image there, closes it
                        // and opens a copy, and the third does the same: three series of one
                        // image. An image that failed to load leaves the count at 0, so the next
                        // one reuses the series.
                        if (walk.Series->GetImageCount() > 0) {
                            std::string seriesDicom;
                            // Must be read before AddCurrentSeries, which resets walk.Series
                            // through its reference parameter.
                            Utils().GetSeriesDicomData(walk.Series->GetInfo(), seriesDicom);
                            AddCurrentSeries(walk.Series, walk, !walk.StudyAdded);
                            walk.Series = CreateNewSeries(seriesDicom);
                        }
                        if (!path.empty())
                            AddImageToSeries(path, recordXml, walk.Series);
                        else
                            ReportUnresolvedFileId(recordXml);
                    }
                }
                // The item is closed before messages are pumped. Cancel can arrive during the
                // pumping, so the abort flag is tested right after it.
                info.CloseItem();
                PumpMessages();
                if (AbortRequested) {
                    result = false;
                    aborted = true;
                    break;
                }
            }
            // No further record closes the last series, so it is done here. After an abort the
            // open series is dropped without being offered.
            if (!aborted)
                AddCurrentSeries(walk.Series, walk, !walk.StudyAdded);
        } catch (...) {
            // Records out of order and exceptions from the callbacks also land here. The text of
            // the exception is not shown, the rest of the list is skipped and the open series is
            // not offered, but what was collected so far is still reported below.
            TRQError error("Erroneous directory record xml.", 2, "TDcmDirDialog", "CreateClassesFromXml", "", false);
            HandleErrorMessage(error);
            result = false;
        }
    }
    if (!ImportFailures.empty()) {
        ShowImportFailuresToUser();
        result = false;
    }
    if (!ImportEntries.empty()) {
        ShowDataBaseErrorsToUser();
        result = false;
    }
    return result;
}

void TDcmDirDialog::ReportUnresolvedFileId(const std::string& recordXml)
{
    TDcmXmlInfo record(recordXml);
    // There is no resolved path to show, so the raw file ID from the record stands in for the file
    // name.
    ImportFailures.push_back(
        {record.GetTagValue(kReferencedFileId), "the file ID names no file inside the DICOMDIR's folder"});
}

void TDcmDirDialog::ShowImportFailuresToUser()
{
    // One line per file; a long list is cut so that the message stays readable.
    constexpr std::size_t kListedFiles = 20;
    std::string text = "These image files could not be loaded and were not imported:";
    for (std::size_t i = 0; i < ImportFailures.size() && i < kListedFiles; ++i)
        text += "\n" + ImportFailures[i].FileName + ": " + ImportFailures[i].Reason;
    // With 25 failures, 20 are listed and the last line reads "(5 more)"; with exactly 20 there is
    // no such line.
    if (ImportFailures.size() > kListedFiles)
        text += "\n(" + std::to_string(ImportFailures.size() - kListedFiles) + " more)";
    TRQError error(text, 2, "TDcmDirDialog", "CreateClassesFromXml", "", false);
    HandleErrorMessage(error);
}

// Offers the patient to the owner and returns whether it was accepted. The flag starts as false,
// so a missing callback, or one that leaves it alone, counts as a refusal. With noErrorEntry a
// refusal is not recorded, which suits a patient that was accepted earlier and is offered again
// with better data.
bool TDcmDirDialog::AddCurrentPatient(const TPatientPtr& patient, bool noErrorEntry)
{
    if (!patient.Get())
        return true;
    bool result = false;
    if (OnAddPatient) {
        std::string backup;
        Utils().GetPatientDicomData(patient.Get(), backup);
        // The owner sees the data without the directory attributes. After a refusal the full text
        // is put back, because the entry is written out as a DICOMDIR record again for the form.
        Utils().SetPatientDicomData(StripRecordTags(backup), patient.Get());
        OnAddPatient(this, patient, result);
        if (!result)
            Utils().SetPatientDicomData(backup, patient.Get());
    }
    if (!result && !noErrorEntry) {
        TDBEntryPtr entry(new TDBEntry(true));
        entry->Patient = patient;
        ImportEntries.push_back(entry);
    }
    return result;
}

bool TDcmDirDialog::AddCurrentStudy(const TStudyPtr& study, const TPatientPtr& patient, bool patientFailed)
{
    if (!study.Get())
        return true;
    bool result = false;
    if (!patientFailed && OnAddStudy) {
        std::string backup;
        Utils().GetStudyDicomData(study.Get(), backup);
        Utils().SetStudyDicomData(StripRecordTags(backup), study.Get());
        OnAddStudy(this, study, patient, result);
        if (!result)
            Utils().SetStudyDicomData(backup, study.Get());
    }
    if (!result) {
        TDBEntryPtr entry(new TDBEntry(true));
        entry->Study = study;
        TDBEntryPtr parent;
        // Comparing with the last entry is enough, since the walk finishes one patient before the
        // next. A refused patient is already there and takes the study as a child; an accepted one
        // gets an entry made with false, which is there only to hold the refused study.
        if (!ImportEntries.empty() && ImportEntries.back()->Patient.Get() == patient.Get())
            parent = ImportEntries.back();
        else {
            parent = TDBEntryPtr(new TDBEntry(false));
            parent->Patient = patient;
            ImportEntries.push_back(parent);
        }
        parent->Children.push_back(entry);
    }
    return result;
}

// Closes the open series: turns its gathered CT slices into images, gives it new identifiers,
// offers it to the owner and files it in ImportEntries when that fails. The caller's pointer is
// null afterwards. A null series counts as success.
bool TDcmDirDialog::AddCurrentSeries(TSeriesPtr& series, TWalk& walk, bool studyFailed)
{
    bool result = true;
    // Keeps the series alive for the patient update at the end, after the caller's pointer was
    // reset.
    TSeriesPtr kept = series;
    if (series.Get()) {
        result = false;
        if (!studyFailed) {
            const std::size_t n = walk.CtSlices.size();
            // No CT slices means the images, if any, were added during the walk, so there is
            // nothing left to build.
            if (n == 0) {
                result = true;
            } else if (n == 1) {
                // A single slice is loaded like any other image instead of being handed over as a
                // volume.
                result = !walk.CtSlices[0].FileName.empty() &&
                         AddImageToSeries(walk.CtSlices[0].FileName, walk.CtSlices[0].RecordXml, series);
                if (walk.CtSlices[0].FileName.empty())
                    ReportUnresolvedFileId(walk.CtSlices[0].RecordXml);
                walk.CtSlices.clear();
            } else {
                // Orders the slices by instance number. Slices without a readable number carry -1
                // and come first, and the stable sort keeps equal numbers in directory order.
                std::stable_sort(walk.CtSlices.begin(), walk.CtSlices.end(),
                                 [](const TCBCTImportInfo& a, const TCBCTImportInfo& b) {
                                     return a.InstanceNumber < b.InstanceNumber;
                                 });
                // The owner builds one image out of all the slices. Without a callback or a
                // volume, result stays false and the series is filed as not added.
                if (OnCreateCBCTImage) {
                    TImagePtr volume;
                    bool created = false;
                    OnCreateCBCTImage(this, walk.CtSlices, volume, created);
                    if (created && volume.Get()) {
                        series->AddImage(volume);
                        result = true;
                    }
                }
                walk.CtSlices.clear();
            }
        } else {
            // The slices of a refused study go with it.
            walk.CtSlices.clear();
        }
        // A series all of whose images failed to load is not offered: its
        // files are in the report, and an empty series would only show as a
        // blank entry.
        const bool empty = series->GetImageCount() == 0;
        if (result && !studyFailed && OnAddSeries && !empty) {
            std::string seriesBackup;
            Utils().GetSeriesDicomData(series->GetInfo(), seriesBackup);
            // A series whose first image has no group gets a fresh UID.
            std::string seriesUid = CreateSeriesInstanceUid();
            std::vector<std::string> imageBackups;
            for (unsigned i = 0; i < series->GetImageCount(); ++i) {
                TImagePtr image = series->GetImage(i);
                // The entry is made before the null check so that imageBackups[i] belongs to image
                // i, which the restore loop after a refusal relies on.
                imageBackups.emplace_back();
                if (!image.Get())
                    continue;
                Utils().GetImageDicomData(imageBackups.back(), image->info);
                Utils().SetImageDicomData(StripRecordTags(imageBackups.back()), image->info);
                tXmlTreeNodePtr referencies = image->info->GetChild("referencies");
                if (referencies.Get())
                    image->info->RemoveNode(referencies);
                CGuid guid(static_cast<unsigned char>(0));
                // The image GUID and the SOP Instance UID are set from the same new value, so the
                // two identifiers of the imported image belong together.
                image->info->GetOrAddChild("general")->SetAttributeChildValue("image_guid", guid.GetString());
                SetDicomInstanceUid(image->info, GuidToSopInstanceUid(guid));
                std::string groupGuid;
                int index = 0, count = 0;
                // Only the first image decides about the group. If two split series both start
                // with an image of group G, the first one enters G in the map and the second finds
                // it, so both get one series UID and one new group GUID but keep their own index
                // and count.
                if (i == 0 && GetImageGroup(image->info, groupGuid, index, count)) {
                    auto uid = walk.SeriesUidMap.find(groupGuid);
                    if (uid == walk.SeriesUidMap.end())
                        uid = walk.SeriesUidMap.emplace(groupGuid, CreateSeriesInstanceUid()).first;
                    seriesUid = uid->second;
                    auto group = walk.GroupGuidMap.find(groupGuid);
                    if (group == walk.GroupGuidMap.end())
                        group = walk.GroupGuidMap.emplace(groupGuid, CGuid(static_cast<unsigned char>(0)).GetString())
                                    .first;
                    SetImageGroup(image->info, group->second, index, count);
                }
            }
            // The UID goes both into the series info and into its DICOM data, so the two agree
            // when the owner stores the series.
            SetSeriesDicomUid(series->GetInfo(), seriesUid);
            CSafePtr<TDcmXmlInfo> data(new TDcmXmlInfo(seriesBackup));
            WriteDicomValue(*data, TDicomTag(0x0020, 0x000E), seriesUid);
            TDcmDataUtils::RemoveDicomDirRecordTags(data);
            Utils().SetSeriesDicomData(data->GetXml(), series->GetInfo());
            // Unlike for patients and studies the flag starts as true: a callback that leaves it
            // alone accepts the series.
            bool success = true;
            OnAddSeries(this, series, walk.Study, walk.Patient, success);
            if (!success) {
                // Brings back the DICOM data with the directory attributes for the series and its
                // images, as the refused series is shown in the form again.
                Utils().SetSeriesDicomData(seriesBackup, series->GetInfo());
                for (unsigned i = 0; i < series->GetImageCount() && i < imageBackups.size(); ++i) {
                    TImagePtr image = series->GetImage(i);
                    if (image.Get())
                        Utils().SetImageDicomData(imageBackups[i], image->info);
                }
                result = false;
            }
        }
        if (!result) {
            TDBEntryPtr entry(new TDBEntry(true));
            entry->Series = series;
            TDBEntryPtr patientEntry;
            // Builds the path patient, study, series in ImportEntries and reuses the last patient
            // and study entries when they are the current ones. Two refused series of one study
            // thus share a study entry. Parents made here with false only hold the refused series.
            if (!ImportEntries.empty() && ImportEntries.back()->Patient.Get() == walk.Patient.Get())
                patientEntry = ImportEntries.back();
            else {
                patientEntry = TDBEntryPtr(new TDBEntry(false));
                patientEntry->Patient = walk.Patient;
                ImportEntries.push_back(patientEntry);
            }
            TDBEntryPtr studyEntry;
            if (!patientEntry->Children.empty() && patientEntry->Children.back()->Study.Get() == walk.Study.Get())
                studyEntry = patientEntry->Children.back();
            else {
                studyEntry = TDBEntryPtr(new TDBEntry(false));
                studyEntry->Study = walk.Study;
                patientEntry->Children.push_back(studyEntry);
            }
            studyEntry->Children.push_back(entry);
        }
    }
    series = TSeriesPtr();
    // Studies are accepted only under an accepted patient, so this patient is already known to the
    // owner when it is completed from the image file.
    if (!studyFailed)
        UpdatePatientWithDataFromImageFile(walk.Patient, kept);
    return result;
}

// Completes the patient from the DICOM data of the series' first image, which can hold values the
// directory record lacks. A value that is empty in the image leaves sex, patient number and birth
// date untouched, and the patient is offered again only if something changed.
void TDcmDirDialog::UpdatePatientWithDataFromImageFile(const TPatientPtr& patient, const TSeriesPtr& series)
{
    if (!patient.Get() || !series.Get() || series->GetImageCount() == 0)
        return;
    CSafePtr<CXmlTreeNode> imageXml = series->GetImageInfo(0);
    if (!imageXml.Get())
        return;
    CSafePtr<TDcmXmlInfo> data;
    if (!Utils().GetImageDcmXmlInfo(imageXml, data) || !data.Get())
        return;
    const std::string sex = TrimWhiteSpace(DicomSexToText(ReadDicomValue(*data, TDicomTag(0x0010, 0x0040))));
    // The Other Patient IDs have this system's layout (its own patient
    // number first) only in its own files; the directory's record cannot
    // tell, the image file can.
    const bool ownLayout = CarriesOwnPrivateBlock(*data);
    const std::vector<std::string> ids =
        ownLayout ? ReadDicomValues(*data, TDicomTag(0x0010, 0x1000)) : std::vector<std::string>();
    const std::string birth = TrimWhiteSpace(ReadDicomValue(*data, TDicomTag(0x0010, 0x0030)));
    bool changed = false;
    if (!sex.empty() && sex != TrimWhiteSpace(patient->GetValue("sex"))) {
        patient->SetValue("sex", sex);
        changed = true;
    }
    // In the own layout the first value is the patient number and the third the social security
    // number. From the values 17, X and 123, patient_id becomes 17 and social_security 123; the
    // second is not used, and with fewer than three values the social security number stays as it
    // is.
    if (!ids.empty() && !TrimWhiteSpace(ids[0]).empty() &&
        TrimWhiteSpace(patient->GetValue("patient_id")) != TrimWhiteSpace(ids[0])) {
        patient->SetValue("patient_id", TrimWhiteSpace(ids[0]));
        changed = true;
    }
    if (ids.size() > 2 && TrimWhiteSpace(patient->GetValue("social_security")) != ids[2]) {
        patient->SetValue("social_security", ids[2]);
        changed = true;
    }
    if (!birth.empty() && TrimWhiteSpace(patient->GetValue("date_of_birth")) != birth) {
        patient->SetValue("date_of_birth", birth);
        changed = true;
    }
    if (changed)
        AddCurrentPatient(patient, true);
}

TSeriesPtr TDcmDirDialog::CreateNewSeries(const std::string& seriesDicomXml)
{
    TSeriesPtr series(new CImageSeries(CGuid(static_cast<unsigned char>(0))));
    Utils().SetSeriesDicomData(seriesDicomXml, series->GetInfo());
    Utils().DicomDataToSeries(series);
    return series;
}

bool TDcmDirDialog::AddImageToSeries(const std::string& fileName, const std::string& recordXml,
                                     const TSeriesPtr& series)
{
    TImagePtr image;
    // A file that cannot be read is noted and the walk goes on with the next record. Exceptions
    // not derived from std::exception pass through and end the walk in CreateClassesFromXml.
    try {
        image = LoadImageFile ? LoadImageFile(fileName) : TImagePtr();
    } catch (const std::exception& e) {
        ImportFailures.push_back({fileName, e.what()});
        return false;
    }
    if (!image.Get()) {
        ImportFailures.push_back({fileName, "the file holds no image"});
        return false;
    }
    return AddImageToSeries(image, recordXml, series);
}

bool TDcmDirDialog::AddImageToSeries(const TImagePtr& image, const std::string& recordXml, const TSeriesPtr& series)
{
    if (!image->info.Get())
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    CSafePtr<TDcmXmlInfo> data;
    Utils().GetImageDcmXmlInfo(image->info, data);
    if (!data.Get())
        data = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo());
    // Merges the directory record into the image's own DICOM data before DicomDataToImage derives
    // the image's fields, so these reflect both sources. An image without info or DICOM data
    // starts from empty ones.
    CSafePtr<TDcmXmlInfo> record(new TDcmXmlInfo(recordXml));
    data->Merge(record, TDcmXmlInfoFlags());
    Utils().SetImageDicomData(data->GetXml(), image->info);
    Utils().DicomDataToImage(image);
    if (!series.Get())
        return false;
    series->AddImage(image);
    return true;
}

void TDcmDirDialog::ShowDataBaseErrorsToUser()
{
    // Replaces the records in the browser with the ones that were not added, together with their
    // parents, and then refreshes the check boxes so that they match. Without a form only the
    // error is reported.
    if (Form) {
        Form->SetXml(GetDicomDirXml(ImportEntries));
        Form->UpdatePatientCheckBoxes();
    }
    TRQError error("Errors occurred while adding data to database.\nData that couldn't be added is shown and "
                   "checked in DICOMDIR dialog.",
                   2, "TDcmDirDialog", "ShowDataBaseErrorsToUser", "", false);
    HandleErrorMessage(error);
}
