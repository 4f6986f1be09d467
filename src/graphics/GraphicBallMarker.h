#pragma once
// CGraphicBallMarker: a named fiducial marker, a box with both diagonals and
// its name beside it, filed in the "marker" layer. Markers are never picked
// by the mouse.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicBallMarker : public CGraphic
{
public:
    CGraphicBallMarker();
    ~CGraphicBallMarker() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer&, const std::string&) override {}
    void Hide() override { visible = false; }
    void Show() override { visible = true; }
    bool SelectAt(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool Select(CGraphicsLayer&) override
    {
        selected = true;
        return true;
    }
    void Unselect(CGraphicsLayer&) override { selected = false; }
    int BeginDrag(CGraphicsLayer&, const CGPoint&) override
    {
        dragPart = 0;
        return 0;
    }
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer&, const CGPoint&) override { return false; }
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
    bool IsHit(CGraphicsLayer&, const CGPoint&) override { return false; }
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
    bool IsMarker() override { return true; }

    void DrawMarker(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    const std::string& GetMarkerName() const { return markerName; }
    const CGPoint& GetCenter() const { return center; }

private:
    CGPoint start;
    CGPoint end;
    CGPoint center;
    TColor penColor = clBlue;
    TPenStyle penStyle = psSolid;
    double penWidth = 1.0;
    std::string markerName;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool visible = false;
    std::uint8_t dragPart = 0;
    double hitTolerance = 2.0;
};
