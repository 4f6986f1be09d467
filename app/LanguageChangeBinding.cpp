/*
 * Connects the toolbar container's three events to the rest of the program. When the language
 * changes, the handler gathers the facts of the new language and a table of steps, each a small
 * closure over one component, and hands both to RunLanguageChange. The table is built anew for
 * every change, so it reflects the components that exist at that moment. The closures keep plain
 * pointers to the container and the multi-select actions, so the events have to be unbound before
 * either of these is destroyed.
 */
#include "LanguageChangeBinding.h"

#include "container/LanguageChange.h"
#include "container/RQComponentContainer.h"
#include "container/qt/ToolWindowComponents.h"
#if defined(QL_APP_WITH_VOLUME)
#include "volume/qt/RQScout.h"
#endif
#include "controls/qt/RQMDIParent.h"
#include "controls/qt/RQMultiSelectActionContainer.h"
#include "controls/qt/ToolbarContainer.h"
#include "settings/RQRegistry.h"
#include "settings/Translator.h"
#include "shell/RQActionContainer.h"
#include "shell/RQFormManager.h"

#include <QPointer>

// Code page 1251 gives 204; 1252 has no case of its own and gives 0.
std::uint8_t CharsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 932:
        return 128;  // Japanese
    case 949:
        return 129;  // Korean
    case 936:
        return 134;  // Simplified Chinese
    case 950:
        return 136;  // Traditional Chinese
    case 1253:
        return 161;  // Greek
    case 1254:
        return 162;  // Turkish
    case 1258:
        return 163;  // Vietnamese
    case 1255:
        return 177;  // Hebrew
    case 1256:
        return 178;  // Arabic
    case 1257:
        return 186;  // Baltic
    case 1251:
        return 204;  // Cyrillic
    case 874:
        return 222;  // Thai
    case 1250:
        return 238;  // Central European
    default:
        return 0;
    }
}

namespace {

// The character-set byte of the dictionary's current language.
std::uint8_t CurrentCharset()
{
    TRQTranslator& translator = GetRQTranslator();
    int index = translator.GetLanguageIndex();
    TRQTranslatorLanguageVector languages = translator.GetLanguages();
    // The index is checked at both ends before it is used: with two languages, 0 and 1 are looked
    // up, while -1 and 2 both give 0.
    if (index < 0 || index >= static_cast<int>(languages.size())) {
        return 0;  // the source language, English
    }
    return CharsetOfCodePage(languages[static_cast<std::size_t>(index)].CodePage);
}

}  // namespace

void BindLanguageEvents(TRQToolbarContainer* toolbars, TRQComponentContainer* container, TRQMDIParent* mdiParent,
                        TRQMultiSelectActionContainer* multiSelects)
{
    if (!toolbars) {
        return;
    }
    // A QPointer turns null when the window is destroyed, so this handler may outlive the document
    // area, unlike the other captured pointers.
    QPointer<TRQMDIParent> mdi(mdiParent);
    toolbars->OnLanguageChanged = [container, mdi, multiSelects](TRQToolbarContainer* sender, std::string language) {
        TRQLanguageChangeInfo info;
        info.Language = language;
        info.LanguageId = sender->GetCurrentLangID();
        // Taken from the translator's current language and not from the name passed in, at the
        // moment before the steps run.
        info.Charset = CurrentCharset();
        info.CharsetType = 0;  // the dictionary keeps no character-set type
        // Without a container there is nobody to tell, and the error is dropped.
        auto report = [container](TRQError& error) {
            if (container) {
                container->DoError(error);
            }
        };
        TRQLanguageChangeSteps steps;
        steps.Translator = &GetRQTranslator();
        steps.Report = report;
        // Steps that need the container stay unassigned when there is none; the translator,
        // scanner language, window menu and multi-select steps do not depend on it.
        if (container) {
            steps.SetContainerLanguage = [container](const std::string& name) { container->Language = name; };
            steps.RetranslateFileFilters = [container] { container->UpdateFileManagerFilters(); };
            steps.SetReconstructionLanguage = [container](const std::string& language) {
                // The queue is looked up when the step runs, not when it is built, so a program
                // without one simply skips it.
                if (IRQRecoQueue* queue = container->GetRecoQueue())
                    queue->ApplyLanguage(language);
            };
            steps.TranslateCaptureStatusTexts = [container] { container->TranslateCaptureStatusTexts(); };
            steps.SetDeviceCheckLanguage = [container](int id) {
                if (IRQDeviceCheck* check = container->GetDeviceCheck()) {
                    check->SetLanguageId(id);
                }
            };
            if (TRQFormManager* forms = container->GetFormManager()) {
                steps.RepaintForms = [forms] { forms->RepaintForms(); };
            }
            // The cast gives null both for an absent controller and for one of another class, so
            // the step exists only where UpdateTranslations can be called.
            if (auto* pseudo = dynamic_cast<TRQPseudoControllerComponent*>(container->GetPseudoController())) {
                steps.UpdatePseudoColorTranslations = [pseudo] { pseudo->UpdateTranslations(); };
            }
            if (auto* navigator = dynamic_cast<TRQNavigatorWindow*>(container->GetNavigator())) {
                steps.RetranslateNavigatorTitles = [navigator] { navigator->Retranslate(); };
            }
#if defined(QL_APP_WITH_VOLUME)
            // The navigator may be a TRQScout instead of a TRQNavigatorWindow. Both fill the same
            // step, so the steps' runner need not know which one is in use.
            if (auto* scout = dynamic_cast<TRQScout*>(container->GetNavigator())) {
                steps.RetranslateNavigatorTitles = [scout] { scout->Retranslate(); };
            }
#endif
        }
        if (mdi) {
            // Tested again inside, because the window could be gone by the time the step runs.
            steps.UpdateWindowMenu = [mdi] {
                if (mdi) {
                    mdi->UpdateWindowMenu();
                }
            };
        }
        steps.SetVKTLanguage = [report](int id) { SetVKTLanguage(GetRQRegistry(), id, report); };
        if (multiSelects) {
            steps.RefreshMultiSelectActions = [multiSelects] { multiSelects->RefreshAll(); };
        }
        RunLanguageChange(info, steps);
    };
    toolbars->OnVKTLanguageChanged = [container](TRQToolbarContainer*) {
        if (container) {
            // The action is found by its name, so renaming it elsewhere would silently turn this
            // event into nothing.
            if (TRQAction* action = container->GetActionContainer()->FindAction("ActionVKTLanguageChanged")) {
                action->Execute();
            }
        }
    };
    toolbars->OnToolbarMoved = [container](TRQToolbar*) {
        if (container && container->GetFormManager()) {
            container->GetFormManager()->RepaintForms();
        }
    };
}

void UnbindLanguageEvents(TRQToolbarContainer* toolbars)
{
    // Clearing the handlers also releases the pointers they captured. A null toolbar container is
    // accepted, as it is when binding.
    if (toolbars) {
        toolbars->OnLanguageChanged = nullptr;
        toolbars->OnVKTLanguageChanged = nullptr;
        toolbars->OnToolbarMoved = nullptr;
    }
}
