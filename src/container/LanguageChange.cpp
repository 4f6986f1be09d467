/*
 * Carries a new interface language through a fixed chain of optional steps and stores a language
 * the scanner control accepts in the registry. The translator is set before the steps that repaint
 * or retranslate, so that they find the new language in place. The registry function is separate
 * from the chain, which reaches the scanner through a slot of its own.
 */
#include "container/LanguageChange.h"

#include "settings/RQRegistry.h"
#include "settings/Translator.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 16> kScannerLanguages = {1029, 1030, 1031, 1033, 1034, 1035, 1036, 1038,
                                                   1040, 1041, 1042, 1044, 1045, 1048, 1049, 1053};

// Calling an empty std::function throws std::bad_function_call, which would end the chain halfway;
// the test turns an empty slot into a skipped step.
template <typename F, typename... A>
void Step(const F& step, A&&... args)
{
    if (step) {
        step(std::forward<A>(args)...);
    }
}

}  // namespace

bool IsScannerLanguageId(int languageId)
{
    return std::find(kScannerLanguages.begin(), kScannerLanguages.end(), languageId) != kScannerLanguages.end();
}

// For example, 1031 is in the table and stays, while 1043 is not and becomes 1033.
int ScannerLanguageId(int languageId) { return IsScannerLanguageId(languageId) ? languageId : 1033; }

int SetVKTLanguage(TRQRegistry& registry, int languageId, const std::function<void(TRQError&)>& report)
{
    int id = ScannerLanguageId(languageId);
    registry.SetForcedLocalizationId(id);
    // The setter's outcome is judged by reading the value back. The id is returned even when the
    // two differ, so the return value does not prove that it was stored.
    if (registry.GetForcedLocalizationId() != id && report) {
        TRQError error("Failed setting VKT language to registry.", 1, "TRQComponentContainer", "SetVKTLanguage",
                       std::to_string(id), true);
        report(error);
    }
    return id;
}

void RunLanguageChange(const TRQLanguageChangeInfo& info, const TRQLanguageChangeSteps& steps)
{
    bool second = info.CharsetType == 2;
    Step(steps.SetContainerLanguage, info.Language);
    // Without a translator the report and the second-charset slot are skipped as well, but the
    // later steps still run.
    if (steps.Translator) {
        steps.Translator->SetLanguage(static_cast<std::uint16_t>(info.LanguageId));
        steps.Translator->SetCharset(info.Charset);
        if (steps.Report) {
            // Built from the translator's getters after both setters, so the line shows what was
            // stored, not what was asked for.
            TRQError error("Using language " + std::to_string(steps.Translator->GetLanguageId()) +
                               " with character set " + std::to_string(steps.Translator->GetFontCharset()),
                           0, "", "", "", true);
            steps.Report(error);
        }
        Step(steps.SetSecondCharsetType, second);
    }
    Step(steps.UpdatePseudoColorTranslations);
    Step(steps.RepaintForms);
    Step(steps.UpdateWindowMenu);
    Step(steps.RetranslateRetrieveStatus);
    Step(steps.TranslateStatusBar);
    Step(steps.RetranslateFileFilters);
    Step(steps.UpdateStudyStatusBar);
    Step(steps.TranslateCaptureStatusTexts);
    Step(steps.SetVKTLanguage, info.LanguageId);
    // Receives the charset as given in info, not the translator's stored value, and runs with or
    // without a translator.
    Step(steps.SetLanguageGlobals, info.Charset, second);
    Step(steps.RefreshMultiSelectActions);
    Step(steps.SetDeviceCheckLanguage, info.LanguageId);
    Step(steps.SetReconstructionLanguage, info.Language);
    Step(steps.RetranslateNavigatorTitles);
}
