#pragma once
// The slice-angle curve: the angle of every slice over the slice index, the
// band of slices the document window shows, the selected slice and marks for
// the locked slices. This model holds the values and answers the geometry
// (rows, columns, curve points, band, lock marks and their hit test); the
// widget paints what it answers.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "settings/Point.h"

class TZQMAngleViewerModel {
public:
    double MinAngle = -30.0;
    double MaxAngle = 30.0;
    std::vector<double> Angles1;
    std::vector<double> Angles2;
    // Colours as 0x00BBGGRR.
    std::uint32_t Angle1Color = 0xC0C0C0;  // silver
    std::uint32_t Angle2Color = 0x0000FF;  // red
    std::uint32_t HighLightColor = 0x00FF00;
    std::uint32_t BackgroundColor = 0xFFFFFF;
    double HighLightPosition = -1.0;
    double VisibleAreaBeginIndicator = -1.0;
    double VisibleAreaEndIndicator = -1.0;
    std::vector<bool> Locks;

    // Fills the values from texts ("." or "," as separator; a text that is no
    // number gives 0). Without a list (null) the values stay.
    static void SetSliceAngles(std::vector<double>& values, const std::vector<std::string>* list);

    // Row of an angle in a strip of height h: MaxAngle on row 0, MinAngle on
    // row h. A range without width puts every angle on the middle row.
    int AngleToRow(double angle, int h) const;
    // Column of a fraction 0..1 in a strip of width w.
    static int FractionToColumn(double fraction, int w);
    // One point per pixel column: the value at index round((n-1) c / w),
    // clamped into the angle range (NaN counts as MinAngle). Empty values
    // give no points.
    std::vector<TPoint> CurvePoints(const std::vector<double>& values, int w, int h) const;
    // The visible band's columns; false when no band is drawn.
    bool VisibleBand(int w, int& x1, int& x2) const;
    // The highlight's column; false when the position is outside 0..1.
    bool HighLightColumn(int w, int& x) const;
    // Column of the lock mark of a slice.
    int LockPosInView(int slice, int w) const;
    // The first locked slice whose mark is hit at (x, y): |x - mark| < 5 and
    // y > h - 10; -1 when none.
    int LockAt(int x, int y, int w, int h) const;
};
