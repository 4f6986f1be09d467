// Repeated sharpening of a 12-bit panorama as a user does it: Diagnose >
// Sharpening > "Sharpen 1" pressed eight times. The picture keeps its
// brightness and its range of greys, the image control's sliders stay where
// they were (only the user moves them), and its histogram still shows bars.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace desktop;

namespace {

// Marchetti's panorama: the first thumbnail of the device-sized folder.
constexpr int kSharpenPanorama = 0;

struct GreyStats {
    double mean = 0;
    int low = 0;   // 2nd percentile
    int high = 0;  // 98th percentile
    long count = 0;
};

// Grey statistics of the shot's pixels outside the masks (tool windows).
GreyStats StatsOutside(const Shot& shot, const std::vector<Rect>& masks)
{
    std::array<long, 256> histogram{};
    GreyStats stats;
    double sum = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Point p{shot.area.x + x, shot.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); })) {
                continue;
            }
            const std::uint8_t* px = shot.Pixel(x, y);
            const int g = (px[0] + px[1] + px[2]) / 3;
            ++histogram[static_cast<std::size_t>(g)];
            sum += g;
            ++stats.count;
        }
    }
    if (stats.count == 0) {
        return stats;
    }
    stats.mean = sum / static_cast<double>(stats.count);
    long seen = 0;
    bool lowFound = false;
    for (int g = 0; g < 256; ++g) {
        seen += histogram[static_cast<std::size_t>(g)];
        if (!lowFound && seen * 50 >= stats.count) {
            stats.low = g;
            lowFound = true;
        }
        if (seen * 50 >= stats.count * 49) {
            stats.high = g;
            break;
        }
    }
    return stats;
}

// The image control's parts, in its client coordinates (its fixed layout):
// the contrast slider right of the histogram, the brightness slider below it.
Rect ClientPart(const Window& control, int x, int y, int w, int h)
{
    return {control.geometry.x + x, control.geometry.y + y, w, h};
}

}  // namespace

TEST(SharpenRange, EightSharpenPressesKeepThePanoramasGreysAndTheImageControlsSliders)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient("Marchetti"));
    ASSERT_TRUE(viewer.OpenThumbnail(kSharpenPanorama));
    // View > Navigator hides the navigator, which may lie over the image control.
    if (viewer.ToolWindow("Navigator")) {
        ASSERT_TRUE(viewer.Menu("v", {"n"}));
        ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Navigator"); }, Session::kPatienceMs));
    }
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "the Image control window does not show" << viewer.Output();
    viewer.ParkPointer();

    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const Rect sliders[] = {ClientPart(*control, 170, 24, 22, 85), ClientPart(*control, 25, 88, 147, 23)};
    const Shot image0 = viewer.ImageShot();
    const Shot contrast0 = viewer.session.WaitStable(sliders[0]);
    const Shot brightness0 = viewer.session.WaitStable(sliders[1]);
    viewer.Save("sharpen-before");
    const GreyStats before = StatsOutside(image0, tools);
    ASSERT_GT(before.count, 1000) << "the panorama is hidden";
    ASSERT_GT(before.high - before.low, 60) << "the panorama shows no range of greys";

    Shot last = image0;
    for (int press = 0; press < 8; ++press) {
        // Diagnose > Sharpening > the first entry, "Sharpen 1".
        ASSERT_TRUE(viewer.Menu("d", {"s", "Return"})) << "press " << press;
        viewer.ParkPointer();
        EXPECT_TRUE(viewer.session.WaitChange(last, Session::kPatienceMs)) << "press " << press << " changed nothing";
        last = viewer.session.WaitStable(image0.area, 300);
    }
    const Shot image8 = viewer.ImageShot();
    viewer.Save("sharpen-after-eight");
    const GreyStats after = StatsOutside(image8, tools);

    // Sharpening adds detail (and, pressed again and again, grain that the
    // filter clamps to the picture's own range); it does not darken the
    // picture nor squeeze its greys towards one end.
    EXPECT_GT(after.mean, before.mean - 12.0) << "mean grey " << before.mean << " -> " << after.mean;
    EXPECT_GE(after.high - after.low, (before.high - before.low) * 4 / 5)
        << "grey range " << before.low << ".." << before.high << " -> " << after.low << ".." << after.high;
    EXPECT_GT(after.high, before.high - 25) << "the bright greys are gone";
    EXPECT_LT(after.low, before.low + 25) << "the dark greys are gone";

    // The image control's histogram still shows the picture's greys: bars
    // over the darker half of its width, not one bar at its left end (the
    // sharpened pixels that the filter clamps pile up at the range's ends).
    const Shot histogram = viewer.session.WaitStable(ClientPart(*control, 2, 70, 80, 12));
    viewer.Save("sharpen-histogram");
    int columnsWithBars = 0;
    for (int x = 0; x < histogram.width; ++x) {
        int covered = 0;
        for (int y = 0; y < histogram.height; ++y) {
            const std::uint8_t* p = histogram.Pixel(x, y);
            covered += (p[0] + p[1] + p[2]) / 3 < 200 ? 1 : 0;
        }
        columnsWithBars += covered * 2 > histogram.height ? 1 : 0;
    }
    EXPECT_GT(columnsWithBars, histogram.width / 2) << "the histogram is empty but for " << columnsWithBars << " columns";

    // The sliders did not move by themselves.
    EXPECT_EQ(CountDifferent(contrast0, viewer.session.WaitStable(sliders[0]), 8), 0)
        << "the contrast slider moved";
    EXPECT_EQ(CountDifferent(brightness0, viewer.session.WaitStable(sliders[1]), 8), 0)
        << "the brightness slider moved";
}
