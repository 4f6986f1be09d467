#pragma once
// Per device model (TRQXrayModality 0..49): the five look-up-table presets a
// newly opened image gets (contrast, brightness, gamma, windowing priority,
// and which preset is active), the pixel-average limit of the originality
// check and the ordered list of automatic image operations, with their two
// XML forms "default_image_settings" and "auto_operations".

#include "options/OptionsTypes.h"

#include <array>
#include <string>
#include <vector>

// Stored words and display texts of presets and automatic operations.
// The preset's word ("linear", "log", "higheq", "medeq", "loweq"); empty for another value.
std::string ImagePresetTypeToAnsiString(TRQImagePresetType type);
// Case-insensitive; on no match type becomes 0 and the answer is false.
bool AnsiStringToImagePresetType(const std::string& text, TRQImagePresetType& type);
// The stored word of an operation 0..16; empty and false otherwise (17 has none).
bool AutoOperationToText(TRQImageAutoOperation operation, std::string& text);
std::string AutoOperationToText(TRQImageAutoOperation operation);
// The operation of a stored word (case-insensitive, first match).
bool TextToAutoOperation(const std::string& text, TRQImageAutoOperation& operation);
// The text the image defaults form lists (0..17; empty otherwise).
std::string AutoOperationDisplayText(TRQImageAutoOperation operation);
// Whether the operation may run automatically in this edition.
bool IsAllowedAutoOperation(TRQImageAutoOperation operation);

class TRQImageDefaultTables {
public:
    struct TPreset {
        int Contrast = 0;
        int Brightness = 50;
        double Gamma = 1.0;
        TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
        bool operator==(const TPreset&) const = default;
    };
    struct TModel {
        std::array<TPreset, kImagePresetCount> Presets{};
        TRQImagePresetType ActivePreset = 0;
        int PixelAverageLimit = 200;
        std::vector<TRQImageAutoOperation> AutoOperations;
        bool operator==(const TModel&) const = default;
    };

    TRQImageDefaultTables() = default;

    static bool IsValidModality(int modality) { return modality >= 0 && modality < kXrayModalityCount; }
    static bool IsValidPreset(int preset) { return preset >= 0 && preset < kImagePresetCount; }

    // The model's record; throws std::out_of_range for a model outside 0..49.
    const TModel& Model(int modality) const;
    TModel& Model(int modality);
    // The preset record; throws std::out_of_range for indexes outside 0..49 or 0..4.
    const TPreset& Preset(int modality, int preset) const;
    TPreset& Preset(int modality, int preset);

    // "default_image_settings": every model and preset, always.
    std::string CreateImageDefaultsString() const;
    // An empty text changes nothing; unknown models and preset types are
    // skipped; missing or unreadable values take their defaults.
    void ReadImageDefaultsFromString(const std::string& text);
    // "auto_operations": only models with at least one written operation;
    // the empty text when there is none.
    std::string CreateAutoOpsString() const;
    // Empties every list first; keeps known, allowed operations of known models.
    void ReadAutoOpsFromString(const std::string& text);

    bool operator==(const TRQImageDefaultTables&) const = default;

private:
    std::array<TModel, kXrayModalityCount> Models{};
};
