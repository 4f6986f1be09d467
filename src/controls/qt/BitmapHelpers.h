#pragma once
// Drawing helpers between bitmaps (QImage) and canvases (QPainter).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include "coretal/SafePtr.h"

class CImage;
class CLut;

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

// ---- images and grey bitmaps ----

// The bitmap as 8 bits per pixel with the 256-entry grey palette (entry i is
// red = green = blue = i); grey content keeps its levels.
void SetGrayscalePalette(QImage& bitmap);

// The bitmap as an image: grey bitmaps (8-bit grey or a grey palette) give 1
// byte per pixel, others 3 bytes (blue first), rows top-down, orientation 7.
// False, image untouched, for a null bitmap.
bool BitmapToImage(const QImage& bitmap, CSafePtr<CImage>& image);

// A new bitmap of the bitmap turned to the orientation (0 .. 7, the image
// container's orientation codes); a null image for a null or empty
// bitmap.
QImage ReorientBitmap(const QImage& bitmap, unsigned orientation);

// The source turned by the angle (degrees, counter-clockwise as the screen
// shows it) into a destination just large enough to hold it.
void RotateBitmap(const QImage& source, QImage& destination, double angle);

// Draws a grey image of 1 or 2 bytes per pixel through the LUT (8-bit
// output, optionally inverted) into the destination rectangle at (left, top)
// of dw x dh, keeping the aspect ratio when asked; source is the part of the
// image (all of it when null), clipped to the image. Nothing without image,
// LUT or painter.
void DrawImageWithLut(QPainter* canvas, int left, int top, const QRect* source, bool invert, bool keepAspect,
                      CSafePtr<CLut> lut, CSafePtr<CImage> image, int destinationHeight, int destinationWidth);

// A black bitmap of the width with the text in white, wrapped, left-aligned,
// with a margin that grows with the size; its height follows the text.
QImage CreateTextBitmap(const QString& text, int width, int height, QImage::Format format);
