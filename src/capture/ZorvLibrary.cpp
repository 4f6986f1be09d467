/*
 * Names the messages, errors and devices of the sensor library, reads and writes its INI file, and
 * simulates the library in memory. In the simulation an enabled device turns an exposure into a
 * numbered frame and queued messages. The client takes the messages from the queue, fetches the
 * frame by its id and releases it. Property values are allocated for the caller and go back
 * through ZorvFree. One recursive lock guards devices, frames, messages and the handler, and Post
 * calls the handler only after its own hold on that lock has ended.
 */
#include "capture/ZorvLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

// Indexes the table by the distance from the first message number: 0x0403 gives entry 2,
// "ZORV_MSG_START_PROGRAM". ZORV_MSG_WARNING (0x0480) lies past ZORV_MSG_LAST and gives "".
const char* ZorvMessageName(std::uint32_t message)
{
    static const char* const names[] = {
        "ZORV_MSG_IMAGE_READY",
        "ZORV_MSG_START_CAPTURE",
        "ZORV_MSG_START_PROGRAM",
        "ZORV_MSG_END_PROGRAM",
        "ZORV_INFO_PROGRAM_INTERRUPTED",
        "ZORV_MSG_STOP_PROGRAM",
        "ZORV_MSG_SYSTEM_READY_FOR_CAPTURE",
        "ZORV_MSG_CAPTURE_WAIT_TIMEOUT",
        "ZORV_MSG_NEAR_CAPTURE_WAIT_TIMEOUT",
        "ZORV_INFO_INPROPER_COLLIMATOR",
        "ZORV_MSG_ZENTAM_SEARCHING_SENSOR",
        "ZORV_MSG_ZENTAM_TRYING_TO_LOCK_SENSOR",
        "ZORV_MSG_ZENTAM_SETTING_SENSOR_PARAMETERS",
        "ZORV_MSG_ZENTAM_ERROR_CHECKING_GAIN_FILE",
        "ZORV_MSG_ZENTAM_ERROR_TOO_MANY_USB_SENSORS",
        "ZORV_MSG_ZENTAM_ERROR_PREPROCESSOR_NO_GAIN_FILE",
        "ZORV_MSG_ZENTAM_ERROR_FAILED_TO_SET_SENSOR_PARAMETERS",
        "ZORV_MSG_ZENTAM_ERROR_NOT_SENSOR_OWNER",
        "ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED",
        "ZORV_MSG_ZENTAM_ERROR_READING_IMAGE_PROPERTIES",
        "ZORV_MSG_ZENTAM_ERROR_POLLING_IMAGE",
        "ZORV_MSG_ZENTAM_ERROR_DOWNLOADING_IMAGE",
        "ZORV_MSG_ZENTAM_CAPTURE_PROGRESS",
        "ZORV_MSG_ZENTAM_ERROR_BATTERY_LEVEL_CRITICAL",
        "ZORV_MSG_ZENTAM_BATTERY_LEVEL_LOW",
        "ZORV_MSG_ZENTAM_ERROR_INVALID_GAIN_FILE",
        "ZORV_MSG_ZENTAM_ERROR_SENSOR_LOCKED_OR_UNAVAILABLE",
        "ZORV_MSG_ZENTAM_ERROR_MISSING_GAINFILE",
        "ZORV_MSG_ZENTAM_ERROR_LOOSE_SENSOR",
        "ZORV_MSG_FLARIX_FLASH_PROGRESS",
        "ZORV_INFO_REFRESH_BATTERY",
        "ZORV_INFO_CHANGE_BATTERY"};
    // Stops the build when a message is added to the enumeration but not to the table, or the
    // reverse. It checks the count only, so the order of the names must be kept by hand.
    static_assert(sizeof(names) / sizeof(names[0]) == ZORV_MSG_LAST - ZORV_MSG_IMAGE_READY);
    if (message < ZORV_MSG_IMAGE_READY || message >= ZORV_MSG_LAST) {
        return "";
    }
    return names[message - ZORV_MSG_IMAGE_READY];
}

// Returns static text that the caller must not free. The "%1%" placeholder is returned unfilled.
const char* ZorvErrorText(std::int32_t code)
{
    switch (code) {
    case kZorvErrorNotInitialized: return "Application error. Zorv has not been initialized.";
    case kZorvErrorZentaImageMode: return "Device error. Failed to set Zenta to image mode.";
    case kZorvErrorHardwareResponse: return "%1%: Unexpected camera hardware responce after exposure.";
    default: return "";
    }
}

// Types 2, 3 and 7 to 10 have no name here, although TRQZORVUtils::IsVQDVJDDevice accepts them.
const char* ZorvDeviceName(std::int32_t deviceType)
{
    switch (deviceType) {
    case 1: return "ZENTA";
    case 5: return "MORRANT D / Pan (Fiber-optic + serial connection)";
    case 6: return "MORRANT D / Ceph (Fiber-optic + serial connection)";
    case 11: return "ZENTA M, small";
    case 12: return "ZENTA M, large";
    case 13: return "MORRANT D / Pan (Fiber-optic connection only)";
    case 14: return "MORRANT D / Ceph (Fiber-optic connection only)";
    case 16: return "FLARIX (small)";
    case 17: return "FLARIX (large)";
    case 18: return "PELVANE Pilo (small)";
    case 19: return "PELVANE Pilo (large)";
    default: return "";
    }
}

namespace {

// Strips blanks, tabs and line ends from both sides and keeps those inside. For "  a b\r" the
// first kept index is 2 and the last is 4, so three characters, "a b", remain.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but white space has no first character to keep. Without this return, substr
    // would throw on the npos start.
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Compares names without regard to case. The sizes are compared first because std::equal reads as
// many characters from b as a has.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and a plain char above
               // 127 can be negative, hence the casts to unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Reads the whole file into memory before parsing, so a file that can't be opened, is too large or
// fails while being read leaves the sections loaded earlier unchanged.
bool CZorvIniFile::Load(const std::string& path, bool* tooLarge)
{
    if (tooLarge) {
        *tooLarge = false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Read up to one byte past the limit: a file of the system reports no
    // size, and a file may grow while it is read.
    std::string text;
    char block[65536];
    // The last block is usually short: read then reports failure although gcount is above 0, and
    // those bytes still have to be kept. The following read gets nothing and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so the text never grows more than one block beyond the limit.
        // A file of exactly kMaxZorvIniFileBytes is accepted.
        if (text.size() > kMaxZorvIniFileBytes) {
            if (tooLarge) {
                *tooLarge = true;
            }
            return false;
        }
    }
    // Reaching the end of the file also sets the fail state, so only bad() tells a real read error
    // from a normal end.
    if (in.bad()) {
        return false;
    }
    Sections.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary mode and getline splits at "\n" only, so trimming also
        // removes the "\r" of a CRLF line end.
        line = Trimmed(line);
        // Comment and blank lines are not stored, so a Load followed by a Save writes the file
        // without them.
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        // A lone "[" fails the second test, so the line has at least two characters here and
        // size() - 2 can't wrap below zero. A section name that occurs twice gives two entries.
        if (line.front() == '[' && line.back() == ']') {
            Sections.push_back({Trimmed(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // Splits at the first equals sign, so "path = a=b" gives the key "path" and the value
        // "a=b". Lines without one, and keys ahead of the first section, are dropped.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || Sections.empty()) {
            continue;
        }
        Sections.back().Keys.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
    }
    return true;
}

// Writes sections and keys in their stored order with CRLF line ends. The old content is truncated
// on opening, before anything new is written.
bool CZorvIniFile::Save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const sSection& section : Sections) {
        out << '[' << section.Name << "]\r\n";
        for (const auto& key : section.Keys) {
            out << key.first << '=' << key.second << "\r\n";
        }
    }
    // Closing flushes the buffered text, so a write that fails only at this point still shows in
    // the state returned below. A failed open makes the result false as well.
    out.close();
    return static_cast<bool>(out);
}

// Tells a key with an empty value from a missing one, which Value can't do because it returns an
// empty string for both. Every section of the given name is searched.
bool CZorvIniFile::HasKey(const std::string& section, const std::string& key) const
{
    for (const sSection& s : Sections) {
        if (SameName(s.Name, section)) {
            for (const auto& k : s.Keys) {
                if (SameName(k.first, key)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The first match in file order wins when a key or section is repeated.
std::string CZorvIniFile::Value(const std::string& section, const std::string& key) const
{
    for (const sSection& s : Sections) {
        if (SameName(s.Name, section)) {
            for (const auto& k : s.Keys) {
                if (SameName(k.first, key)) {
                    return k.second;
                }
            }
        }
    }
    return std::string();
}

// Looks only into the first section of the name. A key present just in a later section of the same
// name is added to the first one, where Value then finds it before the later entry.
void CZorvIniFile::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    for (sSection& s : Sections) {
        if (SameName(s.Name, section)) {
            for (auto& k : s.Keys) {
                if (SameName(k.first, key)) {
                    k.second = value;
                    return;
                }
            }
            s.Keys.emplace_back(key, value);
            return;
        }
    }
    Sections.push_back({section, {{key, value}}});
}

CSimulatedZorvLibrary::CSimulatedZorvLibrary()
{
    sDevice zenta;
    zenta.Width = 1000;
    zenta.Height = 1300;
    zenta.Bits = 12;
    Devices[1] = zenta;
    sDevice flarix;
    flarix.Width = 1040;
    flarix.Height = 1400;
    flarix.Bits = 16;
    Devices[16] = flarix;
    sDevice pilo;
    pilo.Width = 1000;
    pilo.Height = 1360;
    pilo.Bits = 12;
    Devices[18] = pilo;
}

// Builds the frame row by row without padding, so the sample at (x, y) has the index y * width +
// x.
std::vector<std::uint16_t> CSimulatedZorvLibrary::MakeFrame(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t bits)
{
    // For 12 bits the largest value is (1 << 12) - 1 = 4095. Depths of 16 and more are held at
    // 0xFFFF, which fits the 16-bit samples and keeps the shift below the width of the type.
    const std::uint32_t top = bits >= 16 ? 0xFFFFu : (1u << bits) - 1u;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // At 1000 columns and 12 bits, x = 500 gives 500 * 4095 / 999 = 2049 and x = 999 gives
            // 4095. The product is formed in 64 bits so that very wide frames can't overflow it,
            // and a width of 1 would divide by zero, so it gets 0.
            std::uint32_t value =
                width > 1 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(x) * top / (width - 1)) : 0;
            // For 1000 by 1300 the block covers 125 columns and 162 rows. A frame under 8 samples
            // wide or high has no block.
            if (x < width / 8 && y < height / 8) {
                value = top;
            }
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>(value);
        }
    }
    return pixels;
}

// Allocates the value and its four bytes separately and counts it in LiveValues. The caller owns
// it until ZorvFree, which lowers the count again.
ZorvPropertyValue* CSimulatedZorvLibrary::NewDWordValue(std::uint32_t number)
{
    auto* v = new ZorvPropertyValue;
    v->Type = kZorvValueDWord;
    v->Size = 4;
    auto* data = new std::uint8_t[4];
    std::memcpy(data, &number, 4);
    v->Data = data;
    ++LiveValues;
    return v;
}

ZorvPropertyValue* CSimulatedZorvLibrary::NewBytesValue(std::uint32_t type, const void* bytes, std::size_t size)
{
    auto* v = new ZorvPropertyValue;
    v->Type = type;
    v->Size = static_cast<std::uint32_t>(size);
    // One byte more than asked for, so the data pointer is real even for an empty text. Size
    // doesn't include that byte, and it is not set to zero, so readers must go by Size.
    auto* data = new std::uint8_t[size + 1];
    if (size > 0) {
        std::memcpy(data, bytes, size);
    }
    v->Data = data;
    ++LiveValues;
    return v;
}

// Answers from the state of the device. Apart from a null value pointer, a failure leaves the
// caller's pointer null, so there is nothing to free.
std::int32_t CSimulatedZorvLibrary::ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                                          ZorvPropertyValue** value)
{
    std::lock_guard lock(Lock);
    if (!value) {
        return -1;
    }
    *value = nullptr;
    if (ReadError) {
        return ReadError;
    }
    // Gain files are kept in a map of their own, so one can be answered for a type that isn't in
    // Devices.
    if (property != kZorvPropertyGainFile) {
        auto device = Devices.find(deviceType);
        if (device == Devices.end()) {
            return 3;
        }
        const sDevice& d = device->second;
        switch (property) {
        // Packs two flags into one number: refresh needed is 1, change needed is 2, and both
        // together give 3.
        case kZorvPropertyBatteryState:
            *value = NewDWordValue((d.RefreshNeeded ? 1u : 0u) | (d.ChangeNeeded ? 2u : 0u));
            return 0;
        case kZorvPropertyBatteryLevel:
            *value = NewDWordValue(d.BatteryLevel);
            return 0;
        case kZorvPropertyBatteryRefresh:
            *value = NewDWordValue(d.RefreshRunning ? 1u : 0u);
            return 0;
        case kZorvPropertyBatteryWear:
            *value = NewDWordValue(d.Wear);
            return 0;
        case kZorvPropertyAdapterIPAddress:
            *value = NewBytesValue(kZorvValueText, d.AdapterIPAddress.data(), d.AdapterIPAddress.size());
            return 0;
        case kZorvPropertyHardwareId:
        case kZorvPropertyGainFileName: {
            const std::string& text = property == kZorvPropertyHardwareId ? d.HardwareId : d.GainFileName;
            if (text.empty()) {
                return kZorvErrorNotAvailable;
            }
            *value = NewBytesValue(kZorvValueText, text.data(), text.size());
            return 0;
        }
        case kZorvPropertyFirmwareVersion:
            if (d.FirmwareVersion == 0) {
                return kZorvErrorNotAvailable;
            }
            *value = NewDWordValue(d.FirmwareVersion);
            return 0;
        case kZorvPropertyBatteryReport:
        case kZorvPropertySensorInfo: {
            const std::vector<std::uint32_t>& words =
                property == kZorvPropertyBatteryReport ? d.BatteryReport : d.SensorInfo;
            // An empty list means the device has no such report. Otherwise Size is in bytes, so
            // five words are reported as 20.
            if (words.empty()) {
                return kZorvErrorNotAvailable;
            }
            *value = NewBytesValue(kZorvValueBinary, words.data(), words.size() * sizeof(std::uint32_t));
            return 0;
        }
        default:
            return 3;
        }
    }
    auto it = GainFiles.find(deviceType);
    if (it == GainFiles.end()) {
        return 3;
    }
    auto* v = new ZorvPropertyValue;
    v->Type = it->second.Type;
    // A ReportedSize of 0 or more replaces the true length in Size only. The buffer still holds
    // just the real bytes, which lets a test present a size that disagrees with the data.
    v->Size = it->second.ReportedSize >= 0 ? static_cast<std::uint32_t>(it->second.ReportedSize)
                                           : static_cast<std::uint32_t>(it->second.Bytes.size());
    auto* data = new std::uint8_t[it->second.Bytes.size() + 1];
    std::memcpy(data, it->second.Bytes.data(), it->second.Bytes.size());
    v->Data = data;
    *value = v;
    ++LiveValues;
    return 0;
}

std::int32_t CSimulatedZorvLibrary::ZorvGetProperty(std::int32_t property, ZorvPropertyValue** value)
{
    std::lock_guard lock(Lock);
    if (!value) {
        return -1;
    }
    *value = nullptr;
    // These three come from fields of their own and are answered before the Properties map is
    // consulted.
    if (property == kZorvPropertyVersion || property == kZorvPropertyBuild || property == kZorvPropertyDriverVersion) {
        *value = NewDWordValue(property == kZorvPropertyVersion ? Version
                               : property == kZorvPropertyBuild ? Build
                                                                : DriverVersion);
        return 0;
    }
    auto it = Properties.find(property);
    if (it == Properties.end()) {
        return 3;
    }
    *value = NewDWordValue(it->second);
    return 0;
}

// Accepts a 32-bit value only and answers 3 for any other shape, for the version and for a
// property listed in RefusedProperties. The number is copied, so the caller keeps its value.
std::int32_t CSimulatedZorvLibrary::ZorvSetProperty(std::int32_t property, const ZorvPropertyValue* value)
{
    std::lock_guard lock(Lock);
    if (!value || value->Type != kZorvValueDWord || value->Size != 4 || !value->Data ||
        property == kZorvPropertyVersion || RefusedProperties.count(property)) {
        return 3;
    }
    std::uint32_t number = 0;
    // Copied bytewise because Data is an untyped pointer that need not be aligned for a 32-bit
    // read.
    std::memcpy(&number, value->Data, 4);
    Properties[property] = number;
    return 0;
}

// Handles the three text properties first, then the 32-bit battery ones. A text value for another
// property falls through to the type check below and gets 3.
std::int32_t CSimulatedZorvLibrary::ZorvSetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                                          const ZorvPropertyValue* value)
{
    std::lock_guard lock(Lock);
    auto device = Devices.find(deviceType);
    if (device != Devices.end() && value && value->Type == kZorvValueText &&
        (value->Data || value->Size == 0) &&
        (property == kZorvPropertyImageXml || property == kZorvPropertySensorAssociation ||
         property == kZorvPropertyAdapterIPAddress)) {
        // Built from pointer and length because the text carries no terminating zero.
        const std::string text(static_cast<const char*>(value->Data), value->Size);
        if (property == kZorvPropertyImageXml) {
            device->second.ImageXml = text;
            return 0;
        }
        if (property == kZorvPropertyAdapterIPAddress) {
            // A configured error leaves the address set before in place; the association below
            // works the same way.
            if (device->second.AdapterAddressError) {
                return device->second.AdapterAddressError;
            }
            device->second.AdapterIPAddress = text;
            return 0;
        }
        if (device->second.AssociationError) {
            return device->second.AssociationError;
        }
        device->second.Association = text;
        return 0;
    }
    if (device == Devices.end() || !value || value->Type != kZorvValueDWord || value->Size != 4 || !value->Data) {
        return 3;
    }
    std::uint32_t number = 0;
    std::memcpy(&number, value->Data, 4);
    sDevice& d = device->second;
    switch (property) {
    // With no refresh running, writing 1 passes (true against false) and writing 0 gets 5. While
    // one runs it is the other way round.
    case kZorvPropertyBatteryRefresh:
        // A refresh starts only when none runs; an abort only while one runs.
        if ((number != 0) == d.RefreshRunning) {
            return 5;
        }
        d.RefreshRunning = number != 0;
        // An aborted refresh has not done its work, so the battery state reports again that one is
        // needed.
        if (!d.RefreshRunning) {
            d.RefreshNeeded = true;
        }
        return 0;
    // Any 32-bit number clears the counter; the value written is not looked at.
    case kZorvPropertyBatteryWear:
        d.Wear = 0;
        return 0;
    default:
        return 3;
    }
}

// Null is accepted and not counted. The data was allocated as a byte array and must be deleted as
// one, so only values made by this library may be passed, each of them once.
std::int32_t CSimulatedZorvLibrary::ZorvFree(ZorvPropertyValue* value)
{
    std::lock_guard lock(Lock);
    if (!value) {
        return 0;
    }
    delete[] static_cast<std::uint8_t*>(value->Data);
    delete value;
    ++FreedValues;
    --LiveValues;
    return 0;
}

// The count is the full number attached even if fewer fit, so a caller can pass null types to
// learn the size. With the default devices and a capacity of 2, types 1 and 16 are written and the
// count is 3.
std::int32_t CSimulatedZorvLibrary::ZorvGetAvailableDevices(std::int32_t* types, std::int32_t capacity,
                                                            std::int32_t* count)
{
    std::lock_guard lock(Lock);
    if (!count) {
        return -1;
    }
    *count = static_cast<std::int32_t>(Devices.size());
    std::int32_t written = 0;
    for (const auto& device : Devices) {
        if (!types || written >= capacity) {
            break;
        }
        types[written++] = device.first;
    }
    return 0;
}

// Arms the device, then announces it. With ExposeOnEnable the messages queue up as system ready,
// start of capture, image ready.
std::int32_t CSimulatedZorvLibrary::ZorvEnableImageCapture(std::int32_t deviceType)
{
    std::int32_t code = 0;
    {
        std::lock_guard lock(Lock);
        auto device = Devices.find(deviceType);
        if (device == Devices.end()) {
            return 3;
        }
        if (device->second.EnableError) {
            return device->second.EnableError;
        }
        device->second.Enabled = true;
    }
    Post(ZORV_MSG_SYSTEM_READY_FOR_CAPTURE, deviceType, 0);
    if (ExposeOnEnable) {
        Expose(deviceType);
    }
    return code;
}

// Disarms without touching frames already captured or messages already queued. A type that isn't
// attached also gets 0.
std::int32_t CSimulatedZorvLibrary::ZorvAbortImageCapture(std::int32_t deviceType)
{
    std::lock_guard lock(Lock);
    for (auto& device : Devices) {
        if (deviceType == -1 || device.first == deviceType) {
            device.second.Enabled = false;
        }
    }
    return 0;
}

// The device stays enabled afterwards, so further exposures work until ZorvAbortImageCapture.
bool CSimulatedZorvLibrary::Expose(std::int32_t deviceType)
{
    std::int32_t id = 0;
    {
        std::lock_guard lock(Lock);
        auto device = Devices.find(deviceType);
        if (device == Devices.end() || !device->second.Enabled) {
            return false;
        }
        // The XML information is copied as it is now, so setting it later doesn't change this
        // frame. An unset one is stored as an empty text, not as none.
        id = AddFrame(deviceType, device->second, device->second.ImageXml.c_str());
    }
    Post(ZORV_MSG_START_CAPTURE, deviceType, 0);
    // Posted after the frame is stored, so a handler that fetches the image at once finds it. Here
    // the id comes first and the device type second.
    Post(ZORV_MSG_IMAGE_READY, id, deviceType);
    return true;
}

// The caller must hold Lock. Ids start at 1 and only count up, so 0 is free to mean no image and
// the map's order is the order of capture.
std::int32_t CSimulatedZorvLibrary::AddFrame(std::int32_t deviceType, const sDevice& d, const char* xml)
{
    auto frame = std::make_unique<sFrame>();
    frame->Pixels = MakeFrame(d.Width, d.Height, d.Bits);
    frame->Image.DeviceType = deviceType;
    frame->Image.Width = d.Width;
    frame->Image.Height = d.Height;
    frame->Image.Bits = d.Bits;
    // The image points into the sample buffer of the same heap-allocated frame. Neither moves when
    // the map changes, so pointers handed out last until the frame is released.
    frame->Image.Pixels = frame->Pixels.data();
    frame->HasXml = xml != nullptr;
    frame->Xml = xml ? xml : "";
    const std::int32_t id = NextImageId++;
    Frames[id] = std::move(frame);
    return id;
}

std::int32_t CSimulatedZorvLibrary::LeaveRemainder(std::int32_t deviceType, const char* xml)
{
    std::lock_guard lock(Lock);
    // A type not yet in Devices is added with default values, which makes it count as attached and
    // gives a frame of 0 by 0.
    return AddFrame(deviceType, Devices[deviceType], xml);
}

std::int32_t CSimulatedZorvLibrary::ZorvGetImageCount(std::int32_t deviceType, std::int32_t* count)
{
    std::lock_guard lock(Lock);
    if (!count) {
        return -1;
    }
    *count = 0;
    if (CountError) {
        return CountError;
    }
    for (const auto& frame : Frames) {
        *count += frame.second->Image.DeviceType == deviceType ? 1 : 0;
    }
    return 0;
}

// Doesn't consume the image: the same id comes back until ZorvReleaseImage removes it, so a loop
// over the remainders has to release each one to move on. 7 means none is left.
std::int32_t CSimulatedZorvLibrary::ZorvGetNextImage(std::int32_t deviceType, std::int32_t* imageId)
{
    std::lock_guard lock(Lock);
    if (!imageId) {
        return -1;
    }
    *imageId = 0;
    if (NextImageError) {
        return NextImageError;
    }
    for (const auto& frame : Frames) {
        if (frame.second->Image.DeviceType == deviceType) {
            *imageId = frame.first;
            return 0;
        }
    }
    return 7;
}

// The text belongs to the frame and is valid until its release. An answer of 0 with a null text
// means an image without information, while 7 means an unknown id.
std::int32_t CSimulatedZorvLibrary::ZorvGetImageDesc(std::int32_t imageId, const char** xml)
{
    std::lock_guard lock(Lock);
    if (!xml) {
        return -1;
    }
    *xml = nullptr;
    auto it = Frames.find(imageId);
    if (it == Frames.end()) {
        return 7;
    }
    *xml = it->second->HasXml ? it->second->Xml.c_str() : nullptr;
    return 0;
}

std::int32_t CSimulatedZorvLibrary::ZorvGetImage(std::int32_t imageId, const ZorvImage** image)
{
    std::lock_guard lock(Lock);
    if (!image) {
        return -1;
    }
    *image = nullptr;
    auto it = Frames.find(imageId);
    if (it == Frames.end()) {
        return 7;
    }
    if (BrokenFrames.count(imageId)) {
        // Static because the caller keeps the pointer after the call. The answer is still 0, with
        // null samples and zero sizes, so success alone doesn't prove there is a picture.
        static const ZorvImage empty;
        *image = &empty;
        return 0;
    }
    *image = &it->second->Image;
    return 0;
}

// Destroys the frame with its samples and text, which ends every pointer handed out for it. A
// second release of the same id answers 7.
std::int32_t CSimulatedZorvLibrary::ZorvReleaseImage(std::int32_t imageId)
{
    std::lock_guard lock(Lock);
    return Frames.erase(imageId) ? 0 : 7;
}

int CSimulatedZorvLibrary::LiveImages() const
{
    std::lock_guard lock(Lock);
    return static_cast<int>(Frames.size());
}

// Holds one handler; a new registration replaces the last. Messages queued earlier stay in the
// queue and are not announced to it.
std::int32_t CSimulatedZorvLibrary::ZorvRegisterGUIHandler(TZorvMessageNotify notify, void* context)
{
    std::lock_guard lock(Lock);
    Notify = notify;
    NotifyContext = context;
    return 0;
}

std::int32_t CSimulatedZorvLibrary::ZorvUnRegisterGUIHandler()
{
    std::lock_guard lock(Lock);
    Notify = nullptr;
    NotifyContext = nullptr;
    return 0;
}

// A null message pointer gets the same answer as an empty queue, and nothing is removed.
std::int32_t CSimulatedZorvLibrary::ZorvGetMessage(ZorvMessage* message)
{
    std::lock_guard lock(Lock);
    if (!message || Messages.empty()) {
        return 1;
    }
    *message = Messages.front();
    Messages.pop_front();
    return 0;
}

// Queues the message before notifying, so the handler finds it with ZorvGetMessage. Without a
// handler it simply waits in the queue.
void CSimulatedZorvLibrary::Post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam)
{
    TZorvMessageNotify notify = nullptr;
    void* context = nullptr;
    {
        // Handler and context are copied together under the lock so that they match. The call
        // comes after the lock, because a handler waiting for another thread that uses the library
        // would otherwise block both.
        std::lock_guard lock(Lock);
        Messages.push_back({message, wParam, lParam});
        notify = Notify;
        context = NotifyContext;
    }
    if (notify) {
        notify(context);
    }
}
