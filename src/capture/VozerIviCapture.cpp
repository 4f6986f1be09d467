/*
 * Turns messages, button presses and pedal presses of the camera of kind 9 into captured images.
 * The camera button and the pedal both end in RequestResult, which merely asks the control for a
 * frame; the picture arrives later as a camera message, and ReceiveImage checks it, copies it and
 * hands it to the base class. The poll thread works on a raw pointer to the control, so the thread
 * must be joined before the control is deleted. Exceptions from calls into the control are caught
 * and count as a failed or skipped step.
 */
#include "capture/VozerIviCapture.h"

#include <chrono>
#include <cstring>
#include <sstream>

#include "image/Image.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "settings/Translator.h"

// Points at the source that last got as far as starting its camera. DoEndCapture and the
// destructor clear it on condition that it still points at them, so the entry of another source
// survives.
TRQVozerIviCapture* CurrentVozerIviCapture = nullptr;

namespace {

const char* const kRequiredVideoVersion = "8.0.400";
// The largest frame side the source copies from the camera.
constexpr std::uint32_t kMaxFrameSide = 16384;
constexpr int kIviStatusReady = 0;
constexpr int kIviStatusError = 3;

// Fills the first two "%s" of a translated text. The second search starts behind the inserted
// text, so a "%s" inside the first value is left alone. A text with one placeholder ignores the
// second value, and a text with two loses the second placeholder when no second value is given.
std::string Replaced(std::string text, const std::string& first, const std::string& second = "")
{
    std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, first);
        at = text.find("%s", at + first.size());
        if (at != std::string::npos) {
            text.replace(at, 2, second);
        }
    }
    return text;
}

}  // namespace

// ---- Poll thread ----

TRQVozerIviCaptureThread::TRQVozerIviCaptureThread(std::function<bool()> poll, std::function<void()> request)
    : Poll(std::move(poll)), Request(std::move(request)), Thread([this] { Run(); })
{
}

// The flag is set under the lock but the join happens after the lock is released: Run needs the
// same lock to see the flag, so joining while holding it would wait forever.
TRQVozerIviCaptureThread::~TRQVozerIviCaptureThread()
{
    {
        std::unique_lock lock(Lock);
        QuitRequested = true;
    }
    WaitFor();
}

// Thread is the last member declared, so this loop starts with the lock, the flags and both
// callbacks already constructed. Each round copies the flags under the lock and calls the
// callbacks without it, so that a slow device call does not block Quit or IsBusy.
void TRQVozerIviCaptureThread::Run()
{
    for (;;) {
        int interval = 0;
        bool polling = false;
        {
            std::unique_lock lock(Lock);
            if (QuitRequested) {
                return;
            }
            interval = PollInterval;
            polling = Polling && Poll;
            // Set in the same locked section that reads Polling. Quit clears Polling under this
            // lock, so afterwards it either sees Busy and waits, or no further poll begins.
            Busy = polling;
        }
        if (polling) {
            bool pressed = false;
            // An exception that left the thread function would end the whole program. A poll or
            // request that throws is dropped instead, and the next round polls again.
            try {
                pressed = Poll();
                if (pressed && Request) {
                    Request();
                }
            } catch (...) {
            }
            std::unique_lock lock(Lock);
            Busy = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
}

// Asks the loop to stop but does not join it. After 5 seconds it returns even if a poll is still
// running, so callers go on with WaitFor, which has no time limit, before they touch what the poll
// uses.
void TRQVozerIviCaptureThread::Quit()
{
    {
        std::unique_lock lock(Lock);
        PollInterval = 10;
        Polling = false;
        QuitRequested = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (IsBusy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool TRQVozerIviCaptureThread::IsBusy() const
{
    std::shared_lock lock(Lock);
    return Busy;
}

// May be called repeatedly: after the first join the thread is no longer joinable, so the
// destructor finds nothing left to do after an explicit WaitFor.
void TRQVozerIviCaptureThread::WaitFor()
{
    if (Thread.joinable()) {
        Thread.join();
    }
}

// ---- Source ----

TRQVozerIviCapture::TRQVozerIviCapture(std::function<std::unique_ptr<ICameraDevice>()> factory,
                                       std::function<void(std::function<void()>)> defer)
    : Factory(std::move(factory)), Defer(std::move(defer))
{
    ComponentName = "TRQVozerIviCapture";
    SupportedKinds = {kKind};
    Initialized = static_cast<bool>(Factory);
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
}

// The token is cleared first, so that image requests already posted do nothing. The poll thread is
// then joined before the control goes, because its poll callback calls the control through a raw
// pointer.
TRQVozerIviCapture::~TRQVozerIviCapture()
{
    const std::string op = "~TRQVozerIviCapture";
    *Alive = false;
    if (CurrentVozerIviCapture == this) {
        CurrentVozerIviCapture = nullptr;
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
    if (CameraControl) {
        Log("Unregistering message handler...", op);
        try {
            CameraControl->UnregisterMessageHandler(&CaptureWindow);
        } catch (...) {
        }
        Log("Deleting camera control...", op);
        try {
            CameraControl.reset();
        } catch (...) {
        }
        Log("Control deleted.", op);
    }
}

void TRQVozerIviCapture::Log(const std::string& text, const std::string& function)
{
    TRQError record(text, 3, ComponentName, function, "", true);
    ReportError(record);
}

void TRQVozerIviCapture::ShowError(const std::string& text, const std::string& function)
{
    TRQError error(text, 2, ComponentName, function, "", false);
    ReportError(error);
}

bool TRQVozerIviCapture::GetDeviceName(int kind, std::string& name) const
{
    name = kind == kKind ? "VozerIvi" : "";
    return kind == kKind;
}

std::string TRQVozerIviCapture::CameraMessageName(std::uint32_t message)
{
    switch (message) {
    case IOCAM_NEW_IMAGE: return "IOCAM_NEW_IMAGE";
    case IOCAM_PREVIEW_ON: return "IOCAM_PREVIEW_ON";
    case IOCAM_FORM_OPEN: return "IOCAM_FORM_OPEN";
    case IOCAM_QUERY_PREVIEW: return "IOCAM_QUERY_PREVIEW";
    case IOCAM_PREVIEW_OFF: return "IOCAM_PREVIEW_OFF";
    case IOCAM_FORM_CLOSE: return "IOCAM_FORM_CLOSE";
    case IOCAM_ERROR: return "IOCAM_ERROR";
    case IOCAM_COM_PORT_CHANGED: return "IOCAM_COM_PORT_CHANGED";
    default: return "Unknown";
    }
}

// Compares part by part, with a part that is absent counting as 0: "8.0" equals "8.0.0" but is
// older than "8.0.400", since 0 < 400 in the third part. An empty version has no parts at all and
// is therefore older than "8.0.400" at the first part, 0 < 8.
int TRQVozerIviCapture::CompareVersions(const std::string& a, const std::string& b)
{
    // A part that is no number counts as older than any number.
    auto number = [](const std::string& part) -> long {
        // More than nine digits are refused because they might not fit a 32-bit long, where
        // std::stol would throw.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) {
            return -1;
        }
        return std::stol(part);
    };
    std::istringstream left(a);
    std::istringstream right(b);
    for (;;) {
        std::string l;
        std::string r;
        const bool hasL = static_cast<bool>(std::getline(left, l, '.'));
        const bool hasR = static_cast<bool>(std::getline(right, r, '.'));
        if (!hasL && !hasR) {
            return 0;
        }
        const long x = hasL ? number(l) : 0;
        const long y = hasR ? number(r) : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
}

void TRQVozerIviCapture::DeleteControl(const std::string& function)
{
    Log("Deleting camera control...", function);
    try {
        CameraControl.reset();
        Log("Control deleted.", function);
    } catch (...) {
        CameraControl.release();
        Log("Control could not be deleted.", function);
    }
}

// Reads the port anew on each call, so that a changed port appears in the message to the user. On
// failure the poll thread is not created and the caller decides how to go on; DoStartCapture
// carries on without the pedal.
bool TRQVozerIviCapture::StartPolling(const std::string& function)
{
    bool opened = false;
    try {
        ComPort = CameraControl->GetComPort();
        opened = CameraControl->StartButtonPolling();
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        Log("Vendral button polling could not be started.", function);
        ShowError(Replaced(Translate("COM port %s could not be opened. Footpedal cannot be used to capture images."),
                           ComPort),
                  function);
        return false;
    }
    if (!PollThread) {
        ICameraDevice* camera = CameraControl.get();
        // The request callback runs on the poll thread and the deferred call runs later, perhaps
        // after the source is gone. The weak pointer lets that call find out without touching the
        // source itself.
        std::weak_ptr<bool> alive = Alive;
        PollThread = std::make_unique<TRQVozerIviCaptureThread>(
            [camera] { return camera->IsButtonPressed(); },
            [this, alive] {
                Defer([this, alive] {
                    if (auto token = alive.lock(); token && *token) {
                        PollThreadCaptureRequest();
                    }
                });
            });
    }
    Log("Vendral button polling was started successfully.", function);
    return true;
}

// The thread is joined first, since it may be inside IsButtonPressed, and the control's own
// polling stops afterwards. Without a thread or a control the matching half is skipped, so the
// call is harmless when polling was not started.
void TRQVozerIviCapture::StopPollThread()
{
    if (PollThread) {
        PollThread->Quit();
        PollThread->WaitFor();
        PollThread.reset();
    }
    if (CameraControl) {
        try {
            CameraControl->StopButtonPolling();
        } catch (...) {
        }
    }
}

bool TRQVozerIviCapture::DoStartCapture(int)
{
    const std::string op = "DoStartCapture";
    if (Capturing) {
        return true;
    }
    // A control that was created and registered but failed to start its live picture is kept. The
    // next start skips this block and tries StartCapture again on the same control.
    if (!CameraControl) {
        Log("Creating camera control...", op);
        try {
            CameraControl = Factory ? Factory() : nullptr;
        } catch (...) {
            CameraControl = nullptr;
        }
        if (!CameraControl) {
            Log("Camera control initialization failed. Deleting control...", op);
            Log("Control deleted.", op);
            return false;
        }
        std::string version;
        try {
            version = CameraControl->GetVideoVersion();
        } catch (...) {
        }
        // A version that could not be read stays empty and compares as too old, so the capture is
        // refused. Version "8.0.400" itself compares as 0 and passes.
        if (CompareVersions(version, kRequiredVideoVersion) < 0) {
            ShowError(Replaced(Translate("Capturing cannot be started. Installed DirectX version is too old (%s). To "
                                         "capture images you must have version %s or newer."),
                               version, kRequiredVideoVersion),
                      op);
            Log("Camera control initialization failed. Deleting control...", op);
            CameraControl.reset();
            Log("Control deleted.", op);
            return false;
        }
        CameraControl->OnMessage = [this](std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
            MessageHandler(message, wParam, lParam);
        };
        CameraControl->OnButton = [this] { CameraButtonRequest(); };
        Log("Registering message handler...", op);
        bool registered = false;
        try {
            registered = CameraControl->RegisterMessageHandler(&CaptureWindow);
        } catch (...) {
            registered = false;
        }
        if (!registered) {
            Log("Camera control initialization failed. Deleting control...", op);
            CameraControl.reset();
            Log("Control deleted.", op);
            return false;
        }
        Log("Camera control initialized successfully.", op);
    }
    CurrentVozerIviCapture = this;
    Log("Starting capture...", op);
    bool started = false;
    try {
        started = CameraControl->StartCapture();
    } catch (...) {
        started = false;
    }
    if (!started) {
        Log("Capturing could not be started.", op);
        return false;
    }
    Log("Capture started successfully.", op);
    // The result is not used: without the port the pedal is missing, but images can still be taken
    // with the camera's button, so the capture counts as started.
    StartPolling(op);
    Capturing = true;
    ReportDeviceStatus(kKind, true, kIviStatusReady, Translate("System is ready for capturing"));
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

// Cleans up even when no capture is running; without a control it returns true. The status and the
// change event go out if a capture was on when the call came, so a second call does not announce
// the end again. A failing EndCapture makes the result false but does not stop the cleanup.
bool TRQVozerIviCapture::DoEndCapture(int)
{
    const std::string op = "DoEndCapture";
    Log("Ending capture...", op);
    const bool wasCapturing = Capturing;
    // Must come before the control is deleted further down, as the poll callback holds its raw
    // address.
    StopPollThread();
    bool ended = true;
    if (CameraControl) {
        try {
            ended = CameraControl->EndCapture();
        } catch (...) {
            ended = false;
        }
        if (!ended) {
            Log("Capturing could not be ended.", op);
        }
        Log("Unregistering message handler...", op);
        bool unregistered = false;
        try {
            unregistered = CameraControl->UnregisterMessageHandler(&CaptureWindow);
        } catch (...) {
            unregistered = false;
        }
        Log(unregistered ? "Message handler unregistered." : "Message handler could not be unregistered.", op);
        DeleteControl(op);
    }
    if (CurrentVozerIviCapture == this) {
        CurrentVozerIviCapture = nullptr;
    }
    Capturing = false;
    if (ended) {
        Log("Capture ended successfully.", op);
    }
    if (wasCapturing) {
        ReportDeviceStatus(kKind, false, 0, "");
        if (OnCaptureStatusChanged) {
            OnCaptureStatusChanged(this);
        }
    }
    return ended;
}

// Messages are logged before the control is checked, so one that arrives without a control still
// leaves a trace but has no effect. The two parameters of a message are not used.
void TRQVozerIviCapture::MessageHandler(std::uint32_t message, std::int32_t, std::int32_t)
{
    const std::string op = "MessageHandler";
    Log(CameraMessageName(message), op);
    if (!CameraControl) {
        return;
    }
    switch (message) {
    case IOCAM_NEW_IMAGE:
        ReceiveImage();
        break;
    case IOCAM_ERROR: {
        CameraError error;
        bool known = false;
        try {
            known = CameraControl->GetLastError(error);
        } catch (...) {
            known = false;
        }
        if (known) {
            Log("Filename=\"" + error.FileName + "\"", op);
            Log("Line=" + std::to_string(error.Line), op);
            Log("Error code: " + std::to_string(error.Code), op);
            Log(std::string("Require reset: ") + (error.RequireReset ? "Yes" : "No"), op);
            Log("Parameters:", op);
            Log(error.Parameters, op);
            Log("Additional info:", op);
            Log(error.AdditionalInfo, op);
            // The details of an error go to the log; the user sees a message in the case where the
            // control asks for a reset.
            if (error.RequireReset) {
                ShowError(Translate("Video initialization failed. Settings shall be reset."), op);
            }
        }
        // Shows the error state but leaves the capture on, so later images are still received and
        // DoEndCapture is still needed to end it.
        if (Capturing) {
            ReportDeviceStatus(kKind, true, kIviStatusError, Translate("Device error"));
        }
        break;
    }
    // The polling is stopped completely and started again, because StartPolling is the place where
    // the port is read and opened.
    case IOCAM_COM_PORT_CHANGED:
        if (Capturing) {
            StopPollThread();
            StartPolling(op);
        }
        break;
    default:
        break;
    }
}

// Success means that the request was accepted, not that an image exists. The image comes with
// IOCAM_NEW_IMAGE, and a failure here is logged without a message to the user.
void TRQVozerIviCapture::RequestResult(const std::string& function)
{
    try {
        Log(CameraControl && CameraControl->RequestImage() ? "Image request succeeded." : "Image request failed.",
            function);
    } catch (...) {
        Log("Image request caused an unknown error.", function);
    }
}

void TRQVozerIviCapture::CameraButtonRequest()
{
    Log("Image requested from device VOZERIVI (camera button).", "CameraButtonRequest");
    RequestResult("CameraButtonRequest");
}

void TRQVozerIviCapture::PollThreadCaptureRequest()
{
    Log("Image requested by the poll thread (Vendral button).", "PollThreadCaptureRequest");
    RequestResult("PollThreadCaptureRequest");
}

// Every failure, from a refused GetImage to an exception while copying, leaves the image pointer
// empty and ends in the same message; nothing is passed on in that case.
void TRQVozerIviCapture::ReceiveImage()
{
    const std::string op = "ReceiveImage";
    Log("Getting image...", op);
    CameraFrame frame;
    bool got = false;
    try {
        got = CameraControl && CameraControl->GetImage(frame);
    } catch (...) {
        got = false;
    }
    // The pixel data must match the stated size exactly, as the copy below takes its length from
    // the data: 640 x 480 needs 921600 entries. The side limit also keeps the product small, at
    // most 16384 x 16384 x 3 = 805306368, which fits a 32-bit size. The cast makes the
    // multiplication run in size_t.
    const bool valid = got && frame.Width > 0 && frame.Height > 0 && frame.Width <= kMaxFrameSide &&
                       frame.Height <= kMaxFrameSide &&
                       frame.Pixels.size() == static_cast<std::size_t>(frame.Width) * frame.Height * 3;
    CSafePtr<CImage> image;
    if (valid) {
        try {
            image = CSafePtr<CImage>(new CImage(frame.Width, frame.Height, 8, 3, CImage::TypeColour));
            std::memcpy(image->GetFrameBuffer(0), frame.Pixels.data(), frame.Pixels.size());
            image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
            const int modality = KindModality[kKind];
            // A kind with no modality configured (0) is stored as a photo.
            SetImageModality(image->info, static_cast<TRQImageType>(modality != 0 ? modality : rqitPhoto));
            SetCaptureOrientation(image->info, ImageOrientation);
        } catch (...) {
            image = CSafePtr<CImage>();
        }
    }
    if (!image.Get()) {
        ShowError(Translate("Image could not be loaded."), op);
        return;
    }
    Log("Image received.", op);
    ImageCaptured(kKind, image);
}
