#pragma once

// Stored orientation of the image element, overlay graphic and ROI counts, and
// the list of implants drawn on an image.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <string>
#include <vector>

struct TImplantInfo
{
    double RefX = 0.0;
    double RefY = 0.0;
    std::string DisplayName;
    std::string GroupDisplayName;
};

// True and the stored value when image_orientation is an integer; else false and 7.
bool GetImageOrientation(const CSafePtr<CXmlTreeNode>& xml, int& orientation);
void SetImageOrientation(const CSafePtr<CXmlTreeNode>& xml, int orientation);

void GetOverlayGraphicCounts(const CSafePtr<CXmlTreeNode>& xml, int& drawings, int& measurements, int& implants,
                             int& markers);
void GetOverlayAndRoiCounts(const CSafePtr<CXmlTreeNode>& xml, int& drawings, int& measurements, int& implants,
                            int& markers, int& rois);

// One line per implant, sorted by reference x; with groups the group name in
// parentheses. False (and nothing read) for a null list.
bool GetImplantList(const CSafePtr<CXmlTreeNode>& xml, std::vector<std::string>* list, bool withGroups);
bool GetImplantListText(const CSafePtr<CXmlTreeNode>& xml, std::string& text, bool withGroups);
