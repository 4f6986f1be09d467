// The patient editor and the study manager in the running main window on the
// bundled samples: Patient > Info shows the read-only editor; DICOM mode and
// the study manager's toggle (actions of the action list) show the study
// list of the active patient; Edit shows the study editor, whose Save ends in
// the folder database's refusal and leaves the study as it was.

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

#if defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "patients/StudyManager.h"
#include "patients/qt/FormPatientEditor.h"
#include "patients/qt/FormPatientSearch.h"
#include "patients/qt/FormStudyManager.h"
#include "thumbnails/qt/FormImageDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// The main window on a copy of the samples with Almeida opened (the image
// dialog that follows is closed).
struct MainWindowWithPatient {
    // The application exists before the watcher's timer.
    bool applicationReady = (qttest::EnsureQtApplication(), true);
    fs::path images = apptest::SampleCopy("ql-patientstudy-");
    fs::path program = apptest::ProgramFolder("ql-patientstudy-");
    CFakeMessages messages;
    apptest::CModalWatcher watcher{true};
    std::unique_ptr<TFormMain> form;
    TRQComponentContainer* container = nullptr;
    std::vector<std::function<bool(QWidget*)>>* extra = nullptr;

    MainWindowWithPatient()
    {
        RegisterAllImageFormats();
        watcher.handlers.push_back(apptest::OpenPatientFromSearch("Almeida"));
        watcher.handlers.push_back(apptest::CloseImageDialog());
    }

    void Start()
    {
        form = std::make_unique<TFormMain>(apptest::MainFormOptions(program, images, messages));
        ASSERT_TRUE(apptest::Started(*form, {1100, 800}, &messages));
        container = form->GetContainer();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                IRQPatientList* list = container->Components.PatientList;
                return list && list->GetActivePatient().Get() && !QApplication::activeModalWidget();
            },
            180000));
    }

    ~MainWindowWithPatient()
    {
        if (form) {
            form->close();
            form.reset();
        }
        fs::remove_all(images);
        fs::remove_all(program);
    }
};

}  // namespace

TEST(PatientStudyEndToEnd, PatientInfoShowsTheReadOnlyEditor)
{
    MainWindowWithPatient main;
    std::string lastName;
    bool editable = true, editOffered = true;
    main.watcher.handlers.push_back([&](QWidget* modal) {
        auto* editor = qobject_cast<TFormPatientEditor*>(modal);
        if (!editor) {
            return false;
        }
        lastName = editor->FieldEdit(pefLastName)->text().toStdString();
        editable = !editor->FieldEdit(pefLastName)->isReadOnly();
        editOffered = editor->ButtonEdit()->isVisible();
        qttest::SaveScreenshot(editor, "viewer_patient_info");
        editor->ButtonClose()->click();
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(main.Start());
    TRQNameList enabled;
    ASSERT_TRUE(main.container->ExecuteActionByName("ActionPatientInfo", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastName.empty(); }, 180000));
    EXPECT_EQ(lastName, "Almeida");
    EXPECT_FALSE(editable);
    EXPECT_FALSE(editOffered);
    EXPECT_TRUE(main.messages.Errors.empty());
}

TEST(PatientStudyEndToEnd, DicomModeAndTheToggleShowTheStudiesOfTheActivePatient)
{
    MainWindowWithPatient main;
    ASSERT_NO_FATAL_FAILURE(main.Start());
    auto* manager = dynamic_cast<TRQStudyManager*>(main.container->Components.StudyManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->GetVisible());
    ASSERT_TRUE(main.container->ExecuteActionByName("ActionDICOMMode", true));
    if (!manager->GetVisible()) {
        ASSERT_TRUE(main.container->ExecuteActionByName("ActionToggleStudyManager", true));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->GetVisible(); }, 180000));
    auto* window = dynamic_cast<TFormStudyManager*>(manager->GetForm());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 180000));
    // The studies of Almeida, one row each, with the active study marked.
    EXPECT_GE(window->ListView()->topLevelItemCount(), 1);
    EXPECT_EQ(window->ListView()->topLevelItemCount(), static_cast<int>(manager->GetStudies().size()));
    EXPECT_GE(window->ListView()->columnCount(), 1);
    EXPECT_TRUE(manager->GetActiveStudy().Get());
    EXPECT_TRUE(window->Button(IRQStudyManager::smbNew)->isEnabled());
    qttest::SaveScreenshot(window, "viewer_study_manager");
    // Its fixed place is the document area's lower left corner on the screen.
    auto* area = reinterpret_cast<QMdiArea*>(main.form->GetMDIParent());
    ASSERT_NE(area, nullptr);
    const QPoint corner = area->viewport()->mapToGlobal(QPoint(0, area->viewport()->height()));
    EXPECT_EQ(manager->GetFixedLeft(), corner.x());
    EXPECT_EQ(manager->GetFixedBottom(), corner.y());
    // The toggle hides it again.
    ASSERT_TRUE(main.container->ExecuteActionByName("ActionToggleStudyManager", true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->GetVisible(); }, 180000));
}
#endif

#if defined(QL_APP_WITH_PATIENTS) && defined(QL_APP_WITH_THUMBNAILS)
#include "controls/qt/RQDialogs.h"
#include "coretal/MessageSink.h"
#include "patients/qt/FormStudyEditor.h"

TEST(PatientStudyEndToEnd, EditShowsTheStudyEditorAndTheRefusedWriteLeavesTheStudy)
{
    MainWindowWithPatient main;
    // Boxes the program shows on the way: a missing UID is made (Yes), any
    // other box is acknowledged; their texts are kept.
    std::vector<std::string> boxes;
    main.watcher.handlers.push_back([&](QWidget* modal) {
        auto* box = qobject_cast<TRQMessageBox*>(modal);
        if (!box) {
            return false;
        }
        boxes.push_back(box->Text().toStdString());
        QPushButton* yes = box->Button(mbYes);
        (yes && yes->isVisible() ? yes : box->DefaultPushButton())->click();
        return true;
    });
    bool editorSeen = false;
    bool stayedOpen = false;
    std::string shownDescription;
    main.watcher.handlers.push_back([&](QWidget* modal) {
        auto* editor = qobject_cast<TFormStudyEditor*>(modal);
        if (!editor) {
            return false;
        }
        if (editorSeen) {
            return true;  // back after its boxes: acted on already
        }
        editorSeen = true;
        shownDescription = editor->EditStudyDesc()->text().toStdString();
        qttest::SaveScreenshot(editor, "viewer_study_editor");
        editor->EditStudyDesc()->setText("Changed by the test");
        // Clicked from the event loop: Save brings up boxes of its own, which
        // the watcher answers. The refused save keeps the editor open; the
        // user then cancels.
        QTimer::singleShot(0, editor, [editor, &stayedOpen] {
            editor->ButtonSave()->click();
            stayedOpen = editor->isVisible();
            if (stayedOpen) {
                editor->ButtonCancel()->click();
            }
        });
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(main.Start());
    auto* manager = dynamic_cast<TRQStudyManager*>(main.container->Components.StudyManager);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(main.container->ExecuteActionByName("ActionDICOMMode", true));
    if (!manager->GetVisible()) {
        ASSERT_TRUE(main.container->ExecuteActionByName("ActionToggleStudyManager", true));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->GetVisible(); }, 180000));
    auto* window = dynamic_cast<TFormStudyManager*>(manager->GetForm());
    ASSERT_NE(window, nullptr);
    ASSERT_GE(window->ListView()->topLevelItemCount(), 1);
    QTreeWidgetItem* item = window->ListView()->topLevelItem(0);
    item->setSelected(true);
    const std::string guid = manager->GetSelectedStudyGuid();
    ASSERT_FALSE(guid.empty());
    CSafePtr<CStudy> study;
    ASSERT_TRUE(manager->GetStudy(guid, study));
    const std::string before = study->GetXml();
    const QString cellsBefore = [&] {
        QString texts;
        for (int c = 0; c < item->columnCount(); ++c) {
            texts += item->text(c) + "|";
        }
        return texts;
    }();

    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    ASSERT_TRUE(window->Button(IRQStudyManager::smbEdit)->isEnabled());
    window->Button(IRQStudyManager::smbEdit)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorSeen && !QApplication::activeModalWidget(); }, 180000));

    // The folder database refuses the write, and says so.
    bool refused = false;
    for (const auto& message : sink.GetMessages()) {
        refused = refused || message.Text.find("This function has not been implemented yet: TRQLiteDatabase::") !=
                                 std::string::npos;
    }
    for (const std::string& text : boxes) {
        refused = refused || text.find("This function has not been implemented yet: TRQLiteDatabase::") !=
                                 std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stayedOpen);
    // The study and its row are as they were.
    CSafePtr<CStudy> after;
    ASSERT_TRUE(manager->GetStudy(guid, after));
    EXPECT_EQ(after->GetValue("short_description"), study->GetValue("short_description"));
    EXPECT_NE(after->GetValue("short_description"), "Changed by the test");
    EXPECT_EQ(study->GetXml(), before);
    QTreeWidgetItem* row = window->ListView()->topLevelItem(0);
    QString cellsAfter;
    for (int c = 0; c < row->columnCount(); ++c) {
        cellsAfter += row->text(c) + "|";
    }
    EXPECT_EQ(cellsAfter, cellsBefore);
    EXPECT_FALSE(cellsAfter.contains("Changed by the test"));
    (void)shownDescription;
}
#endif
