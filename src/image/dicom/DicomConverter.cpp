/*
 * Decides whether a DICOM load or save goes to an outside converter process, and runs that process
 * to its end. The working folder is the only state that can be set, and a load is turned down at
 * once while it is empty. The run does not consult the folder or repeat the decisions, so the
 * caller asks first and carries the program path from one step to the other.
 */
#include "image/dicom/DicomConverter.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include "coretal/EditionMarker.h"
#include "coretal/CheckFileAccess.h"
#include "image/Image.h"

extern char** environ;

namespace {

const char kQuentarCode[] = "QUENTAR_PRIVATE_IDENT_CODE";
const char kOstrelCode[] = "OSTREL_PRIVATE_IDENT_CODE";

// Guards converterFolder. It is not recursive, so FolderReady, which takes it through the getter,
// must not be called with it held.
std::mutex folderLock;
std::string converterFolder;

bool FolderReady()
{
    return PathExists(GetDicomConverterFolder());
}

}  // namespace

std::string GetOwnPrivateCreatorCode() { return IsQuentarVariant() ? kQuentarCode : kOstrelCode; }

std::string GetOtherPrivateCreatorCode() { return IsQuentarVariant() ? kOstrelCode : kQuentarCode; }

void SetDicomConverterFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(folderLock);
    converterFolder = folder;
}

std::string GetDicomConverterFolder()
{
    std::lock_guard<std::mutex> guard(folderLock);
    std::string folder = converterFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

std::string DicomConverterProgramPath()
{
    // The running program's place does not change while it runs.
    static const std::string path = [] {
        std::string folder = GetModuleFileNameText(nullptr);
        const std::size_t slash = folder.find_last_of("/\\");
        // Keeps the separator: "/opt/app/main" gives "/opt/app/". Without one the result is a bare
        // file name, relative to the current directory.
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        return folder + "Kestrum.exe";
    }();
    return path;
}

bool UseConverterForLoad(const char* fileName, std::string converterPath)
{
    // Without a working folder (the usual case) nothing else is looked at.
    if (GetDicomConverterFolder().empty() || !FolderReady() || !PathExists(converterPath))
        return false;
    struct stat info {};
    // A file of exactly 20000000 bytes is not handed over, nor one that stat cannot read.
    return fileName && ::stat(fileName, &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) > kDicomConverterSizeLimit;
}

bool UseConverterForSave(CImage* image, std::string converterPath)
{
    const bool folderReady = FolderReady();
    const bool converterPresent = PathExists(converterPath);
    return folderReady && converterPresent && image && image->IsFramePagingOn();
}

int RunDicomConverter(const char* first, const char* second, std::string converterPath,
                      std::chrono::milliseconds timeLimit)
{
    std::string firstArg = first ? first : "";
    std::string secondArg = second ? second : "";
    // The argument vector needs writable characters, hence the local copies; a null argument
    // becomes an empty one.
    char* argv[] = {converterPath.data(), firstArg.data(), secondArg.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, converterPath.c_str(), nullptr, nullptr, argv, environ) != 0)
        return kDicomConverterDeclined;

    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, which falls through to the deadline check.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return kDicomConverterAbnormal;
        }
        if (done < 0 && errno != EINTR)
            return kDicomConverterAbnormal;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // Collects the killed child so that no zombie stays behind, retrying when a signal
            // interrupts the wait.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return kDicomConverterAbnormal;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
