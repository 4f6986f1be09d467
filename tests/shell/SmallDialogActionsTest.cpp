// The small dialogs of the full workstation through their actions: each
// action runs its dialog's Execute; the capture settings dialogs take their
// flags first and apply and save only after a confirmed run; a null slot
// skips its branch.

#include "shell/RQActionHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TRecordingDialog : IRQZentaMSettingsPort, IRQCaptureSettingsPort {
    explicit TRecordingDialog(std::vector<std::string>& log, std::string name, bool confirm = true)
        : Log(log), Name(std::move(name)), Confirm(confirm)
    {
    }
    bool Execute() override
    {
        Log.push_back(Name + " execute");
        return Confirm;
    }
    bool Abort() override { return true; }
    void SetSensorsAvailable(bool small, bool large) override
    {
        Log.push_back(Name + " sensors " + std::to_string(small) + std::to_string(large));
    }
    void SetDefaultExposureMode(bool mode) override { Log.push_back(Name + " mode " + std::to_string(mode)); }
    void Apply() override { Log.push_back(Name + " apply"); }
    std::vector<std::string>& Log;
    std::string Name;
    bool Confirm;
};

}  // namespace

TEST(SmallDialogActions, EachActionExecutesItsDialog)
{
    std::vector<std::string> log;
    TRecordingDialog light(log, "light"), contact(log, "contact"), legal(log, "legal"), system(log, "system"),
        devices(log, "devices");
    TRQShellComponents components;
    components.LightBox = static_cast<IRQZentaMSettingsPort*>(&light);
    components.ContactInfo = static_cast<IRQZentaMSettingsPort*>(&contact);
    components.LegalInfo = static_cast<IRQZentaMSettingsPort*>(&legal);
    components.SystemInfo = static_cast<IRQZentaMSettingsPort*>(&system);
    components.DeviceInstallDialog = static_cast<IRQZentaMSettingsPort*>(&devices);
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    for (const char* name : {"ActionLightBox", "ActionContactInfo", "ActionLegalInfo", "ActionSystemInfo",
                             "ActionDeviceInstallDialog"})
        handler.HandleAction(actions.FindAction(name));
    EXPECT_EQ(log, (std::vector<std::string>{"light execute", "contact execute", "legal execute", "system execute",
                                             "devices execute"}));
}

TEST(SmallDialogActions, CaptureSettingsTakeTheirModeAndApplyOnlyWhenConfirmed)
{
    std::vector<std::string> log;
    TRecordingDialog capture(log, "capture"), zenta(log, "zenta", false);
    TRQShellComponents components;
    components.CaptureSettings = &capture;
    components.ZentaMSettings = &zenta;
    int saves = 0;
    components.SaveSettingsFile = [&] { ++saves; };
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    handler.HandleAction(actions.FindAction("ActionCaptureDefaultsDialog"));
    handler.HandleAction(actions.FindAction("ActionCBCTSettingsDialog"));
    handler.HandleAction(actions.FindAction("ActionZentaMSettingsDialog"));
    EXPECT_EQ(log, (std::vector<std::string>{"capture mode 1", "capture execute", "capture apply", "capture mode 0",
                                             "capture execute", "capture apply", "zenta sensors 00",
                                             "zenta execute"}));
    EXPECT_EQ(saves, 2);
}

TEST(SmallDialogActions, NullSlotsSkipTheirBranches)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    for (const char* name : {"ActionLightBox", "ActionContactInfo", "ActionLegalInfo", "ActionSystemInfo",
                             "ActionDeviceInstallDialog", "ActionCaptureDefaultsDialog", "ActionCBCTSettingsDialog",
                             "ActionZentaMSettingsDialog"}) {
        ASSERT_NE(actions.FindAction(name), nullptr) << name;
        EXPECT_NO_THROW(handler.HandleAction(actions.FindAction(name))) << name;
    }
}
