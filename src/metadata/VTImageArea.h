#pragma once
// The jaw areas of tomography images: the fifteen areas, which jaw they lie
// in, their column on a five-column grid along the arch, and their display
// texts (callers translate them).

#include <string>

enum TVTImageArea : int
{
    viaUnknown = 0,
    viaLowerLeftMolar = 1,
    viaLowerLeftCanine = 2,
    viaLowerLeftIncisor = 3,
    viaLowerRightIncisor = 4,
    viaLowerRightCanine = 5,
    viaLowerRightMolar = 6,
    viaUpperLeftMolar = 7,
    viaUpperLeftCanine = 8,
    viaUpperLeftIncisor = 9,
    viaUpperRightIncisor = 10,
    viaUpperRightCanine = 11,
    viaUpperRightMolar = 12,
    viaCalibrationLeft = 13,
    viaCalibrationRight = 14,
};

constexpr int kVTImageAreaCount = 15;

// Areas 3, 4, 9 and 10.
bool IsIncisorVTImageArea(int area);
// Areas 1..6.
bool IsLowerJawVTImageArea(int area);
// Areas 7..12.
bool IsUpperJawVTImageArea(int area);
// Column 0..4 along the arch (left molar 0, left canine 1, both incisors 2,
// right canine 3, right molar 4); -1 for viaUnknown and values outside 0..14.
// The calibration areas count as the upper molars of their side.
int VTImageAreaColumn(int area);
// Display text of an area 0..14; "" outside.
std::string VTImageAreaToText(int area);
