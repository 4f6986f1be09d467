#pragma once
// CGraphicCircle: a circle drawn by its centre and a point on it, selected
// near its outline, moved by the outline and resized by four handles.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicCircle : public CGraphic
{
public:
    CGraphicCircle();
    ~CGraphicCircle() override;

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
    bool EndDrag(CGraphicsLayer&) override;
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
    CGPoint& GetFirstPoint() override { return center; }
    CGPoint& GetSecondPoint() override { return circlePoint; }
    bool IsFullySelected() override { return IsSelected(); }

    void UpdateRadius();
    double ScreenRadius(CGraphicsLayer& layer) const;
    bool IsOnOutline(const CGPoint& p) const;
    void UpdateHandleBoxes();
    void DrawShape(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    double GetRadius() const { return radius; }

private:
    void SetRubberPen(CGraphicsLayer& layer);
    bool InHandleBox(const CGPoint& p) const;

    CGPoint center;
    CGPoint circlePoint;
    double radius = 0.0;
    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    double penWidth = 1.0;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool visible = false;
    std::uint8_t dragPart = 0;
    double hitTolerance = 8.0;
    CGPoint grabPoint;
    CGPoint handleBoxes[4][2];
};
