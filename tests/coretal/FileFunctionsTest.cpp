/*
 * Exercises the file helpers against real files in a temporary folder: access checks, attributes,
 * path splitting, whole-file and atomic writing, folder listing, safe names and the file pointer
 * wrapper. Failures are provoked with real means, such as missing folders, permission bits, links,
 * FIFOs and a limit on file size. Root bypasses permission bits, so some checks run in a child
 * process with fewer rights or are left out for root. The listing tests take a single-threaded
 * result as the reference and compare the other thread counts and options with it entry by entry.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <cstring>
#include <unistd.h>

#include "TempFolder.h"
#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/FolderListing.h"
#include "coretal/SafePath.h"
#include "coretal/StdFilePtr.h"
#include "coretal/XmlTreeNode.h"

namespace {
bool IsRoot() { return ::geteuid() == 0; }

// Returns the error number raised by the check, or 0 if it passes. On the way it also verifies
// that the exception names the file access module and that its message contains the path, so each
// use of this helper tests these too.
std::uint32_t AccessError(const std::string& path, std::uint8_t flags)
{
    try {
        CheckFileAccess(path.c_str(), flags);
    } catch (const eFileAccessExcpt& e) {
        EXPECT_EQ(kFileAccessModuleDesc.Id, e.ModuleId);
        EXPECT_NE(std::string::npos, std::string(e.what()).find(path));
        return e.ErrorNumber;
    }
    return 0;
}

// Limits the size of files this process may write, so that writes beyond it
// fail as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_Old);
        // Going over the limit raises SIGXFSZ, which by default ends the process; with the signal
        // ignored the write returns an error that the tested code can report.
        m_OldHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Starting from the old limits keeps the hard limit as it was. A process without
        // privileges could not raise it again, and the destructor could then not restore the old
        // state.
        rlimit limit = m_Old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Old);
        ::signal(SIGXFSZ, m_OldHandler);
    }

private:
    rlimit m_Old{};
    sighandler_t m_OldHandler;
};
}  // namespace

TEST(CheckFileAccessTest, ErrorsByReason)
{
    CTempFolder dir;
    dir.Write("present.txt", "data");
    EXPECT_EQ(0u, AccessError(dir / "present.txt", kFileAccessRead));
    EXPECT_EQ(kFileAccessNotFound, AccessError(dir / "missing.txt", kFileAccessRead));
    // A missing folder on the way is told apart from a missing file in an existing folder, and so
    // is a plain file used as a folder in the next case.
    EXPECT_EQ(kFileAccessInvalidPath, AccessError(dir / "no/such/folder.txt", kFileAccessRead));
    EXPECT_EQ(kFileAccessInvalidPath, AccessError(dir / "present.txt/below", kFileAccessRead));
    // The create flag forgives a missing file but not a missing folder.
    EXPECT_EQ(kFileAccessInvalidPath, AccessError(dir / "nofolder/x.txt", kFileAccessWrite | kFileAccessCreate));
    // The folder exists, but reading it as a file counts as denied rather than not found.
    EXPECT_EQ(kFileAccessDenied, AccessError(dir.Path(), kFileAccessRead));
}

TEST(CheckFileAccessTest, WriteCheckNeitherEmptiesNorLeavesFiles)
{
    CTempFolder dir;
    dir.Write("keep.txt", "precious");
    EXPECT_EQ(0u, AccessError(dir / "keep.txt", kFileAccessWrite | kFileAccessCreate));
    EXPECT_EQ("precious", dir.Read("keep.txt"));
    // A file that does not exist yet passes the check, and whatever the check does to find out, no
    // file may remain.
    EXPECT_EQ(0u, AccessError(dir / "new.txt", kFileAccessWrite | kFileAccessCreate));
    EXPECT_FALSE(PathExists(dir / "new.txt"));
}

// The low byte of the error number that the check raises, 0 for none. Root
// is not bound by permissions, so as root the check runs in a child process
// that has given up its rights for those of "nobody".
int AccessErrorAsUser(const std::string& path, std::uint8_t flags)
{
    // The result has to fit the 8 bits of an exit status, so the error number is cut to its low
    // byte. The values 253 to 255 mark trouble in the test itself: child not ended normally,
    // rights not given up, or another exception.
    auto check = [&]() -> int {
        try {
            CheckFileAccess(path.c_str(), flags);
            return 0;
        } catch (const eFileAccessExcpt& e) {
            return static_cast<int>(e.ErrorNumber & 0xFF);
        } catch (...) {
            return 255;
        }
    };
    if (!IsRoot())
        return check();
    pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the destructors and the test framework's
    // ending a second time nor flushes output buffers copied from the parent.
    if (child == 0) {
        // The group has to change first: once the user ID is no longer root's, the process may not
        // switch groups any more.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(254);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 253;
}

TEST(CheckFileAccessTest, PermissionErrors)
{
    // The folder is opened to all users, so that a check running as another user is stopped by the
    // file's permissions and not by the folder's.
    CTempFolder dir;
    ::chmod(dir.Path().c_str(), 0777);
    dir.Write("ro.txt", "x");
    ::chmod((dir / "ro.txt").c_str(), 0444);
    // A file that may be read but not written gives 0x05; with no rights at all, as for
    // "secret.txt" below, the same flags give 0x03.
    EXPECT_EQ(0x05, AccessErrorAsUser(dir / "ro.txt", kFileAccessWrite | kFileAccessCreate));
    EXPECT_EQ(0x00, AccessErrorAsUser(dir / "ro.txt", kFileAccessRead));
    ::mkdir((dir / "locked").c_str(), 0700);
    dir.Write("locked/f.txt", "x");
    ::chmod((dir / "locked").c_str(), 0);
    // The file itself would be readable; it is the folder without rights that blocks it. The
    // folder gets its rights back right after, since without them a normal user could not remove
    // what is in it.
    EXPECT_EQ(0x03, AccessErrorAsUser(dir / "locked/f.txt", kFileAccessRead));
    ::chmod((dir / "locked").c_str(), 0700);
    dir.Write("secret.txt", "x");
    ::chmod((dir / "secret.txt").c_str(), 0);
    EXPECT_EQ(0x03, AccessErrorAsUser(dir / "secret.txt", kFileAccessWrite | kFileAccessCreate));
}

TEST(FileAttributesTest, ReadOnlyFlag)
{
    CTempFolder dir;
    dir.Write("f.txt", "x");
    // Starts with the opposite of the expected answer, so that a function that leaves the variable
    // alone is noticed.
    bool bReadOnly = true;
    EXPECT_TRUE(IsFileReadOnly(dir / "f.txt", bReadOnly));
    EXPECT_FALSE(bReadOnly);
    SetFileReadOnly(dir / "f.txt", true);
    EXPECT_TRUE(IsFileReadOnly(dir / "f.txt", bReadOnly));
    EXPECT_TRUE(bReadOnly);
    // For a missing file the call fails and also sets the flag to false; it was true before.
    EXPECT_FALSE(IsFileReadOnly(dir / "missing", bReadOnly));
    EXPECT_FALSE(bReadOnly);
    SetFileReadOnly(dir / "missing", true);  // nothing happens
    EXPECT_TRUE(ClearReadOnlyAndDelete(dir / "f.txt"));
    EXPECT_FALSE(PathExists(dir / "f.txt"));
    // The file is gone by now, so a second deletion reports failure.
    EXPECT_FALSE(ClearReadOnlyAndDelete(dir / "f.txt"));
}

TEST(RemoveFolderTest, DeletesFilesKeepsSubfolders)
{
    CTempFolder dir;
    ::mkdir((dir / "f").c_str(), 0700);
    ::mkdir((dir / "f/sub").c_str(), 0700);
    dir.Write("f/a.txt", "1");
    dir.Write("f/.hidden", "1");
    dir.Write("f/ro.txt", "1");
    dir.Write("f/sub/inner.txt", "1");
    SetFileReadOnly(dir / "f/ro.txt", true);
    // The sub-folder and its content survive, so the folder itself has to stay as well. Hidden and
    // read-only files are deleted like the others.
    RemoveFolderWithFiles(dir / "f");
    EXPECT_FALSE(PathExists(dir / "f/a.txt"));
    EXPECT_FALSE(PathExists(dir / "f/.hidden"));
    EXPECT_FALSE(PathExists(dir / "f/ro.txt"));
    EXPECT_TRUE(PathExists(dir / "f/sub/inner.txt"));
    ::unlink((dir / "f/sub/inner.txt").c_str());
    ::rmdir((dir / "f/sub").c_str());
    dir.Write("f/b.txt", "1");
    // With the sub-folder gone, the folder goes together with its files. The backslash at the end
    // must not matter.
    RemoveFolderWithFiles(dir / "f\\");
    EXPECT_FALSE(PathExists(dir / "f"));
}

TEST(PathSplittingTest, ExtensionsAndNames)
{
    struct Case
    {
        const char* Path;
        // Index of the dot that starts the extension, or -1 if there is none.
        long Dot;
        const char* Extension;
        const char* Name;
    };
    // A dot counts only in the last part of the path, whichever separator comes before it, so
    // "C:\\a.b\\file" has no extension. In "x.tar.gz" the last dot, at index 5, decides. "." and
    // ".." are names without an extension, while "name." has a dot at 4 and an empty extension. A
    // drive's colon also ends the folder part, which makes "name.d32" the name in "C:name.d32".
    const Case cases[] = {
        {"C:\\a.b\\file", -1, "", "file"},
        {"/data/a.b/file", -1, "", "file"},
        {"x.tar.gz", 5, "gz", "x.tar.gz"},
        {"..", -1, "", ".."},
        {".", -1, "", "."},
        {"dir\\.hidden", 4, "hidden", ".hidden"},
        {"name.", 4, "", "name."},
        {"C:name.d32", 6, "d32", "name.d32"},
        {"mixed/sep\\img.JPG", 13, "JPG", "img.JPG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Dot, FindExtensionDot(c.Path)) << c.Path;
        EXPECT_EQ(c.Extension, GetFileExtension(c.Path)) << c.Path;
        EXPECT_EQ(c.Name, GetFileNamePart(c.Path)) << c.Path;
    }
    EXPECT_TRUE(HasFileExtension("a/IMG.Jpg", "jpg"));
    EXPECT_FALSE(HasFileExtension("a/IMG.jpeg", "jpg"));
}

TEST(PathSplittingTest, CutPathAtLastBackslash)
{
    // The call returns the part after the last separator and shortens its argument to the part
    // before it, separator included. A slash serves as well as a backslash.
    std::string p = "C:\\images\\a.d32";
    EXPECT_EQ("a.d32", CutPathAtLastBackslash(p));
    EXPECT_EQ("C:\\images\\", p);
    p = "/images/b.d32";
    EXPECT_EQ("b.d32", CutPathAtLastBackslash(p));
    EXPECT_EQ("/images/", p);
    // A drive with a name but no separator is left whole and yields an empty name, whereas "plain"
    // is moved completely into the result.
    p = "C:name";
    EXPECT_EQ("", CutPathAtLastBackslash(p));
    EXPECT_EQ("C:name", p);
    p = "plain";
    EXPECT_EQ("plain", CutPathAtLastBackslash(p));
    EXPECT_EQ("", p);
}

TEST(CreateFoldersTest, CreatesParentsOnly)
{
    CTempFolder dir;
    // Both kinds of separator are mixed on purpose. The last part is taken as a file name and must
    // not become a folder.
    std::string path = dir.Path() + "\\a\\b/c.txt";
    EXPECT_TRUE(CreateFoldersOfPath(path));
    struct stat st;
    EXPECT_EQ(0, ::stat((dir / "a/b").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(PathExists(dir / "a/b/c.txt"));
    // Folders that exist already count as success, so the call can be repeated.
    EXPECT_TRUE(CreateFoldersOfPath(path));
    // A path without a folder part, or with a server name alone, offers nothing to create and
    // gives false.
    EXPECT_FALSE(CreateFoldersOfPath("relative.txt"));
    EXPECT_FALSE(CreateFoldersOfPath("\\\\server"));
    dir.Write("file", "x");
    // A plain file stands where a folder is needed, so the creation fails.
    EXPECT_FALSE(CreateFoldersOfPath(dir / "file/sub/x.txt"));
}

TEST(WholeFileTest, WriteReadKeepsNulAndFoldsCrLf)
{
    CTempFolder dir;
    // The length is given because the text holds a NUL, at which a plain literal would end after 4
    // characters.
    std::string content("a\r\nb\0c\nd", 8);
    WriteWholeFile(dir / "f.txt", content);
    EXPECT_EQ(content, dir.Read("f.txt"));
    EXPECT_EQ(8, GetFileSizeByName(dir / "f.txt"));
    std::string read = "old";
    // The text reader turns CR LF into a single LF, which makes 7 characters of 8; the lone LF and
    // the NUL stay. ReadFileBytes below returns all 8 unchanged, and both replace what the string
    // held before.
    ReadWholeFile(dir / "f.txt", read);
    EXPECT_EQ(std::string("a\nb\0c\nd", 7), read);
    ReadFileBytes(dir / "f.txt", read);
    EXPECT_EQ(content, read);
    EXPECT_EQ(-1, GetFileSizeByName(dir / "missing"));
    EXPECT_THROW(ReadWholeFile(dir / "missing", read), eFileAccessExcpt);
    EXPECT_THROW(WriteWholeFile(dir / "no/folder.txt", "x"), eFileAccessExcpt);
}

TEST(WholeFileTest, BigFileSizeIs64Bit)
{
    CTempFolder dir;
    int fd = ::open((dir / "sparse").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 5 GB is 5368709120 bytes, more than 32 bits can hold; a size cut to 32 bits would come out
    // as 1073741824. Stretching the file with ftruncate sets this length without writing the data.
    const off_t big = off_t(5) << 30;
    bool bSparse = ::ftruncate(fd, big) == 0;
    ::close(fd);
    if (!bSparse)
        GTEST_SKIP() << "file system does not take a 5 GB sparse file";
    EXPECT_EQ(static_cast<std::int64_t>(big), GetFileSizeByName(dir / "sparse"));
}

TEST(WholeFileTest, ShortWriteIsReported)
{
    CTempFolder dir;
    // Writing stops after 1000 of the 100000 bytes, and the function has to throw instead of
    // leaving a cut file unnoticed.
    FileSizeLimit limit(1000);
    EXPECT_THROW(WriteWholeFile(dir / "big.txt", std::string(100000, 'x')), eFileAccessExcpt);
}

TEST(AtomicFileTest, ReplacesContentAndKeepsMode)
{
    CTempFolder dir;
    dir.Write("f.xml", "old");
    ::chmod((dir / "f.xml").c_str(), 0640);
    SaveFileAtomically(dir / "f.xml", "new content");
    EXPECT_EQ("new content", dir.Read("f.xml"));
    struct stat st;
    ::stat((dir / "f.xml").c_str(), &st);
    // The permissions of the old file must survive the replacement of its content.
    EXPECT_EQ(0640u, st.st_mode & 0777);
    SaveFileAtomically(dir / "fresh.xml", "");
    EXPECT_TRUE(PathExists(dir / "fresh.xml"));
    // Just the two saved files may be in the folder; a third entry would be a forgotten temporary
    // file.
    EXPECT_EQ(2u, ListFolderFiles(dir.Path(), "*", false).size());
}

TEST(AtomicFileTest, FullDiskLeavesOldFileWhole)
{
    CTempFolder dir;
    dir.Write("f.xml", "the old file");
    {
        // The limit sits in its own block, so that it is lifted before the folder is examined.
        FileSizeLimit limit(1000);
        EXPECT_THROW(SaveFileAtomically(dir / "f.xml", std::string(100000, 'x')), eFileAccessExcpt);
    }
    EXPECT_EQ("the old file", dir.Read("f.xml"));
    auto left = ListFolderFiles(dir.Path(), "*", false);
    ASSERT_EQ(1u, left.size()) << "temporary file left behind";
}

TEST(AtomicFileTest, FollowsLinkAndRefusesReadOnly)
{
    CTempFolder dir;
    dir.Write("target.xml", "old");
    // The link's target is relative, so it is resolved from the folder of the link and not from
    // the current one.
    ASSERT_EQ(0, ::symlink("target.xml", (dir / "link.xml").c_str()));
    SaveFileAtomically(dir / "link.xml", "via link");
    EXPECT_EQ("via link", dir.Read("target.xml"));
    struct stat st;
    ::lstat((dir / "link.xml").c_str(), &st);
    // lstat looks at the link itself: the new content must have gone to its target without a
    // regular file taking the link's place.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Root may write to a read-only file whatever its mode, so the refusal below is not tested for
    // root.
    if (IsRoot())
        return;
    SetFileReadOnly(dir / "target.xml", true);
    EXPECT_THROW(SaveFileAtomically(dir / "target.xml", "x"), eFileAccessExcpt);
    EXPECT_EQ("via link", dir.Read("target.xml"));
}

TEST(XmlFileTest, SaveAndLoad)
{
    CTempFolder dir;
    CXmlTreeNode doc("settings");
    // The "&" has to be escaped on saving and turned back on loading, and the value is found again
    // by the name attribute "a" rather than by the element's position.
    doc.AddChildWithValue("Attribute name=\"a\"", "1 & 2");
    doc.SaveXmlFile(dir / "s.xml");
    CXmlTreeNode read;
    EXPECT_TRUE(read.LoadXmlFile(dir / "s.xml"));
    EXPECT_EQ("1 & 2", read.GetAttributeChildValue("a"));
    dir.Write("bad.xml", "<a>");
    // Broken XML is answered with false, while a file that cannot be read throws.
    EXPECT_FALSE(read.LoadXmlFile(dir / "bad.xml"));
    EXPECT_THROW(read.LoadXmlFile(dir / "missing.xml"), eFileAccessExcpt);
}

TEST(FolderListingTest, MasksWithoutCase)
{
    struct Case
    {
        const char* Name;
        const char* Masks;
        bool Match;
    };
    // "*.*" also takes names without a dot, "?" stands for exactly one character, and a semicolon
    // separates masks, with a blank after it allowed. An empty mask list matches nothing, and a
    // mask must cover the name from its start, so "da*" refuses "xdata".
    const Case cases[] = {
        {"IMG.JPG", "*.jpg", true},      {"img.jpeg", "*.jpg", false},   {"README", "*.*", true},
        {"a.b.c", "*.*", true},          {"abc", "a?c", true},           {"ac", "a?c", false},
        {"x.d32", "*.jpg;*.D32", true},  {"x.png", "*.jpg; *.png", true}, {"x.png", "", false},
        {"data", "da*.*", true},         {"xdata", "da*", false},        {"aXbXc", "a*b*c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Match, MatchesFileMask(c.Name, c.Masks)) << c.Name << " " << c.Masks;
}

TEST(FolderListingTest, RegularFilesSortedRecursiveWithoutFolderLinks)
{
    CTempFolder dir;
    dir.Write("b.JPG", "1");
    dir.Write("A.jpg", "1");
    dir.Write("c.txt", "1");
    ::mkdir((dir / "Sub").c_str(), 0700);
    dir.Write("Sub/d.jpg", "1");
    ASSERT_EQ(0, ::symlink("b.JPG", (dir / "link.jpg").c_str()));
    // This link matches the mask but leads to a folder, so it must not be listed. "Sub/up" points
    // back to the top folder, and following it would make the recursive listing go round in
    // circles.
    ASSERT_EQ(0, ::symlink("Sub", (dir / "loop.jpg").c_str()));
    ASSERT_EQ(0, ::symlink(dir.Path().c_str(), (dir / "Sub/up").c_str()));
    // A FIFO has a fitting name too, but is no regular file; opening one to read would wait for a
    // writer.
    ASSERT_EQ(0, ::mkfifo((dir / "fifo.jpg").c_str(), 0600));
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = dir / "sock.jpg";
    // sun_path has a fixed size. If the temporary folder's path is too long for it, the socket is
    // left out and the rest of the test still holds.
    if (sockPath.size() < sizeof addr.sun_path) {
        std::strcpy(addr.sun_path, sockPath.c_str());
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ::close(s);

    std::vector<std::string> flat = ListFolderFiles(dir.Path(), "*.jpg", false);
    EXPECT_EQ((std::vector<std::string>{dir / "A.jpg", dir / "b.JPG", dir / "link.jpg"}), flat);
    // The separator after the folder must not be doubled in the paths. The sub-folder's file comes
    // last because "sub" sorts after "link".
    std::vector<std::string> deep = ListFolderFiles(dir.Path() + "/", "*.JPG", true);
    EXPECT_EQ((std::vector<std::string>{dir / "A.jpg", dir / "b.JPG", dir / "link.jpg", dir / "Sub/d.jpg"}), deep);
    EXPECT_TRUE(ListFolderFiles(dir / "missing", "*.*", true).empty());
}

// The order without letter case holds past the first eight characters of a
// name, folds letters to one case only (not the characters between the two
// alphabets), puts a shorter name before the longer ones it begins, and
// orders names alike without case by their own texts.
TEST(FolderListingTest, OrderWithoutCaseBeyondTheFirstCharacters)
{
    CTempFolder dir;
    // '[' (91) stands before "Z" because letters compare as lower case, where 'z' is 122; folded
    // to upper case, 'Z' (90) would come first. "abcdefgH.jpg" and "abcdefgh.jpg" are equal
    // without case, so their bytes decide: 'H' (72) before 'h' (104). "Sub/x.jpg" precedes
    // "sub0.jpg" since '/' (47) is less than '0' (48).
    const std::vector<std::string> expected = {"ab.jpg",        "Ab_.jpg",       "abcdefg.jpg",   "abcdefgH.jpg",
                                               "abcdefgh.jpg",  "abcdefgh0.jpg", "ABCDEFGH1.jpg", "abcdefgh[.jpg",
                                               "abcdefghZ.jpg", "Sub/x.jpg",     "sub0.jpg"};
    ::mkdir((dir / "Sub").c_str(), 0700);
    // Written in another order than the listing's.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        dir.Write(*it, "1");
    std::vector<std::string> paths;
    for (const std::string& name : expected)
        paths.push_back(dir / name);
    for (const unsigned threads : {1u, 4u}) {
        std::vector<TFolderListingFailure> failures;
        EXPECT_EQ(paths, ListFolderFiles(dir.Path(), "*.jpg", true, failures, threads)) << threads;
    }
}

// A folder large enough that its entries are looked at on several threads
// lists the same files, sizes and times as on one, whatever the thread count.
TEST(FolderListingTest, LargeFolderListsTheSameOnSeveralThreads)
{
    CTempFolder dir;
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        // Sizes differ from file to file, so that a stamp taken for the
        // wrong entry shows.
        const std::string name = (i % 3 == 0 ? "IMG" : "img") + std::to_string(i) + (i % 5 == 0 ? ".txt" : ".jpg");
        dir.Write(name, std::string(static_cast<std::size_t>(i % 97), 'x'));
    }
    ::mkdir((dir / "Sub").c_str(), 0700);
    for (int i = 0; i < 700; ++i)
        dir.Write("Sub/s" + std::to_string(i) + ".jpg", std::string(static_cast<std::size_t>(i % 13), 'y'));
    ASSERT_EQ(0, ::symlink("img1.jpg", (dir / "link.jpg").c_str()));
    ASSERT_EQ(0, ::symlink("Sub", (dir / "folderlink.jpg").c_str()));
    // A link to nothing is skipped quietly and must not show up among the failures either.
    ASSERT_EQ(0, ::symlink("missing.jpg", (dir / "dangling.jpg").c_str()));
    ASSERT_EQ(0, ::mkfifo((dir / "fifo.jpg").c_str(), 0600));

    for (const bool recursive : {false, true}) {
        std::vector<TFolderListingFailure> failuresOne;
        const std::vector<TListedFile> one = ListFolderFileStamps(dir.Path(), "*.jpg", recursive, failuresOne, 1);
        // Every ".jpg" file, the link to a file among them; not the link to
        // the folder, the dangling link or the FIFO.
        const std::size_t expected = kFiles - kFiles / 5 + 1 + (recursive ? 700 : 0);
        // Equal sizes are asserted first here and below, because the loops use one index for both
        // lists.
        ASSERT_EQ(expected, one.size()) << recursive;
        EXPECT_TRUE(failuresOne.empty());
        for (const unsigned threads : {2u, 4u, 16u}) {
            std::vector<TFolderListingFailure> failures;
            const std::vector<TListedFile> many = ListFolderFileStamps(dir.Path(), "*.jpg", recursive, failures, threads);
            ASSERT_EQ(one.size(), many.size()) << threads;
            for (std::size_t i = 0; i < one.size(); ++i) {
                ASSERT_EQ(one[i].Path, many[i].Path) << threads << " " << i;
                EXPECT_EQ(one[i].Size, many[i].Size) << one[i].Path;
                EXPECT_EQ(one[i].ModifiedNs, many[i].ModifiedNs) << one[i].Path;
            }
            EXPECT_TRUE(failures.empty());
            std::vector<TFolderListingFailure> namesFailures;
            std::vector<std::string> names = ListFolderFiles(dir.Path(), "*.jpg", recursive, namesFailures, threads);
            ASSERT_EQ(one.size(), names.size());
            EXPECT_EQ(one.back().Path, names.back());
        }
        // Without the stamps of regular files: the same files, a regular
        // file's size and time left to its reader, a link's stamp its
        // file's.
        std::vector<TFolderListingFailure> typedFailures;
        const std::vector<TListedFile> typed =
            ListFolderFileStamps(dir.Path(), "*.jpg", recursive, typedFailures, 4, false);
        ASSERT_EQ(one.size(), typed.size());
        EXPECT_TRUE(typedFailures.empty());
        for (std::size_t i = 0; i < one.size(); ++i) {
            ASSERT_EQ(one[i].Path, typed[i].Path) << i;
            // A link has to be followed to learn whether it leads to a regular file, so its stamp
            // is known even when stamps are not asked for. Size -1 and time 0 mark a stamp that
            // was not read.
            if (typed[i].Path == dir / "link.jpg") {
                EXPECT_EQ(1, typed[i].Size);
                EXPECT_EQ(one[i].ModifiedNs, typed[i].ModifiedNs);
            } else {
                EXPECT_EQ(-1, typed[i].Size) << typed[i].Path;
                EXPECT_EQ(0, typed[i].ModifiedNs) << typed[i].Path;
            }
        }
        // Relative to the folder (given with and without a separator after
        // it): the same files in the same order, each path without the
        // folder's, a sub-folder's files with the sub-folder's name before
        // theirs.
        for (const std::string& folder : {dir.Path(), dir.Path() + "/"}) {
            std::vector<TFolderListingFailure> relativeFailures;
            const std::vector<TListedFile> relative =
                ListFolderFileStamps(folder, "*.jpg", recursive, relativeFailures, 4, true, true);
            ASSERT_EQ(one.size(), relative.size());
            EXPECT_TRUE(relativeFailures.empty());
            // The prefix ends in one separator, whether or not the folder was given with one, so
            // prefix and relative path together make the full path.
            EXPECT_EQ(dir.Path() + "/", ListingPrefix(folder));
            for (std::size_t i = 0; i < one.size(); ++i) {
                ASSERT_EQ(one[i].Path, ListingPrefix(folder) + relative[i].Path) << i;
                EXPECT_EQ(one[i].Size, relative[i].Size) << relative[i].Path;
                EXPECT_EQ(one[i].ModifiedNs, relative[i].ModifiedNs) << relative[i].Path;
            }
            if (recursive) {
                // The 700 files of the sub-folder sort behind all the others, so the first of them
                // is 700 places before the end.
                EXPECT_EQ("Sub/s0.jpg", relative[relative.size() - 700].Path);
            }
        }
        // A stamp is the file's own: "img1.jpg" and the link to it hold one
        // character.
        for (const TListedFile& file : one) {
            if (file.Path == dir / "img1.jpg" || file.Path == dir / "link.jpg") {
                EXPECT_EQ(1, file.Size) << file.Path;
            }
        }
    }
}

TEST(SafePathTest, RefusesSeparatorsAndParents)
{
    struct Case
    {
        std::string Name;
        bool Safe;
    };
    // Names with a NUL are built with their length, since the text would otherwise end at it. Dots
    // alone do no harm unless the name is exactly "." or "..": "..x" and "..." pass.
    const Case cases[] = {{"thumb.jpg", true}, {"..x", true},     {"", false},       {".", false},
                          {"..", false},       {"a/b", false},    {"a\\b", false},   {"/abs", false},
                          {"..\\up", false},   {std::string("a\0b", 3), false}, {"b/", false},
                          {"x\\", false},       {std::string("b\0", 2), false}, {"...", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.Safe, IsSafeFileName(c.Name)) << c.Name;
    EXPECT_EQ("/data/t.jpg", SafeJoinPath("/data", "t.jpg"));
    // A separator already at the end of the folder is kept and none is added.
    EXPECT_EQ("C:\\data\\t.jpg", SafeJoinPath("C:\\data\\", "t.jpg"));
    // A refused name gives an empty path, which the caller has to check for.
    EXPECT_EQ("", SafeJoinPath("/data", "../etc/passwd"));
}

TEST(StdFilePtrTest, OpensReopensAndCloses)
{
    CTempFolder dir;
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    // A null path gives an empty holder, just as a missing file does.
    CStdFilePtr none(nullptr, "r");
    EXPECT_EQ(nullptr, none.Get());
    CStdFilePtr missing((dir / "missing").c_str(), "r");
    EXPECT_EQ(nullptr, missing.Get());
    CStdFilePtr f((dir / "a.txt").c_str(), "r");
    ASSERT_NE(nullptr, f.Get());
    EXPECT_EQ('A', std::fgetc(f));
    // Reopen moves the same object to another file; the next character must come from the new one.
    ASSERT_NE(nullptr, f.Reopen((dir / "b.txt").c_str(), "r"));
    EXPECT_EQ('B', std::fgetc(f));
    EXPECT_EQ(0, f.Close());
    // After closing, the holder gives out null and no longer the old pointer.
    EXPECT_EQ(nullptr, f.Get());
}
