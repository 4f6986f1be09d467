#pragma once
// A canvas that draws nothing: it records every drawing operation with the
// pen, brush and font in force, and measures text with fixed metrics, so
// that the graphics can be tested without a screen.
//
// Text metrics: a line is round(size x 96 / 72) pixels high (at least 1
// for a positive size, 0 otherwise) and each character (UTF-8 code point)
// is half that height wide, rounded up.

#include <string>
#include <vector>

#include "graphics/GraphicsCanvas.h"

struct TCanvasOp
{
    enum Kind
    {
        LineOp,
        RectangleOp,
        EllipseOp,
        ArcOp,
        TextOp,
    };
    Kind kind = LineOp;
    // Line: from (x1, y1) to (x2, y2). Rectangle, ellipse, arc: the box.
    // Arc: radial points (x3, y3) and (x4, y4). Text: position (x1, y1).
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    std::string text;
    TCanvasPen pen;
    TCanvasBrush brush;
    TFont font;
};

class CRecordingCanvas : public IGraphicsCanvas
{
public:
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

    const std::vector<TCanvasOp>& GetOps() const { return ops; }
    void Clear() { ops.clear(); }
    int GetPenX() const { return penX; }
    int GetPenY() const { return penY; }

private:
    TCanvasOp Make(TCanvasOp::Kind kind) const;

    std::vector<TCanvasOp> ops;
    int penX = 0;
    int penY = 0;
};
