#include "options/CaptureSettingsModel.h"

#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr const char* kModeKeys[] = {"dc_xray_device", "ac_xray_device", "fixed_time"};

// Upper-case hexadecimal digits only, for comparing MAC addresses written
// with ':' or '-'.
std::string HexDigits(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digits;
}

}  // namespace

std::string ZentaMIntegrationModeToKey(TRQZentaMIntegrationMode mode)
{
    return mode <= zimFixedTime ? kModeKeys[mode] : kModeKeys[zimFixedTime];
}

bool KeyToZentaMIntegrationMode(const std::string& key, TRQZentaMIntegrationMode& mode)
{
    for (int i = 0; i <= zimFixedTime; ++i)
        if (key == kModeKeys[i]) {
            mode = static_cast<TRQZentaMIntegrationMode>(i);
            return true;
        }
    return false;
}

int SnapZentaMIntegrationTime(int value)
{
    const int clamped = std::clamp(value, kZentaMTimeMin, kZentaMTimeMax);
    const int steps = (clamped - kZentaMTimeMin + kZentaMTimeStep / 2) / kZentaMTimeStep;
    return std::min(kZentaMTimeMin + steps * kZentaMTimeStep, kZentaMTimeMax);
}

int ClampZentaMTimeout(int value) { return std::clamp(value, kZentaMTimeoutMin, kZentaMTimeoutMax); }

bool LoadZentaMSettings(TRQCustomSettingSaver& saver, const std::string& section, TRQZentaMSettingsValues& values)
{
    const TRQZentaMSettingsValues defaults;
    bool ok = true;
    std::string mode;
    ok =
        saver.ReadString(section, "integration_mode", mode, ZentaMIntegrationModeToKey(defaults.IntegrationMode)) && ok;
    values.IntegrationMode = defaults.IntegrationMode;
    KeyToZentaMIntegrationMode(mode, values.IntegrationMode);
    ok = saver.ReadInteger(section, "integration_time", values.IntegrationTime, defaults.IntegrationTime) && ok;
    values.IntegrationTime = SnapZentaMIntegrationTime(values.IntegrationTime);
    ok = saver.ReadInteger(section, "capture_timeout", values.CaptureTimeout, defaults.CaptureTimeout) && ok;
    values.CaptureTimeout = ClampZentaMTimeout(values.CaptureTimeout);
    ok = saver.ReadBool(section, "usb_override_enabled", values.UsbOverrideEnabled, defaults.UsbOverrideEnabled) && ok;
    ok = saver.ReadBool(section, "use_preselected_sensors", values.UsePreselectedSensors,
                        defaults.UsePreselectedSensors) &&
         ok;
    ok = saver.ReadString(section, "adapter_mac_address", values.AdapterMacAddress, defaults.AdapterMacAddress) && ok;
    ok = saver.ReadString(section, "adapter_ip_address", values.AdapterIpAddress, defaults.AdapterIpAddress) && ok;
    std::string small, large;
    ok = saver.ReadString(section, "preselected_small_sensors", small, "") && ok;
    ok = saver.ReadString(section, "preselected_large_sensors", large, "") && ok;
    values.PreselectedSmall = SplitSensorList(small);
    values.PreselectedLarge = SplitSensorList(large);
    return ok;
}

bool SaveZentaMSettings(TRQCustomSettingSaver& saver, const std::string& section, const TRQZentaMSettingsValues& values)
{
    bool ok = saver.WriteString(section, "integration_mode", ZentaMIntegrationModeToKey(values.IntegrationMode));
    ok = saver.WriteInteger(section, "integration_time", values.IntegrationTime) && ok;
    ok = saver.WriteInteger(section, "capture_timeout", values.CaptureTimeout) && ok;
    ok = saver.WriteBool(section, "usb_override_enabled", values.UsbOverrideEnabled) && ok;
    ok = saver.WriteBool(section, "use_preselected_sensors", values.UsePreselectedSensors) && ok;
    ok = saver.WriteString(section, "adapter_mac_address", values.AdapterMacAddress) && ok;
    ok = saver.WriteString(section, "adapter_ip_address", values.AdapterIpAddress) && ok;
    ok = saver.WriteString(section, "preselected_small_sensors", JoinSensorList(values.PreselectedSmall)) && ok;
    ok = saver.WriteString(section, "preselected_large_sensors", JoinSensorList(values.PreselectedLarge)) && ok;
    return ok;
}

std::string JoinSensorList(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        if (item.empty())
            continue;
        if (!text.empty())
            text += ';';
        text += item;
    }
    return text;
}

std::vector<std::string> SplitSensorList(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::vector<TRQNetworkAdapter> ListNetworkAdapters()
{
    std::vector<TRQNetworkAdapter> adapters;
    std::vector<platform::NetworkInterfaceInfo> interfaces;
    if (!platform::System::ListNetworkInterfaces(interfaces))
        return adapters;
    for (const platform::NetworkInterfaceInfo& info : interfaces) {
        if (info.hardwareAddress.empty())
            continue;
        TRQNetworkAdapter adapter;
        adapter.Name = info.description.empty() ? info.name : info.description;
        char part[4];
        for (std::size_t i = 0; i < info.hardwareAddress.size(); ++i) {
            std::snprintf(part, sizeof part, "%02X", info.hardwareAddress[i]);
            if (i)
                adapter.MacAddress += '-';
            adapter.MacAddress += part;
        }
        adapter.IpAddress = "0.0.0.0";
        if (!info.ipv4Addresses.empty()) {
            const auto& a = info.ipv4Addresses.front();
            adapter.IpAddress = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
                                std::to_string(a[3]);
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::string NetworkAdapterText(const TRQNetworkAdapter& adapter)
{
    return adapter.Name + " (" + adapter.IpAddress + ", " + adapter.MacAddress + ")";
}

int FindNetworkAdapter(const std::vector<TRQNetworkAdapter>& adapters, const std::string& macAddress)
{
    const std::string wanted = HexDigits(macAddress);
    if (wanted.empty())
        return -1;
    for (std::size_t i = 0; i < adapters.size(); ++i)
        if (HexDigits(adapters[i].MacAddress) == wanted)
            return static_cast<int>(i);
    return -1;
}

std::vector<TRQZentaMSensorRow> FilterZentaMSensors(const std::vector<TRQZentaMSensorRow>& rows, bool smallAllowed,
                                                    bool largeAllowed)
{
    std::vector<TRQZentaMSensorRow> kept;
    for (const TRQZentaMSensorRow& row : rows)
        if (row.Large ? largeAllowed : smallAllowed)
            kept.push_back(row);
    return kept;
}

bool LoadCaptureSettings(TRQCustomSettingSaver& saver, const std::string& section, TRQCaptureSettingsValues& values)
{
    bool ok = saver.ReadBool(section, "auto_open_viewer_after_capture", values.AutoOpenViewerAfterCapture, false);
    ok = saver.ReadString(section, "auto_open_viewer_guid", values.AutoOpenViewerGuid, "") && ok;
    return ok;
}

bool SaveCaptureSettings(TRQCustomSettingSaver& saver, const std::string& section,
                         const TRQCaptureSettingsValues& values)
{
    bool ok = saver.WriteBool(section, "auto_open_viewer_after_capture", values.AutoOpenViewerAfterCapture);
    ok = saver.WriteString(section, "auto_open_viewer_guid", values.AutoOpenViewerGuid) && ok;
    return ok;
}

std::vector<const TRQImageViewerInfo*> AutoOpenCandidates(const TRQImageViewerInfoVector& viewers)
{
    std::vector<const TRQImageViewerInfo*> candidates;
    for (const TRQImageViewerInfo& viewer : viewers)
        if (viewer.Type != ivtZovuz)
            candidates.push_back(&viewer);
    return candidates;
}

std::string SampleCommandLine(const std::string& path, const std::string& parameters)
{
    std::string line = path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
    const std::string params = ReplaceImageFilePlaceholder(parameters, "image.dcm");
    if (!params.empty())
        line += (line.empty() ? "" : " ") + params;
    return line;
}
