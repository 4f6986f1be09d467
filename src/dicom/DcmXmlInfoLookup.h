#pragma once
// Lookups of data set elements among the children of one dicom_item, shared by
// the cursor, the merge and difference and the module extraction.
//
// A tag is found by its "group" and "element" attributes written as "0x" and
// four hexadecimal digits; four spellings are accepted, tried in this order:
// both numbers upper case, both lower case, group upper and element lower,
// group lower and element upper. The first child of the first spelling that
// has one wins. Other spellings ("0X", mixed case inside a number, fewer
// digits) are not found here, though GetDicomTagFromNode reads them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"

namespace dcmxml {

inline constexpr const char* kItemName = "dicom_item";
inline constexpr const char* kTagName = "dicom_tag";
inline constexpr const char* kSequenceName = "dicom_sequence";

// "0x" and four hexadecimal digits of the number.
std::string TagNumberText(std::uint16_t number, bool bUpperCase);

// Reads the tag of a node whose group and element are written in one of the
// four accepted spellings, with the rank of that spelling; false otherwise.
bool ReadTagSpelling(const CXmlTreeNode& node, TDicomTag& tag, int& rank);

// The position of the element named elementName (exact) with the tag among
// the direct children of item, in one pass; false when there is none.
bool FindTagChild(const CXmlTreeNode& item, const char* elementName, TDicomTag tag, std::size_t& pos);
tXmlTreeNodePtr FindTagChildNode(const CXmlTreeNode& item, const char* elementName, TDicomTag tag);

// The first value of the tag attribute, or nullptr when it is missing.
const std::string* FindAttributeValue(const CXmlTreeNode& node, const char* name);
// The value of the tag attribute; "" when it is missing.
std::string AttributeText(const CXmlTreeNode& node, const char* name);
// Removes a tag attribute when present and marks the node modified.
void RemoveNodeAttribute(CXmlTreeNode& node, const char* name);
void SetNodeAttribute(CXmlTreeNode& node, const char* name, const std::string& value);

// The node's status attribute is "deleted" (any case).
bool IsMarkedDeleted(const CXmlTreeNode& node);
// The node has at least one dicom_item child.
bool HasItemChild(const CXmlTreeNode& node);

// The trimmed value of the private creator element (group, block) in item;
// false when the block number lies outside 0x10..0xFF or the item lacks it.
bool FindPrivateCreator(const CXmlTreeNode& item, std::uint16_t group, unsigned block, std::string& creator);

// Finds the block of the tag's creator in item (filling tag.block) and,
// with bCreate, reserves the lowest free block for it when none matches.
bool ResolvePrivateBlock(CXmlTreeNode& item, TDicomPrivateTag& tag, bool bCreate);

// The element (group, block * 256 + element byte) of the private tag in item,
// named elementName; with bCreate the block is reserved and the element
// appended when missing (bCreated then tells so). Empty when not found.
tXmlTreeNodePtr FindPrivateElementNode(CXmlTreeNode& item, const char* elementName, TDicomPrivateTag& tag,
                                       bool bCreate, bool* pbCreated = nullptr);

// Fills info for child, a child of parent (see TDcmElementInfo). The creator
// of a private element is looked up in parent only with bWithCreator.
bool DescribeElement(const CXmlTreeNode& parent, const CXmlTreeNode& child, TDcmElementInfo& info,
                     bool bWithCreator = true);
// Sets the text of a node as a value (CDATA) and removes its status.
void SetElementValue(CXmlTreeNode& node, const std::string& value);
// Makes the element a deletion mark: a dicom_sequence loses its items and
// text, any other element gets the empty value as plain text; status "deleted".
void MarkElementDeleted(CXmlTreeNode& node);
// Removes the direct child at pos and marks the item modified.
void RemoveChildAt(CXmlTreeNode& item, std::size_t pos);

// Appends a new element with group, element and, when the dictionary knows
// the tag, its xmlname as name.
tXmlTreeNodePtr AppendTagElement(CXmlTreeNode& item, const char* elementName, TDicomTag tag,
                                 const std::string& xmlName);
// The dictionary's xmlname of the tag ("" when unknown).
std::string DictionaryXmlName(TDicomTag tag);

// A whole-item index of the direct children by element name and the exact
// text of their tag attributes, so that many lookups in one item cost one
// pass. Lookups follow the four spellings as FindTagChild does. The item
// must outlive the index; after children are removed call Rebuild, after
// children are appended Sync.
class TDcmItemIndex
{
public:
    explicit TDcmItemIndex(const CXmlTreeNode& item);
    void Rebuild();
    // Registers the children appended since the last call.
    void Sync();
    bool Find(const char* elementName, TDicomTag tag, std::size_t& pos) const;

private:
    static std::string Key(const std::string& name, const std::string& group, const std::string& element);

    const CXmlTreeNode& m_Item;
    std::size_t m_Count = 0;
    std::unordered_map<std::string, std::size_t> m_Positions;
};

}  // namespace dcmxml
