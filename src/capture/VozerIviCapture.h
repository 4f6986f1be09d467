#pragma once
// Capture source 2: the intraoral camera (kind 9) through its camera control
// and a poll thread for the foot pedal (the Vendral button).
//
// A capture creates the camera control, registers the source's message
// handler and starts the live picture; the camera's own button and the pedal
// (seen by the poll thread, answered on the main thread) freeze an image,
// which the camera's new-image message hands over. The end of a capture
// stops the poll thread and deletes the control. The capture status goes to
// the capture status display with these status kinds: 0 ready, 3 error.

#include <functional>
#include <memory>
#include <shared_mutex>
#include <thread>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

class TRQVozerIviCaptureThread {
public:
    // poll: asks, on the thread, whether the pedal was pressed; request: called
    // on the thread when it was.
    explicit TRQVozerIviCaptureThread(std::function<bool()> poll = nullptr, std::function<void()> request = nullptr);
    ~TRQVozerIviCaptureThread();
    // Stops polling and waits while the thread is busy (at most 5 s).
    void Quit();
    bool IsBusy() const;
    void WaitFor();

private:
    void Run();
    std::function<bool()> Poll;
    std::function<void()> Request;
    mutable std::shared_mutex Lock;
    bool Polling = true;
    int PollInterval = 100;
    bool Busy = false;
    bool QuitRequested = false;
    std::thread Thread;
};

class TRQVozerIviCapture : public TRQImageCaptureSource {
public:
    // defer: runs a call later on the main thread (the main-thread invoker's
    // Post when null).
    explicit TRQVozerIviCapture(std::function<std::unique_ptr<ICameraDevice>()> factory,
                                std::function<void(std::function<void()>)> defer = nullptr);
    ~TRQVozerIviCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;

    // The camera's messages and button, and the poll thread's request (main
    // thread).
    void MessageHandler(std::uint32_t message, std::int32_t wParam, std::int32_t lParam);
    void CameraButtonRequest();
    void PollThreadCaptureRequest();
    void ReceiveImage();
    bool IsCapturing() const { return Capturing; }

    // The name the source logs for a camera message ("Unknown" when none).
    static std::string CameraMessageName(std::uint32_t message);
    // -1, 0 or 1 as version a is older than, equal to or newer than b
    // (dot-separated numbers).
    static int CompareVersions(const std::string& a, const std::string& b);

    ICameraDevice* GetCameraControl() const { return CameraControl.get(); }
    TRQVozerIviCaptureThread* GetPollThread() const { return PollThread.get(); }

    static constexpr int kKind = 9;

private:
    void Log(const std::string& text, const std::string& function);
    void ShowError(const std::string& text, const std::string& function);
    void RequestResult(const std::string& function);
    bool StartPolling(const std::string& function);
    void StopPollThread();
    void DeleteControl(const std::string& function);
    std::function<std::unique_ptr<ICameraDevice>()> Factory;
    std::function<void(std::function<void()>)> Defer;
    int CaptureWindow = 0;  // the address the camera's messages are registered for
    std::string ComPort;
    std::unique_ptr<ICameraDevice> CameraControl;
    std::unique_ptr<TRQVozerIviCaptureThread> PollThread;
    bool Capturing = false;
    // Cleared by the destructor: requests posted before it ran find no source.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

extern TRQVozerIviCapture* CurrentVozerIviCapture;
