// Which document window the program acts on, as a user sees it: after each
// way of choosing a window (the Window menu, a click into it, Ctrl+Tab,
// minimising or closing the one in front, splitting a multilayer panorama
// into windows of its own and gathering them again) the window in front
// with the active (blue) title is the one a filter changes, and no other
// window's picture changes. The document windows live inside the main
// window (they are no windows of the X server): which is in front shows in
// the pixels where they overlap; the X server's active window stays the
// main window throughout.
//
// The main window restored from maximised keeps its title bar on the screen.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace desktop {

namespace active_document_desktop_test {

namespace {

// The patient of the device-sized samples with a multilayer panorama (the
// first thumbnail) and an intraoral (the second).
constexpr const char* kPatient = "Okafor";
constexpr int kStackThumbnail = 0;
constexpr int kIntraoralThumbnail = 1;

// The title bar of a document window: left of its three buttons.
Rect TitleStrip(const Rect& window) { return {window.x + 24, window.y + 4, std::max(0, window.w - 110), 14}; }

// Share of a region's pixels in the blue of an active title bar (the
// inactive one is grey, the area's background dark red).
double BlueShare(const Shot& shot)
{
    if (shot.Empty()) {
        return 0.0;
    }
    long blue = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            blue += p[2] > p[0] + 60 && p[2] > 120;
        }
    }
    return static_cast<double>(blue) / (static_cast<double>(shot.width) * shot.height);
}

double ChangedShare(const Shot& a, const Shot& b, int tolerance = 0)
{
    return a.Empty() ? 0.0
                     : static_cast<double>(CountDifferent(a, b, tolerance)) / (static_cast<double>(a.width) * a.height);
}

// The inner part of a document window's picture (inside frame, title bar
// and a stack's layer scroll bar).
Rect PictureOf(const Rect& window) { return {window.x + 8, window.y + 28, window.w - 40, window.h - 36}; }

class ActiveDocument : public testing::Test {
protected:
    Viewer viewer;

    // Diagnose > Noise Reduction on the active window; waits until the
    // region shows a change (or the time is over) and is still.
    void NoiseReduction(const Shot& watched)
    {
        ASSERT_TRUE(viewer.Menu("d", {"n"}));
        viewer.ParkPointer();
        viewer.session.WaitChange(watched, Session::kPatienceMs, 50);
        viewer.session.WaitDesktopIdle();
        viewer.session.WaitStable(viewer.documentArea, 400);
    }

    testing::AssertionResult MainWindowActive()
    {
        auto main = viewer.MainWindow();
        if (!main) {
            return testing::AssertionFailure() << "no main window";
        }
        if (!viewer.session.WaitUntil([&] { return viewer.session.ActiveWindow() == main->id; }, Session::kPatienceMs)) {
            return testing::AssertionFailure() << "the main window is not the active window of the X server";
        }
        return testing::AssertionSuccess();
    }

    // Among windows that do not overlap (tiles): the one whose title is
    // active; -1 unless exactly one is.
    int ActiveTile(const std::vector<Rect>& tiles)
    {
        int active = -1, count = 0;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            if (BlueShare(viewer.session.Grab(TitleStrip(tiles[i]))) > 0.3) {
                active = static_cast<int>(i);
                ++count;
            }
        }
        return count == 1 ? active : -1;
    }

    // With the windows tiled: exactly the tile expected (any when -1) shows
    // the active title, and Noise Reduction changes its picture and no
    // other's. Answers the active tile.
    int FilterReachesTheActiveTile(const std::vector<Rect>& tiles, int expected, const std::string& step)
    {
        SCOPED_TRACE(step);
        viewer.ParkPointer();
        // The step's input taken and its drawing ended before the look.
        viewer.session.WaitDesktopIdle();
        viewer.session.WaitStable(viewer.documentArea, 400);
        viewer.Save(step);
        const int active = ActiveTile(tiles);
        EXPECT_GE(active, 0) << "not exactly one window shows the active title";
        if (expected >= 0) {
            EXPECT_EQ(active, expected) << "another window shows the active title";
        }
        EXPECT_TRUE(MainWindowActive());
        if (active < 0) {
            return active;
        }
        std::vector<Shot> before;
        for (const Rect& tile : tiles) {
            before.push_back(viewer.session.Grab(PictureOf(tile)));
        }
        NoiseReduction(before[static_cast<std::size_t>(active)]);
        viewer.Save(step + "-filtered");
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const double changed = ChangedShare(before[i], viewer.session.Grab(PictureOf(tiles[i])));
            if (static_cast<int>(i) == active) {
                EXPECT_GT(changed, 0.002) << "the filter did not change the window with the active title";
            } else {
                EXPECT_EQ(changed, 0.0) << "the filter changed window " << i << ", which is not the active one";
            }
        }
        return active;
    }
};


// A panorama's stack and an intraoral in front of it (both open at the area's
// corner; the intraoral is the larger): the Window menu, a click, Ctrl+Tab,
// minimising and closing decide which is in front, and the filter always
// reaches that one.
TEST_F(ActiveDocument, TheWindowInFrontWithTheActiveTitleIsTheOneTheToolsChange)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    ASSERT_TRUE(viewer.OpenThumbnail(kStackThumbnail));
    const Rect stack = viewer.documentWindow;
    viewer.session.Key("o", {"ctrl"});
    ASSERT_TRUE(viewer.OpenThumbnail(kIntraoralThumbnail));
    const Rect intraoral = viewer.documentWindow;
    viewer.Save("both-open");
    // The intraoral covers the stack: where the stack lies, the one in front
    // shows; below it only the intraoral does.
    ASSERT_TRUE(intraoral.Contains({stack.x, stack.y}) &&
                intraoral.Contains({stack.x + stack.w - 1, stack.y + stack.h - 1}) && intraoral.h > stack.h + 120)
        << "the windows did not open one over the other: stack " << stack.x << "," << stack.y << " " << stack.w << "x"
        << stack.h << ", intraoral " << intraoral.x << "," << intraoral.y << " " << intraoral.w << "x" << intraoral.h;
    const Rect overlap = PictureOf(stack);
    const Rect below{intraoral.x + 8, stack.y + stack.h + 4, intraoral.w - 16,
                     intraoral.y + intraoral.h - stack.y - stack.h - 12};
    // The part of the intraoral's title bar right of the stack.
    const Rect intraoralTitle{stack.x + stack.w + 4, intraoral.y + 4, intraoral.w - stack.w - 110, 14};
    ASSERT_GT(intraoralTitle.w, 40);
    // The area under the intraoral, where a minimised window's caption lies.
    const Rect underneath{viewer.documentArea.x, intraoral.y + intraoral.h + 2, viewer.documentArea.w,
                          viewer.documentArea.y + viewer.documentArea.h - intraoral.y - intraoral.h - 4};

    enum Which { kStack = 0, kIntraoral = 1 };
    const char* const names[] = {"the stack", "the intraoral"};
    // Each window's picture where the stack lies, as it last showed in front.
    Shot last[2];
    last[kIntraoral] = viewer.session.WaitStable(overlap, 400);

    // Checks that `expected` is in front with the active title and alone is
    // changed by the filter.
    auto check = [&](Which expected, const std::string& step) {
        SCOPED_TRACE(step);
        viewer.ParkPointer();
        // The step's input taken and its drawing ended before the look.
        viewer.session.WaitDesktopIdle();
        viewer.session.WaitStable(viewer.documentArea, 400);
        viewer.Save(step);
        const Shot shown = viewer.session.Grab(overlap);
        // In front: the picture that shows where both windows lie, told by
        // which window's last picture it is closer to.
        if (!last[kStack].Empty()) {
            const double toStack = ChangedShare(shown, last[kStack], 24);
            const double toIntraoral = ChangedShare(shown, last[kIntraoral], 24);
            const Which front = toStack < toIntraoral ? kStack : kIntraoral;
            EXPECT_EQ(front, expected) << names[front] << " is in front";
        }
        if (!last[expected].Empty()) {
            EXPECT_LT(ChangedShare(shown, last[expected], 2), 0.002)
                << names[expected] << " changed while it was not in front";
        }
        const double titleBlue = BlueShare(viewer.session.Grab(TitleStrip(expected == kStack ? stack : intraoral)));
        EXPECT_GT(titleBlue, 0.3) << names[expected] << " does not show the active title";
        if (expected == kStack) {
            EXPECT_LT(BlueShare(viewer.session.Grab(intraoralTitle)), 0.05)
                << "the intraoral behind shows the active title";
        }
        if (!underneath.Empty()) {
            EXPECT_LT(BlueShare(viewer.session.Grab(underneath)), 0.01) << "a minimised window shows the active title";
        }
        EXPECT_TRUE(MainWindowActive());

        const Shot belowBefore = viewer.session.Grab(below);
        NoiseReduction(shown);
        viewer.Save(step + "-filtered");
        const Shot filtered = viewer.session.Grab(overlap);
        EXPECT_GT(ChangedShare(shown, filtered), 0.002) << "the filter did not change " << names[expected];
        const double belowChanged = ChangedShare(belowBefore, viewer.session.Grab(below));
        if (expected == kStack) {
            EXPECT_EQ(belowChanged, 0.0) << "the filter changed the intraoral behind the stack";
        } else {
            EXPECT_GT(belowChanged, 0.002) << "the filter did not change the intraoral";
        }
        last[expected] = filtered;
    };

    check(kIntraoral, "opened");

    // Window > the stack's entry (the first of the two, Up twice from the top).
    ASSERT_TRUE(viewer.Menu("w", {"Up", "Up", "Return"}));
    check(kStack, "window-menu");

    // A click into the intraoral where the stack does not cover it.
    viewer.session.Click({below.x + 40, below.y + below.h / 2});
    check(kIntraoral, "click");

    // Ctrl+Tab: the other window.
    viewer.session.Key("Tab", {"ctrl"});
    check(kStack, "ctrl-tab");

    // Minimising the stack in front (its title bar's left button): the
    // intraoral comes in front and is active.
    viewer.session.Click({stack.x + stack.w - 54, stack.y + 11});
    viewer.session.WaitUntil([&] { return BlueShare(viewer.session.Grab(intraoralTitle)) > 0.3; }, Session::kPatienceMs);
    check(kIntraoral, "minimised");

    // The Window menu's entry brings the stack back, in front and active.
    ASSERT_TRUE(viewer.Menu("w", {"Up", "Up", "Return"}));
    check(kStack, "restored");

    // Closing the stack (its title bar's close button; its changes are not
    // saved): the intraoral is in front and active.
    viewer.session.Click({stack.x + stack.w - 18, stack.y + 11});
    if (auto box = viewer.WaitForMessageBox(5000)) {
        viewer.Save("close-asks");
        viewer.ActivateBox(*box);
        viewer.session.Key("n", {"alt"});
        viewer.session.WaitWindowGone(box->title, Session::kPatienceMs);
    }
    last[kStack] = Shot();
    check(kIntraoral, "closed");
}

// The multilayer button splits the stack into windows of its own, which tile
// the area; the layer that showed keeps the activation. A click, the Window
// menu and Ctrl+Tab then move it, and the filter always reaches the window
// with the active title. Pressed again, the layers gather into the active
// window, which stays active.
TEST_F(ActiveDocument, SplitLayersAreActivatedAsTheyShow)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    ASSERT_TRUE(viewer.OpenThumbnail(kStackThumbnail));
    // Its layer in the middle of the five shows.
    constexpr int kLayers = 5, kShownLayer = 2;

    std::vector<Rect> buttons = viewer.ToolbarButtons();
    ASSERT_EQ(buttons.size(), ToolbarActions().size() - DisabledInThisEdition().size()) << viewer.Output();
    const std::size_t buttonCount = buttons.size();
    viewer.session.Click(buttons.back().Center());
    viewer.ParkPointer();
    // The split has ended when every layer's window fills its tile cell
    // (the shown layer's window moved to its cell last) and the other cells
    // show the background.
    const std::string splitCells = std::string(kLayers, 'W') +
        std::string(TileCells(viewer.documentArea, kLayers).size() - kLayers, '.');
    ASSERT_TRUE(viewer.AwaitCells("the layers tiled, cells " + splitCells, kLayers,
                                  [&](const std::string& cells) { return cells == splitCells; }));

    // The tiles of five windows in the area: rows and columns as the area's
    // proportions give them (the whole area but its bevel).
    const Rect client = viewer.documentArea.Inset(2);
    const int rows = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(client.h) * kLayers / client.w)));
    const int columns = static_cast<int>(std::ceil(static_cast<double>(kLayers) / rows));
    const int cellW = client.w / columns, cellH = client.h / rows;
    std::vector<Rect> tiles;
    for (int i = 0; i < kLayers; ++i) {
        tiles.push_back({client.x + (i % columns) * cellW, client.y + (i / columns) * cellH, cellW, cellH});
    }
    // Each tile shows a picture under a title.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_LT(UniformShare(viewer.session.Grab(PictureOf(tiles[i]))), 0.9) << "tile " << i << " shows no picture";
    }
    int active = FilterReachesTheActiveTile(tiles, kShownLayer, "split");

    // A click into another layer's window.
    const int clicked = active == 0 ? 1 : 0;
    viewer.session.Click(tiles[static_cast<std::size_t>(clicked)].Center());
    active = FilterReachesTheActiveTile(tiles, clicked, "split-click");

    // The Window menu's entries run from the back to the front: the last but
    // one is the window active before the click.
    ASSERT_TRUE(viewer.Menu("w", {"Up", "Up", "Return"}));
    active = FilterReachesTheActiveTile(tiles, kShownLayer, "split-window-menu");

    // Ctrl+Tab: some other layer, active as it shows.
    viewer.session.Key("Tab", {"ctrl"});
    const int cycled = FilterReachesTheActiveTile(tiles, -1, "split-ctrl-tab");
    EXPECT_NE(cycled, kShownLayer) << "Ctrl+Tab did not move the activation";

    // Gathered again (the multilayer button in the active window): one
    // window, active, the filter reaches it.
    ASSERT_TRUE(viewer.session.Await(
        "the toolbar's " + std::to_string(buttonCount) + " buttons",
        [&] { return (buttons = viewer.ToolbarButtons()).size() == buttonCount; },
        [&] { return std::to_string(buttons.size()) + " buttons"; }))
        << viewer.Output();
    viewer.session.Click(buttons.back().Center());
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.AwaitCells("the layers gathered into one window", kLayers, OneWindowInOneCell));
    const Rect gathered = viewer.DocumentBox();
    viewer.Save("gathered");
    ASSERT_FALSE(gathered.Empty());
    EXPECT_LT(gathered.w * gathered.h, client.w * client.h / 2) << "the layers did not gather into one window";
    FilterReachesTheActiveTile({gathered}, 0, "gathered");
}

// Restored from maximised (a double-click on its title bar), the main window
// keeps its title bar on the screen.
TEST_F(ActiveDocument, TheRestoredMainWindowKeepsItsTitleBarOnTheScreen)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    ASSERT_TRUE(viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains));
    viewer.session.Key("Escape");
    viewer.session.WaitWindowGone("Images", Session::kPatienceMs, Match::Contains);
    auto main = viewer.MainWindow();
    ASSERT_TRUE(main);
    const std::optional<Rect> maximised = viewer.session.FrameGeometry(main->id);
    ASSERT_TRUE(maximised);
    // Maximised at the start: the frame fills the screen.
    EXPECT_LE(maximised->y, 0);
    EXPECT_GE(maximised->w, viewer.session.ScreenWidth() - 2);
    // Twice: the second restore comes back to where the first one went.
    std::optional<Rect> firstRestored;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first restore" : "second restore");
        if (round > 0) {
            const std::optional<Rect> normal = viewer.session.FrameGeometry(main->id);
            ASSERT_TRUE(normal);
            viewer.session.DoubleClick({normal->x + normal->w / 2, normal->y + 8});
            ASSERT_TRUE(viewer.session.WaitUntil(
                [&] {
                    const std::optional<Rect> now = viewer.session.FrameGeometry(main->id);
                    return now && now->w >= viewer.session.ScreenWidth() - 2;
                },
                Session::kPatienceMs))
                << "the double-click on the title bar did not maximise the main window";
            viewer.session.WaitDesktopIdle();
        }
        const std::optional<Rect> full = viewer.session.FrameGeometry(main->id);
        ASSERT_TRUE(full);
        viewer.session.DoubleClick({full->x + full->w / 2, full->y + 8});
        std::optional<Rect> restored;
        ASSERT_TRUE(viewer.session.WaitUntil(
            [&] {
                restored = viewer.session.FrameGeometry(main->id);
                return restored && restored->w < viewer.session.ScreenWidth() - 100;
            },
            Session::kPatienceMs))
            << "the double-click on the title bar did not restore the main window";
        viewer.ParkPointer();
        // Settled: the same frame twice in a row.
        std::optional<Rect> previous;
        viewer.session.WaitUntil(
            [&] {
                previous = restored;
                viewer.session.Pause(150);
                restored = viewer.session.FrameGeometry(main->id);
                return restored && previous && restored->x == previous->x && restored->y == previous->y;
            },
            Session::kPatienceMs);
        ASSERT_TRUE(restored);
        viewer.Save(round == 0 ? "main-restored" : "main-restored-again");
        const std::optional<Rect> client = viewer.session.Geometry(main->id);
        ASSERT_TRUE(client);
        // The frame's title bar lies above the client area and on the screen.
        EXPECT_GE(restored->y, 0) << "the title bar lies above the screen (frame at " << restored->y << ")"
                                  << viewer.Output();
        EXPECT_GE(client->y - restored->y, 10) << "no title bar above the client area";
        EXPECT_GE(restored->x, 0);
        // The title bar shows: its row is not plain.
        const Shot title = viewer.session.Grab(
            {restored->x, std::max(0, restored->y), restored->w, client->y - std::max(0, restored->y)});
        EXPECT_LT(UniformShare(title), 0.98) << "no title bar on the screen";
        if (round == 0) {
            firstRestored = restored;
        } else {
            EXPECT_TRUE(restored->x == firstRestored->x && restored->y == firstRestored->y)
                << "restored at " << restored->x << "," << restored->y << ", the first time at " << firstRestored->x
                << "," << firstRestored->y;
        }
    }
}

}  // namespace

}  // namespace active_document_desktop_test

}  // namespace desktop
