#pragma once
// CGraphicLine: a straight line of two image points with its own pen,
// created by two clicks with a rubber band, selected by clicking on it,
// moved by its body and stretched by its end handles. It may carry an end
// image (an arrow head) drawn at its end point along its direction.

#include <cstdint>

#include "graphics/GraphicShape.h"

class CGraphicLine : public CGraphicShape
{
public:
    CGraphicLine();
    ~CGraphicLine() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    void Hide() override;
    void Show() override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer& layer) override;
    void Unselect(CGraphicsLayer& layer) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part) override;
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndMove() override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    void SetPenColor(TColor color) override;
    void SetPenWidth(int width) override;
    CGPoint& GetFirstPoint() override { return startPoint; }
    CGPoint& GetSecondPoint() override { return endPoint; }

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
    CGPoint startHandleCorner1, startHandleCorner2;
    CGPoint endHandleCorner1, endHandleCorner2;
    CGPoint grabPoint;
    std::uint8_t grabbedPart = 0;
};

// A point read from XML counts as given unless both coordinates are 0.
inline bool IsPointSet(const CGPoint& p)
{
    return p.x != 0.0 || p.y != 0.0;
}

// Marks of a second point that is still awaited.
constexpr double kPendingX = -666666.0;
constexpr double kPendingY = 666666.0;
