#pragma once
// The worker of the diagnostic test tools: repeats one check at the kind's
// poll interval until it is stopped (or stops itself after a failure with
// "Stop on error"), counts the outcomes and writes a time-stamped line per
// check into the kind's log file. The space query, the progress and the
// stop-on-error notice run on the main thread while the worker waits.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "container/TestToolsTypes.h"
#include "settings/MainThreadInvoker.h"

class TRQTestToolsThread {
public:
    explicit TRQTestToolsThread(TRQTestKind kind,
                                std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    // Stops a running test and waits for it.
    ~TRQTestToolsThread();
    TRQTestToolsThread(const TRQTestToolsThread&) = delete;
    TRQTestToolsThread& operator=(const TRQTestToolsThread&) = delete;

    // Settings and results by kind (index kind - 1); only the worker's own
    // kind is used. Read the results on the main thread inside OnProgress.
    TRQTestSettings Settings[kTestKindCount];
    TRQTestResults Results[kTestKindCount];

    TRQTestKind GetKind() const { return Kind; }
    // Opens the log file of its kind and starts the test; false while it
    // runs or after it ran once.
    bool StartPolling();
    // Ends a running test and waits, serving the main thread's queued calls,
    // until it has ended; true when it is not running.
    bool StopPolling();
    bool IsRunning() const { return Running; }
    bool IsStoppedOnError() const { return StoppedOnError; }
    // The log file in use; empty when the test runs without a log.
    const std::string& GetLogFile() const { return LogFile; }

    // Main-thread events. The query answers the free space in bytes and
    // success, or an error text.
    std::function<void(TRQTestToolsThread* sender, TRQTestKind kind)> OnProgress;
    std::function<void(TRQTestToolsThread* sender, std::int64_t& freeSpace, std::string& error, bool& success)>
        OnQueryDatabaseSpace;
    std::function<void(TRQTestToolsThread* sender, TRQTestKind kind)> OnStoppedOnError;

    // Appends "date time.mmm - message" to the file, a CR LF before it when
    // the file is not empty; a line that cannot be written is lost.
    static void AppendLogLine(const std::string& file, const std::string& message, TDateTime now);

private:
    void Execute();
    void RunDatabaseSpace();
    void RunFileAccess(bool write);
    void Log(const std::string& message) const;
    // Waits for the poll interval or until the test is ended.
    void Pause(int milliseconds);
    void CallOnMainThread(const std::function<void()>& call);

    TRQTestKind Kind;
    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::string LogFile;
    std::atomic<bool> Running{false};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> StoppedOnError{false};
    bool Started = false;
    std::mutex PauseMutex;
    std::condition_variable PauseWake;
    std::thread Thread;
};

// The error text of a failed check: the exception's message and details
// joined, trimmed, each line indented by four blanks.
std::string TestCheckErrorText(const std::exception_ptr& failure);
