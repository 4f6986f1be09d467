/*
 * Creates, stores and draws a marker whose box is spanned by two opposite corners in image
 * coordinates, with its centre kept beside them. By mouse it takes two AddPoint calls, with
 * CreateMove showing an XOR preview in between. From XML only the centre is required, and defaults
 * fill in the rest. Both routes end by setting complete and visible, which Draw needs to show the
 * marker in its own pen.
 */
#include "graphics/GraphicBallMarker.h"

#include <cmath>

#include "graphics/GraphicLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

CGraphicBallMarker::CGraphicBallMarker()
{
    penColor = clBlue;
    SetHitTolerance(2.0);
    displayName = "BallMarker";
}

CGraphicBallMarker::~CGraphicBallMarker() = default;

void CGraphicBallMarker::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    center.x = ReadNumberAttribute(node, "center_x");
    center.y = ReadNumberAttribute(node, "center_y");
    // Without a usable centre the read stops before complete and visible are set, since the
    // default corners below are derived from it.
    if (!IsPointSet(center))
        return;
    // Tests whether the entry exists, not what it holds, so a stored coordinate of 0 is kept while
    // a missing one gets a default.
    auto has = [&](const char* name) { return GetFirstChildByName(&node, name).IsValid(); };
    if (has("marker_name"))
        markerName = node.GetAttributeChildValue("marker_name");
    // Both coordinates are needed; a lone start_x is ignored. With centre (100, 50) and no corners
    // stored, start becomes (80, 30) and end (120, 70), a box of 40 by 40 image units.
    if (has("start_x") && has("start_y")) {
        start.x = ReadNumberAttribute(node, "start_x");
        start.y = ReadNumberAttribute(node, "start_y");
    } else {
        start.x = center.x - 20;
        start.y = center.y - 20;
    }
    if (has("end_x") && has("end_y")) {
        end.x = ReadNumberAttribute(node, "end_x");
        end.y = ReadNumberAttribute(node, "end_y");
    } else {
        end.x = center.x + 20;
        end.y = center.y + 20;
    }
    // Missing pen entries are set to defaults, so style and width from earlier use of the object
    // do not survive a read.
    penStyle = has("pen_style") ? static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style")) : psSolid;
    penWidth = has("pen_width") ? ReadNumberAttribute(node, "pen_width") : 1.0;
    if (has("pen_color"))
        ReadColorAttribute(node, "pen_color", penColor);
    else
        ScanColorText("0X00FF0000", penColor);
    complete = true;
    visible = true;
}

tXmlTreeNodePtr CGraphicBallMarker::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "BallMarker";
    node.SetModified(true);
    // The corners are written along with the centre, because ReadXml would otherwise rebuild the
    // box at its default size.
    WriteNumberAttribute(node, "center_x", center.x);
    WriteNumberAttribute(node, "center_y", center.y);
    WriteNumberAttribute(node, "start_x", start.x);
    WriteNumberAttribute(node, "start_y", start.y);
    WriteNumberAttribute(node, "end_x", end.x);
    WriteNumberAttribute(node, "end_y", end.y);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    WriteTextAttribute(node, "marker_name", markerName);
    return xmlNode;
}

void CGraphicBallMarker::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint p = layer.ScreenToImage(pt);
    if (!creating) {
        start = p;
        // The pending mark in end tells CreateMove that no second corner, and so no preview,
        // exists yet.
        end.x = kPendingX;
        end.y = kPendingY;
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        creating = true;
        return;
    }
    // A second click exactly on the first corner would give an empty box, so it is ignored and
    // creation goes on.
    if (p.x == start.x && p.y == start.y)
        return;
    // The corners may come in either order: (50, 80) then (10, 20) gives the centre (30, 50), as
    // does the reverse.
    end = p;
    // A drawn marker is stored by the centre of its box, like a read one.
    center = CGPoint((start.x + end.x) / 2.0, (start.y + end.y) / 2.0, center.z);
    creating = false;
    selected = GetSelectOnCreate();
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(penWidth);
    DrawMarker(layer);
    complete = true;
    visible = true;
}

void CGraphicBallMarker::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(penWidth);
    // With a clear brush the rectangle is only an outline and the picture inside it stays visible.
    layer.SetBrushStyle(bsClear);
    // Erases the previous preview. The first move skips this, since drawing with the pending mark
    // would leave a box that nothing removes.
    if (end.x != kPendingX)
        DrawMarker(layer);
    end = layer.ScreenToImage(pt);
    DrawMarker(layer);
}

void CGraphicBallMarker::Draw(CGraphicsLayer& layer)
{
    if (!visible)
        return;
    if (complete && !creating && !dragging) {
        layer.SetPenMode(pmCopy);
        layer.SetPenColor(penColor);
        // DrawMarker also writes the name, so the font colour has to be set along with the pen.
        layer.SetFontColor(penColor);
        layer.SetPenStyle(penStyle);
        layer.SetPenWidth(penWidth);
        layer.SetBrushStyle(bsClear);
        DrawMarker(layer);
    }
    if (dragging && !creating) {
        layer.SetPenMode(pmXor);
        layer.SetPenColor(clAqua);
        layer.SetFontColor(clAqua);
        layer.SetPenStyle(psSolid);
        layer.SetPenWidth(penWidth);
        layer.SetBrushStyle(bsClear);
        DrawMarker(layer);
    }
}

void CGraphicBallMarker::DrawMarker(CGraphicsLayer& layer)
{
    CGPoint a = layer.ImageToScreen(start);
    CGPoint b = layer.ImageToScreen(end);
    layer.DrawRectangle(a, b);
    layer.DrawLine(a, b);
    layer.DrawLine(CGPoint(a.x, b.y), CGPoint(b.x, a.y));
    // Has to come after the box and diagonals, because DrawHandles leaves a red pen and a solid
    // brush on the layer.
    if (selected)
        DrawHandles(layer);
    int height = layer.GetFontHeight();
    // The name is scaled to the box: corners 40 pixels apart vertically give a height of -40,
    // negative meaning character height in the Windows font convention. The old height is put back
    // afterwards so that later text on the layer keeps its size.
    layer.SetFontHeight(-ClampToInt(std::fabs(a.y - b.y), 0, 1 << 20));
    layer.DrawText(CGPoint(b.x + 1, a.y), markerName);
    layer.SetFontHeight(height);
}

void CGraphicBallMarker::DrawHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    layer.SetPenWidth(1.0);
    CGPoint a = layer.ImageToScreen(start);
    CGPoint b = layer.ImageToScreen(end);
    // The 4 pixel margin is added after conversion to the screen, so the handles stay 8 pixels
    // wide at every zoom.
    const CGPoint corners[] = {CGPoint(a.x, a.y), CGPoint(b.x, a.y), CGPoint(b.x, b.y), CGPoint(a.x, b.y)};
    for (const CGPoint& c : corners)
        layer.DrawRectangle(CGPoint(c.x - 4, c.y - 4), CGPoint(c.x + 4, c.y + 4));
}
