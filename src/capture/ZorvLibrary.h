#pragma once
// The entry points of the sensors' device-communication library that the
// ZORV source calls, and a simulated library of the project's own (the real
// one does not exist on this platform): per device type a sensor that makes
// test-pattern frames of its size and depth, its battery state and its gain
// file blob.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct ZorvPropertyValue {
    std::uint32_t Reserved = 0;
    std::uint32_t Type = 0;
    std::uint32_t Size = 0;
    void* Data = nullptr;
};

// A message the library posts to the source (what the library sends to the
// source's window): the message number and its two parameters.
struct ZorvMessage {
    std::uint32_t Message = 0;
    std::int32_t WParam = 0;
    std::int32_t LParam = 0;
};

// A frame the library hands out (ZorvGetImage) until it is released
// (ZorvReleaseImage): grey samples, Bits significant bits of each.
struct ZorvImage {
    std::int32_t DeviceType = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Bits = 0;
    const std::uint16_t* Pixels = nullptr;
};

// (text, buffer, buffer length) -> length
using TZorvTranslator = std::int32_t (*)(const char* text, char* buffer, std::int32_t length);
// (device type, gain-file id, path) -> 1 installed, -1 not
using TZorvGainFileQuery = std::int32_t (*)(std::int32_t deviceType, const char* id, const char* path);
// Called, on any thread, when a message waits in the library.
using TZorvMessageNotify = void (*)(void* context);

constexpr std::int32_t kZorvPropertyGainFile = 1025;
// Battery properties of the intraoral sensor (32-bit values): the state (bit 0
// refresh needed, bit 1 change needed), the charge level in percent, whether
// a refresh runs (written: 1 starts, 0 aborts a refresh) and the wear counters
// (written: cleared).
constexpr std::int32_t kZorvPropertyBatteryState = 1026;
constexpr std::int32_t kZorvPropertyBatteryLevel = 1027;
constexpr std::int32_t kZorvPropertyBatteryRefresh = 1028;
constexpr std::int32_t kZorvPropertyBatteryWear = 1029;
// Properties of the library itself: its version (32 bits, the major version
// in the high 16), whether a device query lists every device, and whether
// images come with their XML information (32-bit values, 1 on).
constexpr std::int32_t kZorvPropertyVersion = 1;
constexpr std::int32_t ZORV_PROP_GET_ALL_DEVICES_ON_DEVICE_QUERY = 2;
constexpr std::int32_t ZORV_PROP_USE_IMAGE_XML_INFO = 3;
// Text properties of a device (value type kZorvValueText, the bytes of the
// text without a terminating zero): the XML information the library keeps
// with each image the device captures, and the wireless sensor a Zenta M
// adapter captures with.
constexpr std::int32_t kZorvPropertyImageXml = 1030;
constexpr std::int32_t kZorvPropertySensorAssociation = 1031;
// The IP address (text, dotted) of the network adapter through which a
// Zenta M device reaches its wireless sensors.
constexpr std::int32_t kZorvPropertyAdapterIPAddress = 1032;
// What the device status report shows of a device: its hardware id (text),
// the gain file the library corrects its images with (text, the path),
// the intraoral sensor's firmware version (32 bits, the major version in the
// high 16), the battery report (binary: five 32-bit words, the wear after the
// last refresh and the total wear in As, the voltage in mV, the charge
// current in mA and the temperature in degrees) and the wireless sensor's
// state (binary: three 32-bit words, the communication mode 0 USB or 1 WLAN,
// the battery charge in mV and its level, 0 unavailable, 1 normal, 2 low,
// 3 critical). A device without such a thing answers kZorvErrorNotAvailable.
constexpr std::int32_t kZorvPropertyHardwareId = 1033;
constexpr std::int32_t kZorvPropertyGainFileName = 1034;
constexpr std::int32_t kZorvPropertyFirmwareVersion = 1035;
constexpr std::int32_t kZorvPropertyBatteryReport = 1036;
constexpr std::int32_t kZorvPropertySensorInfo = 1037;
// Properties of the library: its build number and the version of the device
// driver beneath it (32 bits: major, minor and a 16-bit build from the top).
constexpr std::int32_t kZorvPropertyBuild = 4;
constexpr std::int32_t kZorvPropertyDriverVersion = 5;
// The value types of a 32-bit, a binary and a text property.
constexpr std::uint32_t kZorvValueDWord = 4;
constexpr std::uint32_t kZorvValueBinary = 8;
constexpr std::uint32_t kZorvValueText = 9;

// Error numbers of the library that have a text of their own (ZorvErrorText).
constexpr std::int32_t kZorvErrorNotAvailable = 3;
constexpr std::int32_t kZorvErrorNotInitialized = 20;
constexpr std::int32_t kZorvErrorZentaImageMode = 21;
constexpr std::int32_t kZorvErrorHardwareResponse = 22;
// The library's text of an error number ("" for one without a text); "%1%"
// in it stands for the device's name.
const char* ZorvErrorText(std::int32_t code);
// The library's own name of a device type ("" for an unknown type).
const char* ZorvDeviceName(std::int32_t deviceType);

// The library's INI file "Zorv.ini" in the library's folder: sections of
// key=value lines, kept in their order. Keys compare case-insensitively.
// A settings file of the library larger than this is not read (it holds a
// few hundred bytes: two sections of some twenty keys).
constexpr std::uint64_t kMaxZorvIniFileBytes = std::uint64_t{1} << 20;

class CZorvIniFile {
public:
    // False when the file cannot be read or is larger than
    // kMaxZorvIniFileBytes (tooLarge, when given, tells which).
    bool Load(const std::string& path, bool* tooLarge = nullptr);
    // False when the file cannot be written whole.
    bool Save(const std::string& path) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    std::string Value(const std::string& section, const std::string& key) const;
    // Replaces the key's value, or adds the key (and its section) at the end.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

private:
    struct sSection {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Keys;
    };
    std::vector<sSection> Sections;
};

// Message numbers of the library, in the order of their names
// (ZorvMessageName). WParam is the device type of the message but for
// ZORV_MSG_IMAGE_READY (the image id; LParam the device type); the progress
// messages carry the percentage in LParam, the battery levels the level.
enum : std::uint32_t {
    ZORV_MSG_IMAGE_READY = 0x0401,
    ZORV_MSG_START_CAPTURE,
    ZORV_MSG_START_PROGRAM,
    ZORV_MSG_END_PROGRAM,
    ZORV_INFO_PROGRAM_INTERRUPTED,
    ZORV_MSG_STOP_PROGRAM,
    ZORV_MSG_SYSTEM_READY_FOR_CAPTURE,
    ZORV_MSG_CAPTURE_WAIT_TIMEOUT,
    ZORV_MSG_NEAR_CAPTURE_WAIT_TIMEOUT,
    ZORV_INFO_INPROPER_COLLIMATOR,
    ZORV_MSG_ZENTAM_SEARCHING_SENSOR,
    ZORV_MSG_ZENTAM_TRYING_TO_LOCK_SENSOR,
    ZORV_MSG_ZENTAM_SETTING_SENSOR_PARAMETERS,
    ZORV_MSG_ZENTAM_ERROR_CHECKING_GAIN_FILE,
    ZORV_MSG_ZENTAM_ERROR_TOO_MANY_USB_SENSORS,
    ZORV_MSG_ZENTAM_ERROR_PREPROCESSOR_NO_GAIN_FILE,
    ZORV_MSG_ZENTAM_ERROR_FAILED_TO_SET_SENSOR_PARAMETERS,
    ZORV_MSG_ZENTAM_ERROR_NOT_SENSOR_OWNER,
    ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED,
    ZORV_MSG_ZENTAM_ERROR_READING_IMAGE_PROPERTIES,
    ZORV_MSG_ZENTAM_ERROR_POLLING_IMAGE,
    ZORV_MSG_ZENTAM_ERROR_DOWNLOADING_IMAGE,
    ZORV_MSG_ZENTAM_CAPTURE_PROGRESS,
    ZORV_MSG_ZENTAM_ERROR_BATTERY_LEVEL_CRITICAL,
    ZORV_MSG_ZENTAM_BATTERY_LEVEL_LOW,
    ZORV_MSG_ZENTAM_ERROR_INVALID_GAIN_FILE,
    ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED_OR_UNAVAILABLE,
    ZORV_MSG_ZENTAM_ERROR_MISSING_GAINFILE,
    ZORV_MSG_ZENTAM_ERROR_LOOSE_SENSOR,
    ZORV_MSG_FLARIX_FLASH_PROGRESS,
    ZORV_INFO_REFRESH_BATTERY,
    ZORV_INFO_CHANGE_BATTERY,
    ZORV_MSG_LAST
};
// A warning of the library that has no message of its own: WParam is the
// warning number, LParam the device type.
constexpr std::uint32_t ZORV_MSG_WARNING = 0x0480;
// The name the source logs for a message number; "" for an unknown one.
const char* ZorvMessageName(std::uint32_t message);

class IZorvLibrary {
public:
    virtual ~IZorvLibrary() = default;
    virtual std::int32_t InitializeZorv() = 0;
    virtual std::int32_t ReleaseZorv() = 0;
    // The library's own properties; value is set to null first; 0 on success.
    virtual std::int32_t ZorvGetProperty(std::int32_t property, ZorvPropertyValue** value) = 0;
    virtual std::int32_t ZorvSetProperty(std::int32_t property, const ZorvPropertyValue* value) = 0;
    // value is set to null first; 0 on success.
    virtual std::int32_t ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                               ZorvPropertyValue** value) = 0;
    virtual std::int32_t ZorvSetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                               const ZorvPropertyValue* value) = 0;
    virtual std::int32_t ZorvFree(ZorvPropertyValue* value) = 0;
    virtual std::int32_t ZorvSetGetGainFile(TZorvGainFileQuery callback) = 0;
    virtual std::int32_t ZorvSetTranslator(TZorvTranslator callback) = 0;
    // The attached device types: at most capacity written, count set to the
    // number attached.
    virtual std::int32_t ZorvGetAvailableDevices(std::int32_t* types, std::int32_t capacity,
                                                 std::int32_t* count) = 0;
    virtual std::int32_t ZorvEnableImageCapture(std::int32_t deviceType) = 0;
    // deviceType -1 aborts every device's capture.
    virtual std::int32_t ZorvAbortImageCapture(std::int32_t deviceType) = 0;
    virtual std::int32_t ZorvGetImage(std::int32_t imageId, const ZorvImage** image) = 0;
    virtual std::int32_t ZorvReleaseImage(std::int32_t imageId) = 0;
    // The images of a device that were captured and not yet released (left
    // over from an earlier session or a failed download): their count, and
    // the next of them from the oldest on (0 and its id).
    virtual std::int32_t ZorvGetImageCount(std::int32_t deviceType, std::int32_t* count) = 0;
    virtual std::int32_t ZorvGetNextImage(std::int32_t deviceType, std::int32_t* imageId) = 0;
    // The XML information kept with an image; xml is null when it has none.
    virtual std::int32_t ZorvGetImageDesc(std::int32_t imageId, const char** xml) = 0;
    virtual std::int32_t ZorvRegisterGUIHandler(TZorvMessageNotify notify, void* context) = 0;
    virtual std::int32_t ZorvUnRegisterGUIHandler() = 0;
    // 0 and the oldest waiting message; 1 when none waits.
    virtual std::int32_t ZorvGetMessage(ZorvMessage* message) = 0;
};

class CSimulatedZorvLibrary : public IZorvLibrary {
public:
    struct sGainFile {
        std::uint32_t Type = 8;
        std::vector<std::uint8_t> Bytes;
        // Reported size when it differs from the bytes (a broken library).
        std::int64_t ReportedSize = -1;
    };
    // An attached sensor or unit: its frame size and depth and its battery.
    struct sDevice {
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        std::uint32_t Bits = 12;
        bool RefreshNeeded = false;
        bool ChangeNeeded = false;
        std::uint32_t BatteryLevel = 100;
        bool RefreshRunning = false;
        std::uint32_t Wear = 0;
        // Refuses to enable a capture with this code when not 0.
        std::int32_t EnableError = 0;
        bool Enabled = false;
        // The text properties last set.
        std::string ImageXml;
        std::string Association;
        // Refuses to set the association with this code when not 0.
        std::int32_t AssociationError = 0;
        // The adapter address last set, and the code a new one is refused
        // with when not 0.
        std::string AdapterIPAddress = "0.0.0.0";
        std::int32_t AdapterAddressError = 0;
        // The status report's values; an empty text, a zero version or an
        // empty list is "not available".
        std::string HardwareId;
        std::string GainFileName;
        std::uint32_t FirmwareVersion = 0;
        std::vector<std::uint32_t> BatteryReport;
        std::vector<std::uint32_t> SensorInfo;
    };

    // Attached by default, of sensor sizes: a Zenta sensor (type 1, 12 bits),
    // a small Flarix sensor (type 16, 16 bits) and a small Pilo sensor (type
    // 18, 12 bits); which of them a brand serves, the edition decides.
    CSimulatedZorvLibrary();

    std::int32_t InitializeZorv() override { return InitializeAnswer; }
    std::int32_t ReleaseZorv() override { return ReleaseAnswer; }
    std::int32_t ZorvGetProperty(std::int32_t property, ZorvPropertyValue** value) override;
    std::int32_t ZorvSetProperty(std::int32_t property, const ZorvPropertyValue* value) override;
    std::int32_t ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                       ZorvPropertyValue** value) override;
    std::int32_t ZorvSetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                       const ZorvPropertyValue* value) override;
    std::int32_t ZorvFree(ZorvPropertyValue* value) override;
    std::int32_t ZorvSetGetGainFile(TZorvGainFileQuery callback) override
    {
        GainFileQuery = callback;
        return 0;
    }
    std::int32_t ZorvSetTranslator(TZorvTranslator callback) override
    {
        Translator = callback;
        return 0;
    }
    std::int32_t ZorvGetAvailableDevices(std::int32_t* types, std::int32_t capacity, std::int32_t* count) override;
    std::int32_t ZorvEnableImageCapture(std::int32_t deviceType) override;
    std::int32_t ZorvAbortImageCapture(std::int32_t deviceType) override;
    std::int32_t ZorvGetImage(std::int32_t imageId, const ZorvImage** image) override;
    std::int32_t ZorvReleaseImage(std::int32_t imageId) override;
    std::int32_t ZorvGetImageCount(std::int32_t deviceType, std::int32_t* count) override;
    std::int32_t ZorvGetNextImage(std::int32_t deviceType, std::int32_t* imageId) override;
    std::int32_t ZorvGetImageDesc(std::int32_t imageId, const char** xml) override;
    std::int32_t ZorvRegisterGUIHandler(TZorvMessageNotify notify, void* context) override;
    std::int32_t ZorvUnRegisterGUIHandler() override;
    std::int32_t ZorvGetMessage(ZorvMessage* message) override;

    // An exposure on an enabled device: a new frame and its image-ready
    // message. False when the device is not enabled.
    bool Expose(std::int32_t deviceType);
    // An image the device captured in an earlier session and that nobody
    // released: kept with the XML information (none when null); no message.
    // Returns its id.
    std::int32_t LeaveRemainder(std::int32_t deviceType, const char* xml);
    // Posts a message as the library would and notifies the handler.
    void Post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam);
    // The test pattern of a frame: a horizontal ramp from 0 at the left edge
    // to the largest value of the depth at the right edge, with a block of the
    // largest value in the top-left eighth (which shows flips).
    static std::vector<std::uint16_t> MakeFrame(std::uint32_t width, std::uint32_t height, std::uint32_t bits);

    std::map<std::int32_t, sDevice> Devices;
    std::map<std::int32_t, sGainFile> GainFiles;
    std::int32_t InitializeAnswer = 0;
    // The library's version (major.minor in the high and low 16 bits), its
    // build and the driver's version (major, minor, build from the top).
    std::uint32_t Version = 0x00030002u;
    std::uint32_t Build = 117;
    std::uint32_t DriverVersion = 0x02050009u;
    // The library properties it refuses to set, and those set (to 1 or 0).
    std::set<std::int32_t> RefusedProperties;
    std::map<std::int32_t, std::uint32_t> Properties;
    std::int32_t ReleaseAnswer = 0;
    std::int32_t ReadError = 0;
    // Refuse to count, or to step through, the unreleased images with this
    // code when not 0; BrokenFrames hands out the listed images without
    // their samples.
    std::int32_t CountError = 0;
    std::int32_t NextImageError = 0;
    std::set<std::int32_t> BrokenFrames;
    // Each enabled capture exposes at once (the program's simulated sensors).
    bool ExposeOnEnable = false;
    TZorvGainFileQuery GainFileQuery = nullptr;
    TZorvTranslator Translator = nullptr;
    int FreedValues = 0;
    int LiveValues = 0;
    int LiveImages() const;

private:
    struct sFrame {
        ZorvImage Image;
        std::vector<std::uint16_t> Pixels;
        bool HasXml = false;
        std::string Xml;
    };
    std::int32_t AddFrame(std::int32_t deviceType, const sDevice& device, const char* xml);
    ZorvPropertyValue* NewDWordValue(std::uint32_t number);
    ZorvPropertyValue* NewBytesValue(std::uint32_t type, const void* bytes, std::size_t size);
    mutable std::recursive_mutex Lock;
    std::deque<ZorvMessage> Messages;
    std::map<std::int32_t, std::unique_ptr<sFrame>> Frames;
    std::int32_t NextImageId = 1;
    TZorvMessageNotify Notify = nullptr;
    void* NotifyContext = nullptr;
};
