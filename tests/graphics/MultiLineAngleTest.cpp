/*
 * Checks two graphics made of parts, a measured path of segments and an angle of two arms with a
 * label, from the clicks that build them to dragging and XML. NewPath and ClickAngle create them
 * from XML text and the tests then act on the whole, reading the parts to see that shared points
 * move together and texts follow. Label texts are refreshed by drawing or by dragging a point,
 * while moving the whole graphic leaves them alone.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicAngle.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicMeasureMultiLine.h"

namespace {

// Clicks take the address of a shift state, so the button states need to be named objects; the
// angle clicks pass nullptr instead.
TShiftState kLeft = ssLeft;
TShiftState kRight = ssRight;

CSafePtr<CGraphicMeasureMultiLine, TOVGGraphPtr> NewPath()
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText("<graphic type=\"MeasureMultiLine\"></graphic>");
    CSafePtr<CGraphicMeasureMultiLine, TOVGGraphPtr> p;
    p = g;
    return p;
}

} // namespace

TEST(GraphicMeasureMultiLine, ClickProtocols)
{
    tRecordingLayer r;
    // Pixels of 0.1 turn the 200 pixel path below into 20.0 mm.
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    {
        auto p = NewPath();
        p->CreateClick(r.layer, CGPoint(10, 10), &kRight); // the right button starts nothing
        EXPECT_FALSE(p->FinishCreate(r.layer));
        p->CreateClick(r.layer, CGPoint(10, 10), &kLeft);
        EXPECT_FALSE(p->FinishCreate(r.layer)); // Escape after the first click
        EXPECT_FALSE(p->IsComplete());
        // Finishing too early returned false but kept the first point, so this left click still
        // completes a path of one segment. With one segment there is no total label.
        p->CreateClick(r.layer, CGPoint(50, 10), &kLeft);
        EXPECT_TRUE(p->IsComplete());
        EXPECT_EQ(1u, p->GetSegments().size());
        EXPECT_FALSE(p->GetTotalLabel().IsValid());
        EXPECT_FALSE(p->IsFullySelected());
    }
    {
        auto p = NewPath();
        p->CreateClick(r.layer, CGPoint(10, 10), &kLeft);
        p->CreateMove(r.layer, CGPoint(60, 10));
        // A right click sets a joint and goes on, a left click ends the path: 120 pixels across
        // plus 80 down make the total of 200.
        p->CreateClick(r.layer, CGPoint(130, 10), &kRight);
        EXPECT_FALSE(p->IsComplete());
        p->CreateClick(r.layer, CGPoint(130, 90), &kLeft);
        ASSERT_TRUE(p->IsComplete());
        ASSERT_EQ(2u, p->GetSegments().size());
        ASSERT_TRUE(p->GetTotalLabel().IsValid());
        EXPECT_EQ(200, p->GetTotalLength());
        EXPECT_EQ("Total ~ 20.0 mm", p->GetTotalLabelText(r.layer));
        EXPECT_EQ(130, p->GetTotalLabel()->GetFirstPoint().x); // at the last point
        EXPECT_EQ(90, p->GetTotalLabel()->GetFirstPoint().y);
        p->SetCalibrated(true);
        // The text is made anew on drawing; this is what turns "~" into "=" after the calibration
        // was set.
        p->Draw(r.layer);
        CSafePtr<CGraphicText, TOVGGraphPtr> total;
        total = p->GetTotalLabel();
        EXPECT_EQ("Total = 20.0 mm", total->GetText());
        CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> second;
        second = p->GetSegments().back();
        CSafePtr<CGraphicText, TOVGGraphPtr> secondLabel;
        secondLabel = second->GetLabel();
        EXPECT_EQ("=8.0 mm", secondLabel->GetText());

        // the joint moves both segments; every number follows
        p->Unselect(r.layer);
        p->Select(r.layer);
        p->Draw(r.layer);
        // Grabbing a joint starts a drag yet returns 0, so IsDragging is what tells whether one is
        // running.
        EXPECT_EQ(0, p->BeginDrag(r.layer, CGPoint(130, 10)));
        EXPECT_TRUE(p->IsDragging());
        p->Drag(r.layer, CGPoint(130, 50));
        p->EndDrag(r.layer);
        EXPECT_EQ(50, p->GetSegments().front()->GetSecondPoint().y);
        EXPECT_EQ(50, second->GetFirstPoint().y);
        EXPECT_EQ("=4.0 mm", secondLabel->GetText());
        EXPECT_EQ("Total = 16.6 mm", total->GetText()); // sqrt(120^2+40^2)+40 = 166.49 pixels

        // the whole path moves when a body is grabbed; texts stay
        EXPECT_EQ(2, p->BeginDrag(r.layer, CGPoint(70, 30)));
        p->Drag(r.layer, CGPoint(75, 30));
        p->EndDrag(r.layer);
        EXPECT_EQ(15, p->GetSegments().front()->GetFirstPoint().x);
        EXPECT_EQ("Total = 16.6 mm", total->GetText());

        p->SetPenWidth(6);
        EXPECT_EQ(6, second->GetPenWidth());
        p->SetPenColor(clLime);
        EXPECT_EQ(clLime, total->GetPenColor());

        // XML: segments in order, then the total label; twice the same
        tXmlTreeNodePtr e = p->WriteXml();
        ASSERT_EQ(3u, e->GetChildCount());
        EXPECT_EQ("MeasureLine", e->GetChildAt(0)->AttributeValue("type"));
        EXPECT_EQ("MeasureText", e->GetChildAt(2)->AttributeValue("type"));
        // A copy of the text is taken before the next write, so the comparison is with the earlier
        // state.
        std::string once = e->GetXml();
        EXPECT_EQ(once, p->WriteXml()->GetXml());
        TOVGGraphPtr back = CreateGraphicFromXmlText(once);
        CSafePtr<CGraphicMeasureMultiLine, TOVGGraphPtr> p2;
        p2 = back;
        ASSERT_TRUE(p2.IsValid());
        EXPECT_TRUE(p2->IsComplete());
        EXPECT_EQ(2u, p2->GetSegments().size());
        EXPECT_EQ(once, p2->WriteXml()->GetXml());
    }
    {
        auto p = NewPath(); // left A, right B, Escape
        p->CreateClick(r.layer, CGPoint(10, 10), &kLeft);
        p->CreateClick(r.layer, CGPoint(60, 10), &kRight);
        // With one segment already set, finishing succeeds and drops the pending one, unlike the
        // call after a lone first click above.
        EXPECT_TRUE(p->FinishCreate(r.layer));
        EXPECT_EQ(1u, p->GetSegments().size());
        EXPECT_FALSE(p->GetTotalLabel().IsValid());
    }
    auto empty = NewPath();
    // A path without segments has nothing to store and gives no node.
    EXPECT_FALSE(empty->WriteXml().IsValid());
}

namespace {

CSafePtr<CGraphicAngle, TOVGGraphPtr> ClickAngle(tRecordingLayer& r, std::vector<CGPoint> clicks, bool open = false)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText(open ? "<graphic type=\"Angle\"><Attribute name=\"open\">1</Attribute></graphic>"
                                                   : "<graphic type=\"Angle\"></graphic>");
    for (const CGPoint& c : clicks) {
        // Each click follows a move to the same place, as with a real mouse. A closed angle takes
        // three clicks, outer point, vertex and outer point; an open one takes four, two for each
        // line.
        g->CreateMove(r.layer, c);
        g->CreateClick(r.layer, c, nullptr);
    }
    CSafePtr<CGraphicAngle, TOVGGraphPtr> a;
    a = g;
    return a;
}

} // namespace

TEST(GraphicAngle, ClosedAnglesUnrotatedAndMirrored)
{
    struct Case
    {
        CGPoint a, v, b;
        const char* text;
    } cases[] = {
        {CGPoint(110, 100), CGPoint(100, 100), CGPoint(100, 90), "90.0\xC2\xB0"},
        {CGPoint(110, 100), CGPoint(100, 100), CGPoint(100, 110), "270.0\xC2\xB0"},
        {CGPoint(90, 100), CGPoint(100, 100), CGPoint(110, 100), "180.0\xC2\xB0"},
        {CGPoint(110, 100), CGPoint(100, 100), CGPoint(120, 100), "360.0\xC2\xB0"},
    };
    // Angles count counter-clockwise on the screen from the first arm, where y grows downwards: a
    // second arm pointing up gives 90, down gives 270. Arms in the same direction give 360, not 0.
    // The mirrored run must show the same texts for the same clicks.
    for (bool mirrored : {false, true})
        for (const Case& c : cases) {
            tRecordingLayer r;
            if (mirrored) {
                // the same screen clicks on a view flipped upside down
                r.layer.SetRotation(0, std::numbers::pi);
                r.layer.SetTranslation(CGPoint(), CGPoint(0, 200, 0));
            }
            auto a = ClickAngle(r, {c.a, c.v, c.b});
            ASSERT_TRUE(a->IsComplete());
            CSafePtr<CGraphicText, TOVGGraphPtr> label;
            label = a->GetLabel();
            EXPECT_EQ(c.text, label->GetText()) << (mirrored ? "mirrored " : "") << c.text;
            EXPECT_FALSE(r.OpsOf(TCanvasOp::ArcOp).empty());
        }
}

TEST(GraphicAngle, ArcSpansTheAngleAndDragsFollow)
{
    tRecordingLayer r;
    r.layer.SetLineWidthFactor(0.5);
    auto a = ClickAngle(r, {CGPoint(110, 100), CGPoint(100, 100), CGPoint(100, 90)});
    auto arcs = r.OpsOf(TCanvasOp::ArcOp);
    ASSERT_EQ(1u, arcs.size());
    EXPECT_EQ(psDot, arcs[0].pen.style);
    // 100 + 12.5 is cut to 112 and 100 - 12.5 to 87. The box is passed from right to left, so x1
    // is the larger value.
    EXPECT_EQ(112, arcs[0].x1); // radius 25 x 0.5
    EXPECT_EQ(87, arcs[0].x2);
    EXPECT_EQ(110, arcs[0].x3); // from the ray to the first outer point ...
    EXPECT_EQ(100, arcs[0].y3);
    EXPECT_EQ(100, arcs[0].x4); // ... counter-clockwise to the second
    EXPECT_EQ(90, arcs[0].y4);

    // the vertex moves both arms and the value follows
    tRecordingLayer big;
    a = ClickAngle(big, {CGPoint(200, 100), CGPoint(100, 100), CGPoint(100, 0)});
    a->Draw(big.layer);
    // Moving the shared vertex to (0, 100) must change the second point of arm 1 and the first
    // point of arm 2. The arms then point to (200, 100) and (100, 0), which is 45 degrees.
    a->BeginDrag(big.layer, CGPoint(100, 100));
    EXPECT_TRUE(a->IsDragging());
    a->Drag(big.layer, CGPoint(0, 100));
    a->EndDrag(big.layer);
    EXPECT_EQ(0, a->GetArm1()->GetSecondPoint().x);
    EXPECT_EQ(0, a->GetArm2()->GetFirstPoint().x);
    CSafePtr<CGraphicText, TOVGGraphPtr> label;
    label = a->GetLabel();
    EXPECT_EQ("45.0\xC2\xB0", label->GetText());
    // a body grab moves the whole angle and keeps the text
    a->Draw(big.layer);
    // The same place was the vertex before; now it is the middle of arm 1, so this grab takes the
    // body. The drawing before it renews the handles.
    a->BeginDrag(big.layer, CGPoint(100, 100));
    a->Drag(big.layer, CGPoint(100, 90));
    a->EndDrag(big.layer);
    EXPECT_EQ(90, a->GetArm1()->GetSecondPoint().y);
    EXPECT_EQ(90, a->GetArm1()->GetFirstPoint().y);
    EXPECT_EQ("45.0\xC2\xB0", label->GetText());

    // XML round trip; the first draw after loading recomputes the label
    tXmlTreeNodePtr e = a->WriteXml();
    ASSERT_EQ(3, static_cast<int>(e->GetChildCount()) - 1); // the "open" attribute child and three parts
    EXPECT_EQ("0", Attr(e, "open"));
    label->SetText("stale");
    // Writes the stale text into the node e that was written before, so the loaded angle starts
    // with a wrong label and only the recomputation on drawing can give 45.0.
    a->WriteXml();
    TOVGGraphPtr back = CreateGraphicFromXmlText(e->GetXml());
    CSafePtr<CGraphicAngle, TOVGGraphPtr> b;
    b = back;
    ASSERT_TRUE(b->IsComplete());
    EXPECT_FALSE(b->IsSelected());
    b->Draw(r.layer);
    label = b->GetLabel();
    EXPECT_EQ("45.0\xC2\xB0", label->GetText());

    TOVGGraphPtr partial = CreateGraphicFromXmlText("<graphic type=\"Angle\"><Attribute name=\"open\">1.9</Attribute>"
                                                    "<graphic type=\"Line\"/></graphic>");
    b = partial;
    // One line is not enough for an angle, so it stays incomplete and writes no node; 1.9 is cut
    // to 1 on reading.
    EXPECT_FALSE(b->IsComplete());
    EXPECT_EQ(1, b->GetOpen());
    EXPECT_FALSE(b->WriteXml().IsValid());
}

TEST(GraphicAngle, OpenAngles)
{
    tRecordingLayer r;
    // two lines meeting (extended) at (100, 100): a right angle
    auto a = ClickAngle(r, {CGPoint(150, 100), CGPoint(120, 100), CGPoint(100, 80), CGPoint(100, 50)}, true);
    ASSERT_TRUE(a->IsComplete());
    CSafePtr<CGraphicText, TOVGGraphPtr> label;
    label = a->GetLabel();
    EXPECT_EQ("90.0\xC2\xB0", label->GetText());
    EXPECT_NEAR(100, a->GetVertex().x, 1e-6);
    EXPECT_NEAR(100, a->GetVertex().y, 1e-6);
    // Clears what the clicks drew, so that the counts cover a single drawing.
    r.canvas.Clear();
    a->Draw(r.layer);
    int dotted = 0;
    for (const TCanvasOp& op : r.OpsOf(TCanvasOp::LineOp))
        if (op.pen.style == psDot)
            ++dotted;
    EXPECT_EQ(2, dotted); // the extension lines
    EXPECT_EQ(1u, r.OpsOf(TCanvasOp::ArcOp).size());

    tRecordingLayer p;
    // Lines at y = 10 and y = 30 never meet, so there is no vertex to put an arc around, but the
    // text is still drawn.
    auto parallel = ClickAngle(p, {CGPoint(10, 10), CGPoint(50, 10), CGPoint(10, 30), CGPoint(50, 30)}, true);
    ASSERT_TRUE(parallel->IsComplete());
    p.canvas.Clear();
    parallel->Draw(p.layer);
    EXPECT_TRUE(p.OpsOf(TCanvasOp::ArcOp).empty());
    EXPECT_FALSE(p.OpsOf(TCanvasOp::TextOp).empty());
}
