/*
 * Creates, completes and reads the XML text that holds the print settings. CompletePrintSettings
 * and ReadPrintSettings both parse through ParseSettings; the first fills gaps and returns XML
 * again, the second converts the entries into typed values and falls back entry by entry. The
 * functions agree only through the key strings, so a renamed key has to change in each of them.
 * Nothing is kept between calls.
 */
#include "printing/PrintSettings.h"

#include <charconv>
#include <cmath>

#include "coretal/XmlTreeNode.h"
#include "printing/PageSetup.h"

#include <algorithm>
#include "settings/ValueConversions.h"

namespace {

// The order is part of the contract: ReadPrintSettings stores the text of key i in
// HeaderFooter[i], so reordering would move texts to other places on the page.
const char* const HeaderFooterKeys[6] = {"header_left", "header_middle", "header_right",
                                         "footer_left", "footer_middle", "footer_right"};

// Parses the text into root; the container hands the children of the
// settings' print_settings element without their root, which is accepted too.
bool ParseSettings(const std::string& text, CXmlTreeNode& root)
{
    if (text.empty()) return false;
    if (root.ParseXml(text, false)) return true;
    CXmlTreeNode wrapped("print_settings");
    if (wrapped.ParseXml("<print_settings>" + text + "</print_settings>", false)) {
        root = wrapped;
        return true;
    }
    // Drops whatever a failed parse may have left, so the caller goes on with an empty root.
    root = CXmlTreeNode("print_settings");
    return false;
}

// Accepts a whole decimal or 0x number and leaves value untouched on failure. "-5" gives -5 and
// "0x1F" gives 31, while "12pt", "+5" and numbers too large for unsigned long fail.
bool ParseInt(const std::string& text, long& value)
{
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // from_chars does not take the 0x prefix itself, so it is skipped here.
        begin += 2;
        base = 16;
    }
    unsigned long number = 0;
    const bool negative = base == 10 && *begin == '-';
    // The sign is handled by hand because from_chars rejects a minus for unsigned types.
    if (negative) ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, number, base);
    if (ec != std::errc() || ptr != end) return false;
    value = negative ? -static_cast<long>(number) : static_cast<long>(number);
    return true;
}

}  // namespace

std::string DefaultPrintSettingsXml()
{
    CXmlTreeNode root("print_settings");
    const std::pair<const char*, const char*> keys[] = {
        {"measurement_units", "Centimeters"}, {"paper_orientation", "Portrait"}, {"paper_height", "29.7"},
        {"paper_width", "21"},                {"paper_type", "A4"},             {"header_left", "None"},
        {"header_middle", "None"},            {"header_right", "None"},         {"footer_left", "None"},
        {"footer_middle", "None"},            {"footer_right", "None"},         {"font_size", "10"},
        {"font_color", "0x00000000"},         {"font_bold", "0"},               {"font_italic", "0"},
        {"font_strikeout", "0"},              {"font_underline", "0"},          {"font_name", "Arial"},
        {"xml_version", "1"},                 {"logo", ""}};
    for (const auto& [name, value] : keys) root.SetAttributeChildValue(name, value);
    std::size_t pos = root.AppendChild("scale_factors");
    tXmlTreeNodePtr factors = root.GetChildAt(pos);
    for (const char* factor : {"0.5", "1", "1.1", "1.3", "1.5", "2", "2.5"}) factors->AddChildWithValue("scale_factor", factor);
    return root.GetXml();
}

std::string CompletePrintSettings(const std::string& text)
{
    CXmlTreeNode root("print_settings");
    // Unreadable text is replaced by the full default document. Empty text is not: it gets only
    // the entries set below, without font or scale factors.
    if (!ParseSettings(text, root) && !text.empty()) root.ParseXml(DefaultPrintSettingsXml(), false);
    root.SetAttributeChildValue("xml_version", "1");
    const std::string units = root.GetAttributeChildValue("measurement_units");
    // The comparison is exact, so "inches" in lower case also becomes "Centimeters".
    if (units != "Centimeters" && units != "Inches") root.SetAttributeChildValue("measurement_units", "Centimeters");
    const std::string orientation = root.GetAttributeChildValue("paper_orientation");
    if (orientation != "Portrait" && orientation != "Landscape") root.SetAttributeChildValue("paper_orientation", "Portrait");
    const std::pair<const char*, const char*> defaults[] = {{"paper_height", "29.7"}, {"paper_width", "21"},
                                                            {"paper_type", "A4"}};
    for (const auto& [key, value] : defaults) {
        // Only empty entries are filled; a size that is present but not a number stays as written.
        if (root.GetAttributeChildValue(key).empty()) root.SetAttributeChildValue(key, value);
    }
    if (root.GetAttributeChildValue("logo").empty()) root.SetAttributeChildValue("logo", "");
    for (const char* key : HeaderFooterKeys) {
        if (root.GetAttributeChildValue(key).empty()) root.SetAttributeChildValue(key, "None");
    }
    return root.GetXml();
}

TPrintSettingsValues ReadPrintSettings(const std::string& text)
{
    TPrintSettingsValues values;
    // Stays in force when the text cannot be parsed or font_size is missing or outside 1 to 400.
    // The default document writes 10 instead.
    values.Font.Size = 12;
    CXmlTreeNode root("print_settings");
    if (!ParseSettings(text, root)) return values;
    values.MeasurementUnits = root.GetAttributeChildValue("measurement_units");
    // Needed before the paper sizes, because it selects their range and conversion. Any unit text
    // other than "Inches" counts as centimetres.
    const bool inches = values.MeasurementUnits == "Inches";
    // Answers millimetres, or 0 when the entry is not a finite positive number. In centimetres, 21
    // gives 210, and 60 is held to 55.89 and gives 558.9.
    auto paper = [&](const char* key) {
        double value = 0.0;
        if (!TryStrToFloatAnySeparator(root.GetAttributeChildValue(key), value, 0.0) || !std::isfinite(value)) return 0.0;
        if (!(value > 0.0)) return 0.0;
        // Held to the range the page setup offers for the unit.
        const double clamped = inches ? std::clamp(value, 0.1, 22.0) : std::clamp(value, 0.26, 55.89);
        return 10.0 * (inches ? ConvertMeasurement(2, 1, clamped) : clamped);
    };
    values.PaperWidthMm = paper("paper_width");
    values.PaperHeightMm = paper("paper_height");
    values.Orientation = root.GetAttributeChildValue("paper_orientation");
    values.PaperType = root.GetAttributeChildValue("paper_type");
    values.Logo = root.GetAttributeChildValue("logo");
    for (int i = 0; i < 6; ++i) values.HeaderFooter[i] = root.GetAttributeChildValue(HeaderFooterKeys[i]);
    const std::string name = root.GetAttributeChildValue("font_name");
    if (!name.empty()) values.Font.Name = name;
    long number = 0;
    if (ParseInt(root.GetAttributeChildValue("font_size"), number) && number > 0 && number <= 400)
        values.Font.Size = static_cast<int>(number);
    // On platforms with a 32-bit long, a colour with the top bit set arrives here as a negative
    // number; the cast to unsigned long restores the bit for the test.
    if (ParseInt(root.GetAttributeChildValue("font_color"), number)) {
        // A system colour (top bit set) has no fixed value: black.
        values.Font.Color = (static_cast<unsigned long>(number) & 0x80000000UL) ? 0 : static_cast<unsigned>(number) & 0xFFFFFF;
    }
    // The four font flags are on only for "1", whereas grid_mode_on below is on only for "true".
    values.Font.Bold = root.GetAttributeChildValue("font_bold") == "1";
    values.Font.Italic = root.GetAttributeChildValue("font_italic") == "1";
    values.Font.Underline = root.GetAttributeChildValue("font_underline") == "1";
    values.Font.StrikeOut = root.GetAttributeChildValue("font_strikeout") == "1";
    // A slot count outside 1 to 255 leaves the struct's initial value in place.
    if (ParseInt(root.GetAttributeChildValue("horizontal_slots"), number) && number > 0 && number <= 255)
        values.HorizontalSlots = static_cast<int>(number);
    if (ParseInt(root.GetAttributeChildValue("vertical_slots"), number) && number > 0 && number <= 255)
        values.VerticalSlots = static_cast<int>(number);
    values.GridModeOn = root.GetAttributeChildValue("grid_mode_on") == "true";
    if (tXmlTreeNodePtr factors = root.GetChild("scale_factors"); factors.Get()) {
        for (std::size_t i = 0; i < factors->GetChildCount(); ++i) {
            tXmlTreeNodePtr child = factors->GetChildAt(i);
            if (child.Get() && child->GetName() == "scale_factor" && !child->IsAttributeChild()) {
                double value = 0.0;
                const std::string factor = child->GetValue();
                // The number is used only as a check; the list keeps the text as written. Zero,
                // negative and unreadable factors are left out.
                if (TryStrToFloatAnySeparator(factor, value, 0.0) && value > 0.0) values.ScaleFactors.push_back(factor);
            }
        }
    }
    // Applies when no usable factor was found. A document from DefaultPrintSettingsXml brings its
    // own seven, including 1.1 and 1.3.
    if (values.ScaleFactors.empty()) values.ScaleFactors = {"0.5", "1", "1.5", "2", "2.5"};
    return values;
}
