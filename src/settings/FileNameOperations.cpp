/*
 * Parses dialog filter texts by consuming a working copy from the front, and wraps path and file
 * queries that accept both kinds of separator. Each part taken off a filter ends in exactly one
 * "|", and the extension search relies on that closing mark. Looking up a pair by index means
 * skipping the earlier pairs and popping the next one. The file queries convert paths with
 * NativePath before they reach the system.
 */
#include "settings/FileNameOperations.h"

#include "settings/ValueConversions.h"

#include "coretal/FolderListing.h"

#include <sys/stat.h>

namespace {

// The closing ";" or "|" must follow directly, so ".tif" is not found in "*.tiff|". The comparison
// is case-sensitive, and patterns must still carry their final "|".
bool PatternsHoldExtension(const std::string& patterns, const std::string& extension)
{
    std::string pattern = "*" + extension;
    return patterns.find(pattern + ";") != std::string::npos || patterns.find(pattern + "|") != std::string::npos;
}

// Takes one part up to and including the next "|" (one is added at the end).
std::string PopPart(std::string& filter)
{
    std::size_t bar = filter.find('|');
    std::string part;
    if (bar == std::string::npos) {
        // The last part gets the "|" it lacks and the filter becomes empty, which is what ends the
        // callers' loops. An already empty filter yields just "|".
        part = filter + "|";
        filter.clear();
    } else {
        part = filter.substr(0, bar + 1);
        filter.erase(0, bar + 1);
    }
    return part;
}

}  // namespace

void PopFilterPair(std::string& filter, std::string& description, std::string& patterns)
{
    description.clear();
    patterns.clear();
    description = PopPart(filter);
    patterns = PopPart(filter);
}

void SkipFilterPairs(std::string& filter, int count)
{
    // A pair is two parts, hence twice the count. A count beyond the end simply leaves the filter
    // empty.
    for (int i = 0; i < 2 * count && !filter.empty(); ++i) {
        PopPart(filter);
    }
}

int FindFilterPairByExtension(const std::string& filter, const std::string& extension, bool skipFirst)
{
    if (extension.empty()) {
        return -1;
    }
    std::string copy = filter;
    if (skipFirst) {
        SkipFilterPairs(copy, 1);
    }
    for (int index = 0; !copy.empty(); ++index) {
        std::string description, patterns;
        PopFilterPair(copy, description, patterns);
        if (PatternsHoldExtension(patterns, extension)) {
            return index;
        }
    }
    return -1;
}

bool GetFilterPairExtension(const std::string& filter, int index, std::string& extension)
{
    extension.clear();
    if (index < 0) {
        return false;
    }
    std::string copy = filter;
    SkipFilterPairs(copy, index);
    std::string description, patterns;
    PopFilterPair(copy, description, patterns);
    // For "*.jpg;*.jpeg|" the star and the bar are removed and the text is cut at the first ";",
    // leaving ".jpg". An index past the last pair gives patterns of "|", thus an empty extension
    // and false.
    if (!patterns.empty() && patterns.front() == '*') {
        patterns.erase(0, 1);
    }
    if (!patterns.empty() && patterns.back() == '|') {
        patterns.pop_back();
    }
    extension = TrimText(patterns.substr(0, patterns.find(';')));
    return !extension.empty();
}

bool FilterPairHasExtension(const std::string& filter, int index, const std::string& extension)
{
    if (index < 0 || extension.empty()) {
        return false;
    }
    std::string copy = filter;
    SkipFilterPairs(copy, index);
    std::string description, patterns;
    PopFilterPair(copy, description, patterns);
    // Past the last pair the patterns are only "|", which matches no extension.
    return PatternsHoldExtension(patterns, extension);
}

std::string ReplaceInvalidFileNameChars(const std::string& text, const std::string& replacement)
{
    static const std::string invalid = "\\/:*?\"<>|";
    std::string result;
    for (char c : text) {
        if (invalid.find(c) != std::string::npos) {
            result += replacement;
        } else {
            result += c;
        }
    }
    return result;
}

// A folder also gives 0, so a result of 0 does not tell an empty file from a missing one.
std::int64_t GetFileSize64(const std::string& fileName)
{
    struct stat st {};
    if (!IsExistingFile(fileName) || stat(NativePath(fileName).c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool ListFolderFiles(std::vector<std::string>& files, const std::string& folder, const std::string& mask,
                     bool withPath)
{
    files.clear();
    try {
        std::string base = IncludeTrailingDelimiter(NativePath(folder));
        // If the listing throws, files is still empty from the clear above.
        for (const std::string& path : ::ListFolderFiles(base, mask, false)) {
            files.push_back(withPath ? path : ExtractFileName(path));
        }
    } catch (...) {
        return false;
    }
    return true;
}

std::string NativePath(const std::string& path)
{
    std::string result = path;
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

bool IsExistingFile(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as a file.
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExistingFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFilePath(const std::string& path)
{
    std::size_t pos = path.find_last_of("/\\");
    // The separator stays with the folder part, so the folder and the name from ExtractFileName
    // join back into the original path.
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path)
{
    std::size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string IncludeTrailingDelimiter(const std::string& path)
{
    // An empty path stays empty; adding "/" would turn a relative location into the root folder.
    if (path.empty() || path.back() == '/' || path.back() == '\\') {
        return path;
    }
    return path + "/";
}
