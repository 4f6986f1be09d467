#pragma once

// The table of tooth designations in the FDI, Universal and SNOMED-code systems,
// with the lookups that test, convert and classify a designation.

#include <string>

enum TRQToothNumberSystem : unsigned char
{
    rqtnEuro = 0,  // FDI two-digit designation
    rqtnAmi = 1,   // Universal designation
    rqtnDicom = 2, // SNOMED code as DICOM uses it
};

constexpr int kToothRowCount = 52;

// Row 0..51 whose designation in the system equals the text (letter case
// ignored, blanks significant); -1 when none does or the system is unknown.
int FindToothRow(int system, const std::string& text);
bool IsValidToothNumber(const std::string& text, int system);
// The designation in the target system of the text's row; "" when the text is
// in no row of the source system or the target system is unknown.
std::string ConvertToothNumber(const std::string& text, int sourceSystem, int targetSystem);
// Quadrant 1..4 (primary teeth share the quadrants of the permanent ones); 0 when not found.
int ToothQuadrant(int system, const std::string& text);
bool IsLeftSideTooth(const std::string& text, int system);
bool IsRightSideTooth(const std::string& text, int system);
std::string GetToothName(int system, const std::string& text);
// 0 not found, 1 primary tooth, 2 permanent tooth.
int GetToothDentition(int system, const std::string& text);
// SNOMED code, DICOM context group ("4018" permanent, "4019" primary) and name;
// true when the code is not empty.
bool GetToothDicomCode(int system, const std::string& text, std::string& code,
                       std::string& contextGroup, std::string& name);
