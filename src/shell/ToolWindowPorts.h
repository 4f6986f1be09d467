#pragma once
// What the container uses of the tool windows beyond showing and hiding
// them: the image controller's histogram scale, the image tool selector and
// the navigator with its slice, projection and 3D-measurement events, and the
// colour-map container. Each event is one std::function the container binds
// when it creates the window.

#include <functional>
#include <string>
#include <vector>

#include "shell/DocumentFormPort.h"
#include "shell/ShellPorts.h"

// The image controller: brightness, contrast, gamma, histogram and presets.
class IRQImageController : public IRQToolWindow {
public:
    virtual bool GetLogarithmicHistogramScale() const { return false; }
    // Raised when the user switched the histogram between linear and
    // logarithmic.
    std::function<void()> OnHistogramScaleChange;
};

// The tool selector's own mouse tools.
enum TRQToolzTool : int { atNone = 0, atPan = 1, atZoom = 2, atColorPick = 3, atCB = 4, atZoomIn = 5, atZoomOut = 6 };

// The image tool selector: the mouse tools that act on the active image.
class IRQImageToolz : public IRQComponent {
public:
    virtual void SetActiveTool(TRQToolzTool tool) = 0;
    virtual TRQToolzTool GetActiveTool() const = 0;
    // The cursor of the chosen tool (a cursor number of the controls).
    std::function<void(int cursor)> OnActiveCursorChange;
    // A zoom-in stopped at its limit on the form (null when the sender is
    // no document form).
    std::function<void(IRQDocumentForm* sender)> OnZoomLimitHit;
    std::function<void(int& width, int& height)> OnQueryParentClientArea;
    std::function<void(int& width, int& height)> OnQueryFormMinSize;
};

// The navigator (scout view) over a large image, a projection series or the
// slices of a reconstruction.
class IRQNavigator : public IRQToolWindow {
public:
    enum Mode { smClear = 0, smNavigator = 1, smProjection = 2, smSlice = 3, smStackNavigator = 4 };
    virtual Mode GetMode() const = 0;
    virtual int GetActiveProjIndex() const = 0;
    virtual int GetActiveSlice() const = 0;
    // The top-left corner of the view area shown in the navigator.
    virtual void GetSliceViewAreaTopLeft(int& x, int& y) const = 0;
    virtual TRQSlicePosition GetSlicePosition() const = 0;
    // True: the measuring tool; false: selecting.
    virtual void SetMeasureToolMode(bool measure) = 0;

    std::function<void()> OnActiveProjIndexChange;
    std::function<void(int activeLocType, bool changedByUser)> OnSliceChange;
    std::function<void(int activeLocType)> OnSliceChangeEnd;
    std::function<void(bool changed)> OnNavViewAreaChange;
    std::function<void(int index)> OnSliceLockClick;
    std::function<void(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)> OnAdd3DMeasurement;
    std::function<void(const std::string& guid)> OnChangeActive3DMeasurement;
    std::function<void(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)> OnMove3DMeasurement;
    std::function<void(const std::string& guid, const TRQMeasurementLabelPosition& position)>
        OnMove3DMeasurementText;
    std::function<void(const std::string& guid)> OnEdit3DMeasurementText;
};

// The colour maps of the pseudo-colour display.
class IRQColorMapContainer : public IRQComponent {
public:
    // Loads the maps from the settings section; false when that fails.
    virtual bool LoadColorMaps(const std::string& section) = 0;
    // The names of the loaded maps, in order.
    virtual std::vector<std::string> GetColorMapNames() const = 0;
    // The map at a list index; empty when the index is out of range.
    virtual CSafePtr<CColorMap> GetColorMap(int index) const
    {
        (void)index;
        return CSafePtr<CColorMap>();
    }
};
