#pragma once
// CQtGraphicsCanvas: the overlay graphics' canvas port painted with QPainter
// on a QImage that wraps a 32-bit pixel buffer without copying (the surface
// of the window-less controls). One painter stays open on the image from the
// first drawing operation until End(), GetImage() or the destructor, so a
// paint of many graphics does not pay for a painter per line; runs of solid
// width-1 segments are gathered and drawn as one point list. No
// antialiasing; the XOR pen mode is RasterOp_SourceXorDestination; fonts are
// measured and drawn at 96 dpi whatever the screen (fonts and their metrics
// are kept per font description).

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPolygon>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    ~CQtGraphicsCanvas() override;
    CQtGraphicsCanvas(const CQtGraphicsCanvas&) = delete;
    CQtGraphicsCanvas& operator=(const CQtGraphicsCanvas&) = delete;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

    // Draws what is still gathered and closes the painter, so that the
    // image can be read or touched by others; drawing opens it again.
    void End();
    // The image with everything drawn so far (ends the painter).
    QImage& GetImage()
    {
        End();
        return *target;
    }
    // The Qt font of the current canvas font (pixel size at 96 dpi).
    QFont MakeFont() const;

    static QColor ToQColor(TColor color);

private:
    // The open painter on the target, opened on first use; any gathered
    // points are drawn first unless keepPoints.
    QPainter& Painter(bool keepPoints = false);
    // Draws the gathered points of width-1 segments.
    void FlushPoints();
    // The gathered points written into the pixels as drawPoints would draw
    // them; false (nothing written) where the format or pen needs the painter.
    bool WritePoints();
    // False when the pen mode draws nothing.
    bool Prepare(QPainter& painter, const TCanvasPen& with, bool withBrush) const;

    struct FontEntry
    {
        std::string name;
        int size;
        std::uint8_t styles;
        QFont qfont;
        QFontMetrics metrics;
        int height;
        // Advances of the texts measured in this font (labels repeat on
        // every repaint, and shaping a text costs more than drawing it).
        std::unordered_map<std::string, int> widths;
    };
    // The font and metrics of the current canvas font, kept per thread
    // across canvases (a canvas lives for one paint).
    FontEntry& CurrentFont();
    // The advance of text in the current font.
    int Advance(FontEntry& entry, const std::string& text, const QString& qtext);

    QImage wrapped;
    QImage* target;
    std::unique_ptr<QPainter> painter;
    // Points of solid width-1 segments not yet drawn, and their pen.
    QPolygon pendingPoints;
    TCanvasPen pendingPen;
    int penX = 0;
    int penY = 0;
};
