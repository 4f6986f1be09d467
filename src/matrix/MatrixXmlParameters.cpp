/*
 * Carries viewer state between memory and the XML nodes of images and series. Reading puts each
 * image's stored flags into the image states through their own setters, with the display filter
 * and auto mode changed for the duration and put back afterwards. Writing goes the other way, for
 * one image, for the bookmark display of the series or for the shared view settings. Empty nodes
 * are checked for and skipped.
 */
#include "matrix/MatrixXmlParameters.h"

#include "metadata/ImageFlags.h"
#include "metadata/SeriesInfo.h"
#include "processing/ColorMap.h"

bool ZQMReadImageSpecificParameters(TZQMImageStates& states, const std::vector<CSafePtr<CXmlTreeNode>>& infos)
{
    if (int(infos.size()) != states.Count())
    {
        if (states.OnError)
            states.OnError("Internal error: Image counts don't match.", "ReadImageSpecificParametersFromXml", "");
        // Nothing was read: the caller must not take the states as stored.
        return false;
    }
    bool result = true;
    const bool displayOnly = states.DisplayOnlyBookmarked;
    const bool autoMode = states.AutoBookmarkMode;
    states.DisplayOnlyBookmarked = false; // reading restores stored state, it does not edit it
    for (int i = 0; i < int(infos.size()); ++i)
    {
        const CSafePtr<CXmlTreeNode>& info = infos[std::size_t(i)];
        if (!info.IsValid())
        {
            // One image without info makes the result false, but the loop goes on, so the
            // remaining images are still read.
            result = false;
            continue;
        }
        states.SetImageIgnored(i, GetIgnoreInReconstruction(info));
        // Only the lowest byte holds the type: 0 means no bookmark, 2 an automatic one.
        const int type = GetImageBookmarked(info) & 0xFF;
        states.SetImageBookmarked(i, false);
        if (type != 0)
        {
            // SetImageBookmarked takes just a bool, so the mode carries the type: a stored 2 sets
            // the flag with auto mode on, a stored 1 with it off. The caller's mode is put back at
            // once.
            states.AutoBookmarkMode = type == 2;
            states.SetImageBookmarked(i, true);
            states.AutoBookmarkMode = autoMode;
        }
    }
    states.DisplayOnlyBookmarked = displayOnly;
    return result;
}

void ZQMWriteImageSpecificParameters(const CSafePtr<CXmlTreeNode>& info, const TZQMImageStates& states, int index)
{
    if (!info.IsValid() || index < 0 || index >= states.Count())
        return;
    SetIgnoreInReconstruction(info, states.GetImageIgnored(index));
    SetImageBookmarkType(info, states.GetBookmarkType(index));
}

bool ZQMReadSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& seriesInfo, bool& state)
{
    if (!seriesInfo.IsValid())
        return false;
    state = GetSeriesBookmarkFilteringState(seriesInfo);
    return true;
}

void ZQMWriteSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& seriesInfo, bool state)
{
    if (seriesInfo.IsValid())
        SetSeriesBookmarkFilteringState(seriesInfo, state);
}

bool ZQMWriteCommonParameters(const CSafePtr<CXmlTreeNode>& info, const TZQMCommonViewSettings& s)
{
    if (!info.IsValid())
        return false;
    CSafePtr<CXmlTreeNode> processing = info->GetOrAddChild("image_processing");
    CSafePtr<CXmlTreeNode> element = processing->GetOrAddChild("image_element");
    element->SetAttributeChildValue("image_ignore_borders", s.BadPixelCorrection ? "1" : "0");
    element->SetAttributeChildValue("image_ignore_border_width", std::to_string(s.BadPixelCorrectionWidth));
    element->SetAttributeChildValue("image_drawings_visible", s.DrawingsVisible ? "1" : "0");
    element->SetAttributeChildValue("image_measurements_visible", s.MeasurementsVisible ? "1" : "0");
    element->SetAttributeChildValue("image_rois_visible", s.RoisVisible ? "1" : "0");
    element->SetAttributeChildValue("image_pseudocolors_visible", s.IsoDensityVisible ? "1" : "0");
    const CColorMap grey;
    // UseColorMap with a null ColorMap also falls back to the default map, so the reference is
    // never bound to null.
    const CColorMap& map = s.UseColorMap && s.ColorMap ? *s.ColorMap : grey;
    CSafePtr<CXmlTreeNode> colormap = element->GetOrAddChild("colormap");
    colormap->ParseXml(map.GetXml());
    return true;
}
