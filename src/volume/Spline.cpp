/*
 * Interpolates sampled curves by cubic splines or straight lines. SplineValuesAtSteps turns a
 * start and a step into a query list for SplineValues, which cuts out one node row per curve and
 * calls SplineValue for each point. SplineValue solves for the second derivatives on a curve's
 * first cubic point and leaves them in the caller's matrix for the points that follow. Node
 * abscissas must ascend, because the interval search and the divisions by node distances rest on
 * it.
 */
#include "volume/Spline.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

int VectorLength(const TFloatMatrix& m) { return m.GetRows() * m.GetCols(); }

bool IsProperMatrix(const TFloatMatrix& m) { return m.GetRows() >= 2 && m.GetCols() >= 2; }

float At(const TFloatMatrix& m, int i) { return m.Get(i, -1); }

}  // namespace

// Solves the tridiagonal spline system in two sweeps: the forward one leaves elimination factors
// in y2 and reduced right-hand sides in u, the backward one turns y2 into the result. Nodes 0, 1,
// 2 with values 0, 1, 0 and natural ends give y2[1] = -0.25 and u[1] = -3 going forward, then 0,
// -3, 0 as second derivatives.
TFloatMatrix SplineSecondDerivatives(const TFloatMatrix& xa, const TFloatMatrix& ya, float yp1, float ypn,
                                     bool naturalStart, bool naturalEnd)
{
    if (!xa.IsVector() || !ya.IsVector())
        return TFloatMatrix();
    const int n = std::min(VectorLength(xa), VectorLength(ya));
    std::vector<long double> y2(static_cast<std::size_t>(n), 0.0L);
    std::vector<long double> u(static_cast<std::size_t>(n - 1), 0.0L);
    auto x = [&](int i) { return static_cast<long double>(At(xa, i)); };
    auto y = [&](int i) { return static_cast<long double>(At(ya, i)); };

    if (naturalStart) {
        y2[0] = u[0] = 0.0L;
    } else {
        // With a prescribed slope yp1 the first row couples the first two second derivatives,
        // hence the factor -0.5 in place of 0.
        y2[0] = -0.5L;
        u[0] = (3.0L / (x(1) - x(0))) * ((y(1) - y(0)) / (x(1) - x(0)) - yp1);
    }
    for (int i = 1; i <= n - 2; ++i) {
        const long double sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        // For strictly ascending nodes sig lies between 0 and 1 and the previous factor above -1,
        // so p stays above 1 and the divisions by it hold.
        const long double p = sig * y2[i - 1] + 2.0L;
        y2[i] = (sig - 1.0L) / p;
        u[i] = (y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1));
        u[i] = (6.0L * u[i] / (x(i + 1) - x(i - 1)) - sig * u[i - 1]) / p;
    }
    long double qn = 0.0L;
    long double un = 0.0L;
    if (!naturalEnd) {
        qn = 0.5L;
        un = (3.0L / (x(n - 1) - x(n - 2))) * (ypn - (y(n - 1) - y(n - 2)) / (x(n - 1) - x(n - 2)));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0L);
    // Runs downward because each value needs the finished one to its right.
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];

    TFloatMatrix result(n, 1);
    for (int i = 0; i < n; ++i)
        result.Set(i, 0, static_cast<float>(y2[i]));
    return result;
}

float SplineValue(float x, const TFloatMatrix& xa, const TFloatMatrix& ya, TFloatMatrix& y2a, bool natural,
                  bool linear)
{
    if (!xa.IsVector() || !ya.IsVector() || (y2a.HasStorage() && !y2a.IsVector()))
        return std::numeric_limits<float>::quiet_NaN();
    int lo = 0;
    int hi = std::min(VectorLength(xa), VectorLength(ya)) - 1;
    // Bisection: nodes 0, 1, 2, 3 and x = 1.5 narrow 0..3 to 1..3, then to 1..2. An x outside the
    // nodes ends in the first or last interval.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (At(xa, mid) > x)
            hi = mid;
        else
            lo = mid;
    }
    const float h = At(xa, hi) - At(xa, lo);
    // The negated test also catches a NaN width and descending nodes, not just coinciding ones.
    if (!(h >= 1e-8f))
        return 0.0f;
    // Whatever y2a already holds is used unchecked, so a caller must pass an empty matrix when it
    // moves to another curve.
    if (!linear && !y2a.HasStorage())
        y2a = SplineSecondDerivatives(xa, ya, 0.0f, 0.0f, natural, natural);
    const float a = (At(xa, hi) - x) / h;
    const float b = (x - At(xa, lo)) / h;
    if (natural) {
        if (a > 1.0f)
            return At(ya, lo);
        if (b > 1.0f)
            return At(ya, hi);
    }
    if (linear)
        return a * At(ya, lo) + b * At(ya, hi);
    // The cubic term vanishes at both nodes, so the curve passes through them. With second
    // derivatives 0, -3, 0 for values 0, 1, 0 at nodes 0, 1, 2, x = 0.5 gives 0.5 + 0.1875 =
    // 0.6875.
    return a * At(ya, lo) + b * At(ya, hi) +
           ((a * a * a - a) * At(y2a, lo) + (b * b * b - b) * At(y2a, hi)) * (h * h) / 6.0f;
}

TFloatMatrix SubMatrix(const TFloatMatrix& m, int r0, int c0, int rows, int cols)
{
    TFloatMatrix result(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            result.Set(i, j, m.Get(r0 + i, c0 + j));
    return result;
}

TFloatMatrix SplineValues(const TFloatMatrix& query, const TFloatMatrix& xa, const TFloatMatrix& ya, bool natural,
                          bool linear)
{
    if (!query.HasStorage() || !xa.HasStorage() || !ya.HasStorage())
        return TFloatMatrix();
    // Vectors are shared by all curves, while proper matrices limit the count to their rows: a 3 x
    // 10 ya, a 1 x 10 xa and a 2 x 5 query give 2 curves of 5 points.
    int curves = 1;
    if (IsProperMatrix(ya))
        curves = ya.GetRows();
    if (IsProperMatrix(xa))
        curves = std::min(curves, xa.GetRows());
    if (IsProperMatrix(query))
        curves = std::min(curves, query.GetRows());
    const bool queryIsList = query.GetRows() == 1 || query.GetCols() == 1;
    const int points = queryIsList ? VectorLength(query) : query.GetCols();
    TFloatMatrix result(curves < 1 ? 0 : curves, points < 1 ? 0 : points);
    if (curves < 1 || points < 1)
        return result;
    for (int k = 0; k < curves; ++k) {
        const TFloatMatrix xk = xa.IsVector() ? xa : SubMatrix(xa, k, 0, 1, xa.GetCols());
        const TFloatMatrix yk = ya.IsVector() ? ya : SubMatrix(ya, k, 0, 1, ya.GetCols());
        TFloatMatrix y2k;
        for (int i = 0; i < points; ++i) {
            const float x = queryIsList ? At(query, i) : query.Get(k, i);
            result.Set(k, i, SplineValue(x, xk, yk, y2k, natural, linear));
        }
    }
    return result;
}

TFloatMatrix SplineValuesAtSteps(float start, float step, int count, const TFloatMatrix& xa, const TFloatMatrix& ya,
                                 bool natural, bool linear)
{
    TFloatMatrix query(count, 1);
    float x = start;
    for (int i = 0; i < count; ++i) {
        query.Set(i, 0, x);
        x = x + step;
    }
    return SplineValues(query, xa, ya, natural, linear);
}
