#pragma once
// The entry points of the sensors' device-communication library that the
// ZORV source calls, and a simulated library of the project's own (the real
// one does not exist on this platform): per device type a gain file blob and
// its value type, and the answer of the release.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ZorvPropertyValue {
    std::uint32_t Reserved = 0;
    std::uint32_t Type = 0;
    std::uint32_t Size = 0;
    void* Data = nullptr;
};

// (text, buffer, buffer length) -> length
using TZorvTranslator = std::int32_t (*)(const char* text, char* buffer, std::int32_t length);
// (device type, gain-file id, path) -> 1 installed, -1 not
using TZorvGainFileQuery = std::int32_t (*)(std::int32_t deviceType, const char* id, const char* path);

constexpr std::int32_t kZorvPropertyGainFile = 1025;

class IZorvLibrary {
public:
    virtual ~IZorvLibrary() = default;
    virtual std::int32_t ReleaseZorv() = 0;
    // value is set to null first; 0 on success.
    virtual std::int32_t ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                               ZorvPropertyValue** value) = 0;
    virtual std::int32_t ZorvFree(ZorvPropertyValue* value) = 0;
    virtual std::int32_t ZorvSetGetGainFile(TZorvGainFileQuery callback) = 0;
    virtual std::int32_t ZorvSetTranslator(TZorvTranslator callback) = 0;
};

class CSimulatedZorvLibrary : public IZorvLibrary {
public:
    struct sGainFile {
        std::uint32_t Type = 8;
        std::vector<std::uint8_t> Bytes;
        // Reported size when it differs from the bytes (a broken library).
        std::int64_t ReportedSize = -1;
    };
    std::int32_t ReleaseZorv() override { return ReleaseAnswer; }
    std::int32_t ZorvGetDeviceProperty(std::int32_t deviceType, std::int32_t property,
                                       ZorvPropertyValue** value) override;
    std::int32_t ZorvFree(ZorvPropertyValue* value) override;
    std::int32_t ZorvSetGetGainFile(TZorvGainFileQuery callback) override
    {
        GainFileQuery = callback;
        return 0;
    }
    std::int32_t ZorvSetTranslator(TZorvTranslator callback) override
    {
        Translator = callback;
        return 0;
    }

    std::map<std::int32_t, sGainFile> GainFiles;
    std::int32_t ReleaseAnswer = 0;
    std::int32_t ReadError = 0;
    TZorvGainFileQuery GainFileQuery = nullptr;
    TZorvTranslator Translator = nullptr;
    int FreedValues = 0;
    int LiveValues = 0;
};
