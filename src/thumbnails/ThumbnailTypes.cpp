/*
 * Turns a set of visible thumbnail types into dialog row numbers, and supplies the titles and
 * colour values for those rows.
 */
#include "thumbnails/ThumbnailTypes.h"

#include <cstdio>

// With bits 0 and 2 set (0x05) the indexes become 0, 8, 1, 10, 11, 12, 13 and the result is 2.
// Hidden types start at 7, so they cannot collide with a visible row's 0 to 6.
int GetListIndexes(TRQThumbnailTypes visibleRows, int listIndex[7])
{
    int count = 0;
    for (int t = 0; t < rqttCount; ++t) {
        if (visibleRows & ThumbnailTypeBit(t)) {
            listIndex[t] = count++;
        } else {
            listIndex[t] = 7 + t;
        }
    }
    return count;
}

int CountVisibleRows(TRQThumbnailTypes visibleRows)
{
    int index[7];
    return GetListIndexes(visibleRows, index);
}

const char* ThumbnailTypeTitle(int type)
{
    static const char* const titles[rqttCount] = {"Panorama", "Cephalometric",         "Intraoral",   "Series",
                                                  "Photo",    "Volumetric Tomography", "Cone Beam 3D"};
    return type >= 0 && type < rqttCount ? titles[type] : "";
}

TSlotColor ResolveSlotColor(TSlotColor color)
{
    if (color == kSlotButtonFace)
        return kButtonFaceRGB;
    return color & 0x00FFFFFF;
}

std::string SlotColorHex(TSlotColor color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(color));
    return text;
}
