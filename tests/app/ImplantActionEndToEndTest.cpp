// The implant action on an opened, calibrated image in the viewer: its
// folder database has no implant library, so the two library calls the
// implant dialog makes (the list and the insert of the custom group) are
// refused with one message each, and no dialog window opens.

#include "AppModalWatcher.h"
#include "AppSearchHandlers.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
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

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {


// Runs the implant action in a full viewer and checks that it ends in two refusals and no dialog.
// The steps build on each other: the watcher's handlers answer the dialogs of the start, a line is
// measured and calibrated, and only then is the action executed. The refusals arrive in a message
// sink, apart from the message boxes collected in CFakeMessages, so the two are checked
// separately.
fs::path ImplantProgramFolder() { return apptest::ProgramFolder("ql-implant-"); }


using apptest::CModalWatcher;

}  // namespace

TEST(ImplantActionEndToEnd, TheFolderDatabaseRefusesTheLibraryAndNoDialogOpens)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::SampleCopy("ql-implant-");
    const fs::path program = ImplantProgramFolder();
    CFakeMessages messages;
    const TRQMainFormOptions options = apptest::MainFormOptions(program, images, messages);

    // The handlers are in place before the form starts, because an open modal dialog holds up the
    // test's own code and could not be answered from there.
    CModalWatcher watcher;
    watcher.handlers.push_back(apptest::OpenPatientFromSearch("Almeida"));
    watcher.handlers.push_back(apptest::OpenFirstImage());
    int calibrations = 0;
    watcher.handlers.push_back(apptest::CalibrateToTenMillimetres(calibrations));

    TFormMain form(options);
    ASSERT_TRUE(apptest::Started(form, {1100, 800}, &messages));
    TRQComponentContainer* container = form.GetContainer();
    QMdiArea* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    ASSERT_NE(area, nullptr);
    // Both the image form and its view are asserted, since the clicks below go straight to the
    // view.
    TRQImageForm* imageForm = apptest::ShownImageForm(area);
    ASSERT_NE(imageForm, nullptr);
    TRQUberImage* view = nullptr;
    ASSERT_TRUE(apptest::MaximizedView(area, imageForm, view));

    // A measured line calibrated to 10 mm: implants need a calibrated image.
    const QPoint c(view->width() / 2, 250);
    // A level line of 200 view pixels: 150 to the left of c and 50 to the right.
    const QPoint a = c + QPoint(-150, 0), b = c + QPoint(50, 0);
    // The tool must be active before the first click. That click sets one end, the move draws the
    // line out and the second click sets the other end.
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGMultiLineMeasureTool", true));
    apptest::Click(view, a);
    apptest::MoveTo(view, b);
    apptest::Click(view, b);
    QApplication::processEvents();
    ASSERT_TRUE(container->ExecuteActionByName("ActionOLGCalibrateTool", true));
    // The handler counts in calibrations, so 1 means that the calibration dialog was answered;
    // without it the implant action would run on an uncalibrated image.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calibrations == 1; }, 180000));
    QApplication::processEvents();

    CRecordingMessageSink refusals;
    // Installed only now, so messages from the start and the calibration are not recorded.
    // Declared after refusals, it is destroyed first and never leaves a dangling sink behind.
    CScopedMessageSink scoped(&refusals);
    messages.Messages.clear();
    ASSERT_TRUE(container->ExecuteActionByName("ActionShowImplantDialog", true));
    QApplication::processEvents();
    std::vector<std::string> texts;
    for (const auto& message : refusals.GetMessages()) {
        texts.push_back(message.Text);
    }
    // Compares the whole list, so order and number count too: first the library is read, then the
    // group is inserted.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "This function has not been implemented yet: TRQLiteDatabase::GetImplantLibrary",
                         "This function has not been implemented yet: TRQLiteDatabase::InsertImplantGroup"}));
    // Not the calibration warning, and no implant placed.
    for (const auto& [text, type] : messages.Messages) {
        ADD_FAILURE() << "message shown: " << text;
    }
    // Looks in the overlay's XML text, where find() returns npos if the word does not occur at
    // all.
    EXPECT_EQ(view->OverlayGraphics().GetXml()->GetXml().find("Implant"), std::string::npos);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    EXPECT_TRUE(messages.Errors.empty()) << (messages.Errors.empty() ? "" : messages.Errors[0]);
    EXPECT_TRUE(form.close());
    // The folders are removed only after the form has closed, as it works on them until then.
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif
