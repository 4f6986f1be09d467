/*
 * Declares a shape built from two clicks and the moves between them, with inherited flags telling
 * whether it is being created, dragged or shown.
 */
#pragma once
// CGraphicFreeLine: a free-hand polyline through every mouse position passed
// while it is drawn; selected near one of its points, moved as a whole.

#include <cstdint>

#include "graphics/GraphicShape.h"

class CGraphicFreeLine : public CGraphicShape
{
public:
    CGraphicFreeLine();
    ~CGraphicFreeLine() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    // dragPart stays at 2, but Drag also checks dragging, so clearing that flag is enough to stop
    // later moves.
    bool EndDrag(CGraphicsLayer&) override
    {
        dragging = false;
        return false;
    }
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    CGPoint& GetFirstPoint() override { return start; }
    CGPoint& GetSecondPoint() override { return end; }

    virtual std::string GetTypeName() { return "FreeLine"; }

    void DrawPolyline(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    bool IsNearPoint(const CGPoint& p) const;
    const tGPointList& GetPoints() const { return points; }

private:
    void SetOutlinePen(CGraphicsLayer& layer);
    void Append(const CGPoint& p);

    // Follows the mouse while drawing and equals the first point once the line is closed.
    CGPoint start;
    CGPoint end;
    tGPointList points;
    // Refreshed only by DrawHandles, so they lag behind a moved line until it is drawn selected.
    CGPoint startHandleMin, startHandleMax;
    CGPoint endHandleMin, endHandleMax;
    // Mouse position of the previous drag step, in image coordinates.
    CGPoint lastDragPoint;
    std::uint8_t dragPart = 0;
};
