/*
 * Exercises free lines, circles, ball markers and the container that holds graphics, by creating
 * shapes from XML or mouse points and checking their geometry, hits, recorded drawing and written
 * XML. MakeShape produces the typed shapes, while the container test goes through the container's
 * own XML and AddNewGraphic. A tRecordingLayer keeps the canvas operations, so tests clear it
 * where only the next drawing should be counted. Selection and position carry over from step to
 * step, which makes the order of calls within a test matter.
 */
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicBallMarker.h"
#include "graphics/GraphicCircle.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicFreeLine.h"

namespace {

// Registers the classes before each creation, so no test depends on another having run first. T
// has to match the type attribute in the XML, as the base pointer is assigned to a pointer to T.
template <class T> CSafePtr<T, TOVGGraphPtr> MakeShape(const std::string& xml)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText(xml);
    CSafePtr<T, TOVGGraphPtr> p;
    p = g;
    return p;
}

} // namespace

// A free line collects points: the first AddPoint starts it, each CreateMove appends one, and the
// second AddPoint appends the last and completes it.
TEST(GraphicFreeLine, DrawingMovingAndXml)
{
    tRecordingLayer r;
    auto f = MakeShape<CGraphicFreeLine>("<graphic type=\"FreeLine\"></graphic>");
    ASSERT_TRUE(f.IsValid());
    EXPECT_FALSE(f->IsComplete());
    EXPECT_EQ(0, f->GetPenWidth());
    f->AddPoint(r.layer, CGPoint(10, 10));
    // Until the line is complete, the second point reads as this out-of-range value instead of a
    // real position.
    EXPECT_EQ(-666666.666, f->GetSecondPoint().x);
    f->CreateMove(r.layer, CGPoint(12, 10));
    // The repeated position is stored again: points are not merged, so four calls give four
    // points.
    f->CreateMove(r.layer, CGPoint(12, 10));
    f->AddPoint(r.layer, CGPoint(15, 11));
    ASSERT_TRUE(f->IsComplete());
    std::vector<CGPoint> expected{CGPoint(10, 10), CGPoint(12, 10), CGPoint(12, 10), CGPoint(15, 11)};
    ASSERT_EQ(expected.size(), f->GetPoints().size());
    auto it = expected.begin();
    for (const CGPoint& p : f->GetPoints()) {
        EXPECT_EQ(it->x, p.x);
        EXPECT_EQ(it->y, p.y);
        ++it;
    }
    EXPECT_EQ(10, f->GetFirstPoint().x);
    // The second point is the last one of the line, not the one after the first.
    EXPECT_EQ(15, f->GetSecondPoint().x);

    // hit by its points only, with an inclusive tolerance of 8
    f->Unselect(r.layer);
    // (20, 10) is 5 right of the last point (15, 11) and hits; 23.001 is just over 8 away from it
    // and misses.
    EXPECT_TRUE(f->SelectAt(r.layer, CGPoint(20, 10)));
    EXPECT_FALSE(f->SelectAt(r.layer, CGPoint(23.001, 11)));
    EXPECT_FALSE(f->IsSelected()); // a miss unselects
    f->Select(r.layer);
    f->Draw(r.layer); // handles of the last drawing
    // (-2, -2) is 12 from the first point on both axes, which is within reach of a handle but
    // beyond the 8 allowed for the points. IsHit counts handles and SelectAt does not.
    EXPECT_TRUE(f->IsHit(r.layer, CGPoint(-2, -2)));
    EXPECT_FALSE(f->SelectAt(r.layer, CGPoint(-2, -2)));

    // The miss just before has unselected the line, so it is selected again for the drag.
    f->Select(r.layer);
    EXPECT_EQ(2, f->BeginDrag(r.layer, CGPoint(12, 10)));
    // Emptying the recording makes the first line operation found below one drawn by Drag, which
    // uses the XOR pen mode.
    r.canvas.Clear();
    // Every point shifts by the pointer's way from the grab point, (+5, -3): the first goes from
    // (10, 10) to (15, 7) and the last from x 15 to 20.
    EXPECT_TRUE(f->Drag(r.layer, CGPoint(17, 7)));
    EXPECT_EQ(15, f->GetFirstPoint().x);
    EXPECT_EQ(7, f->GetFirstPoint().y);
    EXPECT_EQ(20, f->GetSecondPoint().x);
    EXPECT_EQ(pmXor, r.OpsOf(TCanvasOp::LineOp).front().pen.mode);
    EXPECT_FALSE(f->EndDrag(r.layer));
    EXPECT_TRUE(f->EndMove());

    auto w = MakeShape<CGraphicFreeLine>("<graphic type=\"FreeLine\"><Attribute name=\"pen_color\">0X000000FF</Attribute>"
                                    "<Attribute name=\"pen_width\">3</Attribute>"
                                    "<Attribute name=\"points\">(1;2;0)(3.25;4;0)</Attribute></graphic>");
    tXmlTreeNodePtr e = w->WriteXml();
    // Three attributes were read and the missing pen_style is added behind them, which makes it
    // the fourth child. Coordinates are written with three decimals however they were read, so
    // 3.25 becomes 3.250.
    ASSERT_EQ(4u, e->GetChildCount());
    EXPECT_EQ("pen_style", e->GetChildAt(3)->GetName()); // the read ones keep their places
    EXPECT_EQ("0", Attr(e, "pen_style"));
    EXPECT_EQ("3", Attr(e, "pen_width"));
    EXPECT_EQ("0X000000FF", Attr(e, "pen_color"));
    EXPECT_EQ("(1.000;2.000;0.000)(3.250;4.000;0.000)", Attr(e, "points"));
    EXPECT_EQ(3.25, w->GetSecondPoint().x);

    // Reading stops at the first point that is not numeric: (5;6;0) is dropped as well, and the
    // one point before it is kept. The line still counts as complete.
    auto broken = MakeShape<CGraphicFreeLine>(
        "<graphic type=\"FreeLine\"><Attribute name=\"points\">(1;2;0)(a;b;0)(5;6;0)</Attribute></graphic>");
    EXPECT_TRUE(broken->IsComplete());
    EXPECT_EQ(1u, broken->GetPoints().size());
}

// The first point is the centre and the distance to the second is the radius, so a second point on
// the centre would give radius 0 and is not accepted.
TEST(GraphicCircle, CreationHitsAndHandles)
{
    tRecordingLayer r;
    auto c = MakeShape<CGraphicCircle>("<graphic type=\"Circle\"></graphic>");
    c->AddPoint(r.layer, CGPoint(100, 100));
    c->CreateMove(r.layer, CGPoint(120, 100));
    c->AddPoint(r.layer, CGPoint(100, 100)); // on the centre: ignored
    EXPECT_FALSE(c->IsComplete());
    c->AddPoint(r.layer, CGPoint(150, 100));
    ASSERT_TRUE(c->IsComplete());
    EXPECT_EQ(50, c->GetRadius());

    // Only the outline is hit, within 8 on either side and including the limits: with radius 50
    // that is 42 to 58 from the centre.
    struct Case
    {
        double distance;
        bool hit;
    } cases[] = {{42, true}, {58, true}, {41.9, false}, {58.1, false}, {0, false}};
    for (const Case& k : cases)
        EXPECT_EQ(k.hit, c->IsOnOutline(CGPoint(100 + k.distance, 100))) << k.distance;

    auto small = MakeShape<CGraphicCircle>("<graphic type=\"Circle\"><Attribute name=\"center_x\">5</Attribute>"
                                      "<Attribute name=\"center_y\">0</Attribute>"
                                      "<Attribute name=\"radius\">5</Attribute></graphic>");
    EXPECT_TRUE(small->IsComplete()); // on row 0
    // With a radius of 5 the band of 8 reaches across the centre, so the centre itself is on the
    // outline. Outwards it ends at 5 + 5 + 8 = 18.
    EXPECT_TRUE(small->IsOnOutline(CGPoint(5, 0)));
    EXPECT_TRUE(small->IsOnOutline(CGPoint(18, 0)));
    EXPECT_FALSE(small->IsOnOutline(CGPoint(18.1, 0)));

    // handle drag sets the radius, outline drag moves the circle
    c->Select(r.layer);
    // Without this the rectangles recorded earlier would be counted with the four handle boxes.
    r.canvas.Clear();
    c->Draw(r.layer);
    auto boxes = r.OpsOf(TCanvasOp::RectangleOp);
    ASSERT_EQ(4u, boxes.size());
    // Handles sit on the diagonals at 4/3 of the radius: 66.67 * 0.7071 = 47.14, so this one is at
    // (147.14, 147.14). Its box starts 4 pixels before that, at 143.
    CGPoint h(100 + 50 * 4.0 / 3 * 0.7071067812, 100 + 50 * 4.0 / 3 * 0.7071067812); // down-right
    EXPECT_EQ(static_cast<int>(h.x - 4), boxes[3].x1);
    EXPECT_EQ(3, c->BeginDrag(r.layer, h));
    // The pointer's distance from the centre is taken as the new radius directly, without the
    // factor 4/3 of the handle: (180, 100) gives 80.
    c->Drag(r.layer, CGPoint(180, 100));
    c->EndDrag(r.layer);
    EXPECT_EQ(80, c->GetRadius());
    EXPECT_EQ(100, c->GetFirstPoint().x);
    EXPECT_EQ(2, c->BeginDrag(r.layer, CGPoint(180, 100)));
    // Grabbed on the outline, the circle shifts by (+10, -5) and keeps its radius.
    c->Drag(r.layer, CGPoint(190, 95));
    c->EndDrag(r.layer);
    EXPECT_EQ(110, c->GetFirstPoint().x);
    EXPECT_EQ(95, c->GetFirstPoint().y);
    EXPECT_EQ(80, c->GetRadius());
    EXPECT_FALSE(c->MoveBy(r.layer, CGPoint(5, 5), 2));

    auto read = MakeShape<CGraphicCircle>("<graphic type=\"Circle\"><Attribute name=\"center_x\">10</Attribute>"
                                     "<Attribute name=\"center_y\">10</Attribute>"
                                     "<Attribute name=\"radius\">12.3456789</Attribute></graphic>");
    EXPECT_EQ("12.3457", Attr(read->WriteXml(), "radius"));
    // Without a radius attribute the circle is not complete, although its centre is set.
    auto zero = MakeShape<CGraphicCircle>("<graphic type=\"Circle\"><Attribute name=\"center_x\">10</Attribute>"
                                     "<Attribute name=\"center_y\">10</Attribute></graphic>");
    EXPECT_FALSE(zero->IsComplete());
}

// A marker given only by its centre gets a box reaching 20 to each side: (100, 50) gives (80, 30)
// to (120, 70). Writing it fills in the attributes that were not read, in a fixed order with the
// centre first.
TEST(GraphicBallMarker, ReadingDefaultsDrawingAndCreation)
{
    auto m = MakeShape<CGraphicBallMarker>("<graphic type=\"BallMarker\"><Attribute name=\"center_x\">100</Attribute>"
                                      "<Attribute name=\"center_y\">50</Attribute></graphic>");
    ASSERT_TRUE(m->IsComplete());
    EXPECT_EQ(80, m->GetFirstPoint().x);
    EXPECT_EQ(30, m->GetFirstPoint().y);
    EXPECT_EQ(120, m->GetSecondPoint().x);
    EXPECT_EQ(0x00FF0000u, m->GetPenColor());
    EXPECT_EQ(1, m->GetPenWidth());
    tXmlTreeNodePtr e = m->WriteXml();
    const char* order[] = {"center_x", "center_y", "start_x", "start_y", "end_x",
                           "end_y",    "pen_style", "pen_width", "pen_color", "marker_name"};
    const char* texts[] = {"100", "50", "80", "30", "120", "70", "0", "1", "0X00FF0000", ""};
    ASSERT_EQ(10u, e->GetChildCount());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(order[i], e->GetChildAt(i)->GetName());
        EXPECT_EQ(texts[i], e->GetChildAt(i)->GetValue());
    }

    // A start point is used only when both of its coordinates are given; with start_x alone the
    // box falls back to 10 - 20 = -10. A centre at (0, 0) counts as not set, while one zero
    // coordinate is accepted, giving a start at -20.
    struct Case
    {
        const char* attributes;
        bool complete;
        double startX;
    } cases[] = {
        {"<Attribute name=\"center_x\">0</Attribute><Attribute name=\"center_y\">5</Attribute>", true, -20},
        {"<Attribute name=\"center_y\">5</Attribute><Attribute name=\"start_x\">3</Attribute>"
         "<Attribute name=\"start_y\">3</Attribute>",
         true, 3},
        {"<Attribute name=\"center_x\">0</Attribute><Attribute name=\"center_y\">0</Attribute>", false, 0},
        {"<Attribute name=\"center_x\">10</Attribute><Attribute name=\"center_y\">10</Attribute>"
         "<Attribute name=\"start_x\">1</Attribute>",
         true, -10},
    };
    for (const Case& k : cases) {
        auto c = MakeShape<CGraphicBallMarker>(std::string("<graphic type=\"BallMarker\">") + k.attributes + "</graphic>");
        EXPECT_EQ(k.complete, c->IsComplete()) << k.attributes;
        EXPECT_EQ(k.startX, c->GetFirstPoint().x) << k.attributes;
    }
    auto named = MakeShape<CGraphicBallMarker>("<graphic type=\"BallMarker\"><Attribute name=\"center_x\">9</Attribute>"
                                          "<Attribute name=\"center_y\">9</Attribute><Attribute name=\"pen_color\">"
                                          "xyz</Attribute><Attribute name=\"marker_name\">M1</Attribute></graphic>");
    EXPECT_EQ("M1", named->GetMarkerName());
    EXPECT_EQ(clBlue, named->GetPenColor()); // unreadable: kept as constructed

    // the name is as tall as the box; the canvas font height is restored
    tRecordingLayer r;
    r.canvas.SetFontHeight(-11);
    // No end point is given, so it lies 20 past the centre at (70, 70). With the start at (30, 35)
    // the box is 35 tall, and the name begins one pixel right of it at 71. The font size is 35 *
    // 72 / 96 = 26.25, cut to 26.
    auto box = MakeShape<CGraphicBallMarker>("<graphic type=\"BallMarker\"><Attribute name=\"center_x\">50</Attribute>"
                                        "<Attribute name=\"center_y\">50</Attribute><Attribute name=\"start_y\">35"
                                        "</Attribute><Attribute name=\"start_x\">30</Attribute>"
                                        "<Attribute name=\"marker_name\">B</Attribute></graphic>");
    box->Draw(r.layer);
    auto texts2 = r.OpsOf(TCanvasOp::TextOp);
    ASSERT_EQ(1u, texts2.size());
    EXPECT_EQ(71, texts2[0].x1);
    EXPECT_EQ(35, texts2[0].y1);
    EXPECT_EQ(26, texts2[0].font.size); // height -35 pixels at 96 dpi
    EXPECT_EQ(-11, r.canvas.GetFontHeight());
    EXPECT_EQ(2u, r.OpsOf(TCanvasOp::LineOp).size());

    // Markers take no part in mouse work: even their own centre and corner cannot be selected, hit
    // or dragged.
    EXPECT_FALSE(box->SelectAt(r.layer, CGPoint(50, 50)));
    EXPECT_FALSE(box->IsHit(r.layer, CGPoint(30, 35)));
    EXPECT_EQ(0, box->BeginDrag(r.layer, CGPoint(50, 50)));
    EXPECT_FALSE(box->Drag(r.layer, CGPoint(60, 60)));
    EXPECT_EQ("BallMarker", box->GetName());

    // drawn by the mouse: stored by the centre of its box and read back whole
    auto drawn = MakeShape<CGraphicBallMarker>("<graphic type=\"BallMarker\"></graphic>");
    EXPECT_FALSE(drawn->IsComplete());
    drawn->AddPoint(r.layer, CGPoint(10, 10));
    // The same point again would give an empty box and does not complete the marker.
    drawn->AddPoint(r.layer, CGPoint(10, 10));
    EXPECT_FALSE(drawn->IsComplete());
    drawn->AddPoint(r.layer, CGPoint(11, 30));
    ASSERT_TRUE(drawn->IsComplete());
    // The centre is (10 + 11) / 2, so the half pixel has to be kept for the box to come back with
    // its end at 11.
    EXPECT_EQ(10.5, drawn->GetCenter().x);
    auto again = MakeShape<CGraphicBallMarker>(drawn->GetXml());
    EXPECT_TRUE(again->IsComplete());
    EXPECT_EQ(11, again->GetSecondPoint().x);
}

// Markers live in the container's list but HasGraphics leaves them out, and DeleteAll removes them
// only when its last argument is true.
TEST(GraphicContainerMarkers, MarkersStayAndDoNotCount)
{
    tRecordingLayer r;
    CGraphicContainer container;
    // Set away from the default before loading, to show that a layer absent from the XML leaves
    // its flag alone, while the marker layer in it switches its own flag off.
    container.SetMeasurementsVisible(false);
    container.SetXmlText("<overlay_graphics><layer name=\"marker\"><Attribute name=\"visible\">0</Attribute>"
                         "<graphic type=\"BallMarker\"><Attribute name=\"center_x\">9</Attribute>"
                         "<Attribute name=\"center_y\">9</Attribute></graphic></layer></overlay_graphics>");
    EXPECT_FALSE(container.GetMarkersVisible());
    EXPECT_FALSE(container.GetMeasurementsVisible()); // no such layer: kept
    EXPECT_TRUE(container.GetDrawingsVisible());
    EXPECT_FALSE(container.HasGraphics());
    ASSERT_EQ(1u, container.GetGraphics().size());
    // The flag is passed on to the markers already held, not just kept in the container.
    container.SetMarkersVisible(true);
    EXPECT_TRUE(container.GetGraphics().front()->IsVisible());
    container.SetMarkersVisible(false);
    EXPECT_FALSE(container.GetGraphics().front()->IsVisible());

    for (int i = 0; i < 2; ++i) {
        TOVGGraphPtr g = container.AddNewGraphic(r.layer, "<graphic type=\"Line\"></graphic>");
        g->AddPoint(r.layer, CGPoint(10, 10 + i * 10));
        g->AddPoint(r.layer, CGPoint(50, 10 + i * 10));
    }
    EXPECT_TRUE(container.HasGraphics());
    CSafePtr<CUndoRedo> record;
    EXPECT_TRUE(container.DeleteAll(r.layer, record, false));
    ASSERT_EQ(1u, container.GetGraphics().size());
    EXPECT_TRUE(container.GetGraphics().front()->IsMarker());
    tXmlTreeNodePtr doc = container.WriteXml();
    // Layers are written even when they hold no graphics: the lines are gone, yet there are four.
    ASSERT_EQ(4u, doc->GetChildCount());
    tXmlTreeNodePtr marker = doc->GetChildByAttribute("layer", "name", "marker");
    EXPECT_EQ("BallMarker", marker->GetChild("graphic")->AttributeValue("type"));
    EXPECT_EQ("0", Attr(marker, "visible"));
    EXPECT_TRUE(container.DeleteAll(r.layer, record, true));
    EXPECT_TRUE(container.GetGraphics().empty());
    // With nothing left to delete the call returns false, and the last undo name is still the one
    // from a deletion.
    EXPECT_FALSE(container.DeleteAll(r.layer, record, true));
    std::string name;
    container.GetLastUndoName(name);
    EXPECT_EQ("delete all graphics", name);
}
