/*
 * Measures the distance between a line's ends and keeps a text label showing it. The second click
 * completes the line and creates the label at its midpoint; from then on each drawing works the
 * text out again from the ends. Line and label can be selected and dragged apart or together, so
 * BeginDrag records a part for each and Drag shifts each by its own part. Distances are computed
 * in millimetres and turned into the layer's unit when the text is made.
 */
#include "graphics/GraphicMeasureLine.h"

#include <cmath>

#include "coretal/TextConversions.h"
#include "coretal/TranslationHook.h"
#include "coretal/Trace.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

CDisabledTrace gMeasureLineTrace("OVG", "MeasureLine", false);

} // namespace

std::string MeasureValueText(CGraphicsLayer& layer, double millimetres, bool calibrated)
{
    // With 25 mm and a divisor of 25.4 the value is 0.984, shown as 0.98 when the unit is not
    // "mm".
    double value = millimetres / layer.GetUnitDivisor();
    bool bMillimetres = layer.GetMeasureUnit() == "mm";
    std::string text = calibrated ? "=" : "~";
    text += DoubleToTextFixed(value, bMillimetres ? 1 : 2);
    text += " ";
    text += TranslateByHook(bMillimetres ? "mm" : "inch");
    return text;
}

double MeasuredMillimetres(const CGraphicsLayer& layer, const CGPoint& a, const CGPoint& b)
{
    // Each axis is scaled before the root is taken, since pixels need not be square: 30 by 40
    // pixels of 0.1 by 0.2 mm are 3 by 8 mm, so the distance is 8.54 mm.
    double dx = (b.x - a.x) * layer.GetPixelWidth();
    double dy = (b.y - a.y) * layer.GetPixelHeight();
    return std::sqrt(dx * dx + dy * dy);
}

CGraphicMeasureText::CGraphicMeasureText()
{
    displayName = "text";
}

void CGraphicMeasureText::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    layer.SetFontSize(10.0 * layer.GetFontScale());
    CGraphicText::AddPoint(layer, pt);
    // Cleared after the base class has run, so styles it may have taken on do not stay with the
    // label.
    fontStyles.Clear();
}

CGraphicMeasureLine::CGraphicMeasureLine()
{
    displayName = "measureline";
}

CGraphicMeasureLine::~CGraphicMeasureLine()
{
    label.Reset();
}

double CGraphicMeasureLine::GetLength()
{
    double dx = endPoint.x - startPoint.x;
    double dy = endPoint.y - startPoint.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::string CGraphicMeasureLine::GetLabelText(CGraphicsLayer& layer)
{
    if (!label.IsValid())
        return std::string();
    return MeasureValueText(layer, MeasuredMillimetres(layer, startPoint, endPoint), calibrated);
}

void CGraphicMeasureLine::RefreshLabelText(CGraphicsLayer& layer)
{
    if (label.IsValid())
        label->SetText(GetLabelText(layer));
}

void CGraphicMeasureLine::RedrawLabel(CGraphicsLayer& layer)
{
    if (label.IsValid())
        label->DrawLabel(layer, GetLabelText(layer));
}

void CGraphicMeasureLine::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGraphicLine::AddPoint(layer, pt);
    // Asks the base class, because the override here also returns true for a complete label.
    if (!CGraphicLine::IsComplete())
        return;
    // The label has to exist before GetLabelText is called, which returns an empty text without
    // one.
    label = TOVGGraphPtr(new CGraphicMeasureText());
    CGPoint anchor((startPoint.x + endPoint.x) * 0.5, (startPoint.y + endPoint.y) * 0.5, 0.0);
    // The label's AddPoint takes a screen point, while the midpoint is computed in image
    // coordinates: ends (10, 20) and (30, 60) give (20, 40).
    anchor = layer.ImageToScreen(anchor);
    label->SetText(GetLabelText(layer));
    layer.SetFontColor(penColor);
    label->AddPoint(layer, anchor);
}

void CGraphicMeasureLine::Draw(CGraphicsLayer& layer)
{
    CGraphicLine::Draw(layer);
    if (label.IsValid()) {
        RefreshLabelText(layer);
        label->Draw(layer);
    }
}

bool CGraphicMeasureLine::IsComplete()
{
    return CGraphicLine::IsComplete() || (label.IsValid() && label->IsComplete());
}

void CGraphicMeasureLine::Hide()
{
    CGraphicLine::Hide();
    if (label.IsValid())
        label->Hide();
}

void CGraphicMeasureLine::Show()
{
    CGraphicLine::Show();
    if (label.IsValid())
        label->Show();
}

bool CGraphicMeasureLine::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    // The label is tried first, and a hit on it leaves the line's own selection as it was; a hit
    // on the line selects both.
    if (label.IsValid() && label->IsHit(layer, pt)) {
        label->SelectAt(layer, pt);
        return true;
    }
    if (CGraphicLine::IsHit(layer, pt)) {
        if (label.IsValid())
            label->Select(layer);
        selected = true;
        return true;
    }
    return false;
}

bool CGraphicMeasureLine::Select(CGraphicsLayer& layer)
{
    selected = true;
    if (label.IsValid())
        label->Select(layer);
    return true;
}

void CGraphicMeasureLine::Unselect(CGraphicsLayer& layer)
{
    selected = false;
    if (label.IsValid())
        label->Unselect(layer);
}

bool CGraphicMeasureLine::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    // With the label selected alone, the line does not answer to hits, so a click on it counts as
    // a miss.
    if (label.IsValid() && label->IsSelected() && !selected)
        return label->IsHit(layer, pt);
    if (CGraphicLine::IsHit(layer, pt))
        return true;
    return label.IsValid() && label->IsHit(layer, pt);
}

bool CGraphicMeasureLine::IsSelected()
{
    return selected || (label.IsValid() && label->IsSelected());
}

bool CGraphicMeasureLine::IsDragging()
{
    return dragging || (label.IsValid() && label->IsDragging());
}

bool CGraphicMeasureLine::IsFullySelected()
{
    return selected && label.IsValid() && label->IsSelected();
}

TOVGGraphPtr CGraphicMeasureLine::GetSelectedPart()
{
    if (label.IsValid() && label->IsSelected())
        return label;
    return TOVGGraphPtr();
}

int CGraphicMeasureLine::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    lineDragPart = static_cast<std::int8_t>(CGraphicLine::BeginDrag(layer, pt));
    if (label.IsValid())
        labelDragPart = static_cast<std::int8_t>(label->BeginDrag(layer, pt));
    if (dragging || (label.IsValid() && label->IsDragging()))
        dragPoint = pt;
    bool labelSelected = label.IsValid() && label->IsSelected();
    // A body grabbed while the other one is selected moves both as a whole, so all three parts
    // become 2. Otherwise each keeps its own part: grabbing the line's end handle gives 3 for the
    // line, and the label moves by the part it reported itself. With the label alone grabbed, the
    // result is 0 although IsDragging returns true.
    if ((lineDragPart == 2 && labelSelected) || (labelDragPart == 2 && selected)) {
        dragging = true;
        label->BeginMove();
        dragPart = lineDragPart = labelDragPart = 2;
    } else {
        dragPart = lineDragPart;
    }
    return dragPart;
}

void CGraphicMeasureLine::BeginMove()
{
    dragging = true;
    if (label.IsValid())
        label->BeginMove();
    dragPart = 2;
}

bool CGraphicMeasureLine::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging && !(label.IsValid() && label->IsDragging()))
        return false;
    CGPoint offset = PointDifference(pt, dragPoint);
    // Called on the base class because the MoveBy here would also move the label, and by the
    // line's part.
    CGraphicLine::MoveBy(layer, offset, lineDragPart);
    if (label.IsValid())
        label->MoveBy(layer, offset, labelDragPart);
    dragPoint = pt;
    if (dragPart != 2)
        RedrawLabel(layer);
    return true;
}

bool CGraphicMeasureLine::MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part)
{
    CGraphicLine::MoveBy(layer, screenOffset, part);
    if (label.IsValid())
        label->MoveBy(layer, screenOffset, part);
    // Parts 0 and 2 leave the length unchanged, so the text needs no update.
    if (part != 0 && part != 2)
        RedrawLabel(layer);
    return true;
}

bool CGraphicMeasureLine::EndDrag(CGraphicsLayer& layer)
{
    bool result = CGraphicLine::EndDrag(layer);
    if (label.IsValid())
        return label->EndDrag(layer);
    return result;
}

bool CGraphicMeasureLine::EndMove()
{
    dragging = false;
    if (label.IsValid())
        label->EndMove();
    return true;
}

void CGraphicMeasureLine::SetPenColor(TColor color)
{
    CGraphicLine::SetPenColor(color);
    if (label.IsValid())
        label->SetPenColor(color);
}

void CGraphicMeasureLine::ReadXml(tXmlTreeNodePtr element)
{
    CGraphicLine::ReadXml(element);
    if (!element.IsValid())
        return;
    tXmlTreeNodePtr child = element->GetChildByAttribute("graphic", "type", "MeasureText", 0);
    if (child.IsValid()) {
        TOVGGraphPtr created = CreateGraphic(child);
        // A label already held is kept if creation fails.
        if (created.IsValid())
            label = created;
    }
}

tXmlTreeNodePtr CGraphicMeasureLine::WriteXml()
{
    CGraphicLine::WriteXml();
    // ReadXml finds the label again by the type "MeasureText", the name that CGraphicMeasureText
    // returns from GetTypeName, so the two have to change together.
    if (label.IsValid())
        xmlNode->AddChildNode(label->WriteXml());
    return xmlNode;
}
