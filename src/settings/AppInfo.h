#pragma once
// The build's brand and edition, and every name and identifier that differs
// between the brands; a few device flags read once from the registry; the
// program's icon in the notification area, shown through a tray host that the
// GUI supplies (none: the tray is silently skipped).

#include <functional>
#include <memory>
#include <string>

class TRQRegistry;

// What the tray icon needs of the desktop. Identifiers tell successive icons
// apart; a balloon that closes, times out or is clicked calls OnBalloonEnded
// with the identifier of its icon.
class IRQTrayHost {
public:
    virtual ~IRQTrayHost() = default;
    virtual bool AddIcon(int id, const std::string& tip) = 0;
    virtual void RemoveIcon(int id) = 0;
    virtual void ShowBalloon(int id, const std::string& title, const std::string& text, int timeoutMs) = 0;
    std::function<void(int id)> OnBalloonEnded;
};

class TRQAppInfo {
public:
    // The brand and edition from the build's markers, flags from GetRQRegistry().
    TRQAppInfo();
    TRQAppInfo(bool isQuentar, bool isLite, const TRQRegistry& registry);
    ~TRQAppInfo();
    TRQAppInfo(const TRQAppInfo&) = delete;
    TRQAppInfo& operator=(const TRQAppInfo&) = delete;

    bool IsRequant = false;
    bool IsQuentar = false;
    bool IsLite = false;
    bool TouchPanel = false;
    bool ShowOstrelDevices = false;
    bool ShowHalvikDevices = false;
    bool ShowLomvarDevices = false;
    bool ShowVendralDevices = false;

    std::string GetEditionName() const;
    std::string GetProductName() const;
    std::string GetExeFileName() const;
    std::string GetHelpFileName() const;
    std::string GetFileFormatName() const;
    std::string GetCompanyName() const;
    std::string GetImplementationClassUID() const;
    std::string GetImplementationVersionName() const;
    std::string GetPrivateCreatorCode() const;
    std::string GetOtherPrivateCreatorCode() const;
    std::string GetIniFileName() const;
    // The machine's common data folder, then "Quentar/" or "Requant/"; "" when unknown.
    std::string GetBrandDataFolder() const;

    bool GetVersionNumber(int version[4]) const;
    std::string GetVersionText() const;
    std::string GetFullVersionText() const;
    std::string GetProductNameAndVersion() const;
    std::string GetProductNameAndFullVersion() const;

    // The program file's four-number version text; replaceable for tests.
    std::function<std::string()> VersionTextSource;

    // ---- Tray icon (main thread) ----
    void SetTrayHost(std::shared_ptr<IRQTrayHost> host);
    bool ShowTrayIcon(bool show);
    void ShowBalloonHint(const std::string& title, const std::string& text);
    bool IsTrayIconShown() const { return TrayIconShown; }
    int GetTrayIconId() const { return TrayIconId; }
    // A balloon of the icon with this identifier has ended.
    void OnBalloonEnded(int id);

private:
    std::shared_ptr<IRQTrayHost> TrayHost;
    bool TrayIconShown = false;
    int TrayIconId = 0;
};

TRQAppInfo& GetRQAppInfo();
