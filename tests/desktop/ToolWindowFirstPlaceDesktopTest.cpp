// The tool windows' first places on screens of several sizes: once an image
// opens, the Image control window and the Navigator show side by side (or one
// above the other) inside the document area: neither covers the other, the
// status bar below the area or anything outside the screen.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace desktop;

namespace {

struct FirstPlaceScreenSize {
    int width;
    int height;
};

std::string DescribeFirstPlace(const Rect& r)
{
    std::ostringstream text;
    text << r.x << "," << r.y << " " << r.w << "x" << r.h;
    return text.str();
}

bool FirstPlaceInside(const Rect& inner, const Rect& outer, int tolerance)
{
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance &&
           inner.x + inner.w <= outer.x + outer.w + tolerance && inner.y + inner.h <= outer.y + outer.h + tolerance;
}

class ToolWindowFirstPlaceDesktop : public testing::TestWithParam<FirstPlaceScreenSize> {};


TEST_P(ToolWindowFirstPlaceDesktop, ToolWindowsOpenApartInsideTheDocumentArea)
{
    const FirstPlaceScreenSize size = GetParam();
    Viewer viewer(size.width, size.height);
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;
    ASSERT_FALSE(area.Empty());

    // Both windows show once the image is open; wait until their frames are
    // where the window manager keeps them.
    std::optional<Rect> control, navigator;
    const bool both = viewer.session.WaitUntil(
        [&] {
            auto c = viewer.ToolWindow("Image control");
            auto n = viewer.ToolWindow("Navigator");
            if (!c || !n) {
                return false;
            }
            control = viewer.session.FrameGeometry(c->id).value_or(c->geometry);
            navigator = viewer.session.FrameGeometry(n->id).value_or(n->geometry);
            return FirstPlaceInside(*control, area, 2) && FirstPlaceInside(*navigator, area, 2) &&
                   control->Intersect(*navigator).Empty();
        },
        Session::kPatienceMs);
    SavePng(viewer.session.GrabScreen(), "ToolWindowFirstPlaceDesktop-" + std::to_string(size.width) + "x" +
                                             std::to_string(size.height));
    ASSERT_TRUE(control && navigator) << "the tool windows did not show" << viewer.Output();
    const Rect screen{0, 0, size.width, size.height};
    for (const auto& [name, frame] : {std::pair{"Image control", *control}, std::pair{"Navigator", *navigator}}) {
        EXPECT_TRUE(FirstPlaceInside(frame, area, 2))
            << name << " at " << DescribeFirstPlace(frame) << " reaches out of the document area " << DescribeFirstPlace(area)
            << " (over the status bar or the toolbar)" << viewer.Output();
        EXPECT_TRUE(FirstPlaceInside(frame, screen, 0)) << name << " at " << DescribeFirstPlace(frame) << " is partly off the screen";
    }
    EXPECT_TRUE(control->Intersect(*navigator).Empty())
        << "the Image control window " << DescribeFirstPlace(*control) << " covers the Navigator " << DescribeFirstPlace(*navigator);
    EXPECT_TRUE(both);
}

INSTANTIATE_TEST_SUITE_P(Screens, ToolWindowFirstPlaceDesktop,
                         testing::Values(FirstPlaceScreenSize{1024, 768}, FirstPlaceScreenSize{1280, 800}, FirstPlaceScreenSize{1600, 1000}),
                         [](const testing::TestParamInfo<FirstPlaceScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
