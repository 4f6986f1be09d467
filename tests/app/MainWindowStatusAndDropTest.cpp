// The main window's status bar and document area on the container's road:
// the progress bar, the store-status popup, the state notifications of a
// real document window, and a slot image dropped on the empty area.

#include "FormMain.h"
#include "container/RQComponentContainer.h"
#include "container/qt/DocumentAreaDrop.h"
#include "database/FMSeries.h"
#include "fullmouth/qt/RQFMSForm.h"
#include "fullmouth/qt/RQFullMouthSeries.h"
#include "view/qt/UberImage.h"
#include "controls/ProgressValues.h"
#include "controls/qt/RQMDIParent.h"
#include "controls/qt/RQStatusBarEx.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

namespace main_window_status_and_drop_test {

#if defined(QL_APP_WITH_DOCUMENTS)

namespace fs = std::filesystem;

namespace {

// The sample export lies beside the folder that holds the fixtures directory, so the path climbs
// two levels from QL_FIXTURES_DIR before it goes down again.
fs::path Samples() { return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images"; }

fs::path Program()
{
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process get the same folder name, so each MainWindow has to remove the folder before the
    // next one is built.
    fs::path folder = fs::temp_directory_path() / ("ql-app-status-drop-" + std::to_string(getpid()));
    fs::create_directories(folder);
    CMldWriter writer;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a path.
    EXPECT_TRUE(CMldWriter::WriteFile((folder / "Translations.mld").string(), writer.Build()));
    return folder;
}

// Walks patients, their studies and the studies' series in the order the database lists them and
// stops at the first panorama. Without one the result is an empty pointer, so callers check Get()
// before they use it.
CSafePtr<CImageSeries> FirstPanorama(TRQComponentContainer* container)
{
    std::list<CSafePtr<CPatient>> patients;
    container->GetDatabase()->GetPatientList(patients);
    for (const auto& patient : patients) {
        std::list<CSafePtr<CStudy>> studies;
        container->GetDatabase()->GetStudies(studies, patient);
        for (const auto& study : studies) {
            std::list<CSafePtr<CImageSeries>> series;
            container->GetDatabase()->GetSeries(series, study, false, false);
            for (const auto& one : series) {
                if (GetSeriesModality(one->GetInfo()) == rqitPanorama) {
                    return one;
                }
            }
        }
    }
    return {};
}

// The first full-mouth series of the folder, opened in its window.
TRQFMSForm* OpenFirstFullMouthSeries(TFormMain& main)
{
    TRQComponentContainer* container = main.GetContainer();
    std::list<CSafePtr<CPatient>> patients;
    container->GetDatabase()->GetPatientList(patients);
    for (const auto& patient : patients) {
        std::list<CSafePtr<CFMSeries>> list;
        container->RQImageDialogGetFMSList(list, CSafePtr<CStudy>(), patient);
        // Patients without a full-mouth series are passed over. The first patient who has one
        // decides the result: if that series does not open, no other patient is tried.
        if (list.empty()) {
            continue;
        }
        bool opened = false;
        container->RQImageDialogFMSOpen(opened, list.front(), patient);
        if (!opened) {
            return nullptr;
        }
        QApplication::processEvents();
        // Returns the first full-mouth form among the subwindows without comparing it with the
        // series just opened. That is enough as long as no other full-mouth window is open when
        // the function is called.
        for (QMdiSubWindow* window : main.GetMDIParent()->subWindowList()) {
            if (auto* form = qobject_cast<TRQFMSForm*>(window->widget())) {
                return form;
            }
        }
        return nullptr;
    }
    return nullptr;
}

// The document windows of the area.
int WindowCount(TFormMain& main) { return static_cast<int>(main.GetMDIParent()->subWindowList().size()); }

// The panel position of a panel type in the status bar.
bool FindPanel(TRQStatusBarExModel& bar, int type, int& row, int& panel)
{
    // The search covers rows 0 to 2 and positions 0 to 39; a panel beyond these limits is not
    // found. row and panel are written on a match only, which is why callers can start them at -1.
    for (int r = 0; r < 3; ++r) {
        for (int p = 0; p < 40; ++p) {
            if (bar.PanelTypeAt(r, p) == type) {
                row = r;
                panel = p;
                return true;
            }
        }
    }
    return false;
}

// Sends a drag with the data over the point and drops it; whether the
// area accepted the drag.
bool DragAndDrop(QWidget* viewport, QMimeData* data, QPoint at)
{
    // sendEvent delivers synchronously, so the accepted state can be read as soon as it returns.
    // The events do not own the data, which must outlive both calls. The drop is sent even after a
    // refused enter, but the result is true only when both were accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return accepted && drop.isAccepted();
}

// One running main window per test. The options hold a pointer to messages, so messages is
// declared before form and outlives it.
struct MainWindow {
    MainWindow() : program(Program())
    {
        qttest::EnsureQtApplication();
        // Several tests build a MainWindow in the same process, and the static flag has the image
        // formats registered only once for all of them.
        static bool registered = false;
        if (!registered) {
            RegisterAllImageFormats();
            registered = true;
        }
        options.ProgramFolder = program.string() + "/";
        options.Parameters = {"-p" + Samples().string()};
        options.Messages = &messages;
        form = std::make_unique<TFormMain>(options);
        form->resize(1000, 700);
        form->show();
        // A constructor cannot use ASSERT, so the outcome is kept in started and every test
        // asserts it first. The wait ends as soon as the start has finished; 180000 ms is only the
        // upper limit.
        started = QTest::qWaitFor([&] { return form->StartEnded(); }, 180000);
    }
    ~MainWindow()
    {
        // The window goes first, while the program folder it was started with still exists.
        form.reset();
        fs::remove_all(program);
    }
    fs::path program;
    CFakeMessages messages;
    TRQMainFormOptions options;
    std::unique_ptr<TFormMain> form;
    bool started = false;
};

}  // namespace

TEST(MainWindowStatusAndDrop, ASlotImageDraggedOutOfItsSeriesOpensWhereItWasDropped)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    QWidget* viewport = w.form->GetMDIParent()->viewport();
    ASSERT_TRUE(viewport->acceptDrops());
    TRQFMSForm* fms = OpenFirstFullMouthSeries(*w.form);
    ASSERT_NE(fms, nullptr);
    TRQFullMouthSeries* series = fms->SeriesView();
    ASSERT_GT(series->GetImageCount(), 1);
    const int slotImages = series->GetImageCount();
    TRQUberImage* view = series->GetImage(0);
    // Copied before the drag, because the image leaves its slot during the test and view is not
    // used again after the drop.
    const std::string guid = view->GetSeriesGuidText();
    const int windows = WindowCount(*w.form);

    // The slot view's own drag (what a right-button drag out of the slot
    // starts), dropped near the right edge of the area.
    const int cw = viewport->width();
    bool accepted = false;
    // The executor stands in for the drag loop and hands the view's own mime data to the area. It
    // has to run before DoStartDrag returns, since accepted is read on the next line.
    view->DragExecutor = [&](QMimeData* data) { accepted = DragAndDrop(viewport, data, QPoint(cw - 5, 40)); };
    view->DoStartDrag();
    ASSERT_TRUE(accepted);
    // The window opens a moment later, outside the drag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowCount(*w.form) == windows + 1; }, 180000));
    IRQDocumentForm* opened = w.form->GetContainer()->GetFormManager()->GetActiveImageForm();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFormKind(), rqfkImage);
    EXPECT_TRUE(opened->ShowsItem(guid));
    // The image left its slot for the new window.
    EXPECT_EQ(series->GetImageCount(), slotImages - 1);
    EXPECT_FALSE(fms->ContainsSeries(guid));
    // Centred on the drop point, kept inside the area: flush with its right
    // edge.
    const TRQFormSize size = opened->GetFormSize();
    // The position checks below need a window narrower than the area; a wider one could not be
    // flush right without a negative left.
    ASSERT_GT(size.Width, 0);
    ASSERT_LT(size.Width, cw);
    int left = -1;
    int top = -1;
    opened->GetPosition(left, top);
    // With an area 900 wide and a window 400 wide, the drop at x = 895 would centre the window at
    // 695 to 1095. Keeping it inside moves left to 900 - 400 = 500.
    EXPECT_EQ(left, cw - size.Width);
    // The drop is at y = 40, so a window 300 high would start at 40 - 150 = -110 and is held at 0,
    // while one 60 high would start at 10.
    EXPECT_EQ(top, std::max(0, 40 - size.Height / 2));
    EXPECT_TRUE(w.messages.Errors.empty());
}

TEST(MainWindowStatusAndDrop, OnlySlotImagesOfThisProgramAreTakenByTheArea)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    QWidget* viewport = w.form->GetMDIParent()->viewport();
    TRQComponentContainer* container = w.form->GetContainer();

    // The image of a single-image window is no slot image.
    CSafePtr<CImageSeries> panorama = FirstPanorama(container);
    ASSERT_TRUE(panorama.Get());
    IRQDocumentForm* single = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &single));
    QApplication::processEvents();
    auto* singleWidget = dynamic_cast<QWidget*>(single);
    ASSERT_NE(singleWidget, nullptr);
    TRQUberImage* singleView = singleWidget->findChild<TRQUberImage*>();
    ASSERT_NE(singleView, nullptr);
    // Starts as true, so that the check below passes only if the executor really ran and the area
    // refused the drag.
    bool accepted = true;
    singleView->DragExecutor = [&](QMimeData* data) { accepted = DragAndDrop(viewport, data, QPoint(100, 100)); };
    singleView->DoStartDrag();
    EXPECT_FALSE(accepted);

    // Data of another program with the view's format is not taken.
    QMimeData foreign;
    // A plain QMimeData that carries the right format name with no content: the name alone must
    // not be enough for the area to accept it.
    foreign.setData(TRQUberImageMimeData::Format, QByteArray());
    EXPECT_FALSE(DragAndDrop(viewport, &foreign, QPoint(100, 100)));

    // A slot view gone before the deferred step opens nothing.
    TRQFMSForm* fms = OpenFirstFullMouthSeries(*w.form);
    ASSERT_NE(fms, nullptr);
    TRQFullMouthSeries* series = fms->SeriesView();
    ASSERT_GT(series->GetImageCount(), 0);
    TRQUberImage* view = series->GetImage(0);
    const std::string guid = view->GetSeriesGuidText();
    const int windows = WindowCount(*w.form);
    // Back to false, so that the assertion after the drag proves an acceptance and not a leftover
    // value.
    accepted = false;
    view->DragExecutor = [&](QMimeData* data) { accepted = DragAndDrop(viewport, data, QPoint(200, 200)); };
    view->DoStartDrag();
    ASSERT_TRUE(accepted);
    // No events are processed between the drop and this call, so the slot view is removed before
    // the deferred opening gets its turn.
    ASSERT_TRUE(series->RemoveSeries(guid));
    // Nothing is expected to happen, so there is no condition to wait for. The fixed time gives
    // the deferred step its chance to run before the windows are counted.
    QTest::qWait(300);
    EXPECT_EQ(WindowCount(*w.form), windows);
    EXPECT_TRUE(w.messages.Errors.empty());
}

TEST(MainWindowStatusAndDrop, ProgressBarAndStoreStatusPopup)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    TRQComponentContainer* container = w.form->GetContainer();
    TRQStatusBarExModel& bar = w.form->GetStatusBar()->Model();
    ASSERT_NE(container->ProgressInfo, nullptr);
    EXPECT_FALSE(bar.GetProgressBarVisible());
    // Only the address of job matters: it identifies the reporting object, and RemoveObject must
    // get the same address to end that progress.
    int job = 0;
    container->ProgressInfo->SetProgress(&job, 40);
    EXPECT_TRUE(bar.GetProgressBarVisible());
    EXPECT_EQ(bar.GetProgressBarPos(), 40);
    container->ProgressInfo->RemoveObject(&job);
    EXPECT_FALSE(bar.GetProgressBarVisible());

    auto* menu = w.form->findChild<QMenu*>("StoreStatusPopup");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions().at(0)->text().isEmpty());
    int row = -1;
    int panel = -1;
    ASSERT_TRUE(FindPanel(bar, 13, row, panel));
    bar.PanelMouseDown(3, 0, 5, 5, row, panel);  // the middle button opens nothing
    // Lets a popup that was wrongly queued appear before the check that none is visible.
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    bar.PanelMouseDown(TRQStatusBarExModel::kMouseLeft, 0, 5, 5, row, panel);
    // The popup may open after PanelMouseDown has returned, so its visibility is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 180000));
    menu->hide();
}

TEST(MainWindowStatusAndDrop, TheStudyPanelsShowTheStudyTheContainerReports)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    TRQComponentContainer* container = w.form->GetContainer();
    TRQStatusBarExModel& bar = w.form->GetStatusBar()->Model();
    ASSERT_NE(container->StudyStatusBar, nullptr);
    // The study exists in memory only and is never stored, so the panel texts must come from the
    // values set here.
    CSafePtr<CStudy> study(new CStudy(CGuid()));
    study->SetValue("date", "2024-03-05");
    study->SetValue("modality", "PX");
    study->SetValue("status", "Completed");
    study->SetValue("DICOM_instance_uid", "1.2.3.4");
    container->UpdateStudyStatusBar(study);
    EXPECT_EQ(bar.Panel(2, 2)->GetText(), "Modality: PX");
    // The layout of the date is left open; only the year has to appear in the text.
    EXPECT_NE(bar.Panel(2, 3)->GetText().find("2024"), std::string::npos);
    EXPECT_EQ(bar.Panel(2, 4)->GetText(), "Status: Completed");
    EXPECT_EQ(bar.Panel(2, 5)->GetText(), "UID: 1.2.3.4");
    // No study: the panels are emptied.
    container->UpdateStudyStatusBar(CSafePtr<CStudy>());
    // The caption stays and only the value behind it goes.
    EXPECT_EQ(bar.Panel(2, 2)->GetText(), "Modality: ");
    EXPECT_EQ(bar.Panel(2, 5)->GetText(), "UID: ");
}

TEST(MainWindowStatusAndDrop, ADocumentWindowsStateReachesTheStatusBarAndTheActions)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    TRQComponentContainer* container = w.form->GetContainer();
    TRQStatusBarExModel& bar = w.form->GetStatusBar()->Model();
    IRQToolbarContainer* toolbars = container->Components.Toolbars;
    ASSERT_NE(toolbars, nullptr);
    CSafePtr<CImageSeries> panorama = FirstPanorama(container);
    ASSERT_TRUE(panorama.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
    // The window's state can reach the status bar after the open call has returned. An enabled
    // zoom shows that it has arrived, and the comparisons below rely on that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.GetZoomEnabled(); }, 180000));
    QApplication::processEvents();
    EXPECT_NEAR(bar.GetZoomPercentage(), opened->GetZoom(), 0.0001);
    // Rules out that the comparison above held merely because both zoom values were zero.
    EXPECT_GT(bar.GetZoomPercentage(), 0.0);
    EXPECT_EQ(toolbars->GetActionCheck("ActionFitToView"), opened->GetDisplayProperty("FitToView"));
    EXPECT_EQ(toolbars->GetActionCheck("ActionToggleOverlayInfo"), opened->GetDisplayProperty("ShowOverlayInfo"));

    // The window's image information and notes go to the save dialog through
    // the form manager, each in its mode (no save dialog here: refused).
    TRQFormManager* manager = container->GetFormManager();
    std::vector<int> modes;
    // The earlier handler is kept so that the replacement can forward to it and it can be put back
    // afterwards.
    auto saveDialog = manager->OnExecuteSaveDialog;
    manager->OnExecuteSaveDialog = [&](int mode, const CSafePtr<CImageSeries>& series, bool& changed) {
        modes.push_back(mode);
        // Compares addresses: the form must pass on the very series object it was opened with, not
        // an equal copy.
        EXPECT_EQ(series.Get(), panorama.Get());
        return saveDialog ? saveDialog(mode, series, changed) : false;
    };
    opened->Perform("EditImageInfo", 0);
    opened->Perform("EditImageNotes", 0);
    EXPECT_EQ(modes, (std::vector<int>{sdmInfo, sdmNotes}));
    // The replacement refers to local variables that are destroyed before the main window, so it
    // must not stay installed until the window closes.
    manager->OnExecuteSaveDialog = saveDialog;

    // The window's own change reaches the action at once.
    const bool overlay = opened->GetDisplayProperty("ShowOverlayInfo");
    opened->SetDisplayProperty("ShowOverlayInfo", !overlay);
    QApplication::processEvents();
    EXPECT_EQ(toolbars->GetActionCheck("ActionToggleOverlayInfo"), !overlay);

    // The last window closed: the status bar and the actions without form.
    const QList<QMdiSubWindow*> windows = w.form->findChildren<QMdiSubWindow*>();
    // Exactly one window may be open, otherwise closing it would not lead to the state without a
    // form.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.GetZoomEnabled(); }, 180000));
    EXPECT_DOUBLE_EQ(bar.GetZoomPercentage(), 0.0);
    EXPECT_FALSE(toolbars->GetActionCheck("ActionToggleOverlayInfo"));
    EXPECT_TRUE(w.messages.Errors.empty());
}

#endif

}  // namespace main_window_status_and_drop_test
