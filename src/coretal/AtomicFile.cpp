/*
 * Replaces a file by resolving the target, checking it, filling a temporary sibling, flushing that
 * to disk and renaming it. The temporary file's descriptor and name belong to a guard object, so
 * every throw on the way closes and deletes it; the success path takes both away from the guard
 * step by step.
 */
#include "coretal/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "coretal/CheckFileAccess.h"

namespace {
mode_t CurrentUmask()
{
    // Read without changing it (umask() would race with other threads).
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal text after the six characters of the label: "0022" is read as 022.
        // Without such a line the usual 022 is assumed.
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

class CTempFile
{
public:
    ~CTempFile()
    {
        if (Fd >= 0)
            ::close(Fd);
        if (!Name.empty())
            ::unlink(Name.c_str());
    }
    int Fd = -1;
    std::string Name;
};
}  // namespace

void SaveFileAtomically(const std::string& path, const std::string& content)
{
    SaveFileAtomically(path, content, {});
}

void SaveFileAtomically(const std::string& path, const std::string& content,
                        const std::function<void(std::size_t written)>& onShortWrite)
{
    std::string native = platform::ToNativePath(path);
    if (native.empty() || native.back() == '/')
        ThrowFileAccessError(path, EISDIR, true);

    struct stat st;
    bool bExists = ::lstat(native.c_str(), &st) == 0;
    // Renaming onto a link would replace the link itself, so the path is first exchanged for that
    // of the file it names.
    if (bExists && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(native.c_str(), resolved))
            native = resolved;
        bExists = ::stat(native.c_str(), &st) == 0;
    }
    if (bExists) {
        if (S_ISDIR(st.st_mode))
            ThrowFileAccessError(path, EISDIR, true);
        // A rename needs rights on the folder, not on the old file, so without this test a
        // read-only file would be replaced.
        if (::access(native.c_str(), W_OK) != 0)
            ThrowFileAccessError(path, errno, true);
    }

    std::size_t sep = native.find_last_of('/');
    // The temporary file must share the target's folder because a rename cannot cross file
    // systems. "a.txt" gives the folder ".", and "/a.txt" gives "/".
    std::string folder = sep == std::string::npos ? std::string(".") : native.substr(0, sep == 0 ? 1 : sep);
    std::string name = sep == std::string::npos ? native : native.substr(sep + 1);

    CTempFile temp;
    std::string templ = folder + "/." + name + ".XXXXXX";
    // mkostemp writes the final name into its argument, which must be writable and end in a null
    // character.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    temp.Fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (temp.Fd < 0)
        ThrowFileAccessError(path, errno, true);
    temp.Name = buffer.data();

    // mkostemp creates the file for its owner alone, so the mode is set explicitly. A new file
    // under umask 022 gets 0644.
    mode_t mode = bExists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    ::fchmod(temp.Fd, mode);

    const char* p = content.data();
    std::size_t remaining = content.size();
    while (remaining > 0) {
        ssize_t n = ::write(temp.Fd, p, remaining);
        // An interrupted write is repeated, and a partial one continues with the rest: 60 of 100
        // bytes written leaves 40 for the next round.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (onShortWrite)
                onShortWrite(content.size() - remaining);
            throw eFileAccessExcpt(kFileAccessShortWrite, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                                   "File %1% could not be written completely.", path);
        }
        p += n;
        remaining -= static_cast<std::size_t>(n);
    }
    // The data has to be on disk before the rename, or a crash could leave the new name with
    // incomplete content. close() stands first in its expression so that it runs even after a
    // failed fsync.
    bool bOk = ::fsync(temp.Fd) == 0;
    bOk = ::close(temp.Fd) == 0 && bOk;
    temp.Fd = -1;
    if (!bOk)
        throw eFileAccessExcpt(kFileAccessShortWrite, kFileAccessModuleDesc.Id, kFileAccessModuleDesc,
                               "File %1% could not be written completely.", path);
    if (::rename(temp.Name.c_str(), native.c_str()) != 0)
        ThrowFileAccessError(path, errno, true);
    // The temporary name no longer exists, so the guard must not try to delete it.
    temp.Name.clear();
}
