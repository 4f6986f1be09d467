// With fit to view off, a click of the zoom tool zooms about the clicked
// point: the picture's point under the pointer stays under it, click after
// click, in and out. Judged from the screenshots alone: the picture after
// each click is matched against the one before it, enlarged (or reduced)
// about the clicked point moved by a few pixels either way; the best match
// must leave the clicked point within one pixel of the pointer.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace desktop;

namespace {

// Mean grey difference between after(anchorAfter + d) and
// before(anchorBefore + d / zoom) over a grid of offsets d that stay inside
// both shots; infinity when too few samples fit.
double EnlargedMismatch(const Shot& before, const Shot& after, Point anchorBefore, Point anchorAfter, double zoom)
{
    double sum = 0;
    long count = 0;
    for (int dy = -160; dy <= 160; dy += 5) {
        for (int dx = -240; dx <= 240; dx += 5) {
            const int ax = anchorAfter.x + dx;
            const int ay = anchorAfter.y + dy;
            const int bx = static_cast<int>(std::lround(anchorBefore.x + dx / zoom));
            const int by = static_cast<int>(std::lround(anchorBefore.y + dy / zoom));
            if (ax < 0 || ay < 0 || ax >= after.width || ay >= after.height || bx < 0 || by < 0 ||
                bx >= before.width || by >= before.height)
                continue;
            const std::uint8_t* a = after.Pixel(ax, ay);
            const std::uint8_t* b = before.Pixel(bx, by);
            sum += std::abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2])) / 3.0;
            ++count;
        }
    }
    return count < 200 ? std::numeric_limits<double>::infinity() : sum / count;
}

struct StepMatch {
    double mismatch = std::numeric_limits<double>::infinity();
    double zoom = 0;
    int dx = 0;  // where the clicked point went, from the pointer
    int dy = 0;
};

// The best match of the step over the zoom factors a click can make (in or
// out) and the clicked point's moves of up to five pixels.
StepMatch BestStep(const Shot& before, const Shot& after, Point click, bool in)
{
    StepMatch best;
    for (double zoom = in ? 1.02 : 0.5; zoom <= (in ? 2.0 : 0.98); zoom += 0.005) {
        for (int dy = -5; dy <= 5; ++dy) {
            for (int dx = -5; dx <= 5; ++dx) {
                const double m = EnlargedMismatch(before, after, click, {click.x + dx, click.y + dy}, zoom);
                if (m < best.mismatch)
                    best = {m, zoom, dx, dy};
            }
        }
    }
    return best;
}

}  // namespace

TEST(ZoomAnchorDesktop, ZoomClicksKeepTheClickedPointUnderThePointer)
{
    Viewer viewer;
    // A picture of a device's size (a 2900 x 1400 panorama), larger than its
    // window; fit to view off leaves it at the fitted zoom (about 66 %).
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.TurnFitToViewOff());
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    // Off the middle of the view, right and low: a zoom about the middle or
    // about the corner moves what is there far away.
    const Point pointer{image.x + image.w * 3 / 4, image.y + image.h * 2 / 3};
    const Point clicked{pointer.x - image.x, pointer.y - image.y};
    struct Step {
        int button;  // 1 zooms in, 3 out
        const char* name;
    };
    const Step steps[] = {{1, "in"}, {1, "in"}, {1, "in"}, {3, "out"}, {1, "in"}};
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "click " << index << " (" << step.name << ")");
        const Shot before = viewer.ImageShot();
        viewer.session.Click(pointer, step.button);
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, 500)) << "the click did not zoom";
        const Shot after = viewer.ImageShot();
        viewer.Save("zoom-anchor-click-" + std::to_string(index));
        const StepMatch best = BestStep(before, after, clicked, step.button == 1);
        std::printf("[ note     ] click %d (%s): zoom %.3f, the clicked point moved by %d,%d (mismatch %.1f)\n", index,
                    step.name, best.zoom, best.dx, best.dy, best.mismatch);
        EXPECT_LT(best.mismatch, 12.0) << "the picture after the click is no zoom of the one before it about a point "
                                          "near the pointer";
        EXPECT_LE(std::abs(best.dx), 1) << "the clicked point moved sideways by " << best.dx << " pixels";
        EXPECT_LE(std::abs(best.dy), 1) << "the clicked point moved up or down by " << best.dy << " pixels";
        ++index;
    }
}
