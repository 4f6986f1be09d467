#pragma once
// Setting savers: the object through which forms and dialogs store their
// settings without knowing where they go. Sections are relative to the
// saver's root path (the settings file); every value passes through
// ReadString and WriteString as text.

#include "settings/SizeInfo.h"

#include "coretal/SafePtr.h"

#include <cstdint>
#include <string>

class TRQCustomSettingSaver {
public:
    TRQCustomSettingSaver();
    virtual ~TRQCustomSettingSaver();

    // Sets the root path when CanSetRootPath allows it.
    virtual void SetRootPath(const std::string& path);
    virtual bool CanSetRootPath(const std::string& path);
    virtual bool CanRead();
    virtual bool CanWrite();
    virtual void FitSizeInfoToScreen(TRQSizeInfo& info);
    virtual int MonitorOfSizeInfo(const TRQSizeInfo& info);
    virtual bool ReadString(const std::string& section, const std::string& key, std::string& value,
                            const std::string& defaultValue) = 0;
    virtual bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue);
    virtual bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue);
    virtual bool ReadFloat(const std::string& section, const std::string& key, double& value, double defaultValue);
    virtual bool ReadCurrency(const std::string& section, const std::string& key, std::int64_t& value,
                              std::int64_t defaultValue);
    virtual bool ReadHexInteger(const std::string& section, const std::string& key, int& value, int defaultValue);
    virtual bool ReadSizeInfo(const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                              const TRQSizeInfo& defaultValue);
    // Reads seven keys; the output's Height keeps what the caller put there.
    virtual bool ReadToolbarSizeInfo(const std::string& section, const std::string& prefix, TRQToolbarSizeInfo& value,
                                     const TRQToolbarSizeInfo& defaultValue);
    virtual bool ReadPoint(const std::string& section, const std::string& prefix, TPoint& value,
                           const TPoint& defaultValue);
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual bool WriteInteger(const std::string& section, const std::string& key, int value);
    virtual bool WriteBool(const std::string& section, const std::string& key, bool value);
    virtual bool WriteFloat(const std::string& section, const std::string& key, double value);
    virtual bool WriteCurrency(const std::string& section, const std::string& key, std::int64_t value);
    virtual bool WriteHexInteger(const std::string& section, const std::string& key, int value);
    virtual bool WriteSizeInfo(const std::string& section, const std::string& prefix, const TRQSizeInfo& value);
    virtual bool WriteToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                      const TRQToolbarSizeInfo& value);
    virtual bool WritePoint(const std::string& section, const std::string& prefix, const TPoint& value);

    const std::string& GetRootPath() const { return RootPath; }

protected:
    std::string RootPath;
};

using TRQSettingSaverPtr = CSafePtr<TRQCustomSettingSaver>;

// Stores through the program-wide XML INI wrapper.
class TRQIniWrapperSettingSaver : public TRQCustomSettingSaver {
public:
    explicit TRQIniWrapperSettingSaver(const std::string& rootPath);

    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    std::string SectionPath(const std::string& section) const;
};

// Stores nothing and hands back the defaults.
class TRQNullSettingSaver : public TRQCustomSettingSaver {
public:
    TRQNullSettingSaver();

    bool CanSetRootPath(const std::string& path) override;
    bool CanRead() override;
    bool CanWrite() override;
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
};
