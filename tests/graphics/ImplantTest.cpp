/*
 * Follows an implant outline from its XML text to the screen and back. The outline is stored
 * relative to a reference point in millimetres; GetLines gives it moved to that point but not
 * turned, and drawing applies the rotation and the pixel size. The tests cover reading and
 * writing, a change of calibration, moving and turning with the mouse, and placing from a library
 * element. Mouse positions are pixels, mostly at 0.1 mm per pixel, so 100 pixels are 10 mm.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicImplant.h"
#include "graphics/GraphicImplantText.h"

namespace {

// Two lines, each a pair of points in its own brackets. This is also the form the writer produces,
// so the text can be compared unchanged after a round trip.
const char* kTwoLines = "((0.000;0.000;0.000)(1.000;0.000;0.000))((1.000;0.000;0.000)(1.000;2.000;0.000))";

// Returns an empty pointer if the text gives no implant, because the assignment between the
// pointer types checks the class.
CSafePtr<CGraphicImplant, TOVGGraphPtr> Implant(const std::string& attributes)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText("<graphic type=\"Implant\">" + attributes + "</graphic>");
    CSafePtr<CGraphicImplant, TOVGGraphPtr> p;
    p = g;
    return p;
}

std::string A(const char* name, const std::string& value)
{
    // The value goes in without escaping, so it must not contain markup characters.
    return std::string("<Attribute name=\"") + name + "\">" + value + "</Attribute>";
}

} // namespace

TEST(GraphicImplant, OutlineReadingAndWriting)
{
    auto g = Implant(A("ref_x", "10") + A("ref_y", "20") + A("measure_unit", "mm") + A("pen_color", "0X0000FF00") +
                     A("pen_style", "2.7") + A("pen_width", "3") + A("points", kTwoLines));
    ASSERT_TRUE(g.IsValid());
    EXPECT_TRUE(g->IsComplete());
    EXPECT_TRUE(g->IsVisible());
    ASSERT_EQ(2u, g->GetLines().size());
    // The reference point is added while reading: (0,0) becomes (10,20), and the last point (1,2)
    // becomes (11,22). Writing takes it off again, so the points text below equals the input.
    EXPECT_EQ(10, g->GetLines().front().start.x);
    EXPECT_EQ(20, g->GetLines().front().start.y);
    EXPECT_EQ(11, g->GetLines().back().end.x);
    EXPECT_EQ(22, g->GetLines().back().end.y);
    EXPECT_EQ(10, g->GetFirstPoint().x); // the reference point in millimetres
    tXmlTreeNodePtr e = g->WriteXml();
    EXPECT_EQ(kTwoLines, Attr(e, "points"));
    EXPECT_EQ("0X0000FF00", Attr(e, "pen_color"));
    // The style is a whole number, so 2.7 is cut to 2 when read and written back as 2.
    EXPECT_EQ("2", Attr(e, "pen_style"));
    EXPECT_EQ("mm", Attr(e, "measure_unit"));
    EXPECT_EQ("0", Attr(e, "rotation_angle"));

    // The second accepted form is a plain run of points. Each point ends one line and starts the
    // next, so five points give four lines, and they are written back in the form with pairs.
    auto rect = Implant(A("points", "(0;0;0)(4;0;0)(4;10;0)(0;10;0)(0;0;0)"));
    EXPECT_EQ(4u, rect->GetLines().size());
    EXPECT_EQ("((0.000;0.000;0.000)(4.000;0.000;0.000))((4.000;0.000;0.000)(4.000;10.000;0.000))"
              "((4.000;10.000;0.000)(0.000;10.000;0.000))((0.000;10.000;0.000)(0.000;0.000;0.000))",
              rect->GetPointsText());

    // No outline is a valid state: the implant counts as complete but has no lines, and drawing
    // and hit tests have to cope with the empty list.
    auto empty = Implant("");
    EXPECT_TRUE(empty->IsComplete());
    EXPECT_TRUE(empty->GetLines().empty());
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    empty->Draw(r.layer);
    EXPECT_FALSE(empty->IsHit(r.layer, CGPoint(0, 0)));

    auto separators = Implant("");
    tXmlTreeNodePtr only(new CXmlTreeNode("graphic"));
    // Only brackets and no point between them. SetOutline has to report failure for this and for a
    // null element, so that a caller can tell that no outline was taken.
    only->SetAttributeChildValue("points", "))(())((");
    EXPECT_FALSE(separators->SetOutline(only, false));
    EXPECT_FALSE(separators->SetOutline(tXmlTreeNodePtr(), false));
}

TEST(GraphicImplant, DrawsTurnedAtTrueSizeAndRescales)
{
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    auto g = Implant(A("ref_x", "10") + A("ref_y", "20") + A("rotation_angle", "90") +
                     A("points", "((0;0;0)(1;0;0))"));
    // The attribute is in degrees and the object works in radians; writing turns it back, which
    // gives 90 again below.
    EXPECT_NEAR(std::numbers::pi / 2, g->GetAngle(), 1e-12);
    g->Draw(r.layer);
    auto lines = r.OpsOf(TCanvasOp::LineOp);
    ASSERT_EQ(1u, lines.size());
    // 1 mm right of the reference point turns to 1 mm (10 pixels) below it
    EXPECT_EQ(100, lines[0].x1);
    EXPECT_EQ(200, lines[0].y1);
    // One pixel of play, since the cosine of pi/2 is not exactly 0 in floating point and the
    // recorded coordinates are whole pixels.
    EXPECT_NEAR(100, lines[0].x2, 1);
    EXPECT_NEAR(210, lines[0].y2, 1);
    EXPECT_EQ(1, lines[0].pen.width);
    EXPECT_EQ("90", Attr(g->WriteXml(), "rotation_angle"));

    // the calibration changes from 0.1 to 0.2 mm per pixel: same image place, half the pixels
    g->SetCalibrationChanged(true);
    r.layer.SetPixelWidth(0.2);
    r.layer.SetPixelHeight(0.2);
    g->Draw(r.layer);
    EXPECT_NEAR(20, g->GetFirstPoint().x, 1e-12);
    EXPECT_NEAR(40, g->GetFirstPoint().y, 1e-12);
    // The stored lines have to follow the reference point; otherwise the outline would be drawn at
    // the old place.
    EXPECT_NEAR(20, g->GetLines().front().start.x, 1e-12);

    // a change before the first drawing only takes the new size
    auto fresh = Implant(A("ref_x", "10") + A("ref_y", "20") + A("points", "((0;0;0)(1;0;0))"));
    fresh->SetCalibrationChanged(true);
    fresh->Draw(r.layer);
    // Still 10, because without an earlier drawing there is no old pixel size to convert from.
    EXPECT_EQ(10, fresh->GetFirstPoint().x);

    // handle radius and frame margin follow the zoom
    struct Case
    {
        double sx, sy, radius;
    } cases[] = {{0.5, 0.5, 2}, {0.6, 0.6, 4}, {0.4, 0.5, 4}};
    // The radius is worked out while drawing, so each row draws before asking for it. Here only
    // 0.5 in both directions gives 2, while 0.6 in both and the unequal pair 0.4 and 0.5 give 4.
    for (const Case& c : cases) {
        tRecordingLayer z;
        z.layer.SetPixelWidth(0.1);
        z.layer.SetPixelHeight(0.1);
        z.layer.SetScale(c.sx, c.sy, 1);
        g->Draw(z.layer);
        EXPECT_EQ(c.radius, g->GetHandleRadius()) << c.sx;
    }

    // no pixel size: nothing drawn, nothing hit
    tRecordingLayer none;
    auto n = Implant(A("ref_x", "10") + A("ref_y", "20") + A("points", "((0;0;0)(1;0;0))"));
    n->Draw(none.layer);
    EXPECT_TRUE(none.Ops().empty());
    // At 0.1 mm per pixel this would be the reference point itself. Without a pixel size
    // millimetres cannot be turned into pixels, so it misses, and BeginRotate answers 0 for not
    // started.
    EXPECT_FALSE(n->IsHit(none.layer, CGPoint(100, 200)));
    EXPECT_EQ(0, n->BeginRotate(none.layer, CGPoint(100, 200)));
}

TEST(GraphicImplant, HitsMovesAndRotations)
{
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    // a 4 x 10 mm outline at (10, 20) mm: screen 100..140 by 200..300
    auto g = Implant(A("ref_x", "10") + A("ref_y", "20") +
                     A("points", "(0;0;0)(4;0;0)(4;10;0)(0;10;0)(0;0;0)"));
    // Selected and drawn before the handles are read, since their places depend on the layer's
    // pixel size.
    g->Select(r.layer);
    g->Draw(r.layer);
    // frame with a 1 mm margin: handles at the middle of its top and bottom edges
    EXPECT_NEAR(120, g->GetTopHandle().x, 1e-9);
    // The outline covers 10..14 by 20..30 mm and the margin widens it to 9..15 by 19..31. The
    // middle is at 12 mm, or 120 pixels, and the edges are at 190 and 310.
    EXPECT_NEAR(190, g->GetTopHandle().y, 1e-9);
    EXPECT_NEAR(310, g->GetBottomHandle().y, 1e-9);
    EXPECT_EQ(12u, g->GetFrameMarks().size());
    EXPECT_TRUE(g->IsOnRotationHandle(r.layer, CGPoint(120, 190)));
    // A rotation handle does not count as a hit on the implant, so a press there can start a
    // rotation without also selecting or moving it.
    EXPECT_FALSE(g->IsHit(r.layer, CGPoint(120, 190)));
    EXPECT_FALSE(g->SelectAt(r.layer, CGPoint(120, 190)));
    EXPECT_TRUE(g->IsHit(r.layer, CGPoint(110, 250)));
    EXPECT_FALSE(g->IsHit(r.layer, CGPoint(170, 250)));

    // move: the reference point follows the mouse in millimetres
    EXPECT_EQ(2, g->BeginDrag(r.layer, CGPoint(110, 250)));
    EXPECT_TRUE(g->Drag(r.layer, CGPoint(130, 240)));
    EXPECT_FALSE(g->EndDrag(r.layer));
    // The mouse went 20 pixels right and 10 up, which is +2 and -1 mm, so (10,20) becomes (12,19).
    EXPECT_NEAR(12, g->GetFirstPoint().x, 1e-9);
    EXPECT_NEAR(19, g->GetFirstPoint().y, 1e-9);

    // rotate a quarter turn about the reference point with the bottom handle
    g->Draw(r.layer);
    CGPoint centre(120, 190); // the reference point on the screen
    CGPoint handle = g->GetBottomHandle();
    ASSERT_EQ(2, g->BeginRotate(r.layer, handle));
    // Turns the vector from the centre to the handle by a quarter: (x, y) becomes (-y, x). With
    // the handle at (140,300) the vector (20,110) becomes (-110,20), and the mouse goes to
    // (10,210).
    CGPoint turned(centre.x - (handle.y - centre.y), centre.y + (handle.x - centre.x));
    EXPECT_TRUE(g->Rotate(r.layer, turned));
    EXPECT_TRUE(g->EndRotate());
    // The committed angle is the one that stays after EndRotate, as opposed to the angle during
    // the movement.
    EXPECT_NEAR(std::numbers::pi / 2, g->GetCommittedAngle(), 1e-9);

    // a move of a turned implant keeps its angle and leaves its lines unturned
    g->Draw(r.layer);
    double x0 = g->GetLines().front().start.x;
    double y0 = g->GetLines().front().start.y;
    // The outline now extends to the left of the centre, 100 pixels wide and 40 high, so (90,210)
    // lies inside it. A point inside the unturned outline would miss.
    CGPoint inside(centre.x - 30, centre.y + 20);
    ASSERT_EQ(2, g->BeginDrag(r.layer, inside));
    g->Drag(r.layer, CGPoint(inside.x + 10, inside.y));
    g->EndDrag(r.layer);
    EXPECT_NEAR(std::numbers::pi / 2, g->GetAngle(), 1e-12);
    // Ten pixels are 1 mm. If the lines were stored turned, their coordinates would no longer fit
    // the angle and the next drawing would turn them twice.
    EXPECT_NEAR(x0 + 1, g->GetLines().front().start.x, 1e-9);
    EXPECT_NEAR(y0, g->GetLines().front().start.y, 1e-9);
}

TEST(GraphicImplant, PlacingFromTheLibrary)
{
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    tXmlTreeNodePtr library(new CXmlTreeNode());
    library->ParseXml("<graphic type=\"Implant\"><Attribute name=\"measure_unit\">mm</Attribute>"
                      "<Attribute name=\"rotation_angle\">45</Attribute>"
                      "<Attribute name=\"points\">((0;0;0)(0;10;0))</Attribute></graphic>");
    // The text is kept to prove at the end that placing did not write into the shared library
    // element.
    std::string before = library->GetXml();

    RegisterGraphicClasses();
    CGraphicContainer container;
    TOVGGraphPtr g = container.AddNewGraphic(r.layer, "<graphic type=\"Implant\"></graphic>");
    CSafePtr<CGraphicImplant, TOVGGraphPtr> implant;
    implant = g;
    ASSERT_TRUE(implant.IsValid());
    // The angle given here replaces the 45 degrees of the library element, as the checks for pi
    // below show.
    implant->PlaceFromLibrary(r.layer, library, std::numbers::pi);
    implant->SetPlacing(true);
    // Drops what earlier steps may have drawn, so the empty list below speaks for this Draw alone.
    r.canvas.Clear();
    implant->Draw(r.layer);
    EXPECT_TRUE(r.Ops().empty()); // nothing while placing
    // The reference point is still at 0, and the end 10 mm below it is turned by half a turn to
    // -10. This is the exception to the rule that the lines are kept unturned.
    EXPECT_NEAR(-10, implant->GetLines().front().end.y, 1e-9); // upside down while following

    // The calls follow the mouse while placing: CreateMove starts a drag, Drag follows, AddPoint
    // sets the place and EndDrag finishes. At 0.1 mm per pixel (300,400) is (30,40) mm.
    implant->CreateMove(r.layer, CGPoint(300, 400));
    EXPECT_TRUE(implant->IsDragging());
    implant->Drag(r.layer, CGPoint(300, 400));
    implant->AddPoint(r.layer, CGPoint(300, 400));
    implant->EndDrag(r.layer);
    EXPECT_TRUE(implant->IsComplete());
    EXPECT_NEAR(std::numbers::pi, implant->GetAngle(), 1e-12);
    EXPECT_NEAR(std::numbers::pi, implant->GetCommittedAngle(), 1e-12);
    EXPECT_NEAR(30, implant->GetFirstPoint().x, 1e-9); // the reference point under the mouse
    EXPECT_NEAR(40, implant->GetFirstPoint().y, 1e-9);
    // Once placed, the outline is stored unturned about the reference point: 40 + 10 = 50. The
    // half turn remains in the angle only.
    EXPECT_NEAR(50, implant->GetLines().front().end.y, 1e-9); // unturned again
    container.SetCurrent(g);
    // the library element itself is untouched
    EXPECT_EQ(before, library->GetXml());
    std::string name;
    container.GetLastUndoName(name);
    EXPECT_EQ("", name); // "implant" has no draw name

    // written once into the implant layer
    tXmlTreeNodePtr doc = container.WriteXml();
    // Implants are looked up in the layer named implant, not in the default one.
    tXmlTreeNodePtr layer = doc->GetChildByAttribute("layer", "name", "implant");
    ASSERT_TRUE(layer->GetChild("graphic").IsValid());
    EXPECT_EQ("180", Attr(layer->GetChild("graphic"), "rotation_angle"));

    // another outline from the library: position and rotation stay; one element in the document
    tXmlTreeNodePtr other(new CXmlTreeNode(*implant->GetXmlNode()));
    other->SetAttributeChildValue("points", "((0;0;0)(0;5;0))");
    EXPECT_TRUE(implant->SetOutline(other, false));
    EXPECT_NEAR(std::numbers::pi, implant->GetAngle(), 1e-12);
    // The new line is 5 mm long and starts at the unchanged reference point, so its end is at 40 +
    // 5 = 45.
    EXPECT_NEAR(45, implant->GetLines().front().end.y, 1e-9); // unturned, about the same reference point
    container.WriteXml();
    // Counts until the first index without a child. Writing a second time has to replace the
    // implant's element; adding one would make the implant appear twice after loading.
    int elements = 0;
    for (int i = 0; layer->GetChild("graphic", i).IsValid(); ++i)
        ++elements;
    EXPECT_EQ(1, elements);
}
