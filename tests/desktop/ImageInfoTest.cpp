// The image information and notes of an opened intraoral image, as a user
// reaches them: Image > Info opens the information window with its frames,
// Escape closes it; Image > Notes opens the same window on its notes page.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace image_info_test {

using namespace desktop;

namespace {

// The sample patient's first intraoral picture (the panorama is first).
constexpr int kIntraoral = 1;

}  // namespace

TEST(ImageInfo, InfoShowsTheFramesAndNotesOpensOnTheNotesPage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kIntraoral));

    // Image > Info.
    ASSERT_TRUE(viewer.Menu("i", {"i"}));
    auto info = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(info) << "no information window" << viewer.Output();
    EXPECT_EQ(info->title.rfind("Info", 0), 0u) << info->title;
    viewer.ParkPointer();
    const Shot infoShot = viewer.session.WaitStable(info->geometry);
    viewer.Save("image-info");
    // A window of frames, not an empty one: the information page has its
    // group boxes, fields and the tooth chart's panel.
    EXPECT_GT(info->geometry.w, 400);
    EXPECT_GT(info->geometry.h, 300);
    EXPECT_LT(UniformShare(infoShot), 0.85);
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(info->title, Session::kPatienceMs)) << "Escape did not close the window";

    // Image > Notes: the same window, now on its notes page.
    ASSERT_TRUE(viewer.Menu("i", {"n"}));
    auto notes = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(notes) << "no notes window" << viewer.Output();
    viewer.ParkPointer();
    const Shot notesShot = viewer.session.WaitStable(notes->geometry);
    viewer.Save("image-notes");
    ASSERT_EQ(notesShot.width, infoShot.width);
    ASSERT_EQ(notesShot.height, infoShot.height);
    // The page shown differs: the frames are replaced by the notes field.
    const double changed =
        static_cast<double>(CountDifferent(infoShot, notesShot, 8)) / (double(infoShot.width) * infoShot.height);
    EXPECT_GT(changed, 0.2) << "the notes window looks like the information page";
    // The notes page is mostly the one large notes field.
    EXPECT_GT(UniformShare(notesShot), UniformShare(infoShot));
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(notes->title, Session::kPatienceMs));
}

}  // namespace image_info_test
