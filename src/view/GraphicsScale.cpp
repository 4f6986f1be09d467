#include "view/GraphicsScale.h"

#include <algorithm>

double GraphicsFontFactor(unsigned width, unsigned height)
{
    if (width == 0 || height == 0)
        return 2.0;
    if (width <= 512 && height <= 512)
        return 0.5;
    return std::max(2.0, std::max(height / 540.0, width / 870.0));
}
