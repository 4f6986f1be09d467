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
    node->AttributeValueRef("group") = TagNumberToText(group, true);
    node->SetModified(true);
    node->AttributeValueRef("element") = TagNumberToText(element, true);
    node->SetModified(true);
    return node;
}

}  // namespace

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

void SetDicomTagText(const tDicomNodePtr& node, const std::string& text)
{
    if (text.find("]]>") == std::string::npos)
        node->SetCDataText(text);
    else
        node->SetText(text);
}

tDicomNodePtr FindDicomTag(tDicomNodePtr item, int group, int element)
{
    if (!item.IsValid())
        return tDicomNodePtr();
    for (int i = 0;; ++i) {
        tDicomNodePtr child = item->GetChild("dicom_tag", i);
        if (!child.IsValid())
            return tDicomNodePtr();
        // Both numbers are read, so that a lookup gives every visited node
        // both attributes.
        const bool groupMatches = NumberIs(child, "group", group);
        const bool elementMatches = NumberIs(child, "element", element);
        if (groupMatches && elementMatches)
            return child;
    }
}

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
    item->RemoveNode(found);
    return true;
}

tDicomNodePtr FindPrivateCreatorTag(tDicomNodePtr item, int group, std::string creator)
{
    if (!item.IsValid())
        return tDicomNodePtr();
    TrimBlanksLeft(creator);
    TrimBlanksRight(creator);
    for (int i = 0;; ++i) {
        tDicomNodePtr child = item->GetChild("dicom_tag", i);
        if (!child.IsValid())
            return tDicomNodePtr();
        unsigned long element = 0;
        if (!IsCreatorCandidate(child, group, element))
            continue;
        std::string text = child->GetValue();
        TrimBlanksLeft(text);
        TrimBlanksRight(text);
        if (text == creator)
            return child;
    }
}

bool FindFreePrivateCreatorElement(tDicomNodePtr item, int group, int& element)
{
    std::array<bool, kLastCreator + 1> used{};
    for (int i = 0; item.IsValid(); ++i) {
        tDicomNodePtr child = item->GetChild("dicom_tag", i);
        if (!child.IsValid())
            break;
        unsigned long number = 0;
        if (IsCreatorCandidate(child, group, number))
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
    if (!FindFreePrivateCreatorElement(item, group, element))
        return tDicomNodePtr();
    tDicomNodePtr node = NewTagNode(group, element);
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
    if (!item.IsValid())
        return;
    for (int element : {0x1101, 0x1102, 0x1103, 0x1201, 0x1202, 0x1203})
        RemoveDicomTag(item, 0x0028, element);
}
