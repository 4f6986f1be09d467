/*
 * Converts scale texts to numbers and back, builds the scale box's list and forms the settings
 * keys under which scales and check marks are stored. ScaleBoxItems writes its numbers with
 * ScaleToText, and ScaleBoxHasValue reads the items back with ParseScaleText to see whether a
 * value is already offered. No state is kept here: the caller passes the lists in and stores what
 * AddTypedScale returns. The current keys keep a modality that can stand as a settings name, while
 * the earlier forms reduce it regardless.
 */
#include "printing/ScaleBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "printing/ImageInformation.h"
#include "settings/ValueConversions.h"

namespace {

// Text that is no number, and a number that is infinite or NaN, reads as 0. The sort in
// ScaleBoxItems relies on this, because NaN has no place in an ordering.
double ReadNumber(const std::string& text)
{
    double value = 0.0;
    if (!TryStrToFloatAnySeparator(text, value, 0.0) || !std::isfinite(value)) return 0.0;
    return value;
}

// Whether the text can stand as one element name of the settings document:
// a letter or '_' first, then letters, digits, '_', '-' and '.'. Another
// text (a separator would split it, a blank or '<' would leave the document
// unreadable) goes into keys in the form earlier versions wrote.
bool IsSettingsName(const std::string& text)
{
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool plain = std::isalpha(c) || c == '_';
        if (!(plain || (i > 0 && (std::isdigit(c) || c == '-' || c == '.')))) return false;
    }
    return true;
}

std::string KeyModality(const std::string& modality)
{
    return IsSettingsName(modality) ? modality : SanitizeKeyPart(modality);
}

}  // namespace

std::string ScaleToText(double scale)
{
    std::string text;
    FloatToPlainText(text, 3, false, scale);
    return text;
}

double ParseScaleText(const std::string& text, const std::string& fitToSlot, bool* invalid)
{
    if (invalid) *invalid = false;
    // The fit text is swapped for "0" before the search for a colon, so a translation that
    // contains a colon is not split as a ratio.
    const std::string source = !fitToSlot.empty() && text == fitToSlot ? std::string("0") : text;
    const std::size_t colon = source.find(':');
    if (colon != std::string::npos) {
        double a = 0.0, b = 0.0;
        if (!TryStrToFloatAnySeparator(source.substr(0, colon), a, 0.0) ||
            !TryStrToFloatAnySeparator(source.substr(colon + 1), b, 0.0) || !std::isfinite(a) || !std::isfinite(b)) {
            if (invalid) *invalid = true;
            return 1.0;
        }
        // "1:4" gives a = 1 and b = 4 and reads 4, and "2:1" reads 0.5. "0:3" reads 3, because a
        // zero left part skips the division.
        if (a != 0.0) return b / a;
        return b;
    }
    return ReadNumber(source);
}

std::vector<std::string> ScaleBoxItems(const std::vector<std::string>& baseFactors, bool gridLayout,
                                       const std::string& fitToSlot, const std::vector<std::string>& addedScales)
{
    std::vector<std::string> items;
    for (const std::string& factor : baseFactors) items.push_back(ScaleToText(ReadNumber(factor)));
    if (items.empty())
        for (const char* factor : {"0.5", "1", "1.5", "2", "2.5"}) items.emplace_back(factor);
    if (gridLayout) items.push_back(fitToSlot);
    if (!addedScales.empty()) {
        items.emplace_back(kScaleSeparator);
        std::vector<double> values;
        for (const std::string& text : addedScales) values.push_back(ReadNumber(text));
        // Sorted as numbers, since as text "10" would come before "2.5".
        std::stable_sort(values.begin(), values.end());
        for (double value : values) items.push_back(ScaleToText(value));
    }
    return items;
}

bool ScaleBoxHasValue(const std::vector<std::string>& items, double value, const std::string& fitToSlot)
{
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) {
        // The separator is no number and would read 0, which is also the value of the fit text, so
        // it is left out.
        return item != kScaleSeparator && ParseScaleText(item, fitToSlot) == value;
    });
}

std::vector<std::string> AddTypedScale(std::vector<std::string> addedScales, const std::string& typed)
{
    addedScales.insert(addedScales.begin(), typed);
    if (addedScales.size() > static_cast<std::size_t>(kAddedScaleCount)) addedScales.resize(kAddedScaleCount);
    return addedScales;
}

std::string AddedScaleKey(const std::string& modality, int n)
{
    return "AddScale\\" + KeyModality(modality) + "\\scale" + std::to_string(n);
}

std::string ModalityScaleKey(const std::string& modality)
{
    std::string kept;
    // "CT (3D)" becomes "CT3D", which can stand as a name, so the key is "Scale\CT3D".
    for (char c : modality)
        if (c != ' ' && c != '(' && c != ')') kept += c;
    return "Scale\\" + KeyModality(kept);
}

std::string CheckListKey(const std::string& modality, const std::string& itemName)
{
    const auto kept = [](const std::string& text) {
        std::string result;
        for (char c : text)
            if (c != ' ' && c != '(' && c != ')') result += c;
        return result;
    };
    return "CheckList\\" + KeyModality(kept(modality)) + "\\" + KeyModality(kept(itemName));
}

std::string EarlierCheckListKey(const std::string& modality, const std::string& itemName)
{
    return "CheckList\\" + SanitizeKeyPart(modality) + "\\" + SanitizeKeyPart(itemName);
}

std::string EarlierAddedScaleKey(const std::string& modality, int n)
{
    return "AddScale\\" + SanitizeKeyPart(modality) + "\\scale" + std::to_string(n);
}

std::string EarlierModalityScaleKey(const std::string& modality)
{
    return "Scale\\" + SanitizeKeyPart(modality);
}
