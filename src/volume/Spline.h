#pragma once
// Cubic-spline and linear interpolation of sampled curves held in float
// matrices: the node abscissas xa and ordinates ya are vectors (one row or one
// column of at least two elements) or proper matrices (one curve per row).
//
// natural: second derivative 0 at both ends and queries outside the nodes
//          held at the end values; otherwise end slopes 0 and the edge
//          interval's cubic is extrapolated.
// linear:  straight lines between the nodes (no second derivatives used).

#include "graphics/BaseMatrix.h"

using TFloatMatrix = CBaseMatrix<float>;

// n x 1 second derivatives at the nodes (n = the shorter of xa and ya); an
// empty matrix when either is not a vector.
TFloatMatrix SplineSecondDerivatives(const TFloatMatrix& xa, const TFloatMatrix& ya, float yp1, float ypn,
                                     bool naturalStart, bool naturalEnd);
// The curve's value at x. y2a is computed on first use (when it holds no data
// and the mode is not linear) and kept for the next points of the curve.
// NaN for bad shapes; 0 inside a node interval narrower than 1e-8.
float SplineValue(float x, const TFloatMatrix& xa, const TFloatMatrix& ya, TFloatMatrix& y2a, bool natural,
                  bool linear);
// One row per curve, one column per query point.
TFloatMatrix SplineValues(const TFloatMatrix& query, const TFloatMatrix& xa, const TFloatMatrix& ya, bool natural,
                          bool linear);
// SplineValues at start, start + step, ... (count points).
TFloatMatrix SplineValuesAtSteps(float start, float step, int count, const TFloatMatrix& xa, const TFloatMatrix& ya,
                                 bool natural, bool linear);
// Copy of the block rows x cols at (r0, c0).
TFloatMatrix SubMatrix(const TFloatMatrix& m, int r0, int c0, int rows, int cols);
