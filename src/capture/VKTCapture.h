#pragma once
// Capture source 3: the plate scanners and X-ray units of kinds 10 to 20, one
// scanner control and connection per device.
//
// A capture reserves the scanner for this workstation, takes an image still
// waiting in it, and activates a scan; the control's events then report the
// plate and the scan, and its end-of-image event hands over the image, which
// the scanner wrote as a DICOM file into the image store ("VKT/" under the
// source's folder). The end of a capture frees the scanner. The status of
// each capturing device goes to the capture status display with these status
// kinds: 0 ready, 1 scanning, 2 waiting, 3 error, 4 reserved elsewhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/DeviceControls.h"
#include "capture/RQImageCaptureSource.h"

struct TRQVKTSourceInfo {
    int DeviceKind = 0;
    // Label, version, image id and parameters of the last image, and the
    // workstation that holds the scanner.
    std::string Texts[5];
    std::uint8_t Status = 0;
    std::string StatusText;
    std::unique_ptr<IVktControl> Control;
    IVktControl* Connection = nullptr;
    bool Capturing = false;
    // The device is enabled in the scanner driver; a disabled one captures
    // nothing.
    bool Enabled = true;
};

class TRQVKTCapture : public TRQImageCaptureSource {
public:
    using TControlFactory = std::function<std::unique_ptr<IVktControl>(int deviceKind)>;
    // One device per kind given; without a factory no control is created.
    // storeFolder: the folder under which the scanners' image stores lie (the
    // system's temporary folder when empty).
    TRQVKTCapture(const std::vector<int>& deviceKinds, TControlFactory factory, std::string storeFolder = "");
    ~TRQVKTCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool IsDeviceKindAvailable(int deviceKind) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool ShowSettingsDialog(int deviceKind, const std::string& dialog) override;
    void PatientNameChanged() override;

    bool FinalizeConnection(int index);
    bool FinalizeControl(int index);
    void ClearDeviceStatus(int index);
    void Log(int deviceKind, const std::string& text, const std::string& function);

    // The control's events of a device (main thread).
    void ControlStatus(int index, std::int32_t code);
    void ControlEndOfImage(int index, std::int32_t code);
    void ControlMCStatus(int index, std::int32_t state, const std::string& text);
    bool LoadScannedImage(int index);
    bool DiscardScannedImage(int index);
    bool UpdatePatientInfoToDevice(int index);
    bool IsCapturing(int deviceKind) const;
    // Enables or disables the device of the kind in the scanner driver; a
    // capture running on a device being disabled ends first.
    bool SetDeviceEnableStatus(int deviceKind, bool enable);
    // Whether the device of the kind can be installed beside the devices
    // already installed (the blocking ones are reported).
    bool CheckInstallation(int deviceKind);
    // The device's information as display lines: driver, scanner and status,
    // then the image types and programmes it takes.
    bool GetDeviceInformation(int deviceKind, std::string& text);

    // The image store file of a device kind.
    std::string ImageStoreOf(int deviceKind) const;
    // The name of a control code ("SoS_OK", "Unknown (99)") and its message.
    static std::string ResultName(std::int32_t code);
    static std::string ResultText(std::int32_t code);

    std::vector<TRQVKTSourceInfo> Devices;

private:
    int IndexOfKind(int deviceKind) const;
    bool InitializeConnection(int index);
    bool ActivateScan(int index);
    void ReportDeviceCaptureStatus(int index, int statusKind, const std::string& text);
    void ClearCaptureStatus(int index);
    void Error(const std::string& text, int deviceKind, const std::string& function, const std::string& details = "");
    std::string StoreFolder;
};
