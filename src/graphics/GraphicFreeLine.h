#pragma once
// CGraphicFreeLine: a free-hand polyline through every mouse position passed
// while it is drawn; selected near one of its points, moved as a whole.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicFreeLine : public CGraphic
{
public:
    CGraphicFreeLine();
    ~CGraphicFreeLine() override;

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
        return false;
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
    CGPoint& GetFirstPoint() override { return start; }
    CGPoint& GetSecondPoint() override { return end; }
    bool IsFullySelected() override { return IsSelected(); }

    virtual std::string GetTypeName() { return "FreeLine"; }

    void DrawPolyline(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    bool IsNearPoint(const CGPoint& p) const;
    const tGPointList& GetPoints() const { return points; }

private:
    void SetOutlinePen(CGraphicsLayer& layer);
    void Append(const CGPoint& p);

    CGPoint start;
    CGPoint end;
    tGPointList points;
    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    double penWidth = 1.0;
    CGPoint startHandleMin, startHandleMax;
    CGPoint endHandleMin, endHandleMax;
    CGPoint lastDragPoint;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool visible = false;
    std::uint8_t dragPart = 0;
    double hitTolerance = 8.0;
};
