// The main road end to end as the user walks it: QuentarLite starts on the
// sample export of several patients, the patient search opens by itself,
// the user picks a patient and opens it, opens one of the patient's images
// from the image dialog into a document window, windows it with the
// contrast/brightness tool by dragging over it and zooms in.

#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "documents/qt/RQImageForm.h"
#include "patients/qt/FormPatientSearch.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#include "view/RQImageStubInterface.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {


fs::path EndToEndProgramFolder() { return apptest::ProgramFolder("ql-endtoend-"); }


using apptest::CModalWatcher;

}  // namespace

TEST(MainRoadEndToEnd, SearchOpenPatientOpenImageWindowLevelAndZoom)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::SampleCopy("ql-endtoend-");
    const fs::path program = EndToEndProgramFolder();
    CFakeMessages messages;
    const TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);

    // The patient search: more than one patient listed; the user picks
    // Almeida and presses Open. The image dialog: the first thumbnail of the
    // first row that has one is selected and opened.
    int searchRows = 0;
    bool searchSeen = false, imageDialogSeen = false;
    int imageSlots = 0;
    CModalWatcher watcher;
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* search = qobject_cast<TFormPatientSearch*>(modal);
        if (!search) {
            return false;
        }
        searchSeen = true;
        QTreeView* list = search->ListView();
        if (!QTest::qWaitFor([&] { return list->model()->rowCount() > 1; }, 180000)) {
            ADD_FAILURE() << "the patient search listed no patients";
            search->ButtonClose()->click();
            return true;
        }
        searchRows = list->model()->rowCount();
        const int found = apptest::FindSearchRow(list, "Almeida");
        if (found < 0) {
            ADD_FAILURE() << "Almeida is not listed";
            search->ButtonClose()->click();
            return true;
        }
        list->clearSelection();
        apptest::SelectSearchRow(list, found);
        search->ButtonOpen()->click();
        return true;
    });
    watcher.handlers.push_back(apptest::OpenFirstImage(&imageDialogSeen, &imageSlots));

    TFormMain form(options);
    ASSERT_TRUE(apptest::Started(form, {1100, 800}, &messages));
    TRQComponentContainer* container = form.GetContainer();

    // The search came up by itself and the chosen patient is the active one.
    EXPECT_TRUE(searchSeen);
    EXPECT_GT(searchRows, 1);
    IRQPatientList* patients = container->Components.PatientList;
    ASSERT_NE(patients, nullptr);
    ASSERT_TRUE(patients->GetActivePatient().Get());
    EXPECT_EQ(patients->GetActivePatient()->GetLastName(), "Almeida");
    EXPECT_TRUE(container->GetState()->PatientActive);

    // The image dialog opens one of the patient's images into a document window.
    if (!imageDialogSeen) {
        container->ExecuteActionByName("ActionOpenImage", true);
    }
    EXPECT_TRUE(imageDialogSeen);
    EXPECT_GT(imageSlots, 0);
    QMdiArea* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    TRQImageForm* imageForm = apptest::ShownImageForm(area);
    ASSERT_NE(imageForm, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    QWidget* viewWidget = imageForm->GetViewWidget();
    ASSERT_NE(viewWidget, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewWidget->isVisible(); }, 180000));
    QApplication::processEvents();
    const QImage before = qttest::GrabImage(viewWidget);
    EXPECT_FALSE(qttest::IsUniform(before, before.rect(), nullptr, 8));

    IRQDocumentView* view = imageForm->GetView();
    ASSERT_NE(view, nullptr);
    TRQCustomImageInterface* windowing = view->GetCustomImageInterface();
    ASSERT_NE(windowing, nullptr);
    const int contrastBefore = windowing->GetContrast();
    const int brightnessBefore = windowing->GetBrightness();

    // Window level: the contrast/brightness tool dragged up and to the left.
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBTool", true));
    const QPoint start = viewWidget->rect().center();
    apptest::Drag(viewWidget, start, start - QPoint(40, 60));
    EXPECT_GT(windowing->GetContrast(), contrastBefore);
    EXPECT_LT(windowing->GetBrightness(), brightnessBefore);
    const QImage levelled = qttest::GrabImage(viewWidget);
    EXPECT_GT(apptest::DifferentPixels(before, levelled), before.width() * before.height() / 10);

    // Zoom: the window is zoomed to twice its opening zoom through the
    // document-form port the shell drives; the view follows exactly once it
    // no longer fits the image to the window (a fitted image takes its zoom
    // from the window).
    auto* documentForm = dynamic_cast<IRQDocumentForm*>(imageForm);
    ASSERT_NE(documentForm, nullptr);
    ASSERT_TRUE(view->GetFitToView());
    ASSERT_TRUE(container->ExecuteActionByName("ActionFitToView", true));
    ASSERT_FALSE(view->GetFitToView());
    const double zoomBefore = view->GetZoomPercentage();
    ASSERT_GT(zoomBefore, 0.0);
    documentForm->SetZoom(zoomBefore * 2);
    QApplication::processEvents();
    EXPECT_NEAR(view->GetZoomPercentage(), zoomBefore * 2, 0.01);
    const QImage zoomed = qttest::GrabImage(viewWidget);
    EXPECT_GT(apptest::DifferentPixels(levelled, zoomed), levelled.width() * levelled.height() / 10);

    QApplication::processEvents();
    EXPECT_FALSE(qttest::SaveScreenshot(&form, "main-road").empty());
    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
