/*
 * Leads three entry points into one: the first picks an image, the second a frame, and
 * CreateSeriesPreview checks both numbers before RenderPreview draws them in a temporary
 * TRQUberImage. That view is a widget, so RenderPreview has to run on the main thread.
 */
#include "view/qt/SeriesPreview.h"

#include "database/SeriesThumbnails.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "settings/MainThreadInvoker.h"
#include "view/qt/UberImage.h"

namespace {

bool RenderPreview(int imageIndex, int frameNumber, const CSafePtr<CImageSeries>& series)
{
    try {
        CSafePtr<CImage> image = series->GetImage(static_cast<unsigned>(imageIndex));
        if (!image.Get() || static_cast<unsigned>(frameNumber) >= image->frameCount)
            return false;
        CSafePtr<CImageSeries> viewSeries = series;
        int shownIndex = imageIndex;
        // A frame of a multi-frame image is put alone into a new series with the same guid and
        // XML, so frame 3 of image 2 is shown there as index 0.
        if (image->frameCount > 1) {
            viewSeries = CSafePtr<CImageSeries>(new CImageSeries(series->GetGuid()));
            viewSeries->SetXml(series->GetXml());
            viewSeries->AddImage(ExtractFrameImage(image, static_cast<unsigned>(frameNumber)));
            shownIndex = 0;
        }
        TRQUberImage view;
        view.resize(320, 200);
        // Set before the series, because changing this option clears the view.
        view.SetKeepOriginalImage(true);
        view.SetAllowImageXmlUpdate(false);
        view.SetImageSeries(viewSeries, shownIndex);
        CSafePtr<CImage> thumbnail;
        if (!view.GetThumbnail(thumbnail))
            return false;
        series->SetPreviewImage(thumbnail);
        view.RemoveFilters();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool CreateSeriesPreview(int imageIndex, int frameNumber, const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || imageIndex < 0 || frameNumber < 0 ||
        imageIndex >= static_cast<int>(series->GetImageCount()))
        return false;
    IRQMainThreadInvoker& invoker = GetMainThreadInvoker();
    if (invoker.IsMainThread())
        return RenderPreview(imageIndex, frameNumber, series);
    bool result = false;
    // The result and the arguments are captured by reference, which relies on Invoke returning
    // after the rendering has finished.
    if (!invoker.Invoke([&] { result = RenderPreview(imageIndex, frameNumber, series); }))
        return false;
    return result;
}

bool CreateSeriesPreviewFromImage(int imageIndex, const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || imageIndex < 0 || imageIndex >= static_cast<int>(series->GetImageCount()))
        return false;
    const int frame = GetImageThumbnailFrameIndex(series->GetImage(static_cast<unsigned>(imageIndex)));
    if (frame < 0)
        return false;
    return CreateSeriesPreview(imageIndex, frame, series);
}

bool CreateSeriesThumbnail(const CSafePtr<CImageSeries>& series)
{
    const int index = GetSeriesThumbnailIndex(series);
    if (index < 0)
        return false;
    return CreateSeriesPreviewFromImage(index, series);
}
