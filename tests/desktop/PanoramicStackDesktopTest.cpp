// A multilayer panorama (five layers of one exposure, each a panorama of its
// own tied to the others by their image group) as a user meets it: the image
// dialog shows the group as one thumbnail that counts its layers, a
// double-click opens one window for all five, the mouse wheel over the
// picture moves through the layers (the window's caption names each layer
// by its depth), and the Image control window windows the layer that shows,
// also after the layer has changed.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace desktop {

namespace {

// The patient of the device-sized samples with the multilayer panorama.
constexpr const char* kStackPatient = "Okafor";

double StackShotChange(const Shot& a, const Shot& b)
{
    return a.Empty() ? 0.0 : static_cast<double>(CountDifferent(a, b, 8)) / (static_cast<double>(a.width) * a.height);
}

// The height taken by the dark text beside a thumbnail (its date, time and
// further info lines): the info panel is the first column right of the
// picture whose lower quarter is light; from the first to the last row with
// dark pixels in the panel.
int StackInfoTextHeight(const Shot& dialog, const Rect& thumbnail)
{
    auto gray = [&](int x, int y) {
        const std::uint8_t* p = dialog.Pixel(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    };
    const int top = std::max(0, thumbnail.y - dialog.area.y);
    const int bottom = std::min(dialog.height, thumbnail.y + thumbnail.h - dialog.area.y);
    const int right = std::min(dialog.width, thumbnail.x + thumbnail.w + 60 - dialog.area.x);
    int panel = -1;
    for (int x = std::max(0, thumbnail.x + 20 - dialog.area.x); x < right && panel < 0; ++x) {
        bool light = true;
        for (int y = bottom - (bottom - top) / 4; y < bottom && light; ++y) {
            light = gray(x, y) > 190;
        }
        if (light) {
            panel = x;
        }
    }
    if (panel < 0) {
        return 0;
    }
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = panel; x < std::min(dialog.width, panel + 48); ++x) {
            if (gray(x, y) < 90) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The layers of the sample's multilayer panorama.
constexpr int kStackLayers = 5;

}  // namespace

class PanoramicStack : public testing::Test {
protected:
    Viewer viewer;

    // The caption of the stack window: its title bar left of the buttons.
    Rect CaptionRect() const
    {
        const Rect& w = viewer.documentWindow;
        return {w.x + 20, w.y + 3, std::min(w.w - 90, 420), 17};
    }
    // The picture once it differs from before (or the time is over) and is still.
    Shot ImageAfterChange(const Shot& before)
    {
        viewer.session.WaitChange(before, Session::kPatienceMs, 200);
        return viewer.ImageShot();
    }
    // One wheel notch over the picture; waits until the caption shows another layer.
    testing::AssertionResult WheelToNextLayer(int clicks, Shot& caption)
    {
        const Shot before = viewer.session.WaitStable(CaptionRect(), 300);
        viewer.session.Wheel(viewer.ImageRect().Center(), clicks);
        if (!viewer.session.WaitChange(before, Session::kPatienceMs, 20)) {
            viewer.Save("layer-did-not-change");
            return testing::AssertionFailure() << "the wheel did not change the layer's caption";
        }
        viewer.ParkPointer();
        caption = viewer.session.WaitStable(CaptionRect(), 300);
        return testing::AssertionSuccess();
    }
};

TEST_F(PanoramicStack, OneWindowForTheLayersWhoseCaptionAndWindowingFollowTheShownLayer)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kStackPatient));

    // The image dialog: the five layers are one thumbnail in the panorama
    // row, beside the intraoral; its info has one line more than the
    // intraoral's (the layer count).
    ASSERT_EQ(viewer.ThumbnailCount(), 2) << "the layers do not show as one thumbnail" << viewer.Output();
    auto dialog = viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(dialog);
    const std::vector<Rect> thumbs = viewer.ThumbnailRects();
    ASSERT_EQ(thumbs.size(), 2u);
    const Shot dialogShot = viewer.session.WaitStable(dialog->geometry, 600);
    viewer.Save("stack-thumbnail");
    const int stackInfo = StackInfoTextHeight(dialogShot, thumbs[0]);
    const int intraInfo = StackInfoTextHeight(dialogShot, thumbs[1]);
    EXPECT_GT(intraInfo, 20);
    EXPECT_GT(stackInfo, intraInfo + 8) << "the stack's thumbnail has no line for its layer count";

    // One double-click opens one window for the stack, at the middle layer.
    ASSERT_TRUE(viewer.OpenThumbnail(0));
    viewer.Save("stack-opened");
    // The navigator would cover part of the Image control window: View >
    // Navigator hides it.
    ASSERT_TRUE(viewer.Menu("v", {"n"}));
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Navigator"); }, Session::kPatienceMs));
    viewer.ParkPointer();

    std::vector<Shot> captions;
    captions.push_back(viewer.session.WaitStable(CaptionRect(), 300));
    const Shot middle = viewer.ImageShot();
    EXPECT_LT(UniformShare(middle), 0.9) << "the window shows no picture";

    // Down through the layers: each notch shows another picture under
    // another caption, until the last layer.
    Shot caption;
    ASSERT_TRUE(WheelToNextLayer(-1, caption));
    captions.push_back(caption);
    const Shot nextLayer = ImageAfterChange(middle);
    viewer.Save("stack-next-layer");
    EXPECT_GT(StackShotChange(middle, nextLayer), 0.05) << "the next layer shows the same picture";
    ASSERT_TRUE(WheelToNextLayer(-1, caption));
    captions.push_back(caption);
    // At the last layer another notch leaves the window as it is.
    viewer.session.Wheel(viewer.ImageRect().Center(), -1);
    viewer.ParkPointer();
    EXPECT_TRUE(Equal(viewer.session.WaitStable(CaptionRect(), 600), caption))
        << "the wheel went past the last layer";

    // Up to the first layer: five captions, all different.
    Shot secondLayerBefore;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WheelToNextLayer(1, caption)) << "notch " << i;
        captions.push_back(caption);
        if (i == 2) {
            secondLayerBefore = ImageAfterChange(middle);
        }
    }
    viewer.Save("stack-first-layer");
    // (captions: the middle layer, the two below it, back up through them to
    // the middle one, and the two above it.)
    ASSERT_EQ(captions.size(), 7u);
    const std::vector<Shot> distinctLayers = {captions[6], captions[5], captions[0], captions[1], captions[2]};
    EXPECT_TRUE(Equal(captions[3], captions[1]) && Equal(captions[4], captions[0]))
        << "up from the last layer does not come back the same way";
    for (std::size_t a = 0; a < distinctLayers.size(); ++a) {
        for (std::size_t b = a + 1; b < distinctLayers.size(); ++b) {
            EXPECT_GT(CountDifferent(distinctLayers[a], distinctLayers[b], 40), 4)
                << "layers " << a << " and " << b << " have the same caption";
        }
    }

    // The Image control window windows the first layer: a drag to the left
    // over its curve brightens the picture.
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "no Image control window" << viewer.Output();
    const Rect g = control->geometry;
    const Shot firstLayer = ImageAfterChange(secondLayerBefore);
    viewer.session.Drag({g.x + 150, g.y + 44}, {g.x + 40, g.y + 44}, 1, 16);
    viewer.ParkPointer();
    const Shot brighter = ImageAfterChange(firstLayer);
    viewer.Save("stack-windowed");
    EXPECT_GT(StackShotChange(firstLayer, brighter), 0.10) << "the Image control window did not reach the shown layer";
    EXPECT_GT(MeanGray(brighter), MeanGray(firstLayer) + 2.0) << "the shown layer did not get brighter";

    // The next layer down takes that windowing along: brighter than it was.
    ASSERT_TRUE(WheelToNextLayer(-1, caption));
    EXPECT_TRUE(Equal(caption, captions[5])) << "not the second layer";
    const Shot secondLayer = ImageAfterChange(brighter);
    EXPECT_GT(MeanGray(secondLayer), MeanGray(secondLayerBefore) + 2.0)
        << "the windowing stayed behind on the first layer";

    // And the Image control window now windows this layer: a drag up raises
    // its contrast.
    viewer.session.Drag({g.x + 85, g.y + 80}, {g.x + 85, g.y + 30}, 1, 16);
    viewer.ParkPointer();
    const Shot contrast = ImageAfterChange(secondLayer);
    viewer.Save("stack-second-layer-windowed");
    EXPECT_GT(StackShotChange(secondLayer, contrast), 0.05) << "the Image control window still windows the hidden layer";
}

// The multilayer button of the stack window puts each layer into a window of
// its own (the windows tile the area) and, pressed in one of them, gathers
// the layers back into that one window.
TEST_F(PanoramicStack, TheMultilayerButtonSplitsTheLayersIntoWindowsAndGathersThemAgain)
{
    ASSERT_TRUE(viewer.Start(RealisticSampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(kStackPatient));
    ASSERT_TRUE(viewer.OpenThumbnail(0));
    const double oneWindow = viewer.DocumentShare();
    viewer.Save("split-before");
    // The multilayer button: the toolbar's last button while a stack shows
    // (Pan is disabled while the image fits the view).
    std::vector<Rect> buttons = viewer.ToolbarButtons();
    ASSERT_EQ(buttons.size(), ToolbarActions().size() - DisabledInThisEdition().size()) << viewer.Output();
    const std::size_t buttonCount = buttons.size();
    viewer.session.Click(buttons.back().Center());
    viewer.ParkPointer();
    // The split makes the windows one after the other and takes no input
    // meanwhile; it has ended when each layer's window fills its tile cell
    // (the layer that stays moved to its cell last) and the other cells show
    // the background. A press before then would be handled after it.
    const std::string splitCells = std::string(kStackLayers, 'W') +
        std::string(TileCells(viewer.documentArea, kStackLayers).size() - kStackLayers, '.');
    ASSERT_TRUE(viewer.AwaitCells("the " + std::to_string(kStackLayers) + " layers tiled, cells " + splitCells,
                                  kStackLayers, [&](const std::string& cells) { return cells == splitCells; }));
    const double split = viewer.DocumentShare();
    EXPECT_GT(split, oneWindow + 0.05) << "the windows cover " << split << " of the area, one window " << oneWindow;
    viewer.Save("split-windows");

    // Pressed again (in the window that kept its layer, the active one): one
    // window again, once the toolbar's buttons are found as before.
    ASSERT_TRUE(viewer.session.Await(
        "the toolbar's " + std::to_string(buttonCount) + " buttons",
        [&] { return (buttons = viewer.ToolbarButtons()).size() == buttonCount; },
        [&] { return std::to_string(buttons.size()) + " buttons"; }))
        << viewer.Output();
    viewer.session.Click(buttons.back().Center());
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.AwaitCells("one window in one tile cell", kStackLayers, OneWindowInOneCell));
    const double gathered = viewer.DocumentShare();
    EXPECT_LT(gathered, split - 0.05) << "the windows still cover " << gathered << " of the area";
    viewer.Save("gathered-again");
    // The navigator still shows the picture of the window.
    auto navigator = viewer.ToolWindow("Navigator");
    ASSERT_TRUE(navigator) << "no Navigator window" << viewer.Output();
    double plain = 1;
    EXPECT_TRUE(viewer.session.WaitUntil(
        [&] {
            plain = UniformShare(viewer.session.WaitStable(navigator->geometry, 300));
            return plain < 0.8;
        },
        Session::kPatienceMs, 300))
        << "the navigator shows no picture (" << plain << " of it one colour)" << viewer.Output();
    EXPECT_FALSE(viewer.WaitForMessageBox(300)) << "a message box came up";
}

}  // namespace desktop
