// The values of the wireless sensor and capture settings dialogs: stored
// keys and their defaults, track-bar snapping, the preselected sensor lists,
// adapters, the sensor filter and a viewer's sample command line.

#include "options/CaptureSettingsModel.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

namespace capture_settings_model_test {

namespace {

const std::string kSection = "Settings\\ZentaMSettingsDialog\\";

}  // namespace

TEST(CaptureSettingsModel, IntegrationModeKeys)
{
    const struct {
        TRQZentaMIntegrationMode Mode;
        const char* Key;
    } rows[] = {{zimDCXray, "dc_xray_device"}, {zimACXray, "ac_xray_device"}, {zimFixedTime, "fixed_time"}};
    for (const auto& row : rows) {
        EXPECT_EQ(ZentaMIntegrationModeToKey(row.Mode), row.Key);
        TRQZentaMIntegrationMode mode = zimFixedTime;
        EXPECT_TRUE(KeyToZentaMIntegrationMode(row.Key, mode));
        EXPECT_EQ(mode, row.Mode);
    }
    TRQZentaMIntegrationMode mode = zimACXray;
    EXPECT_FALSE(KeyToZentaMIntegrationMode("Fixed_Time", mode));
    EXPECT_EQ(mode, zimACXray);
}

TEST(CaptureSettingsModel, TimesSnapOntoTheTrackBars)
{
    const std::pair<int, int> times[] = {{-5, 16},   {0, 16},    {16, 16},   {23, 16},    {24, 32},
                                         {512, 512}, {520, 528}, {991, 992}, {1000, 992}, {5000, 992}};
    for (const auto& [in, out] : times)
        EXPECT_EQ(SnapZentaMIntegrationTime(in), out) << in;
    const std::pair<int, int> timeouts[] = {{0, 1}, {1, 1}, {7, 7}, {15, 15}, {16, 15}};
    for (const auto& [in, out] : timeouts)
        EXPECT_EQ(ClampZentaMTimeout(in), out) << in;
}

TEST(CaptureSettingsModel, EmptyStoreGivesTheShippedDefaults)
{
    TMapSettingSaver saver;
    TRQZentaMSettingsValues values;
    values.IntegrationTime = 64;
    values.UsePreselectedSensors = false;
    EXPECT_FALSE(LoadZentaMSettings(saver, kSection, values));
    EXPECT_EQ(values, TRQZentaMSettingsValues());
    EXPECT_EQ(values.IntegrationMode, zimFixedTime);
    EXPECT_EQ(values.IntegrationTime, 512);
    EXPECT_EQ(values.CaptureTimeout, 3);
    EXPECT_TRUE(values.UsbOverrideEnabled);
    EXPECT_TRUE(values.UsePreselectedSensors);
    EXPECT_EQ(values.AdapterMacAddress, "00-00-00-00-00-00");
    EXPECT_EQ(values.AdapterIpAddress, "0.0.0.0");
}

TEST(CaptureSettingsModel, StoredValuesOutOfRangeAreBroughtOntoTheControls)
{
    TMapSettingSaver saver;
    saver.Values[TMapSettingSaver::Id(kSection, "integration_mode")] = "sideways";
    saver.Values[TMapSettingSaver::Id(kSection, "integration_time")] = "100";
    saver.Values[TMapSettingSaver::Id(kSection, "capture_timeout")] = "30";
    TRQZentaMSettingsValues values;
    values.IntegrationMode = zimDCXray;
    LoadZentaMSettings(saver, kSection, values);
    EXPECT_EQ(values.IntegrationMode, zimFixedTime);
    EXPECT_EQ(values.IntegrationTime, 96);
    EXPECT_EQ(values.CaptureTimeout, 15);
}

TEST(CaptureSettingsModel, SaveAndLoadRoundTrip)
{
    TMapSettingSaver saver;
    TRQZentaMSettingsValues values;
    values.IntegrationMode = zimACXray;
    values.IntegrationTime = 240;
    values.CaptureTimeout = 9;
    values.UsbOverrideEnabled = false;
    values.UsePreselectedSensors = false;
    values.AdapterMacAddress = "0A-1B-2C-3D-4E-5F";
    values.AdapterIpAddress = "10.0.0.7";
    values.PreselectedSmall = {"S-100", "S-200"};
    values.PreselectedLarge = {"L-1"};
    ASSERT_TRUE(SaveZentaMSettings(saver, kSection, values));
    EXPECT_EQ(saver.Get(kSection, "integration_mode"), "ac_xray_device");
    EXPECT_EQ(saver.Get(kSection, "usb_override_enabled"), "0");
    EXPECT_EQ(saver.Get(kSection, "preselected_small_sensors"), "S-100;S-200");
    TRQZentaMSettingsValues read;
    EXPECT_TRUE(LoadZentaMSettings(saver, kSection, read));
    EXPECT_EQ(read, values);
}

TEST(CaptureSettingsModel, SensorListsDropEmptyItems)
{
    EXPECT_EQ(JoinSensorList({"a", "", "b"}), "a;b");
    EXPECT_EQ(JoinSensorList({}), "");
    EXPECT_EQ(SplitSensorList("a;;b;"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitSensorList("").empty());
    EXPECT_EQ(SplitSensorList("one"), (std::vector<std::string>{"one"}));
}

TEST(CaptureSettingsModel, AdaptersAreFoundByTheirLinkAddress)
{
    const std::vector<TRQNetworkAdapter> adapters = {{"eth0", "00-11-22-33-44-55", "192.168.1.5"},
                                                     {"wlan0", "AA-BB-CC-DD-EE-FF", "0.0.0.0"}};
    EXPECT_EQ(FindNetworkAdapter(adapters, "aa:bb:cc:dd:ee:ff"), 1);
    EXPECT_EQ(FindNetworkAdapter(adapters, "00-11-22-33-44-55"), 0);
    EXPECT_EQ(FindNetworkAdapter(adapters, "00-00-00-00-00-00"), -1);
    EXPECT_EQ(FindNetworkAdapter(adapters, ""), -1);
    EXPECT_EQ(NetworkAdapterText(adapters[0]), "eth0 (192.168.1.5, 00-11-22-33-44-55)");
    // The machine's own list: every adapter has a link address in the form
    // the settings keep.
    for (const TRQNetworkAdapter& adapter : ListNetworkAdapters()) {
        EXPECT_FALSE(adapter.MacAddress.empty());
        EXPECT_EQ(adapter.MacAddress.find(':'), std::string::npos);
        EXPECT_FALSE(adapter.IpAddress.empty());
    }
}

TEST(CaptureSettingsModel, SensorFilterBySize)
{
    const std::vector<TRQZentaMSensorRow> rows = {
        {"A", "Small", "a", false}, {"B", "Large", "b", true}, {"C", "Small", "c", false}};
    const struct {
        bool Small, Large;
        std::string Names;
    } cases[] = {{true, true, "ABC"}, {true, false, "AC"}, {false, true, "B"}, {false, false, ""}};
    for (const auto& c : cases) {
        std::string names;
        for (const TRQZentaMSensorRow& row : FilterZentaMSensors(rows, c.Small, c.Large))
            names += row.Name;
        EXPECT_EQ(names, c.Names) << c.Small << c.Large;
    }
}

TEST(CaptureSettingsModel, SampleCommandLine)
{
    EXPECT_EQ(SampleCommandLine("/opt/My Viewer/run", "-open [image_file]"),
              "\"/opt/My Viewer/run\" -open \"image.dcm\"");
    EXPECT_EQ(SampleCommandLine("/usr/bin/view3d", "[IMAGE_FILE] --fast"), "/usr/bin/view3d \"image.dcm\" --fast");
    EXPECT_EQ(SampleCommandLine("/usr/bin/view3d", ""), "/usr/bin/view3d");
    EXPECT_EQ(SampleCommandLine("", "[image_file]"), "\"image.dcm\"");
}

TEST(CaptureSettingsModel, CaptureSettingsKeysAndCandidates)
{
    TMapSettingSaver saver;
    TRQCaptureSettingsValues values;
    values.AutoOpenViewerAfterCapture = true;
    values.AutoOpenViewerGuid = "{g2}";
    ASSERT_TRUE(SaveCaptureSettings(saver, "Settings\\CaptureSettingsDialog\\", values));
    EXPECT_EQ(saver.Get("Settings\\CaptureSettingsDialog\\", "auto_open_viewer_after_capture"), "1");
    TRQCaptureSettingsValues read;
    EXPECT_TRUE(LoadCaptureSettings(saver, "Settings\\CaptureSettingsDialog\\", read));
    EXPECT_TRUE(read.AutoOpenViewerAfterCapture);
    EXPECT_EQ(read.AutoOpenViewerGuid, "{g2}");

    TRQImageViewerInfoVector viewers(3);
    viewers[0].Type = ivtOnDemand3D;
    viewers[1].Type = ivtZovuz;
    viewers[2].Type = ivtOther;
    const auto candidates = AutoOpenCandidates(viewers);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], &viewers[0]);
    EXPECT_EQ(candidates[1], &viewers[2]);
}

}  // namespace capture_settings_model_test
