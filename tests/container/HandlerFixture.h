/*
 * Sets up a TRQComponentContainer so that handler tests can call it directly and read back what it
 * did. CHandlerFixture copies the sample files into a temporary folder, lets the database finish
 * its scan, installs creators that return fakes, and only then runs the Create calls. Each creator
 * keeps a raw pointer to its fake while ownership goes to the container. A test sets answers
 * through fields such as search->Answer, calls a handler, and then reads the logs, which keep the
 * calls in order so that sequence can be checked as well as content.
 */
#pragma once
// A container over the folder database scanned from a copy of the sample
// export, with recording fakes for the components the handlers reach.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "container/PatientHandlerPorts.h"
#include "container/RQComponentContainer.h"
#include "container/StudyManagerPorts.h"
#include "coretal/MessageSink.h"
#include "database/ScanHelpers.h"
#include "shell/RQState.h"
#include "shell/ShellFakes.h"

namespace handlertest {

// The document area, also recording the caption colours of patient groups.
class CCaptionArea : public CFakeArea {
public:
    // Flattens a call into one string: group "g" enabled with colours 1 and 2 gives "g:on:1/2",
    // and disabled gives "g:off". The colours are dropped when disabled, so a test cannot see
    // which ones came with an "off" call.
    void SetCaptionColor(const std::string& group, bool enabled, unsigned active, unsigned inactive) override
    {
        Captions.push_back(
            group + (enabled ? ":on:" + std::to_string(active) + "/" + std::to_string(inactive) : std::string(":off")));
    }
    std::vector<std::string> Captions;
};

// A patient list port that records the adds and answers the queries.
class CFakePatientList : public IRQPatientList {
public:
    // The short form counts as locked: it forwards with locked set to true, so both overloads end
    // up in Added and a test has one place to look.
    void AddPatient(const CSafePtr<CPatient>& patient, bool activate) override { AddPatient(patient, true, activate); }
    void AddPatient(const CSafePtr<CPatient>& patient, bool locked, bool activate) override
    {
        // Every add is kept, including a repeated patient, so GetPatientCount counts calls rather
        // than distinct patients.
        Added.push_back({patient, locked, activate});
        // An add without activation leaves the earlier active patient in place, or none if there
        // was none.
        if (activate) {
            Active = patient;
        }
    }
    int GetPatientCount() const override { return static_cast<int>(Added.size()); }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override { return true; }
    // Closing answers true but leaves Added and Active alone, so IsPatientOpen still finds the
    // patient afterwards.
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    // Compares GUID text instead of pointers, so a second object loaded for the same patient also
    // counts as open.
    bool IsPatientOpen(const std::string& guid) const override
    {
        for (const auto& a : Added) {
            if (a.Patient->GetGuid().GetString() == guid) {
                return true;
            }
        }
        return false;
    }
    bool UpdatePatient(const CSafePtr<CPatient>& patient) override
    {
        Updated.push_back(patient);
        return true;
    }
    TRQPatientName GetActivePatientName() const override
    {
        TRQPatientName name;
        // Without an active patient the name is returned as default-constructed, which spares
        // callers a null check.
        if (Active.Get()) {
            name.FirstName = Active->GetFirstName();
            name.LastName = Active->GetLastName();
            name.NamePrefix = Active->GetNamePrefix();
            name.NameSuffix = Active->GetNameSuffix();
        }
        return name;
    }
    struct Add {
        CSafePtr<CPatient> Patient;
        bool Locked;
        bool Activate;
    };
    std::vector<Add> Added;
    std::vector<CSafePtr<CPatient>> Updated;
    CSafePtr<CPatient> Active;
};

// Plays a user who picks the patient in Answer, or cancels when Answer is empty. Chosen is what
// the handler sees: it is filled by Execute and emptied by ReleasePatient, while Answer stays set
// for the next search.
class CFakeSearch : public IRQPatientSearch {
public:
    void SetAutoSearchOnOpen(bool) override {}
    void SetAllowPatientEdit(bool) override {}
    void SetAllowSearchByImageDate(bool) override {}
    void SetDICOMMode(bool) override {}
    bool Execute() override
    {
        // The mode is logged with the call, so a test can check that SetMode ran before Execute:
        // SetMode(1) followed by Execute logs "Execute:1", and without SetMode it would be
        // "Execute:0".
        Log.push_back("Execute:" + std::to_string(Mode));
        Chosen = Answer;
        return Chosen.Get() != nullptr;
    }
    void SetMode(int mode) override { Mode = mode; }
    CSafePtr<CPatient> GetPatient() const override { return Chosen; }
    bool ReleasePatient() override
    {
        Log.push_back("Release");
        Chosen.Reset();
        return true;
    }
    int Mode = 0;
    CSafePtr<CPatient> Answer, Chosen;
    std::vector<std::string> Log;
};

// One object carries the component, editor and editor event interfaces, although the fixture's
// creator hands it over as an IRQComponent. Answer is the dialog's result and SaveOnExecute
// decides what GetSaved reports after Execute; the two are independent, so a cancelled dialog that
// still saved can be played too.
class CFakeEditor : public IRQComponent, public IRQPatientEditor, public IRQPatientEditorEvents {
public:
    void SetEditorMode(TRQPatientEditorMode mode) override { Log.push_back("Mode:" + std::to_string(mode)); }
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Patient = patient;
        // Clears the result of an earlier Execute, so GetSaved cannot report a save that belonged
        // to the previous patient.
        Saved = false;
    }
    CSafePtr<CPatient> GetPatient() const override { return Patient; }
    bool Execute() override
    {
        Log.push_back("Execute");
        // An accepted dialog that was given no patient stands for a newly entered one, so a blank
        // patient is made. With Answer false the patient stays empty, as after a cancelled entry.
        if (!Patient.Get() && Answer) {
            Patient = CSafePtr<CPatient>(new CPatient());
        }
        Saved = SaveOnExecute;
        return Answer;
    }
    bool ReleasePatient() override
    {
        Log.push_back("Release");
        Patient.Reset();
        return true;
    }
    bool GetSaved() const override { return Saved; }
    void SetReadOnly(bool) override {}
    CSafePtr<CPatient> Patient;
    bool Answer = true;
    bool Saved = false;
    bool SaveOnExecute = false;
    std::vector<std::string> Log;
};

// Combines the study manager, its studies, its events and the study marker in one object, so calls
// through any of these interfaces land in the same Log and their relative order can be compared.
// Most user commands are empty; the calls that handlers make as follow-ups are logged with the
// GUID, name or date they carried.
class CFakeStudies : public IRQStudyManager,
                     public IRQStudyManagerStudies,
                     public IRQStudyManagerEvents,
                     public IRQStudyMarker {
public:
    void SetVisible(bool) override {}
    bool GetVisible() const override { return Visible; }
    void SetMarkedStudy(const std::string& guid) override { Log.push_back("Marked:" + guid); }
    // Set by the test only: SetVisible ignores its argument, so a handler that shows or hides the
    // manager does not change what GetVisible answers.
    bool Visible = false;
    bool HasUsableButton(Button) const override { return false; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return ""; }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}

    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        // Reads the last name through the pointer, so the patient must not be null; dropping a
        // patient goes through ReleasePatient instead.
        Log.push_back("SetPatient:" + patient->GetLastName());
    }
    void ReleasePatient() override { Log.push_back("ReleasePatient"); }
    void UpdateAllStudyStatuses() override { Log.push_back("UpdateAll"); }
    void UpdateStudyStatus(const std::string& guid) override { Log.push_back("Status:" + guid); }
    bool GetStudy(const std::string& guid, CSafePtr<CStudy>& study) override
    {
        // Answers only from Held, which the test fills. On a miss the caller's study is left
        // untouched, so the return value has to be checked before study is used.
        auto it = Held.find(guid);
        if (it == Held.end()) {
            return false;
        }
        study = it->second;
        return true;
    }
    bool GetDefaultStudy(CSafePtr<CStudy>&) override { return false; }
    std::string GetActiveStudyGuid() const override { return ActiveGuid; }
    bool GetActiveStudyReadOnly() const override { return ReadOnly; }
    void UpdateStudy(const CSafePtr<CStudy>& study, bool) override
    {
        // Logs the study's date field, not its GUID, so a test can tell which field values were
        // passed on. The bool argument is not recorded.
        Log.push_back("Update:" + study->GetValue("date"));
    }
    std::map<std::string, CSafePtr<CStudy>> Held;
    std::string ActiveGuid;
    bool ReadOnly = false;
    std::vector<std::string> Log;
};

class CFakeStatusView : public IRQToolWindow, public IRQToothChart {
public:
    void SetVisible(bool) override {}
    bool GetVisible() const override { return true; }
    // Keeps the last state for each number, not the history: checking and then unchecking 5 leaves
    // a single entry, 5 to false.
    void SetChecked(int number, bool checked) override { Checked[number] = checked; }
    void SetMapType(bool child) override { Child = child; }
    std::map<int, bool> Checked;
    bool Child = false;
};

class CFakeSaveDialog : public IRQComponent, public IRQSaveDialogPatient {
public:
    void SetPatientName(const std::string& name) override { Names.push_back(name); }
    std::vector<std::string> Names;
};

// The folder database with lock and write answers of our choosing.
class CAnsweringDatabase : public TRQLiteDatabase {
public:
    // LockAnswer also decides OpenPatient below, so a refused lock and a refused open are played
    // together. Unlocking answers true whatever LockAnswer says.
    bool LockPatient(CSafePtr<CPatient>) override { return Record("LockPatient", LockAnswer); }
    bool UnlockPatient(CSafePtr<CPatient>) override { return Record("UnlockPatient", true); }
    bool OpenPatient(CSafePtr<CPatient>) override { return Record("OpenPatient", LockAnswer); }
    bool UpdatePatient(CSafePtr<CPatient> p) override
    {
        Calls.push_back("UpdatePatient");
        // UpdateAnswer true means success without touching the folder database. False does not
        // mean refusal: the call goes on to the real implementation and its answer is returned.
        return UpdateAnswer ? true : TRQLiteDatabase::UpdatePatient(p);
    }
    bool LockStudy(CSafePtr<CStudy>) override { return Record("LockStudy", StudyLockAnswer); }
    bool UnlockStudy(CSafePtr<CStudy>) override { return Record("UnlockStudy", true); }
    // StudyWriteAnswer is shared by update, insert, delete, transfer and status update, so setting
    // it to false refuses all of them at once. Nothing is written in either case.
    bool UpdateStudy(CSafePtr<CStudy>) override { return Record("UpdateStudy", StudyWriteAnswer); }
    bool InsertStudy(CSafePtr<CStudy>&, CSafePtr<CPatient>) override { return Record("InsertStudy", StudyWriteAnswer); }
    bool DeleteStudy(CSafePtr<CStudy>) override { return Record("DeleteStudy", StudyWriteAnswer); }
    bool TransferStudy(CSafePtr<CStudy>, CSafePtr<CPatient>) override
    {
        return Record("TransferStudy", StudyWriteAnswer);
    }
    bool UpdateStudyStatus(CSafePtr<CStudy>) override { return Record("UpdateStudyStatus", StudyWriteAnswer); }
    bool AllowStudySaveWithUID(std::string, std::string uid, CSafePtr<CPatient>) override
    {
        // The UID is part of the log entry, and the text "refused" is the one value that gets a
        // no. A test picks the outcome through the study's UID instead of a separate flag.
        return Record("AllowStudySaveWithUID:" + uid, uid != "refused");
    }
    // Studies the database holds beyond the folder's (looked up first).
    bool GetStudy(std::string guid, CSafePtr<CStudy>& study) override
    {
        auto it = StoredStudies.find(guid);
        if (it != StoredStudies.end()) {
            study = it->second;
            return true;
        }
        return TRQLiteDatabase::GetStudy(guid, study);
    }
    std::map<std::string, CSafePtr<CStudy>> StoredStudies;
    bool StudyWriteAnswer = true;
    bool CleanUpPatients(int& count) override
    {
        // The count is set even when CleanAnswer is false, so a test can check that a failed
        // clean-up does not report the 3 patients.
        count = CleanCount;
        return Record("CleanUpPatients", CleanAnswer);
    }
    bool GetPatientDefaultStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient> patient) override
    {
        // Without a DefaultStudy the real lookup answers, which lets a test play the missing
        // default study first and then supply one on the same fixture.
        if (!DefaultStudy.Get()) {
            return TRQLiteDatabase::GetPatientDefaultStudy(study, patient);
        }
        study = DefaultStudy;
        return true;
    }
    bool TransferSeries(CSafePtr<CImageSeries> series, CSafePtr<CStudy> study) override
    {
        Calls.push_back("TransferSeries");
        // Changes the series object itself, as a real move would be seen by its holders. The old
        // study GUID is gone after this call, so whoever needs it has to read it beforehand.
        series->SetInfoValue("study_guid", study->GetGuid().GetString());
        return true;
    }
    bool TransferFMS(CSafePtr<CFMSeries>, CSafePtr<CStudy>) override
    {
        return Record("TransferFMS", TransferFMSAnswer);
    }
    bool TransferFMSAnswer = true;
    CSafePtr<CStudy> DefaultStudy;
    int CleanCount = 3;
    bool CleanAnswer = true;
    // Logs before answering, so refused calls appear in Calls just like accepted ones. A count of
    // entries is a count of attempts, not of successes.
    bool Record(const std::string& call, bool answer)
    {
        Calls.push_back(call);
        return answer;
    }
    bool LockAnswer = true;
    bool StudyLockAnswer = true;
    bool UpdateAnswer = false;
    std::vector<std::string> Calls;
};

// A scanned copy of the sample export and a container around it.
struct CHandlerFixture {
    // The order matters: files are copied before the scan, the scan ends before the container gets
    // the database, and the creators are in place before the Create calls that use them. The
    // lambdas capture this, so a fixture must stay at its address and not be copied or moved.
    CHandlerFixture()
    {
        namespace fs = std::filesystem;
        // Goes two directories up from the fixtures directory and from there into
        // samples/exported_images.
        fs::path samples = fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
        for (const auto& entry : fs::directory_iterator(samples)) {
            // Copying lets tests change the folder without altering the shared samples. Only the
            // top level is walked, and copy_file throws on a subdirectory, so the sample folder
            // has to stay flat.
            fs::copy_file(entry.path(), fs::path(folder.Path()) / entry.path().filename());
        }
        auto db = std::make_unique<CAnsweringDatabase>();
        db->SetDatabaseFolder(folder.Path());
        db->StartInit();
        // StartInit only begins the scan. Without waiting here, the patient and series queries in
        // the tests could run against a database that is not filled yet.
        dbtest::ServeUntil([&] { return db->IsInitialized(); });
        // Taken before the move, since db is null once the container owns the database.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SetMDIParent(&area);
        container.SetMessageDialogs(&messages);
        container.Components.StatusView = &statusView;
        container.Creators.PatientList = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            // The pointer is stored before std::move empties list; the creators below follow the
            // same pattern. Running a Create call again would point the member at the newer fake.
            auto list = std::make_unique<CFakePatientList>();
            patientList = list.get();
            return std::unique_ptr<IRQPatientList>(std::move(list));
        };
        container.Creators.PatientSearch = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeSearch>();
            search = s.get();
            return std::unique_ptr<IRQPatientSearch>(std::move(s));
        };
        container.Creators.PatientEditor = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto e = std::make_unique<CFakeEditor>();
            editor = e.get();
            return std::unique_ptr<IRQComponent>(std::move(e));
        };
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeStudies>();
            studies = s.get();
            return std::unique_ptr<IRQStudyManager>(std::move(s));
        };
        container.Creators.SaveDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeSaveDialog>();
            saveDialog = s.get();
            return std::unique_ptr<IRQComponent>(std::move(s));
        };
        // Collects error texts so that a test can check them; only the message is kept, not the
        // rest of the TRQError.
        container.OnError = [this](TRQComponentContainer*, TRQError& error) {
            errors.push_back(error.ErrorMessage.Message);
        };
        container.CreatePatientList();
        container.CreatePatientSearch();
        container.CreatePatientEditor();
        container.CreateStudyManager();
        container.CreateSaveDialog();
        // Uses the same area as SetMDIParent, so a form that a test pushes into area.Forms is
        // found by handlers asking whether a series is open.
        container.CreateFormManager(&area, nullptr, nullptr);
    }

    std::list<CSafePtr<CPatient>> Patients()
    {
        std::list<CSafePtr<CPatient>> patients;
        database->GetPatientList(patients);
        return patients;
    }
    // Returns the first patient whose series list is not empty, so tests do not depend on which
    // sample patient has images. If none has, the pointer is empty and the test must check it or
    // its series before going on.
    CSafePtr<CPatient> PatientWithSeries()
    {
        for (auto& p : Patients()) {
            std::list<CSafePtr<CImageSeries>> series;
            database->GetSeries(series, p, false);
            if (!series.empty()) {
                return p;
            }
        }
        return CSafePtr<CPatient>();
    }
    // Takes the first part of each recorded pair, in the order shown, so a test can compare texts
    // without caring about the second part.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages) {
            texts.push_back(m.first);
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the container goes before the status view,
    // messages, area and sinks whose addresses it or its helpers use, and the folder goes last.
    // New members that the container points to belong above it.
    dbtest::TempDir folder;
    CRecordingMessageSink sink;
    // Built from the address of sink, so it has to be declared after it.
    CScopedMessageSink scopedSink{&sink};
    CCaptionArea area;
    CFakeMessages messages;
    CFakeStatusView statusView;
    TRQComponentContainer container;
    // This pointer and the five fakes below are not owned: the container owns the objects, and the
    // pointers are good only while it keeps them.
    CAnsweringDatabase* database = nullptr;
    CFakePatientList* patientList = nullptr;
    CFakeSearch* search = nullptr;
    CFakeEditor* editor = nullptr;
    CFakeStudies* studies = nullptr;
    CFakeSaveDialog* saveDialog = nullptr;
    std::vector<std::string> errors;
};

}  // namespace handlertest
