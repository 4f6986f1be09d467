// The program settings that the processing model reads: integers of the
// post-processing filters and texts of the program-wide settings store.
#pragma once

#include <string>

// Integer value of that name under the program's settings key plus
// "\PostProcessing\Filters" in the local-machine hive; 0 when missing or when
// the registry is disabled.
int ReadPostProcessingFilterSetting(const std::string& name);

// Text stored under section + "\" + key in the program-wide settings store;
// false (value = defaultValue) when there is none.
bool ReadProgramSettingText(const std::string& section, const std::string& key, const std::string& defaultValue,
                            std::string& value);
