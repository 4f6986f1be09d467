#pragma once
// The application-wide state: start, scan and close flags, long operations,
// the active patient, DICOM mode, the active mouse tool and a few shared
// values. Every setter that changes a stored value tells its one listener.

#include <bitset>
#include <functional>

#include "view/UberImageTypes.h"

// The active mouse tool of the document forms (TRQActiveTool) is the view's.

class TRQState;

#include <memory>

#include "shell/GuardedForm.h"

using TRQStateEvent = std::function<void(TRQState* sender)>;
using TRQActiveToolEvent = std::function<void(TRQState* sender, TRQActiveTool previous)>;

class TRQState {
public:
    // Flag positions of the flag set.
    enum Flag : int {
        fStarting = 0,
        fScanning = 1,
        fClosing = 2,
        fReconstructionStarted = 4,
        fSavingAllImages = 6,
        fQueryRetrieveRunning = 7,
        fFiducialCalibrationRunning = 9,
        fDeviceCheckRunning = 10,
        fSelectingCaptureSource = 11,
    };
    static constexpr int kFlagCount = 48;

    TRQState();
    ~TRQState();
    TRQState(const TRQState&) = delete;
    TRQState& operator=(const TRQState&) = delete;

    bool DicomMode = false;
    bool HipaaMode = false;
    bool PatientActive = false;
    int OpenChildCount = 0;
    bool ActiveSeriesSaved = true;
    bool ActiveSeriesReadOnly = false;
    bool PatientHasImages = false;
    bool CaptureRefused = false;
    int OpenProgressTotal = 0;
    int OpenProgressCount = 0;

    TRQStateEvent OnChange;
    TRQActiveToolEvent OnActiveToolChange;

    void SetDicomMode(bool value) { SetField(DicomMode, value); }
    void SetHipaaMode(bool value) { SetField(HipaaMode, value); }
    void SetPatientActive(bool value) { SetField(PatientActive, value); }
    void SetActiveSeriesSaved(bool value) { SetField(ActiveSeriesSaved, value); }
    void SetActiveSeriesReadOnly(bool value) { SetField(ActiveSeriesReadOnly, value); }
    void SetPatientHasImages(bool value) { SetField(PatientHasImages, value); }
    void SetCaptureRefused(bool value) { SetField(CaptureRefused, value); }

    bool GetFlag(int position) const;
    bool GetStarting() const { return GetFlag(fStarting); }
    void SetStarting(bool value) { SetFlag(fStarting, value); }
    bool GetScanning() const { return GetFlag(fScanning); }
    void SetScanning(bool value) { SetFlag(fScanning, value); }
    bool GetClosing() const { return GetFlag(fClosing); }
    void SetClosing(bool value) { SetFlag(fClosing, value); }
    bool GetReconstructionStarted() const { return GetFlag(fReconstructionStarted); }
    void SetReconstructionStarted(bool value) { SetFlag(fReconstructionStarted, value); }
    bool GetSavingAllImages() const { return GetFlag(fSavingAllImages); }
    void SetSavingAllImages(bool value) { SetFlag(fSavingAllImages, value); }
    bool GetQueryRetrieveRunning() const { return GetFlag(fQueryRetrieveRunning); }
    void SetQueryRetrieveRunning(bool value) { SetFlag(fQueryRetrieveRunning, value); }
    bool GetFiducialCalibrationRunning() const { return GetFlag(fFiducialCalibrationRunning); }
    void SetFiducialCalibrationRunning(bool value) { SetFlag(fFiducialCalibrationRunning, value); }
    bool GetDeviceCheckRunning() const { return GetFlag(fDeviceCheckRunning); }
    void SetDeviceCheckRunning(bool value) { SetFlag(fDeviceCheckRunning, value); }
    bool GetSelectingCaptureSource() const { return GetFlag(fSelectingCaptureSource); }
    void SetSelectingCaptureSource(bool value) { SetFlag(fSelectingCaptureSource, value); }

    TRQActiveTool GetActiveTool() const { return ActiveTool; }
    void SetActiveTool(TRQActiveTool tool);

    void ChildShown();
    void ChildClosed();

    // Any capture state (positions 12, 13, 16 to 36, 38).
    bool IsCapturing() const;
    // A device capture (positions 16, 30 to 35, 38).
    bool IsDeviceCapturing() const;

    // The full-mouth-series form a running intraoral capture fills. Guarded:
    // it reads null once that form is gone. Setting it fires nothing.
    IRQGuardedForm* GetActiveFmsForm() const;
    void SetActiveFmsForm(IRQGuardedForm* form);

    // Fires OnChange as a setter that changed something would.
    void Changed();

protected:
    // Flags without a named setter (the capture states) stay clear in the
    // program; only a capture facade's report would set them.
    void SetFlag(int position, bool value);

private:
    void SetField(bool& field, bool value);

    std::bitset<kFlagCount> Flags;
    TRQActiveTool ActiveTool = rqatPoint;
    IRQGuardedForm* ActiveFmsForm = nullptr;
    std::weak_ptr<int> ActiveFmsLife;
};
