#include "dicomnet/ServiceProgramRestart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::string Canonical(const std::string& path)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? std::string() : canonical.string();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reaps our own children that ended (started programs are our children).
void ReapChild(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
}
}  // namespace

std::vector<pid_t> FindProgramProcesses(const std::string& path)
{
    std::vector<pid_t> pids;
    const std::string wanted = Canonical(path);
    if (wanted.empty())
        return pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        ReapChild(pid);
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (linkError)
            continue;
        if (exe.string() == wanted)
            pids.push_back(pid);
    }
    return pids;
}

bool IsProcessRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    ReapChild(pid);
    if (::kill(pid, 0) != 0)
        return false;
    // A zombie has ended.
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error;
}

pid_t StartServiceProgram(const TServiceProgram& program, const std::vector<std::string>& extraArguments)
{
    if (program.Path.empty() || !fs::path(program.Path).is_absolute())
        return -1;
    std::vector<std::string> argv = {program.Path};
    argv.insert(argv.end(), program.Arguments.begin(), program.Arguments.end());
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    const std::string folder = fs::path(program.Path).parent_path().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

bool CloseOrTerminateProcess(pid_t pid, int timeoutMs)
{
    if (!IsProcessRunning(pid))
        return true;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (!IsProcessRunning(pid))
            return true;
        Sleep(10);
    }
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 100; ++i) {
        if (!IsProcessRunning(pid))
            return true;
        Sleep(10);
    }
    return false;
}

bool RequestProgramExit(const TServiceProgram& program, pid_t& pid)
{
    pid = -1;
    try {
        const auto pids = FindProgramProcesses(program.Path);
        if (pids.empty() || !fs::is_regular_file(program.Path))
            return false;
        pid = pids.front();
        const pid_t asker = StartServiceProgram(program, {"exit"});
        return asker > 0;
    } catch (...) {
        return false;
    }
}

bool RestartProgram(const TServiceProgram& program, int intervalMs, int count,
                    const std::function<void()>& processMessages)
{
    auto poll = [&] {
        Sleep(intervalMs);
        if (processMessages)
            processMessages();
    };
    pid_t pid = -1;
    if (!RequestProgramExit(program, pid))
        return false;
    bool gone = false;
    for (int i = 0; i < count && !gone; ++i) {
        poll();
        gone = !IsProcessRunning(pid);
    }
    if (!gone && pid > 0 && CloseOrTerminateProcess(pid, intervalMs * count)) {
        for (int i = 0; i < count && !gone; ++i) {
            gone = !IsProcessRunning(pid);
            if (!gone)
                poll();
        }
    }
    if (!gone || !fs::is_regular_file(program.Path))
        return false;
    // Running means: the started process runs the program (not merely forked).
    const pid_t started = StartServiceProgram(program, {});
    const std::string wanted = Canonical(program.Path);
    auto runs = [&] {
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(started) + "/exe", error);
        return started > 0 && IsProcessRunning(started) && !error && exe.string() == wanted;
    };
    for (int i = 0; i < count; ++i) {
        if (runs())
            return true;
        poll();
    }
    return runs();
}
