#pragma once
// Makes the full workstation's capture facade: the TWAIN source over SANE
// with the GUI's source picker and queued events; the sources that drive
// sensor libraries and controls this platform cannot load answer that they
// are missing, unless the setting "SimulatedDevices" chooses the simulated
// devices.

#include <memory>

class TRQCaptureStatusDialog;
class TRQImageCapture;
class TRQRegistry;

std::unique_ptr<TRQImageCapture> CreateWorkstationImageCapture(const TRQRegistry& registry);

// The entries of the capture status dialog follow the capture status the
// facade's sources report. The dialog outlives the facade's reports.
void ConnectCaptureStatusDialog(TRQImageCapture& capture, TRQCaptureStatusDialog& dialog);
