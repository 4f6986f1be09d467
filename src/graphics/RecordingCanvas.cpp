/*
 * Turns each drawing call into one entry of the operation list, stamped by Make with the current
 * pen, brush and font. Later style changes leave earlier entries untouched because the entry holds
 * copies. Only MoveTo and LineTo change the pen position, and MoveTo records nothing itself.
 */
#include "graphics/RecordingCanvas.h"

#include <cmath>

TCanvasOp CRecordingCanvas::Make(TCanvasOp::Kind kind) const
{
    TCanvasOp op;
    op.kind = kind;
    op.pen = pen;
    op.brush = brush;
    op.font = font;
    return op;
}

void CRecordingCanvas::MoveTo(int x, int y)
{
    penX = x;
    penY = y;
}

void CRecordingCanvas::LineTo(int x, int y)
{
    TCanvasOp op = Make(TCanvasOp::LineOp);
    op.x1 = penX;
    op.y1 = penY;
    op.x2 = x;
    op.y2 = y;
    ops.push_back(op);
    // The end point becomes the next start, so successive calls record a joined polyline.
    penX = x;
    penY = y;
}

void CRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    TCanvasOp op = Make(TCanvasOp::RectangleOp);
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    ops.push_back(op);
}

void CRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    TCanvasOp op = Make(TCanvasOp::EllipseOp);
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    ops.push_back(op);
}

void CRecordingCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    TCanvasOp op = Make(TCanvasOp::ArcOp);
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.x3 = x3;
    op.y3 = y3;
    op.x4 = x4;
    op.y4 = y4;
    ops.push_back(op);
}

void CRecordingCanvas::TextOut(int x, int y, const std::string& text)
{
    TCanvasOp op = Make(TCanvasOp::TextOp);
    op.x1 = x;
    op.y1 = y;
    op.text = text;
    ops.push_back(op);
}

int CRecordingCanvas::TextHeight(const std::string&)
{
    if (font.size <= 0)
        return 0;
    // At 96 dpi, size 10 gives 13.33 and so 13 pixels.
    int h = static_cast<int>(std::lround(font.size * static_cast<double>(kCanvasDpi) / 72.0));
    return h < 1 ? 1 : h;
}

int CRecordingCanvas::TextWidth(const std::string& text)
{
    int characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
    // counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++characters;
    int h = TextHeight(text);
    // Adding 1 before halving rounds up: height 13 gives 7 pixels per character.
    return characters * ((h + 1) / 2);
}
