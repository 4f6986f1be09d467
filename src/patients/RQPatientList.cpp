/*
 * Keeps the open patients in opening order, a parallel vector of lock flags ("1" or "0") and at
 * most one active patient. Both vectors have to change together, because a patient's index also
 * finds its lock flag. A close asks the owner first, then announces the closing, clears the window
 * and changes the vectors, so a refusal leaves the list as it was. The window is optional: its
 * settings live in members and are passed on while it exists, and DialogClosed drops the pointer
 * when it goes.
 */
#include "patients/RQPatientList.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <exception>

#include "patients/PatientErrors.h"

bool SamePatientGuid(const std::string& a, const std::string& b)
{
    // The sizes must be compared first: std::equal reads as many characters from b as a has. The
    // casts keep negative char values away from std::tolower, which is undefined for them. "1F-aB"
    // and "1f-Ab" match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

std::string GuidOf(const CSafePtr<CPatient>& patient)
{
    // A null patient gives an empty text, so callers that need a real patient test the pointer as
    // well.
    return patient.Get() ? patient->GetGuid().GetString() : std::string();
}

}  // namespace

TRQPatientList::TRQPatientList() = default;

TRQPatientList::~TRQPatientList()
{
    // No event reaches a handler while the list goes away.
    OnVisibilityChanged = nullptr;
    Visible = false;
    // The window calls DialogClosed from here, which writes Dialog and Visible, so it has to close
    // while the members still exist.
    CloseDialogIfAny();
    Dialog = nullptr;
    LockedFlags.clear();
    ActivePatient.Reset();
    Patients.clear();
}

std::string TRQPatientList::GetActivePatientGuid() const { return GuidOf(ActivePatient); }

TRQPatientName TRQPatientList::GetActivePatientName() const
{
    TRQPatientName name;
    if (ActivePatient.Get()) {
        name.FirstName = ActivePatient->GetFirstName();
        name.MiddleInitials = ActivePatient->GetMiddleInitials();
        name.LastName = ActivePatient->GetLastName();
        name.NamePrefix = ActivePatient->GetNamePrefix();
        name.NameSuffix = ActivePatient->GetNameSuffix();
    }
    return name;
}

bool TRQPatientList::GetActivePatientLocked() const
{
    if (!ActivePatient.Get()) {
        return false;
    }
    // The flag is found by GUID, not by object, so it is still found after UpdatePatient has put
    // another object with the same GUID into the slot.
    int index = IndexOfGuid(GuidOf(ActivePatient));
    return index >= 0 && static_cast<std::size_t>(index) < LockedFlags.size() && LockedFlags[index] == "1";
}

int TRQPatientList::GetVisibleButtonCount() const
{
    // The mask drops bits beyond the five known buttons. The default set has bits 3 and 4, 0x18,
    // and counts 2.
    return static_cast<int>(std::bitset<5>(VisibleButtons & 0x1Fu).count());
}

int TRQPatientList::IndexOfGuid(const std::string& guid) const
{
    for (std::size_t i = 0; i < Patients.size(); ++i) {
        if (SamePatientGuid(GuidOf(Patients[i]), guid)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TRQPatientList::IsPatientOpen(const std::string& guid) const { return IndexOfGuid(guid) >= 0; }

// Takes its own copy of the pointer, so the patient stays reachable for the handler after the
// caller has reset ActivePatient.
void TRQPatientList::FireDeactivated(CSafePtr<CPatient> patient)
{
    if (OnPatientDeactivated) {
        OnPatientDeactivated(this, patient);
    }
}

void TRQPatientList::Activate(const CSafePtr<CPatient>& patient)
{
    if (ActivePatient.Get()) {
        CSafePtr<CPatient> previous = ActivePatient;
        // Reset before the event, so a handler that asks for the active patient gets none instead
        // of the one being left. Activating the patient that is already active also runs through
        // both events.
        ActivePatient.Reset();
        FireDeactivated(previous);
    }
    ActivePatient = patient;
    if (Dialog) {
        Dialog->RepaintList();
    }
    if (OnPatientActivated) {
        CSafePtr<CPatient> active = ActivePatient;
        OnPatientActivated(this, active);
    }
}

void TRQPatientList::AddPatient(const CSafePtr<CPatient>& patient, bool locked, bool activate)
{
    if (!patient.Get()) {
        return;
    }
    // In single-patient mode the open patient has to go first. If the owner refuses that close,
    // the new patient is not added.
    if (!MultiPatient && !Patients.empty() && !CloseAll()) {
        return;
    }
    // The first patient in an empty list becomes active whatever the caller asked for. In
    // single-patient mode this holds for each added patient, since CloseAll has just emptied the
    // list.
    if (Patients.empty()) {
        activate = true;
    }
    // A GUID that is already open is not added twice and keeps its old lock flag, but it can still
    // be activated below.
    if (IndexOfGuid(GuidOf(patient)) < 0) {
        Patients.push_back(patient);
        LockedFlags.push_back(locked ? "1" : "0");
        if (Dialog) {
            Dialog->UpdateList();
        }
    }
    if (activate) {
        Activate(patient);
    }
}

void TRQPatientList::SetActivePatientGuid(const std::string& guid)
{
    int index = IndexOfGuid(guid);
    if (index >= 0) {
        // A copy, because Activate takes a reference and its handlers may change the vector the
        // element lives in.
        CSafePtr<CPatient> patient = Patients[index];
        Activate(patient);
    }
}

bool TRQPatientList::ClosePatient(const std::string& guid)
{
    int index = IndexOfGuid(guid);
    if (index < 0) {
        return false;
    }
    CSafePtr<CPatient> patient = Patients[index];
    // Starts as true, so without a query handler the close goes ahead.
    bool success = true;
    if (OnPatientCloseQuery) {
        OnPatientCloseQuery(this, patient, success);
    }
    if (!success) {
        return false;
    }
    if (OnPatientClosing) {
        OnPatientClosing(this, patient);
    }
    if (Dialog) {
        Dialog->ClearList();
    }
    Patients.erase(std::remove_if(Patients.begin(), Patients.end(),
                                  [&](const CSafePtr<CPatient>& p) { return p.Get() == patient.Get(); }),
                   Patients.end());
    // The flag sits at the index the patient had before the erase, so the remaining flags move up
    // with their patients.
    if (static_cast<std::size_t>(index) < LockedFlags.size()) {
        LockedFlags.erase(LockedFlags.begin() + index);
    }
    // If the active patient was closed, the first remaining one takes over: with A, B and C open
    // and B active, closing B deactivates B and activates A. Closing an inactive patient raises
    // neither event.
    if (ActivePatient.Get() == patient.Get()) {
        ActivePatient.Reset();
        FireDeactivated(patient);
        if (!Patients.empty()) {
            ActivePatient = Patients.front();
            if (Dialog) {
                Dialog->RepaintList();
            }
            if (OnPatientActivated) {
                CSafePtr<CPatient> active = ActivePatient;
                OnPatientActivated(this, active);
            }
        }
    }
    // Refills the window cleared above, now that the list and the active patient are settled.
    if (Dialog) {
        Dialog->UpdateList();
    }
    return true;
}

bool TRQPatientList::CloseAll()
{
    // Copies: handlers may call back into the list.
    std::vector<CSafePtr<CPatient>> open = Patients;
    bool success = true;
    if (OnPatientCloseQuery) {
        // The whole round of questions comes before the first closing event. If the second of
        // three patients is refused, the third is not asked and all three stay open.
        for (std::size_t i = 0; i < open.size() && success; ++i) {
            OnPatientCloseQuery(this, open[i], success);
        }
    }
    if (!success) {
        return false;
    }
    if (OnPatientClosing) {
        for (CSafePtr<CPatient>& patient : open) {
            OnPatientClosing(this, patient);
        }
    }
    if (Dialog) {
        Dialog->ClearList();
    }
    Patients.clear();
    LockedFlags.clear();
    // The vectors are already empty here, so a deactivation handler sees a list with no patients.
    if (ActivePatient.Get()) {
        CSafePtr<CPatient> previous = ActivePatient;
        ActivePatient.Reset();
        FireDeactivated(previous);
    }
    return true;
}

bool TRQPatientList::CloseInactivePatients()
{
    std::vector<CSafePtr<CPatient>> inactive;
    for (const CSafePtr<CPatient>& patient : Patients) {
        // Compares objects, not GUIDs. With no active patient the whole list counts as inactive
        // and is closed.
        if (patient.Get() != ActivePatient.Get()) {
            inactive.push_back(patient);
        }
    }
    bool success = true;
    if (OnPatientCloseQuery) {
        for (std::size_t i = 0; i < inactive.size() && success; ++i) {
            OnPatientCloseQuery(this, inactive[i], success);
        }
    }
    if (!success) {
        return false;
    }
    if (OnPatientClosing) {
        for (CSafePtr<CPatient>& patient : inactive) {
            OnPatientClosing(this, patient);
        }
    }
    // Must be read before the vectors are cleared, because the lookup needs both of them.
    bool locked = GetActivePatientLocked();
    if (Dialog) {
        Dialog->ClearList();
    }
    Patients.clear();
    LockedFlags.clear();
    // The active patient goes back in as the single entry with its old flag. It was active
    // throughout, so no activation event is raised.
    if (ActivePatient.Get()) {
        Patients.push_back(ActivePatient);
        LockedFlags.push_back(locked ? "1" : "0");
        if (Dialog) {
            Dialog->UpdateList();
        }
    }
    return true;
}

bool TRQPatientList::UpdatePatient(const CSafePtr<CPatient>& patient)
{
    bool replaced = false;
    // The GUID picks the slot, so the new object keeps the old one's position and lock flag. The
    // window is refreshed even when nothing was replaced.
    int index = IndexOfGuid(GuidOf(patient));
    if (index >= 0 && patient.Get()) {
        Patients[index] = patient;
        replaced = true;
    }
    if (Dialog) {
        Dialog->UpdateList();
    }
    return replaced;
}

bool TRQPatientList::ShowDialog()
{
    if (Dialog) {
        Visible = true;
        return true;
    }
    if (!DialogFactory) {
        Visible = false;
        return false;
    }
    try {
        Dialog = DialogFactory(*this);
        if (!Dialog) {
            // Sends a factory that answers null down the same path as one that raises.
            throw std::runtime_error("no window");
        }
        Dialog->SetDialogColor(DialogColor);
        Dialog->SetListColor(ListColor);
        Dialog->SetSystemMenu(AllowClose);
        Visible = true;
        Dialog->UpdateList();
        return true;
    } catch (...) {
        // Dialog is cleared before the delete so that it does not point to a dying window. It is
        // still null if the factory itself raised, and the delete then does nothing.
        IRQPatientListDialog* failed = Dialog;
        Dialog = nullptr;
        Visible = false;
        delete failed;
        TRQError error("Failed to create patientlist form.", 2, "TRQPatientList", "ShowDialog", "", false);
        HandleErrorMessage(error);
        return false;
    }
}

void TRQPatientList::CloseDialogIfAny()
{
    if (Dialog) {
        // Held in a local, since DialogClosed resets Dialog while CloseDialog is still running.
        IRQPatientListDialog* dialog = Dialog;
        dialog->CloseDialog();  // calls DialogClosed
        Dialog = nullptr;
    }
}

void TRQPatientList::DialogClosed()
{
    Dialog = nullptr;
    Visible = false;
    if (OnVisibilityChanged) {
        OnVisibilityChanged(this);
    }
}

void TRQPatientList::ForceStayOnTop()
{
    if (Dialog) {
        Dialog->ForceStayOnTop();
    }
}

void TRQPatientList::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else {
        ShowPatientErrorDialog(error);
    }
}

void TRQPatientList::SetVisible(bool value)
{
    if (value == Visible) {
        return;
    }
    if (value) {
        if (MultiPatient) {
            ShowDialog();
        } else {
            // Single-patient mode has no window; the flag is just remembered, and SetMultiPatient
            // opens the window for it later.
            Visible = true;
        }
    } else {
        Visible = false;
        if (Dialog) {
            // The window's DialogClosed fires the visibility event itself.
            CloseDialogIfAny();
            return;
        }
    }
    // If ShowDialog failed, Visible is false again and differs from the value asked for, so no
    // change is announced.
    if (Visible == value && OnVisibilityChanged) {
        OnVisibilityChanged(this);
    }
}

void TRQPatientList::SetMultiPatient(bool value)
{
    if (value == MultiPatient) {
        return;
    }
    if (value) {
        MultiPatient = true;
        if (Visible) {
            ShowDialog();
            if (Visible && OnVisibilityChanged) {
                OnVisibilityChanged(this);
            }
        }
        return;
    }
    // The mode changes after the other patients have been closed. One refusal keeps multi-patient
    // mode and the whole list.
    if (!CloseInactivePatients()) {
        if (!Visible && OnVisibilityChanged) {
            OnVisibilityChanged(this);
        }
        return;
    }
    MultiPatient = false;
    if (Visible) {
        Visible = false;
        if (Dialog) {
            CloseDialogIfAny();  // fires the visibility event
            // Returning here keeps the event below from firing a second time.
            return;
        }
    }
    if (OnVisibilityChanged) {
        OnVisibilityChanged(this);
    }
}

void TRQPatientList::SetAllowClose(bool value)
{
    AllowClose = value;
    if (Dialog) {
        Dialog->SetSystemMenu(value);
    }
}

void TRQPatientList::SetAutoHide(bool value) { (void)value; }

void TRQPatientList::SetDialogColor(TRQPatientListColor value)
{
    if (value == DialogColor) {
        return;
    }
    // Stored even without a window; ShowDialog hands the colour to the next one it makes.
    DialogColor = value;
    if (Dialog) {
        Dialog->SetDialogColor(value);
    }
}

void TRQPatientList::SetListColor(TRQPatientListColor value)
{
    if (value == ListColor) {
        return;
    }
    ListColor = value;
    if (Dialog) {
        Dialog->SetListColor(value);
    }
}

void TRQPatientList::SetActiveColor(TRQPatientListColor value)
{
    if (value == ActivePatientColor) {
        return;
    }
    ActivePatientColor = value;
    if (Dialog) {
        Dialog->RepaintList();
    }
}

void TRQPatientList::SetVisibleButtons(TRQPatientListButtons value)
{
    if (value == VisibleButtons) {
        return;
    }
    VisibleButtons = value;
    if (Dialog) {
        Dialog->UpdateVisibleButtons();
    }
}

void TRQPatientList::SetEnabledButtons(TRQPatientListButtons value)
{
    if (value == EnabledButtons) {
        return;
    }
    EnabledButtons = value;
    if (Dialog) {
        Dialog->UpdateEnabledButtons();
    }
}
