// The main window's status bar and document area on the container's road:
// the progress bar, the store-status popup, the state notifications of a
// real document window, and a slot image dropped on the empty area.

#include "FormMain.h"
#include "container/RQComponentContainer.h"
#include "container/qt/DocumentAreaDrop.h"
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

#if defined(QL_APP_WITH_DOCUMENTS)

namespace fs = std::filesystem;

namespace {

fs::path Samples() { return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images"; }

fs::path Program()
{
    fs::path folder = fs::temp_directory_path() / ("ql-app-status-drop-" + std::to_string(getpid()));
    fs::create_directories(folder);
    CMldWriter writer;
    EXPECT_TRUE(CMldWriter::WriteFile((folder / "Translations.mld").string(), writer.Build()));
    return folder;
}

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

// The object an image is dragged from: a slot of a full-mouth-series form.
class CSlotDragSource : public QObject, public IRQDragSource {
public:
    IRQDocumentForm* GetFMSForm() const override { return Form; }
    IRQDocumentForm* Form = nullptr;
};

// The panel position of a panel type in the status bar.
bool FindPanel(TRQStatusBarExModel& bar, int type, int& row, int& panel)
{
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
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return accepted && drop.isAccepted();
}

struct MainWindow {
    MainWindow() : program(Program())
    {
        qttest::EnsureQtApplication();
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
        started = QTest::qWaitFor([&] { return form->StartEnded(); }, 30000);
    }
    ~MainWindow()
    {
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

TEST(MainWindowStatusAndDrop, ASlotImageDroppedOnTheAreaOpensWhereItWasDropped)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    TRQComponentContainer* container = w.form->GetContainer();
    QWidget* viewport = w.form->GetMDIParent()->viewport();
    ASSERT_TRUE(viewport->acceptDrops());

    // The window the full-mouth series opens for the slot image: a real
    // document window of the area.
    CSafePtr<CImageSeries> panorama = FirstPanorama(container);
    ASSERT_TRUE(panorama.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(panorama, &opened));
    QApplication::processEvents();
    CFakeForm fms(rqfkFMS);
    fms.DroppedForm = opened;
    CSlotDragSource source;
    source.Form = &fms;

    const int cw = viewport->width();
    const TRQFormSize size = opened->GetFormSize();
    ASSERT_GT(size.Width, 0);
    ASSERT_LT(size.Width, cw);
    // Dropped near the right edge: flush with it.
    auto* data = new TRQDragSourceMimeData(&source);
    std::unique_ptr<QMimeData> own(data);
    ASSERT_TRUE(DragAndDrop(viewport, data, QPoint(cw - 5, 40)));
    EXPECT_TRUE(fms.Log.empty());  // the window opens a moment later
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fms.Log.empty(); }, 10000));
    EXPECT_EQ(fms.Log, std::vector<std::string>{"open-dropped"});
    int left = -1;
    int top = -1;
    opened->GetPosition(left, top);
    EXPECT_EQ(left, cw - size.Width);
    EXPECT_EQ(top, std::max(0, 40 - size.Height / 2));

    // Data of another program with the same format is not accepted.
    QMimeData foreign;
    foreign.setData(TRQDragSourceMimeData::MimeType(), QByteArray());
    EXPECT_FALSE(DragAndDrop(viewport, &foreign, QPoint(100, 100)));

    // A source gone before the deferred step opens nothing.
    auto gone = std::make_unique<CSlotDragSource>();
    gone->Form = &fms;
    auto* goneData = new TRQDragSourceMimeData(gone.get());
    std::unique_ptr<QMimeData> goneOwn(goneData);
    ASSERT_TRUE(DragAndDrop(viewport, goneData, QPoint(200, 200)));
    gone.reset();
    QTest::qWait(300);
    EXPECT_EQ(fms.Log.size(), 1u);
    // And once gone, its data is no drag source any more.
    EXPECT_EQ(TRQDragSourceMimeData::SourceOf(goneData), nullptr);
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
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    bar.PanelMouseDown(TRQStatusBarExModel::kMouseLeft, 0, 5, 5, row, panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    menu->hide();
}

TEST(MainWindowStatusAndDrop, TheStudyPanelsShowTheStudyTheContainerReports)
{
    MainWindow w;
    ASSERT_TRUE(w.started);
    TRQComponentContainer* container = w.form->GetContainer();
    TRQStatusBarExModel& bar = w.form->GetStatusBar()->Model();
    ASSERT_NE(container->StudyStatusBar, nullptr);
    CSafePtr<CStudy> study(new CStudy(CGuid()));
    study->SetValue("date", "2024-03-05");
    study->SetValue("modality", "PX");
    study->SetValue("status", "Completed");
    study->SetValue("DICOM_instance_uid", "1.2.3.4");
    container->UpdateStudyStatusBar(study);
    EXPECT_EQ(bar.Panel(2, 2)->GetText(), "Modality: PX");
    EXPECT_NE(bar.Panel(2, 3)->GetText().find("2024"), std::string::npos);
    EXPECT_EQ(bar.Panel(2, 4)->GetText(), "Status: Completed");
    EXPECT_EQ(bar.Panel(2, 5)->GetText(), "UID: 1.2.3.4");
    // No study: the panels are emptied.
    container->UpdateStudyStatusBar(CSafePtr<CStudy>());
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.GetZoomEnabled(); }, 10000));
    QApplication::processEvents();
    EXPECT_NEAR(bar.GetZoomPercentage(), opened->GetZoom(), 0.0001);
    EXPECT_GT(bar.GetZoomPercentage(), 0.0);
    EXPECT_EQ(toolbars->GetActionCheck("ActionFitToView"), opened->GetDisplayProperty("FitToView"));
    EXPECT_EQ(toolbars->GetActionCheck("ActionToggleOverlayInfo"), opened->GetDisplayProperty("ShowOverlayInfo"));

    // The window's image information and notes go to the save dialog through
    // the form manager, each in its mode (no save dialog here: refused).
    TRQFormManager* manager = container->GetFormManager();
    std::vector<int> modes;
    auto saveDialog = manager->OnExecuteSaveDialog;
    manager->OnExecuteSaveDialog = [&](int mode, const CSafePtr<CImageSeries>& series, bool& changed) {
        modes.push_back(mode);
        EXPECT_EQ(series.Get(), panorama.Get());
        return saveDialog ? saveDialog(mode, series, changed) : false;
    };
    opened->Perform("EditImageInfo", 0);
    opened->Perform("EditImageNotes", 0);
    EXPECT_EQ(modes, (std::vector<int>{sdmInfo, sdmNotes}));
    manager->OnExecuteSaveDialog = saveDialog;

    // The window's own change reaches the action at once.
    const bool overlay = opened->GetDisplayProperty("ShowOverlayInfo");
    opened->SetDisplayProperty("ShowOverlayInfo", !overlay);
    QApplication::processEvents();
    EXPECT_EQ(toolbars->GetActionCheck("ActionToggleOverlayInfo"), !overlay);

    // The last window closed: the status bar and the actions without form.
    const QList<QMdiSubWindow*> windows = w.form->findChildren<QMdiSubWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.front()->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.GetZoomEnabled(); }, 10000));
    EXPECT_DOUBLE_EQ(bar.GetZoomPercentage(), 0.0);
    EXPECT_FALSE(toolbars->GetActionCheck("ActionToggleOverlayInfo"));
    EXPECT_TRUE(w.messages.Errors.empty());
}

#endif
