// Making the preview image of a series: the representative image (and frame)
// is shown in an invisible image view that works on a copy and writes nothing
// back, and its thumbnail is stored as the series' preview. Callable from
// any thread: a worker hands the rendering to the main thread through the
// program's main-thread invoker and waits for it.
#pragma once

#include "coretal/SafePtr.h"

class CImageSeries;

// The preview of the image that represents the series.
bool CreateSeriesThumbnail(const CSafePtr<CImageSeries>& series);
// The preview of a given image (its representative frame).
bool CreateSeriesPreviewFromImage(int imageIndex, const CSafePtr<CImageSeries>& series);
// The preview of a given frame of a given image. False unless the series is
// set, both numbers are 0 or more, the image exists and the frame is below
// its frame count. The source series' images and XML are left unchanged.
bool CreateSeriesPreview(int imageIndex, int frameNumber, const CSafePtr<CImageSeries>& series);
