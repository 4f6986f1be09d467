// The intraoral sensor settings forms: track-bar snapping, one change report
// on OK, the Zenta battery buttons and Abort.

#include "options/qt/OptionsForms.h"
#include "options/qt/SensorSettingsForms.h"

#include "../OptionsTestSupport.h"
#include "controls/qt/TrackBar.h"
#include "support/qt/QtTestSupport.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace sensor_settings_forms_test {

namespace {

// Sets up a store over a map of settings and checks how the sensor forms read it and write it
// back. A form takes its values from the store when it is built; OK writes them, and Changes
// counts the reports that follow. The first three tests drive a form directly without showing it,
// the last lets Execute show it and acts from a driver. Owner must stay where it was built, as the
// change handler holds its address.
struct Owner {
    TRQIniWrapperPtr Ptr{new TMapIniWrapper()};
    TRQOptionsDialog Options;
    int Changes = 0;
    Owner()
    {
        qttest::EnsureQtApplication();
        Options.SettingsPath = "s.xml\\Settings";
        Options.SetIniWrapper(Ptr);
        Options.OnSettingsChanged = [this](TRQOptionsDialog*) { ++Changes; };
    }
};

}  // namespace

TEST(SensorSettingsForms, ZentaTimeBelowTheRangeIsStoredAsTheMinimum)
{
    Owner owner;
    owner.Options.SetZentaIntegrationTime(100);
    // Zeroed after the setup, so that only the report caused by OK is counted.
    owner.Changes = 0;
    TFormZentaSettings form(owner.Options);
    EXPECT_EQ(form.windowTitle(), "ZENTA settings");
    // The store holds 100, but the bar starts at 200, so OK writes 200 even though the user moved
    // nothing.
    EXPECT_EQ(form.RQTrackBarIntegrationTime->GetPosition(), 200);
    EXPECT_EQ(form.RadioSuperQuality, nullptr);
    form.ButtonOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(owner.Options.GetZentaIntegrationTime(), 200);
    EXPECT_EQ(owner.Changes, 1);
}

TEST(SensorSettingsForms, FlarixSnapsToTheStepAndReportsOnceForTwoChanges)
{
    Owner owner;
    TFormFlarixSettings plain(owner.Options);
    EXPECT_EQ(plain.RQTrackBarIntegrationTime->GetPosition(), 512);  // the default is on the step
    EXPECT_TRUE(plain.RadioHighQuality->isChecked());
    owner.Options.SetFlarixIntegrationTime(500);
    owner.Options.SetFlarixHighQualityEnabled(true);
    owner.Changes = 0;
    TFormFlarixSettings form(owner.Options);
    // 500 is no multiple of 16 (31 x 16 = 496, 32 x 16 = 512). Either neighbour would pass, as
    // long as OK stores the one shown.
    const int shown = form.RQTrackBarIntegrationTime->GetPosition();
    EXPECT_EQ(shown % 16, 0);
    // The names run crosswise: with the store's HighQuality flag set the SuperQuality button is
    // checked, with it cleared the HighQuality one.
    EXPECT_TRUE(form.RadioSuperQuality->isChecked());
    form.RQTrackBarTimeout->SetPosition(9);
    form.RadioHighQuality->setChecked(true);
    form.ButtonOKClick();
    EXPECT_EQ(owner.Options.GetFlarixIntegrationTime(), shown);
    EXPECT_EQ(owner.Options.GetFlarixTimeoutLimit(), 9);
    EXPECT_FALSE(owner.Options.GetFlarixHighQualityEnabled());
    EXPECT_EQ(owner.Changes, 1);
}

TEST(SensorSettingsForms, ZentaBatteryButtonsFollowTheStore)
{
    Owner owner;
    owner.Options.AllowClearBatteryWear = true;
    owner.Options.AllowRefreshButton = true;
    owner.Options.RefreshButtonType = rbtAbort;
    std::vector<std::string> events;
    owner.Options.OnResetBatteryWearCounter = [&](void*) { events.push_back("reset"); };
    owner.Options.OnStartBatteryRefresh = [&](void*) { events.push_back("start"); };
    owner.Options.OnAbortBatteryRefresh = [&](void*) {
        events.push_back("abort");
        owner.Options.RefreshButtonType = rbtStart;  // the handler stops the refresh
    };
    TFormZentaSettings form(owner.Options);
    EXPECT_EQ(form.ButtonRefresh->text(), "Abort");
    EXPECT_TRUE(form.ButtonReset->isEnabled());
    form.ButtonRefresh->click();
    // The form reads the button type again after the handler, so the same button now starts a
    // refresh.
    EXPECT_EQ(form.ButtonRefresh->text(), "Start");
    form.ButtonRefresh->click();
    form.ButtonReset->click();
    EXPECT_EQ(events, (std::vector<std::string>{"abort", "start", "reset"}));
    owner.Options.AllowRefreshButton = false;
    form.UpdateBatteryButtons();
    EXPECT_FALSE(form.ButtonRefresh->isEnabled());
}

TEST(SensorSettingsForms, ShownByTheStoreCancelWritesNothingAbortEnds)
{
    Owner owner;
    owner.Options.SetFormFactory(std::make_shared<TRQOptionsFormFactory>());
    owner.Options.Mode = rqomPiloSettings;
    owner.Changes = 0;
    {
        // The driver has to exist before Execute, which blocks until the form is gone.
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            auto* form = qobject_cast<TFormSensorSettings*>(modal);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), "PELVANE Pilo Settings");
            qttest::SaveScreenshot(form, "sensor_settings_pilo");
            form->RQTrackBarTimeout->SetPosition(12);
            form->ButtonCancel->click();
        });
        EXPECT_FALSE(owner.Options.Execute());
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(owner.Changes, 0);
    {
        // Abort is called from inside the running form; it ends the form and Execute answers
        // false, as after Cancel.
        qttest::ModalDialogDriver driver([&](QWidget*) { EXPECT_TRUE(owner.Options.Abort()); });
        EXPECT_FALSE(owner.Options.Execute());
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_FALSE(owner.Options.IsFormShown());
}

}  // namespace sensor_settings_forms_test
