// Kept in a file of its own: the overlay graphics' pen styles and the image
// view's information overlay name the same enumerators, so no file includes both.
#if defined(QL_HAVE_VIEW_QT)

#include "graphics/GraphicImplant.h"

#include <string>

CSafePtr<CGraphic> MakeImplantGraphic() { return TOVGGraphPtr(new CGraphicImplant()); }

// The name of the implant element an implant graphic shows ("" for none).
std::string ImplantElementName(const CSafePtr<CGraphic>& graphic)
{
    const tXmlTreeNodePtr& node = graphic->GetXmlNode();
    return node.Get() ? node->GetName() : std::string();
}

#endif
