/*
 * Declares a marker that takes its pen and state flags from its base class and adds two corners, a
 * centre and a name. Picking and dragging by mouse are refused with fixed answers, so its geometry
 * comes from AddPoint, CreateMove or ReadXml.
 */
#pragma once
// CGraphicBallMarker: a named fiducial marker, a box with both diagonals and
// its name beside it, filed in the "marker" layer. Markers are never picked
// by the mouse.

#include <cstdint>

#include "graphics/GraphicShape.h"

class CGraphicBallMarker : public CGraphicShape
{
public:
    CGraphicBallMarker();
    ~CGraphicBallMarker() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool SelectAt(CGraphicsLayer&, const CGPoint&) override { return false; }
    int BeginDrag(CGraphicsLayer&, const CGPoint&) override
    {
        dragPart = 0;
        return 0;
    }
    bool Drag(CGraphicsLayer&, const CGPoint&) override { return false; }
    // Clears the flag although BeginDrag here does not set it, so a drag begun another way also
    // ends and Draw returns to the normal pen.
    bool EndDrag(CGraphicsLayer&) override
    {
        dragging = false;
        return true;
    }
    bool IsHit(CGraphicsLayer&, const CGPoint&) override { return false; }
    // Gives direct access to a corner; a write through it leaves center as it was.
    CGPoint& GetFirstPoint() override { return start; }
    CGPoint& GetSecondPoint() override { return end; }
    bool IsMarker() override { return true; }

    void DrawMarker(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    const std::string& GetMarkerName() const { return markerName; }
    const CGPoint& GetCenter() const { return center; }

private:
    CGPoint start;
    CGPoint end;
    CGPoint center;
    std::string markerName;
    std::uint8_t dragPart = 0;
};
