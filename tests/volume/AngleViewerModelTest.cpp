// The slice-angle curve's geometry: rows of angles, the angle texts, the
// visible band, the curve samples and the lock marks with their hit test.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "volume/AngleViewerModel.h"

namespace {

TEST(AngleViewerRows, DefaultRangeOnAHundredRowStrip)
{
    TZQMAngleViewerModel model;
    // Rows count downwards from the largest angle: row = (30 - angle) / 60 * height for the
    // default range of -30 to 30. An angle of 15 gives 15 / 60 * 100 = 25, and -30 gives 100, one
    // past the last row of the strip.
    const std::pair<double, int> cases[] = {{-15, 75}, {0, 50}, {15, 25}, {30, 0}, {-30, 100}};
    for (const auto& [angle, row] : cases) {
        EXPECT_EQ(model.AngleToRow(angle, 100), row) << angle;
    }
}

TEST(AngleViewerRows, ARangeWithoutWidthGivesTheMiddleRowNotADivisionByZero)
{
    TZQMAngleViewerModel model;
    model.MinAngle = model.MaxAngle = 10.0;
    // The answer is half the height, whatever the angle: 100 gives 50 and 80 gives 40.
    EXPECT_EQ(model.AngleToRow(10.0, 100), 50);
    EXPECT_EQ(model.AngleToRow(-40.0, 80), 40);
}

TEST(AngleViewerTexts, EitherSeparatorAndZeroForText)
{
    // The old single value is replaced, and the list takes the length of the texts. Text that is
    // not a number counts as 0 and does not fail the call.
    std::vector<double> values{7.0};
    const std::vector<std::string> texts{"1.5", "2,5", "x"};
    TZQMAngleViewerModel::SetSliceAngles(values, &texts);
    EXPECT_EQ(values, (std::vector<double>{1.5, 2.5, 0.0}));
    TZQMAngleViewerModel::SetSliceAngles(values, nullptr);
    EXPECT_EQ(values.size(), 3u) << "no list keeps the values";
}

TEST(AngleViewerBand, ClampsOrDrawsNothing)
{
    struct Case
    {
        double begin, end;
        bool drawn;
        int x1, x2;
    };
    // Indicators are fractions of width - 1, clamped to 0..1: with 101 columns, 0.3 gives 30 and
    // 2.0 gives 100. A reversed band, or one wholly outside, is not drawn.
    const Case cases[] = {{-1, -1, false, 0, 0},
                          {-0.2, 0.3, true, 0, 30},
                          {0.6, 0.4, false, 0, 0},
                          {1.2, 1.5, false, 0, 0},
                          {0.5, 2.0, true, 50, 100}};
    for (const Case& c : cases) {
        TZQMAngleViewerModel model;
        model.VisibleAreaBeginIndicator = c.begin;
        model.VisibleAreaEndIndicator = c.end;
        int x1 = -1, x2 = -1;
        ASSERT_EQ(model.VisibleBand(101, x1, x2), c.drawn) << c.begin << ".." << c.end;
        // The columns are compared only for a drawn band.
        if (c.drawn) {
            EXPECT_EQ(x1, c.x1);
            EXPECT_EQ(x2, c.x2);
        }
    }
}

TEST(AngleViewerCurve, SamplesOneValuePerColumnClampedIntoTheRange)
{
    TZQMAngleViewerModel model;
    EXPECT_TRUE(model.CurvePoints({}, 100, 100).empty());
    // A single value is a horizontal line over the whole width.
    const auto flat = model.CurvePoints({15.0}, 100, 100);
    ASSERT_EQ(flat.size(), 100u);
    EXPECT_EQ(flat.front().Y, 25);
    EXPECT_EQ(flat.back().Y, 25);
    // Out of range and NaN go to the edges.
    const auto clamped = model.CurvePoints({50.0, std::numeric_limits<double>::quiet_NaN()}, 4, 100);
    ASSERT_EQ(clamped.size(), 4u);
    EXPECT_EQ(clamped[0].Y, 0);    // index round(0) = 0: 50 -> MaxAngle
    EXPECT_EQ(clamped[3].Y, 100);  // index round(3/4) = 1: NaN -> MinAngle
    // The last column shows index round((n-1)(w-1)/w).
    const auto ramp = model.CurvePoints({-30, -15, 0, 15, 30}, 10, 100);
    // With five values on ten columns, column 9 takes index round(4 * 9 / 10) = round(3.6) = 4,
    // the last value.
    EXPECT_EQ(ramp[9].Y, model.AngleToRow(30, 100));
    EXPECT_EQ(ramp[1].Y, model.AngleToRow(-30, 100));  // round(0.4) = 0
}

TEST(AngleViewerLocks, HitTestOfTheLastOfFiveMarks)
{
    TZQMAngleViewerModel model;
    model.Locks = {false, false, false, false, true};
    // Marks are spread over width - 1: index 4 of 0..4 lands on column 100.
    EXPECT_EQ(model.LockPosInView(4, 101), 100);
    struct Case
    {
        int x, y, slice;
    };
    // The mark is hit from column 96 to 104, four to each side of 100, and from row 91 to 99. The
    // points just outside give -1.
    const Case cases[] = {{96, 95, 4}, {95, 95, -1}, {100, 90, -1}, {100, 91, 4}, {104, 99, 4}, {105, 99, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(model.LockAt(c.x, c.y, 101, 100), c.slice) << c.x << "," << c.y;
    }
}

TEST(AngleViewerLocks, ASingleFlagSitsInColumnZero)
{
    TZQMAngleViewerModel model;
    // A single flag leaves no interval to divide the width by, so its position is fixed at column
    // 0.
    model.Locks = {true};
    EXPECT_EQ(model.LockPosInView(0, 101), 0);
    EXPECT_EQ(model.LockAt(3, 99, 101, 100), 0);
}

}  // namespace
