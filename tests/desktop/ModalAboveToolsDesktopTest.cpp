// Message boxes come up above the tool windows ("Image control" and
// "Navigator"), so that none of them hides a box's buttons: judged by the
// window manager's stacking order (xprop).

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace desktop;

namespace {

// The client windows from bottom to top (_NET_CLIENT_LIST_STACKING of the root).
std::vector<unsigned long> StackingBottomToTop(int display)
{
    std::vector<unsigned long> ids;
    const std::string command = "xprop -display :" + std::to_string(display) + " -root _NET_CLIENT_LIST_STACKING";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return ids;
    }
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        text += buffer;
    }
    pclose(pipe);
    const auto hash = text.find('#');
    if (hash == std::string::npos) {
        return ids;
    }
    std::string list = text.substr(hash + 1);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream in(list);
    std::string word;
    while (in >> word) {
        ids.push_back(std::stoul(word, nullptr, 16));
    }
    return ids;
}

int StackIndex(const std::vector<unsigned long>& stack, unsigned long id)
{
    const auto it = std::find(stack.begin(), stack.end(), id);
    return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
}

}  // namespace

TEST(ModalAboveTools, TheClipboardQuestionAtExitIsAboveTheImageControlAndTheNavigator)
{
    ASSERT_EQ(std::system("command -v xprop > /dev/null 2>&1"), 0) << "xprop (x11-utils) is not installed";
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const auto control = viewer.ToolWindow("Image control");
    const auto navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(control) << "the Image control window does not show" << viewer.Output();
    ASSERT_TRUE(navigator) << "the Navigator window does not show" << viewer.Output();

    // Ctrl+C copies the window to the clipboard (the session loses it).
    viewer.session.TakeClipboard();
    viewer.session.Key("c", {"ctrl"});
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.HoldsClipboard(); }, 10000))
        << "Ctrl+C copied nothing" << viewer.Output();

    // File > Exit (the menu's last entry): the program asks about the clipboard.
    ASSERT_TRUE(viewer.Menu("f", {"Up", "Return"}));
    // The box: a dialog window with the program's name as its title (the
    // main window has that title too, but is no dialog).
    std::optional<Window> box;
    viewer.session.WaitUntil(
        [&] {
            for (const Window& w : viewer.session.FindWindows("QUENTAR", Match::Contains)) {
                if (viewer.session.WindowType(w.id) == "DIALOG") {
                    box = w;
                    return true;
                }
            }
            return false;
        },
        10000);
    if (!box) {
        viewer.Save("no-clipboard-question");
    }
    ASSERT_TRUE(box) << "no question about the clipboard" << viewer.Output();
    viewer.session.WaitStable(box->geometry, 300, 5000);
    viewer.Save("clipboard-question");

    // The box is stacked above both tool windows.
    std::vector<unsigned long> stack;
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] {
            stack = StackingBottomToTop(viewer.session.DisplayNumber());
            return StackIndex(stack, box->id) >= 0;
        },
        5000))
        << "the box is not in the window manager's list";
    EXPECT_GT(StackIndex(stack, box->id), StackIndex(stack, control->id)) << "the Image control lies over the box";
    EXPECT_GT(StackIndex(stack, box->id), StackIndex(stack, navigator->id)) << "the Navigator lies over the box";

}
