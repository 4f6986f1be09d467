#include "image/dicom/DicomDatasetXml.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

// "0x%04X" of a tag number, written at out; the end of the six characters.
char* WriteTagNumber(char* out, Uint16 number)
{
    static const char digits[] = "0123456789ABCDEF";
    out[0] = '0';
    out[1] = 'x';
    out[2] = digits[(number >> 12) & 0xF];
    out[3] = digits[(number >> 8) & 0xF];
    out[4] = digits[(number >> 4) & 0xF];
    out[5] = digits[number & 0xF];
    return out + 6;
}

std::string TagNumberAttributeText(Uint16 number)
{
    char text[6];
    WriteTagNumber(text, number);
    return std::string(text, sizeof text);
}

char* WriteText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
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
// The VR an element that is no sequence is written with.
std::uint8_t ElementVr(DcmElement* element)
{
    const auto vr = static_cast<std::uint8_t>(element->getTag().getEVR());
    return IsStandardVrCode(vr) ? vr : static_cast<std::uint8_t>(EVR_UN);
}

std::string ElementText(DcmElement* element, const std::string& charset, std::uint8_t& vr)
{
    vr = ElementVr(element);
    std::string text = DicomElementValueText(*element, vr);
    // Decoded before control bytes are blanked: ISO 2022 escapes are
    // control bytes. ASCII text is UTF-8 as it is.
    if (IsDicomCharacterSetVR(static_cast<DcmEVR>(vr)))
        text = DicomTextToUtf8(std::move(text), charset, static_cast<DcmEVR>(vr));
    else if (HasBytesAbove7F(text))
        text = AnsiToUtf8(text);
    return BlankXmlControlBytes(std::move(text));
}

// A binary value too long for the XML (kMaxDicomXmlBinaryBytes).
bool IsBulkBinaryValue(const DcmObject& object)
{
    switch (object.ident()) {
    case EVR_OB:
    case EVR_OW:
    case EVR_OD:
    case EVR_OF:
    case EVR_OL:
    case EVR_OV:
    case EVR_ox:
    case EVR_UN:
    case EVR_UNKNOWN:
    case EVR_UNKNOWN2B:
        return object.getLengthField() > kMaxDicomXmlBinaryBytes;
    default:
        return false;
    }
}

bool WalkResultAfter(DcmObject* object, bool result);

// WalkItem's result for the item, without walking it through a sink.
bool WalkItemResult(DcmItem* item)
{
    bool result = false;
    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object))
        result = WalkResultAfter(object, result);
    return result;
}

// WalkItem's result once it has visited the object, `result` the one before
// it: a sequence gives the result of its last item (the items before it
// are overruled), or leaves the result as it was without items.
bool WalkResultAfter(DcmObject* object, bool result)
{
    if (object->getTag() == DCM_PixelData || object->ident() != EVR_SQ)
        return true;
    DcmObject* last = nullptr;
    auto* sequence = static_cast<DcmSequenceOfItems*>(object);
    for (DcmObject* child = sequence->nextInContainer(nullptr); child; child = sequence->nextInContainer(child))
        last = child;
    return last ? WalkItemResult(static_cast<DcmItem*>(last)) : result;
}

// Hands the item's elements to the sink in order: a sequence with its items
// (each walked in turn), any other element except the pixel data and bulk
// binary values (and, when
// asked, the palette lookup tables that are not sequences) with its value
// text. Texts are decoded by the item's Specific Character Set, or by the one
// its enclosing data set hands down. The result: true when the last element
// visited was the pixel data or an element other than a sequence; for a
// sequence, the result of its last item, or the result before it when it
// has none; false for an item without elements. A sink that gives its own
// text for an element (Replaces) is handed that element without its text.
// ownCharset, when given, is the item's character set as
// DicomItemCharacterSet gives it. An element the sink leaves out (LeavesOut)
// is not handed to it, but counts for the result as if it were.
template <class Sink>
bool WalkItem(DcmItem* item, Sink& sink, bool skipPaletteLuts, const std::string& inheritedCharset,
              const std::string* ownCharset = nullptr)
{
    bool result = false;
    const std::string charset =
        ownCharset ? *ownCharset : item ? DicomItemCharacterSet(*item, inheritedCharset) : inheritedCharset;
    for (DcmObject* object = item ? item->nextInContainer(nullptr) : nullptr; object;
         object = item->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        // An element the sink leaves out counts as the walk would count it.
        if (sink.LeavesOut(tag)) {
            result = WalkResultAfter(object, result);
            continue;
        }
        if (tag == DCM_PixelData) {
            result = true;
            continue;
        }
        if (object->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(object);
            sink.OpenSequence(tag);
            for (DcmObject* child = sequence->nextInContainer(nullptr); child;
                 child = sequence->nextInContainer(child)) {
                sink.OpenItem();
                result = WalkItem(static_cast<DcmItem*>(child), sink, false, charset);
                sink.CloseItem();
            }
            sink.CloseSequence();
            continue;
        }
        if ((skipPaletteLuts && IsPaletteLutTag(tag)) || IsBulkBinaryValue(*object)) {
            result = true;
            continue;
        }
        std::uint8_t vr = 0;
        std::string text;
        if (sink.Replaces(object))
            vr = ElementVr(static_cast<DcmElement*>(object));
        else
            text = ElementText(static_cast<DcmElement*>(object), charset, vr);
        sink.Element(object, tag, vr, std::move(text));
        result = true;
    }
    return result;
}

// Builds the nodes: a dicom_sequence with its dicom_items for a sequence, a
// dicom_tag for any other element, below the node the walk starts in. The
// elements of the walk's own level that `leaveOut` names are left out, and
// one element's text can be given in place of its own.
class NodeSink {
public:
    NodeSink(const tDicomNodePtr& node, tDicomProgress progress, bool (*leaveOut)(const DcmTagKey&) = nullptr,
             const DcmElement* replaced = nullptr, const std::string* replacement = nullptr)
        : Progress(std::move(progress)), LeaveOut(leaveOut), Replaced(replaced), Replacement(replacement)
    {
        Nodes.push_back(node);
    }

    bool LeavesOut(const DcmTagKey& tag) const { return LeaveOut && Nodes.size() == 1 && LeaveOut(tag); }

    void OpenSequence(const DcmTagKey& tag)
    {
        static const std::string kSequenceName = "dicom_sequence";
        Nodes.push_back(AppendTagChild(Nodes.back(), kSequenceName, tag));
    }
    void OpenItem()
    {
        if (Progress) {
            try {
                Progress();
            } catch (...) {
            }
        }
        static const std::string kItemName = "dicom_item";
        const tDicomNodePtr& sequence = Nodes.back();
        const std::size_t pos = sequence->AppendChild(kItemName);
        Nodes.push_back((*sequence->GetChildren())[pos]);
    }
    void CloseItem() { Nodes.pop_back(); }
    void CloseSequence() { Nodes.pop_back(); }
    bool Replaces(const DcmObject* object) const { return Replacement && object == Replaced; }
    void Element(const DcmObject* object, const DcmTagKey& tag, std::uint8_t vr, std::string text)
    {
        static const std::string kTagName = "dicom_tag";
        const tDicomNodePtr& tagNode = AppendTagChild(Nodes.back(), kTagName, tag, vr, IsStandardVrCode(vr));
        tagNode->SetCDataText(Replaces(object) ? *Replacement : text);
    }

private:
    tDicomProgress Progress;
    bool (*LeaveOut)(const DcmTagKey&);
    const DcmElement* Replaced;
    const std::string* Replacement;
    std::vector<tDicomNodePtr> Nodes;
};

// Writes the text GetXml gives for the nodes NodeSink builds: each child on a
// line of its own two blanks deeper than its parent, closing tags on a line
// at the parent's depth; an element without children closed at once. A
// dicom_tag holds its text as a CDATA section and is closed at once when
// that is empty. One element's text can be given in place of its own.
class TextSink {
public:
    TextSink(std::string& output, std::string indent, const DcmElement* replaced, const std::string* replacement)
        : Output(output), Line("\n" + indent), Replaced(replaced), Replacement(replacement)
    {
        SetTagEnd();
    }

    // A dicom_item's opening tag where the output has reached.
    void OpenItem()
    {
        if (!Open.empty() && Open.back().sequence) {
            Open.back().anyChild = true;
            NewLine();
        }
        Output += "<dicom_item>";
        Deeper();
        Open.push_back(Level{false, false});
    }
    void CloseItem() { Close("</dicom_item>"); }
    void OpenSequence(const DcmTagKey& tag)
    {
        char head[96];
        char* end = WriteTagHead(head, "dicom_sequence", tag);
        *end++ = '>';
        NewLine();
        Output.append(head, static_cast<std::size_t>(end - head));
        Deeper();
        Open.push_back(Level{true, false});
    }
    void CloseSequence() { Close("</dicom_sequence>"); }
    bool LeavesOut(const DcmTagKey&) const { return false; }
    bool Replaces(const DcmObject* object) const { return Replacement && object == Replaced; }
    void Element(const DcmObject* object, const DcmTagKey& tag, std::uint8_t vr, std::string text)
    {
        const std::string& value = Replaces(object) ? *Replacement : text;
        // The opening tag with its attributes in one piece.
        char head[96];
        char* end = WriteTagHead(head, "dicom_tag", tag);
        if (IsStandardVrCode(vr)) {
            end = WriteText(end, " vr=\"");
            end = WriteText(end, VrCodeName(vr));
            *end++ = '"';
        }
        if (value.empty()) {
            end = WriteText(end, "/>");
            NewLine();
            Output.append(head, static_cast<std::size_t>(end - head));
            return;
        }
        end = WriteText(end, "><![CDATA[");
        NewLine();
        Output.append(head, static_cast<std::size_t>(end - head));
        AppendEscapedXmlText(Output, value);
        Output += TagEnd;
    }

private:
    struct Level {
        bool sequence;
        bool anyChild;
    };

    void NewLine() { Output += Line; }
    // The indentation two blanks deeper or shallower.
    void Deeper()
    {
        Line.append(2, ' ');
        SetTagEnd();
    }
    void Shallower()
    {
        Line.resize(Line.size() - 2);
        SetTagEnd();
    }
    void SetTagEnd()
    {
        TagEnd.assign("]]>");
        TagEnd += Line;
        TagEnd += "</dicom_tag>";
    }
    // '<', the name and the tag's attributes at out (room for 40 characters
    // beyond the name); the end of them. The parent has a child now.
    char* WriteTagHead(char* out, std::string_view name, const DcmTagKey& tag)
    {
        Open.back().anyChild = true;
        *out++ = '<';
        out = WriteText(out, name);
        out = WriteText(out, " group=\"");
        out = WriteTagNumber(out, tag.getGroup());
        out = WriteText(out, "\" element=\"");
        out = WriteTagNumber(out, tag.getElement());
        *out++ = '"';
        return out;
    }
    void Close(const char* closing)
    {
        Shallower();
        const bool anyChild = Open.back().anyChild;
        Open.pop_back();
        if (anyChild) {
            NewLine();
            Output += closing;
        } else {
            Output.back() = '/';
            Output += '>';
        }
    }

    std::string& Output;
    // A line end and the indentation of the current depth, and what closes a
    // dicom_tag with text there.
    std::string Line;
    std::string TagEnd;
    const DcmElement* Replaced;
    const std::string* Replacement;
    std::vector<Level> Open;
};

bool AppendItemNodes(DcmItem* item, tDicomProgress progress, const tDicomNodePtr& node, bool skipPaletteLuts,
                     const std::string& inheritedCharset)
{
    NodeSink sink(node, std::move(progress));
    return WalkItem(item, sink, skipPaletteLuts, inheritedCharset);
}

}  // namespace

std::string BlankXmlControlBytes(std::string text)
{
    // Values seldom hold control bytes: eight bytes at a time are checked for
    // any below 0x20 (tab and line ends included), and only such a block is
    // looked at byte by byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    char* const begin = text.data();
    char* const end = begin + text.size();
    char* block = begin;
    const auto blank = [](char* from, char* to) {
        for (char* p = from; p < to; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                *p = ' ';
        }
    };
    for (; end - block >= 8; block += 8) {
        std::uint64_t word;
        std::memcpy(&word, block, sizeof word);
        // A high bit for each byte below 0x20 (and maybe for bytes above
        // 0x7F, which the byte loop then passes over).
        if (((word - kOnes * 0x20) & ~word & kHighs) != 0)
            blank(block, block + 8);
    }
    blank(block, end);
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

bool DatasetToDicomXmlTreeWithout(DcmItem* item, bool (*leaveOut)(const DcmTagKey&), const DcmElement* replaced,
                                  const std::string* replacement, const std::string* charset,
                                  CSafePtr<CXmlTreeNode>& result)
{
    result = tDicomNodePtr(new CXmlTreeNode("dicom_item"));
    NodeSink sink(result, nullptr, leaveOut, replaced, replacement);
    return WalkItem(item, sink, true, std::string(), charset);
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
                        const std::string* replacement, const std::string* charset)
{
    TextSink sink(output, indent, replaced, replacement);
    sink.OpenItem();
    const bool result = WalkItem(item, sink, true, std::string(), charset);
    sink.CloseItem();
    return result;
}

std::string DicomElementXmlText(DcmElement* element, const std::string& charset)
{
    std::uint8_t vr = 0;
    return ElementText(element, charset, vr);
}

bool DicomElementXmlHexBytes(DcmElement* element, const std::uint8_t*& bytes, unsigned long& count)
{
    // Hexadecimal digits are ASCII without control bytes: the text is the
    // value text as it stands.
    return DicomElementHexBytes(*element, ElementVr(element), bytes, count);
}

std::string SequenceItemValueText(DcmItem& item, const DcmTagKey& tag, const std::string& inheritedCharset)
{
    // The first element of the tag, as the XML's first dicom_tag of it.
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        if (object->getTag() != tag)
            continue;
        if (tag == DCM_PixelData || object->ident() == EVR_SQ)
            return std::string();
        std::uint8_t vr = ElementVr(static_cast<DcmElement*>(object));
        // Only texts of the character set's VRs are decoded by it.
        const std::string charset = IsDicomCharacterSetVR(static_cast<DcmEVR>(vr))
                                        ? DicomItemCharacterSet(item, inheritedCharset)
                                        : std::string();
        return ElementText(static_cast<DcmElement*>(object), charset, vr);
    }
    return std::string();
}
