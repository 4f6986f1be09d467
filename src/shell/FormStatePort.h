#pragma once
// What the container reads of a document form to mirror its state into the
// actions, the status bar and the tool windows, and what it writes into the
// tool windows beyond showing them. A form or component offers these by
// implementing the interface; the container skips one that does not (the
// neutral answers below are then used for a form).

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Image.h"
#include "processing/ColorMap.h"
#include "shell/DocumentFormPort.h"

class TRQCustomImageInterface;
class TRQImageStubInterface;

// A rectangle in image pixels (left, top, right, bottom).
struct TRQImageRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRQImageRect&) const = default;
};

// The slice-scout record of a reconstruction: the scout image and the slice
// marks drawn on it; the default is the empty record.
struct TRQSliceScoutRecord {
    CSafePtr<CImage> ScoutImage;
    std::vector<double> SlicePositions;
    std::vector<int> SliceFlags;
    // Where the slices lie on the navigator image, shared with the window's
    // slice scout calculator (empty without planes): the slice planes (nine
    // floats per slice, SlicePlaneCount floats), the rays of the navigator
    // pixels and the slice location map.
    CASafePtr<float> SlicePlanes;
    int SlicePlaneCount = 0;
    CASafePtr<float> RayGrid;
    CASafePtr<int> SliceMap;
    bool operator==(const TRQSliceScoutRecord& other) const
    {
        return ScoutImage.Get() == other.ScoutImage.Get() && SlicePositions == other.SlicePositions &&
               SliceFlags == other.SliceFlags && SlicePlanes.Get() == other.SlicePlanes.Get() &&
               SlicePlaneCount == other.SlicePlaneCount && RayGrid.Get() == other.RayGrid.Get() &&
               SliceMap.Get() == other.SliceMap.Get();
    }
};

// One 3D measurement of a reconstruction.
struct TRQ3DMeasurementRecord {
    std::string Guid;
    TRQPoint3D Start, End;
    bool operator==(const TRQ3DMeasurementRecord&) const = default;
};

// The value of a slice without a marker.
inline constexpr int kNoSliceMarker = 0x1FFFFFFF;

// The state a document form reports; every answer is read at the moment of
// the event. Display switches (overlay information, drawings, fit to view,
// slice-angle adjustment ...) are read through the form's display properties.
class IRQFormStateSource {
public:
    virtual ~IRQFormStateSource() = default;

    // Whether the container made this form the active document window.
    virtual bool IsFormActive() const = 0;

    // Image facts.
    virtual bool IsGrayscaleImage() const { return false; }
    virtual bool IsProcessedImage() const { return false; }
    // The LUT preset of the shown image (0 linear, 1 log, 2 higheq, 3 medeq,
    // 4 loweq; anything else has no status image).
    virtual int GetLutPreset() const { return -1; }
    // The pseudo colour: on or off, and the colour map (empty when none).
    virtual bool GetPseudoColorOn() const { return false; }
    virtual TColorMapPtr GetColorMap() const { return TColorMapPtr(); }
    // The pointer over the image: its pixel position and the grey level there.
    virtual bool IsPointerOverImage() const { return false; }
    virtual void GetPointerPosition(int& x, int& y) const
    {
        x = 0;
        y = 0;
    }
    virtual int GetPointerGrayLevel() const { return 0; }
    // The interfaces the image controller, the pseudo-colour controller and
    // the mouse tools work through (null when the form has none).
    virtual TRQCustomImageInterface* GetImageDataInterface() const { return nullptr; }
    virtual TRQImageStubInterface* GetImageStubInterface() const { return nullptr; }
    // 2 saved; anything else is not saved.
    virtual int GetSeriesSaveStatus() const { return 2; }
    virtual bool IsSeriesReadOnly() const { return false; }
    // A running operation and its progress.
    virtual bool IsOperationRunning() const { return false; }
    virtual int GetOperationProgress() const { return 0; }
    // Overlay graphics: drawing colour (0x00BBGGRR) and line width.
    virtual unsigned GetDrawingColor() const { return 0; }
    virtual int GetLineWidth() const { return 1; }
    // The selected implant's group name and name (empty when none).
    virtual void GetImplantNames(std::string& group, std::string& name) const
    {
        group.clear();
        name.clear();
    }
    // The study the study manager marks for this form.
    virtual std::string GetMarkedStudyText() const { return std::string(); }
    // Exposure category (0 none) and dose index (-1 none).
    virtual int GetExposureCategory() const { return 0; }
    virtual int GetDoseIndex() const { return -1; }
    // Histogram limits: peak, left-end and right-end value counts.
    virtual void GetHistogramLimits(int& peak, int& leftEnd, int& rightEnd) const
    {
        peak = 0;
        leftEnd = 0;
        rightEnd = 0;
    }

    // Navigator: a reduced copy of the shown image carrying the image's
    // modality and orientation (empty when the form has none), the image's
    // size and its visible rectangle.
    virtual CSafePtr<CImage> GetNavigatorImage() const { return CSafePtr<CImage>(); }
    virtual bool HasNavigatorImage() const { return false; }
    virtual TRQImageRect GetVisibleImageRect() const { return TRQImageRect(); }
    virtual int GetProjectionImageCount() const { return 0; }

    // Tomography series.
    virtual void GetSliceLockFlags(std::vector<bool>& flags) const { flags.clear(); }
    virtual TRQSliceScoutRecord GetSliceScoutInfo() const { return TRQSliceScoutRecord(); }
    virtual int GetActiveIndex() const { return 0; }
    virtual void GetVisibleSliceRange(int& first, int& last) const
    {
        first = 0;
        last = 0;
    }
    virtual void GetSliceSelectRange(int& minimum, int& maximum) const
    {
        minimum = 0;
        maximum = 0;
    }
    virtual void GetSliceAngles(std::vector<std::string>& angles, std::vector<std::string>& offsetAngles) const
    {
        angles.clear();
        offsetAngles.clear();
    }
    // One value per slice; kNoSliceMarker where a slice has none. May throw.
    virtual void GetSliceMarkers(std::vector<int>& markers) const { markers.clear(); }
    virtual void GetSliceFlags(std::vector<int>& flags) const { flags.clear(); }
    // The imaging area of the view (0 unknown).
    virtual int GetViewArea() const { return 0; }
    virtual double GetProjectionAngle() const { return 0.0; }
    // Slice sum: mode 0 .. 3, thickness value and physical thickness (mm).
    virtual int GetSliceSumMode() const { return 0; }
    virtual int GetSliceThicknessValue() const { return 1; }
    virtual double GetPhysicalSliceThickness() const { return 0.0; }
    virtual void Get3DMeasurements(std::vector<TRQ3DMeasurementRecord>& list) const { list.clear(); }
    virtual void GetProjectionValues(std::vector<int>& values) const { values.clear(); }
};

// The navigator's state the container writes.
class IRQNavigatorState {
public:
    virtual ~IRQNavigatorState() = default;
    virtual void SetNavigatorMode(int mode) = 0;
    virtual int GetNavigatorMode() const = 0;
    virtual void SetNavigatorEnabled(bool enabled) = 0;
    virtual bool GetNavigatorEnabled() const = 0;
    virtual void SetProjImageCount(int count) = 0;
    // An empty image clears the navigator's picture.
    virtual void SetImage(const CSafePtr<CImage>& image) = 0;
    virtual void SetImageSize(int width, int height) = 0;
    virtual void SetVisibleRect(const TRQImageRect& rect) = 0;
    virtual void SetActiveSlice(int index) = 0;
    virtual void SetActiveProjIndex(int index) = 0;
    virtual void Refresh() = 0;
    virtual void SetSliceLockFlags(const std::vector<bool>& flags) = 0;
    virtual void SetSliceScoutInfo(const TRQSliceScoutRecord& info) = 0;
    virtual void SetVisibleSliceRange(int first, int last) = 0;
    virtual void SetSliceSelectRange(int minimum, int maximum) = 0;
    virtual void SetSliceAngles(const std::vector<std::string>& angles,
                                const std::vector<std::string>& offsetAngles) = 0;
    virtual void ClearSliceMarkers() = 0;
    virtual void SetSliceMarker(int index, int value) = 0;
    virtual void SetSliceFlags(const std::vector<int>& flags) = 0;
    virtual void SetSliceViewArea(int area) = 0;
    virtual void SetProjViewArea(int area) = 0;
    virtual void SetProjectionAngle(double angle) = 0;
    virtual void SetSliceThicknessValue(int value) = 0;
    virtual void SetPhysicalSliceThickness(double value) = 0;
    virtual void Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>& list) = 0;
    virtual void SetProjectionValues(const std::vector<int>& values) = 0;
    // The navigator's scout options (slice measurements, locks, bookmarks).
    virtual bool GetShowSliceMeasurements() const { return false; }
    virtual bool GetShowSliceLocks() const { return false; }
    virtual bool GetShowSliceBookmarks() const { return false; }
};

// The image controller, the pseudo-colour controller and the mouse tools
// work on the active form's image through an interface.
class IRQImageInterfaceUser {
public:
    virtual ~IRQImageInterfaceUser() = default;
    virtual void SetImageInterface(TRQCustomImageInterface* face) = 0;
    virtual TRQCustomImageInterface* GetImageInterface() const = 0;
};

class IRQImageStubUser {
public:
    virtual ~IRQImageStubUser() = default;
    virtual void SetImageStubInterface(TRQImageStubInterface* stub) = 0;
};

// The image controller's enabled state and histogram limits.
class IRQImageControllerState {
public:
    virtual ~IRQImageControllerState() = default;
    virtual void SetControllerEnabled(bool enabled) = 0;
    virtual void SetLimitHistogramPeakValueCount(int count) = 0;
    virtual void SetLimitHistogramLeftEndValueCount(int count) = 0;
    virtual void SetLimitHistogramRightEndValueCount(int count) = 0;
};

// The toolbar container's tool selections: the drawing colour and line
// width actions and the checked entry of a drop-down list.
class IRQToolbarSelections {
public:
    virtual ~IRQToolbarSelections() = default;
    virtual void SetActionColor(const std::string& action, unsigned color, bool execute) = 0;
    virtual void SetActionLineWidth(const std::string& action, int width, bool execute) = 0;
    // False when the action has no drop-down list; index -1 when nothing is
    // checked.
    virtual bool GetMultiSelectIndex(const std::string& action, int& index) const = 0;
};

// The colour maps by position.
class IRQColorMapList {
public:
    virtual ~IRQColorMapList() = default;
    virtual int GetColorMapCount() const = 0;
    // An empty map for an index outside the list.
    virtual TColorMapPtr GetColorMapAt(int index) const = 0;
};

// The document area's window menu.
class IRQWindowMenu {
public:
    virtual ~IRQWindowMenu() = default;
    virtual void UpdateWindowMenu() = 0;
};

// The study manager marks the study of the active form.
class IRQStudyMarker {
public:
    virtual ~IRQStudyMarker() = default;
    virtual void SetMarkedStudy(const std::string& studyText) = 0;
};
