// The slice navigator's model: mappings between pixels, scout units and
// slices, the slice polylines from the location map, the mouse's drag states
// 0..6 with the events they raise, the hit tests, label texts and anchors,
// the indicator text and the drawing plans.

#include <gtest/gtest.h>

#include <cmath>

#include "volume/ScoutPanelModel.h"

namespace scout_panel_model_test {

namespace {

// n slices whose location map puts slice s at x = s * 255 / (n - 1) on every
// row (straight vertical courses).
TZQMSliceScoutInfo StraightScout(int n)
{
    TZQMSliceScoutInfo info;
    info.SliceCount = n;
    // One row of n entries for each of the 256 scout rows, so slice s in a given row is at row * n
    // + s. The array is handed to TIntPtr below and not deleted here.
    int* map = new int[256 * std::size_t(n)];
    for (int row = 0; row < 256; ++row) {
        for (int s = 0; s < n; ++s) {
            // A single slice sits at 0, which avoids dividing by n - 1 = 0. The division drops the
            // fraction: with n = 9, slice 2 lies at 63, slice 4 at 127 and slice 6 at 191, values
            // that later tests rely on.
            map[row * n + s] = n > 1 ? s * 255 / (n - 1) : 0;
        }
    }
    info.SliceMap = TIntPtr(map);
    return info;
}

// Builds a measurement whose id comes from the start column: a start at x = 40 gives "m-40". Two
// measurements in one test therefore need different start columns. The label sits at 200,200, away
// from the lines used below, so a press on a line does not hit it.
TZQM3DMeasurement Measurement(TPoint start, TPoint end, double length = 12.5)
{
    TZQM3DMeasurement m;
    m.Guid = "m-" + std::to_string(start.X);
    m.NavStartPos.Pos = start;
    m.NavEndPos.Pos = end;
    m.Length = length;
    m.LengthPos.Pos = TPoint{200, 200};
    return m;
}

// Holds a model whose handlers write each event as a short text into one list, so that a test can
// compare both the content and the order of events. Label moves are also kept as markers, because
// their anchor flags do not show in the text.
struct Model : ::testing::Test
{
    Model()
    {
        // The 20 rows below the image area hold the angle button; a y of 270 in the mouse tests
        // lies there.
        model.SetSize(256, 276);  // a 256 x 256 image area: pixels = scout units
        model.SetEnabled(true);
        // A made-up font of 6 pixels per character and 12 pixels height, so that label sizes do
        // not depend on installed fonts.
        model.MeasureText = [](const std::string& text, const TZQM3DMeasurementFont&) {
            return TPoint{static_cast<int>(text.size()) * 6, 12};
        };
        model.NewGuid = [] { return std::string("new-guid"); };
        model.OnSliceChange = [this](int type, bool byUser) { events.push_back("slice " + std::to_string(model.GetActiveSlice()) + (byUser ? " user" : "") + " t" + std::to_string(type)); };
        model.OnSliceChangeEnd = [this](int) { events.push_back("end"); };
        model.OnAdd3DMeasurement = [this](const std::string& g, TPoint a, TPoint b) {
            events.push_back("add " + g + " " + std::to_string(a.X) + "," + std::to_string(a.Y) + " " +
                             std::to_string(b.X) + "," + std::to_string(b.Y));
        };
        model.OnChangeActive3DMeasurement = [this](const std::string& g) {
            events.push_back("active '" + g + "'");
            // The model reports which measurement should be active and this handler sets the
            // flags, as an owner of the list would. An empty id matches none of them and so clears
            // them all.
            for (auto& m : model.Measurements) m.Active = m.Guid == g;
        };
        model.OnMove3DMeasurement = [this](const std::string& g, TPoint a, TPoint b) {
            events.push_back("move " + g + " " + std::to_string(a.X) + "," + std::to_string(a.Y) + " " +
                             std::to_string(b.X) + "," + std::to_string(b.Y));
        };
        model.OnMove3DMeasurementText = [this](const std::string& g, const TZQMRectPosMarker& p) {
            labels.push_back(p);
            events.push_back("label " + g);
        };
        model.OnEdit3DMeasurementText = [this](const std::string& g) { events.push_back("edit " + g); };
    }
    TZQMSliceScoutPanelModel model;
    std::vector<std::string> events;
    std::vector<TZQMRectPosMarker> labels;
};

TEST_F(Model, ScoutUnitsMapBothWays)
{
    struct Case
    {
        int w, h, x, y, sx, sy;
    };
    // The mapping is x * 256 / width with the fraction dropped: 99 of 100 gives 253.44, so 253,
    // and 1 of 100 gives 2.56, so 2. The far edge is not clamped, so 300 of 300 gives 256.
    const Case cases[] = {{256, 256, 0, 0, 0, 0},      {256, 256, 255, 255, 255, 255}, {512, 128, 256, 64, 128, 128},
                          {100, 100, 50, 25, 128, 64}, {100, 100, 99, 1, 253, 2},      {300, 200, 300, 200, 256, 256}};
    for (const Case& c : cases) {
        const TPoint s = TZQMSliceScoutPanelModel::PixelToScout(c.x, c.y, c.w, c.h);
        EXPECT_EQ(s, (TPoint{c.sx, c.sy})) << c.w << "x" << c.h << " " << c.x << "," << c.y;
    }
    // The way back multiplies by the size and divides by 256: 128 * 100 / 256 = 50 and 255 * 512 /
    // 256 = 510.
    EXPECT_EQ(TZQMSliceScoutPanelModel::ScoutToPixel(128, 256, 100, 50), (TPoint{50, 50}));
    EXPECT_EQ(TZQMSliceScoutPanelModel::ScoutToPixel(0, 255, 512, 512), (TPoint{0, 510}));
}

TEST_F(Model, SlicesAndColumnsWithoutRays)
{
    TZQMSliceScoutInfo info;
    info.SliceCount = 10;
    model.SetSliceScoutInfo(info);
    // Ten slices over 200 pixels are 20 pixels apart, so slice 5 starts at 100.
    EXPECT_EQ(model.SliceToX(5, 200), 100);
    EXPECT_EQ(model.XToSlice(0), 0);
    // The last column must give the last index, 9, and not the slice count.
    EXPECT_EQ(model.XToSlice(255), 9);
    model.MinSelectIndex = 5;
    EXPECT_EQ(model.XToSlice(0), 5);
    // The lower limit of 5 is still set here, so taking 0 as a real maximum would leave no slice
    // to select.
    model.MaxSelectIndex = 0;
    EXPECT_EQ(model.XToSlice(250), 9) << "0: no upper limit";
    model.MaxSelectIndex = 7;
    EXPECT_EQ(model.XToSlice(250), 7);
    // Picking without rays stores a location in slice units.
    EXPECT_EQ(model.LocateSliceAt(128, 64), 5);
    EXPECT_EQ(model.ActiveLocation, TRangePoint3D({5, 2, 5}, {-1, -1, -1}, {-1, -1, -1}));
}

TEST_F(Model, ScoutChangeClampsTheActiveSliceAndRange)
{
    model.SetSliceScoutInfo(StraightScout(20));
    // Slice 15 exists among 20 slices but not among the 10 set later, which is what the reset to
    // -1 depends on.
    model.SetActiveSlice(15);
    // A range with its ends reversed is refused, and no range is set, as the -1 shows.
    EXPECT_FALSE(model.SetVisibleSliceRange(5, 3));
    EXPECT_EQ(model.FirstVisible(), -1);
    EXPECT_TRUE(model.SetVisibleSliceRange(4, 12));
    model.SetSliceScoutInfo(StraightScout(10));
    // An active slice that no longer exists is dropped, not moved to the nearest one. The range is
    // treated differently: 4 to 12 still overlaps the ten slices and is cut to 4 to 9.
    EXPECT_EQ(model.GetActiveSlice(), -1);
    EXPECT_EQ(model.FirstVisible(), 4);
    EXPECT_EQ(model.LastVisible(), 9);
    // The range 9 to 9 lies wholly beyond the five slices set next, so nothing is left to cut and
    // the range is removed.
    model.SetVisibleSliceRange(9, 9);
    model.SetSliceScoutInfo(StraightScout(5));
    EXPECT_EQ(model.FirstVisible(), -1);
}

TEST_F(Model, IndicatorTextParts)
{
    model.SetSliceScoutInfo(StraightScout(20));
    EXPECT_EQ(model.IndicatorText(), "Unknown area");
    model.SetArea(1);
    // Angles arrive as text, here with a decimal comma, and must be read as 2.5 all the same.
    model.SetSliceAngles(std::vector<std::string>(20, "2,5"));
    model.SetActiveSlice(11);
    // 0.25 is exact in binary, so it is a true tie at one decimal place; the expected text takes
    // the lower digit, 0.2.
    model.SetPhysicalSliceThickness(0.25);
    EXPECT_EQ(model.IndicatorText(), "Mandibular Left Molar, Image=12, Angle = 2.5 \xC2\xB0, S.Thick=0.2mm");
    // An angle that is not a number drops its own part of the text and leaves the other parts in
    // place.
    model.SetSliceAngles(std::vector<std::string>(20, "x"));
    EXPECT_EQ(model.IndicatorText(), "Mandibular Left Molar, Image=12, S.Thick=0.2mm");
}

TEST_F(Model, PolylinesFollowTheMapAndDropJumps)
{
    TZQMSliceScoutInfo info = StraightScout(9);  // slice s at x = s * 255 / 8
    model.SetSliceScoutInfo(info);
    std::vector<TPoint> line;
    ASSERT_TRUE(model.BuildSlicePolyline(4, true, line, 255, 255));
    // 65 points correspond to every fourth row from 0 to 252, which is 64 rows, plus row 255.
    ASSERT_EQ(line.size(), 65u);
    EXPECT_EQ(line.front(), (TPoint{127, 0}));
    // Row 255 lies on y = 255, outside the rectangle: the line ends on the
    // last pixel row.
    EXPECT_EQ(line.back(), (TPoint{127, 254}));
    std::vector<TPoint> up;
    ASSERT_TRUE(model.BuildSlicePolyline(4, false, up, 255, 255));
    // With the flag false the same course runs from bottom to top, so that two courses can be
    // joined into one closed outline.
    EXPECT_EQ(up.front(), (TPoint{127, 254}));
    // A course that jumps by more than four slice widths below the middle
    // loses those points and ends straight down.
    int* map = info.SliceMap.Get();
    // Moves the course of slice 4 from 127 to 0 for the lowest 56 rows. That jump is larger than
    // four slice widths, 4 * 255 / 9 = 113.
    for (int row = 200; row < 256; ++row) {
        map[row * 9 + 4] = 0;
    }
    // Emptied first, so that the last point checked comes from this call.
    line.clear();
    ASSERT_TRUE(model.BuildSlicePolyline(4, true, line, 255, 255));
    EXPECT_EQ(line.back(), (TPoint{127, 254}));
    // Markers beyond the count are skipped; below 0 too.
    EXPECT_FALSE(model.BuildSlicePolyline(9, true, line, 255, 255));
    EXPECT_FALSE(model.BuildSlicePolyline(-1, true, line, 255, 255));
    // Without a map: a vertical line at the slice's column.
    TZQMSliceScoutInfo plain;
    plain.SliceCount = 10;
    model.SetSliceScoutInfo(plain);
    line.clear();
    ASSERT_TRUE(model.BuildSlicePolyline(5, true, line, 200, 100));
    // The column is 5 * 200 / 10 = 100. This line ends at y = 100, the full height, whereas a
    // course from the map stops one row earlier.
    EXPECT_EQ(line, (std::vector<TPoint>{{100, 0}, {100, 100}}));
}

TEST_F(Model, MarkerPlanHonoursTheFlagsAndStacksLabels)
{
    model.SetSliceScoutInfo(StraightScout(9));
    model.Markers().Add(2, kClRed);
    model.Markers().Add(2, kClBlue);
    model.Markers().Add(5, 0x00FF00);
    // Index 12 is beyond the nine slices, so four markers are added and three are planned.
    model.Markers().Add(12, 0x00FF00);  // outlived a scout change: skipped
    model.ShowIndexesOnMarkers = true;
    auto plan = model.MarkerPlan(255, 255, 10, [](const std::string& t) { return int(t.size()) * 6; });
    ASSERT_EQ(plan.size(), 3u);
    // The label stands one text height above the bottom, 255 - 10 = 245, and one pixel to the
    // right of the slice's column at 63.
    EXPECT_EQ(plan[0].LabelAt, (TPoint{64, 245}));
    EXPECT_EQ(plan[1].LabelAt, (TPoint{64, 235})) << "same x: one row higher";
    // Labels count from one, so slice 2 is labelled 3.
    EXPECT_EQ(plan[1].Label, "3");
    model.ShowBookmarks = false;
    // Without bookmarks the red marker is gone and the blue one comes first. No function for
    // measuring text is needed here, so null is passed.
    plan = model.MarkerPlan(255, 255, 10, nullptr);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].Colour, kClBlue);
    // All ten rows are occupied up to x = 100, so a label at 50 finds no free one.
    std::vector<int> rows(10, 100);
    EXPECT_EQ(TZQMSliceScoutPanelModel::FindFreeLabelRow(rows, 50), 0) << "all taken: row 0 again";
}

TEST_F(Model, MaskCoversRunsOfUnacceptedSlices)
{
    model.SetSliceScoutInfo(StraightScout(9));
    // The unaccepted runs are slice 0 alone and slices 3 to 4. A list shorter than the slice count
    // must not be read past its end.
    model.AcceptedSlices = {false, true, true, false, false, true};  // 6..8 missing: accepted
    const auto polygons = model.UnacceptedMaskPlan(255, 255);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].front(), (TPoint{0, 0}));
    // A run that starts at the left border needs two corner points there, followed by the 65
    // points of one slice course.
    EXPECT_EQ(polygons[0].size(), 2u + 65u);
    // A run inside the image is bounded by a course on each side, 65 + 65 points.
    EXPECT_EQ(polygons[1].size(), 130u);
    // With no accepted slice there is no course to follow, so the mask becomes one plain rectangle
    // up to the last pixel, 254.
    model.AcceptedSlices.assign(9, false);
    const auto all = model.UnacceptedMaskPlan(255, 255);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (std::vector<TPoint>{{0, 0}, {0, 254}, {254, 254}, {254, 0}}));
    // All slices are still unaccepted here, so the empty plan comes from the flag alone.
    model.HideUnacceptedSlices = false;
    EXPECT_TRUE(model.UnacceptedMaskPlan(255, 255).empty());
}

TEST_F(Model, DragState1PicksSlicesAndEnds)
{
    model.SetSliceScoutInfo(StraightScout(9));
    // The first argument is the button, 0 for the left one, and the second tells whether it is a
    // double click.
    EXPECT_TRUE(model.MouseDown(0, false, 128, 100));
    EXPECT_EQ(model.DragState(), sdsSlice);
    model.MouseMove(true, 160, 100);
    // A drag may leave the window, so x = 900 is held at 255, the last column. That gives 255 /
    // 256 * 9 = 8.96, rounded to 9 and then limited to slice 8.
    model.MouseMove(true, 900, 100);  // held inside the image area
    EXPECT_EQ(model.MousePosition(), (TPoint{255, 100}));
    model.MouseUp(0, 255, 100);
    EXPECT_EQ(model.DragState(), sdsNone);
    // Without rays: round(x / 256 * 9) (4.5 rounds up), clamped to the last.
    EXPECT_EQ(events, (std::vector<std::string>{"slice 5 user t0", "slice 6 user t0", "slice 8 user t0", "end"}));
    // With the registry value 1 every pick reports, within one slice too.
    events.clear();
    model.ActiveLocationType = [] { return 1; };
    // 250 and 251 both end on slice 8, yet two events are expected, because the exact location has
    // changed even though the slice has not.
    model.MouseDown(0, false, 250, 10);
    model.MouseMove(true, 251, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"slice 8 user t1", "slice 8 user t1"}));
}

TEST_F(Model, DisabledOrEmptyNavigatorsIgnoreTheMouse)
{
    model.SetSliceScoutInfo(StraightScout(9));
    // A disabled navigator refuses the press although it has slices to pick.
    model.SetEnabled(false);
    EXPECT_FALSE(model.MouseDown(0, false, 10, 10));
    EXPECT_EQ(model.Cursor(), crDefault);
    model.SetEnabled(true);
    // An empty scout has no slices, so a press on the image area starts no drag.
    model.SetSliceScoutInfo(TZQMSliceScoutInfo());
    EXPECT_FALSE(model.MouseDown(0, false, 10, 10));
    EXPECT_EQ(model.DragState(), sdsNone);
    // The angle button still works: state 2, toggles the dial on release over it.
    model.ShowAngleButton = true;
    // The press returns false and still starts a drag state, so the return value must not be taken
    // to mean that nothing happened.
    EXPECT_FALSE(model.MouseDown(0, false, 250, 270));
    EXPECT_EQ(model.DragState(), sdsAngleButton);
    model.MouseUp(0, 250, 270);
    EXPECT_TRUE(model.DialShown);
    model.MouseDown(0, false, 250, 270);
    // The release must also be over the button. The dial was shown before, so a toggle here would
    // have hidden it.
    model.MouseUp(0, 10, 270);
    EXPECT_TRUE(model.DialShown) << "released beside the button";
}

TEST_F(Model, DragStates3To6OnAMeasurement)
{
    model.SetSliceScoutInfo(StraightScout(9));
    model.AcceptedSlices.assign(9, true);
    model.Measurements = {Measurement({40, 40}, {120, 100})};
    const std::string guid = model.Measurements[0].Guid;
    // 3: start point (within 4 units), moved and released over an accepted slice.
    EXPECT_TRUE(model.MouseDown(0, false, 42, 41));
    EXPECT_EQ(model.DragState(), sdsStartPoint);
    // The grip's distance from the point, 42 - 40 and 41 - 40, is kept so that the point does not
    // jump under the mouse.
    EXPECT_EQ(model.DragOffset(), (TPoint{2, 1}));
    model.MouseMove(true, 62, 51);
    model.MouseUp(0, 62, 51);
    // The new start is the mouse minus the offset, 62 - 2 and 51 - 1. The end point stays where it
    // was.
    EXPECT_EQ(events.back(), "move " + guid + " 60,50 120,100");
    // 4: the end point released outside the image area reports nothing.
    events.clear();
    model.MouseDown(0, false, 121, 100);
    EXPECT_EQ(model.DragState(), sdsEndPoint);
    model.MouseUp(0, 121, 270);
    // The press makes the measurement active as before, but no move follows, because y = 270 is
    // below the image area.
    EXPECT_EQ(events, (std::vector<std::string>{"active '" + guid + "'"}));
    EXPECT_EQ(model.DragState(), sdsNone);
    // 5: on the line.
    model.MouseDown(0, false, 80, 70);
    EXPECT_EQ(model.DragState(), sdsLine);
    model.MouseUp(0, 80, 70);
    // 6: the label, dragged into the right half, double-click edits.
    const TPoint size = model.LabelSize(model.Measurements[0], false);
    model.MouseDown(0, true, 202, 203);
    ASSERT_EQ(model.DragState(), sdsLabel);
    EXPECT_EQ(model.DragOffset(), (TPoint{2, 3}));
    // Minus the offset this puts the label's top left at 128,17. 128 is the first column of the
    // right half, and the next move to 129 gives 127, the last column of the left half.
    model.MouseMove(true, 130, 20);
    ASSERT_EQ(labels.size(), 1u);
    // top-left 128,17: the right edge becomes the anchor.
    EXPECT_FALSE(labels[0].alignLeft);
    EXPECT_TRUE(labels[0].alignTop);
    // With the right edge as anchor, x is the left edge plus the width.
    EXPECT_EQ(labels[0].x, 128 + size.X);
    EXPECT_EQ(labels[0].y, 17);
    model.MouseMove(true, 129, 20);
    EXPECT_TRUE(labels[1].alignLeft) << "top-left 127: left edge";
    model.MouseUp(0, 129, 20);
    // The press was a double click, so the request to edit comes with the release, after the label
    // moves.
    EXPECT_EQ(events.back(), "edit " + guid);
    // A press beside every measurement clears the active one and picks a slice.
    events.clear();
    model.MouseDown(0, false, 250, 250);
    // Deselecting has to come before the slice change; the press then goes on as a normal slice
    // drag.
    EXPECT_EQ(events.front(), "active ''");
    EXPECT_EQ(model.DragState(), sdsSlice);
}

TEST_F(Model, HitTestOfTheLineByDistance)
{
    model.SetSliceScoutInfo(StraightScout(9));
    model.Measurements = {Measurement({20, 20}, {220, 120})};
    // On the line y = 20 + (x - 20) / 2: at x = 120 the line is at y = 70.
    const struct
    {
        int x, y;
        TZQMScoutDragState part;
    } cases[] = {{120, 74, sdsLine}, {120, 75, sdsNone}, {120, 66, sdsLine}, {23, 22, sdsStartPoint},
                 {224, 120, sdsEndPoint}, {225, 120, sdsNone}};
    for (const auto& c : cases) {
        EXPECT_EQ(model.HitTest3DMeasurement(c.x, c.y).Part, c.part) << c.x << "," << c.y;
    }
}

TEST_F(Model, MeasureModeTakesTwoClicksOverAcceptedSlices)
{
    model.SetSliceScoutInfo(StraightScout(9));
    model.AcceptedSlices = {true, true, true, true, false, true, true, true, true};
    model.Measurements = {Measurement({40, 40}, {120, 100})};
    // One measurement is active beforehand, so that entering measure mode has something to clear.
    model.Measurements[0].Active = true;
    EXPECT_TRUE(model.SetMeasureMode(true));
    EXPECT_EQ(events, (std::vector<std::string>{"active ''"}));
    events.clear();
    EXPECT_EQ(model.Cursor(), kMeas3DNoDrawCursor);
    // 110 / 256 * 9 = 3.87, which rounds to slice 4, the one slice not accepted. The later clicks
    // at 32 and 224 fall on slices 1 and 8.
    model.MouseDown(0, false, 110, 50);  // slice 4: not accepted, no start
    EXPECT_EQ(model.RubberBandStart(), (TPoint{-1, -1}));
    model.MouseDown(0, false, 32, 50);
    EXPECT_EQ(model.RubberBandStart(), (TPoint{32, 50}));
    // The move has no button held: the line is drawn between two separate clicks, not by dragging.
    model.MouseMove(false, 60, 60);
    EXPECT_EQ(model.Cursor(), kMeas3DDrawCursor);
    model.MouseDown(0, false, 224, 60);
    // The new measurement must be added before it is made active, or the owner would be asked to
    // activate an id it does not know yet.
    EXPECT_EQ(events, (std::vector<std::string>{"add new-guid 32,50 224,60", "active 'new-guid'"}));
    // The start returns to -1,-1, so the next click begins a new measurement.
    EXPECT_EQ(model.RubberBandStart(), (TPoint{-1, -1}));
    // No context menu from a right release in measure mode; outside it, yes.
    EXPECT_FALSE(model.MouseUp(1, 10, 10));
    model.SetMeasureMode(false);
    // The return value of a right release tells the caller whether to open the context menu.
    EXPECT_TRUE(model.MouseUp(1, 10, 10));
}

TEST_F(Model, LabelTextsInBothUnits)
{
    TZQM3DMeasurement m = Measurement({0, 0}, {1, 1}, 12.5);
    // The tilde marks a length whose ends the user has not both adjusted; once both flags are set
    // it becomes an equals sign.
    EXPECT_EQ(model.LabelText(m, false), "~12.5 mm");
    // With the second argument true, a question mark takes the place of the number.
    EXPECT_EQ(model.LabelText(m, true), "~? mm");
    m.UserAdjustedStart = m.UserAdjustedEnd = true;
    model.MeasurementUnit = 1;
    // 12.5 mm / 25.4 = 0.492 inch, shown with two decimals, while millimetres have one.
    EXPECT_EQ(model.LabelText(m, false), "=0.49 inch");
    // The anchor 100,50 is the label's lower right corner here, so the size of 30 x 10 is
    // subtracted from it.
    EXPECT_EQ(TZQMSliceScoutPanelModel::LabelTopLeft(false, false, TPoint{30, 10}, TPoint{100, 50}),
              (TPoint{70, 40}));
}

TEST_F(Model, DialAndBandAndRangeLimits)
{
    model.SetSliceScoutInfo(StraightScout(9));
    model.SetSliceAngles(std::vector<std::string>(9, "30"));
    model.SetActiveSlice(4);
    TScoutDial dial = model.Dial();
    ASSERT_TRUE(dial.HasAngle);
    // The point fits a circle of radius 32 around 32,48: 32 + 32 * sin 30 = 48 and 48 - 32 * cos
    // 30 = 20.3, cut to 20.
    EXPECT_EQ(dial.AnglePoint, (TPoint{48, 20}));
    EXPECT_EQ(dial.First, dial.AnglePoint);
    model.SetSliceAngles(std::vector<std::string>(9, "-30"));
    dial = model.Dial();
    // For a negative angle the two ends change places: the arc starts at the zero mark 32,16 and
    // ends at the angle's point. First is thus the end further to the right in both cases.
    EXPECT_EQ(dial.First, (TPoint{32, 16}));
    EXPECT_EQ(dial.Second, (TPoint{16, 20}));
    model.SliceThicknessValue = 4;
    const auto band = model.ThicknessBand(255, 255);
    ASSERT_TRUE(band.Shown);
    // The band reaches half the thickness to each side of active slice 4, so from slice 2 at 2 *
    // 255 / 8 = 63 to slice 6 at 191.
    EXPECT_EQ(band.TopFrom, 63);
    EXPECT_EQ(band.TopTo, 191);
    int lower = 0, upper = 0;
    // The limits come back as slice indices, just as they were set, and not as pixel columns.
    model.SetVisibleSliceRange(2, 6);
    ASSERT_TRUE(model.RangeLimits(lower, upper));
    EXPECT_EQ(lower, 2);
    EXPECT_EQ(upper, 6);
}

}  // namespace

}  // namespace scout_panel_model_test
