/*
 * Drives the overlay through simulated mouse, key and dialog input and checks what it stores,
 * draws, repaints and reports. Most tests pick a tool on a fixture, click or drag at fixed pixels,
 * and then compare the overlay's XML, its undo names, its event counters and the operations
 * recorded from a repaint. Dialogs are answered by callbacks that must be set before the click
 * that opens them. Pure rules, such as mouse forwarding, cursor numbers and orientation angles,
 * are checked as tables. The last tests build the overlay on a hand-made platform to watch its
 * cursor registration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OverlayTestSupport.h"
#include "graphics/GraphicMeasureLine.h"
#include "support/ErrorCodes.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts recorded lines with exactly these end points, in either direction, so a test does not
// depend on which end is drawn first.
int LinesBetween(const std::vector<TCanvasOp>& ops, int x1, int y1, int x2, int y2)
{
    int n = 0;
    for (const TCanvasOp& op : ops)
        if (op.kind == TCanvasOp::LineOp &&
            ((op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2) ||
             (op.x1 == x2 && op.y1 == y2 && op.x2 == x1 && op.y2 == y1)))
            ++n;
    return n;
}

// Records the rectangles the control asks to have repainted and ignores every other request. The
// tests create it after the fixture, so it dies first and has to be detached from the control
// before that.
class TCountingHost : public IRQControlHost
{
public:
    int Invalidated = 0;
    // The drag test empties this list between moves to see the rectangles of a single move; the
    // counter above is independent of it.
    std::vector<TRect> Rects;
    void InvalidateRect(const TRect& r) override
    {
        ++Invalidated;
        Rects.push_back(r);
    }
    void UpdateNow() override {}
    void ControlCursorChanged(TRQGraphicControl*) override {}
    void SetMouseCapture(TRQGraphicControl*) override {}
    void ReleaseMouseCapture() override {}
    int GetClientWidth() const override { return 400; }
    int GetClientHeight() const override { return 300; }
};

} // namespace

TEST(OverlayGraphics, LineWidthIsHeldInItsRange)
{
    TOverlayFixture f;
    // Pairs of requested and resulting width. Values are pulled to the nearer end of 1 to 150 and
    // not refused, so -5 gives 1 and 400 gives 150.
    const int cases[][2] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {150, 150}, {400, 150}};
    for (const auto& c : cases) {
        f.Overlay->SetLineWidth(c[0]);
        EXPECT_EQ(f.Overlay->GetLineWidth(), c[1]) << c[0];
    }
}

TEST(OverlayGraphics, KindsOfGraphicTypes)
{
    // The comparison is case-sensitive, as "line" gives 0 like an unknown type. Text and
    // MeasureText share a kind. The numbers agree with the drawing tools used in these tests, for
    // example 9 for MeasureMultiLine.
    const std::pair<const char*, int> cases[] = {
        {"FreeLine", 1}, {"Line", 2},         {"Arrow", 3},     {"Rectangle", 4}, {"Circle", 5},
        {"Text", 6},     {"MeasureText", 6},  {"Angle", 7},     {"MeasureMultiLine", 9},
        {"MeasureLine", 10}, {"BallMarker", 11}, {"Implant", 12}, {"MeasureImplant", 14},
        {"Unknown", 0},  {"", 0},             {"line", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TOverlayGraphics::KindOfType(c.first), c.second) << c.first;
}

TEST(OverlayGraphics, OrientationAngles)
{
    const double cases[][3] = {{0, -90, 180}, {1, 90, 0},   {2, -90, 0}, {3, 90, 180}, {4, 180, 0},
                               {5, 0, 180},   {6, 180, 180}, {7, 0, 0},   {9, 0, 0},    {-1, 0, 0}};
    for (const auto& c : cases) {
        // Start values that occur nowhere in the table, so an output that is left unset is
        // noticed. That matters most for numbers outside the range, which must give 0 and 0.
        double a = 99, b = 99;
        TOverlayGraphics::OrientationAngles(static_cast<int>(c[0]), a, b);
        EXPECT_EQ(a, c[1]) << c[0];
        EXPECT_EQ(b, c[2]) << c[0];
    }
    TOverlayFixture f;
    f.Overlay->SetImageOrientation(9);
    EXPECT_EQ(f.Overlay->GetLayer().GetTransformation().GetAngleAroundZ(), 0.0);
    // Orientation 4 turns by 180 degrees; the layer holds the angle in radians, hence pi.
    f.Overlay->SetImageOrientation(4);
    EXPECT_NEAR(f.Overlay->GetLayer().GetTransformation().GetAngleAroundZ(), M_PI, 1e-12);
}

TEST(OverlayGraphics, ScaleUnitAndCalibrationSettings)
{
    TOverlayFixture f;
    // The scale is given in percent and the layer holds a factor: 250 becomes 2.5.
    f.Overlay->SetImageScale(250.0);
    EXPECT_DOUBLE_EQ(f.Overlay->GetLayer().GetScaleX(), 2.5);
    // The same value again does not touch the layer.
    f.Overlay->SetGraphicSizeFactor(0.5);
    f.Overlay->SetImageScale(250.0);
    EXPECT_DOUBLE_EQ(f.Overlay->GetLayer().GetScaleY(), 2.5);

    // Even when marked as uncalibrated, the pixel size is taken over. The checks after the unit
    // changes show that changing the unit leaves it alone.
    f.Overlay->SetCalibration(false, 0.1, 0.2);
    f.Overlay->SetMeasurementUnit(1);
    EXPECT_EQ(f.Overlay->GetLayer().GetMeasureUnit(), "inch");
    // Lengths are kept in millimetres and divided for display, by 25.4 for inch and by 1 for mm.
    EXPECT_DOUBLE_EQ(f.Overlay->GetLayer().GetUnitDivisor(), 25.4);
    EXPECT_DOUBLE_EQ(f.Overlay->GetPixelWidth(), 0.1);
    EXPECT_DOUBLE_EQ(f.Overlay->GetPixelHeight(), 0.2);
    f.Overlay->SetMeasurementUnit(0);
    EXPECT_EQ(f.Overlay->GetLayer().GetMeasureUnit(), "mm");
    EXPECT_DOUBLE_EQ(f.Overlay->GetLayer().GetUnitDivisor(), 1.0);

    // Uncalibrated XML keeps the pixel size the view gave.
    f.Overlay->SetXml("<overlay_graphics/>");
    EXPECT_DOUBLE_EQ(f.Overlay->GetPixelWidth(), 0.1);
}

TEST(OverlayGraphics, BallMarkersAloneAreNoGraphics)
{
    TOverlayFixture f;
    f.Tool(11);
    f.Click(10, 10);
    f.Click(30, 30);
    ASSERT_TRUE(Has(f.Xml(), "BallMarker"));
    // Markers are stored in the XML but do not count as graphics, so HasGraphics cannot be used to
    // tell whether the XML is empty.
    EXPECT_FALSE(f.Overlay->HasGraphics());
    f.Tool(2);
    f.Click(50, 50);
    f.Click(90, 50);
    EXPECT_TRUE(f.Overlay->HasGraphics());
    // Deleting all but the markers keeps them.
    f.Overlay->DeleteAll(false);
    EXPECT_FALSE(f.Overlay->HasGraphics());
    EXPECT_TRUE(Has(f.Xml(), "BallMarker"));
    EXPECT_EQ(f.LastUndo(), "delete all graphics");
}

// Each tool draws its graphic from a scripted sequence of mouse input and
// leaves one "draw" undo step.
TEST(OverlayGraphics, EveryToolDrawsItsGraphic)
{
    struct Case
    {
        int Tool;
        std::vector<std::pair<int, int>> Clicks;
        const char* Type;
    };
    // The type Line is searched with its quotes, since a bare Line would also be found in FreeLine
    // or MeasureLine. Angle needs a third click. The text, calibration and implant tools have
    // tests of their own because they depend on a dialog or a listener.
    const Case cases[] = {
        {1, {{10, 10}, {60, 40}}, "FreeLine"},
        {2, {{10, 10}, {110, 10}}, "\"Line\""},
        {3, {{10, 10}, {110, 60}}, "Arrow"},
        {4, {{10, 10}, {110, 60}}, "Rectangle"},
        {5, {{100, 100}, {140, 100}}, "Circle"},
        {7, {{10, 10}, {100, 10}, {100, 90}}, "Angle"},
        {9, {{10, 10}, {210, 10}}, "MeasureMultiLine"},
        {11, {{10, 10}, {30, 30}}, "BallMarker"},
        {14, {{10, 10}, {60, 110}}, "MeasureImplant"},
    };
    for (const Case& c : cases) {
        TOverlayFixture f;
        f.Tool(c.Tool);
        for (std::size_t i = 0; i < c.Clicks.size(); ++i) {
            if (i > 0) { // the rubber band shows the graphic being drawn
                EXPECT_FALSE(f.Paint().empty()) << c.Tool << " at point " << i;
            }
            // Every press of a drawing tool is kept by the overlay.
            EXPECT_TRUE(f.Click(c.Clicks[i].first, c.Clicks[i].second)) << c.Tool;
            // Moves halfway to the next point, so the paint at the start of the next round finds a
            // graphic still being drawn.
            if (i + 1 < c.Clicks.size())
                f.Move((c.Clicks[i].first + c.Clicks[i + 1].first) / 2, (c.Clicks[i].second + c.Clicks[i + 1].second) / 2);
        }
        EXPECT_TRUE(Has(f.Xml(), c.Type)) << c.Tool << " " << f.Xml();
        // However many clicks a tool takes, the graphic is reported as added once, when it is
        // complete.
        EXPECT_EQ(f.Added, 1) << c.Tool;
        EXPECT_GE(f.Modified, 1) << c.Tool;
        // Ball markers have no draw name of their own.
        if (c.Tool != 11) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix "draw".
            EXPECT_EQ(f.LastUndo().rfind("draw", 0), 0u) << c.Tool << " " << f.LastUndo();
        }
        EXPECT_FALSE(f.Paint().empty()) << c.Tool;
        // A single undo has to remove the whole graphic; the clicks in between must not leave
        // steps of their own.
        ASSERT_TRUE(f.Overlay->Undo()) << c.Tool;
        EXPECT_FALSE(Has(f.Xml(), c.Type)) << c.Tool;
    }
}

TEST(OverlayGraphics, MultiLineMeasureContinuesWithTheRightButton)
{
    TOverlayFixture f;
    f.Overlay->SetCalibration(true, 0.1, 0.1);
    f.Tool(9);
    f.Click(10, 10);
    f.Move(60, 10);
    f.Click(110, 10, mbRight); // ends the first segment, starts the next
    // The right button closes a segment but not the measurement, so nothing has been added yet.
    EXPECT_EQ(f.Added, 0);
    f.Move(110, 50);
    f.Click(110, 110); // ends the measurement
    EXPECT_EQ(f.Added, 1);
    // Two segments of 100 pixels at 0.1 mm: a total label of 20 mm.
    const std::vector<TCanvasOp> ops = f.Paint();
    EXPECT_EQ(LinesBetween(ops, 10, 10, 110, 10), 1);
    EXPECT_EQ(LinesBetween(ops, 110, 10, 110, 110), 1);
    bool total = false;
    for (const TCanvasOp& op : ops)
        total = total || (op.kind == TCanvasOp::TextOp && Has(op.text, "20"));
    // 100 + 100 pixels at 0.1 mm make 20 mm. Looking for "20" leaves the label's number format and
    // unit open.
    EXPECT_TRUE(total);
}

TEST(OverlayGraphics, RubberBandRepaintsAndLeavesNothingBehind)
{
    // Line, arrow, calibration line and length measurement: the band runs
    // from the first point to the mouse, earlier bands are gone.
    for (int tool : {2, 3, 9}) {
        TOverlayFixture f;
        f.Tool(tool);
        f.Click(10, 10);
        // Attached after the first click, so the count covers just the two moves that follow.
        TCountingHost host;
        f.Overlay->GetControl()->AttachHost(&host);
        f.Move(50, 50);
        f.Move(200, 20);
        // Every move while drawing repaints the layer.
        EXPECT_GE(host.Invalidated, 2) << tool;
        // Detached before the host goes out of scope; otherwise the control would keep a dangling
        // pointer.
        f.Overlay->GetControl()->AttachHost(nullptr);
        std::vector<TCanvasOp> ops = f.Paint();
        EXPECT_EQ(LinesBetween(ops, 10, 10, 200, 20), 1) << tool;
        EXPECT_EQ(LinesBetween(ops, 10, 10, 50, 50), 0) << tool;
        f.Click(300, 100);
        ops = f.Paint();
        EXPECT_EQ(LinesBetween(ops, 10, 10, 300, 100), 1) << tool;
        // The last band must vanish when the second click fixes the line, or the picture would
        // show two lines.
        EXPECT_EQ(LinesBetween(ops, 10, 10, 200, 20), 0) << tool;
    }
}

TEST(OverlayGraphics, ForwardingRule)
{
    using M = TOVGMouseMessage;
    using E = TOVGForwardSideEffect;
    struct Case
    {
        TOVGForwardInput In;
        TOVGForwardDecision Out;
    };
    // Starts from an input with mouse editing on and applies one row's changes, so a row lists
    // just what sets it apart. The generic parameter lets each row pass its own lambda.
    auto in = [](auto edit) {
        TOVGForwardInput i;
        i.MouseEditing = true;
        edit(i);
        return i;
    };
    // With editing off everything is forwarded. With it on, an active tool keeps the mouse, and so
    // does a graphic being modified or rotated. Over an unselected graphic a press is kept while a
    // move is forwarded with the tool cursor. On empty space events are forwarded, and a press or
    // double click also drops the current graphic.
    const Case cases[] = {
        {TOVGForwardInput{}, {true, E::None}},
        {in([](auto& i) { i.MouseEditing = false; i.Tool = 2; i.Message = M::Press; }), {true, E::None}},
        {in([](auto& i) { i.Tool = 2; i.Message = M::Press; }), {false, E::None}},
        {in([](auto& i) { i.Tool = 9; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentModifying = true; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentSelected = true; i.CurrentHit = true; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentSelected = true; i.CurrentRotationHandleHit = true; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentHit = true; i.Message = M::Move; }), {true, E::ToolCursor}},
        {in([](auto& i) { i.SelectedHit = true; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentRotating = true; }), {false, E::None}},
        {in([](auto& i) { i.AnyHit = true; i.Message = M::Move; }), {true, E::ToolCursor}},
        {in([](auto& i) { i.AnyHit = true; i.Message = M::Press; }), {false, E::None}},
        {in([](auto& i) { i.AnyHit = true; i.Message = M::Release; }), {false, E::None}},
        {in([](auto& i) { i.HasCurrent = true; i.Message = M::Press; }), {true, E::Unselect}},
        {in([](auto& i) { i.HasCurrent = true; i.Message = M::DoubleClick; }), {true, E::Unselect}},
        {in([](auto& i) { i.HasCurrent = true; i.Message = M::Release; }), {true, E::ToolCursor}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentSelected = true; i.CurrentHitAtLast = true; }), {true, E::HandCursor}},
        {in([](auto& i) { i.HasCurrent = true; i.CurrentSelected = true; i.RotationHandleHitAtLast = true; }), {true, E::RotationCursor}},
        {in([](auto& i) { i.Message = M::Press; }), {true, E::ToolCursor}},
    };
    // Names the failing row in the output, counted from 0, because the rows carry no label.
    int row = 0;
    for (const Case& c : cases) {
        const TOVGForwardDecision d = ShouldForwardMouse(c.In);
        EXPECT_EQ(d.Forward, c.Out.Forward) << row;
        EXPECT_EQ(static_cast<int>(d.Effect), static_cast<int>(c.Out.Effect)) << row;
        ++row;
    }
}

TEST(OverlayGraphics, EditingOffForwardsEverythingAndToolZeroPassesEmptySpace)
{
    TOverlayFixture f;
    // No tool has been set on the fixture yet, and false means that the overlay did not keep the
    // event, so the view below can use it.
    EXPECT_FALSE(f.Overlay->HandleMouseDown(mbLeft, ssLeft, 10, 10));
    EXPECT_FALSE(f.Overlay->HandleMouseMove(ssLeft, 20, 20));
    EXPECT_FALSE(f.Overlay->HandleMouseUp(mbLeft, 0, 20, 20));
    f.Tool(2);
    f.Click(10, 10);
    f.Click(110, 10);
    f.Tool(0);
    // A press on empty space goes on to the layer below and unselects.
    EXPECT_FALSE(f.Click(200, 200));
    EXPECT_EQ(f.Overlay->GetContainer().GetSelectedCount(), 0);
    // A press on the line is kept and selects it.
    EXPECT_TRUE(f.Click(60, 10));
    std::uint8_t kind = 0;
    tXmlTreeNodePtr xml;
    EXPECT_TRUE(f.Overlay->GetSelectedGraphic(kind, xml));
    // The same number that KindOfType gives for Line.
    EXPECT_EQ(kind, 2);
}

TEST(OverlayGraphics, APressThatLeavesAGraphicCurrentIsReportedWithIt)
{
    TOverlayFixture f;
    std::vector<CSafePtr<CGraphic>> pressed;
    f.Overlay->OnGraphicMouseDown = [&](const CSafePtr<CGraphic>& graphic) { pressed.push_back(graphic); };
    f.Tool(2);
    f.Click(10, 10);
    f.Click(110, 10);
    EXPECT_TRUE(pressed.empty());  // drawing with a tool reports nothing
    f.Tool(0);
    // A press on empty space leaves no graphic current.
    f.Click(200, 200);
    EXPECT_TRUE(pressed.empty());
    // A press on the line: reported with the line, which is now current.
    f.Click(60, 10);
    ASSERT_EQ(pressed.size(), 1u);
    ASSERT_TRUE(pressed[0].Get());
    // Compares addresses: the listener gets the overlay's current graphic itself, not a copy, and
    // by then it is already selected.
    EXPECT_EQ(pressed[0].Get(), f.Overlay->GetCurrentGraphic().Get());
    EXPECT_TRUE(pressed[0]->IsSelected());
    // The right button reports nothing.
    f.Click(60, 10, mbRight);
    EXPECT_EQ(pressed.size(), 1u);
}

TEST(OverlayGraphics, MovesLeaveNamedUndoStepsOnlyWhenSomethingMoved)
{
    struct Case
    {
        int Tool;
        const char* UndoName;
    };
    // An arrow is made as a line: its move is "move line".
    const Case cases[] = {{2, "move line"}, {3, "move line"}, {4, "move rectangle"}, {5, "move circle"}};
    for (const Case& c : cases) {
        TOverlayFixture f;
        f.Tool(c.Tool);
        f.Click(100, 100);
        f.Click(200, 100);
        f.Tool(0);
        f.Click(150, c.Tool == 5 ? 100 : 100);
        // Taken after the selecting click, so that the XML after the undo can be compared as a
        // whole.
        const std::string before = f.Xml();
        const std::size_t steps = f.Overlay->GetContainer().GetUndoCount();
        // Press and release without moving: no step.
        f.Click(c.Tool == 5 ? 200 : 150, 100);
        EXPECT_EQ(f.Overlay->GetContainer().GetUndoCount(), steps) << c.Tool;
        f.Drag(c.Tool == 5 ? 200 : 150, 100, c.Tool == 5 ? 220 : 170, 140);
        EXPECT_EQ(f.LastUndo(), c.UndoName) << c.Tool;
        EXPECT_NE(f.Xml(), before) << c.Tool;
        ASSERT_TRUE(f.Overlay->Undo());
        // Undo has to restore the old state exactly; the full XML is compared and not just the
        // position.
        EXPECT_EQ(f.Xml(), before) << c.Tool;
    }
}

TEST(OverlayGraphics, UndoNamesOfMovesAndRotations)
{
    // The lookup goes by exact spelling, and the results have their own: BallMarker gives "move
    // Ballmarker". A type without an entry falls back to the bare verb.
    EXPECT_EQ(TOverlayGraphics::MoveName("measureline"), "move measureline");
    EXPECT_EQ(TOverlayGraphics::MoveName("BallMarker"), "move Ballmarker");
    EXPECT_EQ(TOverlayGraphics::MoveName("Implant"), "move Implant");
    EXPECT_EQ(TOverlayGraphics::MoveName("MeasureMultiLine"), "move");
    EXPECT_EQ(TOverlayGraphics::RotateName("Implant"), "rotate Implant");
    EXPECT_EQ(TOverlayGraphics::RotateName("rectangle"), "rotate");
}

TEST(OverlayGraphics, EscapeAndDeleteKeys)
{
    TOverlayFixture f;
    f.Tool(2);
    f.Click(10, 10);
    f.Move(40, 40);
    // Esc drops the line that cannot end yet.
    f.Overlay->HandleKey(27);
    EXPECT_FALSE(Has(f.Xml(), "\"Line\""));
    // The tool is still active after Escape, so two new clicks draw a line without choosing it
    // again.
    f.Click(10, 10);
    f.Click(110, 10);
    f.Tool(0);
    f.Click(60, 10);
    f.Overlay->HandleKey(46);
    EXPECT_FALSE(f.Overlay->HasGraphics());
    EXPECT_EQ(f.LastUndo(), "delete graphics");
    // Delete with nothing selected changes nothing.
    const int modified = f.Modified;
    f.Overlay->HandleKey(46);
    EXPECT_EQ(f.Modified, modified);
}

TEST(OverlayGraphics, ColourAndWidthOfTheSelectedGraphic)
{
    TOverlayFixture f;
    f.Tool(2);
    f.Click(10, 10);
    f.Click(110, 10);
    // The new line is selected: colour and width go to it, one undo step each.
    f.Overlay->SetColor(0x00FF00);
    EXPECT_EQ(f.Overlay->GetColor(), 0x00FF00u);
    EXPECT_TRUE(Has(f.LastUndo(), "color"));
    f.Overlay->SetLineWidth(5);
    EXPECT_TRUE(Has(f.LastUndo(), "width"));
    // With nothing selected the new colour has no graphic to go to, but the overlay still keeps it
    // as its current colour.
    f.Overlay->UnselectAll();
    f.Overlay->SetColor(0x0000FF);
    EXPECT_EQ(f.Overlay->GetColor(), 0x0000FFu);
}

// ---- text ----

TEST(OverlayGraphics, TextToolPlacesTheDialogsText)
{
    TOverlayFixture f;
    // Choosing the text tool makes the dialog available to the fixture, which is why it is checked
    // before an answer is set.
    f.Tool(6);
    ASSERT_NE(f.Text, nullptr);
    // Stored now and run when the click opens the dialog. Text and style have to be set before OK,
    // which reads them.
    f.Text->Answer = [](TFakeTextDialog& d) {
        d.InsertTextChanged("Caries");
        d.StyleChanged(fsBold, true);
        d.OkClick();
    };
    EXPECT_TRUE(f.Click(50, 60));
    EXPECT_TRUE(Has(f.Xml(), "Caries"));
    EXPECT_EQ(f.Added, 1);
    EXPECT_EQ(f.Closed, 1);
    // Cancel or an empty text makes nothing.
    f.Text->Answer = [](TFakeTextDialog& d) { d.CancelClick(); };
    f.Click(150, 160);
    f.Text->Answer = [](TFakeTextDialog& d) { d.OkClick(); };
    f.Click(150, 160);
    EXPECT_EQ(f.Added, 1);
    const std::vector<TCanvasOp> ops = f.Paint();
    int texts = 0;
    for (const TCanvasOp& op : ops)
        if (op.kind == TCanvasOp::TextOp && op.text == "Caries") {
            ++texts;
            EXPECT_TRUE(op.font.styles.Contains(fsBold));
        }
    EXPECT_EQ(texts, 1);
}

// ---- calibration ----

namespace {

// Draws a 200-pixel line with the calibration tool; the dialog answers.
void CalibrateNewLine(TOverlayFixture& f, const std::string& text, int unit, bool cancel = false)
{
    // Asks for the dialog once so that f.Calibration points to it; before that it is null and no
    // answer could be set.
    f.Overlay->GetCalibrateDialog();
    // Captured by value, because the answer stays in the dialog after this function has returned.
    f.Calibration->Answer = [text, unit, cancel](TFakeCalibrate& d) {
        if (cancel) {
            d.CancelClick();
            return;
        }
        d.LengthTextChanged(text);
        d.UnitChanged(unit);
        d.OkClick();
    };
    f.Tool(10);
    f.Click(50, 50);
    // The second click ends the line at 250 - 50 = 200 pixels and opens the dialog, which runs the
    // answer at once.
    f.Click(250, 50);
}

} // namespace

TEST(OverlayGraphics, CalibrationTable)
{
    struct Case
    {
        const char* Text;
        int Unit;
        bool Accepted;
        double Pixel;
    };
    // The pixel size is the length in mm divided by 200: 10 mm gives 0.05, and 0.5 inch gives 12.7
    // / 200 = 0.0635. In mm 0.01 is refused and 0.011 accepted. In inch 0.001 is refused although
    // it is 0.0254 mm, so the limit applies to the typed number differently per unit. "1.2.3" is
    // read as 1.2.
    const Case cases[] = {
        {"10", 0, true, 0.05},    {"0.5", 1, true, 0.0635}, {"0.01", 0, false, 0}, {"0.011", 0, true, 0.011 / 200},
        {"0.005", 1, true, 0.005 / 200 * 25.4}, {"0.001", 1, false, 0}, {".", 0, false, 0}, {"abc", 0, false, 0},
        {"0", 0, false, 0},       {"1.2.3", 0, true, 1.2 / 200},
    };
    for (const Case& c : cases) {
        TOverlayFixture f;
        CalibrateNewLine(f, c.Text, c.Unit);
        ASSERT_EQ(f.Calibration->Shows, 1) << c.Text;
        // A line just drawn has no length yet, so the dialog starts at zero for every row.
        EXPECT_EQ(f.Calibration->ShownText, "0.0") << c.Text;
        EXPECT_EQ(f.Calibration->Accepted, c.Accepted) << c.Text;
        if (c.Accepted) {
            ASSERT_EQ(f.Calibrations.size(), 1u) << c.Text;
            EXPECT_NEAR(f.Calibrations[0].first, c.Pixel, 1e-12) << c.Text;
            EXPECT_NEAR(f.Overlay->GetPixelWidth(), c.Pixel, 1e-12) << c.Text;
            // One measured line sets both directions, so width and height of a pixel become equal.
            EXPECT_NEAR(f.Overlay->GetPixelHeight(), c.Pixel, 1e-12) << c.Text;
            EXPECT_EQ(f.Overlay->IsInchUnit(), c.Unit == 1) << c.Text;
            EXPECT_TRUE(f.Calibration->Warnings.empty()) << c.Text;
        } else {
            EXPECT_EQ(f.Calibration->Warnings, std::vector<std::string>{"Invalid value. Cannot calibrate to 0.0"})
                << c.Text;
            EXPECT_TRUE(f.Calibrations.empty()) << c.Text;
            // A refused value leaves the dialog open for another try, and no calibration is
            // reported.
            EXPECT_FALSE(f.Calibration->Closed) << c.Text;
        }
    }
}

TEST(OverlayGraphics, CancelledCalibrationRemovesOnlyALineJustDrawn)
{
    TOverlayFixture f;
    CalibrateNewLine(f, "", 0, true);
    EXPECT_FALSE(Has(f.Xml(), "MeasureLine"));
    // The removal itself leaves no step (the drawing's step stays).
    EXPECT_EQ(f.Overlay->GetContainer().GetUndoCount(), 1u);

    // An existing line: calibrate it to 10 mm, then cancel a second calibration.
    CalibrateNewLine(f, "10", 0);
    ASSERT_TRUE(Has(f.Xml(), "MeasureLine"));
    f.Tool(0);
    f.Click(80, 50);
    f.Calibration->Answer = [](TFakeCalibrate& d) { d.CancelClick(); };
    f.Overlay->SetDrawingTool(10); // opens the selected line's calibration at once
    // The third showing: the cancelled one, the accepted one, and this one, opened without drawing
    // because a measure line was selected.
    EXPECT_EQ(f.Calibration->Shows, 3);
    EXPECT_EQ(f.Calibration->ShownText, "10.0");
    // The line existed before this dialog was opened, so cancelling must not remove it.
    EXPECT_TRUE(Has(f.Xml(), "MeasureLine"));
    // In inch the shown length has two decimals.
    f.Overlay->SetMeasurementUnit(1);
    f.Tool(0);
    f.Click(80, 50);
    f.Overlay->SetDrawingTool(10);
    // 10 mm are 10 / 25.4 = 0.3937 inch, shown as 0.39.
    EXPECT_EQ(f.Calibration->ShownText, "0.39");
    EXPECT_EQ(f.Calibration->ShownUnit, 1);
}

TEST(OverlayGraphics, CalibrationLabelsRepaintInTheNewUnit)
{
    TOverlayFixture f;
    CalibrateNewLine(f, "10", 0);
    // Paints anew on each call and returns the first text drawn, or an empty string if there is
    // none, in which case the checks fail.
    auto label = [&f] {
        for (const TCanvasOp& op : f.Paint())
            if (op.kind == TCanvasOp::TextOp)
                return op.text;
        return std::string();
    };
    EXPECT_TRUE(Has(label(), "10")) << label();
    EXPECT_TRUE(Has(label(), "mm")) << label();
    // Only the unit changes; the line is not calibrated again, so the label has to be worked out
    // afresh when it is painted.
    f.Overlay->SetMeasurementUnit(1);
    EXPECT_TRUE(Has(label(), "inch")) << label();
}

TEST(OverlayGraphics, CalibrateAnswersFalseForNoLengthOrNoMeasureLine)
{
    TOverlayFixture f;
    EXPECT_FALSE(f.Overlay->Calibrate(false, TOVGGraphPtr()));
    f.Tool(2);
    f.Click(10, 10);
    f.Click(110, 10);
    EXPECT_FALSE(f.Overlay->Calibrate(false, f.Overlay->GetCurrentGraphic()));
    // Both calls are turned down before a dialog is made: one has no graphic, the other a plain
    // line that carries no measured length.
    EXPECT_EQ(f.Calibration, nullptr);
}

TEST(OverlayTextDialog, SizeListsFollowTheFactor)
{
    TFakeTextDialog d;
    // The list holds the whole numbers 8 to 79, which makes 72 entries. A factor scales each entry
    // but leaves their number alone.
    EXPECT_EQ(d.FontSizes.size(), 72u);
    EXPECT_EQ(d.FontSizes.front(), "8");
    EXPECT_EQ(d.FontSizes.back(), "79");
    d.SetSizeFactor(2.0);
    EXPECT_EQ(d.FontSizes[0], "16");
    EXPECT_EQ(d.FontSizes[1], "18");
    EXPECT_EQ(d.FontSizes.back(), "158");
    d.SetSizeFactor(0.5);
    // Halves are cut off, not rounded: 9 becomes 4.5 and then 4, 11 becomes 5.5 and then 5.
    // Neighbouring entries can therefore be equal.
    EXPECT_EQ((std::vector<std::string>(d.FontSizes.begin(), d.FontSizes.begin() + 4)),
              (std::vector<std::string>{"4", "4", "5", "5"}));
    EXPECT_EQ(TOVGTextDialog::FontSizeFromFactor(2.0), 16);
    // "Arial" by name, else "Liberation Sans", else the default family.
    d.SetFontFamilies({"DejaVu Sans", "Liberation Sans", "Arial"}, "DejaVu Sans");
    EXPECT_EQ(d.Font.name, "Arial");
    d.SetFontFamilies({"DejaVu Sans", "Liberation Sans"}, "DejaVu Sans");
    EXPECT_EQ(d.Font.name, "Liberation Sans");
    d.SetFontFamilies({"DejaVu Sans", "Noto"}, "Noto");
    EXPECT_EQ(d.Font.name, "Noto");
    // A typed size that is no whole number keeps the size.
    d.FontSizeChanged("12");
    d.FontSizeChanged("12x");
    EXPECT_EQ(d.Font.size, 12);
}

TEST(OverlayTextDialog, EditTextRefusesNoGraphicAndGraphicsThatAreNoText)
{
    TOverlayFixture f;
    f.Tool(9);
    f.Click(10, 10);
    f.Click(210, 10);
    TOVGGraphPtr measure = f.Overlay->GetCurrentGraphic();
    ASSERT_TRUE(measure.IsValid());
    // The measurement is valid and selected, which leaves its type as the reason for the refusal.
    ASSERT_TRUE(measure->IsSelected());
    TFakeTextDialog d;
    // Set beforehand to show that a refused call clears the result of an earlier one.
    d.Accepted = true;
    EXPECT_FALSE(d.EditText(measure));
    EXPECT_FALSE(d.Accepted);
    EXPECT_EQ(d.Shows, 0);
    EXPECT_FALSE(d.EditText(TOVGGraphPtr()));
    EXPECT_EQ(d.Shows, 0);
}

TEST(OverlayGraphics, ToolCursorsAndTheirChangeEvent)
{
    // Indexed by tool number, so the order must follow the tools. The numbers from 1000 on are
    // those registered with the platform when the overlay is constructed.
    const TCursor expected[15] = {crArrow, 1001, 1000, 1002, 1004, 1003, crIBeam, 1005,
                                  1005,    1006, crCross, crCross, crCross, 1008, crCross};
    for (int tool = 0; tool <= 14; ++tool)
        EXPECT_EQ(TOverlayGraphics::ToolCursor(tool), expected[tool]) << tool;
    TOverlayFixture f;
    int changes = 0;
    f.Overlay->OnCursorChange = [&] { ++changes; };
    f.Tool(9);
    EXPECT_EQ(f.Overlay->GetCursor(), crPencilMeasure);
    // Taken as a baseline because choosing a tool may fire the event more than once; what counts
    // is that repeating the tool adds nothing.
    const int afterTool = changes;
    EXPECT_GE(afterTool, 1);
    // The same cursor again fires nothing.
    f.Overlay->SetDrawingTool(9);
    EXPECT_EQ(changes, afterTool);
}

TEST(OverlayGraphics, InsertImplantFollowsTheMouseUntilAPressPlacesIt)
{
    TOverlayFixture f;
    f.Overlay->SetCalibration(true, 0.1, 0.1);
    // Without a listener nothing happens, not even the dialog-closed note.
    f.Overlay->InsertImplant();
    EXPECT_EQ(f.Closed, 0);
    EXPECT_EQ(f.Overlay->GetDrawingTool(), 0);

    // A listener without an implant: the dialog closed, nothing placed.
    f.Overlay->OnGetNewImplant = [](tXmlTreeNodePtr&, bool&) {};
    f.Overlay->InsertImplant();
    EXPECT_EQ(f.Closed, 1);
    EXPECT_FALSE(f.Overlay->HasGraphics());

    f.Overlay->OnGetNewImplant = [](tXmlTreeNodePtr& xml, bool& mirrored) {
        xml = tXmlTreeNodePtr(new CXmlTreeNode());
        // A closed outline 4 mm wide and 10 mm high. At 0.1 mm per pixel that is 40 by 100 image
        // pixels.
        xml->ParseXml("<graphic type=\"Implant\"><Attribute name=\"measure_unit\">mm</Attribute>"
                      "<Attribute name=\"points\">((0;0;0)(4;0;0)(3.5;10;0)(0.5;10;0)(0;0;0))</Attribute></graphic>");
        mirrored = false;
    };
    f.Tool(0);
    f.Overlay->InsertImplant();
    EXPECT_EQ(f.Closed, 2);
    // The overlay switches to the implant tool by itself and returns to tool 0 once the click has
    // placed the implant.
    EXPECT_EQ(f.Overlay->GetDrawingTool(), 12);
    f.Move(150, 120);
    f.Move(200, 150);
    EXPECT_FALSE(f.Paint().empty()); // the outline follows the mouse
    f.Click(200, 150);
    EXPECT_EQ(f.Overlay->GetDrawingTool(), 0);
    EXPECT_EQ(f.Added, 1);
    EXPECT_TRUE(f.Overlay->HasGraphics());
    EXPECT_TRUE(Has(f.Xml(), "Implant"));
    EXPECT_FALSE(f.Paint().empty());
}

TEST(OverlayGraphics, FontSizeFactorReachesTheTextDialog)
{
    TOverlayFixture f;
    // Set before the dialog is asked for, and changed again while a reference to it is held: the
    // factor has to arrive in both cases. The smallest size 8 becomes 16 and then 4.
    f.Overlay->SetFontSize(2.0);
    TOVGTextDialog& dialog = f.Overlay->GetTextDialog();
    EXPECT_EQ(dialog.FontSizes.front(), "16");
    f.Overlay->SetFontSize(0.5);
    EXPECT_EQ(dialog.FontSizes.front(), "4");
    EXPECT_DOUBLE_EQ(f.Overlay->GetLayer().GetFontScale(), 0.5);
    // The colour follows into the dialog.
    f.Overlay->SetColor(0x00FF00);
    EXPECT_EQ(dialog.Font.color, 0x00FF00u);
}

namespace {

// Compares kind, coordinates and text, but not font or colour. A change of style alone counts as
// the same drawing.
bool SameDrawing(const TCanvasOp& a, const TCanvasOp& b)
{
    return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.text == b.text;
}

// Every pixel the operation can touch lies in the rectangle.
bool Inside(const TCanvasOp& op, const TRect& r)
{
    int left = std::min(op.x1, op.x2), right = std::max(op.x1, op.x2);
    int top = std::min(op.y1, op.y2), bottom = std::max(op.y1, op.y2);
    // A text operation has just a starting point, taken as its upper left corner. Its size is
    // measured on a second recording canvas with the same font.
    if (op.kind == TCanvasOp::TextOp) {
        CRecordingCanvas metrics;
        metrics.SetFont(op.font);
        left = op.x1;
        top = op.y1;
        right = op.x1 + metrics.TextWidth(op.text);
        bottom = op.y1 + metrics.TextHeight(op.text);
    }
    // Right and Bottom lie just outside the rectangle, so a pixel at exactly that coordinate is
    // not covered.
    return left >= r.Left && top >= r.Top && right < r.Right && bottom < r.Bottom;
}

}  // namespace

TEST(OverlayGraphics, DragRepaintsTheOldAndTheNewPlaceOfTheGraphicWithItsLabel)
{
    // Grabbed on the line, the measurement moves with its label; grabbed on
    // the label, the label moves alone.
    struct Grab
    {
        int X, Y;
        const char* UndoName;
    };
    // The line runs from x = 100 to 200 with its label at the middle. So 150 hits the label, and
    // 115 hits the line beside it.
    for (const Grab& grab : {Grab{115, 100, "move measureline"}, Grab{150, 100, "move text"}}) {
        TOverlayFixture f;
        // A length measurement (line and label) and a line far from it.
        f.Tool(9);
        f.Click(100, 100);
        f.Click(200, 100);
        f.Tool(2);
        f.Click(20, 250);
        f.Click(60, 250);
        f.Tool(0);
        // Selects the part first, so that the press below starts a drag. The host is attached
        // after this, to leave out the repaints of drawing and selecting.
        f.Click(grab.X, grab.Y);
        TCountingHost host;
        f.Overlay->GetControl()->AttachHost(&host);
        f.Overlay->HandleMouseDown(mbLeft, ssLeft, grab.X, grab.Y);
        std::vector<TCanvasOp> before = f.Paint();
        // While dragged, a graphic shows frames (the measurement its end
        // handles and the frame of its label, a label its frame).
        ASSERT_GE(std::count_if(before.begin(), before.end(),
                                [](const TCanvasOp& op) { return op.kind == TCanvasOp::RectangleOp; }),
                  1);
        // A move from the grab point, a long jump, and a step of just two pixels across and one
        // down, where the old and new places overlap.
        for (const auto& to : {std::pair{170, 130}, std::pair{260, 40}, std::pair{262, 41}}) {
            host.Rects.clear();
            f.Move(to.first, to.second);
            ASSERT_FALSE(host.Rects.empty());
            TRect dirty;
            // The requests may be split over several rectangles, so their union is what the
            // drawing must fit into.
            for (const TRect& r : host.Rects)
                dirty = UnionRect(dirty, r);
            const std::vector<TCanvasOp> after = f.Paint();

            // What changed between the two pictures, gone or new, is repainted.
            for (const std::vector<TCanvasOp>* ops :
                 std::initializer_list<const std::vector<TCanvasOp>*>{&before, &after}) {
                const std::vector<TCanvasOp>& other = ops == &before ? after : before;
                // Looks for operations that appear in one picture and not in the other. The old
                // ones must be covered so that they are erased, the new ones so that they are
                // shown.
                for (const TCanvasOp& op : *ops) {
                    bool kept = false;
                    for (const TCanvasOp& o : other)
                        kept = kept || SameDrawing(op, o);
                    if (!kept) {
                        EXPECT_TRUE(Inside(op, dirty))
                            << "op at " << op.x1 << "," << op.y1 << " '" << op.text
                            << "' outside the repainted rectangle to " << to.first << " grabbed at " << grab.X;
                    }
                }
            }
            // The line far away is not repainted for it.
            EXPECT_FALSE(dirty.Contains(40, 250));
            // Each move is compared with the picture of the move before it, not with the start of
            // the drag.
            before = after;
        }
        f.Overlay->HandleMouseUp(mbLeft, 0, 262, 41);
        f.Overlay->GetControl()->AttachHost(nullptr);
        EXPECT_EQ(f.LastUndo(), grab.UndoName);
    }
}

namespace {

// A platform whose cursor table takes every cursor but the one named.
TOVGPlatform CursorTablePlatform(std::vector<std::pair<TCursor, std::string>>& asked, const std::string& missing)
{
    // The list of requests is held by reference and must outlive the platform and the overlay that
    // uses it. The missing name is copied.
    TOVGPlatform platform;
    platform.CreateMeasureCanvas = [] { return std::make_unique<CRecordingCanvas>(); };
    platform.RegisterCursor = [&asked, missing](TCursor number, const char* name) {
        asked.emplace_back(number, name);
        return missing != name;
    };
    return platform;
}

TEST(OverlayGraphics, ConstructionRegistersTheDrawingToolsCursors)
{
    std::vector<std::pair<TCursor, std::string>> asked;
    TOverlayGraphics overlay(CursorTablePlatform(asked, ""));
    // The order counts as well as the content, since a failing cursor ends the registration at its
    // place in this list. The number 1007 is not registered.
    const std::vector<std::pair<TCursor, std::string>> expected = {
        {1000, "PENCIL_LINE"},      {1001, "PENCIL_FREELINE"}, {1002, "PENCIL_ARROW"},   {1003, "PENCIL_CIRCLE"},
        {1004, "PENCIL_RECTANGLE"}, {1005, "PENCIL_ANGLE"},    {1006, "PENCIL_MEASURE"}, {1008, "ROTATION"},
    };
    EXPECT_EQ(asked, expected);
}

TEST(OverlayGraphics, ACursorThatCannotBeLoadedFailsTheConstruction)
{
    // The first, the last but one and the last in the order of registration, so the failure is
    // seen at both ends of the sequence.
    for (const char* missing : {"PENCIL_LINE", "PENCIL_MEASURE", "ROTATION"}) {
        SCOPED_TRACE(missing);
        std::vector<std::pair<TCursor, std::string>> asked;
        std::string message;
        // The constructor must throw rather than leave an overlay without some of its cursors. The
        // overlay is built inside the callback, so ErrorOf can catch the error and hand back its
        // code and message.
        EXPECT_EQ(testsupport::ErrorOf<eOverlayGraphics>(
                      [&] { TOverlayGraphics overlay(CursorTablePlatform(asked, missing)); }, &message),
                  testsupport::Err(0x2E11111D, 0x200005));
        EXPECT_EQ(message, "Could not load cursors");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().second, missing);  // the registering stops there
    }
}

} // namespace
