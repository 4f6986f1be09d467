#pragma once
// Trace channels of the overlay graphics: the drawing layer's "OVG"/"GL"
// (also used by the geometry functions) and the angle measurement's
// "OVG"/"Angle". Both write only while tracing is enabled.

#include "coretal/Trace.h"

CSimpleTrace& GraphicsLayerTrace();
CSimpleTrace& AngleTrace();
