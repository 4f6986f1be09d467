#pragma once
// CGraphicShape: what the simple drawn shapes (free line, rectangle, circle,
// implant outline) share: the state flags of creation, selection, dragging
// and visibility, the hit tolerance and the pen, with the operations that
// only read or set them. A shape that moves by offsets, drags at an angle or
// rotates overrides those operations; here they do nothing.

#include "graphics/Graphic.h"

class CGraphicShape : public CGraphic
{
public:
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer&, const std::string&) override {}
    void Hide() override { visible = false; }
    void Show() override { visible = true; }
    bool Select(CGraphicsLayer&) override
    {
        selected = true;
        return true;
    }
    void Unselect(CGraphicsLayer&) override { selected = false; }
    void BeginMove() override { dragging = true; }
    bool MoveBy(CGraphicsLayer&, const CGPoint&, int) override { return false; }
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override
    {
        dragging = false;
        return true;
    }
    bool IsPending() override { return false; }
    void SetHitTolerance(double tolerance) override { hitTolerance = tolerance; }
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
    bool IsFullySelected() override { return IsSelected(); }

protected:
    CGraphicShape() = default;

    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    double penWidth = 1.0;
    double hitTolerance = 8.0;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool visible = false;
};
