// The tomography windows open at the size the form manager gives them for
// their zoom (the reconstruction at 100 %, the projections at 33 %) and the
// view mode and matrix they show, within the document area, with room for
// their title: not as stamps of the area's default open size at its corner.

#include "TomographySteps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace desktop;

namespace {

struct VTWindow {
    const char* name;
    bool reconstruction;
    // The smallest client the window's pictures take at its zoom: the
    // sample's reconstruction shows a 2 x 2 matrix of 96 x 96 slices at
    // 100 %; its two 160 x 80 projections at 33 % take less than the room
    // the title needs, which the window then keeps.
    int minWidth;
    int minHeight;
};

void PrintTo(const VTWindow& w, std::ostream* out) { *out << w.name; }

class TomographyWindow : public testing::TestWithParam<VTWindow> {};

TEST_P(TomographyWindow, OpensAtTheSizeOfItsPicturesAtItsZoom)
{
    const VTWindow& which = GetParam();
    Viewer viewer;
    OfferTomographyRow(viewer);
    ASSERT_TRUE(OpenVTStudy(viewer, which.reconstruction));
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitDesktopIdle());
    const Rect box = WindowAtAreaCorner(viewer, 40);
    SavePng(viewer.session.GrabScreen(), std::string("vt-size-") + which.name);
    EXPECT_GE(box.w, which.minWidth) << "the window opened " << box.w << " x " << box.h << viewer.Output();
    EXPECT_GE(box.h, which.minHeight) << "the window opened " << box.w << " x " << box.h << viewer.Output();
    // It stays inside the document area.
    EXPECT_LE(box.x + box.w, viewer.documentArea.x + viewer.documentArea.w);
    EXPECT_LE(box.y + box.h, viewer.documentArea.y + viewer.documentArea.h);
    // The window shows its pictures: bright pixels of the slices or of the
    // projections' teeth inside it.
    const Shot window = viewer.session.WaitStable(box, 300);
    long bright = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint8_t* p = window.Pixel(x, y);
            bright += (p[0] + p[1] + p[2]) / 3 > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 200) << "the window shows no pictures" << viewer.Output();
}

const VTWindow kWindows[] = {{"Projection", false, 200, 100}, {"Reconstruction", true, 2 * 96, 2 * 96}};

INSTANTIATE_TEST_SUITE_P(Windows, TomographyWindow, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<VTWindow>& info) { return std::string(info.param.name); });

}  // namespace
