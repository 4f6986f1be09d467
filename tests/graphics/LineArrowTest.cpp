/*
 * Checks how lines and arrow heads are created by clicks, hit, dragged, drawn and carried through
 * XML. Graphics are built from XML text by NewGraphic, and DrawnLine then takes a line through
 * click, move and click, which leaves it complete, selected and drawn with its handles. Dragging
 * depends on those handles, so a line loaded from XML must be selected and drawn before an end can
 * be grabbed. An arrow head has no clicks of its own here: its line gives it position and
 * direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicArrow.h"
#include "graphics/GraphicLine.h"

namespace {

TOVGGraphPtr NewGraphic(const char* xml)
{
    // Registration comes before the creation from XML and is repeated on each call, so any test
    // can run alone; RegisterGraphicClasses therefore has to bear being called many times.
    RegisterGraphicClasses();
    return CreateGraphicFromXmlText(xml);
}

TOVGGraphPtr DrawnLine(tRecordingLayer& r, CGPoint a, CGPoint b, const char* xml = "<graphic type=\"Line\"></graphic>")
{
    TOVGGraphPtr g = NewGraphic(xml);
    g->CreateClick(r.layer, a, nullptr);
    // The move to b draws the rubber band, as a mouse would before the second click; a test that
    // counts operations has to clear the canvas afterwards.
    g->CreateMove(r.layer, b);
    g->CreateClick(r.layer, b, nullptr);
    return g;
}

} // namespace

TEST(GraphicLine, ClickProtocolWithRubberBand)
{
    tRecordingLayer r;
    TOVGGraphPtr g = NewGraphic("<graphic type=\"Line\"></graphic>");
    g->CreateClick(r.layer, CGPoint(10, 10), nullptr);
    EXPECT_FALSE(g->IsComplete());
    // Until the second click the end point holds the marker kPendingX, not a real coordinate.
    EXPECT_EQ(kPendingX, g->GetSecondPoint().x);
    EXPECT_EQ(0x0000FFu, g->GetPenColor()); // taken from the canvas
    EXPECT_EQ(2, g->GetPenWidth());

    g->CreateMove(r.layer, CGPoint(20, 15));
    g->CreateMove(r.layer, CGPoint(30, 25));
    auto lines = r.OpsOf(TCanvasOp::LineOp);
    // An XOR line is erased by drawing it again at the same place, so the second operation must
    // repeat the first exactly, in the same mode and colour, or traces stay on the screen.
    ASSERT_EQ(3u, lines.size()); // draw, erase, draw
    EXPECT_TRUE(SameLine(lines[0], 10, 10, 20, 15));
    EXPECT_TRUE(SameLine(lines[1], 10, 10, 20, 15));
    EXPECT_TRUE(SameLine(lines[2], 10, 10, 30, 25));
    for (const TCanvasOp& op : lines) {
        EXPECT_EQ(pmXor, op.pen.mode);
        EXPECT_EQ(clAqua, op.pen.color);
    }

    g->CreateClick(r.layer, CGPoint(10, 10), nullptr); // on the start point: ignored
    EXPECT_FALSE(g->IsComplete());
    // Drops the rubber band operations, so that index 0 is the first thing the completing click
    // draws.
    r.canvas.Clear();
    g->CreateClick(r.layer, CGPoint(40, 50), nullptr);
    EXPECT_TRUE(g->IsComplete());
    EXPECT_TRUE(g->IsVisible());
    EXPECT_TRUE(g->IsSelected());
    ASSERT_FALSE(r.Ops().empty());
    EXPECT_TRUE(SameLine(r.Ops()[0], 10, 10, 40, 50));
    EXPECT_EQ(pmCopy, r.Ops()[0].pen.mode);
    auto handles = r.OpsOf(TCanvasOp::RectangleOp);
    ASSERT_EQ(2u, handles.size());
    // A handle is a square reaching 4 to each side of its point: 10 - 4 = 6 and 10 + 4 = 14.
    EXPECT_EQ(6, handles[0].x1);
    EXPECT_EQ(14, handles[0].x2);
    EXPECT_EQ(clRed, handles[0].brush.color);
}

TEST(GraphicLine, SelectionHitAndHandles)
{
    tRecordingLayer r;
    TOVGGraphPtr g = DrawnLine(r, CGPoint(10, 10), CGPoint(40, 50));
    g->Unselect(r.layer);
    // The point lies 0.5 below the middle (25, 30) of a line with direction (0.6, 0.8), so it is
    // only 0.3 away from the line and its foot falls between the ends.
    EXPECT_TRUE(g->SelectAt(r.layer, CGPoint(25, 30.5)));
    g->Unselect(r.layer);
    EXPECT_FALSE(g->SelectAt(r.layer, CGPoint(10, 10))); // foot on the end point
    EXPECT_TRUE(g->IsHit(r.layer, CGPoint(10, 10)));     // but the handle zone is hit
    EXPECT_FALSE(g->IsHit(r.layer, CGPoint(100, 100)));
    g->Hide();
    EXPECT_FALSE(g->IsHit(r.layer, CGPoint(25, 30.5)));
    EXPECT_FALSE(g->SelectAt(r.layer, CGPoint(25, 30.5)));

    // handle tolerance on a short line: min(6, 5 - 4) = 1, max(1, 4 - 4) = 1
    tRecordingLayer s;
    TOVGGraphPtr shortLine = DrawnLine(s, CGPoint(100, 100), CGPoint(110, 100));
    // BeginDrag returns 1 for the first end, 2 for the body, 3 for the second end and 0 for a
    // miss. With half size 4 and tolerance 1 the first zone covers x from 95 to 105, so 95 is
    // still inside and 94.5 is not.
    EXPECT_EQ(1, shortLine->BeginDrag(s.layer, CGPoint(95, 95)));
    shortLine->EndDrag(s.layer);
    EXPECT_EQ(0, shortLine->BeginDrag(s.layer, CGPoint(94.5, 100)));
    EXPECT_EQ(3, shortLine->BeginDrag(s.layer, CGPoint(115, 105)));
    // the two grown zones meet in the middle: the body of so short a line is never grabbed
    EXPECT_EQ(1, shortLine->BeginDrag(s.layer, CGPoint(105, 101)));
    // The second zone covers 105 to 115. At x = 105 both zones match and the first end wins; at
    // 105.5 only the second is left.
    EXPECT_EQ(3, shortLine->BeginDrag(s.layer, CGPoint(105.5, 101)));
}

TEST(GraphicLine, DragsBodyAndEnds)
{
    tRecordingLayer r;
    TOVGGraphPtr g = DrawnLine(r, CGPoint(10, 10), CGPoint(40, 50));
    EXPECT_EQ(2, g->BeginDrag(r.layer, CGPoint(25, 30)));
    r.canvas.Clear();
    // The move is measured from the grab point: (30, 27) - (25, 30) = (5, -3), so (10, 10) goes to
    // (15, 7) and (40, 50) to (45, 47).
    EXPECT_TRUE(g->Drag(r.layer, CGPoint(30, 27)));
    EXPECT_EQ(15, g->GetFirstPoint().x);
    EXPECT_EQ(7, g->GetFirstPoint().y);
    EXPECT_EQ(45, g->GetSecondPoint().x);
    EXPECT_EQ(47, g->GetSecondPoint().y);
    auto lines = r.OpsOf(TCanvasOp::LineOp);
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(SameLine(lines[0], 10, 10, 40, 50)); // XOR erase of the old place
    EXPECT_TRUE(SameLine(lines[1], 15, 7, 45, 47));
    EXPECT_TRUE(g->EndDrag(r.layer));
    EXPECT_FALSE(g->IsDragging());
    EXPECT_FALSE(g->Drag(r.layer, CGPoint(0, 0)));

    // the handles come from the last drawing with handles
    g->Draw(r.layer);
    // The handle now sits around (45, 47). The grab is one off its centre, yet the end lands
    // exactly on the cursor at 60, so the offset is not kept when an end is dragged.
    EXPECT_EQ(3, g->BeginDrag(r.layer, CGPoint(46, 48)));
    g->Drag(r.layer, CGPoint(60, 60));
    EXPECT_EQ(60, g->GetSecondPoint().x);
    EXPECT_EQ(15, g->GetFirstPoint().x);
    g->EndDrag(r.layer);

    g->BeginMove();
    // With 1 as the third argument only the first end moves, from 15 to 16; the second is still at
    // 60, as the swap below shows. With 7 nothing is moved and the call returns false.
    EXPECT_TRUE(g->MoveBy(r.layer, CGPoint(1, 2), 1));
    EXPECT_EQ(16, g->GetFirstPoint().x);
    EXPECT_FALSE(g->MoveBy(r.layer, CGPoint(1, 2), 7));
    g->EndMove();

    CSafePtr<CGraphicLine, TOVGGraphPtr> line;
    line = g;
    line->SwapEnds();
    EXPECT_EQ(60, g->GetFirstPoint().x);
}

TEST(GraphicLine, XmlForms)
{
    struct Case
    {
        const char* coords;
        bool complete;
    } cases[] = {
        {"<Attribute name=\"start_x\">0</Attribute><Attribute name=\"start_y\">5</Attribute>"
         "<Attribute name=\"end_x\">7</Attribute><Attribute name=\"end_y\">8</Attribute>",
         true}, // on column 0: still loads
        {"<Attribute name=\"start_x\">0</Attribute><Attribute name=\"start_y\">0</Attribute>"
         "<Attribute name=\"end_x\">7</Attribute><Attribute name=\"end_y\">8</Attribute>",
         false},
        {"<Attribute name=\"start_x\">1</Attribute><Attribute name=\"start_y\">5</Attribute>", false},
        {"<Attribute name=\"start_x\">nan</Attribute><Attribute name=\"start_y\">nan</Attribute>"
         "<Attribute name=\"end_x\">7</Attribute><Attribute name=\"end_y\">8</Attribute>",
         false},
    };
    // A start of (0, 0) counts as no start at all, while a single zero coordinate is fine. A
    // missing end or a nan start also leaves the line incomplete, and an incomplete line stays
    // invisible.
    for (const Case& c : cases) {
        TOVGGraphPtr g = NewGraphic((std::string("<graphic type=\"Line\">") + c.coords + "</graphic>").c_str());
        ASSERT_TRUE(g.IsValid());
        EXPECT_EQ(c.complete, g->IsComplete()) << c.coords;
        EXPECT_EQ(c.complete, g->IsVisible()) << c.coords;
    }

    TOVGGraphPtr g = NewGraphic("<graphic type=\"Line\" name=\"keep\"><Attribute name=\"start_x\">1.5</Attribute>"
                                "<Attribute name=\"start_y\">2</Attribute><Attribute name=\"end_x\">3</Attribute>"
                                "<Attribute name=\"end_y\">4</Attribute><Attribute name=\"pen_style\">2.7</Attribute>"
                                "<Attribute name=\"pen_width\">3</Attribute>"
                                "<Attribute name=\"pen_color\">0X00FF0000</Attribute>"
                                "<Attribute name=\"extra\">x</Attribute></graphic>");
    EXPECT_EQ(0x00FF0000u, g->GetPenColor());
    // Writing updates the node the graphic was read from, which is why the unknown "extra"
    // attribute and the name survive. The pen style was cut from 2.7 to 2 on reading.
    tXmlTreeNodePtr e = g->WriteXml();
    EXPECT_EQ(e.Get(), g->GetXmlNode().Get()); // written in place
    EXPECT_EQ("2", Attr(e, "pen_style"));
    EXPECT_EQ("0X00FF0000", Attr(e, "pen_color"));
    EXPECT_EQ("1.5", Attr(e, "start_x"));
    EXPECT_EQ("x", Attr(e, "extra"));
    EXPECT_EQ("keep", e->AttributeValue("name"));
    std::string once = g->GetXml();
    EXPECT_EQ(once, g->GetXml());
}

TEST(GraphicArrow, DrivenByItsLine)
{
    tRecordingLayer r;
    r.layer.SetLineWidthFactor(0.5);
    TOVGGraphPtr g =
        DrawnLine(r, CGPoint(0.5, 0.5), CGPoint(100.5, 0.5),
                  "<graphic type=\"Line\"><graphic type=\"Arrow\" name=\"end_image\"></graphic></graphic>");
    CSafePtr<CGraphicLine, TOVGGraphPtr> line;
    line = g;
    ASSERT_TRUE(line.IsValid());
    CSafePtr<CGraphicArrow, TOVGGraphPtr> arrow;
    arrow = line->GetEndImage();
    ASSERT_TRUE(arrow.IsValid());
    EXPECT_TRUE(arrow->IsComplete());
    EXPECT_EQ(0, arrow->GetDirection());
    EXPECT_EQ(100.5, arrow->GetFirstPoint().x);
    EXPECT_EQ(30.5, arrow->GetHeadAngle());
    EXPECT_EQ(30, arrow->GetSize());

    r.canvas.Clear();
    arrow->DrawHead(r.layer);
    auto legs = r.OpsOf(TCanvasOp::LineOp);
    ASSERT_EQ(2u, legs.size());
    // A leg is size 30 times the line width factor 0.5 = 15 long. At 30.5 degrees it reaches back
    // about 12.9 and sideways about 7.6, so the first leg ends at (87, 8) after the cut to
    // integers.
    double l = 30 * 0.5;
    double b = 30.5 * std::numbers::pi / 180;
    EXPECT_EQ(static_cast<int>(100.5 - std::cos(b) * l), legs[0].x2);
    EXPECT_EQ(static_cast<int>(0.5 + std::sin(b) * l), legs[0].y2);
    EXPECT_EQ(static_cast<int>(0.5 - std::sin(b) * l), legs[1].y2);

    // zoom keeps the legs' screen length
    r.layer.SetScale(4, 4, 1);
    r.canvas.Clear();
    arrow->DrawHead(r.layer);
    legs = r.OpsOf(TCanvasOp::LineOp);
    // Both ends of a leg are cut to whole pixels, so the measured length can be off by more than
    // one; the tolerance of 1.5 allows for that.
    EXPECT_NEAR(l, std::hypot(legs[0].x2 - legs[0].x1, legs[0].y2 - legs[0].y1), 1.5);

    // towards +y: 90 degrees
    tRecordingLayer d;
    TOVGGraphPtr down = DrawnLine(d, CGPoint(5, 5), CGPoint(5, 50),
                                  "<graphic type=\"Line\"><graphic type=\"Arrow\" name=\"end_image\"></graphic></graphic>");
    // Both pointers are set anew, since they still refer to the first line and its arrow.
    line = down;
    arrow = line->GetEndImage();
    EXPECT_DOUBLE_EQ(90, arrow->GetDirection());

    // one end_image child after repeated writes; the arrow keeps its name attribute
    tXmlTreeNodePtr e = down->WriteXml();
    down->WriteXml();
    int arrows = 0;
    for (std::size_t i = 0; i < e->GetChildCount(); ++i)
        if (e->GetChildAt(i)->GetName() == "graphic")
            ++arrows;
    EXPECT_EQ(1, arrows);
    tXmlTreeNodePtr a = e->GetChildByAttribute("graphic", "name", "end_image");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ("Arrow", a->AttributeValue("type"));
    EXPECT_EQ("90", Attr(a, "direction"));

    // read back: complete line with its arrow
    TOVGGraphPtr again = NewGraphic(e->GetXml().c_str());
    line = again;
    ASSERT_TRUE(line->GetEndImage().IsValid());
    EXPECT_TRUE(line->GetEndImage()->IsComplete());

    // dragging the end drags the head along (handles exist once drawn selected)
    EXPECT_EQ(0, line->BeginDrag(d.layer, CGPoint(5, 50)));
    line->Select(d.layer);
    line->Draw(d.layer);
    EXPECT_EQ(3, line->BeginDrag(d.layer, CGPoint(5, 50)));
    EXPECT_TRUE(line->GetEndImage()->IsDragging());
    line->Drag(d.layer, CGPoint(50, 50));
    line->EndDrag(d.layer);
    arrow = line->GetEndImage();
    EXPECT_FALSE(arrow->IsDragging());
    // The line now runs from (5, 5) to (50, 50), hence 45 degrees; the arrow has to follow in both
    // direction and position.
    EXPECT_NEAR(45, arrow->GetDirection(), 1e-9);
    EXPECT_EQ(50, arrow->GetFirstPoint().x);
}

TEST(GraphicArrow, XmlReading)
{
    TOVGGraphPtr a = NewGraphic("<graphic type=\"Arrow\"><Attribute name=\"direction\">45</Attribute>"
                                "<Attribute name=\"pen_color\">ff0000</Attribute></graphic>");
    CSafePtr<CGraphicArrow, TOVGGraphPtr> arrow;
    arrow = a;
    ASSERT_TRUE(arrow.IsValid());
    EXPECT_TRUE(arrow->IsComplete());
    // With a direction given, a missing size becomes 0. The element without attributes further
    // down is left incomplete and keeps the default size of 30.
    EXPECT_EQ(0, arrow->GetSize()); // missing size reads as 0
    EXPECT_EQ(0x00FF0000u, arrow->GetPenColor());
    EXPECT_EQ("0X00FF0000", Attr(arrow->WriteXml(), "pen_color"));

    TOVGGraphPtr t = NewGraphic("<graphic type=\"Arrow\"></graphic>");
    arrow = t;
    EXPECT_FALSE(arrow->IsComplete());
    EXPECT_EQ(30, arrow->GetSize());

    // a line's end image is only ever an arrow head
    TOVGGraphPtr odd = NewGraphic("<graphic type=\"Line\"><graphic type=\"Line\" name=\"end_image\"></graphic></graphic>");
    CSafePtr<CGraphicLine, TOVGGraphPtr> line;
    line = odd;
    EXPECT_FALSE(line->GetEndImage().IsValid());
}
