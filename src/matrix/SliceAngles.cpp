/*
 * Holds an angle and a lock state for each slice of the series and keeps them in step with the
 * angle adjuster. Values come from the store or from the suggestions; UpdateAngleAdjuster then
 * hands locks and angles to the adjuster and takes its interpolated angles back for the free
 * slices. An adjustment runs from StartAdjustingLastSelectedImageAngle to EndAngleAdjustment,
 * which locks the slice at its new angle unless cancelled. WriteSliceState puts one slice back
 * into the store.
 */
#include "matrix/SliceAngles.h"

#include <algorithm>
#include <cmath>

#include "volume/SliceAngleAdjusterPort.h"

namespace
{
constexpr const char* BookmarkResetMessage =
    "Internal error: resetting the angle adjustments is not allowed when in bookmark filtering mode.";
constexpr const char* InvalidIndexMessage = "Error: invalid image index.";

template <class T> bool Inside(const std::vector<T>& v, int index)
{
    return index >= 0 && index < int(v.size());
}
} // namespace

void TZQMSliceAngles::Error(const std::string& message, const std::string& function, const std::string& details) const
{
    if (OnError)
        OnError(message, function, details);
}

void TZQMSliceAngles::Changed() const
{
    Call(OnSliceAngleChange);
}

// ---- Queries ----

double TZQMSliceAngles::GetSliceAngle(int index) const
{
    if (!Inside(FLockedAngles, index))
    {
        Error(InvalidIndexMessage, "GetSliceAngle", "index= " + std::to_string(index));
        return 0.0;
    }
    return FLockedAngles[std::size_t(index)];
}

double TZQMSliceAngles::GetSliceAngleSuggestion(int index) const
{
    // Suggestions that are not loaded, or were loaded for another number of slices, give 0.0
    // without an error; only a bad index into a matching list is reported.
    const int count = SeriesCount();
    if (count < 0 || int(FAngleSuggestions.size()) != count)
        return 0.0;
    if (!Inside(FAngleSuggestions, index))
    {
        Error(InvalidIndexMessage, "GetSliceAngleSuggestion", "index= " + std::to_string(index));
        return 0.0;
    }
    return FAngleSuggestions[std::size_t(index)];
}

bool TZQMSliceAngles::GetSliceLocked(int index) const
{
    if (!Inside(FAngleLocks, index))
    {
        Error(InvalidIndexMessage, "GetSliceLocked", "index= " + std::to_string(index));
        return false;
    }
    return FAngleLocks[std::size_t(index)] != vtalFree;
}

TVTAngleLockType TZQMSliceAngles::GetSliceLockType(int index) const
{
    return Inside(FAngleLocks, index) ? FAngleLocks[std::size_t(index)] : vtalFree;
}

bool TZQMSliceAngles::GetLastSelectedSliceLocked() const
{
    const int i = LastSelected();
    const int cells = CellCount ? CellCount() : 0;
    return i >= 0 && i < cells && Inside(FAngleLocks, i) && FAngleLocks[std::size_t(i)] != vtalFree;
}

bool TZQMSliceAngles::GetIsAngleAdjustmentAllowed() const
{
    // The two end slices can't be adjusted: in a series of 5 only 1, 2 and 3 qualify, and a series
    // of 2 has none.
    const int count = SeriesCount();
    const int i = LastSelected();
    return count >= 0 && i > 0 && i < count - 1;
}

bool TZQMSliceAngles::HasLockedInnerSlices() const
{
    // Written as i + 1 < size() because size() - 1 is unsigned and would wrap around for an empty
    // list.
    for (std::size_t i = 1; i + 1 < FAngleLocks.size(); ++i)
        if (FAngleLocks[i] != vtalFree)
            return true;
    return false;
}

TZQMSlicePosition TZQMSliceAngles::GetFirstSlicePositionSuggestion() const
{
    if (FSlicePositionSuggestions.empty())
        return TZQMSlicePosition(-1, 0.0, 0.0, 0.0);
    return FSlicePositionSuggestions.front();
}

// ---- Reading and resetting ----

void TZQMSliceAngles::ResetSliceAngles(int count)
{
    if (count < 0)
        count = SeriesCount();
    FLockedAngles.clear();
    FAngleLocks.clear();
    if (count >= 0)
    {
        FLockedAngles.assign(std::size_t(count), 0.0);
        FAngleLocks.assign(std::size_t(count), vtalFree);
        if (count > 0)
            FAngleLocks.front() = FAngleLocks.back() = vtalLocked;
    }
    UpdateAngleAdjuster();
    Changed();
}

void TZQMSliceAngles::ReadSliceAnglesAndLocks()
{
    FLockedAngles.clear();
    FAngleLocks.clear();
    const int count = SeriesCount();
    for (int i = 0; i < count; ++i)
    {
        double angle = 0.0;
        TVTAngleLockType lock = vtalFree;
        FStore->ReadAngleAndLock(i, angle, lock);
        // The store can pass on any byte value, so one above vtalAutoLocked, such as 255 from a
        // stored -1, is taken as free.
        if (lock > vtalAutoLocked)
            lock = vtalFree;
        FLockedAngles.push_back(angle);
        FAngleLocks.push_back(lock);
    }
    if (!FAngleLocks.empty())
        FAngleLocks.front() = FAngleLocks.back() = vtalLocked;
}

bool TZQMSliceAngles::ReloadSliceAnglesAndLocks()
{
    ReadSliceAnglesAndLocks();
    UpdateAngleAdjuster();
    Changed();
    return true;
}

void TZQMSliceAngles::ReadAngleSuggestions()
{
    FSlicePositionSuggestions.clear();
    FAngleSuggestions.clear();
    FLockSuggestions.clear();
    const int count = SeriesCount();
    for (int i = 0; i < count; ++i)
    {
        double angle = 0.0;
        TZQMSlicePosition position(i, 0.0, 0.0, 0.0);
        FStore->ReadAngleSuggestion(i, angle);
        if (FStore->ReadSlicePositionSuggestion(i, position))
        {
            // Slices without a suggestion are left out, so a place in this list is not a slice
            // number: if only slices 2 and 7 have one, entry 0 carries Index 2.
            position.Index = i;
            FSlicePositionSuggestions.push_back(position);
        }
        FAngleSuggestions.push_back(angle);
        FLockSuggestions.push_back(false);
    }
    if (!FLockSuggestions.empty())
        FLockSuggestions.front() = FLockSuggestions.back() = true;
}

bool TZQMSliceAngles::ResetToAngleSuggestions()
{
    if (Bookmarked())
    {
        Error(BookmarkResetMessage, "ResetToAngleSuggestions");
        return false;
    }
    ReadAngleSuggestions();
    const int count = SeriesCount();
    if (int(FAngleSuggestions.size()) != count)
        Error("Internal error: Angle suggestion count doesn't match.", "ResetToAngleSuggestions");
    else if (int(FLockSuggestions.size()) != count)
        Error("Internal error: Lock suggestion count doesn't match.", "ResetToAngleSuggestions");
    else
    {
        // Both lists are replaced together so that their lengths stay equal. Afterwards only the
        // end slices are locked; earlier locks, manual or automatic, are gone.
        FLockedAngles = FAngleSuggestions;
        FAngleLocks.clear();
        for (bool locked : FLockSuggestions)
            FAngleLocks.push_back(locked ? vtalLocked : vtalFree);
    }
    UpdateAngleAdjuster();
    Call(UpdateViewOverlays);
    Changed();
    return true;
}

bool TZQMSliceAngles::ResetAngleAdjustmentsToZero()
{
    if (Bookmarked())
    {
        Error(BookmarkResetMessage, "ResetAngleAdjustmentsToZero");
        return false;
    }
    // A running adjustment is cancelled first, so its angle is not stored and the views are shown
    // again before the lists are rebuilt.
    if (FAdjuster)
        EndAngleAdjustment(true);
    ResetSliceAngles(-1);
    // UpdateAngleAdjuster refreshes cells and overlays only when there is an adjuster, so they are
    // refreshed here for the case without one.
    Call(UpdateCells);
    Call(UpdateViewOverlays);
    return true;
}

bool TZQMSliceAngles::UpdateAngleAdjuster()
{
    if (!FAdjuster)
        return false;
    // The order matters: the adjuster needs the current locks and angles before its interpolated
    // angles are fetched, and the cells are refreshed last so that they show the result.
    FAdjuster->SetLocksAndAngles(FAngleLocks, FLockedAngles, false, GetFirstSlicePositionSuggestion());
    FAdjuster->SetIndex(FAdjuster->GetIndex());
    FetchInterpolatedAngles();
    Call(UpdateCells);
    Call(UpdateViewOverlays);
    return true;
}

void TZQMSliceAngles::FetchInterpolatedAngles()
{
    if (!FAdjuster)
        return;
    std::vector<double> adjusted;
    if (!FAdjuster->GetInterpolatedAngles(adjusted))
    {
        Error("Internal error: Interpolation failed.", "FetchInterpolatedAngles");
        return;
    }
    if (adjusted.size() != FLockedAngles.size() || FAngleLocks.size() != FLockedAngles.size())
    {
        Error("Internal error: vector sizes don't match.", "FetchInterpolatedAngles",
              "FLockedAngles.size(): " + std::to_string(FLockedAngles.size()) +
                  "AdjustedAngles.size(): " + std::to_string(adjusted.size()));
        return;
    }
    // Only free inner slices take the interpolated angle. With locks on 0, 2 and 4 of five slices,
    // 1 and 3 are overwritten while the locked ones keep their exact angles.
    for (std::size_t i = 1; i + 1 < FLockedAngles.size(); ++i)
        if (FAngleLocks[i] == vtalFree)
            FLockedAngles[i] = adjusted[i];
}

// ---- Adjusting one slice ----

bool TZQMSliceAngles::StartAdjustingLastSelectedImageAngle()
{
    if (Bookmarked())
    {
        Error("Internal error: angle adjustment is not allowed when in bookmark filtering mode.",
              "StartAdjustingLastSelectedImageAngle");
        return false;
    }
    if (!FAdjuster)
    {
        Error("Internal error: Couldn't display angle adjuster.", "StartAdjustingLastSelectedImageAngle");
        return false;
    }
    // Read once before SelectAgain, so the steps below use the same slice even if a callback
    // changes the selection.
    const int last = LastSelected();
    if (SelectAgain)
        SelectAgain(last, zqmsivScrollAndEnd);
    Call(UpdateInfoOverlayContents);
    if (last >= 0 && SelectOnlyCell)
        SelectOnlyCell(last);
    // The track bar runs in whole degrees, the limits cut toward zero.
    FAdjuster->SetMinAngle(int(std::trunc(MinRotateAngle)));
    FAdjuster->SetMaxAngle(int(std::trunc(MaxRotateAngle)));
    FAdjuster->StartAdjusting(true);
    if (SetViewsVisible)
        SetViewsVisible(false);
    return true;
}

void TZQMSliceAngles::EndAngleAdjustment(bool cancel)
{
    if (!FAdjuster)
        return;
    // Remembers that the lists already hold the new angle, so the handler can still notify
    // listeners if a later step throws.
    bool written = false;
    try
    {
        FAdjuster->StopAdjusting();
        if (SetViewsVisible)
            SetViewsVisible(true);
        if (cancel)
        {
            Call(UpdateAdjusterRange);
            return;
        }
        FAdjuster->LockCurrentSlice(true);
        // The adjuster's index counts displayed slices, the lists count slices of the series, so
        // in bookmark display it is mapped first.
        int s = FAdjuster->GetIndex();
        if (Bookmarked() && DisplayedToSeries)
            s = DisplayedToSeries(s);
        if (Inside(FAngleLocks, s) && Inside(FLockedAngles, s))
        {
            FAngleLocks[std::size_t(s)] = vtalLocked;
            FLockedAngles[std::size_t(s)] = FAdjuster->GetAngle();
            written = true;
        }
        UpdateAngleAdjuster();
        Changed();
    }
    catch (const std::exception& e)
    {
        Error("Unknown error.", "EndAngleAdjustment", e.what());
        if (written)
            Changed();
    }
}

// Stores the current angle as a lock, then starts a new adjustment on the selected slice, so
// adjusting goes on without leaving the mode.
void TZQMSliceAngles::ApplyAngleAdjustment()
{
    if (!FAdjuster || !FAdjuster->IsAdjusting())
    {
        Error("Internal error: Cannot apply angle adjustment. Angle adjustment mode is not on.",
              "ApplyAngleAdjustment");
        return;
    }
    try
    {
        EndAngleAdjustment(false);
        StartAdjustingLastSelectedImageAngle();
        FAdjuster->SetIndex(FAdjuster->GetIndex());
    }
    catch (...)
    {
        Error("Unknown error.", "ApplyAngleAdjustment");
    }
}

// ---- Locks ----

void TZQMSliceAngles::AdjusterOrSuggestions()
{
    // With no inner slice locked there is no adjustment left to interpolate from, so the
    // suggestions take over. Unlocking the last locked inner slice thus resets the angles of the
    // whole series; in bookmark display that reset is refused with an error.
    if (HasLockedInnerSlices())
        UpdateAngleAdjuster();
    else
        ResetToAngleSuggestions();
}

void TZQMSliceAngles::SetSliceLocked(bool newState, bool keepAngle)
{
    // Read before the cancel below stops the adjustment; it decides later whether the angle is
    // left alone and whether adjusting starts again.
    const bool wasAdjusting = FAdjuster && FAdjuster->IsAdjusting();
    if (FAdjuster)
    {
        EndAngleAdjustment(true);
        if (!newState)
            FAdjuster->LockCurrentSlice(false);
    }
    Call(StoreViewStates);
    bool changed = false;
    const int i = LastSelected();
    if (GetIsAngleAdjustmentAllowed())
    {
        const int cells = CellCount ? CellCount() : 0;
        // Only a real change counts: an automatic lock is already a lock, so locking it again
        // leaves it automatic.
        if (i < cells && Inside(FAngleLocks, i) && Inside(FLockedAngles, i) &&
            (FAngleLocks[std::size_t(i)] != vtalFree) != newState)
        {
            const bool autoLock = AutoLockMode && AutoLockMode();
            FAngleLocks[std::size_t(i)] = newState ? (autoLock ? vtalAutoLocked : vtalLocked) : vtalFree;
            // Unless the angle is to be kept or was just being adjusted, the slice returns to its
            // suggestion, or to 0.0 without one.
            if (!wasAdjusting && !keepAngle)
                FLockedAngles[std::size_t(i)] =
                    Inside(FAngleSuggestions, i) ? FAngleSuggestions[std::size_t(i)] : 0.0;
            changed = true;
        }
    }
    else
        Error("Error: Not allowed to change lock state.", "SetLastSelectedSliceLocked",
              "NewState = " + std::string(newState ? "1" : "0") + " Index = " + std::to_string(i));
    AdjusterOrSuggestions();
    Call(UpdateViewOverlays);
    if (changed)
        Changed();
    if (wasAdjusting)
        StartAdjustingLastSelectedImageAngle();
}

// Works in two passes: automatic locks on slices that no longer hold graphics are released, then
// the listed slices are locked automatically. With automatic locks on 3 and 5, only markers left
// on 3 and a list of 5 and 8, slice 3 ends up free and 5 and 8 locked. Manual locks, the ends
// among them, stay as they are.
void TZQMSliceAngles::UpdateExternalGraphicsLocks(const std::vector<int>& sliceIndices)
{
    Call(StoreViewStates);
    for (std::size_t i = 0; i < FAngleLocks.size(); ++i)
    {
        if (FAngleLocks[i] != vtalAutoLocked)
            continue;
        int drawings = 0, measurements = 0, implants = 0, markers = 0, rois = 0;
        const bool read = FStore && FStore->GraphicCounts(int(i), drawings, measurements, implants, markers, rois);
        // Markers alone do not hold a slice.
        if (!read || (drawings == 0 && measurements == 0 && implants == 0 && rois == 0))
            FAngleLocks[i] = vtalFree;
    }
    for (int index : sliceIndices)
        if (Inside(FAngleLocks, index) && FAngleLocks[std::size_t(index)] != vtalLocked)
            FAngleLocks[std::size_t(index)] = vtalAutoLocked;
    AdjusterOrSuggestions();
}

void TZQMSliceAngles::AdjusterQueryAdjustable(int index, std::string& message, char& code) const
{
    message.clear();
    code = zqmsaAdjustable;
    // A missing series is treated like an empty one: the slice is reported as adjustable, with no
    // message.
    const int n = std::max(0, SeriesCount());
    if (n < 1)
        return;
    if (index <= 0 || index >= n - 1)
    {
        // The ends are always locked; an index outside the series is never adjustable.
        code = zqmsaNotAdjustable;
        return;
    }
    // Tested before the lock, so a slice out of range is not adjustable whether it is locked or
    // free.
    if (!FStore->SliceInAcceptableRange(index))
    {
        code = zqmsaNotAdjustable;
        return;
    }
    if (GetSliceLockType(index) == vtalFree)
        return;
    code = zqmsaLocked;
    int drawings = 0, measurements = 0, implants = 0, markers = 0, rois = 0;
    // Measurements and implants turn a locked slice into one that can't be adjusted, and the
    // message says why. Drawings and ROIs alone, say 2 drawings and no measurement, leave it at
    // zqmsaLocked with an empty message.
    if (FStore->GraphicCounts(index, drawings, measurements, implants, markers, rois) &&
        (measurements > 0 || implants > 0))
    {
        code = zqmsaNotAdjustable;
        message = LockedByGraphicsMessage;
    }
}

// ---- Persistence ----

void TZQMSliceAngles::WriteSliceState(int index)
{
    // Without a store or with an index outside either list, nothing is written and no error is
    // reported.
    if (FStore && Inside(FLockedAngles, index) && Inside(FAngleLocks, index))
        FStore->WriteAngleAndLock(index, FLockedAngles[std::size_t(index)], FAngleLocks[std::size_t(index)]);
}
