#include "image/dicom/DicomDatasetXml.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "coretal/TextConversions.h"
#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"

namespace {

// The slot of a new last child; valid until the parent's child list changes.
const tDicomNodePtr& AppendNamedChild(const tDicomNodePtr& parent, const char* name)
{
    const std::size_t pos = parent->AppendChild(name);
    return (*parent->GetChildren())[pos];
}

void SetTagAttributes(const tDicomNodePtr& node, const DcmTagKey& tag)
{
    node->AttributeValueRef("group") = TagNumberToText(tag.getGroup(), true);
    node->SetModified(true);
    node->AttributeValueRef("element") = TagNumberToText(tag.getElement(), true);
    node->SetModified(true);
}

bool IsAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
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

bool DatasetToDicomXmlTree(DcmItem* item, tDicomProgress progress, CSafePtr<CXmlTreeNode>& result)
{
    // Values are stored as a reader of the XML text would get them (UTF-8,
    // no bytes that XML cannot carry), so the tree needs no trip through its
    // text form.
    result = tDicomNodePtr(new CXmlTreeNode("dicom_item"));
    std::string unused;
    const bool ok = DatasetToDicomXml(item, unused, progress, result);
    RemovePaletteLutTags(result);
    return ok;
}

bool DatasetToDicomXml(DcmItem* item, std::string& xmlText, tDicomProgress progress, CSafePtr<CXmlTreeNode> node)
{
    if (!node.IsValid()) {
        tDicomNodePtr tree;
        const bool ok = DatasetToDicomXmlTree(item, progress, tree);
        xmlText = tree->GetXml();
        return ok;
    }
    bool result = false;

    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_PixelData) {
            result = true;
            continue;
        }
        if (object->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(object);
            const tDicomNodePtr sequenceNode = AppendNamedChild(node, "dicom_sequence");
            SetTagAttributes(sequenceNode, tag);
            for (DcmObject* child = sequence->nextInContainer(nullptr); child;
                 child = sequence->nextInContainer(child)) {
                if (progress) {
                    try {
                        progress();
                    } catch (...) {
                    }
                }
                const tDicomNodePtr itemNode = AppendNamedChild(sequenceNode, "dicom_item");
                std::string scratch;
                result = DatasetToDicomXml(static_cast<DcmItem*>(child), scratch, progress, itemNode);
            }
            continue;
        }
        auto* element = static_cast<DcmElement*>(object);
        std::uint8_t vr = static_cast<std::uint8_t>(object->getTag().getEVR());
        if (!IsStandardVrCode(vr))
            vr = EVR_UN;
        std::string text = BlankXmlControlBytes(DicomElementValueText(*element, vr));
        if (!IsAscii(text))
            text = AnsiToUtf8(text);
        const tDicomNodePtr& tagNode = AppendNamedChild(node, "dicom_tag");
        tagNode->SetCDataText(text);
        SetTagAttributes(tagNode, tag);
        if (IsStandardVrCode(vr)) {
            tagNode->AttributeValueRef("vr") = VrCodeToName(vr);
            tagNode->SetModified(true);
        }
        result = true;
    }
    return result;
}
