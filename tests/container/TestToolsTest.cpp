// The diagnostic test tools: the dialog model's validation, settings and
// result texts, its start, stop, kind and close operations; the worker's
// three checks with their counters and log lines; the component's workers,
// stop after an error and the dialog it shows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "container/TestTools.h"
#include "coretal/CheckFileAccess.h"
#include "database/ScanHelpers.h"
#include "settings/ValueConversions.h"
#include "shell/ShellFakes.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as it stands in the file, which the log tests depend on. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves the invoker until the condition holds (or a generous time-out).
bool ServeUntil(CQueuedMainThreadInvoker& invoker, const std::function<bool()>& done)
{
    // The steady clock does not follow changes of the system time, so the time-out cannot jump.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // The condition is tested before the deadline and before any work is served, so one that
    // already holds returns at once and leaves the queue untouched.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Queued calls run here, on the test's own thread, and the condition is evaluated between
        // two rounds of them. A test that only slept would not see what the worker posts.
        invoker.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the dialog model without the component: messages, focus requests and events are recorded,
// and startAnswer and stopAnswer decide what the start and stop handlers reply. The handlers
// capture this fixture's address, so it has to stay where it was built.
struct CModelFixture {
    CModelFixture()
    {
        model.Messages = &messages;
        model.OnFocus = [this](const std::string& control) { focus.push_back(control); };
        model.OnSettingsChanged = [this](TRQTestToolsFormModel*, TRQTestKind kind) { changed.push_back(kind); };
        model.OnStartTest = [this](TRQTestToolsFormModel*, TRQTestKind kind, bool& done) {
            starts.push_back(kind);
            done = startAnswer;
        };
        model.OnStopTest = [this](TRQTestToolsFormModel*, TRQTestKind kind, bool& done) {
            stops.push_back(kind);
            done = stopAnswer;
        };
        // Kinds count from 1 while the Settings and Controls arrays count from 0, hence the k - 1
        // here and the kind - 1 in the tests.
        for (int k = 1; k <= 3; ++k) {
            model.Settings[k - 1] = DefaultTestSettings(static_cast<TRQTestKind>(k), "/logs/");
        }
        // Copies the settings into the controls, so the defaults have to be filled in before this
        // call.
        model.DoShow();
    }
    // Keeps the order of the messages but drops their type; a test that cares about the type reads
    // messages.Messages itself.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages) {
            texts.push_back(m.first);
        }
        return texts;
    }
    TRQTestToolsFormModel model;
    CFakeMessages messages;
    std::vector<std::string> focus;
    // Kinds are stored as plain numbers, so the expected lists read {1, 1} for database space or
    // {2, 2} for read access.
    std::vector<int> changed, starts, stops;
    bool startAnswer = true;
    bool stopAnswer = true;
};

}  // namespace

// Both limits are inclusive: 50 and 3600000 pass, 49 and 3600001 fail. The text must be a plain
// whole number, so "1e3" is refused although it could be read as 1000.
TEST(TestToolsForm, ThePollIntervalMustLieBetween50MillisecondsAndAnHour)
{
    const std::pair<const char*, bool> cases[] = {
        {"49", false}, {"50", true}, {"3600000", true}, {"3600001", false}, {"", false}, {"1e3", false}, {"-60", false},
    };
    for (const auto& [text, valid] : cases) {
        for (TRQTestKind kind : {rqtkDatabaseSpace, rqtkFileWriteAccess}) {
            // A new fixture for each pair keeps the recorded messages to those of this one case.
            CModelFixture f;
            f.model.Controls[kind - 1].PollInterval = text;
            // The write kind also needs a check file. Without one the valid intervals would fail
            // for that other reason.
            f.model.Controls[kind - 1].CheckFile = "/tmp/x";
            EXPECT_EQ(f.model.ValidateSettings(kind), valid) << text;
            if (!valid) {
                EXPECT_EQ(f.Texts(), std::vector<std::string>{"Invalid poll interval."}) << text;
                EXPECT_EQ(f.messages.Messages[0].second, rqmtError);
                // Focus goes to the faulty field, whose control name is put together from the
                // kind's word and the field's name.
                EXPECT_EQ(f.focus.back(), "Edit" + TRQTestToolsFormModel::KindWord(kind) + "PollInterval");
            } else {
                EXPECT_TRUE(f.Texts().empty()) << text;
            }
        }
    }
}

// The log name is required as soon as one logging option is ticked. Blanks do not count as a name,
// because the text is trimmed before it is tested.
TEST(TestToolsForm, ALogFileIsNeededOnlyWhileSomethingIsLogged)
{
    CModelFixture f;
    TRQTestKindControls& c = f.model.Controls[0];
    c.LogFile = "   ";
    // "Log failed queries" is ticked by default.
    EXPECT_FALSE(f.model.ValidateSettings(rqtkDatabaseSpace));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Log filename is missing."});
    EXPECT_EQ(c.LogFile, "");  // the trimmed text is put back
    EXPECT_EQ(f.focus.back(), "EditDatabaseSpaceLogFile");

    // No logging option is left on now, so the same empty name is accepted.
    c.LogFailedQueries = false;
    EXPECT_TRUE(f.model.ValidateSettings(rqtkDatabaseSpace));
    // Low-space logging writes to the file as well, so the name is required again. The limit of
    // "10" is valid, which leaves the missing name as the cause of the refusal.
    c.LogIfSpaceBelow = true;
    c.SpaceLimit = "10";
    EXPECT_FALSE(f.model.ValidateSettings(rqtkDatabaseSpace));

    CModelFixture g;
    // Validation also writes the trimmed text back when it succeeds, for the log name and the
    // check file alike, so later steps work with clean paths.
    g.model.Controls[1].LogFile = "  /logs/read.log ";
    g.model.Controls[1].CheckFile = " /data/check.bin  ";
    EXPECT_TRUE(g.model.ValidateSettings(rqtkFileReadAccess));
    EXPECT_EQ(g.model.Controls[1].LogFile, "/logs/read.log");
    EXPECT_EQ(g.model.Controls[1].CheckFile, "/data/check.bin");
}

TEST(TestToolsForm, TheSpaceLimitIsCheckedOnlyWhenItIsUsed)
{
    CModelFixture f;
    TRQTestKindControls& c = f.model.Controls[0];
    c.LogIfSpaceBelow = true;
    // A negative limit is refused while the option is ticked; zero, tried next, is the smallest
    // value accepted.
    c.SpaceLimit = "-1";
    EXPECT_FALSE(f.model.ValidateSettings(rqtkDatabaseSpace));
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Invalid space limit."});
    EXPECT_EQ(f.focus.back(), "EditDatabaseSpaceLogIfSpaceBelow");
    c.SpaceLimit = "0";
    EXPECT_TRUE(f.model.ValidateSettings(rqtkDatabaseSpace));
    f.model.ApplySettings(rqtkDatabaseSpace);
    EXPECT_EQ(f.model.Settings[0].SpaceLimit, 0);

    // Not ticked: any text passes and one that is no number stores 1024 MB.
    c.LogIfSpaceBelow = false;
    // The field holds megabytes and the setting holds bytes: the fallback of 1024 becomes 1024 *
    // 1048576 = 1073741824.
    c.SpaceLimit = "lots";
    EXPECT_TRUE(f.model.ValidateSettings(rqtkDatabaseSpace));
    f.model.ApplySettings(rqtkDatabaseSpace);
    EXPECT_EQ(f.model.Settings[0].SpaceLimit, 1073741824);
    // Two ApplySettings calls raised the change event twice, both times for kind 1. The
    // ValidateSettings calls in between raised none.
    EXPECT_EQ(f.changed, (std::vector<int>{1, 1}));
}

TEST(TestToolsForm, TheFileKindsNeedACheckFile)
{
    for (TRQTestKind kind : {rqtkFileReadAccess, rqtkFileWriteAccess}) {
        CModelFixture f;
        // Blanks are trimmed away, so this counts as missing. The interval and log name keep their
        // valid defaults, which leaves a single message to expect.
        f.model.Controls[kind - 1].CheckFile = "  ";
        EXPECT_FALSE(f.model.ValidateSettings(kind));
        EXPECT_EQ(f.Texts(), std::vector<std::string>{"Check filename is missing."});
        EXPECT_EQ(f.focus.back(), "Edit" + TRQTestToolsFormModel::KindWord(kind) + "CheckFile");
    }
}

// Follows the settings in both directions: ShowSettings fills the controls from Settings, and
// ApplySettings parses the controls back into Settings.
TEST(TestToolsForm, SettingsAreShownAndReadBack)
{
    CModelFixture f;
    // The defaults: one second, failures logged into the kind's file.
    EXPECT_EQ(f.model.Controls[0].PollInterval, "1000");
    EXPECT_EQ(f.model.Controls[0].LogFile, "/logs/TestLog_DatabaseSpace.log");
    EXPECT_EQ(f.model.Controls[1].LogFile, "/logs/TestLog_FileReadAccess.log");
    EXPECT_EQ(f.model.Controls[2].LogFile, "/logs/TestLog_FileWriteAccess.log");
    EXPECT_EQ(f.model.Controls[0].SpaceLimit, "1024");
    EXPECT_TRUE(f.model.Controls[2].LogFailedQueries);

    // Megabytes round to the nearest, halves away from zero.
    const std::pair<std::int64_t, const char*> limits[] = {
        {1572864, "2"}, {2621440, "3"}, {1572863, "1"}, {0, "0"}, {524288, "1"}};
    // One megabyte is 1048576 bytes. 1572864 is exactly 1.5 and shows 2, one byte less shows 1,
    // and 2621440 is 2.5 and shows 3, where rounding halves to even would give 2.
    for (const auto& [bytes, text] : limits) {
        f.model.Settings[0].SpaceLimit = bytes;
        f.model.ShowSettings(rqtkDatabaseSpace);
        EXPECT_EQ(f.model.Controls[0].SpaceLimit, text) << bytes;
    }

    TRQTestKindControls& c = f.model.Controls[2];
    c.PollInterval = "250";
    c.StopOnError = true;
    c.LogSuccessfulQueries = true;
    c.CheckFile = "/data/x";
    f.model.ApplySettings(rqtkFileWriteAccess);
    // A reference into the model, so it sees the values that ApplySettings has just stored.
    const TRQTestSettings& s = f.model.Settings[2];
    EXPECT_EQ(s.PollInterval, 250);
    EXPECT_TRUE(s.StopOnError);
    EXPECT_TRUE(s.LogSuccessfulQueries);
    EXPECT_EQ(s.CheckFile, "/data/x");
    // ApplySettings does not validate. Text that is no number falls back to the default of 1000
    // and does not keep the 250 stored before.
    c.PollInterval = "often";
    f.model.ApplySettings(rqtkFileWriteAccess);
    EXPECT_EQ(f.model.Settings[2].PollInterval, 1000);
}

TEST(TestToolsForm, ResultTexts)
{
    CModelFixture f;
    // Before the first query the failure time stays blank after its colon, unlike the "N/A" shown
    // once queries have run without a failure. The file kinds have these four lines; database
    // space adds three more.
    EXPECT_EQ(f.model.ResultTexts(rqtkFileReadAccess),
              (std::vector<std::string>{"Queries done: 0", "Successful queries: 0", "Failed queries: 0",
                                        "Time of last failure:"}));
    TRQTestResults r;
    r.QueriesDone = 2;
    r.FailedQueries = 2;
    TDateTime when = 0;
    ASSERT_TRUE(TryEncodeDate(2026, 3, 4, when));
    TDateTime time = 0;
    ASSERT_TRUE(TryEncodeTime(5, 6, 7, 0, time));
    // The whole part of a TDateTime is the day and its fraction the time of day, so adding the two
    // gives the full moment.
    r.TimeOfLastFailure = when + time;
    f.model.SetResults(rqtkDatabaseSpace, r);
    EXPECT_EQ(f.model.ResultTexts(rqtkDatabaseSpace),
              (std::vector<std::string>{"Queries done: 2", "Successful queries: 0", "Failed queries: 2",
                                        "Time of last failure: 2026-03-04 05:06:07", "Current space: N/A",
                                        "Smallest space: N/A", "Largest space: N/A"}));
    // The space lines showed "N/A" as long as no query had succeeded. One success is enough for
    // all three to show their values.
    r.SuccessfulQueries = 1;
    r.FailedQueries = 0;
    r.CurrentSpace = 1536;
    r.SmallestSpace = 500;
    // The LL suffix makes the product 64 bits wide; 2 * 1024 * 1024 * 1024 is 2^31 and would
    // overflow a 32-bit int.
    r.LargestSpace = 2LL * 1024 * 1024 * 1024;
    f.model.SetResults(rqtkDatabaseSpace, r);
    std::vector<std::string> texts = f.model.ResultTexts(rqtkDatabaseSpace);
    // The time set earlier is still in r, so it is the failure count of zero that hides it.
    EXPECT_EQ(texts[3], "Time of last failure: N/A");
    EXPECT_EQ(texts[4], "Current space: " + FormatByteSize(1536));
    EXPECT_EQ(texts[5], "Smallest space: 500 B");
    EXPECT_EQ(texts[6], "Largest space: " + FormatByteSize(2LL * 1024 * 1024 * 1024));
}

TEST(TestToolsForm, StartStopAndTheKindSelector)
{
    CModelFixture f;
    EXPECT_TRUE(f.model.IsStartEnabled());
    EXPECT_FALSE(f.model.IsStopEnabled());
    EXPECT_TRUE(f.model.AreSettingsEnabled(rqtkDatabaseSpace));
    EXPECT_FALSE(f.model.AreSettingsEnabled(rqtkFileReadAccess));  // hidden panel

    // An invalid kind stays selected.
    f.model.Controls[0].PollInterval = "10";
    f.model.ComboBoxModeChange(rqtkFileReadAccess);
    EXPECT_EQ(f.model.CurrentKind, rqtkDatabaseSpace);
    f.model.Controls[0].PollInterval = "100";
    // Leaving a kind also applies its controls, which is why Settings[0] holds 100 afterwards.
    f.model.ComboBoxModeChange(rqtkFileReadAccess);
    EXPECT_EQ(f.model.CurrentKind, rqtkFileReadAccess);
    EXPECT_EQ(f.model.Settings[0].PollInterval, 100);
    EXPECT_TRUE(f.model.IsPanelVisible(rqtkFileReadAccess));
    EXPECT_FALSE(f.model.IsPanelVisible(rqtkDatabaseSpace));

    // Start refused by the component: nothing runs.
    f.model.Controls[1].CheckFile = "/data/c";
    // The handler is still asked and answers through its done parameter. The refused attempt
    // therefore appears in starts, which ends up as {2, 2}.
    f.startAnswer = false;
    f.model.ButtonStartClick();
    EXPECT_EQ(f.model.RunningKind, rqtkNone);
    f.startAnswer = true;
    f.model.ButtonStartClick();
    EXPECT_EQ(f.starts, (std::vector<int>{2, 2}));
    EXPECT_EQ(f.model.RunningKind, rqtkFileReadAccess);
    // While a test runs, the kind selector, the Start button and the settings are locked, and Stop
    // is the button that remains enabled.
    EXPECT_FALSE(f.model.IsModeEnabled());
    EXPECT_FALSE(f.model.IsStartEnabled());
    EXPECT_TRUE(f.model.IsStopEnabled());
    EXPECT_FALSE(f.model.AreSettingsEnabled(rqtkFileReadAccess));

    // After a refused stop the model still counts the test as running. That lets the Stop button
    // ask again, so stops holds two entries as well.
    f.stopAnswer = false;
    EXPECT_FALSE(f.model.StopRunning());
    f.stopAnswer = true;
    f.model.ButtonStopClick();
    EXPECT_EQ(f.stops, (std::vector<int>{2, 2}));
    EXPECT_EQ(f.model.RunningKind, rqtkNone);
}

TEST(TestToolsForm, ClosingWhileATestRunsAsksFirst)
{
    CModelFixture f;
    // With no test running the dialog closes without a question.
    EXPECT_TRUE(f.model.ButtonCloseClick());
    EXPECT_TRUE(f.Texts().empty());

    // The kind is set directly, without the start handler, because closing depends only on this
    // field.
    f.model.RunningKind = rqtkDatabaseSpace;
    f.messages.Answer = rqmrNo;
    EXPECT_FALSE(f.model.ButtonCloseClick());
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first,
              "Are you sure you want to leave the test running in the background? Current test may cause problems in "
              "some situations so you should not do any real work on the workstation while the test is running.");
    EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);

    // The question depends on the running kind: database space gets the long text as a warning,
    // write access the short one as information.
    f.model.RunningKind = rqtkFileWriteAccess;
    f.messages.Answer = rqmrYes;
    EXPECT_TRUE(f.model.ButtonCloseClick());
    EXPECT_EQ(f.messages.Messages[1].first, "Are you sure you want to leave the test running in the background?");
    EXPECT_EQ(f.messages.Messages[1].second, rqmtInformation);
    EXPECT_EQ(f.model.RunningKind, rqtkFileWriteAccess);  // the test goes on
}

// ---- The worker and the component ----

namespace {

// Drives the real component with its worker, while the answers about free space come from a list.
// Results get through only when the test serves the queued invoker, by way of RunUntil.
struct CToolsFixture {
    CToolsFixture()
    {
        // Set on the component itself, so the dialog's minimum of 50 ms does not apply and the
        // tests can poll every millisecond.
        tools.Settings[0].PollInterval = 1;
        tools.Settings[1].PollInterval = 1;
        tools.Settings[2].PollInterval = 1;
        for (auto& s : tools.Settings) {
            s.LogFile = folder.Path() + "/log.txt";
            // Failure logging starts switched off for all three kinds, so a test has to tick
            // whatever it expects to find in the log.
            s.LogFailedQueries = false;
        }
        tools.OnQueryDatabaseSpace = [this](TRQTestTools*, std::int64_t& space, std::string& error, bool& success) {
            // Counts the call and picks its answer in one step, so queries is also the number of
            // polls made so far.
            std::size_t at = queries++;
            if (at < answers.size()) {
                space = answers[at];
            } else {
                // The last answer repeats once the list is used up. A worker that polls a few
                // times more before it is stopped thus leaves the expected values unchanged. An
                // empty list answers 0, which counts as a success.
                space = answers.empty() ? 0 : answers.back();
            }
            success = space >= 0;
            if (!success) {
                // The blanks around the text and the break inside it show how the log trims and
                // splits an error message.
                error = "  no answer\r\nfrom the store  ";
            }
        };
    }
    bool RunUntil(const std::function<bool()>& done) { return ServeUntil(*invoker, done); }
    // Splits at "\r\n" only and always adds what follows the last break. An empty or absent log
    // gives one empty line, and a break at the end of the file would show up as an extra empty
    // line.
    std::vector<std::string> LogLines() const
    {
        std::string text = ReadFile(folder.Path() + "/log.txt");
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
            lines.push_back(text.substr(start, at - start));
            start = at + 2;
        }
        lines.push_back(text.substr(start));
        return lines;
    }
    dbtest::TempDir folder;
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    // Built from the invoker, which must therefore be declared above it. Members are destroyed in
    // reverse order, so the folder and the invoker outlive the component.
    TRQTestTools tools{invoker};
    std::vector<std::int64_t> answers;  // negative: a failed query
    std::size_t queries = 0;
};

// The log line's message after "date time.mmm - ".
std::string Message(const std::string& line)
{
    // The first " - " ends the time stamp, since the hyphens in the date have no blanks around
    // them. Continuation lines of an error text have no stamp and come back whole.
    std::size_t at = line.find(" - ");
    return at == std::string::npos ? line : line.substr(at + 3);
}

}  // namespace

TEST(TestTools, TheDatabaseSpaceTestCountsAndKeepsTheExtremes)
{
    CToolsFixture f;
    f.answers = {5000, 3000, -1, 8000};
    f.tools.Settings[0].LogSuccessfulQueries = true;
    f.tools.Settings[0].LogFailedQueries = true;
    f.tools.Settings[0].LogIfSpaceBelow = true;
    f.tools.Settings[0].SpaceLimit = 4000;
    ASSERT_TRUE(f.tools.StartTest(rqtkDatabaseSpace));
    EXPECT_FALSE(f.tools.StartTest(rqtkFileReadAccess));  // one test at a time
    EXPECT_EQ(f.tools.GetWorkerKind(), rqtkDatabaseSpace);
    // The worker may poll more than four times before it stops, hence the "at least". Polls from
    // the fifth on answer 8000 again, so the failure count stays exactly 1.
    ASSERT_TRUE(f.RunUntil([&] { return f.tools.Results[0].QueriesDone >= 4; }));
    EXPECT_TRUE(f.tools.StopTest(rqtkDatabaseSpace));
    EXPECT_EQ(f.tools.GetWorkerKind(), rqtkNone);

    const TRQTestResults& r = f.tools.Results[0];
    ASSERT_GE(r.QueriesDone, 4);
    EXPECT_EQ(r.FailedQueries, 1);
    EXPECT_EQ(r.SuccessfulQueries, r.QueriesDone - 1);
    EXPECT_EQ(r.CurrentSpace, 8000);
    // The failed query's -1 is not taken for a space value; otherwise it would be the smallest.
    EXPECT_EQ(r.SmallestSpace, 3000);
    EXPECT_EQ(r.LargestSpace, 8000);
    EXPECT_GT(r.TimeOfLastFailure, 0);

    std::vector<std::string> lines = f.LogLines();
    // The first query writes one line, the second its success plus a warning because 3000 lies
    // below 4000, and the failed one a heading and two lines of error text: 1 + 2 + 3 = 6.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Message(lines[0]), "Database space queried successfully. Free space: " + FormatByteSize(5000) + ".");
    EXPECT_EQ(Message(lines[1]), "Database space queried successfully. Free space: " + FormatByteSize(3000) + ".");
    EXPECT_EQ(Message(lines[2]), "WARNING: Database space below warning limit (" + FormatByteSize(4000) +
                                     "). Free space: " + FormatByteSize(3000) + ".");
    EXPECT_EQ(Message(lines[3]), "ERROR: Database space could not be queried. Error message:");
    EXPECT_EQ(lines[4], "    no answer");
    EXPECT_EQ(lines[5], "    from the store");
    // "yyyy-mm-dd hh:nn:ss.mmm - ..."
    EXPECT_EQ(lines[0].find(" - "), 23u);
    EXPECT_EQ(lines[0][19], '.');
    EXPECT_NE(ReadFile(f.folder.Path() + "/log.txt").substr(ReadFile(f.folder.Path() + "/log.txt").size() - 1), "\n");
}

TEST(TestTools, StopOnErrorEndsTheTestWithoutCountingTheFailureInTheResults)
{
    CToolsFixture f;
    f.answers = {700, -1};
    f.tools.Settings[0].StopOnError = true;
    TRQTestToolsFormModel* seenForm = nullptr;
    // The dialog is open for as long as this handler runs, so the whole test, from start to its
    // own stop, has to happen inside it.
    f.tools.OnShowForm = [&](TRQTestToolsFormModel& form) {
        seenForm = &form;
        EXPECT_TRUE(form.StartRunning(rqtkDatabaseSpace));
        EXPECT_EQ(form.RunningKind, rqtkDatabaseSpace);
        // The worker stops itself; the posted tick ends it and idles the form.
        EXPECT_TRUE(f.RunUntil([&] { return f.tools.GetWorkerKind() == rqtkNone; }));
        EXPECT_EQ(form.RunningKind, rqtkNone);
        EXPECT_FALSE(f.tools.IsTimerEnabled());
        return true;
    };
    EXPECT_TRUE(f.tools.Execute());
    // The dialog has been freed by now. The pointer is compared but must not be followed.
    ASSERT_NE(seenForm, nullptr);
    // One success and one failure: the worker did not poll again after the error.
    EXPECT_EQ(f.queries, 2u);
    // The failure came after the last progress: the counters do not hold it.
    EXPECT_EQ(f.tools.Results[0].QueriesDone, 1);
    EXPECT_EQ(f.tools.Results[0].FailedQueries, 0);
    EXPECT_EQ(f.tools.Results[0].CurrentSpace, 700);
}

TEST(TestTools, ReadAccessFailuresAreCountedAndLogged)
{
    CToolsFixture f;
    const std::string missing = f.folder.Path() + "/missing.bin";
    f.tools.Settings[1].CheckFile = missing;
    f.tools.Settings[1].LogFailedQueries = true;
    ASSERT_TRUE(f.tools.StartTest(rqtkFileReadAccess));
    ASSERT_TRUE(f.RunUntil([&] { return f.tools.Results[1].QueriesDone >= 2; }));
    EXPECT_TRUE(f.tools.StopAllTests());
    // Compared after the stop, when the counters no longer move. With the file absent, each query
    // has to be a failure.
    EXPECT_EQ(f.tools.Results[1].FailedQueries, f.tools.Results[1].QueriesDone);
    std::vector<std::string> lines = f.LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Message(lines[0]), "ERROR: No read access to file \"" + missing + "\". Error message:");
    // A search backwards from position 0 tests for a prefix. The system's error text differs
    // between platforms, so only its indent is checked.
    EXPECT_EQ(lines[1].rfind("    ", 0), 0u);
    // A read check must not create the file it looks for.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(TestTools, AWriteTestKeepsAReadOnlyCheckFileReadOnly)
{
    CToolsFixture f;
    const std::string file = f.folder.Path() + "/check.bin";
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before it is made read-only.
    std::ofstream(file) << "keep";
    SetFileReadOnly(file, true);
    f.tools.Settings[2].CheckFile = file;
    f.tools.Settings[2].LogSuccessfulQueries = true;
    f.tools.Settings[2].LogFailedQueries = true;
    ASSERT_TRUE(f.tools.StartTest(rqtkFileWriteAccess));
    ASSERT_TRUE(f.RunUntil([&] { return f.tools.Results[2].QueriesDone >= 3; }));
    EXPECT_TRUE(f.tools.StopTest(rqtkFileWriteAccess));
    bool readOnly = false;
    ASSERT_TRUE(IsFileReadOnly(file, readOnly));
    // After at least three checks the attribute is still set and the content is unchanged.
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(ReadFile(file), "keep");
    std::vector<std::string> lines = f.LogLines();
    const std::string& first = Message(lines[0]);
    // Whether a read-only file can be opened for writing depends on the system and the account, so
    // both outcomes are accepted. The test is about the state the file is left in.
    EXPECT_TRUE(first == "Write access to file \"" + file + "\" is available." ||
                first.rfind("ERROR: No write access to file \"" + file + "\". Error message:", 0) == 0)
        << first;
    // Windows refuses to delete read-only files, so the attribute is cleared before the folder
    // goes.
    SetFileReadOnly(file, false);
}

TEST(TestTools, WithoutLoggingNoLogFileIsWritten)
{
    CToolsFixture f;
    f.answers = {-1};
    ASSERT_TRUE(f.tools.StartTest(rqtkDatabaseSpace));
    ASSERT_TRUE(f.RunUntil([&] { return f.tools.Results[0].QueriesDone >= 2; }));
    EXPECT_TRUE(f.tools.StopTest(rqtkDatabaseSpace));
    EXPECT_FALSE(fs::exists(f.folder.Path() + "/log.txt"));
    // Failures leave the space values alone.
    EXPECT_EQ(f.tools.Results[0].SuccessfulQueries, 0);
    EXPECT_EQ(f.tools.Results[0].CurrentSpace, 0);
}

TEST(TestTools, StoppingAnotherKindOrNothingSucceedsAtOnce)
{
    CToolsFixture f;
    // Without a worker there is nothing to stop, and that counts as success.
    EXPECT_TRUE(f.tools.StopTest(rqtkFileReadAccess));
    f.answers = {100};
    ASSERT_TRUE(f.tools.StartTest(rqtkDatabaseSpace));
    // The answer is also true when a different kind runs, but that worker is left alone. A caller
    // cannot conclude from it that no test is running.
    EXPECT_TRUE(f.tools.StopTest(rqtkFileReadAccess));
    EXPECT_EQ(f.tools.GetWorkerKind(), rqtkDatabaseSpace);
    EXPECT_TRUE(f.tools.StopAllTests());
    EXPECT_EQ(f.tools.GetWorkerKind(), rqtkNone);
}

TEST(TestTools, TheDialogShowsTheComponentsStateAndHandsSettingsBack)
{
    CToolsFixture f;
    f.tools.Results[1].QueriesDone = 9;
    f.answers = {100};
    // Started before the dialog opens, so the form has to take its running kind and its selected
    // kind from the component.
    ASSERT_TRUE(f.tools.StartTest(rqtkDatabaseSpace));
    int shown = 0;
    f.tools.OnShowForm = [&](TRQTestToolsFormModel& form) {
        ++shown;
        // A nested call returns false at once and does not reach this handler again, which shown
        // == 1 confirms.
        EXPECT_FALSE(f.tools.Execute());  // already open
        EXPECT_EQ(form.RunningKind, rqtkDatabaseSpace);
        EXPECT_EQ(form.CurrentKind, rqtkDatabaseSpace);
        EXPECT_EQ(form.ResultTexts(rqtkFileReadAccess)[0], "Queries done: 9");
        form.Controls[2].PollInterval = "777";
        form.ApplySettings(rqtkFileWriteAccess);
        // The handler's result becomes the result of Execute. It does not cancel the settings,
        // since ApplySettings has already passed 777 on to the component.
        return false;
    };
    EXPECT_FALSE(f.tools.Execute());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.tools.GetForm(), nullptr);
    EXPECT_EQ(f.tools.Settings[2].PollInterval, 777);
    // Closing the dialog left the test running.
    EXPECT_EQ(f.tools.GetWorkerKind(), rqtkDatabaseSpace);
    // A dialog that throws is freed all the same.
    f.tools.OnShowForm = [](TRQTestToolsFormModel&) -> bool { throw std::runtime_error("broken"); };
    EXPECT_FALSE(f.tools.Execute());
    EXPECT_EQ(f.tools.GetForm(), nullptr);
    EXPECT_TRUE(f.tools.StopAllTests());
}

TEST(TestTools, LogLinesAreJoinedWithoutATrailingBreak)
{
    dbtest::TempDir folder;
    const std::string file = folder.Path() + "/l.log";
    TDateTime day = 0, time = 0;
    ASSERT_TRUE(TryEncodeDate(2026, 12, 17, day));
    // 45 milliseconds must appear as ".045", padded to three digits.
    ASSERT_TRUE(TryEncodeTime(8, 9, 10, 45, time));
    TRQTestToolsThread::AppendLogLine(file, "first", day + time);
    // The break is written in front of the second entry, not behind the first, so the file ends
    // with the text of its last line.
    TRQTestToolsThread::AppendLogLine(file, "second", day + time);
    EXPECT_EQ(ReadFile(file), "2026-12-17 08:09:10.045 - first\r\n2026-12-17 08:09:10.045 - second");
    // A line that cannot be written is lost without a fault.
    TRQTestToolsThread::AppendLogLine(folder.Path() + "/no/such/folder/l.log", "lost", day);
    EXPECT_FALSE(fs::exists(folder.Path() + "/no/such/folder/l.log"));
}
