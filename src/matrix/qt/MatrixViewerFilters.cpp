// Filters of the slice matrix viewer: one filter over every image or the
// selected ones, into a filtered copy (or recorded in the image XMLs only, in
// filter-on-the-fly mode), the viewer's stack of whole-series filter steps,
// and the undo that picks the newer of that stack and the cell views' own.
#include "matrix/qt/MatrixImageViewer.h"

#include "coretal/UndoTimeStamp.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "metadata/SettingsBridge.h"
#include "view/ImageFilter.h"
#include "view/qt/UberImage.h"

// Callers pair this with ReleaseRenderView. An index shown in a cell yields that cell's live view.
// Any other index yields the one shared offscreen view, brought to the viewer's current settings
// but not yet given an image.
TRQUberImage* TZQMMatrixImageViewer::RenderViewFor(int index)
{
    if (TRQUberImage* view = GetUberImageByIndex(index))
        return view;
    SetUberImageToCurrentState(*FOffscreenUberImage);
    return FOffscreenUberImage;
}

void TZQMMatrixImageViewer::ReleaseRenderView(TRQUberImage* view)
{
    // Only the shared offscreen view is emptied, so that it does not hold on to a series between
    // uses. A cell's view keeps the image it is showing.
    if (view == FOffscreenUberImage && view->GetImageSeries().IsValid())
        view->ClearImage();
}

// Runs one filter step on one image by lending it a view. It swaps in the 3D source and the
// filtering flag, sets the image, filters, stores the result in the XML, then puts both settings
// back. The result is false only for an invalid series or an index outside it; an empty image slot
// still returns true.
bool TZQMMatrixImageViewer::ApplyFilterToImage(TFilterType type, TSeriesPtr series, TSeriesPtr source3D, int index,
                                               bool add)
{
    if (!series.IsValid() || index < 0 || int(series->GetImageCount()) <= index)
        return false;
    // A cell view shows the image only when it shows this very series.
    TRQUberImage* view = GetUberImageByIndex(index);
    if (view && view->GetImageSeries().Get() != series.Get())
        view = nullptr;
    if (!view)
    {
        SetUberImageToCurrentState(*FOffscreenUberImage);
        view = FOffscreenUberImage;
    }
    TRQImageFilter& filter = view->ImageFilter();
    // Kept because the replacement below captures source3D. Leaving it installed would keep that
    // copy alive and feed its slices to later, unrelated filtering.
    const auto savedData = filter.OnRequest3DFilteringData;
    if (source3D.IsValid())
        // Neighbouring slices come from the unfiltered copy, not from the
        // series being filtered slice by slice.
        filter.OnRequest3DFilteringData = [source3D](TRQImageFilter*, int first, int last, TImagePtrList& list) {
            // Positions beyond either end are filled with empty pointers, so the list has last -
            // first + 1 entries and the slice keeps its place in it. For slice 0 with a range of
            // -1 to 1 the list is empty, image 0, image 1.
            const int count = int(source3D->GetImageCount());
            for (int i = first; i <= last; ++i)
                list.push_back(i >= 0 && i < count ? source3D->GetImage(unsigned(i)) : TImagePtr());
        };
    // These two types call no filter method further down. The filters stored in the XML take
    // effect through SetImageSeries, so filtering has to be enabled before the image is set.
    const bool savedEnabled = view->GetFilteringEnabled();
    if (type == ftWhatExistsInXml || type == ftRemovePreviousFilter)
        view->SetFilteringEnabled(true);
    CSafePtr<CImage> image = series->GetImage(unsigned(index));
    if (image.IsValid())
    {
        // The last filter is struck from the XML before the view gets the image, so the view sees
        // only the filters that remain.
        if (type == ftRemovePreviousFilter)
            ZQMRemoveLastFilterFromImageXml(image->info);
        view->SetImageSeries(series, index);
    }
    else
        view->ClearImage();
    // Filter steps over the series are undone through FFilterUndoData, so the view must not offer
    // the same work as an undo of its own.
    if (type == ftWhatExistsInXml)
        view->ClearUndoBuffers();
    else if (type != ftRemovePreviousFilter && image.IsValid())
    {
        view->SetFilteringEnabled(true);
        // AddFilter and ApplyFilter are alternatives chosen by the caller; the calls from
        // RunFilter and FetchFilteredSlices pass false and so take ApplyFilter.
        if (add)
            view->AddFilter(type);
        else
            view->ApplyFilter(type);
        view->UpdateImageXml();
        view->ClearUndoBuffers();
    }
    view->SetFilteringEnabled(savedEnabled);
    filter.OnRequest3DFilteringData = savedData;
    if (view == FOffscreenUberImage)
        view->ClearImage();
    return true;
}

// Common path of applying, reapplying and undoing a filter. A null "only" gives each chosen image
// the same type. For an undo it lists the displayed indices whose last filter is to go, and the
// remaining chosen images are refiltered from their XML.
bool TZQMMatrixImageViewer::RunFilter(TFilterType type, bool allImages, const std::vector<int>* only)
{
    // Changes still held by the cell views go into the XMLs first, because the steps below read
    // and edit those XMLs.
    UpdateUberImageChangesToXml();
    const TSeriesPtr s = GetSeriesForFiltering();
    if (!s.IsValid())
    {
        Error("Internal error: Couldn't get series for filtering.", "ApplyFilter");
        return false;
    }
    bool ok = true;
    std::vector<int> filteredIndices;
    try
    {
        // On the fly there is no filtered series to set. The step is only recorded in the XMLs,
        // and FetchFilteredSlices carries it out when slices are requested.
        if (!FPointers.FilterOnTheFly)
            SetFilteredSeries(s);
        TSeriesPtr source3D;
        if (ZQMIs3DFilter(type))
        {
            // Copied before the loop starts, since the loop changes the series one slice at a
            // time. Without the copy, slice 5 would be computed from a slice 4 that is already
            // filtered.
            source3D = ZQMCopySeries(s);
            ZQMChangeSeriesOrientation(source3D, 7);
        }
        const int count = int(s->GetImageCount());
        std::vector<bool> chosen(std::size_t(count), false);
        for (int i = 0; i < count; ++i)
            chosen[std::size_t(i)] = allImages || FMatrixPanel->GetSelected(i);
        std::vector<bool> undoing(std::size_t(count), false);
        if (only)
            for (int i : *only)
                if (i >= 0 && i < count)
                    undoing[std::size_t(i)] = true;
        // One value per image, worked out up front from the chosen flags. The handler is called
        // for unchosen images too, so it fires once per image of the series.
        const std::vector<int> percents = ZQMFilterProgressPercents(chosen);
        TRQImageFilter recorder;
        for (int i = 0; i < count; ++i)
        {
            if (chosen[std::size_t(i)])
            {
                // An undo strips only the images the step filtered; the others
                // get their stored filters back on the fresh copy.
                const TFilterType t = only && !undoing[std::size_t(i)] ? ftWhatExistsInXml : type;
                // In an undo over 8 images with "only" holding 2 and 5, those two arrive here with
                // ftRemovePreviousFilter and the other six with ftWhatExistsInXml. On the fly the
                // latter needs no work, as the XML already holds the right filters.
                if (FPointers.FilterOnTheFly)
                {
                    CSafePtr<CImage> image = s->GetImage(unsigned(i));
                    if (!image.IsValid())
                        ok = false;
                    else if (t == ftRemovePreviousFilter)
                        ZQMRemoveLastFilterFromImageXml(image->info);
                    else if (t != ftWhatExistsInXml)
                    {
                        // Success is judged by the filter count growing by exactly one. Combining
                        // with the old value keeps an earlier failure from being overwritten,
                        // while the remaining images are still processed.
                        const int before = ZQMFilterCount(image->info);
                        recorder.AddFilterToImageXml(t, image);
                        ok = ZQMFilterCount(image->info) == before + 1 && ok;
                    }
                }
                else
                    ApplyFilterToImage(t, s, source3D, i, false);
                filteredIndices.push_back(i);
            }
            if (OnFilterProgress)
                OnFilterProgress(percents[std::size_t(i)]);
        }
        source3D = {};
        // The stack changes only after a run without failure: an undo takes one step off, and a
        // new filter puts one on. Reapplying the stored filters counts as a step only when it
        // covers all images.
        if (!ok)
            Error("Internal error: Failed to add filter to image xml.", "ApplyFilter");
        else if (type == ftRemovePreviousFilter)
            FFilterUndoData.Pop();
        else if (type != ftWhatExistsInXml || allImages)
        {
            // Each step remembers the images it filtered, so that filters on
            // the selected images can be undone as well.
            std::vector<int> stepIndices;
            // Steps are stored as series indices because displayed indices shift when only
            // bookmarked images are shown. With series images 3, 7 and 9 displayed, choosing the
            // second one stores 7, which still names the same image after the display mode
            // changes.
            for (int i = 0; i < count; ++i)
                if (chosen[std::size_t(i)])
                    stepIndices.push_back(FImageStates.DisplayedToSeries(i));
            FFilterUndoData.Push(UndoTimeStamp(), std::move(stepIndices));
        }
    }
    catch (const std::exception& e)
    {
        Error("Unknown error.", "ApplyFilter", e.what());
        ok = false;
    }
    // Reached after a failure as well, so that the components and visible cells follow whatever
    // series is set by then.
    UpdateSeriesPtrToComponents();
    UpdateVisibleCellUbers(true);
    return ok;
}

bool TZQMMatrixImageViewer::ApplyFilter(TFilterType type, bool allImages)
{
    return RunFilter(type, allImages, nullptr);
}

bool TZQMMatrixImageViewer::ApplyFiltersFromXml()
{
    // Stored filters are applied only while no filtered series exists, so a repeated call does not
    // run them again.
    if (FPointers.FilteredSeries.IsValid() || !FPointers.Series.IsValid())
        return false;
    for (unsigned i = 0; i < FPointers.Series->GetImageCount(); ++i)
    {
        CSafePtr<CImage> image = FPointers.Series->GetImage(i);
        // One image with a stored filter is enough to run the whole series. The call goes through
        // ApplyFilter, so a successful run also lands on the undo stack.
        if (image.IsValid() && ZQMFilterCount(image->info) > 0)
            return ApplyFilter(ftWhatExistsInXml, true);
    }
    return false;
}

bool TZQMMatrixImageViewer::UndoPreviousFilterIfAny()
{
    const TZQMFilterUndoData* step = FFilterUndoData.Latest();
    if (!step)
        return false;
    // The displayed indices of the images the step filtered.
    std::vector<int> indices;
    // The indices are copied out before RunFilter is called, because it pops the very step this
    // pointer refers to. Images that are not displayed at the moment map to a negative index and
    // are left out.
    for (int seriesIndex : step->Indices)
    {
        const int d = FImageStates.SeriesToDisplayed(seriesIndex);
        if (d >= 0)
            indices.push_back(d);
    }
    try
    {
        // Filtered pixels cannot be turned back, so the filtered series is dropped and built anew.
        // That is why all images are passed to RunFilter, although only the listed ones lose a
        // filter.
        SetFilteredSeries({});
        return RunFilter(ftRemovePreviousFilter, true, &indices);
    }
    catch (...)
    {
        Error("Unknown error.", "UndoPreviousFilterIfAny");
        return false;
    }
}

bool TZQMMatrixImageViewer::RemoveFilters()
{
    UpdateUberImageChangesToXml();
    try
    {
        const TSeriesPtr shown = GetFilteredSeriesProperty();
        if (shown.IsValid())
            for (unsigned i = 0; i < shown->GetImageCount(); ++i)
            {
                CSafePtr<CImage> image = shown->GetImage(i);
                if (image.IsValid())
                    ZQMRemoveFiltersElement(image->info);
            }
    }
    catch (...)
    {
        Error("Unknown error.", "RemoveFilters", "", true);
    }
    // Done even when stripping the XMLs failed; that failure is reported above and does not change
    // the result.
    SetFilteredSeries({});
    UpdateSeriesPtrToComponents();
    UpdateVisibleCellUbers(true);
    return true;
}

// Views without undo information are passed over, and so is a stamp of 0. On equal stamps the view
// that comes first in FUberImages wins.
TRQUberImage* TZQMMatrixImageViewer::GetUberImageWithLatestUndo() const
{
    TRQUberImage* best = nullptr;
    std::int64_t bestStamp = 0;
    for (TRQUberImage* view : FUberImages)
    {
        if (!view)
            continue;
        TRQUndoSource source{};
        TRQUndoOperationType type{};
        TFilterOperationType filterType{};
        std::string caption;
        std::int64_t stamp = 0;
        if (view->GetLastUndoInfo(source, type, caption, stamp, filterType) && stamp > bestStamp)
        {
            best = view;
            bestStamp = stamp;
        }
    }
    return best;
}

namespace
{
// Gives 0 for a null view or one with nothing to undo, so the result can be compared directly with
// the filter stack's stamp.
std::int64_t ViewUndoStamp(TRQUberImage* view)
{
    if (!view)
        return 0;
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    TFilterOperationType filterType{};
    std::string caption;
    std::int64_t stamp = 0;
    return view->GetLastUndoInfo(source, type, caption, stamp, filterType) ? stamp : 0;
}
} // namespace

std::string TZQMMatrixImageViewer::GetLatestFilterDescription() const
{
    if (!FPointers.Series.IsValid() || FPointers.Series->GetImageCount() == 0)
        return {};
    // The name comes from the XML of the first image in the unreduced series; without a filter
    // stored there the description is empty.
    CSafePtr<CImage> image = FPointers.Series->GetImage(0);
    if (!image.IsValid() || ZQMFilterCount(image->info) < 1)
        return {};
    return TranslateText("Undo") + " " + ZQMLastFilterName(image->info);
}

std::string TZQMMatrixImageViewer::GetUndoCaption() const
{
    TRQUberImage* view = GetUberImageWithLatestUndo();
    // Undo makes the same choice from the same two stamps. Keep both in step, or the caption will
    // name a different operation than the one undone.
    switch (ZQMNewestUndo(FFilterUndoData.LatestTimeStamp(), ViewUndoStamp(view)))
    {
    case zqmusFilter:
        return GetLatestFilterDescription();
    case zqmusView:
        return view->GetUndoCaption();
    default:
        return TranslateText("Undo caption not available.");
    }
}

bool TZQMMatrixImageViewer::Undo()
{
    TRQUberImage* view = GetUberImageWithLatestUndo();
    switch (ZQMNewestUndo(FFilterUndoData.LatestTimeStamp(), ViewUndoStamp(view)))
    {
    case zqmusFilter:
        return UndoPreviousFilterIfAny();
    case zqmusView:
        return view->Undo();
    default:
        return false;
    }
}

bool TZQMMatrixImageViewer::ClearUndoBuffer()
{
    bool result = true;
    for (TRQUberImage* view : FUberImages)
        if (view)
            result = view->ClearUndoBuffers() && result;
    // The call stands before the && on purpose: the remaining views are still cleared after one of
    // them has failed.
    return result;
}

TZQMMatrixImageViewer::TSeriesPtr TZQMMatrixImageViewer::GetFilteredSeries(int index, bool visibleRange)
{
    // The stored copy covers the series, so index and visibleRange matter only in
    // filter-on-the-fly mode.
    if (!FPointers.FilterOnTheFly)
        return FPointers.GetFilteredCopy();
    TSeriesPtr fetched = FetchFilteredSlices(GetOriginalSeries(), index, visibleRange);
    // The fetched copies are tied to the XMLs of the original series. If that fails nothing is
    // returned, rather than images whose XMLs have no link to it.
    if (fetched.IsValid() && !ZQMHookSeriesImagesToSameXmls(GetOriginalSeries(), fetched))
        return {};
    return fetched;
}

TZQMMatrixImageViewer::TSeriesPtr TZQMMatrixImageViewer::FetchFilteredSlices(TSeriesPtr series, int index,
                                                                           bool visibleRange)
{
    const TSeriesPtr p = FetchPreFilterProcessedSlices(series, index);
    if (!p.IsValid())
        return {};
    int first = index, last = index;
    if (visibleRange)
    {
        first = GetMatPanFirstVisibleImageIndex();
        last = GetMatPanLastVisibleImageIndex();
    }
    const int count = int(p->GetImageCount());
    // Both ends must lie inside the series, otherwise nothing is fetched; the range is not
    // clipped. An empty series fails here too, since index 0 is already not below a count of 0.
    if (first < 0 || last < 0 || first >= count || last >= count)
        return {};
    // The partial copy is addressed with the same indices as its source: slices 10 to 14 are read
    // from it as 10 to 14, not 0 to 4.
    TSeriesPtr r = ZQMCopySeriesPartially(p, first, last);
    if (!r.IsValid())
        return {};
    // Only the fetched copies are turned; the shared images stay as stored.
    for (int i = first; i <= last; ++i)
        if (CSafePtr<CImage> image = r->GetImage(unsigned(i)); image.IsValid())
            image->SetOrientation(7);
    // Passing no 3D source leaves the view's own handler for neighbouring slices in place.
    for (int i = first; i <= last; ++i)
        ApplyFilterToImage(ftWhatExistsInXml, r, {}, i, false);
    return r;
}
