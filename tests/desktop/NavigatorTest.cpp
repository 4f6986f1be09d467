// The navigator window as a user meets it: with a panorama open it shows the
// picture with the red rectangle of the part the document window shows;
// zoomed in, dragging that rectangle moves the document's view; the View
// menu hides and shows it; with the image closed it says "No image
// selected".

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace desktop;

namespace {

constexpr int kPanoramaIndex = 0;

// Pixels of the navigator's rectangle colour (pure red) in a shot, and
// their bounding box.
int RedPixels(const Shot& shot, Rect* box = nullptr)
{
    int count = 0, minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                ++count;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (box && count > 0) {
        *box = Rect{shot.area.x + minX, shot.area.y + minY, maxX - minX + 1, maxY - minY + 1};
    }
    return count;
}

double Changed(const Shot& a, const Shot& b)
{
    return a.Empty() ? 0.0 : static_cast<double>(CountDifferent(a, b, 8)) / (double(a.width) * a.height);
}

}  // namespace

TEST(Navigator, ShowsThePictureAndItsRectangleDragsTheViewAndEmptiesWhenClosed)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kPanoramaIndex));
    auto navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigator) << "the Navigator window does not show" << viewer.Output();
    viewer.ParkPointer();
    Shot picture = viewer.session.WaitStable(navigator->geometry);
    viewer.Save("navigator-panorama");
    EXPECT_LT(UniformShare(picture), 0.9) << "the navigator shows no picture";
    // The whole image is in view: the rectangle runs around the picture.
    Rect frame;
    ASSERT_GT(RedPixels(picture, &frame), 20) << "no rectangle in the navigator";

    // Fit to view off and zoomed in: the rectangle shrinks to the part shown.
    auto fit = viewer.ToolbarButton("Fit to view", {"Pan"});
    ASSERT_TRUE(fit) << "the toolbar's buttons are not as expected";
    viewer.session.Click(fit->Center());
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    for (int i = 0; i < 3; ++i) {
        viewer.session.Click(image.Center(), 1);
    }
    viewer.ParkPointer();
    navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigator);
    picture = viewer.session.WaitStable(navigator->geometry);
    Rect part;
    ASSERT_GT(RedPixels(picture, &part), 8) << "no rectangle after zooming in";
    EXPECT_LT(part.w * part.h, frame.w * frame.h * 3 / 4) << "the rectangle did not shrink with the zoom";
    viewer.Save("navigator-zoomed");

    // Dragging the rectangle moves the document's view.
    const Shot before = viewer.ImageShot();
    const Point grab = part.Center();
    viewer.session.Drag(grab, {grab.x + std::max(part.w / 2, 8), grab.y}, 1, 12);
    viewer.ParkPointer();
    const Shot after = viewer.ImageShot();
    viewer.Save("navigator-dragged");
    EXPECT_GT(Changed(before, after), 0.05) << "dragging the rectangle did not move the view";

    // View > Navigator hides the window and shows it again.
    ASSERT_TRUE(viewer.Menu("v", {"n"}));
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Navigator"); }, Session::kPatienceMs))
        << "the Navigator window stays";
    ASSERT_TRUE(viewer.Menu("v", {"n"}));
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return static_cast<bool>(viewer.ToolWindow("Navigator")); }, Session::kPatienceMs))
        << "the Navigator window does not come back";

    // Window > Close all (the third entry): the navigator has nothing to show.
    ASSERT_TRUE(viewer.Menu("w", {"Down", "Down", "Return"}));
    viewer.ParkPointer();
    navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigator);
    EXPECT_TRUE(viewer.session.WaitUntil(
        [&] { return RedPixels(viewer.session.WaitStable(navigator->geometry)) == 0; }, Session::kPatienceMs))
        << "the rectangle stays after the image closed";
    viewer.Save("navigator-empty");
    EXPECT_GT(UniformShare(viewer.session.WaitStable(navigator->geometry)), 0.8)
        << "the empty navigator is not plain";
}
