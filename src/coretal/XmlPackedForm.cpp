// The packed form of a node: for each node its flags, name and own text, its
// tag attributes and its children, lengths and counts as variable-length
// numbers (seven bits a byte), the children following their parent. An own
// text that is a GUID in lower case (8-4-4-4-12 hexadecimal digits, as the
// records write their identities) is held as its 16 bytes, and a name of the
// table below (the names the program's own records use most) as its number.

#include "coretal/XmlTreeNode.h"

#include "coretal/XmlPackedTemplate.h"

#include "coretal/GuidText.h"
#include "coretal/SameBytes.h"
#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlRepeatedNames.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

enum : unsigned char {
    kPackedModified = 1,
    kPackedAttributeChild = 2,
    kPackedCData = 4,
    kPackedAttributeList = 8,
    kPackedChildList = 16,
    kPackedGuidValue = 32,
    kPackedCommonName = 64,
    kPackedKnownFlags = 127,
};

// At most 256 names. The packed form lives in memory only, so the table may
// change from one build to the next.
constexpr std::string_view kCommonNames[] = {
    "image", "general", "modality", "date_of_image", "time_of_image", "image_guid", "temp_data", "file_format",
    "image_series", "guid", "date_of_series", "time_of_series", "study_guid", "DICOM_uid", "closing_accepted",
    "saved_orientation", "saved_frames", "index_in_series", "orig_index_in_series", "frame_count", "group_guid",
    "index_in_group", "group_image_count", "image_bookmarked", "image_notes", "series_notes", "image_id",
    "capture_id", "source_id", "source", "device_data", "vdds_info", "teeth", "tooth", "width", "height", "depth",
    "volume_size", "slice_index", "slice_order", "slice_sum_thickness", "save_status", "received_from", "read_only",
    "patient_orientation_vert", "patient_orientation_horz", "capture_orientation", "is_non_existing",
    "is_unloaded_image", "frame_of_reference_uid", "dicom_instance_uid", "creator", "version", "name", "number",
    "last_saver", "temp_images", "frame_image_xmls", "frame_image_xml", "imaging_mode", "aec_used",
    "center_layer_distance", "irradiation_event_uid", "slice_dicom_instance_uids", "ignore_in_reconstruction",
    "vt_study_guid", "patient_guid", "status", "date", "time", "short_description", "DICOM_instance_uid",
    "first_name", "last_name", "patient_id", "date_of_birth", "sex", "NewestImage", "dicom_data", "dicom_item",
};
static_assert(std::size(kCommonNames) <= 256, "a name's number takes one byte");

// The names' numbers in a small open table, looked up by a hash of the
// length and three of the bytes (the lookup runs for every node packed).
class CCommonNameTable {
public:
    CCommonNameTable()
    {
        Slots.fill(-1);
        for (std::size_t i = 0; i < std::size(kCommonNames); ++i) {
            std::size_t slot = Hash(kCommonNames[i]);
            while (Slots[slot] >= 0) {
                slot = (slot + 1) % kSlots;
            }
            Slots[slot] = static_cast<short>(i);
        }
    }
    int Find(std::string_view name) const
    {
        if (name.empty()) {
            return -1;
        }
        for (std::size_t slot = Hash(name);; slot = (slot + 1) % kSlots) {
            const short number = Slots[slot];
            if (number < 0) {
                return -1;
            }
            const std::string_view common = kCommonNames[static_cast<std::size_t>(number)];
            // (Compared in words: a name looked up is mostly found.)
            if (common.size() == name.size() && SameBytes(common.data(), name.data(), name.size())) {
                return number;
            }
        }
    }

private:
    static constexpr std::size_t kSlots = 512;
    static std::size_t Hash(std::string_view name)
    {
        const auto byte = [&name](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
        return (name.size() * 157 + byte(0) * 31 + byte(name.size() / 2) * 7 + byte(name.size() - 1)) % kSlots;
    }
    std::array<short, kSlots> Slots{};
};

int CommonNameNumber(std::string_view name)
{
    static const CCommonNameTable table;
    return table.Find(name);
}

bool TakeGuid(std::string_view& in, std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    if (in.size() < 16) {
        return false;
    }
    text.clear();
    text.reserve(kGuidTextLength);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        const auto byte = static_cast<unsigned char>(in[i]);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    in.remove_prefix(16);
    return true;
}

// A count at `at`, seven bits a byte, the low ones first (at most ten
// bytes); the position after it.
inline char* WriteCount(char* at, std::size_t value)
{
    while (value >= 0x80) {
        *at++ = static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

void PutCount(std::string& out, std::size_t value)
{
    char bytes[10];
    out.append(bytes, static_cast<std::size_t>(WriteCount(bytes, value) - bytes));
}

void PutText(std::string& out, std::string_view text)
{
    PutCount(out, text.size());
    out.append(text);
}

// The bytes of a text at `at`, after its length; the position after them.
inline char* WriteText(char* at, std::string_view text)
{
    at = WriteCount(at, text.size());
    // (An empty text may have no bytes at all.)
    if (!text.empty()) {
        std::memcpy(at, text.data(), text.size());
    }
    return at + text.size();
}

// The notes of this thread's packing, while a CPackedTextNotes lives.
thread_local std::vector<TPackedTextNote>* tPackedTextNotes = nullptr;

// A node's record up to its child count: the flags given (the text's and the
// name's forms added), the name or its common number, the text or its GUID
// bytes, the tag attributes when the flags say there is a list.
// (`number`: the name's number, kLookUpName to look it up.)
constexpr int kLookUpName = -2;
void PutHeader(std::string& out, unsigned char flags, std::string_view name, std::string_view value,
               const tXmlNodeAttributes* attributes, int number = kLookUpName)
{
    // A GUID's bytes stand for its text only in lower case (the text read
    // back is written so).
    unsigned char guidBytes[16];
    const bool guid = GuidTextBytes(value, guidBytes, true);
    flags |= guid ? kPackedGuidValue : 0;
    if (number == kLookUpName) {
        number = CommonNameNumber(name);
    }
    flags |= number >= 0 ? kPackedCommonName : 0;
    // The bytes are written into a buffer and appended at once, instead of
    // a check of the text's room for every byte and piece (the start packs
    // some 17 records a file): most names and texts are short, and the
    // buffer is on the stack for them (up to 117 bytes each, with room for
    // the longest counts).
    const std::size_t most = 1 + (number >= 0 ? 1 : 10 + name.size()) + (guid ? 16 : 10 + value.size());
    char local[256];
    std::unique_ptr<char[]> large;
    if (most > sizeof(local)) {
        large = std::make_unique_for_overwrite<char[]>(most);
    }
    char* const buffer = large ? large.get() : local;
    char* next = buffer;
    *next++ = static_cast<char>(flags);
    if (number >= 0) {
        *next++ = static_cast<char>(number);
    } else {
        next = WriteText(next, name);
    }
    char* const textAt = next;
    if (guid) {
        std::memcpy(next, guidBytes, 16);
        next += 16;
    } else {
        next = WriteText(next, value);
    }
    if (tPackedTextNotes) {
        TPackedTextNote note;
        note.FlagsAt = out.size();
        note.TextAt = out.size() + static_cast<std::size_t>(textAt - buffer);
        note.TextEnd = out.size() + static_cast<std::size_t>(next - buffer);
        note.TextAddress = reinterpret_cast<std::uintptr_t>(value.data());
        note.TextSize = value.size();
        tPackedTextNotes->push_back(note);
    }
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (attributes && (flags & kPackedAttributeList) != 0) {
        PutCount(out, attributes->size());
        for (const tXmlNodeAttribute& attribute : *attributes) {
            PutText(out, attribute.Name);
            PutText(out, attribute.Value);
        }
    }
}

bool TakeCount(std::string_view& in, std::size_t& value)
{
    value = 0;
    for (unsigned shift = 0; shift < 8 * sizeof(std::size_t); shift += 7) {
        if (in.empty()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= static_cast<std::size_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

bool TakeText(std::string_view& in, std::string& text)
{
    std::size_t size = 0;
    if (!TakeCount(in, size) || size > in.size()) {
        return false;
    }
    text.assign(in.data(), size);
    in.remove_prefix(size);
    return true;
}

// ---- Packing as read back ----
// ParseXml(GetXml(), false) gives the same nodes again for a tree whose texts
// are printable ASCII (nothing converted, dropped or made an entity that
// reads back otherwise), whose element texts have no blanks at their ends
// (the reader trims them), whose names are plain XML names, and which holds
// no mixed content, text nodes, CDATA or elements the reader would take for
// attribute children. Of the flags, the reader marks modified the document
// element and every element with text, tag attributes or children, and it
// makes no empty lists.

constexpr int kMaxPackAsReadDepth = 200;

// Eight bytes at a time (the check runs over every text packed): a byte
// outside 0x20-0x7e sets the high bit of its place in one of the three words
// below, and a borrow or carry that crosses into the next byte comes only
// from such a byte. A short text is looked at in a word of spaces.
bool IsPrintableAscii(std::string_view text)
{
    constexpr std::uint64_t kLow = 0x2020202020202020u, kOne = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto printable = [](std::uint64_t word) { return (((word - kLow) | (word + kOne) | word) & kHigh) == 0; };
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t word = kLow;
    if (size < 8) {
        if (size > 0) {
            std::memcpy(&word, bytes, size);
        }
        return printable(word);
    }
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        std::memcpy(&word, bytes + i, 8);
        if (!printable(word)) {
            return false;
        }
    }
    // The last eight bytes, overlapping those before them.
    std::memcpy(&word, bytes + size - 8, 8);
    return printable(word);
}

bool IsPlainXmlName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) {
            return false;
        }
    }
    return true;
}

// The record of one node as read back: its flags, name, text, tag attributes
// and child count (its children's records follow it).
bool PackRecordAsRead(std::string& out, std::string_view name, std::string_view value,
                      const tXmlNodeAttributes* attributes, bool attributeChild, bool cdata, std::size_t childCount,
                      bool root, int depth)
{
    if (depth > kMaxPackAsReadDepth || cdata) {
        return false;
    }
    if (attributeChild ? name.empty() || !IsPrintableAscii(name) : !IsPlainXmlName(name) || name == "Attribute") {
        return false;
    }
    if (!IsPrintableAscii(value) || (!value.empty() && (value.front() == ' ' || value.back() == ' '))) {
        return false;
    }
    const std::size_t attributeCount = attributes ? attributes->size() : 0;
    for (std::size_t i = 0; i < attributeCount; ++i) {
        const tXmlNodeAttribute& attribute = (*attributes)[i];
        if (!IsPlainXmlName(attribute.Name) || !IsPrintableAscii(attribute.Value) ||
            (attributeChild && attribute.Name == "name")) {
            return false;
        }
    }
    // A name met twice reads back otherwise (the reader refuses the text).
    if (attributeCount > 1) {
        CXmlRepeatedNames names;
        for (std::size_t i = 0; i < attributeCount; ++i) {
            if (!names.Add((*attributes)[i].Name)) {
                return false;
            }
        }
    }
    if (childCount > 0 && !value.empty()) {
        return false;
    }
    unsigned char flags = 0;
    flags |= root || childCount > 0 || !value.empty() || attributeCount > 0 ? kPackedModified : 0;
    flags |= attributeChild ? kPackedAttributeChild : 0;
    flags |= attributeCount > 0 ? kPackedAttributeList : 0;
    flags |= childCount > 0 ? kPackedChildList : 0;
    PutHeader(out, flags, name, value, attributes);
    if (childCount > 0) {
        PutCount(out, childCount);
    }
    return true;
}

bool PackNodeAsRead(const CXmlTreeNode& node, std::string& out, bool root, int depth)
{
    const std::size_t childCount = node.GetChildCount();
    if (!PackRecordAsRead(out, node.GetName(), node.GetOwnValue(), node.GetAttributes(), node.IsAttributeChild(),
                          node.IsCData(), childCount, root, depth)) {
        return false;
    }
    if (childCount > 0) {
        for (const tXmlTreeNodePtr& child : *node.GetChildren()) {
            if (!PackNodeAsRead(*child, out, false, depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

bool PackFlatAsRead(const CXmlFlatBlock& block, int element, std::string& out, bool root, int depth)
{
    if (block.GetAttributeCount(element) != 0) {
        return false;
    }
    if (!PackRecordAsRead(out, block.GetName(element), block.GetOwnValue(element), nullptr,
                          block.IsAttributeChild(element), block.IsCData(element), block.GetChildCount(element), root,
                          depth)) {
        return false;
    }
    for (int child = block.GetFirstChild(element); child != CXmlFlatBlock::kNone;
         child = block.GetNextSibling(child)) {
        if (!PackFlatAsRead(block, child, out, false, depth + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CXmlFlatBlock::PackAsReadInto(std::string& out, int element, int depth) const
{
    return PackFlatAsRead(*this, element, out, depth == 0, depth);
}

void CXmlTreeNode::PackInto(std::string& out) const
{
    PackHeaderInto(out, m_bModified, m_pChildren != nullptr);
    if (m_pChildren) {
        PutCount(out, m_pChildren->size());
        for (const tXmlTreeNodePtr& child : *m_pChildren) {
            child->PackInto(out);
        }
    }
}

void CXmlTreeNode::PackHeaderInto(std::string& out, bool modified, bool childList) const
{
    unsigned char flags = 0;
    flags |= modified ? kPackedModified : 0;
    flags |= m_bAttributeChild ? kPackedAttributeChild : 0;
    flags |= m_bCData ? kPackedCData : 0;
    flags |= m_pAttributes ? kPackedAttributeList : 0;
    flags |= childList ? kPackedChildList : 0;
    PutHeader(out, flags, m_Name, m_Value, m_pAttributes.get());
}

void CXmlTreeNode::PackPlainNodeHeader(std::string& out, std::string_view name, std::string_view value, bool modified,
                                       bool attributeChild, bool childList, std::size_t childCount)
{
    PackPlainNodeHeader(out, name, CommonNameNumber(name), value, modified, attributeChild, childList, childCount);
}

void CXmlTreeNode::PackPlainNodeHeader(std::string& out, std::string_view name, int nameNumber,
                                       std::string_view value, bool modified, bool attributeChild, bool childList,
                                       std::size_t childCount)
{
    unsigned char flags = 0;
    flags |= modified ? kPackedModified : 0;
    flags |= attributeChild ? kPackedAttributeChild : 0;
    flags |= childList ? kPackedChildList : 0;
    PutHeader(out, flags, name, value, nullptr, nameNumber < 0 ? -1 : nameNumber);
    if (childList) {
        PutCount(out, childCount);
    }
}

int CXmlTreeNode::PackedNameNumber(std::string_view name) { return CommonNameNumber(name); }

std::string CXmlTreeNode::PackWithAttributeChildText(const std::string& name, const std::string& text) const
{
    std::string out;
    out.reserve(256);
    std::size_t pos = 0;
    const bool found = FindChild(name, true, nullptr, 0, pos);
    // Appending the child marks this node modified and gives it a list.
    PackHeaderInto(out, m_bModified || !found, m_pChildren || !found);
    const std::size_t count = GetChildCount();
    if (m_pChildren || !found) {
        PutCount(out, count + (found ? 0 : 1));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const CXmlTreeNode& child = *(*m_pChildren)[i];
        if (!found || i != pos) {
            child.PackInto(out);
            continue;
        }
        // The child as SetText leaves it: its tag attributes and flags, its
        // children dropped unless the text is already its own alone.
        CXmlTreeNode edited(child.m_Name, true);
        if (child.m_pAttributes) {
            edited.m_pAttributes = std::make_unique<tXmlNodeAttributes>(*child.m_pAttributes);
        }
        edited.m_Value = child.m_Value;
        edited.m_bCData = child.m_bCData;
        edited.m_bModified = child.m_bModified;
        if (child.m_pChildren) {
            edited.m_pChildren = std::make_unique<tXmlTreeNodeList>();
        }
        edited.SetText(text);
        edited.PackInto(out);
    }
    if (!found) {
        CXmlTreeNode added(name, true);
        added.SetText(text);
        added.PackInto(out);
    }
    return out;
}

bool CXmlTreeNode::PackAsReadInto(std::string& out, int depth) const
{
    return PackNodeAsRead(*this, out, depth == 0, depth);
}

bool CXmlTreeNode::PackRecordAsReadInto(std::string& out, std::string_view name, std::string_view value,
                                        const tXmlNodeAttributes* attributes, bool attributeChild,
                                        std::size_t childCount, int depth)
{
    return PackRecordAsRead(out, name, value, attributes, attributeChild, false, childCount, depth == 0, depth);
}

bool CXmlTreeNode::PackAsRead(std::string& out) const
{
    out.clear();
    out.reserve(512);
    if (!PackNodeAsRead(*this, out, true, 0)) {
        out.clear();
        return false;
    }
    return true;
}

std::string CXmlTreeNode::Pack() const
{
    std::string out;
    PackInto(out);
    out.shrink_to_fit();
    return out;
}

bool CXmlTreeNode::UnpackFrom(std::string_view& in, int depth)
{
    if (in.empty() || depth > kMaxXmlDepth) {
        return false;
    }
    const auto flags = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    if ((flags & ~kPackedKnownFlags) != 0) {
        return false;
    }
    if ((flags & kPackedCommonName) != 0) {
        if (in.empty() || static_cast<unsigned char>(in.front()) >= std::size(kCommonNames)) {
            return false;
        }
        m_Name = kCommonNames[static_cast<unsigned char>(in.front())];
        in.remove_prefix(1);
    } else if (!TakeText(in, m_Name)) {
        return false;
    }
    if (!((flags & kPackedGuidValue) != 0 ? TakeGuid(in, m_Value) : TakeText(in, m_Value))) {
        return false;
    }
    m_bModified = (flags & kPackedModified) != 0;
    m_bAttributeChild = (flags & kPackedAttributeChild) != 0;
    m_bCData = (flags & kPackedCData) != 0;
    std::size_t count = 0;
    if ((flags & kPackedAttributeList) != 0) {
        // Every entry takes at least two bytes: a count beyond the rest is damage.
        if (!TakeCount(in, count) || count > in.size() / 2) {
            return false;
        }
        m_pAttributes = std::make_unique<tXmlNodeAttributes>(count);
        for (tXmlNodeAttribute& attribute : *m_pAttributes) {
            if (!TakeText(in, attribute.Name) || !TakeText(in, attribute.Value)) {
                return false;
            }
        }
    }
    if ((flags & kPackedChildList) != 0) {
        // Every child takes at least three bytes.
        if (!TakeCount(in, count) || count > in.size() / 3) {
            return false;
        }
        m_pChildren = std::make_unique<tXmlTreeNodeList>();
        m_pChildren->reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            tXmlTreeNodePtr child(new CXmlTreeNode());
            if (!child->UnpackFrom(in, depth + 1)) {
                return false;
            }
            m_pChildren->push_back(std::move(child));
        }
    }
    return true;
}

tXmlTreeNodePtr CXmlTreeNode::Unpack(std::string_view packed)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    if (!node->UnpackFrom(packed, 0) || !packed.empty()) {
        return tXmlTreeNodePtr();
    }
    return node;
}

CPackedTextNotes::CPackedTextNotes(std::vector<TPackedTextNote>& notes) : m_Previous(tPackedTextNotes)
{
    tPackedTextNotes = &notes;
}

CPackedTextNotes::~CPackedTextNotes() { tPackedTextNotes = m_Previous; }

bool AppendPackedRecordText(std::string& out, std::size_t flagsAt, std::string_view text)
{
    // The checks PackRecordAsRead makes of a record's text.
    if (text.empty() || text.front() == ' ' || text.back() == ' ' || !IsPrintableAscii(text) || flagsAt >= out.size())
        return false;
    unsigned char guidBytes[16];
    if (GuidTextBytes(text, guidBytes, true)) {
        out[flagsAt] = static_cast<char>(static_cast<unsigned char>(out[flagsAt]) | kPackedGuidValue);
        out.append(reinterpret_cast<const char*>(guidBytes), 16);
    } else {
        out[flagsAt] = static_cast<char>(static_cast<unsigned char>(out[flagsAt]) & ~kPackedGuidValue);
        PutText(out, text);
    }
    return true;
}

bool CPackedFormTemplate::Make(const std::string& packed, const std::vector<TPackedTextNote>& notes,
                               const std::vector<int>& slots)
{
    m_Literal.clear();
    m_Holes.clear();
    const auto refuse = [this] {
        m_Literal.clear();
        m_Holes.clear();
        return false;
    };
    if (notes.size() != slots.size())
        return refuse();
    std::size_t done = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (slots[i] == kAsPacked)
            continue;
        const TPackedTextNote& note = notes[i];
        if (slots[i] < 0 || note.TextSize == 0 || note.FlagsAt < done || note.FlagsAt >= note.TextAt ||
            note.TextAt > note.TextEnd || note.TextEnd > packed.size())
            return refuse();
        m_Literal.append(packed, done, note.TextAt - done);
        tHole hole;
        hole.LiteralEnd = m_Literal.size();
        hole.FlagsBack = note.TextAt - note.FlagsAt;
        hole.Slot = slots[i];
        // The flag of a GUID's bytes follows from the text given.
        char& flags = m_Literal[hole.LiteralEnd - hole.FlagsBack];
        flags = static_cast<char>(static_cast<unsigned char>(flags) & ~kPackedGuidValue);
        m_Holes.push_back(hole);
        done = note.TextEnd;
    }
    m_Literal.append(packed, done, std::string::npos);
    return !m_Literal.empty() || refuse();
}
