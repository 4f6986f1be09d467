// What the slice matrix viewer keeps in the XML of its series and images:
// the ignore and bookmark state of every image (image info, "general"), the
// bookmark display of the series (series info root), and the viewer-wide
// display settings written into the image_element of images no view shows.
#pragma once

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "matrix/ImageStates.h"

class CColorMap;

// Reads every image's ignore and bookmark state. The image infos are in
// series order, an empty pointer for an image without info; the result is
// false when one had none (its entries stay). Sizes that disagree report
// "Internal error: Image counts don't match." and read nothing (result false).
bool ZQMReadImageSpecificParameters(TZQMImageStates& states, const std::vector<CSafePtr<CXmlTreeNode>>& infos);
// Writes image index's ignore and bookmark state into its info.
void ZQMWriteImageSpecificParameters(const CSafePtr<CXmlTreeNode>& info, const TZQMImageStates& states, int index);

// The series' bookmark display.
bool ZQMReadSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& seriesInfo, bool& state);
void ZQMWriteSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& seriesInfo, bool state);

// The viewer-wide display settings every cell shares.
struct TZQMCommonViewSettings
{
    bool BadPixelCorrection = false;
    int BadPixelCorrectionWidth = 3;
    bool DrawingsVisible = true;
    bool MeasurementsVisible = true;
    bool RoisVisible = true;
    bool IsoDensityVisible = false;
    // The colour map is stored only while it is in use; otherwise the
    // default grey map is.
    bool UseColorMap = false;
    const CColorMap* ColorMap = nullptr;
};

// Writes the settings into image_processing/image_element of the info
// (created when missing). False for an empty info.
bool ZQMWriteCommonParameters(const CSafePtr<CXmlTreeNode>& info, const TZQMCommonViewSettings& settings);
