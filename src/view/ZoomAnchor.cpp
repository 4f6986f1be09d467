#include "view/ZoomAnchor.h"

#include <cmath>

void TRQZoomAnchor::Set(int x, int y, int panX, int panY, int minimizedW, int minimizedH, int imageW, int imageH)
{
    Active = false;
    const int mx = x + panX;
    const int my = y + panY;
    if (minimizedW <= 0 || minimizedH <= 0 || imageW <= 0 || imageH <= 0 || mx < 0 || my < 0 || mx >= minimizedW ||
        my >= minimizedH)
        return;
    // Each axis by its own ratio: the minimized sizes are rounded apart.
    ImageX = (mx + 0.5) * imageW / minimizedW;
    ImageY = (my + 0.5) * imageH / minimizedH;
    ControlX = x;
    ControlY = y;
    Active = true;
}

bool TRQZoomAnchor::TakePan(int minimizedW, int minimizedH, int imageW, int imageH, int& panX, int& panY)
{
    if (!Active || imageW <= 0 || imageH <= 0)
        return false;
    Active = false;
    // The control pixel's middle (pan + x + 0.5) on the recorded place.
    panX = static_cast<int>(std::floor(ImageX * minimizedW / imageW - ControlX));
    panY = static_cast<int>(std::floor(ImageY * minimizedH / imageH - ControlY));
    return true;
}
