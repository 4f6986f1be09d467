#pragma once
// The information band's text rendered over Qt for BurnImageInfoText.

#include "exchange/ImageInfoText.h"

// Renders with RenderTextBitmap into an 8-bit grey picture, rows top down.
TRQTextRenderer MakeQtTextRenderer();
