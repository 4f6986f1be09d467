// The per-image states of the slice matrix viewer: ignored (left out of the
// reconstruction), bookmarked (by the user, or automatically when graphics
// were added) and hour glass (being captured), indexed by series index, with
// the conversion between series indices and the displayed indices of the
// bookmark-only display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// 0 not bookmarked, 1 by the user, 2 automatically.
using TRQBookmarkType = std::uint8_t;

class TZQMImageStates
{
public:
    // Errors are reported, never thrown: message, function, details.
    std::function<void(const std::string& message, const std::string& function, const std::string& details)> OnError;
    // A visible state changed (the overlays show them).
    std::function<void()> OnStatesChanged;

    void Reset(int count);
    int Count() const { return int(FBookmarks.size()); }

    bool GetImageIgnored(int index) const;
    void SetImageIgnored(int index, bool value);
    bool GetImageBookmarked(int index) const;
    TRQBookmarkType GetBookmarkType(int index) const;
    void SetImageBookmarked(int index, bool value);
    bool GetDisplayOverlayHourGlass(int index) const;
    void SetDisplayOverlayHourGlass(int index, bool value);
    int BookmarkedCount() const;

    // Bookmarks set while this is on are automatic.
    bool AutoBookmarkMode = false;
    // While the bookmark-only display is on, bookmarks cannot change.
    bool DisplayOnlyBookmarked = false;

    int ConvertIndexFromOriginalToBookmarked(int originalIndex) const;
    int ConvertIndexFromBookmarkedToOriginal(int bookmarkedIndex) const;
    // Series index of a displayed index (the same while the bookmark display is off).
    int DisplayedToSeries(int displayedIndex) const;
    int SeriesToDisplayed(int seriesIndex) const;

private:
    bool CheckIndex(int index, const char* function) const;
    void Error(const std::string& message, const std::string& function, const std::string& details) const;

    std::vector<bool> FIgnored;
    std::vector<TRQBookmarkType> FBookmarks;
    std::vector<bool> FHourGlass;
};
