// The file manager's frame and imports over recording events and dialogs:
// progress values, busy state, errors, patient and study resolution, the
// image stack, full-mouth-series and tomography imports over exported
// folders written in a temporary folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "database/ExportedImages.h"
#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "database/RecordXml.h"
#include "database/Study.h"
#include "database/VTStudy.h"
#include "exchange/FileManager.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "support/database/SampleData.h"

namespace fs = std::filesystem;

#include "dicomdir/DcmDir.h"
#include "support/dicom/DicomFixtures.h"

namespace {

// Scripted message box. The three vectors grow together, so index i in Texts, Types and Buttons
// describes the same call.
struct CRecordingMessages : IRQFileManagerMessages {
    int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        Texts.push_back(text);
        Types.push_back(type);
        Buttons.push_back(buttons);
        // With no answer prepared the box returns mrOk, so tests that merely show a report need no
        // script. Prepared answers are used up from the front, one per question.
        if (Answers.empty()) {
            return mrOk;
        }
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    std::vector<std::string> Texts;
    std::vector<TMsgDlgType> Types;
    std::vector<TMsgDlgButtons> Buttons;
    std::vector<int> Answers;
};

// Plays the file selection dialog of the tomography, stack and full-mouth imports. Tests put the
// records to return into Files, and clear Accept to play a cancelled dialog.
struct CFakeVTDialog : IRQVTImportDialog {
    bool Execute(TRQImportFileInfoVector& files) override
    {
        // Kind and filter are recorded before the Accept check, so the presets of a cancelled
        // dialog can be tested too.
        Kinds.push_back(ImportKind);
        Filters.push_back(Filter);
        if (!Accept) {
            return false;
        }
        // On acceptance the caller's list is replaced as a whole; on cancel it is left as it was.
        files = Files;
        return true;
    }
    bool Accept = true;
    TRQImportFileInfoVector Files;
    std::vector<int> Kinds;
    std::vector<std::string> Filters;
};

// Serves as both the plain and the DICOM import dialog, in two separate instances, so a test can
// tell from Seen which of them was opened.
struct CFakeImportDialog : IRQImportDialog {
    bool Execute() override
    {
        // The presets are copied at the moment of the call, because a later import may set the
        // same fields anew.
        Seen.push_back({ImportAsType, AvailableTypes, ImportPatientData, MultiSelect});
        // The names are filled in even when the dialog refuses, so the manager has to go by the
        // return value and not by the list.
        FileNames = Chosen;
        return Accept;
    }
    struct Call {
        TRQImageType As;
        TRQImageTypeSet Types;
        bool PatientData;
        bool Multi;
    };
    std::vector<Call> Seen;
    std::vector<std::string> Chosen;
    bool Accept = true;
};

// Plays the form on which one of several patients is chosen.
struct CFakeChoice : IRQImportPatientChoice {
    std::string Choose(const std::vector<std::pair<int, TPatientPtr>>& rows, const std::string&) override
    {
        Rows = rows;
        // Pick is an index into the rows, not the number stored in a row. The default of -1, or an
        // index past the end, returns an empty string, which the manager takes as a cancelled
        // choice.
        return Pick >= 0 && Pick < static_cast<int>(rows.size()) ? rows[Pick].second->GetGuid().GetString() : "";
    }
    int Pick = -1;
    std::vector<std::pair<int, TPatientPtr>> Rows;
};

// Makes a 6 x 4 grey image whose 24 bytes depend on the seed: seed 1 gives 7 to 30, seed 2 gives
// 14 to 37. Images of different seeds therefore differ in content, and the seeds used here stay
// below 255.
CSafePtr<CImage> SmallImage(unsigned seed, TRQImageType modality = rqitIntra)
{
    CSafePtr<CImage> image(new CImage(6, 4, 8, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < 24; ++i) {
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(seed * 7 + i);
    }
    SetImageModality(image->info, modality);
    return image;
}

// Writes an image file that carries the given XML as its description. The passed image is itself
// changed by the parsing, which is why callers hand in a fresh one.
void SaveWithXml(const fs::path& path, const CSafePtr<CImage>& image, const std::string& xml)
{
    image->info->ParseXml(xml, false);
    CImageFormatContainer formats;
    formats.Save(path.c_str(), image, "", -1, false);
}

// Holds a manager whose dialogs and message box are scripted and whose events write into plain
// vectors. A test sets up the fakes, runs an import and then reads the vectors. Handlers a test
// needs beyond these are set in the test itself.
struct FileManagerFixture : ::testing::Test {
    FileManagerFixture()
    {
        RegisterAllImageFormats();
        // Process number and test name together keep test processes running side by side out of
        // each other's folders. Whatever an earlier run left under the same name is removed first.
        root = fs::temp_directory_path() / ("ql_fm_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        auto vt = std::make_unique<CFakeVTDialog>();
        // The raw pointer has to be taken before the move, as the unique_ptr is null afterwards.
        // The manager owns the dialog from then on, so the pointer is good for as long as the
        // manager keeps it.
        vtDialog = vt.get();
        manager.VTImportDialog = std::move(vt);
        auto import = std::make_unique<CFakeImportDialog>();
        importDialog = import.get();
        manager.ImportDialog = std::move(import);
        auto dicom = std::make_unique<CFakeImportDialog>();
        dicomDialog = dicom.get();
        manager.DicomImportDialog = std::move(dicom);
        auto choice = std::make_unique<CFakeChoice>();
        patientChoice = choice.get();
        manager.PatientChoice = std::move(choice);
        // Unlike the dialogs, the message box is not handed over: it stays a member of the fixture
        // and the manager gets its address.
        manager.Messages = &messages;
        // This becomes the current study. Imports that resolve no study of their own put its GUID
        // into the series they make.
        manager.SetStudy(study);
        TRQFileManagerEvents& ev = manager.Events();
        // Progress and busy events share one log, so tests can check their order against each
        // other. The percentages go into a vector of their own and do not disturb it.
        ev.OnProgressStart = [this](IRQFileManagerComponent*) { log.push_back("progress-start"); };
        ev.OnProgress = [this](IRQFileManagerComponent*, int p) { percents.push_back(p); };
        ev.OnProgressEnd = [this](IRQFileManagerComponent*) { log.push_back("progress-end"); };
        ev.OnBusyStart = [this](IRQFileManagerComponent*) { log.push_back("busy-start"); };
        ev.OnBusyEnd = [this](IRQFileManagerComponent*) { log.push_back("busy-end"); };
        ev.OnError = [this](IRQFileManagerComponent*, TRQError& e) {
            // The function name comes first, so a test can check which method reported an error by
            // looking at the start of the string.
            errors.push_back(e.ErrorMessage.Function + ":" + e.ErrorMessage.Message);
        };
        // Keeping the pointers lets a test look into the series and image after the import has
        // returned.
        ev.OnSeriesImported = [this](IRQFileManagerComponent*, TSeriesPtr series, TImagePtr image) {
            imported.push_back({series, image});
        };
    }
    // Also runs when an ASSERT has left the test body early, so the folder does not stay behind.
    ~FileManagerFixture() override { fs::remove_all(root); }

    // Describes one file as the selection dialog would return it. The folder ends with a slash
    // because folder and name are simply joined. The series number tells which files belong
    // together in a tomography import.
    TRQImportFileInfo Record(const std::string& name, TRQImageType type, int series = 0, bool single = false)
    {
        TRQImportFileInfo info;
        info.Folder = root.string() + "/";
        info.FileName = name;
        info.ImageType = type;
        info.SeriesNumber = series;
        info.Single = single;
        return info;
    }

    fs::path root;
    TRQFileManager manager;
    CRecordingMessages messages;
    CFakeVTDialog* vtDialog = nullptr;
    CFakeImportDialog* importDialog = nullptr;
    CFakeImportDialog* dicomDialog = nullptr;
    CFakeChoice* patientChoice = nullptr;
    CSafePtr<CStudy> study{new CStudy()};
    std::vector<std::string> log;
    std::vector<int> percents;
    std::vector<std::string> errors;
    std::vector<std::pair<TSeriesPtr, TImagePtr>> imported;
};


// ---------------------------------------------------------------- frame and progress

TEST_F(FileManagerFixture, ProgressPercentagesRoundHalvesUpAndStayInRange)
{
    struct Case {
        int total;
        std::vector<int> steps;
        std::vector<int> expected;
    };
    // One step of 6 is 16.67 and gives 17; one of 8 is 12.5 and gives 13; one of 200 is 0.5 and
    // gives 1. A step of -3 stops at 0 instead of going below, so the next step of 1 out of 4
    // gives 25. A step of 9 out of 4 stops at 100 and stays there.
    const Case cases[] = {
        {6, {1, 1, 1, 1, 1, 1}, {17, 33, 50, 67, 83, 100}},
        {8, {1}, {13}},
        {200, {1}, {1}},
        {4, {-3, 1}, {0, 25}},
        {4, {9, 1}, {100, 100}},
    };
    for (const Case& c : cases) {
        percents.clear();
        manager.ProgressBegin(c.total);
        for (int step : c.steps) {
            manager.ProgressStep(step);
        }
        manager.ProgressEnd();
        EXPECT_EQ(percents, c.expected) << "total " << c.total;
    }
    // The runs above filled the log, so it is emptied first. A total of 0 opens no run: neither
    // its begin nor its end fires an event.
    log.clear();
    manager.ProgressBegin(0);
    manager.ProgressEnd();
    manager.ProgressStep(1);
    manager.ProgressBegin(3);
    manager.ProgressBegin(10);  // a second begin changes nothing
    percents.clear();
    manager.ProgressStep(1);
    // One step of 3 is 33. Had the second begin replaced the total, the value would be 10.
    EXPECT_EQ(percents, std::vector<int>{33});
    manager.ProgressEnd();
    manager.ProgressEnd();
    // Of all the calls since the log was cleared, just the begin with 3 and the first end after it
    // left a trace. Ending twice is harmless.
    EXPECT_EQ(log, (std::vector<std::string>{"progress-start", "progress-end"}));
}

TEST_F(FileManagerFixture, BusyFiresOncePerChangeAndLoadFileReportsUnlessSilent)
{
    // Setting the state it already has fires nothing, so these four calls make two events.
    manager.SetBusy(true);
    manager.SetBusy(true);
    manager.SetBusy(false);
    manager.SetBusy(false);
    EXPECT_EQ(log, (std::vector<std::string>{"busy-start", "busy-end"}));

    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // manager opens the file.
    std::ofstream(root / "junk.xyz") << "no image";
    TImagePtr image;
    // The last argument asks for silence: loading fails in the same way, but no error event is
    // fired.
    EXPECT_FALSE(manager.LoadFile((root / "junk.xyz").string(), image, true));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(manager.LoadFile((root / "junk.xyz").string(), image, false));
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix.
    EXPECT_EQ(errors[0].rfind("LoadFile:", 0), 0u);
    // An empty name fails without an error event, even when silence was not asked for; the count
    // stays at 1.
    EXPECT_FALSE(manager.LoadFile("", image, false));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FileManagerFixture, SettingsWithoutPathKeepPngAndTheHomeFolders)
{
    const std::string before = manager.DefaultExportToViewerPath;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before.back(), '/');
    // The fixture sets no settings path, so there is nothing to read. The call returns false and
    // the values set at construction have to survive it.
    EXPECT_FALSE(manager.LoadSettings());
    EXPECT_EQ(manager.DefaultFormat, ".png");
    EXPECT_EQ(manager.DefaultExportToViewerPath, before);
    EXPECT_NE(manager.QuickExportListFolder.find("QuentarLite/"), std::string::npos);
}

// ---------------------------------------------------------------- patients and studies


TPatientPtr NamedPatient(const std::string& last, const std::string& socialSecurity = "")
{
    TPatientPtr patient(new CPatient());
    patient->SetValue("last_name", last);
    // The first name is the same for all, so last name and social security number are what tells
    // these patients apart.
    patient->SetValue("first_name", "Ann");
    patient->SetValue("social_security", socialSecurity);
    return patient;
}


TEST_F(FileManagerFixture, SqueezeKeepsTheChosenPatientOrNone)
{
    for (const char* name : {"One", "Two", "Three"}) {
        manager.ImportPatientList.push_back({NamedPatient(name), {}, {}, 1});
    }
    // The GUID is noted now because the squeeze removes entries, after which index 1 no longer
    // exists.
    const std::string second = manager.ImportPatientList[1].Patient->GetGuid().GetString();
    patientChoice->Pick = 1;
    EXPECT_TRUE(manager.SqueezeImportPatientList());
    ASSERT_EQ(manager.ImportPatientList.size(), 1u);
    EXPECT_EQ(manager.ImportPatientList[0].Patient->GetGuid().GetString(), second);
    // The form was offered all three patients, not a shortened list.
    EXPECT_EQ(patientChoice->Rows.size(), 3u);

    // The patient kept above is still in the list, so this makes two and the form opens again.
    manager.ImportPatientList.push_back({NamedPatient("Four"), {}, {}, 2});
    patientChoice->Pick = -1;  // cancelled
    EXPECT_FALSE(manager.SqueezeImportPatientList());
    // Cancelling empties the whole list instead of leaving it unsqueezed, so no patient remains to
    // import for.
    EXPECT_TRUE(manager.ImportPatientList.empty());

    manager.ImportPatientList.push_back({NamedPatient("Alone"), {}, {}, 1});
    // With the rows cleared, any row found later would mean that the form was opened. Pick is
    // still -1, so an opened form would also have made the call fail.
    patientChoice->Rows.clear();
    EXPECT_TRUE(manager.SqueezeImportPatientList());
    EXPECT_TRUE(patientChoice->Rows.empty());  // no form for one patient
}

TEST_F(FileManagerFixture, AFoundPatientIsTheTargetUnchangedWhenUpdatesAreNotAllowed)
{
    TPatientPtr database = NamedPatient("Stored");
    // Finds the stored patient whatever it is asked for. No OnAllowPatientUpdate handler is set,
    // and without one updates count as not allowed.
    manager.Events().OnFindPatient = [&](IRQFileManagerComponent*, TPatientPtr, TPatientPtr& found, bool& ok) {
        found = database;
        ok = true;
    };
    TPatientPtr file = NamedPatient("Stored", "123");
    file->SetValue("patient_id", "from-file");
    EXPECT_TRUE(manager.ResolveImportPatient(file));
    // The call swaps the pointer passed in: the caller continues with the stored patient, not with
    // the one read from the file.
    EXPECT_EQ(file.Get(), database.Get());
    EXPECT_EQ(database->GetValue("patient_id"), "");
    // The file brings a number the stored patient lacks, but as nothing may be written there is no
    // question to ask.
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(FileManagerFixture, TheSocialSecurityQuestionKeepsTheOwnNumberOnNo)
{
    // The stored patient has no number, and the number in the file already belongs to somebody
    // else. That clash is what makes the manager ask.
    TPatientPtr database = NamedPatient("Stored");
    TPatientPtr other = NamedPatient("Other", "999");
    manager.Events().OnFindPatient = [&](IRQFileManagerComponent*, TPatientPtr, TPatientPtr& found, bool& ok) {
        found = database;
        ok = true;
    };
    manager.Events().OnAllowPatientUpdate = [](IRQFileManagerComponent*, TPatientPtr, bool& ok) { ok = true; };
    manager.Events().OnFindPatientBySocialSecurity = [&](IRQFileManagerComponent*, const std::string& number,
                                                         TPatientPtr& found, bool& ok) {
        // The ok flag carries the answer. The found patient is set in either case and counts only
        // when ok is true.
        ok = number == "999";
        found = other;
    };
    int updated = 0;
    manager.Events().OnPatientUpdated = [&](IRQFileManagerComponent*, TPatientPtr, bool&) { ++updated; };
    TPatientPtr file = NamedPatient("Stored", "999");
    file->SetValue("patient_id", "P-7");
    messages.Answers = {mrNo};
    // Answering No does not stop the import. It merely keeps the number out, while the other
    // values are still taken over.
    EXPECT_TRUE(manager.ResolveImportPatient(file));
    EXPECT_EQ(file.Get(), database.Get());
    EXPECT_EQ(database->GetValue("patient_id"), "P-7");     // completed from the file
    EXPECT_EQ(database->GetValue("social_security"), "");  // but not the number
    // One event for the whole update, not one for each value.
    EXPECT_EQ(updated, 1);
    ASSERT_EQ(messages.Texts.size(), 1u);
    // A single import offers plain Yes and No. The buttons for all patients come with
    // AskForAllAnswers, as the next test shows.
    EXPECT_EQ(messages.Buttons[0], mbYesNo);

    // Not in the database: added with an empty number after No.
    manager.Events().OnFindPatient = nullptr;
    TPatientPtr added;
    manager.Events().OnAddPatient = [&](IRQFileManagerComponent*, TPatientPtr& patient, bool& ok) {
        // The flag arrives already true, so a handler that leaves it alone accepts the patient.
        // The empty OnAddPatient handler in the next test relies on this.
        EXPECT_TRUE(ok);
        added = patient;
    };
    TPatientPtr fresh = NamedPatient("New", "999");
    messages.Answers = {mrNo};
    EXPECT_TRUE(manager.ResolveImportPatient(fresh));
    // The number is emptied before the patient is handed to the handler or in the same shared
    // object, so the added patient does not duplicate the number of the other one.
    EXPECT_EQ(added->GetValue("social_security"), "");
}

TEST_F(FileManagerFixture, DicomDirAnswersForAllAreRememberedOnlyAsYesOrNoToAll)
{
    TPatientPtr other = NamedPatient("Other", "999");
    // Reports every number as taken, so each patient below that has one runs into the question.
    manager.Events().OnFindPatientBySocialSecurity = [&](IRQFileManagerComponent*, const std::string&,
                                                         TPatientPtr& found, bool& ok) {
        ok = true;
        found = other;
    };
    manager.Events().OnAddPatient = [](IRQFileManagerComponent*, TPatientPtr&, bool&) {};
    // AskForAllAnswers adds the two buttons for all. An answer of mrAbort means that none is
    // remembered yet; a DICOMDIR import starts with the same pair of values.
    manager.AskForAllAnswers = true;
    manager.SocialSecurityAnswer = mrAbort;
    struct Case {
        int answer;
        bool asked;
        std::string number;
    };
    // Yes asks again next time; Yes to All is then used without asking.
    messages.Answers = {mrYes, mrYesToAll};
    const Case cases[] = {{mrYes, true, "999"}, {mrYesToAll, true, "999"}, {mrYesToAll, false, "999"}};
    // The first patient uses up the Yes, which is not remembered. The second is asked again and
    // uses up the Yes to All. For the third the script is empty and no question may come, yet the
    // number 999 is kept as before.
    for (const Case& c : cases) {
        const std::size_t before = messages.Texts.size();
        TPatientPtr file = NamedPatient("File", "999");
        EXPECT_TRUE(manager.ResolveImportPatient(file));
        EXPECT_EQ(messages.Texts.size() > before, c.asked);
        EXPECT_EQ(file->GetValue("social_security"), c.number);
    }
    EXPECT_EQ(messages.Buttons[0], mbYesNo | ButtonBit(mbNoToAll) | ButtonBit(mbYesToAll));
    // A new DICOMDIR import forgets the answer (No to All here).
    manager.SocialSecurityAnswer = mrNoToAll;
    TPatientPtr file = NamedPatient("File", "999");
    const std::size_t before = messages.Texts.size();
    EXPECT_TRUE(manager.ResolveImportPatient(file));
    // The remembered No to All works like a No given by hand: no question is shown and the number
    // is emptied.
    EXPECT_EQ(messages.Texts.size(), before);
    EXPECT_EQ(file->GetValue("social_security"), "");
}

TEST_F(FileManagerFixture, ANewStudyIsMarkedAsImportedAndWaiting)
{
    TStudyPtr seen;
    // Accepts the study and keeps it for the checks below. As no handler for finding a study is
    // set, the study from the file counts as new.
    manager.Events().OnAddStudy = [&](IRQFileManagerComponent*, TPatientPtr, TStudyPtr& s, bool& ok) {
        seen = s;
        ok = true;
    };
    TStudyPtr fileStudy(new CStudy());
    EXPECT_TRUE(manager.ResolveImportStudy(fileStudy, NamedPatient("P")));
    EXPECT_EQ(seen->GetValue("creator"), "import");
    EXPECT_EQ(seen->GetValue("status"), "waiting");
    // Without a handler there is nobody to store the study, so resolving it fails.
    manager.Events().OnAddStudy = nullptr;
    TStudyPtr another(new CStudy());
    EXPECT_FALSE(manager.ResolveImportStudy(another, NamedPatient("P")));
}

// ---------------------------------------------------------------- image stack

TEST_F(FileManagerFixture, AStackGetsOneGroupAndEachImportedSeriesItsOwnIdentity)
{
    dbsample::CExportFolderWriter writer(root.string());
    dbsample::ExportSeries stack =
        dbsample::MakeExportSeries(rqitPanorama, {SmallImage(1), SmallImage(2), SmallImage(3)}, "2024-04-01");
    writer.WriteImageStack("stack", stack);
    // The GUID under which the stack was exported, kept to show at the end that no imported series
    // has taken it over.
    const std::string exportedGuid = stack.Series->GetGuid().GetString();
    for (const std::string& name : stack.FileNames) {
        manager.ImportFiles.push_back(Record(name, rqitPanorama));
    }
    // A fourth record without a file, so the run has a failure after three successes.
    manager.ImportFiles.push_back(Record("missing.d32", rqitPanorama));
    TImageStackImportStatus status;
    manager.DoImportImageStack(status);
    EXPECT_EQ(status.ImportedCount, 3);
    EXPECT_EQ(status.FailedCount, 1);
    EXPECT_EQ(status.NotOpenedFiles, std::vector<std::string>{root.string() + "/missing.d32"});
    // Four files give eight values, so each file counts two steps: 1 of 8 is 12.5 and gives 13, 3
    // of 8 is 37.5 and gives 38. The missing file uses up its steps as well, or the run would end
    // below 100.
    EXPECT_EQ(percents, (std::vector<int>{13, 25, 38, 50, 63, 75, 88, 100}));
    // Busy has to enclose the progress: it starts before the first step and ends after the last.
    EXPECT_EQ(log.front(), "busy-start");
    EXPECT_EQ(log.back(), "busy-end");
    ASSERT_EQ(imported.size(), 3u);
    // Sets drop duplicates, so their sizes tell how many different values there were: one group
    // for the whole stack, but three series GUIDs.
    std::set<std::string> groups, guids;
    for (const auto& [series, image] : imported) {
        std::string group;
        int index = 0, count = 0;
        // Fatal on failure, because the group name means something only when the image has one.
        ASSERT_TRUE(GetImageGroup(image->info, group, index, count));
        groups.insert(group);
        guids.insert(GetSeriesGuid(series->GetInfo()));
        // A series carries its GUID twice, in the object and in its info XML. Both must change
        // together when a new identity is given.
        EXPECT_EQ(GetSeriesGuid(series->GetInfo()), series->GetGuid().GetString());
        EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
        // The block written by the export has done its work once the file is read, and must not
        // stay in the imported image.
        EXPECT_FALSE(image->info->GetChild("exported_images").Get());
    }
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(guids.size(), 3u);
    EXPECT_EQ(guids.count(exportedGuid), 0u);

    manager.ReportImageStackImport(status, false);
    ASSERT_EQ(messages.Texts.size(), 1u);
    // The lines are joined by \r\n with none after the last. The missing file appears both in the
    // count and with its full path.
    EXPECT_EQ(messages.Texts[0], "Import was completed only partially.\r\nImported 3 image(s).\r\n"
                                 "1 image(s) could not be imported.\r\nFollowing files could not be opened:\r\n" +
                                     root.string() + "/missing.d32");
}

TEST_F(FileManagerFixture, AStackWithoutSeriesHandlerImportsNothingAndNamesEveryFile)
{
    // With nobody to take a series, an image that loads well still counts as failed.
    manager.Events().OnSeriesImported = nullptr;
    SaveWithXml(root / "a.png", SmallImage(1), "<image/>");
    // The second record has a folder part in its name. It is listed as a failure like the first,
    // so both show up in the report.
    manager.ImportFiles = {Record("a.png", rqitPhoto), Record("../a.png", rqitPhoto)};
    TImageStackImportStatus status;
    manager.DoImportImageStack(status);
    EXPECT_EQ(status.ImportedCount, 0);
    EXPECT_EQ(status.FailedCount, 2);
    manager.ReportImageStackImport(status, false);
    EXPECT_EQ(messages.Texts.back().rfind("Import failed. No images could be imported.\r\nFollowing files", 0), 0u);
    // No selected file: busy still runs, no progress, the success message.
    log.clear();
    manager.ImportFiles.clear();
    // The fake still accepts, so this is a confirmed dialog with an empty list and not a cancelled
    // one.
    vtDialog->Files.clear();
    // The result is false because nothing was imported, although the message reports success: no
    // file was tried, so none failed.
    EXPECT_FALSE(manager.ImportImageStack());
    EXPECT_EQ(log, (std::vector<std::string>{"busy-start", "busy-end"}));
    EXPECT_EQ(messages.Texts.back(), "Import was completed successfully.");
}

// ---------------------------------------------------------------- full-mouth series


std::string FmsImageXml(const std::string& fmsInner)
{
    // Wraps a full-mouth-series description in the place where the import looks for it inside an
    // intraoral image's XML.
    return "<image><general><modality>intra</modality></general><exported_images>"
           "<full_mouth_series>" +
           fmsInner + "</full_mouth_series></exported_images></image>";
}

std::string Slot(int index, const std::string& file)
{
    // In an exported template the guid attribute of a slot holds the name of the image file, which
    // is how the import finds the slot for a file.
    return "<slot index=\"" + std::to_string(index) + "\"><Attribute name=\"guid\">" + file +
           "</Attribute></slot>";
}


TEST_F(FileManagerFixture, SlotsAreFoundWithoutLetterCaseAndTheTemplateLosesItsFileNames)
{
    // The description has a date but no time, a series UID for one modality out of four, and three
    // slots of which the second is missing. Each gap is checked further down.
    const std::string fms = "<Attribute name=\"date\">2024-05-02</Attribute><Attribute name=\"time\"></Attribute>"
                            "<series_instance_uid modality=\"intra\">1.2.3</series_instance_uid>"
                            "<full_mouth_series_template><Attribute name=\"slot_count\">3</Attribute>" +
                            Slot(1, "A.png") + Slot(3, "c.PNG") + "</full_mouth_series_template>";
    // Two names differ from the slot entries in letter case alone: a.png against A.png, and C.png
    // against c.PNG. No slot names b.png.
    for (const char* name : {"a.png", "C.png", "b.png"}) {
        SaveWithXml(root / name, SmallImage(3), FmsImageXml(fms));
    }
    manager.ImportFiles = {Record("a.png", rqitIntra), Record("C.png", rqitIntra), Record("b.png", rqitIntra)};
    CSafePtr<CFMSeries> created;
    // Any address will do as context. The manager hands it back untouched, and the check in
    // OnAddFMSImage compares the pointer, not the number behind it.
    int context = 42;
    manager.Events().OnCreateFMS = [&](IRQFileManagerComponent*, void*& ctx, TPatientPtr, CSafePtr<CFMSeries> fms,
                                       bool& ok) {
        created = fms;
        ctx = &context;
        ok = true;
    };
    std::vector<int> slots;
    manager.Events().OnAddFMSImage = [&](IRQFileManagerComponent*, void* ctx, int slot, TSeriesPtr, bool& ok) {
        EXPECT_EQ(ctx, &context);
        slots.push_back(slot);
        ok = true;
    };
    TFMSImportStatus status;
    manager.DoImportFullMouthSeries(status);
    // File a.png lands in slot 1 and C.png in slot 3. No slot fits b.png, so it is handed over
    // with -1, and still counts as imported.
    EXPECT_EQ(slots, (std::vector<int>{1, 3, -1}));
    EXPECT_EQ(status.ImportedCount, 3);
    ASSERT_TRUE(created.Get());
    const tXmlTreeNodePtr xml = created->GetXmlNode();
    EXPECT_EQ(xml->GetAttributeChildValue("study_guid"), study->GetGuid().GetString());
    EXPECT_NE(xml->GetAttributeChildValue("date"), "2024-05-02");  // time was empty: both renewed
    EXPECT_FALSE(xml->GetAttributeChildValue("time").empty());
    // The UID that came with the export is kept, while the loop below shows that modalities
    // without one are given a new one.
    EXPECT_EQ(xml->GetChild("series_instance_uid modality=\"intra\"")->GetValue(), "1.2.3");
    for (const char* modality : {"panorama", "cephalo", "photo"}) {
        EXPECT_FALSE(xml->GetChild(std::string("series_instance_uid modality=\"") + modality + "\"")->GetValue().empty());
    }
    const tXmlTreeNodePtr slot1 = xml->GetChild("full_mouth_series_template")->GetChild("slot index=\"1\"");
    // The file name made sense for finding the slot during the import. In the created series this
    // attribute must not go on holding a file name, so it is emptied.
    EXPECT_EQ(slot1->GetAttributeChildValue("guid"), "");
    manager.ReportFMSImport(status, false);
    EXPECT_EQ(messages.Texts.back(), "Import was completed successfully.\r\nImported 3 image(s).");
}

TEST_F(FileManagerFixture, SlotCountsMissingOrBeyondTheTemplateNameNoSlot)
{
    struct Case {
        std::string templateXml;
        std::vector<int> slots;
    };
    // Without a slot_count the template has no slots, so x.png gets -1 although slot 1 names it.
    // The largest int still finds slot 1, and must neither overflow nor keep the import busy
    // counting. A count of -5 is treated like no slots.
    const Case cases[] = {
        {"<full_mouth_series_template>" + Slot(1, "x.png") + "</full_mouth_series_template>", {-1}},
        {"<full_mouth_series_template><Attribute name=\"slot_count\">2147483647</Attribute>" + Slot(1, "x.png") +
             "</full_mouth_series_template>",
         {1}},
        {"<full_mouth_series_template><Attribute name=\"slot_count\">-5</Attribute>" + Slot(1, "x.png") +
             "</full_mouth_series_template>",
         {-1}},
    };
    for (const Case& c : cases) {
        // Each pass overwrites the same file with its own template.
        SaveWithXml(root / "x.png", SmallImage(1), FmsImageXml(c.templateXml));
        manager.ImportFiles = {Record("x.png", rqitIntra)};
        int context = 0;
        // Both handlers are set anew in each pass because they capture variables that live for one
        // pass only.
        manager.Events().OnCreateFMS = [&](IRQFileManagerComponent*, void*& ctx, TPatientPtr, CSafePtr<CFMSeries>,
                                           bool& ok) {
            ctx = &context;
            ok = true;
        };
        std::vector<int> slots;
        manager.Events().OnAddFMSImage = [&](IRQFileManagerComponent*, void*, int slot, TSeriesPtr, bool& ok) {
            slots.push_back(slot);
            ok = true;
        };
        TFMSImportStatus status;
        manager.DoImportFullMouthSeries(status);
        EXPECT_EQ(slots, c.slots) << c.templateXml;
    }
}

TEST_F(FileManagerFixture, WithoutAnExportedSeriesTheImportStopsAtTheFirstLoadedFile)
{
    SaveWithXml(root / "plain.png", SmallImage(1), "<image/>");
    SaveWithXml(root / "later.png", SmallImage(2), "<image/>");
    // The first record has no file, so the import moves on to the second. That one loads but
    // describes no full-mouth series, and there the import ends.
    manager.ImportFiles = {Record("gone.png", rqitIntra), Record("plain.png", rqitIntra),
                           Record("later.png", rqitIntra)};
    // This handler would accept any series, so the failure comes from the missing description and
    // not from a refusal.
    manager.Events().OnCreateFMS = [](IRQFileManagerComponent*, void*&, TPatientPtr, CSafePtr<CFMSeries>,
                                      bool& ok) { ok = true; };
    TFMSImportStatus status;
    manager.DoImportFullMouthSeries(status);
    EXPECT_TRUE(status.FMSNotCreated);
    // Two failures out of three records: the import ends before later.png gets its turn.
    EXPECT_EQ(status.FailedCount, 2);
    EXPECT_EQ(status.NotOpenedFiles.size(), 2u);
    manager.ReportFMSImport(status, false);
    // This message stands in place of the usual counts and file names.
    EXPECT_EQ(messages.Texts.back(), "FMS could not be created. Images cannot be imported.");
}

// ---------------------------------------------------------------- tomography series


struct VTFixture : FileManagerFixture {
    // Adds the handlers a tomography import needs. They record series, tomography studies and
    // loaded files in the order in which the manager delivers them.
    VTFixture()
    {
        manager.Events().OnAddSeries = [this](IRQFileManagerComponent*, TSeriesPtr& series, TStudyPtr, bool& added) {
            // The modality is noted at the time of the call, so the vector shows the order of
            // adding.
            order.push_back(GetSeriesModality(series->GetInfo()));
            addedSeries.push_back(series);
            added = AddAnswer;
        };
        manager.Events().OnAddVTStudy = [this](IRQFileManagerComponent*, CSafePtr<CVTStudy>& s, bool& ok) {
            vtStudies.push_back(s);
            ok = true;
        };
        manager.Events().OnImageLoaded = [this](IRQFileManagerComponent*, const std::string&, TImagePtr) {
            ++loaded;
        };
    }
    // Writes the tomography export and lists its files in shuffled order.
    void WriteExport(bool withPanorama = true)
    {
        std::vector<dbsample::ExportSeries> series;
        if (withPanorama) {
            series.push_back(dbsample::MakeExportSeries(rqitPanorama, {SmallImage(1, rqitPanorama)}, "2024-06-10"));
        }
        series.push_back(dbsample::MakeExportSeries(
            rqitProjection, {SmallImage(2, rqitProjection), SmallImage(3, rqitProjection), SmallImage(4, rqitProjection)},
            "2024-06-10"));
        // Two reconstructions after three projections and one panorama make six files in all.
        series.push_back(dbsample::MakeExportSeries(
            rqitReconstruction, {SmallImage(5, rqitReconstruction), SmallImage(6, rqitReconstruction)}, "2024-06-10"));
        dbsample::CExportFolderWriter writer(root.string());
        writer.WriteVTExport("vt", series, CGuid(0).GetString(), CSafePtr<CPatient>(), CSafePtr<CStudy>());
        // Reconstructions first, then projections, then the panorama.
        int number = 1;
        // Walking backwards numbers the reconstructions 1, the projections 2 and the panorama 3.
        // In the record list the entries 0 and 1 are then reconstructions, 2 to 4 projections and
        // 5 the panorama.
        for (auto it = series.rbegin(); it != series.rend(); ++it, ++number) {
            for (const std::string& name : it->FileNames) {
                manager.ImportFiles.push_back(Record(name, it->Modality, number));
            }
        }
        // Kept in the order of export, panorama first. This is also the order in which the series
        // are added, so both lists can be compared by index.
        exported = series;
    }
    std::vector<TRQImageType> order;
    std::vector<TSeriesPtr> addedSeries;
    std::vector<CSafePtr<CVTStudy>> vtStudies;
    std::vector<dbsample::ExportSeries> exported;
    int loaded = 0;
    // What OnAddSeries reports back for each series; true lets the import go on with it.
    bool AddAnswer = true;
};


TEST_F(VTFixture, SeriesAreAddedPanoramaProjectionReconstructionWithTheirOwnIdentities)
{
    WriteExport();
    const TVTImportStatus status = manager.ImportVTFiles();
    // One panorama, three projections and two reconstructions.
    EXPECT_EQ(loaded, 6);
    // The records were listed the other way round, so the order comes from the modality and not
    // from the list or the series numbers.
    EXPECT_EQ(order, (std::vector<TRQImageType>{rqitPanorama, rqitProjection, rqitReconstruction}));
    // The status counts series, not files: six files, but three imported.
    EXPECT_EQ(status.PanImported + status.ProjImported + status.RecoImported, 3);
    ASSERT_EQ(vtStudies.size(), 1u);
    const CSafePtr<CVTStudy>& vt = vtStudies[0];
    // The tomography study must point to the series under their new GUIDs; the exported ones are
    // not used by any series here.
    EXPECT_EQ(vt->GetPanoramaSeriesGuid().GetString(), addedSeries[0]->GetGuid().GetString());
    EXPECT_EQ(vt->GetProjectionSeries(), addedSeries[1]->GetGuid().GetString());
    for (std::size_t i = 0; i < addedSeries.size(); ++i) {
        const TSeriesPtr& series = addedSeries[i];
        EXPECT_EQ(GetSeriesGuid(series->GetInfo()), series->GetGuid().GetString());
        EXPECT_NE(GetSeriesGuid(series->GetInfo()), exported[i].Series->GetGuid().GetString());
        EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
        // The link goes both ways: the study names its series, and each series names the study.
        EXPECT_EQ(series->GetInfoValue("vt_study_guid"), vt->GetGuid().GetString());
    }
    EXPECT_EQ(log.back(), "busy-end");
    manager.ShowVTImportSummary(status, false);
    // The wording follows the same split: panoramas are reported as images, the other two as
    // series.
    EXPECT_EQ(messages.Texts.back(), "Import was completed successfully.\r\nImported 1 panorama image(s).\r\n"
                                     "Imported 1 VT projection series.\r\nImported 1 VT reconstruction series.");
}

TEST_F(VTFixture, AMissingFileFailsItsSeriesOnly)
{
    WriteExport();
    // Entry 2 is the first projection, since the two reconstructions come before it in the list.
    fs::remove(root / manager.ImportFiles[2].FileName);  // a projection file
    const std::string missing = root.string() + "/" + manager.ImportFiles[2].FileName;
    const TVTImportStatus status = manager.ImportVTFiles();
    // One missing file out of three fails the projection series as a whole, and the count is 1
    // because it counts series. The other two modalities are not affected.
    EXPECT_EQ(status.ProjFailed, 1);
    EXPECT_EQ(status.PanImported, 1);
    EXPECT_EQ(status.RecoImported, 1);
    EXPECT_EQ(status.NotOpenedFiles, std::vector<std::string>{missing});
    manager.ShowVTImportSummary(status, false);
    EXPECT_EQ(messages.Texts.back().rfind("Import was completed only partially.", 0), 0u);
    EXPECT_NE(messages.Texts.back().find(missing), std::string::npos);
}

TEST_F(VTFixture, BusyAndProgressEndEvenWhenAHandlerThrows)
{
    WriteExport();
    // Throws in the middle of the import, with both busy and progress running.
    manager.Events().OnAddSeries = [](IRQFileManagerComponent*, TSeriesPtr&, TStudyPtr, bool&) {
        throw std::runtime_error("database gone");
    };
    // The exception must reach the caller; the checks below show that the clean-up took place on
    // its way out.
    EXPECT_THROW(manager.ImportVTFiles(), std::runtime_error);
    EXPECT_EQ(log.back(), "busy-end");
    EXPECT_NE(std::find(log.begin(), log.end(), "progress-end"), log.end());
    // Back to the state without an open run. Were a run left open, the next begin would be
    // ignored.
    EXPECT_EQ(manager.ProgressMax, 0);
    EXPECT_FALSE(manager.Busy);
}


// A reconstruction file whose export description names a slice scout and
// carries 3D measurements of a scout GUID.
std::string RecoXml(const std::string& scoutFile, const std::string& measuredScout)
{
    // The blanks around the file name are intended: the name must be trimmed before the file can
    // be found. The scout GUID inside the measurements decides whether they belong to that scout.
    return "<image><general><modality>VT_reconstruction</modality></general><exported_images><current_series>"
           "<temp_image modality=\"VT_slicescout\"><file> " +
           scoutFile +
           " </file></temp_image><image_series><measurements_3d><scout_image_guid>" + measuredScout +
           "</scout_image_guid><m3d>keep</m3d></measurements_3d></image_series></current_series></exported_images>"
           "</image>";
}


TEST_F(VTFixture, TheSliceScoutIsAttachedAndForeignMeasurementsAreDropped)
{
    CSafePtr<CImage> scout = SmallImage(9, rqitPanorama);
    // The scout needs a GUID of its own before it is saved, so the measurements in the first case
    // can refer to it.
    SetNewImageGuid(scout);
    const std::string scoutGuid = GetImageGuid(scout);
    CImageFormatContainer formats;
    scout->info->ParseXml(scout->info->GetXml(), false);
    formats.Save((root / "scout.png").c_str(), scout, "", -1, false);
    struct Case {
        std::string measured;
        bool kept;
    };
    // In the first case the measurements name the scout that is saved next to the file, in the
    // second a GUID that belongs to no image here.
    for (const Case& c : {Case{scoutGuid, true}, Case{"another-guid", false}}) {
        SaveWithXml(root / "reco.png", SmallImage(4, rqitReconstruction), RecoXml("scout.png", c.measured));
        manager.ImportFiles = {Record("reco.png", rqitReconstruction, 1)};
        // The handler of the fixture appends, so the series of the pass before has to go.
        addedSeries.clear();
        manager.ImportVTFiles();
        ASSERT_EQ(addedSeries.size(), 1u);
        const tXmlTreeNodePtr info = addedSeries[0]->GetInfo();
        std::string newScout, source;
        ASSERT_TRUE(GetSliceScoutImageGuids(info, newScout, source));
        // The scout gets a new GUID on import like the series do, so the reference inside the
        // series has to be changed along with it.
        EXPECT_NE(newScout, scoutGuid);
        EXPECT_EQ(source, CGuid(1).GetString());  // no panorama in this import
        // The scout is found in the series under its new GUID, so the image itself was attached
        // and not merely named.
        EXPECT_TRUE(addedSeries[0]->GetTempImage(CGuid(newScout)).Get());
        const tXmlTreeNodePtr measurements = info->GetChild("measurements_3d");
        ASSERT_TRUE(measurements.Get());
        // Measurements that belong to the scout follow it to the new GUID. For foreign ones the
        // node remains, but its scout GUID is empty and the m3d entry is gone.
        EXPECT_EQ(measurements->GetChildValue("scout_image_guid"), c.kept ? newScout : "");
        EXPECT_EQ(measurements->GetChild("m3d").Get() != nullptr, c.kept);
    }
}

TEST_F(VTFixture, AScoutNameWithAFolderPartIsNeverOpened)
{
    // The scout file does exist, and its name leads to it from the folder "in". That it is not
    // attached can therefore come only from the folder part in the name.
    fs::create_directories(root / "outside");
    CImageFormatContainer formats;
    formats.Save((root / "outside" / "scout.png").c_str(), SmallImage(9, rqitPanorama), "", -1, false);
    fs::create_directories(root / "in");
    SaveWithXml(root / "in" / "reco.png", SmallImage(4, rqitReconstruction), RecoXml("../outside/scout.png", "x"));
    TRQImportFileInfo record = Record("reco.png", rqitReconstruction, 1);
    record.Folder = (root / "in").string() + "/";
    // Both records lead to the same file. The first has the right folder and a plain name, the
    // second reaches it through a name with a folder part.
    manager.ImportFiles = {record, Record("../in/reco.png", rqitReconstruction, 2)};
    const TVTImportStatus status = manager.ImportVTFiles();
    // One series comes from the first record. Its unusable scout name costs it the scout, not the
    // import.
    ASSERT_EQ(addedSeries.size(), 1u);
    std::string scout, source;
    EXPECT_FALSE(GetSliceScoutImageGuids(addedSeries[0]->GetInfo(), scout, source));
    EXPECT_EQ(status.RecoFailed, 1);  // the record whose name leaves its folder
}

TEST_F(VTFixture, NoSelectedFileMakesNothing)
{
    WriteExport();
    // The records stay in the list and are merely unselected, as when the user clears every box.
    for (TRQImportFileInfo& record : manager.ImportFiles) {
        record.Selected = false;
    }
    const TVTImportStatus status = manager.ImportVTFiles();
    EXPECT_TRUE(addedSeries.empty());
    EXPECT_TRUE(vtStudies.empty());
    manager.ShowVTImportSummary(status, false);
    // Nothing was tried, so nothing failed. Modalities without a series get no line in the report.
    EXPECT_EQ(messages.Texts.back(), "Import was completed successfully.");
}

// ---------------------------------------------------------------- driver

TEST_F(FileManagerFixture, TheDialogsArePresetByTheFlags)
{
    manager.ShowsOwnDevices = [] { return false; };
    // A refused dialog ends the import at once, after the fake has recorded its presets.
    importDialog->Accept = false;
    EXPECT_FALSE(manager.ImportImages(rqifProjection));
    ASSERT_EQ(importDialog->Seen.size(), 1u);
    // Without own devices the projection flag is not followed: the type is left unknown and
    // projection is missing from the offered types.
    EXPECT_EQ(importDialog->Seen[0].As, rqitUnknown);
    EXPECT_EQ(importDialog->Seen[0].Types & ImageTypeBit(rqitProjection), 0);
    EXPECT_TRUE(importDialog->Seen[0].Multi);

    manager.ShowsOwnDevices = [] { return true; };
    EXPECT_FALSE(manager.ImportImages(rqifProjection));
    // With own devices the same flag presets projection, and reconstruction is offered as well.
    EXPECT_EQ(importDialog->Seen[1].As, rqitProjection);
    EXPECT_NE(importDialog->Seen[1].Types & ImageTypeBit(rqitReconstruction), 0);

    dicomDialog->Accept = false;
    EXPECT_FALSE(manager.ImportImages(rqifDicom));
    ASSERT_EQ(dicomDialog->Seen.size(), 1u);
    // The DICOM flag opens the other dialog. Patient data stay off because rqifPatientData was not
    // passed along.
    EXPECT_FALSE(dicomDialog->Seen[0].PatientData);
    EXPECT_NE(dicomDialog->Seen[0].Types & ImageTypeBit(rqitCBCTVolume), 0);
    EXPECT_EQ(dicomDialog->Filters, (std::vector<std::string>{"All files (*.*)|*.*", "DICOM files (*.dcm)|*.dcm"}));
}

TEST_F(FileManagerFixture, ImportToSeriesKeepsTheExportedXmlWithOwnIdentities)
{
    dbsample::CExportFolderWriter writer(root.string());
    dbsample::ExportSeries single = dbsample::MakeExportSeries(rqitIntra, {SmallImage(5)}, "2024-01-02");
    // The file is exported without patient and study records, matching the null pointers passed
    // below.
    writer.WithRecords = false;
    writer.WriteSingle("single.d32", single, CSafePtr<CPatient>(), CSafePtr<CStudy>());
    importDialog->Chosen = {(root / "single.d32").string()};
    TSeriesPtr series;
    TImagePtr image;
    // The image was exported as intraoral, and the photo flag overrides that in both the image and
    // the series.
    EXPECT_TRUE(manager.ImportImageToSeries(series, image, rqifPhoto));
    EXPECT_EQ(GetImageModality(image->info), rqitPhoto);
    EXPECT_EQ(GetSeriesModality(series->GetInfo()), rqitPhoto);
    EXPECT_EQ(GetSeriesGuid(series->GetInfo()), series->GetGuid().GetString());
    // The exported XML is read, but the series may not keep its identity: the GUID here and the
    // DICOM UID below have to differ from those of the export.
    EXPECT_NE(series->GetGuid().GetString(), single.Series->GetGuid().GetString());
    EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
    EXPECT_NE(series->GetInfoValue("DICOM_uid"), single.Series->GetInfoValue("DICOM_uid"));
    EXPECT_FALSE(image->info->GetChild("exported_images").Get());
    // One series takes one image here, so the dialog must not allow several files.
    EXPECT_FALSE(importDialog->Seen.back().Multi);

    // Both variables still hold the result of the first import. A cancelled call must set them to
    // null, so the caller cannot mistake old data for new.
    importDialog->Accept = false;
    EXPECT_FALSE(manager.ImportImageToSeries(series, image, 0));
    EXPECT_FALSE(series.Get());
    EXPECT_FALSE(image.Get());
}

TEST_F(FileManagerFixture, TheVTDialogOffersOnlyWhatEachImportTakes)
{
    vtDialog->Accept = false;
    EXPECT_FALSE(manager.ImportVTSeries());
    EXPECT_FALSE(manager.ImportImageStack());
    EXPECT_FALSE(manager.ImportFullMouthSeries());
    // In the order of the calls above: 0 for the tomography import, 2 for the image stack and 1
    // for the full-mouth series.
    EXPECT_EQ(vtDialog->Kinds, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(vtDialog->Filters[0].find("*.bmp"), std::string::npos);
    EXPECT_EQ(vtDialog->Filters[0].rfind("All files", 0), 0u);
    EXPECT_EQ(vtDialog->Filters[1].find("*.bmp"), std::string::npos);
    EXPECT_EQ(vtDialog->Filters[1].find("*.dcm"), std::string::npos);
    // The joined entry for both patterns must not be offered for a stack.
    EXPECT_EQ(vtDialog->Filters[1].find("*.png;*.mng"), std::string::npos);
    // Cancelling is the user's own decision, so no report follows.
    EXPECT_TRUE(messages.Texts.empty());
}


TEST_F(FileManagerFixture, ADicomDirImportAsksForAllAnswersAndForgetsTheLastOne)
{
    // An answer left from an earlier import, which must not be used in this one.
    manager.SocialSecurityAnswer = mrNoToAll;
    manager.SetDicomDir(std::make_unique<TDcmDir>());
    bool askedForAll = false;
    int answerDuringRun = 0;
    // The values are read while the dialog runs, because AskForAllAnswers is switched off again
    // before the import returns.
    manager.DicomDir->RunDialog = [&](TDcmDir&, TDcmDirDialogMode mode) {
        EXPECT_EQ(mode, dddmImport);
        askedForAll = manager.AskForAllAnswers;
        answerDuringRun = manager.SocialSecurityAnswer;
        return true;
    };
    EXPECT_TRUE(manager.ImportDicomDir());
    EXPECT_TRUE(askedForAll);
    // The old No to All is gone before the first patient can be met; mrAbort means that no answer
    // is remembered.
    EXPECT_EQ(answerDuringRun, mrAbort);
    EXPECT_FALSE(manager.AskForAllAnswers);
}

TEST_F(FileManagerFixture, DicomDirExportOpensTheComponentInExportMode)
{
    EXPECT_FALSE(manager.ExportDicomDir());  // no DICOMDIR component
    manager.SetDicomDir(std::make_unique<TDcmDir>());
    std::vector<TDcmDirDialogMode> modes;
    // Recording the modes shows both that the dialog ran exactly once and that it ran for export.
    manager.DicomDir->RunDialog = [&](TDcmDir&, TDcmDirDialogMode mode) {
        modes.push_back(mode);
        return true;
    };
    EXPECT_TRUE(manager.ExportDicomDir());
    EXPECT_EQ(modes, std::vector<TDcmDirDialogMode>{dddmExport});
}

TEST_F(FileManagerFixture, FilesOfAStudyThatCannotBeResolvedGoToTheDefaultStudy)
{
    // Two files of one patient in two studies; the second study is refused.
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        dicomtest::ImageSpec spec;
        spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.50." + std::to_string(i);
        auto file = dicomtest::MakeImage(spec);
        // Replaces the study UID from the fixture, so the two files end in 60.0 and 60.1 and lie
        // in different studies.
        file->getDataset()->putAndInsertString(DCM_StudyInstanceUID,
                                               ("1.2.826.0.1.3680043.2.1143.60." + std::to_string(i)).c_str());
        files.push_back((root / ("s" + std::to_string(i) + ".dcm")).string());
        dicomtest::SaveFile(*file, files.back());
    }
    dicomDialog->Chosen = files;
    TPatientPtr stored = NamedPatient("Doe");
    // Both files resolve to the same stored patient, so no choice between patients comes up.
    manager.Events().OnFindPatient = [&](IRQFileManagerComponent*, TPatientPtr, TPatientPtr& found, bool& ok) {
        found = stored;
        ok = true;
    };
    TStudyPtr defaultStudy(new CStudy());
    manager.Events().OnGetDefaultStudy = [&](IRQFileManagerComponent*, TPatientPtr, TStudyPtr& s, bool& ok) {
        s = defaultStudy;
        ok = true;
    };
    std::vector<TStudyPtr> added;
    manager.Events().OnAddStudy = [&](IRQFileManagerComponent*, TPatientPtr, TStudyPtr& s, bool& ok) {
        // Accepts the study ending in 60.0 and refuses the one ending in 60.1, which sends the
        // second file to the default study.
        ok = s->GetValue("DICOM_instance_uid") == "1.2.826.0.1.3680043.2.1143.60.0";
        if (ok) {
            added.push_back(s);
        }
    };
    EXPECT_TRUE(manager.ImportImages(rqifDicom | rqifPatientData));
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(imported.size(), 2u);
    // The series come in the order of the chosen files, so index 0 is the file of the accepted
    // study and index 1 that of the refused one.
    EXPECT_EQ(imported[0].first->GetInfoValue("study_guid"), added[0]->GetGuid().GetString());
    EXPECT_EQ(imported[1].first->GetInfoValue("study_guid"), defaultStudy->GetGuid().GetString());
    // The list is working data of one import and must be empty afterwards, or the next import
    // would start with old patients.
    EXPECT_TRUE(manager.ImportPatientList.empty());
    EXPECT_TRUE(dicomDialog->Seen.back().PatientData);
}

TEST_F(FileManagerFixture, TheFileManagerNodeIsWrittenBackAndReadAgain)
{
    // The settings wrapper is shared by the whole process and is not set up by this fixture, so
    // without one the test is skipped instead of failing.
    if (!GetIniWrapper(rqiwXml).Get()) {
        GTEST_SKIP() << "no settings wrapper in this process";
    }
    // A settings path names the settings file, then the elements inside.
    manager.SettingsPath = (root / "settings.xml").string() + "\\Settings";
    manager.DefaultFormat = ".jpg";
    manager.DefaultExportToViewerPath = "/exports/viewer/";
    manager.BurnGraphicsToFmsImages = true;
    // As the container's settings save does: the node, then the file.
    manager.SaveSettings();
    SaveIniWrapper();
    // A second manager starts with its own defaults, so the values found in it must have come from
    // the file.
    TRQFileManager other;
    // A trailing backslash in the path must make no difference.
    other.SettingsPath = manager.SettingsPath + "\\";
    EXPECT_TRUE(other.LoadSettings());
    EXPECT_EQ(other.DefaultFormat, ".jpg");
    EXPECT_EQ(other.DefaultExportToViewerPath, "/exports/viewer/");
    EXPECT_TRUE(other.BurnGraphicsToFmsImages);
    manager.DefaultFormat = "";
    manager.SaveSettings();
    SaveIniWrapper();
    EXPECT_TRUE(other.LoadSettings());
    // The other manager held .jpg until now, so .png shows that an empty stored format is replaced
    // by the default and the old value is not kept.
    EXPECT_EQ(other.DefaultFormat, ".png");
}

TEST_F(FileManagerFixture, TheFormsImportPutsTheImageIntoTheirSeries)
{
    // The image is saved with an empty description, so the intraoral modality checked below has to
    // come from the flag.
    SaveWithXml(root / "one.png", SmallImage(8, rqitUnknown), "<image/>");
    importDialog->Chosen = {(root / "one.png").string()};
    TSeriesPtr series(new CImageSeries(CGuid(0)));
    const std::string own = series->GetGuid().GetString();
    // Called through the interface, as the forms do, and not through the class itself.
    IRQFileManager& port = manager;
    EXPECT_TRUE(port.ImportWithDialog(rqifIntra, series));
    ASSERT_EQ(series->GetImageCount(), 1u);
    EXPECT_EQ(GetImageModality(series->GetImage(0)->info), rqitIntra);
    // Here the series belongs to the caller and keeps its GUID. This differs from
    // ImportImageToSeries, which hands back a series of its own making.
    EXPECT_EQ(GetSeriesGuid(series->GetInfo()), own);
    EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
    importDialog->Accept = false;
    // A fresh series for the cancelled dialog, which must come back without an image.
    TSeriesPtr untouched(new CImageSeries(CGuid(0)));
    EXPECT_FALSE(port.ImportWithDialog(rqifIntra, untouched));
    EXPECT_EQ(untouched->GetImageCount(), 0u);
}

}  // namespace
