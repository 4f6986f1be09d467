#pragma once
// The print settings text: the element print_settings with attribute
// children for the paper, orientation, header and footer, font and the DICOM
// grid, and a plain scale_factors list. Readers parse the whole text anew;
// writers hand the whole tree back.

#include <string>
#include <vector>

#include "printing/PrintCanvas.h"

// The built-in print settings (the program's default settings hold them).
std::string DefaultPrintSettingsXml();

// Fills in what the text lacks: xml_version "1", a known unit and
// orientation, the paper size and type, the logo and the six header and
// footer slots. A text that is not XML is first replaced by the built-in
// settings, so that its font and scale factors are kept too.
std::string CompletePrintSettings(const std::string& text);

// The values the editor takes from the text, checked.
struct TPrintSettingsValues {
    // Page size in millimetres; 0 when missing, not a number or not positive;
    // held to the page setup's range otherwise.
    double PaperWidthMm = 0.0;
    double PaperHeightMm = 0.0;
    std::string MeasurementUnits;
    std::string Orientation;
    std::string PaperType;
    std::string Logo;
    // header_left ... footer_right.
    std::string HeaderFooter[6];
    // The font (Arial 12 black for an empty text; keys that are missing or
    // malformed keep the font's value).
    TPrintFont Font;
    // Slots across and down: 0 when missing, not a number or above 255.
    int HorizontalSlots = 0;
    int VerticalSlots = 0;
    bool GridModeOn = false;
    std::vector<std::string> ScaleFactors;
};
TPrintSettingsValues ReadPrintSettings(const std::string& text);
