// Cutting the attributes of named modules out of a data set, or laying them
// out empty: the dictionary's module builder used by the data set cursor.

#include <map>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DcmXmlInfoLookup.h"
#include "dicom/DicomDictionary.h"
#include "settings/ValueConversions.h"

using namespace dcmxml;

namespace {

// The elements of the source that a tag lookup would find, by tag: the first
// child of the best-ranked spelling, dicom_tag and dicom_sequence apart.
struct TPresentElement {
    int TagRank = 0;
    std::size_t TagPos = 0;
    int SequenceRank = 0;
    std::size_t SequencePos = 0;
};

std::map<std::uint32_t, TPresentElement> CollectElements(const CXmlTreeNode& source)
{
    std::map<std::uint32_t, TPresentElement> present;
    const std::size_t count = source.GetChildCount();
    for (std::size_t pos = 0; pos < count; ++pos) {
        const CXmlTreeNode& child = *(*source.GetChildren())[pos];
        if (child.IsAttributeChild())
            continue;
        const bool bTag = child.GetName() == kTagName;
        if (!bTag && child.GetName() != kSequenceName)
            continue;
        TDicomTag tag;
        int rank;
        if (!ReadTagSpelling(child, tag, rank))
            continue;
        TPresentElement& entry = present[tag.Packed()];
        int& bestRank = bTag ? entry.TagRank : entry.SequenceRank;
        if (bestRank == 0 || rank < bestRank) {
            bestRank = rank;
            (bTag ? entry.TagPos : entry.SequencePos) = pos;
        }
    }
    return present;
}

void AppendCopy(CXmlTreeNode& item, const tXmlTreeNodePtr& source)
{
    item.AppendNode(tXmlTreeNodePtr(new CXmlTreeNode(*source)));
}

}  // namespace

bool TDicomDictionary::CreateModulesXml(const std::string& names, tXmlTreeNodePtr& out, bool addMissing,
                                        const tXmlTreeNodePtr& source) const
{
    out.Release();
    std::vector<const TDicomDictionaryModule*> modules;
    const bool bFound = FindModules(names, modules);
    out = tXmlTreeNodePtr(new CXmlTreeNode(kItemName));
    if (!bFound)
        return false;
    // The items of all named modules, in order, each range once.
    std::vector<TDicomDictionaryModuleItem> items;
    for (const TDicomDictionaryModule* pModule : modules) {
        for (const auto& pItem : pModule->GetItems()) {
            bool bTaken = false;
            for (const auto& taken : items)
                bTaken = bTaken || taken.SameRanges(*pItem);
            if (!bTaken)
                items.push_back(*pItem);
        }
    }
    if (!source.IsValid() || !SameTextIgnoringCase(source->GetName(), kItemName))
        return false;
    CXmlTreeNode& result = *out;
    const CXmlTreeNode& from = *source;
    if (!addMissing) {
        // Source order: every element whose tag some item holds.
        const std::size_t count = from.GetChildCount();
        for (std::size_t pos = 0; pos < count; ++pos) {
            const tXmlTreeNodePtr& child = (*from.GetChildren())[pos];
            if (!SameTextIgnoringCase(child->GetName(), kTagName) &&
                !SameTextIgnoringCase(child->GetName(), kSequenceName))
                continue;
            TDicomTag tag;
            if (!GetDicomTagFromNode(*child, tag))
                continue;
            for (const auto& item : items) {
                if (item.HoldsTag(tag)) {
                    AppendCopy(result, child);
                    break;
                }
            }
        }
        return true;
    }
    // Module order: the tags of each item's ranges, group outermost; the map
    // visits exactly the tags the source holds, in that order.
    const std::map<std::uint32_t, TPresentElement> present = CollectElements(from);
    for (const auto& item : items) {
        bool bAny = false;
        const std::uint32_t last = TDicomTag(item.maxGroup, item.maxElement).Packed();
        for (auto it = present.lower_bound(TDicomTag(item.minGroup, item.minElement).Packed());
             it != present.end() && it->first <= last; ++it) {
            const TDicomTag tag(it->first);
            if (!item.HoldsTag(tag))
                continue;
            const TPresentElement& element = it->second;
            const std::size_t pos = element.TagRank != 0 ? element.TagPos : element.SequencePos;
            AppendCopy(result, (*from.GetChildren())[pos]);
            bAny = true;
        }
        if (bAny)
            continue;
        const TDicomTag first(item.minGroup, item.minElement);
        if (const TDicomDictionaryObject* pEntry = FindEntry(first))
            AppendTagElement(result, pEntry->vr == vrSQ ? kSequenceName : kTagName, first, pEntry->xmlName);
    }
    return true;
}
