#include "metadata/VTImageArea.h"

bool IsIncisorVTImageArea(int area)
{
    return area == viaLowerLeftIncisor || area == viaLowerRightIncisor || area == viaUpperLeftIncisor ||
           area == viaUpperRightIncisor;
}

bool IsLowerJawVTImageArea(int area) { return area >= viaLowerLeftMolar && area <= viaLowerRightMolar; }

bool IsUpperJawVTImageArea(int area) { return area >= viaUpperLeftMolar && area <= viaUpperRightMolar; }

int VTImageAreaColumn(int area)
{
    if (area <= viaUnknown || area >= kVTImageAreaCount) {
        return -1;
    }
    if (area == viaCalibrationLeft) {
        area = viaUpperLeftMolar;
    } else if (area == viaCalibrationRight) {
        area = viaUpperRightMolar;
    }
    const int c = IsUpperJawVTImageArea(area) ? area - viaUpperLeftMolar : area - viaLowerLeftMolar;
    return c > 2 ? c - 1 : c;
}

std::string VTImageAreaToText(int area)
{
    static const char* const texts[kVTImageAreaCount] = {
        "Unknown",
        "Mandibular Left Molar",
        "Mandibular Left Canine",
        "Mandibular Left Incisor",
        "Mandibular Right Incisor",
        "Mandibular Right Canine",
        "Mandibular Right Molar",
        "Maxillary Left Molar",
        "Maxillary Left Canine",
        "Maxillary Left Incisor",
        "Maxillary Right Incisor",
        "Maxillary Right Canine",
        "Maxillary Right Molar",
        "Calibration (Left)",
        "Calibration (Right)",
    };
    return area >= 0 && area < kVTImageAreaCount ? texts[area] : std::string();
}
