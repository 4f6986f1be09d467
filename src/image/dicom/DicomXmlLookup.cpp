/*
 * Finds, adds and removes elements among the direct dicom_tag children of an XML item, and reaches
 * private elements through the creator that reserves their block. Every search steps with
 * NextDicomChild and compares numbers parsed from the attribute texts, where a text without digits
 * counts as 0. The get-or-add functions search first and append a node only when nothing matches;
 * among duplicates the first in document order wins. A private lookup takes two steps: the creator
 * gives the block, then block and offset give the number for an ordinary lookup.
 */
#include "image/dicom/DicomXmlLookup.h"

#include <array>

#include "coretal/TextConversions.h"
#include "image/dicom/DicomValueText.h"

namespace {

constexpr int kFirstCreator = 0x10;
constexpr int kLastCreator = 0xFF;

bool NumberIs(const tDicomNodePtr& node, const char* attribute, int wanted)
{
    return DicomTagNodeNumber(node, attribute) == static_cast<std::uint32_t>(wanted);
}

// Accepts elements 0x10-0xFF of the group whatever their VR or text, and does not ask for an odd
// group. The out parameter is written as soon as the group matches, even if the result is then
// false.
bool IsCreatorCandidate(const tDicomNodePtr& node, int group, unsigned long& element)
{
    if (!NumberIs(node, "group", group))
        return false;
    element = DicomTagNodeNumber(node, "element");
    return element >= kFirstCreator && element <= kLastCreator;
}

tDicomNodePtr NewTagNode(int group, int element)
{
    tDicomNodePtr node(new CXmlTreeNode("dicom_tag"));
    // The "0x" prefix matters: the text is read back with base detection, where a bare "0010"
    // would be octal 8.
    node->AttributeValueRef("group") = TagNumberToText(group, true);
    node->SetModified(true);
    node->AttributeValueRef("element") = TagNumberToText(element, true);
    node->SetModified(true);
    return node;
}

}  // namespace

// pos stays on the match, so the caller must advance it before the next call or it gets the same
// child again.
const tDicomNodePtr* NextDicomChild(const tDicomNodePtr& node, const char* name, std::size_t& pos)
{
    const tXmlTreeNodeList* children = node.IsValid() ? node->GetChildren() : nullptr;
    if (!children)
        return nullptr;
    for (; pos < children->size(); ++pos) {
        const tDicomNodePtr& child = (*children)[pos];
        if (child.IsValid() && !child->IsAttributeChild() && child->GetName() == name)
            return &child;
    }
    return nullptr;
}

unsigned long DicomTagNodeNumber(const tDicomNodePtr& node, const char* attribute)
{
    return ReadCNumber(node->AttributeValueRef(attribute));
}

void AppendDicomNode(const tDicomNodePtr& parent, const tDicomNodePtr& node)
{
    parent->SetModified(true);
    parent->EnsureChildList();
    parent->AppendNode(node);
}

tDicomNodePtr FindDicomTag(tDicomNodePtr item, int group, int element)
{
    for (std::size_t pos = 0; const tDicomNodePtr* child = NextDicomChild(item, "dicom_tag", pos); ++pos) {
        // Both numbers are read, so that a lookup gives every visited node
        // both attributes.
        const bool groupMatches = NumberIs(*child, "group", group);
        const bool elementMatches = NumberIs(*child, "element", element);
        if (groupMatches && elementMatches)
            return *child;
    }
    return tDicomNodePtr();
}

// A new node carries only its two numbers. In an odd group the caller has to add a vr attribute,
// or the conversion to a dataset falls back to UN.
tDicomNodePtr GetOrAddDicomTag(tDicomNodePtr item, int group, int element)
{
    tDicomNodePtr found = FindDicomTag(item, group, element);
    if (found.IsValid() || !item.IsValid())
        return found;
    tDicomNodePtr node = NewTagNode(group, element);
    AppendDicomNode(item, node);
    return node;
}

bool RemoveDicomTag(tDicomNodePtr item, int group, int element)
{
    tDicomNodePtr found = FindDicomTag(item, group, element);
    if (!found.IsValid())
        return false;
    // item is valid here, since nothing is ever found in an invalid one. A second node with the
    // same numbers stays.
    item->RemoveNode(found);
    return true;
}

tDicomNodePtr FindPrivateCreatorTag(tDicomNodePtr item, int group, std::string creator)
{
    if (!item.IsValid())
        return tDicomNodePtr();
    TrimBlanksLeft(creator);
    TrimBlanksRight(creator);
    for (std::size_t pos = 0; const tDicomNodePtr* child = NextDicomChild(item, "dicom_tag", pos); ++pos) {
        unsigned long element = 0;
        if (!IsCreatorCandidate(*child, group, element))
            continue;
        std::string text = (*child)->GetValue();
        TrimBlanksLeft(text);
        TrimBlanksRight(text);
        // Letter case counts; only blanks at the ends are ignored.
        if (text == creator)
            return *child;
    }
    return tDicomNodePtr();
}

bool FindFreePrivateCreatorElement(tDicomNodePtr item, int group, int& element)
{
    // Indexed by the element number itself, which IsCreatorCandidate keeps within 0x10-0xFF. With
    // 0x10, 0x11 and 0x13 taken, the result is 0x12.
    std::array<bool, kLastCreator + 1> used{};
    for (std::size_t pos = 0; const tDicomNodePtr* child = NextDicomChild(item, "dicom_tag", pos); ++pos) {
        unsigned long number = 0;
        if (IsCreatorCandidate(*child, group, number))
            used[number] = true;
    }
    for (int n = kFirstCreator; n <= kLastCreator; ++n) {
        if (!used[n]) {
            element = n;
            return true;
        }
    }
    return false;
}

tDicomNodePtr GetOrAddPrivateCreatorTag(tDicomNodePtr item, int group, std::string creator)
{
    tDicomNodePtr found = FindPrivateCreatorTag(item, group, creator);
    if (found.IsValid() || !item.IsValid())
        return found;
    int element = 0;
    // All 240 creator elements of the group are taken.
    if (!FindFreePrivateCreatorElement(item, group, element))
        return tDicomNodePtr();
    tDicomNodePtr node = NewTagNode(group, element);
    // For odd groups the conversion to a dataset takes the VR from this attribute, not from the
    // data dictionary.
    node->AttributeValueRef("vr") = VrCodeToName(EVR_LO);
    node->SetModified(true);
    node->SetText(creator);
    AppendDicomNode(item, node);
    return node;
}

tDicomNodePtr GetPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator,
                                 bool create)
{
    tDicomNodePtr creatorNode =
        create ? GetOrAddPrivateCreatorTag(item, group, creator) : FindPrivateCreatorTag(item, group, creator);
    if (!creatorNode.IsValid())
        return tDicomNodePtr();
    const int block = static_cast<int>(DicomTagNodeNumber(creatorNode, "element") & 0xFF);
    // Creator element 0x0011 and offset 0x02 give 0x11 * 256 + 2 = 0x1102.
    const int element = block * 256 + offset;
    return create ? GetOrAddDicomTag(item, group, element) : FindDicomTag(item, group, element);
}

tDicomNodePtr FindPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator)
{
    return GetPrivateDicomTag(item, group, offset, creator, false);
}

tDicomNodePtr GetOrAddPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator)
{
    return GetPrivateDicomTag(item, group, offset, creator, true);
}

void RemovePaletteLutTags(tDicomNodePtr item)
{
    // One walk finds the first node of each of the six tags, as six
    // RemoveDicomTag calls would.
    constexpr int kElements[] = {0x1101, 0x1102, 0x1103, 0x1201, 0x1202, 0x1203};
    std::array<tDicomNodePtr, 6> found;
    for (std::size_t pos = 0; const tDicomNodePtr* child = NextDicomChild(item, "dicom_tag", pos); ++pos) {
        const unsigned long group = DicomTagNodeNumber(*child, "group");
        const unsigned long element = DicomTagNodeNumber(*child, "element");
        if (group != 0x0028)
            continue;
        for (std::size_t k = 0; k < found.size(); ++k)
            if (element == static_cast<unsigned long>(kElements[k]) && !found[k].IsValid())
                found[k] = *child;
    }
    // Removal waits until the walk is over, because it changes the child list that the walk's
    // position and pointers refer to.
    for (const tDicomNodePtr& node : found)
        if (node.IsValid())
            item->RemoveNode(node);
}
