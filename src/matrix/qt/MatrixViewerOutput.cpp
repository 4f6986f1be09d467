// Pictures and image copies out of the slice matrix viewer, and the graphic
// commands on its active cell.
#include "matrix/qt/MatrixImageViewer.h"

#include <QPainter>

#include "database/SeriesThumbnails.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/ScrollBarEx.h"
#include "view/qt/UberImage.h"

namespace
{
constexpr const char* ActiveMustBeVisible = "Error: Last selected image must be visible with this operation.";
}

bool TZQMMatrixImageViewer::GetWindowImage(QImage& picture, bool fullResolution)
{
    picture = QImage();
    if (fullResolution)
    {
        Error("Error: Full resolution window image not supported.", "GetWindowImage");
        return false;
    }
    try
    {
        // The picture ends where the scroll bar begins: with the bar at y = 580 in a viewer 600
        // high, it is 580 rows tall. The lower bound of 1 is there because a QImage of height 0 is
        // null and cannot be painted on.
        const int h = GetDisplayScrollBar() ? FScrollBar->y() : height();
        QImage result(width(), std::max(1, h), QImage::Format_RGB32);
        result.fill(Qt::black);
        // The panel with its cells, then the views over them.
        QPainter painter(&result);
        FMatrixPanel->render(&painter, FMatrixPanel->pos());
        // Positions of the views are relative to the matrix panel, so they are mapped into the
        // viewer's coordinates, which the picture uses.
        for (TRQUberImage* view : FUberImages)
            if (view && view->isVisible())
                view->render(&painter, FMatrixPanel->mapTo(this, view->pos()));
        // Painting has to be finished before the image is handed over; copying a QImage that is
        // still being painted on forces a deep copy.
        painter.end();
        picture = result;
        return true;
    }
    catch (...)
    {
        Error("Unknown error when generating window image.", "GetWindowImage");
        picture = QImage();
        return false;
    }
}

// Shared worker of GetEntireImage and GetSizedImage. An image shown in a cell is rendered by that
// cell's view, any other by the offscreen view. The caller's picture is replaced only on success.
bool TZQMMatrixImageViewer::RenderImage(QImage& picture, int index, int width, int height, TRQImageGetStyle style,
                                        bool sized)
{
    const char* function = sized ? "GetSizedImage" : "GetEntireImage";
    TRQUberImage* view = GetUberImageByIndex(index);
    if (!view)
    {
        view = FOffscreenUberImage;
        // On the fly just this one slice is fetched and filtered; otherwise the existing filtered
        // series is used.
        const TSeriesPtr series = FPointers.FilterOnTheFly ? GetFilteredSeries(index, false) : GetFilteredSeriesProperty();
        if (!series.IsValid())
            return false;
        view->SetImageSeries(series, index);
        SetUberImageToCurrentState(*view);
    }
    const bool showInfo = view->GetShowOverlayInfo();
    // The view may be a cell on screen, so its overlay setting is remembered here and put back
    // after rendering, including when rendering throws.
    if (style == igsPlainImage)
        view->SetShowOverlayInfo(false);
    bool result = false;
    try
    {
        QImage rendered;
        result = sized ? view->GetSizedImage(rendered, width, height, style) : view->GetEntireImage(rendered, style);
        if (result)
            picture = rendered;
        else
            Error(sized ? "Error: Couldn't generate sized image." : "Error: Couldn't generate entire image.", function);
    }
    catch (...)
    {
        Error(sized ? "Unknown error when generating sized image." : "Unknown error when generating entire image.",
              function);
        result = false;
    }
    view->SetShowOverlayInfo(showInfo);
    ReleaseRenderView(view);
    return result;
}

bool TZQMMatrixImageViewer::GetEntireImage(QImage& picture, int index, TRQImageGetStyle style)
{
    // The zero sizes are not used, because the sized flag is false.
    return RenderImage(picture, index, 0, 0, style, false);
}

bool TZQMMatrixImageViewer::GetSizedImage(QImage& picture, int index, int width, int height, TRQImageGetStyle style)
{
    return RenderImage(picture, index, width, height, style, true);
}

bool TZQMMatrixImageViewer::GetFilteredImage(TImagePtr& image, int index)
{
    const TSeriesPtr series = FPointers.FilterOnTheFly ? GetFilteredSeries(index, false) : GetFilteredSeriesProperty();
    // The result tells whether the index lies in the series, not whether the slot holds an image.
    // GetOriginalImage, by contrast, also requires a valid one.
    if (!series.IsValid() || index < 0 || index >= int(series->GetImageCount()))
        return false;
    image = series->GetImage(unsigned(index));
    return true;
}

bool TZQMMatrixImageViewer::GetOriginalImage(TImagePtr& image, int index)
{
    if (!FPointers.Series.IsValid())
        return false;
    // An index out of range empties the output, while a missing series returns earlier and leaves
    // it as it was.
    image = index >= 0 && index < int(FPointers.Series->GetImageCount()) ? FPointers.Series->GetImage(unsigned(index))
                                                                       : TImagePtr();
    return image.IsValid();
}

// Hands out a clone of the unfiltered image, so the caller does not receive the series' own
// object. On failure the output is emptied.
bool TZQMMatrixImageViewer::GetRawData(TImagePtr& image, int index)
{
    TImagePtr original;
    if (!GetOriginalImage(original, index))
    {
        image = {};
        return false;
    }
    TImagePtr copy;
    try
    {
        copy = original->Clone();
    }
    catch (const std::exception& e)
    {
        TRQError error(e, 2, "TZQMMatrixImageViewer", "GetRawData", "Copy failed\t\nindex=" + std::to_string(index),
                       false);
        HandleErrorMessage(error);
    }
    catch (...)
    {
        // Any other failure of the copy is reported the same way.
        copy = {};
        TRQError error("Unknown exception.", 2, "TZQMMatrixImageViewer", "GetRawData",
                       "Copy failed\t\nindex=" + std::to_string(index), false);
        HandleErrorMessage(error);
    }
    // Both handlers above leave the copy empty, so a failed clone ends here and is reported a
    // second time, now as the failure of the whole operation.
    if (!copy.IsValid())
    {
        Error("Error: Failed to create a copy of image.", "GetRawData", "index=" + std::to_string(index));
        image = {};
        return false;
    }
    image = copy;
    return true;
}

namespace {

// The pixels one image dimension takes at a zoom factor (the product to four
// decimals, then truncated).
int MatrixExpectedCellPixels(unsigned imagePixels, Currency zoom)
{
    // The zoom is a scaled integer and the pixel count is not, so dividing once by the scale gives
    // pixels. With a scale of 10000, 512 pixels at zoom 0.3333 give 512 * 3333 = 1706496, which is
    // cut to 170.
    const Currency product = static_cast<Currency>(imagePixels) * zoom;
    return static_cast<int>(product / kCurrencyScale);
}

}  // namespace

// Assumes that each image is as tall as the first; -1 means the height cannot be told.
int TZQMMatrixImageViewer::CalculateExpectedHeight(Currency zoom) const
{
    if (!FMatrixPanel || !FPointers.Series.IsValid() || FPointers.Series->GetImageCount() == 0)
        return -1;
    TImagePtr first = FPointers.Series->GetImage(0);
    if (!first.IsValid())
        return -1;
    const int rows = FMatrixPanel->GetRowCount();
    const int gap = FMatrixPanel->Model().Spacing();
    // There is a gap above, below and between the rows, hence rows + 1. Three rows of 100 pixels
    // with a gap of 2 and a scroll bar of 17 come to 300 + 8 + 17 = 325.
    return rows * MatrixExpectedCellPixels(first->height, zoom) + (rows + 1) * gap +
           (FScrollBar ? FScrollBar->height() : 0);
}

int TZQMMatrixImageViewer::CalculateExpectedWidth(Currency zoom) const
{
    if (!FMatrixPanel || !FPointers.Series.IsValid() || FPointers.Series->GetImageCount() == 0)
        return -1;
    TImagePtr first = FPointers.Series->GetImage(0);
    if (!first.IsValid())
        return -1;
    // Across the panel: its columns.
    const int columns = FMatrixPanel->GetColumnCount();
    const int gap = FMatrixPanel->Model().Spacing();
    // The same sum as for the height, but without the scroll bar, which adds to the height only.
    return columns * MatrixExpectedCellPixels(first->width, zoom) + (columns + 1) * gap;
}

// The height is that of a single image, without rows, gaps or scroll bar: 256 for an image 512
// high gives 0.5. A result of 0 means there is no usable first image, which also rules out a
// division by zero.
Currency TZQMMatrixImageViewer::CalculateExpectedZoomFactorByHeight(int height) const
{
    if (!FPointers.Series.IsValid() || FPointers.Series->GetImageCount() == 0)
        return 0;
    TImagePtr first = FPointers.Series->GetImage(0);
    if (!first.IsValid() || first->height == 0)
        return 0;
    return CurrencyFromDouble(static_cast<double>(height) / static_cast<double>(first->height));
}

Currency TZQMMatrixImageViewer::CalculateExpectedZoomFactorByWidth(int width) const
{
    if (!FPointers.Series.IsValid() || FPointers.Series->GetImageCount() == 0)
        return 0;
    TImagePtr first = FPointers.Series->GetImage(0);
    if (!first.IsValid() || first->width == 0)
        return 0;
    return CurrencyFromDouble(static_cast<double>(width) / static_cast<double>(first->width));
}

bool TZQMMatrixImageViewer::GetThumbnail(TImagePtr& thumbnail)
{
    thumbnail = {};
    UpdateImageXml();
    const int i = GetSeriesThumbnailIndex(FPointers.Series);
    if (i < 0)
        return false;
    // Cells are looked up by displayed index, so the series index is converted first.
    TRQUberImage* view = GetUberImageByIndex(FImageStates.SeriesToDisplayed(i));
    if (!view)
    {
        view = FOffscreenUberImage;
        SetUberImageToCurrentState(*view);
        // The thumbnail index is a series index: fetch from the whole series.
        const bool bookmarked = FImageStates.DisplayOnlyBookmarked;
        // With only series images 3, 7 and 9 displayed, series index 7 would lie beyond a reduced
        // series of three. The flag is put back before the validity check, so the early return
        // cannot leave it switched off.
        FImageStates.DisplayOnlyBookmarked = false;
        const TSeriesPtr series = FPointers.FilterOnTheFly ? GetFilteredSeries(i, false) : GetFilteredSeriesProperty();
        FImageStates.DisplayOnlyBookmarked = bookmarked;
        if (!series.IsValid())
            return false;
        view->SetImageSeries(series, i);
    }
    view->GetThumbnail(thumbnail);
    ReleaseRenderView(view);
    return thumbnail.IsValid();
}

void TZQMMatrixImageViewer::UnselectAllGraphicsItems()
{
    ForEachView("UnselectAllGraphicsItems", [](TRQUberImage& v) { v.UnselectAllGraphicsItems(); });
}

namespace
{
// Returns true only when the deletion removed the last annotation of the image, not whenever
// something was deleted. The state before deleting must be read first, as it cannot be told
// afterwards.
bool RunDelete(TZQMMatrixImageViewer& viewer, TZQMImageStates& states, TRQUberImage* view, bool all, bool silent,
               const std::function<void()>& fireChange)
{
    const bool had = view->HasAnnotations();
    if (all)
        view->DeleteAllItems();
    else
        view->DeleteSelectedItem();
    // While only bookmarked images are displayed this ends the work, so a deletion does not take a
    // bookmark away in that mode.
    if (states.DisplayOnlyBookmarked || !had || view->HasAnnotations())
        return false;
    const int index = view->GetImageIndex();
    if (states.GetBookmarkType(index) == 2)
    {
        // A bookmark set because graphics were added goes with them.
        states.SetImageBookmarked(index, false);
        if (!silent)
            fireChange();
    }
    (void)viewer;
    return true;
}
} // namespace

// The silent flag only holds back the change notification after a bookmark was removed; the error
// for an active image that is not visible is still reported.
bool TZQMMatrixImageViewer::DeleteSelectedItem(bool silent)
{
    if (!GetLastSelectedImageVisible())
    {
        Error(ActiveMustBeVisible, "DeleteSelectedItem");
        return false;
    }
    TRQUberImage* view = GetLastSelectedUberImage();
    return view && RunDelete(*this, FImageStates, view, false, silent, [this] {
               if (OnLastSelectedImageChange)
                   OnLastSelectedImageChange();
           });
}

bool TZQMMatrixImageViewer::DeleteAllItems(bool silent)
{
    if (!GetLastSelectedImageVisible())
    {
        Error(ActiveMustBeVisible, "DeleteAllItems");
        return false;
    }
    TRQUberImage* view = GetLastSelectedUberImage();
    return view && RunDelete(*this, FImageStates, view, true, silent, [this] {
               if (OnLastSelectedImageChange)
                   OnLastSelectedImageChange();
           });
}

bool TZQMMatrixImageViewer::ShowImplantDialog()
{
    if (!GetLastSelectedImageVisible())
    {
        Error(ActiveMustBeVisible, "ShowImplantDialog");
        return false;
    }
    // Clears the selection in the views of all cells, not just the active one, before the dialog
    // opens.
    UnselectAllGraphicsItems();
    if (TRQUberImage* view = GetLastSelectedUberImage())
        view->ShowImplantDialog();
    return true;
}
