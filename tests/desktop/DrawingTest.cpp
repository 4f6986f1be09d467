// Drawing on an opened image as a user does: the length measurement of the
// Measure menu drawn with the mouse on the panorama, its line and label seen
// on the screen, and Undo taking it away again.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace desktop;

namespace {

// Whether the pixel at p (screen) differs between the shots by more than the
// tolerance in any channel, anywhere in its 3 x 3 neighbourhood.
bool ChangedNear(const Shot& a, const Shot& b, Point p, int tolerance)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = p.x + dx - a.area.x, y = p.y + dy - a.area.y;
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) {
                continue;
            }
            const std::uint8_t* pa = a.Pixel(x, y);
            const std::uint8_t* pb = b.Pixel(x, y);
            if (std::abs(pa[0] - pb[0]) > tolerance || std::abs(pa[1] - pb[1]) > tolerance ||
                std::abs(pa[2] - pb[2]) > tolerance) {
                return true;
            }
        }
    }
    return false;
}

double DistanceToSegment(double x, double y, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

}  // namespace

TEST(Drawing, LengthMeasuredWithTheMouseShowsAndUndoRemovesIt)
{
    // The device-sized panorama (it opens at 25 %, several hundred pixels wide).
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    const Shot before = viewer.ImageShot();
    const Rect r = viewer.ImageRect();
    const Point a{r.x + r.w / 4, r.y + r.h / 2}, b{r.x + r.w * 3 / 4, r.y + r.h / 2 + 40};
    // Measure > Length; a left click at each end.
    ASSERT_TRUE(viewer.Menu("m", {"l"}));
    viewer.session.Click(a);
    viewer.session.Pause(150);
    viewer.session.Click(b);
    viewer.ParkPointer();
    viewer.session.WaitChange(before, 3000, 50);
    const Shot drawn = viewer.ImageShot();
    viewer.Save("length-drawn");
    // The line: the pixels along it differ from before (its ends, where the
    // handles are, left out).
    int points = 0, on = 0;
    for (int i = 5; i <= 95; ++i) {
        const Point p{a.x + (b.x - a.x) * i / 100, a.y + (b.y - a.y) * i / 100};
        ++points;
        on += ChangedNear(before, drawn, p, 24);
    }
    EXPECT_GT(on, points * 8 / 10) << "the line does not show along the measured length (" << on << " of " << points
                                   << " points)";
    // The label: pixels changed away from the line and its ends.
    long away = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const double sx = drawn.area.x + x, sy = drawn.area.y + y;
            if (DistanceToSegment(sx, sy, a, b) <= 6 || std::hypot(sx - a.x, sy - a.y) <= 10 ||
                std::hypot(sx - b.x, sy - b.y) <= 10) {
                continue;
            }
            const std::uint8_t* p0 = before.Pixel(x, y);
            const std::uint8_t* p1 = drawn.Pixel(x, y);
            away += std::abs(p0[0] - p1[0]) > 24 || std::abs(p0[1] - p1[1]) > 24 || std::abs(p0[2] - p1[2]) > 24;
        }
    }
    EXPECT_GT(away, 30) << "no label next to the line";
    // Undo (Ctrl+Z) takes the measurement away: the picture as before.
    viewer.session.Key("z", {"ctrl"});
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return CountDifferent(viewer.session.Grab(before.area), before, 8) == 0; }, 3000);
    const Shot undone = viewer.ImageShot();
    viewer.Save("length-undone");
    EXPECT_EQ(CountDifferent(before, undone, 8), 0) << "Undo left the measurement on the picture";
}
