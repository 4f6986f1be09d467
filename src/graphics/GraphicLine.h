#pragma once
// CGraphicLine: a straight line of two image points with its own pen,
// created by two clicks with a rubber band, selected by clicking on it,
// moved by its body and stretched by its end handles. It may carry an end
// image (an arrow head) drawn at its end point along its direction.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicLine : public CGraphic
{
public:
    CGraphicLine();
    ~CGraphicLine() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer&, const std::string&) override {}
    void Hide() override;
    void Show() override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer& layer) override;
    void Unselect(CGraphicsLayer& layer) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part) override;
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override;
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
    void SetPenColor(TColor color) override;
    TColor GetPenColor() override { return penColor; }
    void SetPenWidth(int width) override;
    double GetPenWidth() override { return penWidth; }
    void SetPenStyle(TPenStyle style) override { penStyle = style; }
    CGPoint& GetFirstPoint() override { return startPoint; }
    CGPoint& GetSecondPoint() override { return endPoint; }
    bool IsFullySelected() override { return IsSelected(); }

    virtual void SwapEnds();
    virtual std::string GetTypeName() { return "Line"; }

    const TOVGGraphPtr& GetEndImage() const { return endImage; }
    int GetGrabbedPart() const { return grabbedPart; }

protected:
    // Direction from start to end in degrees.
    double Direction() const;
    void SetXorPen(CGraphicsLayer& layer);
    void SetNormalPen(CGraphicsLayer& layer);
    void DrawSegment(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    double GetHandleTolerance(CGraphicsLayer& layer);
    bool InHandle(const CGPoint& corner1, const CGPoint& corner2, const CGPoint& ip, double tolerance) const;

    TOVGGraphPtr endImage;
    CGPoint startPoint;
    CGPoint endPoint;
    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    double penWidth = 1.0;
    CGPoint startHandleCorner1, startHandleCorner2;
    CGPoint endHandleCorner1, endHandleCorner2;
    CGPoint grabPoint;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool visible = false;
    std::uint8_t grabbedPart = 0;
    double hitTolerance = 6.0;
};

// A point read from XML counts as given unless both coordinates are 0.
inline bool IsPointSet(const CGPoint& p)
{
    return p.x != 0.0 || p.y != 0.0;
}

// Marks of a second point that is still awaited.
constexpr double kPendingX = -666666.0;
constexpr double kPendingY = 666666.0;
