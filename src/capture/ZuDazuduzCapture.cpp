/*
 * Drives one sensor control and turns its events into captured images, status reports and errors.
 * The constructor initializes the control, copies its device list and hooks its events to the
 * handlers; a successful start then lets the handlers pass exposures and frames on until the end
 * of the capture. Two flags steer this: ControlReady says that initialization succeeded, Capturing
 * that a start has succeeded and not been ended. An exception from a call to the control counts as
 * a failed call.
 */
#include "capture/ZuDazuduzCapture.h"

#include <cstring>

#include "image/Image.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "settings/Translator.h"

namespace {

const char* const kDeviceName = "TRM-450";
// The largest frame side the source copies from the control.
constexpr std::uint32_t kMaxFrameSide = 16384;

constexpr int kStatusReady = 0;
constexpr int kStatusExposing = 1;
constexpr int kStatusError = 3;

// Translation comes first, so the placeholder is looked up in the translated text. "%s could not
// be initialized." left as it is by Translate gives "TRM-450 could not be initialized."; a text
// without the placeholder passes through, and a second placeholder would stay.
std::string WithDevice(const std::string& text)
{
    std::string out = Translate(text);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, kDeviceName);
    }
    return out;
}

}  // namespace

TRQZuDazuduzCapture::TRQZuDazuduzCapture(std::function<std::unique_ptr<IZuDazuduzControl>()> factory)
{
    ComponentName = "TRQZuDazuduzCapture";
    SupportedKinds = {kKind};
    // Without a control the source still answers: a capture start reports
    // that the control could not be created.
    Initialized = true;
    try {
        Control = factory ? factory() : nullptr;
    } catch (...) {
        Control = nullptr;
    }
    if (!Control) {
        return;
    }
    bool ready = false;
    try {
        ready = Control->Initialize();
        if (ready) {
            for (const ZuDazuduzDevice& d : Control->GetDevices()) {
                TRQZuDazuduzSourceInfo info;
                info.Id = d.Id;
                info.Name = d.Name;
                info.Width = d.Width;
                info.Height = d.Height;
                info.Serial = d.Serial;
                info.Firmware = d.Firmware;
                info.Filters.assign(d.Filters.begin(), d.Filters.end());
                Devices.push_back(std::move(info));
            }
        }
    } catch (...) {
        // An exception in the middle of the list leaves the devices copied so far in Devices.
        // ControlReady then stays false, which is why starts and availability test both.
        ready = false;
    }
    if (!ready) {
        Error("%s could not be initialized.", "InitializeControl");
        return;
    }
    ControlReady = true;
    // The handlers hold this, so the object must stay at its address while the control can call
    // them.
    Control->OnExposureStarted = [this](std::int32_t device) { ExposureStarted(device); };
    Control->OnImageReady = [this](std::int32_t device) { ImageReady(device); };
    Control->OnError = [this](std::int32_t device, std::int32_t code, const std::string& text) {
        SensorError(device, code, text);
    };
    Control->OnDeviceRemoved = [this](std::int32_t device) { DeviceRemoved(device); };
}

TRQZuDazuduzCapture::~TRQZuDazuduzCapture()
{
    // The control goes first, while the members its handlers use still exist.
    FreeControl();
    Devices.clear();
}

// Clears both flags with the control, so later starts take the path without a control. A second
// call changes nothing more.
bool TRQZuDazuduzCapture::FreeControl()
{
    try {
        Control.reset();
    } catch (...) {
    }
    Control = nullptr;
    ControlReady = false;
    Capturing = false;
    return true;
}

bool TRQZuDazuduzCapture::GetDeviceName(int kind, std::string& name) const
{
    name = kind == kKind ? kDeviceName : "";
    return kind == kKind;
}

bool TRQZuDazuduzCapture::IsDeviceKindAvailable(int kind) const
{
    return kind == kKind && Control && ControlReady && !Devices.empty();
}

void TRQZuDazuduzCapture::Error(const std::string& text, const std::string& function, const std::string& details)
{
    TRQError error(WithDevice(text), 2, ComponentName, function, details, false);
    ReportError(error);
}

void TRQZuDazuduzCapture::SetStatus(int statusKind, const std::string& text)
{
    ReportDeviceStatus(kKind, true, statusKind, text);
}

bool TRQZuDazuduzCapture::DoStartCapture(int)
{
    const std::string op = "DoStartCapture";
    if (!Control) {
        TRQError error(Translate("ActiveX control could not be created."), 2, ComponentName, op, "", false);
        ReportError(error);
        return false;
    }
    // A repeated start succeeds without arming the sensor again.
    if (Capturing) {
        return true;
    }
    if (!ControlReady || Devices.empty()) {
        Error("Capturing with %s could not be started.", op);
        return false;
    }
    const TRQZuDazuduzSourceInfo& sensor = Devices.front();
    bool started = false;
    try {
        // The filter is set before the start, and a refused filter skips StartCapture. A sensor
        // without filters gets an empty name.
        started = Control->SetFilter(sensor.Filters.empty() ? std::string() : sensor.Filters.front()) &&
                  Control->StartCapture(sensor.Id);
    } catch (...) {
        started = false;
    }
    if (!started) {
        Error("Capturing with %s could not be started.", op);
        return false;
    }
    // Set only after StartCapture has returned true; ExposureStarted and ImageReady ignore events
    // that come before this.
    Capturing = true;
    SetStatus(kStatusReady, Translate("System is ready for capturing"));
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

// Returns false without an error when no capture runs. A failed stop is reported and returned, but
// the capture still counts as ended and its status entry turns inactive.
bool TRQZuDazuduzCapture::DoEndCapture(int)
{
    if (!Capturing || !Control) {
        return false;
    }
    bool stopped = false;
    try {
        stopped = Control->StopCapture();
    } catch (...) {
        stopped = false;
    }
    if (!stopped) {
        Error("Capturing with device %s could not be ended properly.", "DoEndCapture");
    }
    Capturing = false;
    ReportDeviceStatus(kKind, false, 0, "");
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return stopped;
}

void TRQZuDazuduzCapture::ExposureStarted(std::int32_t)
{
    if (Capturing) {
        SetStatus(kStatusExposing, Translate("Device busy"));
    }
}

// Fetches the frame, checks it, copies it into a new image and hands that on. A failure leaves
// Capturing set, so a later frame can still be taken.
void TRQZuDazuduzCapture::ImageReady(std::int32_t)
{
    const std::string op = "ImageReady";
    if (!Capturing || !Control) {
        return;
    }
    ZuDazuduzImage frame;
    bool got = false;
    try {
        got = Control->GetImage(frame);
    } catch (...) {
        got = false;
    }
    // Zero sides need their own test, because an empty pixel list would match a product of 0. The
    // cast widens the multiplication to size_t; a frame of 1000 by 800 must bring exactly 800000
    // pixels.
    const bool valid = got && frame.Width > 0 && frame.Height > 0 && frame.Width <= kMaxFrameSide &&
                       frame.Height <= kMaxFrameSide && frame.Bits >= 8 && frame.Bits <= 16 &&
                       frame.Pixels.size() == static_cast<std::size_t>(frame.Width) * frame.Height;
    if (!valid) {
        Error("Problems occurred during scanning with %s.", op, Translate("Error reading image."));
        SetStatus(kStatusError, Translate("Device error"));
        return;
    }
    CSafePtr<CImage> image;
    try {
        image = CSafePtr<CImage>(new CImage(frame.Width, frame.Height, frame.Bits, 2, CImage::TypeGrey));
        // The byte count comes from Pixels, and the size check above ties it to width times
        // height: 800000 pixels make 1600000 bytes.
        std::memcpy(image->GetFrameBuffer(0), frame.Pixels.data(), frame.Pixels.size() * sizeof(std::uint16_t));
        // The info node is attached before the next calls, which work on image->info.
        image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        const int modality = KindModality[kKind];
        // A kind with modality 0 is stored as rqitIntra.
        SetImageModality(image->info, static_cast<TRQImageType>(modality != 0 ? modality : rqitIntra));
        SetCaptureOrientation(image->info, ImageOrientation);
    } catch (...) {
        Error("Problems occurred during scanning with %s.", op);
        SetStatus(kStatusError, Translate("Device error"));
        return;
    }
    SetStatus(kStatusReady, Translate("System is ready for capturing"));
    ImageCaptured(kKind, image);
}

void TRQZuDazuduzCapture::SensorError(std::int32_t, std::int32_t code, const std::string& text)
{
    // The code is always part of the details: text "Timeout" with code 7 gives "Timeout (7)", an
    // empty text gives "7". The error is reported outside a capture too, the status only during
    // one.
    Error("Problems occurred during scanning with %s.", "SensorError",
          text.empty() ? std::to_string(code) : text + " (" + std::to_string(code) + ")");
    if (Capturing) {
        SetStatus(kStatusError, Translate("Device error"));
    }
}

// Only the status changes here; Capturing stays set until DoEndCapture or FreeControl clears it.
void TRQZuDazuduzCapture::DeviceRemoved(std::int32_t)
{
    if (Capturing) {
        SetStatus(kStatusError, Translate("Device disconnected"));
    }
}

bool TRQZuDazuduzCapture::ShowSettingsDialog(int kind, const std::string& dialog)
{
    // Another kind or dialog name is refused silently, while a missing control counts as a failed
    // dialog and is reported.
    if (kind != kKind || dialog != "Setup") {
        return false;
    }
    bool shown = false;
    try {
        shown = Control && Control->ShowSetup();
    } catch (...) {
        shown = false;
    }
    if (!shown) {
        Error("%s settings dialog could not be opened.", "ShowSettingsDialog");
    }
    return shown;
}
