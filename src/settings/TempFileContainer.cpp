/*
 * Keeps a list of temporary files in one folder, each with a unique ID and optional custom data,
 * and mirrors that list in an index file there. Initialize must succeed first: it sets the folder,
 * tests that it can be written to, and loads or creates the index. AddFile, the custom data
 * setters and DeleteFilesOlderThan then change Files in memory and rewrite the whole index through
 * WriteIndexFile. Index lines hold ID, file name and data separated by TABs, so text with a TAB or
 * line end is refused before it gets in. Most failures go through Report to the OnError callback
 * as well as into the result.
 */
#include "settings/TempFileContainer.h"

#include "settings/FileNameOperations.h"
#include "settings/FileThreads.h"
#include "settings/SystemUtils.h"
#include "settings/ValueConversions.h"

#include "coretal/AtomicFile.h"
#include "coretal/SafePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

const char kComponent[] = "TRQTempFileContainer";


// A TAB separates the fields of an index line and a line end ends it.
bool HasInvalidChar(const std::string& text)
{
    return text.find_first_of("\t\r\n") != std::string::npos;
}

}  // namespace

std::string NewGuidText()
{
    // One engine for each thread, seeded on that thread's first call, so that no lock is needed.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        std::uint64_t value = engine();
        for (int j = 0; j < 8; ++j) {
            // Two 64-bit numbers fill the 16 bytes, lowest byte first.
            bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
        }
    }
    // The masks keep the random low bits and fix the high ones: 0xAB in byte 6 becomes 0x4B, and
    // 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant
    // 32 hex digits, 4 hyphens and the closing zero.
    char text[37];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

TRQTempFileContainer::TRQTempFileContainer()
{
    // Both sources can be replaced, for example to get fixed IDs or a fixed time. Their users fall
    // back to the same defaults when one is left empty.
    NewId = [] { return NewGuidText(); };
    Now = [] { return NowDateTime(); };
}

void TRQTempFileContainer::Report(const std::string& function, const std::string& message, const std::string& details)
{
    // Without a callback the message is dropped, and the false result is all the caller gets.
    if (!OnError) {
        return;
    }
    TRQError error(message, 2, kComponent, function, details, false);
    OnError(this, error);
}

bool TRQTempFileContainer::Initialize(const std::string& path, const std::string& indexFile, bool readExisting)
{
    const std::string message = "Container for temporary files could not be initialized.";
    // Cleared before any check, so a failed second call does not leave the container working on
    // the old folder or the old entries.
    Initialized = false;
    Files.clear();
    Path = path.empty() ? std::string() : IncludeTrailingDelimiter(NativePath(path));
    IndexFile = indexFile;
    if (Path.empty() || !ForceDirectoryPath(Path)) {
        Report("Initialize", message, "Error: Path could not be created.\r\nPath: " + Path);
        return false;
    }
    if (IndexFile.empty()) {
        Report("Initialize", message, "Error: Undefined index file.\r\nPath: " + Path);
        return false;
    }
    // The index name is appended to Path as it is, so a name with a folder part could place the
    // index outside the container.
    if (!IsSafeFileName(IndexFile)) {
        Report("Initialize", message,
               "Error: The name of the index file should not contain path.\r\nPath: " + Path +
                   "\r\nIndex file: " + IndexFile);
        return false;
    }
    // Creating a file is the test for write access. The random part of the name keeps the probe
    // from overwriting a file that is already there.
    std::string probe = Path + ".probe-" + NewGuidText();
    {
        // The inner block closes the stream before the probe is removed.
        std::ofstream out(probe, std::ios::binary);
        if (!out) {
            Report("Initialize", message, "Error: Files cannot be created to path.\r\nPath: " + Path);
            return false;
        }
    }
    std::remove(probe.c_str());
    std::string index = Path + IndexFile;
    if (IsExistingFile(index)) {
        // Tested before reading too, because a container whose index cannot be rewritten could
        // load its entries but not record a change.
        if (access(index.c_str(), W_OK) != 0) {
            Report("Initialize", message,
                   "Error: Index file is read-only file.\r\nPath: " + Path + "\r\nIndex file: " + IndexFile);
            return false;
        }
        if (readExisting) {
            ReadIndexFile();
            Initialized = true;
            return true;
        }
    }
    // Reached when there is no index yet or when readExisting is false. Files is empty at this
    // point, so an existing index is replaced by an empty one; the files it listed stay in the
    // folder.
    if (!WriteIndexFile()) {
        Report("Initialize", message,
               "Error: Index file could not be created.\r\nPath: " + Path + "\r\nIndex file: " + IndexFile);
        return false;
    }
    Initialized = true;
    return true;
}

bool TRQTempFileContainer::ReadIndexFile()
{
    // Starts with a line end so that it can follow other details. Where it comes first, substr(2)
    // cuts those two characters off.
    std::string where = "\r\nPath: " + Path + "\r\nIndex file: " + IndexFile;
    const std::string tooLarge =
        "\r\nError: The index file is larger than " + std::to_string(kMaxTempIndexFileBytes >> 20) + " MB.";
    std::ifstream in(Path + IndexFile, std::ios::binary);
    if (!in) {
        Report("ReadIndexFile", "Index file for temporary images could not be read.", where.substr(2));
        return false;
    }
    // A file over the limit is not read; one that grows past it while it is
    // read is refused at the byte past it.
    struct stat info {};
    const std::uint64_t size = stat((Path + IndexFile).c_str(), &info) == 0 && info.st_size > 0
                                   ? static_cast<std::uint64_t>(info.st_size)
                                   : 0;
    if (size > kMaxTempIndexFileBytes) {
        Report("ReadIndexFile", "Index file for temporary images could not be read.", where.substr(2) + tooLarge);
        return false;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(size) + 1);
    char block[65536];
    // The last read usually comes up short and fails, yet gcount still tells how much arrived. For
    // 70000 bytes the first pass takes 65536, the second 4464, and the third gets none and ends
    // the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        content.append(block, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxTempIndexFileBytes) {
            Report("ReadIndexFile", "Index file for temporary images could not be read.", where.substr(2) + tooLarge);
            return false;
        }
    }
    // Emptied after the whole content has been read, so the failures above leave the list as it
    // was.
    Files.clear();
    // The IDs and the names (in small letters: IndexOfFileName compares them
    // without letter case) of the entries kept so far, so that each line is
    // checked against them at once.
    std::unordered_set<std::string> ids;
    std::unordered_set<std::string> names;
    // The lines are taken one at a time (CR LF, CR or LF ends one): a list of
    // them all would cost 32 bytes for each blank line of the file.
    std::string line;
    for (std::size_t at = 0; at < content.size();) {
        // Without a further line end the search gives npos, which min turns into the end of the
        // content, so a last line without a line end is still read.
        const std::size_t end = std::min(content.find_first_of("\r\n", at), content.size());
        line.assign(content, at, end - at);
        // Steps over the line end, counting CR LF as one: in "a\r\nb" the end is 1 and the next
        // line starts at 3. Testing end + 1 against the size keeps the look at the following
        // character inside the content.
        at = end + (end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n' ? 2 : 1);
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields;
        SplitString(line, "\t", &fields);
        // A name must stay inside the container folder, and IDs and names are unique.
        if (fields.size() < 2 || fields[0].empty() || !IsSafeFileName(fields[1]) || ids.count(fields[0]) != 0 ||
            names.count(LowerText(fields[1])) != 0) {
            Report("ReadIndexFile", "Invalid line in temporary image index file.",
                   "Line: \"" + line + "\"" + where);
            continue;
        }
        if (!IsExistingFile(Path + fields[1])) {
            Report("ReadIndexFile", "Temporary image index file contained a missing file.",
                   "File: " + fields[1] + where);
            continue;
        }
        // Recorded after all checks, so a refused line does not block a later valid one with the
        // same ID or name. Refused lines are reported and skipped, and they disappear from the
        // file at the next WriteIndexFile.
        ids.insert(fields[0]);
        names.insert(LowerText(fields[1]));
        TRQTempFileInfo info;
        info.ID = fields[0];
        info.FileName = fields[1];
        // The size check above guarantees two fields, so begin() + 2 is valid. A line with exactly
        // two gives empty custom data.
        info.CustomData.assign(fields.begin() + 2, fields.end());
        Files.push_back(std::move(info));
    }
    return true;
}

// Rebuilds the index from Files on each call. It does not test Initialized, because Initialize
// calls it to create the index before setting that flag.
bool TRQTempFileContainer::WriteIndexFile()
{
    try {
        std::string text;
        for (const TRQTempFileInfo& info : Files) {
            text += info.ID + "\t" + info.FileName;
            for (const std::string& data : info.CustomData) {
                text += "\t" + data;
            }
            text += "\r\n";
        }
        if (Path.empty()) {
            // Thrown to reach the handler below, so that a missing folder, a failed save and a
            // lack of memory share one report and one false result.
            throw std::runtime_error("no container folder");
        }
        SaveFileAtomically(Path + IndexFile, text);
        return true;
    } catch (...) {
        Report("WriteIndexFile", "Index file for temporary images could not be written.",
               "Path: " + Path + "\r\nIndex file: " + IndexFile);
        return false;
    }
}

// Registers a file that already lies in the container folder; nothing is copied or moved. An empty
// id asks for a new one and receives it, while a filled id is used as given. On failure id comes
// back empty, so a caller that needs its own ID afterwards must keep a copy.
bool TRQTempFileContainer::AddFile(const std::string& fileName, std::string& id)
{
    if (!Initialized) {
        id.clear();
        return false;
    }
    const std::string message = "Temporary file cannot be created.";
    auto fail = [&](const std::string& reason, bool withPath) {
        // The details are put together before id is cleared, since they quote it.
        std::string details = "Error: " + reason + "\r\nFilename: " + fileName + "\r\nID: " + id;
        if (withPath) {
            details += "\r\nContainer path: " + Path;
        }
        Report("AddFile", message, details);
        id.clear();
        return false;
    };
    if (!id.empty()) {
        if (HasInvalidChar(id)) {
            return fail("ID contains invalid characters.", false);
        }
        if (IndexOfID(id) >= 0) {
            return fail("ID already exists.", false);
        }
    } else {
        id = NewId ? NewId() : NewGuidText();
    }
    // A bare name is taken as lying in the container. A name with a folder must point to the
    // container folder, compared without letter case.
    std::string folder = ExtractFilePath(fileName);
    if (!folder.empty() && !SameTextIgnoringCase(IncludeTrailingDelimiter(NativePath(folder)), Path)) {
        return fail("File is not in the container folder.", true);
    }
    std::string name = ExtractFileName(fileName);
    if (!IsSafeFileName(name) || HasInvalidChar(name) || !IsExistingFile(Path + name)) {
        return fail("File not found.", true);
    }
    // Letter case is ignored here as in ReadIndexFile: two entries differing just in case would be
    // written, but the second would be refused on the next load.
    if (IndexOfFileName(name) >= 0) {
        return fail("File already exists.", true);
    }
    Files.push_back({id, name, {}});
    if (!WriteIndexFile()) {
        id.clear();
        return false;
    }
    return true;
}

// Shared check of both custom data setters. On true, index is a valid position in Files. All items
// are tested before the caller changes anything, so one bad item leaves the stored data untouched.
bool TRQTempFileContainer::CheckCustomData(const std::string& function, const std::string& message,
                                           const std::string& id, const std::vector<std::string>& data, int& index)
{
    index = IndexOfID(id);
    if (index < 0) {
        Report(function, message, "Error: Invalid ID.\r\nID: " + id);
        return false;
    }
    for (const std::string& item : data) {
        if (HasInvalidChar(item)) {
            Report(function, message, "Error: Data contains invalid characters.\r\nID: " + id + "\r\nData: " + item);
            return false;
        }
    }
    return true;
}

bool TRQTempFileContainer::AddCustomData(const std::string& id, const std::string& data)
{
    return AddCustomData(id, std::vector<std::string>{data});
}

bool TRQTempFileContainer::AddCustomData(const std::string& id, const std::vector<std::string>& data)
{
    int index = -1;
    // Initialized is tested first, so an uninitialised container returns false without a report.
    if (!Initialized ||
        !CheckCustomData("AddCustomData", "Temporary file information could not be added.", id, data, index)) {
        return false;
    }
    auto& list = Files[static_cast<std::size_t>(index)].CustomData;
    list.insert(list.end(), data.begin(), data.end());
    return WriteIndexFile();
}

bool TRQTempFileContainer::SetCustomData(const std::string& id, const std::vector<std::string>& data)
{
    int index = -1;
    if (!Initialized ||
        !CheckCustomData("SetCustomData", "Temporary file information could not be added.", id, data, index)) {
        return false;
    }
    // Replaces the whole list where AddCustomData appends to it; an empty data vector removes all
    // custom data of the entry.
    Files[static_cast<std::size_t>(index)].CustomData = data;
    return WriteIndexFile();
}

bool TRQTempFileContainer::GetCustomData(const std::string& id, std::vector<std::string>& data)
{
    // Emptied first, so that an unknown ID does not leave the caller with data from an earlier
    // call.
    data.clear();
    int index = IndexOfID(id);
    if (index < 0) {
        Report("GetCustomData", "Temporary file information could not be retrieved.",
               "Error: Invalid ID.\r\nID: " + id);
        return false;
    }
    data = Files[static_cast<std::size_t>(index)].CustomData;
    return true;
}

// Removes one entry, and its file unless keepFile is set. The index file is not rewritten here;
// the caller does that once after its last deletion. Later entries move down by one, so indexes
// taken before the call no longer hold.
bool TRQTempFileContainer::DeleteFileByIndex(int index, bool keepFile)
{
    if (index < 0 || index >= static_cast<int>(Files.size())) {
        return false;
    }
    auto it = Files.begin() + index;
    if (!keepFile) {
        std::string file = Path + it->FileName;
        // A file that is already gone from the folder counts as deleted, so its entry goes too. If
        // the file stays, the entry stays with it and can be tried again.
        if (!DeleteFileForced(file)) {
            Report("DeleteFileByIndex", "Temporary file could not be deleted.", "Filename: " + file);
            return false;
        }
    }
    Files.erase(it);
    return true;
}

bool TRQTempFileContainer::DeleteFilesOlderThan(int hours)
{
    if (!Initialized) {
        return false;
    }
    bool ok = true;
    // Read once, so that all files are judged against the same moment.
    TDateTime now = Now ? Now() : NowDateTime();
    // Runs backwards because a deletion shifts the entries behind it, which have been handled by
    // then.
    for (int i = static_cast<int>(Files.size()) - 1; i >= 0; --i) {
        TDateTime fileTime = 0;
        if (!GetFileDateTime(Path + Files[static_cast<std::size_t>(i)].FileName, fileTime)) {
            continue;
        }
        // The difference is in days, so times 24 gives hours, and the cast drops the fraction: 1.9
        // hours count as 1 and stay under a limit of 2. The absolute value makes a file dated 3
        // hours ahead count as 3 hours old.
        long long age = static_cast<long long>(std::fabs(now - fileTime) * 24.0);
        if (age >= hours && !DeleteFileByIndex(i, false)) {
            ok = false;
        }
    }
    // The write stands first so that it takes place even when a deletion failed; with ok in front,
    // && would skip it and the index would still list the deleted files.
    return WriteIndexFile() && ok;
}

// IDs are compared exactly, letter case included, which matches the ID check in ReadIndexFile.
int TRQTempFileContainer::IndexOfID(const std::string& id) const
{
    for (std::size_t i = 0; i < Files.size(); ++i) {
        if (Files[i].ID == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TRQTempFileContainer::IndexOfFileName(const std::string& fileName) const
{
    for (std::size_t i = 0; i < Files.size(); ++i) {
        if (SameTextIgnoringCase(Files[i].FileName, fileName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
