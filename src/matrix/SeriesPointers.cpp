/*
 * Picks, builds and merges the series behind the viewer: the whole one and its bookmarked part,
 * each plain or filtered. DisplayOnlyBookmarked in the shared image states decides which pair the
 * getters and SetFilteredSeries use. PopulateBookmarkedSeriesPointers builds the bookmarked pair,
 * and UnPopulateBookmarkedSeriesPointers carries filter changes back to the whole series. Fresh
 * copies for filtering have their own images but share the XML of their source, so what is written
 * into an image's info shows in both.
 */
#include "matrix/SeriesPointers.h"

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace
{
// Images outside first..last go into the new series as the same objects, so a change to one of
// them shows in both series. With first 2 and last 3 of five images, 2 and 3 are cloned while 0, 1
// and 4 are shared. An exception gives an empty pointer rather than part of a series.
TZQMSeriesPtr CopyRange(const TZQMSeriesPtr& series, int first, int last)
{
    if (!series.IsValid())
        return {};
    try
    {
        TZQMSeriesPtr copy(new CImageSeries(CGuid(0)));
        const unsigned count = series->GetImageCount();
        for (unsigned i = 0; i < count; ++i)
        {
            CSafePtr<CImage> image = series->GetImage(i);
            const bool deep = int(i) >= first && int(i) <= last;
            copy->AddImage(image.IsValid() && deep ? image->Clone() : image);
        }
        return copy;
    }
    catch (...)
    {
        return {};
    }
}
} // namespace

TZQMSeriesPtr ZQMCopySeries(const TZQMSeriesPtr& series)
{
    return CopyRange(series, 0, series.IsValid() ? int(series->GetImageCount()) - 1 : -1);
}

TZQMSeriesPtr ZQMCopySeriesPartially(const TZQMSeriesPtr& series, int first, int last)
{
    return CopyRange(series, first, last);
}

void ZQMChangeSeriesOrientation(const TZQMSeriesPtr& series, unsigned orientation)
{
    if (!series.IsValid())
        return;
    try
    {
        for (unsigned i = 0; i < series->GetImageCount(); ++i)
        {
            CSafePtr<CImage> image = series->GetImage(i);
            if (image.IsValid())
                image->SetOrientation(orientation);
        }
    }
    catch (...)
    {
    }
}

bool ZQMHookSeriesImagesToSameXmls(const TZQMSeriesPtr& source, const TZQMSeriesPtr& target)
{
    if (!source.IsValid() || !target.IsValid() || source->GetImageCount() != target->GetImageCount())
        return false;
    try
    {
        for (unsigned i = 0; i < source->GetImageCount(); ++i)
        {
            CSafePtr<CImage> from = source->GetImage(i);
            CSafePtr<CImage> to = target->GetImage(i);
            // An image object that is in both series, as after a partial copy, already has this
            // info and is left alone.
            if (from.IsValid() && to.IsValid() && from.Get() != to.Get())
                to->SetInfo(from->info);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void TZQMSeriesPointers::Error(const std::string& message, const std::string& function,
                               const std::string& details) const
{
    if (OnError)
        OnError(message, function, details);
}

TZQMSeriesPtr TZQMSeriesPointers::GetOriginalSeries() const
{
    if (!DisplayOnlyBookmarked())
        return Series;
    // The error is only reported; the caller still gets the empty pointer and has to check for it.
    if (!BookmarkedSeries.IsValid())
        Error("Internal error: bookmarked series pointer is empty.", "GetOriginalSeries");
    return BookmarkedSeries;
}

TZQMSeriesPtr TZQMSeriesPointers::GetFilteredCopy() const
{
    if (DisplayOnlyBookmarked())
        return BookmarkedFilteredSeries.IsValid() ? BookmarkedFilteredSeries : BookmarkedSeries;
    return FilteredSeries.IsValid() ? FilteredSeries : Series;
}

TZQMSeriesPtr TZQMSeriesPointers::GetSeriesForFiltering() const
{
    const bool bookmarked = DisplayOnlyBookmarked();
    if (FilterOnTheFly)
        return bookmarked && BookmarkedSeries.IsValid() ? BookmarkedSeries : Series;
    const TZQMSeriesPtr filtered = bookmarked ? BookmarkedFilteredSeries : FilteredSeries;
    if (filtered.IsValid())
        return filtered;
    // The fresh copy is returned but not stored; it becomes the filtered series through
    // SetFilteredSeries or, when bookmarked filters are merged, by direct assignment.
    const TZQMSeriesPtr source = bookmarked ? BookmarkedSeries : Series;
    TZQMSeriesPtr copy = ZQMCopySeries(source);
    if (!ZQMHookSeriesImagesToSameXmls(source, copy))
        return {};
    return copy;
}

void TZQMSeriesPointers::SetFilteredSeries(const TZQMSeriesPtr& series)
{
    if (DisplayOnlyBookmarked())
    {
        BookmarkedFilteredSeries = series;
        return;
    }
    // Setting the same series again does not raise the flag; a replacement or a removal does.
    if (series.Get() != FilteredSeries.Get())
        FilteredSeriesChanged = true;
    FilteredSeries = series;
}

bool TZQMSeriesPointers::PopulateBookmarkedSeriesPointers()
{
    // An existing bookmarked series is refused rather than overwritten, since it may hold filters
    // that are not merged back yet. UnPopulateBookmarkedSeriesPointers without keepPointers clears
    // both.
    if (BookmarkedSeries.IsValid())
    {
        Error("Internal error: bookmarked series already exists.", "PopulateBookmarkedSeriesPointers",
              "FBookmarkedSeries.get() != 0");
        return false;
    }
    if (BookmarkedFilteredSeries.IsValid())
    {
        Error("Internal error: bookmarked series already exists.", "PopulateBookmarkedSeriesPointers",
              "FBookmarkedFilteredSeries.get() != 0");
        return false;
    }
    if (!Series.IsValid())
        return false;
    const int count = FStates.Count();
    // Bookmarks are looked up by image index, so states and series must have the same length.
    if (int(Series->GetImageCount()) != count)
    {
        Error("Internal error: Image counts don't match.", "PopulateBookmarkedSeriesPointers");
        return false;
    }
    bool withFiltered = FilteredSeries.IsValid();
    if (withFiltered && int(FilteredSeries->GetImageCount()) != count)
    {
        Error("Internal error: Filtered image counts don't match.", "PopulateBookmarkedSeriesPointers");
        // A filtered copy of another length can't be matched by index, so only the unfiltered
        // bookmarked series is built, and the call can still succeed.
        withFiltered = false;
    }
    try
    {
        BookmarkedSeries = TZQMSeriesPtr(new CImageSeries(CGuid(0)));
        if (withFiltered)
            BookmarkedFilteredSeries = TZQMSeriesPtr(new CImageSeries(CGuid(0)));
        for (int i = 0; i < count; ++i)
        {
            if (!FStates.GetImageBookmarked(i))
                continue;
            BookmarkedSeries->AddImage(Series->GetImage(unsigned(i)));
            if (withFiltered)
                BookmarkedFilteredSeries->AddImage(FilteredSeries->GetImage(unsigned(i)));
        }
        return true;
    }
    catch (...)
    {
        // Both are dropped so that no half-built series remains, which would also make the next
        // call refuse.
        BookmarkedSeries = {};
        BookmarkedFilteredSeries = {};
        Error("Unknown error.", "PopulateBookmarkedSeriesPointers");
        return false;
    }
}

bool TZQMSeriesPointers::UnPopulateBookmarkedSeriesPointers(bool keepPointers)
{
    bool result = true;
    if (!FilterOnTheFly)
    {
        if (BookmarkedFilteredSeries.IsValid())
        {
            // Filters were applied while only the bookmarked images were shown.
            bool merge = !FilteredSeries.IsValid();
            if (merge)
            {
                // The whole series is copied and hooked to the source XMLs; the
                // bookmarked filtered images then replace their entries.
                const bool saved = FStates.DisplayOnlyBookmarked;
                // GetSeriesForFiltering looks at this flag; with it still on, it would return the
                // bookmarked filtered series instead of a copy of the whole one.
                FStates.DisplayOnlyBookmarked = false;
                const TZQMSeriesPtr source = GetSeriesForFiltering();
                FStates.DisplayOnlyBookmarked = saved;
                if (source.IsValid())
                {
                    FilteredSeries = source;
                    FilteredSeriesChanged = true;
                    if (!ZQMHookSeriesImagesToSameXmls(Series, FilteredSeries))
                    {
                        FilteredSeries = {};
                        merge = false;
                    }
                }
                else
                    merge = false;
            }
            if (merge)
            {
                const int n = int(FilteredSeries->GetImageCount());
                for (unsigned i = 0; i < BookmarkedFilteredSeries->GetImageCount(); ++i)
                {
                    CSafePtr<CImage> image = BookmarkedFilteredSeries->GetImage(i);
                    // With images 2 and 5 bookmarked, entry 0 goes to place 2 and entry 1 to place
                    // 5. The bookmarks must therefore be the same as when the series was
                    // populated, or images land in the wrong places.
                    const int j = FStates.ConvertIndexFromBookmarkedToOriginal(int(i));
                    if (j < 0 || j >= n)
                    {
                        Error("Error: Image index out of range.", "UnPopulateBookmarkedSeriesPointers",
                              "NonBookmarkedIndex=" + std::to_string(j) +
                                  ", FFilteredSeries->GetImageCount()=" + std::to_string(n));
                        result = false;
                        break;
                    }
                    if (FilteredSeries->ReplaceImage(image, unsigned(j)) < 0)
                    {
                        Error("Internal error: replacing series image failed.", "UnPopulateBookmarkedSeriesPointers",
                              "NonBookmarkedIndex=" + std::to_string(j));
                        result = false;
                        break;
                    }
                }
            }
        }
        else if (FilteredSeries.IsValid() && Series.IsValid())
        {
            // Filters were removed while only the bookmarked images were shown.
            for (unsigned i = 0; i < FilteredSeries->GetImageCount(); ++i)
                if (FStates.GetImageBookmarked(int(i)) && i < Series->GetImageCount())
                {
                    // The plain image replaces its filtered counterpart, so the filter disappears
                    // just where it was removed; images without a bookmark keep theirs.
                    FilteredSeries->ReplaceImage(Series->GetImage(i), i);
                    FilteredSeriesChanged = true;
                }
        }
    }
    if (!keepPointers)
    {
        BookmarkedSeries = {};
        BookmarkedFilteredSeries = {};
    }
    return result;
}
