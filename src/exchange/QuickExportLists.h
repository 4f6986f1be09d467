#pragma once
// The two lists that make quick exports last across runs: which sub-folder of
// the quick-export root belongs to which patient ("QuickExportFolders.tmp"),
// and which files and patient folders quick exports wrote, so that they can
// be deleted again ("QuickExportFiles.tmp"). Both are text files of lines
// ended by CR LF in the list folder the file manager gives them.
//
// Both files can be changed by anyone who can write the list folder, so
// nothing read from them is trusted: a patient folder name is one path
// component, and deleting touches only regular files and empty folders that
// lie under the quick-export root.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"

class CPatient;

// A list file larger than this is not read.
constexpr std::size_t kMaxQuickExportListBytes = 1024 * 1024;

struct TRQQuickExportPatientFolderInfo {
    std::string PatientGuid;
    // The folder's name directly below the root, without separators.
    std::string Folder;
};

// One line of a list file: trimmed, split at tabs, the first two fields
// trimmed again; false for empty lines and lines of fewer than two fields.
bool ParseQuickExportListLine(const std::string& line, std::string& first, std::string& second);

// The cleaned first 10 characters (code points) of a last name: no
// separators, wildcards, quotes or dots, blanks as "_".
std::string MakeQuickExportFolderName(const std::string& lastName);

class TRQQuickExportFolderList {
public:
    void SetListFolder(const std::string& folder);
    bool EnsureLoaded();
    bool Load();
    bool Save();
    void SetRootFolder(const std::string& path);
    bool Clear();
    bool Prune();
    bool GetPatientFolder(const CSafePtr<CPatient>& patient, std::string& path);

    bool IsLoaded() const { return Loaded; }
    const std::string& GetRootFolder() const { return RootFolder; }
    const std::vector<TRQQuickExportPatientFolderInfo>& GetFolders() const { return Folders; }
    std::string GetListFileName() const;

private:
    bool Loaded = false;
    std::string ListFolder;
    std::string RootFolder;
    std::vector<TRQQuickExportPatientFolderInfo> Folders;
};

class TRQQuickExportFileList {
public:
    void SetListFolder(const std::string& folder);
    bool EnsureLoaded();
    bool Load();
    bool Save();
    void Purge();
    bool AddFile(const std::string& path);
    bool AddFolder(const std::string& path);
    void ClearAll();
    // Deletes the listed files and then the listed folders that are empty,
    // but only what lies under rootFolder (the configured quick-export path):
    // regular files (a link is never followed) and folders below the root.
    // Empties both lists and saves.
    void DeleteAll(const std::string& rootFolder);

    bool IsLoaded() const { return Loaded; }
    const std::vector<std::string>& GetFiles() const { return Files; }
    const std::vector<std::string>& GetCreatedFolders() const { return CreatedFolders; }
    std::string GetListFileName() const;

private:
    bool Loaded = false;
    std::string ListFolder;
    std::vector<std::string> Files;
    std::vector<std::string> CreatedFolders;
};
