#pragma once
// An overlay graphic of the image view control as the document windows see
// it.

#if defined(QL_HAVE_VIEW_QT)

#include "documents/DocumentGraphics.h"
// The whole type: whoever releases a held graphic runs its destructor.
#include "graphics/Graphic.h"

#include <memory>

// Null for a null graphic.
std::unique_ptr<IRQDocumentGraphic> WrapOverlayGraphic(const CSafePtr<CGraphic>& graphic);

#endif
