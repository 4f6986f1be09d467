#pragma once
// A multi-line text rendered into an 8-bit grey bitmap: white text on black,
// left-aligned and word-wrapped inside margins, in DejaVu Sans so that the
// pixels are the same on every machine with the font installed.

#include <QImage>

#include <string>

// The bitmap is `width` pixels wide. Scale s = the larger of width and height
// divided by 700; font height 20 s and margin 10 s (whole pixels, at least 1);
// the bitmap's height is the wrapped text's height plus two margins. A null
// image for an empty text or a width below 1.
QImage RenderTextBitmap(const std::string& text, int width, int height);
