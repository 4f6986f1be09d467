#include "capture/VozerIviCapture.h"

#include <chrono>

TRQVozerIviCapture* CurrentVozerIviCapture = nullptr;

TRQVozerIviCaptureThread::TRQVozerIviCaptureThread()
    : Thread([this] {
          for (;;) {
              int interval = 0;
              {
                  std::shared_lock lock(Lock);
                  if (QuitRequested) {
                      return;
                  }
                  interval = PollInterval;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(interval));
          }
      })
{
}

TRQVozerIviCaptureThread::~TRQVozerIviCaptureThread()
{
    {
        std::unique_lock lock(Lock);
        QuitRequested = true;
    }
    WaitFor();
}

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

void TRQVozerIviCaptureThread::WaitFor()
{
    if (Thread.joinable()) {
        Thread.join();
    }
}

TRQVozerIviCapture::TRQVozerIviCapture(std::function<std::unique_ptr<ICameraDevice>()> factory)
    : Factory(std::move(factory))
{
    ComponentName = "TRQVozerIviCapture";
    SupportedKinds = {9};
    Initialized = static_cast<bool>(Factory);
}

TRQVozerIviCapture::~TRQVozerIviCapture()
{
    const std::string op = "~TRQVozerIviCapture";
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

bool TRQVozerIviCapture::GetDeviceName(int kind, std::string& name) const
{
    name = kind == 9 ? "VozerIvi" : "";
    return kind == 9;
}

bool TRQVozerIviCapture::DoStartCapture(int)
{
    const std::string op = "DoStartCapture";
    if (!CameraControl) {
        Log("Creating camera control...", op);
        CameraControl = Factory ? Factory() : nullptr;
        if (!CameraControl) {
            Log("Camera control initialization failed. Deleting control...", op);
            Log("Control deleted.", op);
            return false;
        }
        Log("Registering message handler...", op);
        if (!CameraControl->RegisterMessageHandler(&CaptureWindow)) {
            Log("Camera control initialization failed. Deleting control...", op);
            CameraControl.reset();
            Log("Control deleted.", op);
            return false;
        }
        Log("Camera control initialized successfully.", op);
    }
    CurrentVozerIviCapture = this;
    Log("Starting capture...", op);
    if (!CameraControl->StartCapture()) {
        Log("Capturing could not be started.", op);
        return false;
    }
    Log("Capture started successfully.", op);
    if (!PollThread) {
        PollThread = std::make_unique<TRQVozerIviCaptureThread>();
        Log("Vendral button polling was started successfully.", op);
    }
    return true;
}

bool TRQVozerIviCapture::DoEndCapture(int)
{
    const std::string op = "DoEndCapture";
    Log("Ending capture...", op);
    if (PollThread) {
        PollThread->Quit();
        PollThread->WaitFor();
        PollThread.reset();
    }
    if (CameraControl) {
        Log("Unregistering message handler...", op);
        Log(CameraControl->UnregisterMessageHandler(&CaptureWindow) ? "Message handler unregistered."
                                                                     : "Message handler could not be unregistered.",
            op);
        Log("Deleting camera control...", op);
        CameraControl.reset();
        Log("Control deleted.", op);
    }
    Log("Capture ended successfully.", op);
    return true;
}
