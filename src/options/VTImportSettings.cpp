/*
 * Moves the dialog's two text settings to and from the saver and reports option changes through
 * ApplyOption.
 */
#include "options/VTImportSettings.h"

void TRQVTImportSettings::SetEnabledOptions(std::uint8_t set)
{
    if (set == EnabledOptions)
        return;
    EnabledOptions = set;
    // All three controls are reported, even unchanged ones: set 5 gives (0, true), (1, false), (2,
    // true).
    if (ApplyOption)
        for (int bit = 0; bit < 3; ++bit)
            ApplyOption(bit, (set & (1u << bit)) != 0);
}

bool TRQVTImportSettings::LoadSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    // Copies serve as defaults because the fields themselves receive the results.
    const std::string dir = DefaultDir, extension = DefaultFileExtension;
    const bool first = Saver->ReadString(SettingsPath, "DefaultDir", DefaultDir, dir);
    // Read before the results are combined, so a failed first read does not skip it.
    const bool second = Saver->ReadString(SettingsPath, "DefaultFileExtension", DefaultFileExtension, extension);
    return first && second;
}

bool TRQVTImportSettings::SaveSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    const bool first = Saver->WriteString(SettingsPath, "DefaultDir", DefaultDir);
    const bool second = Saver->WriteString(SettingsPath, "DefaultFileExtension", DefaultFileExtension);
    return first && second;
}
