/*
 * Declares the multi-segment measurement as a container: geometry, lengths and drawing belong to
 * its child graphics, while this class holds the list, the creation state and the drag mode.
 * Creation runs through CreateClick, CreateMove and FinishCreate, and editing through SelectAt,
 * BeginDrag, Drag and EndDrag in that order. Overrides with an empty body or a fixed result mark
 * operations that the path does not perform itself.
 */
#pragma once
// CGraphicMeasureMultiLine: the length of a path of straight segments, each a
// measure line with its own label, and for two segments or more a total
// label at the path's last point. Drawn by clicks: the left button starts the
// path and places its last point, the right button places a joint.

#include <cstdint>
#include <list>

#include "graphics/Graphic.h"

class CGraphicMeasureMultiLine : public CGraphic
{
public:
    CGraphicMeasureMultiLine();
    ~CGraphicMeasureMultiLine() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void CreateClick(CGraphicsLayer& layer, const CGPoint& pt, TShiftState* shift) override;
    // Adds nothing, because a point's effect depends on the mouse button, which only CreateClick
    // receives.
    void AddPoint(CGraphicsLayer&, const CGPoint&) override {}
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
    void BeginMove() override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    // The path shifts its children from within Drag; it does not accept a shift from outside.
    bool MoveBy(CGraphicsLayer&, const CGPoint&, int) override { return false; }
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override;
    bool IsPending() override { return false; }
    void SetHitTolerance(double) override {}
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsSelected() override { return selected; }
    bool IsVisible() override;
    bool IsDragging() override;
    bool IsOnRotationHandle(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool IsRotating() override { return false; }
    int BeginRotate(CGraphicsLayer&, const CGPoint&) override { return 0; }
    bool EndRotate() override { return true; }
    bool Rotate(CGraphicsLayer&, const CGPoint&) override { return false; }
    void SetPenColor(TColor color) override;
    TColor GetPenColor() override;
    void SetPenWidth(int width) override;
    double GetPenWidth() override;
    void SetPenStyle(TPenStyle) override {}
    CGPoint& GetFirstPoint() override { return firstPoint; }
    CGPoint& GetSecondPoint() override { return secondPoint; }
    bool IsFullySelected() override;
    TOVGGraphPtr GetSelectedPart() override;
    bool FinishCreate(CGraphicsLayer& layer) override;
    bool IsMeasurement() override { return true; }
    void SetCalibrated(bool on) override;

    // Sum of the segments' lengths in image pixels.
    virtual double GetTotalLength();

    std::string GetTotalLabelText(CGraphicsLayer& layer);
    void RefreshTotalLabelText(CGraphicsLayer& layer);
    void RedrawTotalLabel(CGraphicsLayer& layer);
    void CreateTotalLabel(CGraphicsLayer& layer);
    void CaptureStyle(CGraphicsLayer& layer);
    void ApplyStyle(CGraphicsLayer& layer);

    // Segments are in path order. The one still being drawn is not included.
    const std::list<TOVGGraphPtr>& GetSegments() const { return segments; }
    const TOVGGraphPtr& GetTotalLabel() const { return totalLabel; }

private:
    TOVGGraphPtr NewSegment();

    // The path's geometry is held by the segments; this class does not copy their end points into
    // these two.
    CGPoint firstPoint;
    CGPoint secondPoint;
    // The segment being drawn. It is null between paths and moves into segments when its second
    // point is set.
    TOVGGraphPtr currentSegment;
    // Shares an object with segments, set by SelectAt when only a part of that segment was hit.
    // While valid it alone answers IsHit, IsDragging, Drag and EndDrag.
    TOVGGraphPtr activeSegment;
    // Null for a path of one segment created by clicks, so it has to be tested before use.
    TOVGGraphPtr totalLabel;
    std::list<TOVGGraphPtr> segments;
    // The last pointer position handled, in the coordinates of the incoming points; the base for
    // the next step of a whole-path move.
    CGPoint dragPoint;
    // 2 while the whole path is being moved, otherwise 0.
    std::int8_t dragPart = 0;
    // This and the following style fields are a snapshot taken from the layer when the path
    // starts.
    TColor penColor = 0;
    TPenStyle penStyle = psSolid;
    double penWidth = 0.0;
    std::string fontName;
    TFontStyles fontStyles;
    double fontSize = 0.0;
    TColor fontColor = 0;
    bool drawing = false;
    bool complete = false;
    bool selected = false;
    bool dragging = false;
    bool calibrated = false;
    // Set once the first segment is stored; FinishCreate refuses to complete the path before that.
    bool segmentAdded = false;
};
