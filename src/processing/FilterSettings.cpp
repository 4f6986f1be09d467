/*
 * Reads a filter number from the machine's registry branch and a text from the XML program
 * settings, each with a fallback.
 */
#include "processing/FilterSettings.h"

#include "settings/IniWrapper.h"
#include "settings/RQRegistry.h"

int ReadPostProcessingFilterSetting(const std::string& name)
{
    TRQRegistry& registry = GetRQRegistry();
    // A disabled registry, a failed read and a stored 0 all give 0.
    if (registry.Disabled)
        return 0;
    int value = 0;
    if (!registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine,
                                   registry.GetRootKeyPath(0) + "\\PostProcessing\\Filters", name, value))
        return 0;
    return value;
}

bool ReadProgramSettingText(const std::string& section, const std::string& key, const std::string& defaultValue,
                            std::string& value)
{
    // Set first, so the caller has the default even when no settings object is available and false
    // is returned.
    value = defaultValue;
    TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml);
    if (!settings.IsValid())
        return false;
    return settings->ReadString(section, key, value, defaultValue);
}
