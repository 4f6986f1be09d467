/*
 * Declares a measurement that behaves as one graphic: it overrides the rectangle's handling of
 * drawing, selection, dragging and rotation so that the two labels it holds take part.
 */
#pragma once
// CGraphicMeasureImplant: a rotatable rectangle that measures the room for an
// implant and shows its width and height in two labels to its right.

#include "graphics/GraphicRectangle.h"

class CGraphicMeasureImplant : public CGraphicRotatableRectangle
{
public:
    CGraphicMeasureImplant();
    ~CGraphicMeasureImplant() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    void Hide() override;
    void Show() override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer& layer) override;
    void Unselect(CGraphicsLayer& layer) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    void BeginMove() override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndMove() override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    int BeginRotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndRotate() override;
    bool Rotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    void SetPenColor(TColor color) override;
    bool IsFullySelected() override;

    // Does nothing until both labels exist. It belongs right after their creation, since it sets
    // their positions with AddPoint instead of moving them.
    virtual void PlaceLabels(CGraphicsLayer& layer);
    virtual void DrawLabels(CGraphicsLayer& layer);

    // Refreshes measuredSize, which WidthLabel, HeightLabel and GetMeasuredSize read as it stands.
    void ComputeSize(CGraphicsLayer& layer);
    std::string WidthLabel(CGraphicsLayer& layer) const;
    std::string HeightLabel(CGraphicsLayer& layer) const;
    // Must not be called without labels, as it reads the width label's position.
    CGPoint LabelOffset(CGraphicsLayer& layer);
    const CGPoint& GetMeasuredSize() const { return measuredSize; }
    const TOVGGraphPtr& GetWidthText() const { return widthText; }
    const TOVGGraphPtr& GetHeightText() const { return heightText; }

private:
    // The labels count as a pair: with one missing, the shape acts as a plain rectangle.
    bool HasLabels() const { return widthText.IsValid() && heightText.IsValid(); }
    CGPoint LabelAnchor();

    TOVGGraphPtr widthText;
    TOVGGraphPtr heightText;
};
