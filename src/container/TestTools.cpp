/*
 * Lets a user configure, start and stop one polling test at a time and read its results, through a
 * dialog model and a component that owns the worker. Settings travel from control texts through
 * ValidateSettings and ApplySettings to the model, by event to the component, and are copied into
 * the worker when a test starts. Results come back the other way, from worker to component and on
 * to the dialog if it is open. Because the component keeps worker and results, a test can go on
 * after the dialog closes. Validation has to come before applying, since ApplySettings replaces
 * unreadable numbers with defaults without a message.
 */
#include "container/TestTools.h"

#include <cmath>

#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// Kinds count from 1 and the arrays from 0, so the first kind uses element 0. Callers check
// ValidKind first, as rqtkNone has no element.
int Index(TRQTestKind kind) { return static_cast<int>(kind) - 1; }

bool ValidKind(TRQTestKind kind) { return kind >= rqtkDatabaseSpace && kind <= rqtkFileWriteAccess; }

// The 64-bit type keeps the limit from overflowing: 4096 megabytes are 4294967296 bytes, too many
// for a 32-bit integer.
constexpr std::int64_t kMegabyte = 1024 * 1024;

}  // namespace

// ---- The dialog's model ----

std::string TRQTestToolsFormModel::KindWord(TRQTestKind kind)
{
    switch (kind) {
    case rqtkDatabaseSpace:
        return "DatabaseSpace";
    case rqtkFileReadAccess:
        return "FileReadAccess";
    case rqtkFileWriteAccess:
        return "FileWriteAccess";
    default:
        return "";
    }
}

void TRQTestToolsFormModel::UpdateControls()
{
    if (OnChanged) {
        OnChanged();
    }
}

// Settings and RunningKind must be filled in before this call, because it selects the running
// test, or the database test if none runs, and copies the settings into the controls.
void TRQTestToolsFormModel::DoShow()
{
    CurrentKind = RunningKind != rqtkNone ? RunningKind : rqtkDatabaseSpace;
    ShowAllSettings();
    UpdateControls();
}

void TRQTestToolsFormModel::ShowAllSettings()
{
    for (int k = 1; k <= kTestKindCount; ++k) {
        ShowSettings(static_cast<TRQTestKind>(k));
    }
}

void TRQTestToolsFormModel::ShowSettings(TRQTestKind kind)
{
    if (!ValidKind(kind)) {
        return;
    }
    const TRQTestSettings& settings = Settings[Index(kind)];
    TRQTestKindControls& controls = Controls[Index(kind)];
    controls.PollInterval = std::to_string(settings.PollInterval);
    controls.StopOnError = settings.StopOnError;
    controls.LogFile = settings.LogFile;
    controls.LogSuccessfulQueries = settings.LogSuccessfulQueries;
    controls.LogFailedQueries = settings.LogFailedQueries;
    if (kind == rqtkDatabaseSpace) {
        controls.LogIfSpaceBelow = settings.LogIfSpaceBelow;
        // Megabytes, halves away from zero.
        controls.SpaceLimit = std::to_string(std::llround(static_cast<double>(settings.SpaceLimit) / 1024.0 / 1024.0));
    } else {
        controls.CheckFile = settings.CheckFile;
    }
}

// Marks the kind as shown, which makes ResultTexts print values or "N/A" for it instead of the
// initial placeholders.
void TRQTestToolsFormModel::SetResults(TRQTestKind kind, const TRQTestResults& results)
{
    if (!ValidKind(kind)) {
        return;
    }
    Results[Index(kind)] = results;
    ResultsShown[Index(kind)] = true;
    UpdateControls();
}

// Gives four lines for a file test and seven for the database test, or none for an invalid kind. A
// kind without results yet gets a bare failure label and zero sizes.
std::vector<std::string> TRQTestToolsFormModel::ResultTexts(TRQTestKind kind) const
{
    std::vector<std::string> texts;
    if (!ValidKind(kind)) {
        return texts;
    }
    const TRQTestResults& r = Results[Index(kind)];
    const bool shown = ResultsShown[Index(kind)];
    texts.push_back(Translate("Queries done: ") + std::to_string(r.QueriesDone));
    texts.push_back(Translate("Successful queries: ") + std::to_string(r.SuccessfulQueries));
    texts.push_back(Translate("Failed queries: ") + std::to_string(r.FailedQueries));
    if (!shown) {
        texts.push_back(Translate("Time of last failure:"));
    } else if (r.FailedQueries > 0) {
        texts.push_back(Translate("Time of last failure: ") + DateTimeToIsoText(r.TimeOfLastFailure));
    } else {
        texts.push_back(Translate("Time of last failure: ") + "N/A");
    }
    if (kind == rqtkDatabaseSpace) {
        const char* labels[] = {"Current space: ", "Smallest space: ", "Largest space: "};
        const std::int64_t values[] = {r.CurrentSpace, r.SmallestSpace, r.LargestSpace};
        for (int i = 0; i < 3; ++i) {
            if (!shown) {
                texts.push_back(Translate(labels[i]) + "0");
            } else if (r.SuccessfulQueries > 0) {
                texts.push_back(Translate(labels[i]) + FormatByteSize(values[i]));
            } else {
                texts.push_back(Translate(labels[i]) + "N/A");
            }
        }
    }
    return texts;
}

// The message comes before the focus change, so the named control is focused once the user has
// dismissed the dialog.
void TRQTestToolsFormModel::Error(const std::string& text, const std::string& control)
{
    if (Messages) {
        Messages->ShowMessageDialog(Translate(text), rqmtError, rqmbOK);
    }
    if (OnFocus) {
        OnFocus(control);
    }
}

// Stops at the first problem, so the user sees one message at a time. Trimmed file names are
// written back to the controls, and UpdateControls runs before those errors so that the view can
// show the trimmed text.
bool TRQTestToolsFormModel::ValidateSettings(TRQTestKind kind)
{
    if (!ValidKind(kind)) {
        return false;
    }
    TRQTestKindControls& controls = Controls[Index(kind)];
    const std::string word = KindWord(kind);
    int interval = 0;
    // Both limits are allowed: 50 and 3600000 pass, 49 and 3600001 do not.
    if (!TryParseInt(controls.PollInterval, interval) || interval < 50 || interval > 3600000) {
        Error("Invalid poll interval.", "Edit" + word + "PollInterval");
        return false;
    }
    controls.LogFile = TrimText(controls.LogFile);
    // A log file is required only if something will be logged; the low-space option counts for the
    // database test alone.
    bool logging = controls.LogSuccessfulQueries || controls.LogFailedQueries ||
                   (kind == rqtkDatabaseSpace && controls.LogIfSpaceBelow);
    if (logging && controls.LogFile.empty()) {
        UpdateControls();
        Error("Log filename is missing.", "Edit" + word + "LogFile");
        return false;
    }
    if (kind == rqtkDatabaseSpace) {
        int limit = 0;
        // The limit is checked only while its option is on, so unreadable text in an unused field
        // does not block the user.
        if (controls.LogIfSpaceBelow && (!TryParseInt(controls.SpaceLimit, limit) || limit < 0)) {
            UpdateControls();
            Error("Invalid space limit.", "EditDatabaseSpaceLogIfSpaceBelow");
            return false;
        }
    } else {
        controls.CheckFile = TrimText(controls.CheckFile);
        if (controls.CheckFile.empty()) {
            UpdateControls();
            Error("Check filename is missing.", "Edit" + word + "CheckFile");
            return false;
        }
    }
    UpdateControls();
    return true;
}

void TRQTestToolsFormModel::ApplySettings(TRQTestKind kind)
{
    if (!ValidKind(kind)) {
        return;
    }
    const TRQTestKindControls& controls = Controls[Index(kind)];
    TRQTestSettings& settings = Settings[Index(kind)];
    int interval = 0;
    // The fallback matters only when this is called without a successful ValidateSettings.
    settings.PollInterval = TryParseInt(controls.PollInterval, interval) ? interval : 1000;
    settings.StopOnError = controls.StopOnError;
    settings.LogFile = controls.LogFile;
    settings.LogSuccessfulQueries = controls.LogSuccessfulQueries;
    settings.LogFailedQueries = controls.LogFailedQueries;
    if (kind == rqtkDatabaseSpace) {
        settings.LogIfSpaceBelow = controls.LogIfSpaceBelow;
        int limit = 0;
        // A limit of 500 is stored as 524288000 bytes; unreadable text gives 1024 megabytes.
        settings.SpaceLimit =
            static_cast<std::int64_t>(TryParseInt(controls.SpaceLimit, limit) ? limit : 1024) * kMegabyte;
    } else {
        settings.CheckFile = controls.CheckFile;
    }
    // Raised last, because the component's handler copies the finished settings out of this
    // object.
    if (OnSettingsChanged) {
        OnSettingsChanged(this, kind);
    }
}

// RunningKind changes only after the handler reports success, so without a handler nothing counts
// as started.
bool TRQTestToolsFormModel::StartRunning(TRQTestKind kind)
{
    if (RunningKind != rqtkNone || kind == rqtkNone) {
        return false;
    }
    bool done = false;
    if (OnStartTest) {
        OnStartTest(this, kind, done);
    }
    if (done) {
        RunningKind = kind;
        UpdateControls();
    }
    return done;
}

// Returns true when no test is running at the end, including when none was running before.
bool TRQTestToolsFormModel::StopRunning()
{
    if (RunningKind != rqtkNone) {
        bool done = false;
        if (OnStopTest) {
            OnStopTest(this, RunningKind, done);
        }
        if (done) {
            RunningKind = rqtkNone;
            UpdateControls();
        }
    }
    return RunningKind == rqtkNone;
}

void TRQTestToolsFormModel::ButtonStartClick()
{
    // Applying first hands the edited settings to the component, from which StartTest copies them
    // into the worker.
    if (ValidateSettings(CurrentKind)) {
        ApplySettings(CurrentKind);
        StartRunning(CurrentKind);
    }
}

void TRQTestToolsFormModel::ButtonStopClick() { StopRunning(); }

void TRQTestToolsFormModel::ComboBoxModeChange(TRQTestKind kind)
{
    // The current kind is left only if its settings are valid; otherwise it stays selected and the
    // user can correct it.
    if (ValidKind(kind) && ValidateSettings(CurrentKind)) {
        ApplySettings(CurrentKind);
        CurrentKind = kind;
    }
    UpdateControls();
}

// The result tells whether the dialog may close. With a test running it takes the user's yes, so
// without a message service the answer is no.
bool TRQTestToolsFormModel::ButtonCloseClick()
{
    if (RunningKind == rqtkNone) {
        return true;
    }
    if (!Messages) {
        return false;
    }
    int answer = RunningKind == rqtkDatabaseSpace
                     ? Messages->ShowMessageDialog(
                           Translate("Are you sure you want to leave the test running in the background? Current "
                                     "test may cause problems in some situations so you should not do any real "
                                     "work on the workstation while the test is running."),
                           rqmtWarning, rqmbYesNo)
                     : Messages->ShowMessageDialog(
                           Translate("Are you sure you want to leave the test running in the background?"),
                           rqmtInformation, rqmbYesNo);
    return answer == rqmrYes;
}

// ---- The component ----

TRQTestTools::TRQTestTools(std::shared_ptr<IRQMainThreadInvoker> invoker) : Invoker(std::move(invoker))
{
    std::string folder = DefaultTestLogFolder();
    for (int k = 1; k <= kTestKindCount; ++k) {
        Settings[k - 1] = DefaultTestSettings(static_cast<TRQTestKind>(k), folder);
    }
}

TRQTestTools::~TRQTestTools()
{
    // Released first, so that a tick still waiting in the invoker finds its weak pointer expired
    // and does not touch the destroyed object.
    Alive.reset();
    StopAllTests();
}

bool TRQTestTools::Execute()
{
    // Form also serves as the guard against opening the dialog a second time while it is shown.
    if (Form) {
        return false;
    }
    bool accepted = false;
    try {
        Form = std::make_unique<TRQTestToolsFormModel>();
        TRQTestToolsFormModel& form = *Form;
        for (int k = 0; k < kTestKindCount; ++k) {
            form.Settings[k] = Settings[k];
        }
        for (int k = 1; k <= kTestKindCount; ++k) {
            form.SetResults(static_cast<TRQTestKind>(k), Results[k - 1]);
        }
        // Picks up a test left running by an earlier dialog, so that DoShow selects it and
        // StopRunning can end it.
        form.RunningKind = GetWorkerKind();
        form.Messages = Messages;
        form.OnSettingsChanged = [this](TRQTestToolsFormModel* sender, TRQTestKind kind) {
            // Only the component's copy changes here; a running worker keeps the settings it was
            // started with.
            Settings[kind - 1] = sender->Settings[kind - 1];
        };
        form.OnStartTest = [this](TRQTestToolsFormModel*, TRQTestKind kind, bool& done) { done = StartTest(kind); };
        form.OnStopTest = [this](TRQTestToolsFormModel*, TRQTestKind kind, bool& done) { done = StopTest(kind); };
        form.OnKindEvent = [this](TRQTestToolsFormModel*, TRQTestKind kind) {
            if (OnKindEvent) {
                OnKindEvent(this, kind);
            }
        };
        form.DoShow();
        accepted = OnShowForm && OnShowForm(form);
    } catch (...) {
        accepted = false;
    }
    Form.reset();
    return accepted;
}

// Refuses a second test while a worker exists. The handlers are attached before StartPolling, so
// they are in place when the first query runs.
bool TRQTestTools::StartTest(TRQTestKind kind)
{
    if (Worker || !ValidKind(kind)) {
        return false;
    }
    Worker = std::make_unique<TRQTestToolsThread>(kind, Invoker);
    for (int k = 0; k < kTestKindCount; ++k) {
        Worker->Settings[k] = Settings[k];
    }
    Worker->OnProgress = [this](TRQTestToolsThread* sender, TRQTestKind progressKind) {
        // The results are stored in the component first, because the dialog may be closed and a
        // later one is filled from here.
        Results[progressKind - 1] = sender->Results[progressKind - 1];
        if (Form) {
            Form->SetResults(progressKind, Results[progressKind - 1]);
        }
    };
    Worker->OnQueryDatabaseSpace = [this](TRQTestToolsThread*, std::int64_t& freeSpace, std::string& error,
                                          bool& success) {
        // Presetting failure means that a missing handler is reported as an unsuccessful query.
        freeSpace = 0;
        error.clear();
        success = false;
        if (OnQueryDatabaseSpace) {
            OnQueryDatabaseSpace(this, freeSpace, error, success);
        }
    };
    Worker->OnStoppedOnError = [this](TRQTestToolsThread*, TRQTestKind) {
        TimerEnabled = true;
        std::weak_ptr<int> alive = Alive;
        // The tick is posted, not called directly, because it can destroy the worker whose handler
        // is still running.
        Invoker->Post([this, alive] {
            if (!alive.expired()) {
                TimerTick();
            }
        });
    };
    return Worker->StartPolling();
}

// Returns true if no test of this kind is running. Clearing TimerEnabled turns a tick that is
// already posted into a no-op. The worker is kept if it does not stop, so stopping can be tried
// again.
bool TRQTestTools::StopTest(TRQTestKind kind)
{
    TimerEnabled = false;
    if (!Worker || Worker->GetKind() != kind) {
        return true;
    }
    bool stopped = Worker->StopPolling();
    if (stopped) {
        Worker.reset();
    }
    return stopped;
}

bool TRQTestTools::StopAllTests()
{
    bool all = true;
    for (int k = 1; k <= kTestKindCount; ++k) {
        // StopTest stands left of the && so that it runs for each kind even after an earlier one
        // has failed.
        all = StopTest(static_cast<TRQTestKind>(k)) && all;
    }
    return all;
}

void TRQTestTools::TimerTick()
{
    if (!TimerEnabled || !Worker) {
        return;
    }
    StopTest(Worker->GetKind());
    // This stop did not come from the dialog's StopRunning, so an open dialog has to be brought up
    // to date here.
    if (Form) {
        Form->RunningKind = rqtkNone;
        Form->UpdateControls();
    }
}
