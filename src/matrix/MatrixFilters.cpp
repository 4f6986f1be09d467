/*
 * Reads and trims the list of applied filters in an image's XML, and holds small helpers for
 * filter undo and progress. The XML functions go through FilterSet to the filter_operation_set
 * node, where filter_count gives the number of containers and each container carries a zero-based
 * index attribute. Missing nodes lead to empty, zero or false results, so callers need not test
 * for them first.
 */
#include "matrix/MatrixFilters.h"

#include <cctype>

namespace
{
tXmlTreeNodePtr FilterSet(const CSafePtr<CXmlTreeNode>& info)
{
    if (!info.IsValid())
        return {};
    const tXmlTreeNodePtr filters = info->GetChild("filters");
    return filters.IsValid() ? filters->GetChild("filter_operation_set") : tXmlTreeNodePtr();
}

int ReadInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::size_t end = text.size();
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const std::string trimmed = text.substr(i, end - i);
    if (trimmed.empty())
        return 0;
    std::size_t used = 0;
    try
    {
        const int value = std::stoi(trimmed, &used);
        // The whole text must be a number: "12" gives 12, but "12a" uses only two characters and
        // gives 0. Text without a number, or one too large for int, throws in stoi and also ends
        // as 0.
        return used == trimmed.size() ? value : 0;
    }
    catch (...)
    {
        return 0;
    }
}

int SetCount(const tXmlTreeNodePtr& set)
{
    const tXmlTreeNodePtr count = set->GetChild("filter_count");
    return count.IsValid() ? ReadInt(count->GetValue()) : 0;
}
} // namespace

bool ZQMIs3DFilter(TFilterType type)
{
    // Both bounds are excluded, so the result depends on the order of the TFilterType values; a
    // type added between them counts as 3D.
    return type > ftUnsharpMasking3 && type < ftCustom;
}

int ZQMFilterCount(const CSafePtr<CXmlTreeNode>& info)
{
    const tXmlTreeNodePtr set = FilterSet(info);
    return set.IsValid() ? SetCount(set) : 0;
}

bool ZQMRemoveLastFilterFromImageXml(const CSafePtr<CXmlTreeNode>& info)
{
    const tXmlTreeNodePtr set = FilterSet(info);
    if (!set.IsValid())
        return false;
    const int count = SetCount(set);
    if (count < 1)
        return false;
    const tXmlTreeNodePtr last =
        set->GetChildByAttribute("filter_operation_container", "index", std::to_string(count - 1));
    if (last.IsValid())
        set->RemoveNode(last);
    const tXmlTreeNodePtr countNode = set->GetChild("filter_count");
    // The node is read again after the removal and written only if it does not yet hold the
    // lowered count.
    if (countNode.IsValid() && countNode->GetValue() != std::to_string(count - 1))
        countNode->SetText(std::to_string(count - 1));
    // The mark goes on the root node passed in, not on the changed child.
    info->SetModified(true);
    return true;
}

std::string ZQMLastFilterName(const CSafePtr<CXmlTreeNode>& info)
{
    const tXmlTreeNodePtr set = FilterSet(info);
    if (!set.IsValid())
        return {};
    const int count = SetCount(set);
    if (count < 1)
        return {};
    const tXmlTreeNodePtr container =
        set->GetChildByAttribute("filter_operation_container", "index", std::to_string(count - 1));
    if (!container.IsValid())
        return {};
    const tXmlTreeNodePtr operation = container->GetChild("filter_operation");
    if (!operation.IsValid())
        return {};
    const tXmlTreeNodePtr name = operation->GetChild("filter_name");
    return name.IsValid() ? name->GetValue() : std::string();
}

bool ZQMRemoveFiltersElement(const CSafePtr<CXmlTreeNode>& info)
{
    if (!info.IsValid())
        return false;
    const tXmlTreeNodePtr filters = info->GetChild("filters");
    if (!filters.IsValid())
        return false;
    info->RemoveNode(filters);
    info->SetModified(true);
    return true;
}

bool TZQMFilterUndoStack::Pop()
{
    if (FSteps.empty())
        return false;
    FSteps.pop_back();
    return true;
}

std::vector<int> ZQMFilterProgressPercents(const std::vector<bool>& filtered)
{
    int n = 0;
    for (bool f : filtered)
        n += f ? 1 : 0;
    std::vector<int> result;
    int before = 0;
    for (bool f : filtered)
    {
        // One value per entry, taken before that entry's own work: filtered, unfiltered, filtered
        // gives 0, 50, 50. With nothing to filter, every entry is 100, which also avoids dividing
        // by zero.
        result.push_back(n == 0 ? 100 : before * 100 / n);
        if (f)
            ++before;
    }
    return result;
}

TZQMUndoSource ZQMNewestUndo(std::int64_t filterStamp, std::int64_t viewStamp)
{
    if (filterStamp > viewStamp)
        return zqmusFilter;
    if (viewStamp > filterStamp)
        return zqmusView;
    // Equal stamps, two zeros among them, name neither side as newer.
    return zqmusNone;
}
