// The information overlay as a window-less layer: paints the primitives of
// TRQImageInfoOverlay with QPainter on the surface's pixels and hands the
// mouse input it does not consume to the layer below (Below).
#pragma once

#include <functional>
#include <vector>

#include <QFont>
#include <QPainter>

#include "controls/MovableControls.h"
#include "view/ImageInfoOverlay.h"

// Measures texts with QFontMetrics.
class TRQQtTextMeasurer : public IRQTextMeasurer
{
public:
    int TextWidth(const TRQFont& font, const std::string& text) const override;
    int TextHeight(const TRQFont& font, const std::string& text) const override;
    static QFont ToQFont(const TRQFont& font);
};

// Paints overlay primitives with a painter; the icons come from the overlay.
void PaintOverlayPrimitives(QPainter& painter, const std::vector<TRQOverlayPrimitive>& primitives,
                            const TRQImageInfoOverlay& overlay);

class TRQInfoOverlayLayer : public TRQGraphicControl
{
public:
    TRQInfoOverlayLayer();

    TRQImageInfoOverlay& Overlay() { return Info; }
    const TRQImageInfoOverlay& Overlay() const { return Info; }

    void SetBounds(int left, int top, int width, int height) override;
    void Paint(TRQCanvas& canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    // Paints the overlay at (x, y) onto any painter (rendering, printing).
    void DrawTo(QPainter& painter, int x, int y) const;

    // The layers below, for input the overlay passes on.
    std::function<void(TMouseButton, TShiftState, int, int)> BelowMouseDown;
    std::function<void(TShiftState, int, int)> BelowMouseMove;
    std::function<void(TMouseButton, TShiftState, int, int)> BelowMouseUp;

private:
    TRQImageInfoOverlay Info;
};
