// The full-mouth series as a user meets it: in the image dialog the "Series"
// row holds the patient's full-mouth series (its thumbnail is the last one);
// a double-click opens the series window, whose slots show the series'
// images where its capture template lays them out; a double-click on a slot
// image opens that image in a window of its own.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace desktop;

namespace {

// A stretch of one pixel row that shows a picture: at least 40 pixels that
// are not the template's grey, with real variation in them (not a plain
// slot fill).
struct Run {
    int from = 0;
    int to = 0;
};

std::vector<Run> PictureRuns(const Shot& shot, int y, const std::vector<Rect>& masks)
{
    std::vector<Run> runs;
    int start = -1;
    auto close = [&](int end) {
        if (start < 0) {
            return;
        }
        if (end - start >= 40) {
            double sum = 0, sum2 = 0;
            for (int x = start; x < end; ++x) {
                const double g = shot.Pixel(x, y)[1];
                sum += g;
                sum2 += g * g;
            }
            const double n = end - start;
            const double sd = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
            if (sd > 8.0) {
                runs.push_back({start, end});
            }
        }
        start = -1;
    };
    for (int x = 0; x < shot.width; ++x) {
        const Point p{shot.area.x + x, shot.area.y + y};
        const bool masked = std::any_of(masks.begin(), masks.end(), [&](const Rect& m) { return m.Contains(p); });
        if (masked || IsSeriesTemplateGrey(shot.Pixel(x, y))) {
            close(x);
        } else if (start < 0) {
            start = x;
        }
    }
    close(shot.width);
    return runs;
}

// The slot pictures the window shows: the most picture stretches found on
// one row in the upper half plus the most in the lower half (the slots lie
// in two rows); where is the middle of the first one of the upper half.
int CountSlotPictures(const Shot& shot, const std::vector<Rect>& masks, Point& firstSlot)
{
    int best[2] = {0, 0};
    for (int y = 0; y < shot.height; y += 3) {
        const std::vector<Run> runs = PictureRuns(shot, y, masks);
        const int half = y < shot.height / 2 ? 0 : 1;
        if (static_cast<int>(runs.size()) > best[half]) {
            best[half] = static_cast<int>(runs.size());
            if (half == 0) {
                firstSlot = {shot.area.x + (runs[0].from + runs[0].to) / 2, shot.area.y + y};
            }
        }
    }
    return best[0] + best[1];
}

}  // namespace

TEST(FullMouth, NovakSeriesOpensWithItsTenSlotsAndASlotOpensInItsOwnWindow)
{
    Viewer viewer;
    // The "Series" row is the last: its thumbnail opens the series window.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"));
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    // The series window fills the document area.
    EXPECT_GT(viewer.documentWindow.w, viewer.documentArea.w * 3 / 4) << viewer.Output();
    EXPECT_GT(viewer.documentWindow.h, viewer.documentArea.h * 3 / 4) << viewer.Output();

    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const Shot window = viewer.ImageShot();
    viewer.Save("fms-window");
    Point firstSlot{};
    const int slots = CountSlotPictures(window, tools, firstSlot);
    // Ten slots in two rows of five, each showing its intraoral image.
    EXPECT_GE(slots, 8) << "the series window shows " << slots << " slot pictures" << viewer.Output();
    ASSERT_GT(slots, 0);

    // A double-click on the first slot's image opens that image in a window
    // of its own over the series window.
    const Shot before = viewer.AreaShot();
    viewer.session.DoubleClick(firstSlot);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, 20000)) << "nothing opened" << viewer.Output();
    const Shot after = viewer.AreaShot();
    viewer.Save("fms-slot-opened");
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    const Rect changed = ChangedBox(before, after, 24);
    EXPECT_GT(changed.w, 200) << viewer.Output();
    EXPECT_GT(changed.h, 150) << viewer.Output();
    // The new window shows the slot's picture, larger than the slot showed it.
    EXPECT_LT(UniformShare(after.Crop(changed)), 0.5);
}

// The "Series" row shows the series' picture that the program's exporter
// wrote as its thumbnail file: the slots' pictures on the template's white,
// not a black square.
TEST(FullMouth, TheSeriesThumbnailShowsTheSeriesPicture)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient("Novak"));
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, 1) << viewer.Output();
    const std::vector<Rect> thumbs = viewer.ThumbnailRects();
    ASSERT_EQ(static_cast<int>(thumbs.size()), count);
    viewer.Save("series-thumbnail");
    const Shot thumb = viewer.session.Grab(thumbs.back().Inset(4));
    long dark = 0, white = 0, between = 0;
    for (int y = 0; y < thumb.height; ++y) {
        for (int x = 0; x < thumb.width; ++x) {
            const std::uint8_t* p = thumb.Pixel(x, y);
            const int g = (p[0] + p[1] + p[2]) / 3;
            dark += g < 30 ? 1 : 0;
            white += g > 245 ? 1 : 0;
            between += g >= 60 && g <= 200 ? 1 : 0;
        }
    }
    const long all = static_cast<long>(thumb.width) * thumb.height;
    ASSERT_GT(all, 3000);
    EXPECT_LT(dark * 2, all) << "the series thumbnail is black";
    EXPECT_GT(white * 5, all) << "no template around the slots";
    EXPECT_GT(between * 10, all) << "no slot pictures in the series thumbnail";
}

TEST(FullMouth, BundledSampleSeriesOfFourteenSlotsOpens)
{
    // The bundled folder's fourth patient: one exported series of fourteen
    // intraoral images in two rows of seven.
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(SampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient("Virtanen"));
    // The "Series" row is the last: its thumbnail, read from the export's
    // thumbnail file, may come after the intraoral row's.
    std::size_t shown = 0;
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] {
            shown = viewer.ThumbnailRects().size();
            return shown >= 4;
        },
        60000, 200))
        << "the image dialog shows " << shown << " thumbnails, not the intraoral row and the series" << viewer.Output();
    ASSERT_TRUE(viewer.OpenThumbnail(static_cast<int>(shown) - 1));
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const Shot window = viewer.ImageShot();
    viewer.Save("fms-window-14");
    Point firstSlot{};
    const int slots = CountSlotPictures(window, tools, firstSlot);
    EXPECT_GE(slots, 11) << "the series window shows " << slots << " slot pictures" << viewer.Output();
}
