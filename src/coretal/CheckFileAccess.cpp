/*
 * Wraps POSIX file calls for callers that may pass paths with backslashes, and turns errno values
 * into one exception type with a fixed set of error numbers. Paths are converted just before a
 * system call, while messages keep the caller's spelling. The reading and writing functions throw
 * on failure; the attribute, folder and query functions report through their result or stay
 * silent. When opening a file fails, the readers and writers run the access check to find the most
 * fitting error.
 */
#include "coretal/CheckFileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "coretal/StdFilePtr.h"

namespace platform {
// Every backslash becomes a slash, so a file whose real name contains a backslash cannot be
// reached through these functions.
std::string ToNativePath(const std::string& path)
{
    std::string native = path;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}
}  // namespace platform

namespace {

std::size_t FindLastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

[[noreturn]] void Throw(std::uint32_t errorNumber, const char* pszTemplate, const std::string& param)
{
    throw eFileAccessExcpt(errorNumber, kFileAccessModuleDesc.Id, kFileAccessModuleDesc, pszTemplate, param);
}

// Expects a converted path. "/x" is looked up in "/", and a bare "x" in the current folder.
bool FolderOfPathExists(const std::string& native)
{
    std::size_t sep = native.find_last_of('/');
    std::string folder = sep == std::string::npos ? std::string(".") : native.substr(0, sep == 0 ? 1 : sep);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenRetrying(const char* pszPath, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(pszPath, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Changes the letters A to Z alone, independent of the locale, so the bytes of UTF-8 characters
// stay untouched.
std::string ToLowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

// Never returns: each branch ends in a throw, which is why the cases need no break.
void ThrowFileAccessError(const std::string& path, int errorCode, bool bWriting)
{
    std::string native = platform::ToNativePath(path);
    switch (errorCode) {
    case ENOENT:
        // The system reports a missing file and a missing folder with the same code. If /tmp
        // exists, "/tmp/a.txt" is "not found", while "/nodir/a.txt" without its folder is an
        // "invalid path".
        if (FolderOfPathExists(native))
            Throw(kFileAccessNotFound, "File %1% not found.", path);
        Throw(kFileAccessInvalidPath, "Invalid path on %1%.", path);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        Throw(kFileAccessInvalidPath, "Invalid path on %1%.", path);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        if (bWriting) {
            // Trying to read separates a file that merely refuses writing from one that refuses
            // all access. A readable folder can be opened this way too, so writing to one is
            // reported as not writable.
            int fd = OpenRetrying(native.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
                Throw(kFileAccessNotWritable, "File %1% exist but can no be opened for writing.", path);
            }
        }
        Throw(kFileAccessDenied, "Access to file %1% is denied.", path);
    case ETXTBSY:
    case EBUSY:
        Throw(kFileAccessSharingViolation, "Sharing violation. File %1% is used by an other program.", path);
    case EEXIST:
        Throw(kFileAccessAlreadyExists, "File %1% allready exists.", path);
    default:
        // The system's error number is added to the path in the message, as in "/x (5)", since
        // this text alone would not tell the cause.
        Throw(kFileAccessUnknown, "Unknown error on trying to access path %1%",
              path + " (" + std::to_string(errorCode) + ")");
    }
}

// Returns quietly if access is possible and throws otherwise. A null pointer is treated like an
// empty path, which is reported as a file not found.
void CheckFileAccess(const char* pszPath, std::uint8_t flags)
{
    std::string path = pszPath ? pszPath : "";
    std::string native = platform::ToNativePath(path);
    bool bWrite = (flags & kFileAccessWrite) != 0;
    // Asking for write access implies permission to create, so a missing file passes the check if
    // it could be created.
    bool bCreate = (flags & (kFileAccessWrite | kFileAccessCreate)) != 0;
    int accessMode = bWrite ? O_WRONLY : O_RDONLY;
    if (native.empty())
        ThrowFileAccessError(path, ENOENT, bWrite);
    int fd = -1;
    bool bCreated = false;
    if (bCreate) {
        // Never truncate: an existing file is opened as it is, a missing one
        // is created exclusively and removed again after the check.
        fd = OpenRetrying(native.c_str(), accessMode | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            bCreated = true;
        else if (errno == EEXIST)
            fd = OpenRetrying(native.c_str(), accessMode);
    } else {
        fd = OpenRetrying(native.c_str(), accessMode);
    }
    if (fd >= 0) {
        struct stat st;
        // A folder can be opened for reading, so a successful open does not yet prove that the
        // path names a file.
        bool bDirectory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(fd);
        if (bCreated)
            ::unlink(native.c_str());
        if (bDirectory)
            ThrowFileAccessError(path, EISDIR, bWrite);
        return;
    }
    ThrowFileAccessError(path, errno, bWrite);
}

// Has an effect for the read-only attribute alone; other bits and missing files are ignored
// without an error.
void ChangeFileAttributes(const std::string& path, std::uint32_t mask, bool bSet)
{
    std::string native = platform::ToNativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return;
    if (!(mask & FILE_ATTRIBUTE_READONLY))
        return;
    mode_t mode = st.st_mode & 07777;
    // Setting removes the write permission of owner, group and others, but clearing gives it back
    // to the owner only: 0664 becomes 0444 and then 0644.
    if (bSet)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    ::chmod(native.c_str(), mode);
}

void SetFileReadOnly(const std::string& path, bool bReadOnly)
{
    ChangeFileAttributes(path, FILE_ATTRIBUTE_READONLY, bReadOnly);
}

// Judges by the owner's write bit, not by whether this process could write. A false result means
// that the file could not be examined, and bReadOnly is then false as well.
bool IsFileReadOnly(const std::string& path, bool& bReadOnly)
{
    bReadOnly = false;
    struct stat st;
    if (::stat(platform::ToNativePath(path).c_str(), &st) != 0)
        return false;
    bReadOnly = (st.st_mode & S_IWUSR) == 0;
    return true;
}

bool ClearReadOnlyAndDelete(const std::string& path)
{
    SetFileReadOnly(path, false);
    return ::unlink(platform::ToNativePath(path).c_str()) == 0;
}

void RemoveFolderWithFiles(const std::string& folder)
{
    std::string native = platform::ToNativePath(folder);
    if (native.empty())
        return;
    DIR* pDir = ::opendir(native.c_str());
    if (!pDir)
        return;
    std::string prefix = native.back() == '/' ? native : native + "/";
    // Names are collected first and deleted after the listing is closed, so that deleting does not
    // disturb the reading of the folder.
    std::vector<std::string> files;
    while (dirent* pEntry = ::readdir(pDir)) {
        std::string name = pEntry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // Folders and special files (the system files of this platform) stay;
        // a link is removed as a link, never followed.
        if (::lstat((prefix + name).c_str(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            files.push_back(prefix + name);
    }
    ::closedir(pDir);
    bool bFailed = false;
    for (const auto& file : files)
        if (!ClearReadOnlyAndDelete(file))
            bFailed = true;
    // rmdir removes empty folders only, so a folder that still holds a subfolder stays in place,
    // without a report to the caller.
    if (!bFailed)
        ::rmdir(native.c_str());
}

long FindExtensionDot(const std::string& path)
{
    if (path == "." || path == "..")
        return -1;
    // Searching for dots and separators together makes a dot in a folder name harmless: in "a.b/c"
    // the last hit is the slash, so there is no extension. "/x/a.tar.gz" gives 8, the last dot,
    // and ".profile" gives 0.
    std::size_t pos = path.find_last_of(".\\/");
    if (pos == std::string::npos || path[pos] != '.')
        return -1;
    return static_cast<long>(pos);
}

std::string GetFileExtension(const std::string& path)
{
    long dot = FindExtensionDot(path);
    return dot < 0 ? std::string() : path.substr(static_cast<std::size_t>(dot) + 1);
}

// The extension is passed without its dot and compared regardless of ASCII case, so "A.TXT"
// matches "txt". An empty one matches names without a dot and names that end in one.
bool HasFileExtension(const std::string& path, const std::string& ext)
{
    return ToLowerAscii(GetFileExtension(path)) == ToLowerAscii(ext);
}

std::string GetFileNamePart(const std::string& path)
{
    std::size_t sep = FindLastSeparator(path);
    if (sep != std::string::npos)
        return path.substr(sep + 1);
    // Without a separator the text after the first colon is the name: "C:a.txt" gives "a.txt".
    std::size_t colon = path.find(':');
    if (colon != std::string::npos)
        return path.substr(colon + 1);
    return path;
}

// Splits the path in place at the last slash or backslash, which stays with the folder: "/a/b.txt"
// becomes "/a/" and "b.txt" is returned. A bare name is returned and leaves the path empty. A path
// with a colon but no separator stays unchanged and yields an empty name, unlike in
// GetFileNamePart.
std::string CutPathAtLastBackslash(std::string& path)
{
    std::size_t sep = FindLastSeparator(path);
    if (sep != std::string::npos) {
        std::string name = path.substr(sep + 1);
        path.resize(sep + 1);
        return name;
    }
    if (path.find(':') != std::string::npos)
        return std::string();
    std::string name = path;
    path.clear();
    return name;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::stat(platform::ToNativePath(path).c_str(), &st) == 0;
}

// Text behind the last separator counts as a file name and is not created. For "/a/b/c.txt" the
// last separator is at 4 and the scan starts at 1, so "/a" and "/a/b" are made; "/a/b/" makes the
// same two. Folders already made remain if a later one fails.
bool CreateFoldersOfPath(const std::string& path)
{
    try {
        std::string native = platform::ToNativePath(path);
        std::size_t last = native.find_last_of('/');
        if (last == std::string::npos)
            return false;
        // The part that is never created: the root, a drive or a network share.
        std::size_t start = 0;
        if (native.compare(0, 2, "//") == 0) {
            std::size_t serverEnd = native.find('/', 2);
            if (serverEnd == std::string::npos)
                return false;
            std::size_t shareEnd = native.find('/', serverEnd + 1);
            if (shareEnd == std::string::npos)
                return false;
            // In "//server/share/x/f" the share ends at 14, so the scan starts at 15 and "x" is
            // the first folder that may be created.
            start = shareEnd + 1;
        } else if (native.size() >= 2 && native[1] == ':') {
            start = native.size() > 2 && native[2] == '/' ? 3 : 2;
        } else if (native[0] == '/') {
            start = 1;
        }
        std::size_t pos = start;
        while (pos <= last) {
            std::size_t next = native.find('/', pos);
            if (next == std::string::npos || next > last)
                break;
            // Doubled slashes give an empty part, which is skipped.
            if (next > pos) {
                std::string folder = native.substr(0, next);
                struct stat st;
                // Another process may create the folder between this test and mkdir, so "already
                // exists" is not treated as a failure there.
                if (::stat(folder.c_str(), &st) == 0) {
                    if (!S_ISDIR(st.st_mode))
                        return false;
                } else if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
                    return false;
                }
            }
            pos = next + 1;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Returns -1 if the file cannot be opened or examined, which keeps a failure apart from an empty
// file with size 0. Read permission is required.
std::int64_t GetFileSizeByName(const std::string& path)
{
    int fd = OpenRetrying(platform::ToNativePath(path).c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    struct stat st;
    std::int64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    ::close(fd);
    return size;
}

// Writes into the file itself, so its old content is gone once the open succeeds.
// SaveFileAtomically is the variant that keeps the old file on failure.
void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::string native = platform::ToNativePath(path);
    CStdFilePtr file(native.c_str(), "wb");
    if (!file.Get()) {
        // errno is saved first because the check makes system calls of its own. The check normally
        // throws; if the obstacle has vanished by then, the saved error is thrown instead.
        int err = errno;
        CheckFileAccess(path.c_str(), kFileAccessWrite | kFileAccessCreate);
        ThrowFileAccessError(path, err, true);
    }
    bool bOk = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Buffered data may fail to reach the file as late as the flush or the close, so all three
    // results count. The calls stand before the && so that they run after an earlier failure too.
    bOk = std::fflush(file) == 0 && bOk;
    bOk = file.Close() == 0 && bOk;
    if (!bOk)
        Throw(kFileAccessShortWrite, "File %1% could not be written completely.", path);
}

void ReadFileBytes(const std::string& path, std::string& content)
{
    content.clear();
    std::string native = platform::ToNativePath(path);
    CStdFilePtr file(native.c_str(), "rb");
    if (!file.Get()) {
        int err = errno;
        CheckFileAccess(path.c_str(), kFileAccessRead);
        ThrowFileAccessError(path, err, false);
    }
    // The size serves to reserve memory and does not limit the reading, so a file that reports 0
    // or grows meanwhile is still read to its end.
    std::int64_t size = GetFileSizeByName(path);
    if (size > 0)
        content.reserve(static_cast<std::size_t>(size) + 100);
    char buffer[65536];
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        content.append(buffer, n);
        // A short block means the end of the file or an error, which ferror() tells apart below. A
        // file of exactly 65536 bytes needs a second round that reads nothing.
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(file))
        Throw(kFileAccessShortRead, "File %1% could not be read completely.", path);
}

// Turns CR LF into LF and keeps a lone CR: "a\r\nb\rc" becomes "a\nb\rc". The bytes go into a
// separate string first, so a failed read leaves the caller's content as it was.
void ReadWholeFile(const std::string& path, std::string& content)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    content.clear();
    content.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        content += bytes[i];
    }
}

// Answers for the running program only, which a null handle stands for; any other handle gives an
// empty string.
std::string GetModuleFileNameText(const void* hModule)
{
    if (hModule)
        return std::string();
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not end its result with a null character, so the string is built from the
    // returned length.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}
