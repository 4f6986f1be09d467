// The reconstruction-queue front end against the stand-in queue on a socket
// in a private folder: start, show, language, an error event, a silent peer,
// a socket folder that cannot be trusted, and no queue at all.

#include "volume/RecoControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "volume/ProcessingErrorLog.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the queue
// process inherits the test's environment.
extern char** environ;

namespace {

// Gives each test its own folder, queue process and error list. GoogleTest builds a new fixture
// object for each test, so pid starts at -1 and errors starts empty. Tests that need a queue call
// StartQueue themselves, and TearDown ends it.
class QueueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place; it must not be a
        // pointer to a string literal.
        char pattern[] = "/tmp/ql-queue-XXXXXX";
        folder = mkdtemp(pattern);  // mode 0700, ours
        socketPath = folder + "/queue.sock";
        store = folder + "/tasks";
        // The folder has to exist before StartQueue, which waits for a file to appear in it.
        std::filesystem::create_directory(store);
    }
    void TearDown() override
    {
        // The process must be gone before its folder is deleted, or it could still write there
        // during the removal. TearDown also runs when an ASSERT has ended the test body early.
        StopQueue();
        std::filesystem::remove_all(folder);
    }
    void StartQueue(const std::string& mode = "")
    {
        std::vector<std::string> args{QL_RECOQUEUE_STANDIN_PATH, socketPath, store};
        if (!mode.empty())
            args.push_back(mode);
        // The pointers refer to the strings in args, so args must be complete before this loop and
        // stay alive until the spawn. A later push_back could move the strings and leave the
        // pointers dangling.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Waits up to 9000 * 20 ms, which is three minutes, for a slow machine, but goes on as
        // soon as the file is there.
        for (int i = 0; i < 9000 && !std::filesystem::exists(store + "/ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(store + "/ready"));
    }
    void StopQueue()
    {
        // The guard matters: kill with -1 would signal every process that the user may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that it has really ended on return and does not remain
            // as a zombie.
            waitpid(pid, nullptr, 0);
            // Makes a second call do nothing, instead of signalling a number that the system may
            // have given to another process.
            pid = -1;
        }
    }
    // Makes a control whose errors are copied into the fixture's list. The handler captures this,
    // so the control must not outlive the fixture; the tests keep it in a local variable.
    std::unique_ptr<TZQMRecoControl> Control(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        auto control = std::make_unique<TZQMRecoControl>(socketPath, timeout);
        control->OnError = [this](TZQMRecoControl*, TRQError& e) { errors.push_back(e); };
        return control;
    }
    std::string Calls() const
    {
        // If the log does not exist, the stream fails to open and the result is an empty string,
        // which stands for no calls.
        std::ifstream in(store + "/calls.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder, socketPath, store;
    pid_t pid = -1;
    std::vector<TRQError> errors;
};


TEST_F(QueueFixture, StartShowAndLanguage)
{
    StartQueue();
    auto control = Control();
    ASSERT_TRUE(control->IsControlAvailable());
    // The study id contains a tab on purpose, since the tab also separates the fields of the call
    // log.
    ASSERT_TRUE(control->StartReconstruction("patient-1", "study\t2", "projection-3"));
    ASSERT_TRUE(control->ShowQueueWindow());
    EXPECT_TRUE(control->IsQueueWindowIdle());
    control->ChangeLanguage("Deutsch");
    std::string language;
    ASSERT_TRUE(control->GetLanguageFromControl(language));
    EXPECT_EQ(language, "Deutsch");
    EXPECT_TRUE(errors.empty());
    // The queue got the projection series first, and the tab escaped.
    EXPECT_EQ(Calls(), "StartReconstruction\tprojection-3\tpatient-1\tstudy\\t2\nShowQueue\t1\n"
                       "SetLanguage\tDeutsch\nGetLanguage\n");
    int tasks = 0;
    // The folder also holds the ready file and the call log, so only the .xml entries count as
    // tasks.
    for (const auto& entry : std::filesystem::directory_iterator(store)) {
        if (entry.path().extension() != ".xml")
            continue;
        ++tasks;
        std::ifstream in(entry.path());
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string task((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(task.find("<ProjectionSeriesGuid>projection-3</ProjectionSeriesGuid>"), std::string::npos);
        EXPECT_NE(task.find("<PatientGuid>patient-1</PatientGuid>"), std::string::npos);
        // The task holds the tab itself, unlike the log line, so the escaping has been undone on
        // the way.
        EXPECT_NE(task.find("<StudyGuid>study\t2</StudyGuid>"), std::string::npos);
    }
    EXPECT_EQ(tasks, 1);
}

TEST_F(QueueFixture, ErrorEventOfTheQueue)
{
    StartQueue("errors");
    auto control = Control();
    // One failed start gives two errors in a fixed order: first the queue's own event with its
    // error ID, then the control's report that the start failed.
    EXPECT_FALSE(control->StartReconstruction("p", "s", "x"));
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].ErrorMessage.Function, "RecoControlErrorOccurred");
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Projection series not found.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Error ID: 42");
    EXPECT_EQ(errors[1].ErrorMessage.Function, "StartReconstruction");
    EXPECT_EQ(errors[1].ErrorMessage.Message, "VT reconstruction couldn't be started.");
    EXPECT_EQ(errors[1].ErrorMessage.Details, "Unknown error.");
    EXPECT_EQ(errors[1].ErrorMessage.Component, "TZQMRecoControl");
}

TEST_F(QueueFixture, SilentPeerTimesOut)
{
    StartQueue("silent");
    // The short timeout of 300 ms is what is being tested. The limit of 3 s below leaves a slow
    // machine ten times that, yet a control that used the 5 s default would still fail.
    auto control = Control(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(control->ShowQueueWindow());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Error occurred while trying to show task list.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Unknown error.");
    // A call that timed out must not leave the window marked as busy.
    EXPECT_TRUE(control->IsQueueWindowIdle());
}

TEST_F(QueueFixture, UntrustedSocketFolderIsNoQueue)
{
    StartQueue();
    struct Case {
        const char* name;
        // Each case changes the folder in one way, after the queue has started normally, so a
        // refusal comes from the folder and not from a missing queue.
        std::function<void()> spoil;
    };
    std::vector<Case> cases = {{"open to others", [&] { chmod(folder.c_str(), 0755); }}};
    // Giving a folder to another owner normally needs root, so this case is added only then.
    if (geteuid() == 0) {
        cases.push_back({"another owner", [&] {
                             // Undoes the first case's mode, so that the owner is the one thing
                             // wrong with the folder.
                             chmod(folder.c_str(), 0700);
                             ASSERT_EQ(chown(folder.c_str(), 12345, 12345), 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        c.spoil();
        auto control = Control();
        EXPECT_FALSE(control->IsControlAvailable());
        EXPECT_FALSE(control->ShowQueueWindow());
        // Two calls but one error: the availability check reports its result silently, and the
        // show request raises the error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ErrorMessage.Details, "ActiveX control doesn't exist.");
    }
    // Gives the folder back to the test's user before its mode is restored.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
    }
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(Calls(), "");  // nothing reached the queue
}

TEST_F(QueueFixture, WithoutAQueue)
{
    // An empty socket path stands for a queue that is not installed.
    TZQMRecoControl none("");
    none.OnError = [this](TZQMRecoControl*, TRQError& e) { errors.push_back(e); };
    EXPECT_FALSE(none.IsInstalled());
    EXPECT_FALSE(none.ApplyLanguageToControl("Suomi"));
    EXPECT_TRUE(errors.empty());  // the language change is silent
    EXPECT_FALSE(none.ShowQueueWindow());
    EXPECT_FALSE(none.StartReconstruction("p", "s", "x"));
    // One error each for the show and start requests, in the order of the calls.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Error occurred while trying to show task list.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "ActiveX control doesn't exist.");
    EXPECT_EQ(errors[1].ErrorMessage.Message, "VT reconstruction couldn't be started.");
    EXPECT_EQ(errors[1].ErrorMessage.Details, "ActiveX control doesn't exist.");

    // No queue running behind the socket path, and no handler: a silent record.
    ClearSilentErrorLog();
    TZQMRecoControl unreachable(socketPath);
    EXPECT_FALSE(unreachable.StartReconstruction("p", "s", "x"));
    bool found = false;
    // Searches the whole log, because the failed attempt may leave other records beside this one.
    for (const TRQError& e : GetSilentErrorLog())
        found = found || (e.ErrorMessage.Function == "StartReconstruction" && e.ErrorMessage.Silent);
    EXPECT_TRUE(found);
}

}  // namespace
