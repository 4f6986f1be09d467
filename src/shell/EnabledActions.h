#pragma once
// Which actions the viewer enables: a plain function of the state, the
// active document form's allowed actions and a few facts about the open
// forms and the study manager.

#include <string>

#include "shell/DocumentFormPort.h"
#include "shell/ShellPorts.h"

class TRQState;

struct TRQEnabledActionsInput {
    const TRQState* State = nullptr;
    // The active image form's allowed actions (empty without one).
    TRQFormActionSet FormActions;
    bool HasActiveImageForm = false;
    int ImageFormCount = 0;
    // The study manager's usable buttons (null: no study manager).
    const IRQStudyManager* StudyManager = nullptr;
    bool StudyManagerVisible = false;
    // Actions whose component this build does not create: never enabled
    // (they would only move a check mark).
    TRQNameList MissingComponentActions;
};

// The tool windows a build may lack and the toggle action of each; adds the
// toggles of the null ones to the list.
struct TRQToolWindowPresence {
    const IRQToolWindow* ImageController = nullptr;
    const IRQToolWindow* Navigator = nullptr;
    const IRQToolWindow* StatusView = nullptr;
    const IRQToolWindow* Notifier = nullptr;
    const IRQToolWindow* StudyManager = nullptr;
};
void AddMissingToolWindowActions(const TRQToolWindowPresence& windows, TRQNameList& missing);

// The dialogs a build may lack behind actions of the built-in menus and
// toolbars; without its dialog such an action would do nothing at all.
struct TRQDialogPresence {
    bool PrintDialog = false;
    bool PatientEditor = false;
    bool SaveDialog = false;
};
void AddMissingDialogActions(const TRQDialogPresence& dialogs, TRQNameList& missing);

// The positions of the form action table that this logic names.
constexpr int kFormActionStoreImage = 71;
constexpr int kFormActionPointTool = 72;

// Adds the enabled names to the list.
void GetEnabledActionNames(const TRQEnabledActionsInput& input, TRQNameList& names);

// The names of the form action table (126 positions); empty texts for
// positions this build does not name.
const std::string& GetFormActionName(int position);
// Turns a set of form actions into names.
void AddFormActionNames(const TRQFormActionSet& actions, TRQNameList& names);
