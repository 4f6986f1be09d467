/*
 * Maps each sensor kind to its form texts and ranges and to its own group of values in the options
 * store. Values are loaded into a plain struct for editing and go back through a single save. The
 * battery functions read the store's flags and forward clicks to its events.
 */
#include "options/SensorSettingsModel.h"

#include "settings/Translator.h"

const TRQSensorFormLayout& SensorFormLayout(TRQSensorKind kind)
{
    // Indexed by the enum value, so the rows must stay in the order Zenta, Flarix, Pilo, and kind
    // must be one of these. The 16 to 992 ranges fit their step: 992 is 62 times 16.
    static const TRQSensorFormLayout layouts[] = {
        {"ZENTA settings", "Integration time (ms)", 200, 1000, 1, 1, 10, false, true},
        {"FLARIX Settings", "Integration time (ms)", 16, 992, 16, 1, 15, true, false},
        {"PELVANE Pilo Settings", "Exposure time (ms)", 16, 992, 16, 1, 15, true, false},
    };
    return layouts[kind];
}

TRQSensorKind SensorKindOfMode(int mode)
{
    // Any mode other than the Flarix and Pilo ones selects Zenta.
    return mode == rqomFlarixSettings ? rqskFlarix : mode == rqomPiloSettings ? rqskPilo : rqskZenta;
}

TRQSensorValues LoadSensorValues(const TRQOptionsDialog& owner, TRQSensorKind kind)
{
    switch (kind) {
    case rqskFlarix:
        return {owner.GetFlarixIntegrationTime(), owner.GetFlarixTimeoutLimit(), owner.GetFlarixHighQualityEnabled()};
    case rqskPilo:
        return {owner.GetPiloIntegrationTime(), owner.GetPiloTimeoutLimit(), owner.GetPiloHighQualityEnabled()};
    default: return {owner.GetZentaIntegrationTime(), owner.GetZentaTimeoutLimit(), false};
    }
}

void SaveSensorValues(TRQOptionsDialog& owner, TRQSensorKind kind, const TRQSensorValues& values)
{
    owner.StartUpdate();
    switch (kind) {
    case rqskFlarix:
        owner.SetFlarixIntegrationTime(values.Time);
        owner.SetFlarixTimeoutLimit(values.Timeout);
        owner.SetFlarixHighQualityEnabled(values.HighQuality);
        break;
    case rqskPilo:
        owner.SetPiloIntegrationTime(values.Time);
        owner.SetPiloTimeoutLimit(values.Timeout);
        owner.SetPiloHighQualityEnabled(values.HighQuality);
        break;
    // Zenta has no quality setting: HighQuality is ignored here and loaded as false.
    default:
        owner.SetZentaIntegrationTime(values.Time);
        owner.SetZentaTimeoutLimit(values.Timeout);
        break;
    }
    owner.EndUpdate();
    // Saves after the update has ended, when all values are set.
    owner.SaveSettings();
}

TRQBatteryButtons BatteryButtonsOf(const TRQOptionsDialog& owner)
{
    return TRQBatteryButtons{owner.AllowClearBatteryWear, owner.AllowRefreshButton,
                             Translate(owner.RefreshButtonType == rbtAbort ? "Abort" : "Start")};
}

void BatteryRefreshClick(TRQOptionsDialog& owner, void* sender)
{
    // Tests the same flag that picks the caption, so click and label agree. An abort without a
    // handler does nothing and does not fall through to start.
    if (owner.RefreshButtonType == rbtAbort) {
        if (owner.OnAbortBatteryRefresh)
            owner.OnAbortBatteryRefresh(sender);
    } else if (owner.OnStartBatteryRefresh) {
        owner.OnStartBatteryRefresh(sender);
    }
}
