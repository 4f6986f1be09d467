// The two capture settings dialogs: "ZENTA M Settings" shows its stored
// values, lists adapters and sensors after its start timer (the lists covered
// while they are listed) and stores the edited values only on Apply; the
// capture settings dialog edits the outside viewers in its "Image Viewer
// Settings" form and the "Application" form, or shows "Default Exposure
// Values" in its other mode.

#include "options/qt/CaptureSettingsDialog.h"
#include "options/qt/ZentaMSettingsDialog.h"

#include "../OptionsTestSupport.h"
#include "OptionsDialogWatch.h"
#include "controls/qt/TrackBar.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Serves both as the dialog's settings path and as the section of the seeded values; the two must
// be the same text, or the dialog would find none of them.
const std::string kZentaM = "Settings\\ZentaMSettingsDialog\\";
const std::string kCapture = "Settings\\CaptureSettingsDialog\\";

// Writes straight into the map, so the stored state does not depend on the saver's own write path.
void Put(TMapSettingSaver& saver, const std::string& section, const std::string& key, const std::string& value)
{
    saver.Values[TMapSettingSaver::Id(section, key)] = value;
}

struct ZentaMFixture {
    // The pointer owns the saver and is shared with the dialog. It has to be declared before
    // Saver, because members are initialised in that order and Saver is taken from it; Saver gives
    // access to the map and owns nothing.
    TRQSettingSaverPtr SaverPtr{new TMapSettingSaver()};
    TMapSettingSaver* Saver = static_cast<TMapSettingSaver*>(SaverPtr.Get());
    TRQZentaMSettingsDialog Dialog;
    ZentaMFixture()
    {
        qttest::EnsureQtApplication();
        Put(*Saver, kZentaM, "integration_mode", "dc_xray_device");
        Put(*Saver, kZentaM, "integration_time", "256");
        Put(*Saver, kZentaM, "capture_timeout", "5");
        Put(*Saver, kZentaM, "use_preselected_sensors", "1");
        // Written in another case and with other separators than the adapters listed below, so
        // finding the second one needs a comparison that ignores both.
        Put(*Saver, kZentaM, "adapter_mac_address", "aa:bb:cc:00:00:02");
        // SM-GONE is not among the sensors listed below and stands for one that is out of reach at
        // the moment.
        Put(*Saver, kZentaM, "preselected_small_sensors", "SM-1;SM-GONE");
        Dialog.SettingsPath = kZentaM;
        Dialog.SetSettingSaver(SaverPtr);
        Dialog.ListAdapters = [] {
            return std::vector<TRQNetworkAdapter>{{"eth0", "AA-BB-CC-00-00-01", "10.0.0.1"},
                                                  {"eth1", "AA-BB-CC-00-00-02", "10.0.1.1"}};
        };
        Dialog.ListSensors = [] {
            return std::vector<TRQZentaMSensorRow>{{"Chair 1", "Small", "SM-1", false},
                                                   {"Chair 2", "Small", "SM-2", false},
                                                   {"Desk", "Large", "LG-1", true}};
        };
        // Comes last: the path, the saver and the stored values must be in place before they can
        // be read.
        Dialog.LoadSettings();
    }
};

}  // namespace

TEST(ZentaMSettingsDialog, ShowsTheStoredValuesAndStoresTheEditedOnesOnApply)
{
    optionsqttest::ModalWatchdog watchdog;
    ZentaMFixture f;
    // Small sensors are available and large ones are not. The large list is still filled with its
    // one sensor, but its stack is disabled.
    f.Dialog.SetSensorsAvailable(true, false);
    bool coveredWhileListing = false;
    // Runs inside Execute and goes through the form as a user would, in order: the stored values,
    // the listing by the start timer, a refresh, then the edits and OK.
    f.Dialog.OnFormShown = [&](TRQZentaMSettingsDialogForm& form) {
        EXPECT_EQ(form.window()->windowTitle(), "ZENTA M Settings");
        EXPECT_EQ(form.ComboIntegrationMode->currentText(), "DC X-ray device");
        EXPECT_EQ(form.RQTrackBarIntegrationTime->GetPosition(), 256);
        EXPECT_EQ(form.RQTrackBarTimeout->GetPosition(), 5);
        EXPECT_TRUE(form.RadioPreselected->isChecked());
        // The start timer lists the adapters and the sensors.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckListSmall->count() == 2; }, 180000));
        // Read without a further wait, since the adapters have to be there by the time the sensors
        // are listed.
        EXPECT_EQ(form.ComboAdapter->count(), 2);
        // The stored address belongs to eth1, the second adapter, although it is spelled
        // differently.
        EXPECT_EQ(form.ComboAdapter->currentIndex(), 1);
        EXPECT_EQ(form.ComboAdapter->currentText(), "eth1 (10.0.1.1, AA-BB-CC-00-00-02)");
        EXPECT_EQ(form.CheckListLarge->count(), 1);
        // SM-1 is in the stored selection and SM-2 is not. SM-GONE has no row, so its check is not
        // visible here.
        EXPECT_EQ(form.CheckListSmall->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(form.CheckListSmall->item(1)->checkState(), Qt::Unchecked);
        EXPECT_EQ(form.StackSmall->currentWidget(), form.CheckListSmall);
        // Only small sensors are available here.
        EXPECT_TRUE(form.StackSmall->isEnabled());
        EXPECT_FALSE(form.StackLarge->isEnabled());
        // The groups stand one below the other inside the window.
        const QRect capturing = optionsqttest::InWindow(form.GroupCapturing), adapter = optionsqttest::InWindow(form.GroupAdapter),
                    sensors = optionsqttest::InWindow(form.GroupSensors);
        EXPECT_LT(capturing.bottom(), adapter.top());
        EXPECT_LT(adapter.bottom(), sensors.top());
        EXPECT_LT(sensors.bottom(), optionsqttest::InWindow(form.ButtonOK).top());
        EXPECT_TRUE(form.window()->rect().contains(optionsqttest::InWindow(form.ButtonCancel)));
        // The width of 436 comes back at the end of the test as the stored DialogWidth.
        EXPECT_EQ(form.window()->size(), QSize(436, 599));
        form.CheckListSmall->setCurrentRow(1);
        EXPECT_TRUE(form.MemoSensorDetails->toPlainText().contains("Chair 2"));
        EXPECT_TRUE(form.MemoSensorDetails->isReadOnly());
        qttest::SaveScreenshot(form.window(), "zentam_settings");

        // Refresh covers the lists until they are listed again; the checks
        // made so far survive it.
        form.CheckListSmall->item(1)->setCheckState(Qt::Checked);
        form.ButtonRefresh->click();
        // Must be read right after the click, before events are processed again, because the
        // listing only ends in the wait further down. The text is checked too, so a blank page
        // would not pass as the cover.
        coveredWhileListing = form.IsRefreshing() && form.StackSmall->currentIndex() == 2 &&
                              qobject_cast<QLabel*>(form.StackSmall->currentWidget()) &&
                              qobject_cast<QLabel*>(form.StackSmall->currentWidget())->text() == "Refreshing...";
        const QImage covered = qttest::GrabImage(form.StackSmall);
        qttest::SaveScreenshot(form.window(), "zentam_settings_refreshing");
        // Leaves out the border and keeps a patch of 10 by 10 pixels at the top left, columns and
        // rows 2 to 11. A flat colour there means that the list does not show through the cover.
        EXPECT_TRUE(qttest::IsUniform(covered, covered.rect().adjusted(2, 2, -2, -2).intersected(QRect(0, 0, 12, 12)),
                                      nullptr, 4));
        // The edits below must wait for the end of the refresh, because the lists are filled again
        // until then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsRefreshing(); }, 180000));
        EXPECT_EQ(form.StackSmall->currentWidget(), form.CheckListSmall);
        EXPECT_EQ(form.CheckListSmall->item(1)->checkState(), Qt::Checked);

        // Index 2 is the fixed time mode, expected below as zimFixedTime and stored as
        // "fixed_time".
        form.ComboIntegrationMode->setCurrentIndex(2);
        form.RQTrackBarIntegrationTime->SetPosition(400);
        form.RQTrackBarTimeout->SetPosition(12);
        form.ComboAdapter->setCurrentIndex(0);
        // SM-1 is now unchecked and SM-2 was checked before the refresh. From the stored
        // "SM-1;SM-GONE" the unlisted SM-GONE stays and the checked SM-2 is added, which gives
        // "SM-GONE;SM-2" after Apply.
        form.CheckListSmall->item(0)->setCheckState(Qt::Unchecked);
        form.RadioShowSelection->setChecked(true);
        // Without preselection the stack changes to the plain list, as there is nothing to check
        // then.
        EXPECT_EQ(form.StackSmall->currentWidget(), form.ListSmall);
        form.ButtonOK->click();
    };
    EXPECT_TRUE(f.Dialog.Execute());
    EXPECT_TRUE(coveredWhileListing);
    // Nothing is taken over before Apply.
    EXPECT_EQ(f.Dialog.GetValues().IntegrationTime, 256);
    // OK alone leaves the store as it was; the new value is found only in the edited values.
    EXPECT_EQ(f.Saver->Get(kZentaM, "integration_time"), "256");
    // A reference, so the comparison after Apply is made against the dialog's edited values at
    // that moment.
    const TRQZentaMSettingsValues& edited = f.Dialog.GetEditedValues();
    EXPECT_EQ(edited.IntegrationMode, zimFixedTime);
    EXPECT_EQ(edited.IntegrationTime, 400);
    EXPECT_EQ(edited.CaptureTimeout, 12);
    EXPECT_FALSE(edited.UsePreselectedSensors);

    // Takes the edited values over as the current ones and writes them to the saver, so the checks
    // below read the map and not the form.
    f.Dialog.Apply();
    EXPECT_EQ(f.Dialog.GetValues(), edited);
    EXPECT_EQ(f.Saver->Get(kZentaM, "integration_mode"), "fixed_time");
    EXPECT_EQ(f.Saver->Get(kZentaM, "integration_time"), "400");
    EXPECT_EQ(f.Saver->Get(kZentaM, "capture_timeout"), "12");
    EXPECT_EQ(f.Saver->Get(kZentaM, "use_preselected_sensors"), "0");
    // The address is stored in the spelling of the chosen adapter, not in the one that was stored
    // before.
    EXPECT_EQ(f.Saver->Get(kZentaM, "adapter_mac_address"), "AA-BB-CC-00-00-01");
    EXPECT_EQ(f.Saver->Get(kZentaM, "adapter_ip_address"), "10.0.0.1");
    // A sensor out of reach keeps its check; the listed ones follow the list.
    EXPECT_EQ(f.Saver->Get(kZentaM, "preselected_small_sensors"), "SM-GONE;SM-2");
    EXPECT_EQ(f.Saver->Get(kZentaM, "DialogWidth"), "436");
}

TEST(ZentaMSettingsDialog, CancelAndAbortKeepTheValues)
{
    optionsqttest::ModalWatchdog watchdog;
    ZentaMFixture f;
    f.Dialog.OnFormShown = [](TRQZentaMSettingsDialogForm& form) {
        // Differs from the stored 5, so a cancel that let the edit through would be noticed.
        form.RQTrackBarTimeout->SetPosition(14);
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(f.Dialog.Execute());
    // The 14 set in the form must not reach the edited values either, or a later Apply would store
    // it.
    EXPECT_EQ(f.Dialog.GetEditedValues().CaptureTimeout, 5);
    f.Dialog.OnFormShown = [&](TRQZentaMSettingsDialogForm&) { EXPECT_TRUE(f.Dialog.Abort()); };
    EXPECT_FALSE(f.Dialog.Execute());
    // Apply after two runs without OK writes the values as they were loaded, so the store still
    // reads the same.
    f.Dialog.Apply();
    EXPECT_EQ(f.Saver->Get(kZentaM, "capture_timeout"), "5");
    EXPECT_EQ(f.Saver->Get(kZentaM, "integration_mode"), "dc_xray_device");
}

namespace {

// Fills one viewer entry; the guid is what the stored automatic choice refers to, not the name or
// the position.
TRQImageViewerInfo Viewer(const std::string& guid, TRQImageViewerType type, const std::string& name,
                          const std::string& exe, const std::string& params)
{
    TRQImageViewerInfo viewer;
    viewer.Guid = guid;
    viewer.Type = type;
    viewer.Name = name;
    viewer.ExeName = exe;
    viewer.CmdLineParams = params;
    return viewer;
}

struct CaptureFixture {
    TRQSettingSaverPtr SaverPtr{new TMapSettingSaver()};
    TMapSettingSaver* Saver = static_cast<TMapSettingSaver*>(SaverPtr.Get());
    TRQCaptureSettingsDialog Dialog;
    CaptureFixture()
    {
        qttest::EnsureQtApplication();
        Put(*Saver, kCapture, "auto_open_viewer_after_capture", "1");
        // Refers to the second viewer set below, so the choice has to be found by guid and not by
        // position.
        Put(*Saver, kCapture, "auto_open_viewer_guid", "{v2}");
        // The stored size is the one the viewer form has to open with, 600 by 300.
        Put(*Saver, kCapture, "CBCTDialogWidth", "600");
        Put(*Saver, kCapture, "CBCTDialogHeight", "300");
        Dialog.SettingsPath = kCapture;
        Dialog.SetSettingSaver(SaverPtr);
        // Two kinds on purpose: both appear in the list of applications, but the first must be
        // missing from the automatic choice.
        Dialog.SetViewers({Viewer("{v1}", ivtZovuz, "Ceph", "/opt/ceph/run", ""),
                           Viewer("{v2}", ivtOther, "Volume View", "/opt/vv/vv", "-i [image_file]")});
        Dialog.LoadSettings();
    }
};

}  // namespace

TEST(CaptureSettingsDialog, ImageViewerSettingsEditTheViewersAndApplyStoresTheChoice)
{
    optionsqttest::ModalWatchdog watchdog;
    CaptureFixture f;
    // Decides which of the two forms Execute opens; the callback therefore gets the common base
    // class and has to cast.
    f.Dialog.SetDefaultExposureMode(false);
    // Add and Edit both come through here. A new entry has no name yet but already has its guid,
    // which is how the two are told apart; returning true accepts the change.
    f.Dialog.EditViewer = [](TRQImageViewerInfo& viewer) {
        if (viewer.Name.empty()) {
            EXPECT_FALSE(viewer.Guid.empty());
            viewer.Type = ivtOnDemand3D;
            viewer.Name = "OD";
            viewer.ExeName = "/opt/od/od3d";
        } else {
            viewer.CmdLineParams += " --fast";
        }
        return true;
    };
    f.Dialog.OnFormShown = [](TRQCustomForm& shown) {
        // The pointer cast gives null for another form, which the next line reports instead of
        // crashing.
        auto* form = dynamic_cast<TRQImageViewerSettingsForm*>(&shown);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->window()->windowTitle(), "Image Viewer Settings");
        EXPECT_EQ(form->window()->size(), QSize(600, 300));
        EXPECT_EQ(form->GroupApplications->title(), "Applications");
        ASSERT_EQ(form->ListViewViewers->topLevelItemCount(), 2);
        EXPECT_EQ(form->ListViewViewers->headerItem()->text(2), "Additional Settings");
        EXPECT_EQ(form->ListViewViewers->topLevelItem(1)->text(0), "Volume View");
        EXPECT_EQ(form->ListViewViewers->topLevelItem(1)->text(1), "/opt/vv/vv");
        EXPECT_EQ(form->ListViewViewers->topLevelItem(1)->text(2), "-i [image_file]");
        // The cephalometric plug-in cannot open captured 3D images.
        EXPECT_EQ(form->ComboAutoOpenViewer->count(), 1);
        EXPECT_EQ(form->ComboAutoOpenViewer->currentText(), "Volume View");
        EXPECT_TRUE(form->CheckAutoOpen->isChecked());
        // The list can be used only while the automatic opening is checked; the end of this
        // callback shows the opposite.
        EXPECT_TRUE(form->ComboAutoOpenViewer->isEnabled());
        // Add, Edit and Delete beside the list, OK and Cancel below.
        const QRect list = optionsqttest::InWindow(form->ListViewViewers);
        for (QPushButton* b : {form->ButtonAdd, form->ButtonEdit, form->ButtonDelete})
            EXPECT_GT(optionsqttest::InWindow(b).left(), list.right());
        EXPECT_GT(optionsqttest::InWindow(form->ButtonOK).top(), optionsqttest::InWindow(form->CheckAutoOpen).bottom());
        qttest::SaveScreenshot(form->window(), "capture_settings_image_viewers");

        // Calls EditViewer before the click returns, so the third row is there at once. The new
        // viewer can open 3D images, which raises the automatic choice from 1 entry to 2 while
        // "Volume View" stays selected.
        form->ButtonAdd->click();
        ASSERT_EQ(form->ListViewViewers->topLevelItemCount(), 3);
        EXPECT_EQ(form->ComboAutoOpenViewer->count(), 2);
        EXPECT_EQ(form->ComboAutoOpenViewer->currentText(), "Volume View");
        // Edit and Delete work on the current row, so it is set before each click. Row 1 is
        // "Volume View" and gets the extra parameter; row 0 is "Ceph" and is removed.
        form->ListViewViewers->setCurrentItem(form->ListViewViewers->topLevelItem(1));
        form->ButtonEdit->click();
        EXPECT_EQ(form->ListViewViewers->topLevelItem(1)->text(2), "-i [image_file] --fast");
        form->ListViewViewers->setCurrentItem(form->ListViewViewers->topLevelItem(0));
        form->ButtonDelete->click();
        ASSERT_EQ(form->ListViewViewers->topLevelItemCount(), 2);
        // After the removal the choice holds "Volume View" and "OD" in this order, so index 1 is
        // the viewer just added.
        form->ComboAutoOpenViewer->setCurrentIndex(1);
        // A viewer of a known type is shown by its type's name.
        EXPECT_EQ(form->ComboAutoOpenViewer->currentText(), "OnDemand3D");
        // Unchecking greys the choice out but does not clear it: the guid of the added viewer is
        // still stored on Apply.
        form->CheckAutoOpen->setChecked(false);
        EXPECT_FALSE(form->ComboAutoOpenViewer->isEnabled());
        form->ButtonOK->click();
    };
    EXPECT_TRUE(f.Dialog.Execute());
    // Both counts are 2, before the edit "Ceph" and "Volume View", after it "Volume View" and
    // "OD". The name at index 0 is what tells the two states apart.
    EXPECT_EQ(f.Dialog.GetValues().Viewers.size(), 2u);
    ASSERT_EQ(f.Dialog.GetEditedValues().Viewers.size(), 2u);
    EXPECT_EQ(f.Dialog.GetEditedValues().Viewers[0].Name, "Volume View");
    EXPECT_EQ(f.Saver->Get(kCapture, "auto_open_viewer_guid"), "{v2}");
    f.Dialog.Apply();
    EXPECT_EQ(f.Dialog.GetValues().Viewers[1].Name, "OD");
    EXPECT_EQ(f.Saver->Get(kCapture, "auto_open_viewer_after_capture"), "0");
    // The guid of an added viewer is made by the dialog and not known here, so it is compared with
    // the one in the values and not with a fixed text.
    EXPECT_EQ(f.Saver->Get(kCapture, "auto_open_viewer_guid"), f.Dialog.GetValues().Viewers[1].Guid);
    EXPECT_EQ(f.Saver->Get(kCapture, "CBCTDialogWidth"), "600");
}

TEST(CaptureSettingsDialog, DefaultExposureModeShowsItsPageControl)
{
    optionsqttest::ModalWatchdog watchdog;
    CaptureFixture f;
    // The same dialog object now opens its other form, while the loaded viewers and the automatic
    // choice stay in place behind it.
    f.Dialog.SetDefaultExposureMode(true);
    f.Dialog.OnFormShown = [](TRQCustomForm& shown) {
        auto* form = dynamic_cast<TRQDefaultExposureValuesForm*>(&shown);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->window()->windowTitle(), "Default Exposure Values");
        const QRect pages = optionsqttest::InWindow(form->PageControl);
        EXPECT_GT(pages.height(), form->window()->height() / 2);
        EXPECT_GT(optionsqttest::InWindow(form->ButtonOK).top(), pages.bottom());
        qttest::SaveScreenshot(form->window(), "capture_settings_default_exposure");
        form->ButtonCancel->click();
    };
    EXPECT_FALSE(f.Dialog.Execute());
    f.Dialog.OnFormShown = [](TRQCustomForm& shown) {
        // A cast to a reference throws for a wrong form, so no separate check is needed before the
        // click.
        dynamic_cast<TRQDefaultExposureValuesForm&>(shown).ButtonOK->click();
    };
    EXPECT_TRUE(f.Dialog.Execute());
    // The viewer settings are untouched by this mode.
    f.Dialog.Apply();
    // Apply follows a run that ended with OK, and still the guid loaded by the fixture has to be
    // there unchanged.
    EXPECT_EQ(f.Saver->Get(kCapture, "auto_open_viewer_guid"), "{v2}");
}

TEST(ApplicationForm, SampleCommandLineAndTheRequiredFields)
{
    qttest::EnsureQtApplication();
    // Used directly, without a modal loop, so the clicks and texts below act on the form at once.
    TRQApplicationForm form;
    EXPECT_EQ(form.windowTitle(), "Application");
    EXPECT_EQ(form.ComboType->currentText(), "( select type )");
    // OK stays off until the type, the name and the program path are given. The test fills them in
    // that order and checks the button again after the name and after the path.
    EXPECT_FALSE(form.ButtonOK->isEnabled());
    EXPECT_TRUE(form.EditSample->isReadOnly());
    EXPECT_EQ(form.LabelPlaceholder->text(), "[image_file] = Name of the image file");
    // The type's enumerator serves as the index in the list, so the list's order and the
    // enumeration have to stay in step.
    form.ComboType->setCurrentIndex(ivtOther);
    form.EditName->setText("Volume View");
    EXPECT_FALSE(form.ButtonOK->isEnabled());
    // Takes the place of the file dialog. It is handed the path entered so far, which is still
    // empty here, and its answer becomes the new path.
    form.AskProgramFile = [](const std::string& current) {
        EXPECT_EQ(current, "");
        return std::string("/opt/Volume View/vv");
    };
    form.ButtonBrowse->click();
    EXPECT_TRUE(form.ButtonOK->isEnabled());
    form.EditParameters->setText("--open [image_file]");
    // The program path is put in quotes because of its space, and the placeholder is replaced by a
    // quoted sample name. The stored parameters keep the placeholder, as the check of
    // CmdLineParams shows.
    EXPECT_EQ(form.EditSample->text(), "\"/opt/Volume View/vv\" --open \"image.dcm\"");
    form.show();
    // The form is shown for the screenshot, which needs a window that has been exposed; the checks
    // before it work on the hidden form.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    qttest::SaveScreenshot(&form, "capture_settings_application");
    const TRQImageViewerInfo viewer = form.GetViewer();
    EXPECT_EQ(viewer.Type, ivtOther);
    EXPECT_EQ(viewer.Name, "Volume View");
    EXPECT_EQ(viewer.ExeName, "/opt/Volume View/vv");
    EXPECT_EQ(viewer.CmdLineParams, "--open [image_file]");
    // A cancelled browse keeps the path.
    form.AskProgramFile = [](const std::string&) { return std::string(); };
    // The callback now answers without a path, which must not overwrite the one chosen before.
    form.ButtonBrowse->click();
    EXPECT_EQ(form.EditPath->text(), "/opt/Volume View/vv");
}
