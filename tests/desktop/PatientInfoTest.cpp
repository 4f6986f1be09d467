// Patient > Info as a user reaches it: open a patient from the search, close
// the image dialog, choose Info in the Patient menu; the read-only patient
// editor shows the patient's record, and closes again with its Close key.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace desktop;

namespace {

// The silver of read-only fields.
bool Silver(const std::uint8_t* p)
{
    return std::abs(p[0] - 192) <= 6 && std::abs(p[1] - 192) <= 6 && std::abs(p[2] - 192) <= 6;
}

}  // namespace

TEST(PatientInfo, MenuShowsTheReadOnlyEditorWithThePatientsName)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(SampleFolder()));
    ASSERT_TRUE(viewer.OpenPatient(SamplePatient()));
    auto images = viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(images) << "the image dialog did not come up" << viewer.Output();
    viewer.session.Key(XK_Escape);
    ASSERT_TRUE(viewer.session.WaitWindowGone(images->title, Session::kPatienceMs)) << viewer.Output();

    ASSERT_TRUE(viewer.Menu("p", {"i"}));
    auto editor = viewer.session.WaitForWindow("Patient info", Session::kPatienceMs);
    ASSERT_TRUE(editor) << "Patient > Info did not open the patient editor" << viewer.Output();
    viewer.ParkPointer();
    const Shot shot = viewer.session.WaitStable(editor->geometry);
    viewer.Save("patient-info");

    // The first field is the last name: read-only (silver) and holding text.
    const Rect lastName = FirstField(shot, Silver);
    ASSERT_FALSE(lastName.Empty()) << "no read-only field in the editor";
    EXPECT_GT(DarkPixels(shot, lastName.Inset(2)), 20) << "the last-name field is empty";
    // The read-only editor has no Edit or Save; Escape closes it.
    viewer.session.Key(XK_Escape);
    EXPECT_TRUE(viewer.session.WaitWindowGone("Patient info", Session::kPatienceMs)) << "the editor stays open";
    EXPECT_TRUE(viewer.session.ViewerRunning());
}
