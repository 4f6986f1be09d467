/*
 * Builds a measured path click by click, then draws, selects, drags, saves and reloads it as one
 * graphic. Clicks fill one unfinished segment at a time; once complete it joins the segment list,
 * and finishing the path adds the total label if there are several segments. From then on,
 * drawing, showing, hiding and selecting are passed on to the stored segments and the label.
 * SelectAt decides how later drags behave: if it picks a single segment, that segment alone takes
 * the hits and drags, otherwise the path moves as a whole or by its points.
 */
#include "graphics/GraphicMeasureMultiLine.h"

#include "coretal/TextConversions.h"
#include "coretal/TranslationHook.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

CGraphicMeasureMultiLine::CGraphicMeasureMultiLine()
{
    displayName = "measureline";
}

CGraphicMeasureMultiLine::~CGraphicMeasureMultiLine()
{
    segments.clear();
    totalLabel.Reset();
    activeSegment.Reset();
    currentSegment.Reset();
}

TOVGGraphPtr CGraphicMeasureMultiLine::NewSegment()
{
    TOVGGraphPtr segment(new CGraphicMeasureLine());
    // SetCalibrated reaches stored segments only, so a segment created later has to take the flag
    // here.
    segment->SetCalibrated(calibrated);
    return segment;
}

// Called once per path, at the click that starts it. The copy lets ApplyStyle give later segments
// and the total label the same look even if the layer's pen or font has changed in between.
void CGraphicMeasureMultiLine::CaptureStyle(CGraphicsLayer& layer)
{
    penColor = layer.GetPenColor();
    penStyle = layer.GetPenStyle();
    penWidth = layer.GetPenWidth();
    fontName = layer.GetFontName();
    fontSize = layer.GetFontSize();
    fontColor = layer.GetFontColor();
    fontStyles = layer.GetFontStyles();
}

void CGraphicMeasureMultiLine::ApplyStyle(CGraphicsLayer& layer)
{
    layer.SetPenColor(penColor);
    layer.SetPenStyle(penStyle);
    layer.SetPenWidth(penWidth);
    layer.SetFontName(fontName);
    layer.SetFontSize(fontSize);
    layer.SetFontColor(fontColor);
    layer.SetFontStyles(fontStyles);
}

// A left click starts a path or ends it, a right click ends one segment and starts the next. For
// example left at A, right at B, left at C stores A-B and B-C and then finishes. With a null shift
// neither button counts as pressed, so no path can start.
void CGraphicMeasureMultiLine::CreateClick(CGraphicsLayer& layer, const CGPoint& pt, TShiftState* shift)
{
    bool left = shift && (*shift & ssLeft) != 0;
    bool right = shift && (*shift & ssRight) != 0;
    if (left && !currentSegment.IsValid()) {
        currentSegment = NewSegment();
        CaptureStyle(layer);
        drawing = true;
    }
    // Before the first left click there is no segment to extend, so a right click is ignored here.
    if (!currentSegment.IsValid())
        return;
    currentSegment->AddPoint(layer, pt);
    if (!currentSegment->IsComplete())
        return;
    // At the limit the segment just completed is dropped, and the path is finished with those
    // already stored.
    if (segments.size() >= kMaxGraphicItems) {
        currentSegment.Reset();
        FinishCreate(layer);
        return;
    }
    segments.push_back(currentSegment);
    segmentAdded = true;
    currentSegment.Reset();
    if (right) {
        currentSegment = NewSegment();
        // Must come before AddPoint, so the layer carries the path's own style when the new
        // segment receives its first point.
        ApplyStyle(layer);
        // The same point ends the stored segment and starts the next one, so the joint has no gap.
        currentSegment->AddPoint(layer, pt);
        return;
    }
    if (left)
        FinishCreate(layer);
}

void CGraphicMeasureMultiLine::CreateMove(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (currentSegment.IsValid())
        currentSegment->CreateMove(layer, pt);
}

bool CGraphicMeasureMultiLine::FinishCreate(CGraphicsLayer& layer)
{
    // With no stored segment there is nothing to finish. The state is left as it is, so an
    // unfinished segment can still receive its second point.
    if (!segmentAdded)
        return false;
    // The validity test keeps an existing label, so a second call does not replace it.
    if (segments.size() > 1 && !totalLabel.IsValid())
        CreateTotalLabel(layer);
    drawing = false;
    dragging = false;
    complete = true;
    selected = GetSelectOnCreate();
    // Drops a segment that was begun but not completed; it was never in the list.
    currentSegment.Reset();
    return true;
}

void CGraphicMeasureMultiLine::CreateTotalLabel(CGraphicsLayer& layer)
{
    if (segments.empty())
        return;
    totalLabel = TOVGGraphPtr(new CGraphicMeasureText());
    // The segment holds image coordinates, while AddPoint is given screen points, as it is for
    // clicks, hence the conversion.
    CGPoint anchor = layer.ImageToScreen(segments.back()->GetSecondPoint());
    totalLabel->SetText(GetTotalLabelText(layer));
    ApplyStyle(layer);
    // Has to follow ApplyStyle, which sets the captured font colour. The total is written in the
    // colour of the lines instead.
    layer.SetFontColor(penColor);
    totalLabel->AddPoint(layer, anchor);
}

double CGraphicMeasureMultiLine::GetTotalLength()
{
    double total = 0.0;
    for (const TOVGGraphPtr& s : segments) {
        CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> line;
        // The assignment leaves a null pointer for an entry that is not a measure line, and such
        // an entry adds nothing to the sum.
        if ((line = s) != nullptr)
            total += line->GetLength();
    }
    return total;
}

// Adds up the segments in millimetres and converts the sum once, so rounding happens on the total
// and not per segment. A calibrated total of 19.84 in mm reads "Total = 19.8 mm" before
// translation; an uncalibrated 0.784 in the other unit reads "Total ~ 0.78 inch".
std::string CGraphicMeasureMultiLine::GetTotalLabelText(CGraphicsLayer& layer)
{
    // Each segment measures x with the pixel width and y with the pixel height.
    double millimetres = 0.0;
    for (const TOVGGraphPtr& s : segments) {
        CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> line;
        if ((line = s) != nullptr)
            millimetres += MeasuredMillimetres(layer, line->GetFirstPoint(), line->GetSecondPoint());
    }
    double value = millimetres / layer.GetUnitDivisor();
    bool bMillimetres = layer.GetMeasureUnit() == "mm";
    std::string text = TranslateByHook("Total");
    text += calibrated ? " =" : " ~";
    text += " " + DoubleToTextFixed(value, bMillimetres ? 1 : 2) + " ";
    text += TranslateByHook(bMillimetres ? "mm" : "inch");
    return text;
}

void CGraphicMeasureMultiLine::RefreshTotalLabelText(CGraphicsLayer& layer)
{
    if (totalLabel.IsValid())
        totalLabel->SetText(GetTotalLabelText(layer));
}

void CGraphicMeasureMultiLine::RedrawTotalLabel(CGraphicsLayer& layer)
{
    if (totalLabel.IsValid())
        totalLabel->DrawLabel(layer, GetTotalLabelText(layer));
}

void CGraphicMeasureMultiLine::Draw(CGraphicsLayer& layer)
{
    for (const TOVGGraphPtr& s : segments)
        s->Draw(layer);
    // The text is rebuilt before each drawing, so a changed point, unit or calibration shows up
    // without the setters having to touch the label.
    RefreshTotalLabelText(layer);
    if (totalLabel.IsValid())
        totalLabel->Draw(layer);
}

void CGraphicMeasureMultiLine::Hide()
{
    for (const TOVGGraphPtr& s : segments)
        s->Hide();
    if (totalLabel.IsValid())
        totalLabel->Hide();
}

void CGraphicMeasureMultiLine::Show()
{
    for (const TOVGGraphPtr& s : segments)
        s->Show();
    if (totalLabel.IsValid())
        totalLabel->Show();
}

bool CGraphicMeasureMultiLine::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    // The label is tested first and belongs to the path as a whole, so a hit on it clears the
    // active segment. Otherwise a following drag would still go to the segment picked earlier.
    if (totalLabel.IsValid() && totalLabel->SelectAt(layer, pt)) {
        selected = true;
        activeSegment.Reset();
        return true;
    }
    for (const TOVGGraphPtr& s : segments)
        if (s->SelectAt(layer, pt)) {
            selected = true;
            activeSegment = s;
            // A segment selected as a whole selects the entire path, and clearing activeSegment
            // makes the next drag act on all segments. If only a part of the segment was hit, it
            // stays active and is edited alone.
            if (s->IsFullySelected()) {
                Select(layer);
                activeSegment.Reset();
            }
            break;
        }
    return selected;
}

bool CGraphicMeasureMultiLine::Select(CGraphicsLayer& layer)
{
    for (const TOVGGraphPtr& s : segments)
        s->Select(layer);
    if (totalLabel.IsValid())
        totalLabel->Select(layer);
    selected = true;
    return true;
}

void CGraphicMeasureMultiLine::Unselect(CGraphicsLayer& layer)
{
    for (const TOVGGraphPtr& s : segments)
        s->Unselect(layer);
    if (totalLabel.IsValid())
        totalLabel->Unselect(layer);
    selected = false;
}

bool CGraphicMeasureMultiLine::IsFullySelected()
{
    for (const TOVGGraphPtr& s : segments)
        if (!s->IsFullySelected())
            return false;
    return totalLabel.IsValid() && totalLabel->IsSelected();
}

// Looks for a fully selected segment first, then for a selected part inside that segment, and
// moves to the next one only if both fail. The label comes last; a null pointer means nothing is
// selected.
TOVGGraphPtr CGraphicMeasureMultiLine::GetSelectedPart()
{
    for (const TOVGGraphPtr& s : segments) {
        if (s->IsFullySelected())
            return s;
        TOVGGraphPtr part = s->GetSelectedPart();
        if (part.IsValid())
            return part;
    }
    if (totalLabel.IsValid() && totalLabel->IsSelected())
        return totalLabel;
    return TOVGGraphPtr();
}

// Asks the segments in path order what was grabbed. Code 2 moves the whole path. Codes 1 and 3
// drag a point, and at a joint two segments must follow the pointer together: if one answers 3,
// the loop goes on, the next may answer 1, n becomes 2 and the search ends.
int CGraphicMeasureMultiLine::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    dragPoint = pt;
    int n = 0;
    for (const TOVGGraphPtr& s : segments) {
        int code = s->BeginDrag(layer, pt);
        if (code == 2) {
            BeginMove();
            break;
        }
        // When no earlier segment was grabbed, an answer of 1 has no partner to wait for, so the
        // search stops with this segment alone.
        if (n == 0 && code == 1) {
            dragging = true;
            break;
        }
        if (s->IsDragging() && (code == 1 || code == 3)) {
            dragging = true;
            ++n;
        }
        if (n > 1)
            break;
    }
    return dragPart;
}

// Prepares all segments and the label for a common shift. Drag recognises this mode by dragPart
// being 2.
void CGraphicMeasureMultiLine::BeginMove()
{
    for (const TOVGGraphPtr& s : segments)
        s->BeginMove();
    if (totalLabel.IsValid())
        totalLabel->BeginMove();
    dragging = true;
    dragPart = 2;
}

bool CGraphicMeasureMultiLine::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    // An active segment takes the drag alone, whatever the path's own dragging flag says.
    if (activeSegment.IsValid())
        return activeSegment->Drag(layer, pt);
    if (!dragging)
        return false;
    if (dragPart == 2) {
        // The offset is the step since the last call, not since the grab. With dragPoint (100, 50)
        // and pt (103, 48) everything shifts by (3, -2), and dragPoint then becomes pt; without
        // that update the next step would include this one again.
        CGPoint offset = PointDifference(pt, dragPoint);
        for (const TOVGGraphPtr& s : segments)
            s->MoveBy(layer, offset, 2);
        if (totalLabel.IsValid())
            totalLabel->MoveBy(layer, offset, 2);
        dragPoint = pt;
        return true;
    }
    // Only the segments that accepted the grab follow the pointer, which is one at an end of the
    // path and two at a joint.
    for (const TOVGGraphPtr& s : segments)
        if (s->IsDragging())
            s->Drag(layer, pt);
    // Moving a point changes the length, so the total is written anew during the drag. A shift of
    // the whole path returns earlier because its length stays the same.
    RedrawTotalLabel(layer);
    return true;
}

bool CGraphicMeasureMultiLine::EndDrag(CGraphicsLayer& layer)
{
    if (activeSegment.IsValid()) {
        activeSegment->EndDrag(layer);
    } else {
        for (const TOVGGraphPtr& s : segments)
            s->EndMove();
        if (totalLabel.IsValid())
            totalLabel->EndMove();
    }
    dragging = false;
    dragPart = 0;
    return true;
}

bool CGraphicMeasureMultiLine::EndMove()
{
    dragging = false;
    dragPart = 0;
    if (totalLabel.IsValid())
        totalLabel->EndMove();
    return false;
}

bool CGraphicMeasureMultiLine::IsHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (activeSegment.IsValid())
        return activeSegment->IsHit(layer, pt);
    for (const TOVGGraphPtr& s : segments)
        if (s->IsHit(layer, pt))
            return true;
    return false;
}

bool CGraphicMeasureMultiLine::IsVisible()
{
    // Hide and Show treat all segments alike, so the first one can answer for the path. An empty
    // path counts as not visible.
    return !segments.empty() && segments.front()->IsVisible();
}

bool CGraphicMeasureMultiLine::IsDragging()
{
    if (activeSegment.IsValid())
        return activeSegment->IsDragging();
    return dragging;
}

void CGraphicMeasureMultiLine::SetPenColor(TColor color)
{
    for (const TOVGGraphPtr& s : segments)
        s->SetPenColor(color);
    if (totalLabel.IsValid())
        totalLabel->SetPenColor(color);
}

TColor CGraphicMeasureMultiLine::GetPenColor()
{
    // SetPenColor changes the segments and leaves the captured penColor alone, so the first
    // segment holds the current value. The captured one serves only while the list is empty.
    return segments.empty() ? penColor : segments.front()->GetPenColor();
}

void CGraphicMeasureMultiLine::SetPenWidth(int width)
{
    for (const TOVGGraphPtr& s : segments)
        s->SetPenWidth(width);
}

double CGraphicMeasureMultiLine::GetPenWidth()
{
    return segments.empty() ? penWidth : segments.front()->GetPenWidth();
}

void CGraphicMeasureMultiLine::SetCalibrated(bool on)
{
    calibrated = on;
    for (const TOVGGraphPtr& s : segments)
        s->SetCalibrated(on);
}

// Works in two ways. An empty path creates its segments and label from the child elements; a path
// that already has segments keeps the objects and lets them read new values, so pointers held
// elsewhere stay valid.
void CGraphicMeasureMultiLine::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    std::vector<tXmlTreeNodePtr> lineElements = ElementChildren(*element, "graphic", "MeasureLine");
    std::vector<tXmlTreeNodePtr> labelElements = ElementChildren(*element, "graphic", "MeasureText");
    if (segments.empty()) {
        for (const tXmlTreeNodePtr& child : lineElements) {
            // Caps what a document can create. The surplus is reported and skipped, and the
            // segments read so far are kept.
            if (segments.size() >= kMaxGraphicItems) {
                CGraphicLoadReport::Add("more than " + UIntToText(kMaxGraphicItems) +
                                        " segments in a measurement: the rest is skipped");
                break;
            }
            TOVGGraphPtr segment = CreateGraphic(child);
            if (segment.IsValid())
                segments.push_back(segment);
        }
        if (!labelElements.empty()) {
            TOVGGraphPtr created = CreateGraphic(labelElements.front());
            if (created.IsValid())
                totalLabel = created;
        }
    } else {
        // Elements and segments are paired by position. With three segments and two elements the
        // third keeps its values; surplus elements are ignored.
        std::size_t i = 0;
        for (const TOVGGraphPtr& s : segments) {
            if (i < lineElements.size())
                s->ReadXml(lineElements[i]);
            ++i;
        }
        if (!labelElements.empty() && totalLabel.IsValid())
            totalLabel->ReadXml(labelElements.front());
    }
    if (!segments.empty())
        complete = true;
}

// An empty path yields a null pointer instead of a node. Children are added in path order, and
// ReadXml relies on that order to rebuild or match the segments.
tXmlTreeNodePtr CGraphicMeasureMultiLine::WriteXml()
{
    if (segments.empty())
        return tXmlTreeNodePtr();
    CXmlTreeNode& node = EnsureXmlNode();
    node.AttributeValueRef("type") = "MeasureMultiLine";
    node.SetModified(true);
    for (const TOVGGraphPtr& s : segments)
        node.AddChildNode(s->WriteXml());
    if (totalLabel.IsValid())
        node.AddChildNode(totalLabel->WriteXml());
    return xmlNode;
}
