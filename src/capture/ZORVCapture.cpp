#include "capture/ZORVCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "settings/Translator.h"

namespace fs = std::filesystem;

TRQZORVCapture* CurrentZORVCapture = nullptr;
std::atomic<bool> TranslateLibraryTexts{true};

namespace {

const char* DeviceNameOfKind(int kind)
{
    switch (kind) {
    case 0: return "VQD/VJD";
    case 1: return "Zenta";
    case 2: return "Small Zenta M";
    case 3: return "Large Zenta M";
    case 4: return "Small Flarix";
    case 5: return "Large Flarix";
    case 6: return "Small Pilo";
    case 7: return "Large Pilo";
    case 21: return "MorrantD";
    default: return "Unknown";
    }
}

// The folder part of a path with its trailing separator ('\' or '/').
std::string FolderPart(const std::string& path)
{
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A gain-file id names a file: letters, digits, '-' and '_' only.
bool IsValidGainFileId(const std::string& id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::string Normalized(const std::string& folder)
{
    std::string text = folder;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(text), ec);
    std::string out = (ec ? fs::path(text) : p).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

}  // namespace

// ---- Callbacks ----

std::int32_t ZorvTranslationCallback(const char* text, char* buffer, std::int32_t length)
{
    try {
        const std::string source = text ? text : "";
        const std::string result = TranslateLibraryTexts ? Translate(source) : source;
        if (!buffer) {
            return static_cast<std::int32_t>(result.size());
        }
        if (length <= 0) {
            return 0;
        }
        const std::size_t count = std::min<std::size_t>(result.size(), static_cast<std::size_t>(length - 1));
        std::memcpy(buffer, result.data(), count);
        buffer[count] = '\0';
        return static_cast<std::int32_t>(count);
    } catch (...) {
        return 0;
    }
}

std::int32_t ZorvGainFileQueryCallback(std::int32_t deviceType, const char* id, const char* path)
{
    try {
        return CurrentZORVCapture && CurrentZORVCapture->SendGainFileInstallRequest(deviceType, id ? id : "",
                                                                                    path ? path : "")
                   ? 1
                   : -1;
    } catch (...) {
        return -1;
    }
}

// ---- Poll thread ----

TRQZORVCaptureThread::TRQZORVCaptureThread() : Thread([this] { Run(); }) {}

TRQZORVCaptureThread::~TRQZORVCaptureThread()
{
    {
        std::unique_lock lock(Lock);
        QuitRequested = true;
        Polling = false;
    }
    WaitFor();
}

void TRQZORVCaptureThread::Run()
{
    for (;;) {
        int interval = 0;
        int busyFor = 0;
        {
            std::unique_lock lock(Lock);
            if (QuitRequested) {
                return;
            }
            interval = PollInterval;
            busyFor = BusyFor;
            BusyFor = 0;
            Busy = busyFor > 0;
        }
        if (busyFor > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(busyFor));
            std::unique_lock lock(Lock);
            Busy = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
}

void TRQZORVCaptureThread::SimulateBusy(int ms)
{
    std::unique_lock lock(Lock);
    BusyFor = ms;
    Busy = true;
}

bool TRQZORVCaptureThread::IsBusy() const
{
    std::shared_lock lock(Lock);
    return Busy;
}

void TRQZORVCaptureThread::Quit()
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(MaxQuitWaitMs);
    {
        std::unique_lock lock(Lock);
        PollInterval = 10;
        Polling = false;
        QuitRequested = true;
    }
    while (IsBusy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto pause = std::min(deadline - std::chrono::steady_clock::now(),
                                std::chrono::steady_clock::duration(std::chrono::milliseconds(1500)));
    if (pause > std::chrono::steady_clock::duration::zero()) {
        std::this_thread::sleep_for(pause);
    }
}

void TRQZORVCaptureThread::WaitFor()
{
    if (Thread.joinable()) {
        Thread.join();
    }
}

// ---- Source ----

TRQZORVCapture::TRQZORVCapture(std::unique_ptr<IZorvLibrary> library, std::string gainFolder, TRQZORVUtils utils)
    : Library(std::move(library)), GainFolder(std::move(gainFolder)), Utils(utils)
{
    ComponentName = "TRQZORVCapture";
    SupportedKinds = {0, 1, 2, 3, 4, 5, 6, 7, 21};
    CurrentZORVCapture = this;
    Log("Start.", "PrepareZORV");
    if (!Library) {
        Log("ZORV dll not found.", "PrepareZORV");
        return;
    }
    if (Library->ZorvSetGetGainFile(&ZorvGainFileQueryCallback) != 0) {
        Log("Cannot set gain file query function.", "PrepareZORV");
        return;
    }
    if (Library->ZorvSetTranslator(&ZorvTranslationCallback) != 0) {
        Log("Cannot set translator.", "PrepareZORV");
        return;
    }
    PollThread = std::make_unique<TRQZORVCaptureThread>();
    Log("Done.", "PrepareZORV");
    Initialized = true;
}

TRQZORVCapture::~TRQZORVCapture()
{
    const std::string op = "~TRQZORVCapture";
    if (PollThread) {
        Log("Pollthread termination started.", op);
        PollThread->Quit();
        Log("Pollthread::Quit returned.", op);
        PollThread->WaitFor();
        Log("Pollthread::WaitFor returned.", op);
        PollThread.reset();
        Log("Pollthread terminated.", op);
    }
    Log("ReleaseZorv called.", op);
    if (ReleaseLibrary().Failed()) {
        TRQError error(Translate("JQL could not be released properly."), 2, "TRQZORVCapture", op, "", true);
        ReportError(error);
    }
    Log("ReleaseZorv returned.", op);
    Library.reset();
    if (CurrentZORVCapture == this) {
        CurrentZORVCapture = nullptr;
    }
}

void TRQZORVCapture::Log(const std::string& text, const std::string& function)
{
    TRQError record(text, 3, "TRQZORVCapture", function, "", true);
    ReportError(record);
}

bool TRQZORVCapture::GetDeviceName(int kind, std::string& name) const
{
    name = DeviceNameOfKind(kind);
    return IsSupported(kind);
}

bool TRQZORVCapture::DoStartCapture(int)
{
    // The simulated library holds gain files only: it has no device that
    // captures.
    Log("Start.", "DoStartCapture");
    Log("Failed. No devices ready to be enabled.", "DoStartCapture");
    TRQError error(Translate("Image capturing could not be started. No working devices were found."), 2,
                   "TRQZORVCapture", "DoStartCapture", "", false);
    ReportError(error);
    return false;
}

bool TRQZORVCapture::DoEndCapture(int)
{
    Log("Start.", "DoEndCapture");
    Log("Done. Capturing is off. Nothing to end.", "DoEndCapture");
    return true;
}

bool TRQZORVCapture::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    if (!operation.Get()) {
        return false;
    }
    const std::string& name = operation->GetOperationName();
    if (auto* query = dynamic_cast<TRQZORVDeviceOperation_RefreshStatusQuery*>(operation.Get())) {
        query->RefreshRunning = false;  // no battery refresh runs on a device that is not there
        return true;
    }
    if (auto* next = dynamic_cast<TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID*>(operation.Get())) {
        next->SensorID.clear();
        return true;
    }
    static const char* const known[] = {"SetVQDVJDSettings",       "SetZentaSettings",
                                        "SetZentaMSettings",       "SetFlarixSettings",
                                        "SetPiloSettings",         "CheckBatteryState",
                                        "StartBatteryRefresh",     "AbortBatteryRefresh",
                                        "ClearBatteryWearCounters", "GetZentaMDevices",
                                        "ResetZentaMSensorListUpdateTimer", "SetZentaMDeviceAssociation"};
    for (const char* k : known) {
        if (name == k) {
            // Recognised; without a device nothing is carried out.
            Log("Device: " + std::to_string(operation->GetDeviceKind()) + "\r\nOperation: " + name +
                    " (no device)",
                "PerformDeviceOperation");
            return false;
        }
    }
    return TRQImageCaptureSource::PerformDeviceOperation(operation);
}

bool TRQZORVCapture::GetGainFileModality(int kind, std::string& modality)
{
    if (kind == 2 || kind == 3) {
        modality = "intra_zentam";
        return true;
    }
    if (kind >= 4 && kind <= 7) {
        modality = "intra_sensors";
        return true;
    }
    modality.clear();
    return false;
}

std::string TRQZORVCapture::MakeUniqueFileName(const std::string& folder, const std::string& name,
                                               const std::string& ext)
{
    std::string candidate = folder + name + ext;
    for (int n = 1; fs::exists(candidate); ++n) {
        candidate = folder + name + "_" + std::to_string(n) + ext;
    }
    return candidate;
}

TRQZORVCallResult TRQZORVCapture::ReleaseLibrary()
{
    TRQZORVCallResult result;
    if (!Library) {
        result.Completed = true;
        return result;
    }
    try {
        result.Code = Library->ReleaseZorv();
        result.Completed = true;
    } catch (...) {
        result.Code = 1;
    }
    return result;
}

TRQZORVCallResult TRQZORVCapture::ReadDeviceProperty(int type, int property, ZorvPropertyValue*& value)
{
    TRQZORVCallResult result;
    value = nullptr;
    if (!Library) {
        result.Code = -1;
        return result;
    }
    try {
        result.Code = Library->ZorvGetDeviceProperty(type, property, &value);
        result.Completed = true;
    } catch (...) {
        result.Code = 1;
    }
    if (result.Failed() && value) {
        FreePropertyValue(value);
        value = nullptr;
    }
    return result;
}

TRQZORVCallResult TRQZORVCapture::FreePropertyValue(ZorvPropertyValue* value)
{
    TRQZORVCallResult result;
    result.Completed = true;
    if (!value || !Library) {
        return result;
    }
    try {
        result.Code = Library->ZorvFree(value);
    } catch (...) {
        result.Completed = false;
        result.Code = 1;
    }
    return result;
}

bool TRQZORVCapture::SendGainFileInstallRequest(int type, const std::string& id, const std::string& path)
{
    const std::string op = "SendGainFileInstallRequest";
    Log("Received gain file install request. Device: " + std::to_string(type) + " ID: " + id + " Path: " + path, op);
    bool loaded = false;
    int kind = 0;
    if (!Utils.DeviceTypeToCaptureDevice(type, kind)) {
        Log("ERROR: Unknown device.", op);
    } else {
        Log(std::string("Device identified: ") + DeviceNameOfKind(kind), op);
        std::string modality;
        if (!GetGainFileModality(kind, modality)) {
            Log("ERROR: Gain file modality not found.", op);
        } else {
            Log("Using gain file modality \"" + modality + "\".", op);
            loaded = LoadGainFileFromDatabase(kind, id, modality, FolderPart(path));
            Log(loaded ? "Gain file was successfully loaded from the database."
                       : "Gain file was not found from the database.",
                op);
        }
    }
    if (loaded) {
        return true;
    }
    // The id becomes part of a file name: only a plain name is accepted.
    if (!IsValidGainFileId(id)) {
        Log("ERROR: Invalid gain file ID.", op);
        return false;
    }
    std::string target = path;
    for (std::size_t at = target.find('*'); at != std::string::npos; at = target.find('*', at + id.size())) {
        target.replace(at, 1, id);
    }
    return DownloadGainfileFromSensor(type, target);
}

bool TRQZORVCapture::DownloadGainfileFromSensor(int type, const std::string& path)
{
    const std::string op = "DownloadGainfileFromSensor";
    Log("Downloading gain file from device " + std::to_string(type) + " to path \"" + path + "\".", op);
    if (!Utils.IsServedFlarixDevice(type) && !Utils.IsServedPiloDevice(type)) {
        Log("ERROR: Device not supported.", op);
        return false;
    }
    std::string folder = FolderPart(path);
    if (folder.empty()) {
        return false;
    }
    // Gain files go into the gain folder and nowhere else.
    if (GainFolder.empty() || Normalized(folder) != Normalized(GainFolder)) {
        Log("ERROR: Path is outside the gain file folder.", op);
        return false;
    }
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        Log("ERROR: Path does not exist.", op);
        return false;
    }
    const std::string fileName = path.substr(FolderPart(path).size());
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    const std::string target = MakeUniqueFileName(folder, stem, ext);
    Log("Selected filename \"" + target + "\".", op);
    Log("Downloading file...", op);
    bool written = false;
    ZorvPropertyValue* value = nullptr;
    try {
        const TRQZORVCallResult read = ReadDeviceProperty(type, kZorvPropertyGainFile, value);
        if (read.Failed()) {
            Log("ERROR: ZORV reported error " + std::to_string(read.Code) + ".", op);
        } else {
            Log("Load successful.", op);
            if (value && value->Type >= 8 && value->Data && value->Size > 0 && value->Size <= MaxGainFileSize) {
                Log("Writing file to local path...", op);
                std::ofstream file(target, std::ios::binary | std::ios::trunc);
                file.write(static_cast<const char*>(value->Data), value->Size);
                file.close();
                written = static_cast<bool>(file);
                if (written) {
                    Log("File was written successfully.", op);
                }
            } else {
                Log("ERROR: Invalid result type.", op);
            }
        }
    } catch (...) {
        Log("ERROR: Unknown error.", op);
    }
    FreePropertyValue(value);
    if (!written) {
        return false;
    }
    Log("Sending file to database...", op);
    int kind = 0;
    std::string modality;
    if (!Utils.DeviceTypeToCaptureDevice(type, kind)) {
        Log("ERROR: Unknown device.", op);
    } else if (!GetGainFileModality(kind, modality)) {
        Log("ERROR: Gain file modality not found.", op);
    } else {
        Log(StoreGainFileInDatabase(modality, target) ? "File was installed successfully."
                                                      : "ERROR: File could not be installed.",
            op);
    }
    return true;
}
