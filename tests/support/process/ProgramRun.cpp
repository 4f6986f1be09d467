/*
 * Starts a child process, drains its output through one pipe and then collects its exit status.
 * HasProgram runs first, so a missing program is reported without a spawn. The order of closing,
 * reading and waiting matters, because each step relies on the one before it to end.
 */
#include "support/process/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace testprocess {

bool HasProgram(const std::string& name)
{
    if (name.empty())
        return false;
    // A name with a slash is taken as a path and PATH is not searched, as posix_spawnp does it
    // too.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && *path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool RunProgram(const std::vector<std::string>& argv, std::string& output, int& exitCode)
{
    output.clear();
    exitCode = -1;
    if (argv.empty() || !HasProgram(argv[0]))
        return false;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams into the pipe; the copies lose close-on-exec, the
    // originals close with the exec.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    // A program that reads its input gets end of file at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    // Reading comes before waiting, since a child that fills the pipe would block and never exit.
    // End of file arrives only when no write end is open, so the parent had to close its own
    // first.
    while (true) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exitCode at -1, yet the call still returns true.
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    // 127: the child could not run the program after all.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

bool RunProgram(const std::vector<std::string>& argv, std::string& output)
{
    int exitCode = -1;
    return RunProgram(argv, output, exitCode);
}

}  // namespace testprocess
