#pragma once
// The outside controls of the plate scanners (VKT), the TRM-450 sensor
// (ZuDazuduz) and the intraoral camera, as the sources call them. None exists
// on this platform: the program gives the sources no factory, so they report
// that the control could not be created, unless the simulated devices are
// chosen (the Simulated* controls of this folder); tests give them too.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Result and status codes of the plate-scanner control. The control answers
// each call with one of them, and its status and end-of-image events carry
// them; 21 to 25 are the multi-workstation states of its third event.
enum : std::int32_t {
    SoS_OK = 0,
    SoS_BADPARAM = 1,
    SoS_SYSTEMERROR = 2,
    SoS_ALREADYOPEN = 3,
    SoS_INVALIDPATH = 4,
    SoS_NOTOPEN = 5,
    SoS_NOTINITIALIZED = 6,
    SoS_DISCONNECTED = 7,
    SoS_CONNECTED = 8,
    SoS_SETUP = 9,
    SoS_READERROR = 10,
    SoS_PLATEINSERTED = 11,
    SoS_SCANNERERROR = 12,
    SoS_CANCELLED = 13,
    SoS_NOTSUPPORTED = 14,
    SoS_IOERROR = 15,
    SoS_ERROR17 = 17,
    SoS_IMAGEPENDING = 18,
    SoS_PLATEEJECTED = 19,
    SoS_NOIPADDRESS = 20,
    SoS_MC_DISCONNECTED = 21,
    SoS_MC_ERROR = 22,
    SoS_MC_FREE = 23,
    SoS_MC_RESERVED_OTHER = 24,
    SoS_MC_RESERVED_THIS = 25,
    SoS_SCAN_STARTED = 26,
    SoS_TIMEOUT = 27,
};
// The image format the scanner writes into its image store: DICOM.
constexpr std::int32_t kVktImageFormatDicom = 1;

// What the plate-scanner control tells of a device beyond its label and
// version: the driver's version, the image types it takes (as the image
// parameter IMAGETYPE names them) and the programmes of an X-ray unit.
struct VktDeviceInfo {
    std::string DriverVersion;
    std::vector<std::string> ImageTypes;
    std::vector<std::string> Programmes;
};

class IVktControl {
public:
    virtual ~IVktControl() = default;
    virtual void OpenScanner(std::int32_t device, std::int32_t flags, bool& opened) = 0;
    virtual std::int32_t CloseScanner() = 0;
    virtual std::int32_t ActivateSetup(std::int32_t value) = 0;
    virtual std::int32_t ActivateSM(std::int32_t value) = 0;
    virtual std::int32_t ActivateScan(std::int32_t value) = 0;
    virtual std::int32_t GetScannerStatus() = 0;
    virtual std::string GetScannerLabel() = 0;
    virtual std::string GetScannerVersion() = 0;
    virtual std::int32_t SetImageStore(const std::string& store) = 0;
    virtual std::string GetImageStore() = 0;
    virtual std::int32_t SetImageFormat(std::int32_t format) = 0;
    virtual std::int32_t GetImageFormat() = 0;
    virtual std::int32_t SetPixelSize(std::int32_t size) = 0;
    virtual std::int32_t GetPixelSize() = 0;
    // SoS_IMAGEPENDING while a scanned image waits in the scanner.
    virtual std::int32_t GetImageStatus() = 0;
    virtual std::int32_t GetImageSize() = 0;
    virtual std::int32_t GetPixelRange() = 0;
    virtual std::string GetImageId() = 0;
    // "NAME=value" pairs separated by ';'.
    virtual std::string GetImageParms() = 0;
    virtual std::int32_t DiscardImage() = 0;
    // 1 reserves the scanner for this workstation, 0 frees it.
    virtual std::int32_t ReserveDevice(std::int32_t value) = 0;
    virtual std::int32_t SetPatientName(const std::string& name) = 0;
    // 1 enables the device of the kind in the scanner driver, 0 disables it.
    virtual std::int32_t EnableDevice(std::int32_t device, std::int32_t enable) = 0;
    // SoS_OK when the device of the kind can be installed; otherwise the
    // installed devices that cannot work beside it are named in blocking.
    virtual std::int32_t CheckInstallation(std::int32_t device, std::vector<std::string>& blocking) = 0;
    virtual std::int32_t GetDeviceInfo(std::int32_t device, VktDeviceInfo& info) = 0;

    // Events: status (error code), end of image (error code), the
    // multi-workstation state (event parameter, text).
    std::function<void(std::int32_t)> OnStatusEvent;
    std::function<void(std::int32_t)> OnEndOfImage;
    std::function<void(std::int32_t, const std::string&)> OnMCStatus;
};

// A sensor the TRM-450 control lists (its device list): its id, name, frame
// size, serial number, firmware and the image filters it offers.
struct ZuDazuduzDevice {
    std::int32_t Id = 0;
    std::string Name;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::string Serial;
    std::string Firmware;
    std::vector<std::string> Filters;
};

// A frame the control hands out after an exposure: grey samples, Bits
// significant bits of each, rows from the top.
struct ZuDazuduzImage {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Bits = 0;
    std::vector<std::uint16_t> Pixels;
};

class IZuDazuduzControl {
public:
    virtual ~IZuDazuduzControl() = default;
    virtual bool Initialize() = 0;
    virtual std::vector<ZuDazuduzDevice> GetDevices() = 0;
    // Chooses the filter applied to the sensor's frames ("" none).
    virtual bool SetFilter(const std::string& filter) = 0;
    // Arms the sensor of the id for exposures; StopCapture disarms it.
    virtual bool StartCapture(std::int32_t device) = 0;
    virtual bool StopCapture() = 0;
    // The frame of the last exposure; false when none waits.
    virtual bool GetImage(ZuDazuduzImage& image) = 0;
    virtual bool ShowSetup() = 0;

    // Events: an exposure began, its frame is ready, the sensor failed (code,
    // text), the sensor was unplugged (device id each).
    std::function<void(std::int32_t)> OnExposureStarted;
    std::function<void(std::int32_t)> OnImageReady;
    std::function<void(std::int32_t, std::int32_t, const std::string&)> OnError;
    std::function<void(std::int32_t)> OnDeviceRemoved;
};

// The messages the intraoral camera posts to its registered handler.
enum : std::uint32_t {
    IOCAM_NEW_IMAGE = 0x0501,
    IOCAM_PREVIEW_ON,
    IOCAM_FORM_OPEN,
    IOCAM_QUERY_PREVIEW,
    IOCAM_PREVIEW_OFF,
    IOCAM_FORM_CLOSE,
    IOCAM_ERROR,
    IOCAM_COM_PORT_CHANGED,
};

// A frozen camera frame: 8-bit samples, three per pixel in the image's
// colour order (blue, green, red), rows from the top.
struct CameraFrame {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// What the camera reports of its last error.
struct CameraError {
    std::string FileName;
    std::int32_t Line = 0;
    std::int32_t Code = 0;
    bool RequireReset = false;
    std::string Parameters;
    std::string AdditionalInfo;
};

class ICameraDevice {
public:
    virtual ~ICameraDevice() = default;
    // The installed video run-time version ("8.0.400" or newer is needed).
    virtual std::string GetVideoVersion() = 0;
    // The camera's messages go to OnMessage from registration on.
    virtual bool RegisterMessageHandler(void* window) = 0;
    virtual bool UnregisterMessageHandler(void* window) = 0;
    virtual bool StartCapture() = 0;
    virtual bool EndCapture() = 0;
    // Freezes the live picture; the frame follows as IOCAM_NEW_IMAGE.
    virtual bool RequestImage() = 0;
    virtual bool GetImage(CameraFrame& frame) = 0;
    virtual bool GetLastError(CameraError& error) = 0;
    // Opens the foot pedal's COM port; IsButtonPressed then answers, on any
    // thread, whether the pedal was pressed since the last question.
    virtual bool StartButtonPolling() = 0;
    virtual void StopButtonPolling() = 0;
    virtual bool IsButtonPressed() = 0;
    virtual std::string GetComPort() = 0;

    // A message (number and two parameters) and the camera's own button.
    std::function<void(std::uint32_t, std::int32_t, std::int32_t)> OnMessage;
    std::function<void()> OnButton;
};
