// Files the folder scan lists but no one can open, and files it cannot find:
// DICOM files whose pixel data are JPEG 2000 (pydicom's test files, Debian
// package python3-pydicom), and a copy of an exported folder whose files were
// renamed, so that the export's index names files that are not there. In
// both the start ends with one message that says so before the patient
// search comes up; so it does for pictures of a form no reader here decodes
// (a separated TIFF, a 2-bit bitmap). And a patient whose only images are
// other makers' CT slices: the image dialog says what it does not show.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace desktop;

namespace {

const fs::path kCorpus = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// A new folder "name" of the session's temporary folder with copies of the
// corpus files, each under the name it is paired with.
fs::path CorpusCopies(Viewer& viewer, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path folder = fs::path(viewer.session.TempFolder()) / name;
    fs::create_directories(folder);
    for (const auto& [file, copy] : files)
        fs::copy_file(kCorpus / file, folder / copy);
    return folder;
}

// Starts on the folder, expects the start's one message, opens its details,
// and goes on to the patient search.
void ExpectStartMessage(Viewer& viewer, const std::string& folder, const std::string& shots)
{
    ASSERT_TRUE(viewer.session.StartViewer({"-p" + folder}));
    std::optional<Window> box = viewer.WaitForProgramMessage(Session::kPatienceMs);
    ASSERT_TRUE(box) << "waited for the start's message about the files; " << viewer.session.ScreenReport()
                     << viewer.Output();
    EXPECT_FALSE(viewer.session.FindWindow("Search", Match::Contains)) << "the search came before the message";
    const Shot shot = viewer.session.WaitStable(box->geometry);
    EXPECT_LT(UniformShare(shot), 0.98) << "the box shows nothing";
    viewer.Save(shots + "-message");
    ASSERT_TRUE(viewer.OpenMessageDetails(*box));
    viewer.Save(shots + "-details");
    ASSERT_TRUE(viewer.PressMessageBoxOk(*box));
    EXPECT_TRUE(viewer.session.WaitForWindow("Search", Session::kPatienceMs, Match::Contains))
        << "waited for the patient search after the message; " << viewer.session.ScreenReport() << viewer.Output();
}

std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// A 2 x 2 TIFF of CMYK samples (photometric separated) in one strip.
std::string SeparatedTiff()
{
    const auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
        return LittleEndian(tag, 2) + LittleEndian(type, 2) + LittleEndian(count, 4) + LittleEndian(value, 4);
    };
    const std::string samples(16, '\x40');
    const std::vector<std::string> entries{entry(256, 3, 1, 2), entry(257, 3, 1, 2), entry(258, 3, 1, 8),
                                           entry(262, 3, 1, 5), entry(273, 4, 1, 8), entry(277, 3, 1, 4),
                                           entry(278, 3, 1, 2), entry(279, 4, 1, 16)};
    std::string directory = LittleEndian(static_cast<std::uint32_t>(entries.size()), 2);
    for (const std::string& e : entries) directory += e;
    return std::string("II*\0", 4) + LittleEndian(8 + 16, 4) + samples + directory + LittleEndian(0, 4);
}

// A bottom-up 8 x 2 bitmap of 2 bits a pixel with a grey table of four.
std::string TwoBitBitmap()
{
    const std::uint32_t offset = 14 + 40 + 16;
    std::string info = LittleEndian(40, 4) + LittleEndian(8, 4) + LittleEndian(2, 4) + LittleEndian(1, 2) +
                       LittleEndian(2, 2) + std::string(24, '\0');
    for (std::uint32_t grey : {0u, 85u, 170u, 255u}) info += LittleEndian(grey * 0x010101u, 4);
    return "BM" + LittleEndian(offset + 8, 4) + LittleEndian(0, 4) + LittleEndian(offset, 4) + info +
           std::string(8, '\x1B');
}

}  // namespace

TEST(UnreadableFilesDesktop, PicturesOfAFormNoReaderDecodesAreNamedAtTheStart)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const fs::path folder = CopySampleFolder(viewer.session.TempFolder());
    std::ofstream(folder / "scan_cmyk.tif", std::ios::binary) << SeparatedTiff();
    std::ofstream(folder / "logo.bmp", std::ios::binary) << TwoBitBitmap();
    ExpectStartMessage(viewer, folder.string(), "refused-forms-start");
}

TEST(UnreadableFilesDesktop, DicomFilesThatCannotBeShownAreNamedAtTheStart)
{
    ASSERT_TRUE(fs::exists(kCorpus / "MR_small_jp2klossless.dcm"))
        << "pydicom's test files are missing (Debian package python3-pydicom)";
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    // Named as archives name them: no extension.
    const fs::path folder = CorpusCopies(viewer, "archive",
                                         {{"MR_small_jp2klossless.dcm", "IM000001"},
                                          {"JPEG2000.dcm", "IM000002"},
                                          {"CT_small.dcm", "IM000003"}});
    ExpectStartMessage(viewer, folder.string(), "jpeg2000-dicom-start");
}

TEST(UnreadableFilesDesktop, FilesAnExportNamesThatAreNotThereAreNamedAtTheStart)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const fs::path folder = fs::path(viewer.session.TempFolder()) / "images";
    fs::create_directories(folder);
    // A copy of the sample folder; one patient's files renamed on the way.
    const std::string renamed = "Tanaka_";
    int moved = 0;
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        if (name.rfind(renamed, 0) == 0) {
            name = "copy_of_" + name;
            ++moved;
        }
        fs::copy_file(entry.path(), folder / name);
    }
    ASSERT_GT(moved, 0) << "the sample folder has no files of " << renamed;
    ExpectStartMessage(viewer, folder.string(), "renamed-export-start");
}

TEST(UnreadableFilesDesktop, ThePatientsImagesWithoutARowAreNamedInTheImageDialog)
{
    ASSERT_TRUE(fs::exists(kCorpus / "CT_small.dcm")) << "pydicom's test files are missing (Debian package python3-pydicom)";
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    // Another patient than the slice's, so that the program starts on its
    // patient search.
    const fs::path folder = CorpusCopies(viewer, "ct", {{"CT_small.dcm", "CT000001"}, {"SC_rgb_rle.dcm", "SC000001"}});
    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("CompressedSamples"));
    const auto dialog = viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    ASSERT_TRUE(dialog) << "waited for the image dialog; " << viewer.session.ScreenReport() << viewer.Output();
    // The slice has no row here: the line under the rows, above the
    // buttons, says so (the band is the dialog's plain background without it).
    const Rect& g = dialog->geometry;
    const Rect line{g.x + 8, g.y + g.h - 38 - 24, g.w / 2, 22};
    Shot shot;
    const testing::AssertionResult said = viewer.session.AwaitPicture(
        "a line said under the rows", line, [](const Shot& band) { return UniformShare(band) < 0.97; }, shot, 400);
    viewer.Save("ct-image-dialog");
    EXPECT_TRUE(said) << viewer.Output();
}
