#include "exchange/QuickExportLists.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "coretal/AtomicFile.h"
#include "database/Patient.h"
#include "database/RecordXml.h"

namespace {

const char* const kFolderListName = "QuickExportFolders.tmp";
const char* const kFileListName = "QuickExportFiles.tmp";

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Bytes up to and including blank removed at both ends.
std::string TrimLine(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The lines of a list file: false when it does not exist, is no regular
// file, is larger than the limit or cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kMaxQuickExportListBytes) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string text(kMaxQuickExportListBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxQuickExportListBytes) {
        return false;  // grew while being read
    }
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return true;
}

bool WriteListFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    try {
        SaveFileAtomically(path, text);
        return true;
    } catch (...) {
        return false;
    }
}

// A path read from a list names a file by all its bytes: one holding a null
// byte would name the shorter path before it.
bool HoldsNull(const std::string& path) { return path.find('\0') != std::string::npos; }

// A folder name read from the list: one path component.
bool IsSingleComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && !HoldsNull(name);
}

std::string Canonical(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Whether the canonical path lies strictly below the canonical root.
bool IsBelow(const std::string& path, const std::string& root)
{
    if (path.empty() || root.empty()) {
        return false;
    }
    const std::string prefix = root == "/" ? root : root + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& path)
{
    for (const std::string& entry : list) {
        if (SameTextNoCase(entry, path)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseQuickExportListLine(const std::string& line, std::string& first, std::string& second)
{
    first.clear();
    second.clear();
    const std::string trimmed = TrimLine(line);
    if (trimmed.empty()) {
        return false;
    }
    const std::size_t tab = trimmed.find('\t');
    if (tab == std::string::npos) {
        return false;
    }
    const std::size_t next = trimmed.find('\t', tab + 1);
    first = TrimLine(trimmed.substr(0, tab));
    second = TrimLine(trimmed.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1));
    return true;
}

std::string MakeQuickExportFolderName(const std::string& lastName)
{
    std::string cleaned;
    for (char c : TrimLine(lastName)) {
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case ' ': case '\0':
            cleaned += '_';
            break;
        case '.':
            break;
        default:
            cleaned += c;
        }
    }
    // The first 10 characters: a UTF-8 character counts once, however many
    // bytes it takes.
    std::size_t end = 0;
    for (int count = 0; end < cleaned.size() && count < 10; ++count) {
        ++end;
        while (end < cleaned.size() && (static_cast<unsigned char>(cleaned[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return cleaned.substr(0, end);
}

// ---- folder list ----

void TRQQuickExportFolderList::SetListFolder(const std::string& folder)
{
    if (!Loaded) {
        ListFolder = folder;
    }
}

std::string TRQQuickExportFolderList::GetListFileName() const { return WithSlash(ListFolder) + kFolderListName; }

bool TRQQuickExportFolderList::EnsureLoaded()
{
    if (!Loaded) {
        Load();
        Loaded = true;
        Prune();
    }
    return Loaded;
}

bool TRQQuickExportFolderList::Load()
{
    RootFolder.clear();
    Folders.clear();
    std::vector<std::string> lines;
    if (!ReadListFile(GetListFileName(), lines)) {
        return false;
    }
    if (lines.empty()) {
        return true;
    }
    RootFolder = TrimLine(lines.front());
    if (HoldsNull(RootFolder)) {
        RootFolder.clear();
    }
    if (RootFolder.empty()) {
        return true;
    }
    RootFolder = WithSlash(RootFolder);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        TRQQuickExportPatientFolderInfo info;
        if (ParseQuickExportListLine(lines[i], info.PatientGuid, info.Folder) && !info.PatientGuid.empty() &&
            IsSingleComponent(info.Folder)) {
            Folders.push_back(info);
        }
    }
    return true;
}

bool TRQQuickExportFolderList::Save()
{
    if (!Loaded) {
        return false;
    }
    std::vector<std::string> lines{RootFolder};
    for (const auto& info : Folders) {
        lines.push_back(info.PatientGuid + "\t" + info.Folder);
    }
    return WriteListFile(GetListFileName(), lines);
}

void TRQQuickExportFolderList::SetRootFolder(const std::string& path)
{
    const std::string root = WithSlash(path);
    if (Loaded && root != RootFolder) {
        RootFolder = root;
        Clear();
    }
}

bool TRQQuickExportFolderList::Clear()
{
    if (!Loaded) {
        return false;
    }
    Folders.clear();
    return Save();
}

bool TRQQuickExportFolderList::Prune()
{
    if (!Loaded) {
        return false;
    }
    if (!IsFolder(RootFolder)) {
        Folders.clear();
    } else {
        std::vector<TRQQuickExportPatientFolderInfo> kept;
        for (const auto& info : Folders) {
            if (IsFolder(RootFolder + info.Folder)) {
                kept.push_back(info);
            }
        }
        Folders.swap(kept);
    }
    return Save();
}

bool TRQQuickExportFolderList::GetPatientFolder(const CSafePtr<CPatient>& patient, std::string& path)
{
    path.clear();
    if (!Loaded || !patient.Get()) {
        return false;
    }
    const std::string guid = patient->GetGuid().GetString();
    for (const auto& info : Folders) {
        if (info.PatientGuid == guid) {
            path = WithSlash(RootFolder + info.Folder);
            return !path.empty();
        }
    }
    const std::string base = MakeQuickExportFolderName(patient->GetLastName());
    std::string candidate = base;
    for (int n = 2; candidate.empty() || IsFolder(RootFolder + candidate); ++n) {
        candidate = base + "_" + std::to_string(n);
    }
    Folders.push_back({guid, candidate});
    Save();
    path = WithSlash(RootFolder + candidate);
    return !path.empty();
}

// ---- file list ----

void TRQQuickExportFileList::SetListFolder(const std::string& folder)
{
    if (!Loaded) {
        ListFolder = folder;
    }
}

std::string TRQQuickExportFileList::GetListFileName() const { return WithSlash(ListFolder) + kFileListName; }

bool TRQQuickExportFileList::EnsureLoaded()
{
    if (!Loaded) {
        Load();
        Loaded = true;
        Purge();
    }
    return Loaded;
}

bool TRQQuickExportFileList::Load()
{
    Files.clear();
    CreatedFolders.clear();
    std::vector<std::string> lines;
    if (!ReadListFile(GetListFileName(), lines)) {
        return false;
    }
    for (const std::string& line : lines) {
        std::string kind, path;
        if (!ParseQuickExportListLine(line, kind, path) || path.empty() || HoldsNull(path)) {
            continue;
        }
        if (kind == "FILE") {
            Files.push_back(path);
        } else if (kind == "FOLDER") {
            CreatedFolders.push_back(path);
        }
    }
    return true;
}

bool TRQQuickExportFileList::Save()
{
    if (!Loaded) {
        return false;
    }
    std::vector<std::string> lines;
    for (const std::string& file : Files) {
        lines.push_back("FILE\t" + file);
    }
    for (const std::string& folder : CreatedFolders) {
        lines.push_back("FOLDER\t" + folder);
    }
    return WriteListFile(GetListFileName(), lines);
}

void TRQQuickExportFileList::Purge()
{
    if (!Loaded) {
        return;
    }
    std::vector<std::string> files, folders;
    for (const std::string& file : Files) {
        if (IsFile(file)) {
            files.push_back(file);
        }
    }
    for (const std::string& folder : CreatedFolders) {
        if (IsFolder(folder)) {
            folders.push_back(folder);
        }
    }
    Files.swap(files);
    CreatedFolders.swap(folders);
    Save();
}

bool TRQQuickExportFileList::AddFile(const std::string& path)
{
    if (!Loaded) {
        return false;
    }
    if (!ContainsNoCase(Files, path)) {
        Files.push_back(path);
    }
    return Save();
}

bool TRQQuickExportFileList::AddFolder(const std::string& path)
{
    if (!Loaded) {
        return false;
    }
    if (!ContainsNoCase(CreatedFolders, path)) {
        CreatedFolders.push_back(path);
    }
    return Save();
}

void TRQQuickExportFileList::ClearAll()
{
    if (!Loaded) {
        return;
    }
    Files.clear();
    CreatedFolders.clear();
    Save();
}

void TRQQuickExportFileList::DeleteAll(const std::string& rootFolder)
{
    if (!Loaded) {
        return;
    }
    const std::string root = Canonical(rootFolder);
    if (!root.empty()) {
        for (const std::string& file : Files) {
            // The entry itself, not what a link names: only a regular file.
            struct stat info {};
            if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            const std::size_t slash = file.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string name = file.substr(slash + 1);
            const std::string folder = Canonical(slash == 0 ? "/" : file.substr(0, slash));
            if (name.empty() || name == "." || name == ".." || !(folder == root || IsBelow(folder, root))) {
                continue;
            }
            std::remove((folder + "/" + name).c_str());
        }
        for (const std::string& folder : CreatedFolders) {
            struct stat info {};
            if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                continue;
            }
            const std::string canonical = Canonical(folder);
            if (IsBelow(canonical, root)) {
                rmdir(canonical.c_str());  // only an empty folder goes
            }
        }
    }
    Files.clear();
    CreatedFolders.clear();
    Save();
}
