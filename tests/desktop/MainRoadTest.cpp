// The main road as a user walks it: start on the sample folder, find the
// patient in the search, open the patient, open an image from the image
// dialog, then work on the image with the mouse, the menus and the window's
// own buttons. Menu entries are reached by keyboard: Alt and the menu's
// underlined letter, then the entry's underlined letter (as the menus show
// them; see the screenshots). Buttons of a window's title bar are clicked
// where the screenshot shows them.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace main_road_test {

using namespace desktop;

namespace {

// The sample patient of the main road and the places of his thumbnails in
// the image dialog (reading order: the panorama row first, the series row
// after the intraoral row).
const std::string kPatient = SamplePatient();
constexpr int kPanorama = 0;
constexpr int kSeriesFromEnd = 1;  // the series is the last thumbnail

// Share of the image region that changed.
double ChangedShare(const Shot& a, const Shot& b)
{
    return a.Empty() ? 0.0 : static_cast<double>(CountDifferent(a, b, 8)) / (static_cast<double>(a.width) * a.height);
}

// Pixels outside the masks that differ between two shots of one region.
long DifferentOutside(const Shot& a, const Shot& b, const std::vector<Rect>& masks)
{
    if (a.width != b.width || a.height != b.height) {
        return static_cast<long>(a.width) * a.height;
    }
    long count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Point p{a.area.x + x, a.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); })) {
                continue;
            }
            const std::uint8_t* pa = a.Pixel(x, y);
            const std::uint8_t* pb = b.Pixel(x, y);
            count += std::abs(pa[0] - pb[0]) > 8 || std::abs(pa[1] - pb[1]) > 8 || std::abs(pa[2] - pb[2]) > 8;
        }
    }
    return count;
}

// Share of the pixels outside the masks that still show as before (the
// area's background where a window should cover it).
double UncoveredShare(const Shot& before, const Shot& after, const std::vector<Rect>& masks)
{
    if (before.width != after.width || before.height != after.height || before.Empty()) {
        return 1.0;
    }
    long same = 0, counted = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const Point p{before.area.x + x, before.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); })) {
                continue;
            }
            ++counted;
            const std::uint8_t* a = before.Pixel(x, y);
            const std::uint8_t* b = after.Pixel(x, y);
            same += std::abs(a[0] - b[0]) <= 4 && std::abs(a[1] - b[1]) <= 4 && std::abs(a[2] - b[2]) <= 4;
        }
    }
    return counted ? static_cast<double>(same) / counted : 1.0;
}

}  // namespace

TEST(MainRoad, SearchOpenPatientAndImage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    viewer.Save("opened");
    const Shot image = viewer.ImageShot();
    // The image shows: far from one plain colour.
    EXPECT_LT(UniformShare(image), 0.9);
}

TEST(MainRoad, ToolWindowsShowAtStartAndTheirTogglesHideAndShowThem)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    // Both tool windows are up once an image is open, each drawing something.
    for (const char* title : {"Image control", "Navigator"}) {
        auto w = viewer.ToolWindow(title);
        ASSERT_TRUE(w) << "the " << title << " window does not show" << viewer.Output();
        EXPECT_LT(UniformShare(viewer.session.WaitStable(w->geometry)), 0.9) << "the " << title << " window is empty";
    }
    viewer.Save("tool-windows");
    auto shown = [&](const char* title) { return static_cast<bool>(viewer.ToolWindow(title)); };
    // View > Image control and View > Navigator: the first use hides the
    // window, the second shows it again.
    const struct {
        const char* title;
        const char* key;
    } toggles[] = {{"Image control", "i"}, {"Navigator", "n"}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.title);
        ASSERT_TRUE(viewer.Menu("v", {t.key}));
        EXPECT_TRUE(viewer.session.WaitUntil([&] { return !shown(t.title); }, Session::kPatienceMs)) << "the window stays";
        viewer.Save(std::string("hidden-") + t.key);
        ASSERT_TRUE(viewer.Menu("v", {t.key}));
        EXPECT_TRUE(viewer.session.WaitUntil([&] { return shown(t.title); }, Session::kPatienceMs)) << "the window does not come back";
    }
    // The toolbar's "Image control" button does the same (Pan is disabled
    // while the image fits the view).
    auto button = viewer.ToolbarButton("Image control", {"Pan"});
    ASSERT_TRUE(button) << "the toolbar's buttons are not as expected";
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return !shown("Image control"); }, Session::kPatienceMs))
        << "the toolbar button does not hide the window";
    viewer.Save("hidden-by-toolbar");
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return shown("Image control"); }, Session::kPatienceMs))
        << "the toolbar button does not show the window again";
}

TEST(MainRoad, WindowLevelByMouseInTheImageControlWindow)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "no Image control window" << viewer.Output();
    const Rect g = control->geometry;
    // The histogram and curve fill the window's top left (about 170 x 88).
    const Shot before = viewer.ImageShot();
    const Shot curveBefore = viewer.session.WaitStable(g);
    // The navigator's picture follows the display's greys.
    auto navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigator) << "no Navigator window" << viewer.Output();
    const Rect n = navigator->geometry;
    // The navigator's greys once they show what is asked: it may follow the
    // display a moment after the display itself has settled (a busy machine
    // holds its repaint back longer than a still shot waits).
    const auto navigatorGrey = [&](const std::function<bool(double)>& shows) {
        double grey = MeanGray(viewer.session.WaitStable(n));
        viewer.session.WaitUntil(
            [&] {
                grey = MeanGray(viewer.session.WaitStable(n));
                return shows(grey);
            },
            Session::kPatienceMs, 100);
        return grey;
    };
    const double navigatorBefore = MeanGray(viewer.session.WaitStable(n));
    // Dragging left raises the brightness.
    viewer.session.Drag({g.x + 150, g.y + 44}, {g.x + 40, g.y + 44}, 1, 16);
    viewer.ParkPointer();
    const Shot brighter = viewer.ImageShot();
    viewer.Save("brightness");
    EXPECT_GT(ChangedShare(before, brighter), 0.10) << "the drag changed no pixel of the document window";
    EXPECT_GT(MeanGray(brighter), MeanGray(before) + 2.0) << "the image did not get brighter";
    EXPECT_GT(CountDifferent(curveBefore, viewer.session.WaitStable(g), 8), 20) << "the curve did not follow";
    const double navigatorBrighter = navigatorGrey([&](double grey) { return grey > navigatorBefore + 2.0; });
    EXPECT_GT(navigatorBrighter, navigatorBefore + 2.0) << "the navigator's picture did not get brighter";
    // Dragging back to the right lowers it again, in the navigator too.
    viewer.session.Drag({g.x + 40, g.y + 44}, {g.x + 150, g.y + 44}, 1, 16);
    viewer.ParkPointer();
    viewer.Save("brightness-back");
    EXPECT_LT(navigatorGrey([&](double grey) { return grey < navigatorBrighter - 2.0; }), navigatorBrighter - 2.0)
        << "the navigator's picture did not follow the image back";
    viewer.session.Drag({g.x + 150, g.y + 44}, {g.x + 40, g.y + 44}, 1, 16);
    viewer.ParkPointer();
    const Shot brighterAgain = viewer.ImageShot();
    EXPECT_LT(CountDifferent(brighter, brighterAgain, 8), brighter.width * brighter.height / 20)
        << "the image did not come back to its brighter greys";
    // The brightness slider at the window's right, down and up again: the
    // navigator's picture follows both ways.
    const double navigatorRaised = navigatorGrey([&](double grey) { return grey > navigatorBefore + 2.0; });
    viewer.session.Drag({g.x + g.w - 20, g.y + 71}, {g.x + g.w - 20, g.y + 100}, 1, 16);
    viewer.ParkPointer();
    viewer.Save("brightness-slider-down");
    const double navigatorLowered = navigatorGrey([&](double grey) { return grey < navigatorRaised - 2.0; });
    EXPECT_LT(navigatorLowered, navigatorRaised - 2.0) << "the navigator did not darken with the slider";
    viewer.session.Drag({g.x + g.w - 20, g.y + 100}, {g.x + g.w - 20, g.y + 71}, 1, 16);
    viewer.ParkPointer();
    viewer.Save("brightness-slider-up");
    EXPECT_GT(navigatorGrey([&](double grey) { return grey > navigatorLowered + 2.0; }), navigatorLowered + 2.0)
        << "the navigator's picture stayed dark when the slider raised the brightness again";
    // Each change of the display gives the navigator a new picture; its
    // window, inside the window manager's frame, keeps its size.
    auto navigatorAfter = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigatorAfter);
    const Rect m = navigatorAfter->geometry;
    EXPECT_TRUE(m.w == n.w && m.h == n.h) << "the navigator went from " << n.w << "x" << n.h << " to " << m.w << "x"
                                          << m.h;
    const Shot afterSlider = viewer.ImageShot();
    // Dragging up raises the contrast.
    viewer.session.Drag({g.x + 85, g.y + 80}, {g.x + 85, g.y + 30}, 1, 16);
    viewer.ParkPointer();
    const Shot contrast = viewer.ImageShot();
    viewer.Save("contrast");
    EXPECT_GT(ChangedShare(afterSlider, contrast), 0.05) << "the upward drag changed no pixel of the document window";
    // The drag of the point tool on the image selects or moves graphics: the
    // window/level stays. (A click on the document's title bar gives the
    // main window the keyboard back from the tool window.)
    viewer.session.Click({viewer.documentWindow.x + 40, viewer.documentWindow.y + 11});
    ASSERT_TRUE(viewer.Menu("d", {"p"}));
    const Rect image = viewer.ImageRect();
    viewer.session.Drag({image.x + image.w / 2, image.y + image.h / 2},
                        {image.x + image.w / 2 + 30, image.y + image.h / 2 - 20});
    viewer.ParkPointer();
    EXPECT_EQ(CountDifferent(contrast, viewer.ImageShot(), 8), 0) << "the point tool's drag changed the image";
}

TEST(MainRoad, ZoomWithFitToViewGrowsTheWindowUpToTheArea)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect first = viewer.documentWindow;
    // Diagnose > Zoom; a click zooms in where it is, the right button zooms out.
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    viewer.session.Click({first.x + 30, first.y + 40}, 1);
    viewer.session.Pause(300);
    viewer.session.Click({first.x + 30, first.y + 40}, 1);
    viewer.ParkPointer();
    // (The window keeps a least width for its title bar: the height tells.)
    Rect grown = viewer.DocumentBox();
    viewer.session.WaitUntil([&] { return (grown = viewer.DocumentBox()).h > first.h; }, Session::kPatienceMs, 100);
    viewer.Save("zoomed-in");
    EXPECT_GT(grown.h, first.h) << "the window did not grow";
    viewer.session.Click({grown.x + 30, grown.y + 40}, 3);
    viewer.ParkPointer();
    Rect shrunk = viewer.DocumentBox();
    viewer.session.WaitUntil([&] { return (shrunk = viewer.DocumentBox()).h < grown.h; }, Session::kPatienceMs, 100);
    viewer.Save("zoomed-out");
    EXPECT_LT(shrunk.h, grown.h) << "the window did not shrink";
    // The window's box once no hint shows (the zoom-limit hint may stand
    // beside it, at the parked pointer).
    auto hintShows = [&] {
        for (const Window& w : viewer.session.Popups())
            if (viewer.session.WindowType(w.id) == "TOOLTIP")
                return true;
        return false;
    };
    auto settledBox = [&] {
        viewer.session.WaitUntil([&] { return !hintShows(); }, Session::kPatienceMs);
        return viewer.DocumentBox();
    };
    // Zoomed in on and on, the window stops at the area's edge.
    Rect last = shrunk;
    for (int i = 0; i < 12; ++i) {
        const Shot before = viewer.AreaShot();
        viewer.session.Click({last.x + 30, last.y + 40}, 1);
        viewer.ParkPointer();
        // At the limit the hint shows instead of the window growing.
        bool limit = false;
        viewer.session.WaitUntil(
            [&] {
                limit = hintShows();
                return limit || CountDifferent(viewer.session.Grab(before.area), before, 8) > 200;
            },
            Session::kPatienceMs);
        const Rect now = settledBox();
        if (limit || (now.w == last.w && now.h == last.h)) {
            last = now;
            break;
        }
        last = now;
    }
    viewer.Save("zoomed-to-the-edge");
    const Rect area = viewer.documentArea;
    EXPECT_TRUE(last.x + last.w >= area.x + area.w - 4 || last.y + last.h >= area.y + area.h - 4)
        << "the window stopped growing before the area's edge";
    EXPECT_LE(last.x + last.w, area.x + area.w) << "the window grew past the area";
    EXPECT_LE(last.y + last.h, area.y + area.h) << "the window grew past the area";
    // One more click: the window stays (the picture zooms inside it, up to
    // the largest zoom: the scenarios of the device-sized pictures show it).
    viewer.session.Click({last.x + 30, last.y + 40}, 1);
    viewer.ParkPointer();
    viewer.session.WaitInputTaken(300);
    viewer.Save("fit-limit-click");
    const Rect after = settledBox();
    EXPECT_NEAR(after.w, last.w, 2) << "the window changed at the zoom limit";
    EXPECT_NEAR(after.h, last.h, 2) << "the window changed at the zoom limit";
}

TEST(MainRoad, FitOffZoomsInsideTheWindowAndPans)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    auto fit = viewer.ToolbarButton("Fit to view", {"Pan"});
    ASSERT_TRUE(fit) << "the toolbar's buttons are not as expected";
    viewer.session.Click(fit->Center());
    viewer.ParkPointer();
    // Pan is enabled now: every toolbar button is found.
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return viewer.ToolbarButton("Pan").has_value(); }, Session::kPatienceMs))
        << "Pan is not enabled with fit to view off";
    const Rect window = viewer.DocumentBox();
    const Shot first = viewer.ImageShot();
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    viewer.session.Click(image.Center(), 1);
    viewer.ParkPointer();
    const Shot zoomed = viewer.ImageShot();
    viewer.Save("fit-off-zoomed-in");
    EXPECT_GT(ChangedShare(first, zoomed), 0.05) << "the image did not zoom in";
    const Rect same = viewer.DocumentBox();
    EXPECT_EQ(same.w, window.w) << "the window changed its size with fit to view off";
    EXPECT_EQ(same.h, window.h) << "the window changed its size with fit to view off";
    viewer.session.Click(image.Center(), 3);
    viewer.ParkPointer();
    const Shot out = viewer.ImageShot();
    viewer.Save("fit-off-zoomed-out");
    EXPECT_GT(ChangedShare(zoomed, out), 0.05) << "the image did not zoom out";
    // Zoom-in has a limit: after enough clicks one more changes nothing.
    bool stopped = false;
    Shot last = out;
    for (int i = 0; i < 30 && !stopped; ++i) {
        viewer.session.Click(image.Center(), 1);
        viewer.ParkPointer();
        const Shot now = viewer.ImageShot();
        stopped = Equal(now, last);
        last = now;
    }
    viewer.Save("fit-off-zoom-limit");
    EXPECT_TRUE(stopped) << "zooming in never stopped";
    // Diagnose > Pan, then a drag to the left and up moves the picture.
    ASSERT_TRUE(viewer.Menu("d", {"a"}));
    viewer.session.Drag(image.Center(), {image.Center().x - 60, image.Center().y - 30});
    viewer.ParkPointer();
    const Shot panned = viewer.ImageShot();
    viewer.Save("panned");
    EXPECT_GT(ChangedShare(last, panned), 0.05) << "the drag with the pan tool moved nothing";
}

TEST(MainRoad, WheelScrollsTheAreaWhenAWindowSticksOut)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect window = viewer.documentWindow;
    const Rect area = viewer.documentArea;
    // Over a window that fits the area, the wheel changes nothing.
    const Rect image = viewer.ImageRect();
    const Shot quiet = viewer.AreaShot();
    viewer.session.Wheel(image.Center(), -2);
    viewer.ParkPointer();
    EXPECT_EQ(CountDifferent(quiet, viewer.AreaShot(), 8), 0) << "the wheel changed a window that fits the area";
    // The window dragged by its title bar until it sticks out at the bottom
    // right; the area shows scroll bars then. (The tool windows, windows of
    // their own, do not scroll: they are left out.)
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    viewer.session.Drag({window.x + 60, window.y + 11}, {area.x + area.w - 70, area.y + area.h - 50}, 1, 20);
    viewer.ParkPointer();
    const Shot moved = viewer.AreaShot();
    viewer.Save("sticks-out");
    ASSERT_GT(DifferentOutside(quiet, moved, tools), 1000) << "the window did not move";
    EXPECT_GT(CountDifferent(quiet.Crop(window), moved.Crop(window), 8), window.w * window.h / 2)
        << "the window is still at its place";
    // The wheel over the area scrolls it, and back.
    const Point over{area.x + area.w / 3, area.y + 60};
    viewer.session.Wheel(over, -3);
    viewer.ParkPointer();
    const Shot scrolled = viewer.AreaShot();
    viewer.Save("wheel-scrolled");
    EXPECT_GT(DifferentOutside(moved, scrolled, tools), 500) << "the wheel did not scroll the area";
    viewer.session.Wheel(over, 3);
    viewer.ParkPointer();
    EXPECT_EQ(DifferentOutside(moved, viewer.AreaShot(), tools), 0) << "the wheel back did not scroll back";
    // Shift and the wheel scroll sideways, and back.
    viewer.session.Wheel(over, -3, {"shift"});
    viewer.ParkPointer();
    const Shot sideways = viewer.AreaShot();
    viewer.Save("wheel-sideways");
    EXPECT_GT(DifferentOutside(moved, sideways, tools), 500) << "Shift and the wheel did not scroll the area";
    EXPECT_GT(DifferentOutside(scrolled, sideways, tools), 500) << "Shift and the wheel scrolled as the wheel alone";
    viewer.session.Wheel(over, 3, {"shift"});
    viewer.ParkPointer();
    EXPECT_EQ(DifferentOutside(moved, viewer.AreaShot(), tools), 0) << "Shift and the wheel back did not scroll back";
}

TEST(MainRoad, TileAndCascadeRefitTheWindow)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect first = viewer.documentWindow;
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    viewer.session.Click({first.x + 30, first.y + 40}, 1);
    viewer.ParkPointer();
    const Rect grown = viewer.DocumentBox();
    ASSERT_GT(grown.h, first.h) << "the zoom tool did not grow the window";
    // Ctrl+T tiles: one window is fitted to the area again.
    viewer.session.Key("t", {"ctrl"});
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { const Rect b = viewer.DocumentBox(); return b.w != grown.w || b.h != grown.h; },
                             Session::kPatienceMs, 100);
    const Rect tiled = viewer.DocumentBox();
    viewer.Save("tiled");
    EXPECT_TRUE(tiled.w != grown.w || tiled.h != grown.h) << "Ctrl+T did not refit the window";
    EXPECT_LT(UniformShare(viewer.ImageShot()), 0.9) << "the tiled window shows no image";
    // Grown again, Ctrl+G cascades: refitted too.
    viewer.session.Click({tiled.x + 30, tiled.y + 40}, 3);
    viewer.ParkPointer();
    const Rect changed = viewer.DocumentBox();
    viewer.session.Key("g", {"ctrl"});
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { const Rect b = viewer.DocumentBox(); return b.w != changed.w || b.h != changed.h; },
                             Session::kPatienceMs, 100);
    const Rect cascaded = viewer.DocumentBox();
    viewer.Save("cascaded");
    EXPECT_TRUE(cascaded.w != changed.w || cascaded.h != changed.h) << "Ctrl+G did not refit the window";
}

TEST(MainRoad, MaximiseAndRestoreTheDocumentWindow)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect window = viewer.documentWindow;
    const Shot first = viewer.session.WaitStable(window);
    auto main = viewer.MainWindow();
    ASSERT_TRUE(main);
    // The right half of the menu bar's row, where a maximised window puts its buttons.
    const Rect menuBar{main->geometry.x + main->geometry.w / 2, main->geometry.y, main->geometry.w / 2, 24};
    const Shot barBefore = viewer.session.WaitStable(menuBar);
    const Shot areaBefore = viewer.AreaShot();
    // The maximise button: the middle one of the three at the right end of
    // the window's title bar.
    viewer.session.Click({window.x + window.w - 34, window.y + 11});
    viewer.ParkPointer();
    std::vector<Rect> masks = viewer.ToolWindowFrames();
    masks.push_back(window);
    viewer.session.WaitUntil([&] { return UncoveredShare(areaBefore, viewer.session.Grab(areaBefore.area), masks) < 0.01; },
                             Session::kPatienceMs, 100);
    viewer.Save("maximised");
    EXPECT_LT(UncoveredShare(areaBefore, viewer.AreaShot(), masks), 0.01)
        << "the maximised document window does not fill the document area";
    EXPECT_LT(UniformShare(viewer.AreaShot()), 0.9) << "the document area shows no image";
    // Restore: the maximised window's three buttons (minimise, restore,
    // close) sit at the right end of the menu bar; restore is the middle one.
    const Shot barAfter = viewer.session.WaitStable(menuBar);
    const Rect buttons = ChangedBox(barBefore, barAfter);
    ASSERT_FALSE(buttons.Empty()) << "no window buttons in the menu bar";
    viewer.Save("maximised-bar");
    viewer.session.Click(buttons.Center());
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return Equal(viewer.session.Grab(window), first); }, Session::kPatienceMs);
    const Shot restored = viewer.session.WaitStable(window);
    viewer.Save("restored");
    EXPECT_EQ(CountDifferent(first, restored, 0), 0) << "the restored window is not as before";
}

TEST(MainRoad, MinimisedWindowStaysInTheWindowMenu)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect window = viewer.documentWindow;
    const Rect area = viewer.documentArea;
    const Shot first = viewer.session.WaitStable(window);
    // The minimise button: the left one of the three in the title bar.
    viewer.session.Click({window.x + window.w - 54, window.y + 11});
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return viewer.DocumentBox().y > area.y + area.h / 2; }, Session::kPatienceMs, 100);
    const Rect strip = viewer.DocumentBox();
    viewer.Save("minimised");
    EXPECT_GT(strip.y, area.y + area.h / 2) << "the minimised window is not a strip at the area's bottom";
    EXPECT_LT(strip.h, 60) << "the minimised window is not a caption strip";
    // Its entry in the Window menu ("1 ...") restores it.
    ASSERT_TRUE(viewer.Menu("w", {}));
    viewer.session.WaitDesktopIdle();
    viewer.Save("window-menu");
    // The window list follows the entries: Up from the first reaches it.
    viewer.session.Key("Up");
    viewer.session.Key("Return");
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return Equal(viewer.session.Grab(window), first); }, Session::kPatienceMs);
    const Shot back = viewer.session.WaitStable(window);
    viewer.Save("restored-from-menu");
    EXPECT_EQ(CountDifferent(first, back, 0), 0) << "the Window menu's entry did not bring the window back as it was";
}

// Light, colourless pixels (a scroll bar's groove and arrows) in a column band.
double ChromeShare(const Shot& shot)
{
    long count = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            count += hi - lo < 10 && lo > 150;
        }
    }
    return shot.Empty() ? 0.0 : static_cast<double>(count) / (static_cast<double>(shot.width) * shot.height);
}

TEST(MainRoad, OpenStackSeriesAndScrollItsLayers)
{
    // The multilayer panorama of the device-sized samples: it opens as one
    // stack window from the image dialog's panorama row.
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Okafor", kPanorama));
    viewer.Save("stack-opened");
    const Shot opened = viewer.ImageShot();
    EXPECT_LT(UniformShare(opened), 0.9) << "the stack window shows no image";
    // The toolbar shows the multilayer button for a stack window, pressed
    // (the layers are gathered): its last button (Pan is disabled while the
    // image fits the view).
    const std::vector<Rect> buttons = viewer.ToolbarButtons();
    ASSERT_EQ(buttons.size(), ToolbarActions().size() - DisabledInThisEdition().size())
        << "not the toolbar's buttons and the multilayer button" << viewer.Output();
    // The window holds the group's layers: a vertical layer scroll bar shows
    // at the right of the image.
    const int bar = 14;
    auto barShot = [&] {
        const Rect image = viewer.ImageRect();
        return viewer.session.Grab({image.x + image.w - bar, image.y + 2, bar, image.h - 4});
    };
    const bool shown = viewer.session.WaitUntil(
        [&] {
            if (const Rect now = viewer.DocumentBox(); now.w >= 40 && now.h >= 40) {
                viewer.documentWindow = now;
            }
            return ChromeShare(barShot()) > 0.6;
        },
        Session::kPatienceMs, 200);
    viewer.Save("stack-multilayer");
    ASSERT_TRUE(shown) << "the stack window shows no layer scroll bar" << viewer.Output();
    EXPECT_FALSE(viewer.WaitForMessageBox(300)) << "a message box came up";
    // An arrow of the scroll bar shows another layer: the picture left of the
    // bar changes. (Down first; at the last layer only Up moves.)
    const Rect image = viewer.ImageRect();
    const Rect picture{image.x, image.y, image.w - bar - 2, image.h};
    const Shot layer = viewer.session.WaitStable(picture);
    bool changed = false;
    for (const Point arrow : {Point{image.x + image.w - bar / 2, image.y + image.h - bar / 2},
                              Point{image.x + image.w - bar / 2, image.y + bar / 2}}) {
        viewer.session.Click(arrow);
        viewer.ParkPointer();
        if (viewer.session.WaitChange(layer, 3000, 200)) {
            changed = true;
            break;
        }
    }
    const Shot other = viewer.session.WaitStable(picture);
    viewer.Save("stack-other-layer");
    EXPECT_TRUE(changed) << "the layer scroll bar's arrows did not change the picture";
    EXPECT_GT(CountDifferent(layer, other, 8), 200) << "the other layer looks as the first";
    EXPECT_LT(UniformShare(other), 0.9) << "the other layer shows no image";
    // Nothing came up to say it failed.
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up";
}

TEST(MainRoad, FullMouthSeriesOpensItsWindow)
{
    // A double-click on a thumbnail of the "Series" row (the last one) opens
    // the full-mouth series window (FullMouthTest.cpp looks at its slots).
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(SampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, kSeriesFromEnd);
    ASSERT_TRUE(viewer.OpenThumbnail(count - kSeriesFromEnd));
    viewer.Save("full-mouth-window");
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    EXPECT_LT(UniformShare(viewer.ImageShot()), 0.98) << "the series window shows nothing";
}

TEST(MainRoad, RestoreOriginalGivesThePixelsAsOpened)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Shot first = viewer.ImageShot();
    // Diagnose > Noise Reduction, then Diagnose > Sharpening > its first filter.
    ASSERT_TRUE(viewer.Menu("d", {"n"}));
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.Menu("d", {"s", "Return"}));
    viewer.ParkPointer();
    viewer.session.WaitChange(first, Session::kPatienceMs);
    const Shot filtered = viewer.ImageShot();
    viewer.Save("filtered");
    ASSERT_GT(CountDifferent(first, filtered, 0), 0) << "the filters changed nothing";
    // Diagnose > Restore original image.
    ASSERT_TRUE(viewer.Menu("d", {"r"}));
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return Equal(viewer.session.Grab(first.area), first); }, Session::kPatienceMs);
    const Shot restored = viewer.ImageShot();
    viewer.Save("restored");
    EXPECT_EQ(CountDifferent(first, restored, 0), 0) << "restore original did not give back the pixels as opened";
    // Undo after restore gives back the filtered picture (up to one grey
    // level: the display's rounding of the same pixels), not the restored one.
    ASSERT_TRUE(viewer.Menu("i", {"u"}));
    viewer.ParkPointer();
    viewer.session.WaitChange(restored, Session::kPatienceMs);
    const Shot undone = viewer.ImageShot();
    viewer.Save("undo-after-restore");
    EXPECT_EQ(CountDifferent(filtered, undone, 1), 0) << "undo after restore did not give back the filtered picture";
    EXPECT_GT(CountDifferent(restored, undone, 1), 0) << "undo after restore left the restored picture";
}

}  // namespace main_road_test
