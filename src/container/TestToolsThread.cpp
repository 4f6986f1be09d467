#include "container/TestToolsThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controls/ErrorTexts.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "settings/RQError.h"
#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"

namespace {

const char* const kErrorComponent = "TRQTestToolsThread";
const char* const kErrorFunction = "ExecuteTest";

bool FileExists(const std::string& path)
{
    std::error_code code;
    return std::filesystem::is_regular_file(path, code);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

TRQTestSettings DefaultTestSettings(TRQTestKind kind, const std::string& logFolder)
{
    TRQTestSettings settings;
    switch (kind) {
    case rqtkDatabaseSpace:
        settings.LogFile = logFolder + "TestLog_DatabaseSpace.log";
        break;
    case rqtkFileReadAccess:
        settings.LogFile = logFolder + "TestLog_FileReadAccess.log";
        break;
    case rqtkFileWriteAccess:
        settings.LogFile = logFolder + "TestLog_FileWriteAccess.log";
        break;
    default:
        break;
    }
    return settings;
}

std::string DefaultTestLogFolder()
{
    std::string folder = GetRQRegistry().GetLogFolder();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder;
}

bool IsTestLoggingOn(TRQTestKind kind, const TRQTestSettings& settings)
{
    return settings.LogSuccessfulQueries || settings.LogFailedQueries ||
           (kind == rqtkDatabaseSpace && settings.LogIfSpaceBelow);
}

const char* TestKindName(TRQTestKind kind)
{
    switch (kind) {
    case rqtkDatabaseSpace:
        return "Database space polling";
    case rqtkFileReadAccess:
        return "File read access polling";
    case rqtkFileWriteAccess:
        return "File write access polling";
    default:
        return "";
    }
}

std::string TestCheckErrorText(const std::exception_ptr& failure)
{
    TRQError error;
    try {
        std::rethrow_exception(failure);
    } catch (const eExcptAnyWithDescStack& e) {
        error = TRQError(e, 2, kErrorComponent, kErrorFunction, "", true);
    } catch (const eExcptAny& e) {
        error = TRQError(e, 2, kErrorComponent, kErrorFunction, "", true);
    } catch (...) {
        error = TRQError("Unknown exception.", 2, kErrorComponent, kErrorFunction, "", true);
    }
    std::string message;
    std::string details;
    GetErrorTexts(error, message, details);
    return IndentLines(TrimText(message + "\r\n" + details), 4);
}

TRQTestToolsThread::TRQTestToolsThread(TRQTestKind kind, std::shared_ptr<IRQMainThreadInvoker> invoker)
    : Kind(kind), Invoker(std::move(invoker))
{
    std::string folder = DefaultTestLogFolder();
    for (int k = 1; k <= kTestKindCount; ++k) {
        Settings[k - 1] = DefaultTestSettings(static_cast<TRQTestKind>(k), folder);
    }
}

TRQTestToolsThread::~TRQTestToolsThread()
{
    StopPolling();
    if (Thread.joinable()) {
        Thread.join();
    }
}

bool TRQTestToolsThread::StartPolling()
{
    if (Running || Started || Kind < rqtkDatabaseSpace || Kind > rqtkFileWriteAccess) {
        return false;
    }
    const TRQTestSettings& settings = Settings[Kind - 1];
    LogFile.clear();
    if (IsTestLoggingOn(Kind, settings) && !settings.LogFile.empty()) {
        // Opened (or created) and closed again: a file that cannot be opened
        // means a test without a log.
        std::fstream file(settings.LogFile, std::ios::in | std::ios::out | std::ios::binary);
        if (!file.is_open()) {
            file.open(settings.LogFile, std::ios::out | std::ios::binary | std::ios::app);
        }
        if (file.is_open()) {
            LogFile = settings.LogFile;
        }
    }
    Started = true;
    Running = true;
    Thread = std::thread([this] { Execute(); });
    return true;
}

bool TRQTestToolsThread::StopPolling()
{
    if (Running) {
        {
            std::lock_guard<std::mutex> lock(PauseMutex);
            Terminated = true;
        }
        PauseWake.notify_all();
        Invoker->WaitServing([this] { return !Running; });
    }
    if (!Running && Thread.joinable()) {
        Thread.join();
    }
    return !Running;
}

void TRQTestToolsThread::Execute()
{
    switch (Kind) {
    case rqtkDatabaseSpace:
        RunDatabaseSpace();
        break;
    case rqtkFileReadAccess:
        RunFileAccess(false);
        break;
    case rqtkFileWriteAccess:
        RunFileAccess(true);
        break;
    default:
        break;
    }
    if (StoppedOnError) {
        CallOnMainThread([this] {
            if (OnStoppedOnError) {
                OnStoppedOnError(this, Kind);
            }
        });
    }
    Running = false;
    Invoker->Notify();
}

void TRQTestToolsThread::CallOnMainThread(const std::function<void()>& call) { Invoker->Invoke(call); }

void TRQTestToolsThread::Pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(PauseMutex);
    PauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return Terminated.load(); });
}

void TRQTestToolsThread::Log(const std::string& message) const
{
    if (!LogFile.empty()) {
        AppendLogLine(LogFile, message, NowDateTime());
    }
}

void TRQTestToolsThread::AppendLogLine(const std::string& file, const std::string& message, TDateTime now)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(now, hour, minute, second, msec);
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", msec % 1000);
    std::string line = DateTimeToIsoText(now) + "." + millis + " - " + message;
    std::fstream out;
    if (FileExists(file)) {
        out.open(file, std::ios::in | std::ios::out | std::ios::binary);
        if (!out.is_open()) {
            return;
        }
        out.seekp(0, std::ios::end);
        if (out.tellp() > 0) {
            line = "\r\n" + line;
        }
    } else {
        out.open(file, std::ios::out | std::ios::binary);
        if (!out.is_open()) {
            return;
        }
    }
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void TRQTestToolsThread::RunDatabaseSpace()
{
    const TRQTestSettings& settings = Settings[rqtkDatabaseSpace - 1];
    TRQTestResults& results = Results[rqtkDatabaseSpace - 1];
    while (!Terminated) {
        bool success = false;
        std::int64_t freeSpace = 0;
        std::string error;
        CallOnMainThread([&] {
            success = false;
            freeSpace = 0;
            error.clear();
            if (OnQueryDatabaseSpace) {
                OnQueryDatabaseSpace(this, freeSpace, error, success);
            }
        });
        ++results.QueriesDone;
        if (success) {
            results.CurrentSpace = freeSpace;
            if (results.SuccessfulQueries == 0) {
                results.SmallestSpace = freeSpace;
                results.LargestSpace = freeSpace;
            } else {
                results.SmallestSpace = std::min(results.SmallestSpace, freeSpace);
                results.LargestSpace = std::max(results.LargestSpace, freeSpace);
            }
            ++results.SuccessfulQueries;
            if (settings.LogSuccessfulQueries) {
                Log("Database space queried successfully. Free space: " + FormatByteSize(freeSpace) + ".");
            }
            if (settings.LogIfSpaceBelow && freeSpace < settings.SpaceLimit) {
                Log("WARNING: Database space below warning limit (" + FormatByteSize(settings.SpaceLimit) +
                    "). Free space: " + FormatByteSize(freeSpace) + ".");
            }
        } else {
            ++results.FailedQueries;
            results.TimeOfLastFailure = NowDateTime();
            if (settings.LogFailedQueries) {
                Log("ERROR: Database space could not be queried. Error message:\r\n" + IndentLines(TrimText(error), 4));
            }
            if (settings.StopOnError) {
                StoppedOnError = true;
                Terminated = true;
            }
        }
        if (!Terminated) {
            CallOnMainThread([this] {
                if (OnProgress) {
                    OnProgress(this, Kind);
                }
            });
            Pause(settings.PollInterval);
        }
    }
}

void TRQTestToolsThread::RunFileAccess(bool write)
{
    const TRQTestSettings& settings = Settings[Kind - 1];
    TRQTestResults& results = Results[Kind - 1];
    const std::string& path = settings.CheckFile;
    while (!Terminated) {
        std::string error;
        bool success = true;
        bool wasReadOnly = false;
        bool restoreReadOnly = false;
        try {
            if (write && FileExists(path) && IsFileReadOnly(path, wasReadOnly) && wasReadOnly) {
                restoreReadOnly = true;
                SetFileReadOnly(path, false);
            }
            CheckFileAccess(path.c_str(), write ? (kFileAccessWrite | kFileAccessCreate) : kFileAccessRead);
        } catch (...) {
            success = false;
            error = TestCheckErrorText(std::current_exception());
        }
        if (restoreReadOnly) {
            try {
                SetFileReadOnly(path, true);
            } catch (...) {
            }
        }
        ++results.QueriesDone;
        if (success) {
            ++results.SuccessfulQueries;
            if (settings.LogSuccessfulQueries) {
                Log(std::string(write ? "Write" : "Read") + " access to file " + Quoted(path) + " is available.");
            }
        } else {
            ++results.FailedQueries;
            results.TimeOfLastFailure = NowDateTime();
            if (settings.LogFailedQueries) {
                Log(std::string("ERROR: No ") + (write ? "write" : "read") + " access to file " + Quoted(path) +
                    ". Error message:\r\n" + error);
            }
            if (settings.StopOnError) {
                StoppedOnError = true;
                Terminated = true;
            }
        }
        if (!Terminated) {
            CallOnMainThread([this] {
                if (OnProgress) {
                    OnProgress(this, Kind);
                }
            });
            Pause(settings.PollInterval);
        }
    }
}
