/*
 * Forwards each question to the application information, the registry settings or the translator
 * and keeps no copy of the answer, so every call asks the source again.
 */
#include "metadata/SettingsBridge.h"

#include "settings/AppInfo.h"
#include "settings/RQRegistry.h"
#include "settings/Translator.h"

bool IsQuentarEditionRunning()
{
    return GetRQAppInfo().IsQuentar;
}

bool IsDeviceBrandShown(TDeviceBrand brand)
{
    const TRQAppInfo& info = GetRQAppInfo();
    switch (brand)
    {
    case dbOstrel: return info.ShowOstrelDevices;
    case dbHalvik: return info.ShowHalvikDevices;
    case dbLomvar: return info.ShowLomvarDevices;
    case dbVendral: return info.ShowVendralDevices;
    }
    // Reached by a value cast from outside the four enumerators; such a brand counts as not shown.
    return false;
}

int GetSliceThicknessOverride(int thickness)
{
    const TRQRegistry& registry = GetRQRegistry();
    switch (thickness)
    {
    case 0: return registry.Get3DSliceThicknessMinimumOverride();
    case 1: return registry.Get3DSliceThicknessModerateOverride();
    case 2: return registry.Get3DSliceThicknessThickOverride();
    case 3: return registry.Get3DSliceThicknessMaximumOverride();
    // A thickness such as -1 or 4 gives the same 0 as an unset override, so callers cannot tell
    // the two apart.
    default: return 0;
    }
}

std::string TranslateText(const std::string& text)
{
    return Translate(text);
}
