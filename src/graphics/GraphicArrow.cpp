/*
 * Draws an arrow head as two lines from its tip and takes it through creation, dragging and XML
 * storage. The tip is kept in image coordinates and converted when drawn. Creation needs two
 * AddPointAt calls, one to start and one to finish, with CreateMoveAt in between. Moves rely on
 * XOR drawing, where a second identical draw removes the first, so the old head must be redrawn
 * before tip or direction changes.
 */
#include "graphics/GraphicArrow.h"

#include <cmath>
#include <numbers>

#include "coretal/Trace.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gArrowTrace("OVG", "Arrow", false);

} // namespace

CGraphicArrow::CGraphicArrow()
{
    SetHitTolerance(4.0);
    displayName = "arrow";
}

void CGraphicArrow::SetNormalPen(CGraphicsLayer& layer)
{
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    layer.SetPenMode(pmCopy);
}

void CGraphicArrow::SetRubberPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
}

void CGraphicArrow::DrawHead(CGraphicsLayer& layer)
{
    double a = direction * std::numbers::pi * (1.0 / 180.0);
    double b = headAngle * std::numbers::pi * (1.0 / 180.0);
    double f = layer.GetLineWidthFactor();
    double sx = layer.GetScaleX();
    double sy = layer.GetScaleY();
    CGPoint s = layer.ImageToScreen(tip);
    // One pass for each leg, running back from the tip. With direction 0, head angle 30.5, size 30
    // and factor and scales of 1, the legs end 25.8 units behind the tip and 15.2 to either side.
    // Both scales must be non-zero, since the length is divided by them.
    for (double phi : {a - b, a + b}) {
        CGPoint far(tip.x - std::cos(phi) * size * f / sx, tip.y - std::sin(phi) * size * f / sy, 0.0);
        layer.DrawLine(s, layer.ImageToScreen(far));
    }
}

void CGraphicArrow::Draw(CGraphicsLayer& layer)
{
    // These two cases exclude each other through dragging. A head still being created is drawn by
    // neither unless it is also being dragged, because CreateMoveAt does its own drawing.
    if (complete && !creating && !dragging) {
        SetNormalPen(layer);
        DrawHead(layer);
    }
    if (dragging) {
        SetRubberPen(layer);
        DrawHead(layer);
    }
}

void CGraphicArrow::AddPointAt(CGraphicsLayer& layer, const CGPoint& pt, double angle)
{
    if (!creating) {
        tip = layer.ScreenToImage(pt);
        direction = angle;
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        creating = true;
        // Nothing is on screen yet, so the first CreateMoveAt must skip its erasing draw; in XOR
        // mode that draw would leave a stray head at the click.
        firstMove = true;
        return;
    }
    // The second call takes its final position and direction from this click, but keeps the pen
    // captured by the first.
    tip = layer.ScreenToImage(pt);
    direction = angle;
    creating = false;
    complete = true;
    visible = true;
    selected = GetSelectOnCreate();
    SetNormalPen(layer);
    DrawHead(layer);
}

void CGraphicArrow::CreateMoveAt(CGraphicsLayer& layer, const CGPoint& pt, double angle)
{
    if (!creating)
        return;
    SetRubberPen(layer);
    if (firstMove)
        firstMove = false;
    else
        DrawHead(layer);
    tip = layer.ScreenToImage(pt);
    direction = angle;
    DrawHead(layer);
}

bool CGraphicArrow::DragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle)
{
    if (!dragging)
        return false;
    SetRubberPen(layer);
    DrawHead(layer);
    tip = layer.ScreenToImage(pt);
    direction = angle;
    DrawHead(layer);
    return false;
}

bool CGraphicArrow::EndDragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle)
{
    tip = layer.ScreenToImage(pt);
    direction = angle;
    SetNormalPen(layer);
    DrawHead(layer);
    dragging = false;
    return true;
}

void CGraphicArrow::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    // A node without a direction is not taken as an arrow: the other fields keep their values and
    // complete is not set.
    if (node.GetAttributeChildValue("direction").empty()) {
        direction = 0.0;
        return;
    }
    direction = ReadNumberAttribute(node, "direction");
    tip.x = ReadNumberAttribute(node, "start_x");
    tip.y = ReadNumberAttribute(node, "start_y");
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    size = ReadNumberAttribute(node, "size");
    headAngle = ReadNumberAttribute(node, "arrow_head_angle");
    complete = true;
    visible = true;
}

tXmlTreeNodePtr CGraphicArrow::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "Arrow";
    // The names below must stay in step with ReadXml, above all direction, whose absence makes it
    // stop early.
    node.SetModified(true);
    WriteNumberAttribute(node, "start_x", tip.x);
    WriteNumberAttribute(node, "start_y", tip.y);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    WriteNumberAttribute(node, "direction", direction);
    WriteNumberAttribute(node, "size", size);
    WriteNumberAttribute(node, "arrow_head_angle", headAngle);
    return xmlNode;
}
