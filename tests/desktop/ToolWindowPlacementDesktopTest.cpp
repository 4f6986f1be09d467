// The tool windows stay where the user put them: the Image control window
// moved by its title bar comes back at that place after it was hidden and
// shown again, and the Navigator stays at its place when an image of another
// type opens.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace desktop;

namespace {

// The tool window's frame (title bar included) once it shows.
std::optional<Rect> FrameOf(Viewer& viewer, const std::string& title)
{
    auto window = viewer.ToolWindow(title);
    if (!window)
        return std::nullopt;
    return viewer.session.FrameGeometry(window->id).value_or(window->geometry);
}

bool Near(const Rect& a, const Rect& b) { return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2; }

// Drags the tool window by its title bar so that its frame's corner lands at
// the target; answers the frame where it came to rest.
std::optional<Rect> MoveToolWindow(Viewer& viewer, const std::string& title, Point target)
{
    const std::optional<Rect> frame = FrameOf(viewer, title);
    if (!frame)
        return std::nullopt;
    const Point grab{frame->x + 40, frame->y + 8};
    viewer.session.Drag(grab, {target.x + 40, target.y + 8}, 1, 20);
    viewer.ParkPointer();
    std::optional<Rect> now;
    viewer.session.WaitUntil(
        [&] {
            now = FrameOf(viewer, title);
            return now && std::abs(now->x - target.x) <= 30 && std::abs(now->y - target.y) <= 30;
        },
        5000);
    return now;
}

}  // namespace

TEST(ToolWindowPlacementDesktop, ToolWindowsStayWhereTheUserPutThem)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;

    // The Image control window, moved to the lower left of the area.
    const std::optional<Rect> control =
        MoveToolWindow(viewer, "Image control", {area.x + 60, area.y + area.h - 420});
    ASSERT_TRUE(control) << "the Image control window did not move" << viewer.Output();
    viewer.Save("tool-control-moved");
    // Hidden and shown again with its toolbar button: back at the same place.
    auto button = viewer.ToolbarButton("Image control", {"Pan"});
    ASSERT_TRUE(button) << "the toolbar's buttons are not as expected";
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Image control"); }, 5000))
        << "the Image control window did not hide";
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    std::optional<Rect> back;
    viewer.session.WaitUntil(
        [&] {
            back = FrameOf(viewer, "Image control");
            return back && Near(*back, *control);
        },
        5000);
    viewer.Save("tool-control-back");
    ASSERT_TRUE(back) << "the Image control window did not come back";
    EXPECT_TRUE(Near(*back, *control)) << "the Image control window came back at " << back->x << "," << back->y
                                       << ", not at " << control->x << "," << control->y;

    // The Navigator, moved to the lower right; then an intraoral opens.
    const std::optional<Rect> navigator =
        MoveToolWindow(viewer, "Navigator", {area.x + area.w - 420, area.y + area.h - 300});
    ASSERT_TRUE(navigator) << "the Navigator window did not move";
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    // The first intraoral (after the panorama's row).
    ASSERT_TRUE(viewer.OpenThumbnail(1));
    // Give the new image's navigator picture time to come; the place must hold.
    viewer.session.WaitStable(area, 400, 5000);
    const std::optional<Rect> after = FrameOf(viewer, "Navigator");
    viewer.Save("tool-navigator-after-another-image");
    ASSERT_TRUE(after) << "the Navigator window is gone";
    EXPECT_TRUE(Near(*after, *navigator)) << "the Navigator jumped to " << after->x << "," << after->y << " from "
                                          << navigator->x << "," << navigator->y << viewer.Output();
}
