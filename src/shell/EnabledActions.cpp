/*
 * Works out which actions the user interface may offer, as a set of action names.
 * GetEnabledActionNames gathers names from the program state, the open forms, the study manager's
 * buttons and the active form's action bits, then strikes out those listed as missing. The two
 * AddMissing functions build such a list from null window and dialog pointers, so they have to run
 * before it. Apart from constant name tables, nothing is kept between calls.
 */
#include "shell/EnabledActions.h"

#include <vector>

#include "shell/RQState.h"

#include "controls/FormActions.h"

// The returned reference stays valid after the call because both the table and the empty text are
// static. A negative position or one past the table gives the empty text.
const std::string& GetFormActionName(int position)
{
    static const std::string none;
    static const std::vector<std::string> texts(kFormActionNames.begin(), kFormActionNames.end());
    if (position < 0 || position >= static_cast<int>(texts.size())) {
        return none;
    }
    return texts[static_cast<std::size_t>(position)];
}

void AddFormActionNames(const TRQFormActionSet& actions, TRQNameList& names)
{
    std::vector<std::string> list;
    ::AddFormActionNames(&list, actions);
    names.insert(list.begin(), list.end());
}

// Adds to names without clearing it first, so a caller wanting a fresh result passes an empty
// list. With no state, or while starting or scanning, names is left as it came.
void GetEnabledActionNames(const TRQEnabledActionsInput& input, TRQNameList& names)
{
    TRQFormActionSet form = input.FormActions;
    const TRQState* state = input.State;
    if (!state || state->GetStarting() || state->GetScanning()) {
        // Nothing at all while the program starts or scans.
        return;
    }
    // Set on the local copy, so the point tool is offered even when the form reports no actions.
    form.set(kFormActionPointTool);
    names.insert("ActionShowAboutBox");
    if (input.HasActiveImageForm) {
        names.insert("ActionStudyInfo");
    }
    if (input.ImageFormCount > 0) {
        names.insert({"ActionCascadeWindows", "ActionTileWindows", "ActionCloseWindows", "ActionMinimizeWindows"});
    }
    names.insert({"ActionExit", "ActionOpenPatient", "ActionOnScreenKeyboard", "ActionToggleImageController",
                  "ActionToggleMeasurementToolbar", "ActionToggleDrawingsToolbar", "ActionToggleNavigator",
                  "ActionToggleFlipRotateToolbar"});
    if (state->DicomMode) {
        names.insert("ActionToggleStudyManager");
    }
    if (input.ImageFormCount > 0) {
        names.insert("ActionPrint");
    }
    const IRQStudyManager* manager = input.StudyManager;
    // Needs neither an active patient nor a visible study manager, unlike the three buttons
    // further down.
    if (manager && manager->HasUsableButton(IRQStudyManager::smbColumns)) {
        names.insert("ActionEditStudyMngrColumns");
    }
    if (state->PatientActive) {
        names.insert({"ActionOpenImage", "ActionEditPatient", "ActionClosePatient", "ActionPatientInfo"});
        if (manager && input.StudyManagerVisible) {
            if (manager->HasUsableButton(IRQStudyManager::smbEdit)) {
                names.insert("ActionEditSelectedStudy");
            }
            if (manager->HasUsableButton(IRQStudyManager::smbActivate)) {
                names.insert("ActionActivateSelectedStudy");
            }
            if (manager->HasUsableButton(IRQStudyManager::smbRefresh)) {
                names.insert("ActionRefreshStudyList");
            }
        }
    }
    names.insert("ActionMouseButtonSwap");
    // The viewer never stores.
    form.reset(kFormActionStoreImage);
    AddFormActionNames(form, names);
    // Runs last so that a missing component overrides every rule above: with two image forms open,
    // ActionPrint is inserted, yet it goes again if listed here. Erasing a name that was never
    // added does nothing.
    for (const std::string& name : input.MissingComponentActions) {
        names.erase(name);
    }
}

// Only adds to missing, so its result can be combined with that of AddMissingDialogActions in one
// list.
void AddMissingToolWindowActions(const TRQToolWindowPresence& windows, TRQNameList& missing)
{
    const std::pair<const IRQToolWindow*, const char*> toggles[] = {
        {windows.ImageController, "ActionToggleImageController"},
        {windows.Navigator, "ActionToggleNavigator"},
        {windows.StatusView, "ActionToggleStatusView"},
        {windows.Notifier, "ActionToggleNotifier"},
        {windows.StudyManager, "ActionToggleStudyManager"},
    };
    for (const auto& [window, action] : toggles) {
        if (!window) {
            missing.insert(action);
        }
    }
}

void AddMissingDialogActions(const TRQDialogPresence& dialogs, TRQNameList& missing)
{
    if (!dialogs.PrintDialog) {
        missing.insert("ActionPrint");
    }
    if (!dialogs.PatientEditor) {
        missing.insert("ActionPatientInfo");
        missing.insert("ActionEditPatient");
    }
    if (!dialogs.SaveDialog) {
        missing.insert("ActionEditImageInfo");
        missing.insert("ActionEditImageNotes");
    }
}
