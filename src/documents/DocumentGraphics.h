#pragma once
// What the document windows see of the overlay graphics and of the
// tomography slice scout. The windows only hand these on: an implant graphic
// gets a newly chosen implant, and the scout record travels between the
// window and whoever draws the scout images.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/SliceScoutInfo.h"
#include "image/Image.h"

#include <vector>

// An overlay graphic the user places or edits on a window's image.
class IRQDocumentGraphic {
public:
    virtual ~IRQDocumentGraphic() = default;
    // Whether the graphic is an implant outline (the only kind that takes an implant).
    virtual bool IsImplant() const = 0;
    // The implant the outline shows, as XML (null or empty when none).
    virtual CSafePtr<CXmlTreeNode> GetImplantXml() const = 0;
    // Hands the graphic a new implant; it redraws with that implant.
    virtual void SetImplantXml(const CSafePtr<CXmlTreeNode>& implant) = 0;
};

