#include "image/dicom/DicomDatasetXml.h"

#include <memory>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "coretal/TextConversions.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"

namespace {

// "0x%04X" of a tag number.
std::string TagNumberAttributeText(Uint16 number)
{
    static const char digits[] = "0123456789ABCDEF";
    const char text[6] = {'0', 'x', digits[(number >> 12) & 0xF], digits[(number >> 8) & 0xF],
                          digits[(number >> 4) & 0xF], digits[number & 0xF]};
    return std::string(text, sizeof text);
}

// The tag's group and element attributes ("0x%04X"), and the VR name when
// one is given, as the attribute list of a new node.
tXmlNodeAttributesPtr TagAttributes(const DcmTagKey& tag, std::uint8_t vr, bool withVr)
{
    static const std::string kGroup = "group", kElement = "element", kVr = "vr";
    auto attributes = std::make_unique<tXmlNodeAttributes>();
    attributes->reserve(withVr ? 3 : 2);
    attributes->push_back(tXmlNodeAttribute{kGroup, TagNumberAttributeText(tag.getGroup())});
    attributes->push_back(tXmlNodeAttribute{kElement, TagNumberAttributeText(tag.getElement())});
    if (withVr)
        attributes->push_back(tXmlNodeAttribute{kVr, VrCodeToName(vr)});
    return attributes;
}

// The slot of a new last child carrying the tag's attributes; valid until the
// parent's child list changes.
const tDicomNodePtr& AppendTagChild(const tDicomNodePtr& parent, const std::string& name, const DcmTagKey& tag,
                                    std::uint8_t vr = 0, bool withVr = false)
{
    const std::size_t pos = parent->AppendChild(name, false, TagAttributes(tag, vr, withVr));
    const tDicomNodePtr& child = (*parent->GetChildren())[pos];
    child->SetModified(true);
    return child;
}

// The palette colour lookup tables of the image pixel module (0028,1101-1103
// descriptors and 0028,1201-1203 data), which the image XML leaves out.
bool IsPaletteLutTag(const DcmTagKey& tag)
{
    if (tag.getGroup() != 0x0028)
        return false;
    const Uint16 element = tag.getElement();
    return (element >= 0x1101 && element <= 0x1103) || (element >= 0x1201 && element <= 0x1203);
}

bool HasBytesAbove7F(const std::string& text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return (any & 0x80) != 0;
}

// The value text of an element that is no sequence, and its VR as written.
std::string ElementText(DcmElement* element, const std::string& charset, std::uint8_t& vr)
{
    vr = static_cast<std::uint8_t>(element->getTag().getEVR());
    if (!IsStandardVrCode(vr))
        vr = EVR_UN;
    std::string text = DicomElementValueText(*element, vr);
    // Decoded before control bytes are blanked: ISO 2022 escapes are
    // control bytes. ASCII text is UTF-8 as it is.
    if (IsDicomCharacterSetVR(static_cast<DcmEVR>(vr)))
        text = DicomTextToUtf8(text, charset, static_cast<DcmEVR>(vr));
    else if (HasBytesAbove7F(text))
        text = AnsiToUtf8(text);
    return BlankXmlControlBytes(std::move(text));
}

// Appends the item's elements to the node: a dicom_sequence with its
// dicom_items for a sequence, a dicom_tag for any other element except the
// pixel data (and, when asked, the palette lookup tables that are not
// sequences). Texts are decoded by the item's Specific Character Set, or by
// the one its enclosing data set hands down.
bool AppendItemNodes(DcmItem* item, tDicomProgress progress, const tDicomNodePtr& node, bool skipPaletteLuts,
                     const std::string& inheritedCharset)
{
    bool result = false;
    const std::string charset = item ? DicomItemCharacterSet(*item, inheritedCharset) : inheritedCharset;

    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_PixelData) {
            result = true;
            continue;
        }
        if (object->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(object);
            static const std::string kSequenceName = "dicom_sequence", kItemName = "dicom_item";
            const tDicomNodePtr sequenceNode = AppendTagChild(node, kSequenceName, tag);
            for (DcmObject* child = sequence->nextInContainer(nullptr); child;
                 child = sequence->nextInContainer(child)) {
                if (progress) {
                    try {
                        progress();
                    } catch (...) {
                    }
                }
                const std::size_t pos = sequenceNode->AppendChild(kItemName);
                const tDicomNodePtr itemNode = (*sequenceNode->GetChildren())[pos];
                result = AppendItemNodes(static_cast<DcmItem*>(child), progress, itemNode, false, charset);
            }
            continue;
        }
        if (skipPaletteLuts && IsPaletteLutTag(tag)) {
            result = true;
            continue;
        }
        std::uint8_t vr = 0;
        std::string text = ElementText(static_cast<DcmElement*>(object), charset, vr);
        static const std::string kTagName = "dicom_tag";
        const tDicomNodePtr& tagNode = AppendTagChild(node, kTagName, tag, vr, IsStandardVrCode(vr));
        tagNode->SetCDataText(text);
        result = true;
    }
    return result;
}

// Appends a dicom_item node as GetXml writes the one AppendItemNodes fills
// (see there): its opening tag where the output has reached, its children
// each on a line of their own two blanks deeper than indent, its closing tag
// on a line at indent; closed at once without children. A dicom_tag holds
// its text as a CDATA section and is closed at once when that is empty, as is
// a sequence without items.
bool AppendItemNodeText(DcmItem* item, std::string& output, std::string& indent, bool skipPaletteLuts,
                        const std::string& inheritedCharset, const DcmElement* replaced,
                        const std::string* replacement)
{
    bool result = false;
    bool anyChild = false;
    const std::string charset = item ? DicomItemCharacterSet(*item, inheritedCharset) : inheritedCharset;
    output += "<dicom_item>";
    indent.append(2, ' ');
    const auto openTag = [&](const char* name, const DcmTagKey& tag) {
        output += '\n';
        output += indent;
        output += '<';
        output += name;
        output += " group=\"";
        output += TagNumberAttributeText(tag.getGroup());
        output += "\" element=\"";
        output += TagNumberAttributeText(tag.getElement());
        output += '"';
        anyChild = true;
    };
    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_PixelData) {
            result = true;
            continue;
        }
        if (object->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(object);
            openTag("dicom_sequence", tag);
            output += '>';
            bool anyItem = false;
            indent.append(2, ' ');
            for (DcmObject* child = sequence->nextInContainer(nullptr); child;
                 child = sequence->nextInContainer(child)) {
                anyItem = true;
                output += '\n';
                output += indent;
                result = AppendItemNodeText(static_cast<DcmItem*>(child), output, indent, false, charset, nullptr,
                                            nullptr);
            }
            indent.resize(indent.size() - 2);
            if (anyItem) {
                output += '\n';
                output += indent;
                output += "</dicom_sequence>";
            } else {
                output.back() = '/';
                output += '>';
            }
            continue;
        }
        if (skipPaletteLuts && IsPaletteLutTag(tag)) {
            result = true;
            continue;
        }
        std::uint8_t vr = 0;
        std::string text = ElementText(static_cast<DcmElement*>(object), charset, vr);
        if (replacement && object == replaced)
            text = *replacement;
        openTag("dicom_tag", tag);
        if (IsStandardVrCode(vr)) {
            output += " vr=\"";
            output += VrCodeToName(vr);
            output += '"';
        }
        if (text.empty()) {
            output += "/>";
        } else {
            output += "><![CDATA[";
            AppendEscapedXmlText(output, text);
            output += "]]>\n";
            output += indent;
            output += "</dicom_tag>";
        }
        result = true;
    }
    indent.resize(indent.size() - 2);
    if (anyChild) {
        output += '\n';
        output += indent;
        output += "</dicom_item>";
    } else {
        output.back() = '/';
        output += '>';
    }
    return result;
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
    // text form. The palette lookup tables of the item itself are left out
    // while it is built.
    result = tDicomNodePtr(new CXmlTreeNode("dicom_item"));
    return AppendItemNodes(item, progress, result, true, std::string());
}

bool DatasetToDicomXml(DcmItem* item, std::string& xmlText, tDicomProgress progress, CSafePtr<CXmlTreeNode> node)
{
    if (!node.IsValid()) {
        tDicomNodePtr tree;
        const bool ok = DatasetToDicomXmlTree(item, progress, tree);
        xmlText = tree->GetXml();
        return ok;
    }
    return AppendItemNodes(item, progress, node, false, std::string());
}

bool SequenceItemToDicomXmlTree(DcmItem* item, const std::string& inheritedCharset, CSafePtr<CXmlTreeNode>& result)
{
    result = tDicomNodePtr(new CXmlTreeNode("dicom_item"));
    return AppendItemNodes(item, nullptr, result, false, inheritedCharset);
}

bool AppendDicomItemXml(DcmItem* item, std::string& output, const std::string& indent, const DcmElement* replaced,
                        const std::string* replacement)
{
    std::string level = indent;
    return AppendItemNodeText(item, output, level, true, std::string(), replaced, replacement);
}

std::string DicomElementXmlText(DcmElement* element, const std::string& charset)
{
    std::uint8_t vr = 0;
    return ElementText(element, charset, vr);
}

std::string SequenceItemValueText(DcmItem& item, const DcmTagKey& tag, const std::string& inheritedCharset)
{
    // The first element of the tag, as the XML's first dicom_tag of it.
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        if (object->getTag() != tag)
            continue;
        if (tag == DCM_PixelData || object->ident() == EVR_SQ)
            return std::string();
        std::uint8_t vr = static_cast<std::uint8_t>(object->getTag().getEVR());
        if (!IsStandardVrCode(vr))
            vr = EVR_UN;
        // Only texts of the character set's VRs are decoded by it.
        const std::string charset = IsDicomCharacterSetVR(static_cast<DcmEVR>(vr))
                                        ? DicomItemCharacterSet(item, inheritedCharset)
                                        : std::string();
        return ElementText(static_cast<DcmElement*>(object), charset, vr);
    }
    return std::string();
}
