/*
 * Holds the state behind the page setup dialog and converts it to and from the settings XML. Text
 * enters through SetSettingsXml, and Show derives the rest from it: unit code, list selection and
 * checked sizes. The editing calls change the loaded fields and pass the sizes through
 * UpdatePaperSize, except ApplyPaperType, which sets them directly. Accept writes the fields back
 * into the text, so edits that were not accepted are dropped by the next Show. PaperWidth and
 * PaperHeight are in the unit named by UnitCode, and the two must change together.
 */
#include "printing/PageSetup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "coretal/XmlTreeNode.h"
#include "printing/HeaderFooter.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// The order matches the HeaderFooter array index by index; loading and Accept both rely on that,
// so reordering would swap stored positions.
const char* const kPageSetupKeys[6] = {"header_left", "header_middle", "header_right",
                             "footer_left", "footer_middle", "footer_right"};
const char* const CmMessage = "The measurement must be between 0.26 cm and 55.89cm.";
const char* const InchMessage = "The measurement must be between 0.1\" and 22\"";

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Goes through millimetres: a is millimetres per source unit, b is target units per millimetre.
// From 2 to 1 that is 25.4 * 0.1 = 2.54, from 1 to 2 it is 10 * 0.0393701 = 0.393701. Codes other
// than 2 count as centimetres.
double ConvertMeasurement(int from, int to, double value)
{
    const double a = from == 2 ? 25.4 : 10.0;
    const double b = to == 2 ? 0.0393701 : 0.1;
    return value * (a * b);
}

const std::vector<TPaperType>& PaperTypes()
{
    // The sizes are portrait and in centimetres. The position in this list is what PaperIndex
    // stores, and "Custom Size" must stay at CustomPaper.
    static const std::vector<TPaperType> papers = {{"A4", 21.0, 29.7},     {"A5", 14.8, 21.0},  {"Letter", 21.6, 27.9},
                                                   {"Legal", 21.6, 35.6},  {"Executive", 18.4, 26.7},
                                                   {"B5", 17.6, 25.0},     {"Custom Size", 0, 0}};
    return papers;
}

// Splits the text into a leading number and a suffix, so "21,5 cm" gives 21.5 and unit 1. On
// false, value keeps its old content, but unit may already be set. A number without suffix is not
// range checked here, since its unit is unknown; TypeSize leaves that to UpdatePaperSize.
bool ParseMeasurement(const std::string& input, double& value, int& unit,
                      const std::function<void(const std::string&)>& message)
{
    std::string text = Trim(input);
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.c_str();
    char* end = nullptr;
    // Only a plain decimal number (no hexadecimal, infinity or nan).
    std::size_t lead = 0;
    while (lead < text.size() && (std::isdigit(static_cast<unsigned char>(text[lead])) || std::strchr("+-.eE", text[lead]))) ++lead;
    const std::string number = text.substr(0, lead);
    double parsed = std::strtod(number.c_str(), &end);
    // strtod may stop before the end of the collected characters: "1e" uses one character and
    // leaves "e", which then fails as a suffix.
    const std::size_t used = end ? static_cast<std::size_t>(end - number.c_str()) : 0;
    // Text without a number counts as 0, so an empty input succeeds with value 0 and no unit.
    if (used == 0) parsed = 0.0;
    (void)begin;
    std::string rest = Trim(text.substr(used));
    std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return std::tolower(c); });
    if (rest == "cm")
        unit = 1;
    else if (rest == "\"")
        unit = 2;
    else if (rest.empty())
        unit = 0;
    else
        return false;
    // An overflowing number such as "1e999" becomes infinite and is refused without a message.
    if (!std::isfinite(parsed)) return false;
    if (unit == 1 && (parsed < 0.26 || parsed > 55.89)) {
        if (message) message(Translate(CmMessage));
        return false;
    }
    if (unit == 2 && (parsed < 0.1 || parsed > 22.0)) {
        if (message) message(Translate(InchMessage));
        return false;
    }
    value = parsed;
    return true;
}

void TPageSetupModel::Message(const std::string& text)
{
    if (OnMessage) OnMessage(text);
}

// Loads the raw fields only. UnitCode, PaperIndex and the range checks are left to Show.
void TPageSetupModel::SetSettingsXml(const std::string& xml)
{
    SettingsXml = xml;
    LoadPageSettings();
    LoadHeaderFooterSettings();
}

void TPageSetupModel::LoadPageSettings()
{
    CXmlTreeNode root("print_settings");
    root.ParseXml(SettingsXml, false);
    MeasurementUnits = root.GetAttributeChildValue("measurement_units");
    PaperOrientation = root.GetAttributeChildValue("paper_orientation");
    // The loaded sizes are taken as already turned for the loaded orientation, so the two fields
    // start equal and UpdatePaperSize does not swap them.
    AppliedOrientation = PaperOrientation;
    PaperHeight = 0.0;
    PaperWidth = 0.0;
    TryStrToFloatAnySeparator(root.GetAttributeChildValue("paper_height"), PaperHeight, 0.0);
    TryStrToFloatAnySeparator(root.GetAttributeChildValue("paper_width"), PaperWidth, 0.0);
    // A parsed infinity or nan becomes 0, which the range check in Show then raises to the
    // minimum.
    if (!std::isfinite(PaperHeight)) PaperHeight = 0.0;
    if (!std::isfinite(PaperWidth)) PaperWidth = 0.0;
    PaperType = root.GetAttributeChildValue("paper_type");
}

void TPageSetupModel::LoadHeaderFooterSettings()
{
    CXmlTreeNode root("print_settings");
    root.ParseXml(SettingsXml, false);
    for (int i = 0; i < 6; ++i) HeaderFooter[i] = root.GetAttributeChildValue(kPageSetupKeys[i]);
    LogoPath = root.GetAttributeChildValue("logo");
}

void TPageSetupModel::Show()
{
    // Without stored settings a complete default text is built first, so the loading below has one
    // path for both cases.
    if (SettingsXml.empty()) {
        CXmlTreeNode root("print_settings");
        const std::pair<const char*, const char*> defaults[] = {
            {"measurement_units", "Centimeters"}, {"paper_orientation", "Portrait"}, {"paper_type", "A4"},
            {"paper_height", "29.7"},             {"paper_width", "21"}};
        for (const auto& [key, value] : defaults) root.SetAttributeChildValue(key, value);
        for (const char* key : kPageSetupKeys) root.SetAttributeChildValue(key, "None");
        SettingsXml = root.GetXml();
    }
    LoadPageSettings();
    LoadHeaderFooterSettings();
    AppliedOrientation = PaperOrientation;
    // UnitCode is 0 until the first Show has run; it must be read before the assignment below.
    const bool firstShow = UnitCode == 0;
    PaperIndex = -1;
    for (std::size_t i = 0; i < PaperTypes().size(); ++i)
        if (PaperType == PaperTypes()[i].Name) PaperIndex = static_cast<int>(i);
    if (MeasurementUnits == "Inches") {
        UnitCode = 2;
    } else {
        UnitCode = 1;
        MeasurementUnits = "Centimeters";
    }
    // An unknown paper type falls back to A4 on the first show; later shows keep the stored sizes
    // with no selection. UnitCode has to be set by now, because ApplyPaperType converts the list's
    // centimetres with it.
    if (PaperIndex < 0 && firstShow) ApplyPaperType(0);
    if (PaperOrientation.empty()) {
        PaperOrientation = "Portrait";
        AppliedOrientation = PaperOrientation;
    }
    UpdatePaperSize();
}

// Selecting the custom entry changes the type but keeps the current sizes. For the others the
// portrait size is converted and turned for landscape: A4 in inches and landscape becomes about
// 11.69 wide and 8.27 high.
void TPageSetupModel::ApplyPaperType(int index)
{
    if (index < 0 || index >= static_cast<int>(PaperTypes().size())) return;
    PaperIndex = index;
    PaperType = PaperTypes()[static_cast<std::size_t>(index)].Name;
    if (index == CustomPaper) return;
    PaperWidth = ConvertMeasurement(1, UnitCode, PaperTypes()[static_cast<std::size_t>(index)].WidthCm);
    PaperHeight = ConvertMeasurement(1, UnitCode, PaperTypes()[static_cast<std::size_t>(index)].HeightCm);
    if (PaperOrientation == "Landscape") std::swap(PaperWidth, PaperHeight);
}

// Clamps both sizes to the current unit's range, with one message per corrected value, then swaps
// them if the orientation changed since the last swap. AppliedOrientation remembers that, so
// repeated calls do not turn the page again.
void TPageSetupModel::UpdatePaperSize()
{
    auto check = [&](double& value) {
        if (MeasurementUnits == "Centimeters") {
            if (value > 55.89) {
                Message(Translate(CmMessage));
                value = 55.89;
            } else if (!(value >= 0.26)) {
                // The negated comparison also catches nan, which would pass a plain "less than"
                // test.
                Message(Translate(CmMessage));
                value = 0.26;
            }
        } else if (MeasurementUnits == "Inches") {
            if (!(value >= 0.1)) {
                Message(Translate(InchMessage));
                value = 0.1;
            } else if (value > 22.0) {
                Message(Translate(InchMessage));
                value = 22.0;
            }
        }
    };
    check(PaperWidth);
    check(PaperHeight);
    if (PaperOrientation != AppliedOrientation) {
        std::swap(PaperWidth, PaperHeight);
        AppliedOrientation = PaperOrientation;
    }
}

void TPageSetupModel::SetUnits(int index)
{
    const int code = index == 1 ? 2 : 1;
    MeasurementUnits = code == 2 ? "Inches" : "Centimeters";
    // Both sizes must be converted while UnitCode still holds the old unit. Before the first Show
    // it is 0 and the sizes count as centimetres.
    PaperWidth = ConvertMeasurement(UnitCode == 0 ? 1 : UnitCode, code, PaperWidth);
    PaperHeight = ConvertMeasurement(UnitCode == 0 ? 1 : UnitCode, code, PaperHeight);
    UnitCode = code;
    UpdatePaperSize();
}

void TPageSetupModel::SetOrientation(const std::string& orientation)
{
    if (PaperOrientation == orientation) return;
    PaperOrientation = orientation;
    UpdatePaperSize();
}

void TPageSetupModel::Step(bool width, bool up)
{
    PaperIndex = CustomPaper;
    PaperType = "Custom Size";
    double& value = width ? PaperWidth : PaperHeight;
    // Cuts the value down to a tenth before stepping: 21.57 becomes 21.5, then 21.6 up or 21.4
    // down. The added 0.01 keeps a value just below a tenth through rounding, such as 20.9999999,
    // from losing a whole step.
    value = std::floor((value + 0.01) * 10) * 0.1;
    if (up)
        value += 0.1;
    else if (value > 0.1)
        value -= 0.1;
    UpdatePaperSize();
}

bool TPageSetupModel::TypeSize(bool width, const std::string& text)
{
    double value = 0.0;
    int unit = 0;
    const bool ok = ParseMeasurement(text, value, unit, OnMessage);
    if (ok) {
        // A suffix in the other unit converts the value and leaves the dialog's unit alone: "10
        // cm" typed in inches is stored as 3.93701.
        if (unit != 0 && unit != UnitCode) value = ConvertMeasurement(unit, UnitCode, value);
        double& stored = width ? PaperWidth : PaperHeight;
        // Retyping the same size keeps the selected paper type; a different one turns it into the
        // custom size.
        if (value != stored) {
            PaperIndex = CustomPaper;
            PaperType = "Custom Size";
            stored = value;
        }
    }
    UpdatePaperSize();
    return ok;
}

std::string TPageSetupModel::SizeText(double value) const
{
    std::string text;
    FloatToPlainText(text, 2, false, std::round(value * 100.0) / 100.0);
    // Zeros are stripped only behind a decimal point, so "21.50" becomes "21.5" while "20" stays
    // whole.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (MeasurementUnits == "Centimeters") return text + " cm";
    if (MeasurementUnits == "Inches") return text + "\"";
    return text;
}

// Both logo checks come before any write, so a refusal leaves SettingsXml as it was. A path is
// checked even if no position uses the logo, and a missing fileExists callback counts as not
// found.
bool TPageSetupModel::Accept(const std::function<bool(const std::string& path)>& fileExists)
{
    const bool usesLogo = std::any_of(std::begin(HeaderFooter), std::end(HeaderFooter),
                                      [](const std::string& value) { return value == "Logo"; });
    if (LogoPath.empty() && usesLogo) {
        Message(Translate("Please select logo path."));
        return false;
    }
    if (!LogoPath.empty() && !(fileExists && fileExists(LogoPath))) {
        Message(Translate("The logo path is invalid. Please select a valid file."));
        return false;
    }
    CXmlTreeNode root("print_settings");
    // Starting from the existing text lets entries this dialog does not know remain beside the
    // ones set below.
    if (!SettingsXml.empty()) root.ParseXml(SettingsXml, false);
    std::string width, height;
    FloatToPlainText(width, -1, false, PaperWidth);
    FloatToPlainText(height, -1, false, PaperHeight);
    root.SetAttributeChildValue("measurement_units", MeasurementUnits);
    root.SetAttributeChildValue("paper_orientation", PaperOrientation);
    root.SetAttributeChildValue("paper_height", height);
    root.SetAttributeChildValue("paper_width", width);
    root.SetAttributeChildValue("paper_type", PaperType);
    root.SetAttributeChildValue("logo", LogoPath);
    for (int i = 0; i < 6; ++i) root.SetAttributeChildValue(kPageSetupKeys[i], HeaderFooter[i]);
    root.SetAttributeChildValue("font_size", std::to_string(FontSize));
    SettingsXml = root.GetXml();
    return true;
}
