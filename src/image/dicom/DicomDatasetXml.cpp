#include "image/dicom/DicomDatasetXml.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"

namespace {

tDicomNodePtr AppendNamedChild(const tDicomNodePtr& parent, const char* name)
{
    const std::size_t pos = parent->AppendChild(name);
    return parent->GetChildAt(pos);
}

void SetTagAttributes(const tDicomNodePtr& node, const DcmTagKey& tag)
{
    node->AttributeValueRef("group") = TagNumberToText(tag.getGroup(), true);
    node->SetModified(true);
    node->AttributeValueRef("element") = TagNumberToText(tag.getElement(), true);
    node->SetModified(true);
}

}  // namespace

std::string BlankXmlControlBytes(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            c = ' ';
    }
    return text;
}

bool DatasetToDicomXml(DcmItem* item, std::string& xmlText, tDicomProgress progress, CSafePtr<CXmlTreeNode> node)
{
    bool result = false;
    const bool ownRoot = !node.IsValid();
    if (ownRoot)
        node = tDicomNodePtr(new CXmlTreeNode("dicom_item"));

    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_PixelData) {
            result = true;
            continue;
        }
        if (object->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(object);
            tDicomNodePtr sequenceNode = AppendNamedChild(node, "dicom_sequence");
            SetTagAttributes(sequenceNode, tag);
            for (DcmObject* child = sequence->nextInContainer(nullptr); child;
                 child = sequence->nextInContainer(child)) {
                if (progress) {
                    try {
                        progress();
                    } catch (...) {
                    }
                }
                tDicomNodePtr itemNode = AppendNamedChild(sequenceNode, "dicom_item");
                std::string scratch;
                result = DatasetToDicomXml(static_cast<DcmItem*>(child), scratch, progress, itemNode);
            }
            continue;
        }
        auto* element = static_cast<DcmElement*>(object);
        std::uint8_t vr = static_cast<std::uint8_t>(object->getTag().getEVR());
        if (!IsStandardVrCode(vr))
            vr = EVR_UN;
        const std::string text = BlankXmlControlBytes(DicomElementValueText(*element, vr));
        tDicomNodePtr tagNode = AppendNamedChild(node, "dicom_tag");
        SetDicomTagText(tagNode, text);
        SetTagAttributes(tagNode, tag);
        if (IsStandardVrCode(vr)) {
            tagNode->AttributeValueRef("vr") = VrCodeToName(vr);
            tagNode->SetModified(true);
        }
        result = true;
    }

    if (ownRoot) {
        // Written, parsed and written again, so that the text is exactly what
        // a reader of the XML gets.
        const std::string text = BlankXmlControlBytes(node->GetXml());
        tDicomNodePtr fresh(new CXmlTreeNode());
        if (!fresh->ParseXml(text, false))
            fresh = tDicomNodePtr(new CXmlTreeNode("dicom_item"));
        RemovePaletteLutTags(fresh);
        xmlText = fresh->GetXml();
    }
    return result;
}
