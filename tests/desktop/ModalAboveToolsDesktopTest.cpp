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
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.HoldsClipboard(); }, Session::kPatienceMs))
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
        Session::kPatienceMs);
    if (!box) {
        viewer.Save("no-clipboard-question");
    }
    ASSERT_TRUE(box) << "no question about the clipboard" << viewer.Output();
    viewer.session.WaitStable(box->geometry, 300);
    viewer.Save("clipboard-question");

    // The box is stacked above both tool windows.
    std::vector<unsigned long> stack;
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] {
            stack = StackingBottomToTop(viewer.session.DisplayNumber());
            return StackIndex(stack, box->id) >= 0;
        },
        Session::kPatienceMs))
        << "the box is not in the window manager's list";
    EXPECT_GT(StackIndex(stack, box->id), StackIndex(stack, control->id)) << "the Image control lies over the box";
    EXPECT_GT(StackIndex(stack, box->id), StackIndex(stack, navigator->id)) << "the Navigator lies over the box";

}

// A tool window dragged over an open question stays below it, and the
// question keeps its buttons in view; the Images dialog, maximised, shows its
// buttons above both tool windows.
TEST(ModalAboveTools, ToolWindowsDraggedOverAQuestionOrUnderTheImagesDialogStayBelowIt)
{
    ASSERT_EQ(std::system("command -v xprop > /dev/null 2>&1"), 0) << "xprop (x11-utils) is not installed";
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const auto control = viewer.ToolWindow("Image control");
    const auto navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(control && navigator) << "the tool windows do not show" << viewer.Output();
    const auto stackedAbove = [&](unsigned long upper, unsigned long lower) {
        const std::vector<unsigned long> stack = StackingBottomToTop(viewer.session.DisplayNumber());
        return StackIndex(stack, upper) >= 0 && StackIndex(stack, upper) > StackIndex(stack, lower);
    };

    // The Images dialog (Open image), maximised by a double-click on its title.
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    std::optional<Window> images = viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(images) << "the Images dialog did not open" << viewer.Output();
    const Rect before = viewer.session.FrameGeometry(images->id).value_or(images->geometry);
    viewer.session.DoubleClick({before.x + before.w / 2, before.y + 8});
    viewer.ParkPointer();
    viewer.session.WaitUntil(
        [&] {
            const auto now = viewer.session.Geometry(images->id);
            return now && now->w > before.w + 100;
        },
        Session::kPatienceMs);
    viewer.session.WaitStable({0, 0, viewer.session.ScreenWidth(), viewer.session.ScreenHeight()}, 300);
    viewer.Save("images-dialog-maximised");
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(images->id, control->id); }, Session::kPatienceMs))
        << "the Image control lies over the maximised Images dialog";
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(images->id, navigator->id); }, Session::kPatienceMs))
        << "the Navigator lies over the maximised Images dialog";
    // Dragged by its title over the dialog's lower right corner (its buttons),
    // the Image control still lies below it.
    const Rect screen{0, 0, viewer.session.ScreenWidth(), viewer.session.ScreenHeight()};
    const Rect frame = viewer.session.FrameGeometry(control->id).value_or(control->geometry);
    viewer.session.Drag({frame.x + 40, frame.y + 8}, {screen.w - 200, screen.h - 150}, 1, 20);
    viewer.ParkPointer();
    viewer.Save("images-dialog-control-dragged-over");
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(images->id, control->id); }, Session::kPatienceMs))
        << "the dragged Image control went over the Images dialog";
    viewer.session.Key("Escape");
    ASSERT_TRUE(viewer.session.WaitWindowGone(images->title, Session::kPatienceMs)) << "the Images dialog did not close";
    // Once the dialog is gone the tool windows are above the main window again.
    const auto main = viewer.MainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(control->id, main->id); }, Session::kPatienceMs))
        << "the Image control stays below the main window after the dialog closed";

    // The clipboard question at exit; the Navigator dragged over it.
    viewer.session.TakeClipboard();
    viewer.session.Key("c", {"ctrl"});
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.HoldsClipboard(); }, Session::kPatienceMs))
        << "Ctrl+C copied nothing" << viewer.Output();
    ASSERT_TRUE(viewer.Menu("f", {"Up", "Return"}));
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
        Session::kPatienceMs);
    ASSERT_TRUE(box) << "no question about the clipboard" << viewer.Output();
    viewer.session.WaitStable(box->geometry, 300);
    const Rect navigatorFrame = viewer.session.FrameGeometry(navigator->id).value_or(navigator->geometry);
    viewer.session.Drag({navigatorFrame.x + 40, navigatorFrame.y + 8}, box->geometry.Center(), 1, 20);
    viewer.ParkPointer();
    viewer.Save("clipboard-question-navigator-dragged-over");
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(box->id, navigator->id); }, Session::kPatienceMs))
        << "the dragged Navigator went over the question";
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(box->id, control->id); }, Session::kPatienceMs))
        << "the Image control lies over the question";
}
