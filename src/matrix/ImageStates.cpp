/*
 * Keeps three per-image state lists of equal length, indexed by series index, and translates
 * between series and displayed positions by counting bookmarks. Reset sizes the lists and must run
 * before a state can be set. Setters report a bad index through OnError and change nothing, while
 * the state getters quietly answer with the unset state.
 */
#include "matrix/ImageStates.h"

#include <algorithm>

void TZQMImageStates::Reset(int count)
{
    // A negative count would turn into a huge size in the casts below. Reset clears all states
    // without calling OnStatesChanged.
    count = std::max(0, count);
    FIgnored.assign(std::size_t(count), false);
    FBookmarks.assign(std::size_t(count), 0);
    FHourGlass.assign(std::size_t(count), false);
}

void TZQMImageStates::Error(const std::string& message, const std::string& function, const std::string& details) const
{
    if (OnError)
        OnError(message, function, details);
}

bool TZQMImageStates::CheckIndex(int index, const char* function) const
{
    // Count is the length of FBookmarks, yet it guards the other two lists as well; this holds
    // because Reset gives all three the same length.
    if (index < 0 || index >= Count())
    {
        Error("Error: Image index out of range.", function, "index= " + std::to_string(index));
        return false;
    }
    return true;
}

bool TZQMImageStates::GetImageIgnored(int index) const
{
    return index >= 0 && index < int(FIgnored.size()) && FIgnored[std::size_t(index)];
}

void TZQMImageStates::SetImageIgnored(int index, bool value)
{
    if (!CheckIndex(index, "SetImageIgnored"))
        return;
    FIgnored[std::size_t(index)] = value;
    if (OnStatesChanged)
        OnStatesChanged();
}

bool TZQMImageStates::GetImageBookmarked(int index) const
{
    return GetBookmarkType(index) != 0;
}

TRQBookmarkType TZQMImageStates::GetBookmarkType(int index) const
{
    return index >= 0 && index < Count() ? FBookmarks[std::size_t(index)] : TRQBookmarkType(0);
}

void TZQMImageStates::SetImageBookmarked(int index, bool value)
{
    if (!CheckIndex(index, "SetImageBookmarked"))
        return;
    TRQBookmarkType& entry = FBookmarks[std::size_t(index)];
    // Setting the present state again is no error, even in the bookmark-only display, and leaves
    // the type alone: a user bookmark (1) stays 1 when set again in AutoBookmarkMode.
    if ((entry != 0) == value)
        return;
    // The displayed indices are counted from the bookmarks, so a change here would renumber the
    // images on display.
    if (DisplayOnlyBookmarked)
    {
        Error("Internal error: changing bookmark state is not allowed when in bookmark filtering mode.",
              "SetImageBookmarked", "");
        return;
    }
    entry = !value ? 0 : (AutoBookmarkMode ? 2 : 1);
    if (OnStatesChanged)
        OnStatesChanged();
}

bool TZQMImageStates::GetDisplayOverlayHourGlass(int index) const
{
    return index >= 0 && index < int(FHourGlass.size()) && FHourGlass[std::size_t(index)];
}

void TZQMImageStates::SetDisplayOverlayHourGlass(int index, bool value)
{
    if (!CheckIndex(index, "SetDisplayOverlayHourGlass"))
        return;
    FHourGlass[std::size_t(index)] = value;
    if (OnStatesChanged)
        OnStatesChanged();
}

int TZQMImageStates::BookmarkedCount() const
{
    return int(std::count_if(FBookmarks.begin(), FBookmarks.end(), [](TRQBookmarkType b) { return b != 0; }));
}

int TZQMImageStates::ConvertIndexFromOriginalToBookmarked(int originalIndex) const
{
    if (originalIndex < 0)
        return -1;
    if (originalIndex >= Count())
    {
        Error("Internal error: Erroneous original index.", "ConvertIndexFromOriginalToBookmarked",
              "OriginalIndex=" + std::to_string(originalIndex));
        return -1;
    }
    if (FBookmarks[std::size_t(originalIndex)] == 0)
        return -1;
    // The position is the number of bookmarks up to and including this image, less one. With
    // bookmarks 0, 1, 0, 2, original index 3 counts two and gives 1; index 2 is not bookmarked and
    // has already given -1.
    return int(std::count_if(FBookmarks.begin(), FBookmarks.begin() + originalIndex + 1,
                             [](TRQBookmarkType b) { return b != 0; })) -
           1;
}

int TZQMImageStates::ConvertIndexFromBookmarkedToOriginal(int bookmarkedIndex) const
{
    if (bookmarkedIndex < 0 || bookmarkedIndex >= BookmarkedCount())
        return -1;
    int running = -1;
    for (int i = 0; i < Count(); ++i)
        if (FBookmarks[std::size_t(i)] != 0 && ++running == bookmarkedIndex)
            return i;
    return -1;
}

int TZQMImageStates::DisplayedToSeries(int displayedIndex) const
{
    // With the bookmark display off the index passes through without a range check; with it on, an
    // index that has no counterpart gives -1.
    return DisplayOnlyBookmarked ? ConvertIndexFromBookmarkedToOriginal(displayedIndex) : displayedIndex;
}

int TZQMImageStates::SeriesToDisplayed(int seriesIndex) const
{
    return DisplayOnlyBookmarked ? ConvertIndexFromOriginalToBookmarked(seriesIndex) : seriesIndex;
}
