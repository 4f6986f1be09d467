#include "controls/TrackBarModel.h"

#include <gtest/gtest.h>

TEST(TrackBarModel, ValidatePositionSnapsToTheSpacing)
{
    TRQTrackBarModel model;
    model.SetMinValue(16);
    model.SetMaxValue(992);
    model.SetValueSpacing(16);
    struct Case {
        double in;
        int out;
    } cases[] = {{41, 48}, {40, 32}, {39.6, 32}, {24.4, 16}, {8, 16},   // below the minimum: one step up
                 {1000, 992}, {999.9, 992}, {-0.5, 15}, {500, 496}, {504, 496}, {505, 512}};
    for (const Case& c : cases) {
        EXPECT_EQ(model.ValidatePosition(c.in), c.out) << c.in;
    }
    model.SetPosition(41);
    EXPECT_EQ(model.GetPosition(), 48);
    model.SetPosition(40);
    EXPECT_EQ(model.GetPosition(), 32);
    EXPECT_TRUE(model.KeyDown(TRQTrackBarModel::keyRight));
    EXPECT_EQ(model.GetPosition(), 48);
    // Spacing of 0 or less is ignored.
    model.SetValueSpacing(0);
    EXPECT_EQ(model.GetValueSpacing(), 16);
}

TEST(TrackBarModel, RangeRulesAndChangeEvents)
{
    TRQTrackBarModel model;
    int changes = 0;
    model.OnChange = [&changes]() { ++changes; };
    EXPECT_EQ(model.GetPosition(), 50);
    model.SetMinValue(200);
    EXPECT_EQ(model.GetMaxValue(), 201);
    EXPECT_EQ(model.GetPosition(), 200);
    model.SetMaxValue(-10);
    EXPECT_EQ(model.GetMinValue(), -11);
    EXPECT_EQ(model.GetPosition(), -10);
    EXPECT_EQ(changes, 2);
    model.SetPosition(5);
    EXPECT_EQ(changes, 2);  // positions set by code fire nothing
    model.SetMaxValue(2147483647);
    model.SetMinValue(2147483647);
    EXPECT_LT(model.GetMinValue(), model.GetMaxValue());
    // Clamping setters.
    model.SetValueWidth(-3);
    EXPECT_EQ(model.GetValueWidth(), 0);
    model.SetCaptionHeight(-1);
    EXPECT_EQ(model.GetCaptionHeight(), 0);
    model.SetMarkerWidth(0);
    EXPECT_EQ(model.GetMarkerWidth(), 1);
    model.SetLineHeight(-2);
    EXPECT_EQ(model.GetLineHeight(), 0);
    model.SetPadding(-2);
    EXPECT_EQ(model.GetPadding(), 0);
}

TEST(TrackBarModel, DraggingBeyondTheEnds)
{
    TRQTrackBarModel model;
    int changes = 0;
    model.OnChange = [&changes]() { ++changes; };
    model.MouseDown(true, -40, 20, 150, 40);
    EXPECT_EQ(model.GetPosition(), 0);
    model.MouseMove(true, 400, 20, 150, 40);
    EXPECT_EQ(model.GetPosition(), 100);
    model.MouseMove(true, 400, 20, 150, 40);
    EXPECT_EQ(changes, 3);  // also when the value did not change
    // Without the left button nothing moves.
    model.MouseMove(false, 10, 20, 150, 40);
    EXPECT_EQ(model.GetPosition(), 100);
    EXPECT_EQ(changes, 3);
    // The middle of the track (P 6 … W - VW - 1 = 119) is the middle of the range.
    model.MouseMove(true, 6 + 113 / 2, 20, 150, 40);
    EXPECT_EQ(model.GetPosition(), 50);
    // Disabled: clicks and keys go to OnDisabledClick only.
    int disabled = 0;
    model.OnDisabledClick = [&disabled]() { ++disabled; };
    model.EnableTrackBar = false;
    model.MouseDown(true, 6, 20, 150, 40);
    EXPECT_FALSE(model.KeyDown(TRQTrackBarModel::keyLeft));
    EXPECT_EQ(disabled, 2);
    EXPECT_EQ(model.GetPosition(), 50);
}

TEST(TrackBarModel, ZeroTrackLengthMapsToTheMinimum)
{
    TRQTrackBarModel model;
    model.SetPosition(70);
    // W - VW - P - 1 = 0.
    model.RepositionMarker(6, 37, 40);
    EXPECT_EQ(model.GetPosition(), 0);
    model.Orientation = rqtbVertical;
    model.SetPosition(70);
    model.RepositionMarker(10, 40, 37);
    EXPECT_EQ(model.GetPosition(), 0);
}

TEST(TrackBarModel, VerticalBarsHaveTheMaximumAtTheTop)
{
    TRQTrackBarModel model;
    model.Orientation = rqtbVertical;
    model.MouseDown(true, 20, 0, 40, 150);
    EXPECT_EQ(model.GetPosition(), 100);
    model.MouseMove(true, 20, 500, 40, 150);
    EXPECT_EQ(model.GetPosition(), 0);
    EXPECT_TRUE(model.KeyDown(TRQTrackBarModel::keyUp));
    EXPECT_EQ(model.GetPosition(), 1);
    EXPECT_FALSE(model.KeyDown(TRQTrackBarModel::keyRight));
    const TRQTrackBarLayout layout = model.Layout(40, 150, "", TRQTextMetrics());
    // The marker lies across the track, its centre near the bottom.
    EXPECT_EQ(layout.Marker.Width(), 16);
    EXPECT_EQ(layout.Marker.Height(), 8);
    EXPECT_GT(layout.Marker.Top, 100);
}

TEST(TrackBarModel, TickScale)
{
    TRQTrackBarModel model;
    model.SetMinValue(-180);
    model.SetMaxValue(180);
    model.SetPadding(10);
    model.ValueStyle = tbvsBothEndsOnTop;
    EXPECT_TRUE(model.TickPositions(400).empty());
    model.TickMarkFrequency = 1;
    std::vector<int> ticks = model.TickPositions(400);
    ASSERT_EQ(ticks.size(), 361u);
    EXPECT_EQ(ticks.front(), 10);
    EXPECT_EQ(ticks[1], 11);  // (400 - 20) / 360 = 1.055…
    EXPECT_EQ(ticks.back(), 390);
    // More ticks than pixels: at most one per pixel.
    ticks = model.TickPositions(200);
    EXPECT_EQ(ticks.size(), 181u);
    EXPECT_EQ(ticks.back(), 190);
    // A frequency about as large as the range: one tick.
    model.TickMarkFrequency = 400;
    ticks = model.TickPositions(400);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0], 10);
    model.TickMarkFrequency = 1e-300;
    EXPECT_EQ(model.TickPositions(100).size(), 81u);
}

TEST(TrackBarModel, LayoutOfBothStyles)
{
    TRQTrackBarModel model;
    TRQTextMetrics metrics;
    metrics.Width = [](const std::string& t) { return static_cast<int>(t.size()) * 6; };
    metrics.Height = 12;
    metrics.SmallWidth = [](const std::string& t) { return static_cast<int>(t.size()) * 4; };
    metrics.SmallHeight = 8;
    model.SetLineHeight(4);
    TRQTrackBarLayout layout = model.Layout(150, 40, "Cap", metrics);
    EXPECT_EQ(layout.Line.Left, 6);
    EXPECT_EQ(layout.Line.Right, 120);
    EXPECT_EQ(layout.Line.Top, 18);
    EXPECT_EQ(layout.Line.Bottom, 22);
    // Centre trunc((150 - 30 - 6) * 0.5 + 6) = 63; marker 8 x 16.
    EXPECT_EQ(layout.Marker.Left, 59);
    EXPECT_EQ(layout.Marker.Right, 67);
    EXPECT_EQ(layout.Marker.Top, 12);
    EXPECT_EQ(layout.ValueText.X, 130);
    EXPECT_EQ(layout.ValueText.Y, 14);
    EXPECT_FALSE(layout.PointedMarker);
    model.ValueStyle = tbvsBothEndsOnTop;
    model.SetMinValue(-180);
    model.SetMaxValue(180);
    model.SetPosition(0);
    layout = model.Layout(150, 40, "Cap", metrics);
    EXPECT_TRUE(layout.PointedMarker);
    EXPECT_TRUE(layout.SmallFontLabels);
    EXPECT_EQ(layout.Line.Right, 144);
    EXPECT_EQ(layout.MaxText.X, 150 - 12 - 6);
    EXPECT_EQ(layout.MinText.X, 6);
    EXPECT_EQ(layout.MaxText.Y, 20 - 8 - 3);
    EXPECT_EQ(layout.MarkerApexX, 75);  // trunc((150 - 12) * 0.5 + 6) = 75
    EXPECT_EQ(layout.ValueText.X, 75 - 2);
    // A vertical bar in this style draws only background and frame.
    model.Orientation = rqtbVertical;
    EXPECT_FALSE(model.Layout(40, 150, "", metrics).DrawTrack);
}

TEST(TrackBarModel, FocusColours)
{
    EXPECT_EQ(DarkenTrackBarColor(0x00FF00), 0x009B00u);
    EXPECT_EQ(DarkenTrackBarColor(0xEEEEEE), 0x8A8A8Au);
    EXPECT_EQ(DarkenTrackBarColor(0x203040), 0x000000u);
}

// A value wider than its column's room (the contrast bar's "100" in a narrow
// window) moves left until it ends inside the bar, never into the line; one
// that fits keeps its place 10 pixels into the column.
TEST(TrackBarModel, AWideValueIsNotCutAtTheRightEdge)
{
    TRQTrackBarModel model;
    TRQTextMetrics metrics;
    metrics.Height = 12;
    model.SetMinValue(-100);
    model.SetMaxValue(100);
    struct Case {
        int glyph;  // pixels per character
        int position;
        int expectedX;
    };
    // Bar 150 wide, value column 30 (120..150).
    const Case cases[] = {
        {6, 50, 130},   // "50": 12 pixels, fits after 130
        {6, 100, 130},  // "100": 18 pixels, ends at 148 from 130: fits
        {9, 100, 122},  // 27 pixels: from 130 it would run to 157, so 150 - 27 - 1
        {12, 100, 120}, // 36 pixels: no further left than the column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.glyph << " " << c.position);
        metrics.Width = [g = c.glyph](const std::string& t) { return static_cast<int>(t.size()) * g; };
        model.SetPosition(c.position);
        const TRQTrackBarLayout layout = model.Layout(150, 40, "", metrics);
        EXPECT_EQ(layout.ValueText.X, c.expectedX);
    }
}
