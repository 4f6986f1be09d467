/*
 * Gives tests a scripted step and a runtime with a switchable start and end. The step's overrides
 * hand public fields to the base class, so a test sets those fields before a run and reads the
 * processed and failures counters afterwards. The runtime takes its two outcomes at construction
 * and keeps them for its lifetime.
 */
#pragma once
// A processing step of the tests over the runner, and a runtime whose start
// or end can be made to fail.

#include <string>
#include <vector>

#include "volume/MatlabDllWrapper.h"

namespace volume_test {

class TestStep : public TZQMMatlabDllWrapper
{
public:
    explicit TestStep(TZQMMatlabManager* manager) : TZQMMatlabDllWrapper(manager) {}

    std::vector<std::string> arguments{"one", "two", "three", "four", "five", "six"};
    // The default is one of the two names listed by GetExecutionFunctionNames; a name outside that
    // list can be set too, since nothing here checks it.
    std::string function = "mlfRQMarkerDetector";
    bool prepared = true;
    int processed = 0;
    bool retry = false;
    bool handle = false;
    int failures = 0;

protected:
    void GetFilePrefix(std::string& prefix) override { prefix = "Test"; }
    void GetProgressTexts(std::string& init, std::string& execute) override
    {
        init = "Starting";
        execute = "Running";
    }
    void GetInitializationFunctionNames(std::string& init, std::string& terminate) override
    {
        init = "RQMarkerDetectorInitializeWithHandlers";
        terminate = "RQMarkerDetectorTerminate";
    }
    void GetExecutionFunctionNames(std::vector<std::string>& names) override
    {
        names = {"mlfRQMarkerDetector", "mlfRqmanualmarkerplacer"};
    }
    void GetDescription(std::string& description) override { description = "test(" + function + ")"; }
    void GetExecutionArguments(std::vector<std::string>& args, std::string& name) override
    {
        args = arguments;
        name = function;
    }
    bool PrepareExecution() override { return prepared; }
    // Gives two independent answers: handle goes out through the reference and retry is the return
    // value. Neither is reset here, so with retry left true each further failure is answered with
    // true again, and failures counts every call.
    bool HandleExecutionFailure(bool& handled) override
    {
        ++failures;
        handled = handle;
        return retry;
    }
    bool ProcessResults() override
    {
        ++processed;
        return true;
    }
};

// A runtime whose start or end can be made to fail.
class FailingRuntime : public TZQMInProcessRuntime
{
public:
    FailingRuntime(bool start, bool end) : starts(start), ends(end) {}
    bool InitializeApplication(const std::vector<std::string>& options) override
    {
        // When starts is false the && stops before the base call, so the in-process start is not
        // attempted at all.
        return starts && TZQMInProcessRuntime::InitializeApplication(options);
    }
    // Reports the chosen result without calling the base class, even when ends is true.
    bool TerminateApplication() override { return ends; }

private:
    bool starts;
    bool ends;
};

}  // namespace volume_test
