// A maximised image window stays maximised under the Zoom tool: a click
// zooms the picture inside the window, and the window keeps covering the
// whole document area (no main-window background beside it).

#include "TomographySteps.h"
#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace desktop;

namespace {

// The share of the document area (the tool windows left out) that shows the
// main window's own background, a gradient of dark reds: none once an image
// window is maximised.
double BackgroundShare(Viewer& viewer)
{
    const Shot shot = viewer.AreaShot();
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    long background = 0, counted = 0;
    for (int y = 0; y < shot.height; y += 2) {
        for (int x = 0; x < shot.width; x += 2) {
            const Point at{shot.area.x + x, shot.area.y + y};
            if (std::any_of(tools.begin(), tools.end(), [&](const Rect& r) { return r.Contains(at); }))
                continue;
            const std::uint8_t* p = shot.Pixel(x, y);
            ++counted;
            if (p[0] > p[1] + 20 && p[0] > p[2] + 20 && p[1] < 40 && p[2] < 40)
                ++background;
        }
    }
    return counted ? static_cast<double>(background) / counted : 1.0;
}

bool CoversTheArea(Viewer& viewer, double& share)
{
    share = BackgroundShare(viewer);
    return share < 0.01;
}

TEST(MaximisedZoomDesktop, AZoomClickZoomsInsideTheMaximisedWindowAndKeepsItMaximised)
{
    // On a small screen the sample panorama, fitted to the maximised
    // window, is shown well below the largest zoom.
    Viewer viewer(1024, 768);
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;
    // Maximised by its title-bar button.
    Rect box;
    ASSERT_TRUE(MaximiseWindowAtAreaCorner(viewer, 80, box));
    double share = 0;
    viewer.session.WaitStable(area, 300);
    viewer.Save("maximised-zoom-maximised");
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return CoversTheArea(viewer, share); }, 20000, 200))
        << "the image window was not maximised: the background shows in " << share << " of the area" << viewer.Output();
    viewer.Save("maximised-zoom-before");

    // The Zoom tool; clicks on the picture.
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    viewer.documentWindow = area;
    const Point centre{area.x + area.w / 2, area.y + area.h / 2};
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(testing::Message() << "click " << click);
        const Shot before = viewer.AreaShot();
        viewer.session.Click(centre, 1);
        viewer.ParkPointer();
        EXPECT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, 2000)) << "the click did not zoom";
        viewer.session.WaitStable(area, 300);
        const bool covered = CoversTheArea(viewer, share);
        EXPECT_TRUE(covered) << "the maximised window shrank: the background shows in " << share << " of the area";
        if (!covered) {
            viewer.Save("maximised-zoom-shrank");
            break;
        }
    }
    viewer.Save("maximised-zoom-after");
}

}  // namespace
