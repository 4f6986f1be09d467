// The implant library dialog: the user picks an implant outline to place on
// an image, and adds or deletes the user's own implants in the custom group.
// It keeps no library of its own: six events (those of IRQImplantDialog) hand
// every read and write of implant groups to the owner of the data, and the
// dialog only orders them around one showing of its form. The platform
// subclass shows the form (ShowForm).
#pragma once

#include "container/PeripheryPorts.h"
#include "overlay/ImplantDialogForm.h"

class TOVGImplantDialog : public IRQImplantDialog {
public:
    TOVGImplantDialog();
    ~TOVGImplantDialog() override;
    TOVGImplantDialog(const TOVGImplantDialog&) = delete;
    TOVGImplantDialog& operator=(const TOVGImplantDialog&) = delete;

    // Lists the groups, finds or inserts the custom group, locks it, shows
    // the form, unlocks it. True when the user confirmed an implant
    // (SelectedImplant); SelectedImplant is empty after any other end.
    virtual bool Execute();

    // In: the implant to preselect (may be empty); out: the chosen one.
    tXmlTreeNodePtr SelectedImplant;
    // The groups of one run; empty outside Execute.
    TImplantGroupPtrList ImplantGroups;
    bool CustomGroupLocked = false;
    TOVGCompareText CompareText = CompareTextIgnoringAsciiCase;

    // The first group named "Custom Implants" without letter case, else a new
    // one inserted through OnInsertImplantGroup and appended to the list.
    bool GetCustomImplantGroup(TImplantGroupPtr& group);

protected:
    // Creates the form, hands it to PrepareForm, shows it modally, takes the
    // selection back with FinishForm and frees it. True when it closed with OK.
    virtual bool ShowForm() = 0;
    // What the form gets before showing: the groups, the lock, the two group
    // callbacks and the preselection.
    void PrepareForm(TOVGImplantDialogFormModel& form);
    // After closing: the form's selected implant.
    void FinishForm(TOVGImplantDialogFormModel& form);

    void DoRefreshImplantGroup(const TImplantGroupPtr& group, bool& ok);
    void DoUpdateImplantGroup(const TImplantGroupPtr& group, bool& ok);
};
