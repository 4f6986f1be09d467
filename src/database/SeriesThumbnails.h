// Which frame of an image and which image of a series represent them in
// thumbnails, and the extraction of one frame into an image of its own. The
// rendering of a series preview through an image view lives with the view
// (view_qt, SeriesPreview.h).
#pragma once

#include <functional>

#include "coretal/SafePtr.h"

class CImage;
class CImageSeries;

// The frame that represents an image: the middle frame (frame count / 2) of
// a cone-beam volume, frame 0 of any other image; -1 for an empty pointer.
int GetImageThumbnailFrameIndex(const CSafePtr<CImage>& image);

// A new single-frame image of the given frame (below the frame count) with
// an independent copy of the source's image XML.
CSafePtr<CImage> ExtractFrameImage(const CSafePtr<CImage>& image, unsigned frame);

// ExtractFrameImage of the frame GetImageThumbnailFrameIndex chooses.
CSafePtr<CImage> GetImageThumbnailFrame(const CSafePtr<CImage>& image);

// The image that represents a series; -1 when none.
int GetSeriesThumbnailIndex(const CSafePtr<CImageSeries>& series);

// The index nearest to centre whose image passes the test (an exception while
// fetching counts as an empty image); of two at the same distance the lower
// index wins; -1 when none.
int FindNearestImage(const CSafePtr<CImageSeries>& series, int centre,
                     const std::function<bool(const CSafePtr<CImage>&)>& test);

// The slice position that a reconstruction suggests, from the series XML:
// VTRecoTaskParameters / reco_output_params (or ExtraVTRecoImageParameters) /
// SlicePositionSuggestion / SlicePosition with the tag attribute "index" and
// the values X, Y, Z. False (index -1, coordinates -1.0) unless all four
// are present and parse.
bool GetSlicePositionSuggestion(const CSafePtr<class CXmlTreeNode>& seriesXml, int& index, double& x, double& y,
                                double& z);
