/*
 * Keeps a bounded undo history as four parallel vectors holding the image, filter, window and time
 * stamp of each step. An index means the same step in each of them, so every change must be made
 * to all four. New steps go to the back, Pop takes them from there, and going over the maximum
 * size drops the oldest from the front after telling the OnDelete handler.
 */
#include "processing/RQFilterUndoList.h"

#include "coretal/UndoTimeStamp.h"
#include "image/Image.h"

void TRQFilterUndoList::Push(CSafePtr<CImage> image, CSafePtr<TRQFilter> filter, const TRQUndoWindow& window)
{
    // With a maximum size of 0 nothing is recorded, so undo is switched off.
    if (MaxSize > 0) {
        images.push_back(image);
        filters.push_back(filter);
        windows.push_back(window);
        timeStamps.push_back(static_cast<std::uint64_t>(UndoTimeStamp()));
    }
    FitToMaxSize();
}

bool TRQFilterUndoList::Pop(CSafePtr<CImage>& image, CSafePtr<TRQFilter>& filter, TRQUndoWindow* window)
{
    // On an empty list the output arguments keep their values; the caller must look at the result
    // before using them.
    if (images.empty())
        return false;
    image = images.back();
    filter = filters.back();
    if (window)
        *window = windows.back();
    images.pop_back();
    filters.pop_back();
    windows.pop_back();
    timeStamps.pop_back();
    return true;
}

// Index 0 is the oldest step. The entry stays in the list.
bool TRQFilterUndoList::At(unsigned index, CSafePtr<CImage>& image, CSafePtr<TRQFilter>& filter) const
{
    if (images.empty() || index >= images.size())
        return false;
    image = images[index];
    filter = filters[index];
    return true;
}

bool TRQFilterUndoList::Erase(unsigned first, unsigned last)
{
    if (first > last || images.empty() || first >= images.size() || last >= images.size())
        return false;
    images.erase(images.begin() + first, images.begin() + last);
    filters.erase(filters.begin() + first, filters.begin() + last);
    windows.erase(windows.begin() + first, windows.begin() + last);
    timeStamps.erase(timeStamps.begin() + first, timeStamps.begin() + last);
    return true;
}

void TRQFilterUndoList::Clear()
{
    images.clear();
    filters.clear();
    windows.clear();
    timeStamps.clear();
}

void TRQFilterUndoList::FitToMaxSize()
{
    const int count = Count();
    if (count <= MaxSize)
        return;
    const int excess = count - MaxSize;
    // The handler runs before anything is erased, so it can still read the doomed entries through
    // At. The indices it gets are inclusive: with 12 entries and a maximum of 10 it is told 0 and
    // 1.
    if (OnDelete)
        OnDelete(this, 0, excess - 1);
    // The handler may have changed the list; drop no more than it holds.
    const std::size_t drop = std::min<std::size_t>(static_cast<std::size_t>(excess), images.size());
    images.erase(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(drop));
    filters.erase(filters.begin(), filters.begin() + static_cast<std::ptrdiff_t>(drop));
    windows.erase(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(drop));
    timeStamps.erase(timeStamps.begin(), timeStamps.begin() + static_cast<std::ptrdiff_t>(drop));
}

void TRQFilterUndoList::SetMaxSize(int maxSize)
{
    // A negative size is ignored and the old limit stays. A smaller one trims the list at once,
    // and 0 empties it.
    if (maxSize < 0)
        return;
    MaxSize = maxSize;
    FitToMaxSize();
}

bool TRQFilterUndoList::GetLastTimeStamp(std::uint64_t& timeStamp) const
{
    if (timeStamps.empty())
        return false;
    timeStamp = timeStamps.back();
    return true;
}

// The index counts from the oldest step, as in At, so both describe the same entry.
bool TRQFilterUndoList::GetTimeStamp(std::uint64_t& timeStamp, unsigned index) const
{
    if (timeStamps.empty() || index >= timeStamps.size())
        return false;
    timeStamp = timeStamps[index];
    return true;
}
