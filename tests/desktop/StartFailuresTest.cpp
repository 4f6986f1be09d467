// Starting on a folder the program cannot use: a message box says "No images
// were found. Viewer will now close.", its details name the folder and the
// reason, and the program ends once the box's OK is pressed.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace desktop;

namespace {

struct StartFailureCase {
    const char* name;
    // Makes the folder to start on inside the session's temporary folder.
    std::function<std::string(const std::string& temp)> make;
};

const StartFailureCase kCases[] = {
    {"missing-folder", [](const std::string& temp) { return temp + "/no-such-folder"; }},
    {"empty-folder",
     [](const std::string& temp) {
         fs::create_directories(temp + "/empty");
         return temp + "/empty";
     }},
    // A path that names a file, not a folder: refused for every user.
    {"file-not-folder",
     [](const std::string& temp) {
         std::ofstream(temp + "/a-file") << "not a folder\n";
         return temp + "/a-file";
     }},
    // A folder without read or search permission. Root reads it anyway and
    // finds it empty, so the box comes up for root too (the reason differs).
    {"unreadable-folder",
     [](const std::string& temp) {
         fs::create_directories(temp + "/locked");
         fs::permissions(temp + "/locked", fs::perms::none, fs::perm_options::replace);
         return temp + "/locked";
     }},
};

}  // namespace

TEST(StartFailures, NoImagesBoxThenTheProgramEnds)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    for (const StartFailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.make(viewer.session.TempFolder());
        if (std::string(c.name) == "unreadable-folder" && geteuid() == 0) {
            std::printf("[ note     ] running as root: the unreadable folder is readable, the box gives no-images\n");
        }
        ASSERT_TRUE(viewer.session.StartViewer({"-p" + folder}));
        // The box: the program's message box, whatever else is on the screen
        // (the folder scan's window before it).
        std::optional<Window> box = viewer.WaitForProgramMessage(Session::kPatienceMs);
        ASSERT_TRUE(box) << "no message box came up; program output:\n" << viewer.session.ViewerLog();
        Shot shot = viewer.session.WaitStable(box->geometry);
        SavePng(viewer.session.GrabScreen(), std::string("start-") + c.name);
        EXPECT_LT(UniformShare(shot), 0.98) << "the box shows nothing";
        // Its details: the folder and the reason.
        ASSERT_TRUE(viewer.OpenMessageDetails(*box));
        const std::optional<std::string> details = viewer.MessageDetailsText(*box);
        ASSERT_TRUE(details) << "the box's details could not be copied";
        EXPECT_NE(details->find(folder), std::string::npos) << "the details do not name the folder:\n" << *details;
        SavePng(viewer.session.GrabScreen(), std::string("start-") + c.name + "-details");
        // OK ends the program.
        ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
        const std::optional<int> code = viewer.session.WaitViewerExit(Session::kPatienceMs);
        ASSERT_TRUE(code) << "the program still runs after OK; output:\n" << viewer.session.ViewerLog();
        std::printf("[ note     ] %s: exit code %d\n", c.name, *code);
    }
}
