#pragma once
// Capture source 2: the intraoral camera (kind 9) through its camera control
// and a poll thread for the camera's button.

#include <functional>
#include <memory>
#include <shared_mutex>
#include <thread>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

class TRQVozerIviCaptureThread {
public:
    TRQVozerIviCaptureThread();
    ~TRQVozerIviCaptureThread();
    // Stops polling and waits while the thread is busy (at most 5 s).
    void Quit();
    bool IsBusy() const;
    void WaitFor();

private:
    mutable std::shared_mutex Lock;
    bool Polling = true;
    int PollInterval = 100;
    bool Busy = false;
    bool QuitRequested = false;
    std::thread Thread;
};

class TRQVozerIviCapture : public TRQImageCaptureSource {
public:
    explicit TRQVozerIviCapture(std::function<std::unique_ptr<ICameraDevice>()> factory);
    ~TRQVozerIviCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;

    ICameraDevice* GetCameraControl() const { return CameraControl.get(); }
    TRQVozerIviCaptureThread* GetPollThread() const { return PollThread.get(); }

private:
    void Log(const std::string& text, const std::string& function);
    std::function<std::unique_ptr<ICameraDevice>()> Factory;
    std::unique_ptr<ICameraDevice> CameraControl;
    std::unique_ptr<TRQVozerIviCaptureThread> PollThread;
    int CaptureWindow = 0;  // the address the camera's messages are registered for
};

extern TRQVozerIviCapture* CurrentVozerIviCapture;
