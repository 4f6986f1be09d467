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

// Measure > Length; a left click at each end.
testing::AssertionResult DrawLength(Viewer& viewer, Point a, Point b, const Shot& before)
{
    if (auto menu = viewer.Menu("m", {"l"}); !menu) {
        return menu;
    }
    viewer.session.Click(a);
    viewer.session.Pause(150);
    viewer.session.Click(b);
    viewer.ParkPointer();
    viewer.session.WaitChange(before, Session::kPatienceMs, 50);
    return testing::AssertionSuccess();
}

// The share of the points along a..b (its ends, where the handles are, left
// out) where the second shot differs from the first.
double ShareChangedAlong(const Shot& first, const Shot& second, Point a, Point b)
{
    int points = 0, on = 0;
    for (int i = 5; i <= 95; ++i) {
        const Point p{a.x + (b.x - a.x) * i / 100, a.y + (b.y - a.y) * i / 100};
        ++points;
        on += ChangedNear(first, second, p, 24);
    }
    return double(on) / points;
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
    ASSERT_TRUE(DrawLength(viewer, a, b, before));
    const Shot drawn = viewer.ImageShot();
    viewer.Save("length-drawn");
    EXPECT_GT(ShareChangedAlong(before, drawn, a, b), 0.8) << "the line does not show along the measured length";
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
    viewer.session.WaitUntil([&] { return CountDifferent(viewer.session.Grab(before.area), before, 8) == 0; },
                             Session::kPatienceMs);
    const Shot undone = viewer.ImageShot();
    viewer.Save("length-undone");
    EXPECT_EQ(CountDifferent(before, undone, 8), 0) << "Undo left the measurement on the picture";
}

TEST(Drawing, LengthDraggedWithThePointToolMovesAndLeavesNoTrace)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    const Shot before = viewer.ImageShot();
    const Rect r = viewer.ImageRect();
    const Point a{r.x + r.w / 4, r.y + r.h / 3}, b{r.x + r.w / 2, r.y + r.h / 3 + 30};
    ASSERT_TRUE(DrawLength(viewer, a, b, before));
    const Shot drawn = viewer.ImageShot();
    ASSERT_GT(ShareChangedAlong(before, drawn, a, b), 0.8) << "the length did not show";
    // Diagnose > Point; a click on the line selects it, a drag moves it
    // (away from the label in its middle, which is dragged on its own).
    ASSERT_TRUE(viewer.Menu("d", {"p"}));
    const Point middle{a.x + (b.x - a.x) * 3 / 10, a.y + (b.y - a.y) * 3 / 10};
    viewer.session.Click(middle);
    // Not so soon that the press makes a double click.
    viewer.session.Pause(700);
    const Point by{0, r.h / 4};
    viewer.session.Drag(middle, {middle.x + by.x, middle.y + by.y}, 1, 16);
    viewer.ParkPointer();
    // The drag is drawn as the pointer moves: the picture once the line
    // shows at its new place only (or the time is over).
    Shot moved;
    viewer.session.AwaitPicture(
        "the length at its new place only", r,
        [&](const Shot& shot) {
            return ShareChangedAlong(before, shot, {a.x + by.x, a.y + by.y}, {b.x + by.x, b.y + by.y}) > 0.8 &&
                   ShareChangedAlong(before, shot, a, b) < 0.05;
        },
        moved);
    viewer.Save("length-dragged");
    // The line shows at its new place, and its old place shows the picture
    // as it was before the line was drawn.
    EXPECT_GT(ShareChangedAlong(before, moved, {a.x + by.x, a.y + by.y}, {b.x + by.x, b.y + by.y}), 0.8)
        << "the length does not show where it was dragged to";
    EXPECT_LT(ShareChangedAlong(before, moved, a, b), 0.05) << "the dragged length left a trace at its old place";
}
