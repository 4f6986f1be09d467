#pragma once
// The point a zoom about a clicked point keeps still: the place in the image
// under the click (with its fraction of an image pixel) and the control point
// it is to stay under. A display records it with its centre of interest and
// uses it for the next change of its zoom only; zooms without a click keep
// the centre of interest in the middle of the control.

struct TRQZoomAnchor {
    bool Active = false;
    double ImageX = 0;  // image coordinates of the clicked control pixel's middle
    double ImageY = 0;
    int ControlX = 0;  // the clicked control pixel
    int ControlY = 0;

    // Records the click at control (x, y) on a display panned to (panX, panY)
    // that shows an image of imageW x imageH at minimizedW x minimizedH. A
    // click beside the shown image records nothing.
    void Set(int x, int y, int panX, int panY, int minimizedW, int minimizedH, int imageW, int imageH);
    // The pan that puts the recorded place under the recorded control pixel
    // at the new minimized size; false (and nothing changed) when nothing is
    // recorded. The record is used up.
    bool TakePan(int minimizedW, int minimizedH, int imageW, int imageH, int& panX, int& panY);
    void Clear() { Active = false; }
};
