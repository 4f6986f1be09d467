// The image's own menu as a user opens it: with the point tool a right click
// on the picture of a single-image window or of a layer stack window opens
// it at the pointer, Shift+F10 and the menu key open it from the keyboard,
// its Info entry opens the image information; with the zoom tool a right
// click zooms out and opens no menu.

#include "TomographySteps.h"
#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using namespace desktop;

namespace {

// The patient of the device-sized samples with the multilayer panorama.
constexpr const char* kStackPatient = "Okafor";

// The menu that opened, once it has its entries drawn.
std::optional<Window> WaitForMenu(Viewer& viewer, int timeoutMs = Session::kPatienceMs)
{
    std::optional<Window> menu;
    viewer.session.WaitUntil(
        [&] {
            const std::vector<Window> menus = viewer.Menus();
            if (menus.empty())
                return false;
            menu = menus.front();
            return true;
        },
        timeoutMs);
    return menu;
}

// Share of the shot's pixels that are light (a menu's ground).
double LightShare(const Shot& shot)
{
    long light = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            light += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return shot.Empty() ? 0.0 : static_cast<double>(light) / (static_cast<double>(shot.width) * shot.height);
}

// A menu of the image's entries on screen: tall enough for the dozen rows it
// lists, its light ground drawn over the picture, and its rows' text on it.
testing::AssertionResult LooksLikeTheImageMenu(Viewer& viewer, const Window& menu)
{
    if (menu.geometry.h < 200)
        return testing::AssertionFailure() << "the menu is " << menu.geometry.h << " px high, too low for its entries";
    if (menu.geometry.w < 100)
        return testing::AssertionFailure() << "the menu is " << menu.geometry.w << " px wide";
    Shot shot;
    const bool drawn = viewer.session.WaitUntil(
        [&] {
            shot = viewer.session.Grab(menu.geometry);
            return LightShare(shot) > 0.6;
        },
        Session::kPatienceMs);
    if (!drawn)
        return testing::AssertionFailure() << "waited for the menu's light ground to be drawn; " << LightShare(shot)
                                           << " of it is light";
    const double plain = UniformShare(shot);
    if (plain > 0.97)
        return testing::AssertionFailure() << "the menu shows no entries (" << plain << " of it is one colour)";
    return testing::AssertionSuccess();
}

// Closes the menu by Escape and waits until it is gone.
testing::AssertionResult CloseMenu(Viewer& viewer)
{
    viewer.session.Key(XK_Escape);
    if (!viewer.session.WaitUntil([&] { return viewer.Menus().empty(); }, Session::kPatienceMs))
        return testing::AssertionFailure() << "waited for Escape to close the menu; "
                                           << viewer.session.ScreenReport();
    return testing::AssertionSuccess();
}

struct KeyWay {
    const char* name;
    unsigned long keysym;
    std::vector<std::string> modifiers;
};

// Each way of opening the menu, then Info from it: the entry that the given
// number of Down presses reaches (the window kinds' menus start differently).
void OpensByEveryWay(Viewer& viewer, const std::string& label, int downsToInfo)
{
    const Rect image = viewer.ImageRect();
    const Point middle = image.Center();

    // A right click at the middle of the picture opens the menu there.
    viewer.session.Click(middle, 3);
    std::optional<Window> menu = WaitForMenu(viewer);
    ASSERT_TRUE(menu) << "waited for a right click on the picture to open a menu; " << viewer.session.ScreenReport()
                      << viewer.Output();
    EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
    viewer.Save(label + "-popup-right-click");
    EXPECT_LE(std::abs(menu->geometry.x - middle.x), 30) << "the menu is not at the pointer";
    EXPECT_LE(std::abs(menu->geometry.y - middle.y), 30) << "the menu is not at the pointer";
    ASSERT_TRUE(CloseMenu(viewer));

    // The keyboard: Shift+F10 and the menu key, the pointer away from the picture.
    viewer.ParkPointer();
    const KeyWay ways[] = {{"shift-f10", XK_F10, {"shift"}}, {"menu-key", XK_Menu, {}}};
    for (const KeyWay& way : ways) {
        SCOPED_TRACE(way.name);
        viewer.session.Key(way.keysym, way.modifiers);
        menu = WaitForMenu(viewer);
        ASSERT_TRUE(menu) << "waited for " << way.name << " to open a menu; " << viewer.session.ScreenReport()
                          << viewer.Output();
        EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
        viewer.Save(label + "-popup-" + way.name);
        // From the keyboard, over the picture (the pointer is not on it).
        EXPECT_TRUE(image.Contains({menu->geometry.x, menu->geometry.y}))
            << "the menu opened at " << menu->geometry.x << "," << menu->geometry.y << ", outside the picture";
        // Only one menu opened.
        EXPECT_EQ(viewer.Menus().size(), 1u);
        ASSERT_TRUE(CloseMenu(viewer));
    }

    // Its Info entry opens the image information.
    viewer.session.Click(middle, 3);
    ASSERT_TRUE(WaitForMenu(viewer)) << "waited for a right click to open the menu again; "
                                     << viewer.session.ScreenReport() << viewer.Output();
    for (int i = 0; i < downsToInfo; ++i)
        viewer.session.Key(XK_Down);
    viewer.session.Key(XK_Return);
    auto info = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    viewer.Save(label + "-popup-info");
    ASSERT_TRUE(info) << "waited for Info in the menu to open the information window; "
                      << viewer.session.ScreenReport() << viewer.Output();
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(info->title, Session::kPatienceMs))
        << "waited for Escape to close the information window; " << viewer.session.ScreenReport();
}

// The tomography row of the image dialog is offered by the machine-wide
// switch for the maker's devices; the unknown patient's VT study is its last
// row, the projection series on its left, the reconstruction on its right.
testing::AssertionResult OpenTomographyWindow(Viewer& viewer, bool reconstruction)
{
    OfferTomographyRow(viewer);
    if (auto r = OpenVTStudy(viewer, reconstruction); !r)
        return r;
    viewer.ParkPointer();
    // The window opens at the area's top-left corner and is maximised by
    // its title-bar button, so that its cells are large.
    Rect box;
    if (auto maximised = MaximiseWindowAtAreaCorner(viewer, 80, box); !maximised)
        return maximised;
    // The window at its final place with its cells laid out and drawn.
    viewer.session.WaitDesktopIdle();
    viewer.session.WaitStable(viewer.documentArea, 300);
    viewer.documentWindow = viewer.documentArea;
    return testing::AssertionSuccess();
}

// A right click and Shift+F10 on a tomography window open its menu.
void TomographyMenuOpens(bool reconstruction)
{
    Viewer viewer;
    const std::string label = reconstruction ? "reconstruction" : "projection";
    ASSERT_TRUE(OpenTomographyWindow(viewer, reconstruction));
    // Into the first cell of the matrix.
    const Rect area = viewer.documentArea;
    const Point inside{area.x + area.w / 4, area.y + area.h / 4};
    viewer.session.Click(inside, 3);
    std::optional<Window> menu = WaitForMenu(viewer);
    ASSERT_TRUE(menu) << "waited for a right click on the " << label << " to open a menu; "
                      << viewer.session.ScreenReport() << viewer.Output();
    EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
    viewer.Save(label + "-popup-right-click");
    ASSERT_TRUE(CloseMenu(viewer));
    viewer.ParkPointer();
    viewer.session.Key(XK_F10, {"shift"});
    menu = WaitForMenu(viewer);
    ASSERT_TRUE(menu) << "waited for Shift+F10 to open a menu on the " << label << "; "
                      << viewer.session.ScreenReport() << viewer.Output();
    EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
    viewer.Save(label + "-popup-shift-f10");
    ASSERT_TRUE(CloseMenu(viewer));
}

}  // namespace

TEST(ImagePopupMenuDesktop, TheSingleImageWindowsMenuOpensByMouseAndKeyboard)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 1));
    // Copy To Clipboard, then Info.
    OpensByEveryWay(viewer, "single", 2);
}

TEST(ImagePopupMenuDesktop, TheStackWindowsMenuOpensByMouseAndKeyboard)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), kStackPatient, 0));
    // The layers' display mode, Copy To Clipboard, then Info.
    OpensByEveryWay(viewer, "stack", 3);
}

TEST(ImagePopupMenuDesktop, TheProjectionSeriesWindowsMenuOpens) { TomographyMenuOpens(false); }

TEST(ImagePopupMenuDesktop, TheReconstructionWindowsMenuOpens) { TomographyMenuOpens(true); }

TEST(ImagePopupMenuDesktop, WithTheZoomToolARightClickZoomsOutAndOpensNoMenu)
{
    Viewer viewer;
    // A device-sized panorama, fitted into its window as it opens.
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    viewer.ParkPointer();
    // A left click zooms in: the window grows.
    Rect box = viewer.DocumentBox();
    const Point middle{box.x + box.w / 2, box.y + 25 + (box.h - 25) / 2};
    Shot before = viewer.AreaShot();
    viewer.session.Click(middle, 1);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, 200))
        << "waited for the zoom tool's click to zoom in" << viewer.Output();
    viewer.session.WaitStable(viewer.documentArea, 300);
    const Rect grown = viewer.DocumentBox();
    viewer.Save("zoom-in-before-right-click");

    // The right click zooms out again and opens no menu.
    before = viewer.AreaShot();
    viewer.session.Click(grown.Center(), 3);
    // The zoom shows once the click was handled: a menu of the click would
    // have opened by then.
    const bool zoomed = viewer.session.WaitChange(before, Session::kPatienceMs, 200);
    viewer.Save("zoom-right-click");
    EXPECT_TRUE(viewer.Menus().empty()) << "the right click opened a menu with the zoom tool";
    viewer.CloseMenus();
    viewer.ParkPointer();
    ASSERT_TRUE(zoomed) << "waited for the right click to zoom out" << viewer.Output();
    viewer.session.WaitStable(viewer.documentArea, 300);
    const Rect shrunk = viewer.DocumentBox();
    EXPECT_LT(shrunk.w * shrunk.h, grown.w * grown.h) << "the window did not shrink back";
}
