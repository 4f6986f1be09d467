#pragma once
// A document with every graphic kind that can be created, drawn by scripted
// mouse clicks into a container on a layer calibrated at 0.1 mm per pixel.

#include <string>

#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"

// Draws every kind into the container; the layer must have a canvas.
void DrawEveryKind(CGraphicsLayer& layer, CGraphicContainer& container);
