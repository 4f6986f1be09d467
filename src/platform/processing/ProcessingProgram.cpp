#include "platform/processing/ProcessingProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class LineSplitter
{
public:
    explicit LineSplitter(const std::function<void(const std::string&)>& out) : output(out) {}
    void Add(const char* data, std::size_t length)
    {
        pending.append(data, length);
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = pending.substr(start, nl - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (output)
                output(line);
        }
        pending.erase(0, start);
        // A child that never ends its line is still heard, in pieces.
        if (pending.size() > 65536) {
            if (output)
                output(pending);
            pending.clear();
        }
    }
    void Flush()
    {
        if (!pending.empty() && output)
            output(pending);
        pending.clear();
    }

private:
    const std::function<void(const std::string&)>& output;
    std::string pending;
};

}  // namespace

std::string ProcessingProgram::CheckExecutable(const std::string& file)
{
    if (file.empty())
        return "No program is named.";
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return "The program does not exist.";
    if (!S_ISREG(st.st_mode))
        return "The program is not a regular file.";
    if (access(file.c_str(), X_OK) != 0)
        return "The program is not executable.";
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return "The program is owned by another user.";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "The program is writable by group or others.";
    return std::string();
}

bool ProcessingProgram::Load(const std::string& file, std::string& problem)
{
    Unload();
    problem = CheckExecutable(file);
    if (!problem.empty())
        return false;
    std::vector<std::string> names;
    ProcessingRunLimits limits;
    limits.timeLimit = kExportsTimeLimit;
    limits.grace = std::chrono::milliseconds(0);
    const ProcessingRunOutcome outcome = RunProgram(
        file, {file, "--exports"}, FolderOf(file),
        [&](const std::string& line) {
            if (!line.empty())
                names.push_back(line);
        },
        nullptr, limits);
    if (outcome.kind != ProcessingRunOutcome::True) {
        problem = outcome.terminated ? "The program did not list its exports in time."
                                     : "The program did not list its exports.";
        return false;
    }
    path = file;
    exports = names;
    loaded = true;
    return true;
}

void ProcessingProgram::Unload()
{
    path.clear();
    exports.clear();
    loaded = false;
}

bool ProcessingProgram::HasExport(const std::string& name) const
{
    for (const std::string& e : exports)
        if (e == name)
            return true;
    return false;
}

ProcessingRunOutcome ProcessingProgram::Run(const std::string& entry, const std::vector<std::string>& args,
                                            const std::function<void(const std::string&)>& output,
                                            const std::atomic<bool>* stop, const ProcessingRunLimits& limits) const
{
    if (!loaded)
        return ProcessingRunOutcome();
    std::vector<std::string> arguments{path, entry};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return RunProgram(path, arguments, FolderOf(path), output, stop, limits);
}

ProcessingRunOutcome ProcessingProgram::RunProgram(const std::string& file, const std::vector<std::string>& arguments,
                                                   const std::string& folder,
                                                   const std::function<void(const std::string&)>& output,
                                                   const std::atomic<bool>* stop, const ProcessingRunLimits& limits)
{
    ProcessingRunOutcome outcome;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child starts in the program's folder; this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return outcome;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    Clock::time_point stopSeen{};
    Clock::time_point termSent{};
    bool stopRequested = false;
    bool termDone = false;
    bool killDone = false;
    bool pipeOpen = true;
    bool exited = false;
    int status = 0;
    LineSplitter lines(output);
    char buffer[4096];
    Clock::time_point exitSeen{};

    while (true) {
        if (pipeOpen) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, 50);
            if (ready > 0) {
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n > 0)
                    lines.Add(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    pipeOpen = false;
            }
        } else if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited) {
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                exited = true;
                exitSeen = Clock::now();
            }
        }
        if (exited && (!pipeOpen || Clock::now() - exitSeen > std::chrono::milliseconds(500)))
            break;  // a grandchild holding the pipe does not keep us waiting
        if (exited)
            continue;
        const Clock::time_point now = Clock::now();
        if (!stopRequested && ((stop && stop->load()) ||
                               (limits.timeLimit.count() > 0 && now - started >= limits.timeLimit))) {
            stopRequested = true;
            stopSeen = now;
        }
        if (stopRequested && !termDone && now - stopSeen >= limits.grace) {
            kill(pid, SIGTERM);
            termDone = true;
            termSent = now;
            outcome.terminated = true;
        }
        if (termDone && !killDone && now - termSent >= limits.killDelay) {
            kill(pid, SIGKILL);
            killDone = true;
        }
    }
    lines.Flush();
    close(fds[0]);
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
        outcome.kind = outcome.exitCode == 0   ? ProcessingRunOutcome::True
                       : outcome.exitCode == 1 ? ProcessingRunOutcome::False
                                               : ProcessingRunOutcome::Abnormal;
    } else {
        outcome.kind = ProcessingRunOutcome::Abnormal;
        if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
    }
    if (outcome.terminated)
        outcome.kind = ProcessingRunOutcome::Abnormal;
    return outcome;
}

}  // namespace platform
