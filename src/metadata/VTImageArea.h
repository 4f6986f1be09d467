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

// The short text of an area ("ManLMol" ...); "" outside 0..14.
std::string VTImageAreaToShortText(int area);
// The same column as VTImageAreaColumn under the name the series forms use.
inline int GetVTImageAreaColumn(int area) { return VTImageAreaColumn(area); }
bool IsLeftSideVTImageArea(int area);
bool IsRightSideVTImageArea(int area);
inline bool IsMaxillaVTImageArea(int area) { return IsUpperJawVTImageArea(area); }
inline bool IsMandibleVTImageArea(int area) { return IsLowerJawVTImageArea(area); }
bool IsMolarVTImageArea(int area);
bool IsPremolarVTImageArea(int area);

// The positioning texts of an area as the image XML holds them (jaw
// "maxilla"/"mandible", side "left"/"right", area "molar"/"premolar"/
// "incisor"); the canine areas are written with "premolar". All three empty
// for viaUnknown and values outside 0..14.
void VTImageAreaToTexts(int area, std::string& jaw, std::string& side, std::string& areaText);
// The area of three positioning texts, without letter case; "incissor" is
// read as "incisor". An empty area text with an empty jaw names a calibration
// side; anything outside the table is viaUnknown.
TVTImageArea VTImageAreaFromTexts(const std::string& jaw, const std::string& side, const std::string& areaText);

enum TVTImageJaw : int
{
    vijUnknown = 0,
    vijMaxilla = 1,
    vijMandible = 2,
};
// "Unknown", "Maxilla", "Mandible"; "" outside 0..2.
std::string VTImageJawToText(int jaw);
