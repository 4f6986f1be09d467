/*
 * Converts between CGPoint and three-element matrices: a point becomes a column, and a column or a
 * row can be assigned back.
 */
#include "graphics/BaseMatrix.h"

#include <stdexcept>

CBaseMatrix<double> PointToMatrix(const CGPoint& p)
{
    const double values[3] = {p.x, p.y, p.z};
    return CBaseMatrix<double>(values, 3);
}

CGPoint& CGPoint::operator=(const CBaseMatrix<double>& matrix)
{
    // Cleared before the check, so a rejected matrix leaves the point at zero.
    x = y = z = 0.0;
    bool bThree = (matrix.GetRows() == 3 && matrix.GetCols() == 1) || (matrix.GetRows() == 1 && matrix.GetCols() == 3);
    if (!bThree || !matrix.HasStorage())
        throw std::length_error("CPoint: Matrix size mismatch in assignment operator.");
    // A negative column reads by storage position, which suits both shapes.
    x = matrix.Get(0, -1);
    y = matrix.Get(1, -1);
    z = matrix.Get(2, -1);
    return *this;
}
