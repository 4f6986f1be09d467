/*
 * Keeps the outline as line segments in millimetres, normally unrotated, and applies angle about
 * refPoint when drawing. ReadXml and SetOutline build the lines, Draw converts them to the screen
 * and refreshes the frame and handles, and the hit tests use those screen positions, so a drawing
 * must come before them. For a move or a placement the rotation is turned into the lines for its
 * duration, and EndDrag or AddPoint turns it back. Drag and Rotate erase and redraw an XOR outline
 * themselves, while Draw stands aside.
 */
#include "graphics/GraphicImplant.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "coretal/TextConversions.h"
#include "coretal/Trace.h"
#include "graphics/BaseMatrix.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gImplantTrace("OVG", "Implant", false);
const char* const kPolylineSeparator = "))((";

} // namespace

CGraphicImplant::CGraphicImplant()
{
    penColor = clBlue;
    SetHitTolerance(8.0);
    displayName = "implant";
}

CGraphicImplant::~CGraphicImplant()
{
    pointsText.clear();
    measureUnit.clear();
    frameMarks.clear();
    lines.clear();
}

bool CGraphicImplant::HasPixelSize(const CGraphicsLayer& layer)
{
    return layer.GetPixelWidth() > 0 && layer.GetPixelHeight() > 0;
}

CGPoint CGraphicImplant::MmToImage(const CGraphicsLayer& layer, const CGPoint& p) const
{
    // Divides by the pixel size, so HasPixelSize must hold; 10 mm at 0.2 mm per pixel gives 50
    // pixels.
    return CGPoint(p.x / layer.GetPixelWidth(), p.y / layer.GetPixelHeight(), 0);
}

CGPoint CGraphicImplant::ImageToMm(const CGraphicsLayer& layer, const CGPoint& p) const
{
    return CGPoint(p.x * layer.GetPixelWidth(), p.y * layer.GetPixelHeight(), 0);
}

CGPoint CGraphicImplant::MmToScreen(const CGraphicsLayer& layer, const CGPoint& p) const
{
    return layer.ImageToScreen(MmToImage(layer, p));
}

CGPoint CGraphicImplant::ScreenToMm(const CGraphicsLayer& layer, const CGPoint& p) const
{
    return ImageToMm(layer, layer.ScreenToImage(p));
}

CGPoint CGraphicImplant::RotateAboutCentre(double a, const CGPoint& p) const
{
    const double c = std::cos(a), s = std::sin(a);
    // Shifts the centre to the origin, turns and shifts back. Read row by row, the matrix takes
    // (110, 100) about (100, 100) at pi / 2 to (100, 110).
    const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    CGPoint result;
    result = CBaseMatrix<double>(r, 3, 3) * (PointToMatrix(p) - PointToMatrix(rotationCentre)) +
             PointToMatrix(rotationCentre);
    return result;
}

// Turns the stored lines themselves. The work is done in screen coordinates, so the result matches
// DrawRotatedLines even when pixel width and height differ; without a positive pixel size the
// lines stay as they are.
void CGraphicImplant::RotateLines(CGraphicsLayer& layer, double a)
{
    if (!HasPixelSize(layer))
        return;
    rotationCentre = MmToScreen(layer, refPoint);
    for (CGLine& l : lines) {
        l.start = ScreenToMm(layer, RotateAboutCentre(a, MmToScreen(layer, l.start)));
        l.end = ScreenToMm(layer, RotateAboutCentre(a, MmToScreen(layer, l.end)));
    }
}

void CGraphicImplant::TranslateLines(const CGPoint& d)
{
    for (CGLine& l : lines) {
        l.start = PointSum(l.start, d);
        l.end = PointSum(l.end, d);
    }
}

void CGraphicImplant::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    refPoint.x = ReadNumberAttribute(node, "ref_x");
    refPoint.y = ReadNumberAttribute(node, "ref_y");
    measureUnit = node.GetAttributeChildValue("measure_unit");
    committedAngle = ReadNumberAttribute(node, "rotation_angle") * std::numbers::pi / 180.0;
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    SetOutline(xmlNode, true);
}

// Parses the outline and puts it in its place. An invalid element or a text without pieces returns
// false and leaves the former lines; pieces without a usable line also return false, but by then
// the former lines are gone and the shape is marked visible.
bool CGraphicImplant::SetOutline(tXmlTreeNodePtr element, bool takeAngle)
{
    if (!element.IsValid())
        return false;
    xmlNode = element;
    std::vector<std::string> pieces;
    if (SplitBySeparator(element->GetAttributeChildValue("points"), kPolylineSeparator, pieces) == 0)
        return false;
    bool result = ParseOutline(pieces);
    // While placing, the lines are not shifted, because the mouse will carry them into position.
    // Otherwise takeAngle adopts the committed angle just read; without it the angle already shown
    // is kept and becomes the committed one.
    if (!placing) {
        TranslateLines(refPoint);
        if (takeAngle)
            angle = committedAngle;
        else
            committedAngle = angle;
    }
    visible = true;
    complete = true;
    return result;
}

bool CGraphicImplant::ParseOutline(const std::vector<std::string>& pieces)
{
    lines.clear();
    bool full = false;
    for (const std::string& piece : pieces) {
        tGPointList points;
        ParsePointList(piece, points);
        if (points.size() < 2)
            continue;
        auto prev = points.begin();
        // Each pair of neighbours makes one line, so 4 points give 3 lines. The break leaves this
        // polyline only; the next pieces stop at the same test.
        for (auto it = std::next(prev); it != points.end(); ++it, ++prev) {
            if (lines.size() >= kMaxGraphicItems) {
                full = true;
                break;
            }
            lines.push_back(CGLine{*prev, *it});
        }
    }
    if (full)
        CGraphicLoadReport::Add("implant outline with more than " + UIntToText(kMaxGraphicItems) +
                                " lines: the rest is dropped");
    // Taken before SetOutline shifts the lines, so the text stays relative to the reference point
    // and WriteXml can store the position and the angle separately.
    pointsText = LinesToText();
    return !lines.empty();
}

std::string CGraphicImplant::LinesToText() const
{
    std::string text;
    for (const CGLine& l : lines)
        text += "(" + PointToText(l.start) + PointToText(l.end) + ")";
    return text;
}

tXmlTreeNodePtr CGraphicImplant::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = GetTypeName();
    node.SetModified(true);
    WriteNumberAttribute(node, "ref_x", refPoint.x);
    WriteNumberAttribute(node, "ref_y", refPoint.y);
    WriteTextAttribute(node, "measure_unit", measureUnit);
    WriteNumberAttribute(node, "rotation_angle", angle * 180.0 / std::numbers::pi);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    WriteTextAttribute(node, "points", pointsText);
    return xmlNode;
}

void CGraphicImplant::SetRubberPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(1);
    layer.SetBrushStyle(bsClear);
}

void CGraphicImplant::Draw(CGraphicsLayer& layer)
{
    if (!visible || !complete || placing)
        return;
    // Drag and Rotate draw their own XOR outline; drawing here as well would upset their erase
    // step.
    if (dragging || rotating) {
        SetRubberPen(layer);
        return;
    }
    if (!HasPixelSize(layer))
        return;
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(1);
    if (calibrationChanged) {
        // Before the first drawing there is no former size to convert from.
        if (drawnOnce && drawnPixelWidth > 0 && drawnPixelHeight > 0) {
            // Keeps the reference point on the same image pixel: 20 mm at 0.2 mm per pixel is
            // pixel 100, and at 0.1 it becomes 10 mm. The lines are shifted, not scaled, so the
            // implant keeps its size in millimetres.
            CGPoint scaled(layer.GetPixelWidth() / drawnPixelWidth * refPoint.x,
                           layer.GetPixelHeight() / drawnPixelHeight * refPoint.y, 0);
            TranslateLines(PointDifference(scaled, refPoint));
            refPoint = scaled;
        }
        calibrationChanged = false;
    }
    drawnPixelWidth = layer.GetPixelWidth();
    drawnPixelHeight = layer.GetPixelHeight();
    drawnOnce = true;
    rotationCentre = MmToScreen(layer, refPoint);
    if (!lines.empty()) {
        DrawOutlineAndFrame(layer);
        layer.SetPenColor(placementPenColor);
        layer.SetPenStyle(placementPenStyle);
        layer.SetPenWidth(placementPenWidth);
    }
}

void CGraphicImplant::DrawOutlineAndFrame(CGraphicsLayer& layer)
{
    DrawRotatedLines(layer);
    DrawFrame(layer);
}

void CGraphicImplant::DrawRotatedLines(CGraphicsLayer& layer)
{
    for (const CGLine& l : lines)
        layer.DrawLine(RotateAboutCentre(angle, MmToScreen(layer, l.start)),
                       RotateAboutCentre(angle, MmToScreen(layer, l.end)));
}

void CGraphicImplant::DrawUnrotatedLines(CGraphicsLayer& layer)
{
    for (const CGLine& l : lines)
        layer.DrawLine(MmToScreen(layer, l.start), MmToScreen(layer, l.end));
}

void CGraphicImplant::DrawFrame(CGraphicsLayer& layer)
{
    // A view with equal scales of at most 0.5 gets handles of radius 2 and a margin of 2 mm; any
    // other gets 4 and 1 mm.
    handleRadius = layer.GetScaleX() == layer.GetScaleY() && layer.GetScaleX() <= 0.5 ? 2.0 : 4.0;
    double margin = 4.0 / handleRadius;
    UpdateFrame(layer, margin, margin);
    if (selected)
        DrawSelection(layer);
}

void CGraphicImplant::UpdateFrame(CGraphicsLayer& layer, double mx, double my)
{
    if (lines.empty())
        return;
    double minX = lines.front().start.x, maxX = minX, minY = lines.front().start.y, maxY = minY;
    for (const CGLine& l : lines)
        for (const CGPoint* p : {&l.start, &l.end}) {
            minX = std::min(minX, p->x);
            maxX = std::max(maxX, p->x);
            minY = std::min(minY, p->y);
            maxY = std::max(maxY, p->y);
        }
    double L = minX - mx, T = minY - my, R = maxX + mx, B = maxY + my;
    // Three marks per corner, in the order DrawSelection joins them: a box from (10, 5) with
    // margin 1 starts with (9, 5), (9, 4), (10, 4).
    frameMarks = {CGPoint(L, minY), CGPoint(L, T),    CGPoint(minX, T), CGPoint(maxX, T),
                  CGPoint(R, T),    CGPoint(R, minY), CGPoint(R, maxY), CGPoint(R, B),
                  CGPoint(maxX, B), CGPoint(minX, B), CGPoint(L, B),    CGPoint(L, maxY)};
    frameTopLeft = CGPoint(L, T);
    frameTopRight = CGPoint(R, T);
    topHandle = CGPoint(L + (R - L) / 2, T);
    bottomHandle = CGPoint(L + (R - L) / 2, B);
    // The box is measured unrotated in millimetres; turning its points afterwards makes the frame
    // follow the implant.
    auto toScreen = [&](CGPoint& p) { p = RotateAboutCentre(angle, MmToScreen(layer, p)); };
    for (CGPoint& p : frameMarks)
        toScreen(p);
    toScreen(frameTopLeft);
    toScreen(frameTopRight);
    toScreen(topHandle);
    toScreen(bottomHandle);
}

void CGraphicImplant::DrawSelection(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(penColor);
    layer.SetPenColor(penColor);
    layer.SetPenWidth(1);
    auto it = frameMarks.begin();
    while (std::distance(it, frameMarks.end()) >= 3) {
        const CGPoint& a = *it++;
        const CGPoint& b = *it++;
        const CGPoint& c = *it++;
        layer.DrawLine(a, b);
        layer.DrawLine(b, c);
    }
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clLime);
    layer.SetPenColor(clBlack);
    layer.SetPenWidth(1);
    layer.DrawCircle(topHandle, handleRadius);
    layer.DrawCircle(bottomHandle, handleRadius);
}

bool CGraphicImplant::IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible || !HasPixelSize(layer))
        return false;
    // Works in screen units: a handle of radius 4 and a tolerance of 8 catch a press about 12 from
    // the handle's centre.
    return CirclesOverlap(topHandle, handleRadius, pt, hitTolerance) ||
           CirclesOverlap(bottomHandle, handleRadius, pt, hitTolerance);
}

bool CGraphicImplant::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible || !HasPixelSize(layer))
        return false;
    // The hit area is a band along the line between the handles, half the frame width to each
    // side, so it turns with the implant. The handles are left out so that a press there can start
    // a rotation instead of a move.
    double w = PointDistance(frameTopLeft, frameTopRight);
    return PointNearSegment(topHandle, bottomHandle, pt, w / 2) && !IsOnRotationHandle(layer, pt);
}

bool CGraphicImplant::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    // A miss leaves the former selection as it was.
    if (visible && IsHit(layer, pt)) {
        selected = true;
        return true;
    }
    return false;
}

void CGraphicImplant::MoveToMouse(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (rotating)
        return;
    CGPoint p = layer.ScreenToImage(pt);
    CGPoint d = PointDifference(p, lastMousePoint);
    if (d.x == 0 && d.y == 0)
        return;
    // Only a scale lies between the two units, so a difference converts like a point: (10, -4) at
    // 0.2 by 0.25 mm per pixel moves 2 and -1 mm.
    CGPoint dmm = ImageToMm(layer, d);
    lastMousePoint = p;
    refPoint = PointSum(refPoint, dmm);
    TranslateLines(dmm);
}

int CGraphicImplant::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    dragPart = 0;
    xorShown = false;
    if (visible && IsHit(layer, pt)) {
        rotating = false;
        dragging = true;
        lastMousePoint = layer.ScreenToImage(pt);
        dragPart = 2;
        // The rotation goes into the lines for the drag, so Drag can draw them directly; EndDrag
        // needs this angle to undo it.
        dragStartAngle = angle;
        RotateLines(layer, angle);
    }
    return dragPart;
}

bool CGraphicImplant::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || dragPart != 2 || !visible || !HasPixelSize(layer))
        return false;
    SetRubberPen(layer);
    // Erases the outline of the previous call, which must happen before the lines move; on the
    // first call there is none.
    if (xorShown)
        DrawUnrotatedLines(layer);
    MoveToMouse(layer, pt);
    SetRubberPen(layer);
    DrawUnrotatedLines(layer);
    xorShown = true;
    return true;
}

bool CGraphicImplant::EndDrag(CGraphicsLayer& layer)
{
    // The lines and refPoint moved together, so the inverse turn about the new centre restores the
    // unrotated outline.
    RotateLines(layer, -dragStartAngle);
    lastMousePoint = CGPoint();
    xorShown = false;
    dragging = false;
    return false;
}

void CGraphicImplant::CreateMove(CGraphicsLayer&, const CGPoint&)
{
    // Placing starts without BeginDrag, so this sets the state Drag asks for.
    if (placing && !dragging && !rotating) {
        dragging = true;
        dragPart = 2;
        visible = true;
    }
}

int CGraphicImplant::BeginRotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    rotatePart = 0;
    xorShown = false;
    if (visible && HasPixelSize(layer)) {
        rotationCentre = MmToScreen(layer, refPoint);
        if (IsOnRotationHandle(layer, pt)) {
            angle = committedAngle;
            rotateStartDirection = DirectionAngle(rotationCentre, pt);
            dragging = false;
            rotating = true;
            rotatePart = 2;
        }
    }
    return rotatePart;
}

bool CGraphicImplant::Rotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!rotating || rotatePart != 2 || !visible)
        return false;
    SetRubberPen(layer);
    if (xorShown)
        DrawOutlineAndFrame(layer);
    // Measured from the press, not from the last step, so rounding does not add up: committed 0.5,
    // pressed at 1.0 and now at 1.3 gives 0.8.
    angle = DirectionAngle(rotationCentre, pt) + committedAngle - rotateStartDirection;
    // Needed again because DrawSelection changes the pen colour and the brush.
    SetRubberPen(layer);
    DrawOutlineAndFrame(layer);
    xorShown = true;
    return true;
}

bool CGraphicImplant::EndRotate()
{
    committedAngle = angle;
    xorShown = false;
    rotating = false;
    return true;
}

void CGraphicImplant::PlaceFromLibrary(CGraphicsLayer& layer, tXmlTreeNodePtr libraryElement, double newInsertAngle)
{
    tXmlTreeNodePtr copy;
    if (libraryElement.IsValid())
        copy = tXmlTreeNodePtr(new CXmlTreeNode(*libraryElement));
    ReadXml(copy);
    insertAngle = newInsertAngle;
    RotateLines(layer, insertAngle);
}

void CGraphicImplant::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    // Takes out the preview turn made by PlaceFromLibrary and hands the rotation to angle; doing
    // only one of the two would double or lose it.
    RotateLines(layer, -insertAngle);
    angle = insertAngle;
    committedAngle = insertAngle;
    placementPenColor = layer.GetPenColor();
    placementPenStyle = layer.GetPenStyle();
    placementPenWidth = layer.GetPenWidth();
    layer.SetPenColor(placementPenColor);
    layer.SetPenStyle(placementPenStyle);
    layer.SetPenWidth(1);
    placing = false;
    selected = GetSelectOnCreate();
    MoveToMouse(layer, pt);
    if (HasPixelSize(layer)) {
        rotationCentre = MmToScreen(layer, refPoint);
        DrawOutlineAndFrame(layer);
    }
    complete = true;
    visible = true;
}
