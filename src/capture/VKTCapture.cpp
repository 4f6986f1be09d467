/*
 * Drives scanners through one control object per device kind. The constructor opens a connection
 * for each usable kind and attaches event handlers, DoStartCapture reserves the scanner and
 * activates scanning, and an end-of-image event makes LoadScannedImage read the DICOM file the
 * scanner stored, pass it on and discard the scanner's copy. The Devices entry holds the state
 * these steps share: Control owns the object, Connection points to it only while the scanner is
 * open, and Capturing decides whether events reach the status display. Exceptions from control
 * calls are turned into result codes or reported errors instead of leaving the methods.
 */
#include "capture/VKTCapture.h"

#include <filesystem>
#include <map>

#include "image/Image.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "settings/Translator.h"

namespace {

// Indexed by device kind minus 10, so kind 10 is the first entry and kind 20 the eleventh and
// last. The order must match the kinds listed in the constructor, and a new kind needs an entry
// here as well as a wider range check in GetDeviceName.
const char* const kNames[] = {"Vistrel", "CENDRO", "Scan Trova", "CENDRO Lumat", "Scan Trova One", "QUIBO",
                              "Brisa",   "Brisa e", "VQ3",       "Pan Trova",    "XQV"};

// The same file name serves every kind. ImageStoreOf keeps the devices apart by giving each kind
// its own folder.
const char* const kImageStoreFile = "ScannedVKTImage.dcm";

// Status kinds of the capture status display.
constexpr int kStatusReady = 0;
// ReportDeviceCaptureStatus narrows these kinds to eight bits when it stores them, so new values
// must stay within 0 to 255.
constexpr int kStatusScanning = 1;
constexpr int kStatusWaiting = 2;
constexpr int kStatusError = 3;
constexpr int kStatusReservedElsewhere = 4;

// Translates first and inserts the device name afterwards, so the lookup sees the constant text
// with its "%s" and not a different string per device. Only the first "%s" is replaced; a text
// without one comes back as translated. With device "X" and a translation that leaves the text
// unchanged, "Capturing with %s could not be started." becomes "Capturing with X could not be
// started."
std::string WithDevice(const std::string& text, const std::string& device)
{
    std::string out = Translate(text);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, device);
    }
    return out;
}

// One row per driver result code. Name goes untranslated into log lines through ResultName, while
// Text is stored untranslated and translated by ResultText at the moment of use.
struct TCode {
    std::int32_t Code;
    const char* Name;
    const char* Text;
};
constexpr TCode kCodes[] = {
    {SoS_OK, "SoS_OK", "No errors."},
    {SoS_BADPARAM, "SoS_BADPARAM", "Bad parameter."},
    {SoS_SYSTEMERROR, "SoS_SYSTEMERROR", "System error."},
    {SoS_ALREADYOPEN, "SoS_ALREADYOPEN", "Scanner already opened."},
    {SoS_INVALIDPATH, "SoS_INVALIDPATH", "Invalid path."},
    {SoS_NOTOPEN, "SoS_NOTOPEN", "Scanner has not been opened."},
    {SoS_NOTINITIALIZED, "SoS_NOTINITIALIZED", "Driver has not been initialized yet."},
    {SoS_DISCONNECTED, "SoS_DISCONNECTED", "No connection to scanner."},
    {SoS_CONNECTED, "SoS_CONNECTED", "Connection to scanner is open."},
    {SoS_SETUP, "SoS_SETUP", "Setup is already shown."},
    {SoS_READERROR, "SoS_READERROR", "Error reading image."},
    {SoS_PLATEINSERTED, "SoS_PLATEINSERTED", "Plate inserted."},
    {SoS_SCANNERERROR, "SoS_SCANNERERROR", "Scanner error."},
    {SoS_CANCELLED, "SoS_CANCELLED", "Operation cancelled."},
    {SoS_NOTSUPPORTED, "SoS_NOTSUPPORTED", "Feature not supported."},
    {SoS_IOERROR, "SoS_IOERROR", "IO error."},
    {SoS_ERROR17, "SoS_ERROR17", "Error 17."},
    {SoS_IMAGEPENDING, "SoS_IMAGEPENDING", "Image pending."},
    {SoS_PLATEEJECTED, "SoS_PLATEEJECTED", "Plate ejected."},
    {SoS_NOIPADDRESS, "SoS_NOIPADDRESS", "No IP address."},
    {SoS_MC_DISCONNECTED, "SoS_MC_DISCONNECTED", "Device disconnected"},
    {SoS_MC_ERROR, "SoS_MC_ERROR", "Device error"},
    {SoS_MC_FREE, "SoS_MC_FREE", "Device available"},
    {SoS_MC_RESERVED_OTHER, "SoS_MC_RESERVED_OTHER", "Device busy"},
    {SoS_MC_RESERVED_THIS, "SoS_MC_RESERVED_THIS", "System is ready for capturing"},
    {SoS_SCAN_STARTED, "SoS_SCAN_STARTED", "Scan started."},
    {SoS_TIMEOUT, "SoS_TIMEOUT", "Timeout."},
};

// Returns a pointer into the constant table, so the caller never frees it and it stays valid for
// the life of the program. Null means the code has no row, which both callers turn into an
// "unknown" text.
const TCode* FindCode(std::int32_t code)
{
    for (const TCode& c : kCodes) {
        if (c.Code == code) {
            return &c;
        }
    }
    return nullptr;
}

// "NAME=value;NAME=value" as a map; names in upper case as the scanner sends.
std::map<std::string, std::string> ParseImageParms(const std::string& text)
{
    std::map<std::string, std::string> parms;
    std::size_t start = 0;
    // The bound is inclusive, so a text ending in ';' gets one last empty pass, which is dropped
    // below. For "A=1;B" the first pass stores A as "1" and moves start to 4, the second finds "B"
    // without '=' and skips it, and start becomes 6, past the size of 5, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // Pieces without '=' or with an empty name are ignored. Only the first '=' separates, so
        // "A=b=c" stores "b=c", and "A=" stores an empty value. A repeated name keeps its last
        // value.
        if (eq != std::string::npos && eq > 0) {
            parms[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
        start = end + 1;
    }
    return parms;
}

// The image type of the scanner's IMAGETYPE (a type or a unit's programme);
// 0 when it names none.
int ImageTypeOfParameter(const std::string& value)
{
    // The match is exact and case-sensitive. An unlisted value yields 0, which makes
    // LoadScannedImage fall back to the device's own modality.
    static const std::map<std::string, int> types = {
        {"INTRAORAL", rqitIntra},     {"OCCLUSAL", rqitIntra},       {"PANORAMIC", rqitPanorama},
        {"TOMOGRAPHIC", rqitPanorama}, {"CEPHALOMETRIC", rqitCephalo}, {"P1LZTPAN", rqitPanorama},
        {"P2LZTCHILD", rqitPanorama},  {"P3LZTTMJ", rqitPanorama},     {"P4LZTCEPHLAT", rqitCephalo},
        {"P4LZTCEPHPA", rqitCephalo},
    };
    auto it = types.find(value);
    return it == types.end() ? 0 : it->second;
}

}  // namespace

// Codes without a table row keep their number, in the form "Unknown (n)", so the log still shows
// what the driver returned.
std::string TRQVKTCapture::ResultName(std::int32_t code)
{
    const TCode* c = FindCode(code);
    return c ? std::string(c->Name) : "Unknown (" + std::to_string(code) + ")";
}

std::string TRQVKTCapture::ResultText(std::int32_t code)
{
    const TCode* c = FindCode(code);
    return Translate(c ? c->Text : "Unknown error code.");
}

// Builds the device list completely before creating a single control. The event handlers attached
// later remember a device by its index, so entries must not be inserted, removed or reordered
// while connections are open.
TRQVKTCapture::TRQVKTCapture(const std::vector<int>& deviceKinds, TControlFactory factory, std::string storeFolder)
    : StoreFolder(std::move(storeFolder))
{
    ComponentName = "TRQVKTCapture";
    if (StoreFolder.empty()) {
        // The error_code overload does not throw. If no temporary folder is found the path stays
        // empty, and ImageStoreOf then builds a path relative to the working directory.
        std::error_code ec;
        StoreFolder = std::filesystem::temp_directory_path(ec).string();
    }
    SupportedKinds = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int kind : deviceKinds) {
        // Unsupported kinds and repeats are skipped without a message: {12, 9, 12} gives a single
        // device of kind 12. This keeps kinds unique, which IndexOfKind relies on when it returns
        // the first match.
        if (!IsSupported(kind) || IndexOfKind(kind) >= 0) {
            continue;
        }
        TRQVKTSourceInfo info;
        info.DeviceKind = kind;
        Devices.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < Devices.size(); ++i) {
        TRQVKTSourceInfo& device = Devices[i];
        Log(device.DeviceKind, "Initializing device.", "InitializeControl");
        try {
            // An empty factory, a null result and an exception all end as a null Control. The
            // entry stays in the list without a connection, so the remaining devices are still set
            // up and later calls for this kind fail with a reported error.
            device.Control = factory ? factory(device.DeviceKind) : nullptr;
        } catch (...) {
            device.Control = nullptr;
        }
        if (!device.Control) {
            TRQError error(Translate("ActiveX control could not be created."), 2, ComponentName, "InitializeControl",
                           "", false);
            ReportError(error);
            continue;
        }
        Log(device.DeviceKind, "Device initialized successfully.", "InitializeControl");
        // One opened device is enough to mark the component as initialized. DoStartCapture
        // therefore also checks the connection of the particular device it is asked for.
        if (InitializeConnection(static_cast<int>(i))) {
            Initialized = true;
        }
    }
}

// The connection is closed before its control is destroyed, because CloseScanner has to run on a
// living object and the handlers capturing this object must be detached first.
TRQVKTCapture::~TRQVKTCapture()
{
    for (int i = 0; i < static_cast<int>(Devices.size()); ++i) {
        FinalizeConnection(i);
        FinalizeControl(i);
    }
    Devices.clear();
}

// Builds the full path of the file the scanner writes. Folder "/data" and kind 12 give
// "/data/VKT/12/ScannedVKTImage.dcm"; a separator is added only when the folder does not already
// end in '/' or '\'.
std::string TRQVKTCapture::ImageStoreOf(int kind) const
{
    std::string folder = StoreFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + "VKT/" + std::to_string(kind) + "/" + kImageStoreFile;
}

// Opens the scanner and tells it where and in which format to store images. The index must be
// valid and the Control must exist, since both are used unchecked. Each failure after opening goes
// through FinalizeConnection, so a false result leaves the device with no Connection.
bool TRQVKTCapture::InitializeConnection(int index)
{
    const std::string op = "InitializeConnection";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    const int kind = device.DeviceKind;
    std::string name;
    GetDeviceName(kind, name);
    IVktControl& control = *device.Control;
    Log(kind, "Initializing connection.", op);
    bool opened = false;
    try {
        control.OpenScanner(kind, 0, opened);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        Error("Scanner could not be opened.", kind, op);
        return false;
    }
    // Set right after opening and before the remaining setup, because FinalizeConnection does
    // nothing while Connection is null and a later failure would then leave the scanner open.
    device.Connection = &control;
    Log(kind, "Connection opened successfully.", op);
    try {
        const std::string store = ImageStoreOf(kind);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(store).parent_path(), ec);
        const std::int32_t code = control.SetImageStore(store);
        if (code != SoS_OK) {
            Error("Image store could not be set.", kind, op, ResultText(code));
            FinalizeConnection(index);
            return false;
        }
        // The path is read back and must be identical character for character, since
        // LoadScannedImage later asks the control for this path to find the image.
        if (control.GetImageStore() != store) {
            Error("Image store could not be read.", kind, op);
            FinalizeConnection(index);
            return false;
        }
        Log(kind, "Image store selected successfully.", op);
        // LoadScannedImage reads the stored file with LoadDicomImage, so the scanner has to write
        // DICOM.
        const std::int32_t format = control.SetImageFormat(kVktImageFormatDicom);
        if (format != SoS_OK) {
            Error("Image format could not be set.", kind, op, ResultText(format));
            FinalizeConnection(index);
            return false;
        }
        Log(kind, "Image format selected successfully.", op);
        // Slots of Texts as this class fills them: 0 scanner label, 1 scanner version, 2 image id,
        // 3 image parameters, 4 the workstation named in the latest "reserved by another" event.
        device.Texts[0] = control.GetScannerLabel();
        device.Texts[1] = control.GetScannerVersion();
    } catch (...) {
        Error("%s could not be initialized.", kind, op);
        FinalizeConnection(index);
        return false;
    }
    // Attached last, so events are handled only for a device whose setup succeeded. The handlers
    // hold this object and an index, not a reference, and FinalizeConnection must remove them
    // before the object goes away.
    control.OnStatusEvent = [this, index](std::int32_t code) { ControlStatus(index, code); };
    control.OnEndOfImage = [this, index](std::int32_t code) { ControlEndOfImage(index, code); };
    control.OnMCStatus = [this, index](std::int32_t state, const std::string& text) {
        ControlMCStatus(index, state, text);
    };
    return true;
}

// Gives the position in Devices or -1. Callers must test for a negative result before converting
// it to an unsigned index.
int TRQVKTCapture::IndexOfKind(int kind) const
{
    for (std::size_t i = 0; i < Devices.size(); ++i) {
        if (Devices[i].DeviceKind == kind) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TRQVKTCapture::GetDeviceName(int kind, std::string& name) const
{
    // The range check protects the table access: kind 15 reads entry 5, while 9 or 21 gives an
    // empty name and a false result.
    name = kind >= 10 && kind <= 20 ? kNames[kind - 10] : "";
    return !name.empty();
}

// A device counts as available only while its scanner is open and it is enabled, the same two
// conditions DoStartCapture demands.
bool TRQVKTCapture::IsDeviceKindAvailable(int kind) const
{
    const int index = IndexOfKind(kind);
    return index >= 0 && Devices[static_cast<std::size_t>(index)].Connection != nullptr &&
           Devices[static_cast<std::size_t>(index)].Enabled;
}

bool TRQVKTCapture::IsCapturing(int kind) const
{
    const int index = IndexOfKind(kind);
    return index >= 0 && Devices[static_cast<std::size_t>(index)].Capturing;
}

// Writes a progress record through the same ReportError channel as Error, but with 3 and true
// where Error passes 2 and false. The text is neither translated nor searched for "%s"; the device
// name is put in front instead.
void TRQVKTCapture::Log(int kind, const std::string& text, const std::string& function)
{
    std::string device;
    GetDeviceName(kind, device);
    TRQError record((device.empty() ? std::string("Unknown device") : device) + " - " + text, 3, ComponentName,
                    function, "", true);
    ReportError(record);
}

// Reports a failure with a translated text. The text may contain one "%s" for the device name, and
// the details are passed on unchanged, so callers translate them beforehand.
void TRQVKTCapture::Error(const std::string& text, int kind, const std::string& function, const std::string& details)
{
    std::string name;
    GetDeviceName(kind, name);
    TRQError error(WithDevice(text, name), 2, ComponentName, function, details, false);
    ReportError(error);
}

void TRQVKTCapture::ClearDeviceStatus(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return;
    }
    Devices[static_cast<std::size_t>(index)].Status = 0;
    Devices[static_cast<std::size_t>(index)].StatusText.clear();
}

// Passes a status on only when its kind or its text differs from the last one. Plate inserted
// followed by scan started both map to the scanning kind with "Device busy", so the second is
// neither logged nor reported.
void TRQVKTCapture::ReportDeviceCaptureStatus(int index, int statusKind, const std::string& text)
{
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (device.Status == statusKind && device.StatusText == text) {
        return;
    }
    // Stored before the report goes out, so a nested call with the same status during the report
    // is already recognised as a repeat.
    device.Status = static_cast<std::uint8_t>(statusKind);
    device.StatusText = text;
    Log(device.DeviceKind, "Device state changed: " + text, "ReportDeviceCaptureStatus");
    ReportDeviceStatus(device.DeviceKind, true, statusKind, text);
}

void TRQVKTCapture::ClearCaptureStatus(int index)
{
    // Emptying the stored text matters, because the cleared kind 0 equals kStatusReady. The next
    // "ready" report differs from the cleared state by its text alone and so still gets through.
    ClearDeviceStatus(index);
    const int kind = Devices[static_cast<std::size_t>(index)].DeviceKind;
    Log(kind, "Device state was cleared.", "ReportDeviceCaptureStatus");
    ReportDeviceStatus(kind, false, 0, "");
}

// Closes the scanner but keeps the Control object. It may be called repeatedly: without a
// connection it returns true at once. A failed close is reported, yet the device is still marked
// as disconnected and the result is true; only a bad index gives false.
bool TRQVKTCapture::FinalizeConnection(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (!device.Connection) {
        return true;
    }
    // Detached before closing, so events the control raises during CloseScanner no longer arrive
    // here.
    device.Connection->OnStatusEvent = nullptr;
    device.Connection->OnEndOfImage = nullptr;
    device.Connection->OnMCStatus = nullptr;
    std::int32_t code = SoS_OK;
    try {
        code = device.Connection->CloseScanner();
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    // A scanner that never opened has nothing to close.
    if (code != SoS_OK && code != SoS_NOTOPEN) {
        Error("Scanner could not be closed.", device.DeviceKind, "FinalizeConnection", ResultText(code));
    }
    device.Connection = nullptr;
    device.Capturing = false;
    ClearDeviceStatus(index);
    Log(device.DeviceKind, "Connection closed.", "FinalizeConnection");
    return true;
}

bool TRQVKTCapture::FinalizeControl(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (device.Control) {
        try {
            device.Control.reset();
        } catch (...) {
        }
        device.Control = nullptr;
        // Connection points into the object just destroyed, so it must not outlive Control.
        device.Connection = nullptr;
        ClearDeviceStatus(index);
        Log(device.DeviceKind, "Device finalized.", "FinalizeControl");
    }
    return true;
}

// Reserves the scanner, sends the patient name, fetches an image already waiting and then
// activates scanning. Refusals usually produce two records: a log line with the technical reason
// and an error with the text meant for the user.
bool TRQVKTCapture::DoStartCapture(int kind)
{
    const std::string op = "DoStartCapture";
    const int index = IndexOfKind(kind);
    Log(kind, "Starting capture.", op);
    if (!Initialized) {
        Log(kind, "Capture start failed. VKTCapture has not been initialized.", op);
        Error("Capturing with %s could not be started.", kind, op);
        return false;
    }
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection ||
        !Devices[static_cast<std::size_t>(index)].Enabled) {
        Log(kind, "Capture start failed. Device is not enabled.", op);
        Error("Capturing with %s could not be started.", kind, op);
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    // A second start for a running device succeeds without reserving or activating again.
    if (device.Capturing) {
        return true;
    }
    IVktControl& control = *device.Connection;
    Log(kind, "Reserving device.", op);
    std::int32_t reserved = SoS_SYSTEMERROR;
    try {
        reserved = control.ReserveDevice(1);
    } catch (...) {
        reserved = SoS_SYSTEMERROR;
    }
    if (reserved == SoS_OK) {
        Log(kind, "Device successfully reserved.", op);
    } else if (reserved == SoS_NOTSUPPORTED) {
        // A scanner without workstation reservation serves whoever asks.
        Log(kind, "Device could not be reserved: SoS_NOTSUPPORTED", op);
    } else if (reserved == SoS_MC_RESERVED_OTHER) {
        Log(kind, "Device could not be reserved: another workstation holds it.", op);
        Error("Device is being used from another workstation (%s).", kind, op);
        return false;
    } else {
        Log(kind, "Device could not be reserved: " + ResultName(reserved), op);
        Error("Scanner could not be reserved.", kind, op, ResultText(reserved));
        return false;
    }
    // Set before the steps below because they depend on it: LoadScannedImage reports "ready" only
    // for a capturing device, and status events arriving meanwhile would otherwise be logged but
    // not shown. It is taken back if activation fails.
    device.Capturing = true;
    // The result is not used, so a name the scanner refuses is reported as an error but does not
    // stop the capture.
    UpdatePatientInfoToDevice(index);
    bool pending = false;
    try {
        // If the query throws, pending stays false and the start continues as if no image were
        // waiting.
        pending = control.GetImageStatus() == SoS_IMAGEPENDING;
    } catch (...) {
    }
    if (pending) {
        Log(kind, "Image waiting on the device detected.", op);
        // Done before activation, so the waiting image is passed on and its discard requested
        // before a new scan is allowed.
        LoadScannedImage(index);
    }
    if (!ActivateScan(index)) {
        device.Capturing = false;
        // Gives the reservation back so that other workstations can use the scanner. An exception
        // here is swallowed because the activation failure has already been reported.
        try {
            control.ReserveDevice(0);
        } catch (...) {
        }
        return false;
    }
    // If a waiting image was loaded successfully above, LoadScannedImage has already reported this
    // same status and the call has no effect.
    ReportDeviceCaptureStatus(index, kStatusReady, Translate("System is ready for capturing"));
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

bool TRQVKTCapture::ActivateScan(int index)
{
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        code = device.Connection->ActivateScan(1);
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    // Here success is SoS_OK alone. Unlike the reservation, SoS_NOTSUPPORTED counts as a failure
    // and ends the start.
    if (code != SoS_OK) {
        Log(device.DeviceKind, "Error code: " + ResultName(code), "ActivateScan");
        Error("Scanning could not be activated for device %s.", device.DeviceKind, "ActivateScan", ResultText(code));
        return false;
    }
    Log(device.DeviceKind, "Scan successfully activated.", "ActivateScan");
    return true;
}

// Releases the reservation and ends the capture locally whatever the scanner answers. A false
// result after the opening checks therefore means the release failed, not that the device is still
// capturing.
bool TRQVKTCapture::DoEndCapture(int kind)
{
    const std::string op = "DoEndCapture";
    Log(kind, "Ending capture.", op);
    if (!Initialized) {
        Log(kind, "Capture end failed. VKTCapture has not been initialized.", op);
        return false;
    }
    const int index = IndexOfKind(kind);
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Capturing ||
        !Devices[static_cast<std::size_t>(index)].Connection) {
        Log(kind, "Capture end failed. Device is not capturing.", op);
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    bool ended = true;
    try {
        const std::int32_t code = device.Connection->ReserveDevice(0);
        if (code == SoS_OK) {
            Log(kind, "Device was freed successfully.", op);
        } else if (code == SoS_NOTSUPPORTED) {
            Log(kind, "Device could not be freed: SoS_NOTSUPPORTED", op);
        } else {
            Log(kind, "Device could not be freed: " + ResultName(code), op);
            Error("Scanner could not be released.", kind, op, ResultText(code));
            ended = false;
        }
    } catch (...) {
        Error("Capturing with device %s could not be ended properly.", kind, op);
        ended = false;
    }
    // Cleared only after the release call, and the status is wiped after that, so a status event
    // raised during the release cannot leave a stale status behind.
    device.Capturing = false;
    ClearCaptureStatus(index);
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return ended;
}

void TRQVKTCapture::ControlStatus(int index, std::int32_t code)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return;
    }
    const std::string op = "ControlStatus";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    std::string name;
    // Only the codes this event is expected to carry are logged by name. Other codes are logged as
    // "Unknown (n)", even when kCodes has a name for them.
    switch (code) {
    case SoS_CONNECTED:
    case SoS_DISCONNECTED:
    case SoS_TIMEOUT:
    case SoS_PLATEINSERTED:
    case SoS_IMAGEPENDING:
    case SoS_SCAN_STARTED:
        name = ResultName(code);
        break;
    default:
        name = "Unknown (" + std::to_string(code) + ")";
        break;
    }
    Log(device.DeviceKind, "Control status event received: " + name, op);
    // Events of an idle device are logged above but not shown, because the display describes a
    // running capture.
    if (!device.Capturing) {
        return;
    }
    switch (code) {
    case SoS_CONNECTED:
        ReportDeviceCaptureStatus(index, kStatusReady, Translate("System is ready for capturing"));
        break;
    case SoS_DISCONNECTED:
        ReportDeviceCaptureStatus(index, kStatusWaiting, Translate("Waiting for scanner"));
        break;
    case SoS_TIMEOUT:
        ReportDeviceCaptureStatus(index, kStatusWaiting, ResultText(code));
        break;
    case SoS_PLATEINSERTED:
    case SoS_SCAN_STARTED:
        ReportDeviceCaptureStatus(index, kStatusScanning, Translate("Device busy"));
        break;
    case SoS_IMAGEPENDING:
        ReportDeviceCaptureStatus(index, kStatusScanning, ResultText(code));
        break;
    default:
        break;
    }
}

// Loads the image on SoS_OK and reports the other codes as scan errors, except SoS_SETUP, which is
// only logged. Loading does not depend on Capturing; only the status reports do.
void TRQVKTCapture::ControlEndOfImage(int index, std::int32_t code)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return;
    }
    const std::string op = "ControlEndOfImage";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    Log(device.DeviceKind, "End of image event received: " + ResultName(code), op);
    if (code == SoS_SETUP) {
        return;
    }
    if (code != SoS_OK) {
        Error("Problems occurred during scanning with %s.", device.DeviceKind, op, ResultText(code));
        if (device.Capturing) {
            ReportDeviceCaptureStatus(index, kStatusError, ResultText(code));
        }
        return;
    }
    LoadScannedImage(index);
}

// Translates the reservation state shared between workstations into a log line and a display
// status. States that set no kind of their own, such as free or reserved by this workstation, keep
// kStatusReady.
void TRQVKTCapture::ControlMCStatus(int index, std::int32_t state, const std::string& text)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return;
    }
    const std::string op = "ControlMCStatus";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    int statusKind = kStatusReady;
    std::string status;
    std::string line;
    switch (state) {
    case SoS_MC_DISCONNECTED:
        line = "Disconnected";
        statusKind = kStatusError;
        status = Translate("Device disconnected");
        break;
    case SoS_MC_ERROR:
        line = "Scanner error";
        statusKind = kStatusError;
        status = Translate("Device error");
        break;
    case SoS_MC_FREE:
        line = "Free";
        status = Translate("Device available");
        break;
    case SoS_MC_RESERVED_OTHER:
        line = "Reserved by another workstation (" + text + ")";
        statusKind = kStatusReservedElsewhere;
        status = Translate("Reserved for workstation ") + "\"" + text + "\"";
        device.Texts[4] = text;
        break;
    case SoS_MC_RESERVED_THIS:
        line = "Reserved by this workstation";
        status = Translate("System is ready for capturing");
        break;
    default:
        line = "Unknown (" + std::to_string(state) + ")";
        break;
    }
    Log(device.DeviceKind, "Multi-workstation state: " + line, op);
    // An unknown state leaves status empty, so it is logged while the display keeps its previous
    // text.
    if (device.Capturing && !status.empty()) {
        ReportDeviceCaptureStatus(index, statusKind, status);
    }
}

// Reads the stored file, adds modality and orientation, passes the image on and then asks the
// scanner to discard it. A missing or unreadable file is also discarded, so the scanner does not
// keep offering it; the failures before the file check return without discarding.
bool TRQVKTCapture::LoadScannedImage(int index)
{
    const std::string op = "LoadScannedImage";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    const int kind = device.DeviceKind;
    if (!device.Connection) {
        Error("Control does not exist.", kind, op);
        return false;
    }
    IVktControl& control = *device.Connection;
    std::string parms;
    std::string file;
    try {
        parms = control.GetImageParms();
        device.Texts[2] = control.GetImageId();
        device.Texts[3] = parms;
        file = control.GetImageStore();
    } catch (...) {
        Error("Image store could not be read.", kind, op);
        return false;
    }
    Log(kind, "Loading image with params: " + parms, op);
    if (file.empty()) {
        Error("Image store could not be read.", kind, op);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log(kind, "Error code: " + ResultName(SoS_READERROR), op);
        Log(kind, "Message: " + ResultText(SoS_READERROR), op);
        Error("File could not be loaded.", kind, op, file);
        DiscardScannedImage(index);
        return false;
    }
    CSafePtr<CImage> image;
    try {
        image = LoadDicomImage(file.c_str());
    } catch (const std::exception& e) {
        Log(kind, std::string("Message: ") + e.what(), op);
    } catch (...) {
    }
    // Covers both an exception from the loader and a null result; the exception's message goes
    // only to the log.
    if (!image.Get()) {
        Error("Image could not be loaded.", kind, op, file);
        DiscardScannedImage(index);
        return false;
    }
    try {
        // The modality and orientation are written into the info tree, so an image without one
        // first gets an empty "image" root.
        if (!image->info.IsValid()) {
            image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        }
        const std::map<std::string, std::string> values = ParseImageParms(parms);
        int type = 0;
        // The type is chosen in three steps: the scanner's IMAGETYPE, then the modality configured
        // for the kind, then a default by kind. For kind 17, "IMAGETYPE=OCCLUSAL" gives rqitIntra;
        // with no IMAGETYPE and a configured value of 0 it gives rqitPanorama, as 17 is above 15.
        if (auto it = values.find("IMAGETYPE"); it != values.end()) {
            type = ImageTypeOfParameter(it->second);
        }
        if (type == 0) {
            type = KindModality[static_cast<std::size_t>(kind)];
        }
        if (type == 0) {
            // Plate scanners read intraoral plates; the units take panoramas.
            type = kind <= 15 ? rqitIntra : rqitPanorama;
        }
        SetImageModality(image->info, static_cast<TRQImageType>(type));
        SetCaptureOrientation(image->info, ImageOrientation);
    } catch (...) {
        // Failing to set these values is reported but not fatal: the image is still passed on
        // below, so a finished scan is not lost over its metadata.
        Error("Image parameters could not be saved to captured image.", kind, op);
    }
    // The image is handed over before the discard, so the scanner's copy is given up only once the
    // image has been delivered. A failed discard does not change the successful result.
    ImageCaptured(kind, image);
    DiscardScannedImage(index);
    if (device.Capturing) {
        ReportDeviceCaptureStatus(index, kStatusReady, Translate("System is ready for capturing"));
    }
    return true;
}

bool TRQVKTCapture::DiscardScannedImage(int index)
{
    const std::string op = "DiscardScannedImage";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    Log(device.DeviceKind, "Discarding image.", op);
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        // Without a connection the code becomes SoS_NOTOPEN, so that case takes the same error
        // path as a refusal by the scanner.
        code = device.Connection ? device.Connection->DiscardImage() : SoS_NOTOPEN;
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    if (code != SoS_OK) {
        Error("Image could not be discarded from the scanner.", device.DeviceKind, op, ResultText(code));
        return false;
    }
    Log(device.DeviceKind, "Image discarded successfully.", op);
    return true;
}

// Sends the current patient name to one device. The index must be valid; a device without a
// connection gives false without a message.
bool TRQVKTCapture::UpdatePatientInfoToDevice(int index)
{
    const std::string op = "UpdatePatientInfoToDevice";
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (!device.Connection) {
        return false;
    }
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        code = device.Connection->SetPatientName(FormatPatientName(PatientName, true, false));
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    if (code != SoS_OK) {
        Error("Patient's name could not be sent to device %s.", device.DeviceKind, op, ResultText(code));
        return false;
    }
    Log(device.DeviceKind, "Patient name successfully updated.", op);
    return true;
}

void TRQVKTCapture::PatientNameChanged()
{
    for (int i = 0; i < static_cast<int>(Devices.size()); ++i) {
        // Idle devices are skipped because DoStartCapture sends the current name when their
        // capture begins.
        if (Devices[static_cast<std::size_t>(i)].Capturing) {
            UpdatePatientInfoToDevice(i);
        }
    }
}

// Enables or disables an open device. The Enabled flag changes only after the driver accepts, so a
// refused call leaves it as it was.
bool TRQVKTCapture::SetDeviceEnableStatus(int kind, bool enable)
{
    const std::string op = "SetDeviceEnableStatus";
    const char* failure = enable ? "Device %s could not be enabled." : "Device %s could not be disabled.";
    const int index = IndexOfKind(kind);
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection) {
        Error(failure, kind, op, Translate("Control does not exist."));
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    // A running capture is ended first, while the device is still enabled and its reservation can
    // be released. If the driver then refuses to disable it, the capture stays ended.
    if (!enable && device.Capturing) {
        DoEndCapture(kind);
    }
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        code = device.Connection->EnableDevice(kind, enable ? 1 : 0);
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    if (code != SoS_OK) {
        Log(kind, "Error code: " + ResultName(code), op);
        Error(failure, kind, op, ResultText(code));
        return false;
    }
    device.Enabled = enable;
    return true;
}

bool TRQVKTCapture::CheckInstallation(int kind)
{
    const std::string op = "CheckInstallation";
    const int index = IndexOfKind(kind);
    // Asks for the Control and not the Connection, so the check also works for a scanner that
    // could not be opened.
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Control) {
        Error("Control does not exist.", kind, op);
        return false;
    }
    std::vector<std::string> blocking;
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        code = Devices[static_cast<std::size_t>(index)].Control->CheckInstallation(kind, blocking);
    } catch (...) {
        code = SoS_SYSTEMERROR;
        // The list may have been partly filled before the exception, so it is emptied and the
        // details fall back to the result text.
        blocking.clear();
    }
    if (code == SoS_OK) {
        return true;
    }
    std::string details;
    for (const std::string& name : blocking) {
        details += (details.empty() ? "" : ", ") + name;
    }
    // Blocking names are joined as "A, B". With no names, the translated text of the code is used
    // so the error still has details.
    Error("Incompatible devices block installation.", kind, op, details.empty() ? ResultText(code) : details);
    return false;
}

// Collects driver, scanner and image type details as lines separated by line breaks. The text is
// cleared at the start and assigned only at the end, so a failure leaves it empty and never half
// filled.
bool TRQVKTCapture::GetDeviceInformation(int kind, std::string& text)
{
    const std::string op = "GetDeviceInformation";
    text.clear();
    const int index = IndexOfKind(kind);
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection) {
        Error("Control does not exist.", kind, op);
        return false;
    }
    IVktControl& control = *Devices[static_cast<std::size_t>(index)].Connection;
    // Display names for the image types and programmes the driver lists. A name missing here is
    // shown as the driver sent it, without translation.
    static const std::map<std::string, const char*> shown = {
        {"PANORAMIC", "Panoramic"},       {"CEPHALOMETRIC", "Cephalometric"}, {"TOMOGRAPHIC", "Tomographic"},
        {"OCCLUSAL", "Occlusal"},         {"INTRAORAL", "Intraoral"},         {"P1LZTPAN", "Adult Panoramic"},
        {"P2LZTCHILD", "Child Panoramic"}, {"P3LZTTMJ", "Tomographic"},        {"P4LZTCEPHLAT", "Lateral Ceph"},
        {"P4LZTCEPHPA", "PA Ceph"},
    };
    try {
        VktDeviceInfo info;
        const std::int32_t code = control.GetDeviceInfo(kind, info);
        if (code != SoS_OK) {
            Error("VKT device information could not be retrieved. Unknown error occurred.", kind, op,
                  ResultText(code));
            return false;
        }
        std::string lines = Translate("DRIVER VERSION:") + " " + info.DriverVersion + "\n" +
                            Translate("SCANNER NAME:") + " " + control.GetScannerLabel() + "\n" +
                            Translate("SCANNER VERSION:") + " " + control.GetScannerVersion() + "\n" +
                            Translate("STATUS:") + " " +
                            Translate(control.GetScannerStatus() == SoS_CONNECTED ? "Connected" : "Disconnected");
        for (const std::vector<std::string>* names : {&info.ImageTypes, &info.Programmes}) {
            for (const std::string& name : *names) {
                const auto it = shown.find(name);
                lines += "\n" + (it == shown.end() ? name : Translate(it->second));
            }
        }
        text = lines;
    } catch (...) {
        Error("VKT device information could not be retrieved. Unknown error occurred.", kind, op);
        return false;
    }
    return true;
}

// Opens one of two driver dialogs on a connected device that is capturing. The dialog name must be
// exactly "Setup" or "Maintenance"; another value returns false without a log entry or an error.
bool TRQVKTCapture::ShowSettingsDialog(int kind, const std::string& dialog)
{
    const std::string op = "ShowSettingsDialog";
    if (dialog != "Setup" && dialog != "Maintenance") {
        return false;
    }
    const bool setup = dialog == "Setup";
    Log(kind, "Opening settings dialog (" + dialog + ")", op);
    const int index = IndexOfKind(kind);
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection) {
        Error(setup ? "%s settings dialog could not be opened." : "%s maintenance dialog could not be opened.", kind,
              op);
        return false;
    }
    if (!Devices[static_cast<std::size_t>(index)].Capturing) {
        // The scanner is reserved for this workstation only while capturing.
        Error(setup ? "%s settings can be changed only when capturing is activated."
                    : "%s maintenance tool can be used only when capturing is activated.",
              kind, op);
        return false;
    }
    IVktControl& control = *Devices[static_cast<std::size_t>(index)].Connection;
    std::int32_t code = SoS_SYSTEMERROR;
    try {
        // An exception from either call leaves code at SoS_SYSTEMERROR, so it is reported below
        // like a refusal.
        code = setup ? control.ActivateSetup(0) : control.ActivateSM(0);
    } catch (...) {
        code = SoS_SYSTEMERROR;
    }
    if (code != SoS_OK) {
        Error(setup ? "%s settings dialog could not be opened." : "%s maintenance dialog could not be opened.", kind,
              op, ResultText(code));
        return false;
    }
    Log(kind, setup ? "Setup dialog opened successfully." : "Maintenance dialog opened successfully.", op);
    return true;
}
