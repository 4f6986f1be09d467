/*
 * Finds, reads, creates and marks the child elements of a single dicom_item. A lookup compares the
 * group and element attributes as text, so a tag matches only as "0x" and four digits, and
 * spellings in upper and lower case are ranked so that the same child wins each time. FindTagChild
 * scans the children, while TDcmItemIndex answers the same question from a map that its owner has
 * to keep in step with the item. Private elements go through FindPrivateElementNode, which first
 * turns a creator into a block and then looks up or appends the element. Positions handed out here
 * hold only until the child list changes.
 */
#include "dicom/DcmXmlInfoLookup.h"

#include <array>
#include <cstring>
#include <string_view>

#include "coretal/TextConversions.h"
#include "dicom/DicomDictionary.h"
#include "settings/ValueConversions.h"

namespace dcmxml {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";
// Blocks start above zero, which lets ResolvePrivateBlock use 0 both for "no block found" and for
// "no block free".
constexpr unsigned kFirstBlock = 0x10;
constexpr unsigned kLastBlock = 0xFF;

// The spelling ranks in their order: upper case of group and of element.
constexpr std::array<std::array<bool, 2>, 4> kSpellings{{{true, true}, {false, false}, {true, false}, {false, true}}};

// The text is "0x" and the four digits of number in the given case.
bool SpellingMatches(const std::string& text, std::uint16_t number, bool bUpperCase)
{
    // The length test comes first, so the fixed positions read below exist.
    if (text.size() != 6 || text[0] != '0' || text[1] != 'x')
        return false;
    const char* digits = bUpperCase ? kUpperDigits : kLowerDigits;
    // The highest digit comes first: for 0x7FE0 the shifts 12, 8, 4 and 0 give 7, F, E and 0.
    for (int i = 0; i < 4; ++i)
        if (text[2 + static_cast<std::size_t>(i)] != digits[(number >> (12 - 4 * i)) & 0xF])
            return false;
    return true;
}

// Gives 1 for the preferred spelling up to 4, and 0 when no combination fits. A number without
// letters fits both cases, so (0010,0020) has rank 1 however it was written, while group "0x7fe0"
// with element "0x0010" has rank 2, because the element also passes as lower case.
int RankOf(bool bGroupUpper, bool bGroupLower, bool bElementUpper, bool bElementLower)
{
    // Indexed by the bool from kSpellings: false picks the lower-case answer, true the upper-case
    // one.
    const bool group[2] = {bGroupLower, bGroupUpper};
    const bool element[2] = {bElementLower, bElementUpper};
    for (std::size_t r = 0; r < kSpellings.size(); ++r)
        if (group[kSpellings[r][0]] && element[kSpellings[r][1]])
            return static_cast<int>(r) + 1;
    return 0;
}

// -1 marks a character that is no hexadecimal digit; callers test for it before they calculate
// with the result.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The child at a position known to exist, without sharing its pointer.
const CXmlTreeNode& ChildAt(const CXmlTreeNode& item, std::size_t pos) { return *(*item.GetChildren())[pos]; }

// DICOM pads text values to an even length with a blank, so creators are compared and reported
// without outer blanks.
std::string TrimmedValue(const CXmlTreeNode& node)
{
    std::string value = node.GetValue();
    TrimBlanksLeft(value);
    TrimBlanksRight(value);
    return value;
}

}  // namespace

std::string TagNumberText(std::uint16_t number, bool bUpperCase)
{
    const char* digits = bUpperCase ? kUpperDigits : kLowerDigits;
    std::string text = "0x0000";
    for (int i = 0; i < 4; ++i)
        text[2 + static_cast<std::size_t>(i)] = digits[(number >> (12 - 4 * i)) & 0xF];
    return text;
}

// The pointer leads into the node's own attribute list, so use it before that list is changed.
// Null means the attribute is absent, which differs from an attribute with an empty value.
const std::string* FindAttributeValue(const CXmlTreeNode& node, const char* name)
{
    const tXmlNodeAttributes* pAttributes = node.GetAttributes();
    if (!pAttributes)
        return nullptr;
    const std::string_view wanted(name);
    for (const auto& attribute : *pAttributes)
        if (attribute.Name == wanted)
            return &attribute.Value;
    return nullptr;
}

std::string AttributeText(const CXmlTreeNode& node, const char* name) { return node.AttributeValue(name); }

void RemoveNodeAttribute(CXmlTreeNode& node, const char* name)
{
    tXmlNodeAttributes* pAttributes = node.GetAttributes();
    if (!pAttributes)
        return;
    // The erase invalidates the iterator, so the loop is left at once. A node without the
    // attribute is not marked modified.
    for (auto it = pAttributes->begin(); it != pAttributes->end(); ++it) {
        if (it->Name == name) {
            pAttributes->erase(it);
            node.SetModified(true);
            return;
        }
    }
}

// Also used to add attributes: ResolvePrivateBlock sets vr on an element that AppendTagElement has
// just built without one.
void SetNodeAttribute(CXmlTreeNode& node, const char* name, const std::string& value)
{
    node.SetModified(true);
    node.AttributeValueRef(name) = value;
}

bool IsMarkedDeleted(const CXmlTreeNode& node)
{
    const std::string* pStatus = FindAttributeValue(node, "status");
    return pStatus && SameTextIgnoringCase(*pStatus, "deleted");
}

bool HasItemChild(const CXmlTreeNode& node)
{
    const tXmlTreeNodeList* pChildren = node.GetChildren();
    if (!pChildren)
        return false;
    for (const auto& child : *pChildren)
        if (!child->IsAttributeChild() && child->GetName() == kItemName)
            return true;
    return false;
}

namespace {

// "0x" and four hexadecimal digits; tells in which letter case they can be read.
bool ReadNumberSpelling(const std::string& text, std::uint16_t& number, bool& bUpper, bool& bLower)
{
    // Stricter than GetDicomTagFromNode: decimal numbers, "$" or a missing leading zero are
    // refused, as the text comparison in FindTagChild would not match them either.
    if (text.size() != 6 || text[0] != '0' || text[1] != 'x')
        return false;
    unsigned value = 0;
    bUpper = bLower = true;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return false;
        // Lower-case letters sort after upper-case ones, so they have to be tested first. Digits
        // change neither flag. In "0x7Fe0" the F clears bLower and the e clears bUpper, so the
        // number reads but has no usable spelling.
        if (text[i] >= 'a')
            bUpper = false;
        else if (text[i] >= 'A')
            bLower = false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    number = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

// Gives the tag together with the rank that FindTagChild would assign to this node. On false the
// tag may be partly written, for example when the group reads and the element does not, so callers
// should use neither output.
bool ReadTagSpelling(const CXmlTreeNode& node, TDicomTag& tag, int& rank)
{
    const std::string* pGroup = FindAttributeValue(node, "group");
    const std::string* pElement = FindAttributeValue(node, "element");
    bool bGroupUpper, bGroupLower, bElementUpper, bElementLower;
    // The four flags start without a value; each pair is set only when its ReadNumberSpelling
    // succeeds, and the short circuit keeps RankOf from being reached otherwise.
    if (!pGroup || !pElement || !ReadNumberSpelling(*pGroup, tag.group, bGroupUpper, bGroupLower) ||
        !ReadNumberSpelling(*pElement, tag.element, bElementUpper, bElementLower))
        return false;
    rank = RankOf(bGroupUpper, bGroupLower, bElementUpper, bElementLower);
    return rank != 0;
}

namespace {

// Whether a tag element's "group" attribute names the group, and in which
// spelling of the hexadecimal digits.
bool GroupMatches(const CXmlTreeNode& child, std::uint16_t group, bool& bUpper, bool& bLower)
{
    const std::string* pGroup = FindAttributeValue(child, "group");
    if (!pGroup)
        return false;
    bUpper = SpellingMatches(*pGroup, group, true);
    bLower = SpellingMatches(*pGroup, group, false);
    return bUpper || bLower;
}

}  // namespace

// Finds the child with the lowest rank, and among equal ranks the first one. If (7FE0,0010) is
// present first with group "0x7fe0" and later with "0x7FE0", the later child wins with rank 1 over
// rank 2. pos is written only on a match, so it must not be read after false.
bool FindTagChild(const CXmlTreeNode& item, const char* elementName, TDicomTag tag, std::size_t& pos)
{
    const tXmlTreeNodeList* pChildren = item.GetChildren();
    if (!pChildren)
        return false;
    const std::string_view wanted(elementName);
    int bestRank = 0;
    for (std::size_t i = 0; i < pChildren->size(); ++i) {
        const CXmlTreeNode& child = *(*pChildren)[i];
        if (child.GetName() != wanted || child.IsAttributeChild())
            continue;
        // The group rejects most children before the element is looked at.
        bool bGroupUpper = false;
        bool bGroupLower = false;
        if (!GroupMatches(child, tag.group, bGroupUpper, bGroupLower))
            continue;
        const std::string* pElement = FindAttributeValue(child, "element");
        if (!pElement)
            continue;
        const int rank = RankOf(bGroupUpper, bGroupLower, SpellingMatches(*pElement, tag.element, true),
                                SpellingMatches(*pElement, tag.element, false));
        // Skipping equal ranks as well keeps the earlier child, which is also the one
        // TDcmItemIndex keeps.
        if (rank == 0 || (bestRank != 0 && rank >= bestRank))
            continue;
        bestRank = rank;
        pos = i;
        // Nothing can beat rank 1, so the scan of a normally written item stops at its first
        // match.
        if (rank == 1)
            break;
    }
    return bestRank != 0;
}

tXmlTreeNodePtr FindTagChildNode(const CXmlTreeNode& item, const char* elementName, TDicomTag tag)
{
    std::size_t pos;
    if (FindTagChild(item, elementName, tag, pos))
        return item.GetChildAt(pos);
    return tXmlTreeNodePtr();
}

// True tells that the creator element exists, even when its value is empty; creator is empty in
// every false case. For an element (0011,1001) the block is 0x10 and the child looked up is
// (0011,0010).
bool FindPrivateCreator(const CXmlTreeNode& item, std::uint16_t group, unsigned block, std::string& creator)
{
    creator.clear();
    if (block < kFirstBlock || block > kLastBlock)
        return false;
    std::size_t pos;
    if (!FindTagChild(item, kTagName, TDicomTag(group, static_cast<std::uint16_t>(block)), pos))
        return false;
    creator = TrimmedValue(ChildAt(item, pos));
    return true;
}

std::string DictionaryXmlName(TDicomTag tag)
{
    std::string name;
    GetDefaultDcmDictionary().GetTagXmlName(tag, name);
    return name;
}

// Appends without checking whether the tag is already there, so callers look it up first. The
// upper-case numbers give the new element rank 1 in later lookups. An empty xmlName leaves the
// name attribute out.
tXmlTreeNodePtr AppendTagElement(CXmlTreeNode& item, const char* elementName, TDicomTag tag,
                                 const std::string& xmlName)
{
    auto pAttributes = std::make_unique<tXmlNodeAttributes>();
    pAttributes->reserve(xmlName.empty() ? 2 : 3);
    pAttributes->push_back(tXmlNodeAttribute{"group", TagNumberText(tag.group, true)});
    pAttributes->push_back(tXmlNodeAttribute{"element", TagNumberText(tag.element, true)});
    if (!xmlName.empty())
        pAttributes->push_back(tXmlNodeAttribute{"name", xmlName});
    std::size_t pos = item.AppendChild(elementName, false, std::move(pAttributes));
    tXmlTreeNodePtr node = item.GetChildAt(pos);
    node->SetModified(true);
    return node;
}

// Sets tag.block to the block whose creator equals tag.creator, ignoring case. With bCreate an
// unknown creator gets the lowest free block and a creator element of its own. On false the block
// is 0, which FindPrivateElementNode relies on instead of the return value.
bool ResolvePrivateBlock(CXmlTreeNode& item, TDicomPrivateTag& tag, bool bCreate)
{
    tag.block = 0;
    // One pass gathers the creator element of every block of the group, the
    // best-ranked spelling first, as the tag lookup would find it.
    std::array<int, 256> ranks{};
    // An entry is meaningful only where the rank of the same block is not 0. The positions stay
    // usable because no child is added until the search below is over.
    std::array<std::size_t, 256> positions{};
    bool bGroupPresent = false;
    if (const tXmlTreeNodeList* pChildren = item.GetChildren()) {
        for (std::size_t i = 0; i < pChildren->size(); ++i) {
            const CXmlTreeNode& child = *(*pChildren)[i];
            if (child.IsAttributeChild() || child.GetName() != kTagName)
                continue;
            bool bGroupUpper = false;
            bool bGroupLower = false;
            if (!GroupMatches(child, tag.group, bGroupUpper, bGroupLower))
                continue;
            // Set for any element of the group, not just creators; without one, the search over
            // the blocks can be skipped.
            bGroupPresent = true;
            const std::string* pElement = FindAttributeValue(child, "element");
            // Creator elements are (gggg,00xx), so only texts beginning "0x00" matter. An element
            // such as "0x1001" belongs to a block and is passed over.
            if (!pElement || pElement->size() != 6 || (*pElement)[0] != '0' || (*pElement)[1] != 'x' ||
                (*pElement)[2] != '0' || (*pElement)[3] != '0')
                continue;
            const int high = HexDigitValue((*pElement)[4]);
            const int low = HexDigitValue((*pElement)[5]);
            if (high < 0 || low < 0)
                continue;
            const unsigned block = static_cast<unsigned>(high * 16 + low);
            if (block < kFirstBlock)
                continue;
            // Checks the letter case of the two block digits: "0x001A" is upper case only,
            // "0x001a" lower case only, and "0x0010" counts as both.
            const bool bElementUpper = SpellingMatches(*pElement, static_cast<std::uint16_t>(block), true);
            const bool bElementLower = SpellingMatches(*pElement, static_cast<std::uint16_t>(block), false);
            const int rank = RankOf(bGroupUpper, bGroupLower, bElementUpper, bElementLower);
            if (rank != 0 && (ranks[block] == 0 || rank < ranks[block])) {
                ranks[block] = rank;
                positions[block] = i;
            }
        }
    }
    unsigned freeBlock = 0;
    if (bGroupPresent) {
        // The whole range is searched for the creator even after a gap was seen, since its block
        // may lie behind the gap. With 0x10 and 0x12 taken, 0x11 is remembered as free, but a
        // match at 0x12 still wins.
        for (unsigned block = kFirstBlock; block <= kLastBlock; ++block) {
            if (ranks[block] == 0) {
                if (freeBlock == 0)
                    freeBlock = block;
                continue;
            }
            // A block whose creator element is empty or names another creator counts as taken and
            // is never handed out.
            if (SameTextIgnoringCase(TrimmedValue(ChildAt(item, positions[block])), tag.creator)) {
                tag.block = static_cast<std::uint8_t>(block);
                return true;
            }
        }
    } else {
        // No element of the group exists, so the first block is free.
        freeBlock = kFirstBlock;
    }
    if (!bCreate || freeBlock == 0)
        return false;
    // Done last, because appending changes the child list that the positions refer to.
    const TDicomTag creatorTag(tag.group, static_cast<std::uint16_t>(freeBlock));
    tXmlTreeNodePtr creator = AppendTagElement(item, kTagName, creatorTag, DictionaryXmlName(creatorTag));
    creator->SetCDataText(tag.creator);
    SetNodeAttribute(*creator, "vr", "LO");
    tag.block = static_cast<std::uint8_t>(freeBlock);
    return true;
}

// Looks up a private element and, with bCreate, appends it when missing. tag is changed: a block
// below 0x10 is replaced by the resolved one, or by 0 when that fails. A block of 0x10 or more is
// taken as given, without looking at the creator. pbCreated speaks of the element itself, not of a
// creator element added on the way.
tXmlTreeNodePtr FindPrivateElementNode(CXmlTreeNode& item, const char* elementName, TDicomPrivateTag& tag,
                                       bool bCreate, bool* pbCreated)
{
    if (pbCreated)
        *pbCreated = false;
    if (tag.block < kFirstBlock)
        ResolvePrivateBlock(item, tag, bCreate);
    if (tag.block < kFirstBlock)
        return tXmlTreeNodePtr();
    // Block 0x10 with element 0x01 is stored as element 0x1001.
    const TDicomTag stored(tag.group, static_cast<std::uint16_t>(tag.block << 8 | tag.element));
    std::size_t pos;
    if (FindTagChild(item, elementName, stored, pos))
        return item.GetChildAt(pos);
    if (!bCreate)
        return tXmlTreeNodePtr();
    std::string xmlName;
    GetDefaultDcmDictionary().GetPrivateTagXmlName(tag, xmlName);
    if (pbCreated)
        *pbCreated = true;
    return AppendTagElement(item, elementName, stored, xmlName);
}

// Removing status brings an element that was marked deleted back to life along with its new value.
void SetElementValue(CXmlTreeNode& node, const std::string& value)
{
    node.SetCDataText(value);
    RemoveNodeAttribute(node, "status");
}

void MarkElementDeleted(CXmlTreeNode& node)
{
    // A sequence loses its items and a tag its text, so nothing of the old value is carried along
    // with the mark.
    if (node.GetName() == kSequenceName)
        node.ClearContent();
    else
        node.SetText(std::string());
    SetNodeAttribute(node, "status", "deleted");
}

// A position past the end is ignored. Later children move down by one, so positions held
// elsewhere, those in a TDcmItemIndex included, are out of date afterwards.
void RemoveChildAt(CXmlTreeNode& item, std::size_t pos)
{
    tXmlTreeNodeList* pChildren = item.GetChildren();
    if (!pChildren || pos >= pChildren->size())
        return;
    pChildren->erase(pChildren->begin() + static_cast<std::ptrdiff_t>(pos));
    item.SetModified(true);
}

// Fills info as far as the child allows. When the tag does not read, the result is false and the
// tag zero, but name, VR and deletion state are still set. Element names are matched here in any
// letter case, unlike in FindTagChild. Without bWithCreator the creator stays empty, which saves a
// scan of the parent for each private element.
bool DescribeElement(const CXmlTreeNode& parent, const CXmlTreeNode& child, TDcmElementInfo& info,
                     bool bWithCreator)
{
    info = TDcmElementInfo();
    const std::string& name = child.GetName();
    if (child.IsAttributeChild() || !(SameTextIgnoringCase(name, kItemName) || SameTextIgnoringCase(name, kTagName) ||
                                      SameTextIgnoringCase(name, kSequenceName))) {
        info.Kind = detTag;
        return false;
    }
    if (SameTextIgnoringCase(name, kItemName)) {
        info.Kind = detItem;
        info.Name = "Item";
        return true;
    }
    const bool bSequence = SameTextIgnoringCase(name, kSequenceName);
    info.Kind = bSequence ? detSequence : detTag;
    const bool bResult = GetDicomTagFromNode(child, info.Tag);
    info.IsPrivate = (info.Tag.group & 1) != 0;
    // Elements up to 0x00FF of an odd group include the creator elements themselves and have no
    // block, so PrivateTag stays empty for them.
    if (info.IsPrivate && info.Tag.element > 0xFF) {
        std::string creator;
        if (bWithCreator)
            FindPrivateCreator(parent, info.Tag.group, info.Tag.element >> 8, creator);
        info.PrivateTag = TDicomPrivateTag(info.Tag.group, info.Tag.element, creator);
    }
    if (const std::string* pName = FindAttributeValue(child, "name"))
        info.Name = *pName;
    if (bSequence) {
        info.VR = vrSQ;
    } else if (const std::string* pVr = FindAttributeValue(child, "vr")) {
        // Without a vr attribute the VR keeps the vrUN set by the reset of info.
        info.VR = TextToVr(*pVr);
    }
    info.Deleted = IsMarkedDeleted(child);
    return bResult;
}

// ---- TDcmItemIndex ----

TDcmItemIndex::TDcmItemIndex(const CXmlTreeNode& item) : m_Item(item) { Rebuild(); }

// The separator keeps the three parts from running into each other; XML 1.0 does not allow this
// character, so parsed attribute values cannot contain it.
std::string TDcmItemIndex::Key(const std::string& name, const std::string& group, const std::string& element)
{
    std::string key;
    key.reserve(name.size() + group.size() + element.size() + 2);
    key += name;
    key += '\x01';
    key += group;
    key += '\x01';
    key += element;
    return key;
}

// Needed after a child was removed, inserted before others or given another group or element,
// since Sync does not look again at children it has counted.
void TDcmItemIndex::Rebuild()
{
    m_Positions.clear();
    m_Count = 0;
    m_Positions.reserve(m_Item.GetChildCount());
    Sync();
}

// Takes in only the children appended since the last call, so adding elements one at a time does
// not cost a full pass each time. With 10 children indexed and 12 present, just positions 10 and
// 11 are read.
void TDcmItemIndex::Sync()
{
    const std::size_t count = m_Item.GetChildCount();
    for (; m_Count < count; ++m_Count) {
        const CXmlTreeNode& child = ChildAt(m_Item, m_Count);
        if (child.IsAttributeChild() || (child.GetName() != kTagName && child.GetName() != kSequenceName))
            continue;
        const std::string* pGroup = FindAttributeValue(child, "group");
        const std::string* pElement = FindAttributeValue(child, "element");
        // The first child of a spelling stays: emplace keeps an existing key.
        if (pGroup && pElement)
            m_Positions.emplace(Key(child.GetName(), *pGroup, *pElement), m_Count);
    }
}

// Tries the spellings in rank order, so it finds the same child as FindTagChild as long as the
// index is in step with the item. At most four map lookups replace the scan. pos is left alone on
// false.
bool TDcmItemIndex::Find(const char* elementName, TDicomTag tag, std::size_t& pos) const
{
    const std::string name(elementName);
    for (const auto& spelling : kSpellings) {
        auto it = m_Positions.find(
            Key(name, TagNumberText(tag.group, spelling[0]), TagNumberText(tag.element, spelling[1])));
        if (it != m_Positions.end()) {
            pos = it->second;
            return true;
        }
    }
    return false;
}

}  // namespace dcmxml
