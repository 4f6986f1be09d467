#pragma once
// What the shell uses of the image capture facade and of the components
// around a capture: the device operations handed to the facade, the wireless
// sensor selector, the intraoral capture dialog's templates and the outside
// viewer launcher. A build without capture devices leaves every one of them
// null; the capture actions then skip each call into them.

#include <string>
#include <vector>

#include <functional>

#include "coretal/SafePtr.h"

class CFMSTemplate;
class CImage;
class CImageSeries;
class CPatient;
class CStudy;
struct TRQPatientName;

// One operation addressed to the capture source that serves a device kind.
class TRQImageCaptureDeviceOperation {
public:
    TRQImageCaptureDeviceOperation(int deviceKind, std::string operationName)
        : DeviceKind(deviceKind), OperationName(std::move(operationName))
    {
    }
    virtual ~TRQImageCaptureDeviceOperation() = default;
    TRQImageCaptureDeviceOperation(const TRQImageCaptureDeviceOperation&) = delete;
    TRQImageCaptureDeviceOperation& operator=(const TRQImageCaptureDeviceOperation&) = delete;

    int GetDeviceKind() const { return DeviceKind; }
    const std::string& GetOperationName() const { return OperationName; }

private:
    int DeviceKind;
    std::string OperationName;
};
using TRQDeviceOperationPtr = CSafePtr<TRQImageCaptureDeviceOperation>;

// Asks which wireless sensor the next capture of the kind uses; SensorID is
// the answer (empty when none is associated).
class TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID : public TRQImageCaptureDeviceOperation {
public:
    explicit TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID(int deviceKind)
        : TRQImageCaptureDeviceOperation(deviceKind, "GetNextCapturingZentaMSensorID")
    {
    }
    std::string SensorID;
};

// Associates the sensor named by the association text with the kind.
class TRQZORVDeviceOperation_SetZentaMDeviceAssociation : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_SetZentaMDeviceAssociation(int deviceKind, std::string association)
        : TRQImageCaptureDeviceOperation(deviceKind, "SetZentaMDeviceAssociation"), Association(std::move(association))
    {
    }
    std::string Association;
};

// Asks whether a battery refresh of the intraoral sensor runs.
class TRQZORVDeviceOperation_RefreshStatusQuery : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_RefreshStatusQuery() : TRQImageCaptureDeviceOperation(1, "BatteryRefreshStatusQuery") {}
    bool RefreshRunning = false;
};

// The sensor settings the options hand to the capture sources.
class TRQZORVDeviceOperation_VQDVJDSettings : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_VQDVJDSettings() : TRQImageCaptureDeviceOperation(0, "SetVQDVJDSettings") {}
    bool MirrorLateralCeph = false;
    bool MirrorPAAPCeph = false;
};

class TRQZORVDeviceOperation_ZentaSettings : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_ZentaSettings() : TRQImageCaptureDeviceOperation(1, "SetZentaSettings") {}
    int SmallSensorBinning = 0;
    int LargeSensorBinning = 0;
    int IntegrationTime = 0;
    int TimeoutMilliseconds = 0;
};

class TRQZORVDeviceOperation_FlarixSettings : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_FlarixSettings() : TRQImageCaptureDeviceOperation(4, "SetFlarixSettings") {}
    int IntegrationTime = 0;
    int TimeoutMilliseconds = 0;
    bool HighQuality = false;
};

class TRQZORVDeviceOperation_PiloSettings : public TRQImageCaptureDeviceOperation {
public:
    TRQZORVDeviceOperation_PiloSettings() : TRQImageCaptureDeviceOperation(6, "SetPiloSettings") {}
    int IntegrationTime = 0;
    int TimeoutMilliseconds = 0;
    bool HighQuality = false;
};

// The capture facade: starts and ends captures of a device kind (0 to 28)
// through the capture source that serves it.
class IRQImageCapture {
public:
    virtual ~IRQImageCapture() = default;
    // True when a source started.
    virtual bool StartCapture(int deviceKind) = 0;
    // Ends every running capture; true when all ended.
    virtual bool EndCapture() = 0;
    // Runs the tool ("Setup" or "Maintenance") of the source serving the
    // kind; false when none serves it.
    virtual bool RunDeviceTool(int deviceKind, const std::string& toolName) = 0;
    // Whether the kind takes part in ending every capture (EndCapture).
    virtual void SetDeviceKindEnabled(int deviceKind, unsigned char value) = 0;
    // The image type the kind captures next (for TWAIN, kind 8: 1 panoramic,
    // 2 cephalometric, 3 intraoral, 4 photograph).
    virtual void SetDeviceKindModality(int deviceKind, int imageType) { (void)deviceKind, (void)imageType; }
    // The intraoral region value passed to the sources.
    virtual void SetRegion(int region) = 0;
    virtual bool IsDeviceKindAvailable(int deviceKind) const = 0;
    // The readiness of capture source 0..5; true for a source that does not
    // exist.
    virtual bool IsSourceReady(int sourceIndex) const = 0;
    // False when no source serves the operation's kind.
    virtual bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) = 0;
    // The display name of a device kind.
    virtual std::string GetSourceText(int deviceKind) const = 0;
    virtual void SetClinicName(const std::string& name) { (void)name; }
    // The active patient the sources capture for ("" and an empty name when
    // none is active).
    virtual void SetPatientGuid(const std::string& guid) { (void)guid; }
    virtual void SetPatientName(const TRQPatientName& name) { (void)name; }
    // Whether the program may close now: a source holding an image in its
    // unit asks the user (OnAskQuestion) first.
    virtual bool QueryCloseApplication() { return true; }
    // Whether the patient may be closed now: a source holding an image for
    // the patient in its unit asks the user first.
    virtual bool QueryClosePatient(const CSafePtr<CPatient>& patient)
    {
        (void)patient;
        return true;
    }

    // Set by the owner: an image captured on a kind (on the main thread), and
    // a change of the sources' capture state.
    std::function<void(int deviceKind, const CSafePtr<CImage>& image)> OnImageCaptured;
    std::function<void()> OnCaptureStatusChanged;
    // Asks the user a source's yes/no question (a translated text): true for
    // yes; unset, or unable to reach the user, the unanswered value holds.
    std::function<bool(const std::string& question, bool unanswered)> OnAskQuestion;
    // Whether the database holds the patient of a GUID; unset, every patient
    // counts as existing.
    std::function<bool(const std::string& patientGuid)> OnPatientExists;
};

// The selector of a wireless intraoral sensor.
class IRQZentaMCaptureDevSelector {
public:
    virtual ~IRQZentaMCaptureDevSelector() = default;
    virtual void SetInputs(bool flag, bool smallAllowed, bool largeAllowed) = 0;
    // Shows the selector; true when a sensor was chosen.
    virtual bool Execute() = 0;
    virtual std::string GetAssociation() const = 0;
    virtual bool GetLargeSensor() const = 0;
};

// The intraoral capture dialog's choice of the template a new full-mouth
// series starts with.
class IRQIntraCaptureDialog {
public:
    virtual ~IRQIntraCaptureDialog() = default;
    virtual CSafePtr<CFMSTemplate> GetSelectedTemplate() const = 0;
    virtual void ReleaseTemplates() = 0;
};

// The template select dialog: the user's management of the capture
// templates (new, edit, copy, delete, export, import, the default one).
class IRQTemplateSelectDialog {
public:
    virtual ~IRQTemplateSelectDialog() = default;
    // Shows the dialog modally until the user closes it.
    virtual bool Execute() = 0;
    virtual void ReleaseTemplates() = 0;
};

// The launcher of the configured outside viewers.
class IRQImageViewerLauncher {
public:
    virtual ~IRQImageViewerLauncher() = default;
    // The names of the configured viewers that run (only the 3D ones when
    // asked); true when there is any.
    virtual bool GetRunningViewers(std::vector<std::string>& names, bool only3D) = 0;
    // Hands one image to the outside cephalometric program; true when the
    // program was started.
    virtual bool ExportAndLaunchZovuz(CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                      const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) = 0;
    // Shows a 3D series in a configured outside viewer (an empty GUID: the
    // only one, or the user's choice); true when a viewer was started.
    virtual bool Launch(const std::string& viewerGuid, const CSafePtr<CPatient>& patient,
                        const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series) = 0;
};
