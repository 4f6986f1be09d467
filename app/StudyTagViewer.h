#pragma once
// The study editor's "Additional Tags" page shows the DICOM data viewer:
// sorted by tag, edited directly, its value checks and delete questions
// asked of the study editor.

#include "dicomnet/qt/DcmXmlViewer.h"
#include "patients/qt/FormStudyEditor.h"

class TRQStudyTagViewerAdapter : public TDcmXmlViewer, public IRQStudyTagViewer {
public:
    explicit TRQStudyTagViewerAdapter(QWidget* parent) : TDcmXmlViewer(parent)
    {
        Model().SetOrderStyle(vosSortByTag);
        Model().SetEditMode(vemDirect);
        Model().OnValidateValue = [this](TDcmXmlViewerModel*, TDicomTag tag, std::string&, bool& ok, bool& fixed) {
            fixed = false;
            ok = !OnValidateTag || OnValidateTag(tag);
        };
        Model().OnAllowDelete = [this](TDcmXmlViewerModel*, TDcmXmlViewerNode*, TDcmXmlItemType type, TDicomTag,
                                       bool& allow) {
            const TRQTagNodeKind kind = type == xitSequence ? tnkSequence : type == xitItem ? tnkItem : tnkAttribute;
            allow = OnAllowDelete && OnAllowDelete(kind);
        };
    }
    std::string GetXml() const override { return TDcmXmlViewer::GetXml(); }
    void SetXml(const std::string& xml) override { TDcmXmlViewer::SetXml(xml); }
    void SetDictionaryName(const std::string& name) override { Model().SetDictionaryName(name); }
};

// Installs the viewer as the study editor's tag page.
inline void InstallStudyTagViewer()
{
    SetStudyTagViewerFactory([](QWidget* parent) {
        auto* viewer = new TRQStudyTagViewerAdapter(parent);
        return TRQStudyTagViewerParts{viewer, viewer};
    });
}
