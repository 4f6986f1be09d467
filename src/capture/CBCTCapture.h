#pragma once
// The capture source of the cone-beam CT units (kinds 22, 23, 24, 26, 27 and
// 28): a mailbox of numbered messages to its link thread, the link's reports
// handled on the main thread, and the status form.

#include <memory>
#include <string>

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
    // The unit holds an image of the named patient (empty: unknown).
    void ProcessPendingImage(const std::string& patientName);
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
