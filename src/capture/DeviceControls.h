#pragma once
// The outside controls of the plate scanners (VKT), the TRM-450 sensor
// (ZuDazuduz) and the intraoral camera, as the sources call them. None exists
// on this platform: the program gives the sources no factory, so they report
// that the control could not be created; tests give simulated controls.

#include <cstdint>
#include <functional>
#include <string>

class IVktControl {
public:
    virtual ~IVktControl() = default;
    virtual void OpenScanner(std::int32_t device, std::int32_t flags, bool& opened) = 0;
    virtual void CloseScanner() = 0;
    virtual void ActivateSetup(std::int32_t value) = 0;
    virtual void ActivateSM(std::int32_t value) = 0;
    virtual void ActivateScan(std::int32_t value) = 0;
    virtual std::int32_t GetScannerStatus() = 0;
    virtual std::string GetScannerLabel() = 0;
    virtual std::string GetScannerVersion() = 0;
    virtual void SetImageStore(const std::string& store) = 0;
    virtual std::string GetImageStore() = 0;
    virtual void SetImageFormat(std::int32_t format) = 0;
    virtual std::int32_t GetImageFormat() = 0;
    virtual void SetPixelSize(std::int32_t size) = 0;
    virtual std::int32_t GetPixelSize() = 0;
    virtual std::int32_t GetImageStatus() = 0;
    virtual std::int32_t GetImageSize() = 0;
    virtual std::int32_t GetPixelRange() = 0;
    virtual std::string GetImageId() = 0;
    virtual std::string GetImageParms() = 0;
    virtual void DiscardImage() = 0;
    virtual void ReserveDevice(std::int32_t value) = 0;
    virtual void SetPatientName(const std::string& name) = 0;

    // Events: status (error code), end of image (error code), the
    // multi-workstation state (event parameter, text).
    std::function<void(std::int32_t)> OnStatusEvent;
    std::function<void(std::int32_t)> OnEndOfImage;
    std::function<void(std::int32_t, const std::string&)> OnMCStatus;
};

class IZuDazuduzControl {
public:
    virtual ~IZuDazuduzControl() = default;
    virtual bool ShowSetup() = 0;
};

class ICameraDevice {
public:
    virtual ~ICameraDevice() = default;
    virtual bool RegisterMessageHandler(void* window) = 0;
    virtual bool UnregisterMessageHandler(void* window) = 0;
    virtual bool StartCapture() = 0;
};
