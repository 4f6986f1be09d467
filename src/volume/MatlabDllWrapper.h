#pragma once
// The runner of one processing step: loads the step's program, starts it
// once, runs one of its entry points per execution on a worker thread with a
// list of texts as arguments, watches the handshake files the step writes
// into the output folder (progress, ready, error report; the runner writes
// the cancel file), lets the user or the owner cancel, and turns the outcome
// into a result code, log records and error records.
//
// A concrete step derives from the runner and supplies the entry point
// names, the arguments, its input files and the reading of its results.
// Executions run under the modal progress dialog when one is offered and
// ShowProgressWindow is set, otherwise in a blocking poll loop.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/processing/ProcessingProgram.h"
#include "settings/RQError.h"
#include "volume/MatlabManager.h"
#include "volume/ProcessingErrorLog.h"
#include "volume/ProcessingProgressPort.h"

enum TZQMMatlabExecResult : unsigned char
{
    merNone = 0,
    merSuccess = 1,
    merCancel = 2,
    merInitError = 3,
    merError = 4,
    merException = 5,
};

// One resolved execution entry point: the name the program exports.
struct TZQMMatlabDllExecFuncInfo
{
    std::string Name;
};

// Runs one entry point of the step's program: its arguments become runtime
// texts, the program's answer a logical. Created without running; Resume
// starts it. The destructor waits for a started worker.
class TZQMMatlabDllWrapperThread
{
public:
    using TOutput = std::function<void(const std::string&)>;
    TZQMMatlabDllWrapperThread(TZQMMatlabManager& manager, const platform::ProcessingProgram* program,
                               const std::string& function, const std::vector<std::string>& arguments,
                               TOutput output, platform::ProcessingRunLimits limits);
    ~TZQMMatlabDllWrapperThread();
    TZQMMatlabDllWrapperThread(const TZQMMatlabDllWrapperThread&) = delete;
    TZQMMatlabDllWrapperThread& operator=(const TZQMMatlabDllWrapperThread&) = delete;

    void Resume();
    bool IsStarted() const { return started; }
    TZQMMatlabExecResult GetResult() const;
    // Asks the running program to stop; it is ended when it has not
    // stopped within the grace period.
    void RequestStop() { stop = true; }

private:
    void Execute();
    void SetResult(TZQMMatlabExecResult value);

    TZQMMatlabManager& manager;
    const platform::ProcessingProgram* program;
    std::string function;
    std::vector<std::string> arguments;
    TOutput output;
    platform::ProcessingRunLimits limits;
    std::atomic<bool> stop{false};
    bool started = false;
    TZQMMatlabExecResult result = merNone;
    mutable std::shared_mutex lock;
    std::thread thread;
};

class TZQMMatlabDllWrapper
{
public:
    explicit TZQMMatlabDllWrapper(TZQMMatlabManager* manager = nullptr);
    virtual ~TZQMMatlabDllWrapper();
    TZQMMatlabDllWrapper(const TZQMMatlabDllWrapper&) = delete;
    TZQMMatlabDllWrapper& operator=(const TZQMMatlabDllWrapper&) = delete;

    // ---- Configuration ----
    const std::string& GetExecutableName() const { return ExecutableName; }
    // Refused with an error once the program is loaded.
    void SetExecutableName(const std::string& name);
    // Folder of the handshake files; file paths are folder + prefix + name.
    std::string OutputDirectory;
    bool ShowProgressWindow = false;
    int PollInterval = 200;
    int ProgressEventInterval = 0;
    // Time a cancelled program has to stop by itself before it is ended.
    int CancelGracePeriod = 10000;
    // Makes the progress dialog; without one the poll loop runs instead.
    TZQMProgressDialogFactory ProgressDialogFactory;

    std::function<void(TZQMMatlabDllWrapper* sender, int percent)> OnProgress;
    std::function<void(TZQMMatlabDllWrapper* sender, bool& cancel)> OnCheckCancel;
    // Every error and log record; without a handler they are logged silently.
    std::function<void(TZQMMatlabDllWrapper* sender, TRQError& error)> OnError;

    // ---- Operations ----
    bool DoExecute();
    bool InitializeDll();
    bool InitializeDllExecution();
    bool FinalizeDllExecution();
    bool FinalizeDll();
    bool CancelExecute();

    TZQMMatlabExecResult GetExecutionResult() const { return ExecutionResult; }
    const std::vector<TZQMMatlabDllExecFuncInfo>& GetFunctionList() const { return FunctionList; }
    bool IsDllInitialized() const { return DllInitialized; }
    bool IsExecutionInitialized() const { return ExecutionInitialized; }
    bool IsRuntimeAcquired() const { return RuntimeAcquired; }
    // The run's log file while an execution runs, else empty.
    std::string GetLogPath() const;

    void DoError(TRQError& error);
    void LogMessage(const std::string& function, const std::string& message);

    std::string ProgressFileName() { return OutputDirectory + Prefix() + "Progress.msg"; }
    std::string ErrorFileName() { return OutputDirectory + Prefix() + "Error.xml"; }
    std::string CancelFileName() { return OutputDirectory + Prefix() + "Cancel.msg"; }
    std::string ReadyFileName() { return OutputDirectory + Prefix() + "Ready.msg"; }
    std::string LogFileName() { return OutputDirectory + Prefix() + "Matlab.log"; }

protected:
    // ---- What the concrete step supplies ----
    virtual void GetFilePrefix(std::string& prefix) = 0;
    virtual void GetProgressTexts(std::string& initText, std::string& executeText) = 0;
    virtual void GetInitializationFunctionNames(std::string& initName, std::string& terminateName) = 0;
    virtual void GetExecutionFunctionNames(std::vector<std::string>& names) = 0;
    virtual void GetDescription(std::string& description) = 0;
    virtual void GetExecutionArguments(std::vector<std::string>& arguments, std::string& functionName) = 0;
    virtual bool PrepareExecution() = 0;
    virtual bool HandleExecutionFailure(bool& handled) = 0;
    virtual bool ProcessResults() = 0;
    virtual TRQError MakeError(const std::string& message, const std::string& function, const std::string& details);

    // The error report of the last run (details of a failed run).
    std::string ReadErrorReport();

private:
    std::string Prefix();
    void ExecuteThread();
    void CheckProgress();
    void CheckCancelRequest();
    void CheckThreadFinished();
    void Output(const std::string& text);
    void SetLogPath(const std::string& path);
    void ReportResult();

    std::string ExecutableName;
    TZQMMatlabManager& Manager;
    bool DllInitialized = false;
    bool ExecutionInitialized = false;
    bool RuntimeAcquired = false;
    TZQMMatlabExecResult ExecutionResult = merNone;
    int LastProgress = -1;
    std::chrono::steady_clock::time_point LastProgressTime;
    std::chrono::steady_clock::time_point NextCheck;
    platform::ProcessingProgram Program;
    std::string InitializeFunction;
    std::string TerminateFunction;
    std::vector<TZQMMatlabDllExecFuncInfo> FunctionList;
    std::unique_ptr<TZQMMatlabDllWrapperThread> Thread;
    IZQMProgressDialog* Form = nullptr;
    TProcessingRunLog RunLog;
};
