/*
 * Talks to the device-check server of the running brand and turns its answers into plain values.
 * The methods that need it pick it through Server() and call it by member id inside a try block,
 * so a missing server or a throwing call ends in a fallback result instead of an exception. Named
 * values are stored through member 4 and read through member 5. A check reads the site name that
 * way first, then asks member 3, and only then calls member 2. Folder and language failures are
 * reported through DoError.
 */
#include "capture/LZTDeviceCheck.h"

#include <filesystem>
#include <system_error>

#include "coretal/MessageSink.h"
#include "settings/Translator.h"

namespace {

// A text counts as 0, which the yes-or-no calls below read as no.
std::int32_t AsNumber(const TDeviceCheckValue& value)
{
    const auto* number = std::get_if<std::int32_t>(&value);
    return number ? *number : 0;
}

// Makes the folder and everything above it; true when it stands as a folder.
bool MakeFolder(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    // create_directories also answers false for a folder that already exists, so its result is
    // ignored and the path itself is tested afterwards. A plain file at that path therefore gives
    // false. The error_code forms report file system errors without throwing.
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

TRQLZTDeviceCheck::TRQLZTDeviceCheck(bool quentar, std::unique_ptr<IDeviceCheckServer> quentarServer,
                                     std::unique_ptr<IDeviceCheckServer> requantServer, std::string userText)
    : UserText(std::move(userText)), Quentar(quentar), QuentarServer(std::move(quentarServer)),
      RequantServer(std::move(requantServer))
{
    // Asks the members, because the parameters have already been moved from here.
    ServerAvailable = Server() != nullptr;
}

TRQLZTDeviceCheck::~TRQLZTDeviceCheck()
{
    RequantServer.reset();
    QuentarServer.reset();
}

IDeviceCheckServer* TRQLZTDeviceCheck::Server() const { return Quentar ? QuentarServer.get() : RequantServer.get(); }

std::string TRQLZTDeviceCheck::GetValue(const std::string& name) const
{
    IDeviceCheckServer* server = Server();
    if (!server) {
        return std::string();
    }
    try {
        // The second entry is the slot the server writes the value into. An answer of 0, a number
        // in the slot and a failed call all give the empty text, so callers cannot tell them
        // apart.
        std::vector<TDeviceCheckValue> args{name, std::string()};
        if (AsNumber(server->Invoke(5, args)) == 0) {
            return std::string();
        }
        const auto* text = std::get_if<std::string>(&args[1]);
        return text ? *text : std::string();
    } catch (...) {
        return std::string();
    }
}

std::string TRQLZTDeviceCheck::GetStoragePath() const { return GetValue("STORAGE_PATH"); }

std::string TRQLZTDeviceCheck::GetSiteName() const { return GetValue("SITE_NAME"); }

void TRQLZTDeviceCheck::SetSiteName(const std::string& name)
{
    IDeviceCheckServer* server = Server();
    if (!server) {
        return;
    }
    try {
        std::vector<TDeviceCheckValue> args{std::string("SITE_NAME"), name};
        server->Invoke(4, args);
    } catch (...) {
    }
}

std::int8_t TRQLZTDeviceCheck::PerformCheck(int force, std::uint8_t flag)
{
    // An unreadable site name comes back empty and does not stop the check.
    const std::string site = GetSiteName();
    IDeviceCheckServer* server = Server();
    if (!server) {
        return -1;
    }
    try {
        std::vector<TDeviceCheckValue> ready{std::int32_t{0}};
        if (AsNumber(server->Invoke(3, ready)) == 0) {
            return -1;
        }
        std::vector<TDeviceCheckValue> args{site, UserText, static_cast<std::int32_t>(static_cast<std::int16_t>(force)),
                                            static_cast<std::int32_t>(static_cast<std::int16_t>(flag))};
        // Only the low byte is kept, as a signed number: 1 stays 1, 200 becomes -56, and 255
        // becomes -1, the same value as the failures here.
        return static_cast<std::int8_t>(AsNumber(server->Invoke(2, args)) & 0xFF);
    } catch (...) {
        return -1;
    }
}

bool TRQLZTDeviceCheck::ShowConfiguration()
{
    IDeviceCheckServer* server = Server();
    if (!server) {
        return false;
    }
    try {
        std::vector<TDeviceCheckValue> none;
        return AsNumber(server->Invoke(6, none)) != 0;
    } catch (...) {
        return false;
    }
}

bool TRQLZTDeviceCheck::ShowReport()
{
    IDeviceCheckServer* server = Server();
    if (!server) {
        return false;
    }
    try {
        std::vector<TDeviceCheckValue> none;
        return AsNumber(server->Invoke(7, none)) != 0;
    } catch (...) {
        return false;
    }
}

void TRQLZTDeviceCheck::SetLanguage(std::uint16_t languageId)
{
    IDeviceCheckServer* server = Server();
    if (!server) {
        LanguageId = languageId;
        return;
    }
    try {
        // The server takes the id in two parts, the low ten bits and the rest: 1031 (0x407) is
        // sent as 7 and 1.
        auto tell = [server](std::uint16_t id) {
            std::vector<TDeviceCheckValue> args{static_cast<std::int32_t>(id & 0x3FF),
                                                static_cast<std::int32_t>(id >> 10)};
            return AsNumber(server->Invoke(10, args)) != 0;
        };
        // A refused language falls back to 1033, unless that was the one refused.
        if (!tell(languageId) && languageId != 1033) {
            tell(1033);
        }
        // Keeps the requested id even when the fallback was used; after a throw the former id
        // stays.
        LanguageId = languageId;
    } catch (...) {
        TRQError error(Translate("Error: Couldn't set language."), 2, "TRQLZTDeviceCheck", "SetLanguage",
                       std::to_string(languageId), false);
        DoError(error);
    }
}

void TRQLZTDeviceCheck::DoError(TRQError& error)
{
    // A handler receives silent errors too; without one they are dropped.
    if (OnError) {
        OnError(this, error);
    } else if (!error.ErrorMessage.Silent) {
        ShowUserMessage(eUserMessageKind::Error, error.ErrorMessage.Message);
    }
}

bool TRQLZTDeviceCheck::SetSettingsPath(const std::string& path)
{
    if (!MakeFolder(path)) {
        TRQError error(Translate("Couldn't create device check settings path."), 2, "TRQLZTDeviceCheck",
                       "SetSettingsPath", path, false);
        DoError(error);
        return false;
    }
    // Changed only once the folder exists, so a failed call leaves the former path in place.
    SettingsPath = path;
    return true;
}

bool TRQLZTDeviceCheck::SetResultsFolder(const std::string& folder)
{
    if (!MakeFolder(folder)) {
        TRQError error(Translate("Couldn't create device check results folder."), 2, "TRQLZTDeviceCheck",
                       "SetResultsFolder", folder, false);
        DoError(error);
        return false;
    }
    // From here on the result is true whatever the server does: it speaks for the folder alone.
    IDeviceCheckServer* server = Server();
    if (!server) {
        return true;
    }
    try {
        std::vector<TDeviceCheckValue> args{std::string("STORAGE_PATH"), folder};
        server->Invoke(4, args);
    } catch (...) {
    }
    return true;
}
