/*
 * Fakes that log calls as short texts, such as "stored:1" or "hint-show", into one string list
 * owned by the test, so that a test can compare the order of events across forms, windows and
 * managers. Their answers are public fields that a test sets beforehand. The journalling fakes
 * hold the list by reference, so it has to exist before them and outlive them. The progress runner
 * has no journal and keeps its texts and positions in lists of its own.
 */
#pragma once
// Recording fakes of what the saving, printing, image-tool, patient and import
// routines reach, over the shell's fakes.

#include "shell/RQActionHandler.h"

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/ImageSeries.h"

#include "ShellFakes.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A form that answers the save, export, clipboard and print questions and
// writes what it is asked into a shared journal.
class CRoutineForm : public CFakeForm {
public:
    // The name goes into the journal entries, which is how a test with several forms tells them
    // apart.
    CRoutineForm(std::string name, std::vector<std::string>& journal, TRQFormKind kind = rqfkImage)
        : CFakeForm(kind), Name(std::move(name)), Journal(journal)
    {
    }
    int GetSaveStatus() const override { return SaveStatus; }
    bool SaveImages(unsigned options) override
    {
        // Written before the throw below, so a save that fails still counts as an attempt in the
        // journal.
        Journal.push_back("save:" + Name + ":" + std::to_string(options));
        if (ThrowOnSave) {
            throw std::runtime_error("disk full");
        }
        // Runs in the middle of a save, which lets a test read the state at that moment or close
        // another form while the caller is still walking through its list.
        if (OnSave) {
            OnSave();
        }
        return true;
    }
    bool CopyToClipboard(int options) override
    {
        Journal.push_back("copy:" + Name + ":" + std::to_string(options));
        return CopyAnswer;
    }
    bool ExportWindow() override { return Export("window"); }
    bool ExportEntireImage() override { return Export("entire"); }
    bool ExportRawData() override { return Export("raw"); }
    bool ExportDICOM(bool anonymise) override { return Export(anonymise ? "dicom-anonymous" : "dicom"); }
    int GetPrintImageCount() const override { return PrintCount; }
    bool GetPrintImage(int index, TRQPrintBitmap& picture) override
    {
        Journal.push_back("picture:" + Name + ":" + std::to_string(index));
        // The picture is filled in even when the answer is false. Form "a" gives "a#0", "a#1" and
        // so on, and a print dialog fake can recognise a picture by that text.
        picture.Xml = Name + "#" + std::to_string(index);
        return index != FailingPicture;
    }
    std::string GetActiveImageGuid() const override { return Name + "-image"; }
    CSafePtr<CStudy> GetStudy() const override { return StudyRecord; }
    CSafePtr<CPatient> GetPatient() const override { return PatientRecord; }
    void SetImageStored(bool stored) override { Journal.push_back(std::string("stored:") + (stored ? "1" : "0")); }
    bool IsCalibrated() const override { return Calibrated; }
    bool IsMinimized() const override { return Minimized; }
    void SetColorMap(const CSafePtr<CColorMap>& map) override
    {
        Journal.push_back(std::string("color-map:") + (map.Get() ? "set" : "none"));
    }
    // Can write to the journal although it is const, because the member is a reference to a list
    // that lives elsewhere.
    bool GetSeriesImages(const std::string& guid, std::vector<CSafePtr<CImage>>& images) const override
    {
        Journal.push_back("series-images:" + guid);
        images = SeriesImages;
        return true;
    }
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override
    {
        // The three records are kept before the base class handles the call, so a test can look at
        // what a routine handed to the new form.
        NewSeries = series;
        NewStudy = study;
        NewPatient = patient;
        return CFakeForm::InitializeNewSeries(viewMode, series, study, patient);
    }

    std::string Name;
    std::vector<std::string>& Journal;
    int SaveStatus = 0;
    bool ThrowOnSave = false;
    // Optional; an empty function is skipped.
    std::function<void()> OnSave;
    bool CopyAnswer = true;
    bool ExportAnswer = true;
    int PrintCount = 0;
    // Index of the picture that is reported as failed. Indexes count from 0, so -1 lets them all
    // succeed.
    int FailingPicture = -1;
    bool Calibrated = false;
    bool Minimized = false;
    CSafePtr<CStudy> StudyRecord;
    CSafePtr<CPatient> PatientRecord;
    std::vector<CSafePtr<CImage>> SeriesImages;
    CSafePtr<CImageSeries> NewSeries;
    CSafePtr<CStudy> NewStudy;
    CSafePtr<CPatient> NewPatient;

private:
    // Shared by the export operations. The entry is written whatever the answer, so a refused
    // export also leaves its trace, for example "export:a:raw".
    bool Export(const std::string& kind)
    {
        Journal.push_back("export:" + Name + ":" + kind);
        return ExportAnswer;
    }
};

// Makes routine forms in the area, topmost first.
class CRoutineFactory : public IRQDocumentFormFactory {
public:
    CRoutineFactory(CFakeArea& area, std::vector<std::string>& journal) : Area(area), Journal(journal) {}
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        // The number is the count of forms made before this one, so the first is "new0" and the
        // second "new1".
        Made.push_back(std::make_unique<CRoutineForm>("new" + std::to_string(Made.size()), Journal, kind));
        CRoutineForm* form = Made.back().get();
        form->ImageWidth = 100;
        form->ImageHeight = 80;
        // The area gets a plain pointer while Made keeps the ownership. Putting it at the front
        // makes the form the topmost one; the active form of the area is not changed here.
        Area.Forms.insert(Area.Forms.begin(), form);
        Journal.push_back("create-form:" + std::to_string(kind));
        return form;
    }
    void ShowForm(IRQDocumentForm*) override {}
    // Null until a form has been made, so callers check it before use.
    CRoutineForm* Last() const { return Made.empty() ? nullptr : Made.back().get(); }
    CFakeArea& Area;
    std::vector<std::string>& Journal;
    // Holding the forms by pointer keeps their addresses valid when the vector grows, which
    // matters because the area refers to them.
    std::vector<std::unique_ptr<CRoutineForm>> Made;
};

// The study manager with its studies: one active study.
class CRoutineStudyManager : public CFakeToolWindowOf<IRQStudyManager>, public IRQStudyManagerStudies {
public:
    explicit CRoutineStudyManager(std::vector<std::string>& journal) : Journal(journal) {}
    bool HasUsableButton(Button) const override { return true; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return std::string(); }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}

    void SetPatient(const CSafePtr<CPatient>&) override {}
    void ReleasePatient() override {}
    void UpdateAllStudyStatuses() override {}
    void UpdateStudyStatus(const std::string& guid) override { Journal.push_back("study-status:" + guid); }
    bool GetStudy(const std::string& guid, CSafePtr<CStudy>& study) override
    {
        // Without an active study or with another identity the caller's study is left as it was
        // and the answer is false.
        if (Active.Get() && Active->GetGuid().GetString() == guid) {
            study = Active;
            return true;
        }
        return false;
    }
    bool GetDefaultStudy(CSafePtr<CStudy>& study) override
    {
        // Unlike the lookup by identity, this overwrites the caller's study even when there is no
        // active one; it is then null and the answer is false.
        study = Active;
        return Active.Get() != nullptr;
    }
    std::string GetActiveStudyGuid() const override { return Active.Get() ? Active->GetGuid().GetString() : ""; }
    bool GetActiveStudyReadOnly() const override { return ReadOnly; }
    void UpdateStudy(const CSafePtr<CStudy>& study, bool asNew) override
    {
        // Compares the pointers and not the identities, so a separate record with the same guid
        // would be written down as "other".
        Journal.push_back(std::string("manager-update-study:") + (study.Get() == Active.Get() ? "active" : "other") +
                          (asNew ? ":new" : ""));
    }

    std::vector<std::string>& Journal;
    CSafePtr<CStudy> Active;
    bool ReadOnly = false;
};

// The patient list with one active patient.
class CRoutinePatientList : public IRQPatientList {
public:
    explicit CRoutinePatientList(std::vector<std::string>& journal) : Journal(journal) {}
    // The short form stands for a locked patient, so it is journalled as "add-patient:locked",
    // with ":active" added when asked for.
    void AddPatient(const CSafePtr<CPatient>& patient, bool activate) override { AddPatient(patient, true, activate); }
    void AddPatient(const CSafePtr<CPatient>& patient, bool locked, bool activate) override
    {
        Journal.push_back(std::string("add-patient:") + (locked ? "locked" : "unlocked") + (activate ? ":active" : ""));
        // Done whatever the activate flag says; the flag shows in the journal alone.
        Active = patient;
    }
    int GetPatientCount() const override { return Active.Get() ? 1 : 0; }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override
    {
        // Records the request and leaves Active in place, so a test can still ask for the patient
        // afterwards.
        Journal.push_back("close-all");
        return CloseAnswer;
    }
    bool ClosePatient(const std::string& guid) override
    {
        Journal.push_back("close-patient:" + guid);
        return true;
    }
    bool IsMultiPatientMode() const override { return MultiPatient; }
    void SetVisible(bool) override {}
    TRQPatientName GetActivePatientName() const override { return Name; }

    std::vector<std::string>& Journal;
    CSafePtr<CPatient> Active;
    bool CloseAnswer = true;
    bool MultiPatient = false;
    TRQPatientName Name;
};

// A progress runner that runs the steps and records each position; it may
// cancel after a number of steps.
class CRecordingProgress : public IRQProgressRunner {
public:
    // Calls the step until it reports that no more is to come (true) or the cancel limit is
    // reached (false).
    bool Run(const std::string& text, const std::function<bool(int& position)>& step) override
    {
        Texts.push_back(text);
        for (int done = 0;; ++done) {
            // Tested before the step runs: with CancelAfter at 1 one step is done and the second
            // is not started, and with 0 none is. A negative value turns cancelling off.
            if (CancelAfter >= 0 && done >= CancelAfter) {
                return false;
            }
            // A step that sets no position shows up as -1 in the list.
            int position = -1;
            const bool more = step(position);
            // Recorded before the end is tested, so the position of the last step is in the list
            // too.
            Positions.push_back(position);
            if (!more) {
                return true;
            }
        }
    }
    std::vector<std::string> Texts;
    std::vector<int> Positions;
    int CancelAfter = -1;
};

// A hint window that writes its showing and hiding into the journal and
// keeps what it was given.
class CRecordingHint : public IRQHintWindow {
public:
    explicit CRecordingHint(std::vector<std::string>& journal) : Journal(journal) {}
    void SetHintText(const std::string& text) override { Text = text; }
    void SetPositionType(TRQHintPositionType type) override { PositionType = type; }
    void SetXPosition(int x) override { X = x; }
    void SetYPosition(int y) override { Y = y; }
    void SetDisplayTime(int milliseconds) override { DisplayTime = milliseconds; }
    void SetShowProgressBar(bool value) override { ProgressBar = value; }
    // Keeps the whole sequence and not just the last value, so that a test can check the steps in
    // between.
    void SetProgressPos(int value) override { Positions.push_back(value); }
    void SetHintVisible(bool value) override
    {
        Visible = value;
        Journal.push_back(value ? "hint-show" : "hint-hide");
    }

    std::vector<std::string>& Journal;
    std::string Text;
    TRQHintPositionType PositionType = hptTopLeft;
    // The -1 defaults here and below let a test tell a value that was set from one that was not.
    int X = -1;
    int Y = -1;
    int DisplayTime = -1;
    bool ProgressBar = false;
    bool Visible = false;
    std::vector<int> Positions;
};

// A message dialog that writes each message into the journal.
class CJournalMessages : public CFakeMessages {
public:
    explicit CJournalMessages(std::vector<std::string>& journal) : Journal(journal) {}
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) override
    {
        // Written before the base class gives its answer, so the question stands in the journal
        // ahead of whatever the answer leads to.
        Journal.push_back("message:" + text);
        return CFakeMessages::ShowMessageDialog(text, type, buttons);
    }
    std::vector<std::string>& Journal;
};

// Records with new identities.
inline CSafePtr<CStudy> MakeStudy() { return CSafePtr<CStudy>(new CStudy()); }
inline CSafePtr<CPatient> MakePatient() { return CSafePtr<CPatient>(new CPatient()); }
