#pragma once
// A plate scanner or X-ray unit behind the scanner control interface, of the
// project's own (the real control does not exist on this platform). A scan
// writes a DICOM file with a test-pattern frame into the image store and
// raises the status events "plate inserted" and "scan started" and then the
// end-of-image event; events reach the source later, on the main thread
// (through the defer function), as the control's window messages would.

#include <functional>
#include <memory>
#include <string>

#include "capture/DeviceControls.h"

class CSimulatedVktControl : public IVktControl {
public:
    // defer: runs a call later on the main thread (the main-thread invoker's
    // Post when null).
    explicit CSimulatedVktControl(std::function<void(std::function<void()>)> defer = nullptr);
    ~CSimulatedVktControl() override;

    void OpenScanner(std::int32_t device, std::int32_t flags, bool& opened) override;
    std::int32_t CloseScanner() override;
    std::int32_t ActivateSetup(std::int32_t value) override;
    std::int32_t ActivateSM(std::int32_t value) override;
    std::int32_t ActivateScan(std::int32_t value) override;
    std::int32_t GetScannerStatus() override { return Open ? SoS_CONNECTED : SoS_DISCONNECTED; }
    std::string GetScannerLabel() override { return "Simulated scanner"; }
    std::string GetScannerVersion() override { return "1.0"; }
    std::int32_t SetImageStore(const std::string& store) override;
    std::string GetImageStore() override { return ImageStore; }
    std::int32_t SetImageFormat(std::int32_t format) override;
    std::int32_t GetImageFormat() override { return ImageFormat; }
    std::int32_t SetPixelSize(std::int32_t size) override;
    std::int32_t GetPixelSize() override { return PixelSize; }
    std::int32_t GetImageStatus() override { return Pending ? SoS_IMAGEPENDING : SoS_OK; }
    std::int32_t GetImageSize() override { return static_cast<std::int32_t>(Width * Height * 2); }
    std::int32_t GetPixelRange() override { return static_cast<std::int32_t>((1u << Bits) - 1u); }
    std::string GetImageId() override { return Pending ? "SIM-" + std::to_string(ImageNumber) : std::string(); }
    std::string GetImageParms() override { return Pending ? ScannedParms : std::string(); }
    std::int32_t DiscardImage() override;
    std::int32_t ReserveDevice(std::int32_t value) override;
    std::int32_t SetPatientName(const std::string& name) override;
    std::int32_t EnableDevice(std::int32_t device, std::int32_t enable) override;
    std::int32_t CheckInstallation(std::int32_t device, std::vector<std::string>& blocking) override;
    std::int32_t GetDeviceInfo(std::int32_t device, VktDeviceInfo& info) override;

    // A plate read by the scanner while a scan is activated: the image file
    // and the events. False when no scan is activated.
    bool Scan();
    // Raises an event as the control would (later, on the main thread).
    void RaiseStatus(std::int32_t code);
    void RaiseEndOfImage(std::int32_t code);
    void RaiseMCStatus(std::int32_t state, const std::string& text);
    // Writes the test pattern of the frame (CSimulatedZorvLibrary::MakeFrame)
    // as a DICOM file; false when it cannot be written.
    bool WriteImageFile(const std::string& path) const;

    // ---- What the simulated scanner does ----
    bool Opens = true;
    // Each activated scan reads a plate at once (the program's simulated
    // devices).
    bool ScanOnActivate = false;
    std::uint32_t Width = 640;
    std::uint32_t Height = 480;
    std::uint32_t Bits = 16;
    // The parameters of the next scan's image.
    std::string ImageParms = "IMAGETYPE=INTRAORAL;DEVICE=Simulated scanner;EXPOSURETIME=0.1;DOSE=1;DOSEINDEX=1";
    // The end-of-image code of a scan (SoS_OK, or a scan that failed).
    std::int32_t EndCode = SoS_OK;
    // Non-zero: the answer of the calls of that name.
    std::int32_t ActivateAnswer = SoS_OK;
    std::int32_t ReserveAnswer = SoS_OK;
    std::int32_t DiscardAnswer = SoS_OK;
    std::int32_t PatientNameAnswer = SoS_OK;
    std::int32_t ImageStoreAnswer = SoS_OK;
    std::int32_t CloseAnswer = SoS_OK;
    std::int32_t EnableAnswer = SoS_OK;
    std::int32_t InfoAnswer = SoS_OK;
    // Installed devices that cannot work beside this one.
    std::vector<std::string> IncompatibleDevices;
    // What GetDeviceInfo tells.
    VktDeviceInfo Info{"2.1.0", {"INTRAORAL"}, {}};
    // The workstation that holds the scanner; "" when none other does.
    std::string OtherWorkstation;

    // ---- What the scanner was told ----
    bool Open = false;
    bool Reserved = false;
    bool ScanActive = false;
    // The driver's device is enabled (a disabled one scans nothing).
    bool DeviceEnabled = true;
    bool Pending = false;
    std::string ImageStore;
    std::int32_t ImageFormat = 0;
    std::int32_t PixelSize = 0;
    std::string PatientName;
    // The parameters of the image in the scanner.
    std::string ScannedParms;
    int SetupShown = 0;
    int MaintenanceShown = 0;
    int ImageNumber = 0;

private:
    void Raise(std::function<void(CSimulatedVktControl&)> event);
    std::function<void(std::function<void()>)> Defer;
    // Cleared by the destructor: events raised before it ran find no control.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
