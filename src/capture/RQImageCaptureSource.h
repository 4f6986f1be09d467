#pragma once
// The base of the capture sources: the context the facade passes on (patient,
// study, clinic, orientation, the image type of each kind), the start and end
// of a capture on a kind the source serves, device operations, and the hand-
// off of captured images and errors to the owner.

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/CaptureDevices.h"
#include "coretal/SafePtr.h"
#include "database/PatientFunctions.h"
#include "settings/RQError.h"
#include "shell/CapturePorts.h"

class CImage;
class CPatient;
class TRQTempFileContainer;

// A captured image that a source keeps as a temporary ".tif" file until the
// image is stored, as the index of the temporary folder ("TempFiles.txt")
// describes it. Each index entry holds the file's ID and name and these keys:
//   DEV=<device kind>     the kind that captured the image
//   PAG=<patient GUID>    the active patient when the image was captured
//   STG=<study GUID>      the active study then
//   SEG=<series GUID>     the series the image was captured into ("" none)
//   IOR=<0 to 7>          the image orientation the capture was made with
struct TRQRecoverableItem {
    std::string FileId;
    std::string FileName;  // inside the temporary folder, no folder part
    int DeviceKind = -1;
    std::string PatientGuid;
    std::string StudyGuid;
    std::string SeriesGuid;
    int Orientation = 7;
};

class TRQImageCaptureSource {
public:
    TRQImageCaptureSource();
    virtual ~TRQImageCaptureSource();
    TRQImageCaptureSource(const TRQImageCaptureSource&) = delete;
    TRQImageCaptureSource& operator=(const TRQImageCaptureSource&) = delete;

    // ---- Virtual operations ----
    virtual bool IsInitialized() const { return Initialized; }
    virtual bool GetDeviceName(int deviceKind, std::string& name) const;
    virtual bool IsDeviceKindAvailable(int deviceKind) const { return IsSupported(deviceKind) && IsInitialized(); }
    virtual bool DoStartCapture(int deviceKind) = 0;
    virtual bool DoEndCapture(int deviceKind) = 0;
    virtual void DeviceKindModalityChanged(int) {}
    virtual void PatientGuidChanged() {}
    virtual void PatientNameChanged() {}
    virtual void StudyGuidChanged() {}
    virtual void ClinicNameChanged() {}
    virtual void StudyDescriptionChanged() {}
    virtual void ImageOrientationChanged() {}
    virtual bool DoReleaseTempImage(const std::string&) { return false; }
    virtual bool QueryClosePatient(const CSafePtr<CPatient>&) { return true; }
    // Whether the program may close now (the user may be asked).
    virtual bool QueryCloseApplication() { return true; }
    virtual bool ShowSettingsDialog(int, const std::string&) { return false; }
    // The base knows no operation: it logs the kind and name and reports
    // "Unknown device operation.".
    virtual bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation);
    virtual bool CheckReady() { return true; }

    // ---- Non-virtual operations ----
    void SetDeviceKindModality(int deviceKind, int value);
    void SetPatientGuid(const std::string& value);
    void SetPatientName(const TRQPatientName& value);
    void SetStudyGuid(const std::string& value);
    void SetClinicName(const std::string& value);
    void SetStudyDescription(const std::string& value);
    void SetImageOrientation(int value);
    bool StartCapture(int deviceKind);
    bool EndCapture(int deviceKind);
    bool ReleaseTempImage(const std::string& captureId) { return DoReleaseTempImage(captureId); }
    // Ask the owner to copy a sensor's gain file from the database into a
    // folder, or to store one; false without a handler.
    bool LoadGainFileFromDatabase(int deviceKind, const std::string& gainFileId, const std::string& modality,
                                  const std::string& folder);
    bool StoreGainFileInDatabase(const std::string& modality, const std::string& file);
    void ReportError(TRQError& error);
    void Log(const std::string& text, const std::string& function);
    bool IsSupported(int deviceKind) const { return SupportedKinds.count(deviceKind) != 0; }

    // ---- Temporary images and image recovery ----
    // A source keeps each captured image as a ".tif" file in its temporary
    // folder, listed in the folder's index, until the image is stored
    // (RemoveTempImage, from DoReleaseTempImage). The images that an earlier
    // run left there can be listed and loaded back.
    //
    // Prepares the temporary folder: the requested one, or, when that cannot
    // be made or written to, FallbackTempPath(). Reads the entries an earlier
    // run left in the index; they are the recoverable items.
    bool InitializeTempPath(const std::string& requestedPath);
    bool IsTempPathInitialized() const;
    // The folder in use, with a trailing delimiter ("" before a successful
    // InitializeTempPath).
    std::string GetTempPath() const;
    // The folder under the system's temporary location used when the
    // requested one cannot be.
    std::string FallbackTempPath() const;
    // Writes the image as a new ".tif" file and records it with the context
    // of the capture; fileId receives the file's ID ("" on failure).
    bool AddTempImage(int deviceKind, const CSafePtr<CImage>& image, const std::string& seriesGuid,
                      std::string& fileId);
    // Deletes the file of the ID and its index entry.
    bool RemoveTempImage(const std::string& fileId);
    // The images an earlier run left, of the given kinds, not yet loaded back
    // in this run, oldest first.
    bool GetRecoverableItems(const std::set<int>& deviceKinds, std::vector<TRQRecoverableItem>& items);
    // Loads the image of a recoverable item back; the entry stays (the image
    // is released as any other once stored).
    bool GetRecoverableImage(const std::string& fileId, CSafePtr<CImage>& image, TRQRecoverableItem& item);

    // ---- Fields ----
    std::string ComponentName = "TRQImageCaptureSource";
    std::set<int> SupportedKinds;
    std::array<int, kCaptureDeviceKindCount> KindModality;
    std::string PatientGuid;
    TRQPatientName PatientName;
    std::string StudyGuid;
    std::string ClinicName;
    std::string StudyDescription;
    int ImageOrientation = 7;

    // ---- Events ----
    std::function<void(TRQImageCaptureSource*, int deviceKind, const std::string& gainFileId,
                       const std::string& modality, const std::string& folder, bool& loaded)>
        OnLoadGainFile;
    std::function<void(TRQImageCaptureSource*, const std::string& modality, const std::string& file, bool& stored)>
        OnStoreGainFile;
    std::function<void(TRQImageCaptureSource*, TRQError&)> OnError;
    // A captured image of a kind, on the main thread.
    std::function<void(TRQImageCaptureSource*, int deviceKind, const CSafePtr<CImage>&)> OnImageCaptured;
    // The source's capture state changed (a capture started or ended).
    std::function<void(TRQImageCaptureSource*)> OnCaptureStatusChanged;
    // The capture status of a device kind changed: whether its entry takes
    // part in the capture status display, its status kind (0 to 12) and text.
    std::function<void(TRQImageCaptureSource*, int deviceKind, bool active, int statusKind, const std::string& text)>
        OnDeviceStatus;
    // The modal message "Capturing is not initialized." and the like; the
    // facade points it at the program's message box.
    std::function<void(const std::string&)> OnShowMessage;
    // Asks the user a yes/no question (a translated text): true for yes; a
    // handler that cannot reach the user gives the unanswered value.
    std::function<bool(const std::string& question, bool unanswered)> OnAskQuestion;
    // Whether the database holds the patient of a GUID; unset, every patient
    // counts as existing.
    std::function<bool(const std::string& patientGuid)> OnPatientExists;

protected:
    bool PatientExists(const std::string& patientGuid) const
    {
        return OnPatientExists ? OnPatientExists(patientGuid) : true;
    }
    void ImageCaptured(int deviceKind, const CSafePtr<CImage>& image);
    void ReportDeviceStatus(int deviceKind, bool active, int statusKind, const std::string& text);
    // The user's answer to a question; unanswered when nobody asks the user.
    bool AskQuestion(const std::string& question, bool unanswered) const
    {
        return OnAskQuestion ? OnAskQuestion(question, unanswered) : unanswered;
    }
    bool Initialized = false;
    // The name of the source's own folder under the fallback location.
    std::string TempFolderName = "Capture";

private:
    void ReportTempError(const std::string& text, const std::string& function, const std::string& details);
    bool ReadRecoverableItem(int index, TRQRecoverableItem& item) const;
    std::unique_ptr<TRQTempFileContainer> TempFiles;
    // IDs of the entries an earlier run left, and of those loaded back since.
    std::set<std::string> LeftoverIds;
    std::set<std::string> RecoveredIds;
};
