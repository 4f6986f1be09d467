// Filters of the slice matrix viewer without its views: the filter set kept
// in an image's XML (filters/filter_operation_set), the viewer's stack of
// whole-series filter steps with their time stamps and the images each step
// filtered, the progress of a filter run, and which undo is the newest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

// 3D filters take neighbouring slices from a copy of the series.
bool ZQMIs3DFilter(TFilterType type);

// filter_count of the image XML's filter set; 0 when missing or no number.
int ZQMFilterCount(const CSafePtr<CXmlTreeNode>& info);
// Removes the last entry of the filter set; false when there is none.
bool ZQMRemoveLastFilterFromImageXml(const CSafePtr<CXmlTreeNode>& info);
// The filter_name of the last entry of the filter set; empty when none.
std::string ZQMLastFilterName(const CSafePtr<CXmlTreeNode>& info);
// Removes the whole filters element; false when there was none.
bool ZQMRemoveFiltersElement(const CSafePtr<CXmlTreeNode>& info);

// One whole-series filter step: when it finished, and the series indices it
// filtered (every image of the series, or the selected ones).
struct TZQMFilterUndoData
{
    std::int64_t TimeStamp = 0;
    std::vector<int> Indices;
};

class TZQMFilterUndoStack
{
public:
    void Push(std::int64_t timeStamp, std::vector<int> indices) { FSteps.push_back({timeStamp, std::move(indices)}); }
    bool Pop();
    void Clear() { FSteps.clear(); }
    bool Empty() const { return FSteps.empty(); }
    std::size_t Size() const { return FSteps.size(); }
    // 0 when empty.
    std::int64_t LatestTimeStamp() const { return FSteps.empty() ? 0 : FSteps.back().TimeStamp; }
    const TZQMFilterUndoData* Latest() const { return FSteps.empty() ? nullptr : &FSteps.back(); }

private:
    std::vector<TZQMFilterUndoData> FSteps;
};

// The percent reported after each image index of a run: k * 100 / n, k the
// images to filter before the index; 100 when none is filtered.
std::vector<int> ZQMFilterProgressPercents(const std::vector<bool>& filtered);

enum TZQMUndoSource : std::uint8_t
{
    zqmusNone = 0,     // equal stamps: nothing to undo
    zqmusFilter = 1,   // the whole-series filter step is newer
    zqmusView = 2,     // an image view's own operation is newer
};
TZQMUndoSource ZQMNewestUndo(std::int64_t filterStamp, std::int64_t viewStamp);
