// Cubic-spline and linear interpolation over float matrices.

#include "volume/Spline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TFloatMatrix Row(std::initializer_list<float> values)
{
    std::vector<float> v(values);
    return TFloatMatrix(v.data(), 1, static_cast<int>(v.size()));
}

}  // namespace

TEST(Spline, NaturalSplineThroughThreeNodes)
{
    const TFloatMatrix xa = Row({0, 1, 2});
    const TFloatMatrix ya = Row({0, 1, 0});
    const TFloatMatrix y2 = SplineSecondDerivatives(xa, ya, 0, 0, true, true);
    ASSERT_EQ(y2.GetRows(), 3);
    ASSERT_EQ(y2.GetCols(), 1);
    EXPECT_FLOAT_EQ(y2.Get(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(y2.Get(1, 0), -3.0f);
    EXPECT_FLOAT_EQ(y2.Get(2, 0), 0.0f);
    TFloatMatrix cache;
    EXPECT_FLOAT_EQ(SplineValue(0.5f, xa, ya, cache, true, false), 0.6875f);
    // The derivatives stay in the cache for the next points of the curve.
    EXPECT_TRUE(cache.HasStorage());
    EXPECT_FLOAT_EQ(SplineValue(1.5f, xa, ya, cache, true, false), 0.6875f);
}

TEST(Spline, LinearModeAndEnds)
{
    TFloatMatrix none;
    EXPECT_FLOAT_EQ(SplineValue(0.25f, Row({0, 1}), Row({0, 4}), none, true, true), 1.0f);
    EXPECT_FALSE(none.HasStorage());  // linear mode computes no derivatives
    // Natural: held at the end values outside the nodes.
    TFloatMatrix cache;
    EXPECT_FLOAT_EQ(SplineValue(-3.0f, Row({0, 1, 2}), Row({5, 1, 0}), cache, true, false), 5.0f);
    EXPECT_FLOAT_EQ(SplineValue(9.0f, Row({0, 1, 2}), Row({5, 1, 0}), cache, true, false), 0.0f);
    // Not natural: the edge interval is extrapolated (linear: the line goes on).
    TFloatMatrix unused;
    EXPECT_FLOAT_EQ(SplineValue(2.0f, Row({0, 1}), Row({0, 4}), unused, false, true), 8.0f);
    // Equal abscissas around x give 0; a 1 x 1 node matrix is no vector.
    EXPECT_FLOAT_EQ(SplineValue(1.0f, Row({1, 1}), Row({3, 4}), unused, true, true), 0.0f);
    const float one = 1.0f;
    EXPECT_TRUE(std::isnan(SplineValue(0.0f, TFloatMatrix(&one, 1, 1), Row({1, 2}), unused, true, true)));
}

TEST(Spline, ValuesAtStepsForThreeCurves)
{
    const TFloatMatrix xa = Row({2, 6});
    const float angles[] = {0, 4, 10, 30, -1, -1};
    const TFloatMatrix ya(angles, 3, 2);
    const TFloatMatrix result = SplineValuesAtSteps(0, 1, 8, xa, ya, true, true);
    ASSERT_EQ(result.GetRows(), 3);
    ASSERT_EQ(result.GetCols(), 8);
    const float row1[] = {10, 10, 10, 15, 20, 25, 30, 30};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(result.Get(1, i), row1[i]) << i;
        EXPECT_FLOAT_EQ(result.Get(2, i), -1.0f) << i;
    }
    EXPECT_FLOAT_EQ(result.Get(0, 4), 2.0f);
    // A single query point is evaluated at the start.
    const TFloatMatrix single = SplineValuesAtSteps(4, 1, 1, xa, ya, true, true);
    ASSERT_EQ(single.GetCols(), 1);
    EXPECT_FLOAT_EQ(single.Get(1, 0), 20.0f);
    // No data: empty result.
    EXPECT_FALSE(SplineValues(TFloatMatrix(), xa, ya, true, true).HasStorage());
}

TEST(Spline, SubMatrixCopiesTheBlock)
{
    const float values[] = {1, 2, 3, 4, 5, 6};
    const TFloatMatrix m(values, 2, 3);
    const TFloatMatrix row = SubMatrix(m, 1, 0, 1, 3);
    ASSERT_EQ(row.GetRows(), 1);
    EXPECT_FLOAT_EQ(row.Get(0, 0), 4);
    EXPECT_FLOAT_EQ(row.Get(0, 2), 6);
}
