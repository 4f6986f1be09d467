#pragma once
// Starts a peer program for the end-to-end tests on loopback and ends it
// (terminate, then kill, and reap) when the object goes, also on a failed
// assertion. Free ports come from the kernel; temporary folders are removed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/process/ProgramRun.h"

namespace peertest {

inline std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    dirs += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// A port nothing listens on, for a peer of the test to listen on. Ports are
// taken below the system's range for outgoing connections (32768 and up), so
// that no connection another test opens meanwhile can take the port between
// this pick and the peer's listen; each process walks a part of the range of
// its own.
inline int FreePort()
{
    constexpr int kFirst = 10000, kCount = 22000;
    static std::atomic<int> next{static_cast<int>(::getpid() % 1100) * 20};
    for (int tries = 0; tries < 2000; ++tries) {
        const int port = kFirst + next.fetch_add(1) % kCount;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// A loopback socket that accepts connections and never answers them, on a
// port of its own (PORT receives it); -1 when it cannot be made.
inline int SilentListener(int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(listener, 4) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

inline bool PortAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-dicomnet-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        Path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code error;
        if (!Path.empty())
            std::filesystem::remove_all(Path, error);
    }
    std::string Path;
};

class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { Stop(); }

    // Starts the program with its arguments (quiet) in the folder.
    bool Start(const std::vector<std::string>& argv, const std::string& folder = std::string())
    {
        Pid = ::fork();
        if (Pid == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                ::_exit(127);
            const std::string log = folder.empty() ? "/dev/null" : folder + "/peer.log";
            if (!std::freopen(log.c_str(), "a", stdout) || !std::freopen(log.c_str(), "a", stderr))
                ::_exit(127);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return Pid > 0;
    }

    // Waits until the port accepts connections (or the program ended).
    bool WaitForPort(int port, int seconds = 180)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (PortAccepts(port))
                return true;
            int status = 0;
            if (Pid > 0 && ::waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop()
    {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(Pid, SIGKILL);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
    }

    pid_t GetPid() const { return Pid; }

private:
    pid_t Pid = -1;
};

// Runs a program to its end (no shell); its output in out. Exit code, or -1.
inline int RunTool(const std::vector<std::string>& argv, std::string& out)
{
    int exitCode = -1;
    return testprocess::RunProgram(argv, out, exitCode) ? exitCode : -1;
}

}  // namespace peertest
