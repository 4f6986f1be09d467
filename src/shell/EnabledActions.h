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
};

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
