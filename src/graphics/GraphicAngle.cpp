/*
 * Draws, creates, edits and stores an angle measurement made of two line graphics, an arc and a
 * text label. With open equal to 0 the arms share a vertex, where arm1 ends and arm2 begins;
 * otherwise they are separate lines, and the vertex is the intersection of their extensions.
 * AddPoint builds the parts click by click, and ComputeAngle derives the value from the arms'
 * current points whenever the label needs text. Selection, dragging and pen changes are passed on
 * to the parts, while the arc is drawn here from the arms.
 */
#include "graphics/GraphicAngle.h"

#include <cmath>
#include <numbers>

#include "coretal/TextConversions.h"
#include "graphics/GraphicLine.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/GraphicsTrace.h"

std::string AngleText(double degrees)
{
    return DoubleToTextFixed(degrees, 1) + "\xC2\xB0";
}

CGraphicAngle::CGraphicAngle()
{
    // Called for its effect alone; the result is not needed.
    AngleTrace(); // the channel exists from the first angle on
    SetHitTolerance(4.0);
    displayName = "angle";
}

CGraphicAngle::~CGraphicAngle()
{
    label.Reset();
    arm2.Reset();
    arm1.Reset();
}

double CGraphicAngle::ComputeAngle()
{
    if (!arm1.IsValid() || !arm2.IsValid())
        return 0.0;
    // The second direction runs from arm2's far end back to its start, so both directions point
    // towards the vertex. With y growing downwards the result is the counter-clockwise turn from
    // arm1 to arm2: for ends (10, 0) and (0, -10) around (0, 0), t is 270 degrees and the result
    // 90. Exchanging the arms would give 270, so their order matters. Arms that coincide give 360,
    // not 0.
    double t = AngleBetweenLines(arm1->GetFirstPoint(), arm1->GetSecondPoint(), arm2->GetSecondPoint(),
                                 arm2->GetFirstPoint());
    return (2.0 * std::numbers::pi - t) * 180.0 * (1.0 / std::numbers::pi);
}

std::string CGraphicAngle::LabelText()
{
    return AngleText(ComputeAngle());
}

void CGraphicAngle::RefreshLabel(CGraphicsLayer& layer)
{
    if (label.IsValid())
        label->DrawLabel(layer, LabelText());
}

// Takes the pen and font in force at the first click. The layer is shared with other drawing, so
// ApplyPen and ApplyFont set these values again before later parts are made.
void CGraphicAngle::RecordStyle(CGraphicsLayer& layer)
{
    arcColor = layer.GetPenColor();
    penStyle = layer.GetPenStyle();
    // The cast drops any fraction of the layer's width.
    penWidth = static_cast<std::int32_t>(layer.GetPenWidth());
    fontName = layer.GetFontName();
    fontSize = layer.GetFontSize();
    fontColor = layer.GetFontColor();
    fontStyle = layer.GetFontStyles();
}

void CGraphicAngle::ApplyPen(CGraphicsLayer& layer, bool withWidth)
{
    layer.SetPenColor(arcColor);
    layer.SetPenStyle(penStyle);
    if (withWidth)
        layer.SetPenWidth(penWidth);
}

void CGraphicAngle::ApplyFont(CGraphicsLayer& layer)
{
    layer.SetFontName(fontName);
    layer.SetFontSize(fontSize);
    layer.SetFontColor(fontColor);
    layer.SetFontStyles(fontStyle);
}

bool CGraphicAngle::MirrorCorrected(CGraphicsLayer& layer) const
{
    return layer.GetMirrorCorrection() && layer.IsMirrored();
}

void CGraphicAngle::DrawArcWithDottedPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmCopy);
    layer.SetPenStyle(psDot);
    layer.SetPenWidth(1.0);
    layer.SetPenColor(arcColor);
    layer.SetBrushStyle(bsClear);
    // The arc needs the copy mode, dotted pen and clear brush set before it. Afterwards the style
    // goes back to solid, but colour and width stay as set here.
    DrawAngleArc(layer);
    layer.SetPenStyle(psSolid);
}

void CGraphicAngle::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    // A shared vertex takes three clicks: the first starts arm1, the second ends it and starts
    // arm2, the third ends arm2. creationStep tells which click is due.
    if (open == 0) {
        switch (creationStep) {
        case 0:
            RecordStyle(layer);
            arm1 = TOVGGraphPtr(new CGraphicLine());
            arm1->AddPoint(layer, pt);
            firstPoint = layer.ScreenToImage(pt);
            creating = true;
            creationStep = 1;
            return;
        case 1:
            arm1->AddPoint(layer, pt);
            // The step does not advance until the line reports itself complete, so the next click
            // is offered to arm1 again.
            if (!arm1->IsComplete())
                return;
            arm2 = TOVGGraphPtr(new CGraphicLine());
            ApplyPen(layer, true);
            // The same click becomes arm2's first point, which makes the two arms meet exactly.
            arm2->AddPoint(layer, pt);
            vertex = layer.ScreenToImage(pt);
            creationStep = 2;
            return;
        default: {
            arm2->AddPoint(layer, pt);
            if (!arm2->IsComplete())
                return;
            // Must come before the label text is made, because the angle depends on which arm is
            // first.
            if (MirrorCorrected(layer))
                SwapArms();
            secondPoint = layer.ScreenToImage(pt);
            label = TOVGGraphPtr(new CGraphicMeasureText());
            // Halfway between the two outer ends: (100, 40) and (60, 80) give (80, 60). The order
            // of the arms does not affect it, so it can be taken before the points are read again.
            labelAnchor = CGPoint((firstPoint.x + secondPoint.x) * 0.5, (firstPoint.y + secondPoint.y) * 0.5);
            CGPoint anchor = layer.ImageToScreen(labelAnchor);
            // Read back from the arms, since a swap has exchanged the outer ends.
            firstPoint = arm1->GetFirstPoint();
            vertex = arm1->GetSecondPoint();
            secondPoint = arm2->GetSecondPoint();
            label->SetText(LabelText());
            ApplyPen(layer, true);
            ApplyFont(layer);
            label->AddPoint(layer, anchor);
            creating = false;
            complete = true;
            visible = true;
            selected = GetSelectOnCreate();
            DrawArcWithDottedPen(layer);
            return;
        }
        }
    }
    // Separate arms take two clicks each. Progress is judged from the arms themselves here, not
    // from creationStep.
    if (!creating) {
        RecordStyle(layer);
        arm1 = TOVGGraphPtr(new CGraphicLine());
        arm1->AddPoint(layer, pt);
        creating = true;
        return;
    }
    if (arm1.IsValid() && !arm1->IsComplete()) {
        arm1->AddPoint(layer, pt);
        arm1->Unselect(layer);
        return;
    }
    // The third click creates arm2 and then falls through to AddPoint, which gives it its first
    // point; the fourth finds it present and completes it.
    if (!arm2.IsValid()) {
        arm2 = TOVGGraphPtr(new CGraphicLine());
        ApplyPen(layer, true);
    }
    arm2->AddPoint(layer, pt);
    if (!arm2->IsComplete())
        return;
    arm2->Unselect(layer);
    if (MirrorCorrected(layer))
        SwapArms();
    label = TOVGGraphPtr(new CGraphicMeasureText());
    firstPoint = arm1->GetFirstPoint();
    secondPoint = arm2->GetSecondPoint();
    // Runs after any swap, because it connects the intersection with arm1's second and arm2's
    // first point.
    DrawExtensionLines(layer);
    labelAnchor = CGPoint((firstPoint.x + secondPoint.x) * 0.5, (firstPoint.y + secondPoint.y) * 0.5);
    CGPoint anchor = layer.ImageToScreen(labelAnchor);
    label->SetText(LabelText());
    // Drawing the extension lines changed the pen, so colour and style are set again for the
    // label; the width is left as it stands.
    ApplyPen(layer, false);
    ApplyFont(layer);
    label->AddPoint(layer, anchor);
    RefreshLabel(layer);
    creating = false;
    complete = true;
    visible = true;
    selected = GetSelectOnCreate();
    DrawArcWithDottedPen(layer);
}

void CGraphicAngle::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!creating)
        return;
    if (arm1.IsValid())
        arm1->CreateMove(layer, pt);
    if (arm2.IsValid())
        arm2->CreateMove(layer, pt);
}

// Exchanges the arms for a mirrored view, where the turn from one to the other runs the opposite
// way. Each line is also reversed: otherwise arm1 would start at the shared vertex instead of
// ending there, and the angle and arc would use the wrong ends.
void CGraphicAngle::SwapArms()
{
    if (!arm1.IsValid() || !arm2.IsValid())
        return;
    std::swap(arm1, arm2);
    // SwapEnds is not part of CGraphic, so the arms are reached through a pointer to the line
    // class.
    CSafePtr<CGraphicLine, TOVGGraphPtr> line;
    if ((line = arm1) != nullptr)
        line->SwapEnds();
    if ((line = arm2) != nullptr)
        line->SwapEnds();
}

void CGraphicAngle::Draw(CGraphicsLayer& layer)
{
    if (arm1.IsValid() && arm2.IsValid()) {
        arm1->Draw(layer);
        arm2->Draw(layer);
    }
    // Loading leaves the text to be made here, at the first drawing, from the angle of the loaded
    // arms.
    if (labelStale && label.IsValid()) {
        label->SetText(LabelText());
        labelStale = false;
    }
    if (label.IsValid())
        label->Draw(layer);
    // The arc is left out during a drag and returns with the first drawing after EndDrag clears
    // the flag.
    if (complete && visible && !dragging) {
        layer.SetPenMode(pmCopy);
        layer.SetPenWidth(1.0);
        layer.SetPenColor(arcColor);
        layer.SetPenStyle(psDot);
        layer.SetBrushStyle(bsClear);
        DrawAngleArc(layer);
        layer.SetPenStyle(psSolid);
        if (open == 1)
            DrawExtensionLines(layer);
    }
}

void CGraphicAngle::DrawAngleArc(CGraphicsLayer& layer)
{
    if (!arm1.IsValid() || !arm2.IsValid())
        return;
    // Separate arms have no stored vertex, so it is computed anew at each drawing; parallel arms
    // have none and get no arc.
    if (open == 1) {
        if (!LineIntersection(arm1->GetFirstPoint(), arm1->GetSecondPoint(), arm2->GetFirstPoint(),
                              arm2->GetSecondPoint(), vertex))
            return;
    } else {
        vertex = arm1->GetSecondPoint();
    }
    // The radius is scaled to screen units, so the arc grows with the zoom.
    double r = arcRadius * layer.GetLineWidthFactor() * layer.GetScaleX();
    CGPoint v = layer.ImageToScreen(vertex);
    CGPoint s1 = layer.ImageToScreen(arm1->GetFirstPoint());
    CGPoint e1 = layer.ImageToScreen(arm1->GetSecondPoint());
    CGPoint s2 = layer.ImageToScreen(arm2->GetFirstPoint());
    CGPoint e2 = layer.ImageToScreen(arm2->GetSecondPoint());
    // Moves each arm's direction to the vertex, pointing towards its outer end. With v = (50, 35),
    // s1 = (100, 10) and e1 = (80, 20), p1 is (70, 25). When the arms share the vertex, p1 is
    // simply arm1's first point on screen.
    CGPoint p1(v.x + (s1.x - e1.x), v.y + (s1.y - e1.y));
    CGPoint p2(v.x + (e2.x - s2.x), v.y + (e2.y - s2.y));
    layer.DrawArc(CGPoint(v.x + r, v.y + r), CGPoint(v.x - r, v.y - r), p1, p2);
}

void CGraphicAngle::DrawExtensionLines(CGraphicsLayer& layer)
{
    // Written as a negated comparison so that an angle that is not a number is refused as well as
    // one up to 0.01 degrees.
    if (!arm1.IsValid() || !arm2.IsValid() || !(ComputeAngle() > 0.01))
        return;
    if (!LineIntersection(arm1->GetFirstPoint(), arm1->GetSecondPoint(), arm2->GetFirstPoint(), arm2->GetSecondPoint(),
                          vertex))
        return;
    layer.SetPenStyle(psDot);
    layer.SetPenColor(arcColor);
    layer.SetBrushStyle(bsClear);
    layer.SetPenWidth(1.0);
    // Rounds up to whole pixels, so both lines start at the same pixel.
    auto ceilPoint = [](CGPoint p) { return CGPoint(std::ceil(p.x), std::ceil(p.y)); };
    CGPoint i = ceilPoint(layer.ImageToScreen(vertex));
    layer.DrawLine(i, ceilPoint(layer.ImageToScreen(arm1->GetSecondPoint())));
    layer.DrawLine(i, ceilPoint(layer.ImageToScreen(arm2->GetFirstPoint())));
    layer.SetPenStyle(psSolid);
}

void CGraphicAngle::Hide()
{
    visible = false;
    for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
        if (p->IsValid())
            (*p)->Hide();
}

void CGraphicAngle::Show()
{
    visible = true;
    for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
        if (p->IsValid())
            (*p)->Show();
}

bool CGraphicAngle::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!HasParts())
        return selected;
    // The label is tested first and selected alone, which lets it be moved without the arms. A hit
    // on either arm selects the whole angle.
    if (label->IsHit(layer, pt)) {
        selected = true;
        label->SelectAt(layer, pt);
        return true;
    }
    if (arm1->IsHit(layer, pt) || arm2->IsHit(layer, pt)) {
        selected = true;
        label->Select(layer);
        arm1->Select(layer);
        arm2->Select(layer);
        return true;
    }
    // A miss changes nothing and returns the earlier state; clearing it is left to Unselect.
    return selected;
}

bool CGraphicAngle::Select(CGraphicsLayer& layer)
{
    for (TOVGGraphPtr* p : {&arm1, &arm2, &label})
        if (p->IsValid())
            (*p)->Select(layer);
    selected = true;
    return true;
}

void CGraphicAngle::Unselect(CGraphicsLayer& layer)
{
    for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
        if (p->IsValid())
            (*p)->Unselect(layer);
    selected = false;
}

bool CGraphicAngle::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!HasParts())
        return false;
    // While the label alone is selected, clicks on the arms do not count as hits.
    if (label->IsSelected() && !arm1->IsSelected() && !arm2->IsSelected())
        return label->IsHit(layer, pt);
    return arm1->IsHit(layer, pt) || arm2->IsHit(layer, pt) || label->IsHit(layer, pt);
}

bool CGraphicAngle::IsFullySelected()
{
    return HasParts() && arm1->IsSelected() && arm2->IsSelected() && label->IsSelected();
}

TOVGGraphPtr CGraphicAngle::GetSelectedPart()
{
    // An empty result stands for either everything or nothing selected; IsFullySelected tells the
    // two apart.
    if (IsFullySelected())
        return TOVGGraphPtr();
    for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
        if (p->IsValid() && (*p)->IsSelected())
            return *p;
    return TOVGGraphPtr();
}

// Asks the parts what was grabbed and turns the answers into one kind of drag. Part 1 is a line's
// first end, 3 its second end, 2 the whole part and 0 nothing. The return value is 0 on every
// path; the dragging flag shows whether a drag began.
int CGraphicAngle::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!HasParts())
        return 0;
    labelOnly = false;
    arm1Part = static_cast<std::int8_t>(arm1->BeginDrag(layer, pt));
    arm2Part = static_cast<std::int8_t>(arm2->BeginDrag(layer, pt));
    labelPart = static_cast<std::int8_t>(label->BeginDrag(layer, pt));
    lastMousePoint = pt;
    // Grabbing the body of an arm, or the label while arm1 is selected, moves everything.
    // BeginMove is sent to all three because some of them may not have been hit.
    if (arm1Part == 2 || arm2Part == 2 || (labelPart == 2 && arm1->IsSelected())) {
        arm1Part = arm2Part = labelPart = 2;
        arm1->BeginMove();
        arm2->BeginMove();
        label->BeginMove();
        dragging = true;
        return 0;
    }
    if (open == 0) {
        // The outer ends are tried first and move alone. The other parts are set to 0 so that a
        // second hit near the same point does not move them.
        if (arm1Part == 1) {
            arm2Part = labelPart = 0;
        } else if (arm2Part == 3) {
            arm1Part = labelPart = 0;
        } else if (arm1Part == 3 || arm2Part == 1) {
            arm1Part = 3;
            arm2Part = 1;
            labelPart = 0;
            arm1->BeginMove();
            arm2->BeginMove();
        } else if (labelPart == 2) {
            arm1Part = arm2Part = labelPart = 0;
            labelOnly = true;
        } else {
            return 0;
        }
        dragging = true;
        return 0;
    }
    // Separate arms share no point, so each part keeps the answer it gave and may move by itself.
    if (arm1Part != 0 || arm2Part != 0 || labelPart != 0)
        dragging = true;
    return 0;
}

bool CGraphicAngle::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging || !HasParts())
        return false;
    // The label follows the mouse through its own Drag; the part numbers are 0 in this case, and
    // the angle does not change.
    if (labelOnly) {
        label->Drag(layer, pt);
        return true;
    }
    CGPoint offset = PointDifference(pt, lastMousePoint);
    arm1->MoveBy(layer, offset, arm1Part);
    arm2->MoveBy(layer, offset, arm2Part);
    label->MoveBy(layer, offset, labelPart);
    // Offsets are taken from step to step. For mouse x of 100, 103 and 107 they are 3 and 4;
    // without this update the second would be 7 and the parts would run ahead of the mouse.
    lastMousePoint = pt;
    // Moving the whole figure keeps the angle, so the text is renewed just when an end has moved.
    if (arm1Part != 2 && arm2Part != 2)
        RefreshLabel(layer);
    return true;
}

bool CGraphicAngle::EndDrag(CGraphicsLayer&)
{
    // Sent to all parts, whether they moved or not, as BeginDrag had addressed each of them.
    for (TOVGGraphPtr* p : {&arm1, &arm2, &label})
        if (p->IsValid())
            (*p)->EndMove();
    dragging = false;
    labelOnly = false;
    return true;
}

void CGraphicAngle::SetPenColor(TColor color)
{
    // The arc takes the colour in any case, the parts only when selected. With the label alone
    // selected, the arms keep theirs, and GetPenColor reports arm1's colour, not the arc's.
    arcColor = color;
    if (HasParts())
        for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
            if ((*p)->IsSelected())
                (*p)->SetPenColor(color);
}

TColor CGraphicAngle::GetPenColor()
{
    return arm1.IsValid() ? arm1->GetPenColor() : 0;
}

void CGraphicAngle::SetPenWidth(int width)
{
    penWidth = width;
    if (HasParts())
        for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
            if ((*p)->IsSelected())
                (*p)->SetPenWidth(width);
}

double CGraphicAngle::GetPenWidth()
{
    return arm1.IsValid() ? arm1->GetPenWidth() : 0.0;
}

void CGraphicAngle::SetPenStyle(TPenStyle style)
{
    penStyle = style;
    if (HasParts())
        for (TOVGGraphPtr* p : {&label, &arm1, &arm2})
            if ((*p)->IsSelected())
                (*p)->SetPenStyle(style);
}

void CGraphicAngle::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    open = ReadIntAttribute(*element, "open");
    // Child order decides the roles: the first line becomes arm1, the second arm2. WriteXml adds
    // them in the same order, because reading them the other way round would change the angle.
    for (int i = 0;; ++i) {
        tXmlTreeNodePtr child = element->GetChild("graphic type=\"Line\"", i);
        if (!child.IsValid())
            break;
        TOVGGraphPtr g = CreateGraphic(child);
        if (i == 0)
            arm1 = g;
        else if (i == 1)
            arm2 = g;
        else
            break; // later lines are not part of an angle
    }
    tXmlTreeNodePtr labelNode = element->GetChild("graphic type=\"MeasureText\"", 0);
    if (labelNode.IsValid())
        label = CreateGraphic(labelNode);
    // If a part is missing or could not be created, the flags stay as they were and the angle is
    // not marked complete here.
    if (HasParts()) {
        // The arc has no colour of its own in the element and takes that of the first arm.
        arcColor = arm1->GetPenColor();
        complete = true;
        visible = true;
        creating = false;
        dragging = false;
        selected = false;
        labelStale = true;
    }
}

tXmlTreeNodePtr CGraphicAngle::WriteXml()
{
    // An unfinished angle has nothing to store and yields an empty pointer, which the caller must
    // expect.
    if (!HasParts())
        return tXmlTreeNodePtr();
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "Angle";
    node.SetModified(true);
    WriteIntAttribute(node, "open", open);
    node.AddChildNode(arm1->WriteXml());
    node.AddChildNode(arm2->WriteXml());
    node.AddChildNode(label->WriteXml());
    return xmlNode;
}
