// A radiograph as some sensors write it: MONOCHROME1 through a Modality LUT
// Sequence, compressed as lossless JPEG (written by the toolkit's dump2dcm
// and dcmcjpeg, Debian package dcmtk). Its left half shows grey, its right
// half dark, in its thumbnail as in its opened window.

#include "ViewerSteps.h"
#include "dicom/Dump2dcm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

constexpr int kTableWidth = 320;
constexpr int kTableHeight = 200;

// The file of PATIENT: on the screen a grey left half and a dark right half
// crossed by thin bright lines (a thumbnail stays one dark region). Being
// MONOCHROME1, the bright lines hold the smallest stored values (200), the
// dark half the largest (3,600-3,800); the table adds 1,000 to each.
std::string WriteInvertedTableFile(const fs::path& work, const fs::path& file, const std::string& patient,
                                   int instance)
{
    dump2dcm::WritePixels(work / "pixels.raw", kTableWidth, kTableHeight, [](int x, int y) {
        if (x % 24 < 2)
            return static_cast<std::uint16_t>(200);
        return static_cast<std::uint16_t>(x < kTableWidth / 2 ? 2400 + (x + y) % 100 : 3600 + (x + y) % 200);
    });
    {
        std::ofstream lut(work / "lut.raw", std::ios::binary);
        for (int v = 0; v < 4096; ++v) {
            const int out = 1000 + v;
            const char bytes[2] = {static_cast<char>(out & 0xFF), static_cast<char>(out >> 8)};
            lut.write(bytes, 2);
        }
    }
    std::ostringstream dump;
    dump << dump2dcm::PatientImageLines("DigitalIntraOralXRayImageStorageForPresentation", "IO", "778", instance, patient)
         << "(0028,0002) US 1\n"
         << "(0028,0004) CS [MONOCHROME1]\n"
         << "(0028,0010) US " << kTableHeight << "\n"
         << "(0028,0011) US " << kTableWidth << "\n"
         << "(0028,0100) US 16\n"
         << "(0028,0101) US 12\n"
         << "(0028,0102) US 11\n"
         << "(0028,0103) US 0\n"
         << "(0028,3000) SQ (Sequence with undefined length #=1)\n"
         << "  (fffe,e000) na (Item with undefined length #=3)\n"
         << "    (0028,3002) US 4096\\0\\16\n"
         << "    (0028,3004) LO [US]\n"
         << "    (0028,3006) OW =" << (work / "lut.raw").string() << "\n"
         << "  (fffe,e00d) na (ItemDelimitationItem)\n"
         << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
         << "(7fe0,0010) OW =" << (work / "pixels.raw").string() << "\n";
    const fs::path plain = work / "plain.dcm";
    const std::string failed = dump2dcm::Write(dump.str(), work / "file.dump", plain, "--write-xfer-little");
    if (!failed.empty())
        return failed;
    const std::string command = "dcmcjpeg '" + plain.string() + "' '" + file.string() + "'";
    if (std::system(command.c_str()) != 0)
        return command + " (Debian package dcmtk) failed";
    return std::string();
}

// The mean grey of a stretch of a shot's columns, from FROM to TO percent of
// its width.
double ColumnsGray(const Shot& shot, int from, int to)
{
    const Rect area = shot.area;
    return MeanGray(shot.Crop({area.x + area.w * from / 100, area.y, area.w * (to - from) / 100, area.h}));
}

}  // namespace

TEST(DicomThumbnailDesktop, InvertedPictureThroughAModalityTableShowsInItsThumbnailAsOpened)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const auto [work, folder] = MakeDicomFolders(viewer.session);
    // Another patient, so that the program starts on its patient search.
    for (const auto& [patient, file, instance] :
         {std::tuple{"Berg^Anna", "IMG1.dcm", 1}, std::tuple{"Cole^Ben", "IMG2.dcm", 2}}) {
        const std::string failed = WriteInvertedTableFile(work, folder / file, patient, instance);
        ASSERT_TRUE(failed.empty()) << failed;
    }
    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("Berg"));
    const int count = viewer.ThumbnailCount();
    viewer.Save("dicom-inverted-table-images");
    ASSERT_EQ(count, 1) << "the thumbnail shows no dark picture" << viewer.Output();
    const std::vector<Rect> thumbs = viewer.ThumbnailRects();
    ASSERT_EQ(thumbs.size(), 1u);
    const auto dialog = viewer.session.FindWindow("Images", Match::Contains);
    ASSERT_TRUE(dialog);
    const Shot shown = viewer.session.WaitStable(dialog->geometry, 400);
    // The slot found holds the picture and, to its right, the date: the
    // stretches measured lie well inside the picture's halves.
    const Shot thumbnail = shown.Crop(thumbs[0].Inset(6));
    const double left = ColumnsGray(thumbnail, 5, 35), right = ColumnsGray(thumbnail, 50, 70);

    ASSERT_TRUE(viewer.OpenThumbnail(0));
    const Shot opened = viewer.ImageShot();
    viewer.Save("dicom-inverted-table-opened");
    ASSERT_FALSE(opened.Empty());
    const Shot picture = opened.Crop(opened.area.Inset(8));
    const double openedLeft = ColumnsGray(picture, 5, 45), openedRight = ColumnsGray(picture, 55, 95);
    EXPECT_GT(openedLeft, openedRight + 40) << "the opened window's left half is grey, its right half dark";
    EXPECT_LT(openedRight, 80) << "the opened window's right half is dark";
    EXPECT_NEAR(left, openedLeft, 40) << "the thumbnail's left half is not as the opened window shows it";
    EXPECT_NEAR(right, openedRight, 40) << "the thumbnail's right half is not as the opened window shows it";
}
