/*
 * Declares the rectangle graphics in a way that lets one set of drawing, hit and drag code serve
 * upright and turned shapes. That code works through virtual corner accessors, and the rotatable
 * class redirects them to its own corner store. The rotation part is a separate base without a
 * link to the graphic classes; it holds the angle and the centre, and the derived class supplies
 * the corners to turn. A rotation runs through BeginRotate, Rotate and EndRotate, and only the
 * last makes the new angle the starting point for the next turn.
 */
#pragma once
// CGraphicRectangle: an axis-parallel rectangle by two opposite corners,
// resized by four corner handles and moved by its edges.
// CGraphicRotatable: a rotation state (angle, centre) that turns points.
// CGraphicRotatableRectangle: a rectangle that is also turned by two round
// rotation handles about the midpoint of its first edge; the base of the
// implant measurement.

#include <cstdint>

#include "graphics/GraphicShape.h"

// Base code has to use the GetCorner and SetCorner methods instead of the corner fields, because a
// derived class may store its corners elsewhere.
class CGraphicRectangle : public CGraphicShape
{
public:
    CGraphicRectangle();
    ~CGraphicRectangle() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    // Leaves dragPart alone, so GetDragPart still reports the last part until the next BeginDrag.
    bool EndDrag(CGraphicsLayer&) override
    {
        dragging = false;
        return true;
    }
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    CGPoint& GetFirstPoint() override { return corner1; }
    CGPoint& GetSecondPoint() override { return corner3; }

    virtual void DrawHandles(CGraphicsLayer& layer);
    virtual void UpdateHandles();
    virtual void DrawShape(CGraphicsLayer& layer);
    virtual void SetCorner1(const CGPoint& p);
    virtual void SetCorner2(const CGPoint& p);
    virtual void SetCorner3(const CGPoint& p);
    virtual void SetCorner4(const CGPoint& p);
    // The getters return references into the stored corners. Writing through one skips the
    // adjustment of the neighbours that the setters make, and the shape may stop being
    // rectangular.
    virtual CGPoint& GetCorner1() { return corner1; }
    virtual CGPoint& GetCorner2() { return corner2; }
    virtual CGPoint& GetCorner3() { return corner3; }
    virtual CGPoint& GetCorner4() { return corner4; }
    virtual bool IsOnEdge(const CGPoint& imagePoint);

    double HandleTolerance(CGraphicsLayer& layer);
    int GetDragPart() override { return dragPart; }

protected:
    void SetNormalPen(CGraphicsLayer& layer);
    void SetXorPen(CGraphicsLayer& layer);

    // 0 for none, 1, 5, 3 and 4 for corners 1 to 4, and 2 for moving the whole rectangle.
    std::uint8_t dragPart = 0;
    CGPoint corner2;
    CGPoint corner4;
    CGPoint corner1;
    CGPoint corner3;
    // Per corner the lower and the upper point of its box in image coordinates. Valid as of the
    // last UpdateHandles call.
    CGPoint handleBoxes[4][2];
    // Last handled pointer position in image coordinates; used only by the parts that move by a
    // difference.
    CGPoint grabPoint;
};

// Angles are in radians. The methods that turn points read angle and centre from the object, so
// both must be set before the call.
class CGraphicRotatable
{
public:
    virtual ~CGraphicRotatable() = default;
    virtual bool IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt) = 0;

    CGPoint RotatePoint(const CGPoint& p) const;
    void RotateQuadrangle(CGQuadrangle& q) const;
    // Returns 2 if a rotation handle was grabbed and 0 if not, in which case nothing changes.
    int StartRotation(CGraphicsLayer& layer, const CGPoint& pt);
    bool FinishRotation();
    // The caller passes the unturned corners in quad and gets them back turned; without a running
    // rotation quad stays as it is.
    void RotateToPointer(CGraphicsLayer& layer, const CGPoint& pt, CGQuadrangle& quad);

    double GetAngle() const { return angle; }
    double GetCommittedAngle() const { return committedAngle; }
    const CGPoint& GetCentre() const { return centre; }

protected:
    // The angle in effect now, which changes with each pointer move during a rotation.
    double angle = 0.0;
    // The angle at the end of the last rotation or as read from the document; a new rotation
    // counts from here.
    double committedAngle = 0.0;
    // Direction from centre to the pointer at the grab, subtracted so that only the pointer's
    // movement turns the shape.
    double pointerStartAngle = 0.0;
    CGPoint centre;
    bool rotating = false;
};

// Keeps two sets of corners: the turned ones, which are drawn, hit and saved, and the unturned
// ones, from which Rotate computes each new position. The corner fields inherited from
// CGraphicRectangle are not used by the overridden accessors.
class CGraphicRotatableRectangle : public CGraphicRectangle, public CGraphicRotatable
{
public:
    CGraphicRotatableRectangle();
    ~CGraphicRotatableRectangle() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsRotating() override { return rotating; }
    int BeginRotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndRotate() override { return FinishRotation(); }
    bool Rotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    CGPoint& GetFirstPoint() override;
    CGPoint& GetSecondPoint() override;
    bool IsImplant() override { return true; }
    void UpdateHandles() override;
    void DrawShape(CGraphicsLayer& layer) override;
    void SetCorner1(const CGPoint& p) override;
    void SetCorner2(const CGPoint& p) override;
    void SetCorner3(const CGPoint& p) override;
    void SetCorner4(const CGPoint& p) override;
    CGPoint& GetCorner1() override;
    CGPoint& GetCorner2() override;
    CGPoint& GetCorner3() override;
    CGPoint& GetCorner4() override;
    bool IsOnEdge(const CGPoint& imagePoint) override;

    // Draws the full shape here, including handles when selected; a derived class can override it.
    virtual void DrawOutline(CGraphicsLayer& layer) { DrawShape(layer); }

    void UpdateCentre();
    void RebuildUnrotatedCorners();
    void DrawRotationHandles(CGraphicsLayer& layer);

    const CGQuadrangle& GetUnrotatedCorners() const { return unrotatedCorners; }
    const CGPoint& GetRotationHandle1() const { return rotationHandle1; }
    const CGPoint& GetRotationHandle2() const { return rotationHandle2; }

protected:
    CGPoint& Corner(int index);
    void SetCorner(int k, const CGPoint& p);

    // Midpoints of the sides 1-2 and 4-3 in image coordinates, refreshed by UpdateHandles.
    CGPoint rotationHandle1;
    CGPoint rotationHandle2;
    CGPoint measuredSize;
    // The corners with the angle taken out. SetCorner and RebuildUnrotatedCorners write them; a
    // rotation only reads them.
    CGQuadrangle unrotatedCorners;
    CGQuadrangle rotatedCorners;
    // In screen pixels, so the handles keep their size at any zoom.
    double rotationHandleRadius = 4.0;
};
