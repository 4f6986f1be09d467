#include "coretal/FolderListing.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "coretal/CheckFileAccess.h"
#include "coretal/WorkerPool.h"

namespace {
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldCase(std::string out)
{
    for (char& c : out)
        c = Fold(c);
    return out;
}

// Iterative wildcard match with backtracking to the last "*".
bool MatchOne(const std::string& name, const std::string& mask)
{
    std::size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && Fold(mask[m]) == Fold(name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::int64_t ModifiedNs(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// What lstat said of one entry of a folder.
struct TEntryLook {
    struct stat St;
    int Error = 0;  // 0: looked at
};

// The folder's entries looked at (lstat, by name in the open folder: the
// folder's path is not walked again for every entry) on up to `threads`
// threads, the calling thread among them, in blocks taken one after another;
// a thread that cannot be started leaves its share to the others.
// With `types` (the entries' types as readdir gave them; DT_UNKNOWN where it
// could not), a regular file or folder is not looked at: its look is left
// with St.st_mode telling its type alone (size -1).
void LookAtEntries(int folder, const std::vector<std::string>& names, std::vector<TEntryLook>& looks, unsigned threads,
                   const std::vector<unsigned char>* types = nullptr)
{
    looks.resize(names.size());
    auto lookAt = [&](std::size_t i) {
        TEntryLook& look = looks[i];
        if (types && ((*types)[i] == DT_REG || (*types)[i] == DT_DIR)) {
            look.St = {};
            look.St.st_mode = (*types)[i] == DT_REG ? S_IFREG : S_IFDIR;
            look.St.st_size = -1;
            look.Error = 0;
            return;
        }
        look.Error =
            ::fstatat(folder, names[i].c_str(), &look.St, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : (errno != 0 ? errno : EIO);
    };
    if (types) {
        // Only the few entries of another type are looked at.
        for (std::size_t i = 0; i < names.size(); ++i)
            lookAt(i);
        return;
    }
    // A thread pays for itself past a few hundred entries.
    constexpr std::size_t kBlock = 256;
    const std::size_t useful = names.size() / (2 * kBlock);
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(useful, 1)));
    RunInBlocks(names.size(), kBlock, count, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            lookAt(i);
    });
}

void ListInto(const std::string& folder, const std::string& masks, bool bRecursive, std::vector<TListedFile>& out,
              std::vector<TFolderListingFailure>* failures, unsigned threads, bool stampRegular)
{
    std::string native = platform::ToNativePath(folder);
    DIR* pDir = ::opendir(native.empty() ? "." : native.c_str());
    if (!pDir) {
        if (failures)
            failures->push_back({folder, errno});
        return;
    }
    std::string prefix = folder.empty() ? std::string() : folder;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    // The names first, then every entry looked at (on several threads for a
    // large folder), then the entries taken in the order read.
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    while (dirent* pEntry = ::readdir(pDir)) {
        const char* name = pEntry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
        types.push_back(pEntry->d_type);
    }
    // Without stamps, the types readdir gives are taken as they are, in a
    // folder that may be searched (looking at "." asks what looking at every
    // entry would): in one that may not, every entry is looked at, so that
    // what cannot be is reported as ever.
    struct stat self;
    const bool typed = !stampRegular && ::fstatat(::dirfd(pDir), ".", &self, 0) == 0;
    std::vector<TEntryLook> looks;
    LookAtEntries(::dirfd(pDir), names, looks, threads, typed ? &types : nullptr);
    std::vector<std::string> subFolders;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const TEntryLook& look = looks[i];
        std::string full = prefix + name;
        if (look.Error != 0) {
            // A folder that may be read but not searched shows its names
            // and hides everything else.
            if (failures && (look.Error == EACCES || look.Error == EPERM))
                failures->push_back({full, look.Error});
            continue;
        }
        const struct stat& lst = look.St;
        if (S_ISDIR(lst.st_mode)) {
            if (bRecursive)
                subFolders.push_back(full);
            continue;
        }
        bool bRegular = S_ISREG(lst.st_mode);
        std::int64_t size = static_cast<std::int64_t>(lst.st_size);
        std::int64_t modified = ModifiedNs(lst);
        if (S_ISLNK(lst.st_mode)) {
            struct stat st;
            bRegular = ::fstatat(::dirfd(pDir), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
            if (bRegular) {
                size = static_cast<std::int64_t>(st.st_size);
                modified = ModifiedNs(st);
            }
        }
        if (bRegular && MatchesFileMask(name, masks))
            out.push_back({std::move(full), size, modified});
    }
    ::closedir(pDir);
    for (const auto& sub : subFolders)
        ListInto(sub, masks, true, out, failures, threads, stampRegular);
}
}  // namespace

bool MatchesFileMask(const std::string& name, const std::string& masks)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t end = masks.find(';', start);
        std::string mask = masks.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t first = mask.find_first_not_of(' ');
        std::size_t last = mask.find_last_not_of(' ');
        mask = first == std::string::npos ? std::string() : mask.substr(first, last - first + 1);
        if (!mask.empty()) {
            if (MatchOne(name, mask))
                return true;
            if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
                name.find('.') == std::string::npos && MatchOne(name, mask.substr(0, mask.size() - 2)))
                return true;
        }
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& masks, bool bRecursive)
{
    std::vector<TFolderListingFailure> failures;
    return ListFolderFiles(folder, masks, bRecursive, failures);
}

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& masks, bool bRecursive,
                                         std::vector<TFolderListingFailure>& failures, unsigned threads)
{
    std::vector<TListedFile> listed = ListFolderFileStamps(folder, masks, bRecursive, failures, threads);
    std::vector<std::string> out;
    out.reserve(listed.size());
    for (TListedFile& file : listed)
        out.push_back(std::move(file.Path));
    return out;
}

std::vector<TListedFile> ListFolderFileStamps(const std::string& folder, const std::string& masks, bool bRecursive,
                                              std::vector<TFolderListingFailure>& failures, unsigned threads,
                                              bool stampRegular)
{
    std::vector<TListedFile> out;
    ListInto(folder, masks, bRecursive, out, &failures, std::max(threads, 1u), stampRegular);
    // Every path begins with the folder's own path and a separator: the
    // order is that of the rest of the paths (a short text for a file of the
    // folder itself, which needs no room of its own).
    std::size_t shared = folder.size();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        ++shared;
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        keyed.emplace_back(FoldCase(out[i].Path.substr(std::min(shared, out[i].Path.size()))), i);
    // Paths alike without letter case keep the order of their own texts.
    std::sort(keyed.begin(), keyed.end(), [&out, shared](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return out[a.second].Path.compare(shared, std::string::npos, out[b.second].Path, shared, std::string::npos) <
               0;
    });
    std::vector<TListedFile> sorted;
    sorted.reserve(out.size());
    for (const auto& entry : keyed)
        sorted.push_back(std::move(out[entry.second]));
    return sorted;
}

bool ReadFileStamp(const std::string& path, std::int64_t& size, std::int64_t& modifiedNs)
{
    struct stat st;
    if (::stat(platform::ToNativePath(path).c_str(), &st) != 0) {
        size = -1;
        modifiedNs = 0;
        return false;
    }
    size = static_cast<std::int64_t>(st.st_size);
    modifiedNs = ModifiedNs(st);
    return true;
}
