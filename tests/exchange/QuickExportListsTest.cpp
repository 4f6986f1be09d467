/*
 * Checks the two lists a quick export keeps on disk: the folder given to each patient, and the
 * files and folders it created. Both are text files in a list folder, one tab-separated entry per
 * line, so a test writes or reads them directly to see what is accepted and what is stored. A list
 * is first told its folder, then loaded, and only then changed. The later tests feed entries that
 * point elsewhere and check that neither loading nor deleting follows them.
 */
#include "exchange/QuickExportLists.h"

#include "database/Patient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart, and a leftover folder of the same name is emptied
// first.
fs::path Fresh(const std::string& name)
{
    fs::path folder = fs::temp_directory_path() / ("ql-quick-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs. Null bytes in the text are written too.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty text, not as an error.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CSafePtr<CPatient> Patient(const std::string& last)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetLastName(last);
    return patient;
}

}  // namespace

TEST(QuickExportLists, LineParsing)
{
    struct Case {
        const char* line;
        bool ok;
        const char* first;
        const char* second;
    };
    // The line is trimmed, cut at tabs, and each part is trimmed again; a third part is ignored.
    // Without a second part the parse fails and both outputs stay empty.
    const Case cases[] = {
        {"FILE\t/a/b.png", true, "FILE", "/a/b.png"},
        {"  FILE \t  /a/b.png  ", true, "FILE", "/a/b.png"},
        {"FILE\t/a\tignored", true, "FILE", "/a"},
        {"FILE", false, "", ""},
        {"", false, "", ""},
        {"   ", false, "", ""},
        {"\tonly", false, "", ""},  // the line is trimmed first: the tab goes with it
    };
    for (const Case& c : cases) {
        std::string first, second;
        EXPECT_EQ(ParseQuickExportListLine(c.line, first, second), c.ok) << c.line;
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(second, c.second) << c.line;
    }
}

TEST(QuickExportLists, FolderNamesCountCharactersAndAvoidTakenFolders)
{
    // The name is trimmed, blanks become underscores, and ten characters are kept: "Van der
    // Berg-Smith Jr." gives Van_der_Be. In the next case the characters that are special in paths
    // are replaced as well, and the eleventh, f, is cut.
    EXPECT_EQ(MakeQuickExportFolderName(" Van der Berg-Smith Jr. "), "Van_der_Be");
    EXPECT_EQ(MakeQuickExportFolderName("a/b\\c:d*e?f"), "a_b_c_d_e_");
    // Ten characters, not ten bytes.
    EXPECT_EQ(MakeQuickExportFolderName("\xC3\x89lodie\xC3\x89mile"), "\xC3\x89lodie\xC3\x89mil");

    const fs::path lists = Fresh("lists"), root = Fresh("root");
    TRQQuickExportFolderList list;
    list.SetListFolder(lists.string());
    ASSERT_TRUE(list.EnsureLoaded());
    list.SetRootFolder(root.string());
    std::string a, b, c, again;
    ASSERT_TRUE(list.GetPatientFolder(Patient("Van der Berg. Smith"), a));
    EXPECT_EQ(a, root.string() + "/Van_der_Be/");
    // The folder is put on disk so that the next patient finds the name taken. All three last
    // names share their first ten characters, so the later ones get _2 and _3, added after the
    // cut.
    fs::create_directories(a);
    ASSERT_TRUE(list.GetPatientFolder(Patient("Van der Berg. Jones"), b));
    EXPECT_EQ(b, root.string() + "/Van_der_Be_2/");
    fs::create_directories(b);
    ASSERT_TRUE(list.GetPatientFolder(Patient("Van der Berg. Brown"), c));
    EXPECT_EQ(c, root.string() + "/Van_der_Be_3/");
    // A patient keeps the folder it was given.
    CSafePtr<CPatient> first = Patient("x");
    list.GetPatientFolder(first, again);
    std::string same;
    list.GetPatientFolder(first, same);
    EXPECT_EQ(same, again);
    // rfind with position 0 only tests the beginning: the first line is the root, stored with a
    // closing slash though it was set without one.
    EXPECT_EQ(Read(lists / "QuickExportFolders.tmp").rfind(root.string() + "/\r\n", 0), 0u);
}

// The folder names are relative to the root, so they mean nothing under another one. The change is
// written at once, leaving just the new root line.
TEST(QuickExportLists, ANewRootEmptiesTheFolderList)
{
    const fs::path lists = Fresh("root-change"), root = Fresh("root-a"), other = Fresh("root-b");
    TRQQuickExportFolderList list;
    list.SetListFolder(lists.string());
    list.EnsureLoaded();
    list.SetRootFolder(root.string());
    std::string folder;
    list.GetPatientFolder(Patient("Doe"), folder);
    EXPECT_EQ(list.GetFolders().size(), 1u);
    list.SetRootFolder(other.string());
    EXPECT_TRUE(list.GetFolders().empty());
    EXPECT_EQ(Read(lists / "QuickExportFolders.tmp"), other.string() + "/\r\n");
}

TEST(QuickExportLists, TamperedFolderEntriesAreNotRead)
{
    const fs::path lists = Fresh("tamper-folders"), root = Fresh("tamper-root");
    fs::create_directories(root / "good");
    // Only g1 is a plain name directly under the root. The others climb out, are absolute, or hold
    // a backslash, and each is dropped without spoiling the rest.
    Write(lists / "QuickExportFolders.tmp", root.string() + "\r\n" + "g1\tgood\r\n" + "g2\t../outside\r\n" +
                                                 "g3\t/etc\r\n" + "g4\t..\r\n" + "g5\ta\\b\r\n");
    TRQQuickExportFolderList list;
    list.SetListFolder(lists.string());
    list.EnsureLoaded();
    ASSERT_EQ(list.GetFolders().size(), 1u);
    EXPECT_EQ(list.GetFolders()[0].Folder, "good");
}

TEST(QuickExportLists, PathsHoldingANullByteAreNotRead)
{
    // A root, folder or file whose bytes hold a null would name the shorter
    // path before it: a root "<root>\0x" that exists as "<root>" made every
    // new folder name look taken, and the search for a free one never ended.
    const fs::path lists = Fresh("null-lists"), root = Fresh("null-root");
    fs::create_directories(root / "good");
    // Built with a length, because a null inside a literal would end the text there.
    const std::string nul(1, '\0');
    Write(lists / "QuickExportFolders.tmp", root.string() + nul + "x\r\n" + "g1\tgood\r\n");
    TRQQuickExportFolderList list;
    list.SetListFolder(lists.string());
    list.EnsureLoaded();
    // A bad root also discards the folders listed under it, although g1 alone would be fine.
    EXPECT_EQ(list.GetRootFolder(), "");
    EXPECT_TRUE(list.GetFolders().empty());
    Write(lists / "QuickExportFolders.tmp", root.string() + "\r\n" + "g1\tgood\r\n" + "g2\tgo" + nul + "od\r\n");
    // A second object, since the first has already loaded its list.
    TRQQuickExportFolderList named;
    named.SetListFolder(lists.string());
    named.EnsureLoaded();
    ASSERT_EQ(named.GetFolders().size(), 1u);
    EXPECT_EQ(named.GetFolders()[0].Folder, "good");
    // A last name holding a null gives a folder name without it.
    EXPECT_EQ(MakeQuickExportFolderName("Sm" + nul + "ith"), "Sm_ith");
    std::string path;
    // The null becomes an underscore, so the path is go_od and cannot collapse to "go".
    ASSERT_TRUE(named.GetPatientFolder(Patient("go" + nul + "od"), path));
    EXPECT_EQ(path, root.string() + "/go_od/");
    Write(lists / "QuickExportFiles.tmp", "FILE\t" + (root / "good").string() + nul + "/x\r\nFILE\t/tmp/a\r\n");
    TRQQuickExportFileList files;
    files.SetListFolder(lists.string());
    // Load keeps an entry whether or not its file exists, and the test does not create /tmp/a.
    // EnsureLoaded, by contrast, drops missing files in the next test.
    files.Load();
    EXPECT_EQ(files.GetFiles(), std::vector<std::string>{"/tmp/a"});
}

TEST(QuickExportLists, FileListKindsCaseAndDuplicates)
{
    const fs::path lists = Fresh("files"), root = Fresh("files-root");
    Write(root / "a.png", "a");
    fs::create_directories(root / "P");
    Write(lists / "QuickExportFiles.tmp", "FILE\t" + (root / "a.png").string() + "\r\nfile\t" +
                                               (root / "a.png").string() + "x\r\nFOLDER\t" + (root / "P").string() +
                                               "\r\nFILE\t" + (root / "gone.png").string() + "\r\n");
    TRQQuickExportFileList list;
    list.SetListFolder(lists.string());
    ASSERT_TRUE(list.EnsureLoaded());
    EXPECT_EQ(list.GetFiles(), std::vector<std::string>{(root / "a.png").string()});  // lower case kind, gone file
    EXPECT_EQ(list.GetCreatedFolders(), std::vector<std::string>{(root / "P").string()});
    // The name differs from a listed one only in case, so the call succeeds without adding an
    // entry, and the first spelling stays.
    ASSERT_TRUE(list.AddFile((root / "A.PNG").string()));
    EXPECT_EQ(list.GetFiles().size(), 1u);
    // The stored list holds just the surviving entries, files before folders.
    EXPECT_EQ(Read(lists / "QuickExportFiles.tmp"),
              "FILE\t" + (root / "a.png").string() + "\r\nFOLDER\t" + (root / "P").string() + "\r\n");
}

TEST(QuickExportLists, AListFileOverTheLimitIsNotRead)
{
    const fs::path lists = Fresh("big");
    // One byte over the limit, and only blanks: the size alone has to make Load fail, not the
    // content.
    Write(lists / "QuickExportFiles.tmp", std::string(kMaxQuickExportListBytes + 1, ' '));
    TRQQuickExportFileList list;
    list.SetListFolder(lists.string());
    EXPECT_FALSE(list.Load());
}

TEST(QuickExportLists, DeleteAllTouchesNothingOutsideTheRoot)
{
    const fs::path lists = Fresh("delete"), root = Fresh("delete-root"), outside = Fresh("delete-outside");
    fs::create_directories(root / "P");
    fs::create_directories(root / "Busy");
    Write(root / "P" / "in.png", "in");
    Write(root / "Busy" / "other.txt", "other");
    Write(outside / "secret.txt", "secret");
    // Empty on purpose: removing it would succeed, so only the check of its place can keep it.
    fs::create_directories(outside / "emptydir");
    fs::create_symlink(outside / "secret.txt", root / "P" / "link.png");
    fs::create_directory_symlink(outside, root / "escape");
    mkfifo((root / "P" / "fifo").c_str(), 0600);

    // Entries as a tampered list could hold them.
    std::string text;
    // The second path climbs from P over the root to the temp folder and down into the outside
    // folder. The fifth reaches the same file through the linked folder, so its text looks as if
    // it lay under the root.
    for (const fs::path& file : {root / "P" / "in.png", root / "P" / ".." / ".." / (outside.filename().string() + "/secret.txt"),
                                 outside / "secret.txt", root / "P" / "link.png", root / "escape" / "secret.txt",
                                 root / "P" / "fifo"}) {
        text += "FILE\t" + file.string() + "\r\n";
    }
    // P and Busy are under the root but not empty at the end. The next two name the same outside
    // folder, directly and through the link, and the last is the root itself.
    for (const fs::path& folder : {root / "P", root / "Busy", outside / "emptydir", root / "escape" / "emptydir", root}) {
        text += "FOLDER\t" + folder.string() + "\r\n";
    }
    Write(lists / "QuickExportFiles.tmp", text);
    TRQQuickExportFileList list;
    list.SetListFolder(lists.string());
    list.EnsureLoaded();
    list.DeleteAll(root.string());

    EXPECT_FALSE(fs::exists(root / "P" / "in.png"));
    EXPECT_EQ(Read(outside / "secret.txt"), "secret");
    EXPECT_TRUE(fs::exists(outside / "emptydir"));
    EXPECT_TRUE(fs::is_symlink(root / "P" / "link.png"));  // a link is not a regular file
    EXPECT_TRUE(fs::exists(root / "P" / "fifo"));
    EXPECT_TRUE(fs::exists(root / "P"));  // not empty: the link and the FIFO stay
    EXPECT_TRUE(fs::exists(root / "Busy" / "other.txt"));
    EXPECT_TRUE(fs::exists(root));  // the root itself is never removed
    // Refused entries are forgotten too, so a later run does not try them again.
    EXPECT_TRUE(list.GetFiles().empty());
    EXPECT_TRUE(list.GetCreatedFolders().empty());
    EXPECT_EQ(Read(lists / "QuickExportFiles.tmp"), "");
}

// Files have to go before folders: P can only be removed once a.png is gone. The root is given
// with a closing slash here and without one above; both forms work.
TEST(QuickExportLists, DeleteAllRemovesEmptiedPatientFolders)
{
    const fs::path lists = Fresh("delete2"), root = Fresh("delete2-root");
    fs::create_directories(root / "P");
    Write(root / "P" / "a.png", "a");
    TRQQuickExportFileList list;
    list.SetListFolder(lists.string());
    list.EnsureLoaded();
    list.AddFile((root / "P" / "a.png").string());
    // Recorded as created by the export, which makes P a candidate for removal.
    list.AddFolder((root / "P").string());
    list.DeleteAll(root.string() + "/");
    EXPECT_FALSE(fs::exists(root / "P"));
}
