// The bridge behind the container's port: the active image of a form reaches
// the bridge files, where the practice-management program reads it.

#include "bridges/PmsBridge.h"

#include "TestFolder.h"
#include "container/RQComponentContainer.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment explicitly, and POSIX leaves the declaration of environ to the
// program.
extern char** environ;

namespace {

// Reads one key through a separate program, so the check does not depend on the bridge's own ini
// code. The program's standard output is the result.
std::string ReadAsPms(const std::string& file, const char* section, const char* key)
{
    std::vector<std::string> args{QL_PMS_STANDIN_PATH, "read", file, section, key};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn is
    // done.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return "<pipe>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or the read loop would never see the end of the
    // output.
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return out;
}

// Acts as a form and an image source at once; an empty Guid stands for having no active image.
class CImageForm : public CFakeForm, public IRQPmsImageSource {
public:
    bool IsFormActive() const override { return true; }
    bool GetActiveImageRecord(std::string& guid, int& id) const override
    {
        guid = Guid;
        id = Id;
        return !Guid.empty();
    }
    int GetActiveImageIndex() const override { return Index; }
    std::string Guid;
    int Id = 0;
    int Index = -1;
};

TEST(PmsBridgeContainer, ActiveImageReachesTheBridgeFiles)
{
    CBridgeScratch folder;
    // USE_PRACTICE_MANAGEMENT is 0 here, so the write-back is shown to work without a pending
    // request.
    const std::string windows = folder.Write("QUENTAR.ini", "[PracticeManagementInterface]\r\nUSE_PRACTICE_MANAGEMENT=0\r\n");
    const std::string common = folder.File("common/QUENTAR.ini");  // missing: never created
    TRQComponentContainer container;
    container.SetPmsBridge(std::make_unique<TRQPmsBridge>(windows, common));

    CImageForm form;
    form.Guid = "0f0e0d0c-0000-4000-8000-000000000001";
    form.Id = 42;
    form.Index = 2;
    container.UpdatePmsActiveImage(&form, false);
    EXPECT_EQ(ReadAsPms(windows, "Image", "ActiveImageGUID"), form.Guid);
    EXPECT_EQ(ReadAsPms(windows, "Image", "ActiveImageID"), "42");
    // The form's index counts from zero and the file's from one, so 2 is written as 3.
    EXPECT_EQ(ReadAsPms(windows, "Image", "ActiveImageIndex"), "3");

    // Without a form the earlier values are blanked, so the other program does not go on seeing a
    // closed image.
    container.UpdatePmsActiveImage(nullptr, false);
    EXPECT_EQ(ReadAsPms(windows, "Image", "ActiveImageGUID"), "");
    EXPECT_EQ(ReadAsPms(windows, "Image", "ActiveImageIndex"), "");
    EXPECT_FALSE(std::filesystem::exists(common));
}

}  // namespace
