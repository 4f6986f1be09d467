#pragma once
// Capture source 5: the TRM-450 sensor (kind 25) through its control.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

struct TRQZuDazuduzSourceInfo {
    std::int32_t Value = 0;
    std::string Text;
    std::string Texts[2];
    std::list<std::string> TextList;
};

class TRQZuDazuduzCapture : public TRQImageCaptureSource {
public:
    explicit TRQZuDazuduzCapture(std::function<std::unique_ptr<IZuDazuduzControl>()> factory);
    ~TRQZuDazuduzCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool ShowSettingsDialog(int deviceKind, const std::string& dialog) override;
    bool FreeControl();

    IZuDazuduzControl* GetControl() const { return Control.get(); }
    std::vector<TRQZuDazuduzSourceInfo> Devices;

private:
    std::unique_ptr<IZuDazuduzControl> Control;
};
