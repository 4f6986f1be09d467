/*
 * Creates, draws, edits and stores rectangles, both axis-parallel and turned. Pointer positions
 * arrive in screen coordinates and are converted, since corners are kept in image coordinates.
 * Corners change through the virtual SetCorner methods, which also adjust the neighbours so the
 * shape stays rectangular; the rotatable class overrides them to work in an unturned frame.
 * Feedback during creation, dragging and rotation uses an XOR pen, where drawing the same shape
 * twice erases it, so each step draws the old shape, changes it and draws the new one. Drawing a
 * selected shape also refreshes the handle positions that the hit tests use.
 */
#include "graphics/GraphicRectangle.h"

#include <cmath>
#include <iterator>

#include "coretal/Trace.h"
#include "graphics/BaseMatrix.h"
#include "graphics/GraphicLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gRectangleTrace("OVG", "Rectangle", false);
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

} // namespace

// ---- CGraphicRectangle ----

CGraphicRectangle::CGraphicRectangle()
{
    penWidth = 0.0;
    SetHitTolerance(8.0);
    displayName = "rectangle";
}

CGraphicRectangle::~CGraphicRectangle() = default;

void CGraphicRectangle::SetNormalPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    layer.SetBrushStyle(bsClear);
}

// With XOR a second identical drawing restores the background. Colour, style and width must
// therefore be the same for the drawing that shows a shape and the one that removes it.
void CGraphicRectangle::SetXorPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    layer.SetBrushStyle(bsClear);
}

// Corners run around the outline: 1 and 2 share y, 2 and 3 share x, 3 and 4 share y, 4 and 1 share
// x. Each setter copies the shared coordinate to both neighbours and leaves the opposite corner
// alone. Setting corner 1 to (10, 20) and corner 3 to (50, 80) gives corner 2 (50, 20) and corner
// 4 (10, 80).
void CGraphicRectangle::SetCorner1(const CGPoint& p)
{
    corner1 = p;
    corner2.y = p.y;
    corner4.x = p.x;
}

void CGraphicRectangle::SetCorner2(const CGPoint& p)
{
    corner2 = p;
    corner1.y = p.y;
    corner3.x = p.x;
}

void CGraphicRectangle::SetCorner3(const CGPoint& p)
{
    corner3 = p;
    corner2.x = p.x;
    corner4.y = p.y;
}

void CGraphicRectangle::SetCorner4(const CGPoint& p)
{
    corner4 = p;
    corner1.x = p.x;
    corner3.y = p.y;
}

void CGraphicRectangle::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    // The two stored corners are enough, as the setters derive the others. The calls are virtual,
    // so a rotatable rectangle must have its angle set before this runs.
    SetCorner1(CGPoint(ReadNumberAttribute(node, "start_x"), ReadNumberAttribute(node, "start_y"), 0));
    SetCorner3(CGPoint(ReadNumberAttribute(node, "end_x"), ReadNumberAttribute(node, "end_y"), 0));
    penStyle = static_cast<TPenStyle>(ReadIntAttribute(node, "pen_style"));
    penWidth = ReadNumberAttribute(node, "pen_width");
    ReadColorAttribute(node, "pen_color", penColor);
    // The graphic becomes complete and visible only when both corners are set; otherwise Draw and
    // the hit tests skip it.
    if (IsPointSet(GetCorner1()) && IsPointSet(GetCorner3())) {
        complete = true;
        visible = true;
    }
}

tXmlTreeNodePtr CGraphicRectangle::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "Rectangle";
    node.SetModified(true);
    WriteNumberAttribute(node, "start_x", GetCorner1().x);
    WriteNumberAttribute(node, "start_y", GetCorner1().y);
    WriteNumberAttribute(node, "end_x", GetCorner3().x);
    WriteNumberAttribute(node, "end_y", GetCorner3().y);
    WriteIntAttribute(node, "pen_style", penStyle);
    WriteNumberAttribute(node, "pen_width", penWidth);
    WriteColorAttribute(node, "pen_color", penColor);
    return xmlNode;
}

// The first call fixes corner 1 and takes the pen from the layer, the second fixes corner 3 and
// completes the shape.
void CGraphicRectangle::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint q = layer.ScreenToImage(pt);
    if (!creating) {
        SetCorner1(q);
        // Marks the opposite corner as not yet placed, which tells CreateMove that no outline has
        // been drawn so far.
        SetCorner3(CGPoint(kPendingX, kPendingY, 0));
        penColor = layer.GetPenColor();
        penStyle = layer.GetPenStyle();
        penWidth = layer.GetPenWidth();
        creating = true;
        return;
    }
    // A second click on exactly the same spot would give a rectangle without size, so it is
    // ignored and creation goes on.
    if (q.x == GetCorner1().x && q.y == GetCorner1().y)
        return;
    SetCorner3(q);
    creating = false;
    selected = GetSelectOnCreate();
    layer.SetPenMode(pmCopy);
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(layer.ScreenPenWidth(penWidth));
    DrawShape(layer);
    complete = true;
    visible = true;
}

void CGraphicRectangle::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    SetXorPen(layer);
    // Erases the outline of the previous move. On the first move there is none, and drawing one
    // would leave a stray shape on the screen.
    if (GetCorner3().x != kPendingX)
        DrawShape(layer);
    SetCorner3(layer.ScreenToImage(pt));
    DrawShape(layer);
}

void CGraphicRectangle::Draw(CGraphicsLayer& layer)
{
    if (!visible)
        return;
    // The two branches exclude each other through dragging, and both leave a shape under creation
    // to CreateMove.
    if (complete && !creating && !dragging) {
        SetNormalPen(layer);
        DrawShape(layer);
    }
    if (dragging && !creating) {
        SetXorPen(layer);
        DrawShape(layer);
    }
}

void CGraphicRectangle::DrawShape(CGraphicsLayer& layer)
{
    // Uses the accessors and not the fields, because a derived class may keep its corners
    // elsewhere.
    layer.DrawRectangle(layer.ImageToScreen(GetCorner1()), layer.ImageToScreen(GetCorner3()));
    if (selected)
        DrawHandles(layer);
}

// Changes the brush and leaves a red pen of width 1 on the layer, so a caller that draws again has
// to set its pen first. The pen mode is not touched, so the handles follow the caller's copy or
// XOR mode.
void CGraphicRectangle::DrawHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    layer.SetPenWidth(1);
    CGPoint s[4] = {layer.ImageToScreen(GetCorner1()), layer.ImageToScreen(GetCorner2()),
                    layer.ImageToScreen(GetCorner3()), layer.ImageToScreen(GetCorner4())};
    // Keeps the hit boxes in step with what is shown. Without this call, grabs would be tested
    // against earlier corner positions.
    UpdateHandles();
    for (const CGPoint& c : s)
        layer.DrawRectangle(CGPoint(c.x - 4, c.y - 4), CGPoint(c.x + 4, c.y + 4));
}

// The boxes are in image coordinates, 4 to each side: a corner at (100, 50) gives (96, 46) to
// (104, 54). The drawn squares measure 4 screen pixels to each side instead, and HandleTolerance
// makes up for the difference when zoomed out.
void CGraphicRectangle::UpdateHandles()
{
    CGPoint* corners[4] = {&GetCorner1(), &GetCorner2(), &GetCorner3(), &GetCorner4()};
    for (int i = 0; i < 4; ++i) {
        handleBoxes[i][0] = PointDifference(*corners[i], CGPoint(4, 4, 0));
        handleBoxes[i][1] = PointSum(*corners[i], CGPoint(4, 4, 0));
    }
}

// Returns how far a grab may miss a handle box. Half the first side less the box's 4 limits it, so
// that neighbouring handles do not overlap: a side of 20 gives 6, while a side of 100 gives 46 and
// is cut to hitTolerance.
double CGraphicRectangle::HandleTolerance(CGraphicsLayer& layer)
{
    double t = PointDistance(GetCorner2(), GetCorner1()) / 2 - 4.0;
    if (t >= hitTolerance)
        t = hitTolerance;
    CGPoint v;
    layer.ScreenVectorToImage(CGPoint(4, 4, 0), v);
    // The width by which a drawn handle exceeds its image box. If 4 screen pixels cover 8 image
    // pixels this is 4, and it wins over a smaller t, so the whole visible handle can be grabbed.
    double w = v.x - 4.0;
    return t >= w ? t : w;
}

bool CGraphicRectangle::IsOnEdge(const CGPoint& q)
{
    // Rebuilding corners 2 and 4 from 1 and 3 holds only for an axis-parallel shape, so the
    // rotatable class has its own test.
    CGPoint c1 = GetCorner1(), c3 = GetCorner3();
    CGPoint b(c3.x, c1.y), d(c1.x, c3.y);
    return PointNearSegment(c1, b, q, hitTolerance) || PointNearSegment(c1, d, q, hitTolerance) ||
           PointNearSegment(d, c3, q, hitTolerance) || PointNearSegment(b, c3, q, hitTolerance);
}

bool CGraphicRectangle::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    if (IsOnEdge(layer.ScreenToImage(pt))) {
        selected = true;
        return true;
    }
    return false;
}

bool CGraphicRectangle::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint q = layer.ScreenToImage(pt);
    if (IsOnEdge(q))
        return true;
    // Handles reach beyond the outline, so a point can miss the edges and still hit one.
    for (const auto& box : handleBoxes)
        if (PointInHandleSquare(box[0], box[1], q, hitTolerance))
            return true;
    return false;
}

int CGraphicRectangle::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    dragPart = 0;
    if (!visible)
        return 0;
    CGPoint q = layer.ScreenToImage(pt);
    double t = HandleTolerance(layer);
    // boxes of corners 1, 2, 3, 4 give parts 1, 5, 3, 4
    const std::uint8_t parts[4] = {1, 5, 3, 4};
    std::uint8_t part = 0;
    // Corners are tested before edges because they lie on the edges; the other way round, a resize
    // would turn into a move. The first matching box wins.
    for (int i = 0; i < 4 && part == 0; ++i)
        if (PointInHandleSquare(handleBoxes[i][0], handleBoxes[i][1], q, t))
            part = parts[i];
    // Part 2 stands for the whole rectangle, which is why corner 2 has to use 5.
    if (part == 0 && IsOnEdge(q))
        part = 2;
    if (part == 0)
        return 0;
    dragging = true;
    dragPart = part;
    // Only these parts move by the difference to the last position. Parts 1 and 3 jump to the
    // pointer and need no grab point.
    if (part == 5 || part == 4 || part == 2)
        grabPoint = q;
    return part;
}

bool CGraphicRectangle::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || !visible)
        return false;
    if (dragPart < 1 || dragPart > 5)
        return false;
    CGPoint q = layer.ScreenToImage(pt);
    SetXorPen(layer);
    // Erases the shape at its old place, so it must run before any corner changes.
    DrawShape(layer);
    CGPoint d = PointDifference(q, grabPoint);
    switch (dragPart) {
    case 1:
        SetCorner1(q);
        break;
    case 3:
        SetCorner3(q);
        break;
    case 2:
        grabPoint = q;
        // Shifting two opposite corners by the same step moves the whole shape and keeps its size,
        // as the setters bring corners 2 and 4 along.
        SetCorner1(PointSum(GetCorner1(), d));
        SetCorner3(PointSum(GetCorner3(), d));
        break;
    case 4:
        grabPoint = q;
        SetCorner4(PointSum(GetCorner4(), d));
        break;
    default:
        grabPoint = q;
        SetCorner2(PointSum(GetCorner2(), d));
        break;
    }
    // Needed again because drawing a selected shape leaves the handles' pen and brush on the
    // layer.
    SetXorPen(layer);
    DrawShape(layer);
    return true;
}

// ---- CGraphicRotatable ----

CGPoint CGraphicRotatable::RotatePoint(const CGPoint& p) const
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    CBaseMatrix<double> rotation(r, 3, 3);
    CBaseMatrix<double> v = PointToMatrix(p) - PointToMatrix(centre);
    CBaseMatrix<double> result = rotation * v + PointToMatrix(centre);
    return CGPoint(result.Get(0, 0), result.Get(1, 0), p.z);
}

void CGraphicRotatable::RotateQuadrangle(CGQuadrangle& q) const
{
    for (CGPoint& p : q.corners)
        p = RotatePoint(p);
}

int CGraphicRotatable::StartRotation(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint q = layer.ScreenToImage(pt);
    if (!IsOnRotationHandle(layer, pt))
        return 0;
    // Starts from the last finished angle. The pointer's direction at the grab is stored so that
    // the shape does not jump to the pointer when the turn begins.
    angle = committedAngle;
    pointerStartAngle = DirectionAngle(centre, q);
    rotating = true;
    return 2;
}

bool CGraphicRotatable::FinishRotation()
{
    committedAngle = angle;
    rotating = false;
    return true;
}

// The angle is computed anew from the start values on each call, so errors do not add up over many
// moves. With a committed angle of 0.2, a grab at 1.0 and the pointer now at 1.3, it becomes 0.5.
// As this is the full angle, quad has to hold the unturned corners.
void CGraphicRotatable::RotateToPointer(CGraphicsLayer& layer, const CGPoint& pt, CGQuadrangle& quad)
{
    if (!rotating)
        return;
    angle = DirectionAngle(centre, layer.ScreenToImage(pt)) + committedAngle - pointerStartAngle;
    RotateQuadrangle(quad);
}

// ---- CGraphicRotatableRectangle ----

CGraphicRotatableRectangle::CGraphicRotatableRectangle()
{
    displayName = "rectangle";
}

CGraphicRotatableRectangle::~CGraphicRotatableRectangle() = default;

CGPoint& CGraphicRotatableRectangle::Corner(int index)
{
    // The index is zero-based and unchecked, so it must be 0 to 3; corner number 1 is index 0.
    return *std::next(rotatedCorners.corners.begin(), index);
}

CGPoint& CGraphicRotatableRectangle::GetCorner1()
{
    return Corner(0);
}
CGPoint& CGraphicRotatableRectangle::GetCorner2()
{
    return Corner(1);
}
CGPoint& CGraphicRotatableRectangle::GetCorner3()
{
    return Corner(2);
}
CGPoint& CGraphicRotatableRectangle::GetCorner4()
{
    return Corner(3);
}
CGPoint& CGraphicRotatableRectangle::GetFirstPoint()
{
    return Corner(0);
}
CGPoint& CGraphicRotatableRectangle::GetSecondPoint()
{
    return Corner(2);
}

// Places corner k, numbered 1 to 4, on a turned rectangle. Negating the angle turns all corners
// and the new point back, where the sides are parallel to the axes and neighbours can simply copy
// a coordinate. Then the shape is turned forward again. Both turns use the same centre, so the
// placed corner ends up at p apart from rounding.
void CGraphicRotatableRectangle::SetCorner(int k, const CGPoint& p)
{
    angle = -angle;
    RotateQuadrangle(rotatedCorners);
    CGPoint u = RotatePoint(p);
    CGPoint& p0 = Corner(0);
    CGPoint& p1 = Corner(1);
    CGPoint& p2 = Corner(2);
    CGPoint& p3 = Corner(3);
    switch (k) {
    case 1:
    case 3:
        (k == 1 ? p0 : p2) = u;
        // Corners 2 and 4 are rebuilt completely from the diagonal, so it makes no difference
        // which of its two ends was changed.
        p1 = CGPoint(p2.x, p0.y, 0);
        p3 = CGPoint(p0.x, p2.y, 0);
        break;
    case 2:
        p1 = u;
        p0.y = u.y;
        p2.x = u.x;
        break;
    default:
        p3 = u;
        p0.x = u.x;
        p2.y = u.y;
        break;
    }
    unrotatedCorners = rotatedCorners;
    // The sign must be restored before the forward turn, and an exit between the two negations
    // would leave the angle reversed.
    angle = -angle;
    RotateQuadrangle(rotatedCorners);
    // Comes last, since both turns above have to share one centre.
    UpdateCentre();
}

void CGraphicRotatableRectangle::SetCorner1(const CGPoint& p)
{
    SetCorner(1, p);
}
void CGraphicRotatableRectangle::SetCorner2(const CGPoint& p)
{
    SetCorner(2, p);
}
void CGraphicRotatableRectangle::SetCorner3(const CGPoint& p)
{
    SetCorner(3, p);
}
void CGraphicRotatableRectangle::SetCorner4(const CGPoint& p)
{
    SetCorner(4, p);
}

void CGraphicRotatableRectangle::UpdateCentre()
{
    centre = MidPoint(GetCorner1(), GetCorner2());
}

// Turns a copy back by the current angle and leaves rotatedCorners as it is. Rotate starts from
// this copy.
void CGraphicRotatableRectangle::RebuildUnrotatedCorners()
{
    angle = -angle;
    unrotatedCorners = rotatedCorners;
    RotateQuadrangle(unrotatedCorners);
    angle = -angle;
}

void CGraphicRotatableRectangle::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (element.IsValid()) {
        // Has to precede the base class's reading, which calls the overridden corner setters, and
        // these use angle to derive corners 2 and 4. The document holds degrees, the fields
        // radians.
        committedAngle = ReadNumberAttribute(*element, "rotation_angle") * kDegreesToRadians;
        angle = committedAngle;
    }
    CGraphicRectangle::ReadXml(element);
    RebuildUnrotatedCorners();
    UpdateCentre();
}

tXmlTreeNodePtr CGraphicRotatableRectangle::WriteXml()
{
    CGraphicRectangle::WriteXml();
    // Replaces the type written by the base class and therefore has to follow it. The base call
    // also makes sure that xmlNode exists.
    xmlNode->AttributeValueRef("type") = "MeasureImplant";
    WriteNumberAttribute(*xmlNode, "rotation_angle", angle * kRadiansToDegrees);
    return xmlNode;
}

void CGraphicRotatableRectangle::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGraphicRectangle::AddPoint(layer, pt);
    if (IsComplete())
        UpdateCentre();
}

bool CGraphicRotatableRectangle::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    // A rotation handle sits in the middle of an edge, so the edge test would report a hit there
    // too. Returning false leaves that spot to rotation.
    if (IsOnRotationHandle(layer, pt))
        return false;
    return CGraphicRectangle::IsHit(layer, pt);
}

// Compares in screen pixels, as the handles are drawn with a fixed screen radius; the edge test
// works in image coordinates.
bool CGraphicRotatableRectangle::IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!visible)
        return false;
    CGPoint a = layer.ImageToScreen(rotationHandle1);
    CGPoint b = layer.ImageToScreen(rotationHandle2);
    return CirclesOverlap(a, rotationHandleRadius, pt, hitTolerance) ||
           CirclesOverlap(b, rotationHandleRadius, pt, hitTolerance);
}

int CGraphicRotatableRectangle::BeginRotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    int r = visible ? StartRotation(layer, pt) : 0;
    // Once a rotation has started, a drag begun by the same press must end, or both would change
    // the corners.
    if (r == 2)
        EndDrag(layer);
    return r;
}

bool CGraphicRotatableRectangle::Rotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!IsRotating() || !IsVisible())
        return false;
    auto pen = [&] {
        layer.SetPenMode(pmXor);
        layer.SetPenColor(clAqua);
        layer.SetPenStyle(psSolid);
        layer.SetPenWidth(1);
    };
    pen();
    DrawShape(layer);
    // RotateToPointer applies the full angle, so each step starts from the unturned corners.
    // Turning the current ones would add the angle again on each move.
    rotatedCorners = unrotatedCorners;
    RotateToPointer(layer, pt, rotatedCorners);
    // Drawing a selected shape ends with the black pen of the rotation handles, so the XOR pen is
    // set a second time.
    pen();
    DrawShape(layer);
    return true;
}

void CGraphicRotatableRectangle::UpdateHandles()
{
    CGraphicRectangle::UpdateHandles();
    rotationHandle1 = MidPoint(GetCorner1(), GetCorner2());
    rotationHandle2 = MidPoint(GetCorner4(), GetCorner3());
}

void CGraphicRotatableRectangle::DrawShape(CGraphicsLayer& layer)
{
    CGPoint s[4];
    int i = 0;
    for (const CGPoint& p : rotatedCorners.corners)
        s[i++] = layer.ImageToScreen(p);
    // Drawn as four lines because a turned shape cannot be given by two opposite corners. The
    // modulo closes the outline by joining index 3 to index 0.
    for (int k = 0; k < 4; ++k)
        layer.DrawLine(s[k], s[(k + 1) % 4]);
    if (IsSelected()) {
        // DrawHandles also updates the rotation handle positions through the virtual
        // UpdateHandles, so it has to run before DrawRotationHandles.
        DrawHandles(layer);
        DrawRotationHandles(layer);
    }
}

void CGraphicRotatableRectangle::DrawRotationHandles(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clLime);
    layer.SetPenColor(clBlack);
    layer.SetPenWidth(1);
    layer.DrawCircle(layer.ImageToScreen(rotationHandle1), rotationHandleRadius);
    layer.DrawCircle(layer.ImageToScreen(rotationHandle2), rotationHandleRadius);
}

bool CGraphicRotatableRectangle::IsOnEdge(const CGPoint& q)
{
    // Tests the real sides between consecutive corners, which holds at any angle.
    for (int k = 0; k < 4; ++k)
        if (PointNearSegment(Corner(k), Corner((k + 1) % 4), q, hitTolerance))
            return true;
    return false;
}
