// The image information and notes of the viewer: with an intraoral image
// open, Image > Info and Image > Notes are enabled and open the read-only
// save dialog on the image's data, on the "Image" and on the "Notes" page.

#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "shell/RQActionContainer.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_OPTIONS)
#include "options/qt/ImageInfoFrames.h"
#include "options/qt/SaveDialog.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Writes a fresh folder holding one patient with one study and a single intraoral image of 400 x
// 300. Both tests start the program on such a folder and remove it themselves at the end.
fs::path OnePatientFolder()
{
    fs::path folder = apptest::FreshFolder("ql-savedialog-", "images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Ines", "Almeida", "P-7", "1980-03-14", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-05-02", "Check-up");
    // The series type and the image size come back in the dialog test: the type goes with the
    // tooth and exposure frames, and the width is read there as "400".
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(400, 300, 5)}, "2024-05-02");
    writer.WriteSingle("Almeida_intra.d32", series, patient, study);
    return folder;
}

// The dialog form is searched among the children of the modal window, at any depth. Without a
// window, or without such a form in it, the result is null, which the callers assert against.
TRQSaveDialogForm* FormIn(QWidget* modal) { return modal ? modal->findChild<TRQSaveDialogForm*>() : nullptr; }

// Of the viewer's components only the one `Creator` names.
template <auto Creator>
void OnlyViewerCreator(TRQComponentCreators& creators)
{
    // The full set is filled into a local object and one member is copied from it, so the other
    // creators stay as the caller passed them.
    TRQComponentCreators viewer;
    FillViewerCreators(viewer);
    // An empty creator stops here with `creators` unchanged. ASSERT needs the void return type of
    // this function.
    ASSERT_TRUE(viewer.*Creator);
    creators.*Creator = viewer.*Creator;
}

}  // namespace

TEST(SaveDialogEndToEnd, ImageInfoAndNotesOpenTheReadOnlyDialogOnTheOpenImage)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePatientFolder();
    const fs::path program = apptest::ProgramFolder("ql-savedialog-");
    CFakeMessages messages;
    const TRQMainFormOptions options =
        apptest::MainFormOptions(program, images, messages, OnlyViewerCreator<&TRQComponentCreators::SaveDialog>);

    // Declared after the messages and options it is given, so it is destroyed before them.
    TFormMain form(options);
    ASSERT_TRUE(apptest::Started(form, {1000, 700}, &messages));
    TRQComponentContainer* container = form.GetContainer();
    ASSERT_NE(container->GetSaveDialog(), nullptr);

    CSafePtr<CImageSeries> series = apptest::FirstSeries(container);
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    ASSERT_NE(opened, nullptr);
    // GetMDIParent does not give a QMdiArea pointer by type; the cast is unchecked and relies on
    // the main form using a QMdiArea for its documents.
    ASSERT_TRUE(apptest::DocumentWindowShows(reinterpret_cast<QMdiArea*>(form.GetMDIParent()), opened));
    // The actions may become enabled some time after the window shows, so each is polled while the
    // event loop runs, for up to 180000 ms.
    for (const char* name : {"ActionEditImageInfo", "ActionEditImageNotes"}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return container->FindAction(name)->GetEnabled(); }, 180000)) << name;
    }

    // Image > Info: the "Image" page with the frames of an intraoral image.
    bool toothShown = false, exposureShown = false, seriesShown = true, okShown = true;
    QString caption, closeText, width;
    // The driver has to exist before the action runs, because the modal dialog holds up its caller
    // until it is closed. The results start with the opposite of what is expected, so a callback
    // that did not run cannot pass.
    qttest::ModalDialogDriver info([&](QWidget* modal) {
        TRQSaveDialogForm* dialog = FormIn(modal);
        ASSERT_NE(dialog, nullptr);
        caption = modal->windowTitle();
        // isVisibleTo asks whether the frame would show if the dialog did, so the answer depends
        // on the frames hidden inside the dialog and not on the state of its window.
        toothShown = dialog->ToothFrame->isVisibleTo(dialog);
        exposureShown = dialog->ExposureFrame->isVisibleTo(dialog);
        seriesShown = dialog->SeriesFrame->isVisibleTo(dialog);
        okShown = dialog->ButtonOK->isVisibleTo(dialog);
        closeText = dialog->ButtonCancel->text();
        width = dialog->ImagePropertyFrame->EditWidth->text();
        EXPECT_EQ(dialog->PageControl->currentWidget(), dialog->TabSheetInfo);
        qttest::SaveScreenshot(modal, "viewer_image_info");
        // The click closes the dialog and lets the program go on, so everything read from its
        // widgets is copied out before it.
        dialog->ButtonCancel->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionEditImageInfo", true));
    // Waits for the callback instead of relying on it having run by the time the action call
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return info.Ran(); }, 180000));
    EXPECT_FALSE(info.TimedOut());
    EXPECT_TRUE(caption.startsWith("Info")) << caption.toStdString();
    EXPECT_TRUE(toothShown);
    EXPECT_TRUE(exposureShown);
    EXPECT_FALSE(seriesShown);
    EXPECT_FALSE(okShown);
    EXPECT_EQ(closeText, "Close");
    EXPECT_EQ(width, "400");

    // Image > Notes: the same dialog on the "Notes" page, read-only.
    bool notesPage = false, memoReadOnly = false, editShown = true;
    // A second driver for the second dialog, since the first has already run and its Ran() would
    // be true at once.
    qttest::ModalDialogDriver notes([&](QWidget* modal) {
        TRQSaveDialogForm* dialog = FormIn(modal);
        ASSERT_NE(dialog, nullptr);
        notesPage = dialog->PageControl->currentWidget() == dialog->TabSheetNotes;
        memoReadOnly = dialog->MemoNotes->isReadOnly();
        editShown = dialog->ButtonEditNotes->isVisibleTo(dialog);
        qttest::SaveScreenshot(modal, "viewer_image_notes");
        dialog->ButtonCancel->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionEditImageNotes", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Ran(); }, 180000));
    EXPECT_TRUE(notesPage);
    EXPECT_TRUE(memoReadOnly);
    EXPECT_FALSE(editShown);

    EXPECT_TRUE(messages.Errors.empty());
    EXPECT_TRUE(form.close());
    fs::remove_all(images);
    fs::remove_all(program);
}

#endif

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_OPTIONS)
#include "options/qt/FormOptions.h"
#include "options/qt/OptionsForms.h"

#include <QCheckBox>

// The settings dialog through the action list: ActionOptionsDialog opens the
// "Settings" form of the options component; Cancel changes and writes nothing.
TEST(OptionsDialogEndToEnd, TheActionOpensTheSettingsFormAndCancelWritesNothing)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePatientFolder();
    const fs::path program = apptest::ProgramFolder("ql-optionsdialog-");
    CFakeMessages messages;
    const TRQMainFormOptions options =
        apptest::MainFormOptions(program, images, messages, OnlyViewerCreator<&TRQComponentCreators::OptionsDialog>);
    TFormMain form(options);
    ASSERT_TRUE(apptest::Started(form, {}, &messages));
    TRQComponentContainer* container = form.GetContainer();
    // The container holds the component by a more general type; the cast gives access to its
    // options and yields null if another component was created.
    auto* component = dynamic_cast<TRQOptionsComponent*>(container->Components.OptionsDialog);
    ASSERT_NE(component, nullptr);
    const std::string clinic = component->Options().GetClinicName();
    const bool logo = component->Options().GetShowLogo();
    int changes = 0;
    // The handler already in place is kept and called from the new one, so counting the changes
    // does not cut off whoever was listening. It may be empty, hence the check before the call.
    auto previous = component->Options().OnSettingsChanged;
    component->Options().OnSettingsChanged = [&](TRQOptionsDialog* sender) {
        ++changes;
        if (previous)
            previous(sender);
    };

    QString caption;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        // Here the modal window is itself the settings form, so a cast is enough where the save
        // dialog had to be searched for among the children.
        auto* settings = qobject_cast<TFormOptions*>(modal);
        ASSERT_NE(settings, nullptr);
        caption = settings->windowTitle();
        // Both edits differ from the stored values, the box by being set to the opposite of
        // `logo`. If Cancel took them over, the comparisons with `clinic` and `logo` below would
        // fail.
        settings->EditClinicName->setText("Typed and cancelled");
        settings->CheckBoxShowLogo->setChecked(!logo);
        qttest::SaveScreenshot(modal, "viewer_settings_dialog");
        settings->ButtonCancel->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionOptionsDialog", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Ran(); }, 180000));
    EXPECT_EQ(caption, "Settings");
    // Zero notifications and unchanged values are checked separately: a value could change without
    // a notification, and a notification could come without a change.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(component->Options().GetClinicName(), clinic);
    EXPECT_EQ(component->Options().GetShowLogo(), logo);
    EXPECT_TRUE(messages.Errors.empty());
    EXPECT_TRUE(form.close());
    // The folders are removed after the main form has closed, so the running program does not lose
    // its files.
    fs::remove_all(images);
    fs::remove_all(program);
}
#endif
