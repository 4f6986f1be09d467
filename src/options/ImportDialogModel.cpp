/*
 * Decides what the import dialog shows and does, with the file system and the user's prompts
 * reached only through callbacks. Settings are read from the store and clamped before use, then
 * written back under the same keys. The file-name field is filled from the selection, and typed
 * text is parsed back into full paths by the counterpart function. When import is pressed, one
 * decision function turns the request into a single outcome, which is then turned into a message.
 * The preview queue is the one part that carries state from call to call.
 */
#include "options/ImportDialogModel.h"

#include "coretal/TextConversions.h"

#include <algorithm>
#include <cctype>

namespace {

// An empty folder stays empty; adding a slash would turn it into the file system root.
std::string WithSlash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folds case byte by byte. When one text is the start of the other, the shorter comes first, so
// "img" precedes "IMG2".
int CompareText(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
int Sign(T a, T b)
{
    // Compares rather than subtracts, so 64-bit sizes cannot overflow and fractions of a second in
    // the times still count.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

TRQImportAsEntries MakeImportAsEntries(const TRQImageTypes& available, bool allowAutoDetect)
{
    TRQImportAsEntries entries;
    // This entry is always at index 0, which ImportAsIndexOf relies on when it answers 0 for a
    // type that is not listed.
    entries.push_back({allowAutoDetect ? "(auto select)" : "(not selected)", rqitUnknown});
    for (int t = 1; t <= 8; ++t) {
        const auto type = static_cast<TRQImageType>(t);
        if (available.Contains(type))
            entries.push_back({ImageTypeDisplayText(type), type});
    }
    return entries;
}

TRQImageType ImportAsTypeAt(const TRQImportAsEntries& entries, int index)
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return rqitUnknown;
    return entries[static_cast<std::size_t>(index)].Type;
}

int ImportAsIndexOf(const TRQImportAsEntries& entries, TRQImageType type)
{
    int found = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Type == type)
            found = static_cast<int>(i);
    return found;
}

bool ImportAsForcesGrey(TRQImageType type) { return type != rqitUnknown && type != rqitPhoto; }

int TRQImportDialogSettings::ClampSortColumn(int set, int column)
{
    // The network list has two columns, the others four. A column out of range goes back to the
    // first rather than the nearest: column 3 for the network set gives 0, not 1.
    const int last = set == icsNetwork ? 1 : 3;
    return column < 0 || column > last ? 0 : column;
}

int TRQImportDialogSettings::ClampViewStyle(int style) { return style < 0 || style > 3 ? 2 : style; }

int TRQImportDialogSettings::ClampFilterIndex(int index, int filterCount)
{
    // With no filters every index gives 0, so a result of 0 does not prove that a filter exists.
    return index < 0 || index >= filterCount ? 0 : index;
}

void TRQImportDialogSettings::Read(TRQIniWrapper& store, const std::string& section, int screenWidth,
                                   int screenHeight, int filterCount)
{
    // On a 1920 x 1080 screen the default corner is 686, 363. A screen smaller than the dialog
    // gives a negative corner.
    const TRQSizeInfo centred((screenWidth - 548) / 2, (screenHeight - 353) / 2, 548, 353, false);
    store.ReadSizeInfo(section, "Dialog", Dialog, centred);
    store.ReadString(section, "Directory", Directory, "");
    // The set number is part of the key ("SortColumn0" to "SortColumn2"), so it must stay in step
    // with Write and with the values of TRQImportColumnSet.
    for (int set = 0; set < 3; ++set) {
        const std::string n = std::to_string(set);
        int column = 0;
        store.ReadInteger(section, "SortColumn" + n, column, 0);
        SortColumn[set] = ClampSortColumn(set, column);
        store.ReadBool(section, "SortAscending" + n, SortAscending[set], true);
    }
    store.ReadBool(section, "ShowPreview", ShowPreview, true);
    int style = 2;
    store.ReadInteger(section, "ViewStyle", style, 2);
    ViewStyle = ClampViewStyle(style);
    int filter = 0;
    store.ReadInteger(section, "FilterIndex", filter, 0);
    FilterIndex = ClampFilterIndex(filter, filterCount);
}

// Values are stored as they are; the clamping happens on the next Read.
void TRQImportDialogSettings::Write(TRQIniWrapper& store, const std::string& section) const
{
    store.WriteSizeInfo(section, "Dialog", Dialog);
    store.WriteString(section, "Directory", Directory);
    for (int set = 0; set < 3; ++set) {
        const std::string n = std::to_string(set);
        store.WriteInteger(section, "SortColumn" + n, SortColumn[set]);
        store.WriteBool(section, "SortAscending" + n, SortAscending[set]);
    }
    store.WriteBool(section, "ShowPreview", ShowPreview);
    store.WriteInteger(section, "ViewStyle", ViewStyle);
    store.WriteInteger(section, "FilterIndex", FilterIndex);
}

// Without a folderExists callback neither the caller's nor the stored folder can be confirmed, and
// the program folder is taken unchecked.
std::string ImportStartFolder(const std::string& callerFolder, const std::string& storedFolder,
                              const std::string& programFolder,
                              const std::function<bool(const std::string&)>& folderExists)
{
    if (!callerFolder.empty() && folderExists && folderExists(callerFolder))
        return WithSlash(callerFolder);
    if (!storedFolder.empty() && folderExists && folderExists(storedFolder))
        return WithSlash(storedFolder);
    return WithSlash(programFolder);
}

std::string ImportFileNameField(const std::vector<std::string>& selectedPaths)
{
    if (selectedPaths.empty())
        return std::string();
    // A single name stays unquoted, and ParseTypedImportNames then takes the whole text as one
    // name, blanks included.
    if (selectedPaths.size() == 1)
        return BaseName(selectedPaths.front());
    std::string text;
    for (const std::string& path : selectedPaths)
        text += "\"" + BaseName(path) + "\" ";
    return TrimWhiteSpace(text);
}

// Once a quote occurs, only the quoted parts count and text between them is dropped. In folder
// "/x", the text "a.dcm" "b.dcm" with its quotes gives /x/a.dcm and /x/b.dcm.
std::vector<std::string> ParseTypedImportNames(const std::string& typed, const std::string& currentFolder)
{
    const std::string text = TrimWhiteSpace(typed);
    std::vector<std::string> names;
    if (text.find('"') == std::string::npos) {
        if (!text.empty())
            names.push_back(text);
    } else {
        std::size_t pos = 0;
        while (true) {
            const auto open = text.find('"', pos);
            if (open == std::string::npos)
                break;
            const auto close = text.find('"', open + 1);
            // A missing closing quote takes the rest of the text as the last name. Parts that are
            // blank after trimming are skipped.
            const std::string part =
                TrimWhiteSpace(text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
            if (!part.empty())
                names.push_back(part);
            if (close == std::string::npos)
                break;
            pos = close + 1;
        }
    }
    for (std::string& name : names)
        if (name.find('/') == std::string::npos)
            name = WithSlash(currentFolder) + name;
    return names;
}

int CompareImportEntries(TRQImportColumnSet set, int column, bool ascending, const TRQImportListEntry& a,
                         const TRQImportListEntry& b)
{
    int result = 0;
    switch (set) {
    case icsFolder:
        switch (column) {
        case 0:
            // Kind is compared before name, so the names matter only between two files or two
            // folders. Descending order reverses this too and puts files first.
            result = a.IsFile != b.IsFile ? (a.IsFile ? 1 : -1) : CompareText(a.Name, b.Name);
            break;
        case 1: result = Sign(a.Size, b.Size); break;
        case 2: result = CompareText(a.TypeText, b.TypeText); break;
        case 3: result = Sign(a.Modified, b.Modified); break;
        // An unknown column leaves the result at 0, so all entries compare as equal.
        default: break;
        }
        break;
    case icsDrives:
        switch (column) {
        case 0: result = CompareText(a.RootPath, b.RootPath); break;
        case 1: result = CompareText(a.TypeText, b.TypeText); break;
        case 2: result = Sign(a.Size, b.Size); break;
        case 3: result = Sign(a.FreeSpace, b.FreeSpace); break;
        default: break;
        }
        break;
    case icsNetwork:
        result = column == 1 ? CompareText(a.Comment, b.Comment) : CompareText(a.Name, b.Name);
        break;
    }
    return ascending ? result : -result;
}

void ImportColumnClick(int& sortColumn, bool& ascending, int clicked)
{
    if (clicked == sortColumn) {
        ascending = !ascending;
    } else {
        sortColumn = clicked;
        ascending = true;
    }
}

// The newest name replaces the waiting one, but only the first call asks for a timer. Selecting a,
// b and c within one wait returns true, false, false, and the tick then delivers c.
bool TRQImportPreviewQueue::Select(const std::string& fileName)
{
    PendingName = fileName;
    if (TimerOn)
        return false;
    TimerOn = true;
    return true;
}

std::string TRQImportPreviewQueue::Tick()
{
    TimerOn = false;
    std::string name;
    // The swap hands over the name and empties the pending one, so a tick without a new selection
    // returns an empty name.
    name.swap(PendingName);
    return name;
}

// A tick that still arrives after this returns an empty name, which the caller must take as
// nothing to preview.
void TRQImportPreviewQueue::Cancel()
{
    TimerOn = false;
    PendingName.clear();
}

// The order of the checks decides which outcome wins: modality, then opening a folder, then
// missing files, the patient data check, and last the number of files. The first one that applies
// returns.
TRQImportOutcome DecideImport(const TRQImportRequest& request, const TRQImportChecks& checks)
{
    TRQImportOutcome outcome;
    if (!request.AllowModalityAutoDetect && request.ChosenType == rqitUnknown) {
        outcome.Kind = TRQImportOutcome::ikModalityMissing;
        return outcome;
    }
    const auto folderExists = [&](const std::string& path) {
        // An empty path or an unset callback counts as a folder that does not exist.
        return !path.empty() && checks.FolderExists && checks.FolderExists(path);
    };
    const std::string typed = TrimWhiteSpace(request.TypedText);
    std::string folder;
    // Quoted text is meant as file names and is never tried as a folder. Other text is tried as an
    // absolute path first, then below the current folder.
    if (request.NameTyped && !typed.empty() && typed.find('"') == std::string::npos) {
        if (typed.front() == '/' && folderExists(typed))
            folder = typed;
        else if (folderExists(WithSlash(request.CurrentFolder) + typed))
            folder = WithSlash(request.CurrentFolder) + typed;
    }
    if (folder.empty() && folderExists(request.SelectedFolder))
        folder = request.SelectedFolder;
    if (!folder.empty()) {
        outcome.Kind = TRQImportOutcome::ikOpenFolder;
        outcome.Folder = folder;
        return outcome;
    }
    // Set before the files are collected, so every outcome from here on, including the failures,
    // reports Busy, whether or not a BusyStart callback is set.
    outcome.Busy = true;
    if (checks.BusyStart)
        checks.BusyStart();
    std::vector<std::string> files;
    if (request.NameTyped) {
        files = ParseTypedImportNames(request.TypedText, request.CurrentFolder);
        for (const std::string& name : files) {
            // The first missing name ends the import, and without a FileExists callback every
            // typed name counts as missing. Files selected in the list are not checked here.
            if (!checks.FileExists || !checks.FileExists(name)) {
                outcome.Kind = TRQImportOutcome::ikFileMissing;
                outcome.Missing = name;
                return outcome;
            }
        }
    } else {
        files = request.SelectedFiles;
    }
    // Runs before the count checks, so the callback can be given an empty list, or several files
    // when only one is allowed.
    if (request.ImportPatientData && checks.CheckPatientData && !checks.CheckPatientData(files)) {
        outcome.Kind = TRQImportOutcome::ikCheckStopped;
        return outcome;
    }
    if (files.empty()) {
        outcome.Kind = TRQImportOutcome::ikNoFiles;
        return outcome;
    }
    if (files.size() > 1 && !request.MultiSelect) {
        outcome.Kind = TRQImportOutcome::ikOnlyOne;
        return outcome;
    }
    outcome.Kind = TRQImportOutcome::ikImport;
    outcome.Files = std::move(files);
    return outcome;
}

std::string ImportOutcomeMessage(const TRQImportOutcome& outcome,
                                 const std::function<std::string(const std::string&)>& translate)
{
    const auto tr = [&](const char* text) { return translate ? translate(text) : std::string(text); };
    switch (outcome.Kind) {
    case TRQImportOutcome::ikModalityMissing: return tr("Modality must be selected before importing.");
    case TRQImportOutcome::ikNoFiles: return tr("No files selected.");
    case TRQImportOutcome::ikOnlyOne: return tr("Only one file can be imported.");
    case TRQImportOutcome::ikFileMissing: {
        // Plain substitution: the name is never read as a format.
        std::string text = tr("File %s does not exist.");
        // A translation without "%s" is returned as it is, without the file name. Only the first
        // "%s" is replaced.
        const auto at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, outcome.Missing);
        return text;
    }
    // Opening a folder, a stopped patient data check and a successful import have no message.
    default: return std::string();
    }
}
