/*
 * Keeps a line's two ends in image coordinates and converts the screen points it is given.
 * AddPoint fixes the first end, CreateMove stretches a rubber band and a second AddPoint completes
 * the line; an edit runs through BeginDrag, then Drag or MoveBy, then EndDrag. Rubber band and
 * drags use an XOR pen, so drawing the same segment twice removes it from the screen. DrawHandles
 * also records the handle squares that IsHit and BeginDrag test later, so drawing and hit testing
 * share state.
 */
#include "graphics/GraphicLine.h"

#include <algorithm>
#include <numbers>

#include "coretal/Trace.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gLineTrace("OVG", "Line", false);

} // namespace

CGraphicLine::CGraphicLine()
{
    SetHitTolerance(6.0);
    displayName = "line";
}

CGraphicLine::~CGraphicLine() = default;

double CGraphicLine::Direction() const
{
    return DirectionAngle(startPoint, endPoint) * 180.0 / std::numbers::pi;
}

void CGraphicLine::SetXorPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
}

void CGraphicLine::SetNormalPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
}

void CGraphicLine::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint ip = layer.ScreenToImage(pt);
    if (!creating) {
        startPoint = ip;
        // The pending marks tell CreateMove that no rubber band is on screen yet, so it must not
        // try to erase one.
        endPoint.x = kPendingX;
        endPoint.y = kPendingY;
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        if (endImage.IsValid())
            endImage->AddPointAt(layer, pt, 0.0);
        creating = true;
        return;
    }
    // A second click exactly on the start is ignored and creation goes on, so the completed line
    // has two distinct points from which Direction can be taken.
    if (ip.x == startPoint.x && ip.y == startPoint.y)
        return;
    endPoint = ip;
    creating = false;
    // Set before the segment is drawn, because DrawSegment adds the handles, and records their
    // squares, for a selected line.
    selected = GetSelectOnCreate();
    SetNormalPen(layer);
    DrawSegment(layer);
    if (endImage.IsValid())
        endImage->AddPointAt(layer, pt, Direction());
    complete = true;
    visible = true;
}

void CGraphicLine::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    SetXorPen(layer);
    if (endPoint.x != kPendingX)
        DrawSegment(layer);
    endPoint = layer.ScreenToImage(pt);
    DrawSegment(layer);
    if (endImage.IsValid() && (startPoint.x != endPoint.x || startPoint.y != endPoint.y))
        endImage->CreateMoveAt(layer, pt, Direction());
}

void CGraphicLine::DrawSegment(CGraphicsLayer& layer)
{
    layer.DrawLine(layer.ImageToScreen(startPoint), layer.ImageToScreen(endPoint));
    if (selected)
        DrawHandles(layer);
}

// Draws squares 8 screen pixels wide around both ends, whatever the zoom, but stores squares 8
// image units wide for hit tests. GetHandleTolerance makes up for the difference.
void CGraphicLine::DrawHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    layer.SetPenWidth(1);
    startHandleCorner1 = CGPoint(startPoint.x - 4, startPoint.y - 4);
    startHandleCorner2 = CGPoint(startPoint.x + 4, startPoint.y + 4);
    endHandleCorner1 = CGPoint(endPoint.x - 4, endPoint.y - 4);
    endHandleCorner2 = CGPoint(endPoint.x + 4, endPoint.y + 4);
    CGPoint s = layer.ImageToScreen(startPoint);
    CGPoint e = layer.ImageToScreen(endPoint);
    layer.DrawRectangle(CGPoint(s.x - 4, s.y - 4), CGPoint(s.x + 4, s.y + 4));
    layer.DrawRectangle(CGPoint(e.x - 4, e.y - 4), CGPoint(e.x + 4, e.y + 4));
    // The line's own colour and width come back here, not the XOR colour, so a caller that goes on
    // drawing in XOR has to call SetXorPen again.
    layer.SetPenColor(penColor);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
}

void CGraphicLine::Draw(CGraphicsLayer& layer)
{
    if (!visible)
        return;
    if (complete && !creating && !dragging) {
        layer.SetPenMode(pmCopy);
        layer.SetPenColor(penColor);
        layer.SetPenStyle(penStyle);
    }
    if (dragging && !creating) {
        layer.SetPenMode(pmXor);
        layer.SetPenColor(clAqua);
        layer.SetPenStyle(psSolid);
    }
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    if (endImage.IsValid() && endImage->IsComplete())
        endImage->Draw(layer);
    DrawSegment(layer);
}

void CGraphicLine::Hide()
{
    visible = false;
    if (endImage.IsValid())
        endImage->Hide();
}

void CGraphicLine::Show()
{
    visible = true;
    if (endImage.IsValid())
        endImage->Show();
}

bool CGraphicLine::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint ip = layer.ScreenToImage(pt);
    bool hit = false;
    // A line whose ends coincide is hit by exactly that point, whatever PointNearSegment answers
    // for a segment without length. A miss leaves an earlier selection as it is.
    if (startPoint.x == endPoint.x && startPoint.y == endPoint.y && ip.x == startPoint.x && ip.y == startPoint.y) {
        selected = true;
        hit = true;
    }
    if (PointNearSegment(startPoint, endPoint, ip, hitTolerance)) {
        selected = true;
        return true;
    }
    return hit;
}

bool CGraphicLine::Select(CGraphicsLayer&)
{
    selected = true;
    return true;
}

void CGraphicLine::Unselect(CGraphicsLayer&)
{
    selected = false;
}

bool CGraphicLine::InHandle(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& ip, double tolerance) const
{
    return PointInHandleSquare(corner1, corner2, ip, tolerance);
}

bool CGraphicLine::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint ip = layer.ScreenToImage(pt);
    return PointNearSegment(startPoint, endPoint, ip, hitTolerance) ||
           InHandle(startHandleCorner1, startHandleCorner2, ip, hitTolerance) ||
           InHandle(endHandleCorner1, endHandleCorner2, ip, hitTolerance);
}

// Gives the margin around the recorded handle squares, whose half side is 4 image units. The first
// limit keeps the handles of a short line from reaching past its middle: for length 12 the half is
// 6 and the margin 6 - 4 = 2. The second keeps the whole drawn square within reach when zoomed
// out, and it wins: if 4 screen pixels are 10 image units, the margin is at least 10 - 4 = 6.
double CGraphicLine::GetHandleTolerance(CGraphicsLayer& layer)
{
    CGPoint v;
    layer.ScreenVectorToImage(CGPoint(4, 4, 0), v);
    double h = PointDistance(GetFirstPoint(), GetSecondPoint()) * 0.5;
    double tolerance = std::min(hitTolerance, h - 4);
    return std::max(tolerance, v.x - 4);
}

// Returns the part grabbed: 1 for the start, 2 for the body, 3 for the end, 0 for none or an
// invisible line. Handles are tested before the body because the ends lie on the segment too, and
// the start wins where both handles match. The squares tested date from the last drawing of the
// line while selected.
int CGraphicLine::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    grabbedPart = 0;
    if (!visible)
        return 0;
    double t = GetHandleTolerance(layer);
    CGPoint ip = layer.ScreenToImage(pt);
    if (InHandle(startHandleCorner1, startHandleCorner2, ip, t)) {
        dragging = true;
        grabbedPart = 1;
    } else if (InHandle(endHandleCorner1, endHandleCorner2, ip, t)) {
        dragging = true;
        grabbedPart = 3;
    } else if (PointNearSegment(startPoint, endPoint, ip, hitTolerance)) {
        dragging = true;
        grabbedPart = 2;
        grabPoint = ip;
    } else {
        dragging = false;
        grabbedPart = 0;
    }
    if (grabbedPart != 0 && endImage.IsValid())
        endImage->BeginMove();
    return grabbedPart;
}

bool CGraphicLine::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || !visible)
        return false;
    CGPoint ip = layer.ScreenToImage(pt);
    SetXorPen(layer);
    DrawSegment(layer);
    switch (grabbedPart) {
    case 1:
        startPoint = ip;
        break;
    case 2: {
        CGPoint offset = PointDifference(ip, grabPoint);
        // Moving the grab point along makes each offset count from the previous call: grabbed at x
        // 10 and dragged to 13 and then 15, the line shifts by 3 and then 2.
        grabPoint = ip;
        startPoint = PointSum(startPoint, offset);
        endPoint = PointSum(endPoint, offset);
        break;
    }
    case 3:
        endPoint = ip;
        break;
    default:
        return false;
    }
    // Drawing a selected line leaves the pen in the line's own colour, so the XOR pen is set
    // again; otherwise the next erase, in aqua, would not cancel this segment.
    SetXorPen(layer);
    DrawSegment(layer);
    // Needed even when only the start moved, since the direction changes with it.
    if (endImage.IsValid())
        endImage->DragAt(layer, layer.ImageToScreen(endPoint), Direction());
    return true;
}

// Shifts by a screen offset instead of following a point, so grabPoint plays no part. The part
// numbers are those of BeginDrag; without a drag in progress, or with another part, nothing
// changes and the result is false.
bool CGraphicLine::MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part)
{
    if (!dragging || !visible)
        return false;
    if (part < 1 || part > 3)
        return false;
    CGPoint o;
    layer.ScreenVectorToImage(screenOffset, o);
    SetXorPen(layer);
    DrawSegment(layer);
    if (part == 1 || part == 2)
        startPoint = PointSum(startPoint, o);
    if (part == 2 || part == 3)
        endPoint = PointSum(endPoint, o);
    SetXorPen(layer);
    DrawSegment(layer);
    return true;
}

bool CGraphicLine::EndDrag(CGraphicsLayer& layer)
{
    if (dragging && visible) {
        dragging = false;
        if (endImage.IsValid())
            endImage->EndDragAt(layer, layer.ImageToScreen(endPoint), Direction());
    }
    return true;
}

bool CGraphicLine::EndMove()
{
    dragging = false;
    return true;
}

void CGraphicLine::SetPenColor(TColor color)
{
    penColor = color;
    if (endImage.IsValid())
        endImage->SetPenColor(color);
}

void CGraphicLine::SetPenWidth(int width)
{
    penWidth = width;
    if (endImage.IsValid())
        endImage->SetPenWidth(width);
}

void CGraphicLine::SwapEnds()
{
    std::swap(startPoint, endPoint);
}

void CGraphicLine::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    startPoint.x = ReadNumberAttribute(node, "start_x");
    startPoint.y = ReadNumberAttribute(node, "start_y");
    endPoint.x = ReadNumberAttribute(node, "end_x");
    endPoint.y = ReadNumberAttribute(node, "end_y");
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    // A line with either end at (0, 0) keeps the complete and visible flags it had.
    if (IsPointSet(startPoint) && IsPointSet(endPoint)) {
        complete = true;
        visible = true;
    }
    tXmlTreeNodePtr child = node.GetChildByAttribute("graphic", "name", "end_image");
    if (child.IsValid()) {
        // Only an arrow head can be a line's end image.
        std::string type = child->AttributeValue("type");
        const char* cursor = type.c_str();
        if (AcceptTypeName(&cursor, "Arrow"))
            endImage = CreateGraphic(child);
        else
            CGraphicLoadReport::Add("end image of type \"" + child->AttributeValue("type") + "\" ignored");
    }
}

tXmlTreeNodePtr CGraphicLine::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    // GetTypeName is virtual, so a derived line such as CGraphicMeasureLine writes its own type
    // through this code. The attribute names below have to match those in ReadXml.
    node.AttributeValueRef("type") = GetTypeName();
    node.SetModified(true);
    WriteNumberAttribute(node, "start_x", startPoint.x);
    WriteNumberAttribute(node, "start_y", startPoint.y);
    WriteNumberAttribute(node, "end_x", endPoint.x);
    WriteNumberAttribute(node, "end_y", endPoint.y);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    if (endImage.IsValid()) {
        tXmlTreeNodePtr e = endImage->WriteXml();
        node.AddChildNode(e);
    }
    return xmlNode;
}
