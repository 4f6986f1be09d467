/*
 * Drives the action handler's patient, study and import routines through fakes that write into one
 * shared journal. Because every fake adds to the same list, comparing it fixes the order of calls
 * across components as well as the calls themselves. Flags in the fakes choose the answers, such
 * as a refused lock, a cancelled editor or an exception. PatientRoutinesFixture connects them all,
 * and tests clear the journal between steps to look at one call alone.
 */
#include "shell/RQActionHandler.h"

#include "database/FMSeries.h"
#include "database/PatientFunctions.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/CapturePorts.h"

#include "RoutineFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The folder database as far as the patient and study routines ask it.
class CPatientDatabase : public TRQLiteDatabase {
public:
    explicit CPatientDatabase(std::vector<std::string>& journal) : Journal(journal) {}
    bool LockPatient(CSafePtr<CPatient>) override
    {
        Journal.push_back("lock-patient");
        return PatientLock;
    }
    bool LockStudy(CSafePtr<CStudy>) override
    {
        Journal.push_back("lock-study");
        return StudyLock;
    }
    bool UnlockStudy(CSafePtr<CStudy>) override
    {
        Journal.push_back("unlock-study");
        return true;
    }
    bool UpdateStudy(CSafePtr<CStudy>) override
    {
        Journal.push_back("update-study");
        // The entry is written before the exception, so the journal shows that the update was
        // attempted.
        if (ThrowOnUpdate) {
            throw std::runtime_error("connection lost");
        }
        return true;
    }
    std::vector<std::string>& Journal;
    bool PatientLock = true;
    bool StudyLock = true;
    bool ThrowOnUpdate = false;
};

// Plays the user in the patient editor: Answer is the button pressed, New makes the editor produce
// a patient of its own, and SavesPatient tells whether the data were saved.
class CRecordingPatientEditor : public IRQPatientEditor {
public:
    explicit CRecordingPatientEditor(std::vector<std::string>& journal) : Journal(journal) {}
    void SetEditorMode(TRQPatientEditorMode mode) override { Journal.push_back("editor-mode:" + std::to_string(mode)); }
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Patient = patient;
        // A newly set patient starts unsaved, so a save in an earlier run cannot pass for one in
        // the next.
        Saved = false;
    }
    CSafePtr<CPatient> GetPatient() const override { return Patient; }
    bool Execute() override
    {
        Journal.push_back("editor");
        if (New) {
            Patient = CSafePtr<CPatient>(new CPatient());
        }
        Saved = SavesPatient;
        return Answer;
    }
    bool ReleasePatient() override
    {
        // Patient is kept on purpose, so a test can still compare it with the active patient after
        // the release.
        Journal.push_back("editor-release");
        return true;
    }
    bool GetSaved() const override { return Saved; }
    void SetReadOnly(bool) override {}
    std::vector<std::string>& Journal;
    CSafePtr<CPatient> Patient;
    bool Answer = true;
    bool New = false;
    bool SavesPatient = false;
    bool Saved = false;
};

class CRecordingStudyEditor : public IRQStudyEditor {
public:
    explicit CRecordingStudyEditor(std::vector<std::string>& journal) : Journal(journal) {}
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        // Tells only whether a patient was passed, as a form without a patient record hands over
        // none.
        Journal.push_back(std::string("study-editor-patient:") + (patient.Get() ? "yes" : "none"));
    }
    void SetStudy(const CSafePtr<CStudy>&) override {}
    bool Execute() override
    {
        Journal.push_back("study-editor");
        return Answer;
    }
    void ReleaseStudy() override { Journal.push_back("study-editor-release"); }
    std::vector<std::string>& Journal;
    bool Answer = true;
};

class CRecordingSearch : public IRQPatientSearch {
public:
    explicit CRecordingSearch(std::vector<std::string>& journal) : Journal(journal) {}
    void SetAutoSearchOnOpen(bool) override {}
    void SetAllowPatientEdit(bool) override {}
    void SetAllowSearchByImageDate(bool) override {}
    void SetDICOMMode(bool) override {}
    bool Execute() override
    {
        Journal.push_back("search:" + std::to_string(Mode));
        return true;
    }
    void SetMode(int mode) override { Mode = mode; }
    bool ReleasePatient() override
    {
        Journal.push_back("search-release");
        return true;
    }
    std::vector<std::string>& Journal;
    // Starts at a value that no test expects, so "search:0" proves that mode 0 was set.
    int Mode = -1;
};

class CRecordingImageDialog : public IRQImageDialog {
public:
    explicit CRecordingImageDialog(std::vector<std::string>& journal) : Journal(journal) {}
    void SetReadOnly(bool) override {}
    void SetShowExportButton(bool) override {}
    void SetShowStoreButton(bool) override {}
    void SetDICOMMode(bool) override {}
    void SetVisibleRows(const std::vector<std::string>&) override {}
    bool Execute(const CSafePtr<CPatient>& patient) override
    {
        // The pause is read while the dialog is running, which is the only moment the temporary
        // value can be seen. Without a Pause function the entry ends in -1.
        Journal.push_back(std::string("image-dialog:") + (patient.Get() ? "patient" : "none") + ":" +
                          std::to_string(Pause ? Pause() : -1));
        return true;
    }
    void SetToothPreselection(int number, int quadrant) override
    {
        Journal.push_back("tooth:" + std::to_string(number) + "," + std::to_string(quadrant));
    }
    std::vector<std::string>& Journal;
    std::function<int()> Pause;
};

class CRecordingIntraDialog : public IRQIntraCaptureDialog {
public:
    explicit CRecordingIntraDialog(std::vector<std::string>& journal) : Journal(journal) {}
    // A null template means that nothing was selected in the dialog.
    CSafePtr<CFMSTemplate> GetSelectedTemplate() const override { return CSafePtr<CFMSTemplate>(); }
    void ReleaseTemplates() override { Journal.push_back("release-templates"); }
    std::vector<std::string>& Journal;
};

// Acts as an importer that finds exactly one image. It first logs the settings it was given and
// then reports the image during Execute, so the handler has to assign criteria, patient, study and
// callback beforehand.
class CRecordingImporter : public IRQQuickImporter {
public:
    explicit CRecordingImporter(std::vector<std::string>& journal) : Journal(journal) {}
    void Execute() override
    {
        // Optional parts are added only when set. For example, ":patient:study" at the end proves
        // that both were passed.
        Journal.push_back("quick-import:" + ImportPath + ":" + std::to_string(Criteria.MinSizeValue) + "-" +
                          std::to_string(Criteria.MaxSizeValue) + ":" + std::to_string(Criteria.MaxFileCount) +
                          (Criteria.DeleteAfterImport ? ":delete" : "") +
                          (Patient.Get() ? ":patient" : "") + (Study.Get() ? ":study" : ""));
        CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        // Written after the callback has returned, so all it does comes earlier in the journal.
        Journal.push_back(std::string("opened:") + (OnImageImported(series, image) ? "yes" : "no"));
    }
    std::vector<std::string>& Journal;
};

// The file manager's imports as the routines reach them.
class CImportingFiles : public IRQFileManagerActions {
public:
    explicit CImportingFiles(std::vector<std::string>& journal) : Journal(journal) {}
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Journal.push_back(std::string("files-patient:") + (patient.Get() ? "yes" : "none"));
    }
    void SetStudy(const CSafePtr<CStudy>& study) override
    {
        Journal.push_back(std::string("files-study:") + (study.Get() ? "yes" : "none"));
    }
    void ReleasePatient() override { Journal.push_back("files-release"); }
    std::string GetExportFolder() const override { return std::string(); }
    void SetExportFolder(const std::string&) override {}
    bool QuickExport(const std::vector<IRQDocumentForm*>&, bool) override { return true; }
    bool ImportFullMouthSeries() override { return Import("fms"); }
    bool ImportVTSeries() override { return Import("vt"); }
    bool ImportImageStack() override { return Import("stack"); }
    bool ImportImages(unsigned options) override { return Import("images:" + std::to_string(options)); }
    std::vector<std::string>& Journal;

private:
    // Common end of the four imports: logs which one ran and reports success.
    bool Import(const std::string& what)
    {
        Journal.push_back("import:" + what);
        return true;
    }
};

// The handler with the database-space check answered by the test.
class CSpaceHandler : public TRQActionHandler {
public:
    using TRQActionHandler::TRQActionHandler;
    bool CheckDatabaseSpace() override { return SpaceLeft; }
    bool SpaceLeft = true;
};

// Starts with a patient and a study active, locks granted and editors confirmed, so a test sets
// only what differs. Callbacks for single features, such as the hint pause or the importer, are
// assigned by the test that needs them.
struct PatientRoutinesFixture {
    PatientRoutinesFixture()
    {
        components.FormManager = &manager;
        components.Database = &database;
        components.Messages = &messages;
        components.State = &state;
        components.StudyManager = &studies;
        components.PatientList = &patients;
        components.PatientSearch = &search;
        components.ImageDialog = &imageDialog;
        components.IntraCaptureDialog = &intraDialog;
        components.Routines.PatientEditor = &patientEditor;
        components.Routines.StudyEditor = &studyEditor;
        components.Routines.FileManager = &files;
        components.Routines.UpdateStudyStatusBar = [this](const CSafePtr<CStudy>& study) {
            journal.push_back(std::string("status-bar:") + (study.Get() ? "study" : "none"));
        };
        components.Routines.UpdateStudyDateFromSeries = [this](const CSafePtr<CImageSeries>&,
                                                               const CSafePtr<CStudy>& study) {
            journal.push_back(std::string("study-date:") + (study.Get() ? "study" : "none"));
        };
        handler.OnError = [this](TRQActionHandler*, TRQError& error) {
            // Only the name of the failing function is logged, so the tests do not depend on the
            // wording of an error.
            journal.push_back("error:" + error.ErrorMessage.Function);
        };
        studies.Active = MakeStudy();
        patients.Active = MakePatient();
    }
    // The first form becomes the active one, and an empty list leaves no form active. The forms
    // belong to the test and are not copied.
    void Open(std::initializer_list<CRoutineForm*> forms)
    {
        area.Forms.assign(forms.begin(), forms.end());
        area.Active = area.Forms.empty() ? nullptr : area.Forms.front();
    }
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Searching backwards from position 0 can match only at the start, so the prefix "import:"
        // finds "import:vt" but not "quick-import:/scans".
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(found),
                     [&prefix](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        return found;
    }

    // Has to stay ahead of the fakes: members are built in the order of declaration, and the fakes
    // keep a reference to this list.
    std::vector<std::string> journal;
    CFakeArea area;
    CFakeMetrics metrics;
    CRoutineFactory factory{area, journal};
    TRQFormManager manager{&area, &factory, &metrics};
    CPatientDatabase database{journal};
    CJournalMessages messages{journal};
    TRQState state;
    CRoutineStudyManager studies{journal};
    CRoutinePatientList patients{journal};
    CRecordingSearch search{journal};
    CRecordingImageDialog imageDialog{journal};
    CRecordingIntraDialog intraDialog{journal};
    CRecordingPatientEditor patientEditor{journal};
    CRecordingStudyEditor studyEditor{journal};
    CImportingFiles files{journal};
    TRQShellComponents components;
    // Built before the constructor body fills in components, so the tests rely on the handler
    // reading that object when a routine runs.
    CSpaceHandler handler{components};
};

TEST(OpenImage, TheDialogRunsForTheActivePatientWithLongHintsAndNoToothChosen)
{
    PatientRoutinesFixture f;
    // A local variable takes the place of the application's setting. It must read 1800000 while
    // the dialog is open and be back at 2500 afterwards.
    int pause = 2500;
    f.components.Routines.GetHintHidePause = [&] { return pause; };
    f.components.Routines.SetHintHidePause = [&](int value) { pause = value; };
    f.imageDialog.Pause = [&] { return pause; };
    f.handler.ExecuteOpenImage();
    // The tooth preselection is reset before the dialog starts, so a tooth chosen earlier does not
    // carry over.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"tooth:0,0", "image-dialog:patient:1800000"}));
    EXPECT_EQ(pause, 2500);
}

TEST(OpenPatient, ARefusedCloseStopsTheSearchAMultiPatientListClosesNothing)
{
    PatientRoutinesFixture f;
    f.patients.CloseAnswer = false;
    f.handler.ExecuteOpenPatient();
    // The search never opened, because the patients already open could not be closed.
    EXPECT_EQ(f.journal, std::vector<std::string>{"close-all"});

    f.journal.clear();
    // CloseAnswer is still false, yet the search now runs: with several patients allowed, the list
    // is not asked to close at all.
    f.patients.MultiPatient = true;
    f.handler.ExecuteOpenPatient();
    EXPECT_EQ(f.journal, (std::vector<std::string>{"search:0", "search-release"}));
}

TEST(NewPatient, TheNewPatientOpensLockedOrReadOnlyWithTheNotice)
{
    // The lock is tried before the patient is added, as its result decides how the patient is
    // opened. A failed lock does not stop the routine but leads to read-only mode with a message
    // after the patient was added.
    for (bool locked : {true, false}) {
        PatientRoutinesFixture f;
        // The editor replaces its patient with a new one during Execute, and that object has to
        // end up in the list.
        f.patientEditor.New = true;
        f.database.PatientLock = locked;
        f.handler.ExecuteNewPatient();
        std::vector<std::string> expected{"close-all", "editor-mode:0", "editor", "lock-patient",
                                          locked ? "add-patient:locked:active" : "add-patient:unlocked:active"};
        if (!locked) {
            expected.push_back("message:Patient has been locked and will be opened in read-only mode.");
        }
        expected.push_back("editor-release");
        EXPECT_EQ(f.journal, expected);
        // Compares addresses: the list must hold the very object the editor created.
        EXPECT_EQ(f.patients.Active.Get(), f.patientEditor.Patient.Get());
    }
}

TEST(NewPatient, ACancelledEditorOrARefusedCloseAddsNoPatient)
{
    PatientRoutinesFixture f;
    f.patientEditor.Answer = false;
    f.handler.ExecuteNewPatient();
    // The open patients are closed before the editor appears, so this step has already happened
    // when the user cancels. Neither a lock nor a release follows the cancel.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"close-all", "editor-mode:0", "editor"}));
    f.journal.clear();
    f.patients.CloseAnswer = false;
    f.handler.ExecuteNewPatient();
    // A refused close ends the routine before the editor is even given its mode.
    EXPECT_EQ(f.journal, std::vector<std::string>{"close-all"});
}

TEST(EditPatient, ASavedPatientUpdatesTheToothChartAndTheCaptureName)
{
    PatientRoutinesFixture f;
    std::vector<std::string> updates;
    f.components.Routines.SetStatusViewMapType = [&](bool child) { updates.push_back(child ? "child" : "adult"); };
    f.components.Routines.SetCapturePatientName = [&](const TRQPatientName&) { updates.push_back("capture-name"); };
    // Marks the patient as having a child's chart, so the expected "child" must come from the
    // patient's data and not from a default.
    SetToothMapType(true, f.patients.Active);
    f.patientEditor.SavesPatient = true;
    f.handler.ExecuteEditPatient();
    // An existing patient is edited without closing, locking or adding anything to the list.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"editor-mode:2", "editor", "editor-release"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"child", "capture-name"}));

    updates.clear();
    // Confirmed but not saved: the answer of the editor alone must not trigger the updates.
    f.patientEditor.SavesPatient = false;
    f.handler.ExecutePatientInfo();
    EXPECT_TRUE(updates.empty());
    // The information view uses the same editor as editing and differs by its mode, 3 instead of
    // 2.
    EXPECT_EQ(f.Entries("editor-mode:").back(), "editor-mode:3");
}

TEST(PatientInfo, AnUnknownPatientHasNoInformation)
{
    PatientRoutinesFixture f;
    SetUnknownPatient(f.patients.Active->GetXmlNode(), true);
    f.handler.ExecutePatientInfo();
    // The message is the only entry, so the editor was never opened.
    EXPECT_EQ(f.journal, std::vector<std::string>{"message:Patient information is not available."});
    // Editing is still offered.
    f.journal.clear();
    f.handler.ExecuteEditPatient();
    EXPECT_EQ(f.journal.front(), "editor-mode:2");
}

TEST(ClosePatient, TheActivePatientIsClosed)
{
    PatientRoutinesFixture f;
    f.handler.ExecuteClosePatient();
    // The patient is passed by guid, and closing one patient does not go through the routine that
    // closes all.
    EXPECT_EQ(f.journal, std::vector<std::string>{"close-patient:" + f.patients.Active->GetGuid().GetString()});
}

// Only the active study that is not read-only is edited without a lock of its own. In the other
// two cases the lock is taken before the editor opens and returned after the editor has been
// released.
TEST(StudyInfo, TheLockProtocolDependsOnWhetherTheStudyIsTheWritableActiveOne)
{
    struct Case {
        const char* Name;
        bool ActiveStudy;
        bool ReadOnly;
        std::vector<std::string> Expected;
    };
    const std::vector<std::string> editing{"study-editor-patient:yes", "study-editor", "update-study",
                                           "study-editor-release"};
    // Takes the first list by value and returns the extended copy, so the shared "editing" steps
    // stay unchanged for the other cases.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The unlock comes before the study manager is told of the change. The status bar is refreshed
    // only for the active study, so the last case ends without that entry.
    const Case cases[] = {
        {"writable active", true, false, join(editing, {"manager-update-study:active", "status-bar:study"})},
        {"read-only active", true, true,
         join(join({"lock-study"}, editing), {"unlock-study", "manager-update-study:active", "status-bar:study"})},
        {"another study", false, false,
         join(join({"lock-study"}, editing), {"unlock-study", "manager-update-study:other"})},
    };
    for (const Case& c : cases) {
        PatientRoutinesFixture f;
        f.studies.ReadOnly = c.ReadOnly;
        CRoutineForm form("a", f.journal);
        // The second branch makes a separate record, which therefore is not the active study even
        // though one is still set.
        form.StudyRecord = c.ActiveStudy ? f.studies.Active : MakeStudy();
        form.PatientRecord = f.patients.Active;
        f.Open({&form});
        f.handler.ExecuteStudyInfo();
        EXPECT_EQ(f.journal, c.Expected) << c.Name;
    }
}

TEST(StudyInfo, ALockedStudyGivesTheMessageACancelUpdatesNothingAnExceptionUnlocks)
{
    PatientRoutinesFixture f;
    CRoutineForm form("a", f.journal);
    form.StudyRecord = MakeStudy();
    f.Open({&form});
    f.database.StudyLock = false;
    f.handler.ExecuteStudyInfo();
    // After a failed lock there is nothing to undo, so neither an unlock nor an editor entry may
    // appear.
    EXPECT_EQ(f.journal,
              (std::vector<std::string>{"lock-study", "message:Study cannot be edited because it has been locked."}));

    f.journal.clear();
    f.database.StudyLock = true;
    f.studyEditor.Answer = false;
    f.handler.ExecuteStudyInfo();
    // The cancel leaves out "update-study" and the study manager, but the editor is still released
    // and the lock returned. The entry "none" appears because this form has no patient record.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"lock-study", "study-editor-patient:none", "study-editor",
                                                   "study-editor-release", "unlock-study"}));

    f.journal.clear();
    f.studyEditor.Answer = true;
    // The database now throws after the user has confirmed, in the middle of the steps protected
    // by the lock.
    f.database.ThrowOnUpdate = true;
    f.handler.ExecuteStudyInfo();
    // Exactly one unlock: the exception must neither skip it nor cause a second one.
    EXPECT_EQ(f.Entries("unlock-study").size(), 1u);
    EXPECT_EQ(f.Entries("error:"), std::vector<std::string>{"error:ExecuteStudyInfo"});
    // A failed update is not announced to the study manager.
    EXPECT_TRUE(f.Entries("manager-update-study").empty());
}

TEST(StudyInfo, OnlyASingleImageFormEditsItsStudy)
{
    for (TRQFormKind kind : {rqfkImageStack, rqfkFMS, rqfkProjSeries, rqfkRecoSeries}) {
        PatientRoutinesFixture f;
        CRoutineForm form("a", f.journal, kind);
        // The form has the active study, so the empty journal is due to its kind and not to a
        // missing record.
        form.StudyRecord = f.studies.Active;
        f.Open({&form});
        f.handler.ExecuteStudyInfo();
        EXPECT_TRUE(f.journal.empty()) << kind;
    }
}

TEST(ImageStored, TheMarkIsSavedEvenUnchangedAndTheStudyStatusFollows)
{
    PatientRoutinesFixture f;
    CRoutineForm form("a", f.journal);
    form.Study = "study-9";
    f.Open({&form});
    f.handler.ExecuteImageStored();
    f.handler.ExecuteImageNotStored();
    // The save option is part of the entry, so an ordinary save would not match. The mark is set
    // before the save, and the study's status is refreshed after it.
    const std::string save = "save:a:" + std::to_string(rqfsForce);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"stored:1", save, "study-status:study-9", "stored:0", save,
                                                   "study-status:study-9"}));
}

TEST(CreateEmptyFMS, TheCaptureDialogGivesBackItsTemplatesAfterwards)
{
    PatientRoutinesFixture f;
    // Left empty, so the routine is also shown to end properly when there is no template to offer.
    std::vector<CSafePtr<CFMSTemplate>> offered;
    f.manager.OnGetTemplateList = [&](std::vector<CSafePtr<CFMSTemplate>>& templates) {
        f.journal.push_back("templates");
        templates = offered;
    };
    f.handler.ExecuteCreateEmptyFMS();
    // The templates are given back as the very last step, after the list was requested exactly
    // once.
    EXPECT_EQ(f.journal.back(), "release-templates");
    EXPECT_EQ(f.Entries("templates").size(), 1u);
}

TEST(Imports, EachKindRestrictsTheImportToItsOwnTypeBit)
{
    // Kind 0 sets no bit and so does not restrict the type. From kind 1 on the bit is 1 shifted
    // left by kind + 1: kind 1 gives 0x04, kind 3 gives 0x10 and kind 6 gives 0x80.
    const unsigned expected[] = {0x00, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    for (int kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(TRQActionHandler::ImportTypeOption(kind), expected[kind]) << kind;
        PatientRoutinesFixture f;
        f.handler.ImportImage(kind);
        // The option appears as a decimal number, so kind 3 is logged as "import:images:16".
        // Patient and study are set before the import and released after it.
        EXPECT_EQ(f.journal,
                  (std::vector<std::string>{"files-patient:yes", "files-study:yes",
                                            "import:images:" + std::to_string(expected[kind]), "files-release"}))
            << kind;
    }
}

TEST(Imports, EachImportRunsForThePatientAndStudyUnlessTheSpaceCheckRefuses)
{
    struct Case {
        // A pointer to a member function lets one loop run the three routines, which differ only
        // in the import they call.
        void (TRQActionHandler::*Routine)();
        const char* Import;
    };
    const Case cases[] = {{&TRQActionHandler::ExecuteImportFMS, "import:fms"},
                          {&TRQActionHandler::ExecuteImportVTSeries, "import:vt"},
                          {&TRQActionHandler::ExecuteImportImageStack, "import:stack"}};
    for (const Case& c : cases) {
        PatientRoutinesFixture f;
        (f.handler.*c.Routine)();
        EXPECT_EQ(f.journal,
                  (std::vector<std::string>{"files-patient:yes", "files-study:yes", c.Import, "files-release"}));
        EXPECT_FALSE(f.state.CaptureRefused);

        f.journal.clear();
        f.handler.SpaceLeft = false;
        (f.handler.*c.Routine)();
        // The space check comes first: on a refusal not even the patient is passed to the file
        // manager, so there is nothing to release.
        EXPECT_TRUE(f.journal.empty());
        // The refusal is also kept in the shared state, which was still false after the successful
        // run above.
        EXPECT_TRUE(f.state.CaptureRefused);
    }
}

TEST(Imports, DicomWithPatientDataClosesThePatientsFirstInSinglePatientMode)
{
    PatientRoutinesFixture f;
    // The argument 0 imports without patient data, so the open patient may stay and only the DICOM
    // option is set.
    f.handler.ImportDICOMImage(0);
    EXPECT_EQ(f.Entries("import:"), std::vector<std::string>{"import:images:" + std::to_string(rqioDICOM)});
    EXPECT_TRUE(f.Entries("close-all").empty());

    f.journal.clear();
    // With patient data the open patients must be closed first. If that is refused, the user gets
    // a message and no import runs.
    f.patients.CloseAnswer = false;
    f.handler.ImportDICOMImage(1);
    EXPECT_EQ(f.journal,
              (std::vector<std::string>{
                  "close-all", "message:Import with patient data can only be done when all patients are closed."}));

    f.journal.clear();
    // The list would still refuse to close, but it is no longer asked, and the import goes ahead
    // with both options combined.
    f.patients.MultiPatient = true;
    f.handler.ImportDICOMImage(1);
    EXPECT_TRUE(f.Entries("close-all").empty());
    EXPECT_EQ(f.Entries("import:"),
              std::vector<std::string>{"import:images:" + std::to_string(rqioDICOM | rqioWithPatientData)});
}

TEST(QuickImport, TheImporterTakesTheSettingsAndEachImageIsStoredAndOpened)
{
    PatientRoutinesFixture f;
    // Each value is different, so a setting that landed in the wrong field would show in the
    // importer's entry.
    f.components.Routines.GetQuickImportSettings = [](TRQQuickImportSettings& settings) {
        settings.ImportPath = "/scans";
        settings.MinSizeValue = 10;
        settings.MaxSizeValue = 900;
        settings.MaxFileCount = 7;
        settings.DeleteAfterImport = true;
        return true;
    };
    f.components.Routines.CreateQuickImporter = [&] { return std::make_unique<CRecordingImporter>(f.journal); };
    f.components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image,
                                                   const CSafePtr<CImageSeries>& series) {
        // Gives "all" only if patient, image and series were all passed.
        f.journal.push_back(std::string("store:") + (patient.Get() && image.Get() && series.Get() ? "all" : "part"));
    };
    f.handler.ExecuteQuickImport();
    const std::string studyGuid = f.studies.Active->GetGuid().GetString();
    // The image is stored before a form is created for it, and the study's status and date follow.
    // "opened:yes" comes last because the importer logs it after the callback has returned.
    EXPECT_EQ(f.journal,
              (std::vector<std::string>{"quick-import:/scans:10-900:7:delete:patient:study", "store:all", "create-form:1",
                                        "study-status:" + studyGuid, "study-date:study", "opened:yes"}));

    f.journal.clear();
    f.handler.SpaceLeft = false;
    f.handler.ExecuteQuickImport();
    // Without space no importer runs, so the whole routine leaves no trace.
    EXPECT_TRUE(f.journal.empty());
}

TEST(QuickImport, AFailingStepEndsTheOthersSilently)
{
    PatientRoutinesFixture f;
    f.components.Routines.StoreCapturedImage = [](const CSafePtr<CPatient>&, const CSafePtr<CImage>&,
                                                  const CSafePtr<CImageSeries>&) {
        throw std::runtime_error("log full");
    };
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    // Calls the import callback directly, without an importer. The exception must not leave it but
    // turn into the answer false.
    EXPECT_FALSE(f.handler.QuickImporterImageImported(CSafePtr<CImageSeries>(new CImageSeries(CGuid())), image));
    // The first step failed, so no form was created and no status updated. There is no "error:"
    // entry either, although the fixture listens for errors.
    EXPECT_TRUE(f.journal.empty());
}

}  // namespace
