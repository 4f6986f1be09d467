#include "capture/ZuDazuduzCapture.h"

#include "settings/Translator.h"

TRQZuDazuduzCapture::TRQZuDazuduzCapture(std::function<std::unique_ptr<IZuDazuduzControl>()> factory)
{
    ComponentName = "TRQZuDazuduzCapture";
    SupportedKinds = {25};
    Control = factory ? factory() : nullptr;
    // Without a control the source still answers: a capture start reports
    // that the control could not be created.
    Initialized = true;
}

TRQZuDazuduzCapture::~TRQZuDazuduzCapture()
{
    FreeControl();
    Devices.clear();
}

bool TRQZuDazuduzCapture::FreeControl()
{
    try {
        Control.reset();
    } catch (...) {
    }
    Control = nullptr;
    return true;
}

bool TRQZuDazuduzCapture::GetDeviceName(int kind, std::string& name) const
{
    name = kind == 25 ? "TRM-450" : "";
    return kind == 25;
}

bool TRQZuDazuduzCapture::DoStartCapture(int)
{
    if (!Control) {
        TRQError error(Translate("ActiveX control could not be created."), 2, ComponentName, "DoStartCapture", "",
                       false);
        ReportError(error);
        return false;
    }
    // The sensor's capture runs in its control, which this platform lacks.
    TRQError error(Translate("Capturing with TRM-450 could not be started."), 2, ComponentName, "DoStartCapture", "",
                   false);
    ReportError(error);
    return false;
}

bool TRQZuDazuduzCapture::DoEndCapture(int) { return false; }

bool TRQZuDazuduzCapture::ShowSettingsDialog(int kind, const std::string& dialog)
{
    if (kind != 25 || dialog != "Setup" || !Control) {
        return false;
    }
    try {
        return Control->ShowSetup();
    } catch (...) {
        return false;
    }
}
