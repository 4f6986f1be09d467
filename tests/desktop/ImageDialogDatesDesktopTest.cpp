// The image dialog of a patient with three or more intraorals: its rows are
// wider than the dialog's first width, and the dialog opens wide enough that
// no thumbnail is cut at its right edge: every date and time shows whole.
// Checked on the device-sized sample (four intraorals, a panorama, a ceph
// and a photo) and on the bundled one (three intraorals and a series).

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <string>

using namespace desktop;

namespace {

void ExpectNothingCutAtTheRightEdge(const std::string& folder, const std::string& patient, const std::string& name)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    ASSERT_TRUE(viewer.Start(folder));
    ASSERT_TRUE(viewer.OpenPatient(patient));
    ASSERT_GT(viewer.ThumbnailCount(), 0) << viewer.Output();
    const auto dialog = viewer.session.FindWindow("Images", Match::Contains);
    ASSERT_TRUE(dialog);
    // Once the thumbnails are in and the dialog has its width.
    const Shot shot = viewer.session.WaitStable(dialog->geometry, 800);
    viewer.Save(name);
    const Rect box = dialog->geometry;
    ASSERT_GT(box.w, 100);
    // The last columns inside the rows' right edge (the rows end 8 pixels and
    // the list's frame inside the dialog), from below the first row's title
    // down to above the scroll bar and the buttons: a thumbnail's picture or
    // its date cut by the edge shows dark there; plain background when
    // every row ends inside.
    const Rect strip{box.x + box.w - 12, box.y + 30, 4, box.h - 30 - 70};
    // The splitters between the rows cross the strip as dark lines: a line
    // dark all across is one of them, not a cut picture or text.
    long dark = 0;
    for (int y = strip.y; y < strip.y + strip.h; ++y) {
        const long line = DarkPixels(shot, Rect{strip.x, y, strip.w, 1});
        if (line < strip.w)
            dark += line;
    }
    EXPECT_EQ(dark, 0) << "a thumbnail or its date and time is cut at the dialog's right edge (" << dark
                       << " dark pixels in the last columns; dialog " << box.w << " x " << box.h << " at " << box.x << "," << box.y << ")";
}

}  // namespace

TEST(ImageDialogDatesDesktop, DeviceSizedSampleShowsEveryDateWhole)
{
    ExpectNothingCutAtTheRightEdge(RealisticSampleFolder(), "Marchetti", "dates-realistic");
}

TEST(ImageDialogDatesDesktop, BundledSampleShowsEveryDateWhole)
{
    ExpectNothingCutAtTheRightEdge(SampleFolder(), SamplePatient(), "dates-bundled");
}
