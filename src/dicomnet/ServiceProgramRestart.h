#pragma once
// Restart of a background service program: the running program is asked to
// end by starting its configured command a second time with "exit"
// appended, given time to end, terminated when it does not, and started
// again. A program is identified by the absolute path of its executable
// (the /proc/<pid>/exe link), never by its base name, and only the
// configured command is ever run: a found process's path is not.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TServiceProgram {
    // The absolute path of the executable.
    std::string Path;
    // Arguments of its normal start.
    std::vector<std::string> Arguments;
};

// The process ids whose executable is the path (canonical comparison).
std::vector<pid_t> FindProgramProcesses(const std::string& path);
bool IsProcessRunning(pid_t pid);
// Starts the command detached, the program's folder as working folder; the
// pid of the started process, or -1.
pid_t StartServiceProgram(const TServiceProgram& program, const std::vector<std::string>& extraArguments);
// Terminates the process (SIGTERM), waiting up to timeoutMs before SIGKILL;
// true when it ended.
bool CloseOrTerminateProcess(pid_t pid, int timeoutMs);

// True when the program runs and its configured command was started with
// "exit"; pid is the running process found.
bool RequestProgramExit(const TServiceProgram& program, pid_t& pid);
// True when the program runs again at the end. processMessages is called
// between polls (the user interface keeps responding).
bool RestartProgram(const TServiceProgram& program, int intervalMs, int count,
                    const std::function<void()>& processMessages = std::function<void()>());
