// The DICOM settings dialog's model: loading the controls, the changed
// groups, Apply with its port check, saves and service restarts, and the
// restart worker.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "dicomconv/DcmConfigDialogModel.h"

namespace {

class TFakeNetConfig : public TDcmNetConfig {
public:
    bool HasPage(TDcmConfigComponent page) const override { return Pages.count(page) != 0; }
    bool SavePage(TDcmConfigComponent page) override
    {
        Saved.push_back(page);
        if (Throwing.count(page))
            throw std::runtime_error("control gone");
        return Failing.count(page) == 0;
    }
    int GetLocalPort(TDcmConfigComponent page) const override
    {
        if (UnreadablePort)
            throw std::runtime_error("no port");
        return page == dccStorage ? StoragePort : ScpPort;
    }
    bool GetUseCommitment() const override { return UseCommitment; }
    TDcmNetRegistrySettings ReadRegistrySettings() const override { return Registry; }
    bool WriteRegistrySettings(const TDcmNetRegistrySettings& settings) override
    {
        Registry = settings;
        return true;
    }

    std::set<TDcmConfigComponent> Pages = {dccGeneral, dccWorklist,      dccStorage,
                                           dccPrint,   dccQueryRetrieve, dccStorageScp};
    std::set<TDcmConfigComponent> Failing;
    std::set<TDcmConfigComponent> Throwing;
    std::vector<TDcmConfigComponent> Saved;
    int StoragePort = 105;
    int ScpPort = 104;
    bool UnreadablePort = false;
    bool UseCommitment = true;
    TDcmNetRegistrySettings Registry;
};

class TFakeServices : public IDcmServiceControl {
public:
    bool IsServiceActive(const std::string& service, bool& active) override
    {
        active = Active.count(service) != 0;
        return true;
    }
    bool StopService(const std::string& service, int) override
    {
        Log.push_back("stop " + service);
        return FailStop.count(service) == 0;
    }
    bool StartService(const std::string& service, int) override
    {
        Log.push_back("start " + service);
        return true;
    }
    std::set<std::string> Active;
    std::set<std::string> FailStop;
    std::vector<std::string> Log;
};

struct TDialogFixture : ::testing::Test {
    TDcmConfig config;
    TFakeNetConfig* net = nullptr;
    std::shared_ptr<TFakeServices> services = std::make_shared<TFakeServices>();
    std::vector<std::string> programs;
    std::vector<std::string> errors;
    std::vector<std::pair<TDcmConfigComponents, TDcmConfigComponents>> changes;

    TDialogFixture()
    {
        auto fake = std::make_unique<TFakeNetConfig>();
        net = fake.get();
        config.SetNetConfig(std::move(fake));
        config.OnError = [this](TDcmConfig*, TRQError* e) {
            errors.push_back(e->ErrorMessage.Message + "|" + e->ErrorMessage.Details);
        };
        config.OnChange = [this](TDcmConfig*, TDcmConfigComponents c, TDcmConfigComponents s) {
            changes.push_back({c, s});
        };
    }

    std::unique_ptr<TDcmConfigDialogModel> Model()
    {
        auto model = std::make_unique<TDcmConfigDialogModel>(config);
        model->ServiceControl = services;
        model->WaitResponsive = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        model->RestartServiceProgram = [this](const std::string& program, int, int) {
            programs.push_back(program);
            return true;
        };
        model->FormShow();
        return model;
    }
};


TEST_F(TDialogFixture, ControlsShowTheSettings)
{
    config.SetDeleteCommittedSeries(true);
    config.SetDeleteDelayAfterCommitment(600);
    config.SetDateTimeSourceForStudies(dsdCurrent);
    net->Registry.ItemVisibility = "HideOldStored";
    net->Registry.SendInitiatorNameTag = "ABCDEFGHIJKLMNOPQRS";
    auto model = Model();
    EXPECT_EQ(model->DeleteCommittedSeries, 2);
    EXPECT_EQ(model->StudyDateTime, 1);
    EXPECT_EQ(model->WorklistItemVisibility, 2);
    EXPECT_EQ(model->InitiatorName, "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(model->IsApplyEnabled());
    EXPECT_TRUE(model->IsDeleteListVisible());
    // The VT rows are hidden unless the other brand's devices are shown.
    EXPECT_FALSE(model->SopClassRows[4].Visible);
    EXPECT_FALSE(model->SopClassRows[5].Visible);
    EXPECT_TRUE(model->SopClassRows[0].Visible);

    net->UseCommitment = false;
    EXPECT_FALSE(model->IsDeleteListVisible());
    net->Pages.erase(dccStorage);
    EXPECT_FALSE(model->HasPage(dccStorage));
    EXPECT_TRUE(model->HasPage(dccSopClasses));

    TDcmConfig bare;
    TDcmConfigDialogModel withoutNet(bare);
    EXPECT_EQ(withoutNet.FirstVisiblePage(), dccSopClasses);
}

TEST_F(TDialogFixture, ApplyingADelayWritesItsMinutes)
{
    config.SetDeleteCommittedSeries(true);
    config.SetDeleteDelayAfterCommitment(600);
    auto model = Model();
    model->MarkChangedSetting(dccStorage);
    ASSERT_TRUE(model->ApplySettings());
    EXPECT_EQ(config.GetDeleteDelayAfterCommitment(), 720);
}

TEST_F(TDialogFixture, OnlyASopClassChangeRestartsNothing)
{
    auto model = Model();
    changes.clear();
    TDcmConfigDialogModel::TSopClassRow& panorama = model->SopClassRows[0];
    ASSERT_GE(panorama.Offered.size(), 2u);
    panorama.Selected = panorama.Selected == 0 ? 1 : 0;
    model->MarkChangedSetting(dccSopClasses);
    EXPECT_TRUE(model->IsApplyEnabled());
    services->Active = {"C-Worklist Service", "Storage SCU Service", "DICOM Print SCU Service"};
    ASSERT_TRUE(model->ApplySettings());
    EXPECT_EQ(net->Saved.size(), 6u);
    EXPECT_TRUE(services->Log.empty());
    EXPECT_TRUE(programs.empty());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].first.Empty());
    EXPECT_EQ(changes[0].second, TDcmConfigComponents({dccSopClasses}));
    EXPECT_FALSE(model->IsApplyEnabled());
}

TEST_F(TDialogFixture, RestartsFollowTheChangedGroups)
{
    services->Active = {"C-Worklist Service", "Storage SCU Service", "DICOM Print SCU Service"};
    auto model = Model();
    model->WorklistItemVisibility = 1;
    model->MarkChangedComponent(dccWorklist);
    ASSERT_TRUE(model->ApplySettings());
    EXPECT_EQ(services->Log, (std::vector<std::string>{"stop C-Worklist Service", "start C-Worklist Service"}));
    EXPECT_TRUE(programs.empty());
    EXPECT_EQ(net->Registry.ItemVisibility, "HideOld");

    services->Log.clear();
    model->MarkChangedComponent(dccGeneral);
    ASSERT_TRUE(model->ApplySettings());
    EXPECT_EQ(services->Log.size(), 6u);
    EXPECT_EQ(programs, (std::vector<std::string>{"Telvor.exe", "Fendrel.exe", "Ombrik.exe", "Marvex.exe"}));

    // A service that does not stop: one error; the others are still handled.
    services->Log.clear();
    services->FailStop = {"Storage SCU Service"};
    model->MarkChangedComponent(dccGeneral);
    EXPECT_TRUE(model->ApplySettings());
    EXPECT_NE(
        std::find(errors.begin(), errors.end(), "Storage service could not be stopped.|service=Storage SCU Service"),
        errors.end());
    EXPECT_EQ(services->Log.size(), 5u);
}

TEST_F(TDialogFixture, EqualPortsAndFailedSavesRefuseTheApply)
{
    auto model = Model();
    net->StoragePort = net->ScpPort = 104;
    model->MarkChangedComponent(dccStorage);
    EXPECT_FALSE(model->ApplySettings());
    EXPECT_TRUE(net->Saved.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Storage SCP local port and storage commitment local port cannot be the same.|");
    EXPECT_TRUE(model->IsApplyEnabled());

    net->UnreadablePort = true;
    errors.clear();
    net->Failing = {dccPrint};
    net->Throwing = {dccQueryRetrieve};
    EXPECT_FALSE(model->ApplySettings());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Some settings could not be saved.|PrintCfg, QRCfg");
    EXPECT_TRUE(model->IsApplyEnabled());
    EXPECT_FALSE(model->IsBusy());
}

TEST(DcmServiceRestartThread, StatesAndRefusalWhileBusy)
{
    class TSlowServices : public IDcmServiceControl {
    public:
        bool IsServiceActive(const std::string&, bool& active) override
        {
            active = true;
            return true;
        }
        bool StopService(const std::string&, int) override
        {
            while (!Release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        bool StartService(const std::string& service, int) override { return service != "bad"; }
        std::atomic<bool> Release{false};
    };
    auto services = std::make_shared<TSlowServices>();
    TDcmServiceRestartThread thread(services);
    EXPECT_EQ(thread.GetState(), dsrIdle);
    ASSERT_TRUE(thread.Restart("good"));
    EXPECT_FALSE(thread.Restart("other"));
    services->Release = true;
    auto waitIdle = [&thread] {
        auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while ((thread.GetState() == dsrStopping || thread.GetState() == dsrStarting) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitIdle();
    EXPECT_EQ(thread.GetState(), dsrIdle);
    ASSERT_TRUE(thread.Restart("bad"));
    waitIdle();
    EXPECT_EQ(thread.GetState(), dsrStartFailed);
    EXPECT_TRUE(thread.Restart("good"));
    waitIdle();
}

TEST(DcmServiceControl, SystemdUnitsAndArgumentVectors)
{
    // A stand-in for systemctl: "true" answers 0 for every call.
    TDcmSystemdServiceControl control({{"Storage SCU Service", "storage.service"}}, "true");
    bool active = false;
    EXPECT_TRUE(control.IsServiceActive("Storage SCU Service", active));
    EXPECT_TRUE(active);
    EXPECT_TRUE(control.StopService("Storage SCU Service", 5000));
    EXPECT_TRUE(control.IsServiceActive("Unknown Service", active));
    EXPECT_FALSE(active);
    EXPECT_FALSE(control.StartService("Unknown Service", 5000));
    TDcmSystemdServiceControl failing({{"Storage SCU Service", "storage.service"}}, "false");
    EXPECT_TRUE(failing.IsServiceActive("Storage SCU Service", active));
    EXPECT_FALSE(active);
    EXPECT_FALSE(failing.StopService("Storage SCU Service", 5000));
    EXPECT_EQ(TDcmSystemdServiceControl::Run({"no-such-program-here"}, 5000), -1);
}

}  // namespace
