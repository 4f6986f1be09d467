// The volume slice panel's slice records: the start state, carrying the
// adjusted rotation between slices, locks, and the interpolation keyword.

#include <gtest/gtest.h>

#include "volume/ImagePanel3DModel.h"
#include "volume/VolumeRegistryValues.h"

namespace {

using P = ZQM::CPoint<float>;

// Without frame sizes the slice count stands in for width and height. The centre is the exact
// half, 5 / 2 = 2.5, while the start index is the whole-number half, 2.
TEST(PanelSlices, FiveImagesStartAtTheMiddleWithCentresInTheFrames)
{
    TImagePanel3DSlices slices;
    slices.Reset(5);
    EXPECT_EQ(slices.GetSliceIndex(), 2);
    ASSERT_EQ(slices.GetSliceCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(slices.GetSlices()[std::size_t(i)].centre, P(2.5f, 2.5f, float(i)));
        EXPECT_EQ(slices.GetSlices()[std::size_t(i)].imageIndex, i);
    }
    // Valid indices run from 0 to 4 here, so one step past either end is refused with false.
    EXPECT_FALSE(slices.SetSliceIndex(5));
    EXPECT_FALSE(slices.SetSliceIndex(-1));
    EXPECT_TRUE(slices.SetSliceIndex(4));
}

// Going from 3 to 7 passes the locked slices 5 and 6. Slice 5 is met first and its angle wins,
// although 6 lies nearer to the target.
TEST(PanelSlices, MovingCarriesTheLockedRotationNearestTheOldIndex)
{
    TImagePanel3DSlices slices;
    slices.Reset(10);
    slices.SetSliceRotation(5, P(0, 5, 0));
    slices.SetSliceLocked(5, true);
    slices.SetSliceRotation(6, P(0, 6, 0));
    slices.SetSliceLocked(6, true);
    // Reset(10) starts at slice 5, which is now locked and would refuse SetRotation, so the test
    // first moves to the unlocked slice 3.
    ASSERT_TRUE(slices.SetSliceIndex(3));
    ASSERT_TRUE(slices.SetRotation(P(0, 1, 0)));
    ASSERT_TRUE(slices.SetSliceIndex(7));
    EXPECT_EQ(slices.GetRotation(), P(0, 5, 0));
    // Without a locked slice on the way the rotation stays.
    ASSERT_TRUE(slices.SetSliceIndex(9));
    EXPECT_EQ(slices.GetRotation(), P(0, 5, 0));
}

TEST(PanelSlices, ALockedSliceRefusesRotationAndLockingKeepsTheAngle)
{
    TImagePanel3DSlices slices;
    slices.Reset(4);
    ASSERT_TRUE(slices.SetRotation(P(0, 12, 0)));
    // Reset(4) starts at slice 2, so locking writes the panel's 12 degrees into the record of
    // slice 2.
    slices.LockCurrentSlice();
    EXPECT_TRUE(slices.GetCurrentSliceLocked());
    EXPECT_EQ(slices.GetSliceRotation(2), P(0, 12, 0));
    EXPECT_FALSE(slices.SetRotation(P(0, 30, 0)));
    EXPECT_EQ(slices.GetRotation(), P(0, 12, 0));
    slices.UnlockCurrentSlice();
    EXPECT_TRUE(slices.SetRotation(P(0, 30, 0)));
}

TEST(PanelSlices, InterpolationFillsTheUnlockedAnglesAndDisablingResetsThem)
{
    TImagePanel3DSlices slices;
    slices.Reset(9);
    // Locked slices 1 (0 degrees) and 7 (12 degrees): linear between them.
    slices.SetSliceRotation(1, P(0, 0, 0));
    slices.SetSliceLocked(1, true);
    slices.SetSliceRotation(7, P(0, 12, 0));
    slices.SetSliceLocked(7, true);
    std::vector<double> angles;
    // The angles vector is an output: it gets one entry per slice when interpolation is switched
    // on and is emptied when it is switched off.
    ASSERT_TRUE(slices.ApplyInterpolation(true, angles, {}, -1, -1, 0));
    ASSERT_EQ(angles.size(), 9u);
    // Slice 4 is halfway from 1 to 7: 12 * (4 - 1) / (7 - 1) = 6.
    EXPECT_NEAR(angles[4], 6.0, 1e-4);
    EXPECT_TRUE(slices.GetInterpolationActive());
    ASSERT_TRUE(slices.ApplyInterpolation(false, angles, {}, -1, -1, 0));
    EXPECT_TRUE(angles.empty());
    // Only the unlocked slice falls back to zero; the locked slice 7 keeps its 12 degrees.
    EXPECT_EQ(slices.GetSliceRotation(4), P());
    EXPECT_EQ(slices.GetSliceRotation(7), P(0, 12, 0));
    // With interpolation the rotation follows each slice's own angle.
    ASSERT_TRUE(slices.ApplyInterpolation(true, angles, {}, -1, -1, 0));
    ASSERT_TRUE(slices.SetSliceIndex(6));
    // 12 * (6 - 1) / (7 - 1) = 10.
    EXPECT_NEAR(slices.GetRotation().y, 10.0f, 1e-4);
}

TEST(PanelSlices, TheReferenceAnchorsTheMiddleSlice)
{
    TImagePanel3DSlices slices;
    slices.Reset(8);
    slices.SetReference(3, 2.5);
    // Slice n/2 - 1 stands at (x, n/2, n/2); unturned slices one unit apart in z.
    EXPECT_EQ(slices.GetSlices()[3].centre, P(2.5f, 4.0f, 4.0f));
    EXPECT_EQ(slices.GetSlices()[4].centre, P(2.5f, 4.0f, 5.0f));
    // A reference outside the slices leaves the centres.
    TImagePanel3DSlices other;
    other.Reset(8);
    // With 8 slices the last index is 7, so 8 is just outside.
    other.SetReference(8, 2.5);
    EXPECT_EQ(other.GetSlices()[3].centre, P(4.0f, 4.0f, 3.0f));
}

TEST(PanelSlices, FramesWiderThanTheStackCentreTheSlicesInTheirFrames)
{
    TImagePanel3DSlices slices;
    slices.Reset(12, 64, 48);
    EXPECT_EQ(slices.GetSliceIndex(), 6);
    EXPECT_EQ(slices.GetSlices()[0].centre, P(32.0f, 24.0f, 0.0f));
    EXPECT_EQ(slices.GetSlices()[11].centre, P(32.0f, 24.0f, 11.0f));
    // The reference stands at the middle row and the middle frame.
    slices.SetReference(5, 30.0);
    // The middle frame is 12 / 2 = 6, so slice 5 moves from z 5 to z 6 and its neighbour follows
    // to 7.
    EXPECT_EQ(slices.GetSlices()[5].centre, P(30.0f, 24.0f, 6.0f));
    EXPECT_EQ(slices.GetSlices()[6].centre, P(30.0f, 24.0f, 7.0f));
}

TEST(InterpolationKeyword, ExactCaseAfterTrimming)
{
    const struct
    {
        const char* value;
        // A keyword that is not recognised gives back the stored method, so the rows with wrong
        // case store the value that a match would change.
        unsigned char stored, expected;
    } cases[] = {{"LinearInterpolation", 1, 0},
                 {"CubicSplineInterpolation", 0, 1},
                 {"  CubicSplineInterpolation \t", 0, 1},
                 {"cubicsplineinterpolation", 0, 0},
                 {"linearinterpolation", 1, 1},
                 {"", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SliceInterpolationMethodOf(c.value, c.stored), c.expected) << "'" << c.value << "'";
    }
}

}  // namespace
