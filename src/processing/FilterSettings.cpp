#include "processing/FilterSettings.h"

int ReadPostProcessingFilterSetting(const std::string& /*name*/)
{
    return 0;
}

bool ReadProgramSettingText(const std::string& /*section*/, const std::string& /*key*/,
                            const std::string& defaultValue, std::string& value)
{
    value = defaultValue;
    return false;
}
