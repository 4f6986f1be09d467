#pragma once
// Capture source 5: the TRM-450 sensor (kind 25) through its control.
//
// The control lists the attached sensors; a capture arms the first with its
// first image filter, and each exposure's frame becomes a captured image.
// The status of a capture goes to the capture status display with these
// status kinds: 0 ready, 1 exposing, 3 error.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

// A sensor of the control's device list.
struct TRQZuDazuduzSourceInfo {
    std::int32_t Id = 0;
    std::string Name;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::string Serial;
    std::string Firmware;
    std::list<std::string> Filters;
};

class TRQZuDazuduzCapture : public TRQImageCaptureSource {
public:
    explicit TRQZuDazuduzCapture(std::function<std::unique_ptr<IZuDazuduzControl>()> factory);
    ~TRQZuDazuduzCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool IsDeviceKindAvailable(int deviceKind) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool ShowSettingsDialog(int deviceKind, const std::string& dialog) override;
    bool FreeControl();
    bool IsCapturing() const { return Capturing; }

    // The control's events (main thread).
    void ExposureStarted(std::int32_t device);
    void ImageReady(std::int32_t device);
    void SensorError(std::int32_t device, std::int32_t code, const std::string& text);
    void DeviceRemoved(std::int32_t device);

    IZuDazuduzControl* GetControl() const { return Control.get(); }
    std::vector<TRQZuDazuduzSourceInfo> Devices;

    static constexpr int kKind = 25;

private:
    void Error(const std::string& text, const std::string& function, const std::string& details = "");
    void SetStatus(int statusKind, const std::string& text);
    std::unique_ptr<IZuDazuduzControl> Control;
    bool ControlReady = false;
    bool Capturing = false;
};
