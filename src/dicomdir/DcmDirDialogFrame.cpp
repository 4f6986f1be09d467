// The frame of the DICOMDIR dialog: the two modes, settings, reading a
// DICOMDIR into the browser, the file name field, Perform with its modal
// progress dialog, Cancel and abort, closing, and the two thumbnail workers.

#include "coretal/TextConversions.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirDialog.h"
#include "dicomdir/DcmDirFileIds.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirTree.h"
#include "dicomdir/ThumbLoadThread.h"
#include "settings/FileNameOperations.h"
#include "settings/MainThreadInvoker.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxErrorDetails = 64 * 1024;

// Takes its answer from the error_code overload, so a path that can't be queried counts as no
// folder instead of raising filesystem_error; an empty path is false as well.
bool FolderExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(NativePath(path), ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(NativePath(path), ec);
}

// Reader errors can be long (a whole data set): the details keep 64 KiB.
std::string CutDetails(const std::string& text)
{
    if (text.size() <= kMaxErrorDetails)
        return text;
    // text[end] is the first byte to be dropped. While it has the form 10xxxxxx the cut would
    // split a character, so end moves back to the lead byte and the whole character goes. If a
    // three-byte character starts at 65535, end goes from 65536 to 65535. The marker is added
    // after the cut, so the result can exceed 64 KiB by four bytes.
    std::size_t end = kMaxErrorDetails;
    // Never cut inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "\n...";
}

// A record that doesn't parse gives an empty GUID instead of an exception, so the caller still
// adds one entry for it and the slot numbers of the records after it don't move.
std::string ItemGuidOf(const std::string& recordXml)
{
    CXmlTreeNode node;
    try {
        node.ParseXml(recordXml);
    } catch (...) {
        return std::string();
    }
    return node.AttributeValue("ItemGuid");
}

}  // namespace

void TDcmDirDialog::SetDialogMode(TDcmDirDialogMode mode)
{
    Mode = mode;
    if (Form)
        Form->SetDialogMode(mode);
}

// Makes the path end in a backslash, because key names and the form's section are appended
// directly: "App" becomes "App\" and the section "App\DicomDirForm". An empty path becomes a lone
// backslash, which LoadSettings and SaveSettings treat as "no path set".
void TDcmDirDialog::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    if (SettingsPath.empty() || SettingsPath.back() != '\\')
        SettingsPath += '\\';
    FormSettingsSection = SettingsPath + "DicomDirForm";
    if (Form)
        Form->SetSettings(FormSettingsSection, SaveSettingsTo);
}

// The form receives section and storage type together, here and in SetSettingsPath, so the two
// setters may be called in either order.
void TDcmDirDialog::SetSaveSettingsTo(TRQIniWrapperType type)
{
    SaveSettingsTo = type;
    if (Form)
        Form->SetSettings(FormSettingsSection, SaveSettingsTo);
}

// The current file names are passed as defaults for the read, while the modality falls back to an
// empty string. The form loads its own settings even when no path is set here.
void TDcmDirDialog::LoadSettings()
{
    if (!SettingsPath.empty() && SettingsPath != "\\") {
        TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
        if (ini.Get()) {
            std::string value;
            ini->ReadString(SettingsPath, "DicomDirImportFileName", value, ImportFileName);
            ImportFileName = value;
            ini->ReadString(SettingsPath, "DicomDirExportFileName", value, ExportFileName);
            ExportFileName = value;
            ini->ReadString(SettingsPath, "default_3d_dcm_modality", value, "");
            Default3DDcmModality = value;
        }
    }
    if (Form)
        Form->LoadSettings();
}

void TDcmDirDialog::SaveSettings()
{
    if (!SettingsPath.empty() && SettingsPath != "\\") {
        TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
        if (ini.Get()) {
            ini->WriteString(SettingsPath, "DicomDirImportFileName", ImportFileName);
            ini->WriteString(SettingsPath, "DicomDirExportFileName", ExportFileName);
            ini->WriteString(SettingsPath, "default_3d_dcm_modality", Default3DDcmModality);
        }
    }
    if (Form)
        Form->SaveSettings();
}

// Runs one whole dialog session and returns when the modal window closes. True means that the
// dialog was shown, not that anything was imported or exported; false means there is no form or an
// exception ended the session, in which case SaveSettings on the form may not have run.
bool TDcmDirDialog::Execute()
{
    ExportEntries.clear();
    ImportEntries.clear();
    if (!Form)
        return false;
    try {
        Form->Clear();
        if (Mode == dddmImport) {
            Form->SetColorMode(false);
            Form->SetBreakUpSeries(true);
            Form->SetModeTexts(Translate("Import DICOMDIR"), Translate("Select DICOMDIR file:"),
                               Translate("Import images"));
            Form->SetAddPatientsVisible(false);
            Form->SetAnonymizeState(false, Form->IsAnonymizeChecked());
            Form->SetPerformEnabled(true);
            if (FileExists(ImportFileName)) {
                Form->SetDirText(ImportFileName);
                // The window is shown modeless first so that the reading hint of LoadDicomDir has
                // something to appear on; it is hidden again below before the same form goes
                // modal.
                Form->ShowModeless();
                LoadDicomDir(ImportFileName);
            }
        } else {
            Form->SetColorMode(true);
            Form->SetBreakUpSeries(false);
            Form->SetModeTexts(Translate("Export DICOMDIR"), Translate("Specify DICOMDIR export file and directory:"),
                               Translate("Create DICOMDIR"));
            Form->SetAddPatientsVisible(true);
            Form->SetAnonymizeState(true, false);
            Form->SetDirText("");
            // Export starts without a target name, so Perform stays off until
            // OnDcmDirSelectDirChange finds a usable path.
            Form->SetPerformEnabled(false);
            LoadActivePatient();
        }
        Form->HideWindow();
        Form->LoadSettings();
        Form->ShowModal();
        Form->SaveSettings();
    } catch (...) {
        return false;
    }
    return true;
}

// Reads the file and fills the browser. Exceptions end inside the function, so the busy state and
// the reading hint are ended on failure too. A failed read empties the browser but still shows the
// file name.
void TDcmDirDialog::LoadDicomDir(const std::string& fileName)
{
    if (OnBusyStart)
        OnBusyStart(this);
    if (Form) {
        Form->Repaint();
        Form->SetReadingHintPosition(0);
        Form->ShowReadingHint(true, Translate("Loading DICOMDIR"));
    }
    DumpProgressCount = 0;
    try {
        std::string errorText;
        // The records as read: the browser is filled from them, and the data
        // set's XML is written only where inactive records must be removed.
        TDicomDirRecordsPtr records;
        // Starts as true so that the records are filtered unless the reader states that none can
        // be inactive.
        bool mayHaveInactive = true;
        const bool ok = LoadDicomDirRecords(
            fileName, records, errorText,
            [this](double) {
                ++DumpProgressCount;
                if (Form) {
                    // The progress value itself is ignored: the hint advances one step per six
                    // calls and wraps around. With a maximum of 100, call 650 gives 650 / 6 = 108
                    // and position 8. The lower bound of 1 keeps the modulo from dividing by zero.
                    const int max = std::max(1, Form->GetReadingHintMax());
                    Form->SetReadingHintPosition((DumpProgressCount / 6) % max);
                }
            },
            &mayHaveInactive);
        // One report per read: the error of a failed read, or the warning of
        // a read with problems, each with the reader's text (cut) as details.
        const std::string details =
            "FileName: " + fileName + (TrimWhiteSpace(errorText).empty() ? std::string() : "\n" + CutDetails(TrimWhiteSpace(errorText)));
        if (!ok) {
            TRQError error("Failed to read DICOMDIR file.", 2, "TDcmDirDialog", "LoadDicomDir", details, false);
            HandleErrorMessage(error);
        } else if (!TrimWhiteSpace(errorText).empty()) {
            TRQError error("Errors when reading DICOMDIR file.", 1, "TDcmDirDialog", "LoadDicomDir", details, false);
            HandleErrorMessage(error);
        }
        if (Form) {
            if (!ok) {
                Form->SetXml("");
            } else if (!mayHaveInactive) {
                // A file whose records are all in use is shown as read.
                Form->SetReadingHintPosition(Form->GetReadingHintMax());
                Form->SetDicomDirRecords(records);
            } else {
                // When RemoveInactiveDicomDirRecords returns false, the XML as read is shown, not
                // the content of active.
                std::string xml = records->MakeXmlTree()->GetXml(), active;
                if (TDcmDataUtils::RemoveInactiveDicomDirRecords(xml, active))
                    xml = active;
                Form->SetReadingHintPosition(Form->GetReadingHintMax());
                Form->SetXml(xml);
            }
            Form->SetDirText(fileName);
        }
    } catch (...) {
    }
    if (OnBusyEnd)
        OnBusyEnd(this);
    if (Form)
        Form->ShowReadingHint(false, "");
    // Only the folder is kept; the file chooser starts there and thumbnail file IDs are resolved
    // against it. Execute passes ImportFileName itself as fileName, so this assignment changes the
    // argument too and has to stay after its last use.
    ImportFileName = ExtractFilePath(fileName);
}

// Asks the owner for the current patient and studies and turns them into browser XML through
// AddPatientToExportList. Having no patient is not a failure: blank XML clears the form and the
// result is still true. False means that an exception was caught.
bool TDcmDirDialog::LoadActivePatient()
{
    if (OnBusyStart)
        OnBusyStart(this);
    bool result = false;
    try {
        TPatientPtr patient;
        TStudyList studies;
        if (OnGetActivePatient)
            OnGetActivePatient(this, patient, studies);
        std::string xml;
        AddPatientToExportList(patient, studies, xml);
        if (Form) {
            if (!TrimWhiteSpace(xml).empty())
                Form->SetXml(xml);
            else
                Form->Clear();
        }
        result = true;
    } catch (...) {
    }
    if (OnBusyEnd)
        OnBusyEnd(this);
    return result;
}

// In import mode a chosen file is loaded at once. In export mode the choice just fills the name
// field and remembers the folder for the next time; nothing is written before Perform.
void TDcmDirDialog::OnDcmDirDialogSelectDirClick()
{
    if (!Form)
        return;
    std::string chosen;
    if (Mode == dddmImport) {
        const std::string folder = ExtractFilePath(ImportFileName);
        if (Form->ChooseFile(false, FolderExists(folder) ? folder : std::string(), "", chosen))
            LoadDicomDir(chosen);
        return;
    }
    std::string folder = ExtractFilePath(ExportFileName);
    if (!FolderExists(folder)) {
        std::error_code ec;
        // The file name is appended directly to the folder below, so the fallback needs its
        // trailing delimiter.
        folder = IncludeTrailingDelimiter(fs::current_path(ec).string());
    }
    if (Form->ChooseFile(true, folder, folder + "DICOMDIR", chosen)) {
        Form->SetDirText(chosen);
        ExportFileName = ExtractFilePath(chosen);
    }
}

void TDcmDirDialog::OnDcmDirSelectDirChange()
{
    if (Mode == dddmImport || !Form)
        return;
    const std::string path = Form->GetDirText();
    const bool enabled =
        FolderExists(ExtractFilePath(path)) && !TrimWhiteSpace(ExtractFileName(path)).empty() && !FolderExists(path);
    Form->SetPerformEnabled(enabled);
}

// The handlers capture this, so the progress dialog must not fire them after this object is gone.
// Both Perform branches bind them before ShowModal, since the handlers are what stops the workers
// and sets the abort flags.
void TDcmDirDialog::BindProgress()
{
    if (!Progress)
        return;
    Progress->OnCancelClick = [this] { ProgressCancelClickOccurred(); };
    Progress->OnOkClick = [this] { ProgressOkClickOccurred(); };
    Progress->OnAbortOnError = [this] { ProgressAbortOnErrorOccurred(); };
}

// Builds the list that OnDcmDirPerformClick shows to the user and then deletes, so whatever is
// added here is removed after a Yes. Two sources are merged: the file IDs in the old DICOMDIR and
// the files now in the patient folders. The set drops equal paths found by both and leaves the
// result sorted.
std::vector<std::string> TDcmDirDialog::FindEarlierExportFiles(const std::string& dicomDirPath) const
{
    std::set<std::string> found;
    const fs::path folder = fs::path(NativePath(dicomDirPath)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return {};
    // The files the old DICOMDIR names (only inside its folder).
    if (FileExists(dicomDirPath)) {
        std::string xml, errorText;
        if (LoadDicomDirXml(NativePath(dicomDirPath), xml, errorText)) {
            TDcmXmlInfo info(xml);
            if (info.OpenSequence(false, TDicomTag(0x0004, 0x1220))) {
                // The first item is opened with false and the later ones with true. An ID that is
                // empty or that ResolveDicomFileId refuses adds nothing to the list.
                for (bool first = true; info.OpenNextItem(!first); first = false) {
                    const std::string id = TrimWhiteSpace(info.GetTagValue(TDicomTag(0x0004, 0x1500)));
                    std::string path;
                    if (!id.empty() && ResolveDicomFileId(folder.string(), id, path))
                        found.insert(path);
                    info.CloseItem();
                }
            }
        }
    }
    // The patient folders this export writes into.
    const bool anonymize = Form && Form->IsAnonymizeChecked();
    for (std::size_t i = 0; i < ExportEntries.size(); ++i) {
        const TDBEntryPtr& entry = ExportEntries[i];
        std::string sub = MakeDicomImageFolder(static_cast<unsigned long>(i + 1), 1, anonymize,
                                               entry.Get() ? entry->Patient : TPatientPtr());
        // Cuts the image folder down to its first component, the patient folder, so the walk below
        // covers everything under that patient. A name without a backslash stays whole, because
        // find then returns npos.
        sub = sub.substr(0, sub.find('\\'));
        const fs::path patientFolder = folder / sub;
        if (sub.empty() || fs::is_symlink(patientFolder, ec) || !fs::is_directory(patientFolder, ec))
            continue;
        // Linked patient folders are skipped above, linked files are skipped here, and the
        // iterator's default options don't descend into linked directories, so the walk doesn't
        // list files elsewhere through a link. An error ends the walk of this folder but keeps
        // what was already found.
        for (fs::recursive_directory_iterator it(patientFolder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                found.insert(it->path().string());
    }
    return std::vector<std::string>(found.begin(), found.end());
}

// Works file by file and ignores errors: a file that is missing or locked doesn't stop the removal
// of the rest, and the caller isn't told.
void TDcmDirDialog::RemoveFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::error_code ec;
        fs::remove(NativePath(file), ec);
    }
}

// Stops the thumbnail workers, takes a snapshot of the selection and runs the import or export
// inside the progress dialog. PerformImport and RunExport run as the callback of ShowModal, so the
// code after that call sees their outcome. Without a progress dialog the result stays ddmrCancel
// and nothing is run.
void TDcmDirDialog::OnDcmDirPerformClick()
{
    StopThreads();
    if (!Form)
        return;
    SelectionXml = Form->GetResultXml();
    if (Mode == dddmImport) {
        const int n = TDcmDataUtils::CountDicomDirRecords(SelectionXml, 1 | 2 | 4, false);
        if (n < 1) {
            Form->ShowMessage(Translate("No images have been selected for importing."), false);
            return;
        }
        AbortRequested = false;
        int result = ddmrCancel;
        if (Progress) {
            Progress->SetMaxProgress(n + 1);
            Progress->SetProgress(0);
            BindProgress();
            Progress->SetCaption(Translate("Importing DICOMDIR..."));
            result = Progress->ShowModal([this] { PerformImport(); });
        }
        if (result == ddmrOk)
            Form->CloseWindow();
        else
            Form->ShowMessage(Translate("DICOMDIR data import was aborted"), false);
        return;
    }
    const int n = TDcmDataUtils::CountDicomDirRecords(SelectionXml, 8, false);
    if (n < 1) {
        Form->ShowMessage(Translate("No images have been selected for exporting."), false);
        return;
    }
    DicomDirPath = Form->GetDirText();
    // The question covers the old DICOMDIR and the files of the earlier
    // export that this one replaces; they are removed only after a Yes.
    const std::vector<std::string> earlier = FindEarlierExportFiles(DicomDirPath);
    if (FileExists(DicomDirPath) || !earlier.empty()) {
        std::string text;
        if (FileExists(DicomDirPath))
            text = Translate("DICOMDIR file already exists") + ": " + DicomDirPath + "\n";
        if (!earlier.empty()) {
            text += Translate("Files of an earlier export will be replaced:") + "\n";
            const std::size_t shown = std::min<std::size_t>(earlier.size(), 10);
            for (std::size_t i = 0; i < shown; ++i)
                text += earlier[i] + "\n";
            if (earlier.size() > shown)
                text += "... (" + std::to_string(earlier.size() - shown) + ")\n";
        }
        text += Translate("Overwrite the file and continue?");
        if (Form->ShowMessage(text, true) != ddmrYes)
            return;
        // Comes after the question, so answering anything but Yes leaves the earlier export
        // untouched.
        RemoveFiles(earlier);
    }
    // Reset before the run so that the rebuild of the browser at the end depends on this run and
    // not on a previous one.
    ArchivedSeriesRestored = false;
    int result = ddmrCancel;
    bool ran = false;
    if (Progress) {
        Progress->SetMaxProgress(n + 1);
        Progress->SetProgress(0);
        BindProgress();
        Progress->SetCaption(Translate("Creating DICOMDIR..."));
        Progress->SetText("");
        // The dialog result and the return value of RunExport are kept apart, because success
        // needs both: the dialog closed with OK and the export returned true. ran is captured by
        // reference, so the callback must not be used after this function returns.
        result = Progress->ShowModal([this, &ran] { ran = RunExport(); });
    }
    if (result == ddmrOk && ran) {
        if (OnPleaseCreateDicomDirForMe)
            OnPleaseCreateDicomDirForMe(this, DicomDirPath, ExportedFiles);
    } else {
        // A cancelled run leaves none of its files behind: without a
        // DICOMDIR they would be orphans.
        std::vector<std::string> written;
        std::string line;
        // Splits the newline-separated list. For "a\nb" the passes take 0 to 1 and 2 to 3, then
        // pos is 4, beyond the size of 3, and the loop ends. An empty list makes one pass with an
        // empty line, which is not added.
        for (std::size_t pos = 0; pos <= ExportedFiles.size();) {
            std::size_t end = ExportedFiles.find('\n', pos);
            if (end == std::string::npos)
                end = ExportedFiles.size();
            line = TrimWhiteSpace(ExportedFiles.substr(pos, end - pos));
            if (!line.empty())
                written.push_back(line);
            pos = end + 1;
        }
        RemoveFiles(written);
        ExportedFiles.clear();
    }
    // The browser was filled before the run, so after a restore its records are rebuilt from
    // ExportEntries, with the check boxes updated after the new XML is in place.
    if (ArchivedSeriesRestored) {
        Form->SetXml(GetDicomDirXml(ExportEntries));
        Form->UpdatePatientCheckBoxes();
    }
}

// Stops the workers before the export entries are dropped and read again from the active patient.
// It serves both modes, which is why it sets both abort flags.
void TDcmDirDialog::ProgressCancelClickOccurred()
{
    StopThreads();
    if (Mode == dddmExport) {
        ExportEntries.clear();
        LoadActivePatient();
    }
    ExportAborted = true;
    AbortRequested = true;
}

// Unlike Cancel, an abort on error keeps the export entries, so the user's list is still there
// afterwards.
void TDcmDirDialog::ProgressAbortOnErrorOccurred()
{
    StopThreads();
    ExportAborted = true;
    AbortRequested = true;
}

void TDcmDirDialog::ProgressOkClickOccurred() { StopThreads(); }

// Signals all workers first and waits afterwards, so that they wind down together. Callers that
// replace lists or entries rely on the wait, which takes place only on the main thread and outside
// a report.
void TDcmDirDialog::StopThreads()
{
    if (Saver)
        Saver->Stop();
    ImportLoader->Stop();
    ThumbLoader->Stop();
    // A report in progress is the call that brought us here: the worker
    // waits for it, so only a caller outside a report waits for the workers.
    if (InReport > 0)
        return;
    IRQMainThreadInvoker& invoker = GetMainThreadInvoker();
    // WaitServing, not a plain wait: a loader may itself be waiting for the main thread to take
    // its report, and blocking here without serving such calls would leave both waiting for each
    // other.
    if (invoker.IsMainThread())
        invoker.WaitServing([this] { return ImportLoader->IsResting() && ThumbLoader->IsResting(); });
}

// Cancels the progress dialog before the form, since it is the inner of the two modal loops. The
// result is true even when neither was open.
bool TDcmDirDialog::Abort()
{
    if (Progress)
        Progress->ClickCancel();
    if (Form)
        Form->AbortModal();
    return true;
}

// The loaders keep lists of their own, so clearing the entries isn't enough; they are stopped
// before the lists are replaced.
void TDcmDirDialog::ClearFileSaverAndThumbLoader()
{
    StopThreads();
    ThumbLoader->SetSeriesList(dcmdir::TSeriesList());
    ImportLoader->SetFileList({});
}

// Starts the loader that fits the mode. The list it gets has one element per image record, in the
// same order, because a loader reports just an index and InsertThumbnail uses that index as the
// slot.
void TDcmDirDialog::OnDcmDirStartLoadingImages(const TDirItemList& imageRecords)
{
    if (Mode == dddmImport) {
        const std::string folder = ExtractFilePath(ImportFileName);
        if (!FolderExists(folder))
            return;
        std::vector<std::string> files;
        for (const TDirItemPtr& record : imageRecords) {
            std::string path;
            try {
                // Only files inside the DICOMDIR's folder; a refused ID keeps
                // its line (empty) so that line i stays the file of slot i.
                ResolveDicomFileId(NativePath(folder), TrimWhiteSpace(record->GetValue(0x0004, 0x1500)), path);
            } catch (...) {
                path.clear();
            }
            files.push_back(path);
        }
        ImportLoader->SetFileList(files);
        ImportLoader->Start();
        return;
    }
    // Slot i gets the series its record names (the record's ItemGuid is the
    // series GUID), so a series without images never shifts the others.
    std::vector<std::string> slotGuids;
    std::string guids;
    for (const TDirItemPtr& record : imageRecords) {
        slotGuids.push_back(TrimWhiteSpace(ItemGuidOf(record->GetXml())));
        guids += slotGuids.back() + "\n";
    }
    // Looks series up by GUID instead of by position. If the slots name A, B and C and no entry
    // holds B, sorted becomes A, null, C, and C still lands in slot 2. emplace keeps the first
    // series when a GUID occurs twice.
    std::map<std::string, TSeriesPtr> byGuid;
    for (const TDBEntryPtr& entry : ExportEntries) {
        if (!entry.Get())
            continue;
        for (const TSeriesPtr& series :
             CollectSelectedSeries(entry, guids, TPatientPtr(), TStudyPtr(), nullptr, nullptr))
            if (series.Get())
                byGuid.emplace(series->GetGuid().GetString(), series);
    }
    dcmdir::TSeriesList sorted;
    for (const std::string& guid : slotGuids) {
        auto found = byGuid.find(guid);
        sorted.push_back(found == byGuid.end() ? TSeriesPtr() : found->second);
    }
    ThumbLoader->SetSeriesList(sorted);
    ThumbLoader->Start();
}

void TDcmDirDialog::OnImportLoaderFileReady(const TImagePtr& image, int index)
{
    bool color = false;
    if (OnQueryColorOrGrayScale && image.Get())
        OnQueryColorOrGrayScale(this, image, color);
    // While InReport is above zero, StopThreads signals the workers but doesn't wait. The call
    // below, or one made from within InsertThumbnail, would otherwise wait for the very worker
    // that is waiting for this report to return.
    ++InReport;
    if (!Form || !Form->InsertThumbnail(image, index, color ? 1 : 0))
        StopThreads();
    --InReport;
}

// Colour isn't queried here, so -1 is passed in place of 0 or 1. The series goes to
// OnReleaseImages even when the form refused the thumbnail, so that its images can be released
// either way.
void TDcmDirDialog::OnThumbLoaderFileReady(const TImagePtr& image, int index, const TSeriesPtr& series)
{
    ++InReport;
    if (!Form || !Form->InsertThumbnail(image, index, -1))
        StopThreads();
    --InReport;
    if (OnReleaseImages)
        OnReleaseImages(this, series);
}

void TDcmDirDialog::OnDcmDirDialogFormClose()
{
    ExportEntries.clear();
    ImportEntries.clear();
    if (Form)
        Form->Clear();
    ClearFileSaverAndThumbLoader();
}
