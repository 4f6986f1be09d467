#pragma once
// The slice navigator of a reconstruction: a slice-scout image with the
// course of every slice drawn over it. This model holds the navigator's
// state and answers everything but the pixels: the mappings between client
// pixels, scout units (0..256 across the image area) and scout rows, the
// slice picking through the ray grid, the drag states 0..6 of the mouse with
// the events they raise, the hit tests of 3D measurements, the label texts
// and anchors, the indicator text, and the drawing plans (slice polylines,
// marker lines, the mask of unaccepted slices, the slab band, the dial).
// The widget paints these plans and feeds the mouse in.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "metadata/ZQM3DMeasurement.h"
#include "settings/Point.h"
#include "view/RangePoint3D.h"
#include "volume/MeasurementCalculator.h"
#include "volume/SliceMarkerContainer.h"
#include "metadata/SliceScoutInfo.h"

enum TZQMScoutDragState : signed char
{
    sdsNone = 0,
    sdsSlice = 1,
    sdsAngleButton = 2,
    sdsStartPoint = 3,
    sdsEndPoint = 4,
    sdsLine = 5,
    sdsLabel = 6,
};

// The cursors of the navigator: the screen cursors 6672 (may draw), 6673
// (may not draw), 6674 (over a measurement), and the cross and arrow.
enum : int
{
    kMeas3DDrawCursor = 6672,
    kMeas3DNoDrawCursor = 6673,
    kMeas3DSelectCursor = 6674,
};

constexpr TColor kClNone = 0x1FFFFFFF;
constexpr TColor kClRed = 0x0000FF;
constexpr TColor kClBlue = 0xFF0000;

struct TScoutHit
{
    bool Found = false;
    int Index = -1;
    TZQMScoutDragState Part = sdsNone;
    TPoint Offset{0, 0};
};

// The pie of the angle dial: GDI-style end points of the light sector.
struct TScoutDial
{
    bool HasAngle = false;
    double Radians = 0.0;
    TPoint AnglePoint{32, 16};
    TPoint First{32, 16};
    TPoint Second{32, 16};
};

class TZQMSliceScoutPanelModel {
public:
    TZQMSliceScoutPanelModel();

    // ---- events (the owner updates its measurement records inside) ----
    std::function<void(int activeLocType, bool changedByUser)> OnSliceChange;
    std::function<void(int activeLocType)> OnSliceChangeEnd;
    std::function<void(const std::string& guid, TPoint start, TPoint end)> OnAdd3DMeasurement;
    std::function<void(const std::string& guid)> OnChangeActive3DMeasurement;
    std::function<void(const std::string& guid, TPoint start, TPoint end)> OnMove3DMeasurement;
    std::function<void(const std::string& guid, const TZQMRectPosMarker& position)> OnMove3DMeasurementText;
    std::function<void(const std::string& guid)> OnEdit3DMeasurementText;
    // The registry's DisplayActiveLocationInSliceImage (0 by default).
    std::function<int()> ActiveLocationType;
    // The label's pixel size as drawn in its font; the widget measures.
    std::function<TPoint(const std::string& text, const TZQM3DMeasurementFont& font)> MeasureText;
    // The translator (identity when unset).
    std::function<std::string(const std::string&)> Translate;
    // A new GUID text for a new measurement.
    std::function<std::string()> NewGuid;

    // ---- size ----
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int ImageHeight() const { return height_ - 20; }

    // ---- state ----
    void SetSliceScoutInfo(const TZQMSliceScoutInfo& info);
    const TZQMSliceScoutInfo& GetSliceScoutInfo() const { return info_; }
    int SliceCount() const { return info_.SliceCount; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool GetEnabled() const { return enabled_; }
    // Answers whether it changed.
    bool SetMeasureMode(bool measure);
    bool GetMeasureMode() const { return measureMode_; }
    int MeasurementUnit = 0;  // 0 millimetres, 1 inch
    bool SetArea(int area);
    int GetArea() const { return area_; }
    void SetSliceAngles(const std::vector<std::string>& angles);
    const std::vector<std::string>& GetSliceAngles() const { return angles_; }
    int MinSelectIndex = 0;
    int MaxSelectIndex = 0;
    int SliceThicknessValue = 1;
    bool SetPhysicalSliceThickness(double value);
    double GetPhysicalSliceThickness() const { return physicalThickness_; }
    TZQMSliceMarkerContainer& Markers() { return markers_; }
    const TZQMSliceMarkerContainer& Markers() const { return markers_; }
    bool ShowIndexesOnMarkers = false;
    std::vector<bool> AcceptedSlices;
    bool HideUnacceptedSlices = true;
    TZQM3DMeasurementVector Measurements;
    bool ShowAngleButton = false;
    bool ShowMeasurements = true;
    bool ShowBookmarks = true;
    bool ShowLocks = true;
    bool DialShown = false;

    void SetActiveSlice(int index);
    int GetActiveSlice() const { return activeSlice_; }
    TRangePoint3D ActiveLocation = TRangePoint3D::Unset();
    // Answers whether the range changed.
    bool SetVisibleSliceRange(int first, int last);
    int FirstVisible() const { return firstVisible_; }
    int LastVisible() const { return lastVisible_; }
    const std::string& IndicatorText() const { return indicator_; }
    void UpdateIndicatorText();

    // ---- mappings ----
    int SliceToX(int slice, int width) const;
    int XToSlice(int x) const;
    // Where a slice crosses a scout row (0..255) in a w x h rectangle.
    TPoint SlicePixelAt(int slice, int row, int w, int h) const;
    TPoint PixelToScout(int x, int y) const { return PixelToScout(x, y, width_, ImageHeight()); }
    static TPoint PixelToScout(int x, int y, int w, int h);
    TPoint ScoutToPixel(int x, int y) const { return ScoutToPixel(x, y, width_, ImageHeight()); }
    static TPoint ScoutToPixel(int x, int y, int w, int h);
    // The slice under a client point; stores the active location.
    int LocateSliceAt(int x, int y);
    const std::array<int, 3>& RaySlices() const { return raySlices_; }

    // ---- hit tests ----
    bool IsInImageArea(int x, int y) const;
    bool IsOnAngleButton(int x, int y) const;
    bool IsOverAcceptedSlice(int x, int y);
    TScoutHit HitTest3DMeasurement(int x, int y) const;
    int ActiveMeasurement() const;
    // The cursor for the last mouse position.
    int Cursor();

    // ---- mouse (left button: button 0; right: 1) ----
    // Answers whether the drag holds the mouse (grab it, clamp moves).
    bool MouseDown(int button, bool doubleClick, int x, int y);
    void MouseMove(bool leftHeld, int x, int y);
    // Answers true when the context menu is to pop up.
    bool MouseUp(int button, int x, int y);
    TZQMScoutDragState DragState() const { return drag_; }
    TPoint MousePosition() const { return mouse_; }
    TPoint RubberBandStart() const { return rubberStart_; }
    TPoint DragOffset() const { return dragOffset_; }

    // ---- labels ----
    // "~" or "=", the value ("?" while dragged) and the unit.
    std::string LabelText(const TZQM3DMeasurement& m, bool dragging) const;
    TPoint LabelSize(const TZQM3DMeasurement& m, bool dragging) const;
    static TPoint LabelTopLeft(bool alignLeft, bool alignTop, TPoint size, TPoint anchor);
    // The new anchor when a label's top-left moves to (sx, sy) scout units.
    TZQMRectPosMarker LabelAnchorFor(TPoint topLeftScout, TPoint sizePixels) const;

    // ---- drawing plans ----
    // The course of a slice in a w x h rectangle; false for a slice below 0.
    bool BuildSlicePolyline(int slice, bool topDown, std::vector<TPoint>& points, int w, int h) const;
    struct TMarkerLine
    {
        TColor Colour;
        std::vector<TPoint> Points;
        bool Labelled = false;
        TPoint LabelAt{0, 0};
        std::string Label;
    };
    // The marker lines to draw (bookmarks and locks as the flags allow);
    // textHeight: height of "XXX" in the marker font; textWidth measures.
    std::vector<TMarkerLine> MarkerPlan(int w, int h, int textHeight,
                                        const std::function<int(const std::string&)>& textWidth) const;
    // The polygons of the unaccepted slices' mask.
    std::vector<std::vector<TPoint>> UnacceptedMaskPlan(int w, int h) const;
    // The slab band: lines at the top (y 0..3) and bottom (H-1..H-4).
    struct TBand
    {
        bool Shown = false;
        int TopFrom = 0, TopTo = 0, BottomFrom = 0, BottomTo = 0;
    };
    TBand ThicknessBand(int w, int h) const;
    // The range limits drawn dashed (false when not both set or equal).
    bool RangeLimits(int& lower, int& upper) const;
    TScoutDial Dial() const;

    static int FindFreeLabelRow(const std::vector<int>& rows, int x);

private:
    void UpdateActiveSlice(int index);
    void EndDrag();
    int LocType() const { return ActiveLocationType ? ActiveLocationType() : 0; }
    std::string Tr(const std::string& text) const { return Translate ? Translate(text) : text; }

    TZQMSliceScoutInfo info_;
    bool enabled_ = false;
    bool measureMode_ = false;
    int area_ = 0;
    std::vector<std::string> angles_;
    double physicalThickness_ = 0.0;
    TZQMSliceMarkerContainer markers_;
    int activeSlice_ = -1;
    int firstVisible_ = -1;
    int lastVisible_ = -1;
    std::string indicator_;
    TZQMScoutDragState drag_ = sdsNone;
    TPoint dragOffset_{0, 0};
    bool doubleClick_ = false;
    TPoint mouse_{-1, -1};
    TPoint rubberStart_{-1, -1};
    std::array<int, 3> raySlices_{0, 0, 0};
    int width_ = 0;
    int height_ = 0;
};
