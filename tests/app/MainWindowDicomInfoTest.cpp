// The DICOM information of the active image: the main window's "DICOM Info"
// action reaches the document window, which asks the form manager, which
// hands the image and its records to the container's DICOM information
// dialog; the dialog shows the data set the image would be exported with.

#include "AppTestFolders.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_DICOMNET)
#include "dicomnet/qt/DcmInfoForm.h"
#include "dicomnet/qt/DcmXmlViewer.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace main_window_dicom_info_test {

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_DICOMNET)

namespace {

fs::path FreshFolder(const std::string& name) { return apptest::FreshFolder("ql-dicominfo-", name); }

fs::path ProgramFolder() { return apptest::ProgramFolder("ql-dicominfo-"); }

// One patient's exported panoramic picture.
fs::path OnePatientFolder()
{
    fs::path folder = FreshFolder("images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(640, 320, 7)}, "2024-05-02");
    writer.WriteSingle("Almeida_panorama.d32", series, patient, study);
    return folder;
}

CSafePtr<CImageSeries> FirstSeries(TRQComponentContainer* container) { return apptest::FirstSeries(container); }

// Every column's text of the item and of everything beneath it.
void CollectTexts(QTreeWidgetItem* item, QStringList& texts)
{
    for (int column = 0; column < item->columnCount(); ++column) {
        texts << item->text(column);
    }
    for (int child = 0; child < item->childCount(); ++child) {
        CollectTexts(item->child(child), texts);
    }
}

bool AnyContains(const QStringList& texts, const QString& part)
{
    for (const QString& text : texts) {
        if (text.contains(part)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(MainWindowDicomInfo, TheDicomInfoActionShowsTheActiveImagesExportedDataSet)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePatientFolder();
    const fs::path program = ProgramFolder();
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    // The program's own creator of the dialog; the other viewer components
    // stay out of this road.
    options.FillCreators = [](TRQComponentCreators& creators) {
        TRQComponentCreators viewer;
        FillViewerCreators(viewer);
        ASSERT_TRUE(viewer.DicomInfoDialog);
        creators.DicomInfoDialog = viewer.DicomInfoDialog;
    };

    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000));
    ASSERT_TRUE(form.StartEnded()) << (messages.Messages.empty() ? "" : messages.Messages[0].first);
    TRQComponentContainer* container = form.GetContainer();

    CSafePtr<CImageSeries> series = FirstSeries(container);
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    ASSERT_NE(opened, nullptr);
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (sub->isVisible() && dynamic_cast<IRQDocumentForm*>(sub->widget()) == opened) {
                    return true;
                }
            }
            return false;
        },
        180000));

    // The action opens the dialog over the active image; Cancel closes it.
    QStringList shown;
    QString caption;
    QImage picture;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        for (int i = 0; i < dialog->Viewer->topLevelItemCount(); ++i) {
            CollectTexts(dialog->Viewer->topLevelItem(i), shown);
        }
        picture = qttest::GrabImage(dialog);
        qttest::SaveScreenshot(picture, "viewer_dicom_info");
        dialog->ButtonCancel->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionDICOMImageInfo", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Ran(); }, 180000));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(caption, "DICOM Info");

    // The exported data set of the image: the patient's name and ID from the
    // records, the image's own size, and the SOP class of its export.
    EXPECT_TRUE(AnyContains(shown, "Almeida")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(AnyContains(shown, "P-7"));
    EXPECT_TRUE(AnyContains(shown, "0010,0010"));
    EXPECT_TRUE(AnyContains(shown, "Rows"));
    EXPECT_TRUE(AnyContains(shown, "SOP Class UID"));
    EXPECT_TRUE(AnyContains(shown, "640"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_FALSE(qttest::IsUniform(picture, picture.rect(), nullptr, 8));

    EXPECT_TRUE(messages.Errors.empty());
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif

}  // namespace main_window_dicom_info_test
