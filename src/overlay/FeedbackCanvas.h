// The canvas the overlay graphics draw on outside painting: it measures text
// with the platform's canvas and, while the overlay records, keeps what a
// graphic being drawn draws as its own feedback (rubber band). Feedback in
// an XOR pen mode toggles: drawing the same line again erases it, as it
// would on a screen, so the record holds what the screen would show now. The
// overlay replays it over the painted graphics until the graphic is complete.
#pragma once

#include <memory>
#include <vector>

#include "settings/ControlTypes.h"
#include "graphics/RecordingCanvas.h"

// Puts back a pen, brush and font taken from the canvas before.
void RestoreCanvasState(IGraphicsCanvas& canvas, const TCanvasPen& pen, const TCanvasBrush& brush, const TFont& font);

class TOVGFeedbackCanvas : public IGraphicsCanvas
{
public:
    explicit TOVGFeedbackCanvas(std::unique_ptr<IGraphicsCanvas> measure);

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

    bool Recording = false;
    // While Bounding, every operation (recorded or not) widens Bounds by
    // what it covers on the screen: lines and outlines by their pen, texts
    // by their measured extent and background.
    bool Bounding = false;
    TRect Bounds;
    void Clear() { ops.clear(); }
    const std::vector<TCanvasOp>& Ops() const { return ops; }
    // Draws the record onto the canvas, each operation with its own pen,
    // brush and font; the canvas's state is restored afterwards.
    void Replay(IGraphicsCanvas& to) const;

private:
    void Record(TCanvasOp op);
    void Widen(const TCanvasOp& op);

    std::unique_ptr<IGraphicsCanvas> measure;
    std::vector<TCanvasOp> ops;
    int penX = 0;
    int penY = 0;
};
