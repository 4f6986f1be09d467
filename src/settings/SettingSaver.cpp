#include "settings/SettingSaver.h"

#include "settings/IniWrapper.h"
#include "settings/TypedSettings.h"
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
    return settings_text::ReadFloatVia(*this, section, key, value, defaultValue);
}

bool TRQCustomSettingSaver::ReadCurrency(const std::string& section, const std::string& key, std::int64_t& value,
                                         std::int64_t defaultValue)
{
    return settings_text::ReadCurrencyVia(*this, section, key, value, defaultValue);
}

bool TRQCustomSettingSaver::ReadHexInteger(const std::string& section, const std::string& key, int& value,
                                           int defaultValue)
{
    return settings_text::ReadHexIntegerVia(*this, section, key, value, defaultValue);
}

bool TRQCustomSettingSaver::ReadSizeInfo(const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                                         const TRQSizeInfo& defaultValue)
{
    return settings_text::ReadSizeInfoVia(*this, section, prefix, value, defaultValue);
}

bool TRQCustomSettingSaver::ReadToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                                TRQToolbarSizeInfo& value, const TRQToolbarSizeInfo& defaultValue)
{
    return settings_text::ReadToolbarSizeInfoVia(*this, section, prefix, value, defaultValue, false);
}

bool TRQCustomSettingSaver::ReadPoint(const std::string& section, const std::string& prefix, TPoint& value,
                                      const TPoint& defaultValue)
{
    bool ok = ReadInteger(section, prefix + "_x", value.X, defaultValue.X);
    ok = ReadInteger(section, prefix + "_y", value.Y, defaultValue.Y) && ok;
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
    return settings_text::WriteSizeInfoVia(*this, section, prefix, value);
}

bool TRQCustomSettingSaver::WriteToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                                 const TRQToolbarSizeInfo& value)
{
    return settings_text::WriteToolbarSizeInfoVia(*this, section, prefix, value, false);
}

bool TRQCustomSettingSaver::WritePoint(const std::string& section, const std::string& prefix, const TPoint& value)
{
    bool ok = WriteInteger(section, prefix + "_x", value.X);
    ok = WriteInteger(section, prefix + "_y", value.Y) && ok;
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
