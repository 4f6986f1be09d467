#include "capture/VKTCapture.h"

#include "settings/Translator.h"

namespace {

const char* const kNames[] = {"Vistrel", "CENDRO", "Scan Trova", "CENDRO Lumat", "Scan Trova One", "QUIBO",
                              "Brisa",   "Brisa e", "VQ3",       "Pan Trova",    "XQV"};

std::string WithDevice(const std::string& text, const std::string& device)
{
    std::string out = Translate(text);
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, device);
    }
    return out;
}

}  // namespace

TRQVKTCapture::TRQVKTCapture(const std::vector<int>& deviceKinds, TControlFactory factory)
{
    ComponentName = "TRQVKTCapture";
    SupportedKinds = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int kind : deviceKinds) {
        if (!IsSupported(kind)) {
            continue;
        }
        TRQVKTSourceInfo info;
        info.DeviceKind = kind;
        Devices.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < Devices.size(); ++i) {
        TRQVKTSourceInfo& device = Devices[i];
        Log(device.DeviceKind, "Initializing device.", "InitializeControl");
        device.Control = factory ? factory(device.DeviceKind) : nullptr;
        if (!device.Control) {
            TRQError error(Translate("ActiveX control could not be created."), 2, ComponentName, "InitializeControl",
                           "", false);
            ReportError(error);
            continue;
        }
        Log(device.DeviceKind, "Device initialized successfully.", "InitializeControl");
        Log(device.DeviceKind, "Initializing connection.", "InitializeConnection");
        bool opened = false;
        try {
            device.Control->OpenScanner(device.DeviceKind, 0, opened);
        } catch (...) {
            opened = false;
        }
        if (!opened) {
            TRQError error(Translate("Scanner could not be opened."), 2, ComponentName, "InitializeConnection", "",
                           false);
            ReportError(error);
            continue;
        }
        device.Connection = device.Control.get();
        Log(device.DeviceKind, "Connection opened successfully.", "InitializeConnection");
        Initialized = true;
    }
}

TRQVKTCapture::~TRQVKTCapture()
{
    for (int i = 0; i < static_cast<int>(Devices.size()); ++i) {
        FinalizeConnection(i);
        FinalizeControl(i);
    }
    Devices.clear();
}

int TRQVKTCapture::IndexOfKind(int kind) const
{
    for (std::size_t i = 0; i < Devices.size(); ++i) {
        if (Devices[i].DeviceKind == kind) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TRQVKTCapture::GetDeviceName(int kind, std::string& name) const
{
    name = kind >= 10 && kind <= 20 ? kNames[kind - 10] : "";
    return !name.empty();
}

void TRQVKTCapture::Log(int kind, const std::string& text, const std::string& function)
{
    std::string device;
    GetDeviceName(kind, device);
    TRQError record((device.empty() ? std::string("Unknown device") : device) + " - " + text, 3, ComponentName,
                    function, "", true);
    ReportError(record);
}

void TRQVKTCapture::ClearDeviceStatus(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return;
    }
    Devices[static_cast<std::size_t>(index)].Status = 0;
    Devices[static_cast<std::size_t>(index)].StatusText.clear();
}

bool TRQVKTCapture::FinalizeConnection(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (!device.Connection) {
        return true;
    }
    device.Connection->OnStatusEvent = nullptr;
    device.Connection->OnEndOfImage = nullptr;
    device.Connection->OnMCStatus = nullptr;
    try {
        device.Connection->CloseScanner();
    } catch (...) {
    }
    device.Connection = nullptr;
    ClearDeviceStatus(index);
    Log(device.DeviceKind, "Connection closed.", "FinalizeConnection");
    return true;
}

bool TRQVKTCapture::FinalizeControl(int index)
{
    if (index < 0 || index >= static_cast<int>(Devices.size())) {
        return false;
    }
    TRQVKTSourceInfo& device = Devices[static_cast<std::size_t>(index)];
    if (device.Control) {
        try {
            device.Control.reset();
        } catch (...) {
        }
        device.Control = nullptr;
        device.Connection = nullptr;
        ClearDeviceStatus(index);
        Log(device.DeviceKind, "Device finalized.", "FinalizeControl");
    }
    return true;
}

bool TRQVKTCapture::DoStartCapture(int kind)
{
    const int index = IndexOfKind(kind);
    Log(kind, "Starting capture.", "DoStartCapture");
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection) {
        Log(kind, "Capture start failed. Device is not enabled.", "DoStartCapture");
        std::string name;
        GetDeviceName(kind, name);
        TRQError error(WithDevice("Capturing with %s could not be started.", name), 2, ComponentName,
                       "DoStartCapture", "", false);
        ReportError(error);
        return false;
    }
    // Scanning through the control is not available with the controls of
    // this platform.
    std::string name;
    GetDeviceName(kind, name);
    TRQError error(WithDevice("Scanning could not be activated for device %s.", name), 2, ComponentName,
                   "ActivateScan", "", false);
    ReportError(error);
    return false;
}

bool TRQVKTCapture::DoEndCapture(int kind)
{
    Log(kind, "Ending capture.", "DoEndCapture");
    Log(kind, "Capture end failed. Device is not capturing.", "DoEndCapture");
    return false;
}

bool TRQVKTCapture::ShowSettingsDialog(int kind, const std::string& dialog)
{
    if (dialog != "Setup" && dialog != "Maintenance") {
        return false;
    }
    std::string name;
    GetDeviceName(kind, name);
    Log(kind, "Opening settings dialog (" + dialog + ")", "ShowSettingsDialog");
    const int index = IndexOfKind(kind);
    if (index < 0 || !Devices[static_cast<std::size_t>(index)].Connection) {
        TRQError error(WithDevice(dialog == "Setup" ? "%s settings dialog could not be opened."
                                                    : "%s maintenance dialog could not be opened.",
                                  name),
                       2, ComponentName, "ShowSettingsDialog", "", false);
        ReportError(error);
        return false;
    }
    IVktControl& control = *Devices[static_cast<std::size_t>(index)].Connection;
    try {
        if (dialog == "Setup") {
            control.ActivateSetup(0);
            Log(kind, "Setup dialog opened successfully.", "ShowSettingsDialog");
        } else {
            control.ActivateSM(0);
            Log(kind, "Maintenance dialog opened successfully.", "ShowSettingsDialog");
        }
        return true;
    } catch (...) {
        return false;
    }
}
