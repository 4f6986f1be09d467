// The image's own menu as a user opens it: with the point tool a right click
// on the picture of a single-image window or of a layer stack window opens
// it at the pointer, Shift+F10 and the menu key open it from the keyboard,
// its Info entry opens the image information; with the zoom tool a right
// click zooms out and opens no menu.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using namespace desktop;

namespace {

// The patient of the device-sized samples with the multilayer panorama.
constexpr const char* kStackPatient = "Okafor";

// The menu that opened, once it has its entries drawn.
std::optional<Window> WaitForMenu(Viewer& viewer, int timeoutMs)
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

// A menu of the image's entries: tall enough for the dozen rows it lists,
// and drawn (its rows' text, not one plain fill).
testing::AssertionResult LooksLikeTheImageMenu(Viewer& viewer, const Window& menu)
{
    const Shot shot = viewer.session.WaitStable(menu.geometry, 200, 10000);
    if (menu.geometry.h < 200)
        return testing::AssertionFailure() << "the menu is " << menu.geometry.h << " px high, too low for its entries";
    if (menu.geometry.w < 100)
        return testing::AssertionFailure() << "the menu is " << menu.geometry.w << " px wide";
    const double plain = UniformShare(shot);
    if (plain > 0.97)
        return testing::AssertionFailure() << "the menu shows no entries (" << plain << " of it is one colour)";
    return testing::AssertionSuccess();
}

// Closes the menu by Escape and waits until it is gone.
testing::AssertionResult CloseMenu(Viewer& viewer)
{
    viewer.session.Key(XK_Escape);
    if (!viewer.session.WaitUntil([&] { return viewer.Menus().empty(); }, 10000))
        return testing::AssertionFailure() << "Escape did not close the menu";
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
    std::optional<Window> menu = WaitForMenu(viewer, 10000);
    viewer.Save(label + "-popup-right-click");
    ASSERT_TRUE(menu) << "a right click on the picture opened no menu" << viewer.Output();
    EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
    EXPECT_LE(std::abs(menu->geometry.x - middle.x), 30) << "the menu is not at the pointer";
    EXPECT_LE(std::abs(menu->geometry.y - middle.y), 30) << "the menu is not at the pointer";
    ASSERT_TRUE(CloseMenu(viewer));

    // The keyboard: Shift+F10 and the menu key, the pointer away from the picture.
    viewer.ParkPointer();
    const KeyWay ways[] = {{"shift-f10", XK_F10, {"shift"}}, {"menu-key", XK_Menu, {}}};
    for (const KeyWay& way : ways) {
        SCOPED_TRACE(way.name);
        viewer.session.Key(way.keysym, way.modifiers);
        menu = WaitForMenu(viewer, 10000);
        viewer.Save(label + "-popup-" + way.name);
        ASSERT_TRUE(menu) << way.name << " opened no menu" << viewer.Output();
        EXPECT_TRUE(LooksLikeTheImageMenu(viewer, *menu));
        // From the keyboard, over the picture (the pointer is not on it).
        EXPECT_TRUE(image.Contains({menu->geometry.x, menu->geometry.y}))
            << "the menu opened at " << menu->geometry.x << "," << menu->geometry.y << ", outside the picture";
        // Only one menu opened.
        EXPECT_EQ(viewer.Menus().size(), 1u);
        ASSERT_TRUE(CloseMenu(viewer));
    }

    // Its Info entry opens the image information.
    viewer.session.Click(middle, 3);
    ASSERT_TRUE(WaitForMenu(viewer, 10000)) << viewer.Output();
    for (int i = 0; i < downsToInfo; ++i)
        viewer.session.Key(XK_Down);
    viewer.session.Key(XK_Return);
    auto info = viewer.session.WaitForWindow("Info", 10000, Match::Contains);
    viewer.Save(label + "-popup-info");
    ASSERT_TRUE(info) << "Info in the menu opened no information window" << viewer.Output();
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(info->title, 10000)) << "the information window stays";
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
    ASSERT_TRUE(viewer.session.WaitChange(before, 10000, 200)) << "the zoom tool's click changed nothing";
    viewer.session.WaitStable(viewer.documentArea, 300, 10000);
    const Rect grown = viewer.DocumentBox();
    viewer.Save("zoom-in-before-right-click");

    // The right click zooms out again and opens no menu.
    before = viewer.AreaShot();
    viewer.session.Click(grown.Center(), 3);
    // The zoom shows once the click was handled: a menu of the click would
    // have opened by then.
    const bool zoomed = viewer.session.WaitChange(before, 10000, 200);
    viewer.Save("zoom-right-click");
    EXPECT_TRUE(viewer.Menus().empty()) << "the right click opened a menu with the zoom tool";
    viewer.CloseMenus();
    viewer.ParkPointer();
    ASSERT_TRUE(zoomed) << "the right click did not zoom out" << viewer.Output();
    viewer.session.WaitStable(viewer.documentArea, 300, 10000);
    const Rect shrunk = viewer.DocumentBox();
    EXPECT_LT(shrunk.w * shrunk.h, grown.w * grown.h) << "the window did not shrink back";
}
