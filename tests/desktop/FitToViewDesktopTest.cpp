// Fit to view fits the whole window into the visible part of the document
// area: a panorama's window made tall and moved to the right edge while fit
// was off comes back, with fit on, whole and inside the area (its right part
// and title buttons are not cut off, the area needs no scrolling).

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace desktop;

TEST(FitToViewDesktop, TheFittedWindowStaysInsideTheVisibleArea)
{
    Viewer viewer;
    // A picture of a device's size (a 2900 x 1400 panorama).
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.TurnFitToViewOff());
    const Rect area = viewer.documentArea;
    // The bottom row of the area: plain background, unless a window sticks
    // out sideways and the area shows its horizontal scroll bar there. The
    // tool windows stand in the area's lower right corner: the row ends
    // before them (the scroll bar runs along the whole area).
    int rowRight = area.x + area.w - 36;
    for (const Rect& tool : viewer.ToolWindowFrames()) {
        if (tool.y + tool.h >= area.y + area.h - 12) {
            rowRight = std::min(rowRight, tool.x - 4);
        }
    }
    ASSERT_GT(rowRight - area.x, area.w / 3) << "the tool windows cover the area's bottom row";
    const Rect bottomRow{area.x + 4, area.y + area.h - 8, rowRight - area.x - 4, 2};
    auto scrollBarShows = [&] { return UniformShare(viewer.session.Grab(bottomRow)) < 0.9; };
    ASSERT_FALSE(scrollBarShows()) << "the area scrolls before anything happened";

    // Moved by its title bar past the right edge (only its left part is in
    // view) ...
    const Rect box = viewer.DocumentBox();
    const Point title{box.x + 60, box.y + 10};
    viewer.session.Drag(title, {area.x + area.w - 320, title.y}, 1, 20);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil(scrollBarShows, 5000)) << "the window does not stick out";
    // ... and made tall by its bottom edge.
    const int left = area.x + area.w - 320 - 60;
    viewer.session.Drag({left + 100, box.y + box.h - 2}, {left + 100, area.y + area.h - 40}, 1, 20);
    viewer.ParkPointer();
    viewer.Save("fit-tall-at-the-edge");

    // Fit to view on again.
    const auto fit = viewer.ToolbarButton("Fit to view");
    ASSERT_TRUE(fit);
    viewer.session.Click(fit->Center());
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return !viewer.ToolbarButton("Pan").has_value(); }, 5000);
    const bool inside = viewer.session.WaitUntil([&] { return !scrollBarShows(); }, 10000, 200);
    viewer.Save("fit-on-again");
    EXPECT_TRUE(inside) << "the fitted window runs past the area's edge (the area still scrolls)";
    const Rect fitted = viewer.DocumentBox();
    EXPECT_LT(fitted.x + fitted.w, area.x + area.w - 1) << "the fitted window runs past the area's right edge";
    EXPECT_LT(fitted.y + fitted.h, area.y + area.h - 1) << "the fitted window runs past the area's bottom edge";
    // The picture's shape: wider than high, as the panorama.
    EXPECT_GT(fitted.w, fitted.h) << "the window does not show the panorama's shape";
}
