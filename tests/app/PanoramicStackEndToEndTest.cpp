// A multilayer panorama through the real main window, offscreen: the viewer
// starts with image groups shown as stacks, so the image dialog lists the
// three exported layers as one thumbnail that counts them; opening it makes
// one stack window holding every layer (the one opened shows), captioned
// with the shown layer's depth; the image control windows the shown layer
// and follows it to another layer; opening another layer of the group only
// brings that window back.

#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"
#include "container/RQComponentContainer.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "shell/RQFormManager.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_THUMBNAILS) && \
    defined(QL_APP_WITH_OPTIONS)
#include "container/qt/ToolWindowComponents.h"
#include "documents/qt/RQImageStackForm.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#include "thumbnails/qt/RQImageSlot.h"
#include "thumbnails/qt/RQImageSlotList.h"
#include "view/RQImageStubInterface.h"
#define QL_STACK_END_TO_END 1
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifdef QL_STACK_END_TO_END

namespace fs = std::filesystem;
using apptest::CModalWatcher;

namespace {

// One patient: a panorama of three layers (one group, each layer a series
// of its own at its depth) and an intraoral, exported as the whole patient.
fs::path MultilayerPatientFolder()
{
    fs::path folder = apptest::FreshFolder("ql-stack-", "images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ada", "Okonkwo", "P-77", "1981-02-03", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-06-12", "Multilayer panorama");
    std::vector<dbsample::ExportSeries> series;
    const std::string group = "3f1d2c4b-5a69-4788-9a0b-1c2d3e4f5a6b";
    const char* const distances[] = {"-4", "0", "4"};
    for (int layer = 0; layer < 3; ++layer) {
        dbsample::ExportSeries one = dbsample::MakeExportSeries(
            rqitPanorama, {dbsample::MakePanoramicImage(900, 450, 5 + static_cast<unsigned>(layer))}, "2024-06-12");
        one.ImageGroupGuid = group;
        one.GroupIndex = layer;
        one.GroupCount = 3;
        one.CenterLayerDistance = distances[layer];
        series.push_back(one);
    }
    series.push_back(
        dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(400, 300, 9)}, "2024-06-12"));
    writer.WritePatientExport("Okonkwo_export", series, {}, patient, study);
    return folder;
}

// The Qt application, the multilayer patient's folder, a program folder and
// the main window's options on them.
struct MultilayerRun {
    bool applicationReady = (qttest::EnsureQtApplication(), RegisterAllImageFormats(), true);
    fs::path images = MultilayerPatientFolder();
    fs::path program = apptest::ProgramFolder("ql-stack-");
    CFakeMessages messages;
    TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);
};

// The visible stack windows of the area.
std::vector<TRQImageStackForm*> StackWindows(QMdiArea* area)
{
    std::vector<TRQImageStackForm*> found;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (auto* stack = dynamic_cast<TRQImageStackForm*>(sub->widget()); stack && sub->isVisible()) {
            found.push_back(stack);
        }
    }
    return found;
}

// The series of the panorama's layer `index` (the first of its group is 0).
CSafePtr<CImageSeries> LayerSeries(TRQComponentContainer* container, int index)
{
    return apptest::FirstSeries(container, [index](const CSafePtr<CImageSeries>& one) {
        std::string guid;
        int layer = -1, count = 0;
        return one->GetImageCount() > 0 && GetImageGroup(one->GetImageInfo(0), guid, layer, count) && layer == index;
    });
}

// The Image control window, once it windows `shown` (10 s).
bool ImageControlServes(TRQImageControllerComponent* controller, TRQCustomImageInterface* shown)
{
    return QTest::qWaitFor([&] { return controller->GetImageInterface() == shown; }, 180000);
}

}  // namespace

TEST(PanoramicStackEndToEnd, TheDialogListsTheGroupOnceAndOpensItInOneWindowThatTheImageControlWindows)
{
    MultilayerRun run;

    // The image dialog: the thumbnails of each row once they are there; the
    // panorama row's one thumbnail is opened.
    bool dialogSeen = false;
    int panoramaSlots = -1, intraSlots = -1;
    bool rowsFilled = false;
    std::string stackInfo;
    CModalWatcher watcher;
    watcher.handlers.push_back(apptest::OpenPatientFromSearch());
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImageDialog*>(modal);
        if (!dialog) {
            return false;
        }
        dialogSeen = true;
        TRQImageListView* rows = dialog->ListView();
        const int panorama = dialog->Model().ListIndex(rqttPanorama);
        const int intra = dialog->Model().ListIndex(rqttIntra);
        rowsFilled =
            QTest::qWaitFor([&] { return rows->GetSlotCount(panorama) > 0 && rows->GetSlotCount(intra) > 0; }, 180000);
        panoramaSlots = rows->GetSlotCount(panorama);
        intraSlots = rows->GetSlotCount(intra);
        if (panoramaSlots < 1) {
            dialog->Button(rqbClose)->click();
            return true;
        }
        stackInfo = rows->Row(panorama)->Slot(0)->GetInfoText();
        rows->SetSelected(panorama, 0, true);
        dialog->ButtonOpenClick();
        return true;
    });

    TFormMain form(run.options);
    ASSERT_TRUE(apptest::Started(form, {1200, 800}, &run.messages));
    TRQComponentContainer* container = form.GetContainer();
    if (!dialogSeen) {
        container->ExecuteActionByName("ActionOpenImage", true);
    }
    ASSERT_TRUE(dialogSeen);

    // The viewer starts with image groups as stacks: one thumbnail for the
    // three layers, which counts them.
    ASSERT_NE(container->GetFormManager(), nullptr);
    EXPECT_EQ(container->GetFormManager()->StackImageViewMode, 1);
    EXPECT_TRUE(rowsFilled);
    EXPECT_EQ(panoramaSlots, 1);
    EXPECT_EQ(intraSlots, 1);
    EXPECT_NE(stackInfo.find("3 img"), std::string::npos) << stackInfo;

    // One window for the group, all three layers in it, the middle one (the
    // one opened) showing, under its depth.
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    TRQImageStackForm* stack = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto windows = StackWindows(area);
            stack = windows.size() == 1 ? windows.front() : nullptr;
            return stack && stack->GetItemCount() == 3;
        },
        180000))
        << StackWindows(area).size() << " stack windows";
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(stack->GetActiveIndex(), 1);
    EXPECT_EQ(stack->GetImageGroupViewMode(), 1);
    EXPECT_EQ(stack->windowTitle().left(21), "Panoramic image (+0.0") << stack->windowTitle().toStdString();
    EXPECT_TRUE(container->Components.Toolbars->GetActionCheck("ActionToggleImageGroupViewMode"));

    // The image control windows the shown layer.
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(stack->GetCustomImageInterface(), nullptr);
    EXPECT_TRUE(ImageControlServes(controller, stack->GetCustomImageInterface()));
    EXPECT_EQ(controller->GetImageInterface(), stack->GetItem(1).View->GetCustomImageInterface());

    // Another layer shown (the wheel's way, through the form manager): the
    // image control follows it, and the caption names its depth.
    stack->ScrollImages(-1);
    QApplication::processEvents();
    ASSERT_EQ(stack->GetActiveIndex(), 2);
    EXPECT_TRUE(ImageControlServes(controller, stack->GetItem(2).View->GetCustomImageInterface()));
    EXPECT_EQ(stack->windowTitle().left(21), "Panoramic image (+4.0") << stack->windowTitle().toStdString();

    // Opening the group's first layer from the database brings the same
    // window back: still one window.
    CSafePtr<CImageSeries> firstLayer = LayerSeries(container, 0);
    ASSERT_TRUE(firstLayer.Get());
    IRQDocumentForm* opened = nullptr;
    EXPECT_TRUE(container->OpenDatabaseSeriesToForm(firstLayer, &opened));
    QApplication::processEvents();
    EXPECT_EQ(dynamic_cast<TRQImageStackForm*>(opened), stack);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(stack->GetItemCount(), 3);
    qttest::SaveScreenshot(&form, "panoramic_stack_end_to_end");
}

// The multilayer button of a gathered stack puts each layer into a window of
// its own: one window per layer, each captioned with its depth and windowed
// as the layer that showed; the button gathers them again.
TEST(PanoramicStackEndToEnd, TheMultilayerButtonSplitsTheStackIntoWindowsThatKeepTheWindowing)
{
    MultilayerRun run;
    CModalWatcher watcher;
    watcher.handlers.push_back(apptest::OpenPatientFromSearch());
    watcher.handlers.push_back(apptest::CloseImageDialog());
    TFormMain form(run.options);
    ASSERT_TRUE(apptest::Started(form, {1200, 800}, &run.messages));
    TRQComponentContainer* container = form.GetContainer();
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());

    CSafePtr<CImageSeries> middle = LayerSeries(container, 1);
    ASSERT_TRUE(middle.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(middle, &opened));
    auto* stack = dynamic_cast<TRQImageStackForm*>(opened);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetItemCount(), 3);
    TRQCustomImageInterface* shown = stack->GetCustomImageInterface();
    ASSERT_NE(shown, nullptr);
    shown->SetBrightness(shown->GetBrightness() + 20);
    shown->Update();
    const int brightness = shown->GetBrightness();

    // Split: three windows of one layer each, under three captions.
    ASSERT_TRUE(container->ExecuteActionByName("ActionToggleImageGroupViewMode", true));
    QApplication::processEvents();
    std::vector<TRQImageStackForm*> windows;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            windows = StackWindows(area);
            return windows.size() == 3;
        },
        180000))
        << windows.size() << " windows";
    std::vector<std::string> captions;
    for (TRQImageStackForm* window : windows) {
        ASSERT_EQ(window->GetItemCount(), 1);
        EXPECT_EQ(window->GetImageGroupViewMode(), 0);
        captions.push_back(window->windowTitle().left(21).toStdString());
        ASSERT_NE(window->GetCustomImageInterface(), nullptr);
        EXPECT_EQ(window->GetCustomImageInterface()->GetBrightness(), brightness) << captions.back();
    }
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Panoramic image (+0.0", "Panoramic image (+4.0",
                                                  "Panoramic image (-4.0"}));
    // The window that kept its layer is the active one.
    ASSERT_EQ(dynamic_cast<TRQImageStackForm*>(container->GetFormManager()->GetActiveImageForm()), stack);

    // Gathered again: the other windows' layers move into this one, and
    // those windows close.
    ASSERT_TRUE(container->ExecuteActionByName("ActionToggleImageGroupViewMode", true));
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StackWindows(area).size() == 1; }, 180000))
        << StackWindows(area).size() << " windows";
    EXPECT_EQ(stack->GetItemCount(), 3);
    EXPECT_EQ(stack->GetImageGroupViewMode(), 1);
    // The tool windows still serve the window, which is still the active one.
    EXPECT_EQ(dynamic_cast<TRQImageStackForm*>(container->GetFormManager()->GetActiveImageForm()), stack);
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(ImageControlServes(controller, stack->GetCustomImageInterface()));
    EXPECT_TRUE(run.messages.Errors.empty()) << (run.messages.Errors.empty() ? "" : run.messages.Errors[0]);
}

#endif
#undef QL_STACK_END_TO_END
