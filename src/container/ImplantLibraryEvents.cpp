// The implant dialog's library events: each maps onto one operation of the
// database interface. Listing the groups re-reads the group the dialog keeps
// for the user's own implants ("New Implant Group").

#include "container/RQComponentContainer.h"

#include "container/HandlerSupport.h"
#include "settings/ValueConversions.h"

using containerhandlers::Guarded;

namespace {

// Compared without regard to case or surrounding blanks, so this spelling need not match the
// stored name exactly.
constexpr const char* kCustomImplantGroupName = "New Implant Group";

}  // namespace

void TRQComponentContainer::BindImplantDialogEvents()
{
    // The cast gives null both for a missing dialog and for one without this interface, and in
    // either case no handler is set.
    auto* dialog = dynamic_cast<IRQImplantDialog*>(ImplantDialog.get());
    if (!dialog) {
        return;
    }
    // The handlers capture the container by plain pointer, so it must still exist whenever the
    // dialog raises one of them. Each body runs inside Guarded, which is also given the handler's
    // name.
    dialog->OnGetImplantGroupList = [this](void*, std::list<CSafePtr<CImplantLibrary>>& list) {
        Guarded(*this, "OVGImplantDialogGetImplantGroupList", [&] { OVGImplantDialogGetImplantGroupList(list); });
    };
    dialog->OnRefreshImplantGroup = [this](void*, bool& result, CSafePtr<CImplantLibrary> group) {
        Guarded(*this, "OVGImplantDialogRefreshImplantGroup",
                [&] { OVGImplantDialogRefreshImplantGroup(result, group); });
    };
    dialog->OnUpdateImplantGroup = [this](void*, bool& result, CSafePtr<CImplantLibrary> group) {
        Guarded(*this, "OVGImplantDialogUpdateImplantGroup",
                [&] { OVGImplantDialogUpdateImplantGroup(result, group); });
    };
    // The group comes by reference here, and before the result, while the other group events take
    // it by value after the result. The database thus works on the dialog's own handle and can
    // change it.
    dialog->OnInsertImplantGroup = [this](void*, CSafePtr<CImplantLibrary>& group, bool& result) {
        Guarded(*this, "OVGImplantDialogInsertImplantGroup",
                [&] { OVGImplantDialogInsertImplantGroup(group, result); });
    };
    dialog->OnLockImplantGroup = [this](void*, bool& result, CSafePtr<CImplantLibrary> group) {
        Guarded(*this, "OVGImplantDialogLockImplantGroup", [&] { OVGImplantDialogLockImplantGroup(result, group); });
    };
    dialog->OnUnlockImplantGroup = [this](void*, bool& result, CSafePtr<CImplantLibrary> group) {
        Guarded(*this, "OVGImplantDialogUnlockImplantGroup",
                [&] { OVGImplantDialogUnlockImplantGroup(result, group); });
    };
}

void TRQComponentContainer::OVGImplantDialogGetImplantGroupList(std::list<CSafePtr<CImplantLibrary>>& list)
{
    // Without a database the list stays as the dialog passed it.
    if (!Database) {
        return;
    }
    Database->GetImplantLibrary(list);
    for (CSafePtr<CImplantLibrary>& group : list) {
        // Empty handles are skipped before the name is read. A group shown as " new implant group
        // " matches too, and the loop goes on after a match, so several groups of that name are
        // all re-read.
        if (group.Get() &&
            SameTextIgnoringCase(TrimText(group->GetImplantGroupDisplayName()), kCustomImplantGroupName)) {
            // The answer is not used: the group stays in the list whether or not the refresh
            // succeeds.
            Database->RefreshImplantGroup(group);
        }
    }
}

void TRQComponentContainer::OVGImplantDialogRefreshImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group)
{
    // The && keeps a missing database from being called and still assigns result, so the dialog
    // gets a definite false. The four operations below follow the same pattern.
    result = Database && Database->RefreshImplantGroup(group);
}

void TRQComponentContainer::OVGImplantDialogUpdateImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group)
{
    result = Database && Database->UpdateImplantGroup(group);
}

void TRQComponentContainer::OVGImplantDialogInsertImplantGroup(CSafePtr<CImplantLibrary>& group, bool& result)
{
    // The handle is passed on as non-const, so a change the database makes to it reaches the
    // caller.
    result = Database && Database->InsertImplantGroup(group);
}

void TRQComponentContainer::OVGImplantDialogLockImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group)
{
    // False covers both a missing database and a lock the database did not grant; the dialog
    // cannot tell them apart from result.
    result = Database && Database->LockImplantGroup(group);
}

void TRQComponentContainer::OVGImplantDialogUnlockImplantGroup(bool& result, const CSafePtr<CImplantLibrary>& group)
{
    result = Database && Database->UnlockImplantGroup(group);
}
