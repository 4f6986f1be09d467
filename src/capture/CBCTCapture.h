#pragma once
// The capture source of the cone-beam CT units (kinds 22, 23, 24, 26, 27 and
// 28): a mailbox of numbered messages to its link thread, the link's reports
// handled on the main thread, and the status form.

#include <memory>
#include <string>
#include <vector>

#include "capture/CBCTFormState.h"
#include "capture/CBCTLink.h"
#include "capture/CBCTMailBox.h"
#include "capture/RQImageCaptureSource.h"

struct TRQCBCTSettings {
    // The unit's imaging service.
    std::string Address;
    int Port = 0;
    // Folders whose disks must hold 3500 MB (driver) and 400 MB (database)
    // before an exam starts; an empty path is not checked.
    std::string DriverPath;
    std::string DatabasePath;
    int TimeoutMs = 5000;
    // The unit's driver runs on this machine and the source starts it: the
    // program (started without a shell) and its arguments. The driver comes
    // up with its device disabled; the source enables it once connected.
    bool LaunchDriver = false;
    std::string DriverProgram;
    std::vector<std::string> DriverArguments;
};

class TRQCBCTCapture : public TRQImageCaptureSource {
public:
    TRQCBCTCapture(TRQCBCTSettings settings, std::unique_ptr<ICBCTCaptureForm> form,
                   IRQMainThreadInvoker* invoker = nullptr);
    ~TRQCBCTCapture() override;

    bool GetDeviceName(int deviceKind, std::string& name) const override;
    bool IsDeviceKindAvailable(int deviceKind) const override;
    bool DoStartCapture(int deviceKind) override;
    bool DoEndCapture(int deviceKind) override;
    bool QueryClosePatient(const CSafePtr<CPatient>& patient) override;
    bool QueryCloseApplication() override;

    // Starts the driver program of the settings; false (and the error
    // reported) when none is set or it cannot be started.
    bool StartDriver();
    // Asks the started driver to enable its device; its answer comes as a
    // report (a failure is reported as an error).
    bool EnableDevice();
    // One line a fact the unit told of itself: the QX7 and product versions,
    // serial number, description and status (" No Login" behind it while the
    // unit prevents this workstation's login).
    std::string GetDeviceInformation() const;
    int GetDriverProcess() const { return DriverProcess; }
    bool IsDeviceEnabled() const { return DeviceEnabled; }

    bool SendCommMessage(std::uint8_t number, bool wait, const std::string& text);
    bool Finalize();
    void Log(const std::string& text, const std::string& operation);

    // What the link reported, on the main thread.
    void CommMessageHandler(const TRQCBCTReport& report);

    TRQMailBox<TRQCBCTCommMessage>& GetMailbox() { return *Mailbox; }
    TRQCBCTImageCaptureCommunication* GetLink() const { return Link.get(); }
    int GetCurrentState() const { return FCurrentState; }
    void SetCurrentState(int state) { FCurrentState = static_cast<std::uint16_t>(state); }
    bool IsConnected() const { return Connected; }
    int GetActiveKind() const { return ActiveKind; }
    // The free space of a folder in bytes; replaceable for tests.
    std::function<bool(const std::string& path, std::uint64_t& freeBytes)> OnQueryFreeSpace;

private:
    void ShowMessage(const std::string& text);
    void ProcessActionMessage(int action);
    // A status report of the unit: a refused start, an exam that no longer
    // fits on the disks, an image waiting in the unit.
    void ProcessStateMessage(const int* fields);
    // Closes the running exam (cancelling it first where it is under way);
    // logs the prefix and the state it ended in unless the prefix is empty.
    void EndExam(const std::string& logPrefix);
    // The message that stops a running exam for lack of disk space; empty
    // when there is room.
    std::string ExamFreeSpaceProblem();
    void ResetInternalState();
    void SetFormState(int state);

    std::uint16_t FCurrentState = 0;
    bool FImageOnDriver = false;
    // The unit holds an image of the patient (name and GUID empty: unknown).
    void ProcessPendingImage(const std::string& patientName, const std::string& patientGuid);
    // Before an exam: an image in the unit for another patient is retrieved
    // only for its own patient, or, when that patient is gone from the
    // database, for the current one if the user agrees.
    bool PendingImageAllowsStart();
    void ReportFailure(const std::string& text, const std::string& operation, const std::string& details = "");
    std::string PendingPatientName;
    std::string PendingPatientGuid;
    // The unit's status of the last report, and the exam state in which the
    // user cancelled on the unit (0: no cancel under way).
    int LastStatus = 0;
    int CancelFromState = 0;
    std::string DeviceTexts[cbct::kDeviceInfoTexts];
    bool LoginPrevented = false;
    int DriverProcess = -1;
    bool DeviceEnabled = true;
    // Whether the running exam delivered an image.
    bool ImageOfExam = false;
    bool FPatientIDChanged = false;
    std::string FPrevAllowPatientCloseCheckID;
    std::unique_ptr<TRQMailBox<TRQCBCTCommMessage>> Mailbox;
    std::unique_ptr<TRQCBCTImageCaptureCommunication> Link;
    std::unique_ptr<ICBCTCaptureForm> Form;
    TRQCBCTSettings Settings;
    std::string LastLogText;
    bool Connected = false;
    int ActiveKind = 0;
    int CaptureKind = 22;
};
