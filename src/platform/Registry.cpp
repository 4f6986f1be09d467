/*
 * Keeps a registry-like tree of keys and typed values in memory, with a variant that mirrors it to
 * an XML file. Lookups go through case-folded names while the spelling is stored beside them. Each
 * change to the tree is made under the store's mutex, takes a new revision number and then calls
 * Persist, which in the file store writes the whole tree again. Loading runs expat callbacks that
 * fill a separate tree, which replaces the current one only when the entire document was accepted.
 * One shared store for the process is created on first request unless another was set before.
 */
#include "platform/Registry.h"

#include "platform/System.h"

#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"

#include <expat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace platform {

namespace {

// Gives the lookup form of a key or value name: "SoftWare" becomes "software". Only ASCII letters
// change, so the bytes of multi-byte UTF-8 characters pass through untouched and the result does
// not depend on the locale.
std::string Fold(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// These texts are also the root names in the XML file. RootFromName compares against them, so
// changing one makes existing files that use it fail to load.
const char* RootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    }
    return "";
}

// Leaves root untouched when it returns false, so callers must check the result before using it.
bool RootFromName(const std::string& name, RegistryRoot& root)
{
    for (RegistryRoot r : {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        if (name == RootName(r)) {
            root = r;
            return true;
        }
    }
    return false;
}

// Written to the type attribute of each value and matched again by TypeFromName. A new value type
// needs an entry here and in that function's list, or it cannot be read back.
const char* TypeName(RegistryValueType type)
{
    switch (type) {
    case RegistryValueType::String: return "string";
    case RegistryValueType::ExpandString: return "expand_string";
    case RegistryValueType::DWord: return "dword";
    case RegistryValueType::MultiString: return "multi_string";
    }
    return "";
}

bool TypeFromName(const std::string& name, RegistryValueType& type)
{
    for (RegistryValueType t : {RegistryValueType::String, RegistryValueType::ExpandString, RegistryValueType::DWord,
                                RegistryValueType::MultiString}) {
        if (name == TypeName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

// Texts holding control characters that XML 1.0 cannot carry are written as
// hexadecimal digits instead, so that every value survives a round trip.
bool NeedsHex(const std::string& text)
{
    // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and count as control characters.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return true;
        }
    }
    return false;
}

std::string ToHex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char c : text) {
        // High half first, then low half: byte 27 gives 27 >> 4 = 1 and 27 & 15 = 11, written as
        // "1b".
        result += digits[c >> 4];
        result += digits[c & 15];
    }
    return result;
}

// Reverses ToHex and takes capital digits too. On false the output may hold the bytes decoded so
// far. The two arguments must be different strings, since the output is cleared before the digits
// are read.
bool FromHex(const std::string& hex, std::string& text)
{
    if (hex.size() % 2 != 0) {
        return false;
    }
    text.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            char c = hex[j];
            int digit = (c >= '0' && c <= '9') ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0) {
                return false;
            }
            // For "1b" the value goes from 0 to 1 and then to 1 * 16 + 11 = 27.
            value = value * 16 + digit;
        }
        text += static_cast<char>(value);
    }
    return true;
}

// Tab, newline and carriage return become character references because an XML parser turns them
// into spaces inside attributes and rewrites carriage returns in element text. The ampersand is
// replaced character by character, so the entities added here are not escaped again.
std::string Escape(const std::string& text)
{
    std::string result;
    for (char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\t': result += "&#9;"; break;
        case '\n': result += "&#10;"; break;
        case '\r': result += "&#13;"; break;
        default: result += c; break;
        }
    }
    return result;
}

// The encoding attribute tells StartElement that the text must go through FromHex when the element
// closes.
void WriteText(std::ostringstream& out, const char* tag, const std::string& text)
{
    if (NeedsHex(text)) {
        out << '<' << tag << " encoding=\"hex\">" << ToHex(text) << "</" << tag << '>';
    } else {
        out << '<' << tag << '>' << Escape(text) << "</" << tag << '>';
    }
}

}  // namespace

// ---------------------------------------------------------------------------

RegistryValue RegistryValue::MakeString(const std::string& text)
{
    // Only the member belonging to the type is filled here and in the other Make functions;
    // comparing and saving read just that member.
    RegistryValue value;
    value.type = RegistryValueType::String;
    value.text = text;
    return value;
}

RegistryValue RegistryValue::MakeExpandString(const std::string& text)
{
    RegistryValue value;
    value.type = RegistryValueType::ExpandString;
    value.text = text;
    return value;
}

RegistryValue RegistryValue::MakeDWord(std::uint32_t number)
{
    RegistryValue value;
    value.type = RegistryValueType::DWord;
    value.dword = number;
    return value;
}

RegistryValue RegistryValue::MakeMultiString(const std::vector<std::string>& strings)
{
    RegistryValue value;
    value.type = RegistryValueType::MultiString;
    value.strings = strings;
    return value;
}

bool RegistryValue::operator==(const RegistryValue& other) const
{
    // Types must match first, so a string and an expandable string with equal text are different
    // values.
    if (type != other.type) {
        return false;
    }
    switch (type) {
    case RegistryValueType::DWord: return dword == other.dword;
    case RegistryValueType::MultiString: return strings == other.strings;
    default: return text == other.text;
    }
}

Registry::~Registry() = default;

// Both slashes separate, and empty pieces are dropped: "\Software//Viewer\" gives "Software" and
// "Viewer". An empty path gives no pieces, which makes the lookups stop at the root key itself.
std::vector<std::string> SplitKeyPath(const std::string& keyPath)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : keyPath) {
        if (c == '\\' || c == '/') {
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

// ---------------------------------------------------------------------------

namespace {

// Revisions are drawn from one count for every store: no two stores, and no
// two states of one store, share one.
std::uint64_t NextRevision()
{
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the previous count, so the first revision is 1. Relaxed order is enough
    // because only the uniqueness of the numbers matters here.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

MemoryRegistry::MemoryRegistry() : revision_(NextRevision()) {}
MemoryRegistry::~MemoryRegistry() = default;

// Read without the mutex, so a caller can check for changes without waiting for a write in
// progress.
std::optional<std::uint64_t> MemoryRegistry::Revision() const { return revision_.load(std::memory_order_acquire); }

// Called after the tree was changed and while the mutex is held. The release store pairs with the
// acquire load in Revision.
void MemoryRegistry::Revised() { revision_.store(NextRevision(), std::memory_order_release); }

const MemoryRegistry::Key& MemoryRegistry::RootKey(RegistryRoot root) const
{
    // Stands in for a root that has no entry yet, so a read need not add one to roots_.
    static const Key empty;
    auto it = roots_.find(root);
    return it == roots_.end() ? empty : it->second;
}

// Does not lock: the callers hold mutex_ and must finish with the returned pointer before
// releasing it. Null means that some piece of the path is missing.
const MemoryRegistry::Key* MemoryRegistry::FindKey(RegistryRoot root, const std::string& keyPath) const
{
    const Key* key = &RootKey(root);
    for (const std::string& piece : SplitKeyPath(keyPath)) {
        auto it = key->subKeys.find(Fold(piece));
        if (it == key->subKeys.end()) {
            return nullptr;
        }
        key = &it->second;
    }
    return key;
}

MemoryRegistry::Key* MemoryRegistry::FindOrCreateKey(RegistryRoot root, const std::string& keyPath)
{
    Key* key = &roots_[root];
    for (const std::string& piece : SplitKeyPath(keyPath)) {
        Key& sub = key->subKeys[Fold(piece)];
        // An empty name marks a key just created, since SplitKeyPath never yields empty pieces.
        // The first spelling is kept: opening "viewer" after "Viewer" finds the same key and
        // leaves its name alone.
        if (sub.name.empty()) {
            sub.name = piece;
        }
        key = &sub;
    }
    return key;
}

bool MemoryRegistry::KeyExists(RegistryRoot root, const std::string& keyPath) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return FindKey(root, keyPath) != nullptr;
}

std::optional<RegistryValue> MemoryRegistry::ReadValue(RegistryRoot root, const std::string& keyPath,
                                                       const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Key* key = FindKey(root, keyPath);
    if (key == nullptr) {
        return std::nullopt;
    }
    auto it = key->values.find(Fold(name));
    if (it == key->values.end()) {
        return std::nullopt;
    }
    // The slot pairs the name as spelled with the value; the copy is made before the lock is
    // released.
    return it->second.second;
}

bool MemoryRegistry::WriteValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                const RegistryValue& value)
{
    // The lock is still held when Persist runs, and the file store's Persist locks again through
    // ToXml. This is why the mutex is recursive; a plain one would deadlock.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Key* key = FindOrCreateKey(root, keyPath);
    auto& slot = key->values[Fold(name)];
    // Later writes under another capitalisation replace the value but keep the first spelling of
    // the name.
    if (slot.first.empty()) {
        slot.first = name;
    }
    slot.second = value;
    Revised();
    // False means that saving failed; the new value is in memory all the same.
    return Persist();
}

// An existing key is left as it is, but the call still counts as a revision and saves again.
bool MemoryRegistry::CreateKey(RegistryRoot root, const std::string& keyPath)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FindOrCreateKey(root, keyPath);
    Revised();
    return Persist();
}

bool MemoryRegistry::DeleteValue(RegistryRoot root, const std::string& keyPath, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto* key = const_cast<Key*>(FindKey(root, keyPath));
    // A missing key and a missing value both give false, with no new revision and no save.
    if (key == nullptr || key->values.erase(Fold(name)) == 0) {
        return false;
    }
    Revised();
    return Persist();
}

// Gives the names as spelled, not their folded forms. A missing key and a key without subkeys both
// give an empty list; KeyExists tells them apart.
std::vector<std::string> MemoryRegistry::SubKeyNames(RegistryRoot root, const std::string& keyPath) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> names;
    if (const Key* key = FindKey(root, keyPath)) {
        for (const auto& [folded, sub] : key->subKeys) {
            names.push_back(sub.name);
        }
    }
    return names;
}

// ---------------------------------------------------------------------------
// File store

namespace {

// Reading state of the expat callbacks: a stack of open keys, the value being
// read and the text of the innermost element.
struct LoadState {
    // The last entry is the innermost open key, the one that receives the next value or subkey.
    std::vector<void*> keys;  // MemoryRegistry::Key*, kept opaque here
    bool inValue = false;
    std::string valueName;
    RegistryValue value;
    bool textHex = false;
    std::string text;
    // Once set it stays set: the handlers for element starts and ends then return at once, and
    // Load rejects the document.
    bool failed = false;
    // Number of open elements: 1 inside registry, 2 inside root, more for nested keys and values.
    int depth = 0;
};

}  // namespace

FileRegistry::FileRegistry(std::string fileName) : fileName_(std::move(fileName))
{
    // The result is kept for Persist, which must not overwrite a file that could not be read.
    loadedCleanly_ = Load();
}

FileRegistry::~FileRegistry() = default;

namespace {

// Links the plain C callbacks to the store. Load supplies the three functions, since as a member
// it can work with the Key type while the callbacks see only opaque pointers.
struct ParseContext {
    std::function<void*(void*, const std::string&)> openSub;
    std::function<void*(const std::string&)> openRoot;
    std::function<void(void*, const std::string&, const RegistryValue&)> storeValue;
    LoadState state;
};

const char* Attribute(const XML_Char** attributes, const char* name)
{
    // Expat passes names and values alternately in one array ended by a null pointer, hence the
    // step of two.
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (std::string(attributes[i]) == name) {
            return attributes[i + 1];
        }
    }
    return nullptr;
}

void XMLCALL StartElement(void* data, const XML_Char* tag, const XML_Char** attributes)
{
    auto* ctx = static_cast<ParseContext*>(data);
    LoadState& s = ctx->state;
    if (s.failed) {
        return;
    }
    std::string name = tag;
    ++s.depth;
    // Drops the line breaks and indentation collected between elements, so each element starts
    // with empty text.
    s.text.clear();
    s.textHex = false;
    if (s.depth == 1) {
        if (name != "registry") {
            s.failed = true;
        }
        return;
    }
    // A root is accepted only directly below registry, and an unknown root name rejects the file.
    if (name == "root" && s.depth == 2) {
        const char* rootName = Attribute(attributes, "name");
        void* key = rootName ? ctx->openRoot(rootName) : nullptr;
        if (key == nullptr) {
            s.failed = true;
            return;
        }
        s.keys.push_back(key);
    } else if (name == "key" && !s.keys.empty() && !s.inValue) {
        const char* keyName = Attribute(attributes, "name");
        if (keyName == nullptr || *keyName == '\0') {
            s.failed = true;
            return;
        }
        s.keys.push_back(ctx->openSub(s.keys.back(), keyName));
    } else if (name == "value" && !s.keys.empty() && !s.inValue) {
        const char* valueName = Attribute(attributes, "name");
        const char* typeName = Attribute(attributes, "type");
        RegistryValueType type;
        if (valueName == nullptr || typeName == nullptr || !TypeFromName(typeName, type)) {
            s.failed = true;
            return;
        }
        s.inValue = true;
        s.valueName = valueName;
        // Starts from a fresh value; otherwise the strings of an earlier multi-string would carry
        // over into this one.
        s.value = RegistryValue();
        s.value.type = type;
    } else if ((name == "text" || name == "string") && s.inValue) {
        const char* encoding = Attribute(attributes, "encoding");
        s.textHex = encoding != nullptr && std::string(encoding) == "hex";
    } else {
        // An element unknown or out of place rejects the document. Skipping it would lose its
        // content at the next save, which writes only what was loaded.
        s.failed = true;
    }
}

void XMLCALL EndElement(void* data, const XML_Char* tag)
{
    auto* ctx = static_cast<ParseContext*>(data);
    LoadState& s = ctx->state;
    if (s.failed) {
        return;
    }
    std::string name = tag;
    --s.depth;
    // Starts as the plain text and is replaced by the decoded bytes when the element was marked as
    // hex.
    std::string text = s.text;
    if (s.textHex && !FromHex(s.text, text)) {
        s.failed = true;
        return;
    }
    s.text.clear();
    if (name == "root" || name == "key") {
        // Undoes the push made by the matching start, so the parent key is current again.
        s.keys.pop_back();
    } else if (name == "value") {
        if (s.value.type == RegistryValueType::DWord) {
            try {
                std::size_t used = 0;
                unsigned long number = std::stoul(text, &used, 10);
                // stoul stops at the first character that is not a digit, so "12x" gives 12 with
                // used = 2 and is refused for its length of 3. Where unsigned long has 64 bits,
                // 4294967296 converts without error and is caught by the range test.
                if (used != text.size() || number > 0xFFFFFFFFul) {
                    s.failed = true;
                    return;
                }
                s.value.dword = static_cast<std::uint32_t>(number);
            } catch (...) {
                // stoul throws on empty or far too large text, and an exception must not travel
                // through the C parser that called this handler.
                s.failed = true;
                return;
            }
        }
        // Stored only at the closing tag, when the text or all the strings have been gathered.
        ctx->storeValue(s.keys.back(), s.valueName, s.value);
        s.inValue = false;
    } else if (name == "text") {
        s.value.text = text;
    } else if (name == "string") {
        s.value.strings.push_back(text);
    }
}

void XMLCALL CharacterData(void* data, const XML_Char* chars, int length)
{
    auto* ctx = static_cast<ParseContext*>(data);
    // Expat may deliver one run of text in several calls, so the pieces are appended.
    ctx->state.text.append(chars, static_cast<std::size_t>(length));
}

// Writes one key with its values first and then its subkeys, calling itself with two more spaces
// of indent per level. The tag is "root" at the top and "key" below, as StartElement expects.
void WriteKey(std::ostringstream& out, const std::string& indent, const std::string& name,
              const std::map<std::string, std::pair<std::string, RegistryValue>>& values,
              const auto& subKeys, const char* tag)
{
    out << indent << '<' << tag << " name=\"" << Escape(name) << "\">\n";
    for (const auto& [folded, entry] : values) {
        const RegistryValue& value = entry.second;
        out << indent << "  <value name=\"" << Escape(entry.first) << "\" type=\"" << TypeName(value.type) << "\">";
        switch (value.type) {
        case RegistryValueType::DWord:
            // Decimal and without surrounding spaces, because EndElement reads base 10 and demands
            // that the whole text is used.
            out << value.dword;
            break;
        case RegistryValueType::MultiString:
            // An empty list writes no string elements and loads as an empty list; an empty string
            // still gets its own element.
            for (const std::string& s : value.strings) {
                WriteText(out, "string", s);
            }
            break;
        default:
            WriteText(out, "text", value.text);
            break;
        }
        out << "</value>\n";
    }
    for (const auto& [folded, sub] : subKeys) {
        WriteKey(out, indent + "  ", sub.name, sub.values, sub.subKeys, "key");
    }
    out << indent << "</" << tag << ">\n";
}

}  // namespace

bool FileRegistry::Load()
{
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) {
        return true;  // no file yet: an empty store
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string content = buffer.str();

    // Parsing fills this local tree, so a document that fails halfway leaves roots_ as it was.
    std::map<RegistryRoot, Key> loaded;
    ParseContext ctx;
    ctx.openRoot = [&loaded](const std::string& name) -> void* {
        RegistryRoot root;
        if (!RootFromName(name, root)) {
            return nullptr;
        }
        // References to the elements of a std::map stay valid as others are added, so the pointer
        // can remain on the key stack.
        return &loaded[root];
    };
    ctx.openSub = [](void* parent, const std::string& name) -> void* {
        Key& sub = static_cast<Key*>(parent)->subKeys[Fold(name)];
        // Keys that differ only in case are merged here, and the spelling read last remains.
        sub.name = name;
        return &sub;
    };
    ctx.storeValue = [](void* key, const std::string& name, const RegistryValue& value) {
        static_cast<Key*>(key)->values[Fold(name)] = {name, value};
    };

    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &ctx);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, CharacterData);
    // The whole content goes in as one final piece, so a document that ends with open elements is
    // an error.
    bool ok = XML_Parse(parser, content.data(), static_cast<int>(content.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok || ctx.state.failed) {
        return false;
    }
    // Needed only for the exchange, as the parsing above touched nothing shared.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    roots_ = std::move(loaded);
    Revised();
    return true;
}

std::string FileRegistry::ToXml() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n";
    for (const auto& [root, key] : roots_) {
        WriteKey(out, "  ", RootName(root), key.values, key.subKeys, "root");
    }
    out << "</registry>\n";
    return out.str();
}

bool FileRegistry::Persist()
{
    // When the rename fails nothing is written, so the damaged file stays in place and the next
    // change tries again.
    if (!loadedCleanly_ && !damagedKept_) {
        // Keep the unreadable file for the user before it is replaced.
        std::string bad = fileName_ + ".bad";
        if (std::rename(fileName_.c_str(), bad.c_str()) != 0) {
            return false;
        }
        // Without this flag the next save would rename the good new file over the kept copy.
        damagedKept_ = true;
    }
    try {
        SaveFileAtomically(fileName_, ToXml());
        return true;
    } catch (...) {
        // Saving reports failure by exception, which becomes the false that WriteValue, CreateKey
        // and DeleteValue return.
        return false;
    }
}

// ---------------------------------------------------------------------------

namespace {
// Guards the shared pointer only; the store behind it has its own mutex.
std::mutex g_registryMutex;
std::shared_ptr<Registry> g_registry;
}  // namespace

std::shared_ptr<Registry> GetRegistryPtr()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Runs on first use, and again after SetRegistry was given a null pointer. A store set
    // beforehand keeps the file from being opened at all.
    if (!g_registry) {
        std::string folder = System::ConfigFolder();
        CreateFoldersOfPath(folder);
        // The file name is appended directly, so the folder text must end with its separator.
        g_registry = std::make_shared<FileRegistry>(folder + "registry.xml");
    }
    return g_registry;
}

// The reference does not keep the store alive. Code that holds on to it across a SetRegistry call
// should keep the pointer from GetRegistryPtr instead.
Registry& GetRegistry()
{
    return *GetRegistryPtr();
}

void SetRegistry(std::shared_ptr<Registry> registry)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // The earlier store lives on until the last holder of its pointer lets go.
    g_registry = std::move(registry);
}

}  // namespace platform
