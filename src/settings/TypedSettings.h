#pragma once
// The typed values of the INI wrapper and of the setting savers, built on a
// store's ReadString/WriteString (and its own ReadInteger/ReadBool, whose
// rules differ between the two). Internal to this folder.

#include "settings/SizeInfo.h"
#include "settings/ValueConversions.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace settings_text {

std::string FloatText(double value);
// Currency times 10000 to the nearest integer (ties to even); false when out of range.
bool CurrencyFromFloat(double value, std::int64_t& currency);

template <class TStore>
bool ReadFloatVia(TStore& store, const std::string& section, const std::string& key, double& value,
                  double defaultValue)
{
    std::string text;
    if (store.ReadString(section, key, text, FloatText(defaultValue)) &&
        TryStrToFloatAnySeparator(text, value, defaultValue)) {
        return true;
    }
    value = defaultValue;
    return false;
}

template <class TStore>
bool ReadCurrencyVia(TStore& store, const std::string& section, const std::string& key, std::int64_t& value,
                     std::int64_t defaultValue)
{
    double number = 0;
    bool ok = store.ReadFloat(section, key, number, static_cast<double>(defaultValue) / 10000.0);
    if (!CurrencyFromFloat(number, value)) {
        value = defaultValue;
        return false;
    }
    return ok;
}

template <class TStore>
bool ReadHexIntegerVia(TStore& store, const std::string& section, const std::string& key, int& value,
                       int defaultValue)
{
    std::string text;
    if (store.ReadString(section, key, text, IntToHexText(defaultValue)) && TryParseInt(text, value)) {
        return true;
    }
    value = defaultValue;
    return false;
}

// Every key is read even after one failed; the result is then fitted.
template <class TStore>
bool ReadSizeInfoVia(TStore& store, const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                     const TRQSizeInfo& defaultValue)
{
    bool ok = store.ReadInteger(section, prefix + "Left", value.Left, defaultValue.Left);
    ok = store.ReadInteger(section, prefix + "Top", value.Top, defaultValue.Top) && ok;
    ok = store.ReadInteger(section, prefix + "Width", value.Width, defaultValue.Width) && ok;
    ok = store.ReadInteger(section, prefix + "Height", value.Height, defaultValue.Height) && ok;
    ok = store.ReadBool(section, prefix + "Maximized", value.Maximized, defaultValue.Maximized) && ok;
    ClampSizeInfo(value);
    store.FitSizeInfoToScreen(value);
    return ok;
}

// With floatHeight the floating height is read too (eight keys, else seven).
template <class TStore>
bool ReadToolbarSizeInfoVia(TStore& store, const std::string& section, const std::string& prefix,
                            TRQToolbarSizeInfo& value, const TRQToolbarSizeInfo& defaultValue, bool floatHeight)
{
    bool ok = store.ReadInteger(section, prefix + "Docking", value.Docking, defaultValue.Docking);
    ok = store.ReadInteger(section, prefix + "DockPos", value.DockPos, defaultValue.DockPos) && ok;
    ok = store.ReadInteger(section, prefix + "DockRow", value.DockRow, defaultValue.DockRow) && ok;
    ok = store.ReadInteger(section, prefix + "FloatLeft", value.FloatLeft, defaultValue.FloatLeft) && ok;
    ok = store.ReadInteger(section, prefix + "FloatTop", value.FloatTop, defaultValue.FloatTop) && ok;
    ok = store.ReadInteger(section, prefix + "FloatWidth", value.FloatWidth, defaultValue.FloatWidth) && ok;
    if (floatHeight) {
        ok = store.ReadInteger(section, prefix + "FloatHeight", value.FloatHeight, defaultValue.FloatHeight) && ok;
    }
    ok = store.ReadBool(section, prefix + "Visible", value.Visible, defaultValue.Visible) && ok;
    ClampToolbarSizeInfo(value);
    return ok;
}

template <class TStore>
bool WriteSizeInfoVia(TStore& store, const std::string& section, const std::string& prefix, const TRQSizeInfo& value)
{
    bool ok = store.WriteInteger(section, prefix + "Left", value.Left);
    ok = store.WriteInteger(section, prefix + "Top", value.Top) && ok;
    ok = store.WriteInteger(section, prefix + "Width", value.Width) && ok;
    ok = store.WriteInteger(section, prefix + "Height", value.Height) && ok;
    ok = store.WriteBool(section, prefix + "Maximized", value.Maximized) && ok;
    return ok;
}

template <class TStore>
bool WriteToolbarSizeInfoVia(TStore& store, const std::string& section, const std::string& prefix,
                             const TRQToolbarSizeInfo& value, bool floatHeight)
{
    bool ok = store.WriteInteger(section, prefix + "Docking", value.Docking);
    ok = store.WriteInteger(section, prefix + "DockPos", value.DockPos) && ok;
    ok = store.WriteInteger(section, prefix + "DockRow", value.DockRow) && ok;
    ok = store.WriteInteger(section, prefix + "FloatLeft", value.FloatLeft) && ok;
    ok = store.WriteInteger(section, prefix + "FloatTop", value.FloatTop) && ok;
    ok = store.WriteInteger(section, prefix + "FloatWidth", value.FloatWidth) && ok;
    if (floatHeight) {
        ok = store.WriteInteger(section, prefix + "FloatHeight", value.FloatHeight) && ok;
    }
    ok = store.WriteBool(section, prefix + "Visible", value.Visible) && ok;
    return ok;
}

}  // namespace settings_text
