#pragma once
// A hierarchical store of typed values addressed by root, key path and value
// name, standing in for the system registry of the Windows workstation.
//
// Key paths are separated by "\" or "/" and compared without letter case, as
// the original registry did; empty pieces are ignored. Value names are compared
// without letter case too; the empty name is the key's default value.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

enum class RegistryValueType { String, ExpandString, DWord, MultiString };

struct RegistryValue {
    RegistryValueType type = RegistryValueType::String;
    std::string text;                  // String and ExpandString
    std::uint32_t dword = 0;           // DWord
    std::vector<std::string> strings;  // MultiString

    static RegistryValue MakeString(const std::string& text);
    static RegistryValue MakeExpandString(const std::string& text);
    static RegistryValue MakeDWord(std::uint32_t value);
    static RegistryValue MakeMultiString(const std::vector<std::string>& strings);

    bool operator==(const RegistryValue& other) const;
};

// The store interface. Every operation is safe to call from several threads.
class Registry {
public:
    virtual ~Registry();

    virtual bool KeyExists(RegistryRoot root, const std::string& keyPath) const = 0;
    // The value, or nothing when the key or the value is missing.
    virtual std::optional<RegistryValue> ReadValue(RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name) const = 0;
    // Writes the value, creating the key and its parents when missing.
    virtual bool WriteValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                            const RegistryValue& value) = 0;
    // Creates the key and its parents when missing.
    virtual bool CreateKey(RegistryRoot root, const std::string& keyPath) = 0;
    virtual bool DeleteValue(RegistryRoot root, const std::string& keyPath, const std::string& name) = 0;
    // The names of the direct sub-keys, in the letter case they were created
    // with, sorted without letter case. Empty when the key is missing.
    virtual std::vector<std::string> SubKeyNames(RegistryRoot root, const std::string& keyPath) const = 0;
    // A number that changes with every change of the store's content and
    // that no other store has had (a reader may keep what it read while it
    // stays); nothing for a store that does not count its changes.
    virtual std::optional<std::uint64_t> Revision() const { return std::nullopt; }
};

// Splits a key path at "\" and "/" into its non-empty pieces.
std::vector<std::string> SplitKeyPath(const std::string& keyPath);

// A store held in memory only; used by tests and as the base of the file store.
class MemoryRegistry : public Registry {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;

    bool KeyExists(RegistryRoot root, const std::string& keyPath) const override;
    std::optional<RegistryValue> ReadValue(RegistryRoot root, const std::string& keyPath,
                                           const std::string& name) const override;
    bool WriteValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                    const RegistryValue& value) override;
    bool CreateKey(RegistryRoot root, const std::string& keyPath) override;
    bool DeleteValue(RegistryRoot root, const std::string& keyPath, const std::string& name) override;
    std::vector<std::string> SubKeyNames(RegistryRoot root, const std::string& keyPath) const override;
    std::optional<std::uint64_t> Revision() const override;

protected:
    struct Key {
        std::string name;
        std::map<std::string, Key> subKeys;  // by case-folded name
        std::map<std::string, std::pair<std::string, RegistryValue>> values;  // folded -> (name, value)
    };

    // Called with the lock held after every change; false undoes nothing but
    // makes the change report failure.
    virtual bool Persist() { return true; }

    const Key* FindKey(RegistryRoot root, const std::string& keyPath) const;
    Key* FindOrCreateKey(RegistryRoot root, const std::string& keyPath);
    const Key& RootKey(RegistryRoot root) const;

    // A new revision for the content as it is now; called with the lock
    // held after every change.
    void Revised();

    mutable std::recursive_mutex mutex_;
    std::map<RegistryRoot, Key> roots_;
    std::atomic<std::uint64_t> revision_;
};

// A store kept in an XML file; every change rewrites the file through a
// temporary file in the same folder that is then renamed over it, so a failed
// write never leaves a truncated file. A file that cannot be parsed is kept
// aside as "<file>.bad" before the first change replaces it.
class FileRegistry : public MemoryRegistry {
public:
    explicit FileRegistry(std::string fileName);
    ~FileRegistry() override;

    const std::string& GetFileName() const { return fileName_; }
    // False when the file existed but could not be read as a registry file.
    bool LoadedCleanly() const { return loadedCleanly_; }

    // The XML text of a store's content (also used by tests).
    std::string ToXml() const;

protected:
    bool Persist() override;

private:
    bool Load();

    std::string fileName_;
    bool loadedCleanly_ = true;
    bool damagedKept_ = false;
};

// The program-wide store: by default a FileRegistry on "registry.xml" in the
// user's configuration folder (see ConfigFolder in System.h), created on first
// use. Tests replace it with a MemoryRegistry.
Registry& GetRegistry();
void SetRegistry(std::shared_ptr<Registry> registry);
std::shared_ptr<Registry> GetRegistryPtr();

}  // namespace platform
