// Slice-angle interpolation between locked slices and the placement of the
// slice centres along the slice normals.

#include "volume/SliceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace slice_geometry_test {

namespace {

// Centres run along z at unit spacing, with x and y at n / 2. Each imageIndex equals its vector
// position, so a test that needs an unset index has to overwrite it.
std::vector<ZQM::Slice> Slices(int n)
{
    std::vector<ZQM::Slice> slices(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        slices[i].centre = ZQM::CPoint<float>(n / 2.0f, n / 2.0f, static_cast<float>(i));
        slices[i].imageIndex = i;
    }
    return slices;
}

// Overwrites the whole rotation, so default angles must be set before the locks and not after
// them.
void Lock(std::vector<ZQM::Slice>& slices, int i, float ax, float ay, float az)
{
    slices[i].locked = true;
    slices[i].rotation = ZQM::CPoint<float>(ax, ay, az);
}

}  // namespace

TEST(SliceGeometry, CollectLockedSlicesNormalisesTheIndex)
{
    auto slices = Slices(5);
    Lock(slices, 3, 0, 1, 0);
    Lock(slices, 1, 0, 2, 0);
    // An index of -1 must not reach the result, since the interpolation needs a position for each
    // lock. The locks were also set in the order 3, 1, yet the result is ordered by position.
    slices[3].imageIndex = -1;
    const auto locked = CollectLockedSlices(slices);
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_EQ(locked.front().imageIndex, 1);
    EXPECT_EQ(locked.back().imageIndex, 3);  // -1 became the vector position
    EXPECT_FLOAT_EQ(locked.back().rotation.y, 1.0f);
}

TEST(SliceGeometry, InterpolationByNumberOfLocks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> locks;  // position, y angle
        unsigned char cubic;
        std::vector<float> expected;  // y angles of 8 slices
    };
    // For locks at 2 (10) and 6 (30) the slope is 20 / 4 = 5 per slice, so slices 3 to 5 get 15,
    // 20 and 25. Slices 0 and 1 hold 10 and slice 7 holds 30. Locks on both the first and the last
    // slice are the exception: nothing between them is interpolated.
    const Case cases[] = {
        {"no lock: default angles", {}, 0, {7, 7, 7, 7, 7, 7, 7, 7}},
        {"one lock: copied", {{3, -4}}, 0, {-4, -4, -4, -4, -4, -4, -4, -4}},
        {"two locks at the ends: unchanged", {{0, 10}, {7, 20}}, 0, {10, 1, 1, 1, 1, 1, 1, 20}},
        {"two locks inside: linear, ends held", {{2, 10}, {6, 30}}, 0, {10, 10, 10, 15, 20, 25, 30, 30}},
        {"three locks: linear between each", {{1, 0}, {3, 10}, {5, 0}}, 0, {0, 0, 5, 10, 5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto slices = Slices(8);
        // The starting angle 1 differs from the default 7 and from every lock angle, so a slice
        // that was left alone can be told from one that was written.
        for (auto& s : slices)
            s.rotation = ZQM::CPoint<float>(0, 1, 0);
        for (auto [pos, angle] : c.locks)
            Lock(slices, pos, 0, angle, 0);
        // The default angles matter only when no slice is locked. The two -1 switch the range
        // anchors off and the empty list means there are no suggestions.
        InterpolateSliceAngles(slices, ZQM::CPoint<float>(2, 7, 3), c.cubic, -1, -1, {});
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(slices[i].rotation.y, c.expected[i]) << i;
    }
}

TEST(SliceGeometry, OneLockCopiesAllThreeAngles)
{
    auto slices = Slices(4);
    Lock(slices, 2, 1.5f, -2.5f, 3.5f);
    // The cubic flag is set, but a single lock gives no curve to fit, so its angles are copied to
    // the slices on both sides.
    InterpolateSliceAngles(slices, {}, 1, -1, -1, {});
    EXPECT_EQ(slices[0].rotation, ZQM::CPoint<float>(1.5f, -2.5f, 3.5f));
    EXPECT_EQ(slices[3].rotation, ZQM::CPoint<float>(1.5f, -2.5f, 3.5f));
}

TEST(SliceGeometry, CubicThroughThreeLocksIsSmooth)
{
    auto slices = Slices(5);
    Lock(slices, 0, 0, 0, 0);
    Lock(slices, 2, 0, 1, 0);
    Lock(slices, 4, 0, 0, 0);
    // Linear interpolation would give 0.5 at slice 1. The spline's second derivative is 0 at the
    // ends and -0.75 in the middle, which adds 4 / 16 * 0.75 = 0.1875.
    InterpolateSliceAngles(slices, {}, 1, -1, -1, {});
    // Natural spline through (0,0), (2,1), (4,0): 0.6875 at a quarter of the span.
    EXPECT_FLOAT_EQ(slices[1].rotation.y, 0.6875f);
    EXPECT_FLOAT_EQ(slices[3].rotation.y, 0.6875f);
}

TEST(SliceGeometry, SuggestionsWinWhileInteriorLocksAgree)
{
    std::vector<double> suggestions = {1, 2, 3, 4, 5, 6};
    auto slices = Slices(6);
    for (auto& s : slices)
        s.rotation = ZQM::CPoint<float>(9, 0, 8);
    Lock(slices, 0, 9, 40, 8);  // the first lock may be off
    Lock(slices, 2, 9, 3.05f, 8);
    Lock(slices, 5, 9, 6, 8);
    // The interior lock at slice 2 is 0.05 away from its suggestion 3, so the suggestions are
    // used. They replace the y angle of locked slices too: slice 0 goes from 40 to 1 and slice 2
    // from 3.05 to 3. The x and z angles are not touched by them.
    InterpolateSliceAngles(slices, {}, 0, -1, -1, suggestions);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(slices[i].rotation.y, static_cast<float>(suggestions[i])) << i;
        EXPECT_FLOAT_EQ(slices[i].rotation.x, 9.0f);
        EXPECT_FLOAT_EQ(slices[i].rotation.z, 8.0f);
    }
    // An interior lock off by more than 0.1 interpolates instead.
    auto other = Slices(6);
    Lock(other, 0, 0, 0, 0);
    Lock(other, 2, 0, 3.2f, 0);
    Lock(other, 5, 0, 6, 0);
    // The lock at slice 2 is now 0.2 away from 3. Slice 1 becomes the mean of 0 and 3.2, where the
    // suggestion would have given 2.
    InterpolateSliceAngles(other, {}, 0, -1, -1, suggestions);
    EXPECT_FLOAT_EQ(other[1].rotation.y, 1.6f);
    EXPECT_FLOAT_EQ(other[0].rotation.y, 0.0f);  // locked: unchanged
}

TEST(SliceGeometry, AnchorsOnlyBetweenTwoLocks)
{
    auto slices = Slices(10);
    Lock(slices, 1, 0, 0, 0);
    Lock(slices, 8, 0, 0, 0);
    slices[3].rotation.y = 14;  // anchor at rangeStart - 1 = 3
    slices[9].rotation.y = 99;  // rangeEnd + 1 = 9 is outside the locked range
    // Slice 3 is not locked but acts as a support point because it lies between the locks 1 and 8.
    // Slice 2 is halfway from 0 to 14, and slice 4 is one of five steps from 14 down to 0, so
    // 11.2. Slice 9 loses its 99 and holds the angle of the last lock.
    InterpolateSliceAngles(slices, {}, 0, 4, 8, {});
    EXPECT_FLOAT_EQ(slices[2].rotation.y, 7.0f);
    EXPECT_FLOAT_EQ(slices[3].rotation.y, 14.0f);
    EXPECT_FLOAT_EQ(slices[4].rotation.y, 14.0f * 4 / 5);
    EXPECT_FLOAT_EQ(slices[9].rotation.y, 0.0f);
}

TEST(SliceGeometry, PlacementAlongNormals)
{
    auto flat = Slices(8);
    // The given point goes to the slice one below its third coordinate, here 4 - 1 = 3, and the
    // others follow at unit distance on both sides.
    PlaceSlicesAlongNormals(flat, ZQM::CPoint<float>(3, 4, 4));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(flat[k].centre, ZQM::CPoint<float>(3, 4, static_cast<float>(k + 1))) << k;

    auto turned = Slices(6);
    for (auto& s : turned)
        s.rotation.y = 90;
    // A turn of 90 degrees about y swings the normal from z to x, so the centres now advance in x
    // while z stays. The start slice is 3 - 1 = 2. The steps are compared with a tolerance because
    // they come from float trigonometry.
    PlaceSlicesAlongNormals(turned, ZQM::CPoint<float>(0, 3, 3));
    for (int k = 1; k < 6; ++k) {
        EXPECT_NEAR(turned[k].centre.x - turned[k - 1].centre.x, 1.0f, 1e-5f);
        EXPECT_NEAR(turned[k].centre.z - turned[k - 1].centre.z, 0.0f, 1e-5f);
    }
    EXPECT_EQ(turned[2].centre, ZQM::CPoint<float>(0, 3, 3));
}

TEST(SliceGeometry, OneSliceSeriesStaysInside)
{
    // The panel passes n / 2 = 0 as third coordinate: the start slice would be -1.
    std::vector<ZQM::Slice> one = Slices(1);
    // The start slice is held at 0, so the only slice receives the given point unchanged.
    PlaceSlicesAlongNormals(one, ZQM::CPoint<float>(0.5f, 0, 0));
    EXPECT_EQ(one[0].centre, ZQM::CPoint<float>(0.5f, 0, 0));
    std::vector<ZQM::Slice> none;
    PlaceSlicesAlongNormals(none, ZQM::CPoint<float>(0, 0, 0));
    EXPECT_TRUE(none.empty());
}

TEST(SliceGeometry, PointTakesOnlyVectors)
{
    ZQM::CPoint<float> p;
    const float values[] = {1, 2, 3, 4};
    // A 1 x 3 row is accepted and fills x, y and z in order. A 2 x 2 matrix has no such reading
    // and throws. The conversion back gives a 3 x 1 column.
    p = CBaseMatrix<float>(values, 1, 3);
    EXPECT_EQ(p, ZQM::CPoint<float>(1, 2, 3));
    EXPECT_THROW(p = CBaseMatrix<float>(values, 2, 2), std::runtime_error);
    const CBaseMatrix<float> column = ZQM::CPoint<float>(4, 5, 6);
    EXPECT_EQ(column.GetRows(), 3);
    EXPECT_FLOAT_EQ(column.Get(2, 0), 6);
}

}  // namespace slice_geometry_test
