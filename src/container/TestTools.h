#pragma once
// The diagnostic test tools: a service tool that repeats one storage check at
// a fixed interval for as long as the user lets it run. TRQTestTools owns the
// settings and last results of each kind, the running worker and the dialog;
// TRQTestToolsFormModel is the dialog's model, which the widget of
// container_qt shows. At most one test runs; closing the dialog leaves it
// running, and reopening shows it with its current counters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/TestToolsThread.h"
#include "container/TestToolsTypes.h"
#include "shell/ShellPorts.h"

// What the dialog's controls of one kind hold.
struct TRQTestKindControls {
    std::string PollInterval = "1000";
    bool StopOnError = false;
    std::string LogFile;
    bool LogSuccessfulQueries = false;
    bool LogFailedQueries = true;
    bool LogIfSpaceBelow = false;  // database space only
    std::string SpaceLimit;        // database space only, in MB
    std::string CheckFile;         // file access only
};

class TRQTestToolsFormModel {
public:
    TRQTestSettings Settings[kTestKindCount];
    TRQTestResults Results[kTestKindCount];
    TRQTestKindControls Controls[kTestKindCount];
    // The kind shown (1 .. 3) and the kind running (0: none).
    TRQTestKind CurrentKind = rqtkDatabaseSpace;
    TRQTestKind RunningKind = rqtkNone;
    // The message dialog of the validation and close questions.
    IRQMessageDialogs* Messages = nullptr;

    // Showing the form: the running kind (or the first) is shown with every
    // kind's settings.
    void DoShow();
    void ShowAllSettings();
    void ShowSettings(TRQTestKind kind);
    // Stores a results record and shows it.
    void SetResults(TRQTestKind kind, const TRQTestResults& results);
    // The results panel's texts, in order.
    std::vector<std::string> ResultTexts(TRQTestKind kind) const;
    bool HasResults(TRQTestKind kind) const { return ResultsShown[kind - 1]; }

    // Control states.
    bool IsModeEnabled() const { return RunningKind == rqtkNone; }
    bool IsStartEnabled() const { return RunningKind == rqtkNone; }
    bool IsStopEnabled() const { return RunningKind != rqtkNone; }
    bool IsPanelVisible(TRQTestKind kind) const { return kind == CurrentKind; }
    bool AreSettingsEnabled(TRQTestKind kind) const { return IsPanelVisible(kind) && RunningKind == rqtkNone; }
    // Tells the widget to show the model again.
    void UpdateControls();

    // The first problem of the kind's controls is shown as an error, the
    // focus goes to its control, and false is answered.
    bool ValidateSettings(TRQTestKind kind);
    // Reads the controls into the kind's settings and raises OnSettingsChanged.
    void ApplySettings(TRQTestKind kind);
    bool StartRunning(TRQTestKind kind);
    // True when no test runs afterwards.
    bool StopRunning();

    // The user's operations.
    void ButtonStartClick();
    void ButtonStopClick();
    // A new kind chosen in the selector; refused (the selection goes back)
    // while the shown kind's controls are invalid.
    void ComboBoxModeChange(TRQTestKind kind);
    // True when the form may close with the OK result (a running test asks
    // first and goes on in the background).
    bool ButtonCloseClick();

    std::function<void(TRQTestToolsFormModel* sender, TRQTestKind kind)> OnSettingsChanged;
    std::function<void(TRQTestToolsFormModel* sender, TRQTestKind kind, bool& done)> OnStartTest;
    std::function<void(TRQTestToolsFormModel* sender, TRQTestKind kind, bool& done)> OnStopTest;
    std::function<void(TRQTestToolsFormModel* sender, TRQTestKind kind)> OnKindEvent;
    // The widget's side: show the model again; move the focus to the named
    // control (such as "EditDatabaseSpacePollInterval").
    std::function<void()> OnChanged;
    std::function<void(const std::string& control)> OnFocus;

    // The name part of a kind's controls ("DatabaseSpace" ...).
    static std::string KindWord(TRQTestKind kind);

private:
    void Error(const std::string& text, const std::string& control);
    bool ResultsShown[kTestKindCount] = {false, false, false};
};

class TRQTestTools {
public:
    explicit TRQTestTools(std::shared_ptr<IRQMainThreadInvoker> invoker = GetMainThreadInvokerPtr());
    // Stops a running test.
    ~TRQTestTools();
    TRQTestTools(const TRQTestTools&) = delete;
    TRQTestTools& operator=(const TRQTestTools&) = delete;

    TRQTestSettings Settings[kTestKindCount];
    TRQTestResults Results[kTestKindCount];

    // Shows the dialog modally; true when it closed with the OK result.
    // False at once while the dialog is open.
    bool Execute();
    // Starts a worker of the kind with the component's settings; false while
    // one exists.
    bool StartTest(TRQTestKind kind);
    // Ends the worker of the kind (true at once without one or for another
    // kind's); answers the worker's answer.
    bool StopTest(TRQTestKind kind);
    bool StopAllTests();
    // The kind of the worker (0 without one).
    TRQTestKind GetWorkerKind() const { return Worker ? Worker->GetKind() : rqtkNone; }
    TRQTestToolsFormModel* GetForm() const { return Form.get(); }
    // Whether a stop after an error waits to be completed.
    bool IsTimerEnabled() const { return TimerEnabled; }

    // The message dialog the form uses.
    IRQMessageDialogs* Messages = nullptr;
    // Shows the form modally; true for the OK result. Unset: nothing shows.
    std::function<bool(TRQTestToolsFormModel& form)> OnShowForm;
    // The host answers the database's free space (bytes and success, or an
    // error text).
    std::function<void(TRQTestTools* sender, std::int64_t& freeSpace, std::string& error, bool& success)>
        OnQueryDatabaseSpace;
    std::function<void(TRQTestTools* sender, TRQTestKind kind)> OnKindEvent;

private:
    // A worker that stopped itself is ended and the dialog brought back to
    // the idle state.
    void TimerTick();

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::unique_ptr<TRQTestToolsFormModel> Form;
    std::unique_ptr<TRQTestToolsThread> Worker;
    bool TimerEnabled = false;
    std::shared_ptr<int> Alive = std::make_shared<int>(0);
};
