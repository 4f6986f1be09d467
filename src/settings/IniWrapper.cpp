/*
 * Keeps one XML settings document in memory and answers section-and-key reads and writes against
 * it. The XML class joins section and key into one path, splits that into a file and a chain of
 * element names, makes that file's document the held one and walks its tree; the base class builds
 * the richer value types on top. Writes change only the held tree and mark it modified. Text
 * leaves memory through SaveFile, which also runs when the document is closed, replaced by another
 * file's or destroyed. The shared wrapper and the two hooks are process-wide and have no lock, so
 * calls must not overlap between threads.
 */
#include "settings/IniWrapper.h"

#include "settings/FileNameOperations.h"
#include "settings/TypedSettings.h"
#include "settings/ValueConversions.h"

#include "coretal/AtomicFile.h"
#include "coretal/XmlTreeNode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

namespace settings_text {

// WriteFloat stores this text, and WriteCurrency reaches it through WriteFloat, so a change here
// alters both kinds of value in the file.
std::string FloatText(double value)
{
    return FloatToPlainStr(value, -1, false);
}

// Scales by 10000 and rounds to a whole number: 1.5 gives 15000 and 1.23456 gives 12346. On false
// the output is left untouched.
bool CurrencyFromFloat(double value, std::int64_t& currency)
{
    double scaled = std::nearbyint(value * 10000.0);  // ties to even in the default rounding mode
    // The upper bound is exclusive because 2^63 is exact as a double but one more than the largest
    // 64-bit integer, and converting it would be undefined. NaN and the infinities fail the first
    // test.
    if (!std::isfinite(scaled) || scaled < -9223372036854775808.0 || scaled >= 9223372036854775808.0) {
        return false;
    }
    currency = static_cast<std::int64_t>(scaled);
    return true;
}

}  // namespace settings_text

namespace {



bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Position of the next separator at or after pos that is not inside a quoted
// attribute value of a child specifier; npos when none.
std::size_t NextSeparator(const std::string& path, std::size_t pos)
{
    // The scan starts outside quotes, so pos must not lie within a quoted value. Each quote mark
    // flips the state; after an unclosed one no later separator counts.
    bool quoted = false;
    for (std::size_t i = pos; i < path.size(); ++i) {
        if (path[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && IsSeparator(path[i])) {
            return i;
        }
    }
    return std::string::npos;
}

TRQIniWrapperPtr g_wrapper;
// While set, this hook also lets settings paths name files that do not exist on disk; ReadString
// and WriteFileValue test for it.
TRQIniWrapperLoadHook g_loadHook;
TRQIniWrapperSaveHook g_saveHook;

}  // namespace

// ---------------------------------------------------------------------------

TRQIniWrapper::~TRQIniWrapper() = default;

// The leading :: selects the free function; without it the name would find this member again and
// recurse without end.
void TRQIniWrapper::FitSizeInfoToScreen(TRQSizeInfo& info)
{
    ::FitSizeInfoToScreen(info);
}

int TRQIniWrapper::MonitorOfSizeInfo(const TRQSizeInfo& info)
{
    return ::MonitorOfSizeInfo(info);
}

bool TRQIniWrapper::ReadFloat(const std::string& section, const std::string& key, double& value, double defaultValue)
{
    return settings_text::ReadFloatVia(*this, section, key, value, defaultValue);
}

bool TRQIniWrapper::ReadCurrency(const std::string& section, const std::string& key, std::int64_t& value,
                                 std::int64_t defaultValue)
{
    return settings_text::ReadCurrencyVia(*this, section, key, value, defaultValue);
}

bool TRQIniWrapper::ReadHexInteger(const std::string& section, const std::string& key, int& value, int defaultValue)
{
    return settings_text::ReadHexIntegerVia(*this, section, key, value, defaultValue);
}

bool TRQIniWrapper::ReadSizeInfo(const std::string& section, const std::string& prefix, TRQSizeInfo& value,
                                 const TRQSizeInfo& defaultValue)
{
    return settings_text::ReadSizeInfoVia(*this, section, prefix, value, defaultValue);
}

bool TRQIniWrapper::ReadToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                        TRQToolbarSizeInfo& value, const TRQToolbarSizeInfo& defaultValue)
{
    return settings_text::ReadToolbarSizeInfoVia(*this, section, prefix, value, defaultValue, true);
}

bool TRQIniWrapper::WriteFloat(const std::string& section, const std::string& key, double value)
{
    return WriteString(section, key, settings_text::FloatText(value));
}

// Undoes the scaling before writing, so 12345 goes to WriteFloat as 1.2345.
bool TRQIniWrapper::WriteCurrency(const std::string& section, const std::string& key, std::int64_t value)
{
    return WriteFloat(section, key, static_cast<double>(value) / 10000.0);
}

bool TRQIniWrapper::WriteHexInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, IntToHexText(value));
}

bool TRQIniWrapper::WriteSizeInfo(const std::string& section, const std::string& prefix, const TRQSizeInfo& value)
{
    return settings_text::WriteSizeInfoVia(*this, section, prefix, value);
}

bool TRQIniWrapper::WriteToolbarSizeInfo(const std::string& section, const std::string& prefix,
                                         const TRQToolbarSizeInfo& value)
{
    return settings_text::WriteToolbarSizeInfoVia(*this, section, prefix, value, true);
}

// ---------------------------------------------------------------------------

TRQXmlIniWrapper::TRQXmlIniWrapper() : Root(new CXmlTreeNode()) {}

// Unsaved changes are written here, but the result is lost and no exception may leave a
// destructor. Call SaveFile beforehand when a failure must be noticed.
TRQXmlIniWrapper::~TRQXmlIniWrapper()
{
    try {
        CloseFile();
    } catch (...) {
    }
}

// Adds a separator only where one is needed: "/a/s.xml\root" and "/a/s.xml\root\" both give
// "/a/s.xml\root\width" for the key "width". With an empty section the key carries the whole path.
std::string TRQXmlIniWrapper::FullPath(const std::string& section, const std::string& key)
{
    if (section.empty() || IsSeparator(section.back())) {
        return section + key;
    }
    return section + "\\" + key;
}

bool TRQXmlIniWrapper::SplitSettingsPath(const std::string& inputPath, std::string& fileName,
                                         std::vector<std::string>& components, bool fileMustExist)
{
    fileName.clear();
    components.clear();
    if (inputPath.size() <= 2) {
        return false;
    }
    std::string path = inputPath;
    if (!IsSeparator(path[0])) {
        // A relative path is made absolute because the walk below starts at the root folder.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) {
            return false;
        }
        path = std::string(cwd) + "/" + path;
    }
    // Walk down the existing folders.
    std::string folder = "/";
    // Skips the leading separator. From here on, folder ends in "/" and pos marks the first
    // character not yet consumed.
    std::size_t pos = 1;
    while (true) {
        std::size_t next = NextSeparator(path, pos);
        if (next == std::string::npos) {
            break;
        }
        std::string piece = path.substr(pos, next - pos);
        if (piece.empty()) {
            pos = next + 1;  // a doubled separator
            continue;
        }
        // The first piece that is not an existing folder is taken as the file name, and everything
        // after it as element names.
        if (!IsExistingFolder(folder + piece)) {
            break;
        }
        folder += piece + "/";
        pos = next + 1;
    }
    std::size_t next = NextSeparator(path, pos);
    std::string fileComponent = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    std::string rest = next == std::string::npos ? std::string() : path.substr(next + 1);
    std::string candidate = folder + fileComponent;
    // An existing file is accepted in either mode. A name not yet on disk passes only when the
    // caller allows it, and never when it is a folder.
    if (!(IsExistingFile(candidate) || (!fileComponent.empty() && !fileMustExist && !IsExistingFolder(candidate)))) {
        return false;
    }
    fileName = candidate;
    std::size_t start = 0;
    // A trailing separator adds no component, while a doubled one yields an empty component here,
    // unlike in the folder part above.
    while (start < rest.size()) {
        std::size_t sep = NextSeparator(rest, start);
        if (sep == std::string::npos) {
            components.push_back(rest.substr(start));
            break;
        }
        components.push_back(rest.substr(start, sep - start));
        start = sep + 1;
    }
    // A path that names a file but no element is refused, so a true result guarantees at least the
    // root's name.
    if (components.empty()) {
        fileName.clear();
        return false;
    }
    return true;
}

bool TRQXmlIniWrapper::LoadFile(const std::string& fileName)
{
    // Repeated access to the held file ends here, so changes not yet saved are kept and the disk
    // is not read again.
    if (fileName == FileName && !FileName.empty()) {
        return true;
    }
    // Must come before the parse: it saves pending changes while FileName and Root still belong to
    // the old file.
    CloseFile();
    bool ok = true;
    std::string text;
    if (g_loadHook) {
        g_loadHook(this, fileName, ok, text);
    } else {
        std::ifstream in(fileName, std::ios::binary);
        ok = static_cast<bool>(in);
        if (ok) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ok = !in.bad();
        }
    }
    ok = ok && Root->ParseXml(text, false);
    if (ok) {
        FileName = fileName;
    } else {
        // With no name held, the next access tries the load again instead of taking the early
        // return above.
        FileName.clear();
        Root->ClearContent();
    }
    Modified = false;
    return ok;
}

// The first component must be the root's own name; the others each step down one child. Nothing is
// created on the way, so a missing element gives false.
bool TRQXmlIniWrapper::ReadDocumentValue(const std::vector<std::string>& components, std::string& value)
{
    if (components.empty() || components[0] != Root->GetName()) {
        return false;
    }
    tXmlTreeNodePtr node = Root;
    for (std::size_t i = 1; i < components.size(); ++i) {
        node = node->GetChild(components[i]);
        if (!node.Get()) {
            return false;
        }
    }
    // An element with children is returned as its whole XML, a leaf as its plain value.
    // StoreDocumentValue takes such XML back under the same key.
    value = node->GetChildCount() > 0 ? node->GetXml() : node->GetValue();
    return true;
}

bool TRQXmlIniWrapper::ReadString(const std::string& section, const std::string& key, std::string& value,
                                  const std::string& defaultValue)
{
    // Set first, so that each failing return below already leaves the default in place.
    value = defaultValue;
    try {
        std::string fileName;
        std::vector<std::string> components;
        // The file must exist on disk unless a load hook supplies the text.
        if (!SplitSettingsPath(FullPath(section, key), fileName, components, !g_loadHook) || !LoadFile(fileName)) {
            return false;
        }
        std::string found;
        if (!ReadDocumentValue(components, found)) {
            return false;
        }
        value = found;
        return true;
    } catch (...) {
        value = defaultValue;
        return false;
    }
}

// The default travels as text, so a failed read parses back to it. The result tells whether the
// key was found: a stored text that is no number gives the default together with true.
bool TRQXmlIniWrapper::ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue)
{
    std::string text;
    bool ok = ReadString(section, key, text, std::to_string(defaultValue));
    if (!TryParseInt(text, value)) {
        value = defaultValue;
    }
    return ok;
}

bool TRQXmlIniWrapper::ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue)
{
    std::string text;
    bool ok = ReadString(section, key, text, BoolToText(defaultValue));
    int number = 0;
    // Any nonzero number counts as true, so "2" reads as true; text that is no number gives the
    // default.
    value = TryParseInt(text, number) ? number != 0 : defaultValue;
    return ok;
}

// Walks like ReadDocumentValue but adds missing elements on the way, so a new section needs no
// preparation.
bool TRQXmlIniWrapper::StoreDocumentValue(const std::vector<std::string>& components, const std::string& value)
{
    if (components.empty() || components[0] != Root->GetName()) {
        return false;
    }
    tXmlTreeNodePtr node = Root;
    for (std::size_t i = 1; i < components.size(); ++i) {
        tXmlTreeNodePtr& slot = node->GetOrAddChild(components[i]);
        if (!slot.Get()) {
            return false;
        }
        // The slot is a reference into the current node's children. Copying it first means node is
        // not reassigned from storage belonging to the node it lets go.
        tXmlTreeNodePtr child = slot;
        node = child;
    }
    // A value is XML only when it is an element with children that bears the
    // key's own name; any other text, markup included, is stored as text.
    CXmlTreeNode scratch;
    // The search for "<" spares plain text a parse, and the scratch node keeps a failed trial from
    // touching the document. "<ui><w>5</w></ui>" becomes elements under the key ui, but stays text
    // under any other key.
    if (value.find('<') != std::string::npos && scratch.ParseXml(value, true) && scratch.GetChildCount() > 0 &&
        scratch.GetName() == node->GetName() && !node->IsAttributeChild()) {
        return node->ParseXml(value, false);
    }
    // Rewriting an equal plain value leaves the node unmarked. Children, even an empty child list,
    // or CDATA force the replacement, since the node must end up as plain text.
    if (node->GetChildCount() > 0 || node->GetChildren() != nullptr || node->IsCData() ||
        node->GetOwnValue() != value) {
        node->SetText(value);
        node->SetModified(true);
    }
    return true;
}

bool TRQXmlIniWrapper::WriteFileValue(const std::string& fileName, const std::vector<std::string>& components,
                                      const std::string& value)
{
    bool ok = true;
    if (FileName.empty() || !SameTextIgnoringCase(FileName, fileName)) {
        // A load hook is asked even when the file is not on disk, as it may hold the text
        // elsewhere.
        if (g_loadHook || IsExistingFile(fileName)) {
            ok = LoadFile(fileName);
        } else {
            CloseFile();
            FileName.clear();
            Root->ClearContent();
            if (components.empty()) {
                ok = false;
            } else {
                // The new document's root takes the first component as its name, which lets the
                // root test in StoreDocumentValue pass.
                Root->SetName(components[0]);
                if (Root->GetAttributes() != nullptr) {
                    Root->GetAttributes()->clear();
                }
                Root->SetAttributeChild(false);
                Root->SetModified(true);
            }
        }
    }
    if (!ok) {
        return false;
    }
    // A value the document has no place for (another root element) is
    // refused alone: the changes other writers made to the held document
    // stay, to be saved with it.
    if (!StoreDocumentValue(components, value)) {
        return false;
    }
    // A newly started document gets its file name only now; had the store failed, it would have
    // stayed nameless and SaveFile would have skipped it.
    FileName = fileName;
    Modified = true;
    return true;
}

// True means that the held document took the value, not that it is on disk. The file need not
// exist, so a first write can start a new one.
bool TRQXmlIniWrapper::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    try {
        std::string fileName;
        std::vector<std::string> components;
        if (!SplitSettingsPath(FullPath(section, key), fileName, components, false)) {
            return false;
        }
        return WriteFileValue(fileName, components, value);
    } catch (...) {
        return false;
    }
}

bool TRQXmlIniWrapper::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TRQXmlIniWrapper::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, BoolToText(value));
}

// Modified is cleared only after success. A refusal by the hook or an exception gives false and
// leaves the flag set, so a later call tries again.
bool TRQXmlIniWrapper::SaveFile()
{
    if (FileName.empty() || !Modified) {
        return true;
    }
    try {
        std::string text = Root->GetXml();
        bool ok = true;
        if (g_saveHook) {
            g_saveHook(this, FileName, ok, text);
        } else {
            SaveFileAtomically(FileName, text);
        }
        if (ok) {
            Modified = false;
        }
        return ok;
    } catch (...) {
        return false;
    }
}

bool TRQXmlIniWrapper::CloseFile()
{
    // Has to run before the two resets, because SaveFile does nothing without a name and a set
    // flag.
    bool ok = SaveFile();
    FileName.clear();
    Modified = false;
    return ok;
}

// ---------------------------------------------------------------------------

TRQIniWrapperPtr GetIniWrapper(TRQIniWrapperType type)
{
    if (type != rqiwXml) {
        return TRQIniWrapperPtr();
    }
    // Created on first use; later calls return the same wrapper and therefore share its held
    // document.
    if (!g_wrapper.Get()) {
        g_wrapper = TRQIniWrapperPtr(new TRQXmlIniWrapper());
    }
    return g_wrapper;
}

// Replaces both hooks at once; passing an empty function brings back plain file access for that
// direction. A document already held is not loaded again.
void SetIniWrapperHooks(TRQIniWrapperSaveHook saveHook, TRQIniWrapperLoadHook loadHook)
{
    g_saveHook = std::move(saveHook);
    g_loadHook = std::move(loadHook);
}

// False when no wrapper has been created yet; true when there was nothing to save.
bool SaveIniWrapper()
{
    auto* wrapper = dynamic_cast<TRQXmlIniWrapper*>(g_wrapper.Get());
    return wrapper != nullptr && wrapper->SaveFile();
}

// False means only that there was no wrapper to release. Call SaveIniWrapper first if the outcome
// of saving matters.
bool ReleaseIniWrapper()
{
    if (!g_wrapper.Get()) {
        return false;
    }
    g_wrapper.Release();
    return true;
}
