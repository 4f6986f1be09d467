/*
 * Answers which brand and edition the program runs as, and derives names, identifiers, folder and
 * version text from the flags fixed at construction. It also runs a single tray icon through a
 * replaceable host: showing a balloon puts up a new icon, and the host's notice that the balloon
 * ended takes it down again. One shared instance is created on first use.
 */
#include "settings/AppInfo.h"

#include "settings/RQRegistry.h"
#include "settings/SystemUtils.h"
#include "settings/VersionText.h"

#include "coretal/EditionMarker.h"

#include <mutex>

TRQAppInfo::TRQAppInfo() : TRQAppInfo(IsQuentarVariant(), IsLiteEdition(), GetRQRegistry()) {}

// The brand flags come from the initializer list because the device switches below depend on them.
// Registry values are read once, while the object is built.
TRQAppInfo::TRQAppInfo(bool isQuentar, bool isLite, const TRQRegistry& registry)
    : IsRequant(!isQuentar), IsQuentar(isQuentar), IsLite(isLite)
{
    TouchPanel = registry.GetTouchPanel();
    // A brand shows its own devices unconditionally and needs a registry switch only for the other
    // brand's. The last two device groups have one switch per brand, and only the running brand's
    // switch counts.
    ShowOstrelDevices = IsRequant || registry.GetShowOstrelDevicesInQuentar();
    ShowHalvikDevices = IsQuentar || registry.GetShowHalvikDevicesInRequant();
    ShowLomvarDevices = (IsQuentar && registry.GetShowLomvarDevicesInQuentar()) ||
                        (IsRequant && registry.GetShowLomvarDevicesInRequant());
    ShowVendralDevices = (IsQuentar && registry.GetShowVendralDevicesInQuentar()) ||
                         (IsRequant && registry.GetShowVendralDevicesInRequant());
    // Kept as a replaceable function and called on every version query, so the version is not
    // cached here.
    VersionTextSource = [] { return GetExeVersionText(4, true); };
}

TRQAppInfo::~TRQAppInfo()
{
    // An exception leaving a destructor would end the program, so a failing host is ignored.
    try {
        if (TrayHost) {
            ShowTrayIcon(false);
        }
    } catch (...) {
    }
}

std::string TRQAppInfo::GetEditionName() const { return IsQuentar ? "QUENTAR Lite" : "REQUANT Lite"; }

std::string TRQAppInfo::GetProductName() const
{
    if (IsLite) {
        return GetEditionName();
    }
    return IsQuentar ? "QUENTAR" : "REQUANT";
}

std::string TRQAppInfo::GetExeFileName() const { return IsQuentar ? "QuentarLite.exe" : "RQLite.exe"; }
std::string TRQAppInfo::GetHelpFileName() const { return IsQuentar ? "QuentarLiteHelp.pdf" : "RQLiteHelp.pdf"; }
std::string TRQAppInfo::GetFileFormatName() const { return IsQuentar ? "QUENTAR File Format" : "Requant File Format"; }
std::string TRQAppInfo::GetCompanyName() const { return IsQuentar ? "HALVIK" : "Ostrelle Dental"; }

std::string TRQAppInfo::GetImplementationClassUID() const
{
    return IsQuentar ? "1.2.999.731.3.1.2.0" : "1.2.999.604871.42.6.0";
}

std::string TRQAppInfo::GetImplementationVersionName() const { return IsQuentar ? "QN_102" : "RQ_102"; }

std::string TRQAppInfo::GetPrivateCreatorCode() const
{
    return IsQuentar ? "QUENTAR_PRIVATE_IDENT_CODE" : "OSTREL_PRIVATE_IDENT_CODE";
}

// Must stay the mirror image of GetPrivateCreatorCode: the same two strings with the brands
// swapped.
std::string TRQAppInfo::GetOtherPrivateCreatorCode() const
{
    return IsQuentar ? "OSTREL_PRIVATE_IDENT_CODE" : "QUENTAR_PRIVATE_IDENT_CODE";
}

std::string TRQAppInfo::GetIniFileName() const { return GetProductName() + ".ini"; }

// The result ends in a slash, so a file name can be appended directly. It is empty when the common
// data folder cannot be found, which callers must check before appending.
std::string TRQAppInfo::GetBrandDataFolder() const
{
    std::string folder;
    if (!GetCommonAppDataFolder(folder) || folder.empty()) {
        return std::string();
    }
    return folder + "/" + (IsQuentar ? "Quentar" : "Requant") + "/";
}

bool TRQAppInfo::GetVersionNumber(int version[4]) const
{
    std::string text = VersionTextSource ? VersionTextSource() : std::string();
    if (!TextToVersion(text, version)) {
        return false;
    }
    if (IsQuentar && !IsLite) {
        version[0] -= 5;
    }
    return true;
}

std::string TRQAppInfo::GetVersionText() const
{
    int version[4];
    if (!GetVersionNumber(version)) {
        return std::string();
    }
    return VersionToText(version, version[2] > 0 ? 3 : 2);
}

std::string TRQAppInfo::GetFullVersionText() const
{
    int version[4];
    return GetVersionNumber(version) ? VersionToText(version, 4) : std::string();
}

std::string TRQAppInfo::GetProductNameAndVersion() const { return GetProductName() + " " + GetVersionText(); }

std::string TRQAppInfo::GetProductNameAndFullVersion() const
{
    return GetProductName() + " " + GetFullVersionText();
}

void TRQAppInfo::SetTrayHost(std::shared_ptr<IRQTrayHost> host)
{
    // The old host is released in this order because ShowTrayIcon still works through TrayHost.
    // Its callback captures this object and is cleared since others may share the host and keep it
    // alive.
    if (TrayHost) {
        ShowTrayIcon(false);
        TrayHost->OnBalloonEnded = nullptr;
    }
    TrayHost = std::move(host);
    if (TrayHost) {
        TrayHost->OnBalloonEnded = [this](int id) { OnBalloonEnded(id); };
    }
}

bool TRQAppInfo::ShowTrayIcon(bool show)
{
    if (show == TrayIconShown) {
        return true;
    }
    if (show) {
        if (!TrayHost) {
            return false;
        }
        // Ids run from 1 to 999 and then start again at 1. Each attempt to show takes a new id,
        // even if adding the icon then fails.
        TrayIconId = TrayIconId + 1 >= 1000 ? 1 : TrayIconId + 1;
        if (!TrayHost->AddIcon(TrayIconId, GetProductNameAndVersion().substr(0, 127))) {
            return false;
        }
        TrayIconShown = true;
        return true;
    }
    if (TrayHost) {
        TrayHost->RemoveIcon(TrayIconId);
    }
    TrayIconShown = false;
    return true;
}

void TRQAppInfo::OnBalloonEnded(int id)
{
    // A late notice for an earlier icon carries an older id and is ignored, so it cannot remove
    // the current icon.
    if (id == TrayIconId) {
        ShowTrayIcon(false);
    }
}

void TRQAppInfo::ShowBalloonHint(const std::string& title, const std::string& text)
{
    // Hiding first forces a fresh id. If the icon stayed up, showing it would return early with
    // the old id, and the end of the previous balloon would take the new one down.
    ShowTrayIcon(false);
    if (!ShowTrayIcon(true)) {
        return;
    }
    // TrayHost is set here, because showing a hidden icon succeeds only with a host.
    TrayHost->ShowBalloon(TrayIconId, title.substr(0, 63), text.substr(0, 255), 10000);
}

namespace {
std::mutex g_appInfoMutex;
std::unique_ptr<TRQAppInfo> g_appInfo;
}  // namespace

TRQAppInfo& GetRQAppInfo()
{
    // The lock covers creation only; calls through the returned reference run outside it. The
    // constructor runs under this non-recursive mutex, so nothing it calls may come back to
    // GetRQAppInfo.
    std::lock_guard<std::mutex> lock(g_appInfoMutex);
    if (!g_appInfo) {
        g_appInfo = std::make_unique<TRQAppInfo>();
    }
    return *g_appInfo;
}
