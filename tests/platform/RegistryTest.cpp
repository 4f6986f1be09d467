/*
 * Checks the registry store in its in-memory and its XML file form, then the system helpers for
 * the configuration folder and for splitting a command line. The in-memory tests settle the rules
 * for names, deletion and revisions. The file tests write through one FileRegistry and read
 * through a second one on the same path, so the values compared have really been through the disk.
 * The last tests touch state of the whole process: the global store and environment variables.
 */
#include "platform/Registry.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>
#include <fstream>

namespace {

using platform::FileRegistry;
using platform::MemoryRegistry;
using platform::RegistryRoot;
using platform::RegistryValue;
using platform::RegistryValueType;

// Gives a test a folder of its own and deletes it with its contents at the end. Declared first in
// a test, it is destroyed last, after the registries that use its files.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp creates the folder and overwrites the six X characters in place, so the pattern
        // has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-registry-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

TEST(MemoryRegistry, KeysAndValuesIgnoreLetterCaseAndSeparators)
{
    MemoryRegistry registry;
    EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, "Software\\Halvik"));
    ASSERT_TRUE(registry.WriteValue(RegistryRoot::LocalMachine, "Software\\Halvik\\Quentar", "TouchPanel",
                                    RegistryValue::MakeDWord(1)));
    // Only the deeper key was written, so this also shows that a write creates the parent keys.
    EXPECT_TRUE(registry.KeyExists(RegistryRoot::LocalMachine, "software/halvik"));
    // The trailing separator must not count as an additional, empty key name.
    auto value = registry.ReadValue(RegistryRoot::LocalMachine, "SOFTWARE\\HALVIK\\QUENTAR\\", "touchpanel");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, RegistryValueType::DWord);
    EXPECT_EQ(value->dword, 1u);
    // Other roots are separate.
    EXPECT_FALSE(registry.ReadValue(RegistryRoot::CurrentUser, "Software\\Halvik\\Quentar", "TouchPanel"));
    EXPECT_FALSE(registry.ReadValue(RegistryRoot::LocalMachine, "Software\\Halvik\\Quentar", "Missing"));
}

TEST(MemoryRegistry, SubKeysKeepTheirLetterCase)
{
    MemoryRegistry registry;
    registry.CreateKey(RegistryRoot::LocalMachine, "A\\beta");
    registry.CreateKey(RegistryRoot::LocalMachine, "A\\Alpha");
    // This finds the existing "Alpha" and adds "deep" below it. The spelling from the first
    // creation stays, so "ALPHA" must not appear.
    registry.CreateKey(RegistryRoot::LocalMachine, "a\\ALPHA\\deep");
    // The names come sorted and not in order of creation, since "beta" was created first. "deep"
    // is missing because only direct children are listed.
    EXPECT_EQ(registry.SubKeyNames(RegistryRoot::LocalMachine, "a"), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_TRUE(registry.SubKeyNames(RegistryRoot::LocalMachine, "missing").empty());
}

TEST(MemoryRegistry, OverwriteAndDelete)
{
    MemoryRegistry registry;
    registry.WriteValue(RegistryRoot::LocalMachine, "K", "V", RegistryValue::MakeString("one"));
    // The name differs only in case, so this replaces the value, including its type, and does not
    // add a second one.
    registry.WriteValue(RegistryRoot::LocalMachine, "K", "v", RegistryValue::MakeDWord(2));
    auto value = registry.ReadValue(RegistryRoot::LocalMachine, "K", "V");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, RegistryValue::MakeDWord(2));
    EXPECT_TRUE(registry.DeleteValue(RegistryRoot::LocalMachine, "K", "V"));
    EXPECT_FALSE(registry.DeleteValue(RegistryRoot::LocalMachine, "K", "V"));
    EXPECT_FALSE(registry.ReadValue(RegistryRoot::LocalMachine, "K", "V"));
}

TEST(MemoryRegistry, RevisionChangesWithEveryChangeAndOnlyThen)
{
    MemoryRegistry registry;
    MemoryRegistry other;
    ASSERT_TRUE(registry.Revision());
    ASSERT_TRUE(other.Revision());
    // Two fresh stores already differ, so a revision tells which store it came from as well as its
    // state.
    EXPECT_NE(*registry.Revision(), *other.Revision());
    const auto root = RegistryRoot::LocalMachine;
    // Each step, and whether it changes what the store holds.
    const struct {
        const char* step;
        std::function<void()> run;
        // Writing an equal value counts as a change, while deleting an absent one does not. The
        // steps share one store and depend on their order: "delete of nothing" needs the delete
        // before it.
        bool changes;
    } steps[] = {
        {"write", [&] { registry.WriteValue(root, "K", "V", RegistryValue::MakeString("one")); }, true},
        {"read", [&] { registry.ReadValue(root, "K", "V"); }, false},
        {"key exists", [&] { registry.KeyExists(root, "K"); }, false},
        {"sub-keys", [&] { registry.SubKeyNames(root, ""); }, false},
        {"same value again", [&] { registry.WriteValue(root, "K", "V", RegistryValue::MakeString("one")); }, true},
        {"other value", [&] { registry.WriteValue(root, "K", "V", RegistryValue::MakeString("two")); }, true},
        {"new key", [&] { registry.CreateKey(root, "K\\Sub"); }, true},
        {"delete", [&] { registry.DeleteValue(root, "K", "V"); }, true},
        {"delete of nothing", [&] { registry.DeleteValue(root, "K", "V"); }, false},
        {"change of another store", [&] { other.WriteValue(root, "K", "V", RegistryValue::MakeDWord(1)); }, false},
    };
    // Collects the revisions met so far, so a new one is compared with all of these and not just
    // with its predecessor.
    std::vector<std::uint64_t> seen{*registry.Revision(), *other.Revision()};
    for (const auto& step : steps) {
        const std::uint64_t before = *registry.Revision();
        step.run();
        const std::uint64_t after = *registry.Revision();
        if (!step.changes) {
            EXPECT_EQ(after, before) << step.step;
            continue;
        }
        // A revision is never given again, by this store or another.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), after), 0) << step.step;
        seen.push_back(after);
    }
}

TEST(FileRegistry, EveryValueKindSurvivesTheFile)
{
    TempDir dir;
    std::string file = dir.File("registry.xml");
    // Chosen for what XML handles badly: markup characters, line ends and tabs that a parser may
    // normalise, control characters XML 1.0 forbids, and empty strings, alone and inside a list.
    // The length 13 is one more than the 12 visible and control characters, so the literal's
    // closing zero byte is part of the value too.
    const RegistryValue values[] = {
        RegistryValue::MakeString("Smith & Jones <x> \"q\"\r\nline\ttab"),
        RegistryValue::MakeExpandString("%TEMP%\\x"),
        RegistryValue::MakeDWord(0xFFFFFFFFu),
        RegistryValue::MakeMultiString({"10.0.0.1", "", "b"}),
        RegistryValue::MakeString(std::string("ctrl\x01\x02 chars", 13)),
        RegistryValue::MakeString(""),
    };
    {
        FileRegistry registry(file);
        for (std::size_t i = 0; i < std::size(values); ++i) {
            ASSERT_TRUE(registry.WriteValue(RegistryRoot::LocalMachine, "Software\\Test", "v" + std::to_string(i),
                                            values[i]));
        }
        // A value with an empty name is the key's default value, which has to survive the file
        // like a named one.
        registry.WriteValue(RegistryRoot::ClassesRoot, ".d32", "", RegistryValue::MakeString("QuentarImage"));
    }
    // The first registry is gone by now, so what this one returns can only come from the file.
    FileRegistry reread(file);
    EXPECT_TRUE(reread.LoadedCleanly());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        auto value = reread.ReadValue(RegistryRoot::LocalMachine, "software\\test", "V" + std::to_string(i));
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(*value, values[i]) << i;
    }
    auto def = reread.ReadValue(RegistryRoot::ClassesRoot, ".D32", "");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->text, "QuentarImage");
}

TEST(FileRegistry, DamagedFileIsKeptAside)
{
    TempDir dir;
    std::string file = dir.File("registry.xml");
    {
        // The inner block closes the stream, which puts the text on disk before the registry opens
        // the file.
        std::ofstream out(file);
        out << "<registry><root name=\"HKEY_LOCAL_MACHINE\"><key name=\"x\">";  // cut off
    }
    FileRegistry registry(file);
    EXPECT_FALSE(registry.LoadedCleanly());
    // Nothing of a damaged file is taken over, not even the key that was readable before the
    // break.
    EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, "x"));
    // The store stays usable after a failed load. The write produces a new, readable file, while
    // the damaged one is still found under the name ending in ".bad".
    ASSERT_TRUE(registry.WriteValue(RegistryRoot::LocalMachine, "y", "n", RegistryValue::MakeDWord(3)));
    EXPECT_TRUE(std::filesystem::exists(file + ".bad"));
    FileRegistry reread(file);
    EXPECT_TRUE(reread.LoadedCleanly());
    EXPECT_TRUE(reread.ReadValue(RegistryRoot::LocalMachine, "y", "n"));
}

TEST(FileRegistry, UnknownElementsMakeTheFileUnreadable)
{
    TempDir dir;
    std::string file = dir.File("registry.xml");
    {
        std::ofstream out(file);
        // This is well-formed XML, so the failure comes from the unknown root name: what the store
        // does not understand is refused, not skipped.
        out << "<registry><root name=\"HKEY_NOWHERE\"/></registry>";
    }
    FileRegistry registry(file);
    EXPECT_FALSE(registry.LoadedCleanly());
}

TEST(FileRegistry, FailedWriteLeavesTheFileWhole)
{
    TempDir dir;
    std::string folder = dir.File("ro");
    std::filesystem::create_directory(folder);
    std::string file = folder + "/registry.xml";
    {
        FileRegistry registry(file);
        ASSERT_TRUE(registry.WriteValue(RegistryRoot::LocalMachine, "k", "a", RegistryValue::MakeDWord(1)));
    }
    // Without write permission on the folder, no file can be created, renamed or deleted in it.
    // The mode of registry.xml itself is unchanged.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    bool writable = access(folder.c_str(), W_OK) == 0;  // root can write anyway
    FileRegistry registry(file);
    bool ok = registry.WriteValue(RegistryRoot::LocalMachine, "k", "b", RegistryValue::MakeDWord(2));
    // Restored before the checks, because TempDir could not delete the file from a folder that is
    // closed for writing.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // The write must fail only where the permission really applied. The value "a" has to be
    // readable afterwards in both cases.
    if (!writable) {
        EXPECT_FALSE(ok);
    }
    FileRegistry reread(file);
    EXPECT_TRUE(reread.LoadedCleanly());
    EXPECT_TRUE(reread.ReadValue(RegistryRoot::LocalMachine, "k", "a"));
}

TEST(RegistryGlobal, DefaultStoreLivesInTheConfigFolder)
{
    std::string folder = platform::System::ConfigFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The shared pointer keeps the default store alive while the raw pointer below looks into it.
    auto store = platform::GetRegistryPtr();
    auto* file = dynamic_cast<FileRegistry*>(store.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetFileName(), folder + "registry.xml");
    auto memory = std::make_shared<MemoryRegistry>();
    platform::SetRegistry(memory);
    EXPECT_EQ(&platform::GetRegistry(), memory.get());
    platform::SetRegistry(nullptr);
}

TEST(SystemText, SplitCommandLine)
{
    using platform::System;
    // Unescaped, the input is: prog a  "b c" d\"e. Two blanks separate like one, quotes hold "b c"
    // together, and a backslash makes the quote an ordinary character.
    EXPECT_EQ(System::SplitCommandLine("prog a  \"b c\" d\\\"e"),
              (std::vector<std::string>{"prog", "a", "b c", "d\"e"}));
    EXPECT_EQ(System::SplitCommandLine("  "), std::vector<std::string>{});
    // An empty pair of quotes is one empty argument, whereas the blank line above has no arguments
    // at all.
    EXPECT_EQ(System::SplitCommandLine("\"\""), std::vector<std::string>{""});
}

TEST(SystemFolders, ConfigFolderFollowsTheEnvironment)
{
    const char* saved = std::getenv("QUENTARLITE_CONFIG_DIR");
    // Copied at once, since the pointer from getenv may no longer be valid after the variable is
    // changed.
    std::string keep = saved ? saved : "";
    setenv("QUENTARLITE_CONFIG_DIR", "/tmp/some-config", 1);
    // The folder is given without a final slash and returned with one, so callers can append a
    // file name directly.
    EXPECT_EQ(platform::System::ConfigFolder(), "/tmp/some-config/");
    unsetenv("QUENTARLITE_CONFIG_DIR");
    // This variable is consulted once the one above is unset. It names a folder shared by
    // programs, so a folder of the application's own is added below it.
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(platform::System::ConfigFolder(), "/tmp/xdg/QuentarLite/");
    if (saved) {
        setenv("QUENTARLITE_CONFIG_DIR", keep.c_str(), 1);
    }
}

}  // namespace
