#pragma once
// The 3D measurement adjuster's geometry: the two views (start and end
// point's slice, side by side, each a strip half a slice wide and a slice
// high), the mapping between screen and slice-image pixels, the ray hit test
// and the tick across the ray, and what a press means. The widget draws the
// slice strips and lines it answers.

#include "settings/ControlTypes.h"
#include "metadata/ZQM3DMeasurement.h"
#include "settings/Point.h"

struct TZQMAdjusterView
{
    TRect Rect;
    int Offset = 0;
};

class TZQM3DMeasurementAdjusterModel {
public:
    int SliceCount = 0;
    TZQM3DMeasurement Measurement;
    TZQMAdjusterView StartView;
    TZQMAdjusterView EndView;
    double Zoom = 1.0;

    // Lays the two views out in the area; answers them without storing when
    // `store` is false (the bitmap rendering).
    void Layout(int left, int top, int right, int bottom, TZQMAdjusterView& start, TZQMAdjusterView& end,
                double& zoom) const;
    void Layout(int left, int top, int right, int bottom);

    static TPoint ImageToScreen(const TZQMAdjusterView& view, double zoom, TPoint image);
    static TPoint ScreenToImage(const TZQMAdjusterView& view, double zoom, TPoint screen);
    // Whether the image point lies within 3 pixels of the ray segment.
    static bool RayHit(const TZQM3DMeasurementSlicePos& pos, double x, double y);
    // The tick's two ends in image pixels.
    static void TickEnds(const TZQM3DMeasurementSlicePos& pos, double& x1, double& y1, double& x2, double& y2);
    // Whether the views have a size for the mouse.
    bool Usable() const;

    enum TAction { actNone, actPointPicked, actSliceClicked };
    struct TPress
    {
        TAction Action = actNone;
        int X = 0, Y = 0;
        bool StartPoint = false;
        int Slice = -1;
    };
    TPress Press(int x, int y) const;
    // Whether the point is over a ray (the select cursor).
    bool OverRay(int x, int y) const;
};
