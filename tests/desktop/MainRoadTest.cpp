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

// The bright part of the image region (the picture, not the grey around it).
Rect BrightBox(const Shot& shot)
{
    int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            if (p[0] > 250 && p[1] > 250 && p[2] > 250) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    return x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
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

TEST(MainRoad, ZoomToolZoomsInAndBackOut)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Shot first = viewer.ImageShot();
    // Diagnose > Zoom; a click zooms in where it is, the right button zooms out.
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    const Point at{image.x + 20, image.y + 15};
    viewer.session.Click(at, 1);
    viewer.ParkPointer();
    const Shot zoomed = viewer.ImageShot();
    viewer.Save("zoomed-in");
    EXPECT_GT(ChangedShare(first, zoomed), 0.02);
    EXPECT_GT(BrightBox(zoomed).w, BrightBox(first).w) << "the image did not grow";
    viewer.session.Click(at, 3);
    viewer.ParkPointer();
    const Shot back = viewer.ImageShot();
    viewer.Save("zoomed-out");
    EXPECT_GT(ChangedShare(zoomed, back), 0.02);
    EXPECT_LT(BrightBox(back).w, BrightBox(zoomed).w) << "the image did not shrink";
}

TEST(MainRoad, WheelZooms)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Shot first = viewer.ImageShot();
    const Rect image = viewer.ImageRect();
    viewer.session.Wheel({image.x + 20, image.y + 15}, 2);
    viewer.ParkPointer();
    const Shot up = viewer.ImageShot();
    viewer.Save("wheel-up");
    EXPECT_GT(ChangedShare(first, up), 0.02) << "the wheel did not zoom";
    viewer.session.Wheel({image.x + 20, image.y + 15}, -2);
    viewer.ParkPointer();
    const Shot down = viewer.ImageShot();
    viewer.Save("wheel-down");
    EXPECT_GT(ChangedShare(up, down), 0.02) << "the wheel did not zoom back";
}

TEST(MainRoad, PanMovesAZoomedImage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect image = viewer.ImageRect();
    const Point at{image.x + 20, image.y + 15};
    // Zoomed in until the picture is larger than the window.
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    for (int i = 0; i < 4; ++i) {
        viewer.session.Click(at, 1);
        viewer.session.Pause(150);
    }
    viewer.ParkPointer();
    const Shot zoomed = viewer.ImageShot();
    viewer.Save("zoomed");
    // Diagnose > Pan, then a drag to the left and up.
    ASSERT_TRUE(viewer.Menu("d", {"a"}));
    const Rect now = viewer.ImageRect();
    viewer.session.Drag(now.Center(), {now.Center().x - 60, now.Center().y - 30});
    viewer.ParkPointer();
    const Shot panned = viewer.ImageShot();
    viewer.Save("panned");
    EXPECT_GT(ChangedShare(zoomed, panned), 0.05) << "the drag with the pan tool moved nothing";
}

TEST(MainRoad, WindowLevelByMouseDrag)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    // Zoomed so that the drag has room on the picture.
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    viewer.session.Click({image.x + 20, image.y + 15}, 1);
    viewer.session.Click({image.x + 20, image.y + 15}, 1);
    viewer.ParkPointer();
    // Diagnose > Point, the tool that windows the image when dragged on it.
    ASSERT_TRUE(viewer.Menu("d", {"p"}));
    const Shot before = viewer.ImageShot();
    const Rect now = viewer.ImageRect();
    viewer.session.Drag(now.Center(), {now.Center().x + 80, now.Center().y - 60}, 1, 16);
    viewer.ParkPointer();
    const Shot after = viewer.ImageShot();
    viewer.Save("window-level");
    EXPECT_GT(ChangedShare(before, after), 0.10) << "window/level by mouse drag changed no pixel";
    EXPECT_GT(std::abs(MeanGray(after) - MeanGray(before)), 2.0) << "the image's brightness did not change";
}

TEST(MainRoad, MaximiseAndRestoreTheDocumentWindow)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    const Rect window = viewer.documentWindow;
    const Shot first = viewer.session.WaitStable(window);
    auto main = viewer.MainWindow();
    ASSERT_TRUE(main);
    // The menu bar row before, to find the buttons a maximised window puts there.
    // (the right half of the menu bar's row, at the top of the main window's client area)
    const Rect menuBar{main->geometry.x + main->geometry.w / 2, main->geometry.y, main->geometry.w / 2, 24};
    const Shot barBefore = viewer.session.WaitStable(menuBar);
    // The maximise button: the middle one of the three at the right end of
    // the window's title bar.
    viewer.session.Click({window.x + window.w - 36, window.y + 11});
    viewer.ParkPointer();
    const Shot area = viewer.AreaShot();
    viewer.Save("maximised");
    EXPECT_GT(ForeignShare(area), 0.9) << "the maximised document window does not fill the document area";
    EXPECT_LT(UniformShare(area), 0.9) << "the document area shows no image";
    // Restore: the maximised window's three buttons (minimise, restore,
    // close) sit at the right end of the menu bar; restore is the middle one.
    const Shot barAfter = viewer.session.WaitStable(menuBar);
    const Rect buttons = ChangedBox(barBefore, barAfter);
    ASSERT_FALSE(buttons.Empty()) << "no window buttons in the menu bar";
    viewer.Save("maximised-bar");
    viewer.session.Click(buttons.Center());
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return Equal(viewer.session.Grab(window), first); }, 3000);
    const Shot restored = viewer.session.WaitStable(window);
    viewer.Save("restored");
    EXPECT_EQ(CountDifferent(first, restored, 0), 0) << "the restored window is not as before";
}

TEST(MainRoad, OpenStackSeries)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(SampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    auto dialog = viewer.session.WaitForWindow("Images", 15000, Match::Contains);
    ASSERT_TRUE(dialog) << "no image dialog" << viewer.Output();
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, kSeriesFromEnd);
    viewer.Save("series-thumbnail");
    ASSERT_TRUE(viewer.OpenThumbnail(count - kSeriesFromEnd));
    const Shot window = viewer.session.WaitStable(viewer.documentWindow);
    viewer.Save("series-opened");
    EXPECT_LT(UniformShare(viewer.ImageShot()), 0.9) << "the series window shows no image";
    // Nothing came up to say it failed.
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up";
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
    viewer.session.WaitChange(first, 3000);
    const Shot filtered = viewer.ImageShot();
    viewer.Save("filtered");
    ASSERT_GT(CountDifferent(first, filtered, 0), 0) << "the filters changed nothing";
    // Diagnose > Restore original image.
    ASSERT_TRUE(viewer.Menu("d", {"r"}));
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return Equal(viewer.session.Grab(first.area), first); }, 3000);
    const Shot restored = viewer.ImageShot();
    viewer.Save("restored");
    EXPECT_EQ(CountDifferent(first, restored, 0), 0) << "restore original did not give back the pixels as opened";
    // Undo after restore: a screenshot to look at.
    ASSERT_TRUE(viewer.Menu("i", {"u"}));
    viewer.ParkPointer();
    viewer.ImageShot();
    viewer.Save("undo-after-restore");
}
