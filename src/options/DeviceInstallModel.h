#pragma once
// The device install dialog without its window: the order of the groups,
// which groups the user's marks install or uninstall, whether a group needs
// the maker's gain files, where the gain-file installer lives, and running
// the install and uninstall calls one group at a time.

#include "controls/MessageDialogs.h"
#include "settings/RQError.h"

#include <functional>
#include <string>
#include <vector>

using TRQDeviceGroupVector = std::vector<TRQDeviceGroup>;

// Groups without devices first, then by their first device.
void SortDeviceGroups(TRQDeviceGroupVector& groups);

// A group counts as installed when one of its devices is.
bool IsGroupInstalled(const TRQDeviceGroup& group);

// The groups whose mark differs from their installed state.
struct TRQDeviceChanges {
    TRQDeviceGroupVector Install;
    TRQDeviceGroupVector Uninstall;
    bool Empty() const { return Install.empty() && Uninstall.empty(); }
};
TRQDeviceChanges DeviceChanges(const TRQDeviceGroupVector& groups, const std::vector<bool>& checked);

// A group to install needs gain files when its flag (Number) is clear and a
// device of it is no Flarix (types 16, 17) and no Pilo (18, 19) sensor.
bool NeedsGainFiles(const TRQDeviceGroup& group);
bool AnyNeedsGainFiles(const TRQDeviceGroupVector& groups);

// The gain-file installer in the program's folder: Tools/Velmora/Velmora.
std::string GainFileInstallerPath(const std::string& programFolder);

// Calls install for each group to install, then uninstall for each group to
// uninstall; a call that throws is reported through onError for its group
// and the next group follows.
void RunDeviceChanges(const TRQDeviceChanges& changes, const std::function<void(const TRQDeviceGroup&)>& install,
                      const std::function<void(const TRQDeviceGroup&)>& uninstall,
                      const std::function<void(TRQError&)>& onError);
