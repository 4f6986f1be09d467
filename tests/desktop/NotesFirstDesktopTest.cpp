// Image > Notes as the first thing a user opens on an image: the window opens
// on its notes page (the notes field), and Image > Info afterwards on the
// information page; the two pages look different.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace desktop;

namespace {

constexpr int kNotesFirstIntraoral = 1;

}  // namespace

TEST(NotesFirst, NotesOpensOnTheNotesPageBeforeInfoWasEverOpened)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kNotesFirstIntraoral));

    ASSERT_TRUE(viewer.Menu("i", {"n"}));
    auto notes = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(notes) << "no notes window" << viewer.Output();
    viewer.ParkPointer();
    const Shot notesShot = viewer.session.WaitStable(notes->geometry);
    viewer.Save("notes-first");
    viewer.session.Key(XK_Escape);
    ASSERT_TRUE(viewer.session.WaitWindowGone(notes->title, Session::kPatienceMs)) << "Escape did not close the window";

    ASSERT_TRUE(viewer.Menu("i", {"i"}));
    auto info = viewer.session.WaitForWindow("Info", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(info) << "no information window" << viewer.Output();
    viewer.ParkPointer();
    const Shot infoShot = viewer.session.WaitStable(info->geometry);
    viewer.Save("info-after-notes");
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone(info->title, Session::kPatienceMs));

    ASSERT_EQ(notesShot.width, infoShot.width);
    ASSERT_EQ(notesShot.height, infoShot.height);
    const double changed =
        static_cast<double>(CountDifferent(infoShot, notesShot, 8)) / (double(infoShot.width) * infoShot.height);
    EXPECT_GT(changed, 0.2) << "the notes window looks like the information page";
    // The notes page is mostly its one large notes field.
    EXPECT_GT(UniformShare(notesShot), UniformShare(infoShot));
}
