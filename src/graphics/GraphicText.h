/*
 * Keeps a text's image position and font beside a cached screen frame in pixels. Draw and the drag
 * methods refresh that cache through UpdateScreenFrame, and HitScreenFrame reads it without a
 * layer, so hits are judged against the latest measurement. The state flags steer Draw: a hidden
 * text shows nothing, a drag box takes precedence over the text, and selection handles come last.
 * Derived labels can vary the stored type and the answer to whether the text is editable through
 * virtual accessors.
 */
#pragma once
// CGraphicText: one line of text with its top-left corner at an image point,
// drawn in its own font that follows the zoom, created by one click after the
// caller set the text and the canvas font, selected and moved by its screen
// box. Base of the measurement and implant labels.

#include <cstdint>

#include "graphics/Graphic.h"

class CGraphicText : public CGraphic
{
public:
    CGraphicText();
    ~CGraphicText() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    // There is nothing to preview between clicks, as AddPoint completes the text with its one
    // point.
    void CreateMove(CGraphicsLayer&, const CGPoint&) override {}
    void Draw(CGraphicsLayer& layer) override;
    bool IsComplete() override { return complete; }
    void DrawLabel(CGraphicsLayer& layer, const std::string& labelText) override;
    void SetText(const std::string& newText) override { text = newText; }
    void PlaceText(CGraphicsLayer& layer, const CGPoint& pt, const std::string& newText) override;
    void Hide() override { visible = false; }
    void Show() override { visible = true; }
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool Select(CGraphicsLayer& layer) override;
    void Unselect(CGraphicsLayer&) override { selected = false; }
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    // Starts a move by offsets: MoveBy needs this flag, while grabPoint, which Drag works from, is
    // not updated.
    void BeginMove() override { dragging = true; }
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part) override;
    bool DragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndDrag(CGraphicsLayer&) override;
    bool EndDragAt(CGraphicsLayer&, const CGPoint&, double) override { return false; }
    bool EndMove() override;
    bool IsPending() override { return false; }
    void SetHitTolerance(double tolerance) override { hitTolerance = tolerance; }
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsSelected() override { return selected; }
    bool IsVisible() override { return visible; }
    bool IsDragging() override { return dragging; }
    bool IsOnRotationHandle(CGraphicsLayer&, const CGPoint&) override { return false; }
    bool IsRotating() override { return false; }
    int BeginRotate(CGraphicsLayer&, const CGPoint&) override { return 0; }
    bool EndRotate() override { return true; }
    bool Rotate(CGraphicsLayer&, const CGPoint&) override { return false; }
    // The pen colour of a text is its font colour; pen width and style have no effect on it.
    void SetPenColor(TColor color) override { fontColor = color; }
    TColor GetPenColor() override { return fontColor; }
    void SetPenWidth(int) override {}
    double GetPenWidth() override { return 0.0; }
    void SetPenStyle(TPenStyle) override {}
    // A reference to the live field: writing through it moves the text, and the next UpdateExtent
    // derives secondPoint anew.
    CGPoint& GetFirstPoint() override { return position; }
    CGPoint& GetSecondPoint() override { return secondPoint; }
    bool IsFullySelected() override { return IsSelected(); }

    virtual const std::string& GetText() { return text; }
    // WriteXml stores this as the type, so an override changes what is written.
    virtual std::string GetTypeName() { return "Text"; }
    virtual void SetFontName(const std::string& name) { fontName = name; }
    virtual const std::string& GetFontName() { return fontName; }
    // Takes the unscaled size; SetTextFont multiplies it by the layer's x scale when drawing.
    virtual void SetFontSize(double size) { fontSize = size; }
    virtual double GetFontSize() { return fontSize; }
    virtual void SetFontStyles(const TFontStyles& styles) { fontStyles = styles; }
    virtual const TFontStyles& GetFontStyles() { return fontStyles; }
    virtual bool IsTextEditable() { return true; }

    void UpdateExtent(CGraphicsLayer& layer);
    void UpdateScreenFrame(CGraphicsLayer& layer);
    // Also rewrites the screen frame, measured with the layer's current font.
    void DrawSelectionFrame(CGraphicsLayer& layer);
    // Inside the screen box of the last drawing, borders included; a hidden
    // text is never hit.
    bool HitScreenFrame(const CGPoint& screenPoint) const;

    const CGPoint& GetFrameTopLeft() const { return frameTopLeft; }
    const CGPoint& GetFrameBottomRight() const { return frameBottomRight; }
    double GetScreenFontSize() const { return screenFontSize; }

protected:
    // The text's font on the layer at the zoom; returns the screen size.
    double SetTextFont(CGraphicsLayer& layer);
    void SetDragBoxPen(CGraphicsLayer& layer);

    CGPoint position;
    // The position plus the measured text width and height; UpdateExtent recomputes it, and a drag
    // shifts it along with position.
    CGPoint secondPoint;
    // Image point of the pointer at the latest drag step.
    CGPoint grabPoint;
    // Screen box as of the latest measurement; changing position alone does not move it.
    CGPoint frameTopLeft;
    CGPoint frameBottomRight;
    // 2 after BeginDrag hits the text, 0 after it misses.
    std::uint8_t dragPart = 0;
    int textHeight = 0;
    int textWidth = 0;
    std::string text;
    std::string fontName;
    TFontStyles fontStyles;
    double fontSize = 0.0;
    TColor fontColor = 0;
    double hitTolerance = 4.0;
    bool selected = false;
    // Set once a position exists, by AddPoint or a ReadXml that got through; until then Draw shows
    // no text.
    bool complete = false;
    bool dragging = false;
    bool visible = false;
    // Zoomed size before truncation, stored by Draw and reused by UpdateScreenFrame; 0 until the
    // text is first drawn.
    double screenFontSize = 0.0;
};
