/*
 * Checks how the bridge folders are read from the registry and passed on to the objects built from
 * them. GetBridgeRoots fills a TRQBridgeRoots from configured values or defaults, and
 * CreatePmsBridge and CreateVDDSClient derive their file names from it. The registry is held in
 * memory, so the machine's own settings stay untouched.
 */
#include "bridges/BridgeSettings.h"

#include "TestFolder.h"

#include "platform/Registry.h"
#include "platform/System.h"
#include "settings/AppInfo.h"
#include "settings/RQRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeSettingsTest, ConfiguredRootsWinAndMissingOnesFallBackToTheConfigFolder)
{
    auto store = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry(true, store);
    const std::string config = platform::System::ConfigFolder();
    TRQBridgeRoots defaults = GetBridgeRoots(registry);
    EXPECT_EQ(defaults.VDDSFolder, config);
    EXPECT_EQ(defaults.BridgeFolder, config);
    EXPECT_FALSE(defaults.CommonBridgeFolder.empty());
    EXPECT_FALSE(defaults.VDDSTempFolder.empty());
    EXPECT_NE(defaults.VDDSTempFolder, config);  // never the folder itself

    // The values go into the registry already read above, so the second GetBridgeRoots call shows
    // that they replace the defaults.
    const std::string key = registry.GetRootKeyPath(0) + "Bridges";
    ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "VDDSFolder", "/srv/vdds"));
    ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "BridgeFolder", "/srv/pms"));
    ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "CommonBridgeFolder", "/srv/c"));
    ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "VDDSTempFolder", "/srv/tmp"));
    TRQBridgeRoots roots = GetBridgeRoots(registry);
    EXPECT_EQ(roots.VDDSFolder, "/srv/vdds");
    EXPECT_EQ(roots.VDDSTempFolder, "/srv/tmp");

    auto bridge = CreatePmsBridge(roots);
    // Each folder gets the application's INI name appended, which shows that the two bridge
    // folders are not mixed up.
    EXPECT_EQ(bridge->GetWindowsBridgeFileName(), "/srv/pms/" + GetRQAppInfo().GetIniFileName());
    EXPECT_EQ(bridge->GetCommonBridgeFileName(), "/srv/c/" + GetRQAppInfo().GetIniFileName());
    auto client = CreateVDDSClient(roots);
    EXPECT_EQ(client->GetConfigFileManager().GetMMIFileName(), "/srv/vdds/VDDS_MMI.INI");
}

TEST(BridgeSettingsTest, ClientBuiltOverTheRootsKeepsItsCommandFilesInTheTempRoot)
{
    CBridgeScratch folder;
    TRQBridgeRoots roots{folder.Path(), folder.Path(), folder.Path(), folder.Path() + "/vdds-temp"};
    auto client = CreateVDDSClient(roots);
    // Prepares the command folder, so it has to succeed before TempPath is compared.
    ASSERT_TRUE(client->ValidateTempPath().Succeeded());
    // The client adds its own VDDS subfolder and a closing slash to the configured root.
    EXPECT_EQ(client->TempPath, folder.Path() + "/vdds-temp/VDDS/");
}

}  // namespace
