// With fit to view off, a click of the zoom tool zooms about the clicked
// point: what was under the click moves to the middle of the view (as far as
// the picture's edges allow), not pushed out by a zoom about the image's
// corner. Judged from the two screenshots alone: the picture after the click
// is matched against the picture before it, enlarged and centred on the
// clicked point, and enlarged about the corner.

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

// Mean grey difference between after(x) and before((x + pan) / zoom), where
// the pan is what centring the clicked point gives, held inside the picture
// (the view cannot show beyond its edges).
double CentredMismatch(const Shot& before, const Shot& after, Point click, double zoom)
{
    auto panOf = [zoom](int p, int size) {
        const double wanted = p * zoom - size / 2.0;
        return std::clamp(wanted, 0.0, size * zoom - size);
    };
    const double panX = panOf(click.x, before.width);
    const double panY = panOf(click.y, before.height);
    double sum = 0;
    long count = 0;
    for (int y = 2; y < after.height - 2; y += 5) {
        for (int x = 2; x < after.width - 2; x += 5) {
            const int bx = static_cast<int>(std::lround((x + panX) / zoom));
            const int by = static_cast<int>(std::lround((y + panY) / zoom));
            if (bx < 0 || by < 0 || bx >= before.width || by >= before.height)
                continue;
            const std::uint8_t* a = after.Pixel(x, y);
            const std::uint8_t* b = before.Pixel(bx, by);
            sum += std::abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2])) / 3.0;
            ++count;
        }
    }
    return count < 200 ? std::numeric_limits<double>::infinity() : sum / count;
}

// The best mismatch over the zoom factors a step can have.
double BestMismatch(const Shot& before, const Shot& after, Point anchorBefore, Point anchorAfter, double* bestZoom)
{
    double best = std::numeric_limits<double>::infinity();
    for (double zoom = 1.02; zoom <= 4.0; zoom += 0.01) {
        const double m = EnlargedMismatch(before, after, anchorBefore, anchorAfter, zoom);
        if (m < best) {
            best = m;
            if (bestZoom)
                *bestZoom = zoom;
        }
    }
    return best;
}

}  // namespace

TEST(ZoomAnchorDesktop, AZoomClickKeepsTheClickedPointInView)
{
    Viewer viewer;
    // A picture of a device's size (a 2900 x 1400 panorama), larger than its window.
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    ASSERT_TRUE(viewer.TurnFitToViewOff());
    ASSERT_TRUE(viewer.Menu("d", {"z"}));
    const Rect image = viewer.ImageRect();
    // A click off the middle (right and low) of the whole picture: the
    // clicked point moves towards the middle as far as the picture's edges
    // let the view go.
    const Shot before = viewer.ImageShot();
    const Point offMiddle{image.x + image.w * 3 / 4, image.y + image.h * 2 / 3};
    viewer.session.Click(offMiddle, 1);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, 10000, 500)) << "the click did not zoom";
    const Shot after = viewer.ImageShot();
    viewer.Save("zoom-anchor-off-middle");
    const Point clicked{offMiddle.x - image.x, offMiddle.y - image.y};
    double centred = std::numeric_limits<double>::infinity(), zoomCentred = 0;
    for (double zoom = 1.02; zoom <= 4.0; zoom += 0.01) {
        const double m = CentredMismatch(before, after, clicked, zoom);
        if (m < centred) {
            centred = m;
            zoomCentred = zoom;
        }
    }
    double zoomCorner = 0;
    const double corner = BestMismatch(before, after, {0, 0}, {0, 0}, &zoomCorner);
    std::printf("[ note     ] centred on the click %.1f (zoom %.2f), about the corner %.1f (zoom %.2f)\n", centred,
                zoomCentred, corner, zoomCorner);
    EXPECT_LT(centred, corner * 0.7) << "the zoom went about the corner, not the clicked point";
    EXPECT_LT(centred, 12.0) << "the picture after the click is no enlargement centred on the clicked point";
}
