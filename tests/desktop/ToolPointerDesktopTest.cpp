// Each mouse tool shows its own pointer over the image as soon as it is
// chosen, whatever tool was chosen before: the pointer read from the X
// server (XFixes) after every switch between Point, Zoom, Pan and Length.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tool_pointer_desktop_test {

using namespace desktop;

namespace {

const std::string kPatient = SamplePatient();
constexpr int kPanorama = 0;

std::string Describe(const PointerShape& shape)
{
    std::ostringstream out;
    out << shape.width << "x" << shape.height << " hot " << shape.xhot << "," << shape.yhot;
    if (!shape.name.empty()) {
        out << " \"" << shape.name << "\"";
    }
    return out.str();
}

}  // namespace

TEST(ToolPointer, EveryToolShowsItsOwnPointerAfterEveryOtherTool)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), kPatient, kPanorama));
    // Pan is offered once the picture is not fitted to its window.
    ASSERT_TRUE(viewer.TurnFitToViewOff());
    const std::vector<std::string> tools = {"Point", "Zoom", "Pan", "Length"};
    std::map<std::string, Rect> buttons;
    for (const std::string& tool : tools) {
        auto button = viewer.ToolbarButton(tool);
        ASSERT_TRUE(button) << "no toolbar button \"" << tool << "\"" << viewer.Output();
        buttons[tool] = *button;
    }
    const Point over = viewer.ImageRect().Center();

    // Every ordered pair of the four tools once: 12 switches after the first
    // choice.
    const std::vector<std::string> walk = {"Point", "Zoom", "Pan", "Length", "Point", "Pan",   "Zoom",
                                           "Length", "Pan",  "Point", "Length", "Zoom", "Point"};
    std::map<std::string, PointerShape> first;
    std::map<std::string, std::string> firstAfter;
    int wrong = 0;
    std::ostringstream seen;
    for (std::size_t i = 0; i < walk.size(); ++i) {
        const std::string& tool = walk[i];
        viewer.session.Click(buttons[tool].Center());
        viewer.session.Move(over);
        ASSERT_TRUE(viewer.session.WaitInputTaken(200));
        auto shape = viewer.session.Pointer();
        ASSERT_TRUE(shape) << "the X server does not tell the pointer's shape";
        const std::string before = i == 0 ? std::string("the start") : walk[i - 1];
        seen << "\n  " << before << " -> " << tool << ": " << Describe(*shape);
        auto known = first.find(tool);
        if (known == first.end()) {
            first[tool] = *shape;
            firstAfter[tool] = before;
        } else if (!(known->second == *shape)) {
            ++wrong;
            seen << " (not the pointer it showed after " << firstAfter[tool] << ")";
        }
    }
    EXPECT_EQ(wrong, 0) << "switches after which a tool showed another pointer than before:" << seen.str();
    // The four tools' pointers are four different ones (Point the arrow,
    // Zoom the magnifier, Pan the four-way arrow, Length the pen and ruler).
    for (std::size_t a = 0; a < tools.size(); ++a) {
        for (std::size_t b = a + 1; b < tools.size(); ++b) {
            EXPECT_FALSE(first[tools[a]] == first[tools[b]])
                << tools[a] << " and " << tools[b] << " show the same pointer:" << seen.str();
        }
    }
}

}  // namespace tool_pointer_desktop_test
