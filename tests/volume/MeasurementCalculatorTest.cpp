// 3D measurements: the geometry of the two end points along their navigator
// rays, and the calculator that keeps the measurement records up to date.

#include "volume/MeasurementCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "volume/ProcessingErrorLog.h"

namespace measurement_calculator_test {

namespace {

constexpr int N = 256;

// Slice s is the plane z = s.
TFloatArrayInfo FlatPlanes(int n, float shift = 0.0f)
{
    TFloatArrayInfo planes;
    planes.Count = n * 9;
    planes.Data = CASafePtr<float>(static_cast<std::size_t>(planes.Count));
    for (int s = 0; s < n; ++s) {
        const float z = static_cast<float>(s) + shift;
        const float values[9] = {0, 0, z, float(n), 0, z, 0, float(n), z};
        std::copy(values, values + 9, planes.Data.Get() + s * 9);
    }
    return planes;
}

// Pixel (x, y): A = (x, y, 128) / N; B lies 12.8 voxels further in x and
// 8.96 less in z, so the ray runs obliquely through the slices.
CASafePtr<float> ObliqueRays()
{
    CASafePtr<float> rays(static_cast<std::size_t>(256 * 256 * 6));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float* r = rays.Get() + (y * 256 + x) * 6;
            r[0] = x / float(N);
            r[1] = y / float(N);
            r[2] = 0.5f;
            r[3] = r[0] + 0.05f;
            r[4] = r[1];
            r[5] = r[2] - 0.035f;
        }
    // The last pixel of row 0 reaches x = 256; row 3 has no rays.
    rays.Get()[255 * 6] = 1.0f;
    rays.Get()[255 * 6 + 3] = 1.05f;
    for (int x = 0; x < 256; ++x)
        std::fill(rays.Get() + (3 * 256 + x) * 6, rays.Get() + (3 * 256 + x) * 6 + 6, -1.0f);
    return rays;
}

const float kRayLength = std::sqrt(12.8f * 12.8f + 8.96f * 8.96f);

ZQMCalculate3DMeasurementLength Geometry(const TFloatArrayInfo& planes, const CASafePtr<float>& rays)
{
    return ZQMCalculate3DMeasurementLength(planes.Data, planes.Count, rays, 0, N - 1, N, 60.0f);
}

const vec2<float> kNoPick(-1, -1);


TEST(MeasurementGeometry, FirstPointLiesAtNTimesA)
{
    const auto planes = FlatPlanes(N);
    auto geometry = Geometry(planes, ObliqueRays());
    // The pick of the first call is not used.
    geometry.SetPoint(0, vec2<float>(100, 50), vec2<float>(10, 10));
    geometry.SetPoint(1, vec2<float>(200, 50), kNoPick);
    const auto result = geometry.GetResult();
    EXPECT_FLOAT_EQ(result.ends[0].slicePosition, 128.0f);
    EXPECT_FLOAT_EQ(result.ends[0].point.x, 100.0f);
    EXPECT_FLOAT_EQ(result.ends[0].point.z, 128.0f);
    EXPECT_FLOAT_EQ(result.ends[0].currentPosition.x, 100.5f);
    EXPECT_FLOAT_EQ(result.ends[0].currentPosition.y, 50.5f);
    EXPECT_FLOAT_EQ(result.ends[1].navigatorPoint.x, 200.0f);
    // 100 voxels at 60 / 256 each.
    EXPECT_FLOAT_EQ(result.length, 100.0f * 60.0f / 256.0f);
}

TEST(MeasurementGeometry, PicksAreClampedToSixtyUnitsAlongTheRay)
{
    const auto planes = FlatPlanes(N);
    auto geometry = Geometry(planes, ObliqueRays());
    geometry.SetPoint(0, vec2<float>(100, 50), kNoPick);
    // A pick at x = 0 lies 7.8 ray steps away: clamped to 60 / |R1 - R0|.
    geometry.SetPoint(0, vec2<float>(100, 50), vec2<float>(0, 50));
    const auto end = geometry.GetResult().ends[0];
    const float tMax = 60.0f / kRayLength;
    EXPECT_NEAR(end.outerLimit.x, 100.0f - 12.8f * tMax, 1e-3f);
    EXPECT_NEAR(end.innerLimit.x, 100.0f + 12.8f * tMax, 1e-3f);
    EXPECT_NEAR(end.currentPosition.x, end.outerLimit.x + 0.5f, 1e-3f);
    EXPECT_NEAR(end.slicePosition, 128.0f + 8.96f * tMax, 1e-3f);
    // The ray point 60 units from N * A, projected onto its nearest slice.
    EXPECT_FLOAT_EQ(end.point.z, std::round(128.0f + 8.96f * tMax));
}

TEST(MeasurementGeometry, SmallMovesAreIgnoredAndSliceZeroIsValid)
{
    const auto planes = FlatPlanes(N, 128.0f);  // N * A lies on slice 0's plane
    auto geometry = Geometry(planes, ObliqueRays());
    geometry.SetPoint(0, vec2<float>(100, 50), kNoPick);
    geometry.SetPoint(0, vec2<float>(100.4f, 50.2f), kNoPick);  // moved by less than half a pixel
    const auto end = geometry.GetResult().ends[0];
    EXPECT_FLOAT_EQ(end.navigatorPoint.x, 100.0f);
    EXPECT_FLOAT_EQ(end.slicePosition, 0.0f);
    EXPECT_FLOAT_EQ(end.point.z, 128.0f);
    EXPECT_FALSE(end.point.HasNaN());
}

TEST(MeasurementGeometry, LengthOfTheWholeVolume)
{
    const auto planes = FlatPlanes(N);
    auto geometry = Geometry(planes, ObliqueRays());
    geometry.SetPoint(0, vec2<float>(0, 0), kNoPick);
    geometry.SetPoint(1, vec2<float>(255, 0), kNoPick);  // A.x = 1: 256 voxels away
    EXPECT_FLOAT_EQ(geometry.GetResult().length, 60.0f);
}

TEST(MeasurementGeometry, FailuresThrow)
{
    const auto planes = FlatPlanes(N);
    {
        auto geometry = Geometry(planes, ObliqueRays());
        EXPECT_THROW(geometry.SetPoint(0, vec2<float>(10, 3), kNoPick), std::runtime_error);  // no ray
    }
    {
        auto geometry = Geometry(planes, CASafePtr<float>());
        EXPECT_THROW(geometry.SetPoint(0, vec2<float>(10, 10), kNoPick), std::runtime_error);
    }
    {
        // Fewer planes than slices: the search would read past the array.
        ZQMCalculate3DMeasurementLength geometry(planes.Data, 9 * 100, ObliqueRays(), 0, N - 1, N, 60.0f);
        EXPECT_THROW(geometry.SetPoint(0, vec2<float>(10, 10), kNoPick), std::runtime_error);
    }
}


struct CalculatorFixture : ::testing::Test {
    TZQM3DMeasurementCalculator calculator;
    std::vector<TRQError> errors;
    int changes = 0;
    CASafePtr<float> rays = ObliqueRays();

    void SetUp() override
    {
        calculator.OnError = [this](void*, TRQError& e) { errors.push_back(e); };
        calculator.OnChange = [this](void*) { ++changes; };
        calculator.SetSliceCount(N);
        calculator.SetVolumeSize(60.0);
        calculator.SetRayGrid(rays);
        calculator.SetSlicePlanes(FlatPlanes(N));
    }
};


TEST_F(CalculatorFixture, AddedMeasurementIsCalculatedWhenRead)
{
    calculator.AddMeasurement("m1", TPoint{100, 50}, TPoint{200, 50});
    // Not initialised: the record comes back as stored.
    EXPECT_EQ(calculator.GetMeasurement(0).SliceStartPos.SliceIndex, -1);
    ASSERT_TRUE(calculator.Initialize());
    const TZQM3DMeasurement m = calculator.GetMeasurement(0);
    EXPECT_EQ(m.Guid, "m1");
    EXPECT_EQ(m.SliceStartPos.SliceIndex, 128);
    EXPECT_EQ(m.SliceStartPos.CurrentPos, (TPoint{100, 50}));
    EXPECT_EQ(m.NavEndPos.Pos, (TPoint{200, 50}));
    EXPECT_DOUBLE_EQ(m.NavEndPos.Coord.X, 200.0);
    EXPECT_NEAR(m.Length, 23.4375, 1e-4);
    EXPECT_EQ(m.LengthPos.Pos, (TPoint{150, 50}));
    EXPECT_FALSE(m.LengthPos.AlignLeft);
    EXPECT_TRUE(m.LengthPos.AlignTop);
    EXPECT_EQ(m.Color, static_cast<TZQMColor>(clBlue));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CalculatorFixture, SliceIndexIsTheSliceThePointIsPlacedIn)
{
    calculator.AddMeasurement("m1", TPoint{100, 50}, TPoint{200, 50});
    calculator.Initialize();
    calculator.GetMeasurement(0);
    // x = 82 lies 18 / 12.8 ray steps away: z = 128 + 12.6 = 140.6, placed on slice 141.
    ASSERT_TRUE(calculator.SetStartSlicePoint("m1", 82, 50));
    const TZQM3DMeasurement m = calculator.GetMeasurement(0);
    EXPECT_EQ(m.SliceStartPos.SliceIndex, 141);
    EXPECT_DOUBLE_EQ(m.NavStartPos.Coord.Z, 141.0);
    EXPECT_EQ(m.SliceStartPos.CurrentPos, (TPoint{82, 50}));
    EXPECT_TRUE(m.UserAdjustedStart);
}

TEST_F(CalculatorFixture, ReloadKeepsTheUserAdjustedPicks)
{
    calculator.AddMeasurement("m1", TPoint{100, 50}, TPoint{200, 50});
    calculator.Initialize();
    calculator.GetMeasurement(0);
    calculator.SetStartSlicePoint("m1", 82, 50);
    const TZQM3DMeasurementVector stored = calculator.GetMeasurements();
    ASSERT_EQ(stored[0].SliceStartPos.SliceIndex, 141);
    // Loading the stored records re-initialises: fresh geometry objects.
    calculator.SetMeasurements(stored);
    const TZQM3DMeasurement reloaded = calculator.GetMeasurement(0);
    EXPECT_EQ(reloaded.SliceStartPos.SliceIndex, 141);
    EXPECT_EQ(reloaded.SliceStartPos.CurrentPos, (TPoint{82, 50}));
    EXPECT_TRUE(reloaded.UserAdjustedStart);
    // The end point was never adjusted: back on its ray's point N * A.
    EXPECT_EQ(reloaded.SliceEndPos.SliceIndex, 128);
    // A new navigator position drops the pick.
    calculator.SetNavigatorPoints("m1", TPoint{120, 50}, TPoint{200, 50});
    EXPECT_FALSE(calculator.GetMeasurement(0).UserAdjustedStart);
}

TEST_F(CalculatorFixture, MovedPlanesRecalculateInPlace)
{
    calculator.AddMeasurement("m1", TPoint{100, 50}, TPoint{200, 50});
    calculator.Initialize();
    EXPECT_EQ(calculator.GetMeasurement(0).SliceStartPos.SliceIndex, 128);
    calculator.SetSlicePlanes(FlatPlanes(N, 10.0f));  // same count, new values
    const TZQM3DMeasurement m = calculator.GetMeasurement(0);
    EXPECT_EQ(m.SliceStartPos.SliceIndex, 118);
    EXPECT_TRUE(calculator.IsInitialized());
}

TEST_F(CalculatorFixture, CalculationFailuresAreReported)
{
    calculator.AddMeasurement("m1", TPoint{10, 3}, TPoint{20, 3});  // row 3 has no rays
    calculator.Initialize();
    calculator.GetMeasurement(0);
    calculator.GetMeasurement(0);
    ASSERT_EQ(errors.size(), 2u);  // every read tries again
    EXPECT_EQ(errors[0].ErrorMessage.Message, "3D measurement calculation failed.");
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TZQM3DMeasurementCalculator");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "UpdateResults");
    // Without a handler the error is logged silently.
    calculator.OnError = nullptr;
    ClearSilentErrorLog();
    calculator.GetMeasurement(0);
    ASSERT_EQ(GetSilentErrorLog().size(), 1u);
    EXPECT_TRUE(GetSilentErrorLog()[0].ErrorMessage.Silent);
}

TEST_F(CalculatorFixture, ActiveMeasurementAndEvents)
{
    calculator.AddMeasurement("a", TPoint{10, 10}, TPoint{20, 20});
    calculator.AddMeasurement("b", TPoint{30, 30}, TPoint{40, 40});
    calculator.SetActive("zzz");
    EXPECT_EQ(changes, 0);
    calculator.SetActive("b");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(calculator.GetActiveGuid(), "b");
    EXPECT_TRUE(calculator.GetActiveMeasurement().Active);
    calculator.SetColor(0x00FF00);
    EXPECT_EQ(calculator.GetMeasurement(1).TextColor, 0x00FF00);
    calculator.DeleteActive();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(calculator.GetCount(), 1);
    EXPECT_EQ(calculator.GetActiveGuid(), "");
    calculator.SetActive("a");
    calculator.DeleteActive();
    EXPECT_EQ(calculator.GetCount(), 0);
    EXPECT_EQ(changes, 4);
    // Out of range: default records with a new guid each time.
    EXPECT_NE(calculator.GetMeasurement(-1).Guid, calculator.GetMeasurement(0).Guid);
    EXPECT_FALSE(calculator.SetNavigatorPoints("none", TPoint{}, TPoint{}));
}

TEST_F(CalculatorFixture, LengthLabelIsKeptOnTheNavigator)
{
    calculator.AddMeasurement("m", TPoint{10, 10}, TPoint{20, 20});
    struct Case {
        int x;
        bool alignLeft;
        int stored;
    };
    const Case cases[] = {{300, false, 256}, {300, true, 300}, {-5, true, 0}, {-5, false, -5}};
    for (const Case& c : cases) {
        ASSERT_TRUE(calculator.SetLengthPos("m", TZQMRectPosMarker{c.x, c.x, c.alignLeft, c.alignLeft}));
        const auto m = calculator.GetMeasurement(0);
        EXPECT_EQ(m.LengthPos.Pos.X, c.stored) << c.x << " " << c.alignLeft;
        EXPECT_EQ(m.LengthPos.Pos.Y, c.stored);
    }
}

TEST_F(CalculatorFixture, FontsByGuid)
{
    calculator.AddMeasurement("m", TPoint{10, 10}, TPoint{20, 20});
    TZQM3DMeasurementFont font;
    font.Name = "Serif";
    font.Size = 12;
    EXPECT_TRUE(calculator.SetFont("m", font));
    TZQM3DMeasurementFont read;
    EXPECT_TRUE(calculator.GetFont("m", read));
    EXPECT_EQ(read.Name, "Serif");
    EXPECT_FALSE(calculator.GetFont("x", read));
    EXPECT_EQ(read.Name, "Tahoma");  // reset to the defaults
}

}  // namespace

}  // namespace measurement_calculator_test
