#pragma once
// Capture source 3: the plate scanners and X-ray units of kinds 10 to 20, one
// scanner control and connection per device.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

struct TRQVKTSourceInfo {
    int DeviceKind = 0;
    std::string Texts[5];
    std::uint8_t Status = 0;
    std::string StatusText;
    std::unique_ptr<IVktControl> Control;
    IVktControl* Connection = nullptr;
};

class TRQVKTCapture : public TRQImageCaptureSource {
public:
    using TControlFactory = std::function<std::unique_ptr<IVktControl>(int deviceKind)>;
    // One device per kind given; without a factory no control is created.
    TRQVKTCapture(const std::vector<int>& deviceKinds, TControlFactory factory);
    ~TRQVKTCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool ShowSettingsDialog(int deviceKind, const std::string& dialog) override;

    bool FinalizeConnection(int index);
    bool FinalizeControl(int index);
    void ClearDeviceStatus(int index);
    void Log(int deviceKind, const std::string& text, const std::string& function);

    std::vector<TRQVKTSourceInfo> Devices;

private:
    int IndexOfKind(int deviceKind) const;
};
