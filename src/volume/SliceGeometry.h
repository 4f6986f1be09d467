#pragma once
// The slices of the volume slice panel and the routines that give unlocked
// slices their angles from the locked ones and place the slice centres
// along the slice normals.
//
// Rotations are in degrees about x, y and z; the y angle is the slice angle.
// The slice placement composes Rx * Ry * Rz (the reslicing uses Rz * Ry * Rx;
// both agree while only the y angle is turned).

#include <list>
#include <stdexcept>
#include <vector>

#include "graphics/BaseMatrix.h"

namespace ZQM {

// A point of three values; converts to and from 3-element matrices.
template <class T> struct CPoint
{
    T x = T(0);
    T y = T(0);
    T z = T(0);

    CPoint() = default;
    CPoint(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
    // The 3 x 1 column (x, y, z).
    operator CBaseMatrix<T>() const
    {
        const T values[3] = {x, y, z};
        return CBaseMatrix<T>(values, 3, 1);
    }
    // Takes a three-element vector, a column or a row, in linear order.
    CPoint& operator=(const CBaseMatrix<T>& m)
    {
        const bool column = m.GetRows() >= 2 && m.GetCols() == 1;
        const bool row = m.GetRows() == 1 && m.GetCols() >= 2;
        if (!m.HasStorage() || (!column && !row) || m.Size() < 3)
            throw std::runtime_error("CPoint: Matrix size mismatch in assignment operator.");
        x = m.Get(0, -1);
        y = m.Get(1, -1);
        z = m.Get(2, -1);
        return *this;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

// One slice of the volume slice panel.
struct Slice
{
    CPoint<float> rotation;  // degrees about x, y, z
    CPoint<float> centre;    // volume coordinates (column, row, frame)
    bool locked = false;
    int imageIndex = -1;     // abscissa of the interpolation; -1: the vector position
};

}  // namespace ZQM

// Rx(ax) * Ry(ay) * Rz(az) from degrees (sines and cosines in double, entries in float).
CBaseMatrix<float> SliceRotationXYZ(const ZQM::CPoint<float>& degrees);

// Copies of the locked slices in vector order, imageIndex -1 replaced by the
// slice's position.
std::list<ZQM::Slice> CollectLockedSlices(const std::vector<ZQM::Slice>& slices);

// Gives every unlocked slice its angles from the locked ones: the default
// angles without locks, the single locked slice's angles, the suggestions
// (when every interior locked slice agrees with its suggestion within 0.1
// degrees), or a linear (cubic 0) or cubic-spline (cubic 1) interpolation
// over the slice index. rangeStart/rangeEnd (> 0) add the slices just outside
// the acceptable range as extra control points between two locked slices.
// Throws the matrix texts when reading the interpolation result fails.
void InterpolateSliceAngles(std::vector<ZQM::Slice>& slices, ZQM::CPoint<float> defaultAngles, unsigned char cubic,
                            int rangeStart, int rangeEnd, std::vector<double> suggestions);

// Places the slice centres one unit apart along each slice's normal, slice S
// (start.z - 1, truncated, kept inside the series) at start.
void PlaceSlicesAlongNormals(std::vector<ZQM::Slice>& slices, ZQM::CPoint<float> start);
