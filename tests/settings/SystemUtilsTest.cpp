/*
 * Runs the system helpers against the real machine: disk figures, folders, files, processes and
 * program paths. Tests that change files work in a scratch folder and confirm many of the effects
 * with access instead of trusting the helper's own result. The process tests start real programs,
 * so sleep and touch must be available by their bare names. The service calls are expected to fail
 * here and to overwrite their outputs.
 */
#include "settings/SystemUtils.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SystemUtils, ComputerName)
{
    std::string name;
    EXPECT_TRUE(GetComputerNameText(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(ComputerName(), name);
}

TEST(SystemUtils, DiskSpaceInMebibytes)
{
    std::uint32_t free = 0, total = 0, totalFree = 0;
    ASSERT_TRUE(GetDiskSpace("/", free, total, totalFree));
    EXPECT_GT(total, 0u);
    // Free space for the caller can be lower than all free space, because a file system may
    // reserve blocks.
    EXPECT_LE(free, totalFree);
    EXPECT_LE(totalFree, total);
    EXPECT_FALSE(GetDiskSpace("/no/such/folder", free, total, totalFree));
}

TEST(SystemUtils, FoldersAndEmptiness)
{
    CScratchFolder folder;
    // Backslashes work as separators, and both levels are created in one call.
    std::string nested = folder.Path() + "\\a\\b";
    EXPECT_FALSE(ForceDirectoryPath(""));
    EXPECT_TRUE(ForceDirectoryPath(nested));
    EXPECT_TRUE(IsDirectoryEmpty(folder.File("a/b")));
    EXPECT_FALSE(IsDirectoryEmpty(folder.File("a")));
    // Missing folders and empty paths count as not empty, so true means an existing folder without
    // entries.
    EXPECT_FALSE(IsDirectoryEmpty(folder.File("missing")));
    EXPECT_FALSE(IsDirectoryEmpty(""));
    // Removal is not recursive, so a is refused while it still holds b.
    EXPECT_FALSE(RemoveDirectoryPath(folder.File("a")));  // not empty
    EXPECT_TRUE(RemoveDirectoryPath(folder.File("a/b")));
    EXPECT_FALSE(RemoveDirectoryPath(""));
}

TEST(SystemUtils, DeleteFileForced)
{
    CScratchFolder folder;
    // True means that no such file is left, so an empty or unknown name succeeds too.
    EXPECT_TRUE(DeleteFileForced(""));
    EXPECT_TRUE(DeleteFileForced(folder.File("never-there")));
    std::string file = folder.Write("ro.txt", "x");
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(DeleteFileForced(file));
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    // A missing parent folder is a failure, unlike a missing file in an existing folder.
    EXPECT_FALSE(DeleteFileForced(folder.File("no-folder/file.txt")));
    mkdir(folder.File("dir").c_str(), 0777);
    EXPECT_FALSE(DeleteFileForced(folder.File("dir")));
}

TEST(SystemUtils, DeleteFilesByMask)
{
    CScratchFolder folder;
    folder.Write("a.tmp", "");
    folder.Write("B.TMP", "");
    folder.Write("keep.txt", "");
    // The mask ignores letter case, so *.tmp also removes B.TMP.
    DeleteFilesByMask(folder.Path() + "\\*.tmp");
    EXPECT_NE(access(folder.File("a.tmp").c_str(), F_OK), 0);
    EXPECT_NE(access(folder.File("B.TMP").c_str(), F_OK), 0);
    EXPECT_EQ(access(folder.File("keep.txt").c_str(), F_OK), 0);
}

TEST(SystemUtils, FileDateTime)
{
    CScratchFolder folder;
    std::string file = folder.Write("f", "");
    TDateTime value = 5;
    ASSERT_TRUE(GetFileDateTime(file, value));
    // TDateTime counts in days, so 10.0 / 86400.0 allows ten seconds.
    EXPECT_LT(std::abs(value - NowDateTime()), 10.0 / 86400.0);
    EXPECT_FALSE(GetFileDateTime(folder.File("missing"), value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(GetFileDateTime("", value));
}

TEST(SystemUtils, ServicesAreNotAvailable)
{
    // The outputs start at the opposite values to show that a failed call resets them.
    TRQServiceState state = ssRunning;
    EXPECT_FALSE(GetServiceState("anything", state));
    EXPECT_EQ(state, ssOther);
    bool active = true;
    EXPECT_FALSE(IsServiceActive("anything", active));
    EXPECT_FALSE(active);
    EXPECT_FALSE(StartServiceAndWait("anything", 0));
    EXPECT_FALSE(StopServiceAndWait("anything", 0));
    EXPECT_FALSE(DisableWindowsGhosting());
}

TEST(SystemUtils, ProcessesAreFoundByExactExecutable)
{
    int pid = RunProgram(std::vector<std::string>{"sleep", "30"}, "");
    ASSERT_GT(pid, 0);
    std::string sleepPath;
    ASSERT_TRUE(GetProcessImagePath(pid, sleepPath));

    bool found = false;
    std::string module;
    int foundPid = 0;
    // The return value says that the search worked; found holds the answer, so a miss returns true
    // with found false.
    EXPECT_TRUE(FindRunningProcess(sleepPath, found, false, &module, &foundPid));
    EXPECT_TRUE(found);
    EXPECT_EQ(module, sleepPath);
    // A part of the name does not match.
    EXPECT_TRUE(IsProcessRunning(sleepPath.substr(0, sleepPath.size() - 1), found, true));
    EXPECT_FALSE(found);
    // The bare name matches without letter case.
    std::string upper = "SLEEP";
    EXPECT_TRUE(IsProcessRunning(upper, found, false));
    EXPECT_TRUE(found);

    EXPECT_EQ(CloseProcess(pid, 2000), 1);
    // This number lies above the highest process ID Linux can assign, so nothing is closed.
    EXPECT_EQ(CloseProcess(999999999, 10), 0);
}

TEST(SystemUtils, RunProgramUsesArgumentsNotAShell)
{
    CScratchFolder folder;
    // The text after ";" is an argument of touch, not a second command.
    int pid = RunProgram("touch \"a b\" ;x", folder.Path(), false, 0);
    ASSERT_GT(pid, 0);
    // RunProgram may return while touch is still running, so the files are checked after the wait.
    EXPECT_TRUE(WaitForProgram(pid, 5000));
    EXPECT_EQ(access(folder.File("a b").c_str(), F_OK), 0);
    EXPECT_EQ(access(folder.File(";x").c_str(), F_OK), 0);
    EXPECT_EQ(RunProgram("/no/such/program", "", false, 0), 0);
}

TEST(SystemUtils, ProgramFolderAndDataFolder)
{
    std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder already ends in a slash, and the test program must be named settings_tests.
    EXPECT_EQ(folder + "settings_tests", GetProgramFilePath());
    std::string data;
    EXPECT_TRUE(GetCommonAppDataFolder(data));
    EXPECT_FALSE(data.empty());
}

}  // namespace
