// A point with two ranges of three integers each, used for target markers:
// Point is (x, y, z), RangeX and RangeY hold coordinates of a line. -1 (or
// -10) in every member means unset.
#pragma once

#include <array>

struct TRangePoint3D
{
    using TPart = std::array<int, 3>;

    TPart Point;
    TPart RangeX;
    TPart RangeY;

    // Members stay undefined, as for a plain record.
    TRangePoint3D() = default;
    TRangePoint3D(const TPart& point, const TPart& rangeX, const TPart& rangeY)
        : Point(point), RangeX(rangeX), RangeY(rangeY)
    {
    }

    static TRangePoint3D Unset() { return TRangePoint3D({-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}); }
    friend bool operator==(const TRangePoint3D&, const TRangePoint3D&) = default;
};
