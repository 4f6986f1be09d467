// Message boxes come up above the tool windows ("Image control" and
// "Navigator"), so that none of them hides a box's buttons; the Image control
// stays above the main window while a dialog is open; a warning raised from
// the Images dialog comes up above that dialog: judged by the window
// manager's stacking order (xprop).

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// Waits until the window is in the window manager's stacking list; stack is
// the list as last read.
testing::AssertionResult WaitUntilStacked(Viewer& viewer, const Window& window, std::vector<unsigned long>& stack)
{
    if (viewer.session.WaitUntil(
            [&] {
                stack = StackingBottomToTop(viewer.session.DisplayNumber());
                return StackIndex(stack, window.id) >= 0;
            },
            Session::kPatienceMs)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "waited for \"" << window.title
                                       << "\" in the window manager's list; it is not there";
}

// A dialog window of the program that is none of the given ones, once it
// shows (the newest).
std::optional<Window> WaitForNewDialog(Viewer& viewer, const std::vector<Window>& before, int timeoutMs)
{
    std::optional<Window> found;
    viewer.session.WaitUntil(
        [&] {
            for (const Window& w : viewer.session.NewClients(before)) {
                if (viewer.session.WindowType(w.id) == "DIALOG") {
                    found = w;
                }
            }
            return found.has_value();
        },
        timeoutMs, 100);
    return found;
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
    ASSERT_TRUE(WaitUntilStacked(viewer, *box, stack));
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

// While a dialog is open the Image control stays above the main window (it
// leaves the stay-on-top layer for the dialog, but belongs to the main
// window): Image > Info, Patient > Info and the Images dialog in turn.
TEST(ModalAboveTools, TheImageControlStaysAboveTheMainWindowWhileADialogIsOpen)
{
    ASSERT_EQ(std::system("command -v xprop > /dev/null 2>&1"), 0) << "xprop (x11-utils) is not installed";
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 1));
    const auto control = viewer.ToolWindow("Image control");
    const auto main = viewer.MainWindow();
    ASSERT_TRUE(control) << "the Image control window does not show" << viewer.Output();
    ASSERT_TRUE(main);
    const auto stackedAbove = [&](unsigned long upper, unsigned long lower) {
        const std::vector<unsigned long> stack = StackingBottomToTop(viewer.session.DisplayNumber());
        return StackIndex(stack, upper) >= 0 && StackIndex(stack, lower) >= 0 &&
               StackIndex(stack, upper) > StackIndex(stack, lower);
    };
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(control->id, main->id); }, Session::kPatienceMs))
        << "waited for the Image control above the main window before any dialog opened; "
        << viewer.session.ScreenReport();

    struct Step {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<Step> steps = {
        {"image-info", [&] { viewer.Menu("i", {"i"}); }},
        {"patient-info", [&] { viewer.Menu("p", {"i"}); }},
        {"images-dialog",
         [&] {
             if (auto open = viewer.ToolbarButton("Open image", {"Pan"}))
                 viewer.session.Click(open->Center());
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::vector<Window> before = viewer.session.Clients();
        step.open();
        const std::optional<Window> dialog = WaitForNewDialog(viewer, before, Session::kPatienceMs);
        ASSERT_TRUE(dialog) << "waited for a new dialog; " << viewer.session.ScreenReport() << viewer.Output();
        viewer.ParkPointer();
        // Once the dialog is in the window manager's list, drawn and still.
        std::vector<unsigned long> stack;
        ASSERT_TRUE(WaitUntilStacked(viewer, *dialog, stack));
        viewer.session.WaitStable(dialog->geometry, 300);
        viewer.Save(std::string("control-with-") + step.name);
        stack = StackingBottomToTop(viewer.session.DisplayNumber());
        EXPECT_GT(StackIndex(stack, control->id), StackIndex(stack, main->id))
            << "the Image control went below the main window while \"" << dialog->title << "\" is open";
        EXPECT_GT(StackIndex(stack, dialog->id), StackIndex(stack, control->id))
            << "the Image control lies over \"" << dialog->title << "\"";
        viewer.session.Key(XK_Escape);
        ASSERT_TRUE(
            viewer.session.WaitUntil([&] { return !viewer.session.Geometry(dialog->id); }, Session::kPatienceMs))
            << "waited for Escape to close \"" << dialog->title << "\"; " << viewer.session.ScreenReport();
        EXPECT_TRUE(viewer.session.WaitUntil([&] { return stackedAbove(control->id, main->id); }, Session::kPatienceMs))
            << "waited for the Image control above the main window after \"" << dialog->title
            << "\" closed; it stays below";
    }
}

// A photograph cut in half opened from the Images dialog: the warning that
// only part of it could be read comes up above the dialog every time.
TEST(ModalAboveTools, TheDamageWarningOfAFileOpenedFromTheImagesDialogIsAboveIt)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(std::system("command -v xprop > /dev/null 2>&1"), 0) << "xprop (x11-utils) is not installed";
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    // The check-up of the device-sized folder (its photograph, a JPEG file,
    // is its last thumbnail) and one picture of another patient, so that the
    // patient search comes.
    const fs::path folder = fs::path(viewer.session.TempFolder()) / "images";
    fs::create_directories(folder);
    fs::path photo;
    for (const auto& entry : fs::directory_iterator(RealisticSampleFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Marchetti_", 0) == 0 || name == "Okafor_export_6_1.d32")
            fs::copy_file(entry.path(), folder / name);
        if (name.rfind("Marchetti_export_7_", 0) == 0)
            photo = folder / name;
    }
    ASSERT_FALSE(photo.empty()) << "the check-up's photograph is not in " << RealisticSampleFolder();
    ASSERT_EQ(photo.extension(), ".jpg");
    {
        std::ifstream in(photo, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(photo, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    }
    // The scan names the photograph it read only in part before the patient
    // search comes.
    ASSERT_TRUE(viewer.session.StartViewer({"-p" + folder.string()}));
    const std::optional<Window> scanned = viewer.WaitForProgramMessage(Session::kPatienceMs);
    ASSERT_TRUE(scanned) << "waited for the scan's message about the photograph; " << viewer.session.ScreenReport()
                         << viewer.Output();
    ASSERT_TRUE(viewer.PressMessageBoxOk(*scanned));
    ASSERT_TRUE(viewer.AwaitSearchAfterStart());
    ASSERT_TRUE(viewer.OpenPatient("Marchetti"));

    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(testing::Message() << "try " << round);
        if (round > 1) {
            // File > Open image (its first entry) brings the Images dialog back.
            ASSERT_TRUE(viewer.Menu("f", {"Return"}));
        }
        const std::optional<Window> images =
            viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
        ASSERT_TRUE(images) << "waited for the Images dialog; " << viewer.session.ScreenReport() << viewer.Output();
        const int count = viewer.ThumbnailCount();
        ASSERT_GT(count, 1);
        const std::vector<Window> before = viewer.session.Clients();
        ASSERT_TRUE(viewer.DoubleClickThumbnail(count - 1));
        viewer.ParkPointer();
        const std::optional<Window> box = WaitForNewDialog(viewer, before, Session::kPatienceMs);
        ASSERT_TRUE(box) << "waited for the warning that the photograph is incomplete; "
                         << viewer.session.ScreenReport() << viewer.Output();
        std::vector<unsigned long> stack;
        ASSERT_TRUE(WaitUntilStacked(viewer, *box, stack)) << "the warning that the photograph is incomplete";
        viewer.session.WaitStable(box->geometry, 300);
        stack = StackingBottomToTop(viewer.session.DisplayNumber());
        // The dialog waits behind the box until it is answered.
        if (StackIndex(stack, images->id) >= 0) {
            EXPECT_GT(StackIndex(stack, box->id), StackIndex(stack, images->id))
                << "the warning came up underneath the Images dialog";
        }
        EXPECT_EQ(StackIndex(stack, box->id), static_cast<int>(stack.size()) - 1)
            << "another window lies over the warning";
        if (::testing::Test::HasFailure()) {
            viewer.Save("damage-warning-under-" + std::to_string(round));
            break;
        }
        ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
        ASSERT_TRUE(viewer.session.WaitWindowGone(images->title, Session::kPatienceMs))
            << "waited for the Images dialog to close after the warning; " << viewer.session.ScreenReport()
            << viewer.Output();
        // The photograph's window is closed again (Window > Close all), so
        // that the next try opens the file anew.
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitUntil([&] { return viewer.DocumentShare() > 0.05; }, Session::kPatienceMs))
            << "waited for the photograph's window; the document area is " << viewer.DocumentShare() << " covered";
        ASSERT_TRUE(viewer.Menu("w", {"Down", "Down", "Return"}));
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitUntil([&] { return viewer.DocumentShare() < 0.02; }, Session::kPatienceMs))
            << "waited for Window > Close all to close the photograph's window; the document area is "
            << viewer.DocumentShare() << " covered" << viewer.Output();
    }
    viewer.Save("damage-warning-tries");
}
