#pragma once
// File and folder functions on paths held in std::string. Both "/" and "\"
// separate folders; extensions are compared without letter case.

#include <cstdint>
#include <string>

#include "coretal/Exceptions.h"

// Access flags of CheckFileAccess.
constexpr std::uint8_t kFileAccessRead = 1;
constexpr std::uint8_t kFileAccessWrite = 2;
constexpr std::uint8_t kFileAccessCreate = 4;

// File attribute bits (as the workstation stores them).
constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;

// Error numbers of eFileAccessExcpt (module kFileAccessModuleDesc).
constexpr std::uint32_t kFileAccessNotFound = 0x200001;
constexpr std::uint32_t kFileAccessInvalidPath = 0x200002;
constexpr std::uint32_t kFileAccessDenied = 0x200003;
constexpr std::uint32_t kFileAccessNotWritable = 0x200005;
constexpr std::uint32_t kFileAccessSharingViolation = 0x200006;
constexpr std::uint32_t kFileAccessAlreadyExists = 0x200007;
constexpr std::uint32_t kFileAccessShortWrite = 0x200008;
constexpr std::uint32_t kFileAccessShortRead = 0x200009;
constexpr std::uint32_t kFileAccessUnknown = 0x202710;

// Nothing when the file can be opened as asked, else eFileAccessExcpt naming
// the reason. The check never empties, truncates or leaves behind a file: a
// file that it had to create for a write check is removed again.
void CheckFileAccess(const char* pszPath, std::uint8_t flags);
// Throws eFileAccessExcpt for an errno of a failed operation on the path.
[[noreturn]] void ThrowFileAccessError(const std::string& path, int errorCode, bool bWriting);

void ChangeFileAttributes(const std::string& path, std::uint32_t mask, bool bSet);
void SetFileReadOnly(const std::string& path, bool bReadOnly);
bool IsFileReadOnly(const std::string& path, bool& bReadOnly);
bool ClearReadOnlyAndDelete(const std::string& path);
void RemoveFolderWithFiles(const std::string& folder);

long FindExtensionDot(const std::string& path);
std::string GetFileExtension(const std::string& path);
// True when the path's extension equals ext (without dot), ignoring case.
bool HasFileExtension(const std::string& path, const std::string& ext);
std::string GetFileNamePart(const std::string& path);
std::string CutPathAtLastBackslash(std::string& path);
bool PathExists(const std::string& path);
bool CreateFoldersOfPath(const std::string& path);
// 64-bit size, -1 when the file cannot be opened for reading.
std::int64_t GetFileSizeByName(const std::string& path);

// Replaces the file with the content; a failed open or a short write (full
// disk) throws eFileAccessExcpt.
void WriteWholeFile(const std::string& path, const std::string& content);
// The file's text with CR LF read as LF; every byte is kept, NUL included.
void ReadWholeFile(const std::string& path, std::string& content);
// The file's bytes unchanged.
void ReadFileBytes(const std::string& path, std::string& content);
// Full file name of the running program (null handle) or empty.
std::string GetModuleFileNameText(const void* hModule);

namespace platform {
// The path with "\" turned into "/" for the system calls.
std::string ToNativePath(const std::string& path);
}  // namespace platform
