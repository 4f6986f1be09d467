/*
 * Reads the volume tools' settings from the local machine branch of the registry and picks the
 * folder for debug dumps. Each reader passes the registry's root key path and a value name, and
 * falls back to a default when the read fails, so callers need no error handling.
 */
#include "volume/VolumeRegistryValues.h"

#include "coretal/TextConversions.h"

#include "settings/RQRegistry.h"

#include <cstdlib>

namespace {

}  // namespace

int GetDisplayActiveLocationType(const TRQRegistry& registry)
{
    int value = 0;
    if (!registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0),
                                   "DisplayActiveLocationInSliceImage", value)) {
        return 0;
    }
    // Out-of-range numbers count as unset: a stored 3 or -1 gives 0.
    return value == 1 || value == 2 ? value : 0;
}

int GetDisplayActiveLocationType() { return GetDisplayActiveLocationType(GetRQRegistry()); }

unsigned char SliceInterpolationMethodOf(const std::string& value, unsigned char stored)
{
    const std::string trimmed = TrimWhiteSpace(value);
    if (trimmed == "LinearInterpolation") {
        return 0;
    }
    if (trimmed == "CubicSplineInterpolation") {
        return 1;
    }
    // An unknown or misspelled keyword leaves the caller's present method in force, just as a
    // missing value does.
    return stored;
}

unsigned char ReadSliceInterpolationMethod(const TRQRegistry& registry, unsigned char stored)
{
    std::string value;
    if (!registry.ReadStringValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0),
                                  "VTSliceInterpolationMethod", value)) {
        return stored;
    }
    return SliceInterpolationMethodOf(value, stored);
}

std::string ReadDebugFileName(const TRQRegistry& registry, const std::string& valueName)
{
    std::string value;
    if (!registry.ReadStringValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0), valueName,
                                  value)) {
        return std::string();
    }
    return value;
}

std::string DebugDumpFolder()
{
    // A variable that is set but empty is passed over like an unset one, so the next choice
    // applies.
    if (const char* config = std::getenv("QUENTARLITE_CONFIG_DIR"); config && *config) {
        return std::string(config) + "/debug";
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
        return std::string(cache) + "/QuentarLite/debug";
    }
    // Without HOME the path becomes relative to the current directory.
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.cache/QuentarLite/debug";
}
