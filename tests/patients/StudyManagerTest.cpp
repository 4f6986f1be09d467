/*
 * Tests TRQStudyManager through the event handlers an owner would install, with no window behind
 * it. The fixture turns those handlers into a fake database and a list of event names, so a test
 * can compare the exact order in which the manager asks, activates, deactivates and deletes. Most
 * tests set the patient first, which reads the study list and activates a study, then empty the
 * log and run one operation. They check the returned value, the logged events, the active study
 * and the row count together, because a wrong order can still end in the right final state. One
 * test stands apart and runs the rule for unsaved images on a bare study.
 */
#include "patients/StudyManager.h"

#include <gtest/gtest.h>

#include "patients/PatientEditorMessageRecorder.h"
#include "patients/PatientTestSupport.h"

namespace study_manager_test {

namespace {

// Every call makes a new record, and the tests rely on its having its own GUID. The description
// doubles as the short name that the event log prints, so keep it unique within one test.
TStudyPtr MakeStudy(const std::string& creator, const std::string& status, const std::string& description = "")
{
    TStudyPtr study(new CStudy());
    study->SetValue("creator", creator);
    study->SetValue("status", status);
    study->SetValue("short_description", description);
    return study;
}

// Gives "-" for an empty pointer, so "no active study" can be told from an active study whose
// description is empty.
std::string Desc(const TStudyPtr& study) { return study.Get() ? study->GetValue("short_description") : "-"; }

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string Upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A study manager whose owner records every event ("name:study") and answers
// from the fixture's flags; the database is the list of studies.
struct ManagerFixture : ::testing::Test {
    TPatientMessageRecorder messages;
    TRQStudyManager manager;
    std::vector<std::string> log;
    TStudyList database;
    // The three answer flags are read when an event fires, not when the handlers are installed, so
    // a test can change them between two calls on the manager.
    bool allowActivation = true;
    bool deleteAnswer = true;
    bool moveAnswer = true;
    // Keyed by description because the handlers receive copies of the studies, whose addresses
    // differ from those of the fixture's records.
    std::map<std::string, bool> statusAnswer;  // by description; default true
    CSafePtr<CPatient> patient = MakePatient("Adams");
    // The creator "default" is what marks this record as the default study; its waiting status and
    // its place in the list play no part in that.
    TStudyPtr def = MakeStudy("default", "waiting", "def");
    TStudyPtr a = MakeStudy("user", "stored", "a");
    TStudyPtr b = MakeStudy("user", "captured", "b");

    ManagerFixture()
    {
        // Returns texts unchanged, so the tests can compare messages and hints with the literal
        // source strings.
        manager.Translate = [](const std::string& text) { return text; };
        // The default study sits in the middle on purpose: a manager that simply took the first
        // study would activate "a" and fail the first test.
        database = {a, def, b};
        manager.OnGetStudies = [this](void*, TStudyList& studies, bool& ok, CSafePtr<CPatient>) {
            log.push_back("get");
            // The flag arrives as true, so a handler that leaves it alone reports a successful
            // read.
            EXPECT_TRUE(ok);
            // Fresh records each time, as a database read gives.
            for (const TStudyPtr& s : database) {
                studies.push_back(TStudyPtr(new CStudy(*s)));
            }
        };
        // Both flags arrive as true: a silent handler would allow the activation, but read-only.
        // This one clears the read-only flag, which is why the first test expects a writable
        // active study.
        manager.OnAllowStudyActivation = [this](void*, bool& allow, bool& readOnly, TStudyPtr s, CSafePtr<CPatient>) {
            EXPECT_TRUE(allow);
            EXPECT_TRUE(readOnly);
            log.push_back("allow:" + Desc(s));
            allow = allowActivation;
            readOnly = false;
        };
        manager.OnStudyActivated = [this](void*, bool, TStudyPtr s, CSafePtr<CPatient>) {
            log.push_back("activated:" + Desc(s));
        };
        manager.OnStudyDeactivated = [this](void*, bool, TStudyPtr s, CSafePtr<CPatient>) {
            log.push_back("deactivated:" + Desc(s));
        };
        // Replaced in some tests by handlers that leave the flag untouched or answer by
        // description.
        manager.OnDeleteStudy = [this](void*, bool& deleted, TStudyPtr s, CSafePtr<CPatient>) {
            log.push_back("delete:" + Desc(s));
            deleted = deleteAnswer;
        };
        manager.OnUpdateStudyStatus = [this](void*, bool& updated, TStudyPtr s, CSafePtr<CPatient>) {
            log.push_back("status:" + Desc(s));
            // A description missing from the map counts as a verified status, so tests list just
            // the studies that must fail.
            auto it = statusAnswer.find(Desc(s));
            updated = it == statusAnswer.end() ? true : it->second;
        };
    }

    std::string Active() const { return Desc(manager.GetActiveStudy()); }
    // Joins the entries with single spaces and empties the log, so each call reports just the
    // events since the previous one. Tests also call it without using the result, to drop the
    // events of their setup.
    std::string Log()
    {
        std::string text;
        for (const std::string& entry : log) {
            text += (text.empty() ? "" : " ") + entry;
        }
        log.clear();
        return text;
    }
};


// The first list read must pick the default study, and a second read that still contains it must
// not disturb the activation.
TEST_F(ManagerFixture, FirstRefreshActivatesTheDefaultAndASecondFiresNothing)
{
    manager.SetPatient(patient);
    EXPECT_EQ(Log(), "get allow:def activated:def");
    EXPECT_EQ(Active(), "def");
    EXPECT_EQ(manager.GetRows().Count(), 3);
    EXPECT_TRUE(manager.GetActiveStudyReadOnly() == false);

    // Kept to compare addresses later. The second read delivers new copies, so equal pointers
    // prove that the manager put its existing active record into the new list instead of the fresh
    // copy.
    TStudyPtr active = manager.GetActiveStudy();
    EXPECT_TRUE(manager.Refresh());
    EXPECT_EQ(Log(), "get");
    // The list entry of the active study is the active study's own record.
    TStudyPtr listed;
    ASSERT_TRUE(manager.GetStudy(StudyGuidText(active), listed));
    EXPECT_EQ(listed.Get(), active.Get());
    EXPECT_EQ(manager.GetActiveStudy().Get(), active.Get());
    // The same patient again changes nothing.
    manager.SetPatient(patient);
    EXPECT_EQ(Log(), "");
}

// Covers the fallback when the list has no default study, and the loss of the active study between
// two reads.
TEST_F(ManagerFixture, WithoutDefaultTheFirstStudyIsActivatedAndAGoneActiveIsDeactivated)
{
    database = {a, b};
    manager.SetPatient(patient);
    EXPECT_EQ(Log(), "get allow:a activated:a");
    // Study "a" disappears from the database while it is active. The next refresh must deactivate
    // it before it asks about "b", so that two studies are never active at once.
    database = {b};
    manager.Refresh();
    EXPECT_EQ(Log(), "get deactivated:a allow:b activated:b");
    // Releasing the patient deactivates the study and empties the rows, without reading the list
    // again.
    manager.ReleasePatient();
    EXPECT_EQ(Log(), "deactivated:b");
    EXPECT_EQ(Active(), "-");
    EXPECT_EQ(manager.GetRows().Count(), 0);
}

// The old study is deactivated before the owner is asked about the new one. A refusal therefore
// leaves nothing active: the manager goes back neither to the old study nor to the default.
TEST_F(ManagerFixture, RefusedActivationLeavesNoStudyActive)
{
    manager.SetPatient(patient);
    Log();
    allowActivation = false;
    EXPECT_FALSE(manager.Activate(StudyGuidText(a)));
    EXPECT_EQ(Log(), "deactivated:def allow:a");
    EXPECT_EQ(Active(), "-");
    EXPECT_FALSE(manager.GetActiveStudyReadOnly());
}

// GUIDs are compared without regard to letter case. A case-sensitive comparison would take the
// active study for another one and fire a needless deactivation and activation.
TEST_F(ManagerFixture, ActivatingTheActiveStudyInOtherLetterCaseChangesNothing)
{
    manager.SetPatient(patient);
    Log();
    EXPECT_TRUE(manager.Activate(Upper(StudyGuidText(manager.GetActiveStudy()))));
    EXPECT_EQ(Log(), "");
    // A GUID that is not in the list returns false before any event fires, so the current study
    // stays active.
    EXPECT_FALSE(manager.Activate("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(Log(), "");
}

// The study is switched away before its deletion, so the owner is never asked to delete the active
// one. The status is checked first of all, while the study is still active.
TEST_F(ManagerFixture, DeletingTheActiveStudyActivatesTheDefaultFirstAndAFailureReactivates)
{
    manager.SetPatient(patient);
    manager.Activate(StudyGuidText(a));
    Log();
    deleteAnswer = false;
    EXPECT_FALSE(manager.DeleteOne(StudyGuidText(a)));
    // Read in three parts: the status check, the switch from "a" to the default, and after the
    // failed delete the switch back. The way back asks for permission again, so a refusal there is
    // possible too.
    EXPECT_EQ(Log(), "status:a deactivated:a allow:def activated:def delete:a deactivated:def allow:a activated:a");
    EXPECT_EQ(Active(), "a");

    deleteAnswer = true;
    EXPECT_TRUE(manager.DeleteOne(StudyGuidText(a)));
    EXPECT_EQ(Log(), "status:a deactivated:a allow:def activated:def delete:a");
    EXPECT_EQ(Active(), "def");
    // The rows and the study list are separate views of the same data, and a successful delete has
    // to shorten both from three to two.
    EXPECT_EQ(manager.GetRows().Count(), 2);
    EXPECT_EQ(manager.GetStudies().size(), 2u);

    // The default study is never deleted, and no event fires.
    EXPECT_FALSE(manager.DeleteOne(StudyGuidText(def)));
    EXPECT_EQ(Log(), "");
    // The expected list holds just this one text, so the failed delete earlier in the test left no
    // message in it.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Default study cannot be deleted."}));
}

// Handlers that never touch their result flag must count as a failure, since the flag starts as
// false. Otherwise a study could vanish from the list while the owner still has it.
TEST_F(ManagerFixture, SilentDeleteAndMoveHandlersMoveNothing)
{
    manager.SetPatient(patient);
    manager.OnDeleteStudy = [this](void*, bool&, TStudyPtr s, CSafePtr<CPatient>) { log.push_back("delete:" + Desc(s)); };
    // Choosing the target patient and moving the study are two separate events. Here the choice
    // succeeds, so the failure below comes from the move handler alone.
    manager.OnGetMoveToPatient = [this](void*, CSafePtr<CPatient>& target, bool& got, TStudyPtr, CSafePtr<CPatient>) {
        EXPECT_FALSE(got);
        target = MakePatient("Baker");
        got = true;
    };
    manager.OnMoveStudy = [this](void*, bool&, TStudyPtr s, CSafePtr<CPatient>, CSafePtr<CPatient>) {
        log.push_back("move:" + Desc(s));
    };
    Log();
    EXPECT_FALSE(manager.DeleteOne(StudyGuidText(b)));
    EXPECT_FALSE(manager.MoveOne(StudyGuidText(b)));
    EXPECT_EQ(manager.GetRows().Count(), 3);
    // A failed delete or move makes the study the active one.
    EXPECT_EQ(Active(), "b");
    manager.OnMoveStudy = [this](void*, bool& moved, TStudyPtr, CSafePtr<CPatient>, CSafePtr<CPatient> target) {
        EXPECT_EQ(target->GetValue("last_name"), "Baker");
        moved = true;
    };
    // Study "b" is active at this point, after the failures above. Moving it away shortens the
    // list from three to two and brings the default back as the active study.
    EXPECT_TRUE(manager.MoveOne(StudyGuidText(b)));
    EXPECT_EQ(manager.GetRows().Count(), 2);
    EXPECT_EQ(Active(), "def");
}

// An explicit deactivation has no fallback: unlike a delete or a move, it does not activate the
// default study afterwards.
TEST_F(ManagerFixture, DeactivatingTheActiveDefaultLeavesNoStudyActive)
{
    manager.SetPatient(patient);
    Log();
    TStudyPtr active = manager.GetActiveStudy();
    EXPECT_TRUE(manager.DeactivateStudy(active));
    EXPECT_EQ(Log(), "deactivated:def");
    EXPECT_EQ(Active(), "-");
}

// Clean-up has three outcomes to count: deleted, failed, and ignored because the status could not
// be verified. A study that is verified but must be kept, such as the captured "b", enters none of
// the counts.
TEST_F(ManagerFixture, CleanUpCountsAndItsThreeLineMessage)
{
    TStudyPtr c = MakeStudy("user", "verified", "c");
    TStudyPtr d = MakeStudy("user", "stored", "d");
    TStudyPtr w = MakeStudy("user", "waiting", "w");
    database = {def, a, b, c, d, w};
    manager.SetPatient(patient);
    // Only "a" and "w" fail the status check; "b", "c" and "d" pass it by default.
    statusAnswer = {{"a", false}, {"w", false}};
    manager.OnDeleteStudy = [this](void*, bool& deleted, TStudyPtr s, CSafePtr<CPatient>) {
        EXPECT_TRUE(deleted == false);  // a silent handler deletes nothing
        log.push_back("delete:" + Desc(s));
        // Everything but "d" can be deleted, which gives the message its single error.
        deleted = Desc(s) != "d";
    };
    Log();
    manager.CleanUp();
    // From the last row to the first: the waiting and the stored "a" are not
    // verified (ignored), "d" fails, "c" goes, captured "b" stays.
    EXPECT_EQ(Log(), "get status:w status:d delete:d status:c delete:c status:b status:a");
    // One combined message is shown for the whole run, not one for each study. The log above also
    // has no activation after the failure of "d", where a failed single delete would make the
    // study active.
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Text,
              "1 studies were deleted.\r\n1 studies could not be deleted because of errors.\r\n"
              "2 studies were ignored because their status could not be verified.");
    // Six studies were listed and "c" alone was deleted, which leaves five.
    EXPECT_EQ(manager.GetRows().Count(), 5);

    // Without a status handler nothing is deleted and all but the default
    // are ignored (the clean-up reads the list again: the fake database
    // still holds all six).
    manager.OnUpdateStudyStatus = nullptr;
    // The message of the first run must go, or the comparison below would find two texts.
    messages.Shown.clear();
    manager.CleanUp();
    // The line about errors is left out because its count is zero, while the first line stays and
    // changes its wording to "No studies".
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"No studies were deleted.\r\n5 studies were ignored "
                                                          "because their status could not be verified."}));
}

// The question comes before the list is read: the log holds "ask" and no "get". A refusal ends the
// clean-up without any message.
TEST_F(ManagerFixture, CleanUpAsksTheOwnerFirst)
{
    manager.SetPatient(patient);
    manager.OnAllowCleanUp = [this](void*, bool& allow, CSafePtr<CPatient>) {
        EXPECT_TRUE(allow);
        log.push_back("ask");
        allow = false;
    };
    Log();
    manager.CleanUp();
    EXPECT_EQ(Log(), "ask");
    EXPECT_TRUE(messages.Shown.empty());
}

// A reported 2 turns verified, stored and empty statuses into captured. A reported 3 turns
// verified and waiting into stored but leaves captured alone, so captured is never raised to
// stored. The other reported values in the table, 0, 1, 4 and 5, change nothing.
TEST(StudyUnsavedImages, StatusRuleTable)
{
    struct Case {
        const char* Current;
        int Reported;
        const char* Expected;
    };
    const Case cases[] = {
        {"verified", 2, "captured"}, {"verified", 3, "stored"},  {"stored", 2, "captured"},
        {"captured", 3, "captured"}, {"captured", 4, "captured"}, {"stored", 4, "stored"},
        {"waiting", 3, "stored"},    {"", 2, "captured"},        {"waiting", 1, "waiting"},
        {"stored", 0, "stored"},     {"verified", 5, "verified"}, {"verified", 4, "verified"},
    };
    for (const Case& c : cases) {
        CStudy study;
        study.SetValue("status", c.Current);
        ApplyUnsavedStatusRule(c.Reported, study);
        // The streamed text names the failing pair, since all cases share this one line.
        EXPECT_EQ(study.GetValue("status"), c.Expected) << c.Current << " with " << c.Reported;
    }
}

// The status event must follow a real change of status, not a change of spelling.
TEST_F(ManagerFixture, StatusChangeOnlyInLetterCaseIsNoChange)
{
    manager.SetPatient(patient);
    std::vector<std::string> changes;
    manager.OnStudyStatusChanged = [&](void*, const std::string& from, const std::string& to, TStudyPtr) {
        changes.push_back(from + ">" + to);
    };
    // Study "a" starts as "stored", so this differs in its first letter alone.
    std::string next = "Stored";
    manager.OnUpdateStudyStatus = [&](void*, bool& updated, TStudyPtr s, CSafePtr<CPatient>) {
        // The handler edits the record it is given. The manager has to compare the status before
        // and after the call to find out whether it changed.
        s->SetValue("status", next);
        updated = true;
    };
    EXPECT_TRUE(manager.UpdateOneStatus(StudyGuidText(a)));
    EXPECT_TRUE(changes.empty());
    next = "verified";
    EXPECT_TRUE(manager.UpdateOneStatus(StudyGuidText(a)));
    // The old status is reported as "Stored", the spelling left by the first update, so that
    // update did reach the record although no event fired.
    EXPECT_EQ(changes, std::vector<std::string>({"Stored>verified"}));
    EXPECT_EQ(manager.GetRows().FindRow(StudyGuidText(a))->Status, 4);
    // An unknown GUID is asked about with an empty patient and a bare record.
    CSafePtr<CPatient> asked = patient;
    std::string askedGuid;
    manager.OnUpdateStudyStatus = [&](void*, bool& updated, TStudyPtr s, CSafePtr<CPatient> p) {
        asked = p;
        askedGuid = StudyGuidText(s);
        updated = false;
    };
    const std::string unknown = "12345678-1234-1234-1234-123456789abc";
    EXPECT_FALSE(manager.UpdateOneStatus(unknown));
    EXPECT_EQ(asked.Get(), nullptr);
    EXPECT_TRUE(SameGuidText(askedGuid, unknown));
}

// The flag decides what happens to a study that is not in the list; a listed one is replaced
// either way.
TEST_F(ManagerFixture, UpdateStudyReplacesTheRecordOrAddsWhenAsked)
{
    manager.SetPatient(patient);
    Log();
    // A copy keeps the GUID of "b", and this is what makes it a replacement and not a new study.
    TStudyPtr changed(new CStudy(*b));
    changed->SetValue("short_description", "b2");
    EXPECT_TRUE(manager.TakeInStudy(changed, false));
    TStudyPtr held;
    ASSERT_TRUE(manager.GetStudy(StudyGuidText(b), held));
    // The manager holds the very record passed in, not a copy, and its row points to the same one.
    // Later edits through the caller's pointer are therefore visible in the manager.
    EXPECT_EQ(held.Get(), changed.Get());
    EXPECT_EQ(manager.GetRows().FindRow(StudyGuidText(b))->Study.Get(), changed.Get());

    TStudyPtr fresh = MakeStudy("import", "waiting", "new");
    // The GUID is unknown and adding is not asked for, so the call fails and the list stays at
    // three.
    EXPECT_FALSE(manager.TakeInStudy(fresh, false));
    EXPECT_EQ(manager.GetStudies().size(), 3u);
    EXPECT_TRUE(manager.TakeInStudy(fresh, true));
    EXPECT_EQ(manager.GetStudies().size(), 4u);
    EXPECT_EQ(manager.GetRows().Count(), 4);
    // Neither touches the active study.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Active(), "def");
}

// The owner supplies the record through an event; the manager lists it and, if ActivateNewStudy is
// set, activates it.
TEST_F(ManagerFixture, NewStudyIsListedAndActivatedUnlessSwitchedOff)
{
    manager.SetPatient(patient);
    EXPECT_FALSE(manager.CreateStudy());  // no handler
    manager.OnGetNewStudy = [&](void*, TStudyPtr& study, bool& created, CSafePtr<CPatient>) {
        EXPECT_FALSE(created);
        study = MakeStudy("user", "waiting", "n");
        created = true;
    };
    Log();
    EXPECT_TRUE(manager.CreateStudy());
    // The switch goes straight from the default to the new study, and no "get" appears: the new
    // row is added without another read of the database.
    EXPECT_EQ(Log(), "deactivated:def allow:n activated:n");
    manager.ActivateNewStudy = false;
    EXPECT_TRUE(manager.CreateStudy());
    EXPECT_EQ(Log(), "");
    // Both new studies are called "n", so this line cannot tell them apart. The empty log above is
    // what shows that the second one was not activated.
    EXPECT_EQ(Active(), "n");
    // Three studies from the database plus the two created ones.
    EXPECT_EQ(manager.GetRows().Count(), 5);
}

// Building the hint must be read-only. Looking up a missing child with a call that adds it would
// silently change the patient's data.
TEST_F(ManagerFixture, HintNamesTheOriginAndReadsWorklistItemsWithoutChangingTheStudy)
{
    TStudyPtr wl = MakeStudy("worklist", "waiting", "wl");
    CXmlTreeNode& node = wl->GetXmlNode();
    tXmlTreeNodePtr& items = node.GetOrAddChild("worklist_items");
    // The item is left without a dicom_item child, the case in which a careless lookup would
    // create one.
    items->AppendChild("worklist_item");
    // Taken after the worklist item was added, so it is the state that must survive.
    const std::string before = wl->GetXml();
    database = {wl};
    manager.SetPatient(patient);
    const TRQStudyInfoContainer* row = manager.GetRows().Items(0);
    ASSERT_NE(row, nullptr);
    // A search from the end limited to position 0 tests whether the text starts with this prefix.
    // The modality line appears although the item holds no data.
    EXPECT_EQ(row->HintText.rfind("Imported from worklist\r\nWorklist items:\r\nModality: ", 0), 0u) << row->HintText;
    EXPECT_EQ(row->WorklistItemCount, 1);
    // The listed record gained no empty dicom_item.
    TStudyPtr listed = manager.GetStudies().front();
    EXPECT_EQ(listed->GetXmlNode().GetChild("worklist_items")->GetChild("worklist_item")->GetChild("dicom_item").Get(),
              nullptr);
    EXPECT_EQ(wl->GetXml(), before);
}

// No patient is set and no window maker is installed. Asking for visibility then has no effect,
// and GetVisible must report the real state, not the requested one.
TEST_F(ManagerFixture, WindowlessManagerOffersOnlyColumnsAndVisibilityNeedsAWindowMaker)
{
    EXPECT_EQ(manager.GetUsableButtons(), StudyButtonBit(IRQStudyManager::smbColumns));
    EXPECT_EQ(manager.GetSelectedStudyGuid(), "");
    manager.SetVisible(true);
    EXPECT_FALSE(manager.GetVisible());
}

}  // namespace

}  // namespace study_manager_test
