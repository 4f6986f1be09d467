// The VT export in the running main window (with a file manager, which the
// viewer edition leaves out): a folder holds a tomography study of a
// projection series and a reconstruction. From the projection window "Raw
// data" asks the export dialog (the reconstructions offered, the projections
// not, as the window shows the only projection series) and writes both
// series into the chosen folder; then from the reconstruction window, with
// the projection window closed, the projection series comes from the
// database. A second folder database reads each export back as one VT study
// of the same two series.

#include "AppFolderDatabase.h"
#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/ExportedImages.h"
#include "database/LiteDatabaseTypes.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/Guid.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageFormatTableAccess.h"
#include "image/ImageSeries.h"
#include "image/ImageD32.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/VTImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS) && \
    defined(QL_APP_WITH_TOMO_FORMS)
#include "options/qt/ImportExportFileDialogs.h"
#include "patients/qt/FormPatientSearch.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "thumbnails/qt/FormImageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace apptest {
void AddQtFileManager(TRQComponentCreators& creators);
}

namespace {

const char* const kVTStudyGuid = "7a2e4c1b-5a8e-4a0e-9a71-3b0c4d5e6f71";

// A patient with one tomography study: three projections and a
// reconstruction of four slices in one multi-frame image.
void WriteVTPatient(const fs::path& folder, std::string& projectionGuid, std::string& reconstructionGuid)
{
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    dbsample::ExportSeries projection = dbsample::MakeExportSeries(
        rqitProjection,
        {dbsample::MakePanoramicImage(120, 60, 8), dbsample::MakePanoramicImage(120, 60, 9),
         dbsample::MakePanoramicImage(120, 60, 10)},
        "2024-05-02");
    CSafePtr<CImage> volume(new CImage(32, 24, 8, 0, 4, CImage::TypeGrey));
    for (unsigned f = 0; f < 4; ++f) {
        std::fill_n(volume->GetFrameBuffer(f), volume->frameSize, static_cast<unsigned char>(60 + 30 * f));
    }
    dbsample::ExportSeries reconstruction = dbsample::MakeExportSeries(rqitReconstruction, {volume}, "2024-05-02");
    for (dbsample::ExportSeries* one : {&projection, &reconstruction}) {
        one->VTStudyGuids = {kVTStudyGuid};
        one->Series->GetInfo()->SetAttributeChildValue("vt_study_guid", kVTStudyGuid);
    }
    std::vector<dbsample::ExportSeries> series = {projection, reconstruction};
    writer.WritePatientExport("Almeida_vt", series, {}, patient, study);
    projectionGuid = series[0].Series->GetGuid().GetString();
    reconstructionGuid = series[1].Series->GetGuid().GetString();
    // The volume as the reconstruction program leaves it: one XML per slice.
    const std::string volumeFile = (folder / series[1].FileNames.front()).string();
    CSafePtr<CImage> written = LoadD32Image(volumeFile.c_str());
    ASSERT_TRUE(written.Get());
    std::vector<CSafePtr<CXmlTreeNode>> slices;
    for (int f = 0; f < 4; ++f) {
        CSafePtr<CXmlTreeNode> slice(new CXmlTreeNode("image"));
        SetImageModality(slice, rqitReconstruction);
        slices.push_back(slice);
    }
    ASSERT_TRUE(SetFrameImageXmls(written->info, slices));
    SaveD32Image(volumeFile.c_str(), written.Get(), nullptr);
}

}  // namespace

TEST(VTExportEndToEnd, EachWindowExportsItsStudyIntoTheChosenFolder)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    // The file manager's formats come from the image format table.
    ConnectImageFormatTableToSettings();
    const fs::path images = apptest::FreshFolder("ql-vtexport-", "source");
    const fs::path target = apptest::FreshFolder("ql-vtexport-", "target");
    const fs::path second = apptest::FreshFolder("ql-vtexport-", "second");
    std::string projectionGuid, reconstructionGuid;
    WriteVTPatient(images, projectionGuid, reconstructionGuid);
    const fs::path program = apptest::ProgramFolder("ql-vtexport-");
    CFakeMessages messages;
    // The viewer writes no files; the file manager of the workstation joins
    // it here, with its Qt export dialog.
    const TRQMainFormOptions options =
        apptest::MainFormOptions(program, images, messages, [](TRQComponentCreators& creators) {
            FillViewerCreators(creators);
            apptest::AddQtFileManager(creators);
        });

    int dialogsSeen = 0;
    // The export dialog is one window shown twice.
    apptest::CModalWatcher watcher(true);
    watcher.handlers.push_back(apptest::OpenPatientFromSearch());
    watcher.handlers.push_back(apptest::CloseImageDialog());
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* dialog = qobject_cast<TRQExportDialog*>(modal);
        if (!dialog) {
            return false;
        }
        ++dialogsSeen;
        EXPECT_EQ(dialog->windowTitle(), "VT Export");
        // No panorama; the projection window offers the reconstructions, the
        // reconstruction window the projections.
        const bool fromProjections = dialogsSeen == 1;
        EXPECT_FALSE(dialog->Additional[0]->isEnabled());
        EXPECT_EQ(dialog->Additional[1]->isEnabled(), !fromProjections);
        EXPECT_EQ(dialog->Additional[2]->isEnabled(), fromProjections);
        EXPECT_FALSE(dialog->Additional[1]->isChecked());
        EXPECT_FALSE(dialog->Additional[2]->isChecked());
        dialog->Additional[fromProjections ? 2 : 1]->setChecked(true);
        if (fromProjections) {
            qttest::SaveScreenshot(dialog, "vt-export-dialog");
        }
        const fs::path folder = fromProjections ? target : second;
        dialog->setDirectory(QString::fromStdString(folder.string()));
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            edit->setText(QString::fromStdString((folder / "P").string()));
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });

    TFormMain form(options);
    ASSERT_TRUE(apptest::ShownWithActivePatient(form, {1000, 700}));
    TRQComponentContainer* container = form.GetContainer();

    // The projection series in its window.
    TRQDatabaseInterface* database = container->GetDatabase();
    ASSERT_NE(database, nullptr);
    CSafePtr<CImageSeries> series;
    ASSERT_TRUE(database->GetSeriesByGuid(projectionGuid, series));
    bool readOnly = false;
    IRQDocumentForm* window = container->GetFormManager()->CreateOpenedSeriesForm(rqfkProjSeries, series, readOnly);
    ASSERT_NE(window, nullptr);
    QTest::qWait(200);
    ASSERT_EQ(container->GetFormManager()->GetActiveImageForm(), window);

    const std::size_t messagesBefore = messages.Messages.size();
    EXPECT_TRUE(container->ExecuteActionByName("ActionExportRawData", true));
    EXPECT_EQ(dialogsSeen, 1);
    for (const auto& error : messages.Errors) {
        ADD_FAILURE() << "error: " << error;
    }
    ASSERT_GT(messages.Messages.size(), messagesBefore);
    EXPECT_EQ(messages.Messages.back().first, "Export was completed successfully.");

    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(target)) {
        written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"P_ProjSrsImg01.png", "P_ProjSrsImg02.png", "P_ProjSrsImg03.png",
                                                 "P_RecoSrs01.mng"}));

    // Read back: one VT study holding the two series, with all slices.
    auto exported = apptest::ScanFolder(target);
    const auto& studies = exported->GetRoot()->GetVTStudies();
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies.front()->GetSeriesList().size(), 2u);
    CSafePtr<CImageSeries> volume;
    ASSERT_TRUE(exported->GetSeriesByGuid(reconstructionGuid, volume));
    ASSERT_EQ(volume->GetImageCount(), 1u);
    CSafePtr<CImage> slices = volume->GetImage(0);
    ASSERT_TRUE(slices.Get());
    EXPECT_EQ(slices->frameCount, 4u);
    EXPECT_EQ(slices->GetFrameBuffer(3)[0], 150);
    CSafePtr<CImageSeries> projections;
    ASSERT_TRUE(exported->GetSeriesByGuid(projectionGuid, projections));
    EXPECT_EQ(projections->GetImageCount(), 3u);

    // From the reconstruction window, with the projection window closed: the
    // projection series' mask and images come from the database.
    EXPECT_TRUE(window->CloseFormWithoutQuery());
    QTest::qWait(100);
    CSafePtr<CImageSeries> reconstruction;
    ASSERT_TRUE(database->GetSeriesByGuid(reconstructionGuid, reconstruction));
    IRQDocumentForm* recoWindow =
        container->GetFormManager()->CreateOpenedSeriesForm(rqfkRecoSeries, reconstruction, readOnly);
    ASSERT_NE(recoWindow, nullptr);
    QTest::qWait(200);
    ASSERT_EQ(container->GetFormManager()->GetActiveImageForm(), recoWindow);
    EXPECT_TRUE(container->ExecuteActionByName("ActionExportRawData", true));
    EXPECT_EQ(dialogsSeen, 2);
    for (const auto& error : messages.Errors) {
        ADD_FAILURE() << "error: " << error;
    }
    EXPECT_EQ(messages.Messages.back().first, "Export was completed successfully.");
    written.clear();
    for (const auto& entry : fs::directory_iterator(second)) {
        written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"P_ProjSrsImg01.png", "P_ProjSrsImg02.png", "P_ProjSrsImg03.png",
                                                 "P_RecoSrs01.mng"}));
    auto again = apptest::ScanFolder(second);
    ASSERT_EQ(again->GetRoot()->GetVTStudies().size(), 1u);
    EXPECT_EQ(again->GetRoot()->GetVTStudies().front()->GetSeriesList().size(), 2u);
}

#endif
