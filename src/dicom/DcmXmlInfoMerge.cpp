// Merge, difference and module extraction of data sets held by TDcmXmlInfo.
// All three work on the root items; sequences are taken as wholes.

#include "dicom/DcmXmlInfo.h"
#include "dicom/DcmXmlInfoLookup.h"
#include "dicom/DicomDictionary.h"

using namespace dcmxml;

namespace {

// Items larger than this get an index for comparing them with another item.
constexpr std::size_t kIndexedItemSize = 16;

// Attribute children are ruled out before the name is compared, so an attribute called dicom_item
// is not taken for an item. The name must match exactly, upper and lower case included.
bool IsItemNode(const CXmlTreeNode& node) { return !node.IsAttributeChild() && node.GetName() == kItemName; }

// The item must have a child list and pos must lie below its child count; neither is checked here.
// The result refers to the slot in the list itself, so it must not be kept across an append or a
// removal. Merge copies the pointer out of the slot before it goes on changing the target.
const tXmlTreeNodePtr& ChildSlot(const CXmlTreeNode& item, std::size_t pos) { return (*item.GetChildren())[pos]; }

// The pointers are borrowed from the sequence and hold as long as its children do. A sequence
// without a child list gives an empty vector, so it compares equal to one that has children but no
// items.
std::vector<const CXmlTreeNode*> ItemsOf(const CXmlTreeNode& sequence)
{
    std::vector<const CXmlTreeNode*> items;
    if (const tXmlTreeNodeList* pChildren = sequence.GetChildren())
        for (const auto& child : *pChildren)
            if (IsItemNode(*child))
                items.push_back(child.Get());
    return items;
}

// Declared ahead because ItemContains and SequencesEqual call each other. Each round goes one
// sequence level deeper, and the recursion ends at items that hold no further sequences.
bool SequencesEqual(const CXmlTreeNode& a, const CXmlTreeNode& b);

// Every tag of item a is in item b with the same value, every sequence of a
// is in b and equal. Names, vr, status and override are not compared.
bool ItemContains(const CXmlTreeNode& a, const CXmlTreeNode& b)
{
    const tXmlTreeNodeList* pChildren = a.GetChildren();
    // An item without children is contained in any other item, so two empty items compare equal.
    if (!pChildren)
        return true;
    // Looking up n elements among m children one by one costs about n * m steps, the index a
    // single pass over b. With 16 children b is still searched directly, with 17 it is indexed.
    std::unique_ptr<TDcmItemIndex> pIndex;
    if (b.GetChildCount() > kIndexedItemSize)
        pIndex = std::make_unique<TDcmItemIndex>(b);
    for (const auto& pChild : *pChildren) {
        // The creator lookup is switched off: private elements are matched by their plain group
        // and element numbers here, so the same private value under another block number counts as
        // a difference.
        TDcmElementInfo info;
        if (!DescribeElement(a, *pChild, info, false) || info.Kind == detItem)
            continue;
        const char* elementName = info.Kind == detSequence ? kSequenceName : kTagName;
        std::size_t pos;
        const bool bFound = pIndex ? pIndex->Find(elementName, info.Tag, pos)
                                   : FindTagChild(b, elementName, info.Tag, pos);
        if (!bFound)
            return false;
        const CXmlTreeNode& other = *ChildSlot(b, pos);
        // Tags are compared by their value, sequences by going down into their items.
        if (info.Kind == detTag ? other.GetValue() != pChild->GetValue() : !SequencesEqual(*pChild, other))
            return false;
    }
    return true;
}

// Each sequence contains the other: the same number of items, and the items
// at each position contain each other.
bool SequencesEqual(const CXmlTreeNode& a, const CXmlTreeNode& b)
{
    const std::vector<const CXmlTreeNode*> itemsA = ItemsOf(a);
    const std::vector<const CXmlTreeNode*> itemsB = ItemsOf(b);
    if (itemsA.size() != itemsB.size())
        return false;
    // The order of the items counts: the sequences {A, B} and {B, A} differ. Containment is asked
    // in both directions because one direction overlooks additions: an item with tag 1 is
    // contained in an item with tags 1 and 2, but not the other way round.
    for (std::size_t k = 0; k < itemsA.size(); ++k)
        if (!ItemContains(*itemsA[k], *itemsB[k]) || !ItemContains(*itemsB[k], *itemsA[k]))
            return false;
    return true;
}

tXmlTreeNodePtr AppendMergedCopy(CXmlTreeNode& item, const CXmlTreeNode& source)
{
    // The copy is shared by the item's child list and the returned pointer, so Merge can still set
    // the override attribute on the appended node.
    tXmlTreeNodePtr copy(new CXmlTreeNode(source));
    item.AppendNode(copy);
    return copy;
}

// Exchanges the items but keeps the sequence node itself. For a private sequence this matters: the
// target may hold it under another block than the source, and taking over the whole source node
// would bring the source's element number along. The two sequences must be different nodes, since
// the old items are erased before the source's are read.
void ReplaceItems(CXmlTreeNode& sequence, const CXmlTreeNode& source)
{
    if (tXmlTreeNodeList* pChildren = sequence.GetChildren()) {
        std::erase_if(*pChildren, [](const tXmlTreeNodePtr& child) { return IsItemNode(*child); });
        sequence.SetModified(true);
    }
    for (const CXmlTreeNode* pItem : ItemsOf(source))
        AppendMergedCopy(sequence, *pItem);
}

bool RemoveChildNode(CXmlTreeNode& item, const CXmlTreeNode* pNode)
{
    // The node is found by identity and not by tag, so another child with the same tag stays.
    // Reading the count once is enough because the loop ends with the first removal.
    const std::size_t count = item.GetChildCount();
    for (std::size_t pos = 0; pos < count; ++pos) {
        if (ChildSlot(item, pos).Get() == pNode) {
            RemoveChildAt(item, pos);
            return true;
        }
    }
    return false;
}

// The private element of the source's element in item: looked up through
// its creator's block, and with bCreate reserved and appended when missing.
tXmlTreeNodePtr FindOrCreatePrivate(CXmlTreeNode& item, const char* elementName, const TDcmElementInfo& info,
                                    bool& bCreated)
{
    // A copy, because the lookup writes the block number found in item into the tag, and info must
    // keep describing the source's element.
    TDicomPrivateTag tag = info.PrivateTag;
    bCreated = false;
    // The first lookup creates nothing, so bCreated stays false for an element that was already
    // there. Merge relies on this to tell a new element, which it fills even with an empty value,
    // from an existing one.
    tXmlTreeNodePtr node = FindPrivateElementNode(item, elementName, tag, false);
    if (!node.IsValid())
        node = FindPrivateElementNode(item, elementName, tag, true, &bCreated);
    return node;
}

}  // namespace

// Walks the source's root children in order and applies each to this root: deletions first, then
// standard sequences, private sequences, private tags and standard tags, each with its own branch.
// Where both sides have an element the source wins, but an empty one replaces existing content
// only with xifOverwriteWithEmpty. False is returned just for a null source; elements that cannot
// be described are skipped.
bool TDcmXmlInfo::Merge(TDcmXmlInfo* source, TDcmXmlInfoFlags flags)
{
    if (!source)
        return false;
    CloseAll();
    if (source == this) {
        // The source's items would be removed before they are copied back.
        TDcmXmlInfo copy;
        *copy.Root() = *Root();
        // The copy is another object than this one, so the nested call does not come back here.
        return Merge(&copy, flags);
    }
    source->CloseAll();
    const bool bOverwrite = flags.Contains(xifOverwriteWithEmpty);
    const bool bMark = flags.Contains(xifMarkOverride);
    CXmlTreeNode& target = *Root();
    const CXmlTreeNode& from = *source->Root();
    // The index holds child positions of the target, so it has to follow each change below:
    // Rebuild after a removal, Sync after an append.
    TDcmItemIndex index(target);
    const std::size_t count = from.GetChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        const CXmlTreeNode& element = *ChildSlot(from, i);
        TDcmElementInfo info;
        if (!DescribeElement(from, element, info) || info.Kind == detItem)
            continue;
        const bool bSequence = info.Kind == detSequence;
        const char* elementName = bSequence ? kSequenceName : kTagName;
        // In an odd group the elements up to 0xFF do not carry private data: (0029,0010) names a
        // creator, while (0029,1005) is data in the block 0x10 which that creator reserved.
        const bool bPrivateElement = info.IsPrivate && info.Tag.element > 0xFF;
        tXmlTreeNodePtr changed;
        std::size_t pos;
        if (info.Deleted) {
            tXmlTreeNodePtr present;
            if (bPrivateElement && !info.PrivateTag.creator.empty()) {
                // A private element is found through its creator: the same
                // block number may belong to another creator here.
                TDicomPrivateTag tag = info.PrivateTag;
                present = FindPrivateElementNode(target, elementName, tag, false);
            } else if (index.Find(elementName, info.Tag, pos)) {
                present = ChildSlot(target, pos);
            }
            if (present.IsValid() && !bMark) {
                RemoveChildNode(target, present.Get());
                // The children behind the removed one have moved up by one position, which Sync
                // would not notice as it registers appended children only.
                index.Rebuild();
            } else if (present.IsValid()) {
                // With xifMarkOverride the deletion stays visible as a mark in the target. An
                // element that the target lacks gets no mark, as there is nothing to delete.
                MarkElementDeleted(*present);
                changed = present;
            }
        } else if (bSequence && !info.IsPrivate) {
            if (!index.Find(kSequenceName, info.Tag, pos)) {
                changed = AppendMergedCopy(target, element);
            } else if (bOverwrite || HasItemChild(element)) {
                // The source has items here, or empty content may overwrite. The node is assigned
                // in its place, so the positions kept in the index still hold.
                changed = ChildSlot(target, pos);
                *changed = element;
            }
        } else if (bSequence && bPrivateElement) {
            bool bCreated;
            tXmlTreeNodePtr present = FindOrCreatePrivate(target, kSequenceName, info, bCreated);
            // A sequence created a moment ago is processed even when the source has no items, so
            // that it counts as changed and gets its override mark.
            if (present.IsValid() && (bCreated || bOverwrite || HasItemChild(element))) {
                ReplaceItems(*present, element);
                changed = present;
            }
        } else if (!bSequence && bPrivateElement) {
            bool bCreated;
            tXmlTreeNodePtr present = FindOrCreatePrivate(target, kTagName, info, bCreated);
            const std::string value = element.GetValue();
            if (present.IsValid() && (bCreated || bOverwrite || !value.empty())) {
                SetElementValue(*present, value);
                changed = present;
            }
        } else if (!bSequence && !info.IsPrivate) {
            if (!index.Find(kTagName, info.Tag, pos)) {
                changed = AppendMergedCopy(target, element);
            } else {
                // With "CT" in the target and "" in the source, "CT" stays without the overwrite
                // flag and becomes "" with it. A source value of "MR" wins in both cases.
                const std::string value = element.GetValue();
                if (bOverwrite || !value.empty()) {
                    changed = ChildSlot(target, pos);
                    SetElementValue(*changed, value);
                }
            }
        }
        // Private creator elements (and private sequences in a creator slot)
        // are not merged: creators arise from the private elements.
        if (bMark && changed.IsValid())
            SetNodeAttribute(*changed, "override", "image");
        // Registers what this round appended, including a creator element that was reserved along
        // with a private element. Without it a second source element with the same tag would be
        // appended again.
        index.Sync();
    }
    return true;
}

// Collects what separates this data set from the other one in two passes. The first runs over the
// other's elements and yields deletion marks and changed values, the second runs over this one's
// and adds what the other lacks. The values written are those of this data set. Without another
// data set everything counts as new and the whole XML is returned.
std::string TDcmXmlInfo::GetDifferenceXml(TDcmXmlInfo* other)
{
    CloseAll();
    if (!other)
        return GetXml();
    other->CloseAll();
    CXmlTreeNode& newRoot = *Root();
    CXmlTreeNode& oldRoot = *other->Root();
    // Both inputs stay unchanged during the comparison, so their indexes need no Sync. The result
    // does grow, and resultElement brings its index up to date before each lookup.
    TDcmItemIndex newIndex(newRoot);
    TDcmItemIndex oldIndex(oldRoot);
    TDcmXmlInfo difference;
    CXmlTreeNode& result = *difference.Root();
    TDcmItemIndex resultIndex(result);
    // The element of the difference, appended when missing.
    auto resultElement = [&result, &resultIndex](const char* elementName, TDicomTag tag) {
        // Private elements reach the same root through the methods of difference, past this
        // function, so the index has to catch up before it is asked.
        resultIndex.Sync();
        std::size_t pos;
        if (resultIndex.Find(elementName, tag, pos))
            return ChildSlot(result, pos);
        return AppendTagElement(result, elementName, tag, DictionaryXmlName(tag));
    };
    auto copySequence = [&resultElement](const CXmlTreeNode& sequence, TDicomTag tag) {
        *resultElement(kSequenceName, tag) = sequence;
    };
    auto markDeleted = [&resultElement](const char* elementName, TDicomTag tag) {
        MarkElementDeleted(*resultElement(elementName, tag));
    };
    auto setTag = [&resultElement](const CXmlTreeNode& node, TDicomTag tag) {
        tXmlTreeNodePtr element = resultElement(kTagName, tag);
        SetElementValue(*element, node.GetValue());
        // The vr attribute is written only when the element has one, so the difference does not
        // gain empty vr attributes.
        const std::string vr = AttributeText(node, "vr");
        if (!vr.empty())
            SetNodeAttribute(*element, "vr", vr);
    };
    auto setPrivateTag = [&difference](const CXmlTreeNode& node, const TDicomPrivateTag& tag) {
        // Without a stored value there is no element that could take the vr.
        if (!difference.SetPrivateTagValue(node.GetValue(), tag))
            return;
        const std::string vr = AttributeText(node, "vr");
        if (!vr.empty())
            difference.SetPrivateTagVR(vr, tag);
    };

    // Changed and removed elements.
    for (std::size_t i = 0; i < oldRoot.GetChildCount(); ++i) {
        const CXmlTreeNode& element = *ChildSlot(oldRoot, i);
        TDcmElementInfo info;
        if (!DescribeElement(oldRoot, element, info) || info.Kind == detItem)
            continue;
        std::size_t pos;
        if (info.Kind == detSequence && !info.IsPrivate) {
            if (!newIndex.Find(kSequenceName, info.Tag, pos))
                markDeleted(kSequenceName, info.Tag);
            else if (!SequencesEqual(element, *ChildSlot(newRoot, pos)))
                copySequence(*ChildSlot(newRoot, pos), info.Tag);
        } else if (info.Kind == detTag && !info.IsPrivate) {
            if (!newIndex.Find(kTagName, info.Tag, pos))
                markDeleted(kTagName, info.Tag);
            else if (ChildSlot(newRoot, pos)->GetValue() != element.GetValue())
                setTag(*ChildSlot(newRoot, pos), info.Tag);
        } else if (info.Kind == detTag && info.Tag.element > 0xFF) {
            // The lookup enters the block used in newRoot into this copy. The untouched
            // info.PrivateTag is what goes to difference, which manages its own blocks.
            TDicomPrivateTag tag = info.PrivateTag;
            tXmlTreeNodePtr present = FindPrivateElementNode(newRoot, kTagName, tag, false);
            if (!present.IsValid())
                difference.MarkPrivateTagDeleted(info.PrivateTag);
            else if (present->GetValue() != element.GetValue())
                setPrivateTag(*present, info.PrivateTag);
        }
    }
    // Added elements.
    for (std::size_t i = 0; i < newRoot.GetChildCount(); ++i) {
        // Elements that both sides have were settled in the first pass; here only a failed lookup
        // in the old data set leads to an entry.
        const CXmlTreeNode& element = *ChildSlot(newRoot, i);
        TDcmElementInfo info;
        if (!DescribeElement(newRoot, element, info) || info.Kind == detItem)
            continue;
        std::size_t pos;
        if (info.Kind == detSequence && !info.IsPrivate) {
            if (!oldIndex.Find(kSequenceName, info.Tag, pos))
                copySequence(element, info.Tag);
        } else if (info.Kind == detTag && !info.IsPrivate) {
            if (!oldIndex.Find(kTagName, info.Tag, pos))
                setTag(element, info.Tag);
        } else if (info.Kind == detTag && info.Tag.element > 0xFF) {
            // Looked up through the creator, so a private tag that merely moved to another block
            // is not reported as added.
            TDicomPrivateTag tag = info.PrivateTag;
            if (!FindPrivateElementNode(oldRoot, kTagName, tag, false).IsValid())
                setPrivateTag(element, info.PrivateTag);
        }
    }
    return difference.GetXml();
}

bool TDcmXmlInfo::GetModulesNode(tXmlTreeNodePtr& node, const std::string& moduleNames, bool bAddMissing) const
{
    return GetDefaultDcmDictionary().CreateModulesXml(moduleNames, node, bAddMissing, Root());
}

std::string TDcmXmlInfo::GetModulesXml(const std::string& moduleNames, bool bAddMissing) const
{
    tXmlTreeNodePtr node;
    GetModulesNode(node, moduleNames, bAddMissing);
    // The result of GetModulesNode is not passed on. When no node was created the caller gets the
    // XML of an empty dicom_item instead.
    return node.IsValid() ? node->GetXml() : CXmlTreeNode(kItemName).GetXml();
}
