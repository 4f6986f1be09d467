// The series a slice matrix viewer holds: the series it was given, a filtered
// copy of it, and the same two restricted to the bookmarked images while only
// those are displayed; which of them each use takes, how the bookmarked ones
// are built and merged back, and the copies (whole, partial) whose images
// share their XML with the source images.
#pragma once

#include <functional>
#include <string>

#include "coretal/SafePtr.h"
#include "matrix/ImageStates.h"

class CImageSeries;

using TZQMSeriesPtr = CSafePtr<CImageSeries>;

// A new series (new GUID) with a deep copy of every image; a missing image
// gives an empty entry. Empty for an empty series or when copying failed.
TZQMSeriesPtr ZQMCopySeries(const TZQMSeriesPtr& series);
// As ZQMCopySeries, but only images first..last are copies; the others are
// the source's own image objects.
TZQMSeriesPtr ZQMCopySeriesPartially(const TZQMSeriesPtr& series, int first, int last);
// Every existing image is turned to the orientation (its pixels move).
void ZQMChangeSeriesOrientation(const TZQMSeriesPtr& series, unsigned orientation);
// Gives every target image the XML tree of the source image at the same
// index, so both see whatever is written into it. False for an empty series
// or differing image counts.
bool ZQMHookSeriesImagesToSameXmls(const TZQMSeriesPtr& source, const TZQMSeriesPtr& target);

class TZQMSeriesPointers
{
public:
    explicit TZQMSeriesPointers(TZQMImageStates& states) : FStates(states) {}

    std::function<void(const std::string& message, const std::string& function, const std::string& details)> OnError;

    TZQMSeriesPtr Series;
    TZQMSeriesPtr FilteredSeries;
    TZQMSeriesPtr BookmarkedSeries;
    TZQMSeriesPtr BookmarkedFilteredSeries;
    bool FilterOnTheFly = false;
    bool FilteredSeriesChanged = false;

    bool DisplayOnlyBookmarked() const { return FStates.DisplayOnlyBookmarked; }

    // The displayed series: the bookmarked images while only they are shown.
    TZQMSeriesPtr GetOriginalSeries() const;
    // The filtered series of the filtered-copy mode (the unfiltered one when
    // no filter is applied); in filter-on-the-fly mode the caller fetches.
    TZQMSeriesPtr GetFilteredCopy() const;
    // The series a filter is applied to: the filtered copy when there is one,
    // else a fresh copy hooked to the displayed series; in filter-on-the-fly
    // mode the displayed series itself.
    TZQMSeriesPtr GetSeriesForFiltering() const;
    void SetFilteredSeries(const TZQMSeriesPtr& series);

    // Builds the bookmarked series (and the bookmarked filtered series when a
    // filtered copy exists) from the images of the series in series order;
    // the images are shared, not copied.
    bool PopulateBookmarkedSeriesPointers();
    // Merges filters applied while only the bookmarked images were shown into
    // the filtered copy of the whole series, and drops the bookmarked series
    // unless keepPointers.
    bool UnPopulateBookmarkedSeriesPointers(bool keepPointers);

private:
    void Error(const std::string& message, const std::string& function, const std::string& details = "") const;

    TZQMImageStates& FStates;
};
