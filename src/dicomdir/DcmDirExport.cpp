// The export side of the DICOMDIR dialog: the export list, the DICOM images
// of the selected series, the names of their files and the run that writes
// them through the image saver.

#include "coretal/TextConversions.h"
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirDialog.h"
#include "dicomdir/DcmDirTree.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

namespace {

// Turns patients picked for export into a tree of entries plus browser records, and later writes
// the selected series of that tree as DICOM files, one patient after the other. RunExport resets
// the state and PerformExport steps CurrentExportIndex through ExportEntries; for each patient the
// selection is matched to series by GUID, archived series are restored, images are created and
// named, and the saver writes them on its own thread. ExportAborted is the shared stop signal,
// tested after messages are pumped. SaverDone, ExportedFiles and FailedFiles link the saver's
// results back to the run.
TDcmDataUtils& ExportUtils() { return *GetDefaultDcmDataUtils(); }

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character are
// never equal to one of these ASCII characters.
std::string ReplaceInvalidExportChars(const std::string& text, const std::string& replacement)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\/:*?\"<>|").find(c) != std::string::npos)
            out += replacement;
        else
            out += c;
    }
    return out;
}

std::string BlanksToUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// prefix, zeros and the number in eight characters; the prefix is dropped
// when it does not fit.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: a two-byte letter takes one place, not two.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string Padded(std::string prefix, const std::string& number)
{
    int zeros = 8 - static_cast<int>(CharacterCount(prefix)) - static_cast<int>(number.size());
    // An exact fit also loses the prefix, so at least one zero stands between prefix and number:
    // "CT" and "12" give "CT000012", while "CT" and "123456" leave 0 zeros and give "00123456".
    if (zeros <= 0) {
        prefix.clear();
        zeros = 8 - static_cast<int>(number.size());
    }
    // The max keeps a number longer than eight characters from turning a negative count into a
    // huge std::size_t.
    return prefix + std::string(static_cast<std::size_t>(std::max(zeros, 0)), '0') + number;
}

// Parses the record and stamps it with the GUID that ExportDicomImages later reads back from the
// browser selection. A null archived pointer leaves the Archived attribute unset, as for patients
// and studies.
std::string RecordWithAttributes(const std::string& xml, const std::string& guid, const bool* archived)
{
    CXmlTreeNode root;
    root.ParseXml(xml);
    if (root.GetName().empty())
        root.SetName("dicom_item");
    root.AttributeValueRef("ItemGuid") = guid;
    if (archived)
        root.AttributeValueRef("Archived") = *archived ? "1" : "0";
    return root.GetXml();
}

}  // namespace

// ---- Names ----

namespace {

// The length of the UTF-8 sequence that starts with the byte.
std::size_t Utf8Length(unsigned char lead)
{
    // A continuation or invalid lead byte counts as length 1, so loops that add this length move
    // forward on malformed text too.
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

// The first count characters (not bytes) of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        pos += Utf8Length(static_cast<unsigned char>(text[pos]));
    // A sequence cut off at the end of the text can push pos past the size; the min brings it back
    // to the end.
    return text.substr(0, std::min(pos, text.size()));
}

}  // namespace

// Upper-cases the text and keeps only the listed characters, with one replacement per character:
// "Mü-1" with "_" becomes "M__1". Lengths counted in characters therefore stay the same when the
// replacement is a single character.
std::string FilterDicomFileIdChars(const std::string& text, const std::string& replacement)
{
    static const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_ ";
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        const std::size_t length = Utf8Length(c);
        // toupper needs a value in the unsigned char range; a plain negative char would be
        // undefined behaviour. For the lead byte of a longer sequence the result is not used.
        const char upper = static_cast<char>(std::toupper(c));
        // A character outside the list, also one of several bytes, becomes
        // one replacement.
        if (length == 1 && allowed.find(upper) != std::string::npos)
            out += upper;
        else
            out += replacement;
        pos += length;
    }
    return out;
}

// Builds the file name from the modality in (0008,0060) and the image number: "CT" and 3 give
// "CT000003". An empty modality gives "00000003"; with no image or no DICOM information the bare
// "3" remains.
std::string MakeDicomImageFileId(unsigned long number, const TImagePtr& image)
{
    // Cut to eight digits, because Padded does not shorten a number: 123456789 becomes "12345678".
    const std::string numberText = TrimWhiteSpace(std::to_string(number)).substr(0, 8);
    std::string name = numberText;
    try {
        CSafePtr<TDcmXmlInfo> data;
        if (image.Get() && ExportUtils().GetImageDcmXmlInfo(image->info, data) && data.Get()) {
            const std::string modality = TrimWhiteSpace(data->GetTagValue(TDicomTag(0x0008, 0x0060)));
            name = Padded(modality, numberText);
        }
    } catch (...) {
        name = numberText;
    }
    return BlanksToUnderscores(ReplaceInvalidExportChars(TrimWhiteSpace(name), "_"));
}

// Returns two folder levels joined by a backslash, such as "PAT00001\S0000001" for patient 1 and
// series 1 when anonymizing. ExportDicomImages turns the backslash into a slash before building
// the disk path.
std::string MakeDicomImageFolder(unsigned long patientNumber, unsigned long seriesNumber, bool anonymize,
                                 const TPatientPtr& patient)
{
    std::string patientPart = TrimWhiteSpace(std::to_string(patientNumber)).substr(0, 8);
    std::string seriesPart;
    try {
        // Anonymizing keeps the last name out of the folder name. Otherwise its first three
        // characters are used, so "Müller" with number 1 gives "Mül00001", which the cleaning
        // below turns into "M_L00001".
        const std::string prefix =
            anonymize ? std::string("PAT") : (patient.Get() ? Utf8Prefix(patient->GetLastName(), 3) : std::string());
        patientPart = Padded(prefix, patientPart);
        seriesPart = Padded("S", TrimWhiteSpace(std::to_string(seriesNumber)).substr(0, 8));
    } catch (...) {
    }
    auto clean = [](const std::string& part) {
        return BlanksToUnderscores(ReplaceInvalidExportChars(TrimWhiteSpace(FilterDicomFileIdChars(TrimWhiteSpace(part), "_")), "_"));
    };
    return clean(patientPart) + "\\" + clean(seriesPart);
}

// ---- Export list ----

bool TDcmDirDialog::ExistsInExportList(const TPatientPtr& patient) const
{
    bool found = false;
    for (const TDBEntryPtr& entry : ExportEntries) {
        // Slots can be empty, since ExportCurrentPatient moves each entry out of the list; these
        // and a null patient match nothing.
        if (!entry.Get() || !entry->Patient.Get() || !patient.Get())
            continue;
        // Two separately loaded objects of one patient have different addresses, so the GUID is
        // compared as well.
        if (entry->Patient.Get() == patient.Get() || entry->Patient->GetGuid() == patient->GetGuid())
            found = true;
    }
    return found;
}

void TDcmDirDialog::UpdateModalities()
{
    if (!Form)
        return;
    // The order is a contract with GenerateExportableDicomImages: index 0 stands for export type 8
    // and index 1 for type 9. Both places, and the preselection below, have to change together.
    const std::vector<std::string> names = {TDcmDataUtils::ExportTypeToName(8), TDcmDataUtils::ExportTypeToName(9)};
    Form->SetModalityNames(names);
    Form->SetDefaultModality(Default3DDcmModality);
    Form->SetModalityIndex(TDcmDataUtils::ExportNameToType(Default3DDcmModality) == 9 ? 1 : 0);
}

// Builds two results in one pass: the entry tree under ExportEntries, which the export uses, and a
// flat run of records for the browser in the order patient, study, series, images. The GUIDs in
// the records connect the two. An exception is reported, clears xml and returns false.
bool TDcmDirDialog::AddPatientToExportList(const TPatientPtr& patient, const TStudyList& studies, std::string& xml)
{
    xml.clear();
    if (!patient.Get())
        return false;
    try {
        ExportUtils().PatientToDicomData(patient.Get());
        TDBEntryPtr patientEntry(new TDBEntry(false));
        patientEntry->Patient = patient;
        ExportEntries.push_back(patientEntry);
        std::string records;
        std::string data;
        ExportUtils().GetPatientDicomData(patient.Get(), data);
        records +=
            RecordWithAttributes(SetDicomDirRecordType(data, "PATIENT"), patient->GetGuid().GetString(), nullptr);
        for (const TStudyPtr& study : studies) {
            if (!study.Get())
                continue;
            ExportUtils().StudyToDicomData(study.Get());
            TDBEntryPtr studyEntry(new TDBEntry(false));
            studyEntry->Study = study;
            patientEntry->Children.push_back(studyEntry);
            ExportUtils().GetStudyDicomData(study.Get(), data);
            records +=
                RecordWithAttributes(SetDicomDirRecordType(data, "STUDY"), study->GetGuid().GetString(), nullptr);
            // Without the handler a study still gets its entry and its record, but no series below
            // it.
            if (!OnGetStudySerieses)
                continue;
            dcmdir::TSeriesList seriesList;
            TBoolVector archivedList;
            OnGetStudySerieses(this, study, seriesList, archivedList);
            std::size_t i = 0;
            for (const TSeriesPtr& series : seriesList) {
                // The flags run parallel to the series, so the index advances for a null series
                // too; skipping it would shift every later flag. A flag list that is too short
                // makes at() throw, which ends the whole call with false.
                const bool archived = archivedList.at(i++);
                if (!series.Get())
                    continue;
                ExportUtils().SeriesToDicomData(series);
                TDBEntryPtr seriesEntry(new TDBEntry(false));
                seriesEntry->Series = series;
                seriesEntry->Archived = archived;
                studyEntry->Children.push_back(seriesEntry);
                const std::string guid = series->GetGuid().GetString();
                ExportUtils().GetSeriesDicomData(series->GetInfo(), data);
                records += RecordWithAttributes(SetDicomDirRecordType(data, "SERIES"), guid, &archived);
                for (unsigned j = 0; j < series->GetImageCount(); ++j) {
                    TImagePtr image;
                    try {
                        image = series->GetPreviewImage();
                        // The preview stands for image j with a copy of its
                        // info: nothing done to the preview reaches the image.
                        CSafePtr<CXmlTreeNode> info = series->GetImageInfo(j);
                        if (image.Get() && info.Get())
                            image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*info)));
                    } catch (...) {
                        // A failing preview is reported here and the loop goes on, so one bad
                        // image does not lose the patient.
                        TRQError error("Failed to get image thumbnail.", 2, "TDcmDirDialog", "AddPatientToExportList",
                                       "ImageIndex: " + std::to_string(j), false);
                        HandleErrorMessage(error);
                    }
                    if (image.Get()) {
                        const TDcmExportType type = ExportUtils().GetExportTypeForModality(GetImageModality(image->info));
                        ExportUtils().GetImageDicomData(data, image->info);
                        // The image record carries the GUID of its series, not one of its own; the
                        // export selects whole series and reads the GUID from SERIES records only.
                        std::string item = RecordWithAttributes(data, guid, &archived);
                        item = SetDicomDirRecordType(item, "IMAGE");
                        // An export type of zero writes an empty modality rather than keeping the
                        // one from the image data.
                        item = SetDicomDirRecordModality(item, type ? TDcmDataUtils::ExportTypeToModality(type) : "");
                        records += item;
                    }
                    UpdateModalities();
                }
            }
        }
        xml = MakeDirectoryRecordXml(records);
        return true;
    } catch (...) {
        TRQError error("Error occurred while adding patient to export list.", 2, "TDcmDirDialog",
                       "AddPatientToExportList", patient->GetFullName(true), false);
        HandleErrorMessage(error);
        xml.clear();
        return false;
    }
}

void TDcmDirDialog::OnDcmDirAddExportPatientClick()
{
    if (!OnGetExportPatient)
        return;
    bool oneMore = false;
    do {
        // Reset before each request, so another round happens only when the handler asks for it
        // again.
        oneMore = false;
        TPatientPtr patient;
        TStudyList studies;
        std::string xml;
        try {
            OnGetExportPatient(this, patient, studies, oneMore);
            if (OnBusyStart)
                OnBusyStart(this);
            if (patient.Get()) {
                if (ExistsInExportList(patient)) {
                    if (ShowErrorBox)
                        ShowErrorBox(Translate("Patient has already been added to export list."));
                } else if (AddPatientToExportList(patient, studies, xml) && !TrimWhiteSpace(xml).empty() && Form) {
                    Form->AddPatient(xml);
                }
            }
        } catch (...) {
        }
        // Placed after the catch, so the busy state also ends when adding the patient threw.
        if (OnBusyEnd)
            OnBusyEnd(this);
    } while (oneMore);
}

// ---- Images and the run ----

void TDcmDirDialog::GenerateExportableDicomImages(const TSeriesPtr& series, const TPatientPtr& patient,
                                                  const TStudyPtr& study, std::list<TImagePtr>& images)
{
    // Computed once per call: the first series of an export index gets dcoAnonymize alone, and
    // later series of the same index add dcoKeepReplacements. The index is stored before the null
    // check, so a null series counts as the first one too.
    const bool samePatient = CurrentExportIndex == LastGeneratedExportIndex;
    LastGeneratedExportIndex = CurrentExportIndex;
    if (!series.Get())
        return;
    for (unsigned i = 0; i < series->GetImageCount(); ++i) {
        std::vector<TImagePtr> output;
        try {
            TImagePtr image = series->GetImage(i);
            if (image.Get()) {
                TDcmCreateImageOptions options = 0;
                if (ExportAnonymize)
                    options = samePatient ? (dcoAnonymize | dcoKeepReplacements) : dcoAnonymize;
                // Only CBCT volumes get a forced type. One frame always means CT; with several
                // frames the form's choice decides, and enhanced CT is taken when there is no form
                // or it offers fewer than two names. Any index other than 0 or 1 forces nothing.
                if (GetImageModality(image->info) == rqitCBCTVolume) {
                    if (image->frameCount == 1) {
                        options |= dcoForceCT;
                    } else if (!Form || Form->GetModalityNames().size() < 2) {
                        options |= dcoForceEnhancedCT;
                    } else if (Form->GetModalityIndex() == 0) {
                        // The choice is remembered, so the next UpdateModalities preselects it
                        // again.
                        Default3DDcmModality = TDcmDataUtils::ExportTypeToName(8);
                        options |= dcoForceEnhancedCT;
                    } else if (Form->GetModalityIndex() == 1) {
                        Default3DDcmModality = TDcmDataUtils::ExportTypeToName(9);
                        options |= dcoForceCT;
                    }
                }
                ApplyStoredImageOrientation(image);
                TDcmCreateImageFlags flags = 0;
                ExportUtils().CreateDicomImages(output, options, image, series, study.Get(), patient.Get(), flags);
                if ((flags & dcfNewSopInstanceUid) && OnImageDataChange)
                    OnImageDataChange(nullptr, image, series);
            }
        } catch (...) {
            TRQError error(
                "Error when generating exportable dicom image", 2, "TDcmDirDialog", "GenerateExportableDicomImages",
                "SeriesGuid: " + series->GetGuid().GetString() + "\nImageIndex: " + std::to_string(i), false);
            HandleErrorMessage(error);
        }
        // The output vector lives outside the try, so images created before an exception are still
        // exported.
        images.insert(images.end(), output.begin(), output.end());
        // Pumping lets an abort reach ExportAborted during a long series; the test has to come
        // after it. The images collected so far stay in the list.
        PumpMessages();
        if (ExportAborted)
            break;
    }
}

void TDcmDirDialog::WaitForSaver()
{
    PumpMessages();
    if (!Saver)
        return;
    // The saver's end event ends the wait; the main thread serves the
    // saver's events meanwhile.
    GetMainThreadInvoker().WaitServing([this] { return SaverDone || !Saver->IsBusy() || ExportAborted; });
    // An abort ends the first wait while the worker may still be writing. The second wait leaves
    // ExportAborted out of its condition, as it would otherwise return at once, and keeps serving
    // the worker until it has finished.
    if (ExportAborted && Saver->IsBusy()) {
        Saver->Stop();
        GetMainThreadInvoker().WaitServing([this] { return !Saver->IsBusy(); });
    }
}

// Works in stages: collect the selected GUIDs, restore every archived series among them, then
// create and save images series by series. False means a restore failed, before any file was
// written; an abort while saving returns true and shows only in ExportAborted. Exceptions from the
// saving stage pass to the caller. The entries are emptied on the way.
bool TDcmDirDialog::ExportDicomImages(const std::string& selection, std::vector<TDBEntryPtr>& entries, bool anonymize,
                                      bool& restored, const std::string& folder, std::string& files)
{
    std::string selected;
    try {
        TDcmXmlInfo info(selection);
        if (info.OpenSequence(false, TDicomTag(0x0004, 0x1220))) {
            // The argument is false for the first item and true for each later one.
            for (bool first = true; info.OpenNextItem(!first); first = false) {
                if (TrimWhiteSpace(info.GetTagValue(TDicomTag(0x0004, 0x1430))) == "SERIES") {
                    CXmlTreeNode node;
                    node.ParseXml(info.GetCurrentItemXml());
                    // One GUID per line, the form in which IsGuidInList compares them.
                    selected += node.AttributeValue("ItemGuid") + "\n";
                }
                info.CloseItem();
            }
        }
    } catch (...) {
    }
    ExportAnonymize = anonymize;
    // These raw pointers point into the entry tree, so they may be used only until the loop below
    // releases the entries.
    std::vector<TDBEntry*> seriesEntries;
    try {
        for (const TDBEntryPtr& entry : entries)
            CollectSelectedSeries(entry, selected, TPatientPtr(), TStudyPtr(), nullptr, &seriesEntries);
    } catch (...) {
    }
    bool restoreOk = true;
    for (TDBEntry* entry : seriesEntries) {
        if (!restoreOk)
            break;
        if (!entry->Archived)
            continue;
        // Failure is assumed until the handler reports success, so a missing handler or an empty
        // series also stops the export.
        restoreOk = false;
        if (entry->Series.Get() && OnRestoreArchivedSeries) {
            OnRestoreArchivedSeries(this, entry->Series, restoreOk);
            if (restoreOk) {
                entry->Archived = false;
                restored = true;
            }
        }
    }
    if (!restoreOk) {
        ExportAborted = true;
        return false;
    }
    // Folder numbers start at 1, so export index 0 becomes patient 1. The number stays the same
    // for all entries of this call.
    unsigned long patientNumber = static_cast<unsigned long>(CurrentExportIndex + 1);
    unsigned long seriesNumber = 1;
    unsigned long imageNumber = 1;
    WaitForSaver();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct TExportDicomImage {
            TPatientPtr Patient;
            TStudyPtr Study;
            TSeriesPtr Series;
        };
        std::list<TExportDicomImage> list;
        // A second walk, now with the callback, notes each series with the patient and study it
        // belongs to, which the bare entries of the first walk do not give.
        CollectSelectedSeries(
            entries[i], selected, TPatientPtr(), TStudyPtr(),
            [&list](const TSeriesPtr& series, const TPatientPtr& patient, const TStudyPtr& study) {
                list.push_back({patient, study, series});
            },
            nullptr);
        // From here the local list holds what the export needs, and the tree lets go of its entry.
        // Each item is likewise emptied once its images exist, so finished series are not held
        // until the end of the run.
        entries[i] = TDBEntryPtr();
        for (TExportDicomImage& item : list) {
            std::list<TImagePtr> images;
            GenerateExportableDicomImages(item.Series, item.Patient, item.Study, images);
            // Copied before the item is reset, because the folder name below still needs the
            // patient.
            TPatientPtr patient = item.Patient;
            item = TExportDicomImage();
            std::vector<TImagePtr> toSave;
            std::vector<std::string> names;
            std::string namesText;
            for (const TImagePtr& image : images) {
                const std::string name = MakeDicomImageFileId(imageNumber, image);
                std::string subFolder = MakeDicomImageFolder(patientNumber, seriesNumber, anonymize, patient);
                std::replace(subFolder.begin(), subFolder.end(), '\\', '/');
                const std::string path = (fs::path(folder) / subFolder / name).string();
                names.push_back(path);
                namesText += path + "\n";
                toSave.push_back(image);
                ++imageNumber;
                PumpMessages();
                if (ExportAborted)
                    break;
            }
            PumpMessages();
            if (!toSave.empty()) {
                // The folders must exist before the worker starts writing. A failure throws and is
                // turned into an aborted export by ExportCurrentPatient.
                for (const std::string& name : names)
                    fs::create_directories(fs::path(name).parent_path());
                if (Saver) {
                    // Must be cleared before Start: a value left over from the previous series
                    // would end WaitForSaver at once.
                    SaverDone = false;
                    Saver->Start(toSave, names);
                }
                // Paths are noted before the result of writing is known; RunExport later takes out
                // those listed in FailedFiles.
                files += namesText;
                // Waiting here keeps one series in work at a time, so the next one's images are
                // created only after this one is done or aborted.
                WaitForSaver();
            }
            if (ExportAborted)
                return true;
            ++seriesNumber;
            // Image numbers restart in each series; the series folder keeps equal file names
            // apart.
            imageNumber = 1;
        }
    }
    return true;
}

// Needs a valid CurrentExportIndex, which PerformExport checks. The entry is moved out and leaves
// an empty slot, so the list keeps its size and the indices of the other patients stay right.
void TDcmDirDialog::ExportCurrentPatient(const std::string& path, std::string& files)
{
    std::vector<TDBEntryPtr> local = {ExportEntries[static_cast<std::size_t>(CurrentExportIndex)]};
    ExportEntries[static_cast<std::size_t>(CurrentExportIndex)] = TDBEntryPtr();
    const bool anonymize = Form && Form->IsAnonymizeChecked();
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        bool restored = false;
        bool ok = false;
        try {
            ok = ExportDicomImages(SelectionXml, local, anonymize, restored, folder.string(), files);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            if (Saver)
                Saver->Stop();
            if (Progress)
                Progress->TriggerError();
            ExportAborted = true;
            TRQError error("Error generating images for dicom export", 2, "TDcmDirDialog", "ExportCurrentPatient", "",
                           false);
            HandleErrorMessage(error);
        }
        // Tested after a failure as well, since some series may have been restored before a later
        // one failed.
        if (restored)
            ArchivedSeriesRestored = true;
    } else {
        if (Saver)
            Saver->Stop();
        if (ShowErrorBox)
            ShowErrorBox(Translate("Cannot create DICOMDIR.") + "\n" + Translate("Please give DICOMDIR file name."));
    }
}

void TDcmDirDialog::PerformExport()
{
    for (;;) {
        // Advances before use, which is why RunExport starts at -1. The abort test follows at
        // once, so an aborted run neither clears the entries nor clicks OK.
        ++CurrentExportIndex;
        if (ExportAborted)
            return;
        if (CurrentExportIndex >= 0 && CurrentExportIndex < static_cast<int>(ExportEntries.size())) {
            std::string files;
            ExportCurrentPatient(DicomDirPath, files);
            // The first patient leaves an empty line at the front, which RunExport drops.
            ExportedFiles = TrimWhiteSpace(ExportedFiles) + "\n" + TrimWhiteSpace(files);
            continue;
        }
        WaitForSaver();
        ExportEntries.clear();
        if (Progress)
            Progress->ClickOk();
        return;
    }
}

bool TDcmDirDialog::RunExport()
{
    CurrentExportIndex = -1;
    ExportAborted = false;
    ExportedFiles.clear();
    FailedFiles.clear();
    // Every run starts a new anonymisation: its first patient never shares
    // the replacements of the previous run's last one.
    LastGeneratedExportIndex = -1;
    PerformExport();
    // Files that could not be written are not handed on.
    std::istringstream lines(ExportedFiles);
    std::string line, kept;
    while (std::getline(lines, line)) {
        line = TrimWhiteSpace(line);
        // Paths are compared as exact text, so an entry in FailedFiles must be spelled like the
        // path handed to the saver.
        if (line.empty() || std::find(FailedFiles.begin(), FailedFiles.end(), line) != FailedFiles.end())
            continue;
        kept += (kept.empty() ? "" : "\n") + line;
    }
    ExportedFiles = kept;
    return !ExportAborted;
}

// ---- The saver over the DICOM file writer ----

namespace {

// Writes one batch at a time on a worker thread and reports through the main thread invoker, so
// the callbacks are handed to the main thread. Stop only sets a flag; whoever needs the worker to
// be finished must wait for IsBusy to turn false.
class TDicomImageSaver : public IDcmDirImageSaver {
public:
    ~TDicomImageSaver() override
    {
        // Stop comes first so that Join waits for at most the file in work. Destroying a
        // std::thread that is still joinable would terminate the program.
        Stop();
        Join();
    }

    bool Start(const std::vector<TImagePtr>& images, const std::vector<std::string>& names) override
    {
        if (Busy.load())
            return false;
        // A finished thread stays joinable, and assigning a new one over it would terminate the
        // program.
        Join();
        // Both flags are set before the thread exists: an old stop request would skip the files,
        // and IsBusy must be true as soon as Start returns.
        StopRequested = false;
        Busy = true;
        std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr();
        // Images and names are captured by value, so the caller's vectors may go away, and the
        // shared pointer keeps the invoker alive for the thread.
        Worker = std::thread([this, images, names, invoker] {
            // The shorter list sets the limit, and a stop takes effect between files, never in the
            // middle of one.
            for (std::size_t k = 0; k < images.size() && k < names.size() && !StopRequested.load(); ++k) {
                bool written = true;
                try {
                    SaveDicomImage(names[k].c_str(), images[k].Get(), "");
                } catch (...) {
                    written = false;
                }
                const std::string name = names[k];
                invoker->Invoke([this, name, written] {
                    if (OnFileReady)
                        OnFileReady(name, written);
                });
            }
            invoker->Invoke([this] {
                // Cleared before the callback, so OnAllFilesReady already finds the saver idle.
                Busy = false;
                if (OnAllFilesReady)
                    OnAllFilesReady();
            });
            // Cleared on the worker as well, before Notify prompts waiting code to test its
            // condition again.
            Busy = false;
            invoker->Notify();
        });
        return true;
    }

    bool IsBusy() const override { return Busy.load(); }
    void Stop() override { StopRequested = true; }

private:
    void Join()
    {
        if (!Worker.joinable())
            return;
        // The worker hands its events to the main thread, so a plain join there could leave both
        // threads waiting for each other. Other threads can join directly.
        if (GetMainThreadInvoker().IsMainThread())
            GetMainThreadInvoker().WaitServing([this] { return !Busy.load(); });
        Worker.join();
    }

    std::atomic<bool> Busy{false};
    std::atomic<bool> StopRequested{false};
    std::thread Worker;
};

}  // namespace

std::unique_ptr<IDcmDirImageSaver> CreateDicomImageSaver() { return std::make_unique<TDicomImageSaver>(); }
