// Undo of a filter, of a preset of the Image control window and of its
// automatic-brightness button ("A") gives back the view from before the
// step pixel for pixel.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace undo_steps_desktop_test {

using namespace desktop;

namespace {

const std::string kPatient = SamplePatient();
constexpr int kPanorama = 0;

struct UndoStep {
    const char* name;
    // Takes the step; the Image control window's geometry at hand.
    std::function<testing::AssertionResult(Viewer&, const Rect&)> take;
    // Whether the step changes the view (the "A" of a view that opened with
    // the automatic window shows the same).
    bool shows;
};

testing::AssertionResult ClickInControl(Viewer& viewer, const Rect& g, int x, int y)
{
    viewer.session.Click({g.x + x, g.y + y});
    return testing::AssertionSuccess();
}

const UndoStep kSteps[] = {
    // Diagnose > Noise Reduction.
    {"NoiseReduction", [](Viewer& v, const Rect&) { return v.Menu("d", {"n"}); }, true},
    // Diagnose > Sharpening > "Sharpen 1".
    {"Sharpen1", [](Viewer& v, const Rect&) { return v.Menu("d", {"s", "Return"}); }, true},
    // The Image control's preset buttons in its bottom row: "Log" (the
    // second) and "E2" (the fourth).
    {"LogarithmicPreset", [](Viewer& v, const Rect& g) { return ClickInControl(v, g, 2 + 38 + 18, 157); }, true},
    {"MediumEqualisationPreset", [](Viewer& v, const Rect& g) { return ClickInControl(v, g, 2 + 3 * 38 + 18, 157); },
     true},
    // The "A" left of the brightness bar.
    {"AutomaticBrightness", [](Viewer& v, const Rect& g) { return ClickInControl(v, g, 13, 100); }, false},
};

void PrintTo(const UndoStep& step, std::ostream* out) { *out << step.name; }

class UndoSteps : public testing::TestWithParam<UndoStep> {};

TEST_P(UndoSteps, CtrlZGivesTheViewBeforeTheStepBackExactly)
{
    const UndoStep& step = GetParam();
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "no Image control window" << viewer.Output();
    const Rect g = control->geometry;
    viewer.ParkPointer();
    const Shot first = viewer.ImageShot();
    const Shot controlFirst = viewer.session.WaitStable(g);
    viewer.Save(std::string("undo-step-first-") + step.name);

    ASSERT_TRUE(step.take(viewer, g)) << viewer.Output();
    viewer.ParkPointer();
    if (step.shows) {
        ASSERT_TRUE(viewer.session.WaitChange(first, Session::kPatienceMs, first.width * first.height / 100))
            << "the step did not change the view" << viewer.Output();
    } else {
        // The button shows itself pressed.
        ASSERT_TRUE(viewer.session.WaitChange(controlFirst, Session::kPatienceMs, 20))
            << "the Image control window did not take the click" << viewer.Output();
        ASSERT_TRUE(viewer.session.WaitInputTaken(300));
    }
    const Shot changed = viewer.ImageShot();
    viewer.Save(std::string("undo-step-changed-") + step.name);

    viewer.session.Key("z", {"ctrl"});
    viewer.ParkPointer();
    if (step.shows) {
        ASSERT_TRUE(viewer.session.WaitChange(changed, Session::kPatienceMs, changed.width * changed.height / 100))
            << "Ctrl+Z did not change the view back" << viewer.Output();
    } else {
        ASSERT_TRUE(viewer.session.WaitInputTaken(300));
    }
    const Shot undone = viewer.ImageShot();
    viewer.Save(std::string("undo-step-undone-") + step.name);
    ASSERT_EQ(undone.width, first.width);
    ASSERT_EQ(undone.height, first.height);
    EXPECT_EQ(CountDifferent(first, undone, 0), 0)
        << "pixels of the undone view differ from the view before the step (of " << first.width * first.height
        << ")" << viewer.Output();
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoSteps, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<UndoStep>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace undo_steps_desktop_test
