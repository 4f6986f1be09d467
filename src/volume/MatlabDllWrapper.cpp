#include "volume/MatlabDllWrapper.h"

#include <cstdio>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>

#include "controls/StringOperations.h"
#include "coretal/XmlTreeNode.h"
#include "volume/ProcessingErrorLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bounds of the start and end entry points (the runs themselves are bounded
// by a cancel only).
constexpr std::chrono::milliseconds kEntryTimeLimit{60000};

bool MatlabFileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

long long FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ChildText(const CXmlTreeNode& root, const char* name)
{
    const CSafePtr<CXmlTreeNode> child = root.GetChild(name, 0);
    return child.Get() ? child->GetValue() : std::string();
}

}  // namespace

// ---- Worker ----

TZQMMatlabDllWrapperThread::TZQMMatlabDllWrapperThread(TZQMMatlabManager& runtimeManager,
                                                       const platform::ProcessingProgram* processingProgram,
                                                       const std::string& functionName,
                                                       const std::vector<std::string>& argumentTexts,
                                                       TOutput outputHandler, platform::ProcessingRunLimits runLimits)
    : manager(runtimeManager), program(processingProgram), function(functionName), arguments(argumentTexts),
      output(std::move(outputHandler)), limits(runLimits)
{
}

TZQMMatlabDllWrapperThread::~TZQMMatlabDllWrapperThread()
{
    if (thread.joinable())
        thread.join();
}

void TZQMMatlabDllWrapperThread::Resume()
{
    if (started)
        return;
    started = true;
    thread = std::thread([this] { Execute(); });
    pthread_setname_np(thread.native_handle(), "TZQMMatlabDll");
}

TZQMMatlabExecResult TZQMMatlabDllWrapperThread::GetResult() const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    return result;
}

void TZQMMatlabDllWrapperThread::SetResult(TZQMMatlabExecResult value)
{
    std::unique_lock<std::shared_mutex> guard(lock);
    result = value;
}

void TZQMMatlabDllWrapperThread::Execute()
{
    std::vector<mxArray*> inputs;
    for (const std::string& text : arguments)
        inputs.push_back(manager.CreateString(text));
    TZQMMatlabExecResult outcome = merNone;
    bool logical = false;
    if (program && !function.empty() && arguments.size() >= 6 && arguments.size() <= 12) {
        try {
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < inputs.size(); ++i)
                texts.push_back(inputs[i] ? inputs[i]->text : arguments[i]);
            const platform::ProcessingRunOutcome run = program->Run(function, texts, output, &stop, limits);
            std::unique_ptr<mxArray> answer;
            if (run.kind == platform::ProcessingRunOutcome::True || run.kind == platform::ProcessingRunOutcome::False) {
                answer.reset(new mxArray);
                answer->logicals.push_back(run.kind == platform::ProcessingRunOutcome::True ? 1 : 0);
            }
            const unsigned char* logicals = answer ? manager.GetLogicals(answer.get()) : nullptr;
            if (!logicals)
                outcome = merException;
            else
                logical = logicals[0] != 0;
        } catch (...) {
            outcome = merException;
        }
    } else {
        outcome = merException;
    }
    for (mxArray* input : inputs)
        manager.DestroyArray(input);
    if (outcome == merNone)
        outcome = logical ? merSuccess : merError;
    SetResult(outcome);
}

// ---- Runner ----

TZQMMatlabDllWrapper::TZQMMatlabDllWrapper(TZQMMatlabManager* manager)
    : Manager(manager ? *manager : GetDefaultMatlabManager())
{
}

TZQMMatlabDllWrapper::~TZQMMatlabDllWrapper()
{
    if (Thread) {
        Thread->RequestStop();
        Thread.reset();
    }
    FinalizeDllExecution();
    FinalizeDll();
    if (RuntimeAcquired)
        Manager.Release();
}

void TZQMMatlabDllWrapper::SetExecutableName(const std::string& name)
{
    if (name == ExecutableName)
        return;
    if (DllInitialized) {
        TRQError error = MakeError("Matlab dll's executable name cannot be changed after initialization.",
                                   "SetExecutableName", "");
        DoError(error);
        return;
    }
    ExecutableName = name;
}

std::string TZQMMatlabDllWrapper::GetLogPath() const
{
    return RunLog.GetPath();
}

void TZQMMatlabDllWrapper::SetLogPath(const std::string& path)
{
    RunLog.SetPath(path);
}

void TZQMMatlabDllWrapper::Output(const std::string& text)
{
    RunLog.Append(text);
}

std::string TZQMMatlabDllWrapper::Prefix()
{
    std::string prefix;
    GetFilePrefix(prefix);
    return prefix;
}

TRQError TZQMMatlabDllWrapper::MakeError(const std::string& message, const std::string& function,
                                         const std::string& details)
{
    return TRQError(message, 2, "TZQMMatlabDllWrapper", function, details, false);
}

void TZQMMatlabDllWrapper::DoError(TRQError& error)
{
    if (OnError)
        OnError(this, error);
    else
        LogSilentError(error);
}

void TZQMMatlabDllWrapper::LogMessage(const std::string& function, const std::string& message)
{
    TRQError record(message, 3, "TZQMMatlabDllWrapper", function, "", true);
    DoError(record);
}

bool TZQMMatlabDllWrapper::InitializeDll()
{
    if (DllInitialized)
        return true;
    try {
        std::string problem;
        if (!Program.Load(ExecutableName, problem)) {
            TRQError error = MakeError("Dll could not be loaded.", "InitializeDll",
                                       "Filename=\"" + ExecutableName + "\"");
            DoError(error);
            return false;
        }
        std::string init, terminate;
        GetInitializationFunctionNames(init, terminate);
        const std::string missing = !Program.HasExport(init) ? init : !Program.HasExport(terminate) ? terminate : "";
        if (!missing.empty() || init.empty() || terminate.empty()) {
            TRQError error = MakeError("Function missing from dll.", "InitializeDll", "Function=" + missing);
            DoError(error);
        } else {
            DllInitialized = true;
            InitializeFunction = init;
            TerminateFunction = terminate;
            std::vector<std::string> names;
            GetExecutionFunctionNames(names);
            for (const std::string& name : names) {
                if (!Program.HasExport(name)) {
                    TRQError error = MakeError("Function missing from dll.", "InitializeDll", "Function=" + name);
                    DoError(error);
                    DllInitialized = false;
                    break;
                }
                FunctionList.push_back(TZQMMatlabDllExecFuncInfo{name});
            }
        }
        if (!DllInitialized) {
            Program.Unload();
            InitializeFunction.clear();
            TerminateFunction.clear();
            FunctionList.clear();
        }
    } catch (...) {
        TRQError error = MakeError("An unexpected error occurred.", "InitializeDll", "");
        DoError(error);
    }
    return DllInitialized;
}

bool TZQMMatlabDllWrapper::InitializeDllExecution()
{
    if (ExecutionInitialized || !DllInitialized)
        return ExecutionInitialized;
    if (!RuntimeAcquired)
        RuntimeAcquired = Manager.Acquire();
    if (!RuntimeAcquired) {
        TRQError error = MakeError("Matlab runtime could not be initialized.", "InitializeDllExecution", "");
        DoError(error);
        return false;
    }
    try {
        platform::ProcessingRunLimits limits;
        limits.timeLimit = kEntryTimeLimit;
        limits.grace = std::chrono::milliseconds(0);
        const platform::ProcessingRunOutcome outcome =
            Program.Run(InitializeFunction, {}, [this](const std::string& line) { Output(line + "\n"); }, nullptr,
                        limits);
        ExecutionInitialized = outcome.kind == platform::ProcessingRunOutcome::True;
    } catch (...) {
        TRQError error = MakeError("An unexpected error occurred.", "InitializeDllExecution", "");
        DoError(error);
    }
    return ExecutionInitialized;
}

bool TZQMMatlabDllWrapper::FinalizeDllExecution()
{
    if (!ExecutionInitialized)
        return true;
    bool failed = false;
    try {
        platform::ProcessingRunLimits limits;
        limits.timeLimit = kEntryTimeLimit;
        limits.grace = std::chrono::milliseconds(0);
        const platform::ProcessingRunOutcome outcome =
            Program.Run(TerminateFunction, {}, [this](const std::string& line) { Output(line + "\n"); }, nullptr,
                        limits);
        failed = outcome.kind == platform::ProcessingRunOutcome::Abnormal ||
                 outcome.kind == platform::ProcessingRunOutcome::NotStarted;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        TRQError error("Unexpected error while terminating matlab dll.", 2, "TZQMMatlabDllWrapper",
                       "FinalizeDllExecution", "", true);
        DoError(error);
    }
    ExecutionInitialized = false;
    return true;
}

bool TZQMMatlabDllWrapper::FinalizeDll()
{
    if (DllInitialized) {
        Program.Unload();
        InitializeFunction.clear();
        TerminateFunction.clear();
        FunctionList.clear();
        DllInitialized = false;
    }
    return true;
}

bool TZQMMatlabDllWrapper::CancelExecute()
{
    FILE* file = std::fopen(CancelFileName().c_str(), "w");
    if (!file) {
        TRQError error("Matlab processing could not be cancelled. Cancel file could not be created.", 2,
                       "TZQMMatlabDllWrapper", "CancelExecute", "", true);
        DoError(error);
        return false;
    }
    std::fclose(file);
    ExecutionResult = merCancel;
    if (Thread)
        Thread->RequestStop();
    if (Form)
        Form->SetCancelled();
    return true;
}

void TZQMMatlabDllWrapper::CheckProgress()
{
    long long percent = MatlabFileExists(ReadyFileName()) ? 100 : FileSize(ProgressFileName());
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    const Clock::time_point now = Clock::now();
    const bool due = ProgressEventInterval > 0 &&
                     now - LastProgressTime > std::chrono::milliseconds(ProgressEventInterval);
    if (percent > LastProgress || due) {
        if (Form)
            Form->SetProgress(static_cast<int>(percent));
        if (OnProgress)
            OnProgress(this, static_cast<int>(percent));
        LastProgress = static_cast<int>(percent);
        LastProgressTime = now;
    }
}

void TZQMMatlabDllWrapper::CheckCancelRequest()
{
    if (!OnCheckCancel)
        return;
    bool cancel = false;
    OnCheckCancel(this, cancel);
    if (cancel && ExecutionResult == merNone)
        CancelExecute();
}

void TZQMMatlabDllWrapper::CheckThreadFinished()
{
    if (!Thread || Thread->GetResult() == merNone)
        return;
    if (ExecutionResult == merNone)
        ExecutionResult = Thread->GetResult();
    if (Form)
        Form->Finish();
}

void TZQMMatlabDllWrapper::ExecuteThread()
{
    ExecutionResult = merNone;
    LastProgress = -1;
    LastProgressTime = Clock::now();
    std::vector<std::string> arguments;
    std::string functionName;
    GetExecutionArguments(arguments, functionName);
    std::string function;
    for (const TZQMMatlabDllExecFuncInfo& info : FunctionList)
        if (info.Name == functionName) {
            function = info.Name;
            break;
        }
    platform::ProcessingRunLimits limits;
    limits.grace = std::chrono::milliseconds(CancelGracePeriod);
    Thread = std::make_unique<TZQMMatlabDllWrapperThread>(
        Manager, &Program, function, arguments, [this](const std::string& line) { Output(line + "\n"); }, limits);
    std::string description;
    GetDescription(description);
    LogMessage("ExecuteThread", "Executing matlab dll: " + description);

    auto pollStep = [this] {
        const Clock::time_point now = Clock::now();
        if (now >= NextCheck) {
            CheckProgress();
            NextCheck = now + std::chrono::milliseconds(PollInterval);
        }
        CheckCancelRequest();
        CheckThreadFinished();
    };
    if (ShowProgressWindow && ProgressDialogFactory) {
        std::string initText, executeText;
        GetProgressTexts(initText, executeText);
        std::unique_ptr<IZQMProgressDialog> dialog = ProgressDialogFactory();
        if (dialog) {
            Form = dialog.get();
            dialog->SetTexts(initText, executeText);
            TZQMProgressDialogEvents events;
            events.OnInitialize = [this](bool& success) {
                success = InitializeDllExecution();
                if (!success)
                    ExecutionResult = merInitError;
            };
            events.OnStart = [this] {
                NextCheck = Clock::now();
                Thread->Resume();
            };
            events.OnCancel = [this] { CancelExecute(); };
            events.OnError = [this](TRQError& error) { DoError(error); };
            events.OnTick = pollStep;
            dialog->ShowModal(events, 50);
            Form = nullptr;
        }
        if (!Thread->IsStarted() && ExecutionResult == merNone)
            ExecutionResult = merInitError;
    } else if (!InitializeDllExecution()) {
        ExecutionResult = merInitError;
    } else {
        Thread->Resume();
        NextCheck = Clock::now();
        while (ExecutionResult == merNone) {
            pollStep();
            if (ExecutionResult == merNone)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(200, std::max(PollInterval, 1))));
        }
    }
    // A cancelled worker gets the grace period to end, then its program is ended.
    if (ExecutionResult == merCancel)
        Thread->RequestStop();
    Thread.reset();
}

std::string TZQMMatlabDllWrapper::ReadErrorReport()
{
    std::string report = "Matlab error report:\r\n";
    std::string text;
    CXmlTreeNode root("root");
    if (MatlabFileExists(ErrorFileName()) && LoadStringFromFile(ErrorFileName(), text) && !text.empty() &&
        root.ParseXml(text, true)) {
        long long id = 0;
        try {
            std::size_t used = 0;
            const std::string idText = ChildText(root, "MessageID");
            id = std::stoll(idText, &used);
            if (used != idText.size())
                id = 0;
        } catch (...) {
            id = 0;
        }
        report += "Problem: " + ChildText(root, "Message") + "\r\nErrorcode: " + std::to_string(id) +
                  "\r\nFilename: " + ChildText(root, "FileName") + "\r\nTime: " + ChildText(root, "DateTime") +
                  "\r\nMatlab version: " + ChildText(root, "MatlabVersion");
    } else {
        report += "Error report could not be read.";
    }
    return report;
}

void TZQMMatlabDllWrapper::ReportResult()
{
    static const char* const texts[] = {"", "Success", "Cancel", "Initialization error", "Error", "Exception"};
    if (ExecutionResult == merNone)
        return;
    LogMessage("DoExecute", std::string("Execution result: ") + texts[ExecutionResult]);
    std::string message;
    std::string details;
    switch (ExecutionResult) {
    case merInitError:
        message = "Dll initialization function reported failure.";
        break;
    case merError:
        message = "An unexpected error occurred in Matlab code.";
        details = ReadErrorReport();
        break;
    case merException:
        message = "An exception was thrown from Matlab code.";
        break;
    default:
        return;
    }
    TRQError error = MakeError(message, "DoExecute", details);
    DoError(error);
}

bool TZQMMatlabDllWrapper::DoExecute()
{
    bool result = false;
    if (!InitializeDll())
        return false;
    SetLogPath(LogFileName());
    std::remove(LogFileName().c_str());
    if (!DirectoryExists(OutputDirectory)) {
        TRQError error =
            MakeError("Output directory doesn't exist.", "DoExecute", "Directory=\"" + OutputDirectory + "\"");
        DoError(error);
    } else if (PrepareExecution()) {
        ExecuteThread();
        bool handled = false;
        if (ExecutionResult != merSuccess && ExecutionResult != merCancel && HandleExecutionFailure(handled))
            ExecuteThread();
        if (!handled)
            ReportResult();
        if (ExecutionResult == merSuccess)
            result = ProcessResults();
    }
    SetLogPath("");
    return result;
}
