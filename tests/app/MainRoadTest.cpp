// The program's main road, end to end: QuentarLite starts on a folder of one
// patient's exported images, the patient's image opens in a document window
// of the document area, and the user windows it with the contrast/brightness
// tool by dragging the mouse over the image.

#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)
#include "documents/qt/RQImageForm.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "view/RQImageStubInterface.h"
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)

namespace {

fs::path MainRoadFreshFolder(const std::string& name) { return apptest::FreshFolder("ql-mainroad-", name); }

fs::path MainRoadProgramFolder() { return apptest::ProgramFolder("ql-mainroad-"); }

// A folder with one patient's export: a panoramic picture of a size the
// program shows in a window of its usual size.
fs::path MainRoadPatientFolder()
{
    fs::path folder = MainRoadFreshFolder("images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(1600, 800, 7)}, "2024-05-02");
    writer.WriteSingle("Almeida_panorama.d32", series, patient, study);
    return folder;
}

// The patient's first series of the modality.
CSafePtr<CImageSeries> FirstSeriesOfModality(TRQComponentContainer* container, TRQImageType modality)
{
    return apptest::FirstSeries(container, [modality](const CSafePtr<CImageSeries>& one) {
        return GetSeriesModality(one->GetInfo()) == modality;
    });
}

}  // namespace

TEST(MainRoad, OnePatientsImageOpensAndIsWindowedWithTheMouse)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = MainRoadPatientFolder();
    CFakeMessages messages;
    TRQMainFormOptions options;
    const fs::path program = MainRoadProgramFolder();
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;

    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000));
    ASSERT_TRUE(form.StartEnded()) << (messages.Messages.empty() ? "" : messages.Messages[0].first);
    TRQComponentContainer* container = form.GetContainer();
    ASSERT_EQ(container->GetDatabase()->GetPatientCount(), 1);

    // The patient's image opens in a window of the document area.
    CSafePtr<CImageSeries> series = FirstSeriesOfModality(container, rqitPanorama);
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    ASSERT_NE(opened, nullptr);
    QMdiArea* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    QMdiSubWindow* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (sub->isVisible() && dynamic_cast<IRQDocumentForm*>(sub->widget()) == opened) {
                    window = sub;
                }
            }
            return window != nullptr;
        },
        180000));
    auto* imageForm = dynamic_cast<TRQImageForm*>(window->widget());
    ASSERT_NE(imageForm, nullptr);
    QWidget* viewWidget = imageForm->GetViewWidget();
    ASSERT_NE(viewWidget, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewWidget->isVisible(); }, 180000));

    // A window the user can look at: the view is no sliver and shows the image.
    EXPECT_GE(viewWidget->width(), 100);
    EXPECT_GE(viewWidget->height(), 100);
    EXPECT_TRUE(area->viewport()->rect().contains(window->geometry().topLeft()));
    QApplication::processEvents();
    const QImage before = qttest::GrabImage(viewWidget);
    EXPECT_FALSE(qttest::IsUniform(before, before.rect(), nullptr, 8));
    // The window was sized for the image at its opening zoom, so the image
    // fills it: no empty quarter at the bottom right.
    const QRect quarter(before.width() / 2, before.height() / 2, before.width() / 2, before.height() / 2);
    EXPECT_FALSE(qttest::IsUniform(before, quarter, nullptr, 8));

    IRQDocumentView* view = imageForm->GetView();
    ASSERT_NE(view, nullptr);
    TRQCustomImageInterface* windowing = view->GetCustomImageInterface();
    ASSERT_NE(windowing, nullptr);
    const int contrastBefore = windowing->GetContrast();
    const int brightnessBefore = windowing->GetBrightness();

    // The user picks the contrast/brightness tool...
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBTool", true));
    EXPECT_EQ(container->GetState()->GetActiveTool(), rqatCB);
    // The container hands the chosen tool to every open window.
    EXPECT_EQ(view->GetActiveTool(), rqtool::CB);

    // ...and drags over the image: up and to the left.
    const QPoint start = viewWidget->rect().center();
    apptest::Drag(viewWidget, start, start - QPoint(60, 80));

    // Up raises the contrast, to the left lowers the brightness.
    EXPECT_GT(windowing->GetContrast(), contrastBefore);
    EXPECT_LT(windowing->GetBrightness(), brightnessBefore);
    const QImage after = qttest::GrabImage(viewWidget);
    EXPECT_GT(apptest::DifferentPixels(before, after), before.width() * before.height() / 10);
    EXPECT_FALSE(qttest::IsUniform(after, after.rect(), nullptr, 8));

    qttest::SaveScreenshot(&form, "main_road_window_level");

    // The zoom-in tool: a click zooms one step in; the zoom-out tool zooms a
    // step out again (the steps are the zoom rate's powers, so from an opening
    // zoom off the steps it need not come back to the same value).
    ASSERT_TRUE(container->ExecuteActionByName("ActionZoomInTool", true));
    EXPECT_EQ(view->GetActiveTool(), rqtool::ZoomIn);
    const double zoomBefore = view->GetZoomPercentage();
    QTest::mouseClick(viewWidget, Qt::LeftButton, Qt::NoModifier, viewWidget->rect().center());
    QApplication::processEvents();
    const double zoomedIn = view->GetZoomPercentage();
    EXPECT_GT(zoomedIn, zoomBefore);
    ASSERT_TRUE(container->ExecuteActionByName("ActionZoomOutTool", true));
    QTest::mouseClick(viewWidget, Qt::LeftButton, Qt::NoModifier, viewWidget->rect().center());
    QApplication::processEvents();
    EXPECT_LT(view->GetZoomPercentage(), zoomedIn);
    EXPECT_TRUE(messages.Errors.empty());
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
