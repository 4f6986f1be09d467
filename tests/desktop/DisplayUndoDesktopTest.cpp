// Undo of a display change in the Image control window gives the first view
// back pixel for pixel: its two bars and a drag in its curve.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

namespace display_undo_desktop_test {

using namespace desktop;

namespace {

const std::string kPatient = SamplePatient();
constexpr int kPanorama = 0;

struct BarDrag {
    const char* name;
    // Start and end of the drag, from the Image control window's geometry.
    Point (*from)(const Rect& g);
    Point (*to)(const Rect& g);
};

const BarDrag kDrags[] = {
    // The "A" bar below the histogram, from its middle to the right.
    {"a-bar", [](const Rect& g) { return Point{g.x + 98, g.y + 99}; },
     [](const Rect& g) { return Point{g.x + 140, g.y + 99}; }},
    // The vertical bar at the window's right, down.
    {"right-bar", [](const Rect& g) { return Point{g.x + g.w - 20, g.y + 71}; },
     [](const Rect& g) { return Point{g.x + g.w - 20, g.y + 97}; }},
    // The window's histogram and curve, dragged to the left.
    {"curve", [](const Rect& g) { return Point{g.x + 150, g.y + 44}; },
     [](const Rect& g) { return Point{g.x + 60, g.y + 44}; }},
};

class DisplayUndo : public testing::TestWithParam<BarDrag> {};

TEST_P(DisplayUndo, CtrlZGivesTheFirstViewBackExactly)
{
    const BarDrag& drag = GetParam();
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "no Image control window" << viewer.Output();
    const Rect g = control->geometry;
    viewer.ParkPointer();
    const Shot first = viewer.ImageShot();
    viewer.Save(std::string("undo-first-") + drag.name);

    viewer.session.Drag(drag.from(g), drag.to(g), 1, 16);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(first, Session::kPatienceMs, first.width * first.height / 50))
        << "the drag did not change the display" << viewer.Output();
    const Shot changed = viewer.ImageShot();
    viewer.Save(std::string("undo-changed-") + drag.name);

    viewer.session.Key("z", {"ctrl"});
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(changed, Session::kPatienceMs, changed.width * changed.height / 50))
        << "Ctrl+Z did not change the display back" << viewer.Output();
    const Shot undone = viewer.ImageShot();
    viewer.Save(std::string("undo-undone-") + drag.name);
    ASSERT_EQ(undone.width, first.width);
    ASSERT_EQ(undone.height, first.height);
    EXPECT_EQ(CountDifferent(first, undone, 0), 0) << "pixels of the undone display differ from the first view"
                                                   << viewer.Output();
}

INSTANTIATE_TEST_SUITE_P(Bars, DisplayUndo, testing::ValuesIn(kDrags),
                         [](const testing::TestParamInfo<BarDrag>& info) {
                             const std::string name = info.param.name;
                             return name == "curve" ? std::string("Curve")
                                    : name == "a-bar" ? std::string("ABar")
                                                      : std::string("RightBar");
                         });

}  // namespace

}  // namespace display_undo_desktop_test
