/*
 * Classifies the jaw areas by number and turns them into texts and back. Most tests are range
 * checks on the enumeration, which lists each jaw from left molar over the two incisors to right
 * molar, lower jaw first; the column and text functions build on the same order. Renumbering the
 * areas would therefore break the range checks, the offset arithmetic and the text arrays
 * together. VTImageAreaToTexts and VTImageAreaFromTexts are a pair: the three texts written for an
 * area lead back to that area, the calibration sides included.
 */
#include "metadata/VTImageArea.h"

#include "settings/ValueConversions.h"

bool IsIncisorVTImageArea(int area)
{
    return area == viaLowerLeftIncisor || area == viaLowerRightIncisor || area == viaUpperLeftIncisor ||
           area == viaUpperRightIncisor;
}

// The calibration areas 13 and 14 lie beyond both jaw ranges, so they belong to neither jaw.
bool IsLowerJawVTImageArea(int area) { return area >= viaLowerLeftMolar && area <= viaLowerRightMolar; }

bool IsUpperJawVTImageArea(int area) { return area >= viaUpperLeftMolar && area <= viaUpperRightMolar; }

int VTImageAreaColumn(int area)
{
    if (area <= viaUnknown || area >= kVTImageAreaCount) {
        return -1;
    }
    // Done before the subtraction, as 13 and 14 are in no jaw range and would otherwise give
    // columns past 4.
    if (area == viaCalibrationLeft) {
        area = viaUpperLeftMolar;
    } else if (area == viaCalibrationRight) {
        area = viaUpperRightMolar;
    }
    const int c = IsUpperJawVTImageArea(area) ? area - viaUpperLeftMolar : area - viaLowerLeftMolar;
    // The six areas of a jaw share five columns: offsets 2 and 3, the incisors, both become 2, and
    // later offsets move down by one. The upper right canine is 11 - 7 = 4 and ends in column 3.
    return c > 2 ? c - 1 : c;
}

std::string VTImageAreaToText(int area)
{
    // Indexed by the area number, so the order must follow the enumeration. A new area needs a
    // text here and in the short list; a missing one would leave a null pointer, from which no
    // string can be built.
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

std::string VTImageAreaToShortText(int area)
{
    static const char* const texts[kVTImageAreaCount] = {
        "Unknown", "ManLMol", "ManLCan", "ManLInc", "ManRInc", "ManRCan", "ManRMol", "MaxLMol",
        "MaxLCan", "MaxLInc", "MaxRInc", "MaxRCan", "MaxRMol", "CalibL",  "CalibR",
    };
    return area >= 0 && area < kVTImageAreaCount ? texts[area] : std::string();
}

bool IsLeftSideVTImageArea(int area)
{
    // Works as two ranges because the left areas come first in each jaw; the calibration side is
    // added singly.
    return (area >= viaLowerLeftMolar && area <= viaLowerLeftIncisor) ||
           (area >= viaUpperLeftMolar && area <= viaUpperLeftIncisor) || area == viaCalibrationLeft;
}

bool IsRightSideVTImageArea(int area)
{
    return (area >= viaLowerRightIncisor && area <= viaLowerRightMolar) ||
           (area >= viaUpperRightIncisor && area <= viaUpperRightMolar) || area == viaCalibrationRight;
}

bool IsMolarVTImageArea(int area)
{
    return area == viaLowerLeftMolar || area == viaLowerRightMolar || area == viaUpperLeftMolar ||
           area == viaUpperRightMolar;
}

// The canine areas are the ones that count as premolar here, which is where the "premolar"
// positioning text comes from.
bool IsPremolarVTImageArea(int area)
{
    return area == viaLowerLeftCanine || area == viaLowerRightCanine || area == viaUpperLeftCanine ||
           area == viaUpperRightCanine;
}

void VTImageAreaToTexts(int area, std::string& jaw, std::string& side, std::string& areaText)
{
    // Cleared first, so that the early returns below leave no text from the caller's earlier use.
    jaw.clear();
    side.clear();
    areaText.clear();
    if (area <= viaUnknown || area >= kVTImageAreaCount) {
        return;
    }
    // A calibration area has a side only; the empty jaw and area texts are what the reverse
    // function recognises it by.
    if (area == viaCalibrationLeft || area == viaCalibrationRight) {
        side = area == viaCalibrationLeft ? "left" : "right";
        return;
    }
    jaw = IsUpperJawVTImageArea(area) ? "maxilla" : "mandible";
    side = IsLeftSideVTImageArea(area) ? "left" : "right";
    areaText = IsMolarVTImageArea(area) ? "molar" : IsPremolarVTImageArea(area) ? "premolar" : "incisor";
}

TVTImageArea VTImageAreaFromTexts(const std::string& jaw, const std::string& side, const std::string& areaText)
{
    const bool left = SameTextIgnoringCase(side, "left");
    const bool right = SameTextIgnoringCase(side, "right");
    if (areaText.empty()) {
        // A jaw without an area text is incomplete positioning and must not be taken for
        // calibration.
        if (!jaw.empty()) {
            return viaUnknown;
        }
        return left ? viaCalibrationLeft : right ? viaCalibrationRight : viaUnknown;
    }
    // Offsets from the left molar of a jaw: molar 0, canine 1, incisor 2 on the
    // left; the right side runs back from the incisor (3) to the molar (5).
    int leftOffset = -1;
    if (SameTextIgnoringCase(areaText, "molar")) {
        leftOffset = 0;
    } else if (SameTextIgnoringCase(areaText, "premolar")) {
        leftOffset = 1;
    } else if (SameTextIgnoringCase(areaText, "incisor") || SameTextIgnoringCase(areaText, "incissor")) {
        leftOffset = 2;
    } else {
        return viaUnknown;
    }
    int first = 0;
    if (SameTextIgnoringCase(jaw, "mandible")) {
        first = viaLowerLeftMolar;
    } else if (SameTextIgnoringCase(jaw, "maxilla")) {
        first = viaUpperLeftMolar;
    } else {
        return viaUnknown;
    }
    if (left) {
        return static_cast<TVTImageArea>(first + leftOffset);
    }
    if (right) {
        // The right half mirrors the left: mandible, right, premolar gives 1 + 5 - 1 = 5, the
        // lower right canine, and maxilla, right, molar gives 7 + 5 - 0 = 12.
        return static_cast<TVTImageArea>(first + 5 - leftOffset);
    }
    // Jaw and area were recognised but the side is neither left nor right, so no single area fits.
    return viaUnknown;
}

std::string VTImageJawToText(int jaw)
{
    switch (jaw) {
    case vijUnknown: return "Unknown";
    case vijMaxilla: return "Maxilla";
    case vijMandible: return "Mandible";
    default: return std::string();
    }
}
