// Slice angles, locks and suggestions of a reconstruction series: every slice
// has an angle (degrees) by which its plane is turned in the volume, and a
// lock state (free, locked, locked automatically because it holds graphics).
// Free slices between locked ones take the angles the slice-angle adjuster
// interpolates; the first and the last slice are always locked. Suggested
// angles and lock states come from the reconstruction and are the fallback.
//
// The model is plain: it reads and writes the slice images through
// IZQMRecoSliceStore, talks to the adjuster through its port, and reaches the
// viewer that holds it through the host callbacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "matrix/MatrixViewerState.h"
#include "metadata/RecoSliceTypes.h"

class IZQMSliceAngleAdjuster;

// The per-slice values of a reconstruction series as its images store them.
class IZQMRecoSliceStore
{
public:
    virtual ~IZQMRecoSliceStore() = default;
    // Images in the series; -1 when there is no series.
    virtual int ImageCount() const = 0;
    // Stored angle and lock state; values that are missing or unreadable
    // leave the arguments untouched.
    virtual void ReadAngleAndLock(int index, double& angle, TVTAngleLockType& lock) const = 0;
    virtual void ReadAngleSuggestion(int index, double& angle) const = 0;
    // True only when the whole position was read.
    virtual bool ReadSlicePositionSuggestion(int index, TZQMSlicePosition& position) const = 0;
    // True when the slice is in the acceptable range, or nothing says otherwise.
    virtual bool SliceInAcceptableRange(int index) const = 0;
    // Overlay graphics and ROIs of the slice; false when the image or its XML
    // is missing.
    virtual bool GraphicCounts(int index, int& drawings, int& measurements, int& implants, int& markers,
                               int& rois) const = 0;
    virtual void WriteAngleAndLock(int index, double angle, TVTAngleLockType lock) = 0;
};

class TZQMSliceAngles
{
public:
    static constexpr const char* Component = "TZQMRecoImageViewer";
    static constexpr const char* LockedByGraphicsMessage =
        "Cannot adjust current slice, since it contains measurements or implants.";

    // ---- What the model needs of the viewer ----
    std::function<void(const std::string& message, const std::string& function, const std::string& details)> OnError;
    std::function<void()> OnSliceAngleChange;
    // Active cell (displayed index) and the number of cells.
    std::function<int()> LastSelectedIndex;
    std::function<int()> CellCount;
    std::function<bool()> DisplayOnlyBookmarked;
    std::function<int(int displayedIndex)> DisplayedToSeries;
    std::function<void(int index, TZQMScrollIntoViewMode mode)> SelectAgain;
    // Selects exactly this cell in the panel.
    std::function<void(int index)> SelectOnlyCell;
    std::function<void(bool visible)> SetViewsVisible;
    std::function<void()> UpdateInfoOverlayContents;
    std::function<void()> UpdateViewOverlays;
    // The cells fetch their adjusted slices again.
    std::function<void()> UpdateCells;
    // The image views store their state in the image XMLs.
    std::function<void()> StoreViewStates;
    // The adjuster gets the active cell and the visible range again.
    std::function<void()> UpdateAdjusterRange;
    // Set while a graphic-added or ROI-drop event is handed on.
    std::function<bool()> AutoLockMode;

    void SetStore(IZQMRecoSliceStore* store) { FStore = store; }
    void SetAdjuster(IZQMSliceAngleAdjuster* adjuster) { FAdjuster = adjuster; }
    IZQMSliceAngleAdjuster* Adjuster() const { return FAdjuster; }

    double MinRotateAngle = -60.0;
    double MaxRotateAngle = 60.0;

    // ---- Queries ----
    double GetSliceAngle(int index) const;
    double GetSliceAngleSuggestion(int index) const;
    bool GetSliceLocked(int index) const;
    TVTAngleLockType GetSliceLockType(int index) const;
    bool GetLastSelectedSliceLocked() const;
    bool GetIsAngleAdjustmentAllowed() const;
    bool HasLockedInnerSlices() const;
    TZQMSlicePosition GetFirstSlicePositionSuggestion() const;
    const std::vector<double>& Angles() const { return FLockedAngles; }
    const std::vector<TVTAngleLockType>& Locks() const { return FAngleLocks; }
    const std::vector<double>& AngleSuggestions() const { return FAngleSuggestions; }
    const std::vector<bool>& LockSuggestions() const { return FLockSuggestions; }
    const TZQMSlicePositionVector& SlicePositionSuggestions() const { return FSlicePositionSuggestions; }

    // ---- Reading and resetting ----
    void ResetSliceAngles(int count);
    void ReadSliceAnglesAndLocks();
    bool ReloadSliceAnglesAndLocks();
    void ReadAngleSuggestions();
    bool ResetToAngleSuggestions();
    bool ResetAngleAdjustmentsToZero();
    // Hands angles and locks to the adjuster and takes back the interpolated
    // angles of the free slices.
    bool UpdateAngleAdjuster();
    void FetchInterpolatedAngles();

    // ---- Adjusting one slice ----
    bool StartAdjustingLastSelectedImageAngle();
    void EndAngleAdjustment(bool cancel);
    void ApplyAngleAdjustment();

    // ---- Locks ----
    void SetLastSelectedSliceLocked(bool value) { SetSliceLocked(value, false); }
    void LockLastSelectedSlice(bool keepAngle) { SetSliceLocked(true, keepAngle); }
    void SetSliceLocked(bool newState, bool keepAngle);
    void UpdateExternalGraphicsLocks(const std::vector<int>& sliceIndices);
    // The adjuster asks whether the slice may be adjusted: code 0 yes, 1 no
    // (message says why when it can), 2 locked.
    void AdjusterQueryAdjustable(int index, std::string& message, char& code) const;

    // ---- Persistence ----
    // Writes the slice's angle and lock state through the store.
    void WriteSliceState(int index);

private:
    int SeriesCount() const { return FStore ? FStore->ImageCount() : -1; }
    bool Bookmarked() const { return DisplayOnlyBookmarked && DisplayOnlyBookmarked(); }
    int LastSelected() const { return LastSelectedIndex ? LastSelectedIndex() : -1; }
    void Error(const std::string& message, const std::string& function, const std::string& details = "") const;
    void Changed() const;
    void Call(const std::function<void()>& f) const
    {
        if (f)
            f();
    }
    void AdjusterOrSuggestions();

    IZQMRecoSliceStore* FStore = nullptr;
    IZQMSliceAngleAdjuster* FAdjuster = nullptr;
    std::vector<double> FLockedAngles;
    std::vector<TVTAngleLockType> FAngleLocks;
    std::vector<double> FAngleSuggestions;
    std::vector<bool> FLockSuggestions;
    TZQMSlicePositionVector FSlicePositionSuggestions;
};
