/*
 * Declares an angle measurement that holds its two arms and its value label as separate graph
 * objects and answers the generic CGraphic interface for the group. Completeness, selection,
 * visibility and dragging are answered straight from flags kept here, while input, drawing and XML
 * go through out-of-line methods. Rotation, moves by an offset and drags with a direction are
 * stubs that return fixed results and change no state.
 */
#pragma once
// CGraphicAngle: an angle measured in degrees, made of two line arms and a
// value label, with a dotted arc at the vertex. A closed angle is clicked as
// outer point, vertex, outer point; an open angle as two separate lines whose
// extensions meet at the vertex.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicAngle : public CGraphic
{
public:
    CGraphicAngle();
    ~CGraphicAngle() override;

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
    // Sets the flag that IsDragging reports, without recording a grab point or choosing a part.
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer&, const CGPoint&, int) override { return false; }
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override { return false; }
    bool IsPending() override { return false; }
    // Stores the value unchecked and for this object only; the call does not pass it on to the
    // arms or the label.
    void SetHitTolerance(double tolerance) override { hitTolerance = tolerance; }
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsSelected() override { return selected; }
    bool IsVisible() override { return visible; }
    bool IsDragging() override { return dragging; }
    bool IsOnRotationHandle(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool IsRotating() override { return false; }
    int BeginRotate(CGraphicsLayer&, const CGPoint&) override { return 0; }
    // Returns true although IsRotating is always false here, so the result does not tell a caller
    // that anything was turned.
    bool EndRotate() override { return true; }
    bool Rotate(CGraphicsLayer&, const CGPoint&) override { return false; }
    void SetPenColor(TColor color) override;
    TColor GetPenColor() override;
    void SetPenWidth(int width) override;
    double GetPenWidth() override;
    void SetPenStyle(TPenStyle style) override;
    // Hands out the stored point itself. A write through the reference changes this field alone;
    // the vertex, arms and label do not follow by themselves.
    CGPoint& GetFirstPoint() override { return firstPoint; }
    CGPoint& GetSecondPoint() override { return secondPoint; }
    bool IsFullySelected() override;
    TOVGGraphPtr GetSelectedPart() override;
    bool IsMeasurement() override { return true; }

    // Degrees in (0, 360]; 0 without both arms.
    double ComputeAngle();
    void RefreshLabel(CGraphicsLayer& layer);
    void SwapArms();
    void DrawAngleArc(CGraphicsLayer& layer);
    void DrawExtensionLines(CGraphicsLayer& layer);

    // Returns the handle by reference, valid only as long as this object lives. Test IsValid
    // before using it, as HasParts does.
    const TOVGGraphPtr& GetArm1() const { return arm1; }
    const TOVGGraphPtr& GetArm2() const { return arm2; }
    const TOVGGraphPtr& GetLabel() const { return label; }
    const CGPoint& GetVertex() const { return vertex; }
    int GetOpen() const { return open; }

private:
    // True only when all three parts exist: two arms without a label still give false, so this is
    // stricter than what ComputeAngle needs.
    bool HasParts() const { return arm1.IsValid() && arm2.IsValid() && label.IsValid(); }
    void RecordStyle(CGraphicsLayer& layer);
    void ApplyPen(CGraphicsLayer& layer, bool withWidth);
    void ApplyFont(CGraphicsLayer& layer);
    void DrawArcWithDottedPen(CGraphicsLayer& layer);
    bool MirrorCorrected(CGraphicsLayer& layer) const;
    std::string LabelText();

    std::int32_t open = 0;
    TOVGGraphPtr arm1;
    TOVGGraphPtr arm2;
    TOVGGraphPtr label;
    CGPoint firstPoint;
    CGPoint vertex;
    CGPoint secondPoint;
    CGPoint labelAnchor;
    CGPoint lastMousePoint;
    std::uint8_t creationStep = 0;
    bool creating = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    // A new angle reports itself as invisible and incomplete until these flags are set.
    bool visible = false;
    std::int8_t arm1Part = 0;
    std::int8_t arm2Part = 0;
    std::int8_t labelPart = 0;
    bool labelOnly = false;
    double hitTolerance = 4.0;
    TColor arcColor = 0;
    TPenStyle penStyle = psSolid;
    // A whole number, so no fraction of a width can be held, even though GetPenWidth returns a
    // double.
    std::int32_t penWidth = 1;
    std::string fontName;
    TFontStyles fontStyle;
    double fontSize = 0.0;
    TColor fontColor = 0;
    double arcRadius = 25.0;
    bool labelStale = false;
};

// "%1.1f" and the degree sign (UTF-8).
std::string AngleText(double degrees);
