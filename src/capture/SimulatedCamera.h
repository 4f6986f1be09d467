#pragma once
// An intraoral camera behind the camera device interface, of the project's
// own (the real camera control does not exist on this platform). A requested
// image freezes a test-pattern colour frame; the camera's messages and its
// button reach the handler later, on the main thread (through the defer
// function); the foot pedal is answered on any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "capture/DeviceControls.h"

class CSimulatedCamera : public ICameraDevice {
public:
    // defer: runs a call later on the main thread (the main-thread invoker's
    // Post when null).
    explicit CSimulatedCamera(std::function<void(std::function<void()>)> defer = nullptr);
    ~CSimulatedCamera() override;

    std::string GetVideoVersion() override { return VideoVersion; }
    bool RegisterMessageHandler(void* window) override;
    bool UnregisterMessageHandler(void* window) override;
    bool StartCapture() override;
    bool EndCapture() override;
    bool RequestImage() override;
    bool GetImage(CameraFrame& frame) override;
    bool GetLastError(CameraError& error) override;
    bool StartButtonPolling() override;
    void StopButtonPolling() override;
    bool IsButtonPressed() override { return PedalPressed.exchange(false); }
    std::string GetComPort() override { return ComPort; }

    // The user presses the camera's own button or the foot pedal.
    void PressButton();
    void PressPedal() { PedalPressed = true; }
    // Posts a message as the camera would.
    void Post(std::uint32_t message, std::int32_t wParam = 0, std::int32_t lParam = 0);
    // The test pattern: red rises from left to right, green from top to
    // bottom, blue is 0x40, with a white block in the top-left eighth.
    static std::vector<std::uint8_t> MakeFrame(std::uint32_t width, std::uint32_t height);

    // ---- What the simulated camera does ----
    std::string VideoVersion = "9.0.0";
    bool Registers = true;
    bool Starts = true;
    bool Ends = true;
    bool PedalOpens = true;
    // Each started capture presses the camera's button once (the program's
    // simulated devices).
    bool PressButtonOnStart = false;
    // RequestImage throws (a camera in an unknown state).
    bool RequestThrows = false;
    bool RequestRefused = false;
    std::uint32_t Width = 640;
    std::uint32_t Height = 480;
    std::string ComPort = "COM1";
    CameraError LastError;

    // ---- What the camera was told ----
    void* Window = nullptr;
    bool Capturing = false;
    bool Polling = false;
    int Requests = 0;

private:
    std::function<void(std::function<void()>)> Defer;
    std::unique_ptr<CameraFrame> Frozen;
    std::atomic<bool> PedalPressed{false};
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
