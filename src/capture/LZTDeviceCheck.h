#pragma once
// The client of the monitor device-check server: chooses the server of the
// running brand, passes it the site name, user, language and the request to
// test, and hands back its answers. The server is reached by member id with
// a list of values, as its dispatch interface defines.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "settings/RQError.h"
#include "shell/DeviceCheckPort.h"

// One argument or result of a server member: a number or a text.
using TDeviceCheckValue = std::variant<std::int32_t, std::string>;

class IDeviceCheckServer {
public:
    virtual ~IDeviceCheckServer() = default;
    // Calls member id with the arguments; arguments the server fills (the
    // value of member 5) are written back into args. Throws on failure.
    virtual TDeviceCheckValue Invoke(int memberId, std::vector<TDeviceCheckValue>& args) = 0;
};

class TRQLZTDeviceCheck : public IRQDeviceCheck {
public:
    // quentar: the running brand; the servers of both editions (either may be
    // absent); the user text handed to a check.
    TRQLZTDeviceCheck(bool quentar, std::unique_ptr<IDeviceCheckServer> quentarServer,
                      std::unique_ptr<IDeviceCheckServer> requantServer, std::string userText = "Unknown user");
    ~TRQLZTDeviceCheck() override;

    std::int8_t PerformCheck(int force, std::uint8_t flag);
    std::string GetSiteName() const;
    bool ShowConfiguration();
    bool ShowReport();
    void SetLanguage(std::uint16_t languageId);
    void DoError(TRQError& error);
    // Makes the folder of the server's settings and keeps it; false, reported,
    // when the folder cannot be made.
    bool SetSettingsPath(const std::string& path);
    // Makes the folder the check results go to and gives it to the server as
    // its "STORAGE_PATH"; false, reported, when the folder cannot be made.
    bool SetResultsFolder(const std::string& folder);

    // ---- The shell's port ----
    bool IsInstalled() const override { return ServerAvailable; }
    std::string GetStoragePath() const override;
    int RunDeviceCheck(bool force, bool secondFlag) override { return PerformCheck(force ? 1 : 0, secondFlag ? 1 : 0); }
    void Configure() override { ShowConfiguration(); }
    void Report() override { ShowReport(); }
    void SetSiteName(const std::string& name) override;
    void SetLanguageId(int languageId) override { SetLanguage(static_cast<std::uint16_t>(languageId)); }

    bool ServerAvailable = false;
    std::string UserText;
    std::uint16_t LanguageId = 0;
    std::string SettingsPath;
    std::function<void(TRQLZTDeviceCheck*, TRQError&)> OnError;

private:
    IDeviceCheckServer* Server() const;
    std::string GetValue(const std::string& name) const;
    bool Quentar;
    std::unique_ptr<IDeviceCheckServer> QuentarServer;
    std::unique_ptr<IDeviceCheckServer> RequantServer;
};
