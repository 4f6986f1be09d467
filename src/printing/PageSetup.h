#pragma once
// The page setup ("Setup"): paper type and size, orientation and unit, the
// six header and footer positions and the logo path, read from and written
// to the print settings text. The dialog widget binds its controls to it.

#include <functional>
#include <string>
#include <vector>

// Unit codes: 1 centimetres, 2 inches.
double ConvertMeasurement(int from, int to, double value);

struct TPaperType {
    const char* Name;
    double WidthCm;
    double HeightCm;
};
// A4, A5, Letter, Legal, Executive, B5, then "Custom Size" (position 6).
const std::vector<TPaperType>& PaperTypes();
constexpr int CustomPaper = 6;

class TPageSetupModel {
public:
    std::string MeasurementUnits;  // "Centimeters" or "Inches"
    std::string PaperOrientation;  // "Portrait" or "Landscape"
    std::string AppliedOrientation;
    int UnitCode = 0;
    double PaperWidth = 21.0;
    double PaperHeight = 29.7;
    std::string PaperType;
    int PaperIndex = -1;  // the paper list's selection
    std::string HeaderFooter[6];
    std::string LogoPath;
    int FontSize = 10;
    // Range messages (translated) go here.
    std::function<void(const std::string& text)> OnMessage;

    void SetSettingsXml(const std::string& xml);
    const std::string& GetSettingsXml() const { return SettingsXml; }
    // The show of the dialog: reload everything from the text.
    void Show();
    void ApplyPaperType(int index);
    void UpdatePaperSize();
    void SetUnits(int index);
    void SetOrientation(const std::string& orientation);
    // One arrow click on the width (or height).
    void Step(bool width, bool up);
    // A typed width (or height); false when the text was not taken.
    bool TypeSize(bool width, const std::string& text);
    // The shown text of a size ("0.##" and the unit suffix).
    std::string SizeText(double value) const;
    // OK: false with the message when the logo is missing or invalid;
    // otherwise the text is written back.
    bool Accept(const std::function<bool(const std::string& path)>& fileExists);

private:
    std::string SettingsXml;
    void LoadPageSettings();
    void LoadHeaderFooterSettings();
    void Message(const std::string& text);
};

// Reads a typed size: value and the unit code of its suffix (0 none, 1 "cm",
// 2 the inch mark); false for an unknown suffix or a value out of range for
// the suffix's unit (reported through message).
bool ParseMeasurement(const std::string& text, double& value, int& unit,
                      const std::function<void(const std::string&)>& message);
