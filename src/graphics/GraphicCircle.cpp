/*
 * Handles a circle given by its centre and one point on its rim, both in image coordinates, with
 * the radius cached beside them. Creation takes two AddPoint calls, with CreateMove previewing in
 * XOR mode. For a drag, BeginDrag picks the part, Drag moves or resizes the circle, and EndDrag
 * closes it. Hits are tested against a ring around the outline and four handle boxes, which are
 * refreshed whenever the handles are drawn.
 */
#include "graphics/GraphicCircle.h"

#include "coretal/Trace.h"
#include "graphics/GraphicLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gCircleTrace("OVG", "Circle", false);
// Sine and cosine of 45 degrees, which makes each entry of kDirections a vector of length 1, so
// that multiplying by a distance places a handle exactly that far out.
constexpr double kDiagonal = 0.7071067812;
constexpr long double kThird = 0.33333333333333333334L;
const double kDirections[4][2] = {
    {-kDiagonal, -kDiagonal}, {kDiagonal, -kDiagonal}, {-kDiagonal, kDiagonal}, {kDiagonal, kDiagonal}};

} // namespace

CGraphicCircle::CGraphicCircle()
{
    SetHitTolerance(8.0);
    displayName = "circle";
}

CGraphicCircle::~CGraphicCircle() = default;

// Must run after the rim point moves relative to the centre. Shifting both by the same offset
// leaves the radius unchanged.
void CGraphicCircle::UpdateRadius()
{
    radius = PointDistance(center, circlePoint);
}

// Measures between the converted points instead of scaling radius, so the preview is right even in
// CreateMove, which does not update radius.
double CGraphicCircle::ScreenRadius(CGraphicsLayer& layer) const
{
    return PointDistance(layer.ImageToScreen(center), layer.ImageToScreen(circlePoint));
}

bool CGraphicCircle::IsOnOutline(const CGPoint& p) const
{
    // Squares are compared to avoid a root. Radius 50 and tolerance 8 accept distances from 42 to
    // 58, that is squares from 1764 to 3364. Below the tolerance the inner limit is 0: for radius
    // 3, squaring the difference of -5 would wrongly shut out points near the centre.
    double inner = radius >= hitTolerance ? (radius - hitTolerance) * (radius - hitTolerance) : 0.0;
    double outer = (radius + hitTolerance) * (radius + hitTolerance);
    double dx = p.x - center.x, dy = p.y - center.y;
    double d2 = dx * dx + dy * dy;
    return inner <= d2 && d2 <= outer;
}

void CGraphicCircle::UpdateHandleBoxes()
{
    // Handles sit a third of the radius outside the rim. For radius 30 the distance is 40, or
    // about 28.3 along each axis.
    double e = static_cast<double>(radius * (1.0L + kThird));
    for (int i = 0; i < 4; ++i) {
        CGPoint h(center.x + e * kDirections[i][0], center.y + e * kDirections[i][1]);
        handleBoxes[i][0] = CGPoint(h.x - 4, h.y - 4);
        handleBoxes[i][1] = CGPoint(h.x + 4, h.y + 4);
    }
}

// Uses the boxes as DrawHandles last left them; they are not recomputed here, and selected is not
// consulted.
bool CGraphicCircle::InHandleBox(const CGPoint& p) const
{
    for (const auto& box : handleBoxes)
        if (PointInHandleSquare(box[0], box[1], p, hitTolerance))
            return true;
    return false;
}

void CGraphicCircle::DrawShape(CGraphicsLayer& layer)
{
    layer.DrawCircle(layer.ImageToScreen(center), ScreenRadius(layer));
    if (selected)
        DrawHandles(layer);
}

void CGraphicCircle::DrawHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    layer.SetPenWidth(1.0);
    UpdateHandleBoxes();
    CGPoint c = layer.ImageToScreen(center);
    double a = static_cast<double>(ScreenRadius(layer) * (1.0L + kThird));
    for (const auto& d : kDirections) {
        CGPoint h(c.x + a * d[0], c.y + a * d[1]);
        layer.DrawRectangle(CGPoint(h.x - 4, h.y - 4), CGPoint(h.x + 4, h.y + 4));
    }
}

void CGraphicCircle::SetRubberPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    layer.SetBrushStyle(bsClear);
}

void CGraphicCircle::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint p = layer.ScreenToImage(pt);
    if (!creating) {
        center = p;
        // Marks the rim point as not yet placed, which CreateMove reads as having no preview to
        // erase.
        circlePoint.x = kPendingX;
        circlePoint.y = kPendingY;
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        creating = true;
        return;
    }
    // A rim point on the centre would give radius 0, which ReadXml does not accept as complete
    // either, so the click is ignored and creation continues.
    if (p.x == center.x && p.y == center.y)
        return;
    circlePoint = p;
    creating = false;
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    layer.SetPenMode(pmCopy);
    // Needed before DrawShape, since a selected circle derives its handle boxes from radius.
    UpdateRadius();
    selected = GetSelectOnCreate();
    DrawShape(layer);
    complete = true;
    visible = true;
}

void CGraphicCircle::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    SetRubberPen(layer);
    if (circlePoint.x != kPendingX)
        DrawShape(layer);
    circlePoint = layer.ScreenToImage(pt);
    DrawShape(layer);
}

void CGraphicCircle::Draw(CGraphicsLayer& layer)
{
    if (!visible)
        return;
    if (complete && !creating && !dragging) {
        layer.SetPenMode(pmCopy);
        layer.SetPenColor(penColor);
        layer.SetPenStyle(penStyle);
        layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
        layer.SetBrushStyle(bsClear);
        DrawShape(layer);
    }
    if (dragging && !creating) {
        SetRubberPen(layer);
        DrawShape(layer);
    }
}

bool CGraphicCircle::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    // A miss also clears the selection. Handles do not count here, unlike in IsHit and BeginDrag.
    selected = IsOnOutline(layer.ScreenToImage(pt));
    return selected;
}

bool CGraphicCircle::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint p = layer.ScreenToImage(pt);
    return IsOnOutline(p) || InHandleBox(p);
}

int CGraphicCircle::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    dragPart = 0;
    if (!visible)
        return 0;
    CGPoint p = layer.ScreenToImage(pt);
    // The outline is tested first, so a point in both areas moves the circle (2) instead of
    // resizing it (3). With radius 20 and tolerance 8 the ring reaches 28, while a handle's middle
    // lies at 26.7, so grabbing it there moves the circle.
    if (IsOnOutline(p))
        dragPart = 2;
    else if (InHandleBox(p))
        dragPart = 3;
    else
        return 0;
    dragging = true;
    grabPoint = p;
    return dragPart;
}

bool CGraphicCircle::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || !visible)
        return false;
    CGPoint p = layer.ScreenToImage(pt);
    if (dragPart != 2 && dragPart != 3)
        return false;
    SetRubberPen(layer);
    // Redrawing at the old position erases it in XOR mode, so this has to happen before any point
    // changes.
    DrawShape(layer);
    if (dragPart == 2) {
        // The offset covers just the step since the last event: from (10, 10) to (13, 14) it is
        // (3, 4). Unless grabPoint advances too, earlier steps would be added again.
        CGPoint offset = PointDifference(p, grabPoint);
        grabPoint = p;
        center = PointSum(center, offset);
        circlePoint = PointSum(circlePoint, offset);
    } else {
        // The rim jumps to the pointer, although the handle was grabbed outside it.
        circlePoint = p;
        UpdateRadius();
    }
    // Set again because DrawShape may have ended in DrawHandles, which changes the pen and brush;
    // the new outline would then not match the draw that later erases it.
    SetRubberPen(layer);
    DrawShape(layer);
    return true;
}

bool CGraphicCircle::EndDrag(CGraphicsLayer&)
{
    dragging = false;
    UpdateRadius();
    return true;
}

void CGraphicCircle::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    center.x = ReadNumberAttribute(node, "center_x");
    center.y = ReadNumberAttribute(node, "center_y");
    circlePoint.x = ReadNumberAttribute(node, "circle_x");
    circlePoint.y = ReadNumberAttribute(node, "circle_y");
    radius = ReadNumberAttribute(node, "radius");
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    // A node with no usable centre, or a radius that is not positive, does not mark the circle as
    // complete or visible.
    if (IsPointSet(center) && radius > 0) {
        complete = true;
        visible = true;
    }
}

tXmlTreeNodePtr CGraphicCircle::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "Circle";
    node.SetModified(true);
    WriteNumberAttribute(node, "center_x", center.x);
    WriteNumberAttribute(node, "center_y", center.y);
    WriteNumberAttribute(node, "circle_x", circlePoint.x);
    WriteNumberAttribute(node, "circle_y", circlePoint.y);
    // Stored along with the rim point because ReadXml derives neither from the other: drawing uses
    // the point, hit testing the radius.
    WriteNumberAttribute(node, "radius", radius);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    return xmlNode;
}
