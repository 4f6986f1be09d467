#pragma once
// Draws a reduced or enlarged copy of an image's frames into another image of
// 8-bit samples (grey one byte, or colour three bytes per pixel).

class CImage;

// Draws all frames of source into target, the whole source scaled to fit.
// With rowsReversed the source's rows are read bottom up: what it looked
// like before its rows were flipped is drawn.
void ResampleImageToFit(CImage* source, const unsigned char* lut, CImage* target, bool rowsReversed = false);

// Draws frame `frame` (all frames when negative) of source into the target frame
// of the same index, showing the region centred on (centreX, centreY) at zoom
// (1.0: the whole source fits). drawnWidth/drawnHeight receive the drawn size.
void ResampleFrames(CImage* source, int frame, const unsigned char* lut, double zoom, unsigned centreX,
                    unsigned centreY, CImage* target, unsigned& drawnWidth, unsigned& drawnHeight,
                    bool rowsReversed = false);
