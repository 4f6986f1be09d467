// The quick importer end to end over a temporary folder: a recording window
// and message boxes stand in for the screen, the worker's hand-overs run
// through a queued main-thread invoker that the window's modal loop serves.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "database/ExportedImages.h"
#include "database/Study.h"
#include "exchange/QuickImporter.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "support/database/SampleData.h"

namespace quick_importer_test {

namespace fs = std::filesystem;

namespace {

// Declared ahead because the window keeps a reference to the recorder. The members that use the
// recorder's fields are defined further down, once the type is complete.
struct CRecordingUi;

// A progress window without a screen. What it is told goes into the recorder, not into itself,
// because the importer owns the window and the tests read the texts and percentages after the run.
struct CRecordingProgress : IRQQuickImportProgress {
    CRecordingProgress(CRecordingUi& ui) : Ui(ui) {}
    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
    // Asking for the closing timer is taken as closing at once; it ends the wait in ShowModal.
    void StartTimer() override { Closing = true; }
    void ShowModal(const std::function<void()>& onShown, const std::function<void()>& onCancel) override;
    CRecordingUi& Ui;
    bool Closing = false;
    bool CancelEnabled = true;
};

// Collects what the importer shows and gives the scripted answers. The importer holds a plain
// pointer to it, so it must outlive the importer.
struct CRecordingUi : IRQQuickImportUi {
    explicit CRecordingUi(std::shared_ptr<CQueuedMainThreadInvoker> invoker) : Invoker(std::move(invoker)) {}
    std::unique_ptr<IRQQuickImportProgress> CreateProgress() override
    {
        return std::make_unique<CRecordingProgress>(*this);
    }
    int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons) override
    {
        Messages.push_back(text);
        // Answer applies to questions only. Warnings and notices get mrOk, so a test that sets
        // mrNo does not change how they are handled.
        return type == mtConfirmation ? Answer : mrOk;
    }
    void ShowReport(const std::vector<TRQQuickImportReportList>& lists) override { Reports.push_back(lists); }

    std::shared_ptr<CQueuedMainThreadInvoker> Invoker;
    int Answer = mrYes;
    // Makes the window call onCancel directly after onShown, the earliest moment at which a user
    // could cancel.
    bool CancelAtStart = false;
    std::vector<std::string> Messages;
    std::vector<std::string> Statuses;
    std::vector<int> Percents;
    // One entry per report shown, each holding its lists. No entry means that the report was not
    // opened at all.
    std::vector<std::vector<TRQQuickImportReportList>> Reports;
};

void CRecordingProgress::SetStatusText(const std::string& text) { Ui.Statuses.push_back(text); }
void CRecordingProgress::SetProgress(int percent) { Ui.Percents.push_back(percent); }
// Follows the order of a real modal window: onShown starts the work, then a cancel may come, then
// the queued hand-overs are served until Closing is set. Without the serving loop the worker's
// calls to the main thread would not be run.
void CRecordingProgress::ShowModal(const std::function<void()>& onShown, const std::function<void()>& onCancel)
{
    onShown();
    if (Ui.CancelAtStart) {
        onCancel();
    }
    Ui.Invoker->WaitServing([this] { return Closing; });
}

// Builds an 8 by 6 grey image, 48 bytes in all. With rqitUnknown no modality is written, which
// gives the image without type that the default type is tested on.
CSafePtr<CImage> SmallImage(TRQImageType modality, unsigned seed = 1)
{
    CSafePtr<CImage> image(new CImage(8, 6, 8, 1, CImage::TypeGrey));
    for (unsigned i = 0; i < 48; ++i) {
        // The product wraps at 256: with seed 41 the last pixel is 47 * 41 = 1927, stored as 135.
        // Different seeds give the files different contents.
        image->GetFrameBuffer(0)[i] = static_cast<unsigned char>(i * seed);
    }
    if (modality != rqitUnknown) {
        SetImageModality(image->info, modality);
    }
    return image;
}

void SaveImage(const fs::path& path, const CSafePtr<CImage>& image)
{
    CImageFormatContainer formats;
    formats.Save(path.c_str(), image, "", -1, false);
}

// Writes exactly size bytes of the letter q. Such a file can match by name and size but does not
// open as an image, so it serves both for the size bounds and as a broken file.
void WriteBytes(const fs::path& path, std::size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'q');
}

// Gives each test its own folder, an importer with wide-open criteria and a handler that records
// every image handed over. The scanned folder is a subfolder of root, which leaves room for files
// that lie outside the search but are still cleaned up.
struct Fixture : ::testing::Test {
    Fixture()
    {
        RegisterAllImageFormats();
        // Process id and test name together keep tests apart that run at the same time.
        root = fs::temp_directory_path() / ("ql_quick_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(folder());
        invoker = std::make_shared<CQueuedMainThreadInvoker>();
        ui = std::make_unique<CRecordingUi>(invoker);
        // The invoker is shared by the importer and the recorder: the importer queues into it and
        // the modal loop of the recorder's window empties it. Two separate invokers would leave
        // the run waiting.
        importer = std::make_unique<TRQQuickImporter>(ui.get(), invoker);
        importer->PauseMilliseconds = 0;
        importer->ImportPath = folder().string() + "/";
        importer->MinSize = {0, 0};
        importer->Study = study;
        // The pair is recorded before the answer is given, so handed also contains images that the
        // handler declines.
        importer->OnImageImported = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
            handed.push_back({series, image});
            return Accept;
        };
    }
    ~Fixture() override
    {
        // The importer goes first, while the ui it points to and the folder it reads still exist.
        importer.reset();
        fs::remove_all(root);
    }
    fs::path folder() const { return root / "scans"; }
    // Goes by the importer's own file statuses, in the order of its list. qisNotDeleted counts
    // too, because such a file was imported and only its deletion failed.
    std::vector<std::string> HandedNames() const
    {
        std::vector<std::string> names;
        for (const TRQQuickImporterFileInfo& file : importer->GetFiles()) {
            if (file.Status == qisImported || file.Status == qisNotDeleted) {
                names.push_back(fs::path(file.FileName).filename().string());
            }
        }
        return names;
    }

    fs::path root;
    std::shared_ptr<CQueuedMainThreadInvoker> invoker;
    std::unique_ptr<CRecordingUi> ui;
    std::unique_ptr<TRQQuickImporter> importer;
    CSafePtr<CStudy> study{new CStudy()};
    bool Accept = true;
    std::vector<std::pair<CSafePtr<CImageSeries>, CSafePtr<CImage>>> handed;
};


TEST_F(Fixture, ALimitOf40AsksFor41AndYesImportsTheFirst40InSearchOrder)
{
    for (int i = 0; i < 41; ++i) {
        char name[32];
        // The two-digit number makes the name order equal to the numeric order; without the
        // padding img10 would sort before img2.
        std::snprintf(name, sizeof name, "img%02d.png", i);
        SaveImage(folder() / name, SmallImage(rqitIntra, i + 1));
    }
    EXPECT_TRUE(importer->Run());
    // MaxFileCount is left untouched, so the 40 is the importer's default. The 41st match is
    // enough to trigger the question.
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0],
              "41 image files matching the current criteria were found. Only 40 first matches shall be imported. "
              "Do you wish to continue?");
    ASSERT_EQ(handed.size(), 40u);
    EXPECT_EQ(HandedNames().front(), "img00.png");
    // The file left out is img40.png, the last in search order.
    EXPECT_EQ(HandedNames().back(), "img39.png");
    EXPECT_EQ(ui->Percents.back(), 100);
    EXPECT_TRUE(ui->Reports.empty());
    EXPECT_FALSE(importer->IsBusy());
}

TEST_F(Fixture, NoToTheLimitQuestionImportsAndShowsNothing)
{
    for (int i = 0; i < 3; ++i) {
        SaveImage(folder() / ("a" + std::to_string(i) + ".png"), SmallImage(rqitIntra));
    }
    importer->MaxFileCount = 2;
    ui->Answer = mrNo;
    EXPECT_FALSE(importer->Run());
    EXPECT_EQ(ui->Messages.size(), 1u);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(ui->Reports.empty());
    // The refusal comes before any file is worked on, so the files found are still listed and
    // still pending.
    for (const TRQQuickImporterFileInfo& file : importer->GetFiles()) {
        EXPECT_EQ(file.Status, qisPending);
    }
}

TEST_F(Fixture, ALimitOfZeroAsksAndYesImportsNothing)
{
    SaveImage(folder() / "one.png", SmallImage(rqitIntra));
    // A limit of zero is a real limit, not a sign for "no limit": one match already exceeds it.
    // Answering yes cuts the list to its first 0 files, and the run still counts as successful.
    importer->MaxFileCount = 0;
    EXPECT_TRUE(importer->Run());
    EXPECT_EQ(ui->Messages.size(), 1u);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(importer->GetFiles().empty());
}

TEST_F(Fixture, SizeBoundsMatchExactlyAndOnlyListedExtensionsOrDicomContentArePicked)
{
    importer->MinSize = {1, 0};  // 1024 bytes
    importer->MaxSize = {2, 0};  // 2048 bytes
    WriteBytes(folder() / "small.jpg", 1023);
    WriteBytes(folder() / "min.jpg", 1024);
    // The capital extension must match as well. This file also sits exactly on the upper bound,
    // which is included, just as 1024 is at the lower one.
    WriteBytes(folder() / "max.JPG", 2048);
    WriteBytes(folder() / "large.jpg", 2049);
    // The size lies within the bounds, so it is the extension that keeps this file out.
    WriteBytes(folder() / "notes.txt", 1500);
    WriteBytes(folder() / "scan", 1500);  // no extension and no DICOM content
    EXPECT_FALSE(importer->Run());        // the two matches do not open
    std::vector<std::string> names;
    for (const TRQQuickImporterFileInfo& file : importer->GetFiles()) {
        names.push_back(fs::path(file.FileName).filename().string());
        EXPECT_EQ(file.Status, qisNotOpened);
    }
    // Files of one folder come in name order, not in the order they were written: "max" sorts
    // before "min".
    EXPECT_EQ(names, (std::vector<std::string>{"max.JPG", "min.jpg"}));
    ASSERT_EQ(ui->Reports.size(), 1u);
    // Lists without files are left out of the report, so the only group with entries is also the
    // first one.
    ASSERT_EQ(ui->Reports[0].size(), 1u);
    EXPECT_EQ(ui->Reports[0][0].Header, "Following files could not be opened:");
    EXPECT_EQ(ui->Reports[0][0].Files, (folder() / "max.JPG").string() + "\r\n" + (folder() / "min.jpg").string());
}

TEST_F(Fixture, EveryFileTooOldGivesTheNewestDateWhateverTheOrder)
{
    // Created out of name order, and the newest file will be b.png. It is neither the first nor
    // the last by name, so taking the date of either end of the list would be noticed.
    SaveImage(folder() / "b.png", SmallImage(rqitIntra));
    SaveImage(folder() / "a.png", SmallImage(rqitIntra));
    SaveImage(folder() / "c.png", SmallImage(rqitIntra));
    // The files end up 48, 43 and 47 hours old, so even the newest is outside the limit set below.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(folder() / "a.png", base);
    fs::last_write_time(folder() / "b.png", base + std::chrono::hours(5));
    fs::last_write_time(folder() / "c.png", base + std::chrono::hours(1));
    importer->TimeLimit = {true, 15, 1};
    // Finding nothing recent enough is not a failure: the run returns true and a message takes the
    // place of the report.
    EXPECT_TRUE(importer->Run());
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(ui->Messages.size(), 1u);
    // The expected text is built from the time the file system really stored, cut to milliseconds,
    // because a file system may keep less precision than the clock value set above.
    struct stat info {};
    ASSERT_EQ(::stat((folder() / "b.png").c_str(), &info), 0);
    const TDateTime newest = UnixTimeToDateTime(info.st_mtim.tv_sec, static_cast<int>(info.st_mtim.tv_nsec / 1000000));
    EXPECT_EQ(ui->Messages[0], "There are no images to import. Newest image was taken on " +
                                   DateTimeToDisplayText(newest) + ".");
}

TEST_F(Fixture, TheFourReportListsAndDeletionOnlyOfWhatWasImported)
{
    importer->AutoDelete = rqiadAfterImport;
    // The letters a to e fix the order of processing, and the handler below relies on it.
    SaveImage(folder() / "a_plain.png", SmallImage(rqitUnknown));
    SaveImage(folder() / "b_reco.png", SmallImage(rqitReconstruction));
    SaveImage(folder() / "c_volume.png", SmallImage(rqitCBCTVolume));
    WriteBytes(folder() / "d_broken.png", 100);
    SaveImage(folder() / "e_swapped.png", SmallImage(rqitIntra));
    // The application's handler swaps the last file for a link before the
    // deletion: the link is not deleted and the file is reported.
    importer->OnImageImported = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
        handed.push_back({series, image});
        // Only a_plain and e_swapped reach the handler, as the two in between are refused by type
        // and d_broken does not open. The second call is therefore the one for e_swapped.
        if (handed.size() == 2) {
            fs::remove(folder() / "e_swapped.png");
            fs::create_symlink(folder() / "a_plain.png", folder() / "e_swapped.png");
        }
        return true;
    };
    // The run returns false although two images were imported, because other files were refused or
    // could not be opened.
    EXPECT_FALSE(importer->Run());
    ASSERT_EQ(handed.size(), 2u);
    // An image without type gets the default (photo).
    EXPECT_EQ(GetImageModality(handed[0].second->info), rqitPhoto);
    EXPECT_FALSE(fs::exists(folder() / "a_plain.png"));
    EXPECT_TRUE(fs::exists(folder() / "b_reco.png"));
    EXPECT_TRUE(fs::exists(folder() / "c_volume.png"));
    EXPECT_TRUE(fs::exists(folder() / "d_broken.png"));
    // is_symlink looks at the link itself. exists would follow it to a_plain.png, which has been
    // deleted by now, and would report false for a link that is still there.
    EXPECT_TRUE(fs::is_symlink(folder() / "e_swapped.png"));
    ASSERT_EQ(ui->Reports.size(), 1u);
    const auto& lists = ui->Reports[0];
    // The order is fixed: refused VT images, refused 3D images, files not opened, files not
    // deleted. Each group has one file here, so none is dropped.
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].Header, "Following files were not imported because they are VT images:");
    EXPECT_EQ(lists[0].Files, (folder() / "b_reco.png").string());
    EXPECT_EQ(lists[1].Header, "Following files were not imported because they are 3D images:");
    EXPECT_EQ(lists[1].Files, (folder() / "c_volume.png").string());
    EXPECT_EQ(lists[2].Files, (folder() / "d_broken.png").string());
    EXPECT_EQ(lists[3].Header, "Following files were imported but could not be deleted:");
    EXPECT_EQ(lists[3].Files, (folder() / "e_swapped.png").string());
}

TEST_F(Fixture, ADeclinedImageStaysAndIsNotReported)
{
    importer->AutoDelete = rqiadAfterImport;
    // The handler returns false, which must protect the file from the automatic deletion switched
    // on above. Declining is the application's choice and not an error, hence no report, yet the
    // run returns false as nothing was imported.
    Accept = false;
    SaveImage(folder() / "a.png", SmallImage(rqitIntra));
    EXPECT_FALSE(importer->Run());
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_TRUE(fs::exists(folder() / "a.png"));
    EXPECT_TRUE(ui->Reports.empty());
}

TEST_F(Fixture, CancelDuringTheSearchImportsAndReportsNothing)
{
    SaveImage(folder() / "a.png", SmallImage(rqitIntra));
    // The fixture's pause of zero could let the single file be imported before the cancel arrives;
    // a pause leaves time for it.
    importer->PauseMilliseconds = 100;
    ui->CancelAtStart = true;
    EXPECT_FALSE(importer->Run());
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(ui->Reports.empty());
    // A cancelled search must not end in the message that there are no images to import.
    EXPECT_TRUE(ui->Messages.empty());
    EXPECT_NE(std::find(ui->Statuses.begin(), ui->Statuses.end(), "Canceling..."), ui->Statuses.end());
}

TEST_F(Fixture, OwnFilesComeBeforeSubFoldersAndDeepFoldersAreSearched)
{
    fs::create_directories(folder() / "a" / "b" / "c" / "d" / "e");
    SaveImage(folder() / "a" / "b" / "c" / "d" / "e" / "deep.png", SmallImage(rqitIntra));
    // By name z_top.png would come after the folder a. It is expected first because the files of a
    // folder are taken before its subfolders are entered.
    SaveImage(folder() / "z_top.png", SmallImage(rqitIntra));
    SaveImage(folder() / "a" / "mid.png", SmallImage(rqitIntra));
    EXPECT_TRUE(importer->Run());
    EXPECT_EQ(HandedNames(), (std::vector<std::string>{"z_top.png", "mid.png", "deep.png"}));
}

TEST_F(Fixture, LinksLoopsPipesAndDevicesAreNeverOpenedNorDeleted)
{
    // Deletion is switched on so that a link which was followed would show up as a lost file
    // outside the folder, not just as an extra import.
    importer->AutoDelete = rqiadAfterImport;
    fs::create_directories(root / "outside");
    SaveImage(root / "outside" / "private.png", SmallImage(rqitIntra));
    SaveImage(folder() / "real.png", SmallImage(rqitIntra));
    fs::create_directory_symlink(root / "outside", folder() / "outlink");
    fs::create_symlink(root / "outside" / "private.png", folder() / "filelink.png");
    // The link points back to the folder that contains it, so a search that followed it would meet
    // the same files again and again.
    fs::create_directory_symlink(folder(), folder() / "loop");
    // Opening a pipe for reading blocks until somebody writes, so a single attempt would hang the
    // test. The second pipe has no extension and covers the path where a file is picked by its
    // content instead of its name.
    ASSERT_EQ(::mkfifo((folder() / "pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder() / "pipe").c_str(), 0600), 0);
    // Reading this device never reaches an end, and its .jpg name would otherwise match the list
    // of extensions.
    fs::create_symlink("/dev/zero", folder() / "zero.jpg");
    EXPECT_TRUE(importer->Run());
    EXPECT_EQ(HandedNames(), (std::vector<std::string>{"real.png"}));
    EXPECT_TRUE(fs::exists(root / "outside" / "private.png"));
    EXPECT_TRUE(fs::is_symlink(folder() / "filelink.png"));
    EXPECT_FALSE(fs::exists(folder() / "real.png"));
}

TEST_F(Fixture, AnExportedImageGetsAFreshSeriesOfTheCurrentStudy)
{
    dbsample::CExportFolderWriter writer(folder().string());
    dbsample::ExportSeries exported = dbsample::MakeExportSeries(rqitPanorama, {SmallImage(rqitPanorama)}, "2024-01-02");
    // Both identifiers are noted before the import, to prove below that the new series does not
    // take them over.
    const std::string exportedGuid = exported.Series->GetGuid().GetString();
    const std::string exportedUid = exported.Series->GetInfoValue("DICOM_uid");
    // The file is written without records and with null patient and study, so all that can tie the
    // new series to a study is the importer's own Study.
    writer.WithRecords = false;
    writer.WriteSingle("pan.d32", exported, CSafePtr<CPatient>(), CSafePtr<CStudy>());
    EXPECT_TRUE(importer->Run());
    ASSERT_EQ(handed.size(), 1u);
    const CSafePtr<CImageSeries>& series = handed[0].first;
    // The guid and the DICOM uid must be new, not just present; keeping the exported ones would
    // leave two series with the same identity. The modality, by contrast, is carried over.
    const std::string guid = GetSeriesGuid(series->GetInfo());
    EXPECT_FALSE(guid.empty());
    EXPECT_NE(guid, exportedGuid);
    EXPECT_EQ(series->GetInfoValue("study_guid"), study->GetGuid().GetString());
    EXPECT_FALSE(series->GetInfoValue("DICOM_uid").empty());
    EXPECT_NE(series->GetInfoValue("DICOM_uid"), exportedUid);
    EXPECT_EQ(GetSeriesModality(series->GetInfo()), rqitPanorama);
    // The export data stored in the image's info must be gone, so that the imported image no
    // longer describes itself as an exported one.
    EXPECT_FALSE(handed[0].second->info->GetChild("exported_images").Get());
}

TEST_F(Fixture, AMissingFolderIsAWarningOnly)
{
    // This path lies under the test's root and is never created. The run stops with a single
    // message and returns false.
    importer->ImportPath = (root / "nowhere").string();
    EXPECT_FALSE(importer->Run());
    ASSERT_EQ(ui->Messages.size(), 1u);
    EXPECT_EQ(ui->Messages[0], "Import path \"" + (root / "nowhere").string() + "\" does not exist.");
}

}  // namespace

}  // namespace quick_importer_test
