#include "platform/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string ReadLink(const std::string& path)
{
    std::vector<char> buffer(4096);
    ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::string();
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char ProcessState(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return 0;
    }
    std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return 0;
    }
    return line[close + 2];
}

}  // namespace

bool System::HostName(std::string& name)
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        name.clear();
        return false;
    }
    name = buffer;
    return !name.empty();
}

bool System::DiskSpace(const std::string& path, DiskSpaceInfo& info)
{
    struct statvfs st {};
    if (path.empty() || statvfs(path.c_str(), &st) != 0) {
        return false;
    }
    std::uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    info.freeForCaller = static_cast<std::uint64_t>(st.f_bavail) * unit;
    info.total = static_cast<std::uint64_t>(st.f_blocks) * unit;
    info.totalFree = static_cast<std::uint64_t>(st.f_bfree) * unit;
    return true;
}

std::string System::ProgramPath()
{
    return ReadLink("/proc/self/exe");
}

std::string System::ConfigFolder()
{
    std::string folder = EnvOrEmpty("QUENTARLITE_CONFIG_DIR");
    if (!folder.empty()) {
        return WithSlash(folder);
    }
    folder = EnvOrEmpty("XDG_CONFIG_HOME");
    if (folder.empty()) {
        std::string home = EnvOrEmpty("HOME");
        folder = home.empty() ? std::string("/tmp") : home + "/.config";
    }
    return WithSlash(folder) + "QuentarLite/";
}

std::string System::DataFolder()
{
    std::string folder = EnvOrEmpty("QUENTARLITE_CONFIG_DIR");
    if (!folder.empty()) {
        return WithSlash(folder);
    }
    folder = EnvOrEmpty("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = EnvOrEmpty("HOME");
        if (home.empty()) {
            return std::string();
        }
        folder = home + "/.local/share";
    }
    return WithSlash(folder);
}

bool System::ListProcesses(std::vector<ProcessInfo>& processes)
{
    processes.clear();
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        char* end = nullptr;
        long pid = std::strtol(name, &end, 10);
        if (end == name || *end != '\0' || pid <= 0) {
            continue;
        }
        ProcessInfo info;
        info.pid = static_cast<int>(pid);
        info.exePath = ReadLink(std::string("/proc/") + name + "/exe");
        std::ifstream cmd(std::string("/proc/") + name + "/cmdline", std::ios::binary);
        std::getline(cmd, info.argv0, '\0');
        processes.push_back(info);
    }
    closedir(dir);
    return true;
}

bool System::ProcessExePath(int pid, std::string& path)
{
    path = ReadLink("/proc/" + std::to_string(pid) + "/exe");
    return !path.empty();
}

bool System::ProcessAlive(int pid)
{
    char state = ProcessState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

int System::Spawn(const std::vector<std::string>& argv, const std::string& workingFolder)
{
    if (argv.empty() || argv[0].empty()) {
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    // glibc reports a failed exec of the child as an exit status 127 only; a
    // program that cannot be found has already made posix_spawnp fail above.
    return static_cast<int>(pid);
}

bool System::WaitChild(int pid, int timeoutMs)
{
    auto start = std::chrono::steady_clock::now();
    while (true) {
        int status = 0;
        pid_t rc = waitpid(pid, &status, WNOHANG);
        if (rc == pid || (rc < 0 && errno == ECHILD)) {
            return true;
        }
        if (rc < 0 && errno != EINTR) {
            return false;
        }
        if (timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void System::ReapChildLater(int pid)
{
    if (pid <= 0) {
        return;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        return;
    }
    std::thread([pid] {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int System::CloseProcess(int pid, int timeoutMs)
{
    if (pid <= 0 || kill(pid, SIGTERM) != 0) {
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    while (true) {
        int status = 0;
        waitpid(pid, &status, WNOHANG);  // reaps our own children; harmless otherwise
        if (!ProcessAlive(pid)) {
            return 1;
        }
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (kill(pid, SIGKILL) != 0) {
        return ProcessAlive(pid) ? 0 : 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return 2;
}

std::vector<std::string> System::SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            word += '"';
            inWord = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace platform
