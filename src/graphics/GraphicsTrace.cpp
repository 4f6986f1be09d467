/*
 * Creates each trace channel on its first use and then shares that object.
 */
#include "graphics/GraphicsTrace.h"

CSimpleTrace& GraphicsLayerTrace()
{
    static CSimpleTrace trace("OVG", "GL", false);
    return trace;
}

CSimpleTrace& AngleTrace()
{
    static CSimpleTrace trace("OVG", "Angle", false);
    return trace;
}
