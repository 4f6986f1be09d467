/*
 * Declares an arrow head whose geometry is a single tip, a direction, a head angle and a size.
 * Position and direction arrive together through the methods ending in At; the counterparts
 * without an angle are empty or return false. Hit testing, selecting and rotating give fixed
 * answers, so the owner of the head has to drive it.
 */
#pragma once
// CGraphicArrow: an arrow head (two legs trailing back from a tip at plus and
// minus a head angle), the end image of a line, which drives it through the
// end-image operations with its direction in degrees. On its own it cannot
// be created, selected, hit or moved by the mouse.

#include "graphics/Graphic.h"

class CGraphicArrow : public CGraphic
{
public:
    CGraphicArrow();

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer&, const CGPoint&) override {}
    void AddPointAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) override;
    void CreateMove(CGraphicsLayer&, const CGPoint&) override {}
    void CreateMoveAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) override;
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer&, const std::string&) override {}
    void Hide() override { visible = false; }
    void Show() override { visible = true; }
    bool SelectAt(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool Select(CGraphicsLayer&) override { return false; }
    void Unselect(CGraphicsLayer&) override {}
    int BeginDrag(CGraphicsLayer&, const CGPoint&) override { return 0; }
    // DragAt does nothing until this flag is set, and EndDragAt clears it. BeginDrag does not set
    // it, so a drag has to start here.
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool MoveBy(CGraphicsLayer&, const CGPoint&, int) override { return false; }
    bool DragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) override;
    bool EndDrag(CGraphicsLayer&) override { return false; }
    bool EndDragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) override;
    bool EndMove() override { return false; }
    bool IsPending() override { return false; }
    void SetHitTolerance(double tolerance) override { hitTolerance = tolerance; }
    bool IsHit(CGraphicsLayer&, const CGPoint&) override { return false; }
    // Can be true even though Select and SelectAt refuse, because the second AddPointAt call
    // copies GetSelectOnCreate() into the flag.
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
    // Accepts whole widths only, while the field is a double and may get a fraction from the XML.
    void SetPenWidth(int width) override { penWidth = width; }
    double GetPenWidth() override { return penWidth; }
    void SetPenStyle(TPenStyle style) override { penStyle = style; }
    // Both accessors return the same tip, as the head has one position. Writing through either one
    // moves the whole head at the next draw.
    CGPoint& GetFirstPoint() override { return tip; }
    CGPoint& GetSecondPoint() override { return tip; }

    void DrawHead(CGraphicsLayer& layer);
    double GetDirection() const { return direction; }
    double GetHeadAngle() const { return headAngle; }
    double GetSize() const { return size; }

private:
    void SetNormalPen(CGraphicsLayer& layer);
    void SetRubberPen(CGraphicsLayer& layer);

    bool selected = false;
    bool dragging = false;
    double hitTolerance = 4.0;
    // True from the start, unlike complete. Draw tests complete, so a new head stays undrawn
    // unless a drag is under way.
    bool visible = true;
    bool creating = false;
    bool complete = false;
    TColor penColor = clBlack;
    double penWidth = 1.0;
    TPenStyle penStyle = psSolid;
    double direction = 0.0;
    CGPoint tip;
    // Degrees between the direction and each leg, so the default legs stand 61 degrees apart.
    double headAngle = 30.5;
    double size = 30.0;
    // True from the first AddPointAt until the first CreateMoveAt, meaning that no rubber head is
    // on screen to be erased.
    bool firstMove = false;
};
