#pragma once
// The settings and option state of the tomography import file dialog: the
// folder it starts in, the extension it proposes and which of its three
// option controls are enabled.

#include "settings/SettingSaver.h"

#include <cstdint>
#include <functional>
#include <string>

class TRQVTImportSettings {
public:
    std::string SettingsPath;
    TRQSettingSaverPtr Saver;
    std::string DefaultDir;
    std::string DefaultFileExtension;

    // Applies a changed set (bit n enables option control n); an equal set
    // changes nothing.
    void SetEnabledOptions(std::uint8_t set);
    std::uint8_t GetEnabledOptions() const { return EnabledOptions; }
    std::function<void(int index, bool enabled)> ApplyOption;

    // Reads "DefaultDir", then "DefaultFileExtension" below the settings
    // path (the current values are the defaults); true when both are stored.
    bool LoadSettings();
    // Writes both back below the settings path; false without a path or
    // saver, or when a write fails.
    bool SaveSettings();

private:
    std::uint8_t EnabledOptions = 0;
};
