#pragma once
// The patient search window's arrangement for its translated texts, its
// choice lists, the texts that depend on the search mode and the settings it
// keeps between runs of the program.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "patients/RQPatientSearch.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"

using TRQTranslate = std::function<std::string(const std::string&)>;
// Width in pixels of a text in the window's font.
using TRQTextWidth = std::function<int(const std::string&)>;

struct TRQPatientSearchSettings {
    TRQSizeInfo Placement;
    int SortColumn = 0;
    bool SortAscending = true;
    int ColumnWidths[5] = {140, 140, 90, 90, 90};
    int SearchID = 0;
};

// The defaults: a 500 x 400 window centred on the screen.
TRQPatientSearchSettings DefaultPatientSearchSettings(int screenWidth, int screenHeight);
// Reads the section (nothing when it is empty); the sort column falls back to
// 0 outside the columns, the ID choice is limited to 0..2.
TRQPatientSearchSettings ReadPatientSearchSettings(TRQIniWrapper* ini, const std::string& section, int screenWidth,
                                                   int screenHeight);
// Writes the section (nothing when it is empty).
void WritePatientSearchSettings(TRQIniWrapper* ini, const std::string& section,
                                const TRQPatientSearchSettings& settings);

// The bottom buttons: one width for all six, New/Delete/Info/Clean Up from
// the left, Close and Open from the right.
struct TRQSearchButtonLayout {
    int Width = 80;
    int NewLeft = 0, DeleteLeft = 0, InfoLeft = 0, CleanUpLeft = 0;
    int OpenLeft = 0, CloseLeft = 0;
};
TRQSearchButtonLayout ArrangeSearchButtons(const TRQTextWidth& width, const TRQTranslate& translate, int newLeft,
                                           int panelWidth);

// The criteria area.
struct TRQSearchCriteriaLayout {
    int LabelWidth = 100;
    int EditLeft = 0, EditWidth = 0;
    int FirstNameWidth = 0, InitialsLeft = 0;
    int RightLabelLeft = 0, ChoiceLeft = 0, ChoiceWidth = 0;
    int SearchWidth = 80, SearchLeft = 0;
};
TRQSearchCriteriaLayout ArrangeSearchCriteria(const TRQTextWidth& width, const TRQTranslate& translate, int panelWidth,
                                              int initialsWidth);

// Minimum window size for the New button's width and the frame width.
int PatientSearchMinimumWidth(int frameWidth, int buttonWidth);
constexpr int kPatientSearchMinimumHeight = 270;

// "" then 1, 3, 7, 14, 21 and 28 "day"/"days".
std::vector<std::string> NewestImageChoices(const TRQTranslate& translate);
// "All modalities" (criterion "") then the offered types 1..8 in type order:
// display text and XML text.
std::vector<std::pair<std::string, std::string>> ModalityChoices(TRQImageTypes offered, const TRQTranslate& translate);
// "Patient ID", "Social Security", "PatID (Bridge)".
std::vector<std::string> IDChoices(const TRQTranslate& translate);
// The caption of the ID column for an ID choice.
std::string IDColumnCaption(int idChoice, const TRQTranslate& translate);
// The five column captions after translation ("Last image" last).
std::vector<std::string> SearchColumnCaptions(const TRQTranslate& translate);

// Window caption and the Open button's text for a mode.
std::pair<std::string, std::string> SearchModeTexts(TRQPatientSearchMode mode, const TRQTranslate& translate);
