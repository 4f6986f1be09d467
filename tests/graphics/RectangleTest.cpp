/*
 * Builds plain and measuring rectangles from XML text or point by point, drives them through
 * selection, drawing, dragging and turning, and compares corners, labels and written attributes
 * with numbers worked out by hand. RectXml writes the XML from two opposite corners, MakeGraphic
 * turns it into a typed pointer, and a tRecordingLayer supplies the layer with its scale, pixel
 * size and unit. Steps within a test build on each other: a drag starts from the corners the one
 * before it left. The first drag on a graphic comes after it has been selected and drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicImplantText.h"
#include "graphics/GraphicMeasureImplant.h"
#include "graphics/GraphicRectangle.h"

namespace {

// Registration comes before creation because the graphic is made from the type attribute in the
// XML. Doing it on each call lets a test run alone or in any order.
template <class T> CSafePtr<T, TOVGGraphPtr> MakeGraphic(const std::string& xml)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText(xml);
    CSafePtr<T, TOVGGraphPtr> p;
    p = g;
    return p;
}

// The two points are opposite corners, and extra is placed after their attributes, still inside
// the graphic element. %g keeps six significant digits, so 1234.5678 enters the XML as 1234.57.
// The whole text must fit in 511 characters, since snprintf cuts off the rest without failing.
std::string RectXml(const char* type, double x1, double y1, double x2, double y2, const char* extra = "")
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "<graphic type=\"%s\"><Attribute name=\"start_x\">%g</Attribute><Attribute name=\"start_y\">%g"
                  "</Attribute><Attribute name=\"end_x\">%g</Attribute><Attribute name=\"end_y\">%g</Attribute>%s"
                  "</graphic>",
                  type, x1, y1, x2, y2, extra);
    return buffer;
}

// The tolerance is absolute and applies to x and y separately; what names the point in the failure
// message, since the line reported lies in this helper.
void ExpectNear(const CGPoint& p, double x, double y, const char* what)
{
    EXPECT_NEAR(x, p.x, 1e-9) << what;
    EXPECT_NEAR(y, p.y, 1e-9) << what;
}

} // namespace

// Corners run from the start point (1) along the top to (2), then the end point (3) and (4), so 2
// and 4 mix the coordinates of the two given points: (10, 10) and (50, 40) give (50, 10) and (10,
// 40).
TEST(GraphicRectangle, CreationXmlAndEdges)
{
    tRecordingLayer r;
    auto g = MakeGraphic<CGraphicRectangle>("<graphic type=\"Rectangle\"></graphic>");
    g->AddPoint(r.layer, CGPoint(10, 10));
    // Moving the pointer between the two points must not finish the rectangle; it stays incomplete
    // until a second, different point is added.
    g->CreateMove(r.layer, CGPoint(30, 20));
    g->AddPoint(r.layer, CGPoint(10, 10)); // ignored
    EXPECT_FALSE(g->IsComplete());
    g->AddPoint(r.layer, CGPoint(50, 40));
    ASSERT_TRUE(g->IsComplete());
    ExpectNear(g->GetCorner2(), 50, 10, "corner 2");
    ExpectNear(g->GetCorner4(), 10, 40, "corner 4");

    // A corner at exactly (0, 0) counts as not set, whether it is the start or the end. One zero
    // coordinate is still a valid corner, as in (0, 5).
    struct Case
    {
        double x1, y1, x2, y2;
        bool complete;
    } cases[] = {{0, 5, 7, 8, true}, {0, 0, 7, 8, false}, {5, 5, 0, 0, false}, {1, 1, 2, 2, true}};
    for (const Case& c : cases) {
        auto k = MakeGraphic<CGraphicRectangle>(RectXml("Rectangle", c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(c.complete, k->IsComplete()) << c.x1 << "," << c.y1;
        if (!c.complete) {
            // The probe lies one pixel below the start corner, close enough to be hit if the
            // rectangle were complete.
            EXPECT_FALSE(k->IsHit(r.layer, CGPoint(c.x1, c.y1 + 1)));
            EXPECT_FALSE(k->SelectAt(r.layer, CGPoint(c.x1, c.y1 + 1)));
        }
    }
    // A fractional pen style is cut, not rounded: 2.9 is written back as 2.
    auto w = MakeGraphic<CGraphicRectangle>(RectXml("Rectangle", 1234.5678, 2, 3, 4,
                                             "<Attribute name=\"pen_style\">2.9</Attribute>"
                                             "<Attribute name=\"pen_color\">0</Attribute>"));
    tXmlTreeNodePtr e = w->WriteXml();
    EXPECT_EQ("1234.57", Attr(e, "start_x"));
    EXPECT_EQ("2", Attr(e, "pen_style"));
    EXPECT_EQ("0000000000", Attr(e, "pen_color")); // printf gives zero no prefix
    w->SetPenColor(255);
    EXPECT_EQ("0X000000FF", Attr(w->WriteXml(), "pen_color"));

    // corners grabbed within the handle tolerance; edges move the whole
    auto t = MakeGraphic<CGraphicRectangle>(RectXml("Rectangle", 100, 100, 140, 200));
    t->Select(r.layer);
    t->Draw(r.layer);
    // (88, 88) is exactly 12 from corner 1 on both axes and still grabs it, while 87.9 is 12.1
    // away and misses. The return value tells what was grabbed: 0 nothing, 1 corner 1, 5 corner 2,
    // 2 the whole rectangle by an edge.
    EXPECT_EQ(1, t->BeginDrag(r.layer, CGPoint(88, 88)));
    t->EndDrag(r.layer);
    EXPECT_EQ(0, t->BeginDrag(r.layer, CGPoint(87.9, 100)));
    EXPECT_EQ(5, t->BeginDrag(r.layer, CGPoint(140, 100)));
    // Pulling corner 2 changes the right and top edges only, so corner 1 becomes (100, 95) and
    // corner 4 stays.
    t->Drag(r.layer, CGPoint(150, 95));
    t->EndDrag(r.layer);
    ExpectNear(t->GetCorner2(), 150, 95, "corner 2 moved");
    ExpectNear(t->GetCorner4(), 100, 200, "corner 4 kept");
    EXPECT_EQ(2, t->BeginDrag(r.layer, CGPoint(100, 150)));
    // The whole rectangle moves by the pointer's way from the grab point, (+10, -10): corner 1
    // goes from (100, 95) to (110, 85) and corner 3 from (150, 200) to (160, 190).
    t->Drag(r.layer, CGPoint(110, 140));
    t->EndDrag(r.layer);
    ExpectNear(t->GetCorner1(), 110, 85, "corner 1");
    ExpectNear(t->GetCorner3(), 160, 190, "corner 3");
    EXPECT_FALSE(t->SelectAt(r.layer, CGPoint(110, 85))); // the corner itself is no edge
    EXPECT_TRUE(t->IsHit(r.layer, CGPoint(110, 85)));
    EXPECT_FALSE(t->MoveBy(r.layer, CGPoint(1, 1), 2));

    // short top edge: within 5; zoomed out to 0.2: within 20
    auto s = MakeGraphic<CGraphicRectangle>(RectXml("Rectangle", 100, 100, 110, 200));
    s->Select(r.layer);
    s->Draw(r.layer);
    // HandleTolerance returns 4 less than the distances named above: 1 for 5 and 16 for 20.
    EXPECT_NEAR(1, s->HandleTolerance(r.layer), 1e-12);
    tRecordingLayer z;
    z.layer.SetScale(0.2, 0.2, 1);
    EXPECT_NEAR(16, s->HandleTolerance(z.layer), 1e-9);
}

// The XML holds corners 1 and 3 as they lie after the turn, plus the angle in degrees; corners 2
// and 4 have to be worked out from these. At 90 degrees the side from corner 1 to corner 2 is
// vertical, hence (10, 20) for corner 2 instead of (30, 10).
TEST(GraphicRotatableRectangle, ReadRotatedAndTurnByHandles)
{
    tRecordingLayer r;
    auto g = MakeGraphic<CGraphicMeasureImplant>(
        RectXml("MeasureImplant", 10, 10, 30, 20, "<Attribute name=\"rotation_angle\">90</Attribute>"));
    ASSERT_TRUE(g.IsValid());
    ExpectNear(g->GetCorner1(), 10, 10, "c1");
    ExpectNear(g->GetCorner2(), 10, 20, "c2");
    ExpectNear(g->GetCorner3(), 30, 20, "c3");
    ExpectNear(g->GetCorner4(), 30, 10, "c4");
    // The centre is the pivot of the turn and here lies midway between corners 1 and 2, not in the
    // middle of the area, which would be (20, 15).
    ExpectNear(g->GetCentre(), 10, 15, "centre");
    // Turning each corner back by 90 degrees about (10, 15) maps an offset (x, y) to (y, -x).
    // Corner 3 has the offset (20, 5), which becomes (5, -20) and so the point (15, -5).
    const double expected[4][2] = {{5, 15}, {15, 15}, {15, -5}, {5, -5}};
    int i = 0;
    for (const CGPoint& p : g->GetUnrotatedCorners().corners) {
        ExpectNear(p, expected[i][0], expected[i][1], "unrotated");
        ++i;
    }
    // The handle positions are refreshed before they are read; they sit midway on the sides 1-2
    // and 3-4.
    g->UpdateHandles();
    ExpectNear(g->GetRotationHandle1(), 10, 15, "handle 1");
    ExpectNear(g->GetRotationHandle2(), 30, 15, "handle 2");
    tXmlTreeNodePtr e = g->WriteXml();
    EXPECT_EQ("MeasureImplant", e->AttributeValue("type"));
    EXPECT_EQ("10", Attr(e, "start_x"));
    EXPECT_EQ("20", Attr(e, "end_y"));
    EXPECT_EQ("90", Attr(e, "rotation_angle"));
    EXPECT_TRUE(g->IsImplant());

    // a handle is a rotation handle, not a hit
    EXPECT_TRUE(g->IsOnRotationHandle(r.layer, CGPoint(30, 15)));
    EXPECT_TRUE(g->IsOnRotationHandle(r.layer, CGPoint(30, 26.999)));
    EXPECT_FALSE(g->IsOnRotationHandle(r.layer, CGPoint(30, 27.1)));
    EXPECT_FALSE(g->IsHit(r.layer, CGPoint(30, 15)));

    // turning the pointer by 30 degrees about the centre turns the rectangle by 30
    double start = g->GetAngle();
    ASSERT_EQ(2, g->BeginRotate(r.layer, CGPoint(30, 15)));
    double a = 30 * std::numbers::pi / 180;
    // Handle 2 lies 20 to the right of the centre, so this point is at the same distance, 30
    // degrees further round. The angles in memory are in radians, while the attribute is in
    // degrees: 90 + 30 gives 120.
    CGPoint pointer(10 + 20 * std::cos(a), 15 + 20 * std::sin(a));
    EXPECT_TRUE(g->Rotate(r.layer, pointer));
    EXPECT_TRUE(g->EndRotate());
    EXPECT_NEAR(start + a, g->GetCommittedAngle(), 1e-9);
    EXPECT_EQ("120", Attr(g->WriteXml(), "rotation_angle"));
    EXPECT_EQ(0, g->BeginRotate(r.layer, CGPoint(500, 500)));
}

TEST(GraphicMeasureImplant, LabelsFollowTheRectangle)
{
    // Lengths are pixels times pixel size, divided by the unit's divisor and shown with one
    // decimal: 40 * 0.1 / 25.4 = 0.157 gives 0.2 inch. The second case swaps the corners and must
    // give the same texts and label positions.
    struct Case
    {
        CGPoint a, b;
        const char* unit;
        double divisor;
        const char* width;
        const char* height;
    } cases[] = {
        {CGPoint(100, 100), CGPoint(140, 300), "mm", 1.0, "width = 4.0 mm", "height = 20.0 mm"},
        {CGPoint(140, 300), CGPoint(100, 100), "mm", 1.0, "width = 4.0 mm", "height = 20.0 mm"},
        {CGPoint(100, 100), CGPoint(140, 300), "inch", 25.4, "width = 0.2 inch", "height = 0.8 inch"},
    };
    for (const Case& c : cases) {
        tRecordingLayer r;
        r.layer.SetPixelWidth(0.1);
        r.layer.SetPixelHeight(0.1);
        r.layer.SetMeasureUnit(c.unit, c.divisor);
        auto g = MakeGraphic<CGraphicMeasureImplant>("<graphic type=\"MeasureImplant\"></graphic>");
        g->AddPoint(r.layer, c.a);
        g->AddPoint(r.layer, c.b);
        ASSERT_TRUE(g->IsComplete());
        ASSERT_TRUE(g->GetWidthText().IsValid());
        CSafePtr<CGraphicText, TOVGGraphPtr> w, h;
        w = g->GetWidthText();
        h = g->GetHeightText();
        g->Draw(r.layer);
        EXPECT_EQ(c.width, w->GetText());
        EXPECT_EQ(c.height, h->GetText());
        EXPECT_FALSE(w->IsTextEditable());
        EXPECT_TRUE(w->IsImplant());
        // 5 pixels right of the box, the height label 13 + 20 below
        ExpectNear(w->GetFirstPoint(), 145, 100, "width label");
        ExpectNear(h->GetFirstPoint(), 145, 133, "height label");
    }

    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    auto g = MakeGraphic<CGraphicMeasureImplant>("<graphic type=\"MeasureImplant\"></graphic>");
    g->AddPoint(r.layer, CGPoint(100, 100));
    g->AddPoint(r.layer, CGPoint(140, 300));
    CSafePtr<CGraphicText, TOVGGraphPtr> w, h;
    // These pointers are fetched once and used to the end, so the checks also require that moving,
    // resizing and turning update the same label objects.
    w = g->GetWidthText();
    h = g->GetHeightText();
    // Starting unselected makes the click on the label the only cause of the full selection
    // checked below.
    g->Unselect(r.layer);
    g->Draw(r.layer);
    // a click on the height label selects everything; it also counts as a hit
    EXPECT_TRUE(g->IsHit(r.layer, CGPoint(150, 138)));
    EXPECT_TRUE(g->SelectAt(r.layer, CGPoint(150, 138)));
    EXPECT_TRUE(g->IsFullySelected());

    // a whole move carries the labels and keeps the texts
    g->Draw(r.layer);
    EXPECT_EQ(2, g->BeginDrag(r.layer, CGPoint(100, 200)));
    g->Drag(r.layer, CGPoint(110, 210));
    g->EndDrag(r.layer);
    ExpectNear(w->GetFirstPoint(), 155, 110, "moved width label");
    EXPECT_EQ("width = 4.0 mm", w->GetText());
    // a corner rewrites the texts and the labels follow the new box
    g->Draw(r.layer);
    EXPECT_EQ(3, g->BeginDrag(r.layer, CGPoint(150, 310)));
    // Corner 3 moves right by 20, so the width is 60 pixels or 6.0 mm, and the label goes to 170 +
    // 5.
    g->Drag(r.layer, CGPoint(170, 310));
    g->EndDrag(r.layer);
    EXPECT_EQ("width = 6.0 mm", w->GetText());
    ExpectNear(w->GetFirstPoint(), 175, 110, "width label at the new corner");

    // turned a quarter: the values stay, the labels go right of the new box
    g->Draw(r.layer);
    g->UpdateHandles();
    CGPoint h2 = g->GetRotationHandle2();
    ASSERT_EQ(2, g->BeginRotate(r.layer, h2));
    CGPoint c = g->GetCentre();
    // A quarter turn maps the offset (x, y) from the centre to (-y, x), which keeps the pointer at
    // the handle's distance.
    CGPoint quarter(c.x - (h2.y - c.y), c.y + (h2.x - c.x));
    g->Rotate(r.layer, quarter);
    g->EndRotate();
    g->Draw(r.layer);
    EXPECT_EQ("width = 6.0 mm", w->GetText());
    EXPECT_EQ("height = 20.0 mm", h->GetText());
    // After a turn no fixed corner is the rightmost or topmost one, so both limits are searched
    // over the four corners.
    double maxX = -1e9, minY = 1e9;
    for (CGPoint* p : {&g->GetCorner1(), &g->GetCorner2(), &g->GetCorner3(), &g->GetCorner4()}) {
        maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y);
    }
    ExpectNear(w->GetFirstPoint(), maxX + 5, minY, "label after the turn");

    // XML: one child of each label type, however often written
    tXmlTreeNodePtr e = g->WriteXml();
    // The count below runs over the node from the first call, so labels appended to that node
    // again by this call would show up as 2.
    g->WriteXml();
    int widths = 0, heights = 0;
    for (std::size_t i = 0; i < e->GetChildCount(); ++i) {
        std::string t = e->GetChildAt(i)->AttributeValue("type");
        widths += t == "ImplantWidthText";
        // The words in this type name stand in another order than in ImplantWidthText;
        // ImplantHeightText creates no graphic, as checked at the end.
        heights += t == "ImplantTextHeight";
    }
    EXPECT_EQ(1, widths);
    EXPECT_EQ(1, heights);
    auto back = MakeGraphic<CGraphicMeasureImplant>(e->GetXml());
    EXPECT_TRUE(back->GetWidthText().IsValid());
    EXPECT_TRUE(back->GetHeightText().IsValid());
    EXPECT_EQ(e->GetXml(), back->WriteXml()->GetXml());

    // Reading XML without label children creates no labels, and full selection must then depend on
    // the rectangle alone.
    auto bare = MakeGraphic<CGraphicMeasureImplant>(RectXml("MeasureImplant", 10, 10, 30, 20));
    EXPECT_FALSE(bare->GetWidthText().IsValid());
    bare->Select(r.layer);
    EXPECT_EQ(bare->IsSelected(), bare->IsFullySelected());
    EXPECT_FALSE(CreateGraphicFromXmlText("<graphic type=\"ImplantText\"/>").IsValid());
    EXPECT_FALSE(CreateGraphicFromXmlText("<graphic type=\"ImplantHeightText\"/>").IsValid());
}
