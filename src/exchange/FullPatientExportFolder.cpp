#include "exchange/FullPatientExportFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "coretal/AtomicFile.h"
#include "coretal/Exceptions.h"
#include "database/RecordXml.h"

std::string FormatExportOrdinal(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

namespace {

// The leading decimal number of a text (blanks around it allowed); 0 when
// none.
int ParseCount(const std::string& text)
{
    const std::string trimmed = TrimBlanks(text);
    int value = 0;
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size()) {
        return 0;
    }
    return value;
}

int CountChildren(const CXmlTreeNode& node, const std::string& name)
{
    int count = 0;
    for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
        const tXmlTreeNodePtr child = node.GetChildAt(i);
        if (child.Get() && !child->IsAttributeChild() && child->GetName() == name) {
            ++count;
        }
    }
    return count;
}

std::string LowerExportName(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

CSafePtr<CXmlTreeNode> BuildExportedFullMouthSeries(const CSafePtr<CXmlTreeNode>& fmsXml, const std::string& newGuid,
                                                    TRQFullPatientExportSeriesInfoVector& series, int fmsIndex)
{
    CSafePtr<CXmlTreeNode> result(new CXmlTreeNode("full_mouth_series"));
    result->SetAttributeChildValue("guid", newGuid);
    result->SetAttributeChildValue("date", fmsXml.Get() ? fmsXml->GetAttributeChildValue("date") : std::string());
    result->SetAttributeChildValue("time", fmsXml.Get() ? fmsXml->GetAttributeChildValue("time") : std::string());
    const tXmlTreeNodePtr source = fmsXml.Get() ? fmsXml->GetChild("full_mouth_series_template") : tXmlTreeNodePtr();
    if (!source.Get()) {
        return result;
    }
    tXmlTreeNodePtr& templ = result->GetOrAddChild("full_mouth_series_template");
    templ->ParseXml(source->GetXml(), false);
    // A damaged count cannot make the loop run past the slots there are.
    const int slotCount = std::min(ParseCount(templ->GetAttributeChildValue("slot_count")), CountChildren(*templ, "slot"));
    for (int i = 1; i <= slotCount; ++i) {
        tXmlTreeNodePtr slot = templ->GetChildByAttribute("slot", "index", std::to_string(i));
        if (!slot.Get()) {
            continue;
        }
        const std::string guid = slot->GetAttributeChildValue("guid");
        std::string fileName;
        for (TRQFullPatientExportSeriesInfo& record : series) {
            if (record.SeriesGuid == guid && !record.FileNames.empty()) {
                fileName = record.FileNames.front();
                record.FmsIndexes.push_back(fmsIndex);
                break;
            }
        }
        slot->SetAttributeChildValue("guid", fileName);
    }
    return result;
}

std::string TRQGroupGuidTable::Map(const std::string& oldGuid, const std::function<std::string()>& makeGuid)
{
    const std::string key = LowerExportName(oldGuid);
    auto found = Table.find(key);
    if (found == Table.end()) {
        found = Table.emplace(key, makeGuid()).first;
    }
    return found->second;
}

// ---- INI text ----

namespace {

std::string TrimIni(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool IsSectionLine(const std::string& line, std::string* name)
{
    const std::string trimmed = TrimIni(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') {
        return false;
    }
    const std::size_t close = trimmed.find(']');
    if (close == std::string::npos) {
        return false;
    }
    if (name) {
        *name = TrimIni(trimmed.substr(1, close - 1));
    }
    return true;
}

// The key of a "key=value" line; false for comments and other lines.
bool KeyOfLine(const std::string& line, std::string& key)
{
    const std::string trimmed = TrimIni(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
        return false;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    key = TrimIni(trimmed.substr(0, equals));
    return true;
}

std::string OneLine(const std::string& value)
{
    std::string result;
    for (char c : value) {
        if (c != '\r' && c != '\n') {
            result += c;
        }
    }
    return result;
}

}  // namespace

TRQIniText::TRQIniText(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            Lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        if (line.back() == '\r') {
            line.pop_back();
        }
        Lines.push_back(line);
    }
}

int TRQIniText::FindSection(const std::string& section) const
{
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string name;
        if (IsSectionLine(Lines[i], &name) && SameTextNoCase(name, section)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TRQIniText::GetValue(const std::string& section, const std::string& key) const
{
    const int start = FindSection(section);
    if (start < 0) {
        return {};
    }
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < Lines.size() && !IsSectionLine(Lines[i], nullptr); ++i) {
        std::string name;
        if (KeyOfLine(Lines[i], name) && SameTextNoCase(name, key)) {
            return TrimIni(Lines[i].substr(Lines[i].find('=') + 1));
        }
    }
    return {};
}

void TRQIniText::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + OneLine(value);
    int start = FindSection(section);
    if (start < 0) {
        if (!Lines.empty() && !TrimIni(Lines.back()).empty()) {
            Lines.emplace_back();
        }
        Lines.push_back("[" + section + "]");
        Lines.push_back(line);
        return;
    }
    std::size_t insertAt = static_cast<std::size_t>(start) + 1;
    for (std::size_t i = insertAt; i < Lines.size() && !IsSectionLine(Lines[i], nullptr); ++i) {
        std::string name;
        if (KeyOfLine(Lines[i], name)) {
            if (SameTextNoCase(name, key)) {
                Lines[i] = line;
                return;
            }
            insertAt = i + 1;
        }
    }
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

std::string TRQIniText::GetText() const
{
    std::string text;
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string MakeAutorunText(const std::string& existing, const std::string& exeName, const std::string& editionName)
{
    TRQIniText ini(existing);
    ini.SetValue("autorun", "open", exeName);
    ini.SetValue("autorun", "icon", exeName);
    ini.SetValue("autorun", "action", "View images using " + editionName);
    ini.SetValue("autorun", "label", editionName + " exported images");
    return ini.GetText();
}

// ---- support files ----

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<TRQExportSupportFile> GetExportSupportFiles(const std::string& exeFile, const std::string& filtrixPath,
                                                         const std::string& helpFileName,
                                                         const std::string& programFolder)
{
    std::vector<TRQExportSupportFile> files;
    std::string folder = programFolder.empty() ? FolderOf(exeFile) : programFolder;
    if (folder.back() != '/') {
        folder += '/';
    }
    files.push_back({exeFile, NameOf(exeFile), false});
    files.push_back({folder + "Translations.mld", "Translations.mld", false});
    files.push_back({filtrixPath.empty() ? FolderOf(exeFile) + "libFiltrix.so" : filtrixPath, "libFiltrix.so", false});
    if (!helpFileName.empty()) {
        files.push_back({folder + helpFileName, helpFileName, true});
    }
    return files;
}

std::string GetRunningExecutablePath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string FindLoadedLibraryPath(const std::string& fileName)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(slash);
        if (NameOf(path) == fileName) {
            return path;
        }
    }
    return {};
}

void CopyFileAtomically(const std::string& source, const std::string& target)
{
    struct stat info {};
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("cannot read " + source);
    }
    std::ifstream in(source, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in && !in.eof()) {
        throw std::runtime_error("cannot read " + source);
    }
    SaveFileAtomically(target, content.str());
    chmod(target.c_str(), info.st_mode & 07777);
}
