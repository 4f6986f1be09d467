#pragma once
// An overlay graphic of the image view control as the document windows see
// it. Kept apart from the view's headers: the graphics' pen styles and the
// view's information overlay name the same enumerators.

#if defined(QL_HAVE_VIEW_QT)

#include "documents/DocumentGraphics.h"

#include <memory>

class CGraphic;

// Null for a null graphic.
std::unique_ptr<IRQDocumentGraphic> WrapOverlayGraphic(const CSafePtr<CGraphic>& graphic);

#endif
