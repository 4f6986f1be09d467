#include "settings/AppInfo.h"
#include "settings/RQRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

class CFakeTrayHost : public IRQTrayHost {
public:
    bool AddIcon(int id, const std::string& tip) override
    {
        if (refuse) {
            return false;
        }
        shown.push_back(id);
        lastTip = tip;
        return true;
    }
    void RemoveIcon(int id) override { removed.push_back(id); }
    void ShowBalloon(int id, const std::string& title, const std::string& text, int timeoutMs) override
    {
        balloons.push_back(id);
        lastTitle = title;
        lastText = text;
        lastTimeout = timeoutMs;
    }

    bool refuse = false;
    std::vector<int> shown;
    std::vector<int> removed;
    std::vector<int> balloons;
    std::string lastTip, lastTitle, lastText;
    int lastTimeout = 0;
};

class AppInfo : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryRegistry> store_ = std::make_shared<platform::MemoryRegistry>();
};

TEST_F(AppInfo, BrandTexts)
{
    TRQRegistry registry(true, store_);
    TRQAppInfo quentarLite(true, true, registry);
    EXPECT_EQ(quentarLite.GetProductName(), "QUENTAR Lite");
    EXPECT_EQ(quentarLite.GetIniFileName(), "QUENTAR Lite.ini");
    EXPECT_EQ(quentarLite.GetExeFileName(), "QuentarLite.exe");
    EXPECT_EQ(quentarLite.GetFileFormatName(), "QUENTAR File Format");
    EXPECT_EQ(quentarLite.GetPrivateCreatorCode(), "QUENTAR_PRIVATE_IDENT_CODE");
    EXPECT_EQ(quentarLite.GetOtherPrivateCreatorCode(), "OSTREL_PRIVATE_IDENT_CODE");
    EXPECT_EQ(quentarLite.GetImplementationClassUID(), "1.2.999.731.3.1.2.0");

    TRQRegistry requantRegistry(false, store_);
    TRQAppInfo requant(false, false, requantRegistry);
    EXPECT_EQ(requant.GetProductName(), "REQUANT");
    EXPECT_EQ(requant.GetCompanyName(), "Ostrelle Dental");
    EXPECT_EQ(requant.GetHelpFileName(), "RQLiteHelp.pdf");
    EXPECT_EQ(requant.GetImplementationVersionName(), "RQ_102");
    EXPECT_EQ(requant.GetFileFormatName(), "Requant File Format");
    std::string folder = requant.GetBrandDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.substr(folder.size() - 8), "Requant/");
}

TEST_F(AppInfo, VersionTexts)
{
    TRQRegistry registry(true, store_);
    TRQAppInfo full(true, false, registry);
    full.VersionTextSource = [] { return std::string("8.1.0.12"); };
    EXPECT_EQ(full.GetVersionText(), "3.1");
    EXPECT_EQ(full.GetFullVersionText(), "3.1.0.12");
    EXPECT_EQ(full.GetProductNameAndVersion(), "QUENTAR 3.1");

    TRQAppInfo lite(true, true, registry);
    lite.VersionTextSource = [] { return std::string("4.2.3.7"); };
    EXPECT_EQ(lite.GetVersionText(), "4.2.3");
    lite.VersionTextSource = [] { return std::string("4.2.0.7"); };
    EXPECT_EQ(lite.GetVersionText(), "4.2");
    EXPECT_EQ(lite.GetProductNameAndFullVersion(), "QUENTAR Lite 4.2.0.7");
    lite.VersionTextSource = [] { return std::string(); };
    int v[4];
    EXPECT_FALSE(lite.GetVersionNumber(v));
    EXPECT_EQ(lite.GetVersionText(), "");
    EXPECT_EQ(lite.GetProductNameAndVersion(), "QUENTAR Lite ");
    // The real build version is a four-number text.
    TRQAppInfo built(true, true, registry);
    EXPECT_TRUE(built.GetVersionNumber(v));
}

TEST_F(AppInfo, DeviceFlags)
{
    TRQRegistry quentarRegistry(true, store_);
    TRQRegistry requantRegistry(false, store_);
    {
        TRQAppInfo quentar(true, true, quentarRegistry);
        TRQAppInfo requant(false, true, requantRegistry);
        EXPECT_TRUE(quentar.ShowHalvikDevices);
        EXPECT_FALSE(quentar.ShowOstrelDevices);
        EXPECT_TRUE(requant.ShowOstrelDevices);
        EXPECT_FALSE(requant.ShowHalvikDevices);
        EXPECT_FALSE(quentar.ShowLomvarDevices);
        EXPECT_FALSE(requant.ShowVendralDevices);
    }
    store_->WriteValue(RegistryRoot::LocalMachine, "Software\\Halvik\\Quentar", "ShowLomvarDevicesInQuentar",
                       RegistryValue::MakeDWord(2));
    store_->WriteValue(RegistryRoot::LocalMachine, "Software\\Ostrelle Dental\\Requant", "ShowLomvarDevicesInQuentar",
                       RegistryValue::MakeDWord(1));
    store_->WriteValue(RegistryRoot::LocalMachine, "Software\\Halvik\\Quentar", "ShowOstrelDevicesInQuentar",
                       RegistryValue::MakeDWord(1));
    // The viewer's disabled registry still offers the devices the registry asks for.
    quentarRegistry.Disabled = true;
    TRQAppInfo quentar(true, true, quentarRegistry);
    TRQAppInfo requant(false, true, requantRegistry);
    EXPECT_TRUE(quentar.ShowLomvarDevices);
    EXPECT_TRUE(quentar.ShowOstrelDevices);
    EXPECT_FALSE(requant.ShowLomvarDevices);  // the Requant value is what counts there
}

TEST_F(AppInfo, TrayIconIdentifiersWrapAt1000)
{
    TRQRegistry registry(true, store_);
    TRQAppInfo info(true, true, registry);
    auto host = std::make_shared<CFakeTrayHost>();
    EXPECT_FALSE(info.ShowTrayIcon(true));  // no tray host: nothing shown
    info.SetTrayHost(host);
    for (int i = 1; i <= 999; ++i) {
        ASSERT_TRUE(info.ShowTrayIcon(true));
        ASSERT_TRUE(info.ShowTrayIcon(false));
    }
    EXPECT_EQ(host->shown.back(), 999);
    EXPECT_TRUE(info.ShowTrayIcon(true));
    EXPECT_EQ(info.GetTrayIconId(), 1);
    EXPECT_TRUE(info.ShowTrayIcon(true));  // already shown: nothing more
    EXPECT_EQ(host->shown.size(), 1000u);
}

TEST_F(AppInfo, BalloonOnAFreshIcon)
{
    TRQRegistry registry(true, store_);
    TRQAppInfo info(true, true, registry);
    info.VersionTextSource = [] { return std::string("1.2.0.0"); };
    auto host = std::make_shared<CFakeTrayHost>();
    info.SetTrayHost(host);
    info.ShowBalloonHint("Storage", std::string(300, 'x'));
    ASSERT_EQ(host->balloons.size(), 1u);
    int first = host->balloons.back();
    EXPECT_EQ(host->lastTip, "QUENTAR Lite 1.2");
    EXPECT_EQ(host->lastText.size(), 255u);
    EXPECT_EQ(host->lastTimeout, 10000);

    info.ShowBalloonHint("Storage", "Image was sent to storage queue.");
    int second = host->balloons.back();
    EXPECT_NE(first, second);
    // The old icon's balloon ending leaves the new icon in place.
    host->OnBalloonEnded(first);
    EXPECT_TRUE(info.IsTrayIconShown());
    host->OnBalloonEnded(second);
    EXPECT_FALSE(info.IsTrayIconShown());
    EXPECT_EQ(host->removed.back(), second);

    host->refuse = true;
    info.ShowBalloonHint("t", "x");
    EXPECT_EQ(host->balloons.size(), 2u);
    EXPECT_FALSE(info.IsTrayIconShown());
}

}  // namespace
