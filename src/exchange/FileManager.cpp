/*
 * Keeps the settings, quick export values, progress and import patients of the file manager, and
 * loads and saves pictures for it. Imported files are grouped into ImportPatientList by patient
 * and study, SqueezeImportPatientList cuts that list to one patient, and ResolveImportPatient and
 * ResolveImportStudy exchange a file's records for the known ones or add them as new. Lookups and
 * additions go through the Ev handlers: where one is not set, a lookup finds nothing and an
 * addition fails. Exceptions from loading or saving a picture become a TRQError for OnError, and
 * the caller gets false.
 */
#include "exchange/FileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "coretal/Exceptions.h"
#include "database/DatabaseInterface.h"
#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "database/PatientFunctions.h"
#include "database/Study.h"
#include "database/StudyFunctions.h"
#include "database/VTStudy.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDir.h"
#include "dicom/DcmXmlInfo.h"
#include "exchange/QuickImporter.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "settings/Translator.h"

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // An unset and an empty HOME are treated alike. The result ends with a slash in each case,
    // which lets callers append names directly.
    std::string folder = home && *home ? home : "/";
    return folder.back() == '/' ? folder : folder + "/";
}

std::string QuickExportListFolderDefault()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME wins when it is set and not empty; otherwise the folder is ".local/share"
    // under the home folder.
    std::string folder = data && *data ? std::string(data) : HomeFolder() + ".local/share";
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + "QuentarLite/";
}

}  // namespace

TRQFileManager::TRQFileManager()
    : DefaultExportToViewerPath(HomeFolder()), QuickExportListFolder(QuickExportListFolderDefault())
{
}

TRQFileManager::~TRQFileManager()
{
    // Rule "when the program closes": the file manager goes with the program.
    CleanUpQuickExport(2);
    ClearImportPatientList();
    ImportFiles.clear();
    Study.Release();
    Patient.Release();
}

// ---------------------------------------------------------------- frame

namespace {

std::string FileManagerNode(const std::string& settingsPath)
{
    std::string node = settingsPath;
    // back() needs a non-empty string, so callers test SettingsPath before they come here. "Root"
    // and "Root\" both give "Root\FileManager".
    if (node.back() != '\\' && node.back() != '/') {
        node += '\\';
    }
    return node + "FileManager";
}

}  // namespace

bool TRQFileManager::LoadSettings()
{
    if (DicomDir) {
        DicomDir->SetSaveSettingsTo(SaveSettingsTo);
    }
    if (VTImportDialog) {
        VTImportDialog->LoadSettings();
    }
    // Becomes true only when the values were read from the store. An empty SettingsPath, a missing
    // wrapper or an exception gives false, but the steps after the block still run.
    bool result = false;
    if (!SettingsPath.empty()) {
        try {
            TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
            if (ini.Get()) {
                const std::string node = FileManagerNode(SettingsPath);
                ini->ReadString(node, "default_format", DefaultFormat, "");
                ini->ReadString(node, "default_dcm_format", DefaultDcmFormat, "");
                ini->ReadString(node, "default_3d_dcm_modality", Default3DDcmModality, "");
                ini->ReadBool(node, "burn_graphics_to_fms_images", BurnGraphicsToFmsImages, false);
                ini->ReadString(node, "default_export_to_viewer_path", DefaultExportToViewerPath, HomeFolder());
                result = true;
            }
        } catch (...) {
            result = false;
        }
    }
    // Covers both a store without a format and a failed read, so DefaultFormat is not empty after
    // loading.
    if (DefaultFormat.empty()) {
        DefaultFormat = ".png";
    }
    PrepareExportSide();
    return result;
}

void TRQFileManager::SaveSettings()
{
    if (VTImportDialog) {
        VTImportDialog->SaveSettings();
    }
    if (SettingsPath.empty()) {
        return;
    }
    // A failed write is swallowed without a report, and since the method returns nothing the
    // caller cannot tell.
    try {
        TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
        if (!ini.Get()) {
            return;
        }
        const std::string node = FileManagerNode(SettingsPath);
        ini->WriteString(node, "default_format", DefaultFormat);
        ini->WriteString(node, "default_dcm_format", DefaultDcmFormat);
        ini->WriteString(node, "default_3d_dcm_modality", Default3DDcmModality);
        ini->WriteBool(node, "burn_graphics_to_fms_images", BurnGraphicsToFmsImages);
        ini->WriteString(node, "default_export_to_viewer_path", DefaultExportToViewerPath);
    } catch (...) {
    }
}

void TRQFileManager::SetDicomDir(std::unique_ptr<TDcmDir> dicomDir)
{
    DicomDir = std::move(dicomDir);
    if (DicomDir) {
        // The callback captures this, so the TDcmDir must not call it after the file manager is
        // gone. The series XML and DICOM data exist only for the call; just the image and the
        // result flag go back.
        DicomDir->OnCreateCBCTImage = [this](TDcmDir*, const TCBCTImportInfoVector& slices, TImagePtr& image,
                                             bool& result) {
            CSafePtr<CXmlTreeNode> seriesXml;
            CSafePtr<TDcmXmlInfo> dicomData;
            result = CreateCBCTImage(slices, image, seriesXml, dicomData);
        };
    }
}

void TRQFileManager::ReleasePatient()
{
    Patient.Release();
    Study.Release();
}

void TRQFileManager::SetQuickExportFolder(const std::string& folder)
{
    QuickExportValues.Folder = folder;
    // The folder is held twice, in the values and as the root of QuickExportFolders. Changing it
    // through this method keeps the two in step.
    QuickExportFolders.SetRootFolder(folder);
}

void TRQFileManager::SetQuickExport(const TRQFileManagerQuickExport& values)
{
    // The folder goes through its setter first, because the plain assignment below would leave
    // QuickExportFolders on the old root.
    SetQuickExportFolder(values.Folder);
    QuickExportValues = values;
}

void TRQFileManager::SetQuickExportSettings(const std::array<unsigned char, 5>& settings)
{
    // The settings are matched by position alone, so the caller's array must keep exactly this
    // order.
    QuickExportValues.CreatePatientFolder = settings[0] != 0;
    QuickExportValues.Type = settings[1];
    QuickExportValues.NormalFormat = settings[2];
    QuickExportValues.DicomFormat = settings[3];
    QuickExportValues.AutoDelete = settings[4];
}

void TRQFileManager::SetExportFlags(const std::array<bool, 6>& flags)
{
    // Also matched by position: the flags fill the members of ExportInfoOptions in their order of
    // declaration.
    ExportInfoOptions = {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]};
}

void TRQFileManager::SetBusy(bool busy)
{
    // Busy is a plain flag, not a counter. After two calls with true, a single call with false
    // ends the busy state, and each event fires only on a real change.
    if (busy == Busy) {
        return;
    }
    // Stored before the event, so a handler that reads the state sees the new one.
    Busy = busy;
    if (busy && Ev.OnBusyStart) {
        Ev.OnBusyStart(this);
    } else if (!busy && Ev.OnBusyEnd) {
        Ev.OnBusyEnd(this);
    }
}

void TRQFileManager::ReportError(TRQError& error)
{
    if (Ev.OnError) {
        Ev.OnError(this, error);
    }
}

bool TRQFileManager::LoadFile(const std::string& fileName, TImagePtr& image, bool silent)
{
    // Released up front, so a failed load cannot leave the caller holding the picture it passed
    // in.
    image.Release();
    if (fileName.empty()) {
        return false;
    }
    try {
        image = LoadImportImage(fileName);
    } catch (const eExcptAnyWithDescStack& exception) {
        image.Release();
        // silent drops only the report; the failure still shows as a false result and an empty
        // image.
        if (!silent) {
            TRQError error(exception, 2, "TRQFileManager", "LoadFile", "", false);
            ReportError(error);
        }
    } catch (const eExcptAny& exception) {
        image.Release();
        if (!silent) {
            TRQError error(exception, 2, "TRQFileManager", "LoadFile", "", false);
            ReportError(error);
        }
    } catch (...) {
        image.Release();
        if (!silent) {
            TRQError error("Unknown exception.", 2, "TRQFileManager", "LoadFile", "", false);
            ReportError(error);
        }
    }
    return image.Get() != nullptr;
}

bool TRQFileManager::SaveFile(const std::string& fileName, int formatIndex, const TImagePtr& image)
{
    // The picture is written under a temporary name beside the target (with
    // the target's extension, which may choose the format) and renamed over
    // it once whole: a failed write leaves no partial file and keeps an
    // existing one.
    const std::filesystem::path target(fileName);
    // For "/out/a.png" and process 4242 this is "/out/.a.partial-4242.png". Being in the same
    // folder, it can be renamed over the target without crossing to another file system, and the
    // process number keeps two running programs apart.
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.stem().string() + ".partial-" + std::to_string(::getpid()) +
                                target.extension().string());
    // Removes the temporary file on each way out of the method unless Keep was set, so the catch
    // blocks need no cleanup of their own. It holds a reference, so temporary has to be declared
    // before it.
    struct RemoveLeftover {
        const std::filesystem::path& Path;
        bool Keep = false;
        ~RemoveLeftover()
        {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            if (!Keep) {
                std::filesystem::remove(Path, ignored);
            }
        }
    } leftover{temporary};
    try {
        CImageFormatContainer formats;
        formats.Save(temporary.c_str(), image, "", formatIndex, false);
        std::filesystem::rename(temporary, target);
        // Set only after the rename has worked; if the rename throws, the temporary file is still
        // removed.
        leftover.Keep = true;
        return true;
    } catch (const std::filesystem::filesystem_error& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SaveFile", "", false);
        ReportError(error);
        return false;
    } catch (const eExcptAnyWithDescStack& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SaveFile", "", false);
        ReportError(error);
    } catch (const eExcptAny& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SaveFile", "", false);
        ReportError(error);
    } catch (const std::exception& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SaveFile", "", false);
        ReportError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, "TRQFileManager", "SaveFile", "", false);
        ReportError(error);
    }
    return false;
}

int TRQFileManager::Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // Without a message service the answer is mrCancel, so callers must expect it even from a
    // question with only Yes and No buttons.
    return Messages ? Messages->ShowMessage(text, type, buttons) : mrCancel;
}

// ---------------------------------------------------------------- progress

void TRQFileManager::ProgressBegin(int total)
{
    // ProgressMax doubles as the "running" mark. A begin inside a running progress is ignored and
    // keeps the first total, and a total of zero or less starts nothing.
    if (total > 0 && ProgressMax == 0) {
        ProgressMax = total;
        ProgressPosition = 0;
        if (Ev.OnProgressStart) {
            Ev.OnProgressStart(this);
        }
    }
}

void TRQFileManager::ProgressStep(int step)
{
    if (ProgressMax <= 0) {
        return;
    }
    // Clamped so that too many steps stay at 100 percent and a negative step cannot go below 0.
    ProgressPosition = std::clamp(ProgressPosition + step, 0, ProgressMax);
    // Divided as double, since integer division would give 0 until the end. With a maximum of 3,
    // the steps report 33, 67 and 100.
    const int percent = static_cast<int>(std::lround(static_cast<double>(ProgressPosition) / ProgressMax * 100.0));
    if (Ev.OnProgress) {
        Ev.OnProgress(this, percent);
    }
}

void TRQFileManager::ProgressEnd()
{
    // The first end closes the progress and later ones do nothing. The state is reset before the
    // event, so a handler may begin a new progress.
    if (ProgressMax > 0) {
        ProgressMax = 0;
        ProgressPosition = 0;
        if (Ev.OnProgressEnd) {
            Ev.OnProgressEnd(this);
        }
    }
}

// ---------------------------------------------------------------- patients and studies

void TRQFileManager::BuildImportPatientList(const std::vector<std::string>& files)
{
    ClearImportPatientList();
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    for (const std::string& file : files) {
        TImagePtr image;
        // Files that do not load, or that carry no information block, are left out without a
        // message, so the list may cover fewer files than were given.
        if (!LoadFile(file, image, true) || !image->info.Get()) {
            continue;
        }
        TRQLiteDBFile record;
        const std::size_t slash = file.find_last_of('/');
        // The path keeps its trailing slash: "/in/a.dcm" becomes path "/in/" and name "a.dcm".
        if (slash != std::string::npos)
            record.SetPath(file.substr(0, slash + 1));
        record.Name = slash == std::string::npos ? file : file.substr(slash + 1);
        record.Xml = image->info;
        record.Format = utils.HasImageDicomData(image->info) ? kLiteFormatDicom : 0;
        TPatientPtr patient;
        if (!ReadPatient(record, patient) || !patient.Get()) {
            continue;
        }
        TStudyPtr study;
        const bool hasStudy = ReadStudy(record, patient->GetGuid(), study) && study.Get();
        // Patients of the same GUID, else of the same ID and name, are one.
        auto entry = std::find_if(ImportPatientList.begin(), ImportPatientList.end(), [&](const TPatientImportData& d) {
            if (d.Patient->GetGuid().GetString() == patient->GetGuid().GetString()) {
                return true;
            }
            // An empty patient ID never matches; otherwise files without an ID would be joined on
            // their names alone.
            return !patient->GetPatientId().empty() && d.Patient->GetPatientId() == patient->GetPatientId() &&
                   d.Patient->GetLastName() == patient->GetLastName() &&
                   d.Patient->GetFirstName() == patient->GetFirstName();
        });
        if (entry == ImportPatientList.end()) {
            ImportPatientList.push_back({patient, {}, {}, 0});
            // push_back may move the elements and invalidates the end iterator, so entry has to be
            // taken again.
            entry = std::prev(ImportPatientList.end());
        }
        // Counts each accepted file of the patient, with or without a study; this is the number
        // shown beside the patient when one has to be chosen.
        ++entry->ImageCount;
        if (!hasStudy) {
            // A file without a readable study is kept with the patient itself and appears under
            // none of its studies.
            entry->Files.push_back(file);
            continue;
        }
        const std::string uid = study->GetValue("DICOM_instance_uid");
        auto studyEntry = std::find_if(entry->Studies.begin(), entry->Studies.end(), [&](const TStudyImportData& s) {
            // Studies are the same if their GUIDs agree or if they share a DICOM instance UID. The
            // UID counts only when it is not empty, or all studies lacking one would fall
            // together.
            return s.Study->GetGuid().GetString() == study->GetGuid().GetString() ||
                   (!uid.empty() && s.Study->GetValue("DICOM_instance_uid") == uid);
        });
        if (studyEntry == entry->Studies.end()) {
            entry->Studies.push_back({study, {}});
            studyEntry = std::prev(entry->Studies.end());
        }
        studyEntry->Files.push_back(file);
    }
}

bool TRQFileManager::SqueezeImportPatientList()
{
    // With no patient or just one there is nothing to choose, so the user is not asked.
    if (ImportPatientList.size() < 2) {
        return ImportPatientList.size() == 1;
    }
    std::string chosen;
    try {
        if (PatientChoice) {
            std::vector<std::pair<int, TPatientPtr>> rows;
            for (const TPatientImportData& entry : ImportPatientList) {
                rows.emplace_back(entry.ImageCount, entry.Patient);
            }
            chosen = PatientChoice->Choose(rows, DictionaryName);
        }
    } catch (const eExcptAnyWithDescStack& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SqueezeImportPatientList", "", false);
        ReportError(error);
    } catch (const std::exception& exception) {
        TRQError error(exception, 2, "TRQFileManager", "SqueezeImportPatientList", "", false);
        ReportError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, "TRQFileManager", "SqueezeImportPatientList", "", false);
        ReportError(error);
    }
    // Drops entries from the front until the chosen one leads, then everything behind it: from A,
    // B, C with B chosen, A goes first and C after it. If no entry has the chosen GUID the list
    // ends up empty and the result is false.
    while (!ImportPatientList.empty() && ImportPatientList.front().Patient->GetGuid().GetString() != chosen) {
        ImportPatientList.erase(ImportPatientList.begin());
    }
    if (ImportPatientList.size() > 1) {
        ImportPatientList.erase(ImportPatientList.begin() + 1, ImportPatientList.end());
    }
    return ImportPatientList.size() == 1;
}

bool TRQFileManager::FindPatient(TPatientPtr patient, TPatientPtr& found)
{
    // Starts as false, so a missing handler counts as "not found". The lookups below follow the
    // same pattern, and each releases its output on failure so that a half-filled result cannot be
    // used.
    bool success = false;
    if (Ev.OnFindPatient) {
        Ev.OnFindPatient(this, patient, found, success);
    }
    if (!success) {
        found.Release();
    }
    return success;
}

bool TRQFileManager::AllowPatientUpdate(TPatientPtr patient)
{
    // Without a handler the update is refused, which makes ResolveImportPatient use the known
    // patient unchanged.
    bool success = false;
    if (Ev.OnAllowPatientUpdate) {
        Ev.OnAllowPatientUpdate(this, patient, success);
    }
    return success;
}

bool TRQFileManager::FindStudy(TPatientPtr patient, TStudyPtr study, TStudyPtr& found)
{
    bool success = false;
    if (Ev.OnFindStudy) {
        Ev.OnFindStudy(this, patient, study, found, success);
    }
    if (!success) {
        found.Release();
    }
    return success;
}

bool TRQFileManager::GetDefaultStudy(TPatientPtr patient, TStudyPtr& study)
{
    bool success = false;
    if (Ev.OnGetDefaultStudy) {
        Ev.OnGetDefaultStudy(this, patient, study, success);
    }
    if (!success) {
        study.Release();
    }
    return success;
}

bool TRQFileManager::FindPatientBySocialSecurity(const std::string& socialSecurity, TPatientPtr& patient)
{
    bool success = false;
    if (Ev.OnFindPatientBySocialSecurity) {
        Ev.OnFindPatientBySocialSecurity(this, socialSecurity, patient, success);
    }
    if (!success) {
        patient.Release();
    }
    return success;
}

bool TRQFileManager::IsSocialSecurityTakenByOtherPatient(const std::string& socialSecurity,
                                                         const std::string& patientGuid)
{
    if (socialSecurity.empty()) {
        return false;
    }
    TPatientPtr other;
    // The GUID comparison lets a patient keep its own number; only a holder with a different GUID
    // counts as a conflict.
    return FindPatientBySocialSecurity(socialSecurity, other) && other.Get() &&
           other->GetGuid().GetString() != patientGuid;
}

bool TRQFileManager::AskSocialSecurity()
{
    const std::string text = Translate(
        "Different patient with the same social security number as in the image file already exists in the "
        "database. Do you still want to use the social security found from the file?");
    int answer;
    if (AskForAllAnswers) {
        // Only the two "to all" answers are reused. A plain Yes or No is stored as well but fails
        // this test, so the next conflict asks again.
        if (SocialSecurityAnswer == mrYesToAll || SocialSecurityAnswer == mrNoToAll) {
            answer = SocialSecurityAnswer;
        } else {
            answer = Ask(text, mtConfirmation, mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll));
            SocialSecurityAnswer = answer;
        }
    } else {
        answer = Ask(text, mtConfirmation, mbYesNo);
    }
    // True means that the number was declined. Any answer other than the two kinds of No, mrCancel
    // included, lets the file's number be used.
    return answer == mrNo || answer == mrNoToAll;
}

bool TRQFileManager::ResolveImportPatient(TPatientPtr& patient)
{
    TPatientPtr found;
    // On success patient is the record the import goes to. A known patient replaces the file's
    // copy on each path of this block, and only the last path merges data into it.
    if (FindPatient(patient, found) && found.Get()) {
        if (!CheckPatientData(false, patient)) {
            // A file patient without a name is not merged: the import goes
            // to the database patient as it is.
            patient = found;
            return true;
        }
        if (!AllowPatientUpdate(found)) {
            // Not allowed to complete the database patient: the import still
            // goes to that patient, unchanged, never to the file's copy.
            patient = found;
            return true;
        }
        const std::string fileNumber = patient->GetValue("social_security");
        // Read before the merge, which may overwrite it. If the file brings 123, the known patient
        // has 456 and the user declines, 456 is put back afterwards.
        const std::string ownNumber = found->GetValue("social_security");
        bool declined = false;
        if (IsSocialSecurityTakenByOtherPatient(fileNumber, found->GetGuid().GetString())) {
            declined = AskSocialSecurity();
        }
        MergePatientData(found, patient);
        patient = found;
        if (declined) {
            found->SetValue("social_security", ownNumber);
        }
        // The handler's flag has no effect on the result. The event comes after the number was put
        // back, so the handler sees the final record.
        bool ignored = false;
        if (Ev.OnPatientUpdated) {
            Ev.OnPatientUpdated(this, found, ignored);
        }
        return true;
    }
    if (IsSocialSecurityTakenByOtherPatient(patient->GetValue("social_security"), patient->GetGuid().GetString())) {
        if (AskSocialSecurity()) {
            // A new patient has no earlier number to return to, so a declined one is simply
            // cleared before the patient is added.
            patient->SetValue("social_security", "");
        }
    }
    if (!Ev.OnAddPatient) {
        return false;
    }
    // Starts as true, unlike in the lookups: a handler that leaves the flag alone counts as having
    // added the patient.
    bool success = true;
    Ev.OnAddPatient(this, patient, success);
    return success;
}

bool TRQFileManager::ResolveImportStudy(TStudyPtr& study, TPatientPtr patient)
{
    TStudyPtr found;
    if (FindStudy(patient, study, found) && found.Get()) {
        // A study that fails validation is not merged, but the import still goes to the known
        // study, left as it is.
        if (ValidateStudyData(false, study)) {
            MergeStudyData(true, found, study);
            study = found;
            bool ignored = false;
            if (Ev.OnStudyUpdated) {
                Ev.OnStudyUpdated(this, patient, found, ignored);
            }
        } else {
            study = found;
        }
        return true;
    }
    // Only a study that was not found gets these marks, and they are set before OnAddStudy so that
    // the handler receives them with the record.
    study->SetValue("creator", "import");
    study->SetValue("status", "waiting");
    if (!Ev.OnAddStudy) {
        return false;
    }
    // As with a new patient, the addition counts as done unless the handler clears the flag.
    bool success = true;
    Ev.OnAddStudy(this, patient, study, success);
    return success;
}
