#pragma once
// Section-and-key settings kept in an XML document. A settings path names the
// file and the chain of elements in one text: the file's path, then the root
// element, the section elements and the key, separated by "\" (or "/").
// Values are texts: integers in decimal, booleans "1"/"0", floating point with
// "." (read with "." or ","), hexadecimal integers as "0x" and 8 digits.
// No operation raises: a failed read gives false and the default.

#include "settings/SizeInfo.h"

#include "coretal/SafePtr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CXmlTreeNode;

enum TRQIniWrapperType { rqiwXml = 0 };

class TRQIniWrapper {
public:
    virtual ~TRQIniWrapper();

    virtual void FitSizeInfoToScreen(TRQSizeInfo& info);
    virtual bool ReadString(const std::string& section, const std::string& key, std::string& value,
                            const std::string& defaultValue) = 0;
    virtual bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue) = 0;
    virtual bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue) = 0;
    virtual bool ReadFloat(const std::string& section, const std::string& key, double& value, double defaultValue);
    // Currency values are 64-bit integers scaled by 10000.
    virtual bool ReadCurrency(const std::string& section, const std::string& key, std::int64_t& value,
                              std::int64_t defaultValue);
    virtual bool ReadHexInteger(const std::string& section, const std::string& key, int& value, int defaultValue);
    virtual bool ReadSizeInfo(const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                              const TRQSizeInfo& defaultValue);
    virtual bool ReadToolbarSizeInfo(const std::string& section, const std::string& prefix, TRQToolbarSizeInfo& value,
                                     const TRQToolbarSizeInfo& defaultValue);
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual bool WriteInteger(const std::string& section, const std::string& key, int value) = 0;
    virtual bool WriteBool(const std::string& section, const std::string& key, bool value) = 0;
    virtual bool WriteFloat(const std::string& section, const std::string& key, double value);
    virtual bool WriteCurrency(const std::string& section, const std::string& key, std::int64_t value);
    virtual bool WriteHexInteger(const std::string& section, const std::string& key, int value);
    virtual bool WriteSizeInfo(const std::string& section, const std::string& prefix, const TRQSizeInfo& value);
    virtual bool WriteToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                      const TRQToolbarSizeInfo& value);
    // Index of the monitor the placement overlaps most; -1 for none.
    virtual int MonitorOfSizeInfo(const TRQSizeInfo& info);
};

using TRQIniWrapperPtr = CSafePtr<TRQIniWrapper>;

// Supplies the document text in place of reading the file; the flag arrives true.
using TRQIniWrapperLoadHook =
    std::function<void(TRQIniWrapper* wrapper, const std::string& fileName, bool& success, std::string& text)>;
// Takes the document text in place of writing the file; the flag arrives true.
using TRQIniWrapperSaveHook =
    std::function<void(TRQIniWrapper* wrapper, const std::string& fileName, bool& success, const std::string& text)>;

class TRQXmlIniWrapper : public TRQIniWrapper {
public:
    TRQXmlIniWrapper();
    ~TRQXmlIniWrapper() override;

    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override;
    bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue) override;
    bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    bool WriteInteger(const std::string& section, const std::string& key, int value) override;
    bool WriteBool(const std::string& section, const std::string& key, bool value) override;

    // Writes the held document when it was changed; true when nothing was to do.
    bool SaveFile();
    // Saves, then forgets the file (the content stays until replaced).
    bool CloseFile();

    const std::string& GetFileName() const { return FileName; }
    bool IsModified() const { return Modified; }

    // Splits a settings path into the settings file and the element names.
    static bool SplitSettingsPath(const std::string& path, std::string& fileName, std::vector<std::string>& components,
                                  bool fileMustExist);

private:
    bool LoadFile(const std::string& fileName);
    bool ReadDocumentValue(const std::vector<std::string>& components, std::string& value);
    bool WriteFileValue(const std::string& fileName, const std::vector<std::string>& components,
                        const std::string& value);
    bool StoreDocumentValue(const std::vector<std::string>& components, const std::string& value);
    static std::string FullPath(const std::string& section, const std::string& key);

    std::string FileName;
    bool Modified = false;
    CSafePtr<CXmlTreeNode> Root;
};

TRQIniWrapperPtr GetIniWrapper(TRQIniWrapperType type);
void SetIniWrapperHooks(TRQIniWrapperSaveHook saveHook, TRQIniWrapperLoadHook loadHook);
bool SaveIniWrapper();
bool ReleaseIniWrapper();
