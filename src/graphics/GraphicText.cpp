/*
 * Draws, stores, selects and moves a text whose anchor is an image point while its size comes from
 * canvas text metrics. A click or the XML supplies position and font; Draw then applies the zoomed
 * font and recomputes the screen frame, on which hit testing and dragging rely. Dragging shows an
 * XOR box in place of the text and erases it by drawing it a second time, so a move needs the box
 * of the step before still on the canvas. The methods share the layer's pen, brush and font, which
 * makes the order of the calls that set them matter.
 */
#include "graphics/GraphicText.h"

#include "graphics/GraphicLine.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

CGraphicText::CGraphicText()
{
    // A virtual call made in a constructor runs this class's version, even while a derived object
    // is being built.
    SetHitTolerance(4.0);
    displayName = "text";
}

CGraphicText::~CGraphicText() = default;

double CGraphicText::SetTextFont(CGraphicsLayer& layer)
{
    double s = fontSize * layer.GetScaleX();
    // The negated test also catches NaN. Size 10 at scale 0.1 gives 1 and is raised to 2; size 9
    // at scale 1.5 gives 13.5, which the layer truncates to 13 while 13.5 is returned.
    if (!(s >= 2.0))
        s = 2.0;
    layer.SetFontName(fontName);
    layer.SetFontSize(s);
    layer.SetFontColor(fontColor);
    layer.SetFontStyles(fontStyles);
    return s;
}

// Call it after UpdateScreenFrame, which leaves the brush clear. With pmXor a second identical
// rectangle restores the pixels under the first.
void CGraphicText::SetDragBoxPen(CGraphicsLayer& layer)
{
    layer.SetPenMode(pmXor);
    layer.SetPenWidth(1);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetBrushStyle(bsSolid);
}

void CGraphicText::ReadXml(tXmlTreeNodePtr element)
{
    xmlNode = element;
    if (!element.IsValid())
        return;
    CXmlTreeNode& node = *element;
    position.x = ReadNumberAttribute(node, "start_x");
    position.y = ReadNumberAttribute(node, "start_y");
    // Without a set position the rest is not read, and complete and visible keep their earlier
    // values.
    if (!IsPointSet(position))
        return;
    fontName = node.GetAttributeChildValue("font");
    fontSize = ReadNumberAttribute(node, "size");
    ReadColorAttribute(node, "font_color", fontColor);
    FontStylesFromText(node.GetAttributeChildValue("font_styles"), fontStyles);
    text = node.GetAttributeChildValue("text");
    complete = true;
    visible = true;
}

tXmlTreeNodePtr CGraphicText::WriteXml()
{
    CXmlTreeNode& node = EnsureXmlNode();
    // The type goes into a tag attribute, the form ElementChildren filters on; the other values
    // become attribute children.
    node.AttributeValueRef("type") = GetTypeName();
    node.SetModified(true);
    WriteNumberAttribute(node, "start_x", position.x);
    WriteNumberAttribute(node, "start_y", position.y);
    WriteTextAttribute(node, "font", fontName);
    WriteNumberAttribute(node, "size", fontSize);
    WriteColorAttribute(node, "font_color", fontColor);
    WriteTextAttribute(node, "font_styles", FontStylesToText(fontStyles));
    WriteTextAttribute(node, "text", text);
    return xmlNode;
}

void CGraphicText::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    position = layer.ScreenToImage(pt);
    // The canvas font must hold the unscaled size here, since Draw leaves the zoomed one behind:
    // 12 at scale 2 ends as 24, and a second click would start from 24 unless the caller sets the
    // font again.
    fontColor = layer.GetFontColor();
    fontName = layer.GetFontName();
    fontSize = layer.GetFontSize();
    fontStyles = layer.GetFontStyles();
    UpdateExtent(layer);
    selected = GetSelectOnCreate();
    complete = true;
    visible = true;
    Draw(layer);
}

void CGraphicText::PlaceText(CGraphicsLayer& layer, const CGPoint& pt, const std::string& newText)
{
    position = layer.ScreenToImage(pt);
    SetText(newText);
}

void CGraphicText::Draw(CGraphicsLayer& layer)
{
    // Runs for hidden text too, so secondPoint keeps following position and text.
    UpdateExtent(layer);
    if (!visible)
        return;
    if (dragging) {
        UpdateScreenFrame(layer);
        SetDragBoxPen(layer);
        layer.DrawRectangle(frameTopLeft, frameBottomRight);
        return;
    }
    if (!complete)
        return;
    CGPoint s = layer.ImageToScreen(position);
    layer.SetPenMode(pmCopy);
    // Must precede UpdateScreenFrame, which measures with screenFontSize.
    screenFontSize = SetTextFont(layer);
    layer.SetBrushStyle(bsClear);
    UpdateScreenFrame(layer);
    layer.DrawText(s, text);
    if (selected)
        DrawSelectionFrame(layer);
}

// Measures with whatever font the layer holds at the call.
void CGraphicText::UpdateExtent(CGraphicsLayer& layer)
{
    textHeight = layer.GetTextHeight(text);
    textWidth = layer.GetTextWidth(text);
    secondPoint.x = position.x + textWidth;
    secondPoint.y = position.y + textHeight;
}

void CGraphicText::UpdateScreenFrame(CGraphicsLayer& layer)
{
    layer.SetFontSize(screenFontSize);
    layer.SetFontColor(fontColor);
    layer.SetFontStyles(fontStyles);
    layer.SetBrushStyle(bsClear);
    textWidth = layer.GetTextWidth(text);
    textHeight = layer.GetTextHeight(text);
    frameTopLeft = layer.ImageToScreen(position);
    frameBottomRight.x = frameTopLeft.x + textWidth;
    frameBottomRight.y = frameTopLeft.y + textHeight;
}

bool CGraphicText::HitScreenFrame(const CGPoint& p) const
{
    if (!visible)
        return false;
    return frameTopLeft.x <= p.x && p.x <= frameBottomRight.x && frameTopLeft.y <= p.y && p.y <= frameBottomRight.y;
}

void CGraphicText::DrawSelectionFrame(CGraphicsLayer& layer)
{
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clRed);
    layer.SetPenColor(clRed);
    double oldWidth = layer.GetPenWidth();
    layer.SetPenWidth(1);
    textHeight = layer.GetTextHeight(text);
    textWidth = layer.GetTextWidth(text);
    CGPoint s = layer.ImageToScreen(position);
    const CGPoint corners[] = {CGPoint(s.x, s.y), CGPoint(s.x + textWidth, s.y), CGPoint(s.x, s.y + textHeight),
                               CGPoint(s.x + textWidth, s.y + textHeight)};
    // The handles grow right and down from their corners: with s at (100, 50) and a text of 60 by
    // 12, the last one spans (160, 62) to (164, 66).
    for (const CGPoint& c : corners)
        layer.DrawRectangle(c, CGPoint(c.x + 4, c.y + 4));
    frameTopLeft = CGPoint(s.x, s.y, s.z);
    frameBottomRight = CGPoint(s.x + textWidth, s.y + textHeight, s.z);
    // Only the pen width is restored; the pen keeps the font colour and the brush stays solid red.
    layer.SetPenColor(fontColor);
    layer.SetPenWidth(oldWidth);
}

bool CGraphicText::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    // A miss leaves an existing selection as it is.
    if (!HitScreenFrame(pt))
        return false;
    DrawSelectionFrame(layer);
    selected = true;
    return true;
}

bool CGraphicText::Select(CGraphicsLayer& layer)
{
    DrawSelectionFrame(layer);
    selected = true;
    return true;
}

bool CGraphicText::IsHit(CGraphicsLayer&, const CGPoint& pt)
{
    return HitScreenFrame(pt);
}

int CGraphicText::BeginDrag(CGraphicsLayer& layer, const CGPoint& pt)
{
    CGPoint q = layer.ScreenToImage(pt);
    dragPart = 0;
    if (!HitScreenFrame(pt))
        return 0;
    UpdateScreenFrame(layer);
    dragging = true;
    // Kept in image coordinates, so Drag can apply the difference to position directly.
    grabPoint = q;
    dragPart = 2;
    return 2;
}

bool CGraphicText::Drag(CGraphicsLayer& layer, const CGPoint& pt)
{
    if (!dragging)
        return false;
    CGPoint q = layer.ScreenToImage(pt);
    UpdateScreenFrame(layer);
    SetDragBoxPen(layer);
    // Erases the box at the old place, so position may change only after this.
    layer.DrawRectangle(frameTopLeft, frameBottomRight);
    CGPoint d = PointDifference(q, grabPoint);
    // Advancing the grab point makes d the step since the previous call, not the whole path.
    grabPoint = q;
    position = PointSum(position, d);
    secondPoint = PointSum(secondPoint, d);
    UpdateScreenFrame(layer);
    SetDragBoxPen(layer);
    layer.DrawRectangle(frameTopLeft, frameBottomRight);
    return true;
}

bool CGraphicText::MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part)
{
    if (!dragging)
        return false;
    CGPoint d;
    layer.ScreenVectorToImage(screenOffset, d);
    // Part 2, the value BeginDrag returns for a hit, is the one part that moves; any other leaves
    // the text in place.
    if (part != 2)
        return false;
    UpdateScreenFrame(layer);
    SetDragBoxPen(layer);
    layer.DrawRectangle(frameTopLeft, frameBottomRight);
    position = PointSum(position, d);
    secondPoint = PointSum(secondPoint, d);
    UpdateScreenFrame(layer);
    SetDragBoxPen(layer);
    layer.DrawRectangle(frameTopLeft, frameBottomRight);
    return true;
}

bool CGraphicText::EndDrag(CGraphicsLayer&)
{
    dragging = false;
    return true;
}

bool CGraphicText::EndMove()
{
    dragging = false;
    return true;
}

void CGraphicText::DrawLabel(CGraphicsLayer& layer, const std::string& labelText)
{
    text = labelText;
    layer.SetPenMode(pmCopy);
    layer.SetPenWidth(1);
    layer.SetPenColor(clAqua);
    layer.SetPenStyle(psSolid);
    layer.SetBrushStyle(bsSolid);
    layer.SetBrushColor(clAqua);
    CGPoint s = layer.ImageToScreen(position);
    // Fills the frame of the latest measurement first, so that the new text lands on top of it.
    layer.DrawRectangle(frameTopLeft, frameBottomRight);
    layer.SetPenMode(pmCopy);
    SetTextFont(layer);
    layer.SetBrushStyle(bsClear);
    layer.DrawText(s, text);
    if (selected)
        DrawSelectionFrame(layer);
}
