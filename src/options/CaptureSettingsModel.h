#pragma once
// The values behind the capture workstation's settings dialogs: the wireless
// sensor settings (integration mode and time, capture timeout, the network
// adapter the sensors are reached through, the sensor selection), the
// capture settings (the outside viewers and the automatic opening of captured
// 3D images), their stored keys, and the sample command line of a viewer.

#include "options/ImageViewerTypes.h"
#include "settings/SettingSaver.h"

#include <cstdint>
#include <string>
#include <vector>

// The integration modes in the order of the drop-down list.
enum TRQZentaMIntegrationMode : std::uint8_t { zimDCXray = 0, zimACXray = 1, zimFixedTime = 2 };

// The stored key of a mode ("dc_xray_device", "ac_xray_device", "fixed_time").
std::string ZentaMIntegrationModeToKey(TRQZentaMIntegrationMode mode);
// False for an unknown key (mode left as it was).
bool KeyToZentaMIntegrationMode(const std::string& key, TRQZentaMIntegrationMode& mode);

// The integration time track bar: 16 to 992 ms in steps of 16; the timeout
// track bar: 1 to 15 minutes.
constexpr int kZentaMTimeMin = 16;
constexpr int kZentaMTimeMax = 992;
constexpr int kZentaMTimeStep = 16;
constexpr int kZentaMTimeoutMin = 1;
constexpr int kZentaMTimeoutMax = 15;
// The nearest time the track bar offers (ties go up).
int SnapZentaMIntegrationTime(int value);
int ClampZentaMTimeout(int value);

struct TRQZentaMSettingsValues {
    TRQZentaMIntegrationMode IntegrationMode = zimFixedTime;
    int IntegrationTime = 512;
    int CaptureTimeout = 3;
    bool UsbOverrideEnabled = true;
    bool UsePreselectedSensors = true;
    std::string AdapterMacAddress = "00-00-00-00-00-00";
    std::string AdapterIpAddress = "0.0.0.0";
    // The association texts of the sensors checked in the two lists.
    std::vector<std::string> PreselectedSmall;
    std::vector<std::string> PreselectedLarge;
    bool operator==(const TRQZentaMSettingsValues&) const = default;
};

// Reads the values under the section (defaults for missing keys; an unknown
// mode, a time or a timeout out of range is brought onto the track bars).
// False when a read failed.
bool LoadZentaMSettings(TRQCustomSettingSaver& saver, const std::string& section, TRQZentaMSettingsValues& values);
// Writes every value; false when a write failed.
bool SaveZentaMSettings(TRQCustomSettingSaver& saver, const std::string& section,
                        const TRQZentaMSettingsValues& values);

// A list of association texts as stored: joined by ';' (empty items dropped).
std::string JoinSensorList(const std::vector<std::string>& items);
std::vector<std::string> SplitSensorList(const std::string& text);

// One network adapter as the adapter list offers it.
struct TRQNetworkAdapter {
    std::string Name;
    // "AA-BB-CC-DD-EE-FF" (upper case, dashes); empty without a link address.
    std::string MacAddress;
    // The first IPv4 address, "0.0.0.0" without one.
    std::string IpAddress;
};
// The machine's adapters that have a link address.
std::vector<TRQNetworkAdapter> ListNetworkAdapters();
// The text of an adapter in the list: "name (ip, mac)".
std::string NetworkAdapterText(const TRQNetworkAdapter& adapter);
// The index of the adapter with that MAC address (letter case and ':' or '-'
// ignored), -1 when none has it.
int FindNetworkAdapter(const std::vector<TRQNetworkAdapter>& adapters, const std::string& macAddress);

// One wireless sensor as the sensor selector lists it.
struct TRQZentaMSensorRow {
    std::string Name;
    std::string SensorType;
    // The text the capture source associates the sensor by.
    std::string Association;
    bool Large = false;
};
// The rows of the sizes allowed, in order.
std::vector<TRQZentaMSensorRow> FilterZentaMSensors(const std::vector<TRQZentaMSensorRow>& rows, bool smallAllowed,
                                                    bool largeAllowed);

struct TRQCaptureSettingsValues {
    TRQImageViewerInfoVector Viewers;
    bool AutoOpenViewerAfterCapture = false;
    std::string AutoOpenViewerGuid;
};

// Reads and writes the two automatic-opening keys (the viewers are the
// owner's); false when a read or write failed.
bool LoadCaptureSettings(TRQCustomSettingSaver& saver, const std::string& section, TRQCaptureSettingsValues& values);
bool SaveCaptureSettings(TRQCustomSettingSaver& saver, const std::string& section,
                         const TRQCaptureSettingsValues& values);

// The viewers a captured 3D image can be opened in automatically: every
// configured one except the cephalometric plug-in.
std::vector<const TRQImageViewerInfo*> AutoOpenCandidates(const TRQImageViewerInfoVector& viewers);

// The "Application" form's sample: the program path (quoted when it holds a
// blank) and the parameters with "[image_file]" replaced by the sample file.
std::string SampleCommandLine(const std::string& path, const std::string& parameters);
