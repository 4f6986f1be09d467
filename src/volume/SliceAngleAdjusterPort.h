#pragma once
// What the reconstruction viewer asks of the slice-angle adjuster, the 3D
// panel in which the user turns single slices of a reconstructed volume:
// the series and visible page it shows, the angles and locks of the slices,
// the adjustment itself, and the resliced series at the adjusted angles.
// The adjuster reaches back through the events, which the viewer sets.

#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "metadata/RecoSliceTypes.h"
#include "processing/Currency.h"
#include "settings/Point.h"

class CImageSeries;
class CLut;
class TRQError;

// Answer of the "is this slice adjustable" query.
enum : char
{
    zqmsaAdjustable = 0,
    zqmsaNotAdjustable = 1,
    zqmsaLocked = 2,
};

// Where the floating track bar goes against the current cell: 0 right below
// it, 1 above (not supported), 2 below it by the returned offset.
enum : char
{
    zqmtpBelow = 0,
    zqmtpTop = 1,
    zqmtpBelowOffset = 2,
};

struct TZQMSliceAngleAdjusterEvents
{
    // The LUTs to paint the slices with, and whether they are inverted.
    std::function<void(std::vector<CSafePtr<CLut>>& luts, bool& inverted)> OnRequestLuts;
    // Whether the slice at the index may be adjusted (code above) and why not.
    std::function<void(int index, std::string& message, char& code)> OnQueryAdjustable;
    // The user chose to adjust a locked slice anyway.
    std::function<void()> OnStartAdjustingLocked;
    // An error; without a handler the adjuster shows it itself.
    std::function<void(TRQError& error)> OnError;
    // Placement of the floating track bar against the cell (left, top, right, bottom).
    std::function<void(char& placement, int& offset, int left, int top, int right, int bottom)> OnTrackBarPlacement;
    // A cell was selected in the adjuster; the handler may refuse.
    std::function<void(int index, bool& allow)> OnCellSelected;
    // The series index of a displayed index.
    std::function<void(int displayedIndex, int& seriesIndex)> OnGetSeriesIndex;
    // The suggested angle of every slice.
    std::function<void(std::vector<double>& angles)> OnGetAngleSuggestions;
    // What to draw over the slice: texts at their positions and icons (named
    // artwork) at theirs.
    std::function<void(int index, std::vector<std::string>& texts, std::vector<TPoint>& textPositions,
                       std::vector<std::string>& icons, std::vector<TPoint>& iconPositions)>
        OnGetOverlayDrawInfo;
    // A press on the overlay of the slice.
    std::function<void(int index, TMouseButton button, TShiftState shift)> OnOverlayMouseDown;
};

class IZQMSliceAngleAdjuster
{
public:
    virtual ~IZQMSliceAngleAdjuster() = default;

    virtual void SetEvents(const TZQMSliceAngleAdjusterEvents& events) = 0;

    // ---- State ----
    virtual bool IsAdjusting() const = 0;
    // Cell position, relative to the first visible index, of the slice being adjusted.
    virtual int AdjustedCellPos() const = 0;

    // ---- Series, page and cells ----
    // Refused with an error while an adjustment runs.
    virtual void SetSeries(CSafePtr<CImageSeries> series) = 0;
    virtual bool SetLocksAndAngles(std::vector<TVTAngleLockType>& locks, std::vector<double>& angles, bool interpolate,
                                   TZQMSlicePosition firstPositionSuggestion) = 0;
    virtual void SetIndex(int index) = 0;
    virtual int GetIndex() const = 0;
    virtual void UpdateRelativeCellPos() = 0;
    virtual void SetFirstVisibleIndex(int index) = 0;
    virtual void SetLastVisibleIndex(int index) = 0;
    virtual void SetCellCount(int count) = 0;
    virtual void SetCellBounds(int cellIndex, TRect bounds) = 0;

    // ---- Adjusting ----
    virtual void StartAdjusting(bool recordCellPos) = 0;
    virtual void StopAdjusting() = 0;
    // Track-bar position in whole degrees.
    virtual double GetAngle() const = 0;
    virtual void SetMinAngle(int degrees) = 0;
    virtual void SetMaxAngle(int degrees) = 0;
    virtual void LockCurrentSlice(bool lock) = 0;
    // One angle per slice, interpolated between the locked slices.
    virtual bool GetInterpolatedAngles(std::vector<double>& angles) = 0;
    // One image per slice of the series: the plane of each requested index at
    // its current angle, summed over sliceSumThickness planes; 0 x 0 images
    // for slices not requested. The float buffers are the adjuster's working
    // memory, kept by the caller until the next call.
    virtual bool GetAdjustedSeries(CSafePtr<CImageSeries>& result, CASafePtr<float>& buffer2, int sliceSumThickness,
                                   std::vector<int> indices, CASafePtr<float>& buffer1) = 0;

    // ---- View ----
    virtual void SetShowCubeView(bool cube) = 0;
    virtual bool GetCubeViewActive() const = 0;
    virtual void SetSliceSumThickness(int thickness) = 0;
    virtual void LayoutTrackBar() = 0;
    virtual void ShowFloatWindow() = 0;
    virtual void HideFloatWindow() = 0;
    virtual void UpdateLuts() = 0;
    virtual void SetFitToView(bool fit) = 0;
    virtual void SetPanX(int x) = 0;
    virtual void SetPanY(int y) = 0;
    virtual void SetZoom(Currency zoom) = 0;
};
