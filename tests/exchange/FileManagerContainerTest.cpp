// The imports end to end through the component container: the real file
// manager created by the container's creator, its events answered by a
// writable folder database, the action handler's import routines as the
// user's actions start them, over folders that the export writer of the
// tests wrote. What arrives in the database is compared with what was
// written.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "container/HandlerFixture.h"
#include "database/ExportedImages.h"
#include "exchange/FileManager.h"
#include "exchange/QuickImporter.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "support/database/SampleData.h"
#include "support/database/WritableLiteDatabase.h"
#include "support/dicom/DicomFixtures.h"

namespace file_manager_container_test {

namespace fs = std::filesystem;
using namespace handlertest;

namespace {

// Plays a file dialog that the user confirms: the test fills Chosen before the action starts, and
// Execute publishes it through the inherited FileNames, where the file manager reads the choice.
struct CChosenFiles : IRQImportDialog {
    bool Execute() override
    {
        FileNames = Chosen;
        return true;
    }
    std::vector<std::string> Chosen;
};

// The same idea for the dialog that yields whole records with type and series number. The caller's
// list is replaced, not added to.
struct CChosenRecords : IRQVTImportDialog {
    bool Execute(TRQImportFileInfoVector& files) override
    {
        files = Records;
        return true;
    }
    TRQImportFileInfoVector Records;
};

// Each message is answered with mrOk at once, so an import cannot stop at a box, and its text is
// kept for the checks.
struct CAnswers : IRQFileManagerMessages {
    int ShowMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
    {
        Texts.push_back(text);
        return mrOk;
    }
    std::vector<std::string> Texts;
};

// Lets the quick import run with no window. Questions get mrYes and the report is dropped, so the
// run goes through without a user.
struct CNoWindowUi : IRQQuickImportUi {
    struct Progress : IRQQuickImportProgress {
        void SetStatusText(const std::string&) override {}
        void SetProgress(int) override {}
        void SetCancelEnabled(bool) override {}
        void StartTimer() override { Closing = true; }
        // The work is started through onShown, and then this thread serves the main-thread invoker
        // until StartTimer sets Closing. Serving is needed for calls that wait on the main thread.
        // The second callback is left unused, so nothing can cancel the run from here.
        void ShowModal(const std::function<void()>& onShown, const std::function<void()>&) override
        {
            onShown();
            GetMainThreadInvoker().WaitServing([this] { return Closing; });
        }
        bool Closing = false;
    };
    std::unique_ptr<IRQQuickImportProgress> CreateProgress() override { return std::make_unique<Progress>(); }
    int ShowMessage(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return mrYes; }
    void ShowReport(const std::vector<TRQQuickImportReportList>&) override {}
};

// The sizes are compared before the bytes so that memcmp stays inside both buffers. An empty
// pointer on either side gives false, also when both are empty. Only frame 0 is looked at.
bool SamePixels(const CSafePtr<CImage>& a, const CSafePtr<CImage>& b)
{
    return a.Get() && b.Get() && a->width == b->width && a->height == b->height && a->frameSize == b->frameSize &&
           std::memcmp(a->GetFrameBuffer(0), b->GetFrameBuffer(0), a->frameSize) == 0;
}

// The pixels as the written file gives them back.
bool SameAsFile(const CSafePtr<CImage>& image, const fs::path& file)
{
    return SamePixels(image, CImageFormatContainer().Load(file.c_str(), true));
}

// Makes a small grey picture whose bytes depend on the seed, so mixed-up images are noticed. Seed
// 1 starts with 31, 34, 37 and seed 2 with 62, 65, 68. The cast wraps larger values: seed 30
// starts at 930, which is stored as 162.
CSafePtr<CImage> Picture(unsigned seed, TRQImageType modality)
{
    CSafePtr<CImage> image(new CImage(12, 9, 8, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < image->frameSize; ++i) {
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(seed * 31 + i * 3);
    }
    SetImageModality(image->info, modality);
    return image;
}

// Builds a container with a real file manager and an initialized database, while the patient list,
// studies, dialogs and messages are fakes. The container owns the components. The raw pointers
// beside it only observe them, so that a test can set a choice before an action and look at the
// outcome afterwards.
struct ContainerFixture : ::testing::Test {
    ContainerFixture()
    {
        RegisterAllImageFormats();
        // The folder lies beside the database folder and not in it, so the written exports do not
        // mix with the files the database keeps. Process id and test name keep parallel runs and
        // neighbouring tests apart.
        exports = fs::path(scanFolder.Path()).parent_path() /
                  ("ql_exports_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off may have left files under the same name, and the quick import reads
        // a whole folder.
        fs::remove_all(exports);
        fs::create_directories(exports);
        auto db = std::make_unique<dbsample::CWritableLiteDatabase>();
        db->SetDatabaseFolder(scanFolder.Path());
        db->StartInit();
        // StartInit returns before the database is ready. The main thread has to serve until then,
        // because the inserts below need an initialized database.
        dbtest::ServeUntil([&] { return db->IsInitialized(); });
        // The plain pointer is taken before the move on the next line, after which db is empty.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SetMDIParent(&area);
        container.SetMessageDialogs(&messages);
        container.Components.StatusView = &statusView;
        // The creators run inside the Create calls further down, so they have to be set before
        // those. Each one notes the plain pointer first and then gives the object away.
        container.Creators.PatientList = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto list = std::make_unique<CFakePatientList>();
            patientList = list.get();
            return std::unique_ptr<IRQPatientList>(std::move(list));
        };
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeStudies>();
            studies = s.get();
            return std::unique_ptr<IRQStudyManager>(std::move(s));
        };
        // The real manager gets fake dialogs in place of ones that would wait for a user. It owns
        // the dialogs, while Messages points to a member of this fixture.
        container.Creators.FileManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto manager = std::make_unique<TRQFileManager>();
            fileManager = manager.get();
            auto images = std::make_unique<CChosenFiles>();
            imageDialog = images.get();
            manager->ImportDialog = std::move(images);
            auto dicom = std::make_unique<CChosenFiles>();
            dicomDialog = dicom.get();
            manager->DicomImportDialog = std::move(dicom);
            auto vt = std::make_unique<CChosenRecords>();
            vtDialog = vt.get();
            manager->VTImportDialog = std::move(vt);
            manager->Messages = &answers;
            return std::unique_ptr<IRQFileManagerComponent>(std::move(manager));
        };
        // Errors are gathered instead of shown, which lets a test demand that none came up.
        container.OnError = [this](TRQComponentContainer*, TRQError& error) {
            errors.push_back(error.ErrorMessage.Message);
        };
        container.CreatePatientList();
        container.CreateStudyManager();
        // The form manager is made before the file manager here. The opposite order has a test of
        // its own below.
        container.CreateFormManager(&area, nullptr, nullptr);
        container.CreateFileManager();
        container.OnSeriesImported = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>&) {
            opened.push_back(series);
        };
        // Built after the components, since it is constructed from the container's Components.
        handler = std::make_unique<TRQActionHandler>(container.Components);

        // The imports need an active patient with an active study. Both are put into the database
        // and into the fakes, so the handler and the database agree on the guid that new series
        // are stored under.
        patient = CSafePtr<CPatient>(new CPatient());
        patient->SetValue("last_name", "Active");
        database->InsertPatient(patient);
        study = CSafePtr<CStudy>(new CStudy(patient->GetGuid()));
        database->InsertStudy(study, patient);
        patientList->AddPatient(patient, true);
        studies->Held[study->GetGuid().GetString()] = study;
        studies->ActiveGuid = study->GetGuid().GetString();
        // Drops the writes made by this setup, so that the record holds only what a test causes.
        database->Writes.clear();
    }
    // The handler works on the container's Components and goes first. The database folder needs no
    // care here, as its TempDir member is destroyed after this body.
    ~ContainerFixture() override
    {
        handler.reset();
        fs::remove_all(exports);
    }
    // Builds what the import dialog would return for one file. The folder ends with a slash, and
    // series number 0 is used by the imports that do not group files by number.
    TRQImportFileInfo Record(const std::string& name, TRQImageType type, int series = 0)
    {
        TRQImportFileInfo record;
        record.Folder = exports.string() + "/";
        record.FileName = name;
        record.ImageType = type;
        record.SeriesNumber = series;
        return record;
    }
    // Keeps the order in which the database holds the series. The tests index the result by the
    // order of the chosen files, so that order is part of what they check.
    std::vector<CSafePtr<CImageSeries>> StudySeries()
    {
        std::vector<CSafePtr<CImageSeries>> list;
        for (const auto& s : database->Series) {
            if (s->GetInfoValue("study_guid") == study->GetGuid().GetString()) {
                list.push_back(s);
            }
        }
        return list;
    }

    // Members are destroyed from the bottom up. The fakes and the caption area stand above the
    // container because it holds plain pointers to them, and the handler stands below it.
    dbtest::TempDir scanFolder;
    fs::path exports;
    CCaptionArea area;
    CFakeMessages messages;
    CFakeStatusView statusView;
    CAnswers answers;
    TRQComponentContainer container;
    dbsample::CWritableLiteDatabase* database = nullptr;
    CFakePatientList* patientList = nullptr;
    CFakeStudies* studies = nullptr;
    TRQFileManager* fileManager = nullptr;
    CChosenFiles* imageDialog = nullptr;
    CChosenFiles* dicomDialog = nullptr;
    CChosenRecords* vtDialog = nullptr;
    std::unique_ptr<TRQActionHandler> handler;
    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    std::vector<std::string> errors;
    std::vector<CSafePtr<CImageSeries>> opened;
};


TEST_F(ContainerFixture, TheContainerHandsTheFileManagerToTheRoutinesAndTheForms)
{
    ASSERT_NE(fileManager, nullptr);
    // The manager has several interface bases, and a base pointer may differ in address from the
    // whole object. The casts make both sides the same interface pointer.
    EXPECT_EQ(container.Components.Routines.FileManager, static_cast<IRQFileManagerActions*>(fileManager));
    EXPECT_EQ(container.GetFormManager()->Exports.FileManager, static_cast<IRQFileManager*>(fileManager));
    // The options' export flags and quick-export values reach it.
    TRQOptionsSnapshot options;
    options.QuickExportPath = "/exports/";
    // The values are placed by position: the fourth, 9, arrives as the DICOM format. In the same
    // way the first two export flags below become patient data on and patient name off.
    options.QuickExportSettings = {1, 2, 4, 9, 1};
    options.ExportFlags = {true, false, true, false, true, false};
    container.RQOptionsDialogSettingsChanged(options);
    EXPECT_EQ(fileManager->QuickExportValues.Folder, "/exports/");
    EXPECT_EQ(fileManager->QuickExportValues.DicomFormat, 9);
    EXPECT_TRUE(fileManager->ExportInfoOptions.export_patient_data_enabled);
    EXPECT_FALSE(fileManager->ExportInfoOptions.export_patient_name_enabled);
}

// Uses a bare container because the fixture makes the form manager first. Here the file manager
// exists earlier, so CreateFormManager has to pick it up by itself when the form manager is made.
TEST(FileManagerContainer, AFileManagerMadeBeforeTheFormManagerWritesTheFormsExports)
{
    // The main window makes its components before the form manager.
    TRQComponentContainer container;
    TRQFileManager* made = nullptr;
    container.Creators.FileManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto manager = std::make_unique<TRQFileManager>();
        made = manager.get();
        return std::unique_ptr<IRQFileManagerComponent>(std::move(manager));
    };
    container.CreateFileManager();
    // The creator sets made, so a null here means that it was never called and the comparison
    // below would prove nothing.
    ASSERT_NE(made, nullptr);
    container.CreateFormManager(nullptr, nullptr, nullptr);
    EXPECT_EQ(container.GetFormManager()->Exports.FileManager, static_cast<IRQFileManager*>(made));
}

TEST_F(ContainerFixture, ActionImportImageStoresOneSeriesPerFileWithItsPixels)
{
    dbsample::CExportFolderWriter writer(exports.string());
    std::vector<CSafePtr<CImage>> pictures{Picture(1, rqitIntra), Picture(2, rqitPanorama)};
    // The writer returns the file's name within the export folder, and the dialog has to give full
    // paths.
    imageDialog->Chosen = {(exports / writer.WritePlain("a.d32", pictures[0], rqitIntra, "2024-01-01")).string(),
                           (exports / writer.WritePlain("b.d32", pictures[1], rqitPanorama, "2024-01-02")).string()};
    handler->ImportImage(0);
    const auto series = StudySeries();
    ASSERT_EQ(series.size(), 2u);
    // OnSeriesImported has to fire for each stored series, so two files give two calls.
    EXPECT_EQ(opened.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Series i has to hold file i. The stored image is compared with the file as it loads, and
        // the modality follows the picture: intraoral for the first, panorama for the second.
        EXPECT_TRUE(SameAsFile(series[i]->GetImage(0), imageDialog->Chosen[i]));
        EXPECT_EQ(GetSeriesModality(series[i]->GetInfo()), i == 0 ? rqitIntra : rqitPanorama);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ContainerFixture, ActionImportImageStackStoresTheStackAsOneGroup)
{
    dbsample::CExportFolderWriter writer(exports.string());
    std::vector<CSafePtr<CImage>> pictures{Picture(3, rqitPanorama), Picture(4, rqitPanorama), Picture(5, rqitPanorama)};
    dbsample::ExportSeries stack = dbsample::MakeExportSeries(rqitPanorama, pictures, "2024-04-01");
    writer.WriteImageStack("stack", stack);
    for (const std::string& name : stack.FileNames) {
        vtDialog->Records.push_back(Record(name, rqitPanorama));
    }
    handler->ExecuteImportImageStack();
    const auto series = StudySeries();
    // A stack of three pictures becomes three series with one image each. What joins them is the
    // group written into each image's info.
    ASSERT_EQ(series.size(), 3u);
    std::string firstGroup;
    for (std::size_t i = 0; i < 3; ++i) {
        const CSafePtr<CImage> image = series[i]->GetImage(0);
        EXPECT_TRUE(SameAsFile(image, exports / stack.FileNames[i]));
        std::string group;
        int index = 0, count = 0;
        ASSERT_TRUE(GetImageGroup(image->info, group, index, count));
        // The first pass takes its group as the reference and later passes compare with it, so the
        // name itself does not matter.
        firstGroup = firstGroup.empty() ? group : firstGroup;
        EXPECT_EQ(group, firstGroup);
    }
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(answers.Texts[0], "Import was completed successfully.\r\nImported 3 image(s).");
}

TEST_F(ContainerFixture, ActionImportFMSStoresTheSeriesInTheSlotsOfANewFullMouthSeries)
{
    dbsample::CExportFolderWriter writer(exports.string());
    std::vector<dbsample::ExportSeries> series;
    for (unsigned k = 0; k < 3; ++k) {
        series.push_back(dbsample::MakeExportSeries(rqitIntra, {Picture(10 + k, rqitIntra)}, "2024-05-02"));
    }
    dbsample::ExportFms fms;
    // The position is the slot and the value an index into series, with -1 for an empty slot. The
    // first slot thus shows the last of the three series.
    fms.SlotSeries = {2, -1, 0, 1};
    writer.WriteFmsExport("fms", series, fms, CSafePtr<CPatient>(), CSafePtr<CStudy>());
    // Each series holds a single picture, so its first file name stands for all of it.
    for (const auto& s : series) {
        vtDialog->Records.push_back(Record(s.FileNames.front(), rqitIntra));
    }
    handler->ExecuteImportFMS();
    ASSERT_EQ(database->FullMouthSeries.size(), 1u);
    const CSafePtr<CFMSeries>& made = database->FullMouthSeries[0].first;
    // The database keeps each full mouth series as a pair with the guid of its study, which has to
    // be the active one.
    EXPECT_EQ(database->FullMouthSeries[0].second, study->GetGuid().GetString());
    const auto stored = StudySeries();
    ASSERT_EQ(stored.size(), 3u);
    const tXmlTreeNodePtr templ = made->GetXmlNode()->GetChild("full_mouth_series_template");
    // Slot 1 shows series 2, slot 3 series 0, slot 4 series 1; slot 2 stays empty.
    const int expected[] = {2, -1, 0, 1};
    for (int slot = 1; slot <= 4; ++slot) {
        // Slots are numbered from 1 in the template, and the index is part of the child's name as
        // it is looked up. The expected array starts at 0, hence slot - 1 below.
        const std::string guid = templ->GetChild("slot index=\"" + std::to_string(slot) + "\"")->GetAttributeChildValue("guid");
        const int s = expected[slot - 1];
        // An empty slot has to give an empty guid. For slot 1 the expected index is 2, so its guid
        // must be that of the third stored series.
        EXPECT_EQ(guid, s < 0 ? "" : stored[static_cast<std::size_t>(s)]->GetGuid().GetString()) << slot;
        if (s >= 0) {
            EXPECT_TRUE(SameAsFile(stored[static_cast<std::size_t>(s)]->GetImage(0),
                                   exports / series[static_cast<std::size_t>(s)].FileNames[0]));
        }
    }
    EXPECT_EQ(answers.Texts.back(), "Import was completed successfully.\r\nImported 3 image(s).");
}

TEST_F(ContainerFixture, ActionImportVTSeriesStoresTheSeriesAndTheirTomographyStudy)
{
    dbsample::CExportFolderWriter writer(exports.string());
    // Three series with one, two and one pictures. The pair in the middle shows whether files with
    // the same number end up in one series.
    std::vector<dbsample::ExportSeries> series;
    series.push_back(dbsample::MakeExportSeries(rqitPanorama, {Picture(20, rqitPanorama)}, "2024-06-10"));
    series.push_back(dbsample::MakeExportSeries(
        rqitProjection, {Picture(21, rqitProjection), Picture(22, rqitProjection)}, "2024-06-10"));
    series.push_back(dbsample::MakeExportSeries(rqitReconstruction, {Picture(23, rqitReconstruction)}, "2024-06-10"));
    writer.WriteVTExport("vt", series, CGuid(0).GetString(), CSafePtr<CPatient>(), CSafePtr<CStudy>());
    // The number is raised once per series and not per file, so the records carry 1, 2, 2, 3 and
    // the two projection files share number 2.
    int number = 0;
    for (const auto& s : series) {
        ++number;
        for (const std::string& name : s.FileNames) {
            vtDialog->Records.push_back(Record(name, s.Modality, number));
        }
    }
    handler->ExecuteImportVTSeries();
    const auto stored = StudySeries();
    // Four files give three series. They are expected in the order of their numbers, as the checks
    // below take 0 as panorama, 1 as projection and 2 as reconstruction.
    ASSERT_EQ(stored.size(), 3u);
    ASSERT_EQ(database->VTStudies.size(), 1u);
    const CSafePtr<CVTStudy>& vt = database->VTStudies[0];
    EXPECT_EQ(vt->GetPanoramaSeriesGuid().GetString(), stored[0]->GetGuid().GetString());
    EXPECT_EQ(vt->GetProjectionSeries(), stored[1]->GetGuid().GetString());
    ASSERT_EQ(vt->GetReconstructionSeries().size(), 1u);
    EXPECT_EQ(vt->GetReconstructionSeries()[0].GetString(), stored[2]->GetGuid().GetString());
    EXPECT_EQ(stored[1]->GetImageCount(), 2u);
    // Looks at the second picture of the pair, which shows that the order within the series was
    // kept as well.
    EXPECT_TRUE(SameAsFile(stored[1]->GetImage(1), exports / series[1].FileNames[1]));
    // The link has to hold both ways: the study names its series, and the series names the study.
    EXPECT_EQ(stored[2]->GetInfoValue("vt_study_guid"), vt->GetGuid().GetString());
}

TEST_F(ContainerFixture, ActionImportDICOMImagePatientAddsThePatientAndTheStudyOfTheFile)
{
    dicomtest::ImageSpec spec;
    spec.width = 6;
    spec.height = 5;
    auto file = dicomtest::MakeImage(spec);
    // In a DICOM name the caret parts the family name from the given name, so only the text before
    // it is expected as the last name.
    file->getDataset()->putAndInsertString(DCM_PatientName, "Kowalski^Anna");
    file->getDataset()->putAndInsertString(DCM_PatientID, "K-42");
    const fs::path path = exports / "scan.dcm";
    dicomtest::SaveFile(*file, path);
    dicomDialog->Chosen = {path.string()};
    handler->ImportDICOMImage(1);
    // Searched by the id from the file, because the database already holds the fixture's active
    // patient.
    const auto added = std::find_if(database->Patients.begin(), database->Patients.end(),
                                    [](const CSafePtr<CPatient>& p) { return p->GetPatientId() == "K-42"; });
    ASSERT_NE(added, database->Patients.end());
    EXPECT_EQ((*added)->GetLastName(), "Kowalski");
    // This local hides the fixture's active study of the same name. It is the study that came with
    // the file, found by the instance UID the DICOM fixture writes.
    const auto study = std::find_if(database->Studies.begin(), database->Studies.end(), [](const auto& s) {
        return s.first->GetValue("DICOM_instance_uid") == "1.2.826.0.1.3680043.2.1143.2";
    });
    ASSERT_NE(study, database->Studies.end());
    EXPECT_EQ(study->first->GetValue("creator"), "import");
    // The new study has to belong to the new patient and not to the active one.
    EXPECT_EQ(study->second, (*added)->GetGuid().GetString());
    // Counts the whole database and not one study, so nothing may have been stored under the
    // active study besides.
    ASSERT_EQ(database->Series.size(), 1u);
    EXPECT_EQ(database->Series[0]->GetInfoValue("study_guid"), study->first->GetGuid().GetString());
    CSafePtr<CImage> original = CImageFormatContainer().Load(path.c_str(), true);
    EXPECT_TRUE(SamePixels(database->Series[0]->GetImage(0), original));
}

TEST_F(ContainerFixture, ActionQuickImportHandsEachImageToTheShell)
{
    dbsample::CExportFolderWriter writer(exports.string());
    writer.WritePlain("q1.d32", Picture(30, rqitIntra), rqitIntra, "2024-01-01");
    writer.WritePlain("q2.d32", Picture(31, rqitIntra), rqitIntra, "2024-01-01");
    CNoWindowUi ui;
    std::vector<CSafePtr<CImage>> stored;
    // Takes the place of the shell's storing routine, so the images arrive here and not in the
    // database. Each call has to name the active patient and a series of the active study.
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>& p, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>& series) {
        EXPECT_EQ(p.Get(), patient.Get());
        EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
        stored.push_back(image);
    };
    container.Components.Routines.GetQuickImportSettings = [&](TRQQuickImportSettings& settings) {
        settings.ImportPath = exports.string() + "/";
        settings.MinSizeValue = 0;
        return true;
    };
    // The importer only points to ui, which therefore has to live until the import is over. A
    // pause of 0 spares the test the waiting time.
    container.Components.Routines.CreateQuickImporter = [&] {
        auto importer = std::make_unique<TRQQuickImporter>(&ui);
        importer->PauseMilliseconds = 0;
        return std::unique_ptr<IRQQuickImporter>(std::move(importer));
    };
    handler->ExecuteQuickImport();
    // Checked before the indexing below. The order of arrival has to match the file names, q1
    // before q2.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(SameAsFile(stored[0], exports / "q1.d32"));
    EXPECT_TRUE(SameAsFile(stored[1], exports / "q2.d32"));
    // Proves that the two pictures differ, as otherwise the two checks above could not tell a
    // swapped pair.
    EXPECT_FALSE(SamePixels(stored[0], stored[1]));
}

}  // namespace

}  // namespace file_manager_container_test
