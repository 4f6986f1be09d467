// The processing-step runner against the stand-in processing program: start
// and end entry points, the execution on a worker, progress, cancel (with a
// program that stops and one that must be ended), error reports, crashes,
// a runtime that will not start or end, and a program that cannot be run.

#include "volume/MatlabDllWrapper.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ProcessingFixtures.h"
#include "ProcessingTestStep.h"

using namespace volume_test;

namespace {

// Gives each test its own folder, manager and step, and collects what the step reports through its
// callbacks. The step is declared after the manager and the folder, so it is destroyed before
// them; it needs the manager then, because its destruction gives back its use of the runtime.
struct RunnerFixture : ::testing::Test {
    StandInFolder folder;
    TZQMMatlabManager manager;
    std::unique_ptr<TestStep> step;
    std::vector<TRQError> records;
    std::vector<int> progress;

    void SetUp() override { step = MakeStep(&manager); }

    // Builds a step on the given manager, so that a test can pass one with a failing runtime. The
    // callbacks hold a pointer to the fixture, so the step must not outlive it. All steps made
    // here write to the same records, which is why tests clear them before counting the errors of
    // another run.
    std::unique_ptr<TestStep> MakeStep(TZQMMatlabManager* m)
    {
        auto s = std::make_unique<TestStep>(m);
        s->SetExecutableName(folder.program);
        s->OutputDirectory = folder.Dir();
        // A short interval lets the runner check progress and cancel several times even while a
        // brief script runs.
        s->PollInterval = 20;
        s->OnError = [this](TZQMMatlabDllWrapper*, TRQError& e) { records.push_back(e); };
        s->OnProgress = [this](TZQMMatlabDllWrapper*, int p) { progress.push_back(p); };
        return s;
    }

    // The error records (type 2), without the log records.
    std::vector<TRQError> Errors() const
    {
        std::vector<TRQError> errors;
        for (const TRQError& r : records)
            if (r.ErrorMessage.Type == 2)
                errors.push_back(r);
        return errors;
    }
    // Looks for a log record (type 3) whose whole text is equal; part of a message does not match.
    bool Logged(const std::string& text) const
    {
        for (const TRQError& r : records)
            if (r.ErrorMessage.Type == 3 && r.ErrorMessage.Message == text)
                return true;
        return false;
    }
};


TEST_F(RunnerFixture, SuccessWithProgressAndOutput)
{
    // Each script line names an entry point and an action for it. The sleep follows the progress
    // write so that the program is still running when the runner polls the file.
    folder.Script("mlfRQMarkerDetector print hello from the step\n"
                  "mlfRQMarkerDetector write " + folder.Path("TestProgress.msg") + " 250\n"
                  "mlfRQMarkerDetector sleep 400\n"
                  "mlfRQMarkerDetector cwd " + folder.Path("cwd.txt") + "\n"
                  "mlfRQMarkerDetector args " + folder.Path("args.txt") + "\n");
    // Six arguments, chosen to show any change on the way: a space, a shell substitution, both
    // kinds of quotes and an empty string.
    step->arguments = {"a b", "$(touch x)", "'quoted'", "\"", "", "six"};
    ASSERT_TRUE(step->DoExecute());
    EXPECT_EQ(step->GetExecutionResult(), merSuccess);
    EXPECT_EQ(step->processed, 1);
    // front() and back() are undefined on an empty vector, so this check has to stop the test.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);   // the first check reports 0
    EXPECT_EQ(progress.back(), 100);  // 250 bytes count as 100
    EXPECT_TRUE(Logged("Execution result: Success"));
    EXPECT_TRUE(Logged("Executing matlab dll: test(mlfRQMarkerDetector)"));
    EXPECT_TRUE(Errors().empty());
    // Output lines went to the run's log; the child ran in the program's folder
    // and got the arguments as they are, without a shell.
    EXPECT_NE(folder.Read("TestMatlab.log").find("hello from the step\n"), std::string::npos);
    EXPECT_EQ(folder.Read("cwd.txt"), folder.folder + "\n");
    EXPECT_EQ(folder.Read("args.txt"), "a b\n$(touch x)\n'quoted'\n\"\n\nsix\n");
    // The child's working folder is this one, so a shell expanding $(touch x) would have left the
    // file x here.
    EXPECT_FALSE(folder.Exists("x"));
    EXPECT_EQ(step->GetLogPath(), "");
}

TEST_F(RunnerFixture, SecondRunReusesTheStartedProgram)
{
    // The start entry point adds a line on each call, so a single line after two runs shows that
    // it was called once.
    folder.Script("RQMarkerDetectorInitializeWithHandlers append " + folder.Path("starts.txt") + " started\n");
    ASSERT_TRUE(step->DoExecute());
    ASSERT_TRUE(step->DoExecute());
    EXPECT_EQ(folder.Read("starts.txt"), "started\n");
    // The count is per step, not per run: two executions still make one use.
    EXPECT_EQ(manager.GetUserCount(), 1);
    // Destroying the step gives its use back, and with no user left the manager unloads the
    // runtime.
    step.reset();
    EXPECT_EQ(manager.GetUserCount(), 0);
    EXPECT_FALSE(manager.IsLoaded());
}

TEST_F(RunnerFixture, WrongArgumentCountsOrFunctionMakeNoCall)
{
    folder.Script("mlfRQMarkerDetector touch " + folder.Path("called") + "\n");
    // Five and thirteen arguments are both refused before the program's function is called.
    const std::vector<std::vector<std::string>> lists = {std::vector<std::string>(5, "x"),
                                                          std::vector<std::string>(13, "x")};
    for (const auto& list : lists) {
        // Without this the second list would find the error of the first and the count of 1 would
        // fail.
        records.clear();
        step->arguments = list;
        EXPECT_FALSE(step->DoExecute());
        EXPECT_EQ(step->GetExecutionResult(), merException);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].ErrorMessage.Message, "An exception was thrown from Matlab code.");
        EXPECT_EQ(Errors()[0].ErrorMessage.Function, "DoExecute");
        EXPECT_TRUE(Logged("Execution result: Exception"));
    }
    step->arguments = std::vector<std::string>(12, "x");
    step->function = "mlfUnknown";
    EXPECT_FALSE(step->DoExecute());
    EXPECT_EQ(step->GetExecutionResult(), merException);
    // Checked once after all three attempts, since the file would remain if any of them had
    // reached the function.
    EXPECT_FALSE(folder.Exists("called"));
    EXPECT_EQ(step->processed, 0);
}

TEST_F(RunnerFixture, ErrorReports)
{
    const std::string report = "<Error><Message>Marker not found</Message><MessageID>17</MessageID>"
                               "<FileName>detect.m</FileName><DateTime>2026-12-17</DateTime>"
                               "<MatlabVersion>7.4</MatlabVersion></Error>";
    struct Case {
        const char* name;
        // An empty string still writes a file, with nothing in it, which differs from no file at
        // all; both lead to the same details text.
        std::string errorFile;  // "-": none
        std::string details;
    };
    const std::string unreadable = "Matlab error report:\r\nError report could not be read.";
    // A report that parses is shown even when it is incomplete: in the last case the code x1
    // becomes 0, the absent elements become empty text, and the root element's name does not
    // matter.
    const Case cases[] = {
        {"a report", report,
         "Matlab error report:\r\nProblem: Marker not found\r\nErrorcode: 17\r\nFilename: detect.m\r\n"
         "Time: 2026-12-17\r\nMatlab version: 7.4"},
        {"missing", "-", unreadable},
        {"empty", "", unreadable},
        {"malformed", "<Error><Message>", unreadable},
        {"no number", "<E><MessageID>x1</MessageID></E>",
         "Matlab error report:\r\nProblem: \r\nErrorcode: 0\r\nFilename: \r\nTime: \r\nMatlab version: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        // Takes away the report of the case before, so that the missing case cannot pick it up.
        std::filesystem::remove(folder.Path("TestError.xml"));
        std::string script;
        if (c.errorFile != "-")
            script = "mlfRQMarkerDetector file " + folder.Path("TestError.xml") + "\n" + c.errorFile + "\n.end\n";
        // Exit code 1 is the one that means a reported error; the crash test below shows that 7
        // counts as an exception instead.
        folder.Script(script + "mlfRQMarkerDetector exit 1\n");
        EXPECT_FALSE(step->DoExecute());
        EXPECT_EQ(step->GetExecutionResult(), merError);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].ErrorMessage.Message, "An unexpected error occurred in Matlab code.");
        EXPECT_EQ(Errors()[0].ErrorMessage.Details, c.details);
        EXPECT_TRUE(Logged("Execution result: Error"));
    }
    // The same step ran all five cases, and each added one failure.
    EXPECT_EQ(step->failures, 5);
}

TEST_F(RunnerFixture, HandledFailureRunsOnceMoreAndReportsNothing)
{
    // Every run leaves a line before it fails, so the file counts the attempts.
    folder.Script("mlfRQMarkerDetector append " + folder.Path("runs.txt") + " run\nmlfRQMarkerDetector exit 1\n");
    step->retry = true;
    // Handling the failure suppresses the error record, but DoExecute still returns false.
    step->handle = true;
    EXPECT_FALSE(step->DoExecute());
    EXPECT_EQ(folder.Read("runs.txt"), "run\nrun\n");  // never a third time
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RunnerFixture, CancelWithAProgramThatStops)
{
    folder.Script("mlfRQMarkerDetector waitfile " + folder.Path("TestCancel.msg") + " 20000\n"
                  "mlfRQMarkerDetector append " + folder.Path("stopped.txt") + " saw the cancel file\n"
                  "mlfRQMarkerDetector exit 0\n");
    int asked = 0;
    // The first question is answered with no and the second with yes, so the cancel arrives while
    // the program is already running and waiting for the file.
    step->OnCheckCancel = [&](TZQMMatlabDllWrapper*, bool& cancel) { cancel = ++asked >= 2; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(step->DoExecute());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(step->GetExecutionResult(), merCancel);
    // The cancel file is still there after the run.
    EXPECT_TRUE(folder.Exists("TestCancel.msg"));
    EXPECT_EQ(folder.Read("stopped.txt"), "saw the cancel file\n");
    EXPECT_TRUE(Logged("Execution result: Cancel"));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(step->processed, 0);  // the program's own success is ignored
}

TEST_F(RunnerFixture, CancelEndsAProgramThatIgnoresIt)
{
    struct Case {
        const char* name;
        const char* script;
    };
    // Ended by SIGTERM after the grace period; one that ignores SIGTERM by SIGKILL 2 s later.
    const Case cases[] = {{"terminated", "mlfRQMarkerDetector hang\n"},
                          {"killed", "mlfRQMarkerDetector ignoreterm\nmlfRQMarkerDetector hang\n"}};
    // Both cases use the same step, so the second also shows that a step can run again after its
    // program was ended by force.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Script(c.script);
        // The slower case takes about 0.3 s of grace plus 2 s until SIGKILL, well within the 6 s
        // allowed below.
        step->CancelGracePeriod = 300;
        step->OnCheckCancel = [](TZQMMatlabDllWrapper*, bool& cancel) { cancel = true; };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(step->DoExecute());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(step->GetExecutionResult(), merCancel);
        EXPECT_LT(took, std::chrono::seconds(6));
    }
}

TEST_F(RunnerFixture, CrashIsAnException)
{
    // Signal 11 is SIGSEGV, so the program ends without an exit code of its own.
    folder.Script("mlfRQMarkerDetector print about to fail\nmlfRQMarkerDetector signal 11\n");
    EXPECT_FALSE(step->DoExecute());
    EXPECT_EQ(step->GetExecutionResult(), merException);
    // Must be checked before the next run, because the records are not cleared in between and that
    // run fails as well.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "An exception was thrown from Matlab code.");
    folder.Script("mlfRQMarkerDetector exit 7\n");
    EXPECT_FALSE(step->DoExecute());
    EXPECT_EQ(step->GetExecutionResult(), merException);
}

TEST_F(RunnerFixture, InitializationFailures)
{
    // The start entry answers false.
    folder.Script("RQMarkerDetectorInitializeWithHandlers exit 1\n"
                  "mlfRQMarkerDetector touch " + folder.Path("called") + "\n");
    EXPECT_FALSE(step->DoExecute());
    EXPECT_EQ(step->GetExecutionResult(), merInitError);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Dll initialization function reported failure.");
    EXPECT_TRUE(Logged("Execution result: Initialization error"));
    // A failed start stops the run before the step's function, so its touch action leaves no file.
    EXPECT_FALSE(folder.Exists("called"));

    // A runtime that will not start: two errors follow each other.
    TZQMMatlabManager refusing([] { return std::make_unique<FailingRuntime>(false, true); });
    // Clears the failing start entry from the script, so that the errors below come from the
    // runtime alone.
    folder.Script("");
    records.clear();
    auto other = MakeStep(&refusing);
    EXPECT_FALSE(other->DoExecute());
    // The runtime's own error comes first, then the general one that the start failed.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Matlab runtime could not be initialized.");
    EXPECT_EQ(Errors()[0].ErrorMessage.Function, "InitializeDllExecution");
    EXPECT_EQ(Errors()[1].ErrorMessage.Message, "Dll initialization function reported failure.");
    // A start that failed is not counted as a use, so nothing has to be released.
    EXPECT_EQ(refusing.GetUserCount(), 0);
}

TEST_F(RunnerFixture, RuntimeThatWillNotTerminate)
{
    // This runtime starts normally but refuses to end, so the run itself succeeds and only the
    // release fails.
    TZQMMatlabManager stuck([] { return std::make_unique<FailingRuntime>(true, false); });
    folder.Script("");
    auto other = MakeStep(&stuck);
    ASSERT_TRUE(other->DoExecute());
    EXPECT_EQ(stuck.GetUserCount(), 1);
    other.reset();  // its release fails: the use stays counted, the runtime loaded
    EXPECT_EQ(stuck.GetUserCount(), 1);
    EXPECT_TRUE(stuck.IsLoaded());
    // Releasing by hand fails in the same way, and the count stays at 1 instead of dropping with
    // each attempt.
    EXPECT_FALSE(stuck.Release());
    EXPECT_EQ(stuck.GetUserCount(), 1);
}

TEST_F(RunnerFixture, ProgramsThatCannotBeRun)
{
    const std::string writable = folder.Path("writable");
    std::filesystem::copy_file(folder.program, writable);
    // The copy has the same content as the working program; mode 0775 lets the group write to it,
    // and such a file is refused. chmod sets the mode exactly, whatever copy_file took over from
    // the source.
    chmod(writable.c_str(), 0775);
    const std::string plain = folder.Path("plain");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loop. A file made this way has no execute permission.
    std::ofstream(plain) << "not a program";
    // In order: no name, a missing file, a program writable by its group, a file that is not
    // executable, and a folder. All give the same message, and the details quote the path as it
    // was set.
    for (const std::string& path : {std::string(), folder.Path("missing"), writable, plain, folder.folder}) {
        SCOPED_TRACE(path);
        records.clear();
        // Each path gets a new step, since a step's program name can no longer be changed once it
        // is loaded.
        auto other = MakeStep(&manager);
        other->SetExecutableName(path);
        EXPECT_FALSE(other->DoExecute());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Dll could not be loaded.");
        EXPECT_EQ(Errors()[0].ErrorMessage.Function, "InitializeDll");
        EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Filename=\"" + path + "\"");
    }
    // A program without one of the entry points.
    folder.Script("exports RQMarkerDetectorInitializeWithHandlers RQMarkerDetectorTerminate mlfRQMarkerDetector\n");
    records.clear();
    // This is the first run of the fixture's own step, so it loads the program with the shortened
    // list of exports and finds the manual placer's entry point missing.
    EXPECT_FALSE(step->DoExecute());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Function missing from dll.");
    EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Function=mlfRqmanualmarkerplacer");
    EXPECT_FALSE(step->IsDllInitialized());
}

TEST_F(RunnerFixture, OutputFolderMustExistAndNameIsFixedOnceLoaded)
{
    // The program is already loaded when the missing folder is reported, which is why the name
    // change further down is refused.
    step->OutputDirectory = folder.Path("nowhere/");
    EXPECT_FALSE(step->DoExecute());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Output directory doesn't exist.");
    EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Directory=\"" + folder.Path("nowhere/") + "\"");
    records.clear();
    // The setter reports a refusal through OnError and keeps the old name.
    step->SetExecutableName("/bin/true");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Matlab dll's executable name cannot be changed after initialization.");
    EXPECT_EQ(step->GetExecutableName(), folder.program);
}

}  // namespace
