/*
 * Turns drawing calls into operation records that carry the pen, brush and font current at the
 * call. The shape methods fill in coordinates and end in Record, which widens Bounds through Widen
 * when Bounding is set and then, when Recording is set, appends the operation or cancels an equal
 * one. Replay plays the list onto another canvas in recorded order. The two flags work
 * independently, and neither affects the current position kept by MoveTo and LineTo.
 */
#include "overlay/FeedbackCanvas.h"

#include <algorithm>

namespace {

// Equality for toggling: kind, coordinates, text, pen and font must match. The brush is not
// compared, so operations that differ in the brush alone count as equal.
bool SameOp(const TCanvasOp& a, const TCanvasOp& b)
{
    return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 &&
           a.y3 == b.y3 && a.x4 == b.x4 && a.y4 == b.y4 && a.text == b.text && a.pen.mode == b.pen.mode &&
           a.pen.color == b.pen.color && a.pen.style == b.pen.style && a.pen.width == b.pen.width &&
           a.font.name == b.font.name && a.font.size == b.font.size && a.font.color == b.font.color &&
           a.font.styles == b.font.styles;
}

} // namespace

TOVGFeedbackCanvas::TOVGFeedbackCanvas(std::unique_ptr<IGraphicsCanvas> measureCanvas)
    : measure(std::move(measureCanvas))
{
}

void TOVGFeedbackCanvas::Record(TCanvasOp op)
{
    if (!Recording && !Bounding)
        return;
    // The state is copied now, since pen, brush or font may change before the replay.
    op.pen = GetPen();
    op.brush = GetBrush();
    op.font = GetFont();
    // Bounds grow before the toggle below, so an XOR line that erases its twin still adds its
    // area.
    if (Bounding)
        Widen(op);
    if (!Recording)
        return;
    // One match is removed per call: the same XOR line drawn three times is stored, erased and
    // stored again, leaving one record. Other pen modes skip the search and pile up.
    if (op.pen.mode == pmXor || op.pen.mode == pmNotXor) {
        for (auto it = ops.begin(); it != ops.end(); ++it)
            if (SameOp(*it, op)) {
                ops.erase(it);
                return;
            }
    }
    ops.push_back(std::move(op));
}

void TOVGFeedbackCanvas::Widen(const TCanvasOp& op)
{
    if (op.pen.mode == pmNop && op.kind != TCanvasOp::TextOp)
        return;
    int left, top, right, bottom;
    // Wide pens stand out by half their width, caps and joins a little more.
    int grow = (op.pen.width > 1 ? op.pen.width : 1) + 2;
    if (op.kind == TCanvasOp::TextOp) {
        left = op.x1;
        top = op.y1;
        right = op.x1 + TextWidth(op.text);
        bottom = op.y1 + TextHeight(op.text);
        grow = 2;
    } else {
        // Corners may come in either order. An arc counts with its whole box; its third and fourth
        // points are not looked at.
        left = std::min(op.x1, op.x2);
        right = std::max(op.x1, op.x2);
        top = std::min(op.y1, op.y2);
        bottom = std::max(op.y1, op.y2);
    }
    // A line from (10,20) to (50,20) with a pen of width 3 has grow 5 and covers left 5, top 15,
    // right 56, bottom 26; the extra 1 makes right and bottom exclusive.
    Bounds = UnionRect(Bounds, TRect{left - grow, top - grow, right + grow + 1, bottom + grow + 1});
}

void TOVGFeedbackCanvas::MoveTo(int x, int y)
{
    penX = x;
    penY = y;
}

void TOVGFeedbackCanvas::LineTo(int x, int y)
{
    // The position moves even when nothing is recorded, so a chain of LineTo calls stays connected
    // if recording starts midway.
    TCanvasOp op;
    op.kind = TCanvasOp::LineOp;
    op.x1 = penX;
    op.y1 = penY;
    op.x2 = x;
    op.y2 = y;
    penX = x;
    penY = y;
    Record(std::move(op));
}

void TOVGFeedbackCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    TCanvasOp op;
    op.kind = TCanvasOp::RectangleOp;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    Record(std::move(op));
}

void TOVGFeedbackCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    TCanvasOp op;
    op.kind = TCanvasOp::EllipseOp;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    Record(std::move(op));
}

void TOVGFeedbackCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    TCanvasOp op;
    op.kind = TCanvasOp::ArcOp;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.x3 = x3;
    op.y3 = y3;
    op.x4 = x4;
    op.y4 = y4;
    Record(std::move(op));
}

void TOVGFeedbackCanvas::TextOut(int x, int y, const std::string& text)
{
    TCanvasOp op;
    op.kind = TCanvasOp::TextOp;
    op.x1 = x;
    op.y1 = y;
    op.text = text;
    Record(std::move(op));
}

int TOVGFeedbackCanvas::TextWidth(const std::string& text)
{
    if (!measure)
        return 0;
    // The measuring canvas has a font of its own, so the current one is handed over before each
    // measurement.
    measure->SetFont(GetFont());
    return measure->TextWidth(text);
}

int TOVGFeedbackCanvas::TextHeight(const std::string& text)
{
    if (!measure)
        return 0;
    measure->SetFont(GetFont());
    return measure->TextHeight(text);
}

void TOVGFeedbackCanvas::Replay(IGraphicsCanvas& to) const
{
    // These are copies, because the loop below overwrites the canvas's state. The target's drawing
    // position is not put back.
    const TCanvasPen pen = to.GetPen();
    const TCanvasBrush brush = to.GetBrush();
    const TFont font = to.GetFont();
    for (const TCanvasOp& op : ops) {
        to.SetPenMode(op.pen.mode);
        to.SetPenColor(op.pen.color);
        to.SetPenStyle(op.pen.style);
        to.SetPenWidth(op.pen.width);
        to.SetBrushStyle(op.brush.style);
        to.SetBrushColor(op.brush.color);
        to.SetFont(op.font);
        switch (op.kind) {
        case TCanvasOp::LineOp:
            to.MoveTo(op.x1, op.y1);
            to.LineTo(op.x2, op.y2);
            break;
        case TCanvasOp::RectangleOp: to.Rectangle(op.x1, op.y1, op.x2, op.y2); break;
        case TCanvasOp::EllipseOp: to.Ellipse(op.x1, op.y1, op.x2, op.y2); break;
        case TCanvasOp::ArcOp: to.Arc(op.x1, op.y1, op.x2, op.y2, op.x3, op.y3, op.x4, op.y4); break;
        case TCanvasOp::TextOp: to.TextOut(op.x1, op.y1, op.text); break;
        }
    }
    RestoreCanvasState(to, pen, brush, font);
}

void RestoreCanvasState(IGraphicsCanvas& canvas, const TCanvasPen& pen, const TCanvasBrush& brush, const TFont& font)
{
    canvas.SetPenMode(pen.mode);
    canvas.SetPenColor(pen.color);
    canvas.SetPenStyle(pen.style);
    canvas.SetPenWidth(pen.width);
    canvas.SetBrushStyle(brush.style);
    canvas.SetBrushColor(brush.color);
    canvas.SetFont(font);
}
