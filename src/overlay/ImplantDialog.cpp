/*
 * Runs one modal session around implant groups that belong to the event handlers. Execute fetches
 * the groups, looks for the custom group, locks it, shows the form and unlocks it, while
 * PrepareForm and FinishForm carry the selection into the form and back. Refresh and update
 * requests from the open form return here through two lambdas and go on to the owner's events.
 */
#include "overlay/ImplantDialog.h"

TOVGImplantDialog::TOVGImplantDialog() = default;

TOVGImplantDialog::~TOVGImplantDialog()
{
    ImplantGroups.clear();
    SelectedImplant.Reset();
}

bool TOVGImplantDialog::GetCustomImplantGroup(TImplantGroupPtr& group)
{
    group.Reset();
    bool found = false;
    for (const TImplantGroupPtr& candidate : ImplantGroups) {
        if (candidate.Get() && CompareText(candidate->GetImplantGroupDisplayName(), kCustomImplantsGroupName) == 0) {
            group = candidate;
            return true;
        }
    }
    if (!OnInsertImplantGroup)
        return false;
    group = TImplantGroupPtr(new CImplantLibrary());
    tXmlTreeNodePtr& xml = group->GetXmlPtr();
    xml->SetAttributeChildValue("ImplantGroupDisplayName", kCustomImplantsGroupName);
    xml->SetAttributeChildValue("ImplantGroupVersion", "1.04");
    OnInsertImplantGroup(this, group, found);
    // The handler has to set found and leave a group in the pointer; otherwise the list stays
    // unchanged and the caller gets an empty pointer.
    if (found && group.Get())
        ImplantGroups.push_back(group);
    else {
        found = false;
        group.Reset();
    }
    return found;
}

bool TOVGImplantDialog::Execute()
{
    CustomGroupLocked = false;
    bool result = false;
    // The run's groups go whatever happens, also when a handler throws.
    struct TRunEnd {
        TOVGImplantDialog& Dialog;
        bool& Result;
        ~TRunEnd()
        {
            Dialog.ImplantGroups.clear();
            if (!Result)
                Dialog.SelectedImplant.Reset();
        }
    } runEnd{*this, result};

    if (OnGetImplantGroupList)
        OnGetImplantGroupList(this, ImplantGroups);
    TImplantGroupPtr custom;
    GetCustomImplantGroup(custom);
    if (ImplantGroups.empty())
        return false;
    if (OnLockImplantGroup && custom.Get())
        OnLockImplantGroup(this, CustomGroupLocked, custom);
    try {
        result = ShowForm();
    } catch (...) {
        // A failing form answers false; the lock is still released below.
        result = false;
    }
    // Tied to the custom group and not to CustomGroupLocked, so the handler is also called after a
    // refused lock.
    if (OnUnlockImplantGroup && custom.Get()) {
        bool ignored = false;
        OnUnlockImplantGroup(this, ignored, custom);
    }
    return result;
}

void TOVGImplantDialog::PrepareForm(TOVGImplantDialogFormModel& form)
{
    form.ImplantGroups = ImplantGroups;
    form.CustomGroupLocked = CustomGroupLocked;
    form.CompareText = CompareText;
    // Both lambdas hold this, so the dialog must outlive the form's use of them.
    form.OnRefreshGroup = [this](void*, TImplantGroupPtr group, bool& ok) { DoRefreshImplantGroup(group, ok); };
    form.OnUpdateGroup = [this](void*, TImplantGroupPtr group, bool& ok) { DoUpdateImplantGroup(group, ok); };
    form.SelectedImplant = SelectedImplant;
}

void TOVGImplantDialog::FinishForm(TOVGImplantDialogFormModel& form) { SelectedImplant = form.SelectedImplant; }

void TOVGImplantDialog::DoRefreshImplantGroup(const TImplantGroupPtr& group, bool& ok)
{
    // Cleared first, so that a missing handler counts as a failure.
    ok = false;
    if (OnRefreshImplantGroup)
        OnRefreshImplantGroup(this, ok, group);
}

void TOVGImplantDialog::DoUpdateImplantGroup(const TImplantGroupPtr& group, bool& ok)
{
    ok = false;
    if (OnUpdateImplantGroup)
        OnUpdateImplantGroup(this, ok, group);
}
