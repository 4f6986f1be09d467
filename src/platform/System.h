#pragma once
// Operating-system services over POSIX and /proc: host name, disk space,
// folders of the user, processes, starting programs with an argument vector.
// Nothing here raises an exception; failures are reported by the result.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
    int pid = 0;
    std::string exePath;  // target of /proc/<pid>/exe; empty when it cannot be read
    std::string argv0;    // first word of /proc/<pid>/cmdline
};

// One network interface as the system lists it (IPv4 only).
struct NetworkInterfaceInfo {
    std::string name;                          // the interface name ("eth0")
    std::string description;                   // readable name; the interface name on Linux
    std::vector<std::uint8_t> hardwareAddress;  // as long as the link layer's address
    bool dhcpEnabled = false;                  // Linux keeps no such flag per interface
    std::vector<std::array<std::uint8_t, 4>> ipv4Addresses;
    std::vector<std::array<std::uint8_t, 4>> dnsServers;  // the resolver's name servers
};

struct DiskSpaceInfo {
    std::uint64_t freeForCaller = 0;  // bytes the calling user may still use
    std::uint64_t total = 0;
    std::uint64_t totalFree = 0;
};

class System {
public:
    // The host name; false when it cannot be read.
    static bool HostName(std::string& name);

    static bool DiskSpace(const std::string& path, DiskSpaceInfo& info);

    // Path of the running program; empty when it cannot be read.
    static std::string ProgramPath();

    // The user's configuration folder of the program, with a closing "/":
    // $QUENTARLITE_CONFIG_DIR, else $XDG_CONFIG_HOME/QuentarLite, else
    // $HOME/.config/QuentarLite.
    static std::string ConfigFolder();
    // The user's data folder: $QUENTARLITE_CONFIG_DIR, else $XDG_DATA_HOME, else
    // $HOME/.local/share; with a closing "/"; empty when none can be formed.
    static std::string DataFolder();

    // Lists the processes of the machine; false when /proc cannot be read.
    static bool ListProcesses(std::vector<ProcessInfo>& processes);
    static bool ProcessExePath(int pid, std::string& path);
    // True while the process exists and is not a zombie.
    static bool ProcessAlive(int pid);

    // Starts a program with an argument vector (never through a shell), in the
    // given working folder (empty: the current one). Returns the process ID, or
    // -1 on failure. The child is reaped by ReapChild or WaitChild.
    static int Spawn(const std::vector<std::string>& argv, const std::string& workingFolder);
    // Waits up to timeoutMs for a child of this process to end (reaping it);
    // true when it ended. A negative time-out waits without limit.
    static bool WaitChild(int pid, int timeoutMs);
    // Reaps the child in the background once it ends.
    static void ReapChildLater(int pid);

    // Asks the process to end (SIGTERM), waits up to timeoutMs and kills it
    // (SIGKILL) when it is still there. 0: could not be signalled, 1: ended
    // within the time-out, 2: killed.
    static int CloseProcess(int pid, int timeoutMs);

    // Lists the network interfaces in the system's order with their IPv4
    // addresses; false when the list cannot be read.
    static bool ListNetworkInterfaces(std::vector<NetworkInterfaceInfo>& interfaces);

    // Splits a command line into words: blanks separate words, double quotes
    // group, a backslash before a double quote escapes it.
    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);
};

}  // namespace platform
