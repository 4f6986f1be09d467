/*
 * Declares a circle that is drawn, picked and dragged through the virtual methods of
 * CGraphicShape. Its geometry is two points plus a stored radius. GetFirstPoint and GetSecondPoint
 * return references to the points, so a caller can move one without radius following by itself.
 */
#pragma once
// CGraphicCircle: a circle drawn by its centre and a point on it, selected
// near its outline, moved by the outline and resized by four handles.

#include <cstdint>

#include "graphics/GraphicShape.h"

class CGraphicCircle : public CGraphicShape
{
public:
    CGraphicCircle();
    ~CGraphicCircle() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndDrag(CGraphicsLayer&) override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    CGPoint& GetFirstPoint() override { return center; }
    CGPoint& GetSecondPoint() override { return circlePoint; }

    void UpdateRadius();
    double ScreenRadius(CGraphicsLayer& layer) const;
    bool IsOnOutline(const CGPoint& p) const;
    void UpdateHandleBoxes();
    void DrawShape(CGraphicsLayer& layer);
    void DrawHandles(CGraphicsLayer& layer);
    // Returns the stored value without computing it, so after a point has moved it is only as
    // fresh as the last change to radius.
    double GetRadius() const { return radius; }

private:
    void SetRubberPen(CGraphicsLayer& layer);
    bool InHandleBox(const CGPoint& p) const;

    CGPoint center;
    CGPoint circlePoint;
    double radius = 0.0;
    std::uint8_t dragPart = 0;
    CGPoint grabPoint;
    // One row for each handle, with two points in a row.
    CGPoint handleBoxes[4][2];
};
