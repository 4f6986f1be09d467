// The container's handlers of the patient list, the patient search and the
// patient editor: carrying the active patient to the other components,
// deciding whether a patient may close, and the patient side of the database
// lock protocol (locked while open and while edited; a patient somebody else
// holds opens read-only).

#include <chrono>

#include "container/HandlerSupport.h"
#include "container/PatientHandlerPorts.h"
#include "database/PatientFunctions.h"
#include "settings/DateTimeConv.h"

using namespace containerhandlers;

namespace {

// Caption text colours of a patient's document windows (0x00BBGGRR).
constexpr unsigned kActiveCaptionYellow = 0x0000FFFF;
// Read in that byte order, 0x0000C0C0 is blue 0x00, green 0xC0 and red 0xC0: a darker shade of the
// active colour, whose green and red are both 0xFF.
constexpr unsigned kInactiveCaptionOlive = 0x0000C0C0;

}  // namespace

// CreatePatientList calls this right after making the list, and without a list nothing is bound.
// The lambdas capture the container itself, so the list must not raise an event once the container
// is gone; owning the list and resetting it in the destructor keeps that order.
void TRQComponentContainer::BindPatientListEvents()
{
    IRQPatientList* list = PatientList.get();
    if (!list) {
        return;
    }
    list->OnOpenPatient = [this](void*) {
        Guarded(*this, "RQPatientListOpenPatient", [&] { RQPatientListOpenPatient(); });
    };
    list->OnPatientActivated = [this](void*, CSafePtr<CPatient>& patient) {
        Guarded(*this, "RQPatientListPatientActivated", [&] { RQPatientListPatientActivated(patient); });
    };
    list->OnPatientDeactivated = [this](void*, CSafePtr<CPatient>& patient) {
        Guarded(*this, "RQPatientListPatientDeactivated", [&] { RQPatientListPatientDeactivated(patient); });
    };
    // canClose is captured by reference all the way down, so what the handler writes is the list's
    // answer. If the handler leaves it alone, the list's own preset stands.
    list->OnPatientCloseQuery = [this](void*, CSafePtr<CPatient>& patient, bool& canClose) {
        Guarded(*this, "RQPatientListPatientCloseQuery", [&] { RQPatientListPatientCloseQuery(patient, canClose); });
    };
    list->OnPatientClosing = [this](void*, CSafePtr<CPatient>& patient) {
        Guarded(*this, "RQPatientListPatientClosing", [&] { RQPatientListPatientClosing(patient); });
    };
}

// Passing true for notify hands the action to the program's OnActionExecute instead of running the
// action's own Execute. Nothing happens when the action or that callback is missing, since the
// result is ignored here.
void TRQComponentContainer::RQPatientListOpenPatient() { ExecuteActionByName("ActionOpenPatient", true); }

// The GUID and the study manager's patient come from the argument, but the names are read from
// PatientList. The names therefore fit the argument only if the list has already made this patient
// its active one when it raises the event.
void TRQComponentContainer::RQPatientListPatientActivated(CSafePtr<CPatient>& patient)
{
    if (Components.MDIParent) {
        Components.MDIParent->SetCaptionColor(GuidText(patient), true, kActiveCaptionYellow, kInactiveCaptionOlive);
    }
    // The cast gives null both when there is no save dialog and when the dialog does not offer the
    // interface, so one test covers the two cases.
    if (auto* saveDialog = dynamic_cast<IRQSaveDialogPatient*>(SaveDialog.get()); saveDialog && PatientList) {
        CSafePtr<CPatient> active = PatientList->GetActivePatient();
        // The null test comes first because the second half dereferences the patient. No active
        // patient and an unknown patient both end in a blank caption name.
        bool unknown = !active.Get() || IsUnknownPatient(active->GetXmlNode());
        saveDialog->SetPatientName(unknown ? std::string()
                                           : FormatPatientName(PatientList->GetActivePatientName(), false, true));
    }
    // A callback that asks State about the patient from here still sees the value from before this
    // event, as the flag is set only afterwards.
    DoGetEnabledActions();
    if (State) {
        State->SetPatientActive(true);
    }
    if (ImageCapture) {
        ImageCapture->SetPatientGuid(GuidText(patient));
        ImageCapture->SetPatientName(PatientList ? PatientList->GetActivePatientName() : TRQPatientName());
    }
    UpdatePatientHasImages();
    UpdateStatusView();
    // SetPatient has to come before the status update, so that the statuses are worked out for the
    // new patient's studies.
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        studies->SetPatient(patient);
        studies->UpdateAllStudyStatuses();
    }
}

// The counterpart of activation: wherever that handler passed on a GUID or a name, this one passes
// an empty string or a default TRQPatientName, so no component goes on showing the former patient.
void TRQComponentContainer::RQPatientListPatientDeactivated(CSafePtr<CPatient>& patient)
{
    if (Components.MDIParent) {
        Components.MDIParent->SetCaptionColor(GuidText(patient), false, 0, 0);
    }
    if (auto* saveDialog = dynamic_cast<IRQSaveDialogPatient*>(SaveDialog.get())) {
        saveDialog->SetPatientName(std::string());
    }
    DoGetEnabledActions();
    if (State) {
        State->SetPatientActive(false);
    }
    if (ImageCapture) {
        ImageCapture->SetPatientGuid(std::string());
        ImageCapture->SetPatientName(TRQPatientName());
    }
    UpdateStatusView();
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        studies->ReleasePatient();
    }
    // This hangs on deactivation, not on RQPatientListPatientClosing, which only gives back the
    // database lock.
    if (FileManager) {
        FileManager->CleanUpQuickExportOnPatientClose();
    }
    // The monitor tests run when they are due (without asking), except
    // while the program closes.
    if (!State || !State->GetClosing()) {
        // A container without a State counts as not closing, so the check is made then too.
        PerformDeviceCheck(false, false, false);
    }
}

// Works in two stages, forms first and capture sources second. Without a form manager canClose
// keeps the value the list passed in, and that value then decides whether the capture side is
// asked at all.
void TRQComponentContainer::RQPatientListPatientCloseQuery(CSafePtr<CPatient>& patient, bool& canClose)
{
    std::string guid = GuidText(patient);
    if (FormManager) {
        // CloseForms gives no answer that is used here; a form may stay open, so the result is
        // taken from IsPatientOpen afterwards. With one form left, IsPatientOpen is true, canClose
        // becomes false and the capture sources are not asked.
        FormManager->CloseForms(guid);
        canClose = !FormManager->IsPatientOpen(guid);
    }
    // The capture sources are asked only when no form keeps the patient open.
    if (canClose && ImageCapture) {
        canClose = ImageCapture->QueryClosePatient(patient);
    }
}

// Ends the lock that RQPatientSearchPatientOpen requested through OpenPatient. It belongs here and
// not in the close query, because a query can still be answered with no.
void TRQComponentContainer::RQPatientListPatientClosing(CSafePtr<CPatient>& patient)
{
    if (Database) {
        Database->UnlockPatient(patient);
    }
}

// The events and the handlers order their parameters differently, and the lambdas do the
// translation. Check both signatures when changing one: two bool references swapped by mistake
// would still compile.
void TRQComponentContainer::BindPatientSearchEvents()
{
    IRQPatientSearch* search = PatientSearch.get();
    if (!search) {
        return;
    }
    search->OnGetPatientList = [this](void*, TRQPatientSearchCriteria criteria, std::list<CSafePtr<CPatient>>& list,
                                      bool& result, bool& tooMany) {
        Guarded(*this, "RQPatientSearchGetPatientList",
                [&] { RQPatientSearchGetPatientList(criteria, list, result, tooMany); });
    };
    search->OnGetSinglePatient = [this](void*, const std::string& guid, CSafePtr<CPatient>& patient, bool& found) {
        Guarded(*this, "RQPatientSearchGetSinglePatient",
                [&] { RQPatientSearchGetSinglePatient(guid, found, patient); });
    };
    search->OnPatientRefresh = [this](void*, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQPatientSearchPatientRefresh", [&] { RQPatientSearchPatientRefresh(patient); });
    };
    search->OnCreatePatient = [this](void*, CSafePtr<CPatient>& patient, bool& created) {
        Guarded(*this, "RQPatientSearchCreatePatient", [&] { RQPatientSearchCreatePatient(patient, created); });
    };
    search->OnAllowDeletePatient = [this](void*, CSafePtr<CPatient> patient, bool& allow) {
        Guarded(*this, "RQPatientSearchAllowDeletePatient", [&] { RQPatientSearchAllowDeletePatient(allow, patient); });
    };
    search->OnDeletePatient = [this](void*, CSafePtr<CPatient> patient, bool& deleted) {
        Guarded(*this, "RQPatientSearchDeletePatient", [&] { RQPatientSearchDeletePatient(deleted, patient); });
    };
    // The event passes saved and then accepted, while the handler takes the patient between them;
    // keeping the two names matched is what keeps the answers apart.
    search->OnPatientInfo = [this](void*, CSafePtr<CPatient> patient, bool& saved, bool& accepted) {
        Guarded(*this, "RQPatientSearchPatientInfo", [&] { RQPatientSearchPatientInfo(saved, patient, accepted); });
    };
    search->OnPatientOpen = [this](void*, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQPatientSearchPatientOpen", [&] { RQPatientSearchPatientOpen(patient); });
    };
    search->OnGetPhysicianList = [this](void*, TPhysicianList& physicians, bool& result) {
        RQPatientSearchGetPhysicianList(physicians, result);
    };
    search->OnCleanUpPatients = [this](void*, bool& result) {
        Guarded(*this, "RQPatientSearchCleanUpPatients", [&] { RQPatientSearchCleanUpPatients(result); });
    };
}

void TRQComponentContainer::RQPatientSearchGetPatientList(const TRQPatientSearchCriteria& criteria,
                                                          std::list<CSafePtr<CPatient>>& patients, bool& result,
                                                          bool& tooManyHits)
{
    // Without a database the search fails, and both the list and tooManyHits stay as the caller
    // set them.
    result = Database && Database->GetPatientList(patients, tooManyHits, criteria);
}

void TRQComponentContainer::RQPatientSearchGetSinglePatient(const std::string& guid, bool& found,
                                                            CSafePtr<CPatient>& patient)
{
    found = Database && Database->GetPatient(guid, patient);
}

void TRQComponentContainer::RQPatientSearchPatientRefresh(const CSafePtr<CPatient>& patient)
{
    if (Database) {
        Database->RefreshPatient(patient);
    }
}

// patient works in both directions. On entry a patient that is not null supplies data for the new
// record; on return it holds the created patient, or null when the editor is missing or the user
// gave up.
void TRQComponentContainer::RQPatientSearchCreatePatient(CSafePtr<CPatient>& patient, bool& created)
{
    auto* editor = dynamic_cast<IRQPatientEditor*>(PatientEditor.get());
    if (!editor) {
        created = false;
        patient.Reset();
        return;
    }
    if (patient.Get()) {
        editor->SetEditorMode(rqemNewWithData);
        editor->SetPatient(patient);
    } else {
        editor->SetEditorMode(rqemNew);
    }
    created = editor->Execute();
    if (created) {
        // The result has to be fetched before ReleasePatient below, which ends the editor's hold
        // on the patient.
        patient = editor->GetPatient();
    } else {
        patient.Reset();
    }
    // Reached after success and after cancelling alike, so the editor does not keep a patient
    // between two runs.
    editor->ReleasePatient();
}

// PatientHasUnstoredImages gives two answers: its return value says whether the question could be
// settled, and unstored is the finding itself. If it could not be settled, deletion is refused
// without asking, as the user could not be warned properly.
void TRQComponentContainer::RQPatientSearchAllowDeletePatient(bool& allow, const CSafePtr<CPatient>& patient)
{
    bool unstored = false;
    if (!Database || !Database->PatientHasUnstoredImages(unstored, patient)) {
        allow = false;
        return;
    }
    std::string question = unstored ? "Are you sure you want to delete selected patient? Patient has unstored images."
                                    : "Are you sure you want to delete selected patient?";
    // Only an explicit Yes allows the deletion; every other result of the dialog counts as a
    // refusal.
    allow = Message(*this, question, rqmtConfirmation, rqmbYesNo) == rqmrYes;
}

void TRQComponentContainer::RQPatientSearchDeletePatient(bool& deleted, const CSafePtr<CPatient>& patient)
{
    // An open patient is turned away before the database is touched, because its forms and the
    // patient list still refer to the record.
    if (PatientList && PatientList->IsPatientOpen(GuidText(patient))) {
        Message(*this, "Patient must be closed before it can be deleted.", rqmtInformation, rqmbOK);
        deleted = false;
        return;
    }
    deleted = Database && Database->DeletePatient(patient);
}

// The three early returns leave saved and accepted untouched, so the caller's preset values are
// the answer when the editor was not shown.
void TRQComponentContainer::RQPatientSearchPatientInfo(bool& saved, const CSafePtr<CPatient>& patient, bool& accepted)
{
    if (!patient.Get()) {
        return;
    }
    if (IsUnknownPatient(patient->GetXmlNode())) {
        Message(*this, "Patient information is not available.", rqmtInformation, rqmbOK);
        return;
    }
    auto* editor = dynamic_cast<IRQPatientEditor*>(PatientEditor.get());
    if (!editor) {
        return;
    }
    editor->SetEditorMode(rqemSelect);
    editor->SetPatient(patient);
    accepted = editor->Execute();
    // Kept apart from accepted: that one tells how the dialog ended, this one whether the editor
    // reports a save. It must be read before the editor releases the patient.
    saved = editor->GetSaved();
    editor->ReleasePatient();
}

void TRQComponentContainer::RQPatientSearchPatientOpen(const CSafePtr<CPatient>& patient)
{
    // Flag 3 of State blocks opening; the same flag keeps the pseudo colour window hidden in
    // SelectActiveTool.
    if (!patient.Get() || (State && State->GetFlag(3))) {
        return;
    }
    // The result decides between editing and read-only use, not whether the patient opens. With
    // false the patient still joins the list, marked as not locked, and the user is told
    // afterwards.
    bool locked = Database && Database->OpenPatient(patient);
    if (PatientList) {
        PatientList->AddPatient(patient, locked, true);
    }
    if (!locked) {
        Message(*this, "Patient has been locked and will be opened in read-only mode.", rqmtInformation, rqmbOK);
    }
    // Runs for read-only patients as well. It decides for itself, from the option and the stored
    // images, whether anything is shown.
    ShowImageFolderOfPatient(patient);
}

void TRQComponentContainer::RQPatientSearchGetPhysicianList(TPhysicianList& physicians, bool& result)
{
    (void)physicians;
    result = true;
}

void TRQComponentContainer::RQPatientSearchCleanUpPatients(bool& result)
{
    if (Message(*this, "Are you sure you want to delete all patients who have no unstored images?", rqmtConfirmation,
                rqmbYesNo) != rqmrYes) {
        result = false;
        return;
    }
    // The database's address serves only as the key of the progress entry. SetProgress and both
    // RemoveObject calls must use the same key, or the entry would stay behind.
    const void* job = Database.get();
    if (ProgressInfo) {
        ProgressInfo->SetProgress(job, 0);
    }
    int count = 0;
    try {
        result = Database && Database->CleanUpPatients(count);
    } catch (...) {
        // The entry is taken away before the exception travels on, as the normal removal below is
        // skipped in that case.
        if (ProgressInfo) {
            ProgressInfo->RemoveObject(job);
        }
        throw;
    }
    if (ProgressInfo) {
        ProgressInfo->RemoveObject(job);
    }
    if (result) {
        // The text is translated while it still holds %d, so one translation serves all counts,
        // and only then filled: a count of 12 gives "12 patients were deleted."
        std::string text = FillPlaceholder(Translate("Database was successfully cleaned. %d patients were deleted."),
                                           "%d", std::to_string(count));
        if (Components.Messages) {
            Components.Messages->ShowMessageDialog(text, rqmtInformation, rqmbOK);
        }
    } else {
        Message(*this, "Database could not be cleaned.", rqmtWarning, rqmbOK);
    }
}

// An editor that does not implement the events interface gets no handlers, just as a missing one
// does.
void TRQComponentContainer::BindPatientEditorEvents()
{
    auto* editor = dynamic_cast<IRQPatientEditorEvents*>(PatientEditor.get());
    if (!editor) {
        return;
    }
    editor->OnStartPatientEdit = [this](void*, CSafePtr<CPatient> patient, bool isNew, bool& allow) {
        Guarded(*this, "RQPatientEditorStartPatientEdit",
                [&] { RQPatientEditorStartPatientEdit(isNew, patient, allow); });
    };
    editor->OnSaveEditedPatient = [this](void*, CSafePtr<CPatient>& patient, bool isNew, bool& saved) {
        Guarded(*this, "RQPatientEditorSaveEditedPatient",
                [&] { RQPatientEditorSaveEditedPatient(patient, isNew, saved); });
    };
    editor->OnCancelPatientEdit = [this](void*, CSafePtr<CPatient> patient, bool isNew) {
        Guarded(*this, "RQPatientEditorCancelPatientEdit", [&] { RQPatientEditorCancelPatientEdit(isNew, patient); });
    };
    editor->OnGetPhysicianList = [this](void*, TPhysicianList& physicians, bool& result) {
        Guarded(*this, "RQPatientEditorGetPhysicianList", [&] { RQPatientEditorGetPhysicianList(physicians, result); });
    };
    editor->OnSaveNewPhysician = [this](void*, TPhysicianPtr& physician, bool& result) {
        Guarded(*this, "RQPatientEditorSaveNewPhysician", [&] { RQPatientEditorSaveNewPhysician(physician, result); });
    };
    editor->OnValidatePatientData = [this](void*, CSafePtr<CPatient> patient, bool& valid) {
        Guarded(*this, "RQPatientEditorValidatePatientData",
                [&] { RQPatientEditorValidatePatientData(valid, patient); });
    };
    editor->OnGetMissingPatientID = [this](void*, std::string& patientId, bool& accept) {
        Guarded(*this, "RQPatientEditorGetMissingPatientID",
                [&] { RQPatientEditorGetMissingPatientID(patientId, accept); });
    };
    editor->OnVerifySocialSecurity = [this](void*, const std::string& socialSecurity, bool& exists) {
        Guarded(*this, "RQPatientEditorVerifySocialSecurity",
                [&] { RQPatientEditorVerifySocialSecurity(socialSecurity, exists); });
    };
}

// A new patient needs no lock, since it enters the database only with InsertPatient. An existing
// one may be edited only while LockPatient has granted the lock.
void TRQComponentContainer::RQPatientEditorStartPatientEdit(bool isNew, const CSafePtr<CPatient>& patient, bool& allow)
{
    if (isNew) {
        allow = true;
        return;
    }
    allow = Database && Database->LockPatient(patient);
    if (!allow) {
        Message(*this, "Patient cannot be edited because it has been locked.", rqmtInformation, rqmbOK);
    }
}

void TRQComponentContainer::RQPatientEditorSaveEditedPatient(CSafePtr<CPatient>& patient, bool isNew, bool& saved)
{
    if (!Database) {
        saved = false;
        return;
    }
    if (isNew) {
        saved = Database->InsertPatient(patient);
        return;
    }
    saved = Database->UpdatePatient(patient);
    // The list is brought up to date only after a successful update, and only for a patient it has
    // open; otherwise it would show data the database did not take.
    if (saved && PatientList && PatientList->IsPatientOpen(GuidText(patient))) {
        PatientList->UpdatePatient(patient);
    }
    DoGetEnabledActions();
}

void TRQComponentContainer::RQPatientEditorCancelPatientEdit(bool isNew, const CSafePtr<CPatient>& patient)
{
    // Mirrors the start of the edit: no lock was taken for a new patient, so none is given back.
    if (!isNew && Database) {
        Database->UnlockPatient(patient);
    }
}

void TRQComponentContainer::RQPatientEditorGetPhysicianList(TPhysicianList& physicians, bool& result)
{
    (void)physicians;
    result = true;
}

void TRQComponentContainer::RQPatientEditorSaveNewPhysician(TPhysicianPtr& physician, bool& result)
{
    (void)physician;
    result = true;
}

void TRQComponentContainer::RQPatientEditorValidatePatientData(bool& valid, const CSafePtr<CPatient>& patient)
{
    // The GUID goes along with the ID, so the database can tell a patient who keeps the present ID
    // from a second patient who wants the same one.
    valid = Database && patient.Get() && Database->AllowPatientSaveWithID(GuidText(patient), patient->GetPatientId());
    if (!valid) {
        Message(*this, "Patient with given id already exists in database. Please select another id.", rqmtInformation,
                rqmbOK);
    }
}

// With the notice switched off the generated ID is accepted silently. Otherwise OK is required,
// and any other outcome refuses the save.
void TRQComponentContainer::RQPatientEditorGetMissingPatientID(std::string& patientId, bool& accept)
{
    accept = true;
    if (OptionsDialog && OptionsDialog->GetShowPatIDAutoGeneratedMessage()) {
        bool checked = false;
        // Stays at rqmrNone when there is no message service; that is not OK, so the save is then
        // refused.
        int answer = rqmrNone;
        if (Components.Messages) {
            answer = Components.Messages->ShowMessageDialogWithCheckBox(
                Translate("Patient ID was not given. It will be generated automatically."),
                Translate("Don't show this message again"), rqmtInformation, rqmbOKCancel, checked);
        }
        if (answer == rqmrOK) {
            // The box says "don't show", the option says "show", hence the negation: a ticked box
            // stores false. On Cancel the tick is ignored and the notice comes again next time.
            OptionsDialog->SetShowPatIDAutoGeneratedMessage(!checked);
        } else {
            accept = false;
        }
    }
    // Assigned after a refusal too, so callers must go by accept and not by whether patientId is
    // filled.
    patientId = MakeTimeStampPatientId();
}

void TRQComponentContainer::RQPatientEditorVerifySocialSecurity(const std::string& socialSecurity, bool& exists)
{
    // Receives the record the lookup finds and is then dropped; only the fact that there is one
    // matters.
    CSafePtr<CPatient> scratch;
    exists = Database && Database->GetPatientBySocSec(socialSecurity, scratch);
}
