// The image filter component: applies the built-in and custom filters to the
// image a grey-scale display shows, keeps every application undoable through
// a filter undo list, and keeps the record of the filters applied to the
// image (committed operations in AppliedFiltersXml plus the undo entries) as
// filter_operation_set XML, so that a stored image can be shown again with
// its filters re-applied to the unfiltered pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "metadata/ImageEnums.h"
#include "processing/RQFilter.h"
#include "processing/RQFilterCatalogue.h"
#include "processing/RQFilterUndoList.h"
#include "processing/RQUndoOperation.h"
#include "settings/RQError.h"

class CImage;
class CXmlTreeNode;
class TRQImage;

using TImagePtr = CSafePtr<CImage>;
using TImagePtrList = std::vector<TImagePtr>;

class TRQImageFilter
{
public:
    using TNotify = std::function<void(TRQImageFilter* sender)>;
    using TProgressEvent = std::function<void(TRQImageFilter* sender, int progress)>;
    using TRemoveFiltersEvent = std::function<void(TRQImageFilter* sender, TImagePtr& origImg)>;
    using T3DInfoEvent = std::function<void(TRQImageFilter* sender, int& sourceImageCount, int& targetImageIndex)>;
    using T3DDataEvent =
        std::function<void(TRQImageFilter* sender, int firstImageIndex, int lastImageIndex, TImagePtrList& imageList)>;
    using TErrorEvent = std::function<void(TRQImageFilter* sender, TRQError& error)>;
    using TProgressFunction = void (*)(std::int32_t percent);

    // Without a reader the slice-count settings of the sum filters are read
    // from the program's registry.
    explicit TRQImageFilter(TRQFilterCatalogue::TIntegerSettingReader settingReader = {});
    ~TRQImageFilter();
    TRQImageFilter(const TRQImageFilter&) = delete;
    TRQImageFilter& operator=(const TRQImageFilter&) = delete;

    TRQImage* ImageData = nullptr;
    std::string TmpImagePath;
    std::string AppliedFiltersXml;
    TFilterType FilterType = static_cast<TFilterType>(0);
    bool UpdateWhileProcessing = false;

    TProgressEvent OnFilterProgress;
    TRemoveFiltersEvent OnRemoveFilters;
    T3DInfoEvent OnRequest3DFilteringInfo;
    T3DDataEvent OnRequest3DFilteringData;
    TErrorEvent OnError;
    TNotify BusyStart;
    TNotify BusyEnd;

    int GetUpdateThreshold() const { return UpdateThreshold; }
    void SetUpdateThreshold(int value);
    int GetUndoBufferMaxSize() const { return UndoList.GetMaxSize(); }
    void SetUndoBufferMaxSize(int value);
    TRQFilterUndoList& GetUndoList() { return UndoList; }

    void ExecuteFilter() { ExecuteFilterOperation(true); }
    // Records the selected filter as applied without touching the pixels and
    // commits the whole undo history into AppliedFiltersXml.
    void AddFilter();
    void ExecuteFilterOperation(bool execute);
    void ApplyFilterToImageData(CSafePtr<TRQFilter> filter, bool useOrientedKernel, bool reportProgress);
    bool Filter2D(TImagePtr image, CSafePtr<TRQFilter> filter, bool useOrientedKernel, TProgressFunction progress);
    // 3D processing of the target slice of a list of slices; every slice must
    // have the target's size and pixel size, else nothing is changed.
    static bool Filter3D(int targetIndex, bool useOrientedKernel, TProgressFunction progress,
                         const std::function<void(TRQError&)>& errorEvent, const TImagePtrList& slices,
                         CSafePtr<TRQFilter> filter);

    bool Undo();
    bool RemoveFilters();
    bool TimeStampOfLastOperation(std::int64_t& timeStamp) const;
    bool TypeOfLastOperation(TRQUndoOperationType& undoType, TFilterOperationType& filterType,
                             std::string& caption) const;

    // The record of applied filters as filter_operation_set XML.
    std::string GetXml();
    bool ApplyXmlFilters();
    void AddFilterToImageXml(TFilterType type, TImagePtr image);
    void SetCustomFilterXml(const std::string& xml);
    std::string GetCustomFilterXml() const;

    CSafePtr<TRQFilter> GetFilterByFilterType(TFilterType type) const { return Catalogue.GetFilterByFilterType(type); }
    CSafePtr<TRQFilter> Get3DSumFilter(TFilterType type) const { return Catalogue.Get3DSumFilter(type); }
    bool Get3DSumSliceCountOverride(TFilterType type, int& count) const
    {
        return Catalogue.Get3DSumSliceCountOverride(type, count);
    }

    void OnUndoBufferDelete(TRQFilterUndoList* sender, int first, int last);
    void Progress(int percent);
    void HandleErrorMessage(TRQError& error);

private:
    TImagePtr CurrentImage() const;
    // The record over undo entries from .. to (inclusive) appended to the
    // committed text; function names the caller in error reports.
    std::string BuildRecord(int from, int to, const std::string& function);
    void UpdateDisplay();
    // The display's window as an undo entry keeps it, and its return.
    TRQUndoWindow DisplayWindow() const;
    void RestoreDisplayWindow(const TRQUndoWindow& window);

    TRQFilterCatalogue Catalogue;
    TRQFilterUndoList UndoList;
    int UpdateThreshold = 10;
};

// Reads the decimal filter_count of a filter_operation_set; false when the
// text is no integer. The count is capped by the containers the set holds,
// so a damaged count cannot drive a loop past the operations present.
bool ReadFilterCount(const CXmlTreeNode& set, int& count);
