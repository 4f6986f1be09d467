// The implant action on an opened, calibrated image in the viewer: its
// folder database has no implant library, so the two library calls the
// implant dialog makes (the list and the insert of the custom group) are
// refused with one message each, and no dialog window opens.

#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "coretal/MessageSink.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "documents/qt/RQImageForm.h"
#include "patients/qt/FormPatientSearch.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#include "view/RQImageStubInterface.h"
#include "view/qt/UberImage.h"
#include <QComboBox>
#include <QLineEdit>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {


fs::path ImplantProgramFolder() { return apptest::ProgramFolder("ql-implant-"); }


using apptest::CModalWatcher;

void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

void MoveTo(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

TEST(ImplantActionEndToEnd, TheFolderDatabaseRefusesTheLibraryAndNoDialogOpens)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::SampleCopy("ql-implant-");
    const fs::path program = ImplantProgramFolder();
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    options.FillCreators = FillViewerCreators;

    CModalWatcher watcher;
    watcher.handlers.push_back(apptest::OpenPatientFromSearch("Almeida"));
    watcher.handlers.push_back([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImageDialog*>(modal);
        if (!dialog) {
            return false;
        }
        TRQImageListView* rows = dialog->ListView();
        int listIndex = -1;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < rows->GetListCount() && listIndex < 0; ++i) {
                    if (rows->GetSlotCount(i) > 0) {
                        listIndex = i;
                    }
                }
                return listIndex >= 0;
            },
            20000);
        if (listIndex < 0) {
            dialog->Button(rqbClose)->click();
            return true;
        }
        rows->SetSelected(listIndex, 0, true);
        dialog->ButtonOpenClick();
        return true;
    });
    int calibrations = 0;
    watcher.handlers.push_back([&](QWidget* modal) {
        if (modal->objectName() != "OVGCalibrate") {
            return false;
        }
        ++calibrations;
        auto* edit = modal->findChild<QLineEdit*>("LenghtEdit");
        auto* unit = modal->findChild<QComboBox*>("CBUnit");
        auto* ok = modal->findChild<QPushButton*>("BtnOK");
        if (!edit || !unit || !ok) {
            ADD_FAILURE() << "calibration dialog without its controls";
            return false;
        }
        edit->clear();
        QTest::keyClicks(edit, "10");
        unit->setCurrentIndex(0);
        ok->click();
        return true;
    });

    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1100, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000));
    ASSERT_TRUE(form.StartEnded());
    TRQComponentContainer* container = form.GetContainer();
    QMdiArea* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    TRQImageForm* imageForm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (sub->isVisible() && !imageForm) {
                    imageForm = dynamic_cast<TRQImageForm*>(sub->widget());
                }
            }
            return imageForm != nullptr;
        },
        30000));
    for (QMdiSubWindow* sub : area->subWindowList()) {
        sub->showMaximized();
    }
    auto* view = dynamic_cast<TRQUberImage*>(imageForm->GetViewWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible() && view->width() > 400; }, 30000));
    QApplication::processEvents();

    // A measured line calibrated to 10 mm: implants need a calibrated image.
    const QPoint c(view->width() / 2, 250);
    const QPoint a = c + QPoint(-150, 0), b = c + QPoint(50, 0);
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGMultiLineMeasureTool", true));
    Click(view, a);
    MoveTo(view, b);
    Click(view, b);
    QApplication::processEvents();
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGCalibrateTool", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calibrations == 1; }, 10000));
    QApplication::processEvents();

    CRecordingMessageSink refusals;
    CScopedMessageSink scoped(&refusals);
    messages.Messages.clear();
    ASSERT_TRUE(container->ExecuteActionByName("ActionShowImplantDialog", true));
    QApplication::processEvents();
    std::vector<std::string> texts;
    for (const auto& message : refusals.GetMessages()) {
        texts.push_back(message.Text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "This function has not been implemented yet: TRQLiteDatabase::GetImplantLibrary",
                         "This function has not been implemented yet: TRQLiteDatabase::InsertImplantGroup"}));
    // Not the calibration warning, and no implant placed.
    for (const auto& [text, type] : messages.Messages) {
        ADD_FAILURE() << "message shown: " << text;
    }
    EXPECT_EQ(view->OverlayGraphics().GetXml()->GetXml().find("Implant"), std::string::npos);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
