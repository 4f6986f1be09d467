#include "capture/qt/WorkstationCapture.h"

#include "capture/CBCTCapture.h"
#include "capture/RQImageCapture.h"
#include "capture/SimulatedCamera.h"
#include "capture/SimulatedVktControl.h"
#include "capture/SimulatedZuDazuduzControl.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "capture/VKTCapture.h"
#include "capture/VozerIviCapture.h"
#include "capture/ZORVCapture.h"
#include "capture/ZuDazuduzCapture.h"
#include "capture/qt/CBCTCaptureForm.h"
#include "capture/SaneDsm.h"
#include "capture/TwainCapture.h"
#include "capture/qt/QtClassEventSink.h"
#include "capture/qt/TwainSourcePicker.h"
#include "platform/System.h"
#include "settings/FileNameOperations.h"
#include "settings/RQRegistry.h"
#include "coretal/Trace.h"

#include <filesystem>

std::unique_ptr<TRQImageCapture> CreateWorkstationImageCapture(const TRQRegistry& registry)
{
    auto capture = std::make_unique<TRQImageCapture>();
    // The reading's outcome goes where the TWAIN control's state lines go.
    CLogTrace flipTrace("Twain", "TwainState", false);
    const bool flip = ReadTwainFlipSetting(registry, [&flipTrace](const std::string& line) {
        if (flipTrace.IsEnabled()) {
            flipTrace << line;
            flipTrace.WriteLine();
        }
    });
    auto dsmFactory = []() -> std::shared_ptr<IDsmEntry> {
        auto dsm = std::make_shared<CSaneDsm>();
        dsm->OnUserSelect = &TTwainSourcePicker::Pick;
        return dsm;
    };
    capture->SetSource(csiTWAIN, std::make_unique<TRQTWAINCapture>(dsmFactory, flip, QtClassEventSinkFactory()));
    // The sensor library and the device controls do not exist here: these
    // sources answer that they are missing, unless the setting
    // "SimulatedDevices" (key "Capture") chooses the simulated sensors, whose
    // every enabled capture exposes one test-pattern frame.
    int simulated = 0;
    registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + "\\Capture",
                              "SimulatedDevices", simulated);
    std::unique_ptr<CSimulatedZorvLibrary> zorv;
    if (simulated != 0) {
        zorv = std::make_unique<CSimulatedZorvLibrary>();
        zorv->ExposeOnEnable = true;
    }
    capture->SetSource(csiZORV, std::make_unique<TRQZORVCapture>(std::move(zorv), std::string()));
    // The sensor images wait as temporary files in the program's temporary
    // folder (or, without that setting, under the system's) until stored.
    if (TRQImageCaptureSource* zorvSource = capture->GetSource(csiZORV); zorvSource->IsInitialized()) {
        const std::string setting = registry.GetTempFolder();
        zorvSource->InitializeTempPath(setting.empty() ? std::string()
                                                       : IncludeTrailingDelimiter(setting) + "CaptureTemp/ZORV");
    }
    // The simulated camera freezes a test-pattern frame when its capture
    // starts; the simulated TRM-450 sensor exposes once when armed.
    if (simulated != 0) {
        capture->SetSource(csiVozerIvi, std::make_unique<TRQVozerIviCapture>([] {
                               auto camera = std::make_unique<CSimulatedCamera>();
                               camera->PressButtonOnStart = true;
                               return std::unique_ptr<ICameraDevice>(std::move(camera));
                           }));
    } else {
        capture->SetSource(csiVozerIvi, std::make_unique<TRQVozerIviCapture>(nullptr));
    }
    // The simulated plate scanner (Vistrel) and X-ray unit (Brisa) read one
    // test-pattern plate on each activated scan.
    std::string tempFolder = registry.GetTempFolder();
    if (tempFolder.empty()) {
        std::error_code ec;
        tempFolder = std::filesystem::temp_directory_path(ec).string();
    }
    if (simulated != 0) {
        capture->SetSource(csiVKT, std::make_unique<TRQVKTCapture>(
                                       std::vector<int>{10, 16},
                                       [](int) {
                                           auto control = std::make_unique<CSimulatedVktControl>();
                                           control->ScanOnActivate = true;
                                           return std::unique_ptr<IVktControl>(std::move(control));
                                       },
                                       tempFolder));
    } else {
        capture->SetSource(csiVKT, std::make_unique<TRQVKTCapture>(std::vector<int>(), nullptr));
    }
    if (simulated != 0) {
        capture->SetSource(csiZuDazuduz, std::make_unique<TRQZuDazuduzCapture>([] {
                               auto control = std::make_unique<CSimulatedZuDazuduzControl>();
                               control->ExposeOnStart = true;
                               return std::unique_ptr<IZuDazuduzControl>(std::move(control));
                           }));
    } else {
        capture->SetSource(csiZuDazuduz, std::make_unique<TRQZuDazuduzCapture>(nullptr));
    }
    TRQCBCTSettings cbct;
    const std::string key = registry.GetRootKeyPath(0) + "\\CBCT";
    registry.ReadStringValue(platform::RegistryRoot::LocalMachine, key, "IPAddress", cbct.Address);
    registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine, key, "Port", cbct.Port);
    registry.ReadStringValue(platform::RegistryRoot::LocalMachine, key, "DriverPath", cbct.DriverPath);
    // A driver on this machine that the source starts: its program and its
    // arguments (words as a command line splits them; no shell runs them).
    int launchDriver = 0;
    registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine, key, "LaunchDriver", launchDriver);
    cbct.LaunchDriver = launchDriver != 0;
    registry.ReadStringValue(platform::RegistryRoot::LocalMachine, key, "DriverProgram", cbct.DriverProgram);
    std::string arguments;
    registry.ReadStringValue(platform::RegistryRoot::LocalMachine, key, "DriverArguments", arguments);
    cbct.DriverArguments = platform::System::SplitCommandLine(arguments);
    capture->SetSource(csiCBCT, std::make_unique<TRQCBCTCapture>(cbct, std::make_unique<TRQCBCTCaptureForm>()));
    return capture;
}

void ConnectCaptureStatusDialog(TRQImageCapture& capture, TRQCaptureStatusDialog& dialog)
{
    capture.OnDeviceStatus = [&dialog](int kind, bool active, int statusKind, const std::string& text) {
        dialog.SetEntryStatus(kind, active, statusKind, text);
    };
}
