#include "options/DeviceInstallModel.h"

#include "coretal/Exceptions.h"

#include <algorithm>

void SortDeviceGroups(TRQDeviceGroupVector& groups)
{
    std::stable_sort(groups.begin(), groups.end(), CompareDeviceGroups);
}

bool IsGroupInstalled(const TRQDeviceGroup& group) { return AnyDeviceFlagged(group); }

TRQDeviceChanges DeviceChanges(const TRQDeviceGroupVector& groups, const std::vector<bool>& checked)
{
    TRQDeviceChanges changes;
    for (std::size_t i = 0; i < groups.size() && i < checked.size(); ++i) {
        const bool installed = IsGroupInstalled(groups[i]);
        if (checked[i] && !installed)
            changes.Install.push_back(groups[i]);
        else if (!checked[i] && installed)
            changes.Uninstall.push_back(groups[i]);
    }
    return changes;
}

bool NeedsGainFiles(const TRQDeviceGroup& group)
{
    if (group.Number != 0)
        return false;
    return std::any_of(group.Devices.begin(), group.Devices.end(),
                       [](const TRQDeviceInfo& device) { return device.Number < 16 || device.Number > 19; });
}

bool AnyNeedsGainFiles(const TRQDeviceGroupVector& groups)
{
    return std::any_of(groups.begin(), groups.end(), NeedsGainFiles);
}

std::string GainFileInstallerPath(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Tools/Velmora/Velmora";
}

namespace {

void Report(const std::function<void(TRQError&)>& onError, const std::string& function, const TRQDeviceGroup& group)
{
    if (!onError)
        return;
    const std::string component = "TRQDeviceInstallDialog";
    const std::string details = "group=" + group.Name;
    try {
        throw;
    } catch (const eExcptAnyWithDescStack& e) {
        TRQError error(e, 2, component, function, details, false);
        onError(error);
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, component, function, details, false);
        onError(error);
    } catch (const std::exception& e) {
        TRQError error(e, 2, component, function, details, false);
        onError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, component, function, details, false);
        onError(error);
    }
}

}  // namespace

void RunDeviceChanges(const TRQDeviceChanges& changes, const std::function<void(const TRQDeviceGroup&)>& install,
                      const std::function<void(const TRQDeviceGroup&)>& uninstall,
                      const std::function<void(TRQError&)>& onError)
{
    if (install)
        for (const TRQDeviceGroup& group : changes.Install) {
            try {
                install(group);
            } catch (...) {
                Report(onError, "InstallDevice", group);
            }
        }
    if (uninstall)
        for (const TRQDeviceGroup& group : changes.Uninstall) {
            try {
                uninstall(group);
            } catch (...) {
                Report(onError, "UninstallDevice", group);
            }
        }
}
