#pragma once
// CGraphicRectangle: an axis-parallel rectangle by two opposite corners,
// resized by four corner handles and moved by its edges.
// CGraphicRotatable: a rotation state (angle, centre) that turns points.
// CGraphicRotatableRectangle: a rectangle that is also turned by two round
// rotation handles about the midpoint of its first edge; the base of the
// implant measurement.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicRectangle : public CGraphic
{
public:
    CGraphicRectangle();
    ~CGraphicRectangle() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer&, const std::string&) override {}
    void Hide() override { visible = false; }
    void Show() override { visible = true; }
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer&) override
    {
        selected = true;
        return true;
    }
    void Unselect(CGraphicsLayer&) override { selected = false; }
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer&, const CGPoint&, int) override { return false; }
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDrag(CGraphicsLayer&) override
    {
        dragging = false;
        return true;
    }
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override
    {
        dragging = false;
        return true;
    }
    bool IsPending() override { return false; }
    void SetHitTolerance(double tolerance) override { hitTolerance = tolerance; }
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsSelected() override { return selected; }
    bool IsVisible() override { return visible; }
    bool IsDragging() override { return dragging; }
    bool IsOnRotationHandle(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool IsRotating() override { return false; }
    int BeginRotate(CGraphicsLayer&, const CGPoint&) override { return 0; }
    bool EndRotate() override { return true; }
    bool Rotate(CGraphicsLayer&, const CGPoint&) override { return false; }
    void SetPenColor(TColor color) override { penColor = color; }
    TColor GetPenColor() override { return penColor; }
    void SetPenWidth(int width) override { penWidth = width; }
    double GetPenWidth() override { return penWidth; }
    void SetPenStyle(TPenStyle style) override { penStyle = style; }
    CGPoint& GetFirstPoint() override { return corner1; }
    CGPoint& GetSecondPoint() override { return corner3; }
    bool IsFullySelected() override { return IsSelected(); }

    virtual void DrawHandles(CGraphicsLayer& layer);
    virtual void UpdateHandles();
    virtual void DrawShape(CGraphicsLayer& layer);
    virtual void SetCorner1(const CGPoint& p);
    virtual void SetCorner2(const CGPoint& p);
    virtual void SetCorner3(const CGPoint& p);
    virtual void SetCorner4(const CGPoint& p);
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

    std::uint8_t dragPart = 0;
    CGPoint corner2;
    CGPoint corner4;
    CGPoint corner1;
    CGPoint corner3;
    CGPoint handleBoxes[4][2];
    CGPoint grabPoint;
    bool creating = false;
    bool selected = false;
    bool dragging = false;
    bool complete = false;
    bool visible = false;
    double hitTolerance = 8.0;
    TColor penColor = 0;
    TPenStyle penStyle = psSolid;
    double penWidth = 0.0;
};

class CGraphicRotatable
{
public:
    virtual ~CGraphicRotatable() = default;
    virtual bool IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt) = 0;

    CGPoint RotatePoint(const CGPoint& p) const;
    void RotateQuadrangle(CGQuadrangle& q) const;
    int StartRotation(CGraphicsLayer& layer, const CGPoint& pt);
    bool FinishRotation();
    void RotateToPointer(CGraphicsLayer& layer, const CGPoint& pt, CGQuadrangle& quad);

    double GetAngle() const { return angle; }
    double GetCommittedAngle() const { return committedAngle; }
    const CGPoint& GetCentre() const { return centre; }

protected:
    double angle = 0.0;
    double committedAngle = 0.0;
    double pointerStartAngle = 0.0;
    CGPoint centre;
    bool rotating = false;
};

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

    CGPoint rotationHandle1;
    CGPoint rotationHandle2;
    CGPoint measuredSize;
    CGQuadrangle unrotatedCorners;
    CGQuadrangle rotatedCorners;
    double rotationHandleRadius = 4.0;
};
