#include "documents/qt/OverlayGraphicAdapter.h"

#if defined(QL_HAVE_VIEW_QT)

#include "graphics/GraphicImplant.h"

namespace {

class TRQOverlayGraphic : public IRQDocumentGraphic {
public:
    explicit TRQOverlayGraphic(const CSafePtr<CGraphic>& graphic) : graphic(graphic) {}
    bool IsImplant() const override { return graphic->IsImplant(); }
    CSafePtr<CXmlTreeNode> GetImplantXml() const override { return graphic->GetXmlNode(); }
    // Only an implant outline takes an implant: it redraws with the new
    // outline and keeps its place and its angle.
    void SetImplantXml(const CSafePtr<CXmlTreeNode>& implant) override
    {
        if (auto* outline = dynamic_cast<CGraphicImplant*>(graphic.Get()))
            outline->SetOutline(implant, false);
    }

private:
    CSafePtr<CGraphic> graphic;
};

}  // namespace

std::unique_ptr<IRQDocumentGraphic> WrapOverlayGraphic(const CSafePtr<CGraphic>& graphic)
{
    if (!graphic.Get())
        return nullptr;
    return std::make_unique<TRQOverlayGraphic>(graphic);
}

#endif
