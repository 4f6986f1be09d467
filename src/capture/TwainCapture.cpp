/*
 * Connects the TWAIN control to the capture facade for kind 8. DoStartCapture drives the control
 * up to an enabled source, and the control's notifications come back through Sink to
 * HandleControlEvent, which passes on images, reports errors or ends the capture. Capturing is the
 * flag behind OnCaptureStatusChanged. Without a dsmFactory there is no Module, and the start, end
 * and event paths then do nothing.
 */
#include "capture/TwainCapture.h"

#include "image/Image.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"

CTwainModule::CTwainModule(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, void* parentWindow, bool flip,
                           std::function<void(std::function<void()>)> defer)
    : ParentWindow(parentWindow),
      Control(std::make_unique<CTwainControl>(std::move(dsmFactory), parentWindow, flip, std::move(defer)))
{
}

CTwainModule::~CTwainModule()
{
    ParentWindow = nullptr;
    Control.reset();
}

void CTwainModule::RemoveListener(IClassEventSink* sink)
{
    if (Control) {
        Control->RemoveListener(sink);
    }
}

TRQTWAINCapture::TRQTWAINCapture(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, bool flip,
                                 TClassEventSinkFactory sinkFactory, void* parentWindow,
                                 std::function<void(std::function<void()>)> defer)
{
    ComponentName = "TRQTWAINCapture";
    SupportedKinds = {8};
    auto handler = [this](std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
        HandleControlEvent(message, wParam, lParam);
    };
    // The sink is made before the module because AddListener below needs its pointer.
    Sink = sinkFactory ? sinkFactory(handler) : std::make_unique<CInvokerEventSink>(handler);
    if (dsmFactory) {
        Module = std::make_unique<CTwainModule>(std::move(dsmFactory), parentWindow, flip, std::move(defer));
        Module->GetControl()->AddListener(Sink.get(), kTwainMessage);
        Initialized = true;
    }
}

TRQTWAINCapture::~TRQTWAINCapture()
{
    // The listener leaves before the control's last state reset.
    if (Module) {
        Module->RemoveListener(Sink.get());
        Module.reset();
    }
    Sink.reset();
}

bool TRQTWAINCapture::GetDeviceName(int kind, std::string& name) const
{
    if (kind != 8) {
        name.clear();
        return false;
    }
    name = "TWAIN";
    return true;
}

bool TRQTWAINCapture::DoStartCapture(int kind)
{
    if (kind != 8 || !Module) {
        return false;
    }
    // When the source is already enabled, Acquire returns true without sending anything. A failed
    // Acquire leaves Capturing as it was; its error comes separately as an event.
    if (!Module->GetControl()->Acquire()) {
        return false;
    }
    Capturing = true;
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

bool TRQTWAINCapture::DoEndCapture(int kind)
{
    if (kind != 8 || !Module) {
        return false;
    }
    CTwainControl& control = *Module->GetControl();
    // States above 3 have a source open, and resetting from there also closes and unloads the
    // manager. At 3 or below nothing is torn down, so the next start goes on from there.
    if (control.GetState() > 3) {
        control.ResetState(control.GetState());
    }
    if (Capturing) {
        Capturing = false;
        if (OnCaptureStatusChanged) {
            OnCaptureStatusChanged(this);
        }
    }
    return true;
}

bool TRQTWAINCapture::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    if (operation.Get() && operation->GetOperationName() == "SelectCaptureSource" && Module) {
        Module->GetControl()->SelectSource();
        return true;
    }
    return TRQImageCaptureSource::PerformDeviceOperation(operation);
}

void TRQTWAINCapture::HandleControlEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
{
    if (message != kTwainMessage || !Module) {
        return;
    }
    CTwainControl& control = *Module->GetControl();
    if (lParam == kTwainEventTransferDone) {
        CSafePtr<CImage> image;
        // One event empties the whole queue. After three images come three events; the first hands
        // over all three and the other two find nothing.
        while (control.GetImage(image)) {
            const int type = KindModality[8];
            if (type != 0 && image->info.Get()) {
                SetImageModality(image->info, static_cast<TRQImageType>(type));
            }
            ImageCaptured(8, image);
        }
    } else if (lParam == kTwainEventError) {
        eTwainControl stored;
        // wParam carries the id under which the control stored the error.
        if (control.GetError(static_cast<int>(wParam), stored)) {
            TRQError error(static_cast<const eExcptAnyWithDescStack&>(stored), 2, ComponentName, "TwainEvent", "",
                           false);
            ReportError(error);
        }
    } else if (lParam == kTwainEventFellBack) {
        // The control sends this after each stored error too, so the flag prevents a second status
        // change when the capture has already ended.
        if (Capturing) {
            Capturing = false;
            if (OnCaptureStatusChanged) {
                OnCaptureStatusChanged(this);
            }
        }
    }
}
