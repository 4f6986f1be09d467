// Fit to view fits the whole window into the visible part of the document
// area: a panorama's window made tall and moved to the right edge while fit
// was off comes back, with fit on, whole and inside the area (its right part
// and title buttons are not cut off, the area needs no scrolling); and the
// zoom tool's clicks on a fitted picture grow its window up to the area's
// edges and no further; the click that cannot grow it zooms the picture
// inside it.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace desktop;

namespace {

// The bottom row of the area: plain background, unless a window sticks out
// sideways and the area shows its horizontal scroll bar there. The tool
// windows stand in the area's lower right corner: the row ends before them
// (the scroll bar runs along the whole area).
std::optional<Rect> AreaBottomRow(Viewer& viewer)
{
    const Rect area = viewer.documentArea;
    int rowRight = area.x + area.w - 36;
    for (const Rect& tool : viewer.ToolWindowFrames()) {
        if (tool.y + tool.h >= area.y + area.h - 12) {
            rowRight = std::min(rowRight, tool.x - 4);
        }
    }
    if (rowRight - area.x <= area.w / 3)
        return std::nullopt;
    return Rect{area.x + 4, area.y + area.h - 8, rowRight - area.x - 4, 2};
}

}  // namespace

TEST(FitToViewDesktop, TheFittedWindowStaysInsideTheVisibleArea)
{
    Viewer viewer;
    // A picture of a device's size (a 2900 x 1400 panorama).
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.TurnFitToViewOff());
    const Rect area = viewer.documentArea;
    const std::optional<Rect> row = AreaBottomRow(viewer);
    ASSERT_TRUE(row) << "the tool windows cover the area's bottom row";
    const Rect bottomRow = *row;
    auto scrollBarShows = [&] { return UniformShare(viewer.session.Grab(bottomRow)) < 0.9; };
    ASSERT_FALSE(scrollBarShows()) << "the area scrolls before anything happened";

    // Moved by its title bar past the right edge (only its left part is in
    // view) ...
    const Rect box = viewer.DocumentBox();
    const Point title{box.x + 60, box.y + 10};
    viewer.session.Drag(title, {area.x + area.w - 320, title.y}, 1, 20);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil(scrollBarShows, Session::kPatienceMs)) << "the window does not stick out";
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
    viewer.session.WaitUntil([&] { return !viewer.ToolbarButton("Pan").has_value(); }, Session::kPatienceMs);
    const bool inside = viewer.session.WaitUntil([&] { return !scrollBarShows(); }, Session::kPatienceMs, 200);
    viewer.Save("fit-on-again");
    EXPECT_TRUE(inside) << "the fitted window runs past the area's edge (the area still scrolls)";
    const Rect fitted = viewer.DocumentBox();
    EXPECT_LT(fitted.x + fitted.w, area.x + area.w - 1) << "the fitted window runs past the area's right edge";
    EXPECT_LT(fitted.y + fitted.h, area.y + area.h - 1) << "the fitted window runs past the area's bottom edge";
    // The picture's shape: wider than high, as the panorama.
    EXPECT_GT(fitted.w, fitted.h) << "the window does not show the panorama's shape";
}

TEST(FitToViewDesktop, ZoomClicksGrowTheFittedWindowOnlyUpToTheAreasEdges)
{
    Viewer viewer;
    // A picture of a device's size (a 2900 x 1400 panorama), fitted into its
    // window as it opens.
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect area = viewer.documentArea;
    const std::optional<Rect> row = AreaBottomRow(viewer);
    ASSERT_TRUE(row) << "the tool windows cover the area's bottom row";
    // (A vertical scroll bar, or a window past the right edge, shows in the
    // document box checked below.)
    auto scrolls = [&] { return UniformShare(viewer.session.Grab(*row)) < 0.9; };
    viewer.Save("fit-zoom-start");
    ASSERT_FALSE(scrolls()) << "the area scrolls before anything happened";
    bool inside = false;
    int clicks = 0;
    for (; clicks < 14 && !inside; ++clicks) {
        SCOPED_TRACE(testing::Message() << "click " << clicks);
        // Into the middle of the window's picture.
        const Rect box = viewer.DocumentBox();
        ASSERT_FALSE(box.Empty()) << "the document window is gone";
        const Point middle{box.x + box.w / 2, box.y + 25 + (box.h - 25) / 2};
        const Shot before = viewer.AreaShot();
        viewer.session.Click(middle, 1);
        viewer.ParkPointer();
        // Each click changes the picture: the window grows, or, once it
        // cannot, the picture zooms inside it; no hint says it cannot.
        const bool changed = viewer.session.WaitChangeOrIdle(before, 200, 300);
        bool hinted = false;
        for (const Window& w : viewer.session.Popups())
            if (w.geometry.w > 20 && std::abs(w.geometry.y - middle.y) < 80)
                hinted = true;
        viewer.Save("fit-zoom-click-" + std::to_string(clicks));
        EXPECT_TRUE(changed) << "the click changed nothing";
        EXPECT_FALSE(hinted) << "a click said that the picture cannot be zoomed in more";
        const Rect now = viewer.DocumentBox();
        inside = now.x == box.x && now.y == box.y && now.w == box.w && now.h == box.h;
        EXPECT_FALSE(scrolls()) << "the area scrolls: the window runs past its edge";
        EXPECT_LT(now.x + now.w, area.x + area.w - 1) << "the window runs past the area's right edge";
        EXPECT_LT(now.y + now.h, area.y + area.h - 1) << "the window runs past the area's bottom edge";
        EXPECT_GE(now.x, area.x) << "the window's left part (its title) left the area";
        EXPECT_GE(now.y, area.y) << "the window's title bar left the area";
    }
    EXPECT_TRUE(inside) << "no click zoomed the picture inside the window (" << clicks << " clicks)";
    EXPECT_GT(clicks, 1) << "the first click already hit the limit";
}
