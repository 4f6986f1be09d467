#include "graphics/GraphicsCanvas.h"

#include <cmath>

void IGraphicsCanvas::SetFontHeight(int height)
{
    // A negative height is the character height, a positive one the cell
    // height; both give the size in points at the canvas resolution.
    int pixels = height < 0 ? -height : height;
    font.size = static_cast<int>(std::lround(pixels * 72.0 / kCanvasDpi));
}

int IGraphicsCanvas::GetFontHeight() const
{
    return -static_cast<int>(std::lround(font.size * static_cast<double>(kCanvasDpi) / 72.0));
}
