/*
 * Replays fixed pointer input into a container so that one drawing ends up holding many kinds of
 * graphic. The layer is given its pixel size, pen and font first, and then each graphic is created
 * from an XML template and fed points. Kinds that need only plain clicks go through one shared
 * helper, while those that need button states, text, freehand moves or a library shape are driven
 * step by step.
 */
#include "AllKinds.h"

#include <numbers>

#include "graphics/GraphicImplant.h"
#include "graphics/GraphicMeasureMultiLine.h"

namespace {

// Creates a graphic from the template and sends a move and then a click at each point, so two
// points give move, click, move, click. The graphic ends up current but not selected.
TOVGGraphPtr Clicks(CGraphicsLayer& layer, CGraphicContainer& container, const char* xml,
                    std::initializer_list<CGPoint> points)
{
    TOVGGraphPtr g = container.AddNewGraphic(layer, xml);
    for (const CGPoint& p : points) {
        g->CreateMove(layer, p);
        g->CreateClick(layer, p, nullptr);
    }
    container.SetCurrent(g);
    g->Unselect(layer);
    return g;
}

} // namespace

void DrawEveryKind(CGraphicsLayer& layer, CGraphicContainer& container)
{
    // Both pixel sizes are on the layer before the container is calibrated from it.
    layer.SetPixelWidth(0.1);
    layer.SetPixelHeight(0.1);
    container.Calibrate(layer);
    layer.SetPenColor(0x0000FF);
    layer.SetPenWidth(2);
    layer.SetFontName("DejaVu Sans");
    layer.SetFontSize(12);
    layer.SetFontColor(0x008000);

    Clicks(layer, container, "<graphic type=\"Line\"></graphic>", {CGPoint(20, 20), CGPoint(180, 60)});
    Clicks(layer, container, "<graphic type=\"Line\"><graphic type=\"Arrow\" name=\"end_image\"></graphic></graphic>",
           {CGPoint(20, 100), CGPoint(160, 140)});
    layer.SetPenColor(0x00A000);
    Clicks(layer, container, "<graphic type=\"MeasureLine\"></graphic>", {CGPoint(220, 20), CGPoint(380, 20)});

    TOVGGraphPtr path = container.AddNewGraphic(layer, "<graphic type=\"MeasureMultiLine\"></graphic>");
    // Clicks passes a null shift state, so this path is built by hand to give each click its own
    // button: left, right, left.
    TShiftState left = ssLeft, right = ssRight;
    path->CreateClick(layer, CGPoint(220, 80), &left);
    path->CreateClick(layer, CGPoint(300, 120), &right);
    path->CreateClick(layer, CGPoint(380, 80), &left);
    path->Unselect(layer);

    layer.SetPenColor(0xC00000);
    Clicks(layer, container, "<graphic type=\"Angle\"></graphic>", {CGPoint(460, 40), CGPoint(420, 120), CGPoint(520, 120)});
    // The plain angle above takes three points; with the open attribute set it takes four.
    Clicks(layer, container, "<graphic type=\"Angle\"><Attribute name=\"open\">1</Attribute></graphic>",
           {CGPoint(560, 40), CGPoint(600, 60), CGPoint(560, 140), CGPoint(610, 120)});

    layer.SetPenColor(0x800080);
    TOVGGraphPtr free = container.AddNewGraphic(layer, "<graphic type=\"FreeLine\"></graphic>");
    free->AddPoint(layer, CGPoint(20, 200));
    // Nineteen moves between the two end points: x runs from 28 to 172 while y cycles through 210,
    // 220, 230 and 200.
    for (int i = 1; i < 20; ++i)
        free->CreateMove(layer, CGPoint(20 + i * 8, 200 + (i % 4) * 10));
    free->AddPoint(layer, CGPoint(190, 220));
    free->Unselect(layer);

    Clicks(layer, container, "<graphic type=\"Circle\"></graphic>", {CGPoint(280, 240), CGPoint(320, 240)});
    Clicks(layer, container, "<graphic type=\"Rectangle\"></graphic>", {CGPoint(360, 200), CGPoint(460, 270)});

    TOVGGraphPtr text = container.AddNewGraphic(layer, "<graphic type=\"Text\"></graphic>");
    // The text is set before its point is placed. The escaped bytes form one UTF-8 character
    // outside ASCII.
    text->SetText("Caries? \xC2\xB0");
    text->AddPoint(layer, CGPoint(500, 200));
    text->Unselect(layer);

    layer.SetPenColor(0x0080FF);
    Clicks(layer, container, "<graphic type=\"BallMarker\"></graphic>", {CGPoint(560, 220), CGPoint(580, 240)});
    Clicks(layer, container, "<graphic type=\"MeasureImplant\"></graphic>", {CGPoint(40, 300), CGPoint(80, 400)});

    TOVGGraphPtr implant = container.AddNewGraphic(layer, "<graphic type=\"Implant\"></graphic>");
    tXmlTreeNodePtr library(new CXmlTreeNode());
    // The shape has two point groups: an outline that closes by repeating (0;0;0), and a separate
    // two-point group at y = 2.
    library->ParseXml("<graphic type=\"Implant\"><Attribute name=\"measure_unit\">mm</Attribute>"
                      "<Attribute name=\"points\">((0;0;0)(4;0;0)(3.5;10;0)(0.5;10;0)(0;0;0))((1;2;0)(3;2;0))"
                      "</Attribute></graphic>");
    CSafePtr<CGraphicImplant, TOVGGraphPtr> placed;
    placed = implant;
    // The shape is loaded before placing is switched on, and the move, drag and point then share
    // one position.
    placed->PlaceFromLibrary(layer, library, 0.0);
    placed->SetPlacing(true);
    placed->CreateMove(layer, CGPoint(300, 320));
    placed->Drag(layer, CGPoint(300, 320));
    placed->AddPoint(layer, CGPoint(300, 320));
    placed->EndDrag(layer);
    placed->Unselect(layer);
    container.SetCurrent(implant);
}
