// A slot image of the full-mouth series window dragged out with the right
// button and dropped on the free document area: it leaves its slot and
// opens in a window of its own where it was dropped. Judged by screenshots.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <optional>

using namespace desktop;

TEST(SlotDropDesktop, ASlotImageDroppedOnTheFreeAreaOpensThere)
{
    Viewer viewer;
    // The "Series" row is the last: its thumbnail opens the series window.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"));
    ASSERT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    const Rect area = viewer.documentArea;
    const Rect series = viewer.documentWindow;

    // Room on the area beside the series window: move it right by its title
    // bar when it fills the area.
    auto freePoint = [&](const Rect& window) -> std::optional<Point> {
        const int left = window.x - area.x;
        const int right = area.x + area.w - (window.x + window.w);
        const int below = area.y + area.h - (window.y + window.h);
        if (left >= 120) return Point{area.x + left / 2, area.y + area.h / 2};
        if (right >= 120) return Point{area.x + area.w - right / 2, area.y + area.h / 2};
        if (below >= 120) return Point{area.x + area.w / 2, area.y + area.h - below / 2};
        return std::nullopt;
    };
    Rect window = series;
    viewer.Save("slot-drop-series");
    if (!freePoint(window)) {
        // The window follows its title bar: once the area has changed, it
        // lies that far to the right.
        const Shot still = viewer.AreaShot();
        const Point title{series.x + series.w / 3, series.y + 10};
        const int shift = area.w * 2 / 5;
        viewer.session.Drag(title, {title.x + shift, title.y}, 1, 20);
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitChange(still, Session::kPatienceMs, 10000)) << "the series window did not move"
                                                                    << viewer.Output();
        viewer.session.WaitStable(area, 300);
        viewer.Save("slot-drop-moved");
        window = {series.x + shift, series.y, series.w, series.h};
    }
    const std::optional<Point> drop = freePoint(window);
    ASSERT_TRUE(drop) << "no free place on the area" << viewer.Output();
    viewer.documentWindow = window;
    const Shot before = viewer.AreaShot();
    // The slot pictures' rows, below the series window's top eighth.
    const Shot shown = viewer.ImageShot();
    const std::optional<Point> slot = FirstSlotPicture(shown, {}, shown.height / 8);
    ASSERT_TRUE(slot) << "no slot picture found" << viewer.Output();
    viewer.Save("slot-drop-before");

    // The right button drags the slot image out onto the free area.
    viewer.session.Drag(*slot, *drop, 3, 24);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] {
            const Shot now = viewer.session.Grab(area);
            const Rect changed = ChangedBox(before, now, 24);
            return !changed.Empty() && changed.Contains(*drop) && changed.w > 100 && changed.h > 80;
        },
        Session::kPatienceMs))
        << "nothing opened at the drop point" << viewer.Output();
    const Shot after = viewer.AreaShot();
    viewer.Save("slot-drop-after");
    EXPECT_FALSE(viewer.WaitForMessageBox(500)) << "a message box came up" << viewer.Output();
    // A window showing the picture (not a plain fill) covers the drop point.
    const Rect changed = ChangedBox(before, after, 24);
    EXPECT_TRUE(changed.Contains(*drop));
    EXPECT_GT(changed.w, 200) << viewer.Output();
    EXPECT_GT(changed.h, 150) << viewer.Output();
    EXPECT_LT(UniformShare(after.Crop(changed)), 0.5);
}
