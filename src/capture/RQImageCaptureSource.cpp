/*
 * Keeps the state that capture sources share and guards their common operations, while a derived
 * source does the device work in its Do methods. A setter stores a changed value and then calls a
 * virtual hook; images, status changes and errors travel back to the owner through callbacks.
 * InitializeTempPath has to succeed before images can be added, removed or recovered: it opens the
 * folder's index and notes which entries were already there. AddTempImage then records each new
 * file with the patient, study and orientation set at that moment, and the recovery methods offer
 * only the entries noted at the start.
 */
#include "capture/RQImageCaptureSource.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "coretal/MessageSink.h"
#include "coretal/SafePath.h"
#include "formats/tiff/ImageTiff.h"
#include "image/Image.h"
#include "settings/FileNameOperations.h"
#include "settings/SystemUtils.h"
#include "settings/TempFileContainer.h"
#include "settings/Translator.h"

namespace {

const char kTempIndexFile[] = "TempFiles.txt";
const char kTempImageExtension[] = ".tif";
// Each key is four characters long, the equals sign included, because ReadRecoverableItem splits
// an entry after the fourth character. Index files left on disk hold these texts, so a renamed key
// would no longer be found in them.
const char kKeyDevice[] = "DEV=";
const char kKeyPatient[] = "PAG=";
const char kKeyStudy[] = "STG=";
const char kKeySeries[] = "SEG=";
const char kKeyOrientation[] = "IOR=";

// The folder exists (made with its parents when missing) and takes files.
bool IsUsableTempFolder(const std::string& folder)
{
    if (folder.empty() || !ForceDirectoryPath(folder) || !IsExistingFolder(folder)) {
        return false;
    }
    // That the folder exists does not prove that files can be made in it, so an empty file is
    // created as a test. The fresh GUID in its name keeps two programs testing the same folder
    // apart.
    const std::string probe = IncludeTrailingDelimiter(folder) + ".probe-" + NewGuidText();
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out) {
            return false;
        }
    }
    // The stream has left its scope and is closed by now, which Windows needs before it deletes a
    // file. A failed removal is ignored.
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return true;
}

// A whole decimal number in [low, high]; false for anything else.
bool ParseBoundedInt(const std::string& text, int low, int high, int& value)
{
    // Nine digits give at most 999999999, which fits an int, so std::stoi cannot overflow. Signs
    // and blanks are refused too: "-1" and " 8" both fail. On failure value is left untouched, so
    // the caller's default stands.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int number = std::stoi(text);
    if (number < low || number > high) {
        return false;
    }
    value = number;
    return true;
}

// The file is a regular file whose real location, links resolved, is
// directly inside the folder.
bool IsRegularFileInside(const std::string& folder, const std::string& file)
{
    std::error_code ec;
    // The folder is resolved as well, since it may itself be reached through a link and the two
    // real paths would then not compare equal.
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path realFile = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(realFile, ec) || ec) {
        return false;
    }
    // Only a direct child passes. A link in the folder that leads to /data/x.tif resolves to the
    // parent /data and is refused, and so is a file in a subfolder.
    return realFile.parent_path() == realFolder;
}

}  // namespace

// Maps a device kind to the source that serves it. Kinds not listed here, such as 21 or a negative
// number, fall through to csiZORV, so callers must check the range themselves.
TRQCaptureSourceIndex GetSourceIndex(int kind)
{
    if (kind == 8) {
        return csiTWAIN;
    }
    if (kind == 9) {
        return csiVozerIvi;
    }
    if (kind >= 10 && kind <= 20) {
        return csiVKT;
    }
    if (kind == 22 || kind == 23 || kind == 24 || kind == 26 || kind == 27 || kind == 28) {
        return csiCBCT;
    }
    if (kind == 25) {
        return csiZuDazuduz;
    }
    return csiZORV;
}

TRQImageCaptureSource::TRQImageCaptureSource()
{
    // The array has no initializer in the class, and SetDeviceKindModality compares against its
    // old content. Setting 0 as the first value therefore counts as no change.
    KindModality.fill(0);
}

// Defined here because the header only declares TRQTempFileContainer, and the unique_ptr needs the
// complete type to delete it.
TRQImageCaptureSource::~TRQImageCaptureSource() = default;

bool TRQImageCaptureSource::GetDeviceName(int, std::string& name) const
{
    name.clear();
    return false;
}

bool TRQImageCaptureSource::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    if (!operation.Get()) {
        return false;
    }
    Log("Device: " + std::to_string(operation->GetDeviceKind()) + "\r\nOperation: " + operation->GetOperationName(),
        "PerformDeviceOperation");
    TRQError error("Unknown device operation.", 2, ComponentName, "PerformDeviceOperation", "", false);
    ReportError(error);
    return false;
}

void TRQImageCaptureSource::SetDeviceKindModality(int kind, int value)
{
    // The range test comes first since kind indexes the array.
    if (kind < 0 || kind >= kCaptureDeviceKindCount || KindModality[kind] == value) {
        return;
    }
    // The value is kept even for a kind this source does not serve; only the hook is limited to
    // supported kinds.
    KindModality[kind] = value;
    if (IsSupported(kind)) {
        DeviceKindModalityChanged(kind);
    }
}

void TRQImageCaptureSource::SetPatientGuid(const std::string& value)
{
    // This setter and those below skip equal values, so a repeated broadcast does not trigger the
    // hook again. The field is assigned before the hook runs, so an override reads the new value
    // from it.
    if (value != PatientGuid) {
        PatientGuid = value;
        PatientGuidChanged();
    }
}

void TRQImageCaptureSource::SetPatientName(const TRQPatientName& value)
{
    if (value != PatientName) {
        PatientName = value;
        PatientNameChanged();
    }
}

void TRQImageCaptureSource::SetStudyGuid(const std::string& value)
{
    if (value != StudyGuid) {
        StudyGuid = value;
        StudyGuidChanged();
    }
}

void TRQImageCaptureSource::SetClinicName(const std::string& value)
{
    if (value != ClinicName) {
        ClinicName = value;
        ClinicNameChanged();
    }
}

void TRQImageCaptureSource::SetStudyDescription(const std::string& value)
{
    if (value != StudyDescription) {
        StudyDescription = value;
        StudyDescriptionChanged();
    }
}

void TRQImageCaptureSource::SetImageOrientation(int value)
{
    if (value != ImageOrientation) {
        ImageOrientation = value;
        ImageOrientationChanged();
    }
}

bool TRQImageCaptureSource::StartCapture(int kind)
{
    // A kind out of range or not served is refused without a message; the user is told only when
    // the kind is right but the source is not ready.
    if (kind < 0 || kind >= kCaptureDeviceKindCount || !IsSupported(kind)) {
        return false;
    }
    if (!IsInitialized()) {
        const std::string text = Translate("Capturing is not initialized.");
        if (OnShowMessage) {
            OnShowMessage(text);
        } else {
            ShowUserMessage(eUserMessageKind::Error, text);
        }
        return false;
    }
    return DoStartCapture(kind);
}

bool TRQImageCaptureSource::EndCapture(int kind)
{
    // The same guards as in StartCapture, so DoEndCapture also sees only supported kinds on an
    // initialized source.
    if (kind < 0 || kind >= kCaptureDeviceKindCount || !IsSupported(kind)) {
        return false;
    }
    if (!IsInitialized()) {
        const std::string text = Translate("Capturing is not initialized.");
        if (OnShowMessage) {
            OnShowMessage(text);
        } else {
            ShowUserMessage(eUserMessageKind::Error, text);
        }
        return false;
    }
    return DoEndCapture(kind);
}

void TRQImageCaptureSource::ReportError(TRQError& error)
{
    // A handler takes over completely, including the decision to show anything. Without one,
    // silent records are dropped and the others are shown to the user.
    if (OnError) {
        OnError(this, error);
    } else if (!error.ErrorMessage.Silent) {
        ShowUserMessage(eUserMessageKind::Error, error.ErrorMessage.Message);
    }
}

void TRQImageCaptureSource::Log(const std::string& text, const std::string& function)
{
    TRQError record(text, 3, ComponentName, function, "", true);
    ReportError(record);
}

void TRQImageCaptureSource::ImageCaptured(int kind, const CSafePtr<CImage>& image)
{
    if (OnImageCaptured) {
        OnImageCaptured(this, kind, image);
    }
}

void TRQImageCaptureSource::ReportDeviceStatus(int kind, bool active, int statusKind, const std::string& text)
{
    if (OnDeviceStatus) {
        OnDeviceStatus(this, kind, active, statusKind, text);
    }
}

bool TRQImageCaptureSource::LoadGainFileFromDatabase(int kind, const std::string& id, const std::string& modality,
                                                     const std::string& folder)
{
    // The handler answers through this reference. It starts as false, so a handler that leaves it
    // alone counts as a failure.
    bool loaded = false;
    if (!OnLoadGainFile) {
        return false;
    }
    OnLoadGainFile(this, kind, id, modality, folder, loaded);
    return loaded;
}

bool TRQImageCaptureSource::StoreGainFileInDatabase(const std::string& modality, const std::string& file)
{
    bool stored = false;
    if (!OnStoreGainFile) {
        return false;
    }
    OnStoreGainFile(this, modality, file, stored);
    return stored;
}

// ---- Temporary images and image recovery ----

void TRQImageCaptureSource::ReportTempError(const std::string& text, const std::string& function,
                                            const std::string& details)
{
    TRQError error(text, 2, ComponentName, function, details, false);
    ReportError(error);
}

std::string TRQImageCaptureSource::FallbackTempPath() const
{
    std::error_code ec;
    const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
    if (ec || system.empty()) {
        return std::string();
    }
    // With /tmp as the system's location and the default folder name this gives
    // /tmp/CaptureTemp/Capture/. Sources with the same TempFolderName would share one folder and
    // one index here.
    return IncludeTrailingDelimiter((system / "CaptureTemp" / TempFolderName).string());
}

bool TRQImageCaptureSource::IsTempPathInitialized() const
{
    return TempFiles && TempFiles->IsInitialized();
}

std::string TRQImageCaptureSource::GetTempPath() const
{
    return IsTempPathInitialized() ? TempFiles->GetPath() : std::string();
}

bool TRQImageCaptureSource::InitializeTempPath(const std::string& requestedPath)
{
    const std::string op = "InitializeTempPath";
    // The old state goes first, so a failed call leaves no temporary folder in use, not the
    // previous one.
    TempFiles.reset();
    LeftoverIds.clear();
    RecoveredIds.clear();
    // An empty request stays empty, so the check below rejects it and the fallback is used.
    std::string path = requestedPath.empty() ? std::string() : IncludeTrailingDelimiter(NativePath(requestedPath));
    if (!IsUsableTempFolder(path)) {
        const std::string fallback = FallbackTempPath();
        if (!IsUsableTempFolder(fallback)) {
            ReportTempError("Path for temporary images could not be found.", op,
                            "Requested path: \"" + requestedPath + "\"\r\nFallback path: \"" + fallback + "\"");
            return false;
        }
        Log("Requested path: \"" + requestedPath + "\"\r\n" + "Using instead path: " + fallback, op);
        path = fallback;
    }
    // The container stays local until it has read its index; IsTempPathInitialized answers false
    // until the move at the end.
    auto container = std::make_unique<TRQTempFileContainer>();
    // What the index reader finds wrong (a damaged line, a missing file)
    // goes to the log; such entries are left out.
    container->OnError = [this](void*, TRQError& record) {
        Log(record.ErrorMessage.Message + (record.ErrorMessage.Details.empty()
                                               ? std::string()
                                               : "\r\n" + record.ErrorMessage.Details),
            record.ErrorMessage.Function);
    };
    if (!container->Initialize(path, kTempIndexFile, true)) {
        ReportTempError("Image recovery could not be initialized.", op, "Path: " + path);
        return false;
    }
    // The IDs are noted before this run can add files. This set is what later tells leftovers from
    // images captured since.
    for (const TRQTempFileInfo& info : container->GetFiles()) {
        LeftoverIds.insert(info.ID);
    }
    TempFiles = std::move(container);
    return true;
}

bool TRQImageCaptureSource::AddTempImage(int deviceKind, const CSafePtr<CImage>& image, const std::string& seriesGuid,
                                         std::string& fileId)
{
    const std::string op = "AddTempImage";
    const std::string message = "Temporary image file could not be created.";
    fileId.clear();
    if (!IsTempPathInitialized()) {
        ReportTempError(message, op, "Error: Path for temporary images is not initialized.");
        return false;
    }
    // The ID doubles as the file's base name, so names do not clash with files of earlier runs.
    const std::string id = NewGuidText();
    const std::string name = id + kTempImageExtension;
    const std::string file = TempFiles->GetPath() + name;
    Log("Filename: \"" + file + "\"", op);
    // The file is written before its index entry, so a failed save leaves no entry behind. Both
    // handlers delete what may have been partly written.
    try {
        if (!image.Get() || !CanSaveTiffImage(image.Get())) {
            throw std::runtime_error("The image cannot be written as a TIFF file.");
        }
        SaveTiffImage(file.c_str(), image.Get(), nullptr);
    } catch (const std::exception& e) {
        DeleteFileForced(file);
        ReportTempError(message, op, "Filename: \"" + file + "\"\r\nError: " + e.what());
        return false;
    } catch (...) {
        DeleteFileForced(file);
        ReportTempError(message, op, "Filename: \"" + file + "\"");
        return false;
    }
    std::string registered = id;
    // For kind 8 and orientation 7 with no series the entry holds "DEV=8", "SEG=" and "IOR=7"
    // beside the patient and study. These are the current values, so the context must be set
    // before the image arrives.
    const std::vector<std::string> keys = {
        kKeyDevice + std::to_string(deviceKind), kKeyPatient + PatientGuid, kKeyStudy + StudyGuid,
        kKeySeries + seriesGuid, kKeyOrientation + std::to_string(ImageOrientation)};
    if (!TempFiles->AddFile(name, registered) || !TempFiles->SetCustomData(registered, keys)) {
        // AddFile may have worked and SetCustomData failed, so an entry can exist. It is taken out
        // with the keep flag set and the index is rewritten; the file itself is deleted right
        // after.
        const int index = TempFiles->IndexOfID(id);
        if (index >= 0) {
            TempFiles->DeleteFileByIndex(index, true);
            TempFiles->WriteIndexFile();
        }
        DeleteFileForced(file);
        ReportTempError(message, op, "Filename: \"" + file + "\"\r\nError: The file could not be recorded.");
        return false;
    }
    fileId = id;
    return true;
}

bool TRQImageCaptureSource::RemoveTempImage(const std::string& fileId)
{
    const std::string op = "RemoveTempImage";
    // An uninitialized folder and an unknown ID both end as -1 and are handled alike.
    const int index = IsTempPathInitialized() ? TempFiles->IndexOfID(fileId) : -1;
    if (index < 0) {
        Log("Invalid file ID.\r\nID: " + fileId, op);
        return false;
    }
    // A file that is already gone needs no deleting; the entry goes all the same.
    const std::string file = TempFiles->GetPath() + TempFiles->GetFiles()[static_cast<std::size_t>(index)].FileName;
    const bool keep = !IsExistingFile(file);
    if (!TempFiles->DeleteFileByIndex(index, keep)) {
        return false;
    }
    // Both sets are updated only once the entry is gone, so a failed deletion leaves a leftover
    // recoverable.
    LeftoverIds.erase(fileId);
    RecoveredIds.erase(fileId);
    // The result is that of writing the index, after the entry has already left the list in
    // memory.
    return TempFiles->WriteIndexFile();
}

bool TRQImageCaptureSource::ReadRecoverableItem(int index, TRQRecoverableItem& item) const
{
    // The index must be valid; both callers take it from the current list.
    const TRQTempFileInfo& info = TempFiles->GetFiles()[static_cast<std::size_t>(index)];
    item = TRQRecoverableItem();
    item.FileId = info.ID;
    item.FileName = info.FileName;
    for (const std::string& data : info.CustomData) {
        // "DEV=8" splits into "DEV=" and "8", while "SEG=" alone gives an empty value. Unknown
        // keys are passed over, and a number that does not parse leaves the default in place.
        const std::string key = data.substr(0, 4);
        const std::string value = data.size() > 4 ? data.substr(4) : std::string();
        if (key == kKeyDevice) {
            ParseBoundedInt(value, 0, kCaptureDeviceKindCount - 1, item.DeviceKind);
        } else if (key == kKeyPatient) {
            item.PatientGuid = value;
        } else if (key == kKeyStudy) {
            item.StudyGuid = value;
        } else if (key == kKeySeries) {
            item.SeriesGuid = value;
        } else if (key == kKeyOrientation) {
            ParseBoundedInt(value, 0, 7, item.Orientation);
        }
    }
    // The device kind is the one required key: it stays -1 when missing or out of range. A bad
    // orientation merely stays at 7.
    return item.DeviceKind >= 0;
}

bool TRQImageCaptureSource::GetRecoverableItems(const std::set<int>& deviceKinds,
                                                std::vector<TRQRecoverableItem>& items)
{
    const std::string op = "GetRecoverableItems";
    items.clear();
    std::string kinds;
    for (int kind : deviceKinds) {
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(kind);
    }
    Log("\r\nDevices: " + kinds, op);
    if (!IsTempPathInitialized()) {
        ReportTempError("Image recovery could not be initialized.", op,
                        "Error: Path for temporary images is not initialized.");
        return false;
    }
    const int count = static_cast<int>(TempFiles->GetFiles().size());
    for (int i = 0; i < count; ++i) {
        TRQRecoverableItem item;
        const std::string& id = TempFiles->GetFiles()[static_cast<std::size_t>(i)].ID;
        // Images added in this run and those already loaded back are not offered.
        if (LeftoverIds.count(id) == 0 || RecoveredIds.count(id) != 0) {
            continue;
        }
        if (!ReadRecoverableItem(i, item)) {
            Log("Entry without a device kind skipped.\r\nID: " + id, op);
            continue;
        }
        if (deviceKinds.count(item.DeviceKind) != 0) {
            items.push_back(item);
        }
    }
    // Finding nothing is still a success; false means that the folder was not initialized.
    return true;
}

bool TRQImageCaptureSource::GetRecoverableImage(const std::string& fileId, CSafePtr<CImage>& image,
                                                TRQRecoverableItem& item)
{
    const std::string op = "GetRecoverableImage";
    image = CSafePtr<CImage>();
    item = TRQRecoverableItem();
    if (!IsTempPathInitialized()) {
        ReportTempError("Image could not be recovered.", op, "Error: Path for temporary images is not initialized.");
        return false;
    }
    const int index = TempFiles->IndexOfID(fileId);
    // The order matters: index is tested before ReadRecoverableItem uses it to reach into the
    // list.
    if (fileId.empty() || index < 0 || LeftoverIds.count(fileId) == 0 || RecoveredIds.count(fileId) != 0 ||
        !ReadRecoverableItem(index, item)) {
        // ReadRecoverableItem may have filled some fields before it failed.
        item = TRQRecoverableItem();
        ReportTempError("Invalid file ID.", op, "ID: " + fileId);
        return false;
    }
    // The name was read from a file on disk, so it is joined with a check; an empty result is
    // treated below like a missing file.
    const std::string file = SafeJoinPath(TempFiles->GetPath(), item.FileName);
    Log("\r\nFilename: \"" + file + "\"", op);
    if (file.empty() || !IsExistingFile(file)) {
        ReportTempError("File could not be loaded.", op, "Filename: \"" + file + "\"");
        return false;
    }
    // An entry is followed only to a file of the folder itself: a link that
    // leads elsewhere is not read.
    if (!IsRegularFileInside(TempFiles->GetPath(), file)) {
        ReportTempError("Image could not be recovered.", op,
                        "Error: The file is not in the folder for temporary images.\r\nFilename: \"" + file + "\"");
        return false;
    }
    CSafePtr<CImage> loaded;
    std::string reason;
    try {
        loaded = LoadTiffImage(file.c_str());
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    // A thrown error and a null image end up here together; reason is empty unless a standard
    // exception gave a text.
    if (!loaded.Get()) {
        ReportTempError("File could not be loaded.", op,
                        "Filename: \"" + file + "\"" + (reason.empty() ? std::string() : "\r\nError: " + reason));
        return false;
    }
    // Marked only after a successful load, so an image that failed to load stays listed and can be
    // tried again.
    RecoveredIds.insert(fileId);
    image = loaded;
    return true;
}
