// The main road as a user walks it: start on the sample folder, find the
// patient in the search, open the patient, open an image from the image
// dialog, then work on the image with the mouse and the menus.

#include "ViewerSteps.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace desktop;

TEST(MainRoad, SearchOpenPatientAndImage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), "Almeida", 0));
    viewer.Save("opened");
    const Shot image = viewer.ImageShot();
    // The image shows: far from one plain colour.
    EXPECT_LT(UniformShare(image), 0.9);
}
