#pragma once
// A TRM-450 sensor behind the ZuDazuduz control interface, of the project's
// own (the real control does not exist on this platform). An exposure on an
// armed sensor makes a test-pattern frame and raises the exposure and
// image-ready events later, on the main thread (through the defer function),
// as the control's window messages would.

#include <functional>
#include <memory>

#include "capture/DeviceControls.h"

class CSimulatedZuDazuduzControl : public IZuDazuduzControl {
public:
    // defer: runs a call later on the main thread (the main-thread invoker's
    // Post when null).
    explicit CSimulatedZuDazuduzControl(std::function<void(std::function<void()>)> defer = nullptr);
    ~CSimulatedZuDazuduzControl() override;

    bool Initialize() override { return Initializes; }
    std::vector<ZuDazuduzDevice> GetDevices() override { return Devices; }
    bool SetFilter(const std::string& filter) override;
    bool StartCapture(std::int32_t device) override;
    bool StopCapture() override;
    bool GetImage(ZuDazuduzImage& image) override;
    bool ShowSetup() override;

    // An exposure on the armed sensor: its frame and events. False when no
    // sensor is armed.
    bool Expose();
    // The sensor fails or is unplugged (events later, on the main thread).
    void RaiseError(std::int32_t code, const std::string& text);
    void RaiseDeviceRemoved();

    // ---- What the simulated sensor does ----
    bool Initializes = true;
    bool Starts = true;
    bool Stops = true;
    bool SetupOpens = true;
    // Each arming exposes at once (the program's simulated devices).
    bool ExposeOnStart = false;
    std::uint32_t Bits = 12;
    // One TRM-450 sensor with two filters by default.
    std::vector<ZuDazuduzDevice> Devices;

    // ---- What the sensor was told ----
    std::int32_t Armed = -1;
    std::string Filter;
    int SetupShown = 0;

private:
    void Raise(std::function<void(CSimulatedZuDazuduzControl&)> event);
    std::function<void(std::function<void()>)> Defer;
    std::unique_ptr<ZuDazuduzImage> Waiting;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
