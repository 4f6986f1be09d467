// Kept in a file of its own: the overlay graphics' pen styles and the view's
// information overlay name the same enumerators, so no file includes both.
#include "graphics/GraphicImplant.h"

CSafePtr<CGraphic> MakeImplantGraphic() { return TOVGGraphPtr(new CGraphicImplant()); }
