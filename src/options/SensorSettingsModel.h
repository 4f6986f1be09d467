#pragma once
// The three intraoral sensor settings forms without their windows: which
// store values each edits, the track bar ranges, the Zenta battery buttons
// and the write-back in one update.

#include "options/RQOptionsDialog.h"

#include <string>

enum TRQSensorKind { rqskZenta = 0, rqskFlarix = 1, rqskPilo = 2 };

struct TRQSensorFormLayout {
    const char* Caption;
    const char* TimeLabel;
    int TimeMin, TimeMax, TimeStep;
    int TimeoutMin, TimeoutMax;
    bool HasQuality;
    bool HasBattery;
};
const TRQSensorFormLayout& SensorFormLayout(TRQSensorKind kind);

// The mode of the settings store that shows the form of a sensor.
TRQSensorKind SensorKindOfMode(int mode);

struct TRQSensorValues {
    int Time = 0;
    int Timeout = 0;
    // "Super Quality" selected.
    bool HighQuality = false;
};
TRQSensorValues LoadSensorValues(const TRQOptionsDialog& owner, TRQSensorKind kind);
// Writes the values in one update (one change report), then saves.
void SaveSensorValues(TRQOptionsDialog& owner, TRQSensorKind kind, const TRQSensorValues& values);

// The Zenta battery buttons as the store's flags give them.
struct TRQBatteryButtons {
    bool ResetEnabled = false;
    bool RefreshEnabled = false;
    // Translated "Start" or "Abort".
    std::string RefreshCaption;
};
TRQBatteryButtons BatteryButtonsOf(const TRQOptionsDialog& owner);
// The refresh button's click: the abort event while the button reads
// "Abort", the start event otherwise.
void BatteryRefreshClick(TRQOptionsDialog& owner, void* sender);
