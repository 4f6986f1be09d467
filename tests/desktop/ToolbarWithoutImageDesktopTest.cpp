// The toolbar as a user sees it around the last image window: with an image
// open its image buttons are enabled; once the last window is closed only the
// buttons that need no image stay enabled, as before any image was opened.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The sample patient's first intraoral picture (the panorama is first).
constexpr int kIntraoralThumbnail = 1;
// The toolbar buttons that need no image: "Open", "Open image", "Image
// control", "Point" (always offered) and the graphics drop-down.
constexpr std::size_t kButtonsWithoutImage = 5;

// Opens the sample patient's intraoral and waits until its image buttons are
// enabled; withImage receives the number of enabled buttons.
testing::AssertionResult OpenIntraoralWithItsButtons(Viewer& viewer, std::size_t& withImage)
{
    if (auto opened = viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kIntraoralThumbnail); !opened)
        return opened;
    withImage = 0;
    const bool enabled = viewer.session.WaitUntil(
        [&] {
            withImage = viewer.ToolbarButtons().size();
            return withImage > kButtonsWithoutImage + 4;
        },
        Session::kPatienceMs);
    if (!enabled)
        return testing::AssertionFailure()
               << "the image buttons are not enabled with an image open: " << withImage << viewer.Output();
    return testing::AssertionSuccess();
}

}  // namespace

TEST(ToolbarWithoutImage, ImageButtonsAreDisabledOnceTheLastImageCloses)
{
    Viewer viewer;
    std::size_t withImage = 0;
    ASSERT_TRUE(OpenIntraoralWithItsButtons(viewer, withImage));
    viewer.Save("toolbar-with-image");

    // Window > Close all (the third entry).
    ASSERT_TRUE(viewer.Menu("w", {"Down", "Down", "Return"}));
    std::size_t without = withImage;
    EXPECT_TRUE(viewer.session.WaitUntil(
        [&] {
            without = viewer.ToolbarButtons().size();
            return without <= kButtonsWithoutImage;
        },
        Session::kPatienceMs))
        << without << " buttons still enabled with no image open (" << withImage << " with one)" << viewer.Output();
    viewer.Save("toolbar-without-image");
    EXPECT_LT(viewer.DocumentShare(), 0.02) << "an image window is still open";
}

// The same when the one image window is closed by the close button of its
// title bar.
TEST(ToolbarWithoutImage, ImageButtonsAreDisabledOnceTheOnlyWindowIsClosedByItsButton)
{
    Viewer viewer;
    std::size_t withImage = 0;
    ASSERT_TRUE(OpenIntraoralWithItsButtons(viewer, withImage));
    // The close button sits at the right end of the window's title bar.
    const Rect window = viewer.documentWindow;
    ASSERT_GT(window.w, 60);
    viewer.session.Click({window.x + window.w - 14, window.y + 10});
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return viewer.DocumentBox().Empty(); }, Session::kPatienceMs))
        << "the close button did not close the image window" << viewer.Output();
    viewer.Save("closed-by-button");
    std::size_t without = withImage;
    EXPECT_TRUE(viewer.session.WaitUntil(
        [&] {
            without = viewer.ToolbarButtons().size();
            return without <= kButtonsWithoutImage;
        },
        Session::kPatienceMs))
        << without << " buttons still enabled with no image open (" << withImage << " with one)" << viewer.Output();
}
