#include "coretal/FolderListing.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>

#include "coretal/CheckFileAccess.h"
#include "coretal/WorkerPool.h"

namespace {
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

// The masks of a listing, separated by ";" and trimmed of blanks, read once
// for every name the listing matches. A mask ending in ".*" also matches
// names without a dot; "*" and "*.*" match every name.
class CFileMasks
{
public:
    explicit CFileMasks(const std::string& masks)
    {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = masks.find(';', start);
            const std::string mask = masks.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::size_t first = mask.find_first_not_of(' ');
            const std::size_t last = mask.find_last_not_of(' ');
            if (first != std::string::npos) {
                std::string trimmed = mask.substr(first, last - first + 1);
                if (trimmed == "*" || trimmed == "*.*")
                    m_all = true;
                m_masks.push_back(std::move(trimmed));
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    bool Matches(const std::string& name) const
    {
        if (m_all)
            return true;
        for (const std::string& mask : m_masks) {
            if (MatchOne(name, mask))
                return true;
            if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
                name.find('.') == std::string::npos && MatchOne(name, mask.substr(0, mask.size() - 2)))
                return true;
        }
        return false;
    }

private:
    std::vector<std::string> m_masks;
    bool m_all = false;
};

std::int64_t ModifiedNs(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// Entries are handed to the listing's threads in blocks of this many.
constexpr std::size_t kBlock = 256;
unsigned UsefulThreads(std::size_t count, unsigned threads) { return UsefulThreadCount(count, kBlock, threads); }

// What lstat said of one entry of a folder (what the listing reads of it).
struct TEntryLook {
    std::int64_t Size = -1;
    std::int64_t ModifiedNs = 0;
    mode_t Mode = 0;
    int Error = 0;  // 0: looked at
};

// One entry looked at (lstat, by name in the open folder: the folder's path
// is not walked again for every entry). Given the type readdir gave it, a
// regular file or folder is not looked at: its look tells its type alone
// (size -1).
TEntryLook LookAt(int folder, const std::string& name, unsigned char type = DT_UNKNOWN)
{
    TEntryLook look;
    if (type == DT_REG || type == DT_DIR) {
        look.Mode = type == DT_REG ? S_IFREG : S_IFDIR;
        return look;
    }
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        look.Size = static_cast<std::int64_t>(st.st_size);
        look.ModifiedNs = ModifiedNs(st);
        look.Mode = st.st_mode;
    } else {
        look.Error = errno != 0 ? errno : EIO;
    }
    return look;
}

// The folder's entries looked at on up to `threads` threads, the calling
// thread among them, in blocks taken one after another; a thread that
// cannot be started leaves its share to the others.
void LookAtEntries(int folder, const std::vector<std::string>& names, std::vector<TEntryLook>& looks, unsigned threads)
{
    looks.resize(names.size());
    RunInBlocks(names.size(), kBlock, UsefulThreads(names.size(), threads), [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            looks[i] = LookAt(folder, names[i]);
    });
}

// `dropped`: the leading characters of every listed path that are left out
// (those of the listed folder's ListingPrefix for a relative listing).
void ListInto(const std::string& folder, const CFileMasks& masks, bool bRecursive, std::vector<TListedFile>& out,
              std::vector<TFolderListingFailure>* failures, unsigned threads, bool stampRegular, std::size_t dropped)
{
    std::string native = platform::ToNativePath(folder);
    DIR* pDir = ::opendir(native.empty() ? "." : native.c_str());
    if (!pDir) {
        if (failures)
            failures->push_back({folder, errno});
        return;
    }
    const std::string prefix = ListingPrefix(folder);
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
    // With the types, only the few entries of another type are looked at,
    // each as it is met below.
    std::vector<TEntryLook> looks;
    if (!typed)
        LookAtEntries(::dirfd(pDir), names, looks, threads);
    // Which entries are listed is decided in the order read (what is
    // reported and the sub-folders keep that order); their paths are made
    // after, on the listing's threads for a large folder.
    struct TKept {
        std::size_t Name;
        std::int64_t Size;
        std::int64_t Modified;
    };
    std::vector<TKept> kept;
    kept.reserve(names.size());
    std::vector<std::string> subFolders;
    auto joined = [](std::string_view before, const std::string& name) {
        std::string path;
        path.reserve(before.size() + name.size());
        path.append(before).append(name);
        return path;
    };
    auto full = [&](const std::string& name) { return joined(prefix, name); };
    // A listed file's path: without the dropped characters.
    const std::string_view listedPrefix = std::string_view(prefix).substr(std::min(dropped, prefix.size()));
    // A file of the listed folder itself, listed relative to it, is listed
    // by its name: the name read is taken as it is (each is listed once).
    auto listed = [&](std::string& name) { return listedPrefix.empty() ? std::move(name) : joined(listedPrefix, name); };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const TEntryLook look = typed ? LookAt(::dirfd(pDir), name, types[i]) : looks[i];
        if (look.Error != 0) {
            // A folder that may be read but not searched shows its names
            // and hides everything else.
            if (failures && (look.Error == EACCES || look.Error == EPERM))
                failures->push_back({full(name), look.Error});
            continue;
        }
        if (S_ISDIR(look.Mode)) {
            if (bRecursive)
                subFolders.push_back(full(name));
            continue;
        }
        bool bRegular = S_ISREG(look.Mode);
        std::int64_t size = look.Size;
        std::int64_t modified = look.ModifiedNs;
        if (S_ISLNK(look.Mode)) {
            struct stat st;
            bRegular = ::fstatat(::dirfd(pDir), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
            if (bRegular) {
                size = static_cast<std::int64_t>(st.st_size);
                modified = ModifiedNs(st);
            }
        }
        if (bRegular && masks.Matches(name))
            kept.push_back({i, size, modified});
    }
    const std::size_t first = out.size();
    out.resize(first + kept.size());
    RunInBlocks(kept.size(), kBlock, UsefulThreads(kept.size(), threads), [&](std::size_t from, std::size_t end) {
        for (std::size_t k = from; k < end; ++k)
            out[first + k] = {listed(names[kept[k].Name]), kept[k].Size, kept[k].Modified};
    });
    ::closedir(pDir);
    for (const auto& sub : subFolders)
        ListInto(sub, masks, true, out, failures, threads, stampRegular, dropped);
}
}  // namespace

std::string ListingPrefix(const std::string& folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    return prefix;
}

bool MatchesFileMask(const std::string& name, const std::string& masks)
{
    return CFileMasks(masks).Matches(name);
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
                                              bool stampRegular, bool relative)
{
    std::vector<TListedFile> out;
    const std::size_t prefix = ListingPrefix(folder).size();
    ListInto(folder, CFileMasks(masks), bRecursive, out, &failures, std::max(threads, 1u), stampRegular,
             relative ? prefix : 0);
    // Every full path begins with the folder's own path and a separator: the
    // order is that of the rest of the paths, without letter case, paths
    // alike without it in the order of their own texts. Each path is keyed
    // by its first eight folded bytes (big-endian, so that the keys order as
    // the texts do; a shorter text is padded with nulls, which no path
    // holds): the keys order most paths alone, the rest by their texts.
    const std::size_t shared = relative ? 0 : prefix;
    struct TKeyed {
        std::uint64_t Key;
        std::size_t Index;
    };
    const unsigned useful = UsefulThreads(out.size(), threads);
    std::vector<TKeyed> keyed(out.size());
    RunInBlocks(out.size(), kBlock, useful, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const std::string& path = out[i].Path;
            std::uint64_t key = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                const std::size_t at = shared + k;
                key = (key << 8) | (at < path.size() ? static_cast<unsigned char>(Fold(path[at])) : 0u);
            }
            keyed[i] = {key, i};
        }
    });
    auto before = [&out, shared](const TKeyed& a, const TKeyed& b) {
        if (a.Key != b.Key)
            return a.Key < b.Key;
        const std::string& x = out[a.Index].Path;
        const std::string& y = out[b.Index].Path;
        const std::size_t from = std::min(shared + 8, std::min(x.size(), y.size()));
        const std::size_t common = std::min(x.size(), y.size());
        for (std::size_t i = from; i < common; ++i) {
            const unsigned char u = static_cast<unsigned char>(Fold(x[i]));
            const unsigned char v = static_cast<unsigned char>(Fold(y[i]));
            if (u != v)
                return u < v;
        }
        if (x.size() != y.size())
            return x.size() < y.size();
        return x.compare(std::min(shared, x.size()), std::string::npos, y, std::min(shared, y.size()),
                         std::string::npos) < 0;
    };
    // A large folder's keys are sorted in parts side by side, the parts then
    // merged in pairs.
    constexpr std::size_t kLeastPart = 1024;
    SortInParts(keyed.begin(), keyed.end(), std::max(threads, 1u), before, kLeastPart, false);
    // Every entry moves to its place on its own.
    std::vector<TListedFile> sorted(out.size());
    RunInBlocks(keyed.size(), kBlock, useful, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            sorted[i] = std::move(out[keyed[i].Index]);
    });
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
