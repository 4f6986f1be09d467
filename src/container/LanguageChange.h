#pragma once
// A change of the user-interface language: the new language reaches the shared
// translator and every component that shows translated text, in a fixed
// order, and the imaging-plate scanner control gets its language through the
// registry. Each component step is a slot; an empty slot (a component this
// edition lacks) is passed over without a word.

#include "settings/RQError.h"

#include <cstdint>
#include <functional>
#include <string>

class TRQRegistry;
class TRQTranslator;

// The language identifiers the scanner control accepts.
bool IsScannerLanguageId(int languageId);
// The identifier given, or 1033 when the scanner control does not accept it.
int ScannerLanguageId(int languageId);

// Writes the scanner control's language (an identifier it accepts) to the
// registry and reads it back; a value that does not read back as written is
// reported once, silently, as a warning. Answers the identifier written.
int SetVKTLanguage(TRQRegistry& registry, int languageId, const std::function<void(TRQError&)>& report);

// The dictionary's current language as the change reports it.
struct TRQLanguageChangeInfo {
    std::string Language;      // the language name chosen
    int LanguageId = 1033;     // its language identifier
    std::uint8_t Charset = 0;  // its character-set byte
    int CharsetType = 0;       // its character-set type
};

// The steps of a language change, in the order they run.
struct TRQLanguageChangeSteps {
    std::function<void(const std::string& language)> SetContainerLanguage;
    TRQTranslator* Translator = nullptr;
    std::function<void(TRQError&)> Report;
    std::function<void(bool secondCharsetType)> SetSecondCharsetType;
    std::function<void()> UpdatePseudoColorTranslations;
    std::function<void()> RepaintForms;
    std::function<void()> UpdateWindowMenu;
    std::function<void()> RetranslateRetrieveStatus;
    std::function<void()> TranslateStatusBar;
    std::function<void()> RetranslateFileFilters;
    std::function<void()> UpdateStudyStatusBar;
    std::function<void()> TranslateCaptureStatusTexts;
    std::function<void(int languageId)> SetVKTLanguage;
    std::function<void(std::uint8_t charset, bool secondCharsetType)> SetLanguageGlobals;
    std::function<void()> RefreshMultiSelectActions;
    std::function<void(int languageId)> SetDeviceCheckLanguage;
    std::function<void(const std::string& language)> SetReconstructionLanguage;
    std::function<void()> RetranslateNavigatorTitles;
};

// Runs the language change. The information line "Using language <id> with
// character set <charset>" goes to Report silently, with the translator's
// values (character set 0 is stored as 1).
void RunLanguageChange(const TRQLanguageChangeInfo& info, const TRQLanguageChangeSteps& steps);
