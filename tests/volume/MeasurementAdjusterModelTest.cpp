// The 3D measurement adjuster's geometry: the two views and their order,
// strip offsets, screen and image pixels, the ray hit at 3 and 3.1 pixels,
// and what presses mean.

#include <gtest/gtest.h>

#include "volume/MeasurementAdjusterModel.h"

namespace {

TZQM3DMeasurementAdjusterModel Model(int n, int startX, int endX)
{
    TZQM3DMeasurementAdjusterModel model;
    model.SliceCount = n;
    model.Measurement.Guid = "g";
    model.Measurement.NavStartPos.Pos = TPoint{startX, 10};
    model.Measurement.NavEndPos.Pos = TPoint{endX, 10};
    model.Measurement.SliceStartPos.SliceIndex = 3;
    model.Measurement.SliceStartPos.InnerLimitPos = TPoint{40, 10};
    model.Measurement.SliceStartPos.OuterLimitPos = TPoint{60, 90};
    model.Measurement.SliceStartPos.CurrentPos = TPoint{50, 50};
    model.Measurement.SliceEndPos.SliceIndex = 7;
    model.Measurement.SliceEndPos.InnerLimitPos = TPoint{2, 0};
    model.Measurement.SliceEndPos.OuterLimitPos = TPoint{2, 99};
    model.Measurement.SliceEndPos.CurrentPos = TPoint{2, 40};
    return model;
}

TEST(MeasurementAdjusterLayout, ViewsFollowTheNavigatorOrderAndCentreTheirStrips)
{
    TZQM3DMeasurementAdjusterModel model = Model(100, 20, 30);
    model.Layout(4, 4, 404, 284);  // n = min(200, 140) = 140
    EXPECT_EQ(model.StartView.Rect.Left, 4);
    EXPECT_EQ(model.StartView.Rect.Right, 144);
    EXPECT_EQ(model.StartView.Rect.Bottom, 284);
    EXPECT_EQ(model.EndView.Rect.Left, 144);
    EXPECT_DOUBLE_EQ(model.Zoom, 2.8);
    EXPECT_EQ(model.StartView.Offset, 25) << "(40 + 60) / 2 - 100 / 4";
    EXPECT_EQ(model.EndView.Offset, 0) << "clamped at 0";
    // Start right of the end: the views swap; equal x keeps the start left.
    TZQM3DMeasurementAdjusterModel swapped = Model(100, 50, 30);
    swapped.Layout(4, 4, 404, 284);
    EXPECT_EQ(swapped.StartView.Rect.Left, 144);
    TZQM3DMeasurementAdjusterModel equal = Model(100, 30, 30);
    equal.Layout(4, 4, 404, 284);
    EXPECT_EQ(equal.StartView.Rect.Left, 4);
    // No slices: zoom 1.
    TZQM3DMeasurementAdjusterModel empty = Model(0, 1, 2);
    empty.Layout(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(empty.Zoom, 1.0);
}

TEST(MeasurementAdjusterRay, ThreePixelsHitAndThreePointOneMiss)
{
    TZQM3DMeasurementSlicePos pos;
    pos.InnerLimitPos = TPoint{0, 0};
    pos.OuterLimitPos = TPoint{40, 30};  // slope 3/4: unit normal (3, -4) / 5
    // Distance |0.75 x - y| / 1.25 from (20, 15) straight down.
    EXPECT_TRUE(TZQM3DMeasurementAdjusterModel::RayHit(pos, 20, 11.25));
    EXPECT_FALSE(TZQM3DMeasurementAdjusterModel::RayHit(pos, 20, 11.125));
    // A vertical segment hits anywhere in its box grown by 3.
    TZQM3DMeasurementSlicePos vertical;
    vertical.InnerLimitPos = TPoint{10, 0};
    vertical.OuterLimitPos = TPoint{10, 50};
    EXPECT_TRUE(TZQM3DMeasurementAdjusterModel::RayHit(vertical, 13, 53));
    EXPECT_FALSE(TZQM3DMeasurementAdjusterModel::RayHit(vertical, 13.5, 20));
}

TEST(MeasurementAdjusterPress, RayPicksThePointElseTheViewsSlice)
{
    TZQM3DMeasurementAdjusterModel model = Model(100, 20, 30);
    model.Layout(0, 0, 200, 200);  // n = 100, zoom 2, views 100 x 200
    // The start ray passes (50, 50) in image pixels: screen ((50 - 25) * 2, 100).
    auto press = model.Press(50, 100);
    EXPECT_EQ(press.Action, TZQM3DMeasurementAdjusterModel::actPointPicked);
    EXPECT_TRUE(press.StartPoint);
    EXPECT_EQ(press.X, 50);
    EXPECT_EQ(press.Y, 50);
    press = model.Press(90, 20);
    EXPECT_EQ(press.Action, TZQM3DMeasurementAdjusterModel::actSliceClicked);
    EXPECT_EQ(press.Slice, 3);
    // The border between the views belongs to the start view (checked first).
    press = model.Press(100, 199);
    EXPECT_EQ(press.Action, TZQM3DMeasurementAdjusterModel::actSliceClicked);
    EXPECT_EQ(press.Slice, 3);
    // The end view's vertical ray at x 2 (offset 0): screen x 100 + 4.
    press = model.Press(104, 80);
    EXPECT_EQ(press.Action, TZQM3DMeasurementAdjusterModel::actPointPicked);
    EXPECT_FALSE(press.StartPoint);
    EXPECT_EQ(model.Press(250, 10).Action, TZQM3DMeasurementAdjusterModel::actNone);
    // Views without a size take no input.
    TZQM3DMeasurementAdjusterModel tiny = Model(100, 20, 30);
    tiny.Layout(4, 4, 5, 10);  // a panel less than 10 pixels wide
    EXPECT_EQ(tiny.Press(4, 4).Action, TZQM3DMeasurementAdjusterModel::actNone);
}

}  // namespace
