// The full workstation's small dialogs and viewers in the real main window,
// their creators filled beside the viewer's: View fullscreen shows the open
// image on black, the light box is white until a click, the contact window
// shows the owner's text, and the notifier's toggle shows and hides its
// window. Without these creators (the viewer) the full-screen request
// answers false and nothing opens.

#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "WorkstationDialogCreators.h"

#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "shell/RQActionContainer.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER) && defined(QL_APP_WITH_OPTIONS)
#include "controls/qt/TrackBar.h"
#include "options/qt/CaptureSettingsDialog.h"
#include "options/qt/ContactInfoDialog.h"
#include "options/qt/FullScreenViewer.h"
#include "options/qt/LightBox.h"
#include "options/qt/Notifier.h"
#include "options/qt/SystemInfoDialog.h"
#include "options/qt/ZentaMSettingsDialog.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds the image folder a run opens: a fresh folder with one file, holding one patient, one
// study and a series of a single 400 by 300 intraoral image. The files must be written before the
// main window is made, because the window gets only the path. The caller owns the folder, and the
// destructor of Program deletes it.
fs::path OnePatientFolder()
{
    fs::path folder = apptest::FreshFolder("ql-workstation-", "images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Rita", "Okafor", "P-9", "1975-08-21", "F");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-06-03", "Control");
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitIntra, {dbsample::MakeIntraoralImage(400, 300, 5)}, "2024-06-03");
    writer.WriteSingle("Okafor_intra.d32", series, patient, study);
    return folder;
}

// One run of the main window over its own image and program folders, set up by the constructor and
// taken down by the destructor. A test makes it, asserts OpenImage and only then reads the
// container.
struct Program {
    // The flag decides whether the workstation's creators are added; with false the creator list
    // is left as it came, which the last test relies on. The order counts: Qt needs its
    // application object before any widget, and both folders must exist before the form options
    // name them.
    explicit Program(bool workstation)
    {
        qttest::EnsureQtApplication();
        RegisterAllImageFormats();
        images = OnePatientFolder();
        program = apptest::ProgramFolder("ql-workstation-");
        // The viewer's own dialogs stay out (the patient search and the
        // image dialog would open at the start).
        form = std::make_unique<TFormMain>(
            apptest::MainFormOptions(program, images, messages, [workstation](TRQComponentCreators& creators) {
                // The flag is captured by value, so the callback does not depend on the
                // constructor's argument still being alive when it runs. Two of the texts are read
                // back later: the first in the contact window, the third as the folder in the
                // system information.
                if (workstation)
                    FillWorkstationDialogCreators(creators, {"Call us: 555-0100\r\nMon-Fri", "Legal text", "/tmp"});
            }));
    }
    ~Program()
    {
        if (form)
            form->close();
        // The window is destroyed here by hand because members are destroyed only after this body
        // ends, which would be after the folders it was started on had been deleted.
        form.reset();
        fs::remove_all(images);
        fs::remove_all(program);
    }
    // Waits for the start, opens the first series and waits for its document window. It returns a
    // result instead of asserting, since a fatal assertion inside a helper would leave only the
    // helper and let the test run on with a null container.
    testing::AssertionResult OpenImage()
    {
        if (testing::AssertionResult started = apptest::Started(*form, {1000, 700}, &messages); !started)
            return started;
        container = form->GetContainer();
        CSafePtr<CImageSeries> series = apptest::FirstSeries(container);
        IRQDocumentForm* opened = nullptr;
        // The checks run from left to right, so an empty series is never passed on to be opened. A
        // call that reports success but hands back no form counts as a failure too.
        if (!series.Get() || !container->OpenDatabaseSeriesToForm(series, &opened) || !opened)
            return testing::AssertionFailure() << "the image did not open";
        // The cast neither checks nor adjusts the pointer, so it holds only as long as the main
        // window's MDI parent really is a QMdiArea.
        if (!apptest::DocumentWindowShows(reinterpret_cast<QMdiArea*>(form->GetMDIParent()), opened))
            return testing::AssertionFailure() << "the document window did not show";
        QTest::qWait(200);
        return testing::AssertionSuccess();
    }
    fs::path images, program;
    // Declared ahead of the form, so it is built before the window that reports into it and
    // destroyed after it.
    CFakeMessages messages;
    std::unique_ptr<TFormMain> form;
    // Null until OpenImage has seen the program start. It is borrowed from the form and must not
    // be used once the form is gone.
    TRQComponentContainer* container = nullptr;
};

}  // namespace

// Each modal step has the same shape. The driver is made before the action, because a modal window
// can hold the action's call in its own event loop until the callback closes it. The results go
// into locals declared ahead of the driver, which therefore outlive it, and they are checked after
// the wait.
TEST(WorkstationDialogsEndToEnd, FullScreenLightBoxContactAndNotifierThroughTheirActions)
{
    Program p(true);
    ASSERT_TRUE(p.OpenImage());
    TRQComponentContainer* container = p.container;
    ASSERT_NE(container->GetFullScreenViewer(), nullptr);
    ASSERT_NE(container->Components.LightBox, nullptr);
    ASSERT_NE(container->Components.Notifier, nullptr);
    // The simple image dialog is the form manager's panorama selector.
    ASSERT_NE(container->GetSimpleImageDialog(), nullptr);
    EXPECT_EQ(container->GetFormManager()->Requests.PanoramaSelector, container->GetSimpleImageDialog());

    // View fullscreen: the open image on black over the whole screen.
    bool fullScreen = false;
    int lit = 0;
    QColor corner;
    qttest::ModalDialogDriver viewer([&](QWidget* modal) {
        auto* window = qobject_cast<TFormFullScreenViewer*>(modal);
        // A fatal assertion in the callback leaves only the callback. The locals then keep their
        // failing start values, false and 0, so the checks after the wait fail as well.
        ASSERT_NE(window, nullptr);
        fullScreen = window->isFullScreen() || window->windowState().testFlag(Qt::WindowFullScreen);
        const QImage shot = qttest::GrabImage(window);
        qttest::SaveScreenshot(shot, "workstation_fullscreen");
        corner = shot.pixelColor(2, 2);
        // The middle half in each direction, a quarter of the area: a shot of 800 by 600 gives a
        // rectangle of 400 by 300 starting at (200, 150).
        const QRect middle(shot.width() / 4, shot.height() / 4, shot.width() / 2, shot.height() / 2);
        // What is left after taking away the black pixels. An empty black screen gives 0, and the
        // check below asks for more than 1000.
        lit = middle.width() * middle.height() - qttest::CountPixels(shot, middle, Qt::black, 8);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionViewFullscreen", true));
    // The limit is three minutes, but the wait ends as soon as the callback has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.Ran(); }, 180000));
    EXPECT_FALSE(viewer.TimedOut());
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(qttest::SameColor(corner, Qt::black, 4));
    EXPECT_GT(lit, 1000) << "the picture did not reach the viewer";

    // The light box: a white screen that a click ends.
    bool white = false;
    qttest::ModalDialogDriver light([&](QWidget* modal) {
        auto* box = qobject_cast<TFormLightBox*>(modal);
        ASSERT_NE(box, nullptr);
        const QImage shot = qttest::GrabImage(box);
        // Both tests are needed: a screen of one even grey would pass the first, and a white
        // corner beside a drawn control would pass the second.
        white = qttest::IsUniform(shot, shot.rect(), nullptr, 2) && qttest::SameColor(shot.pixelColor(5, 5), Qt::white, 2);
        QTest::mouseClick(box, Qt::LeftButton);
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionLightBox", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return light.Ran(); }, 180000));
    EXPECT_FALSE(light.TimedOut());
    EXPECT_TRUE(white);

    // Contact information: the owner's text, lines kept.
    QString contact, caption;
    qttest::ModalDialogDriver info([&](QWidget* modal) {
        auto* window = qobject_cast<TFormContactInfo*>(modal);
        ASSERT_NE(window, nullptr);
        contact = window->MemoInfo->toPlainText();
        caption = window->windowTitle();
        qttest::SaveScreenshot(window, "workstation_contact");
        window->ButtonClose->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionContactInfo", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return info.Ran(); }, 180000));
    // The text was handed over with a carriage return and line feed; the editor's plain text has a
    // single line feed, so the lines stay apart without an extra blank one.
    EXPECT_EQ(contact, "Call us: 555-0100\nMon-Fri");
    EXPECT_EQ(caption, "Contact information");

    // System information: the memory and the image folder the owner named.
    QString memory, folder;
    qttest::ModalDialogDriver system([&](QWidget* modal) {
        // The modal widget is searched for the form as a child here, whereas the windows above are
        // themselves the modal widget.
        auto* window = modal->findChild<TRQSystemInfoDialogForm*>();
        ASSERT_NE(window, nullptr);
        memory = window->EditTotalMemory->text();
        folder = window->EditDatabasePath->text();
        qttest::SaveScreenshot(modal, "workstation_system_info");
        window->ButtonClose->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionSystemInfo", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return system.Ran(); }, 180000));
    EXPECT_FALSE(system.TimedOut());
    // The amount depends on the machine, so only the unit is checked.
    EXPECT_TRUE(memory.endsWith(" GB") || memory.endsWith(" MB")) << memory.toStdString();
    EXPECT_EQ(folder, "/tmp");

    // The retrieve-status window follows its toggle.
    auto* notifier = dynamic_cast<TRQNotifier*>(container->Components.Notifier);
    ASSERT_NE(notifier, nullptr);
    ASSERT_TRUE(container->ExecuteActionByName("ActionToggleNotifier", true));
    // This window is not driven as a modal one but polled. Its form may not exist yet, so the
    // pointer is tested before the visibility.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->Form() && notifier->Form()->isVisible(); }, 180000));
    EXPECT_EQ(notifier->Form()->windowTitle(), "Retrieve Status");
    qttest::SaveScreenshot(notifier->Form(), "workstation_notifier");
    ASSERT_TRUE(container->ExecuteActionByName("ActionToggleNotifier", true));
    // A form that was destroyed counts as hidden, just like one that is only invisible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier->Form() || !notifier->Form()->isVisible(); }, 180000));
    EXPECT_TRUE(p.messages.Errors.empty());
}

// The two capture settings dialogs through their actions: a confirmed run is
// applied into the program's settings, a cancelled one changes nothing.
TEST(WorkstationDialogsEndToEnd, CaptureSettingsDialogsApplyIntoTheSettings)
{
    Program p(true);
    ASSERT_TRUE(p.OpenImage());
    TRQComponentContainer* container = p.container;
    ASSERT_NE(container->Components.ZentaMSettings, nullptr);
    ASSERT_NE(container->Components.CaptureSettings, nullptr);
    TRQCustomSettingSaver& saver = *container->GetSettingSaver();
    // The saver's sections are relative to the settings file; the shipped
    // defaults stand there.
    const std::string zentam = "Settings\\ZentaMSettingsDialog\\";
    const std::string capture = "Settings\\CaptureSettingsDialog\\";
    std::string text;
    // The fallback is an empty string, so the expected 3 can only come from a stored value and not
    // from the call itself.
    saver.ReadString(zentam, "capture_timeout", text, "");
    EXPECT_EQ(text, "3");

    // ZENTA M Settings: no capture facade here, so neither sensor size is
    // available; the timeout edited and confirmed reaches the settings.
    bool smallEnabled = true, largeEnabled = true;
    // Both flags start as true, the opposite of what is expected, so they cannot pass unless the
    // callback has read the real state.
    qttest::ModalDialogDriver zentamDriver([&](QWidget* modal) {
        auto* form = modal->findChild<TRQZentaMSettingsDialogForm*>();
        ASSERT_NE(form, nullptr);
        smallEnabled = form->StackSmall->isEnabled();
        largeEnabled = form->StackLarge->isEnabled();
        qttest::SaveScreenshot(modal, "workstation_zentam_settings");
        // 11 differs from the stored 3, so reading 11 afterwards shows that the confirmed value
        // was written. The position must be set before the click on OK.
        form->RQTrackBarTimeout->SetPosition(11);
        form->ButtonOK->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionZentaMSettingsDialog", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return zentamDriver.Ran(); }, 180000));
    EXPECT_FALSE(zentamDriver.TimedOut());
    EXPECT_FALSE(smallEnabled);
    EXPECT_FALSE(largeEnabled);
    saver.ReadString(zentam, "capture_timeout", text, "");
    EXPECT_EQ(text, "11");

    // Image Viewer Settings: the automatic opening switched on and confirmed.
    QString title;
    qttest::ModalDialogDriver viewersDriver([&](QWidget* modal) {
        auto* form = modal->findChild<TRQImageViewerSettingsForm*>();
        ASSERT_NE(form, nullptr);
        title = modal->windowTitle();
        qttest::SaveScreenshot(modal, "workstation_image_viewer_settings");
        form->CheckAutoOpen->setChecked(true);
        form->ButtonOK->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBCTSettingsDialog", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewersDriver.Ran(); }, 180000));
    // Checked before the next dialog runs, because its callback writes into the same variable.
    EXPECT_EQ(title, "Image Viewer Settings");
    // The ticked box is stored as the text 1.
    saver.ReadString(capture, "auto_open_viewer_after_capture", text, "");
    EXPECT_EQ(text, "1");

    // Default exposure values: cancelled, nothing changes.
    qttest::ModalDialogDriver exposureDriver([&](QWidget* modal) {
        auto* form = modal->findChild<TRQDefaultExposureValuesForm*>();
        ASSERT_NE(form, nullptr);
        title = modal->windowTitle();
        form->ButtonCancel->click();
    });
    ASSERT_TRUE(container->ExecuteActionByName("ActionCaptureDefaultsDialog", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exposureDriver.Ran(); }, 180000));
    EXPECT_EQ(title, "Default Exposure Values");
    // Reads the key the previous dialog set: it must still be 1, neither cleared nor put back by
    // the cancelled dialog.
    saver.ReadString(capture, "auto_open_viewer_after_capture", text, "");
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(p.messages.Errors.empty());
}

// The counterpart of the tests above: the same start and the same open image, but without the
// workstation's creators, so the component pointers stay null.
TEST(WorkstationDialogsEndToEnd, TheViewerCreatesNoneOfThemAndFullScreenOpensNothing)
{
    Program p(false);
    ASSERT_TRUE(p.OpenImage());
    TRQComponentContainer* container = p.container;
    EXPECT_EQ(container->GetFullScreenViewer(), nullptr);
    EXPECT_EQ(container->GetRestoreMediaSelector(), nullptr);
    EXPECT_EQ(container->GetSimpleImageDialog(), nullptr);
    // With no simple image dialog created, the form manager has no panorama selector either.
    EXPECT_EQ(container->GetFormManager()->Requests.PanoramaSelector, nullptr);
    EXPECT_EQ(container->Components.LightBox, nullptr);
    EXPECT_EQ(container->Components.Notifier, nullptr);
    EXPECT_EQ(container->Components.Routines.MonitorTest, nullptr);
    EXPECT_EQ(container->Components.ZentaMSettings, nullptr);
    EXPECT_EQ(container->Components.CaptureSettings, nullptr);
    // The light box action has no dialog to run: nothing modal opens.
    ASSERT_TRUE(container->ExecuteActionByName("ActionLightBox", true));
    // Gives the event loop 100 milliseconds, so that a dialog queued by the action would be open
    // by the time the active modal widget is asked for.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
#endif
