#include "bridges/BridgeSettings.h"

#include "platform/System.h"
#include "settings/AppInfo.h"
#include "settings/RQRegistry.h"

namespace {

std::string Setting(const TRQRegistry& registry, const char* name, const std::string& fallback)
{
    std::string value;
    if (registry.Disabled ||
        !registry.ReadStringValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + "Bridges", name,
                                  value) ||
        value.empty())
        return fallback;
    return value;
}

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

TRQBridgeRoots GetBridgeRoots(const TRQRegistry& registry)
{
    const std::string config = platform::System::ConfigFolder();
    std::string common = GetRQAppInfo().GetBrandDataFolder();
    if (common.empty()) common = config;
    std::string temp = registry.Disabled ? std::string() : registry.GetTempFolder();
    if (temp.empty()) temp = WithSlash(config) + "temp";
    TRQBridgeRoots roots;
    roots.VDDSFolder = Setting(registry, "VDDSFolder", config);
    roots.BridgeFolder = Setting(registry, "BridgeFolder", config);
    roots.CommonBridgeFolder = Setting(registry, "CommonBridgeFolder", common);
    roots.VDDSTempFolder = Setting(registry, "VDDSTempFolder", temp);
    return roots;
}

std::unique_ptr<TRQPmsBridge> CreatePmsBridge(const TRQBridgeRoots& roots)
{
    const std::string name = GetRQAppInfo().GetIniFileName();
    return std::make_unique<TRQPmsBridge>(WithSlash(roots.BridgeFolder) + name,
                                          WithSlash(roots.CommonBridgeFolder) + name);
}

std::unique_ptr<TRQVDDSPMS> CreateVDDSClient(const TRQBridgeRoots& roots)
{
    return std::make_unique<TRQVDDSPMS>(roots.VDDSFolder, roots.VDDSTempFolder);
}
