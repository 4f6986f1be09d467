#include "settings/SettingSaver.h"

#include "settings/IniWrapper.h"
#include "settings/ValueConversions.h"

TRQCustomSettingSaver::TRQCustomSettingSaver() = default;
TRQCustomSettingSaver::~TRQCustomSettingSaver() = default;

void TRQCustomSettingSaver::SetRootPath(const std::string& path)
{
    if (CanSetRootPath(path)) {
        RootPath = path;
    }
}

bool TRQCustomSettingSaver::CanSetRootPath(const std::string&)
{
    return RootPath.empty();
}

bool TRQCustomSettingSaver::CanRead()
{
    return !RootPath.empty();
}

bool TRQCustomSettingSaver::CanWrite()
{
    return !RootPath.empty();
}

void TRQCustomSettingSaver::FitSizeInfoToScreen(TRQSizeInfo& info)
{
    ::FitSizeInfoToScreen(info);
}

int TRQCustomSettingSaver::MonitorOfSizeInfo(const TRQSizeInfo& info)
{
    return ::MonitorOfSizeInfo(info);
}

bool TRQCustomSettingSaver::ReadInteger(const std::string& section, const std::string& key, int& value,
                                        int defaultValue)
{
    std::string text;
    if (ReadString(section, key, text, std::to_string(defaultValue)) && TryParseInt(text, value)) {
        return true;
    }
    value = defaultValue;
    return false;
}

bool TRQCustomSettingSaver::ReadBool(const std::string& section, const std::string& key, bool& value,
                                     bool defaultValue)
{
    int number = 0;
    bool ok = ReadInteger(section, key, number, defaultValue ? 1 : 0);
    value = number != 0;
    return ok;
}

bool TRQCustomSettingSaver::ReadFloat(const std::string& section, const std::string& key, double& value,
                                      double defaultValue)
{
    std::string text;
    if (ReadString(section, key, text, settings_text::FloatText(defaultValue)) &&
        TryStrToFloatAnySeparator(text, value, defaultValue)) {
        return true;
    }
    value = defaultValue;
    return false;
}

bool TRQCustomSettingSaver::ReadCurrency(const std::string& section, const std::string& key, std::int64_t& value,
                                         std::int64_t defaultValue)
{
    double number = 0;
    bool ok = ReadFloat(section, key, number, static_cast<double>(defaultValue) / 10000.0);
    if (!settings_text::CurrencyFromFloat(number, value)) {
        value = defaultValue;
        return false;
    }
    return ok;
}

bool TRQCustomSettingSaver::ReadHexInteger(const std::string& section, const std::string& key, int& value,
                                           int defaultValue)
{
    std::string text;
    if (ReadString(section, key, text, IntToHexText(defaultValue)) && TryParseInt(text, value)) {
        return true;
    }
    value = defaultValue;
    return false;
}

bool TRQCustomSettingSaver::ReadSizeInfo(const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                                         const TRQSizeInfo& defaultValue)
{
    bool ok = ReadInteger(section, prefix + "Left", value.Left, defaultValue.Left);
    ok = ReadInteger(section, prefix + "Top", value.Top, defaultValue.Top) && ok;
    ok = ReadInteger(section, prefix + "Width", value.Width, defaultValue.Width) && ok;
    ok = ReadInteger(section, prefix + "Height", value.Height, defaultValue.Height) && ok;
    ok = ReadBool(section, prefix + "Maximized", value.Maximized, defaultValue.Maximized) && ok;
    FitSizeInfoToScreen(value);
    return ok;
}

bool TRQCustomSettingSaver::ReadToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                                TRQToolbarSizeInfo& value, const TRQToolbarSizeInfo& defaultValue)
{
    bool ok = ReadInteger(section, prefix + "Docking", value.Docking, defaultValue.Docking);
    ok = ReadInteger(section, prefix + "DockPos", value.DockPos, defaultValue.DockPos) && ok;
    ok = ReadInteger(section, prefix + "DockRow", value.DockRow, defaultValue.DockRow) && ok;
    ok = ReadInteger(section, prefix + "FloatLeft", value.FloatLeft, defaultValue.FloatLeft) && ok;
    ok = ReadInteger(section, prefix + "FloatTop", value.FloatTop, defaultValue.FloatTop) && ok;
    ok = ReadInteger(section, prefix + "FloatWidth", value.Width, defaultValue.Width) && ok;
    ok = ReadBool(section, prefix + "Visible", value.Visible, defaultValue.Visible) && ok;
    return ok;
}

bool TRQCustomSettingSaver::ReadPoint(const std::string& section, const std::string& prefix, TPoint& value,
                                      const TPoint& defaultValue)
{
    bool ok = ReadInteger(section, prefix + "_x", value.x, defaultValue.x);
    ok = ReadInteger(section, prefix + "_y", value.y, defaultValue.y) && ok;
    return ok;
}

bool TRQCustomSettingSaver::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TRQCustomSettingSaver::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteInteger(section, key, value ? 1 : 0);
}

bool TRQCustomSettingSaver::WriteFloat(const std::string& section, const std::string& key, double value)
{
    return WriteString(section, key, settings_text::FloatText(value));
}

bool TRQCustomSettingSaver::WriteCurrency(const std::string& section, const std::string& key, std::int64_t value)
{
    return WriteFloat(section, key, static_cast<double>(value) / 10000.0);
}

bool TRQCustomSettingSaver::WriteHexInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, IntToHexText(value));
}

bool TRQCustomSettingSaver::WriteSizeInfo(const std::string& section, const std::string& prefix,
                                          const TRQSizeInfo& value)
{
    bool ok = WriteInteger(section, prefix + "Left", value.Left);
    ok = WriteInteger(section, prefix + "Top", value.Top) && ok;
    ok = WriteInteger(section, prefix + "Width", value.Width) && ok;
    ok = WriteInteger(section, prefix + "Height", value.Height) && ok;
    ok = WriteBool(section, prefix + "Maximized", value.Maximized) && ok;
    return ok;
}

bool TRQCustomSettingSaver::WriteToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                                 const TRQToolbarSizeInfo& value)
{
    bool ok = WriteInteger(section, prefix + "Docking", value.Docking);
    ok = WriteInteger(section, prefix + "DockPos", value.DockPos) && ok;
    ok = WriteInteger(section, prefix + "DockRow", value.DockRow) && ok;
    ok = WriteInteger(section, prefix + "FloatLeft", value.FloatLeft) && ok;
    ok = WriteInteger(section, prefix + "FloatTop", value.FloatTop) && ok;
    ok = WriteInteger(section, prefix + "FloatWidth", value.Width) && ok;
    ok = WriteBool(section, prefix + "Visible", value.Visible) && ok;
    return ok;
}

bool TRQCustomSettingSaver::WritePoint(const std::string& section, const std::string& prefix, const TPoint& value)
{
    bool ok = WriteInteger(section, prefix + "_x", value.x);
    ok = WriteInteger(section, prefix + "_y", value.y) && ok;
    return ok;
}

// ---------------------------------------------------------------------------

TRQIniWrapperSettingSaver::TRQIniWrapperSettingSaver(const std::string& rootPath)
{
    RootPath.clear();
    SetRootPath(rootPath);
}

std::string TRQIniWrapperSettingSaver::SectionPath(const std::string& section) const
{
    std::string path = RootPath + "\\" + section;
    if (path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    return path;
}

bool TRQIniWrapperSettingSaver::ReadString(const std::string& section, const std::string& key, std::string& value,
                                           const std::string& defaultValue)
{
    bool ok = false;
    if (CanRead()) {
        TRQIniWrapperPtr wrapper = GetIniWrapper(rqiwXml);
        ok = wrapper.Get() != nullptr && wrapper->ReadString(SectionPath(section), key, value, defaultValue);
    }
    if (!ok) {
        value = defaultValue;
    }
    return ok;
}

bool TRQIniWrapperSettingSaver::WriteString(const std::string& section, const std::string& key,
                                            const std::string& value)
{
    if (!CanWrite()) {
        return false;
    }
    TRQIniWrapperPtr wrapper = GetIniWrapper(rqiwXml);
    return wrapper.Get() != nullptr && wrapper->WriteString(SectionPath(section), key, value);
}

// ---------------------------------------------------------------------------

TRQNullSettingSaver::TRQNullSettingSaver() = default;

bool TRQNullSettingSaver::CanSetRootPath(const std::string&)
{
    return false;
}

bool TRQNullSettingSaver::CanRead()
{
    return true;
}

bool TRQNullSettingSaver::CanWrite()
{
    return true;
}

bool TRQNullSettingSaver::ReadString(const std::string&, const std::string&, std::string& value,
                                     const std::string& defaultValue)
{
    value = defaultValue;
    return true;
}

bool TRQNullSettingSaver::WriteString(const std::string&, const std::string&, const std::string&)
{
    return true;
}
