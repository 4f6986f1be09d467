#include "capture/ZorvLibrary.h"

#include <cstring>

std::int32_t CSimulatedZorvLibrary::ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                                          ZorvPropertyValue** value)
{
    if (!value) {
        return -1;
    }
    *value = nullptr;
    if (ReadError) {
        return ReadError;
    }
    auto it = GainFiles.find(deviceType);
    if (property != kZorvPropertyGainFile || it == GainFiles.end()) {
        return 3;
    }
    auto* v = new ZorvPropertyValue;
    v->Type = it->second.Type;
    v->Size = it->second.ReportedSize >= 0 ? static_cast<std::uint32_t>(it->second.ReportedSize)
                                           : static_cast<std::uint32_t>(it->second.Bytes.size());
    auto* data = new std::uint8_t[it->second.Bytes.size() + 1];
    std::memcpy(data, it->second.Bytes.data(), it->second.Bytes.size());
    v->Data = data;
    *value = v;
    ++LiveValues;
    return 0;
}

std::int32_t CSimulatedZorvLibrary::ZorvFree(ZorvPropertyValue* value)
{
    if (!value) {
        return 0;
    }
    delete[] static_cast<std::uint8_t*>(value->Data);
    delete value;
    ++FreedValues;
    --LiveValues;
    return 0;
}
