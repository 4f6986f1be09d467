/*
 * Captures images from the devices of kinds 0 to 7 and 21 through one library object. The
 * constructor prepares the library step by step and sets Initialized last; before that, starting
 * and ending a capture are refused. The library signals waiting messages, a call is posted to the
 * main thread, and ProcessMessages drains the queue into ProcessMessage, which updates the status,
 * ends captures or passes image ids to ReceiveImage. Images left in a sensor or in temporary files
 * are delivered when a capture starts. The library speaks of device types and the program of
 * kinds, with Utils mapping one to the other. Gain files, battery operations and the status report
 * use device properties, whose values must be given back to the library.
 */
#include "capture/ZORVCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image/Image.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "settings/NetworkAdapters.h"
#include "settings/SystemUtils.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

// Lets the gain-file callback find the source, as that callback gets no context pointer. The
// newest source takes the place, and the destructor clears it if it still points at itself.
TRQZORVCapture* CurrentZORVCapture = nullptr;
// Atomic because the translation callback reads it while the library is calling, on whichever
// thread that is.
std::atomic<bool> TranslateLibraryTexts{true};

namespace {

// A call into the library; one that throws counts as failed (code 1).
template <class Call>
std::int32_t GuardedLibraryCall(Call&& call)
{
    try {
        return call();
    } catch (...) {
        return 1;
    }
}

// These names appear in messages to the user and in the gain-file text of the status report, and
// they are also what GetDeviceName returns. An unlisted kind gets a name too, so whether a kind is
// supported must be asked separately.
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

// The prefix of the log lines about one device.
const char* DevicePrefixOfKind(int kind)
{
    switch (kind) {
    case 0: return "VQDVJD - ";
    case 1: return "Zenta - ";
    case 2: return "Small Zenta M - ";
    case 3: return "Large Zenta M - ";
    case 4: return "Small Flarix - ";
    case 5: return "Large Flarix - ";
    case 6: return "Small Pilo - ";
    case 7: return "Large Pilo - ";
    case 21: return "MorrantD - ";
    default: return "Unknown device - ";
    }
}

// The largest frame side the source copies from the library.
constexpr std::uint32_t kMaxZorvFrameSide = 16384;
// The oldest library version whose messages and properties the source knows.
constexpr std::uint32_t kZorvMinimumMajorVersion = 3;
// The intraoral sensor whose battery the battery operations address.
constexpr int kZentaDeviceType = 1;

// The folder part of a path with its trailing separator ('\' or '/').
std::string FolderPart(const std::string& path)
{
    // "/gain/A12.dat" gives "/gain/", and a bare file name gives an empty string, which
    // DownloadGainfileFromSensor refuses.
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A gain-file id names a file: letters, digits, '-' and '_' only.
bool IsValidGainFileId(const std::string& id)
{
    // Dots and separators are excluded, so an id cannot change the folder or the extension of the
    // path it is put into. The cast to unsigned char is needed because std::isalnum is undefined
    // for negative values.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

// Makes two spellings of a folder comparable: separators are unified, the existing part of the
// path is resolved, and "." and ".." are folded. If resolving fails, the text alone is normalised.
std::string Normalized(const std::string& folder)
{
    std::string text = folder;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(text), ec);
    std::string out = (ec ? fs::path(text) : p).lexically_normal().string();
    // "/data/gain/" and "/data/gain" must compare equal, so the trailing slash goes; the size test
    // keeps the root "/" from becoming empty.
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

}  // namespace

// ---- Callbacks ----

std::int32_t ZorvTranslationCallback(const char* text, char* buffer, std::int32_t length)
{
    // The library calls this function, so no exception may leave it; a failure is answered with
    // length 0.
    try {
        const std::string source = text ? text : "";
        const std::string result = TranslateLibraryTexts ? Translate(source) : source;
        // Without a buffer the call asks for the size: the result is the text length, not counting
        // the terminating null.
        if (!buffer) {
            return static_cast<std::int32_t>(result.size());
        }
        if (length <= 0) {
            return 0;
        }
        // One byte is kept for the terminating null. With a length of 5 the text "Sensor" is cut
        // to min(6, 4) = 4 characters, "Sens" is stored with its null, and 4 is returned.
        const std::size_t count = std::min<std::size_t>(result.size(), static_cast<std::size_t>(length - 1));
        std::memcpy(buffer, result.data(), count);
        buffer[count] = '\0';
        return static_cast<std::int32_t>(count);
    } catch (...) {
        return 0;
    }
}

// Answers 1 when the source supplied the gain file and -1 in every other case: no source, a
// refused request or an exception. Null texts are turned into empty strings before they reach the
// source.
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

// Unlike Quit, this does not wait for Busy or pause; the join alone makes sure that Run has left
// before the members are destroyed.
TRQZORVCaptureThread::~TRQZORVCaptureThread()
{
    {
        std::unique_lock lock(Lock);
        QuitRequested = true;
        Polling = false;
    }
    WaitFor();
}

// Makes no library calls. It keeps the flags that Quit and IsBusy work with, and sleeps without
// the lock so that those calls can get in.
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
            // Taken and cleared in one locked step, so that one SimulateBusy request gives one
            // busy period.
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

// Sets Busy at once instead of leaving it to the thread, so IsBusy is already true when this call
// returns and does not depend on when the next round starts.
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

// Waits in two stages within one limit of MaxQuitWaitMs: first while the thread is busy, then for
// a settling pause. It does not join the thread; WaitFor does that.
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
    // The pause is 1500 ms or what remains of the limit, whichever is less: with 4000 ms left it
    // sleeps 1500, with 600 left it sleeps 600, and past the deadline it is skipped.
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

TRQZORVCapture::TRQZORVCapture(std::unique_ptr<IZorvLibrary> library, std::string gainFolder, TRQZORVUtils utils,
                               std::function<void(std::function<void()>)> defer, TRQZORVFiles files)
    : Library(std::move(library)), Defer(std::move(defer)), GainFolder(std::move(gainFolder)), Utils(utils)
{
    Files = std::move(files);
    ComponentName = "TRQZORVCapture";
    TempFolderName = "ZORV";
    SupportedKinds = {0, 1, 2, 3, 4, 5, 6, 7, 21};
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
    // Set before the library is initialised and the gain-file callback is registered, so that a
    // query arriving as soon as it is registered finds the source.
    CurrentZORVCapture = this;
    const std::string op = "PrepareZORV";
    Log("Start.", op);
    // A configured library folder that is missing means the library is not
    // installed, as does a missing library.
    const bool folderMissing = !Files.LibraryFolder.empty() && !fs::is_directory(Files.LibraryFolder);
    if (!Library || folderMissing) {
        Log("ZORV dll not found.", op);
        // Without a configured folder a missing library is merely logged; the user is told when a
        // folder was configured.
        if (!Files.LibraryFolder.empty()) {
            ShowMessage("ZORV does not exist.", 2, op);
        }
        return;
    }
    // The INI file is completed before InitializeZorv runs, and a failed check ends the
    // preparation there.
    if (!Files.LibraryFolder.empty()) {
        Log("dll path=\"" + Files.LibraryFolder + "\"", op);
        if (!ValidateIniFile()) {
            return;
        }
    }
    // Each step that fails is logged and returns with Initialized still false. The library object
    // is kept, so the destructor still calls ReleaseZorv on it. The version check stands before
    // the callbacks and flags, which rely on what a supported version knows.
    try {
        if (Library->InitializeZorv() != 0) {
            Log("ZORV initialization failed.", op);
            return;
        }
        if (!IsLibraryVersionSupported()) {
            Log("Version check failed.", op);
            return;
        }
        if (Library->ZorvSetGetGainFile(&ZorvGainFileQueryCallback) != 0) {
            Log("Cannot set gain file query function.", op);
            return;
        }
        if (Library->ZorvSetTranslator(&ZorvTranslationCallback) != 0) {
            Log("Cannot set translator.", op);
            return;
        }
        if (SetLibraryFlag(ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY) != 0) {
            Log("Cannot set ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY.", op);
            return;
        }
        if (SetLibraryFlag(ZORV_PROP_USE_IMAGE_XML_INFO) != 0) {
            Log("Cannot set ZORV_PROP_USE_IMAGE_XML_INFO.", op);
            return;
        }
        // Registered last of the library steps, so message notifications begin when translator,
        // gain-file query and properties are in place.
        Library->ZorvRegisterGUIHandler(&TRQZORVCapture::MessageWaiting, this);
    } catch (...) {
        Log("Unknown exception in ZORV.", op);
        return;
    }
    PollThread = std::make_unique<TRQZORVCaptureThread>();
    Log("Done.", op);
    Initialized = true;
}

// The major version is the upper half of the number: 0x00030002 gives 3 and passes, 0x0002FFFF
// gives 2 and fails. A value of another type or size counts as unsupported rather than being read
// as a number.
bool TRQZORVCapture::IsLibraryVersionSupported()
{
    ZorvPropertyValue* value = nullptr;
    const bool read = Library->ZorvGetProperty(kZorvPropertyVersion, &value) == 0 && value &&
                      value->Type == kZorvValueDWord && value->Size == 4 && value->Data;
    std::uint32_t version = 0;
    if (read) {
        std::memcpy(&version, value->Data, 4);
    }
    // The value belongs to the library and is given back even when its type was wrong.
    if (value) {
        Library->ZorvFree(value);
    }
    return read && (version >> 16) >= kZorvMinimumMajorVersion;
}

// Sets a library property to the 32-bit value 1. Data points at a local variable, so the pointer
// is valid for the duration of the call and no longer.
std::int32_t TRQZORVCapture::SetLibraryFlag(std::int32_t property)
{
    std::uint32_t on = 1;
    ZorvPropertyValue value;
    value.Type = kZorvValueDWord;
    value.Size = 4;
    value.Data = &on;
    return Library->ZorvSetProperty(property, &value);
}

// The order matters. Clearing the token and unregistering the handler stop message processing
// first, running captures are aborted while the library still works, the thread is joined, and the
// library is released and destroyed after that. Exceptions from the unregister and abort calls are
// swallowed, as none may leave a destructor.
TRQZORVCapture::~TRQZORVCapture()
{
    const std::string op = "~TRQZORVCapture";
    *Alive = false;
    if (Library) {
        try {
            Library->ZorvUnRegisterGUIHandler();
        } catch (...) {
        }
    }
    // Ends the captures in one call for all devices and skips DoEndCapture, so no status report or
    // change event goes out from an object that is being destroyed.
    if (Library && !CapturingKinds.empty()) {
        // Captures still running when the source goes end with it.
        Log("Aborting capture for all devices.", "DoEndCapture");
        try {
            Library->ZorvAbortImageCapture(-1);
        } catch (...) {
        }
        CapturingKinds.clear();
    }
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
    // A source without a library counts as released, so the message appears when a release really
    // failed.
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

// The name is filled in for unsupported kinds as well ("Unknown"); the return value tells whether
// the kind is served.
bool TRQZORVCapture::GetDeviceName(int kind, std::string& name) const
{
    name = DeviceNameOfKind(kind);
    return IsSupported(kind);
}

std::string TRQZORVCapture::DevicePrefix(int kind) const { return DevicePrefixOfKind(kind); }

// Translates the text itself, so callers pass the source text. The types used in this code are 0
// for information, 1 for warnings and 2 for failures; Log uses 3.
void TRQZORVCapture::ShowMessage(const std::string& text, std::uint8_t type, const std::string& function)
{
    TRQError error(Translate(text), type, "TRQZORVCapture", function, "", false);
    ReportError(error);
}

// Asks the library anew on every call, so the answer follows devices that come and go. A failed
// query and a kind without devices both give an empty list. One kind can cover several device
// types.
std::vector<int> TRQZORVCapture::DeviceTypesOfKind(int kind) const
{
    std::vector<int> types;
    if (!Library || !Initialized) {
        return types;
    }
    std::int32_t found[64] = {};
    std::int32_t count = 0;
    try {
        if (Library->ZorvGetAvailableDevices(found, 64, &count) != 0) {
            return types;
        }
    } catch (...) {
        return types;
    }
    // The count comes from the library and is capped at the 64 entries of the array, so a larger
    // count does not read past its end.
    for (std::int32_t i = 0; i < std::min<std::int32_t>(count, 64); ++i) {
        int mapped = 0;
        if (Utils.DeviceTypeToCaptureDevice(found[i], mapped) && mapped == kind) {
            types.push_back(found[i]);
        }
    }
    return types;
}

bool TRQZORVCapture::IsDeviceKindAvailable(int kind) const
{
    return IsSupported(kind) && !DeviceTypesOfKind(kind).empty();
}

// Starts all devices of the kind and succeeds if at least one could be enabled: with two devices
// of which one fails, the error is shown and the capture runs with the other. The kind is entered
// in CapturingKinds after the loop, which is what IsCapturing and DoEndCapture go by.
bool TRQZORVCapture::DoStartCapture(int kind)
{
    const std::string op = "DoStartCapture";
    Log("Start.", op);
    if (!Library || !Initialized) {
        Log("Failed. Zorv has not been initialized properly.", op);
        return false;
    }
    CheckCaptureTempSpace();
    if (kind == 1) {
        BatteryStateCheck(kZentaDeviceType);
    }
    // Comes before the images are fetched from the sensors. ReceiveImage writes a temporary file
    // for each of those, and recovering afterwards could pick up the same images again.
    RecoverTempImages(kind);
    std::vector<int> enabled;
    for (int type : DeviceTypesOfKind(kind)) {
        // Old images are taken out before the new patient and study are written to the device and
        // before it is enabled, so that they are announced as remainders and not mistaken for the
        // new capture.
        RescueRemainderImages(kind, type);
        SetDeviceTextProperty(type, kZorvPropertyImageXml, PrepareImageXml());
        std::int32_t code = 0;
        // One device that refuses does not stop the others; its error is shown and the loop goes
        // on.
        code = GuardedLibraryCall([&] { return Library->ZorvEnableImageCapture(type); });
        if (code != 0) {
            Log(DevicePrefix(kind) + "Failed to enable capture.", op);
            ShowLibraryError(kind, code, op);
            continue;
        }
        Log(DevicePrefix(kind) + "Capture enabled successfully.", op);
        // Enabled; the device is ready once the library says so.
        SetDeviceState(kind, eZorvDeviceState::WaitingForStart);
        // Written after the state was set, so the report says "Waiting for capture start".
        Log(GetDeviceStatusReport(type), op);
        // Shown as busy until the library sends ZORV_MSG_SYSTEM_READY_FOR_CAPTURE, which
        // ProcessMessage turns into the ready status.
        ReportDeviceStatus(kind, true, 1, Translate("Please wait while warming up..."));
        Log("Started polling: " + DevicePrefix(kind) + "Device=" + std::to_string(type), op);
        enabled.push_back(type);
    }
    if (enabled.empty()) {
        Log("Failed. No devices ready to be enabled.", op);
        ShowMessage("Image capturing could not be started. No working devices were found.", 2, op);
        return false;
    }
    CapturingKinds.insert(kind);
    Log("Done.", op);
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

// Ending a kind that is not capturing succeeds without touching the library, so callers may end
// twice. The devices are queried again, and an abort that throws is skipped so that the other
// devices and the bookkeeping below are still handled.
bool TRQZORVCapture::DoEndCapture(int kind)
{
    const std::string op = "DoEndCapture";
    Log("Start.", op);
    if (!Library || !Initialized) {
        Log("Failed. Zorv has not been initialized properly.", op);
        return false;
    }
    if (!IsCapturing(kind)) {
        Log("Done. Capturing is off. Nothing to end.", op);
        return true;
    }
    Log("Start device poll ending.", op);
    Log("Sending poll end request to poll thread.", op);
    const std::vector<int> types = DeviceTypesOfKind(kind);
    for (int type : types) {
        Log("Ended polling: " + DevicePrefix(kind) + "Device=" + std::to_string(type), op);
    }
    Log("Aborting capture for " + std::to_string(types.size()) + " device(s).", op);
    for (int type : types) {
        try {
            Library->ZorvAbortImageCapture(type);
        } catch (...) {
        }
    }
    Log("Aborted image capture.", op);
    // The bookkeeping is finished before the status and the change event go out, so a handler that
    // asks IsCapturing gets the new answer.
    CapturingKinds.erase(kind);
    SetDeviceState(kind, eZorvDeviceState::Standby);
    ReportDeviceStatus(kind, false, 0, "");
    Log("Done.", op);
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

void TRQZORVCapture::MessageWaiting(void* context)
{
    // Any thread: the messages are taken on the main thread, and only while
    // the source exists.
    auto* source = static_cast<TRQZORVCapture*>(context);
    if (!source) {
        return;
    }
    // Taken now, while the source exists. Reading Alive from the source inside the posted call
    // would already touch a destroyed object if the source had gone in between.
    std::weak_ptr<bool> alive = source->Alive;
    source->Defer([source, alive] {
        if (auto token = alive.lock(); token && *token) {
            source->ProcessMessages();
        }
    });
}

// One notification empties the whole queue, so a later one may find nothing, which is harmless.
// Any code other than 0 ends the loop, and a throwing library counts as code 1, so an error cannot
// make it spin.
void TRQZORVCapture::ProcessMessages()
{
    if (!Library) {
        return;
    }
    ZorvMessage message;
    for (;;) {
        std::int32_t code = 1;
        code = GuardedLibraryCall([&] { return Library->ZorvGetMessage(&message); });
        if (code != 0) {
            return;
        }
        ProcessMessage(message);
    }
}

// What the two parameters mean depends on the message. For ZORV_MSG_IMAGE_READY, WParam is the
// image id and LParam the device type; for the messages in the switch, WParam is the device type
// and LParam carries a level, a percentage or an info number.
void TRQZORVCapture::ProcessMessage(const ZorvMessage& message)
{
    const std::string op = "ProcessMessage";
    if (message.Message == ZORV_MSG_WARNING) {
        Log("Warning message received", op);
        ShowMessage(Translate("ZORV warning:") + " warning number=" + std::to_string(message.WParam), 1, op);
        return;
    }
    const std::string name = ZorvMessageName(message.Message);
    // A message without a name is logged as an error and goes no further, so a new case in the
    // switch has no effect until ZorvMessageName knows the message.
    if (name.empty()) {
        Log("Error message received (WParam=" + std::to_string(message.WParam) +
                " LParam=" + std::to_string(message.LParam) + ")",
            op);
        return;
    }
    const bool progress =
        message.Message == ZORV_MSG_ZENTAM_CAPTURE_PROGRESS || message.Message == ZORV_MSG_FLARIX_FLASH_PROGRESS;
    Log(progress ? name + " (" + std::to_string(message.LParam) + "%)" : name, op);
    // Handled before the device lookup below, which would take the image id in WParam for a device
    // type.
    if (message.Message == ZORV_MSG_IMAGE_READY) {
        ReceiveImage(message.WParam, message.LParam);
        return;
    }
    int kind = 0;
    // Messages of a device type that maps to no kind are dropped here; they have been logged by
    // then.
    if (!Utils.DeviceTypeToCaptureDevice(message.WParam, kind)) {
        return;
    }
    // The capture status of the device: ready (0), busy (1), warned (2) or
    // out of capture (3).
    const auto status = [&](int statusKind, const char* text) {
        ReportDeviceStatus(kind, true, statusKind, Translate(text));
    };
    switch (message.Message) {
    case ZORV_MSG_SYSTEM_READY_FOR_CAPTURE:
        // Ready messages also end the waiting state set by DoStartCapture.
        SetDeviceState(kind, eZorvDeviceState::Enabled);
        status(0, "System is ready for capturing");
        break;
    case ZORV_MSG_START_CAPTURE:
        SetDeviceState(kind, eZorvDeviceState::Active);
        status(1, "Capturing image...");
        break;
    case ZORV_MSG_START_PROGRAM:
        SetDeviceState(kind, eZorvDeviceState::Active);
        status(1, "Program started... Waiting for image");
        break;
    case ZORV_MSG_END_PROGRAM:
        status(1, "Waiting for image");
        break;
    // Changes what is displayed but does not end the capture; the kind stays in CapturingKinds.
    case ZORV_INFO_PROGRAM_INTERRUPTED:
    case ZORV_MSG_STOP_PROGRAM:
        status(3, "System is not ready for capturing");
        break;
    case ZORV_MSG_CAPTURE_WAIT_TIMEOUT:
        // The sensor waits for the next exposure again.
        status(1, "Entering detect mode");
        break;
    case ZORV_MSG_NEAR_CAPTURE_WAIT_TIMEOUT:
        status(2, "Timeout approaching");
        break;
    // The info number comes from LParam, and the capture status is left as it was.
    case ZORV_INFO_INPROPER_COLLIMATOR:
        ShowMessage(Translate("ZORV info:") + " info number=" + std::to_string(message.LParam), 0, op);
        break;
    case ZORV_MSG_ZENTAM_SEARCHING_SENSOR:
        status(1, "Searching sensor");
        break;
    case ZORV_MSG_ZENTAM_TRYING_TO_LOCK_SENSOR:
        status(1, "Locking sensor");
        break;
    case ZORV_MSG_ZENTAM_SETTING_SENSOR_PARAMETERS:
        status(1, "Setting sensor parameters");
        break;
    case ZORV_MSG_ZENTAM_CAPTURE_PROGRESS:
        status(1, "Downloading image");
        break;
    case ZORV_MSG_FLARIX_FLASH_PROGRESS:
        status(1, "Downloading gain file");
        break;
    // This message and the next two are warnings about gain files. The capture goes on, unlike
    // with ZORV_MSG_ZENTAM_ERROR_MISSING_GAINFILE below.
    case ZORV_MSG_ZENTAM_ERROR_CHECKING_GAIN_FILE:
        ShowMessage("A sensor which has no gain file on this workstation was found from the network. Because of "
                    "this the scanning of the WLAN sensors may be slow. Please use Velmora software to install the "
                    "missing gain file to avoid unnecessary delay.",
                    1, op);
        break;
    case ZORV_MSG_ZENTAM_ERROR_PREPROCESSOR_NO_GAIN_FILE:
        ShowMessage("Gain and blemish corrections could not be completed because correct gain file was not found. "
                    "Image may appear in lower quality than usual.",
                    1, op);
        break;
    case ZORV_MSG_ZENTAM_ERROR_INVALID_GAIN_FILE:
        ShowMessage("Gain and blemish corrections could not be completed because invalid gain file was found. "
                    "Image may appear in lower quality than usual.",
                    1, op);
        break;
    case ZORV_MSG_ZENTAM_ERROR_TOO_MANY_USB_SENSORS:
        AbortCaptureOnError(kind, "More than one sensor of the same size are connected to this computer's usb "
                                  "ports. Only one sensor of the same size is allowed. Disconnect a sensor.");
        break;
    case ZORV_MSG_ZENTAM_ERROR_FAILED_TO_SET_SENSOR_PARAMETERS:
        AbortCaptureOnError(kind, "Sensor settings could not be updated. Capturing was aborted.");
        break;
    case ZORV_MSG_ZENTAM_ERROR_NOT_SENSOR_OWNER:
    case ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED:
        AbortCaptureOnError(kind, "Capturing cannot be started because sensor could not be locked. Selected sensor "
                                  "is being used by another workstation.");
        break;
    case ZORV_MSG_ZENTAM_ERROR_POLLING_IMAGE:
        AbortCaptureOnError(kind, "Image capturing aborted. Sensor status cannot be accessed.");
        break;
    case ZORV_MSG_ZENTAM_ERROR_MISSING_GAINFILE:
        AbortCaptureOnError(kind, "Capturing cannot be started. Gain file for selected sensor was not found.");
        break;
    case ZORV_MSG_ZENTAM_ERROR_LOOSE_SENSOR:
        AbortCaptureOnError(kind, "Sensor is not attached to the Zenta M device.");
        break;
    // The capture is ended first and the level is passed on afterwards, so a battery handler
    // already sees the capture as off. A low level, below, is passed on without ending anything.
    case ZORV_MSG_ZENTAM_ERROR_BATTERY_LEVEL_CRITICAL:
        AbortCaptureOnError(kind, "Capturing cannot be started. Battery is empty.");
        BatteryStatusChange(message.WParam, message.LParam);
        break;
    case ZORV_MSG_ZENTAM_BATTERY_LEVEL_LOW:
        BatteryStatusChange(message.WParam, message.LParam);
        break;
    case ZORV_MSG_ZENTAM_ERROR_READING_IMAGE_PROPERTIES:
    case ZORV_MSG_ZENTAM_ERROR_DOWNLOADING_IMAGE: {
        // The image stays in the sensor; the next capture with it rescues it.
        const bool restart = AskQuestion(
            Translate("Image capturing failed. Image information could not be downloaded from the sensor. An "
                      "attempt to rescue the image will be made the next time you start capturing with the same "
                      "sensor. Do you want to restart capturing now?"),
            false);
        // The capture ends whatever the answer is. DoStartCapture does not test whether the kind
        // is already capturing, so a restart has to begin from an ended capture; it then fetches
        // the image left in the sensor.
        EndCaptureOfKind(kind);
        if (restart) {
            DoStartCapture(kind);
        }
        break;
    }
    case ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED_OR_UNAVAILABLE: {
        // Kind 3 is the large sensor; any other kind is called small here.
        const std::string sensor = Translate(kind == 3 ? "Unnamed large sensor" : "Unnamed small sensor");
        std::string question = Translate("Failed to start image capturing for sensor \"%s\". Either the sensor "
                                         "disappeared from network or it is locked by another user. Do you want to "
                                         "continue searching for the sensor?");
        if (const std::size_t at = question.find("%s"); at != std::string::npos) {
            question.replace(at, 2, sensor);
        }
        // A yes changes the displayed status alone: nothing is sent to the library and the capture
        // stays on. A no ends the capture.
        if (AskQuestion(question, false)) {
            status(1, "Searching sensor");
        } else {
            EndCaptureOfKind(kind);
        }
        break;
    }
    case ZORV_INFO_REFRESH_BATTERY:
        if (AskQuestion(Translate("Battery needs to be refreshed.\nThis operation takes ca. 6 hours to complete.\n"
                                  "Once started, the refresh will continue whether you close the application or "
                                  "not.\nDo you wish to refresh it now?"),
                        false)) {
            StartBatteryRefresh(message.WParam);
        } else {
            ShowMessage("Battery needs to be refreshed.\nRefresh battery as soon as possible.", 1, op);
        }
        break;
    case ZORV_INFO_CHANGE_BATTERY:
        ShowMessage("The battery needs to be changed.\nPlease change the battery as soon as possible.", 1, op);
        break;
    default:
        break;
    }
}

// The end of the capture reports the device as inactive, so the error status has to follow it; in
// the other order the end would wipe the error from the display.
void TRQZORVCapture::AbortCaptureOnError(int kind, const std::string& text)
{
    ShowMessage(text, 2, "ProcessMessage");
    EndCaptureOfKind(kind);
    ReportDeviceStatus(kind, true, 3, Translate("System is not ready for capturing"));
}

// The test spares DoEndCapture's log lines and its library checks when an error arrives for a kind
// that is not capturing.
void TRQZORVCapture::EndCaptureOfKind(int kind)
{
    if (IsCapturing(kind)) {
        DoEndCapture(kind);
    }
}

// Serves both a new image and one rescued from a sensor. The pixels are copied, then the library's
// image is released, on the failure paths too once the library has handed one out; an image that
// is not released would be offered again as a remainder.
void TRQZORVCapture::ReceiveImage(std::int32_t imageId, std::int32_t deviceType)
{
    const std::string op = "ReceiveImage";
    Log("Start.", op);
    Log("Image download event occurred (image ID=" + std::to_string(imageId) + ").", op);
    const ZorvImage* frame = nullptr;
    std::int32_t code = 0;
    code = GuardedLibraryCall([&] { return Library->ZorvGetImage(imageId, &frame); });
    int kind = 0;
    const bool known = Utils.DeviceTypeToCaptureDevice(deviceType, kind);
    // Checks everything the copy relies on: a device type that matches the message, sides from 1
    // to 16384 and 8 to 16 bits. At the largest size the copy is 16384 x 16384 x 2 = 536870912
    // bytes, which still fits a 32-bit size.
    if (code != 0 || !frame || !frame->Pixels || !known || frame->DeviceType != deviceType || frame->Width == 0 ||
        frame->Height == 0 || frame->Width > kMaxZorvFrameSide || frame->Height > kMaxZorvFrameSide || frame->Bits < 8 ||
        frame->Bits > 16) {
        Log("Error receiving image.", op);
        ShowMessage("Image capturing failed. Image information could not be downloaded from the sensor.", 2, op);
        // Nothing is released when the call itself failed or gave no frame.
        if (code == 0 && frame) {
            Library->ZorvReleaseImage(imageId);
        }
        return;
    }
    Log("Preparing image.", op);
    CSafePtr<CImage> image;
    try {
        image = CSafePtr<CImage>(new CImage(frame->Width, frame->Height, frame->Bits, 2, CImage::TypeGrey));
        // Each pixel takes two bytes whatever the bit depth is, so a frame of 2000 x 1500 copies
        // 6000000 bytes even with 8 bits.
        std::memcpy(image->GetFrameBuffer(0), frame->Pixels,
                    static_cast<std::size_t>(frame->Width) * frame->Height * sizeof(std::uint16_t));
        image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        int modality = KindModality[static_cast<std::size_t>(kind)];
        // A kind with no modality configured falls back on its device: kinds 0 and 21 become 1
        // (panorama), all others 3 (intraoral).
        if (modality == 0) {
            // Sensors capture intraoral images, the units panoramas.
            const bool unit = kind == 0 || kind == 21;
            Log(unit ? "Unknown modality => assume panorama." : "Unknown modality => assume intra.", "PrepareImageXml");
            modality = unit ? 1 : 3;
        }
        SetImageModality(image->info, static_cast<TRQImageType>(modality));
        // Keeps the library's device type with the image, since the kind alone does not tell which
        // of several types took it.
        image->info->GetOrAddChild("device_data")->GetOrAddChild("zorv_source_id")->SetText(std::to_string(deviceType));
        Log("Set image orientation.", op);
        SetCaptureOrientation(image->info, ImageOrientation);
    } catch (...) {
        Log("Application error while copying image data.", op);
        ShowMessage("Image capturing failed. Image information could not be downloaded from the sensor.", 2, op);
        Library->ZorvReleaseImage(imageId);
        return;
    }
    // Until it is stored, the image is kept as a temporary file that a later
    // run can recover; the capture id names the file.
    if (IsTempPathInitialized()) {
        std::string fileId;
        // If the file cannot be written the image is still delivered, without a capture id and so
        // without a temporary copy.
        if (AddTempImage(kind, image, "", fileId)) {
            SetTempCaptureId(image->info, "ZORV", fileId);
        }
    }
    Log("Image prepared succesfully.", op);
    // While remainders are fetched during a first start the kind is not in CapturingKinds yet, so
    // a rescued image does not mark the device as enabled.
    if (IsCapturing(kind)) {
        SetDeviceState(kind, eZorvDeviceState::Enabled);
    }
    ReportDeviceStatus(kind, true, 0, Translate("System is ready for capturing"));
    ImageCaptured(kind, image);
    Log("Image received succesfully.", op);
    try {
        // Released after the image has been handed over. An exception is ignored at this point
        // because the copy is complete.
        Library->ZorvReleaseImage(imageId);
    } catch (...) {
    }
    Log("Image freed from zorv.", op);
    Log("Done.", op);
}

// Travels with the capture inside the device. If the image is left behind, RescueRemainderImage
// reads the two ids back to tell whose image it is, so the element names here and there must stay
// the same.
std::string TRQZORVCapture::PrepareImageXml() const
{
    CXmlTreeNode xml("zorv_capture");
    xml.GetOrAddChild("patient_guid")->SetText(PatientGuid);
    xml.GetOrAddChild("study_guid")->SetText(StudyGuid);
    return xml.GetXml();
}

// Fetches the images left in a device one at a time. If the count or the next id cannot be read it
// stops with a message, and the capture start goes on without the remaining images.
void TRQZORVCapture::RescueRemainderImages(int kind, int type)
{
    const std::string op = "GetRecoverableItems";
    const std::string preparing =
        "An error occurred while preparing to recover images from JQL. Some images cannot be recovered.";
    std::int32_t count = 0;
    std::int32_t code = 0;
    code = GuardedLibraryCall([&] { return Library->ZorvGetImageCount(type, &count); });
    if (code != 0) {
        Log("Cannot get count of unreleased images.", op);
        ShowMessage(preparing, 2, op);
        return;
    }
    // Each image handled is released, so the next one is always the oldest
    // left; the count bounds the loop.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        code = GuardedLibraryCall([&] { return Library->ZorvGetNextImage(type, &id); });
        if (code != 0) {
            Log("Cannot initialize ZorvGetNextImage.", op);
            ShowMessage(preparing, 2, op);
            return;
        }
        RescueRemainderImage(kind, type, id);
    }
}

void TRQZORVCapture::RescueRemainderImage(int kind, int type, std::int32_t id)
{
    const std::string op = "GetRecoverableImage";
    // The image is released even though it cannot be used; otherwise the next ZorvGetNextImage
    // would return the same one and block those behind it.
    const auto refuse = [&](const char* why) {
        Log(why, op);
        ShowMessage("Image could not be recovered.", 2, op);
        try {
            Library->ZorvReleaseImage(id);
        } catch (...) {
        }
    };
    const char* text = nullptr;
    std::int32_t code = 0;
    code = GuardedLibraryCall([&] { return Library->ZorvGetImageDesc(id, &text); });
    if (code != 0 || !text) {
        refuse("Null pointer received for image info.");
        return;
    }
    CXmlTreeNode xml;
    // A description with another root element was not written by PrepareImageXml, so its patient
    // and study could not be read from it.
    if (!xml.ParseXml(text) || xml.GetName() != "zorv_capture") {
        refuse("Invalid image xml.");
        return;
    }
    const ZorvImage* frame = nullptr;
    // Only tests that the pixels can be had, so that a rescue is not announced for nothing.
    // ReceiveImage fetches the frame again and does the release.
    code = GuardedLibraryCall([&] { return Library->ZorvGetImage(id, &frame); });
    if (code != 0 || !frame || !frame->Pixels) {
        refuse("Null pointer received for image.");
        return;
    }
    AnnounceRescuedImage(kind, xml.GetChildValue("patient_guid"), xml.GetChildValue("study_guid"), op);
    ReceiveImage(id, type);
}

// Tells the user how the recovered image relates to the current patient and study. It decides
// nothing about delivery: callers pass the image on in every case, including that of an unknown
// patient. Kinds other than 1, 2 and 3 get the message without a log line of their own.
void TRQZORVCapture::AnnounceRescuedImage(int kind, const std::string& patientGuid, const std::string& studyGuid,
                                          const std::string& op)
{
    // An empty current patient matches nobody, so two empty ids do not count as the same patient.
    // A matching study counts only together with a matching patient.
    const bool samePatient = !PatientGuid.empty() && patientGuid == PatientGuid;
    const bool sameStudy = samePatient && studyGuid == StudyGuid;
    const bool zentaM = kind == 2 || kind == 3;
    if (kind == 1) {
        Log("Remainder image rescued from Zenta sensor.", op);
    } else if (zentaM) {
        Log(!samePatient ? "Remainder image rescued from Zenta M sensor (wrong patient)."
            : sameStudy  ? "Remainder image rescued from Zenta M sensor (same patient, same study)."
                         : "Remainder image rescued from Zenta M sensor (same patient, wrong study).",
            op);
    }
    if (!samePatient) {
        ShowMessage(Translate("A remainder image from an unknown patient has been received from the device.") + "\n" +
                        Translate("The received image should be exported to a file for later inspection, but not be "
                                  "used for medical purposes.") +
                        "\n" + Translate("Please inform the manufacturer."),
                    1, op);
    } else {
        ShowMessage(sameStudy ? "Image was recovered from the sensor successfully."
                              : "Image was recovered from the sensor. Image was originally intended for another study.",
                    0, op);
    }
}

// Delivers images whose temporary files are still there. A file that cannot be read is skipped,
// and the rest are still recovered.
void TRQZORVCapture::RecoverTempImages(int kind)
{
    if (!IsTempPathInitialized()) {
        return;
    }
    std::vector<TRQRecoverableItem> items;
    if (!GetRecoverableItems({kind}, items)) {
        return;
    }
    for (const TRQRecoverableItem& listed : items) {
        CSafePtr<CImage> image;
        TRQRecoverableItem item;
        if (!GetRecoverableImage(listed.FileId, image, item)) {
            continue;
        }
        // SetTempCaptureId and the later processing write into the image information, so an image
        // without any gets an empty node first.
        if (!image->info.IsValid()) {
            image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        }
        AnnounceRescuedImage(kind, item.PatientGuid, item.StudyGuid, "GetRecoverableImage");
        // The file stays until the recovered image is stored.
        SetTempCaptureId(image->info, "ZORV", item.FileId);
        ImageCaptured(kind, image);
    }
}

// The capture id is the file id that ReceiveImage or RecoverTempImages put into the image, so it
// can be passed on as it is.
bool TRQZORVCapture::DoReleaseTempImage(const std::string& captureId)
{
    return RemoveTempImage(captureId);
}

// The result tells three cases apart: Code -1 without a library, Code 1 with Completed false when
// the call threw, and otherwise the library's own code with Completed true.
TRQZORVCallResult TRQZORVCapture::SetDeviceTextProperty(int type, int property, const std::string& text)
{
    TRQZORVCallResult result;
    Log("Device: " + std::to_string(type) + "\r\nProperty: " + std::to_string(property) + "\r\nValue: " + text,
        "SetDeviceStringProperty");
    if (!Library) {
        result.Code = -1;
        return result;
    }
    ZorvPropertyValue value;
    value.Type = kZorvValueText;
    // The length is the number of characters without a terminating null.
    value.Size = static_cast<std::uint32_t>(text.size());
    value.Data = const_cast<char*>(text.data());
    try {
        result.Code = Library->ZorvSetDeviceProperty(type, property, &value);
        result.Completed = true;
    } catch (...) {
        result.Code = 1;
    }
    return result;
}

// The number is written on success alone, so a caller's starting value survives a failed read. The
// property must be a 32-bit value with data; the value is freed on either path.
bool TRQZORVCapture::ReadDWordProperty(int type, int property, std::uint32_t& number)
{
    ZorvPropertyValue* value = nullptr;
    const TRQZORVCallResult read = ReadDeviceProperty(type, property, value);
    bool ok = !read.Failed() && value && value->Type == kZorvValueDWord && value->Size == 4 && value->Data;
    if (ok) {
        std::memcpy(&number, value->Data, 4);
    }
    FreePropertyValue(value);
    return ok;
}

// Counterpart of ReadDWordProperty for settings and switches, with the same result codes as
// SetDeviceTextProperty.
TRQZORVCallResult TRQZORVCapture::WriteDWordProperty(int type, int property, std::uint32_t number)
{
    TRQZORVCallResult result;
    Log("Device: " + std::to_string(type) + "\r\nProperty: " + std::to_string(property) +
            "\r\nValue: " + std::to_string(number),
        "SetDeviceDWORDProperty");
    if (!Library) {
        result.Code = -1;
        return result;
    }
    ZorvPropertyValue value;
    value.Type = kZorvValueDWord;
    value.Size = 4;
    value.Data = &number;
    try {
        result.Code = Library->ZorvSetDeviceProperty(type, property, &value);
        result.Completed = true;
    } catch (...) {
        result.Code = 1;
    }
    return result;
}

// Bit 0 asks for a refresh and bit 1 for a new battery. A state of 3 has both set, and the user is
// then told about the change alone, as that matters more than a refresh. The return value says
// whether the state could be read, not whether the battery is well.
bool TRQZORVCapture::BatteryStateCheck(int type)
{
    const std::string op = "BatteryStateCheck";
    std::uint32_t state = 0;
    if (!ReadDWordProperty(type, kZorvPropertyBatteryState, state)) {
        return false;
    }
    const bool refresh = (state & 1u) != 0;
    const bool change = (state & 2u) != 0;
    Log(refresh ? "Refresh needed." : "No refresh needed.", op);
    Log(change ? "Battery change needed." : "No battery change needed.", op);
    if (change) {
        ShowMessage("The battery needs to be changed.\nPlease change the battery as soon as possible.", 1, op);
    } else if (refresh) {
        ShowMessage("Battery needs to be refreshed.\nRefresh battery as soon as possible.", 1, op);
    }
    return true;
}

// Translates the device type into a kind and hands the level on unchanged. A type without a kind
// is dropped, and a source without a handler does nothing more than log.
void TRQZORVCapture::BatteryStatusChange(int type, int level)
{
    const std::string op = "BatteryStatusChange";
    Log("Battery change received.", op);
    int kind = 0;
    if (!Utils.DeviceTypeToCaptureDevice(type, kind)) {
        return;
    }
    Log("Firing battery change event (level=" + std::to_string(level) + ").", op);
    if (OnBatteryChange) {
        OnBatteryChange(this, kind, level);
    }
}

// Writing 1 to the refresh property starts the refresh, and AbortBatteryRefresh writes 0 to the
// same property. The user gets a message for either outcome.
bool TRQZORVCapture::StartBatteryRefresh(int deviceType)
{
    const bool ok = !WriteDWordProperty(deviceType, kZorvPropertyBatteryRefresh, 1).Failed();
    ShowMessage(ok ? "Battery refresh started succesfully." : "USBZORV failed to start battery refresh.", ok ? 0 : 2,
                "PerformDeviceOperation");
    return ok;
}

// Needs a device of kind 1 to be present, and addresses the type kZentaDeviceType in all cases.
bool TRQZORVCapture::PerformBatteryOperation(const std::string& name, TRQImageCaptureDeviceOperation& operation)
{
    const std::string op = "PerformDeviceOperation";
    if (DeviceTypesOfKind(1).empty()) {
        return false;
    }
    // The query is recognised by its class, because the answer goes into the operation object. Any
    // value other than 0 means that a refresh is running.
    if (auto* query = dynamic_cast<TRQZORVDeviceOperation_RefreshStatusQuery*>(&operation)) {
        std::uint32_t running = 0;
        if (!ReadDWordProperty(kZentaDeviceType, kZorvPropertyBatteryRefresh, running)) {
            return false;
        }
        query->RefreshRunning = running != 0;
        return true;
    }
    if (name == "CheckBatteryState") {
        return BatteryStateCheck(kZentaDeviceType);
    }
    if (name == "StartBatteryRefresh") {
        return StartBatteryRefresh(kZentaDeviceType);
    }
    if (name == "AbortBatteryRefresh") {
        const bool ok = !WriteDWordProperty(kZentaDeviceType, kZorvPropertyBatteryRefresh, 0).Failed();
        ShowMessage(ok ? "Battery refresh was succesfully discontinued." : "Unable to discontinue battery refresh.",
                    ok ? 0 : 2, op);
        return ok;
    }
    if (name == "ClearBatteryWearCounters") {
        const TRQZORVCallResult result = WriteDWordProperty(kZentaDeviceType, kZorvPropertyBatteryWear, 0);
        if (result.Failed()) {
            ShowMessage(Translate("ZORV error:") + " error number=" + std::to_string(result.Code), 2, op);
            return false;
        }
        ShowMessage("Battery wear was succesfully reset", 0, op);
        return true;
    }
    return false;
}

// Sorts an operation first by its name, for the battery, then by its class, for the sensor
// associations. What is left and not in the list of known names goes to the base class.
bool TRQZORVCapture::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    if (!operation.Get()) {
        return false;
    }
    const std::string& name = operation->GetOperationName();
    if (name == "BatteryRefreshStatusQuery" || name == "CheckBatteryState" || name == "StartBatteryRefresh" ||
        name == "AbortBatteryRefresh" || name == "ClearBatteryWearCounters") {
        return PerformBatteryOperation(name, *operation.Get());
    }
    if (auto* next = dynamic_cast<TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID*>(operation.Get())) {
        // A kind without an association gives an empty sensor id and still counts as carried out.
        const auto it = Associations.find(next->GetDeviceKind());
        next->SensorID = it == Associations.end() ? std::string() : it->second;
        return true;
    }
    if (auto* association = dynamic_cast<TRQZORVDeviceOperation_SetZentaMDeviceAssociation*>(operation.Get())) {
        return SetZentaMDeviceAssociation(association->GetDeviceKind(), association->Association);
    }
    static const char* const known[] = {"SetVQDVJDSettings", "SetZentaSettings",  "SetZentaMSettings",
                                        "SetFlarixSettings", "SetPiloSettings",   "GetZentaMDevices",
                                        "ResetZentaMSensorListUpdateTimer"};
    for (const char* k : known) {
        if (name == k) {
            // Recognised; the simulated devices keep no such settings.
            Log("Device: " + std::to_string(operation->GetDeviceKind()) + "\r\nOperation: " + name +
                    " (not carried out)",
                "PerformDeviceOperation");
            return false;
        }
    }
    return TRQImageCaptureSource::PerformDeviceOperation(operation);
}

// For kinds 2 and 3. Every device of the kind must accept the association before it is remembered,
// so that the sensor id given out later is one the devices were really told.
bool TRQZORVCapture::SetZentaMDeviceAssociation(int kind, const std::string& association)
{
    const std::string op = "SetZentaMDeviceAssociation";
    const std::vector<int> types = kind == 2 || kind == 3 ? DeviceTypesOfKind(kind) : std::vector<int>();
    if (types.empty()) {
        Log("Association attempt failed. Device not installed.", op);
        return false;
    }
    for (int type : types) {
        if (SetDeviceTextProperty(type, kZorvPropertySensorAssociation, association).Failed()) {
            Log("Association attempt failed. Error occurred in ZORV.", op);
            return false;
        }
    }
    Associations[kind] = association;
    Log("Association successful.", op);
    return true;
}

// Kinds 2 and 3 share one group and kinds 4 to 7 another. Other kinds have none, which leaves the
// text empty and keeps the database out of the search.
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

// Looks for a name that is still free: "A12.dat", then "A12_1.dat", then "A12_2.dat", so an
// existing file is not overwritten. The folder must end with a separator, as the parts are simply
// joined.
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

// On success the value is the caller's and must go back through FreePropertyValue. After a failure
// nothing is left to free: a value delivered despite the error is freed here and the pointer is
// null.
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

// Accepts null, so callers can free without a test after a failed read. With nothing to free it
// reports success.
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

// Tries the database first and the sensor second. A device that maps to no kind skips the database
// but still reaches the second step, where DownloadGainfileFromSensor checks the device type on
// its own.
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

// Returns true as soon as the file has been written to the gain folder. The database step that
// follows is logged but does not change the result.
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
    // The error code of the creation is not looked at, since an existing folder is just as good;
    // what counts is whether the folder is there now.
    if (!fs::is_directory(folder)) {
        Log("ERROR: Path does not exist.", op);
        return false;
    }
    const std::string fileName = path.substr(FolderPart(path).size());
    // For "A12.dat" the last dot is at 3, which gives "A12" and ".dat", so that a number can be
    // put in front of the extension. Without a dot the whole name is the stem.
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    const std::string target = MakeUniqueFileName(folder, stem, ext);
    Log("Selected filename \"" + target + "\".", op);
    Log("Downloading file...", op);
    bool written = false;
    // Declared outside the try block, so the value can be freed after it even when writing threw.
    ZorvPropertyValue* value = nullptr;
    try {
        const TRQZORVCallResult read = ReadDeviceProperty(type, kZorvPropertyGainFile, value);
        if (read.Failed()) {
            Log("ERROR: ZORV reported error " + std::to_string(read.Code) + ".", op);
        } else {
            Log("Load successful.", op);
            // An empty value and one above MaxGainFileSize are refused before a file is opened, so
            // neither leaves a file behind.
            if (value && value->Type >= 8 && value->Data && value->Size > 0 && value->Size <= MaxGainFileSize) {
                Log("Writing file to local path...", op);
                std::ofstream file(target, std::ios::binary | std::ios::trunc);
                file.write(static_cast<const char*>(value->Data), value->Size);
                file.close();
                // Tested after the close, because data still in the buffer is written at that
                // point and a full disk may show up there.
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

// ---- Library files ----

namespace {

// The device types the library's INI file lists in its section "Devices":
// every type of a device family.
constexpr int kZorvIniDeviceTypes[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19};

// An empty folder stays empty instead of turning into "/", which would mean the root;
// ValidateIniFile tests for exactly that.
std::string WithTrailingSlash(std::string folder)
{
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Goes on behind each inserted value, so a value that contains the key is not replaced again. The
// key must not be empty, since an empty key is found at every position.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
}

}  // namespace

// Returns false when the file cannot be read, which stops the constructor. Missing device entries
// are not such a case: they are added, and even if saving them fails the library is still
// initialised.
bool TRQZORVCapture::ValidateIniFile()
{
    const std::string op = "ValidateIniFile";
    const std::string folder = WithTrailingSlash(Files.LibraryFolder);
    const std::string path = folder + "Zorv.ini";
    CZorvIniFile ini;
    bool tooLarge = false;
    if (folder.empty() || !fs::is_regular_file(path) || !ini.Load(path, &tooLarge)) {
        // A file too large to be the library's is left as it is.
        static_assert(kMaxZorvIniFileBytes == std::uint64_t{1} << 20, "the message names the limit");
        ShowMessage(tooLarge ? "ZORV's ini file is larger than 1 MB and was not read."
                             : "ZORV's ini file does not exist.",
                    2, op);
        return false;
    }
    // The temporary capture folder: the INI file's, a relative one taken
    // beside the library's folder; by default "CaptureTemp/" there.
    const fs::path beside = fs::path(folder).parent_path().parent_path();
    std::string temp = ini.Value("General", "TempImagePath");
    std::replace(temp.begin(), temp.end(), '\\', '/');
    if (temp.empty()) {
        temp = "CaptureTemp/";
    }
    CaptureTempFolder = WithTrailingSlash(fs::path(temp).is_absolute() ? temp : (beside / temp).string());
    bool missing = false;
    for (int type : kZorvIniDeviceTypes) {
        // Entries that exist keep their value. The new ones are collected first and the file is
        // saved once after the loop, and not at all when nothing was missing.
        if (!ini.HasKey("Devices", std::to_string(type))) {
            ini.SetValue("Devices", std::to_string(type), "NONE");
            missing = true;
        }
    }
    if (missing) {
        if (ini.Save(path)) {
            ShowMessage("Devices missing from ZORV's ini file. File was automatically fixed.", 1, op);
        } else {
            ShowMessage("Devices missing from ZORV's ini file. File could not be automatically fixed.", 2, op);
        }
    }
    return true;
}

// A warning that does not hold up the capture. Without a folder from the INI file, or when the
// free space cannot be read, nothing is said.
void TRQZORVCapture::CheckCaptureTempSpace()
{
    if (CaptureTempFolder.empty()) {
        return;
    }
    std::uint32_t freeForCaller = 0, total = 0, totalFree = 0;
    if (GetDiskSpace(CaptureTempFolder, freeForCaller, total, totalFree) &&
        freeForCaller < Files.TempSpaceWarningMiB) {
        ShowMessage("Free space in temporary capture directory is below warning limit.", 1, "DoStartCapture");
    }
}

// ---- Zenta M adapter ----

bool TRQZORVCapture::UpdateZentaMAdapterIPAddress(const std::string& address)
{
    const std::string op = "UpdateZentaMAdapterIPAddress";
    // Kinds 2 and 3 are both tested because the address goes to the adapters of both, and it is
    // not changed under a running capture.
    if (IsCapturing(2) || IsCapturing(3)) {
        Log("IP address was not updated. Capturing is already actived.", op);
        return false;
    }
    std::vector<int> types = DeviceTypesOfKind(2);
    const std::vector<int> large = DeviceTypesOfKind(3);
    types.insert(types.end(), large.begin(), large.end());
    if (types.empty()) {
        Log("IP address could not be set. No Zenta M devices installed.", op);
        return false;
    }
    // The address comes from the settings file: only a dotted IPv4 address
    // goes to the adapters.
    TRQIPAddress parsed{};
    if (!TextToIPv4Address(address, parsed)) {
        Log("IP address could not be set. Invalid address (" + address + ").", op);
        return false;
    }
    // The address is rebuilt from its four numbers, so the comparison with the devices and the
    // value sent to them use one spelling.
    const std::string dotted = std::to_string(parsed[0]) + "." + std::to_string(parsed[1]) + "." +
                               std::to_string(parsed[2]) + "." + std::to_string(parsed[3]);
    bool same = true;
    for (int type : types) {
        std::string current;
        // A device whose address cannot be read counts as different, so the address is written in
        // that case too. One differing device is enough for all of them to be written again.
        if (!ReadDeviceBytes(type, kZorvPropertyAdapterIPAddress, kZorvValueText, current) || current != dotted) {
            same = false;
        }
    }
    if (same) {
        Log("No need to change IP address (" + dotted + "). Current setting is the same as the previous setting.",
            op);
        return true;
    }
    // Stops at the first device that refuses; devices before it have the new address by then.
    for (int type : types) {
        if (SetDeviceTextProperty(type, kZorvPropertyAdapterIPAddress, dotted).Failed()) {
            Log("IP address could not be set. Error occurred in ZORV.", op);
            return false;
        }
    }
    Log("IP address was set successfully (" + dotted + ").", op);
    return true;
}

// ---- Device status report ----

void TRQZORVCapture::SetDeviceState(int kind, eZorvDeviceState state)
{
    // Standby is kept as the absence of an entry, which is also what GetDeviceState returns for a
    // kind not found in the map. The state belongs to the kind, so all device types of one kind
    // share it.
    if (state == eZorvDeviceState::Standby) {
        DeviceStates.erase(kind);
    } else {
        DeviceStates[kind] = state;
    }
}

eZorvDeviceState TRQZORVCapture::GetDeviceState(int deviceType) const
{
    int kind = 0;
    if (!Utils.DeviceTypeToCaptureDevice(deviceType, kind)) {
        return eZorvDeviceState::Standby;
    }
    const auto it = DeviceStates.find(kind);
    return it == DeviceStates.end() ? eZorvDeviceState::Standby : it->second;
}

// The library-wide counterpart of ReadDWordProperty: the number is untouched on failure and the
// value is freed either way.
bool TRQZORVCapture::ReadLibraryDWord(int property, std::uint32_t& number)
{
    if (!Library) {
        return false;
    }
    ZorvPropertyValue* value = nullptr;
    const std::int32_t code = GuardedLibraryCall([&] { return Library->ZorvGetProperty(property, &value); });
    const bool ok = code == 0 && value && value->Type == kZorvValueDWord && value->Size == 4 && value->Data;
    if (ok) {
        std::memcpy(&number, value->Data, 4);
    }
    FreePropertyValue(value);
    return ok;
}

// Reads text and binary properties alike; the type asked for must match the one delivered. An
// empty value counts as read, so the result must be told by the return value and not by the
// length. On failure the string is cleared.
bool TRQZORVCapture::ReadDeviceBytes(int deviceType, int property, std::uint32_t type, std::string& bytes)
{
    ZorvPropertyValue* value = nullptr;
    const TRQZORVCallResult read = ReadDeviceProperty(deviceType, property, value);
    const bool ok = !read.Failed() && value && value->Type == type && (value->Data || value->Size == 0) &&
                    value->Size <= MaxGainFileSize;
    bytes = ok ? std::string(static_cast<const char*>(value->Data), value->Size) : std::string();
    FreePropertyValue(value);
    return ok;
}

// The upper half of the version number is the major part and the lower half the minor: 0x00030005
// with build 120 reads "Zorv version 3.5.120". If either number cannot be read the text is empty,
// and the status report leaves the line out.
std::string TRQZORVCapture::GetVersion()
{
    std::uint32_t version = 0, build = 0;
    if (!ReadLibraryDWord(kZorvPropertyVersion, version) || !ReadLibraryDWord(kZorvPropertyBuild, build)) {
        Log("Cannot read the library's version.", "GetVersion");
        return std::string();
    }
    std::string text = Translate("Zorv version %Major%.%Minor%.%Build%");
    ReplaceAll(text, "%Major%", std::to_string(version >> 16));
    ReplaceAll(text, "%Minor%", std::to_string(version & 0xFFFFu));
    ReplaceAll(text, "%Build%", std::to_string(build));
    return text;
}

std::string TRQZORVCapture::GetDeviceStatusReport(int deviceType)
{
    int kind = 0;
    if (!Utils.DeviceTypeToCaptureDevice(deviceType, kind)) {
        return std::string();
    }
    const std::vector<int> attached = DeviceTypesOfKind(kind);
    // A device type that is known but not attached now gets an empty report instead of lines
    // without values.
    if (std::find(attached.begin(), attached.end(), deviceType) == attached.end()) {
        return std::string();
    }
    static const char* const states[] = {"Standby", "Waiting for capture start", "Capture enabled", "Active"};
    // The state's number is the index into the texts, so their order must follow that of
    // eZorvDeviceState, and a new state needs a text here.
    std::string report = Translate("DEVICE STATUS:") + " " +
                         Translate(states[static_cast<int>(GetDeviceState(deviceType))]) + "\n";
    report += Translate("DEV:") + " " + ZorvDeviceName(deviceType) + "\n";
    std::string hwid;
    // If the read fails the id is empty. The report then says "Unavailable" here, and the
    // gain-file text below is filled with the empty id.
    const bool hasHwid = ReadDeviceBytes(deviceType, kZorvPropertyHardwareId, kZorvValueText, hwid);
    report += Translate("HWID:") + " " + (hasHwid ? hwid : Translate("Unavailable")) + "\n";
    std::string gainFile;
    report += Translate("GAIN FILE:") + " ";
    if (ReadDeviceBytes(deviceType, kZorvPropertyGainFileName, kZorvValueText, gainFile)) {
        report += gainFile + "\n";
    } else if (Utils.IsZentaMDevice(deviceType) || Utils.IsFlarixDevice(deviceType) ||
               Utils.IsPiloDevice(deviceType)) {
        // The sensors correct their images with a gain file of their own.
        std::string text = Translate("%Object%: Could not find gain file for \"%HwID%\" from path \"%Path%\".");
        ReplaceAll(text, "%Object%", DeviceNameOfKind(kind));
        ReplaceAll(text, "%HwID%", hwid);
        ReplaceAll(text, "%Path%", GainFolder);
        report += text + "\n";
    } else {
        report += Translate("Unavailable") + "\n";
    }
    report += Translate("VERSION INFO:") + "\n";
    std::uint32_t driver = 0;
    if (ReadLibraryDWord(kZorvPropertyDriverVersion, driver)) {
        std::string text = Translate("Driver version %Major%.%Minor%.%Build%");
        // The driver packs its version differently from the library: 8 bits major, 8 bits minor,
        // 16 bits build. 0x02050010 therefore reads 2.5.16.
        ReplaceAll(text, "%Major%", std::to_string(driver >> 24));
        ReplaceAll(text, "%Minor%", std::to_string((driver >> 16) & 0xFFu));
        ReplaceAll(text, "%Build%", std::to_string(driver & 0xFFFFu));
        report += text + "\n";
    }
    if (const std::string zorv = GetVersion(); !zorv.empty()) {
        report += zorv + "\n";
    }
    std::uint32_t firmware = 0;
    if (deviceType == kZentaDeviceType && ReadDWordProperty(deviceType, kZorvPropertyFirmwareVersion, firmware)) {
        std::string text = Translate("Zenta version %Major%.%Minor%");
        ReplaceAll(text, "%Major%", std::to_string(firmware >> 16));
        ReplaceAll(text, "%Minor%", std::to_string(firmware & 0xFFFFu));
        report += text + "\n";
    }
    std::string battery;
    // At least five 32-bit words (20 bytes) must be there; a shorter block leaves out the battery
    // section and extra bytes are ignored.
    if (ReadDeviceBytes(deviceType, kZorvPropertyBatteryReport, kZorvValueBinary, battery) &&
        battery.size() >= 5 * sizeof(std::uint32_t)) {
        std::uint32_t words[5] = {};
        std::memcpy(words, battery.data(), sizeof(words));
        std::string text = Translate("Wear after last refresh [As]: %RefreshWear%\nTotal wear [As]: "
                                     "%TotalWear%\nVoltage [mV]: %Voltage%\nCharge current [mA]: "
                                     "%Charge%\nTemperature [°C]: %Temperature%");
        ReplaceAll(text, "%RefreshWear%", std::to_string(words[0]));
        ReplaceAll(text, "%TotalWear%", std::to_string(words[1]));
        ReplaceAll(text, "%Voltage%", std::to_string(words[2]));
        ReplaceAll(text, "%Charge%", std::to_string(words[3]));
        // The temperature is the one signed word: 0xFFFFFFFB is shown as -5 and not as 4294967291.
        ReplaceAll(text, "%Temperature%", std::to_string(static_cast<std::int32_t>(words[4])));
        report += Translate("BATTERY INFO:") + "\n" + text + "\n";
    }
    if (Utils.IsZentaMDevice(deviceType)) {
        report += Translate("SENSOR INFO:") + "\n";
        std::string sensor;
        // Three words are needed: the connection, the battery charge and the level. With fewer the
        // sensor is shown as not available.
        if (ReadDeviceBytes(deviceType, kZorvPropertySensorInfo, kZorvValueBinary, sensor) &&
            sensor.size() >= 3 * sizeof(std::uint32_t)) {
            std::uint32_t words[3] = {};
            std::memcpy(words, sensor.data(), sizeof(words));
            static const char* const levels[] = {"Unavailable", "Normal", "Low", "Critical"};
            report += Translate("Communication mode:") + " " + (words[0] == 1 ? "WLAN" : "USB") + "\n";
            // The third word selects the level text. Values from 4 on have no text and are shown
            // as "Unavailable", so 7 does not read past the array.
            report += Translate("Battery charge [mV]:") + " " + std::to_string(words[1]) + " (" +
                      Translate(levels[words[2] < 4 ? words[2] : 0]) + ")\n";
        } else {
            report += Translate("Sensor not available") + "\n";
        }
    } else if (Utils.IsPiloDevice(deviceType)) {
        report += Translate("SENSOR INFO:") + "\n" + Translate("PELVANE Pilo sensor") + "\n";
    }
    return report;
}

// A code without a text shows nothing to the user. The device name goes in after the translation,
// because "%1%" is part of the text that is looked up.
void TRQZORVCapture::ShowLibraryError(int kind, std::int32_t code, const std::string& function)
{
    std::string text = ZorvErrorText(code);
    if (text.empty()) {
        return;
    }
    text = Translate(text);
    ReplaceAll(text, "%1%", DeviceNameOfKind(kind));
    ShowMessage(Translate("ZORV error:") + " " + text, 2, function);
}
