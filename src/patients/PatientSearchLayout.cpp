/*
 * Computes the settings, positions, captions and choice lists of a patient search window without
 * touching a widget; text measuring and translation come in as callables. Stored settings are read
 * over defaults, and the column and ID choices are then brought into range. The two arrange
 * functions measure the translated captions first and derive the positions from them, so the
 * layout follows the language.
 */
#include "patients/PatientSearchLayout.h"

#include <algorithm>

#include "metadata/ImageEnums.h"

namespace {

// An empty translate leaves the text as it is, so a caller may do without one.
std::string Tr(const TRQTranslate& translate, const std::string& text) { return translate ? translate(text) : text; }

}  // namespace

TRQPatientSearchSettings DefaultPatientSearchSettings(int screenWidth, int screenHeight)
{
    TRQPatientSearchSettings s;
    // A 1920 x 1080 screen gives 710 and 340 as the corner.
    s.Placement = TRQSizeInfo((screenWidth - 500) / 2, (screenHeight - 400) / 2, 500, 400, false);
    return s;
}

TRQPatientSearchSettings ReadPatientSearchSettings(TRQIniWrapper* ini, const std::string& section, int screenWidth,
                                                   int screenHeight)
{
    TRQPatientSearchSettings s = DefaultPatientSearchSettings(screenWidth, screenHeight);
    if (section.empty() || !ini) {
        return s;
    }
    TRQPatientSearchSettings defaults = s;
    ini->ReadSizeInfo(section, "Dialog", s.Placement, defaults.Placement);
    ini->ReadInteger(section, "SortColumn", s.SortColumn, 0);
    ini->ReadBool(section, "SortAscending", s.SortAscending, true);
    for (int i = 0; i < 5; ++i) {
        ini->ReadInteger(section, "ColumnWidth" + std::to_string(i), s.ColumnWidths[i], defaults.ColumnWidths[i]);
    }
    ini->ReadInteger(section, "SearchID", s.SearchID, 0);
    // A sort column outside 0 to 4 goes back to the first one, whereas SearchID moves to the
    // nearest valid value: a stored 7 becomes 0 here but 2 there.
    if (s.SortColumn < 0 || s.SortColumn > 4) {
        s.SortColumn = 0;
    }
    s.SearchID = std::clamp(s.SearchID, 0, 2);
    return s;
}

void WritePatientSearchSettings(TRQIniWrapper* ini, const std::string& section,
                                const TRQPatientSearchSettings& settings)
{
    if (section.empty() || !ini) {
        return;
    }
    ini->WriteSizeInfo(section, "Dialog", settings.Placement);
    ini->WriteInteger(section, "SortColumn", settings.SortColumn);
    ini->WriteBool(section, "SortAscending", settings.SortAscending);
    for (int i = 0; i < 5; ++i) {
        ini->WriteInteger(section, "ColumnWidth" + std::to_string(i), settings.ColumnWidths[i]);
    }
    ini->WriteInteger(section, "SearchID", settings.SearchID);
}

TRQSearchButtonLayout ArrangeSearchButtons(const TRQTextWidth& width, const TRQTranslate& translate, int newLeft,
                                           int panelWidth)
{
    TRQSearchButtonLayout l;
    int widest = 0;
    for (const char* text : {"Close", "Open", "Clean Up", "Info", "Delete", "New"}) {
        widest = std::max(widest, width(Tr(translate, text)));
    }
    // All six buttons share one width. A widest caption of 90 gives 98, and with newLeft 8 the
    // left group starts at 8, 114, 220 and 326.
    l.Width = std::max(80, 8 + widest);
    l.NewLeft = newLeft;
    l.DeleteLeft = l.NewLeft + l.Width + 8;
    l.InfoLeft = l.DeleteLeft + l.Width + 8;
    l.CleanUpLeft = l.InfoLeft + l.Width + 8;
    // Close and Open are placed from the right edge, so spare panel width collects between Clean
    // Up and Open.
    l.CloseLeft = panelWidth - 8 - l.Width;
    l.OpenLeft = l.CloseLeft - 8 - l.Width;
    return l;
}

TRQSearchCriteriaLayout ArrangeSearchCriteria(const TRQTextWidth& width, const TRQTranslate& translate, int panelWidth,
                                              int initialsWidth)
{
    TRQSearchCriteriaLayout l;
    l.LabelWidth = std::max({100, width(Tr(translate, "Date of birth")), width(Tr(translate, "Last name")),
                             width(Tr(translate, "First name / Initials"))});
    int right = std::max(width(Tr(translate, "Last image")), width(Tr(translate, "Image modalities")));
    l.EditLeft = l.LabelWidth + 18;
    // The 38 is the 20 before the right label, the 10 after it and the right margin of 8. Panel
    // 600, labels 100 and right labels 82 give EditLeft 118, EditWidth 181, ChoiceLeft 411 and
    // ChoiceWidth 181.
    l.EditWidth = (panelWidth - l.EditLeft - right - 38) / 2;
    // First name and initials share the edit column with 6 between them; with an edit width of
    // 181, initials of 40 leave 135.
    l.FirstNameWidth = l.EditWidth - initialsWidth - 6;
    l.InitialsLeft = l.EditLeft + l.EditWidth - initialsWidth;
    l.RightLabelLeft = l.EditLeft + l.EditWidth + 20;
    l.ChoiceLeft = l.RightLabelLeft + right + 10;
    l.ChoiceWidth = panelWidth - 8 - l.ChoiceLeft;
    l.SearchWidth = std::max(80, 8 + width(Tr(translate, "Search")));
    l.SearchLeft = panelWidth - 8 - l.SearchWidth;
    return l;
}

// The 56 covers seven spaces of 8: five between the six buttons and one at each end. Frame 8 and
// buttons of 80 give 552.
int PatientSearchMinimumWidth(int frameWidth, int buttonWidth) { return 2 * frameWidth + 6 * buttonWidth + 56; }

std::vector<std::string> NewestImageChoices(const TRQTranslate& translate)
{
    std::vector<std::string> items = {""};
    for (int days : {1, 3, 7, 14, 21, 28}) {
        items.push_back(std::to_string(days) + " " + Tr(translate, days == 1 ? "day" : "days"));
    }
    return items;
}

std::vector<std::pair<std::string, std::string>> ModalityChoices(TRQImageTypes offered, const TRQTranslate& translate)
{
    // Indexed by the numeric value of TRQImageType, so the order must follow that enum; the loop
    // starts at 1 and skips the empty entry.
    static const char* const kTexts[] = {"",          "Panoramic",     "Cephalometric",     "Intraoral",
                                         "Photo",     "VT Projection", "VT Reconstruction", "Cone Beam 3D",
                                         "DO3Z Scout"};
    std::vector<std::pair<std::string, std::string>> items = {{Tr(translate, "All modalities"), ""}};
    for (unsigned type = 1; type <= 8; ++type) {
        if (offered.Contains(static_cast<TRQImageType>(type))) {
            // The caption is translated, but the second text is not, so it stays the same in every
            // language.
            items.emplace_back(Tr(translate, kTexts[type]), ImageTypeToText(static_cast<TRQImageType>(type)));
        }
    }
    return items;
}

std::vector<std::string> IDChoices(const TRQTranslate& translate)
{
    return {Tr(translate, "Patient ID"), Tr(translate, "Social Security"), Tr(translate, "PatID (Bridge)")};
}

std::string IDColumnCaption(int idChoice, const TRQTranslate& translate)
{
    // Clamped to the three entries of IDChoices, the same range SearchID is held to.
    return IDChoices(translate)[std::clamp(idChoice, 0, 2)];
}

std::vector<std::string> SearchColumnCaptions(const TRQTranslate& translate)
{
    // Five entries in column order, matching the five stored widths and the sort columns 0 to 4.
    return {Tr(translate, "Last name"), Tr(translate, "First name / Initials"), Tr(translate, "Date of birth"),
            Tr(translate, "Patient ID"), Tr(translate, "Last image")};
}

std::pair<std::string, std::string> SearchModeTexts(TRQPatientSearchMode mode, const TRQTranslate& translate)
{
    switch (mode) {
    case rqpsTransfer:
        return {Tr(translate, "Transfer images to patient"), Tr(translate, "Select")};
    case rqpsExport:
        return {Tr(translate, "Export images from patient"), Tr(translate, "Select")};
    default:
        return {Tr(translate, "Search"), Tr(translate, "Open")};
    }
}
