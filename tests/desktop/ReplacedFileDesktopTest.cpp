// A file of the folder overwritten while the program runs by another
// patient's file of the same name: opening the first patient's image says
// that the file changed, and no picture comes up under that patient.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace desktop;

TEST(ReplacedFileDesktop, AnotherPatientsFileOfTheSameNameIsRefusedAndNotShown)
{
    Viewer viewer;
    std::string folder;
    ASSERT_TRUE(viewer.OpenSamplePatientOnACopy(folder));
    // Once the thumbnails are there, every file of the patient is overwritten
    // by another patient's picture under the same name.
    const std::vector<fs::path> files = FilesStartingWith(folder, SamplePatient(), false);
    const std::string otherName = SamplePatient() == "Tanaka" ? "Lindqvist" : "Tanaka";
    const std::vector<fs::path> others = FilesStartingWith(folder, otherName, false);
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(others.empty());
    for (const fs::path& file : files)
        fs::copy_file(others.front(), file, fs::copy_options::overwrite_existing);

    ASSERT_TRUE(viewer.DoubleClickThumbnail(0));
    std::optional<Window> box = viewer.WaitForMessageBox(Session::kPatienceMs);
    ASSERT_TRUE(box) << "waited for the message about the replaced file; " << viewer.session.ScreenReport()
                     << viewer.Output();
    viewer.session.WaitStable(box->geometry);
    viewer.Save("replaced-file-message");
    ASSERT_TRUE(viewer.OpenMessageDetails(*box));
    viewer.Save("replaced-file-details");
    ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.Geometry(box->id); }, Session::kPatienceMs))
        << "waited for OK to close the message; " << viewer.session.ScreenReport() << viewer.Output();

    // No document window came up: the image dialog is closed by hand when
    // it stayed, and the document area shows its background alone.
    if (auto dialog = viewer.session.FindWindow("Images", Match::Contains)) {
        viewer.ActivateBox(*dialog);
        viewer.session.Key("Escape");
        ASSERT_TRUE(viewer.session.WaitWindowGone(dialog->title, Session::kPatienceMs))
            << "waited for Escape to close the image dialog; " << viewer.session.ScreenReport() << viewer.Output();
    }
    viewer.ParkPointer();
    Rect shown;
    viewer.session.WaitUntil(
        [&] {
            shown = viewer.DocumentBox();
            return shown.Empty();
        },
        Session::kPatienceMs, 200);
    viewer.Save("replaced-file-area");
    EXPECT_TRUE(shown.Empty()) << "a document window shows in the area at " << shown.x << "," << shown.y << " "
                               << shown.w << "x" << shown.h << viewer.Output();
    EXPECT_TRUE(viewer.session.ViewerRunning());
}
