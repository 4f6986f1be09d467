// The lookup of the listed file that an export index names: the file name of
// the folder and name compared without ASCII letter case, the first readable
// file of that name not placed yet, plain names only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePath.h"
#include "database/LiteRecordBuilders.h"

namespace {

TRQLiteDBFile LookupFile(const std::string& path, const std::string& name, bool valid = true, bool used = false)
{
    TRQLiteDBFile file;
    file.SetPath(path);
    file.Name = name;
    file.Valid = valid;
    file.Used = used;
    return file;
}

std::string FoldedAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The lookup as a walk over every file: the same file name after folding.
int FindByWalking(const TRQLiteDBFileVector& files, const std::string& folder, const std::string& name)
{
    if (SafeJoinPath(folder, name).empty()) {
        return -1;
    }
    TRQLiteDBFile probe = LookupFile(folder, name);
    const std::string wanted = FoldedAscii(probe.GetFileName());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (FoldedAscii(files[i].GetFileName()) == wanted && files[i].Valid && !files[i].Used) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TRQLiteDBFileVector LookupFolder()
{
    return {
        LookupFile("/data/a/", "IMG1.d32"),                 // 0
        LookupFile("/data/a/", "img1.D32"),                 // 1: the same name in other letters
        LookupFile("/data/a", "img2.d32"),                  // 2: a folder without its slash
        LookupFile("/data/b/", "img1.d32"),                 // 3: the same name in another folder
        LookupFile("", "loose.d32"),                        // 4: no folder
        LookupFile("/DATA/A/", "img3.d32"),                 // 5: the folder in other letters
        LookupFile("/data/a/", "img4.d32", false),          // 6: unreadable
        LookupFile("/data/a/", "img4.D32"),                 // 7
        LookupFile("/data/a/", "img5.d32", true, true),     // 8: placed
        LookupFile("/data/a/", "\xc3\x9cn\xc3\xaf.d32"),    // 9: letters beyond ASCII
        LookupFile("/data/a/b/", "c.d32"),                  // 10
        LookupFile("/data/a/", "b"),                        // 11
    };
}

TEST(FolderScanFileLookup, FindsTheFirstReadableUnplacedFileOfTheFoldedName)
{
    struct Case {
        const char* folder;
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"/data/a/", "img1.d32", 0},
        {"/data/a", "IMG1.D32", 0},
        {"/DATA/a/", "Img1.d32", 0},
        {"/data/a/", "img2.d32", 2},
        {"/data/a", "IMG2.d32", 2},
        {"/data/a/", "img3.d32", 5},
        {"/data/b/", "IMG1.d32", 3},
        {"/data/b", "img1.d32", 3},
        {"", "loose.d32", 4},
        {"", "LOOSE.D32", 4},
        {"/data/a/", "img4.d32", 7},
        {"/data/a/", "img5.d32", -1},
        {"/data/a/", "missing.d32", -1},
        {"/data/a//", "img1.d32", -1},
        {"/data/", "a/img1.d32", -1},
        {"/data/a/", "../a/img1.d32", -1},
        {"/data/a/", "..", -1},
        {"/data/a/", ".", -1},
        {"/data/a/", "", -1},
        {"/data/a/", "img1.d32\\", -1},
        {"/data/a/", "\xc3\x9cn\xc3\xaf.d32", 9},
        {"/data/a/", "\xc3\x9cN\xc3\xaf.D32", 9},
        {"/data/a/", "\xc3\xbcn\xc3\xaf.d32", -1},
        {"/data/a/b", "c.d32", 10},
        {"/data/a/", "B", 11},
        {"/data/c/", "img1.d32", -1},
    };
    const TRQLiteDBFileVector files = LookupFolder();
    // The lookup hashing the keys itself; given their hashes as the listing
    // makes them, block by block (a block starting amid a folder's files);
    // and given hashes that are not one for every file, which it passes over.
    std::vector<std::uint64_t> hashes(files.size());
    TRQLiteFileLookup::HashKeys(files, 0, 6, hashes.data());
    TRQLiteFileLookup::HashKeys(files, 6, files.size(), hashes.data());
    const TRQLiteFileLookup lookups[] = {TRQLiteFileLookup(files), TRQLiteFileLookup(files, {}, hashes),
                                         TRQLiteFileLookup(files, {}, std::vector<std::uint64_t>(3, 1))};
    for (const TRQLiteFileLookup& lookup : lookups) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.folder) + " | " + c.name);
            EXPECT_EQ(lookup.Find(files, c.folder, c.name), c.expected);
            EXPECT_EQ(FindByWalking(files, c.folder, c.name), c.expected);
        }
    }
}

// Files placed after the index was made are passed over, in list order.
TEST(FolderScanFileLookup, PlacedFilesPassToTheNextOfTheirName)
{
    TRQLiteDBFileVector files = LookupFolder();
    files.push_back(LookupFile("/data/a/", "IMG1.D32"));  // 12
    const TRQLiteFileLookup lookup(files);
    const int expected[] = {0, 1, 12, -1};
    for (int want : expected) {
        const int found = lookup.Find(files, "/data/a/", "img1.d32");
        EXPECT_EQ(found, want);
        EXPECT_EQ(FindByWalking(files, "/data/a/", "img1.d32"), want);
        if (found >= 0) {
            files[static_cast<std::size_t>(found)].Used = true;
        }
    }
    EXPECT_EQ(lookup.Find(files, "/data/b/", "img1.d32"), 3);
}

// Every candidate is waited for in list order until one is taken; a wait that
// answers false ends the lookup without a file.
TEST(FolderScanFileLookup, WaitsForEachCandidateInOrder)
{
    TRQLiteDBFileVector files = LookupFolder();
    files[0].Valid = false;
    std::vector<std::size_t> waited;
    std::size_t refused = files.size();
    const TRQLiteFileLookup lookup(files, [&](std::size_t index) {
        waited.push_back(index);
        return index != refused;
    });
    EXPECT_EQ(lookup.Find(files, "/data/a/", "img1.d32"), 1);
    EXPECT_EQ(waited, (std::vector<std::size_t>{0, 1}));
    waited.clear();
    EXPECT_EQ(lookup.Find(files, "/data/a/", "missing.d32"), -1);
    EXPECT_EQ(lookup.Find(files, "/data/a/", "../img1.d32"), -1);
    EXPECT_TRUE(waited.empty());
    refused = 1;
    EXPECT_EQ(lookup.Find(files, "/data/a/", "img1.d32"), -1);
    EXPECT_EQ(waited, (std::vector<std::size_t>{0, 1}));
}

// A folder of many files, names repeated in other letters and folders: every
// lookup gives what walking the files gives, whether the files of a folder
// stand apart in the list or together (as a listing gives them), and the
// lookups go from folder to folder or stay in one for a run of them.
TEST(FolderScanFileLookup, ManyFilesGiveWhatWalkingThemGives)
{
    const char* folders[] = {"/x/", "/x", "/X/", "/x/y/", ""};
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "files of a folder together, lookups in runs" : "folders interleaved");
        TRQLiteDBFileVector files;
        for (int i = 0; i < 3000; ++i) {
            std::string name = "p" + std::to_string(i % 700) + "_" + std::to_string(i % 5) + ".d32";
            if (i % 3 == 0) {
                name[0] = 'P';
            }
            const int folder = together ? i / 600 : i % 5;
            files.push_back(LookupFile(folders[folder], name, i % 11 != 0, i % 13 == 0));
        }
        files.push_back(LookupFile("", ""));
        const TRQLiteFileLookup lookup(files);
        int found = 0;
        for (int k = 0; k < 800 * 5; ++k) {
            const int i = together ? k % 800 : k / 5;
            const char* folder = folders[together ? k / 800 : k % 5];
            const std::string name = (i % 2 ? "P" : "p") + std::to_string(i) + "_" + std::to_string(i % 5) + ".D32";
            const int expected = FindByWalking(files, folder, name);
            ASSERT_EQ(lookup.Find(files, folder, name), expected) << folder << name;
            found += expected >= 0 ? 1 : 0;
            if (expected >= 0 && i % 4 == 0) {
                files[static_cast<std::size_t>(expected)].Used = true;
            }
        }
        EXPECT_GT(found, 1000);
    }
}

// Lookups in list order, as an export names its files one after another:
// every lookup gives what walking the files gives, whether the next file is
// the first of its name, a second one in other letters, unreadable, placed,
// in another folder, or not the one asked for at all.
TEST(FolderScanFileLookup, LookupsInListOrderGiveWhatWalkingThemGives)
{
    TRQLiteDBFileVector files;
    for (int i = 0; i < 400; ++i) {
        const std::string folder = i < 250 ? "/x/" : "/y/";
        const std::string name = "p" + std::to_string(i / 5) + "_" + std::to_string(i % 5) + ".d32";
        files.push_back(LookupFile(folder, name, i % 17 != 3, i % 23 == 7));
        if (i % 9 == 0) {
            // The same name in other letters, listed beside it.
            std::string other = name;
            other[0] = 'P';
            files.push_back(LookupFile(folder, other, i % 2 == 0));
        }
    }
    const TRQLiteFileLookup lookup(files);
    int found = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Now the file's own name in other letters, now the one after it,
        // now a name no file has.
        std::string name = files[i].Name;
        if (i % 7 == 5 && i + 1 < files.size()) {
            name = files[i + 1].Name;
        } else if (i % 31 == 30) {
            name = "none" + std::to_string(i) + ".d32";
        }
        for (char& c : name) {
            if (i % 2 == 0 && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        const int expected = FindByWalking(files, files[i].GetPath(), name);
        ASSERT_EQ(lookup.Find(files, files[i].GetPath(), name), expected) << i << " " << name;
        if (expected >= 0) {
            files[static_cast<std::size_t>(expected)].Used = true;
            ++found;
        }
    }
    EXPECT_GT(found, 300);
}

}  // namespace
