/*
 * Tests the action handler's routines for saving, exporting, clipboard, printing and patient
 * export. A fixture wires a handler to recording fakes that share one journal; a test opens forms,
 * sets the answers of the fakes, calls a routine and then compares the journal, either as a whole
 * to check the order or by prefix to check one sort of event. Since the journal is shared, a test
 * that runs a second scenario on the same fixture clears it when the earlier entries would disturb
 * the comparison.
 */
#include "shell/RQActionHandler.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

#include "RoutineFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>

namespace {

// The folder database as far as saving and the full-patient export ask it.
class CSavingDatabase : public TRQLiteDatabase {
public:
    explicit CSavingDatabase(std::vector<std::string>& journal) : Journal(journal) {}
    bool IsConnected() override { return Connected; }
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>, bool) override
    {
        Journal.push_back("db-series");
        // The list is handed over even when the answer is false, so a caller has to go by the
        // answer and not by the contents.
        list = SeriesList;
        return SeriesAnswer;
    }
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CPatient>) override
    {
        Journal.push_back("db-fms");
        list.clear();
        return FMSAnswer;
    }
    bool GetStudy(std::string guid, CSafePtr<CStudy>& study) override
    {
        Journal.push_back("db-study:" + guid);
        // Whatever guid is asked for gets a new study; the journal is the place to check which one
        // was wanted.
        study = CSafePtr<CStudy>(new CStudy());
        return true;
    }
    bool GetVTStudyGuidsForSeries(std::string guid, std::vector<std::string>* guids) override
    {
        Journal.push_back("db-vt-studies:" + guid);
        // Appends without clearing, so entries the caller left in the list stay in front of these
        // two.
        guids->push_back("vt-1");
        guids->push_back("vt-2");
        return true;
    }
    bool ReleaseImages(CSafePtr<CImageSeries>) override
    {
        Journal.push_back("db-release-images");
        return true;
    }
    std::vector<std::string>& Journal;
    bool Connected = true;
    bool SeriesAnswer = true;
    bool FMSAnswer = true;
    std::list<CSafePtr<CImageSeries>> SeriesList;
};

// Print dialog that journals its calls and can refuse one picture, named by its Xml text, for
// example "a#2".
class CRecordingPrintDialog : public IRQPrintDialog {
public:
    explicit CRecordingPrintDialog(std::vector<std::string>& journal) : Journal(journal) {}
    void SetPrintMode(int mode) override { Journal.push_back("print-mode:" + std::to_string(mode)); }
    void Initialize() override { Journal.push_back("print-initialize"); }
    void SetInitialDICOMPaperSize(double width, double height) override
    {
        // The sizes are cut to whole numbers to keep the entry short: 210 by 297 reads
        // "paper:210x297".
        Journal.push_back("paper:" + std::to_string(static_cast<int>(width)) + "x" +
                          std::to_string(static_cast<int>(height)));
    }
    bool AddImage(const TRQPrintBitmap& picture) override
    {
        Journal.push_back("add:" + picture.Xml);
        // The entry above is written for a refused picture as well, so an "add:" entry means
        // offered and not accepted.
        return picture.Xml != Refused;
    }
    void SetActiveImage(const std::string& guid) override { Journal.push_back("show-first:" + guid); }
    bool Execute() override
    {
        Journal.push_back("print-dialog");
        return true;
    }
    std::vector<std::string>& Journal;
    std::string Refused;
};

// Clipboard whose content is set by the test through Answer and Picture. Claiming is journalled,
// so a test can see whether it came after the copy.
class CRecordingClipboard : public IRQClipboard {
public:
    explicit CRecordingClipboard(std::vector<std::string>& journal) : Journal(journal) {}
    bool OwnsImage() const override { return Claimed; }
    void Clear() override {}
    bool ClaimImage() override
    {
        Journal.push_back("claim");
        Claimed = true;
        return true;
    }
    int GetImage(CSafePtr<CImage>& image) override
    {
        // Set whatever the answer is, so Answer alone decides whether the caller may use the
        // picture.
        image = Picture;
        return Answer;
    }
    std::vector<std::string>& Journal;
    bool Claimed = false;
    int Answer = rqciNone;
    CSafePtr<CImage> Picture;
};

// Exporter that uses the callbacks it was given, in a fixed order, in place of exporting
// something. A test thereby sees whether the routine connected them to the database.
class CRecordingExporter : public IRQFullPatientExporter {
public:
    explicit CRecordingExporter(std::vector<std::string>& journal) : Journal(journal) {}
    bool Execute() override
    {
        // Shows the folder and the number of series as they are when the run starts, so both have
        // to be filled in before Execute.
        Journal.push_back("export-patient:" + ExportFolder + ":" + std::to_string(Series.size()));
        CSafePtr<CStudy> study;
        OnGetStudy("study-7", study);
        // The old entry shows whether the callback replaces the list. The database fake appends
        // two guids, so a cleared list gives "vt-guids:2:vt-1", while one that was not cleared
        // would give "vt-guids:3:stale".
        std::vector<std::string> guids{"stale"};
        OnGetVTStudyGuids("series-7", guids);
        Journal.push_back("vt-guids:" + std::to_string(guids.size()) + ":" + guids.front());
        std::string vt;
        OnGetVTStudyGuid("vt-7", vt);
        Journal.push_back("vt-guid:" + vt);
        OnReleaseImages(CSafePtr<CImageSeries>(new CImageSeries(CGuid())));
        // Changed during the run, as if the user had picked another folder, so a test can check
        // that the caller takes it over.
        ExportFolder = "/chosen";
        return true;
    }
    std::vector<std::string>& Journal;
};

// File manager that journals what it is told and keeps the export folder, so a value written back
// by a routine can be read from Folder.
class CRecordingFileManager : public IRQFileManagerActions {
public:
    explicit CRecordingFileManager(std::vector<std::string>& journal) : Journal(journal) {}
    void SetPatient(const CSafePtr<CPatient>& patient) override
    {
        Journal.push_back(std::string("files-patient:") + (patient.Get() ? "yes" : "none"));
    }
    void SetStudy(const CSafePtr<CStudy>& study) override
    {
        Journal.push_back(std::string("files-study:") + (study.Get() ? "yes" : "none"));
    }
    void ReleasePatient() override { Journal.push_back("files-release"); }
    std::string GetExportFolder() const override { return Folder; }
    void SetExportFolder(const std::string& folder) override { Folder = folder; }
    bool QuickExport(const std::vector<IRQDocumentForm*>& forms, bool teeth) override
    {
        // Notes the number of forms and not their names; ":teeth" appears when tooth numbers are
        // wanted.
        Journal.push_back("quick-export:" + std::to_string(forms.size()) + (teeth ? ":teeth" : ""));
        return true;
    }
    bool ImportFullMouthSeries() override { return SaveRoutinesImport("fms"); }
    bool ImportVTSeries() override { return SaveRoutinesImport("vt"); }
    bool ImportImageStack() override { return SaveRoutinesImport("stack"); }
    bool ImportImages(unsigned options) override { return SaveRoutinesImport("images:" + std::to_string(options)); }
    std::vector<std::string>& Journal;
    std::string Folder = "/last";

private:
    // Shared by the import calls, which differ in the text after "import:" alone.
    bool SaveRoutinesImport(const std::string& what)
    {
        Journal.push_back("import:" + what);
        return true;
    }
};

// A handler with its fakes, one active study and one active patient. The order of the members
// matters: the journal comes first because the fakes bind to it when they are built, and
// components stands before the handler that is built from it.
struct SaveRoutinesFixture {
    SaveRoutinesFixture()
    {
        // The handler has already been constructed from components when this body runs, and some
        // tests set further routines later still. Both count on the handler looking at components
        // when a routine is called.
        components.FormManager = &manager;
        components.Database = &database;
        components.Messages = &messages;
        components.State = &state;
        components.StudyManager = &studies;
        components.PatientList = &patients;
        components.Clipboard = &clipboard;
        components.Routines.Progress = &progress;
        components.Routines.Hint = &hint;
        // A fixed size makes the centre of the screen predictable: 1280 by 1024 puts it at 640,
        // 512.
        components.Routines.GetScreenSize = [](int& width, int& height) {
            width = 1280;
            height = 1024;
        };
        components.Routines.PrintDialog = &printDialog;
        components.Routines.FileManager = &files;
        // Errors join the same journal as "error:function:message", so a test can count them and
        // check where they came from.
        handler.OnError = [this](TRQActionHandler*, TRQError& error) {
            journal.push_back("error:" + error.ErrorMessage.Function + ":" + error.ErrorMessage.Message);
        };
        handler.OnBusyStart = [this](TRQActionHandler*) { journal.push_back("busy-start"); };
        handler.OnBusyEnd = [this](TRQActionHandler*) { journal.push_back("busy-end"); };
        studies.Active = MakeStudy();
        patients.Active = MakePatient();
    }
    // Forms in child order (topmost first); the first is active.
    void Open(std::initializer_list<CRoutineForm*> forms)
    {
        area.Forms.assign(forms.begin(), forms.end());
        // A test that wants another form to be active, or none, sets area.Active after this call.
        area.Active = area.Forms.empty() ? nullptr : area.Forms.front();
    }
    // Gives the entries that start with the prefix, in journal order. The colon in a prefix
    // matters: "vt-guid:" leaves out the "vt-guids:" entries, which "vt-guid" would also catch.
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        std::vector<std::string> found;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(found),
                     [&prefix](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        return found;
    }

    // Declared ahead of the fakes so that it is built before them and destroyed after them.
    std::vector<std::string> journal;
    CFakeArea area;
    CFakeMetrics metrics;
    CRoutineFactory factory{area, journal};
    TRQFormManager manager{&area, &factory, &metrics};
    CSavingDatabase database{journal};
    CJournalMessages messages{journal};
    TRQState state;
    CRoutineStudyManager studies{journal};
    CRoutinePatientList patients{journal};
    CRecordingClipboard clipboard{journal};
    CRecordingProgress progress;
    CRecordingHint hint{journal};
    CRecordingPrintDialog printDialog{journal};
    CRecordingFileManager files{journal};
    TRQShellComponents components;
    TRQActionHandler handler{components};
};

TEST(SaveAllImages, FullMouthSeriesFormsAreSavedAfterTheOthersAndSavedFormsAreLeftAlone)
{
    SaveRoutinesFixture f;
    CRoutineForm fms("fms", f.journal, rqfkFMS), first("first", f.journal), saved("saved", f.journal),
        second("second", f.journal);
    // Status 2 is the one that is passed over. The forms left at 0 and the one set to 1 below are
    // both saved.
    saved.SaveStatus = 2;
    second.SaveStatus = 1;
    // The full-mouth form is put on top and active, so a walk in plain child order would save it
    // first; the expected order shows that it is moved to the end.
    f.Open({&fms, &first, &saved, &second});
    std::vector<bool> savingFlag;
    for (CRoutineForm* form : {&fms, &first, &second}) {
        // Reads the flag from inside the save, as it is expected to be on during the walk and off
        // again once the routine has returned.
        form->OnSave = [&] { savingFlag.push_back(f.state.GetSavingAllImages()); };
    }
    f.handler.ExecuteSaveAllImages();
    const std::string options = std::to_string(rqfsAutoStore);
    EXPECT_EQ(f.Entries("save:"),
              (std::vector<std::string>{"save:first:" + options, "save:second:" + options, "save:fms:" + options}));
    // Each form is activated before it saves; the saved one never.
    EXPECT_EQ(f.area.Activated, (std::vector<CFakeForm*>{&first, &second, &fms}));
    // Three values, one for each form that was saved; the skipped form has no callback.
    EXPECT_EQ(savingFlag, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(f.state.GetSavingAllImages());
    EXPECT_EQ(f.progress.Positions.back(), 100);
    EXPECT_TRUE(f.Entries("error:").empty());
}

TEST(SaveAllImages, AFailingSaveIsReportedOnceAndEndsTheWalk)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal), b("b", f.journal), c("c", f.journal);
    // The middle form fails, so the test shows both that the one before it was saved and that the
    // one after it is not reached.
    b.ThrowOnSave = true;
    f.Open({&a, &b, &c});
    f.handler.ExecuteSaveAllImages();
    // The entries of a and b: b writes its own before it throws.
    EXPECT_EQ(f.Entries("save:").size(), 2u);
    EXPECT_EQ(f.Entries("error:"), std::vector<std::string>{"error:ExecuteSaveAllImages:VCL Exception: disk full"});
    // The flag has to be reset on the error path too, or the program would go on believing that a
    // save of all images is running.
    EXPECT_FALSE(f.state.GetSavingAllImages());
}

TEST(SaveAllImages, CancelOrAClosedFormLeavesTheRestUnsaved)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal), b("b", f.journal), c("c", f.journal);
    f.Open({&a, &b, &c});
    // Saving the first form closes the second: it is passed over.
    a.OnSave = [&] { b.CloseForm(); };
    f.handler.ExecuteSaveAllImages();
    // These are a and c. The entry for c shows that the walk goes on after the gap.
    EXPECT_EQ(f.Entries("save:").size(), 2u);
    EXPECT_EQ(f.Entries("save:").back(), "save:c:" + std::to_string(rqfsAutoStore));

    f.journal.clear();
    CRoutineForm d("d", f.journal), e("e", f.journal);
    f.Open({&d, &e});
    // One step is allowed, which is enough for d; the runner then returns false before e gets its
    // turn.
    f.progress.CancelAfter = 1;
    f.handler.ExecuteSaveAllImages();
    EXPECT_EQ(f.Entries("save:"), std::vector<std::string>{"save:d:" + std::to_string(rqfsAutoStore)});
    // Cancelling is a third way out of the walk, next to finishing and failing, and must clear the
    // flag as well.
    EXPECT_FALSE(f.state.GetSavingAllImages());
}

TEST(SaveImages, ADisconnectedDatabaseSavesNothingAndWarns)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    f.database.Connected = false;
    // The form could be saved in itself, so the missing connection is the one thing that stops it.
    // Both routines are called, which accounts for the two messages; the text checked below is
    // that of the single save.
    f.handler.ExecuteSaveImage();
    f.handler.ExecuteSaveAllImages();
    EXPECT_TRUE(f.Entries("save:").empty());
    EXPECT_EQ(f.Entries("message:").size(), 2u);
    EXPECT_EQ(f.messages.Messages.front().first, "Image cannot be saved because connection to database is down.");
    EXPECT_EQ(f.messages.Messages.front().second, rqmtWarning);

    f.database.Connected = true;
    // The same form goes through once the connection is back, which shows that the refusal left
    // nothing behind.
    f.handler.ExecuteSaveImage();
    EXPECT_EQ(f.Entries("save:"), std::vector<std::string>{"save:a:" + std::to_string(rqfsAutoStore)});
}

TEST(ExportRoutines, EachActionCallsItsFormOperationAndReportsOnlySuccess)
{
    struct Case {
        // A pointer to a member function, so that one loop can drive routines that differ only in
        // the form operation they reach.
        void (TRQActionHandler::*Routine)();
        const char* Operation;
    };
    // Several actions share an operation: the window export and its FMS counterpart both end in
    // "window", and the raw data and FMS image exports both in "raw".
    const Case cases[] = {
        {&TRQActionHandler::ExecuteExportWindow, "window"},
        {&TRQActionHandler::ExecuteExportEntireImage, "entire"},
        {&TRQActionHandler::ExecuteExportRawData, "raw"},
        {&TRQActionHandler::ExecuteExportFMSWindow, "window"},
        {&TRQActionHandler::ExecuteExportFMSImages, "raw"},
        {&TRQActionHandler::ExecuteDICOMExport, "dicom"},
        {&TRQActionHandler::ExecuteDICOMExportAnonymous, "dicom-anonymous"},
    };
    for (const Case& c : cases) {
        for (bool success : {true, false}) {
            // A new fixture for each run keeps the journal free of entries from the run before.
            SaveRoutinesFixture f;
            CRoutineForm a("a", f.journal);
            a.ExportAnswer = success;
            f.Open({&a});
            (f.handler.*c.Routine)();
            std::vector<std::string> expected{std::string("export:a:") + c.Operation};
            if (success) {
                expected.push_back("message:Export was completed successfully.");
            }
            // Compares the whole journal, so a refused export must leave its own entry and nothing
            // more, neither a message nor an error.
            EXPECT_EQ(f.journal, expected) << c.Operation;
        }
    }
    // With no form open the action does nothing at all; there is not even a message.
    SaveRoutinesFixture none;
    none.handler.ExecuteExportWindow();
    EXPECT_TRUE(none.journal.empty());
}

TEST(Clipboard, CopiesCarryTheProgramsMarkerOnlyWhenTheyWorked)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    f.handler.ExecuteCopyToClipboard_View();
    f.handler.ExecuteCopyToClipboard_Image();
    // The number is the copy option: 0 for the view, 1 for the image. The claim follows the copy
    // and lies inside the busy span.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"busy-start", "copy:a:0", "claim", "busy-end", "busy-start",
                                                   "copy:a:1", "claim", "busy-end"}));
    f.journal.clear();
    // A copy that failed must not be claimed, since the clipboard does not then hold the program's
    // picture. The busy state still has to end.
    a.CopyAnswer = false;
    f.handler.ExecuteCopyToClipboard_View();
    EXPECT_EQ(f.journal, (std::vector<std::string>{"busy-start", "copy:a:0", "busy-end"}));
}

TEST(Clipboard, APastedPictureBecomesAnUnsavedPhotoSeriesOfTheActiveStudy)
{
    SaveRoutinesFixture f;
    std::vector<std::string> dated;
    // Writes "dated" when it is called with the active study and a real series, so the check at
    // the end covers the arguments as well as the number of calls.
    f.components.Routines.UpdateStudyDateFromSeries = [&](const CSafePtr<CImageSeries>& series,
                                                          const CSafePtr<CStudy>& study) {
        dated.push_back(study.Get() == f.studies.Active.Get() && series.Get() ? "dated" : "wrong");
    };
    // Nothing on the clipboard: nothing happens.
    f.handler.ExecutePasteFromClipboard();
    EXPECT_TRUE(f.journal.empty());

    CSafePtr<CImage> picture(new CImage(4, 3, 8, 3, CImage::TypeColour));
    f.clipboard.Picture = picture;
    // Picture and answer have to be set together: the routine goes by the answer, and the fake
    // does not derive it from the picture.
    f.clipboard.Answer = rqciImage;
    f.handler.ExecutePasteFromClipboard();
    CRoutineForm* form = f.factory.Last();
    // These two assertions stop the test where an expectation would go on, because the lines below
    // dereference both pointers.
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->NewSeries.Get(), nullptr);
    EXPECT_EQ(form->NewStudy.Get(), f.studies.Active.Get());
    EXPECT_EQ(form->NewPatient.Get(), f.patients.Active.Get());
    CSafePtr<CImageSeries> series = form->NewSeries;
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    EXPECT_EQ(GetSeriesCreator(info), rqscImport);
    EXPECT_EQ(GetSeriesReceivedFrom(info), rqcsImport);
    EXPECT_EQ(GetSeriesSaveStatus(info), rqsvUnsaved);
    EXPECT_FALSE(IsSeriesReadOnly(info));
    // The link from the series to its study is kept as the guid text in the series information.
    EXPECT_EQ(series->GetInfoValue("study_guid"), f.studies.Active->GetGuid().GetString());
    ASSERT_EQ(series->GetImageCount(), 1);
    CSafePtr<CXmlTreeNode> imageInfo = series->GetImageInfo(0);
    EXPECT_EQ(GetImageModality(imageInfo), rqitPhoto);
    int index = 0;
    // The stored index counts from 1 while GetImageInfo counts from 0, so the first image at
    // position 0 carries the value 1.
    EXPECT_TRUE(GetOrigIndexInSeries(imageInfo, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(GetImageGuid(imageInfo).empty());
    // The status of the study is refreshed once, for the study that received the series.
    EXPECT_EQ(f.Entries("study-status:"),
              std::vector<std::string>{"study-status:" + f.studies.Active->GetGuid().GetString()});
    EXPECT_EQ(dated, std::vector<std::string>{"dated"});
}

TEST(Clipboard, APictureBeyondTheImageLimitIsRefusedWithAMessage)
{
    SaveRoutinesFixture f;
    // No picture is supplied, as the answer alone leads to the refusal.
    f.clipboard.Answer = rqciTooBig;
    f.handler.ExecutePasteFromClipboard();
    EXPECT_EQ(f.Entries("message:"),
              std::vector<std::string>{"message:Image in the clipboard is too big to be pasted."});
    // The refusal has to come before a form is made, or an empty form would stay open. The study
    // is not touched either.
    EXPECT_TRUE(f.Entries("create-form:").empty());
    EXPECT_TRUE(f.Entries("study-status:").empty());
}

TEST(Print, FourPicturesOfTwoFormsAdvanceByQuartersWithTheActiveFormFirst)
{
    SaveRoutinesFixture f;
    CRoutineForm other("other", f.journal), active("active", f.journal), empty("empty", f.journal);
    // Three pictures and one make four, so each moves the progress by 25. The third form has none
    // and adds nothing to the total.
    other.PrintCount = 3;
    active.PrintCount = 1;
    f.Open({&other, &active, &empty});
    // Replaces the choice made by Open, so the active form is not the topmost one and the
    // reordering becomes visible.
    f.area.Active = &active;
    f.handler.Print(0);
    // The main form's hint, centred on the screen, shows the progress; no
    // progress window is opened.
    EXPECT_TRUE(f.progress.Texts.empty());
    EXPECT_EQ(f.hint.Text, "Preparing images for printing...");
    EXPECT_EQ(f.hint.PositionType, hptCenter);
    EXPECT_EQ(f.hint.X, 640);
    EXPECT_EQ(f.hint.Y, 512);
    EXPECT_EQ(f.hint.DisplayTime, 120000);
    EXPECT_TRUE(f.hint.ProgressBar);
    // Starts with 0 before the first picture, followed by one value after each: 1 of 4 gives 25, 2
    // of 4 gives 50.
    EXPECT_EQ(f.hint.Positions, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_FALSE(f.hint.Visible);
    // The full order matters here. The dialog is prepared before pictures are added, the hint is
    // hidden and the busy state ended before the dialog opens, and the picture to show first is
    // named after the last one is added.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"busy-start", "hint-show", "print-mode:0", "print-initialize",
                                                   "picture:active:0", "add:active#0", "picture:other:0", "add:other#0",
                                                   "picture:other:1", "add:other#1", "picture:other:2", "add:other#2",
                                                   "show-first:active-image", "hint-hide", "busy-end",
                                                   "print-dialog"}));
}

TEST(Print, NothingToPrintGivesTheMessageAndNoDialog)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal);
    // The form keeps its default picture count of 0. The routine finds that out before it shows
    // the hint or prepares the dialog, so neither appears in the journal, and the message waits
    // until the busy state has ended.
    f.Open({&a});
    f.handler.Print(1);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"busy-start", "busy-end",
                                                   "message:No images have been selected for printing."}));
}

TEST(Print, DicomPrintingTakesThePageSizeAndLeavesTomographyFormsOut)
{
    SaveRoutinesFixture f;
    // The page size is asked for through a callback, which the fixture leaves unset; the paper
    // entry checked below comes from these two numbers.
    f.components.Routines.GetDICOMPageSize = [](double& width, double& height) {
        width = 210;
        height = 297;
        return true;
    };
    CRoutineForm reco("reco", f.journal, rqfkRecoSeries), proj("proj", f.journal, rqfkProjSeries),
        single("single", f.journal);
    reco.PrintCount = 1;
    proj.PrintCount = 2;
    single.PrintCount = 1;
    // The active tomography form neither comes first nor names the image shown first.
    f.Open({&proj, &single, &reco});
    f.handler.Print(1);
    EXPECT_EQ(f.Entries("print-mode:"), std::vector<std::string>{"print-mode:1"});
    EXPECT_EQ(f.Entries("paper:"), std::vector<std::string>{"paper:210x297"});
    // The pictures of proj and reco are left out and the one of the plain form remains.
    EXPECT_EQ(f.Entries("add:"), std::vector<std::string>{"add:single#0"});
    // Nothing follows the colon because the active form, proj, is among those left out.
    EXPECT_EQ(f.Entries("show-first:"), std::vector<std::string>{"show-first:"});
    // The total counts just the picture that will be printed, so the progress goes from 0 straight
    // to 100. Counting the three left out would have given 25 after the first.
    EXPECT_EQ(f.hint.Positions, (std::vector<int>{0, 100}));
    // Told after the pictures are collected, before the dialog opens.
    const std::vector<std::string> tail(f.journal.end() - 2, f.journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"message:DICOM printing is not supported for VT images.", "print-dialog"}));

    // Plain printing keeps every form.
    f.journal.clear();
    // Mode 0 on the same forms: proj is active and comes first with its two pictures, then the
    // others in child order.
    f.handler.Print(0);
    EXPECT_EQ(f.Entries("add:"), (std::vector<std::string>{"add:proj#0", "add:proj#1", "add:single#0", "add:reco#0"}));
    EXPECT_TRUE(f.Entries("message:").empty());
}

TEST(Print, DicomPrintingToldOfTomographyFormsOnlyWhenNothingElseWentWrong)
{
    struct Case {
        const char* name;
        int singleCount;   // pictures of the plain form
        int recoCount;     // pictures of the tomography form
        bool singleFails;  // the plain form's picture is refused
        std::vector<std::string> messages;
        bool dialog;
    };
    const std::string vt = "message:DICOM printing is not supported for VT images.";
    const std::string none = "message:No images have been selected for printing.";
    const std::string some = "message:Some of the images cannot be printed.";
    // One message at most is expected in a case. Tomography alone gets its own text instead of the
    // general one, a tomography form without pictures is not worth a message, and a refused
    // picture takes precedence over the note on tomography. In that last case the dialog still
    // opens, although its one picture was refused.
    const Case cases[] = {
        {"only tomography", 0, 2, false, {vt}, false},
        {"nothing at all", 0, 0, false, {none}, false},
        {"tomography form with nothing to print", 1, 0, false, {}, true},
        {"another failure", 1, 1, true, {some}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveRoutinesFixture f;
        CRoutineForm reco("reco", f.journal, rqfkRecoSeries), single("single", f.journal);
        reco.PrintCount = c.recoCount;
        single.PrintCount = c.singleCount;
        // The dialog recognises the picture by the text the form gives it: name, "#" and index.
        if (c.singleFails) f.printDialog.Refused = "single#0";
        f.Open({&single, &reco});
        f.handler.Print(1);
        EXPECT_EQ(f.Entries("message:"), c.messages);
        EXPECT_EQ(f.Entries("print-dialog").size(), c.dialog ? 1u : 0u);
        // The pictures of a tomography form are not even fetched, rather than being fetched and
        // then dropped.
        EXPECT_TRUE(f.Entries("picture:reco").empty());
    }
}

TEST(Print, FailedPicturesAreToldAndTheDialogStillOpensWithNothingToCancel)
{
    SaveRoutinesFixture f;
    CRoutineForm a("a", f.journal);
    a.PrintCount = 3;
    // Two sorts of failure in one run: the form cannot deliver picture 0, and the dialog refuses
    // picture 2.
    a.FailingPicture = 0;
    f.printDialog.Refused = "a#2";
    f.Open({&a});
    f.handler.Print(0);
    // Picture 0 does not reach the dialog, so it has no entry. Picture 2 has one because the fake
    // writes it before refusing.
    EXPECT_EQ(f.Entries("add:"), (std::vector<std::string>{"add:a#1", "add:a#2"}));
    const auto messages = f.Entries("message:");
    // Two failures lead to a single message, given once the pictures have been collected.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), "message:Some of the images cannot be printed.");
    EXPECT_EQ(f.journal.back(), "print-dialog");

    // The collection runs to its end: a progress runner that would cancel
    // is not asked, and every picture reaches the dialog, which opens.
    f.journal.clear();
    f.progress.CancelAfter = 1;
    f.handler.Print(0);
    // All three pictures are asked for, including the one the form reports as failed.
    EXPECT_EQ(f.Entries("picture:").size(), 3u);
    EXPECT_EQ(f.Entries("print-dialog").size(), 1u);
    EXPECT_EQ(f.Entries("hint-hide").size(), 1u);
}

TEST(ExportPatientToViewer, AnOpenFormAndTheAnswerNoExportNothing)
{
    SaveRoutinesFixture f;
    // Counts how often an exporter is created, since one that is created but not run would leave
    // no trace in the journal.
    int made = 0;
    f.components.Routines.CreateFullPatientExporter = [&] {
        ++made;
        return std::make_unique<CRecordingExporter>(f.journal);
    };
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    // The form stays open after this answer, so the routine has to give up before it asks the
    // database or creates an exporter.
    f.messages.Answer = rqmrNo;
    f.handler.ExecuteExportPatientToViewer();
    // The question is the one entry, which also shows that no database lookup was made.
    EXPECT_EQ(f.journal,
              std::vector<std::string>{
                  "message:All images must be closed before this operation. Do you want to close images now?"});
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(a.Closed);
}

TEST(ExportPatientToViewer, AfterClosingTheFormsTheExporterRunsWithItsCallbacks)
{
    SaveRoutinesFixture f;
    f.components.Routines.CreateFullPatientExporter = [&] { return std::make_unique<CRecordingExporter>(f.journal); };
    // The prefix marks a guid that has been through this callback, so the exporter's entry tells
    // it from the guid that was put in.
    f.components.Routines.GetVTStudyPanoramaGuid = [](const std::string& guid) { return "pan-of-" + guid; };
    // A single series in the database accounts for the ":1" at the end of the export entry.
    f.database.SeriesList.push_back(CSafePtr<CImageSeries>(new CImageSeries(CGuid())));
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    // Lets the routine close the open form itself and go on.
    f.messages.Answer = rqmrYes;
    f.handler.ExecuteExportPatientToViewer();
    EXPECT_TRUE(a.Closed);
    // The first two lookups are made by the routine before the exporter runs. The other three come
    // from the exporter's callbacks, in the order in which the fake calls them.
    EXPECT_EQ(f.Entries("db-"), (std::vector<std::string>{"db-series", "db-fms", "db-study:study-7",
                                                          "db-vt-studies:series-7", "db-release-images"}));
    // The starting folder is the one the file manager remembers from before.
    EXPECT_EQ(f.Entries("export-patient:"), std::vector<std::string>{"export-patient:/last:1"});
    EXPECT_EQ(f.Entries("vt-guids:"), std::vector<std::string>{"vt-guids:2:vt-1"});
    EXPECT_EQ(f.Entries("vt-guid:"), std::vector<std::string>{"vt-guid:pan-of-vt-7"});
    // The folder as the exporter left it goes back to the file manager, so the next export starts
    // there.
    EXPECT_EQ(f.files.Folder, "/chosen");
}

TEST(ExportPatientToViewer, AFailedLookupStopsBeforeTheExporter)
{
    SaveRoutinesFixture f;
    int made = 0;
    f.components.Routines.CreateFullPatientExporter = [&] {
        ++made;
        return std::make_unique<CRecordingExporter>(f.journal);
    };
    // No form is open, so no question is asked and the routine goes straight to its lookups.
    f.database.FMSAnswer = false;
    f.handler.ExecuteExportPatientToViewer();
    EXPECT_EQ(made, 0);
    f.database.FMSAnswer = true;
    f.database.SeriesAnswer = false;
    f.handler.ExecuteExportPatientToViewer();
    EXPECT_EQ(made, 0);
    // The first run asks for both lists and stops at the second. The next one stops at the series
    // and does not ask for the other, which gives three entries and not four.
    EXPECT_EQ(f.Entries("db-"), (std::vector<std::string>{"db-series", "db-fms", "db-series"}));
}

TEST(QuickExport, TheFileManagerExportsTheActiveFormForThePatientAndStudy)
{
    SaveRoutinesFixture f;
    // The setting is made on the form manager and has to arrive at the file manager as the
    // ":teeth" flag.
    f.manager.SetShowTeethNumbers(true);
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    f.handler.ExecuteQuickExport();
    // Patient and study are handed over before the export and released after it, so the file
    // manager does not hold on to them.
    EXPECT_EQ(f.journal, (std::vector<std::string>{"files-patient:yes", "files-study:yes", "quick-export:1:teeth",
                                                   "files-release"}));
    f.journal.clear();
    // The form is still in the area but not active, and the routine goes by the active form. It
    // has to stop before the patient is handed over, as the journal stays empty.
    f.area.Active = nullptr;
    f.handler.ExecuteQuickExport();
    EXPECT_TRUE(f.journal.empty());
}

}  // namespace
