// The bounded list in which the image filter keeps its undo entries: per
// entry the image from before the operation (or a placeholder), the filter
// applied (or none, for "remove filters"), the display's window from before
// the operation (when the display kept one) and a time stamp from the undo
// clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "coretal/SafePtr.h"
#include "processing/RQFilter.h"
#include "processing/RQUndoOperation.h"

class CImage;

class TRQFilterUndoList
{
public:
    // Called before the oldest entries first .. last (inclusive) are dropped
    // by FitToMaxSize, while they are still in the list.
    using TDeleteEvent = std::function<void(TRQFilterUndoList* sender, int first, int last)>;

    TRQFilterUndoList() = default;
    ~TRQFilterUndoList() = default;
    TRQFilterUndoList(const TRQFilterUndoList&) = delete;
    TRQFilterUndoList& operator=(const TRQFilterUndoList&) = delete;

    // Appends an entry when MaxSize > 0, then fits the list to MaxSize.
    void Push(CSafePtr<CImage> image, CSafePtr<TRQFilter> filter, const TRQUndoWindow& window = {});
    // The newest entry, taken off; its window into *window when asked.
    bool Pop(CSafePtr<CImage>& image, CSafePtr<TRQFilter>& filter, TRQUndoWindow* window = nullptr);
    bool At(unsigned index, CSafePtr<CImage>& image, CSafePtr<TRQFilter>& filter) const;
    // Removes entries first .. last - 1; false (nothing removed) when
    // first > last, the list is empty or either index is not below Count.
    bool Erase(unsigned first, unsigned last);
    // Removes every entry without calling OnDelete.
    void Clear();
    int Count() const { return static_cast<int>(images.size()); }
    void FitToMaxSize();
    // Ignored when negative.
    void SetMaxSize(int maxSize);
    int GetMaxSize() const { return MaxSize; }
    bool GetLastTimeStamp(std::uint64_t& timeStamp) const;
    bool GetTimeStamp(std::uint64_t& timeStamp, unsigned index) const;

    TDeleteEvent OnDelete;

private:
    int MaxSize = 10;
    std::vector<CSafePtr<CImage>> images;
    std::vector<CSafePtr<TRQFilter>> filters;
    std::vector<std::uint64_t> timeStamps;
    std::vector<TRQUndoWindow> windows;
};
