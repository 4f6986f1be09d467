// The image information window as it follows the image: on the panorama it
// has no tooth chart, on an intraoral image it has one; inside the window
// Ctrl+Tab turns to the notes page and Escape closes it.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The sample patient's pictures: the panorama first, then the intraoral ones.
constexpr int kPanoramaPicture = 0;
constexpr int kIntraoralPicture = 1;

struct InfoWindow {
    Window window;
    Shot shot;
};

// Image > Info and the window it opens, once it is still.
std::optional<InfoWindow> OpenInfo(Viewer& viewer, const std::string& name)
{
    if (!viewer.Menu("i", {"i"}))
        return std::nullopt;
    auto info = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    if (!info)
        return std::nullopt;
    viewer.ParkPointer();
    InfoWindow result{*info, viewer.session.WaitStable(info->geometry)};
    viewer.Save(name);
    return result;
}

}  // namespace

TEST(OptionsDialogs, InformationWindowFollowsTheImageAndTurnsToItsNotes)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kPanoramaPicture));

    auto panorama = OpenInfo(viewer, "panorama-info");
    ASSERT_TRUE(panorama) << "Image > Info opened no window on the panorama" << viewer.Output();
    EXPECT_LT(UniformShare(panorama->shot), 0.85) << "the information window is empty";

    // Ctrl+Tab: the notes page replaces the frames.
    viewer.session.Key(XK_Tab, {"ctrl"});
    viewer.ParkPointer();
    const Shot notes = viewer.session.WaitStable(panorama->window.geometry);
    viewer.Save("panorama-notes");
    ASSERT_EQ(notes.width, panorama->shot.width);
    const double turned = static_cast<double>(CountDifferent(panorama->shot, notes, 8)) /
                          (double(notes.width) * notes.height);
    EXPECT_GT(turned, 0.1) << "Ctrl+Tab did not turn to the notes page";
    viewer.session.Key(XK_Escape);
    ASSERT_TRUE(viewer.session.WaitWindowGone(panorama->window.title, Session::kPatienceMs)) << "Escape did not close the window";

    // The toolbar's "Open image": the intraoral picture, whose window has
    // the tooth chart the panorama's lacks (Pan is off while the image fits).
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(kIntraoralPicture));
    auto intraoral = OpenInfo(viewer, "intraoral-info");
    ASSERT_TRUE(intraoral) << "Image > Info opened no window on the intraoral image" << viewer.Output();
    // The tooth chart makes the window taller.
    EXPECT_GT(intraoral->window.geometry.h, panorama->window.geometry.h + 60);
    const bool sameSize = intraoral->shot.width == panorama->shot.width &&
                          intraoral->shot.height == panorama->shot.height;
    const double differs =
        sameSize ? static_cast<double>(CountDifferent(panorama->shot, intraoral->shot, 8)) /
                       (double(intraoral->shot.width) * intraoral->shot.height)
                 : 1.0;
    EXPECT_GT(differs, 0.05) << "the intraoral image's window shows the panorama's frames";
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(intraoral->window.title, Session::kPatienceMs));
}
