#pragma once
// A point in pixels, or a size (X = width, Y = height), shared by the
// placement records of the settings and the controls of the GUI.

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
