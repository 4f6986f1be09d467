#pragma once
// The import dialog without its window: the "Import as" entries, the stored
// settings and their clamps, the start folder, the file-name field and the
// typed names, the order of the listed entries, the coalescing of previews
// and what the import button makes of the user's choice.

#include "metadata/ImageEnums.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- the browsing the dialog is driven by ----

// One listed entry of the current folder, drive list or network.
struct TRQImportListEntry {
    bool IsFile = false;
    std::string Name;
    std::string FullPath;
    std::string TypeText;
    std::int64_t Size = 0;
    // Drives: total size is Size, free space here.
    std::int64_t FreeSpace = 0;
    // Seconds since the epoch (files and folders).
    double Modified = 0;
    // Drives are ordered by their root path, not their label.
    std::string RootPath;
    std::string Comment;
    // Its position in the browser's own listing (OpenItem takes it).
    int ListIndex = -1;
};

// The column sets of the list: folder contents, drives, network.
enum TRQImportColumnSet { icsFolder = 0, icsDrives = 1, icsNetwork = 2 };

// The file browser behind the dialog (desktop, drives, folders, network):
// navigation with a history of paths, the filters and the listing.
class IRQImportBrowser {
public:
    virtual ~IRQImportBrowser() = default;
    // "description|*.a;*.b": the first filter added becomes current.
    virtual void AddFilter(const std::string& text) = 0;
    virtual void SetFilterIndex(int index) = 0;
    // Pushes the current path on the history; true when the path was found.
    virtual bool GoToPath(const std::string& path) = 0;
    virtual bool GoUp() = 0;
    virtual bool GoBack() = 0;
    // Into the listed entry (its index in the last listing).
    virtual void OpenItem(int index) = 0;
    // To the entry of the location list.
    virtual void GoToLocation(int index) = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoUp() const = 0;
    virtual void ClearHistory() = 0;
    virtual std::string GetCurrentPath() const = 0;
    // The location list: each entry's text and indent; the current entry.
    struct TLocation {
        std::string Text;
        int Indent = 0;
    };
    virtual std::vector<TLocation> Locations(int& current) = 0;
    // Lists the current resource; the column set used.
    virtual TRQImportColumnSet List(std::vector<TRQImportListEntry>& entries) = 0;
};

// ---- "Import as" ----

struct TRQImportAsEntry {
    std::string Text;
    TRQImageType Type = rqitUnknown;
};
using TRQImportAsEntries = std::vector<TRQImportAsEntry>;

// First "(auto select)" or "(not selected)" (type 0, to be translated),
// then each available type 1..8 in order with its display text.
TRQImportAsEntries MakeImportAsEntries(const TRQImageTypes& available, bool allowAutoDetect);
// The type behind an entry; 0 out of range.
TRQImageType ImportAsTypeAt(const TRQImportAsEntries& entries, int index);
// The last entry of the type; 0 when none.
int ImportAsIndexOf(const TRQImportAsEntries& entries, TRQImageType type);
// The preview is shown in grey for every chosen type but none and photo.
bool ImportAsForcesGrey(TRQImageType type);

// ---- settings ----

struct TRQImportDialogSettings {
    TRQSizeInfo Dialog;
    std::string Directory;
    int SortColumn[3] = {0, 0, 0};
    bool SortAscending[3] = {true, true, true};
    bool ShowPreview = true;
    int ViewStyle = 2;  // 0 large icons, 1 small icons, 2 list, 3 details
    int FilterIndex = 0;

    // A sort column outside 0..3 (sets 0, 1) or 0..1 (set 2) reads as 0.
    static int ClampSortColumn(int set, int column);
    static int ClampViewStyle(int style);
    static int ClampFilterIndex(int index, int filterCount);
    // Reads below the section; the placement's default is centred on the
    // screen, 548 x 353.
    void Read(TRQIniWrapper& store, const std::string& section, int screenWidth, int screenHeight, int filterCount);
    void Write(TRQIniWrapper& store, const std::string& section) const;
};

// The caller's folder when it exists, else the stored one when it exists,
// else the program folder; with a trailing "/".
std::string ImportStartFolder(const std::string& callerFolder, const std::string& storedFolder,
                              const std::string& programFolder,
                              const std::function<bool(const std::string&)>& folderExists);

// ---- the file-name field ----

// Empty, the one name, or each name quoted and followed by a blank, trimmed.
std::string ImportFileNameField(const std::vector<std::string>& selectedPaths);
// The typed names (trimmed; quoted parts when there is a quote), each with
// the folder in front when it has none.
std::vector<std::string> ParseTypedImportNames(const std::string& text, const std::string& currentFolder);

// ---- order of the list ----

// Less than zero when a comes first. Set 0: column 0 puts folders before
// files then orders by name, 1 size, 2 type, 3 modification; set 1: root
// path, type, total size, free space; set 2: name, comment. Texts compare
// without regard to case; descending negates the whole comparison.
int CompareImportEntries(TRQImportColumnSet set, int column, bool ascending, const TRQImportListEntry& a,
                         const TRQImportListEntry& b);
// A click on the sort column toggles the direction; another column becomes
// the sort column, ascending.
void ImportColumnClick(int& sortColumn, bool& ascending, int clicked);

// ---- preview coalescing ----

// A selection does not preview at once: the name waits for the 200 ms
// timer, which a further selection does not restart.
class TRQImportPreviewQueue {
public:
    // True when the timer is to be started now.
    bool Select(const std::string& fileName);
    // The timer ticked: the name to preview (the timer stops).
    std::string Tick();
    // A preview made directly cancels the pending one.
    void Cancel();
    bool Running() const { return TimerOn; }
    const std::string& Pending() const { return PendingName; }
    static constexpr int kDelayMs = 200;

private:
    bool TimerOn = false;
    std::string PendingName;
};

// ---- the import button ----

struct TRQImportRequest {
    bool AllowModalityAutoDetect = false;
    TRQImageType ChosenType = rqitUnknown;
    bool NameTyped = false;
    std::string TypedText;
    std::string CurrentFolder;
    std::string SelectedFolder;
    std::vector<std::string> SelectedFiles;
    bool MultiSelect = true;
    bool ImportPatientData = false;
};

struct TRQImportOutcome {
    enum TKind {
        // "Modality must be selected before importing."
        ikModalityMissing,
        // The dialog opens the folder and stays.
        ikOpenFolder,
        // "File %s does not exist." (Missing holds the name).
        ikFileMissing,
        // The patient data check stopped the import (no message).
        ikCheckStopped,
        // "No files selected."
        ikNoFiles,
        // "Only one file can be imported."
        ikOnlyOne,
        // The files are chosen: the dialog closes with OK.
        ikImport,
    };
    TKind Kind = ikNoFiles;
    std::string Folder;
    std::string Missing;
    std::vector<std::string> Files;
    // True when the busy events were fired around the choice.
    bool Busy = false;
};

struct TRQImportChecks {
    std::function<bool(const std::string&)> FolderExists;
    std::function<bool(const std::string&)> FileExists;
    // The patient data check of the files, in order; false stops.
    std::function<bool(const std::vector<std::string>& files)> CheckPatientData;
    // Fired when the file list is about to be made (the outcome's Busy).
    std::function<void()> BusyStart;
};

TRQImportOutcome DecideImport(const TRQImportRequest& request, const TRQImportChecks& checks);

// The message of an outcome, with "%s" replaced by plain substitution
// (untranslated; empty for the outcomes without one).
std::string ImportOutcomeMessage(const TRQImportOutcome& outcome,
                                 const std::function<std::string(const std::string&)>& translate);
