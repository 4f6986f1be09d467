#pragma once
// Keeps track of temporary image files in one container folder, each under an
// ID with a list of custom data texts, mirrored in a tab-separated index file
// in the same folder that is rewritten whole after every change. Failures are
// reported through OnError and answered false; nothing raises.

#include "settings/DateTimeConv.h"
#include "settings/RQError.h"

#include <cstdint>
#include <string>
#include <vector>

// An index file larger than this is not read (a line takes some hundred
// bytes: this holds over a hundred thousand temporary images, where a
// capture session leaves tens).
constexpr std::uint64_t kMaxTempIndexFileBytes = std::uint64_t{16} << 20;

struct TRQTempFileInfo {
    std::string ID;
    std::string FileName;  // inside the container folder, no folder part
    std::vector<std::string> CustomData;
};

class TRQTempFileContainer {
public:
    TRQTempFileContainer();

    // Prepares the container on its folder (created when missing). With
    // readExisting an existing index file is read back; otherwise a new, empty
    // index is written.
    bool Initialize(const std::string& path, const std::string& indexFile = "TempFiles.idx",
                    bool readExisting = true);
    bool ReadIndexFile();
    bool WriteIndexFile();

    bool AddFile(const std::string& fileName, std::string& id);
    bool AddCustomData(const std::string& id, const std::string& data);
    bool AddCustomData(const std::string& id, const std::vector<std::string>& data);
    bool SetCustomData(const std::string& id, const std::vector<std::string>& data);
    bool GetCustomData(const std::string& id, std::vector<std::string>& data);
    bool DeleteFileByIndex(int index, bool keepFile);
    bool DeleteFilesOlderThan(int hours);

    int IndexOfID(const std::string& id) const;
    int IndexOfFileName(const std::string& fileName) const;

    const std::string& GetPath() const { return Path; }
    const std::string& GetIndexFile() const { return IndexFile; }
    bool IsInitialized() const { return Initialized; }
    const std::vector<TRQTempFileInfo>& GetFiles() const { return Files; }

    TRQErrorEvent OnError;
    // Makes the ID of a file added without one (a new GUID text by default).
    std::function<std::string()> NewId;
    // The current local time (the system clock by default).
    std::function<TDateTime()> Now;

private:
    void Report(const std::string& function, const std::string& message, const std::string& details);
    bool CheckCustomData(const std::string& function, const std::string& message, const std::string& id,
                         const std::vector<std::string>& data, int& index);

    std::string Path;
    std::string IndexFile = "TempFiles.idx";
    bool Initialized = false;
    std::vector<TRQTempFileInfo> Files;
};

// A new random GUID as 36 lower-case hexadecimal digits and hyphens.
std::string NewGuidText();
