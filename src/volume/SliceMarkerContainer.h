#pragma once
// The coloured slice markers a slice navigator shows: each names one slice
// and the colour of its line. Markers keep their order of addition; the
// same slice, and the same (slice, colour) pair, may occur more than once.

#include <vector>

#include "settings/ControlTypes.h"

class TZQMSliceMarkerContainer
{
public:
    void Add(int slice, TColor color);
    // Deletes every marker of the colour (clNone is a colour like any other
    // here); answers the number deleted.
    int Remove(TColor color);
    // Answers whether there was a marker.
    bool Clear();
    int Count() const { return static_cast<int>(markers.size()); }
    // -1 / clNone outside 0 .. Count() - 1.
    int GetSlice(int index) const;
    TColor GetColor(int index) const;
    // Clear, then copies the other container's markers in order (none for null).
    void Assign(const TZQMSliceMarkerContainer* other);

private:
    struct Marker {
        int slice;
        TColor color;
    };
    std::vector<Marker> markers;
};
