/*
 * Extends a rotatable rectangle with two text labels that show its measured width and height.
 * AddPoint creates the labels once the rectangle is complete, or ReadXml loads them; drawing,
 * selection and dragging are then passed on to both, provided both exist. The values come from the
 * unrotated corners while the labels are placed by the rotated ones, so turning the shape moves
 * the labels without new numbers. ComputeSize has to run before the label texts are built, because
 * these read the stored size.
 */
#include "graphics/GraphicMeasureImplant.h"

#include <cmath>
#include <iterator>

#include "coretal/TextConversions.h"
#include "graphics/GraphicImplantText.h"
#include "graphics/GraphicsLayer.h"

namespace {

const CGPoint kLabelOffset(5, 0, 0);
constexpr double kLabelGap = 20;

} // namespace

CGraphicMeasureImplant::CGraphicMeasureImplant() = default;

CGraphicMeasureImplant::~CGraphicMeasureImplant()
{
    heightText.Reset();
    widthText.Reset();
}

// Takes the first and third corners, which lie diagonally opposite, so one difference holds both
// sides; fabs makes their order irrelevant. With corners (10, 20) and (110, 60), pixels of 0.1 and
// a divisor of 1, the size is 10 by 4. The list must hold at least three corners.
void CGraphicMeasureImplant::ComputeSize(CGraphicsLayer& layer)
{
    auto it = unrotatedCorners.corners.begin();
    CGPoint p0 = *it;
    CGPoint p2 = *std::next(it, 2);
    CGPoint d = PointDifference(p0, p2);
    measuredSize.x = std::fabs(d.x * layer.GetPixelWidth() / layer.GetUnitDivisor());
    measuredSize.y = std::fabs(d.y * layer.GetPixelHeight() / layer.GetUnitDivisor());
}

std::string CGraphicMeasureImplant::WidthLabel(CGraphicsLayer& layer) const
{
    return "width = " + DoubleToTextFixed(measuredSize.x, 1) + " " + layer.GetMeasureUnit();
}

std::string CGraphicMeasureImplant::HeightLabel(CGraphicsLayer& layer) const
{
    return "height = " + DoubleToTextFixed(measuredSize.y, 1) + " " + layer.GetMeasureUnit();
}

CGPoint CGraphicMeasureImplant::LabelAnchor()
{
    // Works from the bounds of the rotated corners, so the anchor follows a rotation; kLabelOffset
    // then shifts it by 5 image units in x.
    CGQuadrangle q = BoundingQuadrangle(rotatedCorners);
    return PointSum(*std::next(q.corners.begin()), kLabelOffset);
}

// Tells how far, in screen coordinates, the width label is from where it belongs. Both labels are
// moved by this one value, so the height label keeps its distance. Read it once before moving the
// width label: afterwards it would come out near zero and the height label would stay behind.
// widthText must be valid.
CGPoint CGraphicMeasureImplant::LabelOffset(CGraphicsLayer& layer)
{
    return PointDifference(layer.ImageToScreen(LabelAnchor()), layer.ImageToScreen(widthText->GetFirstPoint()));
}

void CGraphicMeasureImplant::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    CGraphicRotatableRectangle::ReadXml(element);
    if (!element.IsValid())
        return;
    // If the element of one label is absent and none was held before, HasLabels is false and
    // neither label is drawn, moved or saved.
    tXmlTreeNodePtr c = element->GetChildByAttribute("graphic", "type", "ImplantWidthText", 0);
    if (c.IsValid())
        widthText = CreateGraphic(c);
    c = element->GetChildByAttribute("graphic", "type", "ImplantTextHeight", 0);
    if (c.IsValid())
        heightText = CreateGraphic(c);
}

tXmlTreeNodePtr CGraphicMeasureImplant::WriteXml()
{
    xmlNode = CGraphicRotatableRectangle::WriteXml();
    if (HasLabels()) {
        tXmlTreeNodePtr a = widthText->WriteXml();
        tXmlTreeNodePtr b = heightText->WriteXml();
        xmlNode->AddChildNode(a);
        xmlNode->AddChildNode(b);
    }
    return xmlNode;
}

void CGraphicMeasureImplant::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGraphicRotatableRectangle::AddPoint(layer, pt);
    if (!IsComplete())
        return;
    widthText = TOVGGraphPtr(new CGraphicImplantWidthText());
    heightText = TOVGGraphPtr(new CGraphicImplantHeightText());
    PlaceLabels(layer);
    DrawLabels(layer);
}

void CGraphicMeasureImplant::PlaceLabels(CGraphicsLayer& layer)
{
    if (!HasLabels())
        return;
    CGPoint anchor = LabelAnchor();
    layer.SetFontColor(GetPenColor());
    // The gap is in screen pixels: the height label sits that far below.
    double gap = layer.GetTextHeight("width = ") + kLabelGap;
    CGPoint screenAnchor = layer.ImageToScreen(anchor);
    widthText->AddPoint(layer, screenAnchor);
    // With a text height of 12 the gap is 12 + 20 = 32, so an anchor at screen y 100 puts the
    // height label at 132.
    heightText->AddPoint(layer, CGPoint(screenAnchor.x, screenAnchor.y + gap, screenAnchor.z));
}

void CGraphicMeasureImplant::DrawLabels(CGraphicsLayer& layer)
{
    if (!HasLabels())
        return;
    ComputeSize(layer);
    widthText->DrawLabel(layer, WidthLabel(layer));
    heightText->DrawLabel(layer, HeightLabel(layer));
}

void CGraphicMeasureImplant::Draw(CGraphicsLayer& layer)
{
    // Goes to CGraphicRectangle directly, so an override in CGraphicRotatableRectangle would not
    // run. Several methods below do the same.
    CGraphicRectangle::Draw(layer);
    if (!IsComplete() || !HasLabels())
        return;
    ComputeSize(layer);
    widthText->SetText(WidthLabel(layer));
    heightText->SetText(HeightLabel(layer));
    layer.SetFontColor(GetPenColor());
    widthText->Draw(layer);
    heightText->Draw(layer);
}

void CGraphicMeasureImplant::Hide()
{
    visible = false;
    if (HasLabels()) {
        widthText->Hide();
        heightText->Hide();
    }
}

void CGraphicMeasureImplant::Show()
{
    visible = true;
    if (HasLabels()) {
        widthText->Show();
        heightText->Show();
    }
}

// The rectangle is selected whatever the labels answer; the result tells whether both accepted,
// and the height label is not asked once the width label refuses.
bool CGraphicMeasureImplant::Select(CGraphicsLayer& layer)
{
    bool f = true;
    if (HasLabels()) {
        f = widthText->Select(layer);
        if (f)
            f = heightText->Select(layer);
    }
    CGraphicRectangle::Select(layer);
    return f;
}

void CGraphicMeasureImplant::Unselect(CGraphicsLayer& layer)
{
    CGraphicRectangle::Unselect(layer);
    if (HasLabels()) {
        widthText->Unselect(layer);
        heightText->Unselect(layer);
    }
}

bool CGraphicMeasureImplant::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    bool r = CGraphicRectangle::SelectAt(layer, pt);
    if (!HasLabels())
        return r;
    if (r) {
        bool f = widthText->Select(layer);
        if (f)
            f = heightText->Select(layer);
        return f;
    }
    // Off the rectangle, a hit on either label selects the whole measurement through Select. The
    // height label is tried only if the width label misses.
    bool f = widthText->SelectAt(layer, pt) || heightText->SelectAt(layer, pt);
    return f ? Select(layer) : false;
}

int CGraphicMeasureImplant::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    dragPart = static_cast<std::uint8_t>(CGraphicRectangle::BeginDrag(layer, pt));
    if (HasLabels() && dragging) {
        widthText->BeginMove();
        heightText->BeginMove();
    }
    return dragPart;
}

void CGraphicMeasureImplant::BeginMove()
{
    dragging = true;
    if (HasLabels()) {
        widthText->BeginMove();
        heightText->BeginMove();
    }
}

bool CGraphicMeasureImplant::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    bool r = CGraphicRectangle::Drag(layer, pt);
    if (!HasLabels())
        return r;
    if (!IsDragging())
        return false;
    // Part 2 counts as a move that keeps the size, so the texts stay; any other part may resize
    // the rectangle.
    if (dragPart != 2) {
        ComputeSize(layer);
        widthText->SetText(WidthLabel(layer));
        heightText->SetText(HeightLabel(layer));
    }
    CGPoint o = LabelOffset(layer);
    widthText->MoveBy(layer, o, 2);
    heightText->MoveBy(layer, o, 2);
    return r;
}

bool CGraphicMeasureImplant::EndDrag(CGraphicsLayer& layer)
{
    bool f = true;
    if (HasLabels()) {
        f = widthText->EndDrag(layer);
        if (f)
            f = heightText->EndDrag(layer);
    }
    // The rectangle's drag is ended even if a label reports failure; the results are combined
    // afterwards.
    bool r = CGraphicRectangle::EndDrag(layer);
    return r && f;
}

bool CGraphicMeasureImplant::EndMove()
{
    bool f = true;
    if (HasLabels()) {
        f = widthText->EndMove();
        if (f)
            f = heightText->EndMove();
    }
    bool r = CGraphicRectangle::EndMove();
    return r && f;
}

bool CGraphicMeasureImplant::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (CGraphicRotatableRectangle::IsHit(layer, pt))
        return true;
    // A click on either label selects the whole measurement, so either counts.
    return HasLabels() && (widthText->IsHit(layer, pt) || heightText->IsHit(layer, pt));
}

int CGraphicMeasureImplant::BeginRotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    int r = CGraphicRotatableRectangle::BeginRotate(layer, pt);
    if (r == 2 && HasLabels()) {
        widthText->BeginMove();
        heightText->BeginMove();
    }
    return r;
}

bool CGraphicMeasureImplant::EndRotate()
{
    bool r = FinishRotation();
    if (r && HasLabels()) {
        widthText->EndMove();
        heightText->EndMove();
    }
    return r;
}

bool CGraphicMeasureImplant::Rotate(CGraphicsLayer& layer, const CGPoint& pt)
{
    bool r = CGraphicRotatableRectangle::Rotate(layer, pt);
    if (!r)
        return false;
    // The labels are not turned with the rectangle but shifted to the new anchor. They get no new
    // texts, as their values come from the unrotated corners.
    if (HasLabels()) {
        CGPoint o = LabelOffset(layer);
        widthText->MoveBy(layer, o, 2);
        heightText->MoveBy(layer, o, 2);
    }
    return r;
}

void CGraphicMeasureImplant::SetPenColor(TColor color)
{
    CGraphicRectangle::SetPenColor(color);
    if (HasLabels()) {
        widthText->SetPenColor(color);
        heightText->SetPenColor(color);
    }
}

// Without labels the rectangle's own selection decides; with them all three must be selected.
bool CGraphicMeasureImplant::IsFullySelected()
{
    bool f = true;
    if (HasLabels())
        f = widthText->IsSelected() && heightText->IsSelected();
    return IsSelected() && f;
}
