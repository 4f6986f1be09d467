/*
 * Wraps file, process and program-start calls of the system behind plain functions that answer
 * with a bool, a process ID or a text. Paths from callers mostly pass through NativePath before a
 * system call sees them. The folder functions judge success by looking at the folder afterwards.
 * The program-start functions all end in the RunProgram overload that takes an argument vector,
 * and the process ID it returns must then go to WaitForProgram or CloseProgramHandle. Service
 * control and window ghosting are fixed negative answers.
 */
#include "settings/SystemUtils.h"

#include "platform/System.h"
#include "coretal/CheckFileAccess.h"
#include "settings/FileNameOperations.h"
#include "settings/ValueConversions.h"
#include "settings/VersionText.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#ifndef QL_FILE_VERSION
#define QL_FILE_VERSION "1.0.0.0"
#endif

namespace {


// Resolves symbolic links and relative parts, so two spellings of one file compare equal. A path
// that does not resolve, such as a missing file, gives an empty string.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool ExecutableMatches(const std::string& candidate, const std::string& exeName)
{
    if (candidate.empty()) {
        return false;
    }
    // A slash makes exeName a whole path, compared exactly and with letter case. Without one,
    // "Tool" matches "/usr/bin/tool".
    if (exeName.find('/') != std::string::npos) {
        return candidate == exeName;
    }
    return SameTextIgnoringCase(ExtractFileName(candidate), exeName);
}

}  // namespace

bool GetComputerNameText(std::string& name)
{
    return platform::System::HostName(name);
}

std::string ComputerName()
{
    std::string name;
    GetComputerNameText(name);
    return name;
}

bool GetDiskSpace(const std::string& path, std::uint32_t& freeForCaller, std::uint32_t& totalSize,
                  std::uint32_t& totalFree)
{
    platform::DiskSpaceInfo info;
    if (!platform::System::DiskSpace(NativePath(path), info)) {
        return false;
    }
    // Shifting by 20 turns bytes into whole MiB, rounded down: 5368709120 bytes become 5120. On
    // failure the three outputs keep the caller's values.
    freeForCaller = static_cast<std::uint32_t>(info.freeForCaller >> 20);
    totalSize = static_cast<std::uint32_t>(info.total >> 20);
    totalFree = static_cast<std::uint32_t>(info.totalFree >> 20);
    return true;
}

bool ForceDirectoryPath(const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    std::string path = IncludeTrailingDelimiter(NativePath(folder));
    CreateFoldersOfPath(path);
    // The folder itself is the proof of success, so one that existed before the call also gives
    // true.
    return IsExistingFolder(path);
}

bool RemoveDirectoryPath(const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    std::string path = NativePath(folder);
    // rmdir refuses a folder that still has entries. Its result is not needed: the check below
    // also gives true for a folder that was not there to begin with.
    rmdir(path.c_str());
    return !IsExistingFolder(path);
}

bool IsDirectoryEmpty(const std::string& folder)
{
    if (folder.empty()) {
        return false;
    }
    std::string path = NativePath(folder);
    if (!IsExistingFolder(path)) {
        return false;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return true;
    }
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // These two entries stand for the folder itself and its parent. Any other name, hidden
        // ones included, makes the folder count as filled.
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

bool DeleteFileForced(const std::string& fileName)
{
    if (fileName.empty()) {
        return true;
    }
    std::string path = NativePath(fileName);
    if (unlink(path.c_str()) == 0) {
        return true;
    }
    // errno still belongs to the unlink above, so no other system call may come between them.
    if (errno != ENOENT) {
        return false;
    }
    // Gone already counts as deleted, but only when its folder exists.
    std::string folder = ExtractFilePath(path);
    return folder.empty() || IsExistingFolder(folder);
}

void DeleteFilesByMask(const std::string& pathWithMask)
{
    if (pathWithMask.empty()) {
        return;
    }
    std::string path = NativePath(pathWithMask);
    std::string folder = ExtractFilePath(path);
    std::vector<std::string> names;
    // The file name part of the path serves as the mask. Without a folder part the listing uses
    // "./", while the deletion below uses the bare name, which means the same current folder.
    ListFolderFiles(names, folder.empty() ? std::string("./") : folder, ExtractFileName(path), false);
    for (const std::string& name : names) {
        DeleteFileForced(folder + name);
    }
}

bool GetFileDateTime(const std::string& fileName, TDateTime& value)
{
    value = 0.0;
    struct stat st {};
    if (fileName.empty() || stat(NativePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    // Two-second steps, as the file times of the Windows workstation had.
    long long seconds = static_cast<long long>(st.st_mtime);
    // An odd second is lowered to the even one before it: 1001 becomes 1000. A caller that
    // compares this time with one from another source must allow for that step.
    seconds -= seconds % 2;
    value = UnixTimeToDateTime(seconds);
    return true;
}

bool GetServiceState(const std::string&, TRQServiceState& state)
{
    state = ssOther;
    return false;
}

bool IsServiceActive(const std::string& serviceName, bool& active)
{
    TRQServiceState state;
    bool ok = GetServiceState(serviceName, state);
    // The pending states count as active except ssStopPending. As GetServiceState reports ssOther,
    // active comes out false here, and the false result tells the caller that the state is
    // unknown.
    active = state == ssRunning || state == ssPaused || state == ssStartPending || state == ssPausePending ||
             state == ssContinuePending;
    return ok;
}

bool StartServiceAndWait(const std::string&, int)
{
    return false;
}

bool StopServiceAndWait(const std::string&, int)
{
    return false;
}

bool FindRunningProcess(const std::string& exeName, bool& found, bool checkImagePath, std::string* modulePath,
                        int* processId)
{
    found = false;
    std::vector<platform::ProcessInfo> processes;
    if (!platform::System::ListProcesses(processes)) {
        return false;
    }
    // The first match ends the search. The optional outputs are written on a match and otherwise
    // keep their old values, so found must be checked before they are used.
    for (const platform::ProcessInfo& process : processes) {
        std::string path;
        // A readable executable path settles the matter, even when it does not match. The first
        // command-line word is consulted just for processes without such a path, because a program
        // can set that word freely.
        if (!process.exePath.empty()) {
            if (ExecutableMatches(process.exePath, exeName)) {
                path = process.exePath;
            }
        } else if (checkImagePath && ExecutableMatches(process.argv0, exeName)) {
            path = process.argv0;
        }
        if (!path.empty()) {
            found = true;
            if (modulePath != nullptr) {
                *modulePath = path;
            }
            if (processId != nullptr) {
                *processId = process.pid;
            }
            break;
        }
    }
    return true;
}

bool IsProcessRunning(const std::string& exeName, bool& found, bool checkImagePath)
{
    return FindRunningProcess(exeName, found, checkImagePath, nullptr, nullptr);
}

bool GetProcessImagePath(int processId, std::string& path)
{
    return platform::System::ProcessExePath(processId, path);
}

int CloseProcess(int processId, int timeoutMs)
{
    return platform::System::CloseProcess(processId, timeoutMs);
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& folder)
{
    int pid = platform::System::Spawn(arguments, NativePath(folder));
    // Folds every failure value into 0, which callers can test as "not started".
    return pid > 0 ? pid : 0;
}

int RunProgram(const std::string& commandLine, const std::string& folder, bool, unsigned)
{
    return RunProgram(platform::System::SplitCommandLine(commandLine), folder);
}

int RunProgramInItsFolder(const std::string& commandLine)
{
    std::vector<std::string> words = platform::System::SplitCommandLine(commandLine);
    // For "/opt/tool/run -a" the folder is "/opt/tool/". A bare program name has no folder part,
    // so the program starts in this process's current folder.
    std::string folder = words.empty() ? std::string() : ExtractFilePath(words.front());
    return RunProgram(words, folder);
}

void RunProgramDetached(const std::string& commandLine)
{
    // Nobody will wait for this child, so it is handed over for reaping at once and leaves no
    // zombie behind. A failed start is not reported to the caller.
    CloseProgramHandle(RunProgramInItsFolder(commandLine));
}

void CloseProgramHandle(int processId)
{
    platform::System::ReapChildLater(processId);
}

bool WaitForProgram(int processId, int timeoutMs)
{
    // A 0 from a failed RunProgram is answered with false here and does not reach the system call.
    return processId > 0 && platform::System::WaitChild(processId, timeoutMs);
}

std::string GetProgramFilePath()
{
    return platform::System::ProgramPath();
}

std::string GetProgramFolder()
{
    return ExtractFilePath(GetProgramFilePath());
}

std::string GetFileVersionText(const std::string& fileName, int parts, bool dots)
{
    std::string own = RealPath(GetProgramFilePath());
    // Comparing resolved paths lets a symbolic link to the program count as its own file. An empty
    // own path is refused first, or it would equal the empty result for a missing file.
    if (fileName.empty() || own.empty() || RealPath(NativePath(fileName)) != own) {
        return std::string();
    }
    int version[4];
    if (!TextToVersion(QL_FILE_VERSION, version)) {
        return std::string();
    }
    std::string text;
    for (int i = 0; i < parts && i < 4; ++i) {
        if (i > 0 && dots) {
            text += '.';
        }
        text += std::to_string(version[i]);
    }
    return text;
}

std::string GetVersionInfoValue(const std::string& key)
{
    if (key == "FileVersion" || key == "ProductVersion") {
        return QL_FILE_VERSION;
    }
    return std::string();
}

bool GetCommonAppDataFolder(std::string& folder)
{
    folder = platform::System::DataFolder();
    // The folder is returned without its closing slash, unlike GetProgramFolder's result, so
    // callers add one before appending a name.
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return !folder.empty();
}

bool DisableWindowsGhosting()
{
    return false;
}
