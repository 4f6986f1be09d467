// The container's capture panels and battery-refresh controls over the real
// facade with simulated devices: a sensor library that answers and plate
// scanners with their controls.

#include <gtest/gtest.h>

#include "capture/RQImageCapture.h"
#include "capture/SimulatedVktControl.h"
#include "capture/VKTCapture.h"
#include "capture/ZORVCapture.h"
#include "capture/ZuDazuduzCapture.h"
#include "container/RQComponentContainer.h"
#include "controls/MainStatusBarModel.h"
#include "database/Patient.h"

namespace container_capture_status_test {

namespace {

class COptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    void SetAllowClearBatteryWear(bool value) override { Calls.push_back(std::string("wear:") + (value ? "1" : "0")); }
    void SetAllowRefreshButton(bool value) override { Calls.push_back(std::string("refresh:") + (value ? "1" : "0")); }
    void SetRefreshButtonType(int type) override { Calls.push_back("type:" + std::to_string(type)); }
    std::vector<std::string> Calls;
};

std::string PanelName(const TRQStatusBarExModel& bar, int panel)
{
    const TRQStatusPanel* name = bar.Panel(1, 4 * panel + 1);
    return name ? name->GetText() : std::string();
}

TEST(ContainerCaptureStatus, PanelsAndBatteryFollowTheRealFacade)
{
    TRQStatusBarExModel bar;
    TRQComponentContainer container;
    container.SetState(std::make_unique<TRQState>());
    container.StatusBar = &bar;
    COptions* options = nullptr;
    container.Creators.OptionsDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<COptions>();
        options = made.get();
        return std::unique_ptr<IRQOptionsDialog>(std::move(made));
    };
    container.CreateOptionsDialog();
    ASSERT_NE(options, nullptr);

    auto facade = std::make_unique<TRQImageCapture>();
    facade->SetSource(csiZORV, std::make_unique<TRQZORVCapture>(std::make_unique<CSimulatedZorvLibrary>(), "",
                                                                TRQZORVUtils(true, true)));
    facade->SetSource(csiVKT, std::make_unique<TRQVKTCapture>(
                                  std::vector<int>{10, 11},
                                  [](int) {
                                      return std::make_unique<CSimulatedVktControl>([](std::function<void()>) {});
                                  },
                                  ::testing::TempDir()));
    facade->SetSource(csiZuDazuduz, std::make_unique<TRQZuDazuduzCapture>(nullptr));
    container.SetImageCapture(std::move(facade));

    bar.SetCaptureDeviceStatusText(6, "Ready");
    container.UpdateCaptureStatus();
    EXPECT_TRUE(bar.GetCaptureDeviceVisible(6));
    EXPECT_EQ(PanelName(bar, 6), "Vistrel");
    EXPECT_EQ(PanelName(bar, 7), "CENDRO");
    EXPECT_EQ(PanelName(bar, 12), "TRM-450");
    EXPECT_TRUE(bar.GetCaptureInfoVisible());

    // The sensor library answers that no battery refresh runs.
    container.UpdateBatteryRefreshState();
    EXPECT_EQ(options->Calls, (std::vector<std::string>{"wear:1", "refresh:1", "type:0"}));

    // Without the library the intraoral sensor is not available.
    auto bare = std::make_unique<TRQImageCapture>();
    bare->SetSource(csiZORV, std::make_unique<TRQZORVCapture>(nullptr, ""));
    container.SetImageCapture(std::move(bare));
    options->Calls.clear();
    container.UpdateBatteryRefreshState();
    EXPECT_EQ(options->Calls, (std::vector<std::string>{"wear:0", "refresh:1", "type:0"}));
}

class CContextSource : public TRQImageCaptureSource {
public:
    CContextSource() { SupportedKinds = {22}; }
    bool DoStartCapture(int) override { return false; }
    bool DoEndCapture(int) override { return false; }
    void PatientGuidChanged() override { Changes.push_back("guid:" + PatientGuid); }
    void PatientNameChanged() override { Changes.push_back("name:" + PatientName.LastName); }
    std::vector<std::string> Changes;
};

class CPatients : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 1; }
    CSafePtr<CPatient> GetActivePatient() const override { return CSafePtr<CPatient>(); }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    TRQPatientName GetActivePatientName() const override
    {
        TRQPatientName name;
        name.LastName = "Doe";
        return name;
    }
};

TEST(ContainerCaptureStatus, ThePatientContextReachesTheSources)
{
    TRQComponentContainer container;
    container.SetState(std::make_unique<TRQState>());
    container.Creators.PatientList = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQPatientList>(new CPatients());
    };
    container.CreatePatientList();
    auto facade = std::make_unique<TRQImageCapture>();
    auto source = std::make_unique<CContextSource>();
    CContextSource* raw = source.get();
    facade->SetSource(csiCBCT, std::move(source));
    container.SetImageCapture(std::move(facade));
    CSafePtr<CPatient> patient(new CPatient());
    container.RQPatientListPatientActivated(patient);
    EXPECT_EQ(raw->PatientGuid, patient->GetGuid().GetString());
    EXPECT_EQ(raw->PatientName.LastName, "Doe");
    EXPECT_EQ(raw->Changes.back(), "name:Doe");
    container.GetState()->SetClosing(true);  // no device check on the way out
    container.RQPatientListPatientDeactivated(patient);
    EXPECT_EQ(raw->PatientGuid, "");
    EXPECT_EQ(raw->PatientName.LastName, "");
    EXPECT_EQ(raw->Changes.back(), "name:");
}

}  // namespace

}  // namespace container_capture_status_test
