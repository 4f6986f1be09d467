/*
 * Collects a free-hand line between two clicks, then draws, hits, moves and stores it. The first
 * AddPoint opens the line and keeps the layer's pen, CreateMove adds a point and draws one segment
 * per mouse move, and the second AddPoint closes the line and draws it whole. Points are kept in
 * image coordinates and converted to the screen for drawing, so zooming leaves them untouched.
 * Moving starts with a hit in BeginDrag; Drag then erases the outline, shifts the points and draws
 * it again.
 */
#include "graphics/GraphicFreeLine.h"

#include <cmath>

#include "coretal/TextConversions.h"
#include "coretal/Trace.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gFreeLineTrace("OVG", "FreeLine", false);
// Marks the end as unset from the first click until the next move or click writes a real position.
constexpr double kNoEnd = -666666.666;

} // namespace

CGraphicFreeLine::CGraphicFreeLine()
{
    SetHitTolerance(8.0);
    displayName = "freeline";
}

CGraphicFreeLine::~CGraphicFreeLine()
{
    points.clear();
}

void CGraphicFreeLine::Append(const CGPoint& p)
{
    // A drawing holds at most so many points; further moves only draw.
    if (points.size() < kMaxGraphicItems)
        points.push_back(p);
}

void CGraphicFreeLine::SetOutlinePen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(1.0);
}

void CGraphicFreeLine::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint p = layer.ScreenToImage(pt);
    if (!creating) {
        start = p;
        Append(p);
        end.x = end.y = kNoEnd;
        // The pen is taken once here, so later segments and redraws keep it even when the layer's
        // pen changes.
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        creating = true;
        return;
    }
    end = p;
    Append(p);
    start = points.front();
    creating = false;
    // Must precede the drawing, since DrawPolyline adds the handles only to a selected line.
    selected = GetSelectOnCreate();
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    DrawPolyline(layer);
    complete = true;
    visible = true;
}

void CGraphicFreeLine::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    end = layer.ScreenToImage(pt);
    layer.DrawLine(layer.ImageToScreen(start), layer.ImageToScreen(end));
    // The next segment begins where this one ended; AddPoint sets start back to the first point
    // when the line is closed.
    start = end;
    Append(end);
}

// Draws nothing while the line is being created, as CreateMove puts its segments on the layer
// itself.
void CGraphicFreeLine::Draw(CGraphicsLayer& layer)
{
    if (!visible)
        return;
    if (complete && !creating && !dragging) {
        layer.SetPenMode(pmCopy);
        layer.SetPenColor(penColor);
        layer.SetPenStyle(penStyle);
        layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
        DrawPolyline(layer);
    }
    if (dragging && !creating) {
        SetOutlinePen(layer);
        DrawPolyline(layer);
    }
}

void CGraphicFreeLine::DrawPolyline(CGraphicsLayer& layer)
{
    if (!points.empty()) {
        CGPoint prev = layer.ImageToScreen(points.front());
        for (const CGPoint& q : points) {
            CGPoint s = layer.ImageToScreen(q);
            layer.DrawLine(prev, s);
            prev = s;
        }
    }
    if (selected)
        DrawHandles(layer);
}

void CGraphicFreeLine::DrawHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    layer.SetPenWidth(1.0);
    // The stored squares are in image coordinates for IsHit and date from the last drawing while
    // selected; a start of (100, 50) gives (96, 46) to (104, 54). The squares drawn below reach 4
    // screen units each way, whatever the zoom.
    startHandleMin = CGPoint(start.x - 4, start.y - 4);
    startHandleMax = CGPoint(start.x + 4, start.y + 4);
    endHandleMin = CGPoint(end.x - 4, end.y - 4);
    endHandleMax = CGPoint(end.x + 4, end.y + 4);
    CGPoint s = layer.ImageToScreen(start);
    CGPoint e = layer.ImageToScreen(end);
    layer.DrawRectangle(CGPoint(s.x - 4, s.y - 4), CGPoint(s.x + 4, s.y + 4));
    layer.DrawRectangle(CGPoint(e.x - 4, e.y - 4), CGPoint(e.x + 4, e.y + 4));
    layer.SetPenColor(penColor);
    layer.SetPenWidth(penWidth);
}

// Compares with the points only, not with the segments between them. At a tolerance of 8 image
// units, a point at (100, 100) is hit from (108, 92) but not from (109, 100).
bool CGraphicFreeLine::IsNearPoint(const CGPoint& p) const
{
    for (const CGPoint& q : points)
        if (std::fabs(q.x - p.x) <= hitTolerance && std::fabs(q.y - p.y) <= hitTolerance)
            return true;
    return false;
}

bool CGraphicFreeLine::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    // A miss clears the selection as well, and the handles do not count here as they do in IsHit.
    selected = IsNearPoint(layer.ScreenToImage(pt));
    return selected;
}

bool CGraphicFreeLine::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint p = layer.ScreenToImage(pt);
    return IsNearPoint(p) || PointInHandleSquare(startHandleMin, startHandleMax, p, hitTolerance) ||
           PointInHandleSquare(endHandleMin, endHandleMax, p, hitTolerance);
}

int CGraphicFreeLine::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    // 2 is the one value Drag accepts; 0 tells the caller that nothing was hit.
    dragPart = 0;
    if (visible && IsHit(layer, pt)) {
        dragging = true;
        lastDragPoint = layer.ScreenToImage(pt);
        dragPart = 2;
    }
    return dragPart;
}

bool CGraphicFreeLine::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || dragPart != 2 || !visible || points.empty())
        return false;
    CGPoint p = layer.ScreenToImage(pt);
    // Drawing the same outline twice in XOR restores the pixels, so the old position must be drawn
    // before the points move.
    SetOutlinePen(layer);
    DrawPolyline(layer);
    CGPoint offset = PointDifference(p, lastDragPoint);
    lastDragPoint = p;
    for (CGPoint& q : points)
        q = PointSum(q, offset);
    start = points.front();
    end = points.back();
    // Set again because the handles of a selected line change the pen colour.
    SetOutlinePen(layer);
    DrawPolyline(layer);
    return true;
}

void CGraphicFreeLine::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    ParsePointList(node.GetAttributeChildValue("points"), points);
    if (points.size() > kMaxGraphicItems) {
        CGraphicLoadReport::Add("free line with more than " + UIntToText(kMaxGraphicItems) +
                                " points: the rest is dropped");
        points.resize(kMaxGraphicItems);
    }
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    if (!points.empty()) {
        start = points.front();
        end = points.back();
        complete = true;
        visible = true;
    }
}

tXmlTreeNodePtr CGraphicFreeLine::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = GetTypeName();
    node.SetModified(true);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    WriteTextAttribute(node, "points", PointListToText(points));
    return xmlNode;
}
