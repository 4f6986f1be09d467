#pragma once
// Drawing helpers between bitmaps (QImage) and canvases (QPainter).

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// Fills rect with lines whose colour runs from start to end (one horizontal
// line per row when vertical, else one vertical line per column; see
// GradientLineColor). Nothing for a null painter or an empty rectangle.
void FillGradient(QPainter* canvas, const QColor& start, const QColor& end, const QRect& rect, bool vertical);

// Draws the bitmap's top-left rect.width() x rect.height() pixels at
// rect.topLeft() with the constant opacity (0 transparent, 255 opaque) over its
// own per-pixel alpha (source over). False for a null bitmap or painter.
bool DrawBitmapBlended(const QImage& bitmap, QPainter* canvas, int opacity, const QRect& rect);
// The same with the bitmap's own size at (left, top).
bool DrawBitmapBlendedAt(const QImage& bitmap, QPainter* canvas, int opacity, int left, int top);

// Fills rect with a vertical gradient from top to bottom colour, then, with a
// logo, draws it at opacity 120 so that its bottom-right corner meets the
// rectangle's (the background of the document area and of the print preview).
void PaintGradientWithLogo(const QImage* logo, QPainter* canvas, const QColor& top, const QColor& bottom,
                           const QRect& rect);

// A 32 x 32 colour sample for colour buttons: the background (white for
// yellow, else yellow) is transparent, a grey 0x505050 shadow lies right of and
// below the sample, and the sample (5, 5)-(25, 25) is filled with the colour
// (a TColor, 0x00BBGGRR) inside a black outline.
QImage CreateColorSelectBitmap(unsigned color);
