#pragma once
// One DICOM data set held as data set XML, with a cursor over its sequence
// and item levels.
//
// The data set XML: a data set is one `dicom_item` element holding
// `dicom_tag` elements (one data element with a value: attributes group,
// element, optionally name, later vr, status and override; the value in DICOM
// string form as its text, binary values as hexadecimal text) and
// `dicom_sequence` elements (attributes group, element, optionally name,
// status, override; one `dicom_item` per sequence item), in the order they
// were added. Tags are written as "0x" and four upper-case hexadecimal digits.
// status "deleted" marks an element deleted but kept so that the deletion can
// be carried into another data set; override "image" marks a value that
// overrides the one generated for an image. Private elements follow the
// DICOM private block scheme: (gggg,00xx) with xx in 0x10..0xFF holds the
// creator of block xx, whose elements are (gggg,xxyy).
//
// The cursor: level 0 is the root item; sequence and item levels alternate
// above it, the last one is current. Element operations act on the current
// item and are refused (false or an empty text) at a sequence level. No
// operation throws; failures answer false or an empty text. An object must
// not be used by two threads at once.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicom/DicomTag.h"
#include "dicom/DicomVR.h"

enum TDcmElementType : std::uint8_t {
    detItem = 0,
    detSequence = 1,
    detTag = 2,
};

// The description of one child element of the current level.
struct TDcmElementInfo {
    TDcmElementType Kind = detItem;
    // The group is odd (private creator elements included).
    bool IsPrivate = false;
    // Group and element as the attributes give them; zero for items.
    TDicomTag Tag;
    // For an odd group with an element above 0x00FF: the group, the element's
    // low byte and the trimmed creator of its block ("" without a creator
    // element), block 0. Empty otherwise.
    TDicomPrivateTag PrivateTag;
    // The name attribute; "Item" for items.
    std::string Name;
    // The vr attribute for tags (vrUN when absent or unknown), vrSQ for
    // sequences, vrUN for items.
    TDicomVR VR = vrUN;
    // status is "deleted" (any case).
    bool Deleted = false;
};

// One open level of the cursor.
struct TDcmXmlInfoItem {
    bool IsSequence = false;
    tXmlTreeNodePtr Node;
    // Sequence levels: the number of the item (counting dicom_item children
    // only) that the next OpenNextItem opens.
    int NextItem = 0;

    // Where the last item of this sequence was found, so that walking the
    // items in order costs one pass; checked against the child list before use.
    int ScanIndex = -1;
    std::size_t ScanPos = 0;
    std::size_t ScanCount = 0;
    const CXmlTreeNode* ScanNode = nullptr;
};

enum TDcmXmlInfoFlag : std::uint8_t {
    // An empty value, or a sequence without items, in the source replaces the
    // existing element; without it such source elements leave it alone.
    xifOverwriteWithEmpty = 0,
    // A deletion in the source becomes a deletion mark instead of removing the
    // element, and every element the merge changed, added or marked gets
    // override "image".
    xifMarkOverride = 1,
};

// The option set of Merge; created empty.
class TDcmXmlInfoFlags
{
public:
    constexpr TDcmXmlInfoFlags() = default;
    constexpr TDcmXmlInfoFlags(std::initializer_list<TDcmXmlInfoFlag> flags)
    {
        for (TDcmXmlInfoFlag flag : flags)
            Include(flag);
    }
    constexpr TDcmXmlInfoFlags& Include(TDcmXmlInfoFlag flag)
    {
        m_Bits = static_cast<std::uint8_t>(m_Bits | (1u << flag));
        return *this;
    }
    constexpr TDcmXmlInfoFlags& operator<<(TDcmXmlInfoFlag flag) { return Include(flag); }
    constexpr bool Contains(TDcmXmlInfoFlag flag) const { return (m_Bits >> flag) & 1u; }
    constexpr std::uint8_t Bits() const { return m_Bits; }

private:
    std::uint8_t m_Bits = 0;
};

class TDcmXmlInfo
{
public:
    // An empty data set: a dicom_item without children.
    TDcmXmlInfo();
    // The text parsed as SetXml does; empty or unparsable text leaves the
    // empty dicom_item.
    explicit TDcmXmlInfo(const std::string& xml);
    // The tree itself as the data set (not a copy); an empty pointer gives
    // the empty dicom_item.
    explicit TDcmXmlInfo(const tXmlTreeNodePtr& root);
    virtual ~TDcmXmlInfo();
    TDcmXmlInfo(const TDcmXmlInfo&) = delete;
    TDcmXmlInfo& operator=(const TDcmXmlInfo&) = delete;

    // ---- Text form ----
    // The whole data set, whatever level is current.
    std::string GetXml() const;
    // Returns to the root and parses the text into the root node (its top
    // element replaces name, attributes, value and children). A text that does
    // not parse leaves the root's name and attributes without content.
    void SetXml(const std::string& xml);
    // The current level's element as XML text.
    std::string GetCurrentItemXml() const;
    void CloseAll();
    // CloseAll, then the root loses its value and children.
    void Clear();
    // CloseAll, then a readable dump of the whole data set (lines joined by
    // CR LF; deleted elements left out).
    std::string GetText();

    // ---- Navigation ----
    // At an item: opens the sequence of the tag, appending it with create.
    bool OpenSequence(bool bCreate, TDicomTag tag);
    bool CloseSequence();
    // At a sequence: opens item NextItem (from the first without continue).
    bool OpenNextItem(bool bContinue);
    // At a sequence: appends an empty item and opens it.
    bool AddItem();
    // At an item other than the root: closes it.
    bool CloseItem();
    // At a sequence: removes the item last opened (next false; NextItem goes
    // back by one) or the one that OpenNextItem would open (next true).
    bool DeleteItem(bool bNext);

    // ---- Elements of the current item ----
    bool TagExists(TDicomTag tag) const;
    bool SequenceExists(TDicomTag tag) const;
    std::string GetTagValue(TDicomTag tag) const;
    // Sets the value (CDATA text) and removes status, appending the element
    // (with the dictionary's name) when missing.
    bool SetTagValue(const std::string& value, TDicomTag tag);
    // Sets the value of every existing dicom_tag of the tag in the current
    // item and in every item of every sequence below it; creates nothing.
    // False when an element could not be described (the walk goes on).
    bool SetTagValueEverywhere(const std::string& value, TDicomTag tag);
    std::string GetTagVR(TDicomTag tag) const;
    bool SetTagVR(const std::string& vr, TDicomTag tag);
    // Removes the first dicom_tag of the tag, else the first dicom_sequence.
    // True at an item, also when nothing was found.
    bool DeleteTag(TDicomTag tag);
    // Empty plain value (tag) or no items (sequence), status "deleted";
    // appended when missing.
    bool MarkTagDeleted(TDicomTag tag);
    bool MarkSequenceDeleted(TDicomTag tag);
    // Removes the elements marked deleted from the current item only.
    bool RemoveDeletedElements();
    // Removes override from the current level's element and all below it.
    bool RemoveOverrideMarks();

    // ---- Private elements of the current item ----
    // A block byte below 0x10 is found from the creator; the getters create
    // nothing, the setters reserve the lowest free block for a new creator and
    // fail when all 240 blocks are taken.
    std::string GetPrivateTagValue(TDicomPrivateTag tag) const;
    std::string GetPrivateTagVR(TDicomPrivateTag tag) const;
    bool SetPrivateTagValue(const std::string& value, TDicomPrivateTag tag);
    bool SetPrivateTagVR(const std::string& vr, TDicomPrivateTag tag);
    bool MarkPrivateTagDeleted(TDicomPrivateTag tag);
    // Removes the private element (its creator stays); true at an item, also
    // when there was none.
    bool DeletePrivateTag(TDicomPrivateTag tag);

    // ---- Listing the current level ----
    int GetElementCount() const;
    // Describes child number index; false when it is missing, is none of the
    // three element names (Kind detTag, VR vrUN) or its tag does not read.
    bool GetElementInfo(int index, TDcmElementInfo& info) const;
    bool GetElementNode(int index, tXmlTreeNodePtr& node) const;

    // ---- Merge, difference and module extraction (at the root item) ----
    // Lays the source's root elements over this data set's root; false, with
    // nothing changed, without a source. Both stand at their root afterwards.
    bool Merge(TDcmXmlInfo* source, TDcmXmlInfoFlags flags);
    bool Merge(const CSafePtr<TDcmXmlInfo>& source, TDcmXmlInfoFlags flags) { return Merge(source.Get(), flags); }
    // The data set XML of what differs in this (newer) data set from other
    // (the older): changed and added elements with value and vr, and deletion
    // marks. The whole data set without other.
    std::string GetDifferenceXml(TDcmXmlInfo* other);
    std::string GetDifferenceXml(const CSafePtr<TDcmXmlInfo>& other) { return GetDifferenceXml(other.Get()); }
    // The dicom_item of the attributes of the named modules (backslash
    // separated) taken from the root item, built by the default dictionary; an
    // empty dicom_item when no named module is found.
    std::string GetModulesXml(const std::string& moduleNames, bool bAddMissing) const;
    bool GetModulesNode(tXmlTreeNodePtr& node, const std::string& moduleNames, bool bAddMissing) const;

private:
    TDcmXmlInfoItem& Current() { return m_Levels.back(); }
    const TDcmXmlInfoItem& Current() const { return m_Levels.back(); }
    // The current item's node, or null at a sequence level.
    CXmlTreeNode* CurrentItem() const;
    const tXmlTreeNodePtr& Root() const { return m_Levels.front().Node; }
    // The position of item number index among the sequence level's children.
    bool FindItem(TDcmXmlInfoItem& level, int index, std::size_t& pos) const;
    bool RemoveItemAt(TDcmXmlInfoItem& level, std::size_t pos);

    std::vector<TDcmXmlInfoItem> m_Levels;
};

// ---- Free functions over data set XML ----

// The first dicom_tag (dicom_sequence) child of node with the tag; empty when
// none or when the node is empty.
tXmlTreeNodePtr FindDicomTagNode(const tXmlTreeNodePtr& node, TDicomTag tag);
tXmlTreeNodePtr FindDicomSequenceNode(const tXmlTreeNodePtr& node, TDicomTag tag);
// Reads group and element (decimal, or hexadecimal after "$", "x" or "0x",
// leading blanks and a sign allowed); false, with the zero tag, when either
// does not read as a number in 0..0xFFFF.
bool GetDicomTagFromNode(const tXmlTreeNodePtr& node, TDicomTag& tag);
bool GetDicomTagFromNode(const CXmlTreeNode& node, TDicomTag& tag);
// The child specifier that names, and creates, such an element:
// dicom_tag group="0x0010" element="0x0020" name="PatientID".
std::string DicomTagNodeSpec(const std::string& name, TDicomTag tag);
std::string DicomSequenceNodeSpec(const std::string& name, TDicomTag tag);

// Binary values as hexadecimal text: two upper-case digits per byte.
bool DcmBytesToHexText(const std::uint8_t* bytes, std::size_t count, std::string& text);
// A text of odd length gives false and no bytes; an odd byte count is padded
// with one zero byte.
bool DcmHexTextToBytes(const std::string& text, std::vector<std::uint8_t>& bytes);
// Words as four digits of their value with format 4 (big endian transfer
// syntax), else low byte then high byte, two digits each.
bool DcmWordsToHexText(const std::uint16_t* words, std::size_t count, std::string& text, std::uint8_t format);
// The reverse; false (and no words) when the length is not a multiple of 4 or
// a group of four is not hexadecimal.
bool DcmHexTextToWords(const std::string& text, std::vector<std::uint16_t>& words, std::uint8_t format);
// Every character as two upper-case digits.
bool DcmTextToHexText(const std::string& text, std::string& hexText);
// Every pair of digits as one character (a last odd digit is ignored); the
// first pair that is not hexadecimal gives an empty text and false.
bool DcmHexTextToText(const std::string& hexText, std::string& text);
