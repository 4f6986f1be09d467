#pragma once
// CGraphicMeasureLine: a line that measures its length in the layer's unit
// and shows it in a label it owns ("=" calibrated, "~" not).
// CGraphicMeasureText: the text graphic that serves as the label of every
// measurement.

#include <cstdint>

#include "graphics/GraphicLine.h"
#include "graphics/GraphicText.h"

class CGraphicMeasureText : public CGraphicText
{
public:
    CGraphicMeasureText();

    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsMeasurement() override { return true; }
    std::string GetTypeName() override { return "MeasureText"; }
    bool IsTextEditable() override { return false; }
};

class CGraphicMeasureLine : public CGraphicLine
{
public:
    CGraphicMeasureLine();
    ~CGraphicMeasureLine() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override;
    void Hide() override;
    void Show() override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer& layer) override;
    void Unselect(CGraphicsLayer& layer) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    void BeginMove() override;
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part) override;
    bool EndDrag(CGraphicsLayer& layer) override;
    bool EndMove() override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsSelected() override;
    bool IsDragging() override;
    void SetPenColor(TColor color) override;
    bool IsFullySelected() override;
    TOVGGraphPtr GetSelectedPart() override;
    int GetDragPart() override { return dragPart; }
    bool IsMeasurement() override { return true; }
    void SetCalibrated(bool on) override { calibrated = on; }
    std::string GetTypeName() override { return "MeasureLine"; }

    // Length in image pixels.
    virtual double GetLength();

    std::string GetLabelText(CGraphicsLayer& layer);
    void RefreshLabelText(CGraphicsLayer& layer);
    void RedrawLabel(CGraphicsLayer& layer);
    const TOVGGraphPtr& GetLabel() const { return label; }
    bool IsCalibrated() const { return calibrated; }

protected:
    TOVGGraphPtr label;
    CGPoint dragPoint;
    std::int8_t dragPart = 0;
    std::int8_t lineDragPart = 0;
    std::int8_t labelDragPart = 0;
    bool calibrated = false;
};

// A measured length in the layer's unit: "=25.0 mm" / "~0.98 inch" (one
// decimal for "mm", two for any other unit; the unit word translated).
std::string MeasureValueText(CGraphicsLayer& layer, double millimetres, bool calibrated);
// The distance between two image points in millimetres: x distances with the
// layer's pixel width, y distances with its pixel height.
double MeasuredMillimetres(const CGraphicsLayer& layer, const CGPoint& a, const CGPoint& b);
