#pragma once
// The settings and results of the diagnostic test tools: three checks that
// repeat at a fixed interval (the database's free space, read access and
// write access to a chosen file), each with its own settings and counters.

#include <cstdint>
#include <string>

#include "settings/DateTimeConv.h"

// The test kinds; 0 is no test.
enum TRQTestKind : std::uint8_t {
    rqtkNone = 0,
    rqtkDatabaseSpace = 1,
    rqtkFileReadAccess = 2,
    rqtkFileWriteAccess = 3,
};
inline constexpr int kTestKindCount = 3;

// The settings every kind has, and those of one kind.
struct TRQTestSettings {
    std::int32_t PollInterval = 1000;  // milliseconds
    bool StopOnError = false;
    std::string LogFile;
    bool LogSuccessfulQueries = false;
    bool LogFailedQueries = true;
    // Database space only.
    bool LogIfSpaceBelow = false;
    std::int64_t SpaceLimit = 1073741824;  // bytes
    // File access only.
    std::string CheckFile;
};

struct TRQTestResults {
    std::int32_t QueriesDone = 0;
    std::int32_t SuccessfulQueries = 0;
    std::int32_t FailedQueries = 0;
    TDateTime TimeOfLastFailure = 0;
    // Database space only (bytes).
    std::int64_t CurrentSpace = 0;
    std::int64_t SmallestSpace = 0;
    std::int64_t LargestSpace = 0;
};

// The settings of a kind at their defaults: the log file is named after the
// kind in the log folder.
TRQTestSettings DefaultTestSettings(TRQTestKind kind, const std::string& logFolder);
// The log folder of the registry settings, with its closing delimiter.
std::string DefaultTestLogFolder();
// Whether any of the kind's logging settings is on.
bool IsTestLoggingOn(TRQTestKind kind, const TRQTestSettings& settings);
// The kind's name in the dialog.
const char* TestKindName(TRQTestKind kind);
