#pragma once
// Free functions over the operating system: computer name, disk space,
// folders and files, processes, starting programs and version information.
// Every function reports failure through its result and lets no exception
// out. What has no meaning on this system (services, the version resource of
// another file, window ghosting) answers "not found".

#include "settings/DateTimeConv.h"

#include <cstdint>
#include <string>
#include <vector>

enum TRQServiceState : unsigned char {
    ssOther = 0,
    ssRunning,
    ssPaused,
    ssStopped,
    ssStartPending,
    ssStopPending,
    ssPausePending,
    ssContinuePending
};

bool GetComputerNameText(std::string& name);
std::string ComputerName();
// Free space for the caller, total size and total free space in MiB.
bool GetDiskSpace(const std::string& path, std::uint32_t& freeForCaller, std::uint32_t& totalSize,
                  std::uint32_t& totalFree);

bool ForceDirectoryPath(const std::string& folder);
bool RemoveDirectoryPath(const std::string& folder);
bool IsDirectoryEmpty(const std::string& folder);
// True when the file is gone afterwards (also when it never existed); false
// for an empty folder part that does not exist or a file that stays.
bool DeleteFileForced(const std::string& fileName);
void DeleteFilesByMask(const std::string& pathWithMask);
// The file's last-write time as local date-time; false and 0.0 when unknown.
bool GetFileDateTime(const std::string& fileName, TDateTime& value);

bool GetServiceState(const std::string& serviceName, TRQServiceState& state);
bool IsServiceActive(const std::string& serviceName, bool& active);
bool StartServiceAndWait(const std::string& serviceName, int timeoutMs);
bool StopServiceAndWait(const std::string& serviceName, int timeoutMs);

// Looks for a running process whose executable is the given one: a bare name
// is compared with the executable's file name without letter case, a path
// with the executable's whole path. With checkImagePath, a process whose
// executable cannot be read is judged by its first command-line word the same
// way. True when the process list was read.
bool FindRunningProcess(const std::string& exeName, bool& found, bool checkImagePath, std::string* modulePath,
                        int* processId);
bool IsProcessRunning(const std::string& exeName, bool& found, bool checkImagePath);
bool GetProcessImagePath(int processId, std::string& path);
// 0: failed, 1: ended within the time-out after being asked to, 2: killed.
int CloseProcess(int processId, int timeoutMs);

// Starts a program from an argument vector; the current folder is the given
// one (empty: this process's). Returns the process ID, 0 on failure. The
// caller hands it to CloseProgramHandle or WaitForProgram.
int RunProgram(const std::vector<std::string>& arguments, const std::string& folder);
// The same for a command line, split into words (double quotes group) and
// never passed to a shell. Programs here have no start-up window to hide and
// no creation flags: both arguments are accepted and have no effect.
int RunProgram(const std::string& commandLine, const std::string& folder, bool hidden, unsigned creationFlags);
int RunProgramInItsFolder(const std::string& commandLine);
void RunProgramDetached(const std::string& commandLine);
// Gives up a started program: it is reaped when it ends.
void CloseProgramHandle(int processId);
// Waits for a started program; true when it ended within the time-out.
bool WaitForProgram(int processId, int timeoutMs);

std::string GetProgramFilePath();
// The folder of the program file, with its closing "/".
std::string GetProgramFolder();

// The version of the program's own file (the build's version); "" for any
// other file.
std::string GetFileVersionText(const std::string& fileName, int parts, bool dots);
std::string GetVersionInfoValue(const std::string& key);
bool GetCommonAppDataFolder(std::string& folder);
bool DisableWindowsGhosting();
