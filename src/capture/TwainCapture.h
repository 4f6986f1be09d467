#pragma once
// The capture source of TWAIN devices (kind 8): a module that owns the TWAIN
// control, and a listener that takes the control's events on the main thread:
// event 1 hands the transferred images to the facade, 0x200002 reports the
// stored failure, 3 ends the capture.

#include <functional>
#include <memory>

#include "capture/InvokerEventSink.h"
#include "capture/RQImageCaptureSource.h"
#include "capture/TwainControl.h"

class CTwainModule {
public:
    CTwainModule(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, void* parentWindow, bool flip,
                 std::function<void(std::function<void()>)> defer = nullptr);
    virtual ~CTwainModule();
    void RemoveListener(IClassEventSink* sink);
    CTwainControl* GetControl() const { return Control.get(); }

private:
    void* ParentWindow;
    std::unique_ptr<CTwainControl> Control;
};

class TRQTWAINCapture : public TRQImageCaptureSource {
public:
    // The message number the source registers with the control.
    static constexpr std::uint32_t kTwainMessage = 0x8001;

    // dsmFactory: the manager entry (SANE in the program); sinkFactory: the
    // listener's queue (the invoker's when null); flip: the "FlipImage"
    // setting.
    TRQTWAINCapture(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, bool flip,
                    TClassEventSinkFactory sinkFactory = nullptr, void* parentWindow = nullptr,
                    std::function<void(std::function<void()>)> defer = nullptr);
    ~TRQTWAINCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override;

    CTwainModule* GetModule() const { return Module.get(); }
    bool IsCapturing() const { return Capturing; }
    // Handles one event of the control (what the listener's queue calls).
    void HandleControlEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);

private:
    std::unique_ptr<IClassEventSink> Sink;
    std::unique_ptr<CTwainModule> Module;
    bool Capturing = false;
};
