#pragma once
// CQtGraphicsCanvas: the overlay graphics' canvas port painted with QPainter
// on a QImage that wraps a 32-bit pixel buffer without copying (the surface
// of the window-less controls). Every operation opens its own painter, so
// drawing works from mouse handlers as well as from paint events. No
// antialiasing; the XOR pen mode is RasterOp_SourceXorDestination; fonts are
// measured and drawn at 96 dpi whatever the screen.

#include <QFont>
#include <QImage>

#include <cstdint>

#include "graphics/GraphicsCanvas.h"

class QPainter;

class CQtGraphicsCanvas : public IGraphicsCanvas
{
public:
    // Paints into the given image; it must outlive the canvas.
    explicit CQtGraphicsCanvas(QImage& image);
    // Paints into a buffer of width x height pixels of 32 bits, rows
    // strideBytes apart; the buffer must outlive the canvas.
    CQtGraphicsCanvas(std::uint32_t* pixels, int width, int height, int strideBytes,
                      QImage::Format format = QImage::Format_RGB32);

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

    QImage& GetImage() { return *target; }
    // The Qt font of the current canvas font (pixel size at 96 dpi).
    QFont MakeFont() const;

    static QColor ToQColor(TColor color);

private:
    // False when the pen mode draws nothing.
    bool Prepare(QPainter& painter, bool withBrush) const;

    QImage wrapped;
    QImage* target;
    int penX = 0;
    int penY = 0;
};
