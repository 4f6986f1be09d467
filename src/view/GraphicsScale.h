// How large the overlay graphics' texts are drawn on an image of a given size.
#pragma once

// 2.0 without an image (width or height 0), 0.5 for images of at most
// 512 x 512 pixels, else the larger of 2.0 and max(height / 540, width / 870).
double GraphicsFontFactor(unsigned width, unsigned height);
