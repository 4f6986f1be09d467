// The container's answers to the study manager and the study editor: the lock
// protocol, the questions before a delete or a move (and the lock they take
// being given back however the operation ends), new and edited studies, the
// status updates, the image dialog on a study and the drop of images.

#include <gtest/gtest.h>

#include "HandlerFixture.h"
#include "coretal/Clock.h"
#include "settings/DateTimeConv.h"

namespace study_manager_events_test {

using namespace handlertest;

namespace {

// Keeps just the date and the status of each call, one entry per call, so the size counts the
// updates and a cleared bar reads as "|".
struct CStudyBar : IRQStudyStatusBar {
    void SetStudyPanels(const std::string& date, const std::string&, const std::string& status,
                        const std::string&) override
    {
        Panels.push_back(date + "|" + status);
    }
    std::vector<std::string> Panels;
};

// The prefixes keep both setters apart in one ordered log; clearing the capture target therefore
// shows as "guid:" and "text:" with nothing after them.
struct CStudyCapture : IRQStudyCapture {
    void SetStudyGuid(const std::string& guid) override { Log.push_back("guid:" + guid); }
    void SetStudyDescription(const std::string& text) override { Log.push_back("text:" + text); }
    std::vector<std::string> Log;
};

struct CStudyWorklist : IRQStudyWorklist {
    void UpdateStudyStatus(const CSafePtr<CStudy>&) override { ++Updates; }
    int Updates = 0;
};

// Stands in for the study editor. The creator hands it over as an IRQComponent, so the editor and
// event interfaces sit on the same object. The log shows the order in which a handler sets up,
// runs and releases the editor.
class CStudyEditorFake : public IRQComponent, public IRQStudyEditor, public IRQStudyEditorEvents {
public:
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Log.push_back(patient.Get() ? "patient" : "no-patient");
    }
    void SetStudy(const CSafePtr<CStudy>& study) override
    {
        Study = study;
        Log.push_back("study");
    }
    bool Execute() override
    {
        Log.push_back("execute");
        // The edit runs before the answer is returned and whatever that answer is, like a user who
        // types first and then accepts or cancels.
        if (Edit && Study.Get()) {
            Edit(*Study);
        }
        return Answer;
    }
    // What the user changes in the study before the editor closes.
    std::function<void(CStudy&)> Edit;
    void ReleaseStudy() override
    {
        Log.push_back("release");
        Study.Reset();
    }
    CSafePtr<CStudy> Study;
    bool Answer = true;
    std::vector<std::string> Log;
};

// A state whose capture flag a test may raise.
class CCaptureState : public TRQState {
public:
    void SetCapturing(bool value) { SetFlag(12, value); }
};

// Extends the common fixture with a study status bar, a study editor fake and one patient with one
// study. The study is neither active nor stored in the database fake at the start; tests opt into
// that with MakeActive or StoredStudies.
struct CStudyFixture : CHandlerFixture {
    CStudyFixture()
    {
        container.StudyStatusBar = &bar;
        container.Creators.StudyEditor = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto e = std::make_unique<CStudyEditorFake>();
            // The raw pointer has to be taken before the move below, which passes ownership to the
            // container.
            studyEditor = e.get();
            return std::unique_ptr<IRQComponent>(std::move(e));
        };
        // Runs the creator above. studyEditor is null until this call, and the tests use it
        // without a check.
        container.CreateStudyEditor();
        patient = CSafePtr<CPatient>(new CPatient());
        study = CSafePtr<CStudy>(new CStudy(patient->GetGuid()));
        study->SetValue("short_description", "Upper jaw");
    }
    std::string Guid() const { return study->GetGuid().GetString(); }
    // The study manager's active study, writable or read-only.
    void MakeActive(bool readOnly)
    {
        // Sets just what the fake manager reports. No activation event is fired, so no LockStudy
        // call gets into the database log and tests can compare that log from its beginning.
        studies->ActiveGuid = Guid();
        studies->ReadOnly = readOnly;
    }
    // Keeps the database calls whose name contains "Study", so that calls about patients or images
    // do not disturb the expected sequences.
    std::vector<std::string> StudyCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : database->Calls) {
            if (call.find("Study") != std::string::npos) {
                calls.push_back(call);
            }
        }
        return calls;
    }
    // A form showing an image of the study.
    CFakeForm* OpenFormOfStudy()
    {
        auto form = std::make_unique<CFakeForm>(rqfkImage);
        // The study guid on the form is what ties it to the study when the handlers look for open
        // images.
        form->Study = Guid();
        // The area gets a raw pointer while the forms vector owns the object, so the form stays
        // valid after this method returns.
        area.Forms.push_back(form.get());
        forms.push_back(std::move(form));
        return forms.back().get();
    }

    CStudyBar bar;
    CStudyEditorFake* studyEditor = nullptr;
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    std::vector<std::unique_ptr<CFakeForm>> forms;
};

// Compares whole names: "UpdateStudy" does not count an "UpdateStudyStatus" entry.
int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace

TEST(StudyManagerEvents, ActivationLocksAndDeactivationUnlocksUnlessReadOnly)
{
    struct Case {
        bool lockAnswer;
        bool readOnly;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        CStudyFixture f;
        CStudyCapture capture;
        f.container.StudyPeriphery.Capture = &capture;
        f.database->StudyLockAnswer = c.lockAnswer;
        // readOnly starts as the opposite of the expected value, so the check fails if the handler
        // leaves it untouched. The same trick is used for other output arguments in these tests.
        bool allow = false, readOnly = !c.readOnly;
        f.studies->OnAllowStudyActivation(f.studies, allow, readOnly, f.study, f.patient);
        EXPECT_TRUE(allow);
        EXPECT_EQ(readOnly, c.readOnly);

        f.studies->OnStudyActivated(f.studies, readOnly, f.study, f.patient);
        f.studies->OnStudyDeactivated(f.studies, readOnly, f.study, f.patient);
        // A refused lock does not stop the activation, it turns it into a read-only one. As no
        // lock was obtained, the deactivation has none to give back and UnlockStudy must be
        // missing.
        const std::vector<std::string> expected =
            c.readOnly ? std::vector<std::string>{"LockStudy"} : std::vector<std::string>{"LockStudy", "UnlockStudy"};
        EXPECT_EQ(f.StudyCalls(), expected);
        // Activation passes the study's guid and description to the capture side; deactivation
        // empties both again, so later captures are not tied to the closed study.
        EXPECT_EQ(capture.Log, std::vector<std::string>({"guid:" + f.Guid(), "text:Upper jaw", "guid:", "text:"}));
        ASSERT_EQ(f.bar.Panels.size(), 2u);
        EXPECT_EQ(f.bar.Panels.back(), "|");
    }
}

TEST(StudyManagerEvents, EditingTakesALockOnlyWhenTheStudyIsNotTheWritableActiveOne)
{
    struct Case {
        const char* name;
        bool active;
        bool readOnly;
        bool lockAnswer;
        bool editorAnswer;
        std::vector<std::string> calls;
        bool edited;
        bool message;
    } cases[] = {
        {"writable active", true, false, true, true, {"UpdateStudy"}, true, false},
        {"read-only active", true, true, true, true, {"LockStudy", "UpdateStudy", "UnlockStudy"}, true, false},
        {"other study", false, false, true, true, {"LockStudy", "UpdateStudy", "UnlockStudy"}, true, false},
        {"other study, cancelled", false, false, true, false, {"LockStudy", "UnlockStudy"}, false, false},
        {"locked elsewhere", false, false, false, true, {"LockStudy"}, false, true},
    };
    // The writable active study already holds a lock from its activation, hence a bare
    // UpdateStudy. In the other rows the edit has to take its own lock and return it, even when
    // the editor is cancelled. If the lock is refused there is neither an update nor an unlock,
    // just the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStudyFixture f;
        if (c.active) {
            f.MakeActive(c.readOnly);
        }
        f.database->StudyLockAnswer = c.lockAnswer;
        f.studyEditor->Answer = c.editorAnswer;
        bool edited = false;
        f.studies->OnEditStudy(f.studies, edited, f.study, f.patient);
        EXPECT_EQ(f.StudyCalls(), c.calls);
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(f.MessageTexts(), c.message
                                        ? std::vector<std::string>{"Study cannot be edited because it has been locked."}
                                        : std::vector<std::string>{});
        // The status bar follows an edit of the active study only.
        EXPECT_EQ(f.bar.Panels.size(), c.edited && c.active ? 1u : 0u);
    }
}

TEST(StudyManagerEvents, TheDeleteQuestionGrowsWithUnstoredImagesAndOpenForms)
{
    struct Case {
        const char* name;
        const char* status;
        bool dicom;
        bool open;
        std::string text;
        TRQMsgDlgType type;
    } cases[] = {
        {"captured, DICOM, open", "captured", true, true,
         "Are you sure you want to delete the study?\r\nSome of the images has not been stored yet.\r\n"
         "All images in this study will also be deleted.",
         rqmtWarning},
        {"Captured in any case", "Captured", true, false,
         "Are you sure you want to delete the study?\r\nSome of the images has not been stored yet.", rqmtWarning},
        {"captured, normal mode, open", "captured", false, true,
         "Are you sure you want to delete the study?\r\nAll images in this study will also be deleted.",
         rqmtConfirmation},
        {"stored", "stored", true, false, "Are you sure you want to delete the study?", rqmtConfirmation},
    };
    // The two extra sentences have separate conditions. The one about unstored images needs DICOM
    // mode and the status "captured" in any letter case; the one about deleted images needs an
    // open form. The dialog type follows the first: row three has an open form but normal mode, so
    // it stays a confirmation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStudyFixture f;
        f.study->SetValue("status", c.status);
        f.container.GetState()->SetDicomMode(c.dicom);
        if (c.open) {
            f.OpenFormOfStudy();
        }
        f.messages.Answer = rqmrNo;
        // Starts as true so that the "no" has to be written back by the handler.
        bool allow = true;
        f.studies->OnAllowDeleteStudy(f.studies, allow, f.study, f.patient);
        EXPECT_FALSE(allow);
        ASSERT_EQ(f.messages.Messages.size(), 1u);
        EXPECT_EQ(f.messages.Messages[0].first, c.text);
        EXPECT_EQ(f.messages.Messages[0].second, c.type);
        // A "no" takes no lock.
        EXPECT_TRUE(f.StudyCalls().empty());
    }
}

TEST(StudyManagerEvents, TheLockOfTheDeleteQuestionIsGivenBackOnEveryPath)
{
    struct Case {
        const char* name;
        bool formsClose;
        bool deleteAnswer;
        bool deleted;
        std::vector<std::string> calls;
    } cases[] = {
        {"deleted", true, true, true, {"LockStudy", "DeleteStudy", "UnlockStudy"}},
        {"database refused", true, false, false, {"LockStudy", "DeleteStudy", "UnlockStudy"}},
        {"a form refused to close", false, true, false, {"LockStudy", "UnlockStudy"}},
    };
    // The lock spans two events: OnAllowDeleteStudy takes it after the "yes", and OnDeleteStudy
    // has to return it. That must hold for a finished delete, a refusal by the database and a form
    // that stays open, because otherwise the study would remain locked after the operation has
    // ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStudyFixture f;
        CFakeForm* form = f.OpenFormOfStudy();
        // With false the delete stops before the database is asked, which is why the third row has
        // no DeleteStudy between lock and unlock.
        form->CloseAnswer = c.formsClose;
        f.messages.Answer = rqmrYes;
        bool allow = false;
        f.studies->OnAllowDeleteStudy(f.studies, allow, f.study, f.patient);
        ASSERT_TRUE(allow);
        f.database->StudyWriteAnswer = c.deleteAnswer;
        bool deleted = !c.deleted;
        f.studies->OnDeleteStudy(f.studies, deleted, f.study, f.patient);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(f.StudyCalls(), c.calls);
    }
}

TEST(StudyManagerEvents, TheWritableActiveStudyIsDeletedUnderTheLockItAlreadyHas)
{
    CStudyFixture f;
    // The lock here dates from the activation. Taking a second one, or unlocking after the delete,
    // would show up as an additional entry in the call list below.
    f.MakeActive(false);
    f.messages.Answer = rqmrYes;
    bool allow = false, deleted = false;
    f.studies->OnAllowDeleteStudy(f.studies, allow, f.study, f.patient);
    f.studies->OnDeleteStudy(f.studies, deleted, f.study, f.patient);
    EXPECT_TRUE(allow);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(f.StudyCalls(), std::vector<std::string>({"DeleteStudy"}));
}

TEST(StudyManagerEvents, ALockedStudyIsNeitherDeletedNorMoved)
{
    CStudyFixture f;
    f.database->StudyLockAnswer = false;
    f.messages.Answer = rqmrYes;
    bool allow = true;
    f.studies->OnAllowDeleteStudy(f.studies, allow, f.study, f.patient);
    EXPECT_FALSE(allow);
    allow = true;
    f.studies->OnAllowMoveStudy(f.studies, allow, f.study, f.patient);
    EXPECT_FALSE(allow);
    // The order of the texts shows the order of steps: a delete asks the user first and tries the
    // lock after the "yes", while a move goes to the lock without a question.
    EXPECT_EQ(f.MessageTexts(), std::vector<std::string>({"Are you sure you want to delete the study?",
                                                          "Study is locked and cannot be deleted.",
                                                          "Study is locked and cannot be moved."}));
    // Neither attempt got a lock, so neither may release one; an unlock here would concern a lock
    // held by somebody else.
    EXPECT_EQ(Count(f.StudyCalls(), "UnlockStudy"), 0);
}

TEST(StudyManagerEvents, AQuestionLeftWithoutItsOperationGivesItsLockBackAtTheNextQuestion)
{
    CStudyFixture f;
    f.messages.Answer = rqmrYes;
    bool allow = false;
    // Answered with "yes", so the lock is now held, but the matching OnDeleteStudy is deliberately
    // left out.
    f.studies->OnAllowDeleteStudy(f.studies, allow, f.study, f.patient);
    CSafePtr<CStudy> other(new CStudy(f.patient->GetGuid()));
    // The question about another study finds the leftover lock and returns it before taking its
    // own. The expected order is lock, unlock, lock, so at most one question's lock is pending at
    // a time.
    f.studies->OnAllowMoveStudy(f.studies, allow, other, f.patient);
    EXPECT_EQ(f.StudyCalls(), std::vector<std::string>({"LockStudy", "UnlockStudy", "LockStudy"}));
}

TEST(StudyManagerEvents, AMoveNeedsClosedFormsAndGivesItsLockBackHoweverItEnds)
{
    {
        CStudyFixture f;
        f.OpenFormOfStudy();
        bool allow = true;
        f.studies->OnAllowMoveStudy(f.studies, allow, f.study, f.patient);
        EXPECT_FALSE(allow);
        EXPECT_EQ(f.MessageTexts(),
                  std::vector<std::string>(
                      {"Study cannot be moved. All images belonging to this study must be closed first."}));
        // The open form is noticed before the lock is tried, so there is nothing to give back. A
        // delete differs here: it mentions the open images in its question and closes the forms
        // itself.
        EXPECT_TRUE(f.StudyCalls().empty());
    }
    CSafePtr<CPatient> target(new CPatient());
    struct Case {
        const char* name;
        bool chooses;
        bool samePatient;
        bool transferAnswer;
        std::vector<std::string> calls;
        bool moved;
    } cases[] = {
        {"search cancelled", false, false, true, {"LockStudy", "UnlockStudy"}, false},
        {"own patient chosen", true, true, true, {"LockStudy", "UnlockStudy"}, false},
        {"moved", true, false, true, {"LockStudy", "TransferStudy", "UnlockStudy"}, true},
        {"database refused", true, false, false, {"LockStudy", "TransferStudy", "UnlockStudy"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStudyFixture f;
        // A null patient stands for a cancelled search. The own-patient row returns the very
        // patient the study belongs to, which the handler must refuse as a target.
        f.search->Answer = c.chooses ? (c.samePatient ? f.patient : target) : CSafePtr<CPatient>();
        f.database->StudyWriteAnswer = c.transferAnswer;
        bool allow = false;
        f.studies->OnAllowMoveStudy(f.studies, allow, f.study, f.patient);
        ASSERT_TRUE(allow);
        CSafePtr<CPatient> chosen;
        bool selected = false;
        // For a cancelled search and for the study's own patient the operation ends here, because
        // OnMoveStudy does not follow. This handler therefore has to return the lock taken by
        // OnAllowMoveStudy.
        f.studies->OnGetMoveToPatient(f.studies, chosen, selected, f.study, f.patient);
        EXPECT_EQ(f.search->Mode, 1);
        // The search is released after a cancel just as after a choice.
        EXPECT_EQ(f.search->Log, std::vector<std::string>({"Execute:1", "Release"}));
        // If a valid target were wrongly reported as not selected, this branch would be skipped
        // and the call check below would fail for lack of TransferStudy.
        if (selected) {
            EXPECT_EQ(chosen.Get(), target.Get());
            bool moved = false;
            f.studies->OnMoveStudy(f.studies, moved, f.study, f.patient, chosen);
            EXPECT_EQ(moved, c.moved);
        } else {
            EXPECT_EQ(chosen.Get(), nullptr);
        }
        EXPECT_EQ(f.StudyCalls(), c.calls);
        EXPECT_EQ(f.MessageTexts(), c.samePatient
                                        ? std::vector<std::string>{"Study already belongs to selected patient."}
                                        : std::vector<std::string>{});
    }
}

TEST(StudyManagerEvents, ANewStudyIsWaitingWithTheClockDateAndIsInsertedOnlyWhenTheEditorAccepts)
{
    // Declared outside the loop so that the fixed time holds for all the fixtures created in it.
    CManualClock clock;
    const long long seconds = 1709802930;  // a fixed moment; shown in local time
    clock.SetWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
    // The expected texts go through the same conversion to local time as the moment itself;
    // written-out dates would depend on the time zone of the machine running the test.
    const std::string date = DateToIsoText(UnixTimeToDateTime(seconds));
    const std::string time = TimeToIsoText(UnixTimeToDateTime(seconds));
    struct Case {
        bool editor;
        bool insert;
        bool created;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    // The second row cancels the editor, so InsertStudy must not be called at all. In the third
    // row the editor accepts and InsertStudy is called once but refused. Both have to end without
    // a study.
    for (const Case& c : cases) {
        CStudyFixture f;
        f.studyEditor->Answer = c.editor;
        f.database->StudyWriteAnswer = c.insert;
        // Passed in as a real object, so a null pointer afterwards proves that the handler dropped
        // the study that was not created.
        CSafePtr<CStudy> newStudy(new CStudy());
        bool created = !c.created;
        f.studies->OnGetNewStudy(f.studies, newStudy, created, f.patient);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(newStudy.Get() != nullptr, c.created);
        EXPECT_EQ(Count(f.StudyCalls(), "InsertStudy"), c.editor ? 1 : 0);
        // The patient is set before the study, and the release comes last in all three rows,
        // including the cancelled one.
        EXPECT_EQ(f.studyEditor->Log, std::vector<std::string>({"patient", "study", "execute", "release"}));
        // On failure newStudy is null, so its values may be read just in this case.
        if (c.created) {
            EXPECT_EQ(newStudy->GetValue("creator"), "user");
            EXPECT_EQ(newStudy->GetValue("status"), "waiting");
            EXPECT_EQ(newStudy->GetValue("date"), date);
            EXPECT_EQ(newStudy->GetValue("time"), time);
        }
    }
}

TEST(StudyManagerEvents, StatusUpdatesReachTheWorklistAndLookAStudyUpAgainWithoutPatient)
{
    CStudyFixture f;
    CStudyWorklist worklist;
    f.container.StudyPeriphery.Worklist = &worklist;
    bool updated = false;
    // With a patient given, the handler writes the status and tells the worklist, without needing
    // the study in StoredStudies.
    f.studies->OnUpdateStudyStatus(f.studies, updated, f.study, f.patient);
    EXPECT_TRUE(updated);
    EXPECT_EQ(worklist.Updates, 1);

    // Without a patient a study the database no longer has answers false.
    updated = true;
    // The guid is not in StoredStudies yet, so the lookup fails and the preset true must turn into
    // false.
    f.studies->OnUpdateStudyStatus(f.studies, updated, f.study, CSafePtr<CPatient>());
    EXPECT_FALSE(updated);
    f.database->StoredStudies[f.Guid()] = f.study;
    f.studies->OnUpdateStudyStatus(f.studies, updated, f.study, CSafePtr<CPatient>());
    EXPECT_TRUE(updated);
    // Of the three calls the first and the last reach the database; the failed lookup stops before
    // the update. The worklist count stays at 1, since the successful update without a patient
    // does not notify it.
    EXPECT_EQ(Count(f.StudyCalls(), "UpdateStudyStatus"), 2);
    EXPECT_EQ(worklist.Updates, 1);
}

TEST(StudyManagerEvents, SmallAnswers)
{
    CStudyFixture f;
    bool result = false;
    f.studies->OnGetStudyStatusByUnsavedImages(f.studies, result, f.study, f.patient);
    EXPECT_TRUE(result);

    f.messages.Answer = rqmrNo;
    bool allow = true;
    f.studies->OnAllowCleanUp(f.studies, allow, f.patient);
    EXPECT_FALSE(allow);
    f.messages.Answer = rqmrYes;
    // allow is still false from the refusal above, so a true here has to come from the handler.
    f.studies->OnAllowCleanUp(f.studies, allow, f.patient);
    EXPECT_TRUE(allow);
    EXPECT_EQ(f.MessageTexts().back(), "Are you sure you want to delete all studies that are already stored?");

    bool allowed = false;
    f.studyEditor->OnAllowStudyUID(f.studyEditor, f.Guid(), allowed, "1.2.3", f.patient);
    EXPECT_TRUE(allowed);
    // allowed is still true from the accepted UID, which makes the refusal visible.
    f.studyEditor->OnAllowStudyUID(f.studyEditor, f.Guid(), allowed, "refused", f.patient);
    EXPECT_FALSE(allowed);

    // The status bar follows a status change of the active study only.
    f.studies->OnStudyStatusChanged(f.studies, "waiting", "captured", f.study);
    EXPECT_TRUE(f.bar.Panels.empty());
    // Read-only is enough: the panels depend on the study being the active one, not on its being
    // writable.
    f.MakeActive(true);
    f.study->SetValue("status", "captured");
    f.studies->OnStudyStatusChanged(f.studies, "waiting", "captured", f.study);
    ASSERT_EQ(f.bar.Panels.size(), 1u);

    std::list<CSafePtr<CStudy>> list;
    bool ok = false;
    f.studies->OnGetStudies(f.studies, list, ok, f.PatientWithSeries());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(list.empty());
}

TEST(StudyManagerEvents, VisibilityChecksTheActionAndTheStudyButton)
{
    CStudyFixture f;
    f.container.Creators.ToolbarContainer = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQToolbarContainer>(new CFakeToolbars());
    };
    f.container.CreateToolbarContainer();
    // The cast is valid because the creator above builds a CFakeToolbars; change the two together.
    auto* created = static_cast<CFakeToolbars*>(f.container.Components.Toolbars);
    std::vector<bool> button;
    // Records each call in order, so the test can tell that both the showing and the hiding
    // reached the study button.
    f.container.StudyPeriphery.SetStudyButtonDown = [&](bool down) { button.push_back(down); };
    int enabledRequests = 0;
    f.container.OnGetEnabledActions = [&](TRQComponentContainer*, IRQDocumentForm*, TRQNameList&) {
        ++enabledRequests;
    };
    f.studies->Visible = true;
    f.studies->OnVisibilityChanged(true);
    EXPECT_TRUE(created->Checked["ActionToggleStudyManager"]);
    f.studies->Visible = false;
    f.studies->OnVisibilityChanged(false);
    // A change that did not come from the user leaves the check alone.
    EXPECT_TRUE(created->Checked["ActionToggleStudyManager"]);
    EXPECT_EQ(button, std::vector<bool>({true, false}));
    // Both changes ask for the enabled actions again, even the second one, which leaves the
    // toggle's check as it was.
    EXPECT_EQ(enabledRequests, 2);
}

TEST(StudyManagerEvents, TheImageDialogOpensOnAStudyExceptWhileCapturing)
{
    // Implements the general dialog interface with stubs and logs the calls of the study
    // interface. Opening on a study must go through SetPatientAndStudy and ExecuteDialog; the
    // Execute that takes just a patient leaves no trace in the log.
    class CStudyDialog : public IRQImageDialog, public IRQStudyImageDialog {
    public:
        void SetReadOnly(bool) override {}
        void SetShowExportButton(bool) override {}
        void SetShowStoreButton(bool) override {}
        void SetDICOMMode(bool) override {}
        void SetVisibleRows(const std::vector<std::string>&) override {}
        bool Execute(const CSafePtr<CPatient>&) override { return false; }
        void SetPatientAndStudy(const CSafePtr<CPatient>& p, const CSafePtr<CStudy>& s) override
        {
            Log.push_back(std::string("set:") + (p.Get() ? "p" : "-") + (s.Get() ? "s" : "-"));
        }
        void SetSelectTooth(int number, int quadrant) override
        {
            Log.push_back("tooth:" + std::to_string(number) + "/" + std::to_string(quadrant));
        }
        bool ExecuteDialog() override
        {
            // Reads the pause at the moment the dialog runs, so the log shows the value in force
            // while it is open, not the one before or after. Pause must be set by then, which the
            // creator does.
            Log.push_back("execute:" + std::to_string(*Pause));
            return true;
        }
        void Clear() override { Log.push_back("clear"); }
        std::vector<std::string> Log;
        int* Pause = nullptr;
    };
    CStudyFixture f;
    auto state = std::make_unique<CCaptureState>();
    // Taken before SetState receives the ownership; the test needs it to switch the flag later.
    CCaptureState* captureState = state.get();
    f.container.SetState(std::move(state));
    CStudyDialog* dialog = nullptr;
    int pause = 2500;
    f.container.Creators.ImageDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto d = std::make_unique<CStudyDialog>();
        dialog = d.get();
        d->Pause = &pause;
        return std::unique_ptr<IRQImageDialog>(std::move(d));
    };
    // Runs the creator, which also fills the dialog pointer used by the checks below.
    f.container.CreateImageDialog();
    // These two hooks give the container access to the local pause variable, the same one the
    // dialog fake reads.
    f.container.StudyPeriphery.GetHintHidePause = [&] { return pause; };
    f.container.StudyPeriphery.SetHintHidePause = [&](int value) { pause = value; };

    captureState->SetCapturing(true);
    f.studies->OnStudyDoubleClicked(f.studies, f.study, f.patient);
    // While capturing, the double click has no effect on the dialog at all: not even the patient
    // and study are handed over.
    EXPECT_TRUE(dialog->Log.empty());

    captureState->SetCapturing(false);
    f.studies->OnStudyDoubleClicked(f.studies, f.study, f.patient);
    // The tooth selection is reset to 0/0 before the dialog runs, and the dialog is cleared after
    // it. The pause is 1800000 during the run and back at 2500 afterwards, so the longer value
    // must not outlast the dialog.
    EXPECT_EQ(dialog->Log, std::vector<std::string>({"set:ps", "tooth:0/0", "execute:1800000", "clear"}));
    EXPECT_EQ(pause, 2500);
}

namespace {

// An image control inside a form, and the drag object that carries it.
struct COwned : IRQOwnedComponent {
    const IRQOwnedComponent* Owner = nullptr;
    IRQDocumentForm* Form = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return Owner; }
    IRQDocumentForm* AsDocumentForm() const override { return Form; }
};

// The owner is null, so the chain of the carrier itself leads nowhere. The form can be found just
// by going through GetControl first.
struct CCarrier : IRQControlDragObject {
    const IRQOwnedComponent* Control = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return nullptr; }
    const IRQOwnedComponent* GetControl() const override { return Control; }
};

// Accepts each drop and notes the source it was given. Changed holds the guids that the form
// reports as altered by the drop.
class CDropForm : public CFakeForm {
public:
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override
    {
        Sources.push_back(source);
        return true;
    }
    void DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& changed, const CSafePtr<CStudy>&,
                     const CSafePtr<CPatient>&) override
    {
        Sources.push_back(source);
        for (const std::string& guid : Changed) {
            changed.insert(guid);
        }
    }
    std::vector<const IRQOwnedComponent*> Sources;
    std::vector<std::string> Changed;
};

}  // namespace

TEST(StudyManagerEvents, ImagesDroppedOnAStudyGoThroughTheFormThatOwnsTheDraggedControl)
{
    CStudyFixture f;
    CDropForm form;
    form.Study = "f0-study";
    // "B-study" and "b-STUDY" differ in letter case alone and must count as one study, with the
    // first spelling kept. "a-study" comes last but one here and still has to be updated first; a
    // plain byte order would put the capital B ahead of it.
    form.Changed = {"B-study", "a-study", "b-STUDY"};
    f.area.Forms.push_back(&form);
    COwned formPart;
    formPart.Form = &form;
    COwned control;
    control.Owner = &formPart;
    CCarrier carrier;
    carrier.Control = &control;

    // A source that belongs to no form is refused and dropping it does nothing.
    COwned stray;
    // Starts as true, so the refusal has to be written by the handler.
    bool accept = true;
    f.studies->OnDragOverStudy(f.studies, &stray, accept, f.study, f.patient);
    EXPECT_FALSE(accept);
    f.studies->OnDragDropToStudy(f.studies, &stray, f.study, f.patient);
    EXPECT_TRUE(form.Sources.empty());

    // The carrier stands for the control it carries.
    f.studies->OnDragOverStudy(f.studies, &carrier, accept, f.study, f.patient);
    EXPECT_TRUE(accept);
    f.studies->OnDragDropToStudy(f.studies, &carrier, f.study, f.patient);
    // One entry comes from the drag-over and one from the drop. Both carry the inner control,
    // neither the carrier nor the part that owns the control.
    EXPECT_EQ(form.Sources, std::vector<const IRQOwnedComponent*>({&control, &control}));
    // The changed studies are updated once each, sorted without letter case;
    // an inactive form marks nothing.
    EXPECT_EQ(f.studies->Log, std::vector<std::string>({"Status:a-study", "Status:B-study"}));

    f.studies->Log.clear();
    // With the form active, the drop also marks the study that the form itself shows, f0-study,
    // after the status updates.
    f.area.Active = &form;
    f.studies->OnDragDropToStudy(f.studies, &carrier, f.study, f.patient);
    EXPECT_EQ(f.studies->Log, std::vector<std::string>({"Status:a-study", "Status:B-study", "Marked:f0-study"}));
}

TEST(StudyManagerEvents, ARefusedStudyWritePutsTheStudyBackAsItWas)
{
    for (bool written : {false, true}) {
        SCOPED_TRACE(written ? "written" : "refused");
        CStudyFixture f;
        f.study->SetValue("short_description", "before");
        // The editor accepts with the text already changed in the study. If the database then
        // refuses the write, the handler has to undo the change, or the study in memory would
        // differ from the stored one.
        f.studyEditor->Edit = [](CStudy& study) { study.SetValue("short_description", "after"); };
        f.database->StudyWriteAnswer = written;
        bool edited = false;
        f.studies->OnEditStudy(f.studies, edited, f.study, f.patient);
        EXPECT_EQ(edited, written);
        EXPECT_EQ(f.study->GetValue("short_description"), written ? "after" : "before");
    }
}

}  // namespace study_manager_events_test
