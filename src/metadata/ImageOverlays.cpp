/*
 * Reads and writes drawing-related parts of an image's XML: the orientation on the image element,
 * the number of graphics per overlay layer, the number of ROI tools, and the implants with their
 * captions. The getters keep no state and walk the tree anew on every call, telling layers apart
 * by their trimmed name without regard to case. The wider calls build on the narrower ones: the
 * ROI count adds to the overlay counts, and the implant text is the joined implant list.
 */
#include "metadata/ImageOverlays.h"

#include "metadata/ImageEnums.h"
#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"

#include <algorithm>

using namespace xmlfields;

namespace {

int CountChildren(const tXmlTreeNodePtr& node, const char* name)
{
    return static_cast<int>(node->GetMatchingChildren(name).size());
}

} // namespace

bool GetImageOrientation(const CSafePtr<CXmlTreeNode>& xml, int& orientation)
{
    // The text is parsed into a local, so the caller's variable changes only through the two
    // assignments below.
    const tXmlTreeNodePtr element = ElementPath(xml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kImageElement});
    int value = 0;
    if (ReadInt(TrimText(AttrText(element, ImageXmlKeys::kOrientation)), value))
    {
        orientation = value;
        return true;
    }
    orientation = 7;
    return false;
}

void SetImageOrientation(const CSafePtr<CXmlTreeNode>& xml, int orientation)
{
    if (!xml.Get())
        return;
    WriteAttr(AddElementPath(xml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kImageElement}),
              ImageXmlKeys::kOrientation, IntToStr(orientation));
}

void GetOverlayGraphicCounts(const CSafePtr<CXmlTreeNode>& xml, int& drawings, int& measurements, int& implants,
                             int& markers)
{
    // The counts are zeroed before the lookup, so an image without overlay graphics reports 0 for
    // all four.
    drawings = measurements = implants = markers = 0;
    const tXmlTreeNodePtr overlays = Element(xml, "overlay_graphics");
    if (!overlays.Get())
        return;
    for (const tXmlTreeNodePtr& layer : overlays->GetMatchingChildren("layer"))
    {
        const std::string name = TrimText(layer->AttributeValue("name"));
        // The count is assigned, not added: if two layers are both named "measure" with 2 and 3
        // graphics, the result is 3. Layers with other names are ignored.
        const int count = CountChildren(layer, "graphic");
        if (SameTextIgnoringCase(name, "default"))
            drawings = count;
        else if (SameTextIgnoringCase(name, "measure"))
            measurements = count;
        else if (SameTextIgnoringCase(name, "implant"))
            implants = count;
        else if (SameTextIgnoringCase(name, "marker"))
            markers = count;
    }
}

void GetOverlayAndRoiCounts(const CSafePtr<CXmlTreeNode>& xml, int& drawings, int& measurements, int& implants,
                            int& markers, int& rois)
{
    GetOverlayGraphicCounts(xml, drawings, measurements, implants, markers);
    rois = 0;
    const tXmlTreeNodePtr graphics = ElementPath(xml, {"rois", "roi_graphics"});
    if (graphics.Get())
        rois = CountChildren(graphics, "roi_tool");
}

bool GetImplantList(const CSafePtr<CXmlTreeNode>& xml, std::vector<std::string>* list, bool withGroups)
{
    if (!list)
        return false;
    list->clear();
    std::vector<TImplantInfo> implants;
    const tXmlTreeNodePtr overlays = Element(xml, "overlay_graphics");
    if (overlays.Get())
    {
        for (const tXmlTreeNodePtr& layer : overlays->GetMatchingChildren("layer"))
        {
            if (!SameTextIgnoringCase(TrimText(layer->AttributeValue("name")), "implant"))
                continue;
            for (const tXmlTreeNodePtr& graphic : layer->GetMatchingChildren("graphic"))
            {
                TImplantInfo info;
                info.DisplayName = AttrText(graphic, "displayname");
                if (withGroups)
                    info.GroupDisplayName = AttrText(graphic, "ImplantGroupDisplayName");
                // Both coordinates must parse, otherwise the graphic is left out of the list, even
                // though the overlay counts still include it.
                if (ReadNumber(TrimText(AttrText(graphic, "ref_x")), info.RefX) &&
                    ReadNumber(TrimText(AttrText(graphic, "ref_y")), info.RefY))
                    implants.push_back(info);
            }
        }
    }
    // The sort is stable, so implants with the same x keep their document order: x values 40, 10,
    // 40 become 10, 40, 40 with the first 40 still ahead of the second.
    std::stable_sort(implants.begin(), implants.end(),
                     [](const TImplantInfo& a, const TImplantInfo& b) { return a.RefX < b.RefX; });
    for (const TImplantInfo& implant : implants)
    {
        std::string line = implant.DisplayName;
        // The group name stays empty when groups were not asked for, so this one test covers both
        // cases.
        if (!implant.GroupDisplayName.empty())
            line += " (" + implant.GroupDisplayName + ")";
        list->push_back(line);
    }
    return !list->empty();
}

bool GetImplantListText(const CSafePtr<CXmlTreeNode>& xml, std::string& text, bool withGroups)
{
    std::vector<std::string> lines;
    const bool result = GetImplantList(xml, &lines, withGroups);
    // The text is assigned even when the list is empty, so no earlier content survives a false
    // result.
    text = JoinText(lines, ", ");
    return result;
}
