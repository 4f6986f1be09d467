#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when the name matches one of the masks, separated by ";" ("*" any run,
// "?" one character), without letter case. A mask ending in ".*" also
// matches names without a dot ("*.*" matches every name).
bool MatchesFileMask(const std::string& name, const std::string& masks);

// Full paths of the regular files of the folder (a link to a regular file
// counts; FIFOs, sockets and devices do not) whose names match the masks,
// sorted by case-folded path. With bRecursive the sub-folders are listed too;
// links to folders are never followed. An unreadable folder gives nothing.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& masks, bool bRecursive);

// A folder or entry the listing could not read, and the system's error code.
struct TFolderListingFailure {
    std::string Path;
    int Error = 0;
};

// The same listing; what could not be read (a folder that cannot be opened,
// an entry that cannot be looked at for want of permission) is added to
// failures, in the order met. `threads` (at least one, the calling thread
// among them) look at the entries of a large folder side by side; the
// result is the same.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& masks, bool bRecursive,
                                         std::vector<TFolderListingFailure>& failures, unsigned threads = 1);

// A listed file with what the listing saw of it: its size in bytes and the
// time of its last modification (nanoseconds since the epoch), those of the
// file a link points to.
struct TListedFile {
    std::string Path;
    std::int64_t Size = -1;
    std::int64_t ModifiedNs = 0;
};

// The same listing with each file's size and modification time, which the
// listing reads anyway. Without `stampRegular`, an entry that the folder's
// reading tells to be a regular file is not looked at: its size is -1 and
// its time 0, for a caller that takes them from the open file (a link, and
// every entry of a file system that does not tell, still has its stamp).
// With `relative`, every path leaves out the folder's ListingPrefix (a file
// of the folder itself is listed by its name), in the same order: a large
// folder's listing then makes no text of the folder's path for every file.
std::vector<TListedFile> ListFolderFileStamps(const std::string& folder, const std::string& masks, bool bRecursive,
                                              std::vector<TFolderListingFailure>& failures, unsigned threads = 1,
                                              bool stampRegular = true, bool relative = false);

// The text a listed path of the folder begins with: the folder's path and a
// separator after it (nothing for an empty path, the current folder).
std::string ListingPrefix(const std::string& folder);

// What the file is now: its size and modification time as the listing gives
// them; false (and the size -1) when it cannot be looked at.
bool ReadFileStamp(const std::string& path, std::int64_t& size, std::int64_t& modifiedNs);
