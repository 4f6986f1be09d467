// Damaged files in the image folder: the start ends with one message that
// names what could not be read (and why) before the patient search comes
// up; an image whose file went missing after the start is refused with a
// message that names the file and the reason in its details; a photograph
// cut in half opens with a message that only part of it could be read.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace desktop;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(DamagedFilesDesktop, TheStartSaysWhatItCouldNotReadThenGoesOn)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const std::string folder = CopySampleFolder(viewer.session.TempFolder());
    // Another patient than the one opened below: one picture cut in half,
    // one whose description is damaged.
    std::vector<fs::path> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(SamplePatient(), 0) != 0)
            others.push_back(entry.path());
    }
    std::sort(others.begin(), others.end());
    ASSERT_GE(others.size(), 2u);
    const std::string whole = ReadAll(others[0]);
    WriteAll(others[0], whole.substr(0, whole.size() / 2));
    std::string described = ReadAll(others[1]);
    const std::size_t closing = described.rfind("</image>");
    ASSERT_NE(closing, std::string::npos);
    described.replace(closing, 8, "</imagX>");
    WriteAll(others[1], described);

    ASSERT_TRUE(viewer.session.StartViewer({"-p" + folder}));
    std::optional<Window> box = viewer.WaitForProgramMessage(Session::kPatienceMs);
    ASSERT_TRUE(box) << "no message about the damaged files" << viewer.Output();
    // The patient search waits behind the box.
    EXPECT_FALSE(viewer.session.FindWindow("Search", Match::Contains));
    const Shot shot = viewer.session.WaitStable(box->geometry);
    EXPECT_LT(UniformShare(shot), 0.98) << "the box shows nothing";
    viewer.Save("damaged-start-message");
    ASSERT_TRUE(viewer.OpenMessageDetails(*box));
    viewer.Save("damaged-start-details");
    ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
    EXPECT_TRUE(viewer.session.WaitForWindow("Search", Session::kPatienceMs, Match::Contains))
        << "the start did not go on after the message" << viewer.Output();
    viewer.Save("damaged-start-search");
}

TEST(DamagedFilesDesktop, AnImageWhoseFileWentMissingIsRefusedWithItsNameAndReason)
{
    Viewer viewer;
    std::string folder;
    ASSERT_TRUE(viewer.OpenSamplePatientOnACopy(folder));
    // Once the thumbnails are there, the patient's files go away.
    const std::vector<fs::path> files = FilesStartingWith(folder, SamplePatient());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files)
        fs::remove(file);

    ASSERT_TRUE(viewer.DoubleClickThumbnail(0));
    std::optional<Window> box = viewer.WaitForMessageBox(Session::kPatienceMs);
    ASSERT_TRUE(box) << "no message for the missing file" << viewer.Output();
    viewer.session.WaitStable(box->geometry);
    viewer.Save("missing-file-message");
    ASSERT_TRUE(viewer.OpenMessageDetails(*box));
    viewer.Save("missing-file-details");
    ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return viewer.session.ViewerRunning(); }, Session::kPatienceMs));
}

TEST(DamagedFilesDesktop, APhotographCutInHalfOpensWithAWordThatItIsIncomplete)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    // The check-up of the device-sized folder (its photograph is a JPEG file)
    // and another patient, so that the patient search comes; each patient's
    // export whole, as its index names it (a file it names that is not there
    // would be reported at the start).
    const fs::path folder = fs::path(viewer.session.TempFolder()) / "images";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(RealisticSampleFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Marchetti_", 0) == 0 || name.rfind("Okafor_", 0) == 0)
            fs::copy_file(entry.path(), folder / name);
    }
    const std::vector<fs::path> photos = FilesStartingWith(folder.string(), "Marchetti_export_7_");
    ASSERT_EQ(photos.size(), 1u);
    ASSERT_EQ(photos[0].extension(), ".jpg");
    const std::string whole = ReadAll(photos[0]);
    WriteAll(photos[0], whole.substr(0, whole.size() / 2));

    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("Marchetti"));
    const int count = viewer.ThumbnailCount();
    ASSERT_GT(count, 1);
    // The photograph is the last thumbnail.
    ASSERT_TRUE(viewer.DoubleClickThumbnail(count - 1));
    std::optional<Window> box = viewer.WaitForMessageBox(Session::kPatienceMs);
    ASSERT_TRUE(box) << "the photograph opened without a word that it is incomplete" << viewer.Output();
    const Shot shot = viewer.session.WaitStable(box->geometry);
    EXPECT_LT(UniformShare(shot), 0.98) << "the box shows nothing";
    viewer.Save("cut-photo-message");
    // While the word is up, the photograph's window already has its size
    // (not a tiny window in the area's corner).
    {
        // The box and the Images dialog, which stays until the open ends,
        // left out.
        std::vector<Rect> masks = viewer.ToolWindowFrames();
        masks.push_back(box->geometry.Inset(-30));
        if (const std::optional<Window> images = viewer.ToolWindow("Images"))
            masks.push_back(viewer.session.FrameGeometry(images->id).value_or(images->geometry).Inset(-4));
        double share = 0;
        viewer.session.WaitUntil(
            [&] {
                share = ForeignShare(viewer.session.WaitStable(viewer.documentArea, 300), masks);
                return share > 0.1;
            },
            Session::kPatienceMs, 250);
        std::printf("[ note     ] the windows behind the word cover %.3f of the area\n", share);
        EXPECT_GT(share, 0.1) << "behind the word the photograph's window is not sized yet";
    }
    ASSERT_TRUE(viewer.OpenMessageDetails(*box));
    ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
    // Then the photograph shows, what could be read of it and all.
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.Geometry(box->id); }, Session::kPatienceMs));
    viewer.ParkPointer();
    const Shot area = viewer.session.WaitStable(viewer.documentArea, 300);
    viewer.Save("cut-photo-shown");
    EXPECT_GT(ForeignShare(area, viewer.ToolWindowFrames()), 0.2) << "the photograph's window does not show";
    EXPECT_FALSE(viewer.WaitForMessageBox(1500)) << "a second message came";
}
