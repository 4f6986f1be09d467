#pragma once
// File-dialog filter texts ("description|*.a;*.b|..."), file-name cleaning,
// a 64-bit file size and a plain listing of a folder's files.

#include <cstdint>
#include <string>
#include <vector>

// Takes the first pair off the filter text; both parts come back with one
// closing "|".
void PopFilterPair(std::string& filter, std::string& description, std::string& patterns);
// Removes the first count pairs.
void SkipFilterPairs(std::string& filter, int count);
// Index of the first pair whose patterns hold "*" + extension (dot included),
// counted after the first pair when skipFirst is set; -1 when none.
int FindFilterPairByExtension(const std::string& filter, const std::string& extension, bool skipFirst);
// The first extension (with its dot) of pair index; false when empty.
bool GetFilterPairExtension(const std::string& filter, int index, std::string& extension);
bool FilterPairHasExtension(const std::string& filter, int index, const std::string& extension);

// Replaces \ / : * ? " < > | by the replacement.
std::string ReplaceInvalidFileNameChars(const std::string& text, const std::string& replacement);

// Size in bytes; 0 when the file is missing or cannot be opened.
std::int64_t GetFileSize64(const std::string& fileName);

// The names (or, with withPath, the paths) of the folder's files that match
// the mask, not recursive; true unless the listing failed.
bool ListFolderFiles(std::vector<std::string>& files, const std::string& folder, const std::string& mask,
                     bool withPath);

// A path of the Windows workstation ("\" separators) in this system's form.
std::string NativePath(const std::string& path);
// Whether a regular file (or a folder) exists at the path ("\" or "/").
bool IsExistingFile(const std::string& path);
bool IsExistingFolder(const std::string& path);
// The folder part of a path, up to and including the last "/" or "\".
std::string ExtractFilePath(const std::string& path);
// The name part of a path, after the last "/" or "\".
std::string ExtractFileName(const std::string& path);
// The path with a closing "/" added when it has no closing separator.
std::string IncludeTrailingDelimiter(const std::string& path);
