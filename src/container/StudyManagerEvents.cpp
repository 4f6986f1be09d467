// The container's handlers of the study manager's and the study editor's
// events: the study side of the record locks, the questions before a study
// is deleted or moved, the status bar's study panels, the capture facade's
// study and the drop of images onto a study.

#include "container/HandlerSupport.h"
#include "container/StudyManagerPorts.h"
#include "coretal/Clock.h"
#include "image/ImageSeries.h"
#include "settings/DateTimeConv.h"

#include <chrono>

using namespace containerhandlers;

namespace {

// Connects the study manager and the study editor to the database, the dialogs, the status bar and
// the capture facade. The Bind methods install lambdas that run each handler through Guarded under
// its name, and handlers answer through reference parameters. Activation tries to lock a study and
// falls back to read-only. Delete and move start with an Allow handler that may take a lock and
// keep it in QuestionStudyLock; the operation that follows gives it back. A writable active study
// is already locked, so no second lock is taken for it.
constexpr int kStudyHintHidePause = 1800000;

// An empty study gives an empty text, so callers can pass the guid on without testing the pointer
// first.
std::string StudyGuidText(const CSafePtr<CStudy>& study)
{
    return study.Get() ? study->GetGuid().GetString() : std::string();
}

TDateTime WallClockNow()
{
    auto since = GetWallClockTime().time_since_epoch();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    long long seconds = ms / 1000;
    int rest = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so a time before the epoch leaves a negative remainder: -1
    // ms gives seconds 0 and rest -1, which become -1 and 999, the same instant with rest back in
    // 0 to 999.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return UnixTimeToDateTime(seconds, rest);
}

// Plain texts such as a study's status are compared by the rule used for patient guids, so a
// change of that rule also changes the status test in RQStudyManagerAllowDeleteStudy.
bool SameText(const std::string& a, const std::string& b) { return SamePatientGuidText(a, b); }

}  // namespace

// Has to run after StudyManager is made, and again for a new manager object; with none it binds
// nothing. A manager that lacks IRQStudyManagerEvents still gets the visibility hook, which is set
// before the cast is tested. The inner lambdas capture by reference, so Guarded must run them
// before it returns and not keep them.
void TRQComponentContainer::BindStudyManagerEvents()
{
    IRQStudyManager* manager = StudyManager.get();
    if (!manager) {
        return;
    }
    manager->OnVisibilityChanged = [this](bool flag) {
        Guarded(*this, "RQStudyManagerVisibilityChanged", [&] { RQStudyManagerVisibilityChanged(flag); });
    };
    auto* events = dynamic_cast<IRQStudyManagerEvents*>(manager);
    if (!events) {
        return;
    }
    events->OnGetStudies = [this](void*, std::list<CSafePtr<CStudy>>& studies, bool& ok, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerGetStudies", [&] { RQStudyManagerGetStudies(studies, ok, patient); });
    };
    events->OnAllowStudyActivation = [this](void*, bool& allow, bool& readOnly, CSafePtr<CStudy> study,
                                            CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerAllowStudyActivation",
                [&] { RQStudyManagerAllowStudyActivation(allow, readOnly, study, patient); });
    };
    events->OnStudyActivated = [this](void*, bool readOnly, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerStudyActivated", [&] { RQStudyManagerStudyActivated(readOnly, study, patient); });
    };
    events->OnStudyDeactivated = [this](void*, bool readOnly, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerStudyDeactivated",
                [&] { RQStudyManagerStudyDeactivated(readOnly, study, patient); });
    };
    events->OnDragOverStudy = [this](void*, IRQOwnedComponent* source, bool& accept, CSafePtr<CStudy> study,
                                     CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerDragOverStudy",
                [&] { RQStudyManagerDragOverStudy(source, accept, study, patient); });
    };
    events->OnDragDropToStudy = [this](void*, IRQOwnedComponent* source, CSafePtr<CStudy> study,
                                       CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerDragDropToStudy", [&] { RQStudyManagerDragDropToStudy(source, study, patient); });
    };
    events->OnStudyDoubleClicked = [this](void*, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerStudyDoubleClicked", [&] { RQStudyManagerStudyDoubleClicked(study, patient); });
    };
    events->OnGetNewStudy = [this](void*, CSafePtr<CStudy>& newStudy, bool& created, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerGetNewStudy", [&] { RQStudyManagerGetNewStudy(newStudy, created, patient); });
    };
    events->OnEditStudy = [this](void*, bool& edited, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerEditStudy", [&] { RQStudyManagerEditStudy(edited, study, patient); });
    };
    events->OnAllowDeleteStudy = [this](void*, bool& allow, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerAllowDeleteStudy",
                [&] { RQStudyManagerAllowDeleteStudy(allow, study, patient); });
    };
    events->OnDeleteStudy = [this](void*, bool& deleted, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerDeleteStudy", [&] { RQStudyManagerDeleteStudy(deleted, study, patient); });
    };
    events->OnAllowMoveStudy = [this](void*, bool& allow, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerAllowMoveStudy", [&] { RQStudyManagerAllowMoveStudy(allow, study, patient); });
    };
    events->OnGetMoveToPatient = [this](void*, CSafePtr<CPatient>& target, bool& selected, CSafePtr<CStudy> study,
                                        CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerGetMoveToPatient",
                [&] { RQStudyManagerGetMoveToPatient(target, selected, study, patient); });
    };
    events->OnMoveStudy = [this](void*, bool& moved, CSafePtr<CStudy> study, CSafePtr<CPatient> current,
                                 CSafePtr<CPatient> target) {
        Guarded(*this, "RQStudyManagerMoveStudy", [&] { RQStudyManagerMoveStudy(moved, study, current, target); });
    };
    events->OnUpdateStudyStatus = [this](void*, bool& updated, CSafePtr<CStudy> study, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerUpdateStudyStatus",
                [&] { RQStudyManagerUpdateStudyStatus(updated, study, patient); });
    };
    events->OnGetStudyStatusByUnsavedImages = [this](void*, bool& result, CSafePtr<CStudy> study,
                                                     CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerGetStudyStatusByUnsavedImages",
                [&] { RQStudyManagerGetStudyStatusByUnsavedImages(result, study, patient); });
    };
    events->OnAllowCleanUp = [this](void*, bool& allow, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyManagerAllowCleanUp", [&] { RQStudyManagerAllowCleanUp(allow, patient); });
    };
    events->OnStudyStatusChanged = [this](void*, const std::string& oldStatus, const std::string& newStatus,
                                          CSafePtr<CStudy> study) {
        Guarded(*this, "RQStudyManagerStudyStatusChanged",
                [&] { RQStudyManagerStudyStatusChanged(oldStatus, newStatus, study); });
    };
    events->OnUsableButtonsChanged = [this](void*) {
        Guarded(*this, "RQStudyManagerUsableButtonsChanged", [&] { RQStudyManagerUsableButtonsChanged(); });
    };
}

void TRQComponentContainer::BindStudyEditorEvents()
{
    auto* editor = dynamic_cast<IRQStudyEditorEvents*>(StudyEditor.get());
    if (!editor) {
        return;
    }
    editor->OnAllowStudyUID = [this](void*, const std::string& studyGuid, bool& allowed, const std::string& uid,
                                     CSafePtr<CPatient> patient) {
        Guarded(*this, "RQStudyEditorAllowStudyUID",
                [&] { RQStudyEditorAllowStudyUID(studyGuid, allowed, uid, patient); });
    };
}

namespace {

// The writable active study: the study manager's active study that could be
// locked when it was activated. The container already holds its lock.
bool IsWritableActiveStudy(IRQStudyManager* manager, const CSafePtr<CStudy>& study)
{
    auto* studies = dynamic_cast<IRQStudyManagerStudies*>(manager);
    // The study has to be non-empty before the guids are compared: StudyGuidText gives an empty
    // text for an empty study, which could match a manager without an active study. A manager
    // lacking the studies interface counts as not holding the lock, so callers take it themselves.
    return studies && study.Get() && studies->GetActiveStudyGuid() == StudyGuidText(study) &&
           !studies->GetActiveStudyReadOnly();
}

// Unlike IsWritableActiveStudy this is also true for a read-only active study; it decides whether
// the status bar has to follow a change.
bool IsActiveStudy(IRQStudyManager* manager, const CSafePtr<CStudy>& study)
{
    auto* studies = dynamic_cast<IRQStudyManagerStudies*>(manager);
    return studies && study.Get() && studies->GetActiveStudyGuid() == StudyGuidText(study);
}

}  // namespace

void TRQComponentContainer::RQStudyManagerVisibilityChanged(bool flag)
{
    // The check mark follows the manager's real visibility and not flag, which only decides
    // whether the toolbar is touched. The study button and the enabled actions are updated in
    // either case.
    bool visible = StudyManager && StudyManager->GetVisible();
    if (flag && ToolbarContainer) {
        ToolbarContainer->SetActionCheck("ActionToggleStudyManager", visible);
    }
    if (StudyPeriphery.SetStudyButtonDown) {
        StudyPeriphery.SetStudyButtonDown(visible);
    }
    UpdateEnabledActions();
}

void TRQComponentContainer::RQStudyManagerGetStudies(std::list<CSafePtr<CStudy>>& studies, bool& ok,
                                                     const CSafePtr<CPatient>& patient)
{
    // Without a database ok is false and the list stays untouched; the refresh runs only on a list
    // that was read.
    ok = Database && Database->GetStudies(studies, patient);
    if (ok) {
        Database->RefreshStudies(studies);
    }
}

// Activation is never refused: a failed lock or a missing database only makes the study read-only.
// RQStudyManagerStudyDeactivated decides by the same readOnly value whether to unlock, so the
// manager has to hand it back unchanged.
void TRQComponentContainer::RQStudyManagerAllowStudyActivation(bool& allow, bool& readOnly,
                                                               const CSafePtr<CStudy>& study,
                                                               const CSafePtr<CPatient>& patient)
{
    (void)patient;
    allow = true;
    readOnly = !(Database && Database->LockStudy(study));
}

void TRQComponentContainer::RQStudyManagerStudyActivated(bool readOnly, const CSafePtr<CStudy>& study,
                                                         const CSafePtr<CPatient>& patient)
{
    (void)readOnly;
    (void)patient;
    UpdateStudyStatusBar(study);
    if (IRQStudyCapture* capture = StudyPeriphery.Capture) {
        capture->SetStudyGuid(StudyGuidText(study));
        capture->SetStudyDescription(study.Get() ? study->GetValue("short_description") : std::string());
    }
}

void TRQComponentContainer::RQStudyManagerStudyDeactivated(bool readOnly, const CSafePtr<CStudy>& study,
                                                           const CSafePtr<CPatient>& patient)
{
    (void)patient;
    // A study activated as read-only could not be locked, so there is no lock of this container to
    // give back.
    if (!readOnly && Database) {
        Database->UnlockStudy(study);
    }
    UpdateStudyStatusBar(CSafePtr<CStudy>());
    if (IRQStudyCapture* capture = StudyPeriphery.Capture) {
        capture->SetStudyGuid(std::string());
        capture->SetStudyDescription(std::string());
    }
}

// A drag may come wrapped in a drag object, and the form lookup needs the control inside it. Other
// sources come back unchanged, a null one included, since dynamic_cast of null gives null.
const IRQOwnedComponent* TRQComponentContainer::GetDragSourceObject(const IRQOwnedComponent* source)
{
    if (const auto* carrier = dynamic_cast<const IRQControlDragObject*>(source)) {
        return carrier->GetControl();
    }
    return source;
}

void TRQComponentContainer::RQStudyManagerDragOverStudy(IRQOwnedComponent* source, bool& accept,
                                                        const CSafePtr<CStudy>& study,
                                                        const CSafePtr<CPatient>& patient)
{
    const IRQOwnedComponent* resolved = GetDragSourceObject(source);
    IRQDocumentForm* form = TRQFormManager::FindOwnerImageForm(resolved);
    accept = form && form->CanDropToStudy(resolved, study, patient);
}

void TRQComponentContainer::RQStudyManagerDragDropToStudy(IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                                          const CSafePtr<CPatient>& patient)
{
    const IRQOwnedComponent* resolved = GetDragSourceObject(source);
    // The guarded pointer lets the later checks notice that the form went away during the drop or
    // the status updates, which is why form.Get() is asked again after the loop.
    TRQGuardedPtr<IRQDocumentForm> form(TRQFormManager::FindOwnerImageForm(resolved));
    if (!form.Get()) {
        return;
    }
    TRQStudyGuidList changed;
    form.Get()->DropToStudy(resolved, changed, study, patient);
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        for (const std::string& guid : changed) {
            studies->UpdateStudyStatus(guid);
        }
    }
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    // The mark moves only if the form still exists and is the active one, so a drop from a
    // background form does not change which study is marked.
    if (form.Get() && area && area->GetActiveForm() == form.Get()) {
        if (auto* marker = dynamic_cast<IRQStudyMarker*>(StudyManager.get())) {
            marker->SetMarkedStudy(form.Get()->GetStudyGuid());
        }
    }
}

// Runs the image dialog for the study with the hint pause raised to kStudyHintHidePause meanwhile.
// The pause is changed only if both getter and setter are there, as the old value could not be put
// back otherwise. During a capture the double click does nothing.
void TRQComponentContainer::RQStudyManagerStudyDoubleClicked(const CSafePtr<CStudy>& study,
                                                             const CSafePtr<CPatient>& patient)
{
    if (State && State->IsCapturing()) {
        return;
    }
    auto* dialog = dynamic_cast<IRQStudyImageDialog*>(ImageDialog.get());
    if (!dialog) {
        return;
    }
    dialog->SetPatientAndStudy(patient, study);
    dialog->SetSelectTooth(0, 0);
    const bool keepsPause = StudyPeriphery.GetHintHidePause && StudyPeriphery.SetHintHidePause;
    const int savedPause = keepsPause ? StudyPeriphery.GetHintHidePause() : 0;
    if (keepsPause) {
        StudyPeriphery.SetHintHidePause(kStudyHintHidePause);
    }
    // Both ways out put the pause back and clear the dialog. The catch block does so before
    // passing the exception on, so the long pause does not outlast the dialog.
    try {
        dialog->ExecuteDialog();
    } catch (...) {
        if (keepsPause) {
            StudyPeriphery.SetHintHidePause(savedPause);
        }
        dialog->Clear();
        throw;
    }
    if (keepsPause) {
        StudyPeriphery.SetHintHidePause(savedPause);
    }
    dialog->Clear();
}

// Makes a study with starting values, lets the editor change it and stores it. On return newStudy
// is filled only when created is true, that is, when the editor was accepted and the insert
// worked.
void TRQComponentContainer::RQStudyManagerGetNewStudy(CSafePtr<CStudy>& newStudy, bool& created,
                                                      const CSafePtr<CPatient>& patient)
{
    newStudy.Reset();
    auto* editor = dynamic_cast<IRQStudyEditor*>(StudyEditor.get());
    if (!editor) {
        created = false;
        return;
    }
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("creator", "user");
    study->SetValue("status", "waiting");
    study->SetValue("date", DateToIsoText(WallClockNow()));
    study->SetValue("time", TimeToIsoText(WallClockNow()));
    editor->SetPatient(patient);
    editor->SetStudy(study);
    // The order of the conditions matters: a cancelled editor stops the chain before InsertStudy,
    // so nothing is stored.
    created = editor->Execute() && Database && Database->InsertStudy(study, patient);
    if (created) {
        newStudy = study;
    }
    editor->ReleaseStudy();
}

// Edits a study under its lock. The lock is taken only when activation does not already hold it,
// and needLock remembers this, so that the unlock at the end gives back just what was taken here
// and a writable active study stays locked.
void TRQComponentContainer::RQStudyManagerEditStudy(bool& edited, const CSafePtr<CStudy>& study,
                                                    const CSafePtr<CPatient>& patient)
{
    auto* editor = dynamic_cast<IRQStudyEditor*>(StudyEditor.get());
    if (!editor || !Database) {
        return;
    }
    const bool needLock = !IsWritableActiveStudy(StudyManager.get(), study);
    if (needLock && !Database->LockStudy(study)) {
        Message(*this, "Study cannot be edited because it has been locked.", rqmtInformation, rqmbOK);
        return;
    }
    try {
        editor->SetPatient(patient);
        editor->SetStudy(study);
        // A refused write puts the study back as it was before the editor
        // ran, so the lists never show values that were not stored.
        const std::string before = study.Get() ? study->GetXml() : std::string();
        // Three outcomes: a cancelled editor gives edited false without a database write, an
        // accepted and written study gives true, and an accepted but refused one gives false and
        // gets its earlier XML back.
        const bool accepted = editor->Execute();
        edited = accepted && Database->UpdateStudy(study);
        if (accepted && !edited && study.Get()) {
            study->SetXml(before);
        }
        editor->ReleaseStudy();
    } catch (...) {
        if (needLock) {
            Database->UnlockStudy(study);
        }
        throw;
    }
    if (needLock) {
        Database->UnlockStudy(study);
    }
    if (edited && IsActiveStudy(StudyManager.get(), study)) {
        UpdateStudyStatusBar(study);
    }
}

// Gives back the lock kept by a delete or move question, and does nothing when none is kept. An
// empty study stands for whichever lock is kept; otherwise the guids must match, so finishing an
// operation on one study does not drop the lock kept for another.
void TRQComponentContainer::ReleaseQuestionStudyLock(const CSafePtr<CStudy>& study)
{
    if (!QuestionStudyLock.Get()) {
        return;
    }
    if (study.Get() && StudyGuidText(QuestionStudyLock) != StudyGuidText(study)) {
        return;
    }
    // The member is emptied before the unlock, so a call made while UnlockStudy runs, or after it
    // threw, finds no lock and does not unlock twice.
    CSafePtr<CStudy> locked = QuestionStudyLock;
    QuestionStudyLock.Reset();
    if (Database) {
        Database->UnlockStudy(locked);
    }
}

// Asks the user and, on yes, makes sure that a lock is held until RQStudyManagerDeleteStudy has
// run. A yes still ends with allow false when the study cannot be locked.
void TRQComponentContainer::RQStudyManagerAllowDeleteStudy(bool& allow, const CSafePtr<CStudy>& study,
                                                           const CSafePtr<CPatient>& patient)
{
    (void)patient;
    // A question left without its operation gives its lock back first.
    ReleaseQuestionStudyLock(CSafePtr<CStudy>());
    std::string text = Translate("Are you sure you want to delete the study?");
    TRQMsgDlgType type = rqmtConfirmation;
    // The warning needs both the captured status and DicomMode. It is independent of the
    // open-study text below, so the question can grow by two lines.
    if (study.Get() && SameText(study->GetValue("status"), "captured") && State && State->DicomMode) {
        text += "\r\n" + Translate("Some of the images has not been stored yet.");
        type = rqmtWarning;
    }
    if (FormManager && FormManager->IsStudyOpen(StudyGuidText(study))) {
        text += "\r\n" + Translate("All images in this study will also be deleted.");
    }
    IRQMessageDialogs* messages = Components.Messages;
    // Without message dialogs the answer counts as no, so nothing is deleted unasked.
    allow = messages && messages->ShowMessageDialog(text, type, rqmbYesNo) == rqmrYes;
    if (!allow) {
        return;
    }
    if (!IsWritableActiveStudy(StudyManager.get(), study)) {
        allow = Database && Database->LockStudy(study);
        if (!allow) {
            Message(*this, "Study is locked and cannot be deleted.", rqmtInformation, rqmbOK);
            return;
        }
        // Kept only when the lock was taken here. The lock of a writable active study belongs to
        // its activation and goes back in RQStudyManagerStudyDeactivated, so it must not land in
        // QuestionStudyLock.
        QuestionStudyLock = study;
    }
}

void TRQComponentContainer::RQStudyManagerDeleteStudy(bool& deleted, const CSafePtr<CStudy>& study,
                                                      const CSafePtr<CPatient>& patient)
{
    (void)patient;
    try {
        // The study's forms are closed before the database delete; if CloseStudyForms gives false
        // or there is no form manager, the study is not deleted.
        if (FormManager && FormManager->CloseStudyForms(StudyGuidText(study))) {
            deleted = Database && Database->DeleteStudy(study);
            UpdatePatientHasImages();
        } else {
            deleted = false;
        }
    } catch (...) {
        ReleaseQuestionStudyLock(study);
        throw;
    }
    // Reached after a delete and after a refusal alike, while the catch block covers exceptions.
    // When the question took no lock, the call finds QuestionStudyLock empty and does nothing.
    ReleaseQuestionStudyLock(study);
}

void TRQComponentContainer::RQStudyManagerAllowMoveStudy(bool& allow, const CSafePtr<CStudy>& study,
                                                         const CSafePtr<CPatient>& patient)
{
    (void)patient;
    // A lock left from an abandoned question goes back first, since QuestionStudyLock can hold
    // only one study.
    ReleaseQuestionStudyLock(CSafePtr<CStudy>());
    // An open study blocks the move outright, while the delete question only mentions it and
    // leaves the closing to the delete itself.
    allow = !(FormManager && FormManager->IsStudyOpen(StudyGuidText(study)));
    if (!allow) {
        Message(*this, "Study cannot be moved. All images belonging to this study must be closed first.",
                rqmtInformation, rqmbOK);
        return;
    }
    if (!IsWritableActiveStudy(StudyManager.get(), study)) {
        allow = Database && Database->LockStudy(study);
        if (!allow) {
            Message(*this, "Study is locked and cannot be moved.", rqmtInformation, rqmbOK);
            return;
        }
        QuestionStudyLock = study;
    }
}

// Middle step of a move, between its question and RQStudyManagerMoveStudy. The lock is passed on
// to the move only when a different patient was selected; cancelling, choosing the same patient,
// having no search dialog or an exception gives it back at once.
void TRQComponentContainer::RQStudyManagerGetMoveToPatient(CSafePtr<CPatient>& target, bool& selected,
                                                           const CSafePtr<CStudy>& study,
                                                           const CSafePtr<CPatient>& patient)
{
    selected = false;
    try {
        if (PatientSearch) {
            PatientSearch->SetMode(1);
            selected = PatientSearch->Execute();
            if (selected) {
                target = PatientSearch->GetPatient();
                // Choosing the present owner counts as no selection: target and selected are reset
                // together, so the two answers agree.
                if (GuidText(target) == GuidText(patient)) {
                    target.Reset();
                    selected = false;
                    Message(*this, "Study already belongs to selected patient.", rqmtWarning, rqmbOK);
                }
            } else {
                target.Reset();
            }
            PatientSearch->ReleasePatient();
        } else {
            target.Reset();
        }
    } catch (...) {
        ReleaseQuestionStudyLock(study);
        throw;
    }
    // The move ends here: its lock goes back.
    if (!selected) {
        ReleaseQuestionStudyLock(study);
    }
}

void TRQComponentContainer::RQStudyManagerMoveStudy(bool& moved, const CSafePtr<CStudy>& study,
                                                    const CSafePtr<CPatient>& current, const CSafePtr<CPatient>& target)
{
    (void)current;
    try {
        moved = Database && Database->TransferStudy(study, target);
        // Thumbnails and the has-images state change only after the transfer worked; a refused one
        // leaves the views as they are.
        if (moved) {
            ClearStudySeriesFromFMSThumbnails(study);
            UpdatePatientHasImages();
        }
    } catch (...) {
        ReleaseQuestionStudyLock(study);
        throw;
    }
    ReleaseQuestionStudyLock(study);
}

// With a patient, the given study is updated directly and, on success, the worklist as well.
// Without one, the study is read anew by its guid and that object is updated; the worklist is not
// told in this case.
void TRQComponentContainer::RQStudyManagerUpdateStudyStatus(bool& updated, const CSafePtr<CStudy>& study,
                                                            const CSafePtr<CPatient>& patient)
{
    if (!Database) {
        updated = false;
        return;
    }
    if (patient.Get()) {
        // The database interface of this program keeps no flag for a
        // caller that holds the study's lock: the study alone is passed.
        updated = Database->UpdateStudyStatus(study);
        if (updated && StudyPeriphery.Worklist) {
            StudyPeriphery.Worklist->UpdateStudyStatus(study);
        }
        return;
    }
    CSafePtr<CStudy> found;
    if (Database->GetStudy(StudyGuidText(study), found) && found.Get()) {
        updated = Database->UpdateStudyStatus(found);
    } else {
        updated = false;
    }
}

void TRQComponentContainer::RQStudyManagerGetStudyStatusByUnsavedImages(bool& result, const CSafePtr<CStudy>& study,
                                                                        const CSafePtr<CPatient>& patient)
{
    (void)study;
    (void)patient;
    result = true;
}

void TRQComponentContainer::RQStudyManagerAllowCleanUp(bool& allow, const CSafePtr<CPatient>& patient)
{
    (void)patient;
    IRQMessageDialogs* messages = Components.Messages;
    allow = messages && messages->ShowMessageDialog(
                            Translate("Are you sure you want to delete all studies that are already stored?"),
                            rqmtConfirmation, rqmbYesNo) == rqmrYes;
}

void TRQComponentContainer::RQStudyManagerStudyStatusChanged(const std::string& oldStatus, const std::string& newStatus,
                                                             const CSafePtr<CStudy>& study)
{
    (void)oldStatus;
    (void)newStatus;
    // The status bar's panels describe the active study, so a status change in another study must
    // not write to them.
    if (IsActiveStudy(StudyManager.get(), study)) {
        UpdateStudyStatusBar(study);
    }
}

void TRQComponentContainer::RQStudyManagerUsableButtonsChanged() { UpdateEnabledActions(); }

void TRQComponentContainer::RQStudyEditorAllowStudyUID(const std::string& studyGuid, bool& allowed,
                                                       const std::string& uid, const CSafePtr<CPatient>& patient)
{
    allowed = Database && Database->AllowStudySaveWithUID(studyGuid, uid, patient);
}

// Runs ClearSeriesFromFMSThumbnails for the series of a study with the active patient. False means
// that the series could not be read or that at least one clearing failed; RQStudyManagerMoveStudy
// does not look at the result.
bool TRQComponentContainer::ClearStudySeriesFromFMSThumbnails(const CSafePtr<CStudy>& study)
{
    std::list<CSafePtr<CImageSeries>> list;
    if (!Database || !Database->GetSeries(list, study, true, false)) {
        return false;
    }
    CSafePtr<CPatient> active = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
    bool ok = true;
    for (const CSafePtr<CImageSeries>& series : list) {
        if (series.Get()) {
            // The call has to stand left of ok: with the operands swapped, the first failure would
            // keep the remaining series from being cleared.
            ok = ClearSeriesFromFMSThumbnails(series->GetGuid().GetString(), active) && ok;
        }
    }
    return ok;
}
