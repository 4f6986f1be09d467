// Every action reaches the window the user sees in front, and windows open
// where and how the user expects:
// - with one image window maximised, an image opened from the Images dialog
//   or a window chosen in the Window menu is maximised in its place, and the
//   close button at the right of the menu bar closes the window in front;
// - a full-mouth series opened from the Images dialog, and a slot's picture
//   opened in a window of its own from a series behind another window, come
//   to the front with the active (blue) title;
// - a click on a slot whose picture already has its window brings that
//   window to the front, open as it was;
// - a zoom click that cannot grow a fitted picture's window any more zooms
//   the picture inside the window.
// The document windows live inside the main window: which one is in front
// shows in the pixels where they overlap, which one is active in the blue of
// its title bar (a maximised window shows none: its buttons move into the
// menu bar).

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

namespace {

// The device-sized samples' patient with a panorama (the first thumbnail),
// ten intraorals and a full-mouth series of them (the last).
constexpr const char* kPatient = "Novak";
constexpr int kPanorama = 0;
constexpr int kIntraoral = 1;

// Share of a region's pixels in the blue of an active title bar (the
// inactive one is grey, the area's background dark red, pictures grey).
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

// The title bar of a document window whose frame is the rectangle: left of
// its three buttons.
Rect TitleStrip(const Rect& window) { return {window.x + 24, window.y + 4, std::max(0, window.w - 110), 14}; }

double ChangedShare(const Shot& a, const Shot& b, int tolerance = 24)
{
    return a.Empty() ? 1.0
                     : static_cast<double>(CountDifferent(a, b, tolerance)) / (static_cast<double>(a.width) * a.height);
}

// The share of the region that shows the main window's own background, a
// gradient of dark reds.
double BackgroundShare(const Shot& shot)
{
    long background = 0, counted = 0;
    for (int y = 0; y < shot.height; y += 2) {
        for (int x = 0; x < shot.width; x += 2) {
            const std::uint8_t* p = shot.Pixel(x, y);
            ++counted;
            background += p[0] > p[1] + 20 && p[0] > p[2] + 20 && p[1] < 40 && p[2] < 40;
        }
    }
    return counted ? static_cast<double>(background) / counted : 1.0;
}

class WindowFront : public testing::Test {
protected:
    Viewer viewer;

    // The left part of the document area, which the tool windows (at the
    // area's bottom right) never cover.
    Rect Left() const { return {viewer.documentArea.x, viewer.documentArea.y, 900, viewer.documentArea.h}; }

    // The area's top rows, where a window at its corner has its title bar.
    Rect AreaTop() const { return {viewer.documentArea.x, viewer.documentArea.y, 900, 24}; }

    // Once the desktop is idle, the left part as it stays.
    Shot Settled()
    {
        viewer.ParkPointer();
        viewer.session.WaitDesktopIdle();
        return viewer.session.WaitStable(Left(), 400);
    }

    // A window fills the left part without a title bar of its own: the one
    // in front is maximised.
    testing::AssertionResult MaximisedInFront(const Shot& left)
    {
        const double background = BackgroundShare(left);
        if (background > 0.01) {
            return testing::AssertionFailure() << "the area's background shows in " << background << " of it";
        }
        const double blue = BlueShare(viewer.session.Grab(AreaTop()));
        if (blue > 0.05) {
            return testing::AssertionFailure() << "a window's active title bar shows at the area's top (" << blue
                                               << " blue)";
        }
        return testing::AssertionSuccess();
    }

    // Waits until the left part differs from before (by a tenth of it) and
    // is still again; the picture then.
    testing::AssertionResult AwaitNewPicture(const std::string& what, const Shot& before, Shot& now)
    {
        const long tenth = static_cast<long>(before.width) * before.height / 10;
        if (!viewer.session.WaitChange(before, Session::kPatienceMs, tenth)) {
            viewer.Save(what + "-unchanged");
            return testing::AssertionFailure() << "waited for " << what << " to change the document area"
                                               << viewer.Output();
        }
        now = Settled();
        viewer.Save(what);
        return testing::AssertionSuccess();
    }
};

// A panorama maximised by its title-bar button; an intraoral opened from the
// Images dialog takes its place maximised; the Window menu brings the
// panorama back, maximised, and then the intraoral; the close button at the
// right of the menu bar closes the intraoral in front, and the panorama
// takes the place again.
TEST_F(WindowFront, WhileOneWindowIsMaximisedTheOneInFrontIsMaximisedAndTheMenuBarButtonsActOnIt)
{
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), kPatient, kPanorama));
    const Rect panorama = viewer.documentWindow;
    auto main = viewer.MainWindow();
    ASSERT_TRUE(main);
    // The menu bar's right end, where a maximised window's buttons show.
    const Rect menuEnd{main->geometry.x + main->geometry.w - 200, main->geometry.y, 200, 24};
    viewer.ParkPointer();
    const Shot plainMenu = viewer.session.WaitStable(menuEnd, 300);

    const Shot normal = Settled();
    viewer.session.Click({panorama.x + panorama.w - 35, panorama.y + 10});
    Shot maximisedPanorama;
    ASSERT_TRUE(AwaitNewPicture("panorama-maximised", normal, maximisedPanorama));
    ASSERT_TRUE(MaximisedInFront(maximisedPanorama)) << "the panorama was not maximised";
    const Rect buttons = ChangedBox(plainMenu, viewer.session.Grab(menuEnd), 24);
    ASSERT_GE(buttons.w, 30) << "no window buttons in the menu bar";
    // The three buttons side by side: the close button is the right one.
    const Point closeButton{buttons.x + buttons.w * 5 / 6, buttons.y + buttons.h / 2};

    viewer.session.Key("o", {"ctrl"});
    ASSERT_TRUE(viewer.OpenThumbnail(kIntraoral));
    Shot intraoral;
    ASSERT_TRUE(AwaitNewPicture("intraoral-opened", maximisedPanorama, intraoral));
    EXPECT_TRUE(MaximisedInFront(intraoral)) << "the intraoral opened over the maximised panorama is not maximised";

    // The Window menu's entries run from the back to the front: the last
    // but one is the panorama.
    ASSERT_TRUE(viewer.Menu("w", {"Up", "Up", "Return"}));
    Shot chosen;
    ASSERT_TRUE(AwaitNewPicture("panorama-chosen", intraoral, chosen));
    EXPECT_TRUE(MaximisedInFront(chosen)) << "the panorama chosen in the Window menu is not maximised";
    EXPECT_LT(ChangedShare(chosen, maximisedPanorama), 0.02) << "the panorama does not show as it did maximised";

    ASSERT_TRUE(viewer.Menu("w", {"Up", "Up", "Return"}));
    Shot chosenAgain;
    ASSERT_TRUE(AwaitNewPicture("intraoral-chosen", chosen, chosenAgain));
    EXPECT_TRUE(MaximisedInFront(chosenAgain)) << "the intraoral chosen in the Window menu is not maximised";
    EXPECT_LT(ChangedShare(chosenAgain, intraoral), 0.02) << "the intraoral does not show as it did maximised";

    // The X at the right of the menu bar closes the intraoral in front (its
    // picture is unchanged: no question), and the panorama takes the
    // maximised place again.
    viewer.session.Click(closeButton);
    Shot afterClose;
    ASSERT_TRUE(AwaitNewPicture("intraoral-closed", chosenAgain, afterClose));
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up";
    EXPECT_TRUE(MaximisedInFront(afterClose)) << "the window left after the close is not maximised";
    EXPECT_LT(ChangedShare(afterClose, maximisedPanorama), 0.02)
        << "the menu bar's close button did not close the intraoral in front of the panorama";
}

// A panorama is open and active; the full-mouth series opened from the
// Images dialog comes in front of it with the active title.
TEST_F(WindowFront, AFullMouthSeriesOpenedFromTheImagesDialogComesToTheFrontActive)
{
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), kPatient, kPanorama));
    const Rect panorama = viewer.documentWindow;
    const Rect picture{panorama.x + 8, panorama.y + 28, panorama.w - 16, panorama.h - 36};
    const Shot panoramaPicture = viewer.session.WaitStable(picture, 300);
    ASSERT_GT(BlueShare(viewer.session.Grab(TitleStrip(panorama))), 0.3) << "the panorama is not active";

    viewer.session.Key("o", {"ctrl"});
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, kIntraoral + 1) << viewer.Output();
    const Shot before = Settled();
    ASSERT_TRUE(viewer.OpenThumbnail(count - 1));
    Shot opened;
    ASSERT_TRUE(AwaitNewPicture("series-opened", before, opened));

    // Where the panorama lies, the series shows; the series' title (also
    // right of the panorama) is the active one.
    EXPECT_GT(ChangedShare(panoramaPicture, viewer.session.Grab(picture)), 0.5)
        << "the panorama is still in front of the series";
    const Rect seriesTitle{panorama.x + panorama.w + 10, panorama.y + 4, 400, 14};
    EXPECT_GT(BlueShare(viewer.session.Grab(seriesTitle)), 0.3) << "the series does not show the active title";
}

// The full-mouth series fills the area; a panorama opened from the Images
// dialog lies in front of it, active. A click on a slot picture beside the
// panorama opens the slot's picture in a window of its own, in front and
// active. With the series brought to the front again, a click on the same
// slot brings that window back to the front, as it was.
TEST_F(WindowFront, ASlotWindowComesToTheFrontWhenOpenedAndWhenItsSlotIsClickedAgain)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kPatient));
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, kIntraoral + 1) << viewer.Output();
    ASSERT_TRUE(viewer.OpenThumbnail(count - 1));
    const Rect series = viewer.documentWindow;
    const Rect area = viewer.documentArea;
    // Below the windows' title bars: what a window opened at the area's
    // corner changes there is its frame's extent.
    const Rect belowTitles{area.x, area.y + 30, 900, area.h - 30};
    // The window that opened at the corner since before: its frame.
    const auto openedAtCorner = [&](const Shot& before) {
        const Rect changed = ChangedBox(before, viewer.session.WaitStable(belowTitles, 300), 24);
        return Rect{area.x, area.y, changed.x + changed.w - area.x, changed.y + changed.h - area.y};
    };
    const Shot seriesAlone = (Settled(), viewer.session.WaitStable(belowTitles, 300));
    viewer.session.Key("o", {"ctrl"});
    ASSERT_TRUE(viewer.OpenThumbnail(kPanorama));
    Settled();
    // The panorama opened at the area's corner, over the series.
    const Rect panorama = openedAtCorner(seriesAlone);
    ASSERT_GT(panorama.w, 300);
    ASSERT_LT(panorama.w, 880) << "the panorama covers the series' slots";
    viewer.Save("panorama-over-series");
    ASSERT_GT(BlueShare(viewer.session.Grab(TitleStrip(panorama))), 0.3) << "the panorama is not active";
    const Rect seriesTitle{series.x + series.w - 400, series.y + 4, 250, 14};
    ASSERT_LT(BlueShare(viewer.session.Grab(seriesTitle)), 0.05) << "the series is active";

    // A slot picture right of the panorama: the first picture from the top
    // of the slots, well inside its slot.
    const Rect beside{panorama.x + panorama.w + 10, area.y + 30, area.x + area.w - panorama.x - panorama.w - 10,
                      area.h - 30};
    const Shot besideShot = viewer.session.WaitStable(beside, 300);
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const std::optional<Point> slotTop = FirstSlotPicture(besideShot, tools);
    ASSERT_TRUE(slotTop) << "no slot picture beside the panorama";
    const std::optional<Point> slot = FirstSlotPicture(besideShot, tools, slotTop->y - beside.y + 60);
    ASSERT_TRUE(slot) << "no slot picture beside the panorama";

    // The user works in the panorama first: a click into its picture (the
    // Point tool changes nothing) gives it the keyboard.
    viewer.session.Click({panorama.x + panorama.w / 2, panorama.y + panorama.h / 2});
    Settled();
    ASSERT_GT(BlueShare(viewer.session.Grab(TitleStrip(panorama))), 0.3) << "the panorama is not active";

    // The corner, where the new window opens over the panorama.
    const Rect corner{area.x + 8, area.y + 30, 600, 500};
    const Shot beforeSlot = viewer.session.WaitStable(corner, 300);
    const Shot panoramaOverSeries = viewer.session.WaitStable(belowTitles, 300);
    viewer.session.Click(*slot);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(beforeSlot, Session::kPatienceMs, 1000))
        << "the slot click changed nothing at the area's corner" << viewer.Output();
    Settled();
    viewer.Save("slot-opened");
    const Shot slotWindow = viewer.session.WaitStable(corner, 300);
    const Rect slotFrame = openedAtCorner(panoramaOverSeries);
    EXPECT_GT(BlueShare(viewer.session.Grab(TitleStrip(slotFrame))), 0.3)
        << "the slot's window does not show the active title";
    EXPECT_LT(BlueShare(viewer.session.Grab(seriesTitle)), 0.05) << "the series took the active title back";
    const double grey = [&] {
        long count = 0;
        for (int y = 0; y < slotWindow.height; y += 2) {
            for (int x = 0; x < slotWindow.width; x += 2) {
                count += IsSeriesTemplateGrey(slotWindow.Pixel(x, y));
            }
        }
        return static_cast<double>(count) * 4 / (static_cast<double>(slotWindow.width) * slotWindow.height);
    }();
    EXPECT_LT(grey, 0.2) << "the series' template shows at the corner: the slot's window is behind the series";

    // The series to the front (a click on its template above the slots),
    // then the same slot again.
    viewer.session.Click({area.x + area.w - 150, slotTop->y - 60});
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(slotWindow, Session::kPatienceMs, 1000))
        << "the series did not come to the front" << viewer.Output();
    Settled();
    viewer.Save("series-in-front");
    const Shot seriesInFront = viewer.session.WaitStable(corner, 300);
    ASSERT_GT(BlueShare(viewer.session.Grab(seriesTitle)), 0.3) << "the series is not active";

    viewer.session.Click(*slot);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(seriesInFront, Session::kPatienceMs, 1000))
        << "the click on the slot changed nothing at the area's corner" << viewer.Output();
    Settled();
    viewer.Save("slot-clicked-again");
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up";
    EXPECT_LT(ChangedShare(viewer.session.WaitStable(corner, 300), slotWindow), 0.02)
        << "the slot's window did not come back to the front as it was";
    EXPECT_GT(BlueShare(viewer.session.Grab(TitleStrip(slotFrame))), 0.3)
        << "the slot's window does not show the active title";
}

// Zoom clicks on a fitted intraoral grow its window to the area's bottom;
// the clicks after that zoom the picture inside the window, which keeps its
// size.
TEST_F(WindowFront, AZoomClickThatCannotGrowTheWindowZoomsThePictureInsideIt)
{
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), kPatient, kIntraoral));
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    Settled();
    Rect box = viewer.DocumentBox();
    ASSERT_FALSE(box.Empty());
    int inside = 0;
    for (int click = 1; click <= 8 && inside < 2; ++click) {
        SCOPED_TRACE(testing::Message() << "click " << click);
        const Rect before = box;
        // Clicked in the picture's middle; the picture is compared in its
        // upper left quarter, away from where a hint at the pointer would
        // show.
        const Rect quarter{before.x + 8, before.y + 30, before.w / 2 - 40, before.h / 2 - 40};
        const Shot picture = viewer.session.WaitStable(quarter, 300);
        viewer.session.Click({before.x + before.w / 2, before.y + before.h / 2});
        viewer.ParkPointer();
        const bool changed = viewer.session.WaitChangeOrIdle(picture, 500, 300);
        Settled();
        viewer.Save("zoom-click-" + std::to_string(click));
        box = viewer.DocumentBox();
        if (box.x == before.x && box.y == before.y && box.w == before.w && box.h == before.h) {
            ++inside;
            EXPECT_TRUE(changed) << "a zoom click on the window that cannot grow did not zoom its picture";
        } else {
            EXPECT_EQ(inside, 0) << "a zoom click changed the window after zooming inside it";
            EXPECT_LE(box.y + box.h, viewer.documentArea.y + viewer.documentArea.h + 1)
                << "the window grew beyond the area's bottom";
        }
    }
    EXPECT_EQ(inside, 2) << "the window never stopped growing";
}

}  // namespace
}  // namespace desktop
